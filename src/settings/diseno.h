#pragma once
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>

namespace vt {

class SettingsStore;

// The company's look: four colour texts and two image references, loaded from the stored
// settings. Created with the defaults; ver_diseno() runs right after the event loop gets back
// control and emits loaded() once, with every field set in one step.
class Diseno : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultCfondo = QStringLiteral("0xff033f75");
    static inline const QString defaultCboton = QStringLiteral("0xff18c2b2");
    static inline const QString defaultCtxtboton = QStringLiteral("0xffffffff");
    static inline const QString defaultCiconos = QStringLiteral("0xffffffff");
    static inline const QString packagedLogo = QStringLiteral(":/assets/logo.png");
    static inline const QString packagedLogin = QStringLiteral(":/assets/login.png");

    explicit Diseno(SettingsStore* store, QObject* parent = nullptr);

    QString cfondo = defaultCfondo;
    QString cboton = defaultCboton;
    QString ctxtboton = defaultCtxtboton;
    QString ciconos = defaultCiconos;
    QString imglogin;
    QString imglogo;

    bool isLoaded() const { return loaded_; }
    // Reads the six keys now (normally started by the constructor).
    void ver_diseno();

    // A colour text "0x..." read as the low 32 bits of its hexadecimal number (alpha, red,
    // green, blue). A text that is not hexadecimal gives `fallback`.
    static QColor color(const QString& text, const QColor& fallback);
    // Colour of a stored member such as "#00A000" or "00A000": "0xff" + the text without "#".
    static QColor storedColor(const QString& stored, const QColor& fallback);

    QColor backgroundColor() const { return color(cfondo, color(defaultCfondo, {})); }
    QColor buttonColor() const { return color(cboton, color(defaultCboton, {})); }
    QColor buttonTextColor() const { return color(ctxtboton, color(defaultCtxtboton, {})); }
    QColor iconColor() const { return color(ciconos, color(defaultCiconos, {})); }

    // Logo rule: "" or "imagenes/logo.png" is the packaged logo, an http or https address the
    // image at that address; anything else is no image at all (""), never a file of this
    // computer nor another packaged file. The same for the sign-in image.
    static QString logoSource(const QString& imglogo);
    static QString loginSource(const QString& imglogin);
    // An http or https address with a host: the only images loaded from outside.
    static bool isNetworkAddress(const QString& text);
    QString logoSource() const { return logoSource(imglogo); }
    QString loginSource() const { return loginSource(imglogin); }

signals:
    void loaded();

private:
    SettingsStore* store_;
    bool loaded_ = false;
};

// The design copies a screen keeps when it waits for its record (esperar_diseno).
struct DesignCopies {
    QString cfondo = Diseno::defaultCfondo;
    QString ciconos = Diseno::defaultCiconos;
    QString logo = Diseno::packagedLogo; // already resolved by the logo rule
};

// Creates a record owned by `owner`, waits for it to load and then calls `apply` with it, once,
// if `owner` still exists.
void esperar_diseno(SettingsStore* store, QObject* owner,
                    std::function<void(const Diseno& design)> apply);

} // namespace vt
