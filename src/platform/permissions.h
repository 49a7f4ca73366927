#pragma once
#include <QString>
#include <functional>

namespace vt {

// What the desktop answers: it grants both; a refusal can only come from a test stand-in.
enum class PermissionStatus { Denied, Granted };
enum class Permission { Camera, Storage };

// Runtime permissions as far as the desktop offers them. Answers arrive on the UI thread.
class PermissionLayer {
public:
    using Done = std::function<void(PermissionStatus)>;
    virtual ~PermissionLayer() = default;
    virtual void status(Permission permission, Done done) = 0;
    virtual void request(Permission permission, Done done) = 0;
};

} // namespace vt
