#include "settings/store.h"

#include <QDebug>
#include <QSettings>

namespace vt {

SettingsStore::SettingsStore()
    : SettingsStore(openNativeStore())
{
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings))
{
    // Otherwise a key missing from this store would be looked up in the organisation-wide and
    // system-wide settings.
    settings_->setFallbacksEnabled(false);
}

SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::read(const QString& key) const
{
    const QVariant value = settings_->value(key);
    // Only a missing key is invalid; one stored as "" gives an empty text, a difference that
    // text() drops.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool SettingsStore::write(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    return persist();
}

bool SettingsStore::remove(const QString& key)
{
    settings_->remove(key);
    return persist();
}

QString SettingsStore::fileName() const
{
    return settings_->fileName();
}

bool SettingsStore::persist()
{
    // setValue() and remove() report nothing themselves, so the sync has to come before the status
    // is read.
    settings_->sync();
    switch (settings_->status()) {
    case QSettings::NoError:
        error_.clear();
        return true;
    case QSettings::AccessError:
        error_ = QStringLiteral("no se puede escribir %1").arg(settings_->fileName());
        break;
    case QSettings::FormatError:
        error_ = QStringLiteral("%1 está dañado").arg(settings_->fileName());
        break;
    }
    qWarning() << "The stored settings could not be written:" << settings_->status();
    return false;
}

} // namespace vt
