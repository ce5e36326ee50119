#pragma once

#include "core/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qv {

// The study keyboard settings of one user: three switches of the service and the audio region.
struct KeyboardSettings {
    bool showKeyboard = false;
    bool showKeyboardAtTheEnd = false;
    bool hideAnswerFeedBack = false;
    // True: mainland China audio sources first; absent while the service has not said.
    std::optional<bool> isInChina;

    // Valid only as a JSON object whose three switches are all truth values; "isInChina" is
    // taken only when it is one, every other key is dropped.
    static std::optional<KeyboardSettings> fromJson(const Json& value);
    // The keys in the order "showKeyboard", "showKeyboardAtTheEnd", "hideAnswerFeedBack", "isInChina".
    Json toJson() const;

    bool operator==(const KeyboardSettings&) const = default;
};

// The signed-in user's study keyboard settings: fetched from the service after sign-in, replaced by
// what the settings page receives, kept per user in the preferences store for a start without the
// network, and handed out only while the session they were prepared for is the current one.
// Process-wide; nothing here ever fails towards its caller.
class StudyKeyboardSettings {
public:
    // The preference key of a user's last known settings.
    static QString preferenceKey(const QString& userId);

    // Starts a new generation for this session and loads the user's stored copy.
    static QCoro::Task<void> prepare(QString userId, QString token);

    // The settings while the store is prepared for the current session token; otherwise nothing.
    static std::optional<KeyboardSettings> current();
    // The current "isInChina", or true when there is none.
    static bool audioInChina();
    static bool audioRegionKnown();

    // The current settings after one fetch shared by every caller of this generation; nothing at
    // once when the store does not belong to the current session.
    static QCoro::Task<std::optional<KeyboardSettings>> refresh();
    // Starts `refresh` without waiting; its outcome only updates the settings.
    static void refreshInBackground();
    // Ends when the region is known, or after the configured wait at most; one wait per session.
    static QCoro::Task<void> ensureAudioRegion();
    // Takes the settings the settings page received under `token`; a fetch in flight then stores nothing.
    static void update(const Json& payload, const QString& token);

private:
    static QCoro::Task<std::optional<KeyboardSettings>> fetch(int generation, QString token);
    static QCoro::Task<void> waitForRegion();
    static void store(KeyboardSettings settings);
};

} // namespace qv
