// Pictures of the shell, compared with their references: the loading overlay and the message
// dialog over a plain page.
#include "app/mainwindow.h"
#include "support/harness.h"
#include "support/snapshot.h"
#include "ui/appbar.h"
#include "ui/modaldialog.h"
#include "ui/images.h"
#include "ui/navigator.h"
#include "ui/overlay.h"
#include "ui/style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// An app bar, a heading and a text field on white.
QWidget* plainPage(vt::ImageLoader* images)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    // No outer margins, so the app bar reaches the page's edges; the body sets its own, 40 at the
    // sides and 30 above and below.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new vt::AppBar(images));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(40, 30, 40, 30);
    auto* heading = new QLabel(QStringLiteral("Página de prueba"));
    heading->setFont(vt::style::rregular(22));
    body->addWidget(heading);
    body->addWidget(
        vt::style::formField(QStringLiteral("Contraseña"), vt::style::icon::lock, true));
    // Takes up the spare height, which keeps the heading and the field at the top.
    body->addStretch(1);
    layout->addLayout(body, 1);
    return page;
}

} // namespace

class SnapShell : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void overlay();
    void message_data();
    void message();

private:
    // Declared before window_ and so destroyed after it: the page's app bar was given a pointer to
    // this loader.
    std::unique_ptr<vt::ImageLoader> images_;
    std::unique_ptr<vt::MainWindow> window_;
};

void SnapShell::init()
{
    vt::style::loadFonts();
    // Assigning here destroys the loader of the test before. By then cleanup() has removed the
    // window whose page was given it.
    images_ = std::make_unique<vt::ImageLoader>();
    window_ = std::make_unique<vt::MainWindow>();
    window_->navigator()->replaceAll(plainPage(images_.get()));
    window_->prepare();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void SnapShell::cleanup()
{
    window_.reset();
    // Objects left to deleteLater() would otherwise wait for a later event loop, possibly after
    // init() has replaced the loader.
    vt::testing::flushDeletes();
}

void SnapShell::overlay()
{
    // Drawn before the event loop runs again: the indicator at its first step.
    const vt::OverlayTicket ticket = window_->overlay()->mostrar_loading();
    VT_VERIFY_SNAPSHOT(window_.get(), "shell_overlay");
}

void SnapShell::message_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << "shell_message"
                           << "Registro de Entrada guardado correctamente.";
    QStringList lines;
    // Numbered lines, 1 to 60, let the picture show which part of the text is in view.
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Línea %1 de un aviso largo que no cabe entero en el diálogo.")
                     .arg(i);
    QTest::newRow("long") << "shell_message_long" << lines.join(u'\n');
}

void SnapShell::message()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    vt::showMessage(window_->navigator(), text);
    // Compared without waiting: the dialog has to be the top route as soon as showMessage()
    // returns.
    QCOMPARE(window_->navigator()->topKind(), vt::RouteKind::Dialog);
    VT_VERIFY_SNAPSHOT(window_.get(), name);
}

QTEST_MAIN(SnapShell)
#include "snap_shell.moc"
