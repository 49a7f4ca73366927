#pragma once
#include "platform/os.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace vt {

// The stored keys, all texts.
namespace keys {
inline const QString usuario = QStringLiteral("usuario");
inline const QString idempresa = QStringLiteral("idempresa");
inline const QString cfondo = QStringLiteral("cfondo");
inline const QString cboton = QStringLiteral("cboton");
inline const QString ctxtboton = QStringLiteral("ctxtboton");
inline const QString ciconos = QStringLiteral("ciconos");
inline const QString imglogin = QStringLiteral("imglogin");
inline const QString imglogo = QStringLiteral("imglogo");
inline const QString tipoChecador = QStringLiteral("tipo_checador");
inline const QString sucursal = QStringLiteral("sucursal");
inline const QString nsucursal = QStringLiteral("nsucursal");
} // namespace keys

// The per-user key-value store: the registry under the current user on Windows, the user's
// config folder elsewhere (QSettings native format). A write or removal is visible to later reads
// at once and has been handed to the system when the call returns: on Linux QSettings replaces
// the file by an atomic rename, on Windows each registry value is written on its own, so a crash
// never leaves a half-written store.
class SettingsStore {
public:
    // The terminal's own store, named by storeOrganisation and storeApplication.
    SettingsStore();
    // A QSettings over that same store, for code that checks or clears it as a whole.
    explicit SettingsStore(std::unique_ptr<QSettings> settings);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<QString> read(const QString& key) const;
    // Missing and empty both give "".
    QString text(const QString& key) const { return read(key).value_or(QString()); }
    // True once persisted.
    bool write(const QString& key, const QString& value);
    bool remove(const QString& key);

    QString fileName() const;
    // What went wrong with the last write or removal that was not persisted ("" after one that
    // was).
    QString errorString() const { return error_; }

private:
    bool persist();
    std::unique_ptr<QSettings> settings_;
    QString error_;
};

} // namespace vt
