#include "settings/store.h"

#include <QDebug>
#include <QSettings>

namespace vt {

std::unique_ptr<QSettings> SettingsStore::openNative()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       storeOrganisation, storeApplication);
}

SettingsStore::SettingsStore()
    : SettingsStore(openNative())
{
}

SettingsStore::SettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(std::move(settings))
{
    settings_->setFallbacksEnabled(false);
}

SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::read(const QString& key) const
{
    const QVariant value = settings_->value(key);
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
    settings_->sync();
    if (settings_->status() != QSettings::NoError) {
        qWarning() << "The stored settings could not be written:" << settings_->status();
        return false;
    }
    return true;
}

} // namespace vt
