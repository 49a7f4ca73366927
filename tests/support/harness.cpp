#include "support/harness.h"

#include "settings/store.h"
#include "ui/style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace vt::testing {

Timings fastTimings()
{
    Timings t;
    // Generous: a busy machine (or the sanitizers) must never turn a slow answer into a
    // time-out. Only tests about the time-out shorten it (timeoutTimings).
    t.requestTimeout = std::chrono::milliseconds(60000);
    t.pictureDelay = std::chrono::milliseconds(5);
    t.cameraReleaseWait = std::chrono::milliseconds(5);
    t.overlayDismissDelay = std::chrono::milliseconds(30);
    return t;
}

Timings timeoutTimings()
{
    // Starts from the fast values, so only the request time-out differs: 400 ms in place of 60000.
    Timings t = fastTimings();
    t.requestTimeout = std::chrono::milliseconds(400);
    return t;
}

QString testSettingsFile()
{
    // A folder of its own: the store's checks look at what stands beside its file.
    const QString folder = QDir::tempPath() + QLatin1Char('/') +
                           QCoreApplication::applicationName() + QStringLiteral("-store");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/settings.ini");
}

std::unique_ptr<QSettings> openTestSettings()
{
    return std::make_unique<QSettings>(testSettingsFile(), QSettings::IniFormat);
}

void clearStoredSettings()
{
    const std::unique_ptr<QSettings> settings = openTestSettings();
    settings->clear();
    // Writes the change to the file now, so that a QSettings object opened later reads it.
    settings->sync();
}

void storeSettings(const QMap<QString, QString>& values)
{
    const std::unique_ptr<QSettings> settings = openTestSettings();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings->setValue(it.key(), it.value());
    settings->sync();
}

UnwritableStore::UnwritableStore()
    : file_(openTestSettings()->fileName())
{
    // The file has to go first, since a folder cannot be created under a name already taken.
    // Neither result is checked here; isInPlace() tells whether the folder stands.
    QFile::remove(file_);
    QDir().mkpath(file_);
}

UnwritableStore::~UnwritableStore()
{
    // Removes the folder without bringing the earlier file back, so the next store opened on this
    // path starts empty.
    QDir(file_).removeRecursively();
}

bool UnwritableStore::isInPlace() const
{
    return QFileInfo(file_).isDir();
}

namespace {
TerminalOptions optionsFor(SettingsStore* store, const QUrl& base, const Platform& platform,
                           const Timings& timings)
{
    // Runs within TestTerminal's initializer list, so the fonts are loaded before the terminal is
    // constructed.
    style::loadFonts();
    TerminalOptions options;
    options.store = store;
    options.serviceBase = base;
    options.privacyUrl = QUrl(base.toString() + QStringLiteral("/privacidad.php"));
    options.profilePhotoUrl = QUrl(base.toString() + QStringLiteral("/imagenes/foto-perfil.png"));
    options.platform = platform;
    options.timings = timings;
    return options;
}
} // namespace

// The options carry the address of store_, so store_ must stay declared before terminal_: it is
// then built first and destroyed last.
TestTerminal::TestTerminal(const QUrl& serviceBase, const Platform& platform,
                           const Timings& timings)
    : store_(openTestSettings())
    , terminal_(optionsFor(&store_, serviceBase, platform, timings))
{
}

TestTerminal::~TestTerminal() = default;

void TestTerminal::start()
{
    window()->prepare();
    terminal_.start();
}

ModalDialog* TestTerminal::topDialog() const
{
    return qobject_cast<ModalDialog*>(navigator()->top());
}

QString TestTerminal::topMessage() const
{
    return messageText(topDialog());
}

bool TestTerminal::clickDialogButton(const QString& text) const
{
    ModalDialog* dialog = topDialog();
    QPushButton* button = dialog ? dialog->button(text) : nullptr;
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

bool keepsUndoHistory(QLineEdit* field)
{
    const QLineEdit::EchoMode mode = field->echoMode();
    // The field's own mode is put back before returning, whatever the answer.
    field->setEchoMode(QLineEdit::Normal);
    const bool keeps = field->isUndoAvailable();
    field->setEchoMode(mode);
    return keeps;
}

void flushDeletes()
{
    // processEvents() alone does not carry out deleteLater() requests, so they are sent
    // explicitly; the second call handles events that the deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace vt::testing
