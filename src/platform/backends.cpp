#include "platform/backends.h"

#include "settings/store.h"

#include <QCameraDevice>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageCapture>
#include <QMediaDevices>
#include <QSettings>
#include <QStandardPaths>
#include <exception>

namespace vt {

namespace {

// The folder exists and is writable, or the nearest existing folder above it is.
QString checkWritableFolder(QStandardPaths::StandardLocation location, const char* what)
{
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return QStringLiteral("no %1 directory").arg(QLatin1String(what));
    QFileInfo info(path);
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    if (!info.exists() || !info.isDir() || !info.isWritable())
        return QStringLiteral("%1 directory %2 is not writable").arg(QLatin1String(what), path);
    return {};
}

QString registerCamera()
{
    // Starts the multimedia back-end; a missing one reports itself through the capture object.
    QImageCapture probe;
    if (probe.error() != QImageCapture::NoError)
        return probe.errorString().isEmpty() ? QStringLiteral("no image capture back-end")
                                             : probe.errorString();
    (void)QMediaDevices::videoInputs();
    return {};
}

QString registerPaths()
{
    QString error = checkWritableFolder(QStandardPaths::TempLocation, "temporary");
    if (error.isEmpty())
        error = checkWritableFolder(QStandardPaths::AppDataLocation, "support");
    return error;
}

QString registerKeyValueStore(Os os)
{
    // The same store as SettingsStore: without an organisation name QSettings reads and writes
    // nothing at all (and says AccessError).
    const std::unique_ptr<QSettings> store = SettingsStore::openNative();
    QSettings& settings = *store;
    const QString expected = settingsStoreLocation(os);
    if (settings.fileName() != expected)
        return QStringLiteral("settings store %1 is not at %2").arg(settings.fileName(), expected);
    switch (settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        return QStringLiteral("settings store %1 cannot be read").arg(settings.fileName());
    case QSettings::FormatError:
        return QStringLiteral("settings store %1 is damaged").arg(settings.fileName());
    }
    if (!settings.isWritable())
        return QStringLiteral("settings store %1 is read-only").arg(settings.fileName());
    return {};
}

QString registerUrlOpener()
{
    // QDesktopServices hands addresses to the desktop through the GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("no graphical application to open addresses with");
    return {};
}

} // namespace

void registerBackends(const QList<Backend>& backends)
{
    for (const Backend& backend : backends) {
        QString error;
        try {
            error = backend.registerIt ? backend.registerIt() : QStringLiteral("nothing to run");
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
            if (error.isEmpty())
                error = QStringLiteral("exception");
        } catch (...) {
            error = QStringLiteral("unknown exception");
        }
        if (!error.isEmpty()) {
            qWarning().noquote() << QStringLiteral("Failed to register %1 back-end: %2. The "
                                                   "application may not work as expected.")
                                        .arg(backend.name, error);
        }
    }
}

QList<Backend> defaultBackends(Os os)
{
    return {
        {QStringLiteral("camera"), registerCamera},
        {QStringLiteral("file-system paths"), registerPaths},
        {QStringLiteral("key-value store"), [os] { return registerKeyValueStore(os); }},
        {QStringLiteral("URL opener"), registerUrlOpener},
    };
}

} // namespace vt
