/*
 * Keeps string preferences in QSettings and syncs after a change, so that a failed write or
 * removal reaches the caller as an exception.
 */
#include "platform/settings_preferences_store.h"

#include <stdexcept>
#include <string>

namespace qv {

SettingsPreferencesStore::SettingsPreferencesStore()
    : m_settings(QStringLiteral("Quillavern"), QStringLiteral("Quillavern"))
{
}

std::optional<QString> SettingsPreferencesStore::value(const QString& key) const
{
    const QVariant stored = m_settings.value(key);
    // An absent key gives an invalid QVariant; a stored empty string is valid and comes back as a
    // value.
    if (!stored.isValid())
        return std::nullopt;
    return stored.toString();
}

void SettingsPreferencesStore::setValue(const QString& key, const QString& value)
{
    m_settings.setValue(key, value);
    writeThrough("write");
}

void SettingsPreferencesStore::remove(const QString& key)
{
    m_settings.remove(key);
    writeThrough("delete");
}

void SettingsPreferencesStore::writeThrough(const char* operation)
{
    // QSettings holds changes back and reports errors through status(), so the sync comes first.
    m_settings.sync();
    if (m_settings.status() != QSettings::NoError)
        throw std::runtime_error(std::string("preferences ") + operation + " failed");
}

} // namespace qv
