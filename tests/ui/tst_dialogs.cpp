// The message dialog: its title, text and single button, what closes it and how long texts fit.
#include "app/mainwindow.h"
#include "support/harness.h"
#include "ui/modaldialog.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using vt::MainWindow;
using vt::ModalDialog;
using vt::Navigator;

namespace {

class Page : public QWidget {
public:
    Page()
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
        layout->addStretch(1);
    }
    QLineEdit* field;
};

// The click goes to the native window rather than to a chosen widget, so Qt itself finds what lies
// under `pos`, in window coordinates. Whatever covers that point gets the click, as with a real
// mouse.
void clickAt(QWidget* window, QPoint pos)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, pos);
}

// `button` must be a descendant of `window`, as mapTo() requires.
void clickButton(QWidget* window, QPushButton* button)
{
    clickAt(window, button->mapTo(window, button->rect().center()));
}

// The lines are joined by newlines with none at the end: longText(80) has 80 numbered lines and 79
// breaks.
QString longText(int lines)
{
    QStringList parts;
    for (int i = 1; i <= lines; ++i)
        parts << QStringLiteral("Línea %1 del mensaje, con acentos: señal, camión.").arg(i);
    return parts.join(u'\n');
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of a
// _data() function, so no dialog or focus state carries over from one row to the next.
class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void messageDialog();
    void aceptarClosesThenRunsAfterClose();
    void clickOutsideDoesNotClose();
    void textFitsInsideWindow_data();
    void textFitsInsideWindow();
    void stackedMessagesCloseOneAtATime();
    void veryLongTextIsCut_data();
    void veryLongTextIsCut();

private:
    std::unique_ptr<MainWindow> window_;
    // Not deleted here: init() hands it to the navigator and sets it anew for each run.
    Page* page_ = nullptr;
    // Valid only between init() and cleanup(), while window_ is set.
    Navigator* nav() const { return window_->navigator(); }
};

void TestDialogs::init()
{
    window_ = std::make_unique<MainWindow>();
    page_ = new Page;
    nav()->replaceAll(page_);
    window_->show();
    window_->activateWindow();
    // A widget has the keyboard focus only in the active window; without this wait a check on
    // hasFocus() could hold for the wrong reason.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestDialogs::cleanup()
{
    window_.reset();
    vt::testing::flushDeletes();
}

void TestDialogs::messageDialog()
{
    ModalDialog* dialog = vt::showMessage(nav(), QStringLiteral("Registro guardado"));
    QCOMPARE(nav()->top(), dialog);
    QCOMPARE(nav()->topKind(), vt::RouteKind::Dialog);
    // The page from init() and the dialog above it.
    QCOMPARE(nav()->depth(), 2);
    QCOMPARE(dialog->title(), QStringLiteral("Velmora Team"));
    QCOMPARE(vt::messageText(dialog), QStringLiteral("Registro guardado"));
    QCOMPARE(dialog->buttons().size(), 1);
    QCOMPARE(dialog->buttons().at(0)->text(), QStringLiteral("Aceptar"));
    QVERIFY(dialog->buttons().at(0)->isVisible());
    // The text is shown as it is, never as markup.
    ModalDialog* markup = vt::showMessage(nav(), QStringLiteral("<b>1##Juan</b>"));
    auto* label = markup->findChild<QLabel*>(QStringLiteral("messageText"));
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(vt::messageText(markup), QStringLiteral("<b>1##Juan</b>"));
}

void TestDialogs::aceptarClosesThenRunsAfterClose()
{
    // Focused beforehand, so that the hasFocus() check after the close has something to disprove.
    page_->field->setFocus();
    // Declared before the call because the callback captures it by reference and reads it only
    // once the dialog is closed. As a QPointer it turns null when the dialog is destroyed.
    QPointer<ModalDialog> dialog;
    int runs = 0;
    bool closedFirst = false;
    dialog = vt::showMessage(nav(), QStringLiteral("Hola"), [&] {
        ++runs;
        // Sampled inside the callback: by then the dialog must have left the stack, with just the
        // page remaining.
        closedFirst = nav()->depth() == 1 && !nav()->screens().contains(dialog.data());
    });
    clickButton(window_.get(), dialog->button(QStringLiteral("Aceptar")));
    QCOMPARE(runs, 1);
    QVERIFY(closedFirst);
    QCOMPARE(nav()->top(), page_);
    // The keyboard focus does not go back to the screen's field.
    QVERIFY(!page_->field->hasFocus());
    vt::testing::flushDeletes();
    QVERIFY(dialog.isNull());

    // Without afterClose it closes just the same.
    ModalDialog* plain = vt::showMessage(nav(), QStringLiteral("Adiós"));
    clickButton(window_.get(), plain->button(QStringLiteral("Aceptar")));
    QCOMPARE(nav()->depth(), 1);
}

void TestDialogs::clickOutsideDoesNotClose()
{
    int runs = 0;
    ModalDialog* dialog = vt::showMessage(nav(), QStringLiteral("Hola"), [&runs] { ++runs; });
    // The dialog's rectangle in window coordinates, the ones clickAt() takes.
    const QRect box(dialog->mapTo(window_.get(), QPoint()), dialog->size());
    for (const QPoint& outside : {QPoint(5, 5), QPoint(box.left() - 10, box.center().y()),
                                  QPoint(box.center().x(), box.bottom() + 10)})
        clickAt(window_.get(), outside);
    clickAt(window_.get(), box.topLeft() + QPoint(10, 10)); // inside, not on the button
    QCOMPARE(nav()->top(), dialog);
    QCOMPARE(runs, 0);
}

// `scrolls` tells whether the text is expected to outgrow the visible area. The two long rows
// overflow differently: 80 separate lines, and one unbroken paragraph of 18,000 characters that
// gets its height from wrapping alone.
void TestDialogs::textFitsInsideWindow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("one word") << "Ok" << false;
    QTest::newRow("one sentence")
        << "Tu registro de Entrada quedó guardado correctamente a las 08:00." << false;
    QTest::newRow("wrapped paragraph") << QStringLiteral("palabra ").repeated(40) << false;
    QTest::newRow("long text") << longText(80) << true;
    QTest::newRow("long paragraph") << QStringLiteral("texto ").repeated(3000) << true;
}

