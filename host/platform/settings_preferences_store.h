#pragma once

#include "core/platform/preferences_store.h"

#include <QSettings>

namespace qv {

// The preferences store over QSettings in the user's native place (organisation and application
// "Quillavern"). Every change is written through at once: nothing is flushed at exit.
// A failure to write is a std::runtime_error (the App's entry turns it into a StateError).
class SettingsPreferencesStore : public PreferencesStore {
public:
    SettingsPreferencesStore();

    std::optional<QString> value(const QString& key) const override;
    void setValue(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    void writeThrough(const char* operation);

    QSettings m_settings;
};

} // namespace qv
