/*
 * Finds a plugin file by its metadata and loads it on first demand. ModuleLoader passes its
 * folders to findModule, loads the path that comes back and checks that the plugin object
 * implements the expected interface. The outcome, good or bad, is kept for later calls.
 */
#include "platform/modules.h"

#include "buildconfig.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace vt {

QStringList defaultModuleFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    QStringList folders{programFolder};
    // Cleaning resolves any ".." steps, so the duplicate test below compares plain paths and a
    // folder equal to the program's own is not searched twice.
    const QString installed = QDir::cleanPath(programFolder + QLatin1Char('/') +
                                              QLatin1String(build::moduleFolderFromProgram));
    if (!folders.contains(installed))
        folders << installed;
    return folders;
}

QString findModule(const QStringList& folders, const ModuleKind& kind, QString* error)
{
    const QString fileName = QLatin1String(kind.fileName);
    const QString version = QLatin1String(build::version);
    // Collects one reason for each rejected folder, in search order, for the error text.
    QStringList looked;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile()) {
            looked << QStringLiteral("%1 (missing)").arg(path);
            continue;
        }
        // The metadata is read from the file; nothing is loaded or run. A file that Qt does not
        // take for a plugin of its own version has none.
        const QJsonObject metaData = QPluginLoader(path).metaData();
        const QJsonObject own = metaData.value(QLatin1String("MetaData")).toObject();
        // Both the interface and the build version must match. A file failing either test does not
        // end the search: a matching one in a later folder is still found.
        if (metaData.value(QLatin1String("IID")).toString() == QLatin1String(kind.interfaceId) &&
            own.value(QLatin1String("version")).toString() == version)
            return path;
        looked << QStringLiteral("%1 (not the %2 of version %3)")
                      .arg(path, QLatin1String(kind.name), version);
    }
    if (error) {
        *error = QStringLiteral("no %1 at %2")
                     .arg(QLatin1String(kind.name), looked.join(QLatin1String(", ")));
    }
    return {};
}

ModuleLoader::ModuleLoader(QStringList folders, const ModuleKind& kind)
    : folders_(std::move(folders))
    , kind_(kind)
{
}

ModuleLoader::~ModuleLoader() = default;

QObject* ModuleLoader::instance()
{
    if (tried_)
        return instance_;
    // Set before the attempt, so a failure is remembered too: later calls return null without
    // searching or warning again.
    tried_ = true;
    QString error;
    const QString path = findModule(folders_, kind_, &error);
    if (!path.isEmpty()) {
        loader_ = std::make_unique<QPluginLoader>(path);
        instance_ = loader_->instance();
        if (!instance_) {
            // The metadata is only a claim, so the object itself is asked for the interface by its
            // identifier. On a mismatch the pointer is cleared, and callers never receive an
            // object of another kind.
            error = loader_->errorString();
        } else if (!instance_->qt_metacast(kind_.interfaceId)) {
            // Its metadata names the interface, but its plugin object does not implement it.
            error = QStringLiteral("%1 does not implement %2")
                        .arg(path, QLatin1String(kind_.interfaceId));
            instance_ = nullptr;
        }
    }
    if (!instance_) {
        qWarning().noquote()
            << QStringLiteral("The %1 cannot be loaded: %2").arg(QLatin1String(kind_.name), error);
    }
    return instance_;
}

} // namespace vt
