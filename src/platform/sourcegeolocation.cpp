#include "platform/sourcegeolocation.h"

#include <QTimer>

namespace vt {

namespace {

// The failure of a position asked for on a system without a location service.
QString noServiceText()
{
    return QStringLiteral("No hay servicio de ubicación.");
}

QString errorText(QGeoPositionInfoSource::Error error)
{
    switch (error) {
    case QGeoPositionInfoSource::AccessError:
        return QStringLiteral("No hay permiso para leer la ubicación.");
    case QGeoPositionInfoSource::ClosedError:
        return QStringLiteral("El servicio de ubicación se cerró.");
    case QGeoPositionInfoSource::UpdateTimeoutError:
        return QStringLiteral("No se pudo obtener la ubicación.");
    case QGeoPositionInfoSource::UnknownSourceError:
    case QGeoPositionInfoSource::NoError:
        break;
    }
    return QStringLiteral("Error desconocido del servicio de ubicación.");
}

} // namespace

SourceGeolocation::SourceGeolocation(QGeoPositionInfoSource* source)
{
    sourceCreated_ = true;
    if (source) {
        source->setParent(&context_);
        connectSource(source);
    }
}

SourceGeolocation::~SourceGeolocation()
{
    // The source goes with context_; no answer may follow.
    pending_.clear();
    if (source_)
        QObject::disconnect(source_, nullptr, &context_, nullptr);
}

QGeoPositionInfoSource* SourceGeolocation::source()
{
    if (!sourceCreated_) {
        sourceCreated_ = true;
        if (QGeoPositionInfoSource* created =
                QGeoPositionInfoSource::createDefaultSource(&context_))
            connectSource(created);
    }
    return source_;
}

void SourceGeolocation::connectSource(QGeoPositionInfoSource* source)
{
    source_ = source;
    // High accuracy: every method the system has may contribute (satellite included).
    source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
    QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, &context_,
                     [this](const QGeoPositionInfo& info) {
                         accessDenied_ = false;
                         const QGeoCoordinate c = info.coordinate();
                         answerAll(true, Position{c.latitude(), c.longitude()}, {});
                     });
    QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, &context_,
                     [this](QGeoPositionInfoSource::Error error) { sourceFailed(error); });
}

void SourceGeolocation::sourceFailed(QGeoPositionInfoSource::Error error)
{
    if (error == QGeoPositionInfoSource::UpdateTimeoutError) {
        // A position is asked for with no time limit: a source that gives up on its own is
        // asked again, a moment later, for as long as somebody waits.
        if (!pending_.empty() && !retrying_) {
            retrying_ = true;
            QTimer::singleShot(retryInterval_, &context_, [this] {
                retrying_ = false;
                if (!pending_.empty() && source_)
                    source_->requestUpdate(0);
            });
        }
        return;
    }
    // The system's location privacy setting refuses: the permission check says so from now on.
    if (error == QGeoPositionInfoSource::AccessError)
        accessDenied_ = true;
    answerAll(false, {}, errorText(error));
}

void SourceGeolocation::answerAll(bool ok, Position position, const QString& error)
{
    if (pending_.empty())
        return;
    std::vector<PositionDone> waiting;
    waiting.swap(pending_);
    // From the event loop, never from inside currentPosition().
    QTimer::singleShot(0, &context_, [waiting = std::move(waiting), ok, position, error] {
        for (const PositionDone& done : waiting)
            done(ok, position, error);
    });
}

void SourceGeolocation::isServiceEnabled(std::function<void(bool)> done)
{
    const bool enabled = source() != nullptr;
    QTimer::singleShot(0, &context_, [done = std::move(done), enabled] { done(enabled); });
}

void SourceGeolocation::checkPermission(std::function<void(LocationPermission)> done)
{
    // Qt 6.4 has no location permission API (QPermission arrived in Qt 6.5); on the desktop the
    // system refuses, if at all, when a source is asked for a position (AccessError). Until a
    // refusal has been seen, the permission reads as granted while in use; after one, as denied,
    // and the source is asked again meanwhile so that a permission granted since is seen at the
    // next check.
    const LocationPermission permission =
        accessDenied_ ? LocationPermission::Denied : LocationPermission::WhileInUse;
    if (accessDenied_ && source_)
        source_->requestUpdate(0);
    QTimer::singleShot(0, &context_, [done = std::move(done), permission] { done(permission); });
}

void SourceGeolocation::currentPosition(PositionDone done)
{
    QGeoPositionInfoSource* positions = source();
    if (!positions) {
        QTimer::singleShot(0, &context_,
                           [done = std::move(done)] { done(false, {}, noServiceText()); });
        return;
    }
    pending_.push_back(std::move(done));
    // 0: the source's own default time-out; a time-out is followed by a new request.
    positions->requestUpdate(0);
}

} // namespace vt
