#include "platform/backends.h"


#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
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

// The interface of Qt Multimedia's back-end plugins (the "IID" of their metadata).
constexpr auto kMediaPluginInterface = "org.qt-project.Qt.QPlatformMediaPlugin";

// The media back-ends Qt Multimedia can choose from: the plugins in the "multimedia" folder of
// the library paths, as their metadata names them. The metadata is read from the files; no
// plugin is loaded and the media stack is not started, which keeps this check off the start-up
// time (starting the stack costs about a third of the terminal's start). The stack starts with
// the first camera a clock-in screen lists, whose failures that screen shows.
QStringList mediaBackends()
{
    QStringList backends;
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir folder(path + QStringLiteral("/multimedia"));
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files)) {
            if (!QLibrary::isLibrary(file.fileName()))
                continue;
            const QJsonObject metaData = QPluginLoader(file.absoluteFilePath()).metaData();
            if (metaData.value(QLatin1String("IID")).toString() !=
                QLatin1String(kMediaPluginInterface))
                continue;
            const QJsonArray keys = metaData.value(QLatin1String("MetaData"))
                                        .toObject()
                                        .value(QLatin1String("Keys"))
                                        .toArray();
            for (const QJsonValue& key : keys) {
                if (!backends.contains(key.toString()))
                    backends << key.toString();
            }
        }
    }
    return backends;
}

QString checkCamera()
{
    const QStringList backends = mediaBackends();
    if (backends.isEmpty()) {
        return QStringLiteral("no media back-end plugin in %1")
            .arg(QCoreApplication::libraryPaths().join(QLatin1String(", ")));
    }
    // Qt Multimedia's own choice of back-end: it cannot start the camera without that plugin.
    const QString chosen = qEnvironmentVariable("QT_MEDIA_BACKEND");
    if (!chosen.isEmpty() && !backends.contains(chosen)) {
        return QStringLiteral("media back-end %1 not found (found: %2)")
            .arg(chosen, backends.join(QLatin1String(", ")));
    }
    return {};
}

QString checkPaths()
{
    QString error = checkWritableFolder(QStandardPaths::TempLocation, "temporary");
    if (error.isEmpty())
        error = checkWritableFolder(QStandardPaths::AppDataLocation, "support");
    return error;
}

QString checkKeyValueStore(Os os)
{
    // The same store as SettingsStore: without an organisation name QSettings reads and writes
    // nothing at all (and says AccessError).
    const std::unique_ptr<QSettings> store = openNativeStore();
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

QString checkUrlOpener()
{
    // QDesktopServices hands addresses to the desktop through the GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("no graphical application to open addresses with");
    return {};
}

} // namespace

void checkBackends(const QList<Backend>& backends)
{
    for (const Backend& backend : backends) {
        QString error;
        try {
            error = backend.check ? backend.check() : QStringLiteral("nothing to run");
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
        {QStringLiteral("camera"), checkCamera},
        {QStringLiteral("file-system paths"), checkPaths},
        {QStringLiteral("key-value store"), [os] { return checkKeyValueStore(os); }},
        {QStringLiteral("URL opener"), checkUrlOpener},
    };
}

} // namespace vt
