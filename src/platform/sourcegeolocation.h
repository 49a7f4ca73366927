#pragma once
#include "platform/geolocation.h"

#include <QGeoPositionInfoSource>
#include <QObject>
#include <QString>
#include <chrono>
#include <vector>

namespace vt {

// The geolocation layer over a Qt Positioning source.
class SourceGeolocation : public Geolocation {
public:
    // Reads positions from the system's default source, made when first needed.
    SourceGeolocation() = default;
    // Reads positions from the given source (nullptr: there is none); takes ownership.
    explicit SourceGeolocation(QGeoPositionInfoSource* source);
    ~SourceGeolocation() override;

    void isServiceEnabled(std::function<void(bool)> done) override;
    void checkPermission(std::function<void(LocationPermission)> done) override;
    void currentPosition(PositionDone done) override;

    // How long after a source's time-out the position is asked for again.
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }

private:
    QGeoPositionInfoSource* source();
    void connectSource(QGeoPositionInfoSource* source);
    void answerAll(bool ok, Position position, const QString& error);
    void sourceFailed(QGeoPositionInfoSource::Error error);

    QObject context_; // owns the source; timers and answers die with it
    bool sourceCreated_ = false;
    QGeoPositionInfoSource* source_ = nullptr;
    std::vector<PositionDone> pending_;
    std::chrono::milliseconds retryInterval_{1000};
    bool retrying_ = false;
    bool accessDenied_ = false;
};

} // namespace vt
