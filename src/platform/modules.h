#pragma once
// The terminal's modules: plugins of its own that bring a large Qt library (Qt Multimedia for the
// camera, Qt Positioning for the location) only when a screen first needs it, so that starting
// the terminal loads neither. Each module names, in its metadata, the interface it implements and
// the version of the build it belongs to: only a module of the program's own build is loaded.
#include <QStringList>
#include <memory>

class QObject;
class QPluginLoader;

namespace vt {

// What tells one module from another.
struct ModuleKind {
    const char* fileName;    // e.g. "vtcamera.so"
    const char* interfaceId; // the IID of its metadata
    const char* name;        // for messages, e.g. "camera module"
};

// The folders the modules are looked for in, in order: the program's own folder (Windows installs
// them there; so does the build), then the folder the Linux package installs them to.
QStringList defaultModuleFolders();

// The module file in the first of folders that holds one of that kind made for this program,
// found from the file's metadata without loading it. Empty when there is none; *error then says
// why ("no camera module at <path> (missing), ...").
QString findModule(const QStringList& folders, const ModuleKind& kind, QString* error = nullptr);

// One module, loaded at the first call of instance(). It stays loaded until the program ends: Qt
// never unloads a plugin by itself.
class ModuleLoader {
public:
    ModuleLoader(QStringList folders, const ModuleKind& kind);
    ~ModuleLoader();
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // The module's plugin object, which implements the kind's interface; null when it cannot be
    // loaded, which is said once, as a warning.
    QObject* instance();

private:
    QStringList folders_;
    ModuleKind kind_;
    bool tried_ = false;
    std::unique_ptr<QPluginLoader> loader_;
    QObject* instance_ = nullptr;
};

} // namespace vt
