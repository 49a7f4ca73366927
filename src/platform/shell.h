#pragma once
#include <QString>
#include <functional>

namespace vt {

// The system command shell, for the one fixed command the terminal runs.
class Shell {
public:
    using Done = std::function<void(bool ok, const QString& error)>;
    virtual ~Shell() = default;
    // Opens the system's location privacy settings page and calls done once the process that
    // opens it has ended.
    virtual void openLocationSettings(Done done) = 0;
};

} // namespace vt
