#pragma once

#include <QString>

#include <optional>

namespace qv {

// The small preferences store (zoom, keyboard settings). Synchronous; failures are StateErrors.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
};

} // namespace qv