void TestDialogs::textFitsInsideWindow()
{
    QFETCH(QString, text);
    QFETCH(bool, scrolls);
    ModalDialog* dialog = vt::showMessage(nav(), text);
    // Lets pending layout and resize events run before any geometry is read.
    QCoreApplication::processEvents();

    const QRect box(dialog->mapTo(window_.get(), QPoint()), dialog->size());
    QVERIFY2(window_->rect().contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(box.x())
                                                           .arg(box.y())
                                                           .arg(box.width())
                                                           .arg(box.height())));
    // Title, text area and button all lie inside the box, none squeezed.
    QPushButton* aceptar = dialog->button(QStringLiteral("Aceptar"));
    QVERIFY(dialog->rect().contains(QRect(aceptar->mapTo(dialog, QPoint()), aceptar->size())));
    // A layout short of room would press the button below its size hint while still keeping it
    // inside the box, so containment alone is not enough.
    QVERIFY(aceptar->height() >= aceptar->sizeHint().height());
    auto* area = dialog->findChild<QScrollArea*>();
    QVERIFY(area);
    QVERIFY(dialog->rect().contains(QRect(area->mapTo(dialog, QPoint()), area->size())));
    // Relies on the title being the first QLabel found among the dialog's children.
    auto* title = dialog->findChildren<QLabel*>().value(0);
    QVERIFY(title->height() >= title->sizeHint().height());

    QScrollBar* bar = area->verticalScrollBar();
    // The bar has a range only when the content is taller than the viewport.
    QCOMPARE(bar->maximum() > 0, scrolls);
    auto* label = area->widget();
    if (!scrolls) {
        // The height the text needs when wrapped at the viewport's width must be there in full.
        QVERIFY(area->viewport()->height() >= label->heightForWidth(area->viewport()->width()));
    } else {
        // Scrolled to the end, the last line is reachable.
        bar->setValue(bar->maximum());
        // For instance, a label 2000 high in a viewport of 400 gives a maximum of 1600, and 1600 +
        // 400 reaches its bottom edge.
        QCOMPARE(bar->value() + area->viewport()->height(), label->height());
    }
    // Long texts must wrap, not run off sideways.
    QVERIFY(area->horizontalScrollBar()->maximum() == 0);
}

// The limit counts UTF-16 units of the text, and the ellipsis comes on top of it. With `a` one
// unit short of the limit, a + "bc" is one too long and keeps a + "b". An emoji after `a` would
// have its first unit inside the limit and its second outside, so the whole pair is dropped;
// starting one unit earlier it just fits and stays.
void TestDialogs::veryLongTextIsCut_data()
{
    const qsizetype limit = vt::kMaxMessageLength;
    const QString a(limit - 1, QLatin1Char('a'));
    const QString emoji = QStringLiteral("\U0001F600"); // two UTF-16 units
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("at the limit") << a + "b" << a + "b";
    QTest::newRow("one more") << a + "bc" << a + "b…";
    QTest::newRow("a pair across the limit") << a + emoji + "c" << a + "…";
    QTest::newRow("a pair before the limit")
        << a.left(limit - 2) + emoji + "cd" << a.left(limit - 2) + emoji + "…";
    QTest::newRow("10 MB") << QString(10 * 1024 * 1024, QLatin1Char('x'))
                           << QString(limit, QLatin1Char('x')) + "…";
}

// A broken service may answer megabytes: the dialog shows the beginning and stays usable.
void TestDialogs::veryLongTextIsCut()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ModalDialog* dialog = vt::showMessage(nav(), text);
    QCOMPARE(vt::messageText(dialog), shown);
    clickButton(window_.get(), dialog->button(QStringLiteral("Aceptar")));
    // Only the pointer's value is compared, so this holds whether or not the dialog has been
    // destroyed already.
    QVERIFY(!nav()->screens().contains(dialog));
}

// Both messages are open at once, the second on top. Closing it must uncover the first without
// running its callback, hence the order "dos", "uno".
void TestDialogs::stackedMessagesCloseOneAtATime()
{
    QStringList closed;
    ModalDialog* first = vt::showMessage(nav(), "uno", [&] { closed << "uno"; });
    ModalDialog* second = vt::showMessage(nav(), "dos", [&] { closed << "dos"; });
    clickButton(window_.get(), second->button("Aceptar"));
    QCOMPARE(nav()->top(), first);
    clickButton(window_.get(), first->button("Aceptar"));
    QCOMPARE(closed, (QStringList{"dos", "uno"}));
    QCOMPARE(nav()->top(), page_);
}

// Supplies main() with the application object. The moc output is included after it because the
// Q_OBJECT class is defined in this .cpp, not in a header.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
