#include "platform/privatefolder.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vt {

PrivateFolder::PrivateFolder(const QString& parent)
    : parent_(parent)
{
}

PrivateFolder::~PrivateFolder() = default;

QString PrivateFolder::path()
{
    if (dir_ && dir_->isValid() && QFileInfo(dir_->path()).isDir())
        return dir_->path();
    if (dir_) {
        // Gone: whatever may stand under the old name now is not ours to remove.
        dir_->setAutoRemove(false);
        dir_.reset();
    }
    const QString parent = parent_.isEmpty() ? QDir::tempPath() : parent_;
    // QTemporaryDir makes the folder under a fresh random name (never one that already exists)
    // with owner-only rights.
    auto dir = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/velmora-XXXXXX"));
    if (!dir->isValid()) {
        qWarning().noquote() << "Could not make a private temporary folder in" << parent << ":"
                             << dir->errorString();
        return {};
    }
    dir_ = std::move(dir);
    return dir_->path();
}

QString privateTempFolder()
{
    // Made on first use, removed by the destruction of statics at the end of the program.
    static PrivateFolder folder;
    return folder.path();
}

} // namespace vt
