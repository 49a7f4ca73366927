/*
 * Hands out a geolocation whose three answers are constants, each posted through a zero-delay
 * timer so that no callback runs inside the call that asked for it.
 */
#include "scriptedposition.h"

#include <QTimer>

namespace vt::testing {

namespace {

class ScriptedGeolocation : public Geolocation {
public:
    void isServiceEnabled(std::function<void(bool)> done) override
    {
        // Moving the callback into the closure keeps it alive until the timer fires, after this
        // call has returned.
        QTimer::singleShot(0, &context_, [done = std::move(done)] { done(true); });
    }
    void checkPermission(std::function<void(LocationPermission)> done) override
    {
        QTimer::singleShot(0, &context_,
                           [done = std::move(done)] { done(LocationPermission::Always); });
    }
    void currentPosition(PositionDone done) override
    {
        QTimer::singleShot(0, &context_, [done = std::move(done)] {
            done(true, Position{12.5, -7.25}, {});
        });
    }

private:
    QObject context_; // answers die with it
};

} // namespace

std::unique_ptr<Geolocation> ScriptedPositionModule::createGeolocation()
{
    return std::make_unique<ScriptedGeolocation>();
}

} // namespace vt::testing
