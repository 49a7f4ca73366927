#pragma once
#include <QString>
#include <memory>

class QTemporaryDir;

namespace vt {

// A folder for the scratch files of one run of the terminal (the photo of a registration, the
// camera's picture). It is made on first use inside a parent folder, under a name nobody can
// guess and with rights for its owner only (0700), so that no other user of the computer can
// read the files or put anything in their place. It is made again, under a new name, when it has
// disappeared (a cleaner of temporary files), and removed with its contents when the object goes.
class PrivateFolder {
public:
    // parent: the folder to make it in; empty for the system's temporary folder at the time.
    explicit PrivateFolder(const QString& parent = {});
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // The folder's path, made first when needed; empty when it cannot be made.
    QString path();

private:
    QString parent_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// The private folder of this run of the terminal, removed when the program ends.
QString privateTempFolder();

} // namespace vt
