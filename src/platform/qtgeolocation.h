#pragma once
#include "platform/geolocation.h"

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QString>
#include <chrono>
#include <vector>

namespace vt {

// The geolocation layer over Qt Positioning.
class QtGeolocation : public Geolocation {
public:
    // Uses the build setting vt::build::simulatedPosition and the system's default source.
    QtGeolocation();
    // simulatedPosition: "lat,lon" answers that position at once, without any source (demo
    // builds only); empty uses the system's default source.
    explicit QtGeolocation(const QString& simulatedPosition);
    // Reads positions from the given source (nullptr: there is none); takes ownership.
    explicit QtGeolocation(QGeoPositionInfoSource* source);
    ~QtGeolocation() override;

    void isServiceEnabled(std::function<void(bool)> done) override;
    void checkPermission(std::function<void(LocationPermission)> done) override;
    void currentPosition(PositionDone done) override;

    // "lat,lon" in decimal degrees; false unless both are numbers within range.
    static bool parsePosition(const QString& text, Position* position);

    // How long after a source's time-out the position is asked for again.
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }

private:
    QGeoPositionInfoSource* source();
    void connectSource(QGeoPositionInfoSource* source);
    void answerAll(bool ok, Position position, const QString& error);
    void sourceFailed(QGeoPositionInfoSource::Error error);

    QObject context_; // owns the source; timers and answers die with it
    QString simulated_;
    bool sourceCreated_ = false;
    QGeoPositionInfoSource* source_ = nullptr;
    std::vector<PositionDone> pending_;
    std::chrono::milliseconds retryInterval_{1000};
    bool retrying_ = false;
    bool accessDenied_ = false;
};

} // namespace vt
