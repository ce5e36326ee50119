/*
 * Holds one process-wide set of keyboard switches and audio region, tied to the session token
 * given to prepare. prepare loads the copy in preferences, refresh asks the service, and update
 * takes a payload from its caller; the last two end in store, which sets memory first and then
 * preferences. A generation number, raised by prepare and update, tells a fetch returning from the
 * network whether its answer may still be stored. Reads go through current, which answers only
 * while that token is the active one, so prepare has to run first.
 */
#include "core/storage/study_keyboard_settings.h"

#include "core/async.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/session.h"

#include <QDebug>

namespace qv {

namespace {

const QString kSettingsPath = QStringLiteral("/api/v1/study/keyboard-settings");

struct StoreState {
    std::optional<QString> userId;
    std::optional<QString> token;
    std::optional<KeyboardSettings> settings;
    SharedTask<std::optional<KeyboardSettings>> fetching;
    SharedTask<void> regionWait;
    // Compared by a fetch after its wait with the number it started under. A fetch started at 1
    // that finds 2 after an update drops its answer.
    int generation = 0;
};

StoreState& state()
{
    static StoreState s;
    return s;
}

bool preparedForCurrentSession()
{
    const StoreState& s = state();
    return s.token && isActiveAuthToken(*s.token);
}

} // namespace

std::optional<KeyboardSettings> KeyboardSettings::fromJson(const Json& value)
{
    if (!value.is_object())
        return std::nullopt;
    const Json* show = jsonMember(value, "showKeyboard");
    const Json* atEnd = jsonMember(value, "showKeyboardAtTheEnd");
    const Json* hideFeedback = jsonMember(value, "hideAnswerFeedBack");
    if (!show || !show->is_boolean() || !atEnd || !atEnd->is_boolean() || !hideFeedback || !hideFeedback->is_boolean())
        return std::nullopt;
    KeyboardSettings settings;
    settings.showKeyboard = show->get<bool>();
    settings.showKeyboardAtTheEnd = atEnd->get<bool>();
    settings.hideAnswerFeedBack = hideFeedback->get<bool>();
    // The region is optional: a missing or non-boolean value leaves it absent and does not reject
    // the three switches.
    if (const Json* region = jsonMember(value, "isInChina"); region && region->is_boolean())
        settings.isInChina = region->get<bool>();
    return settings;
}

Json KeyboardSettings::toJson() const
{
    Json json = Json::object();
    json["showKeyboard"] = showKeyboard;
    json["showKeyboardAtTheEnd"] = showKeyboardAtTheEnd;
    json["hideAnswerFeedBack"] = hideAnswerFeedBack;
    if (isInChina)
        json["isInChina"] = *isInChina;
    return json;
}

QString StudyKeyboardSettings::preferenceKey(const QString& userId)
{
    return QStringLiteral("study_keyboard_v1_") + userId;
}

QCoro::Task<void> StudyKeyboardSettings::prepare(QString userId, QString token)
{
    StoreState& s = state();
    // Raised before the state is replaced, so a fetch still running for the previous session
    // cannot store into the new one.
    const int generation = ++s.generation;
    // Without a user id there is no preference key: nothing is loaded here, and store keeps later
    // settings in memory only.
    s.userId = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
    s.token = token;
    s.settings.reset();
    s.fetching = {};
    s.regionWait = {};
    try {
        PreferencesStore& preferences = Platform::preferences();
        // The token must already be the active one when prepare is called; otherwise the stored
        // copy is not loaded.
        if (s.generation != generation || !isActiveAuthToken(token) || !s.userId)
            co_return;
        const std::optional<QString> stored = preferences.value(preferenceKey(*s.userId));
        if (!stored)
            co_return;
        if (const auto parsed = tryParseJson(stored->toUtf8()))
            s.settings = KeyboardSettings::fromJson(*parsed);
    } catch (...) {
        // Without a readable copy the settings stay absent until the service sends them.
        qDebug().noquote() << "qv: stored keyboard settings unreadable:" << describeError(std::current_exception());
    }
}

std::optional<KeyboardSettings> StudyKeyboardSettings::current()
{
    if (!preparedForCurrentSession())
        return std::nullopt;
    return state().settings;
}

bool StudyKeyboardSettings::audioInChina()
{
    const auto settings = current();
    // With no settings, or settings without a region, the answer is true; only a region given as
    // false yields false.
    return settings && settings->isInChina ? *settings->isInChina : true;
}

bool StudyKeyboardSettings::audioRegionKnown()
{
    const auto settings = current();
    return settings && settings->isInChina.has_value();
}

QCoro::Task<std::optional<KeyboardSettings>> StudyKeyboardSettings::refresh()
{
    if (!preparedForCurrentSession())
        co_return std::nullopt;
    StoreState& s = state();
    // A fetch that ended before it could be noted here is over: it is not shared any more.
    if (!s.fetching.isValid() || s.fetching.isFinished())
        s.fetching = SharedTask<std::optional<KeyboardSettings>>(fetch(s.generation, *s.token));
    // The local copy keeps this caller's hold on the task, since fetch, prepare and update empty
    // the member while callers may still be waiting.
    const auto shared = s.fetching;
    co_return co_await shared.get();
}

QCoro::Task<std::optional<KeyboardSettings>> StudyKeyboardSettings::fetch(int generation, QString token)
{
    std::optional<HttpResponse> response;
    try {
        // Named, not a default argument: GCC 12 destroys a default argument inside co_await twice.
        const RequestOptions options;
        response = co_await ApiClient::dio().get(kSettingsPath, options);
    } catch (...) {
        // A failed request leaves the response empty and goes on, so the caller still gets the
        // settings already held, such as the stored copy.
        qDebug().noquote() << "qv: keyboard settings not fetched:" << describeError(std::current_exception());
    }
    StoreState& s = state();
    // The fetching member is left alone here: the newer step has already reset it, and it may hold
    // another fetch by now.
    if (s.generation != generation) // a newer preparation or update owns the store now
        co_return current();
    // The generation can be unchanged although the session has ended, so the token is checked
    // separately before anything is stored.
    if (!isActiveAuthToken(token)) {
        s.fetching = {};
        co_return current();
    }
    if (response) {
        const Json* body = response->jsonObject();
        if (body && jsonOptionalString(*body, "status") == QStringLiteral("success")) {
            if (auto settings = KeyboardSettings::fromJson(*body))
                store(std::move(*settings));
        }
    }
    s.fetching = {};
    co_return current();
}

QCoro::Task<void> StudyKeyboardSettings::ensureAudioRegion()
{
    if (audioRegionKnown() || !preparedForCurrentSession())
        co_return;
    StoreState& s = state();
    // Only prepare resets this wait. After a time-out, later calls in the same session find it
    // finished and do not wait again.
    if (!s.regionWait.isValid())
        s.regionWait = SharedTask<void>(waitForRegion());
    const auto wait = s.regionWait;
    co_await wait.get();
}

QCoro::Task<void> StudyKeyboardSettings::waitForRegion()
{
    // A time-out counts as done: the audio then starts with the default region.
    co_await withTimeout(refresh(), config().keyboardSettings.audioRegionWait);
}

void StudyKeyboardSettings::update(const Json& payload, const QString& token)
{
    StoreState& s = state();
    if (token.isEmpty() || !s.token || token != *s.token || !isActiveAuthToken(token))
        return;
    auto settings = KeyboardSettings::fromJson(payload);
    if (!settings)
        return;
    // Raised only once the payload has parsed, so a rejected one leaves a running fetch free to
    // store its answer.
    ++s.generation;
    s.fetching = {};
    store(std::move(*settings));
}

void StudyKeyboardSettings::store(KeyboardSettings settings)
{
    StoreState& s = state();
    // An answer without a region keeps the one known before. If false is held and only the three
    // switches arrive, the region stays false and is written back with them.
    if (!settings.isInChina && s.settings && s.settings->isInChina)
        settings.isInChina = s.settings->isInChina;
    s.settings = settings;
    if (!s.userId)
        return;
    try {
        Platform::preferences().setValue(preferenceKey(*s.userId), QString::fromUtf8(dumpJson(settings.toJson())));
    } catch (...) {
        // The settings in memory still hold; the next session fetches them again.
        qDebug().noquote() << "qv: keyboard settings not stored:" << describeError(std::current_exception());
    }
}

namespace {
QCoro::Task<void> refreshQuietly()
{
    co_await StudyKeyboardSettings::refresh();
}
} // namespace

void StudyKeyboardSettings::refreshInBackground()
{
    fireAndForget(refreshQuietly(), "keyboard settings refresh");
}

} // namespace qv
