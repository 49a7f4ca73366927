#pragma once
#include <QColor>
#include <QFont>
#include <QString>

class QGridLayout;
class QIcon;
class QLabel;
class QLineEdit;
class QAbstractButton;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QWidget;

namespace vt::style {

// Registers the packaged fonts; "rregular" and "rmedium" become usable family names.
void loadFonts();

// Screens style their own texts with these; sizes are logical pixels.
QFont rregular(int pixelSize, bool bold = false);
QFont rmedium(int pixelSize);
QFont icons(int pixelSize);

// Material icon names (ligatures of the icon font).
namespace icon {
inline const QString shield = QStringLiteral("security");
inline const QString lock = QStringLiteral("lock");
inline const QString calendar = QStringLiteral("calendar_today");
inline const QString close = QStringLiteral("close");
inline const QString person = QStringLiteral("person");
inline const QString envelope = QStringLiteral("email");
inline const QString mobile = QStringLiteral("smartphone");
inline const QString phone = QStringLiteral("phone");
inline const QString globe = QStringLiteral("public");
inline const QString building = QStringLiteral("business");
inline const QString city = QStringLiteral("location_city");
inline const QString mapPin = QStringLiteral("place");
inline const QString menu = QStringLiteral("menu");
inline const QString cameraFront = QStringLiteral("camera_front");
inline const QString cameraRear = QStringLiteral("camera_rear");
inline const QString back = QStringLiteral("arrow_back");
inline const QString previous = QStringLiteral("chevron_left");
inline const QString next = QStringLiteral("chevron_right");
} // namespace icon

// Fixed colours shared by several screens.
inline const QColor bandGrey = QColor::fromRgba(0xFFE6E6E6);
inline const QColor bandLight = QColor::fromRgba(0xFFF7F7F7);
inline const QColor darkBlueText = QColor::fromRgba(0xFF02335E);
inline const QColor fieldBorder = QColor::fromRgba(0xFFCCCCCC);
inline const QColor materialGreen = QColor::fromRgba(0xFF4CAF50);

QString rgba(const QColor& c); // "rgba(r,g,b,a)" for style sheets

// The fixed size of the terminal's one window.
inline constexpr int windowWidth = 950;
inline constexpr int windowHeight = 750;

// Fills the widget's background with a solid colour.
void fillBackground(QWidget* widget, const QColor& colour);

// One icon of the icon font as an icon `size` pixels square, followed by `trailingGap` pixels of
// empty space.
QIcon glyphIcon(const QString& name, const QColor& colour, int size, int trailingGap = 0);

// A label drawing one icon of the icon font.
QLabel* iconLabel(const QString& name, const QColor& colour, int pixelSize,
                  QWidget* parent = nullptr);

// The text field of the forms: white fill, light grey border, icon before the text, hint.
QLineEdit* formField(const QString& hint, const QString& iconName, bool obscured,
                     QWidget* parent = nullptr, bool squareCorners = false);

// Empties a form field and forgets what it held: QLineEdit::clear() is undoable, so the field
// would keep every text typed into it (earlier passwords among them) for as long as it lives.
void emptyField(QLineEdit* field);

// A full-width band with a centred text (size 18, "rregular").
QLabel* band(const QString& text, const QColor& background, const QColor& textColour,
             QWidget* parent = nullptr);

// A frameless area that scrolls `content` vertically, never horizontally. It takes no keyboard
// focus itself.
QScrollArea* verticalScroll(QWidget* content, QWidget* parent = nullptr);

// Gives a grid twelve equal columns with no gap between them.
void twelveColumns(QGridLayout* grid);

// A flat material-like button with fixed colours; Return and Enter click it while focused.
QPushButton* colouredButton(const QString& text, const QColor& background, const QColor& textColour,
                            int pixelSize = 16, QWidget* parent = nullptr);
void setButtonColours(QPushButton* button, const QColor& background, const QColor& textColour);
// An indeterminate linear progress bar of a fixed size, without text.
QProgressBar* linearProgress(int width, int height, QWidget* parent = nullptr);

// A button that takes presses shows the hand cursor; one that does not (disabled, drawn greyed
// out) shows the arrow.
void setPressable(QAbstractButton* button, bool pressable);

} // namespace vt::style
