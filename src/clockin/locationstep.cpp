/*
 * Carries out the location checks as a chain of callbacks in which each answer starts the next
 * step. A run passes one shared `done` along the chain and ends through finish(), either after the
 * position or after trying to open the settings page. Callbacks hold a guarded pointer and stop
 * silently once the object is gone, so `done` is not called in that case. Overlapping runs share
 * the position and the retry counter.
 */
#include "clockin/locationstep.h"

#include "clockin/log.h"
#include "platform/geolocation.h"
#include "platform/shell.h"
#include "service/subir_media.h"

#include <QDebug>
#include <QPointer>

namespace vt {

// Works by recursion on a shrinking list: with two permissions, the first answer calls it again
// with one, the second with none, and the empty list runs `done`. The answers themselves are not
// passed on, so `done` says nothing about what was granted. Without a permission layer it runs at
// once.
void askPermissions(PermissionLayer* permissions, QList<Permission> which, QObject* guard,
                    std::function<void()> done)
{
    if (!permissions || which.isEmpty()) {
        done();
        return;
    }
    const Permission first = which.takeFirst();
    QPointer<QObject> alive(guard);
    auto next = [permissions, which, alive, done](PermissionStatus) {
        if (alive)
            askPermissions(permissions, which, alive, done);
    };
    permissions->status(first, [permissions, first, alive, next](PermissionStatus status) {
        if (!alive)
            return;
        // Only Denied leads to a request; every other status moves straight on to the next
        // permission.
        if (status != PermissionStatus::Denied)
            next(status);
        else
            permissions->request(first, next);
    });
}

LocationStep::LocationStep(const Platform& platform, Options options, QObject* parent)
    : QObject(parent)
    , platform_(platform)
    , options_(options)
{
}

void LocationStep::finish(const Done& done, bool ok)
{
    // The shared pointer is never null, but the function inside may be empty, as when
    // getPermission is called without an argument.
    if (*done)
        (*done)(ok);
}

void LocationStep::getPermission(std::function<void(bool ok)> done)
{
    auto run = std::make_shared<std::function<void(bool)>>(std::move(done));
    Geolocation* geo = platform_.geolocation;
    if (!geo) {
        finish(run, false);
        return;
    }
    QPointer<LocationStep> self(this);
    geo->isServiceEnabled([self, run](bool enabled) {
        if (self)
            self->serviceChecked(enabled, run);
    });
}

void LocationStep::serviceChecked(bool enabled, const Done& done)
{
    if (!enabled) {
        qDebug().noquote() << "El servicio de ubicación está desactivado.";
        // Here the result tells only whether the settings page opened. A true does not mean that a
        // position is known; located() tells that.
        openLocationSettings([done](bool ok) { finish(done, ok); });
        return;
    }
    QPointer<LocationStep> self(this);
    platform_.geolocation->checkPermission([self, done](LocationPermission permission) {
        if (self)
            self->permissionChecked(permission, done);
    });
}

void LocationStep::permissionChecked(LocationPermission permission, const Done& done)
{
    if (options_.permissionLine)
        qDebug().noquote() << "Permiso actual de ubicación: " + toString(permission);
    if (permission != LocationPermission::Denied &&
        permission != LocationPermission::DeniedForever) {
        QPointer<LocationStep> self(this);
        getCurrentLocation([self, done](bool ok) {
            if (self)
                self->positionRead(ok, done);
        });
        return;
    }
    qDebug().noquote() << (permission == LocationPermission::Denied
                               ? "Permiso de ubicación denegado. Abriendo configuración..."
                               : "El permiso de ubicación está permanentemente denegado.");
    // The first denial in the screen's life repeats the whole check once; the repeat finds the
    // counter already set.
    if (permissionRetries_ == 0) {
        // Set before the repeat starts, so that an answer arriving at once cannot start another.
        // The repeat has no `done` of its own; this run goes on and reports through the settings
        // call below.
        permissionRetries_ = 1;
        getPermission();
    }
    openLocationSettings([done](bool ok) { finish(done, ok); });
}

void LocationStep::positionRead(bool ok, const Done& done)
{
    // A failed read ends the run without asking for the camera. After a good one the result stays
    // true, whatever the answer about the camera.
    if (!ok || !options_.cameraPermissionAfterPosition) {
        finish(done, ok);
        return;
    }
    askPermissions(platform_.permissions, {Permission::Camera}, this,
                   [done] { finish(done, true); });
}

void LocationStep::getCurrentLocation(std::function<void(bool ok)> done)
{
    QPointer<LocationStep> self(this);
    qCDebug(lcClockIn) << "position asked";
    platform_.geolocation->currentPosition([self, done](bool ok, Position position,
                                                        const QString& error) {
        qCDebug(lcClockIn) << "position read";
        if (!self)
            return;
        if (!ok) {
            qDebug().noquote() << "No se pudo leer la ubicación:" << error;
            done(false);
            return;
        }
        // All three fields are set before changed() is emitted, so its receivers see a complete
        // position. A later failed read leaves them as they were.
        self->latitude_ = position.latitude;
        self->longitude_ = position.longitude;
        self->located_ = true;
        emit self->changed();
        qDebug().noquote() << positionText(position.latitude) << positionText(position.longitude);
        done(true);
    });
}

void LocationStep::openLocationSettings(std::function<void(bool ok)> done)
{
    if (!platform_.shell) {
        done(false);
        return;
    }
    QPointer<LocationStep> self(this);
    platform_.shell->openLocationSettings([self, done](bool ok, const QString& error) {
        if (!self)
            return;
        if (!ok)
            qDebug().noquote() << "No se pudo abrir la configuración de ubicación:" << error;
        done(ok);
    });
}

} // namespace vt
