#pragma once
#include "platform/geolocation.h"

#include <QObject>
#include <QString>
#include <memory>

namespace vt {

// The geolocation layer over Qt Positioning: the system's default position source, made with the
// first question a screen asks (SourceGeolocation), or a simulated position.
class QtGeolocation : public Geolocation {
public:
    // simulatedPosition: "lat,lon" answers that position at once, without any source (demo
    // builds only); empty uses the system's default source.
    explicit QtGeolocation(const QString& simulatedPosition = {});
    ~QtGeolocation() override;

    void isServiceEnabled(std::function<void(bool)> done) override;
    void checkPermission(std::function<void(LocationPermission)> done) override;
    void currentPosition(PositionDone done) override;

    // "lat,lon" in decimal degrees; false unless both are numbers within range.
    static bool parsePosition(const QString& text, Position* position);

private:
    // The system's layer, made at the first call; null with a simulated position.
    Geolocation* system();
    // done() from the event loop, while this layer lives.
    void later(std::function<void()> done);

    QObject context_;
    QString simulated_;
    std::unique_ptr<Geolocation> system_;
};

} // namespace vt
