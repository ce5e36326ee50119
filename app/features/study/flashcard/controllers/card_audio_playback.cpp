/*
 * Plays the sounds of a flashcard screen: word recordings, generated answer audio, spoken feedback
 * and option clips. A public play method takes a snapshot of the card, picks a URL or posts a
 * request for one, and ends in runPlayUrl, which tries the sources in turn until one plays. The
 * steps of one playback share a CardAudioJob, and after each wait the code asks whether that job
 * still counts, because the card, the login or the session may have changed meanwhile. Audio
 * prepared ahead by prepareCurrentAudio waits in members until a play method takes it over or
 * discardCurrentPreparation drops it.
 */
#include "features/study/flashcard/controllers/card_audio_playback.h"

#include "core/audio/audio_compatibility.h"
#include "core/audio/audio_urls.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/flashcard/controllers/card_audio_rules.h"
#include "features/study/common/services/card_audio_player.h"
#include "features/study/flashcard/services/prepared_card_audio.h"
#include "features/study/common/services/study_card_audio_session.h"

#include <QDebug>

#include <utility>

namespace qv {

namespace {

using namespace Qt::StringLiterals;

const QString kPlayFailed = u"语音播放失败，请重试。"_s;
const QString kGeneratedFailed = u"语音合成失败，请按方向键重试。"_s;
// Thrown by generatedUrl and meant for the log; the user sees the failure message that the calling
// method passes to audioFailed.
const QString kSynthesisFailed = u"语音合成失败。"_s;

// `what` is the last path segment: "audio" for the card's answer, "feedback-audio" for the spoken
// verdict on an answer.
QString cardAudioPath(const QString& cardId, const char* what)
{
    return u"/api/v1/examples/cards/"_s + pathSegment(cardId) + u"/"_s + QString::fromLatin1(what);
}

// The clip address of a generated or feedback audio reply.
QString generatedUrl(const HttpResponse& reply)
{
    // A body that is not a JSON object, a status other than "success" and a missing or empty
    // audio_url all end in the same StateError, so callers need to handle only one kind of bad
    // reply.
    const Json* body = reply.jsonObject();
    const auto status = body ? jsonOptionalString(*body, "status") : std::nullopt;
    const auto url = body ? jsonOptionalString(*body, "audio_url") : std::nullopt;
    if (status != u"success"_s || !url || url->isEmpty())
        throw StateError(kSynthesisFailed);
    return *url;
}

// Generated audio has its own receive timeout. The cancel token ties the request to its job or
// preparation, so cancelling that token is meant to end the request too.
RequestOptions generatedRequestOptions(const CancelToken& cancel)
{
    RequestOptions options;
    options.receiveTimeout = config().cardAudio.generatedReceiveTimeout;
    options.cancel = cancel;
    return options;
}

} // namespace

// The session is held through a QPointer and not owned: it can vanish before this object, hence
// the null checks around m_session and job->session.
CardAudioPlayback::CardAudioPlayback(QPointer<StudyCardAudioSession> session, Screen screen, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_screen(std::move(screen))
{
}

CardAudioPlayback::~CardAudioPlayback()
{
    dispose();
}

bool CardAudioPlayback::available() const
{
    return !m_disposed && m_session && !m_session->disposed();
}

// Runs once; the destructor calls it again without effect. The flag is set first so that holds()
// is already false for each waiting coroutine. The playing clip is kept, so a sound begun on this
// card can finish after the screen has moved on.
void CardAudioPlayback::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    discardCurrentPreparation();
    cancelAudio(true);
}

// Returns a fresh snapshot by value. Coroutines keep it as `now`, so pointers into it such as
// `shown` stay valid across co_await, while a later call shows what has changed since.
CardAudioCard CardAudioPlayback::card() const
{
    return m_screen.card ? m_screen.card() : CardAudioCard();
}

// ---- jobs ------------------------------------------------------------------------------------

std::shared_ptr<CardAudioJob> CardAudioPlayback::beginAudio()
{
    // Starting a new sound stops the old one fully: its token is cancelled and its player
    // released, so two clips of this object do not overlap.
    cancelAudio(false);
    auto job = std::make_shared<CardAudioJob>();
    // The login is noted here; audioCurrent compares it later, so a job started under one account
    // stops counting after a switch to another.
    job->token = activeAuthToken();
    job->session = m_session;
    m_job = job;
    if (m_session)
        m_session->track(job->cancelToken);
    return job;
}

// Weaker than holds(): it stays true for a job that cancelAudio(true) let go, since that leaves
// the token uncancelled. runPlayUrl relies on the difference to let a started clip run on.
bool CardAudioPlayback::audioCurrent(const std::shared_ptr<CardAudioJob>& job) const
{
    return job && job->session && !job->session->disposed() && !job->cancelToken.isCancelled()
        && activeAuthToken() == job->token;
}

// The test for starting anything new or showing an error: the job must be current and also still
// be the one in m_job.
bool CardAudioPlayback::holds(const std::shared_ptr<CardAudioJob>& job) const
{
    return !m_disposed && job && m_job == job && audioCurrent(job);
}

// Stops the session tracking the request token only. The player is left alone, because the clip is
// usually still sounding when the request is finished.
void CardAudioPlayback::finishAudioRequest(const std::shared_ptr<CardAudioJob>& job)
{
    if (job && job->session)
        job->session->untrack(job->cancelToken);
}

// Either way the job leaves m_job, so holds() turns false for it. With preservePlaying nothing
// else happens; without it the token is cancelled and the player handed back to the session.
void CardAudioPlayback::cancelAudio(bool preservePlaying)
{
    const std::shared_ptr<CardAudioJob> old = std::exchange(m_job, nullptr);
    if (!old || preservePlaying)
        return;
    old->cancelToken.cancel();
    if (old->player && old->session)
        old->session->release(old->player);
}

void CardAudioPlayback::audioFailed(const std::shared_ptr<CardAudioJob>& job, std::exception_ptr error,
                                    const QString& text)
{
    // The player is released before the holds() check, so a failed job gives it back even when
    // another job has taken over. Only the log line and the user message are limited to the
    // current job.
    if (job && job->player) {
        if (job->session)
            job->session->release(job->player);
        job->player.reset();
    }
    if (!holds(job))
        return;
    qDebug().noquote() << u"Card audio error: "_s + (error ? describeError(error) : u"unknown"_s);
    if (m_screen.notify)
        m_screen.notify(text);
}

void CardAudioPlayback::play(const QString& url, const CardClipOptions& options)
{
    fireAndForget(playUrl(url, options), "card audio");
}

// Catches whatever runPlayUrl throws, so awaiting callers do not see playback errors. Failures of
// the sources themselves were already reported through audioFailed, and a caller's own catch does
// not report them twice.
QCoro::Task<void> CardAudioPlayback::playUrl(QString url, CardClipOptions options)
{
    try {
        co_await runPlayUrl(std::move(url), std::move(options));
    } catch (...) {
        qDebug().noquote() << u"Card audio: "_s + describeError(std::current_exception());
    }
}

std::shared_ptr<PreparedCardAudio> CardAudioPlayback::takePrepared(const QString& url)
{
    // The clip is moved out on a match, so it can be used once. One with another URL stays in the
    // member, and the screen's own store is asked instead.
    if (m_preparedAudio && m_preparedAudio->url() == url)
        return std::exchange(m_preparedAudio, nullptr);
    return m_screen.takePreparedAudio ? m_screen.takePreparedAudio(url) : nullptr;
}

QCoro::Task<void> CardAudioPlayback::runPlayUrl(QString url, CardClipOptions options)
{
    // From here this coroutine has to use the clip up or discard it; each early way out below
    // takes care of that.
    std::shared_ptr<PreparedCardAudio> preloaded = std::move(options.preloaded);
    // A caller's job skips the disposed check here because holding() covers it below. Without a
    // job the check must come first, or beginAudio would start a new job on a disposed object.
    if (url.isEmpty() || (!options.job && m_disposed)) {
        if (preloaded)
            preloaded->discard();
        co_return;
    }
    const QPointer<CardAudioPlayback> self(this);
    // A caller that had to wait before it knew the URL passes its own job. Calling beginAudio
    // again would cancel that job and lose its place as the current one.
    const std::shared_ptr<CardAudioJob> job = options.job ? options.job : beginAudio();
    const QPointer<StudyCardAudioSession> session = job->session;
    // Every step, the first play included, needs the job to be the screen's current one: a job that
    // the next card replaced lets a clip already playing finish but starts none over the new card.
    const auto holding = [&] { return self && self->holds(job); };

    QStringList urls{url};
    urls += options.fallbackUrls;
    // When the job no longer holds, the list stays empty and `stopped` is true, so the method goes
    // straight to the cleanup without an error message.
    const QList<AudioCompatibilityAttempt> attempts = holding() ? audioCompatibilityAttempts(urls)
                                                                : QList<AudioCompatibilityAttempt>();
    // Stays null if there was no attempt to make while the job still held; audioFailed then logs
    // "unknown".
    std::exception_ptr lastError;
    bool played = false;
    bool stopped = !holding();
    for (qsizetype i = 0; i < attempts.size() && !stopped; ++i) {
        const AudioCompatibilityAttempt attempt = attempts.at(i);
        if (!holding() || !session) {
            stopped = true;
            break;
        }
        std::shared_ptr<PreparedCardAudio> prepared;
        // Prepared audio belongs to the first address only. Fallbacks load afresh, and a handed-in
        // clip takes precedence over a stored one.
        if (i == 0) {
            if (preloaded)
                prepared = std::exchange(preloaded, nullptr);
            else if (options.allowPrepared)
                prepared = self->takePrepared(attempt.url);
        }
        std::shared_ptr<CardAudioPlayer> player;
        bool gone = false;
        try {
            player = prepared ? prepared->player() : CardAudioPlayer::create();
            if (!player)
                throw StateError(u"No audio player"_s);
            // Stored before the first wait so that cancelAudio can find and release the player
            // while it is still loading.
            job->player = player;
            session->own(player);
            // Besides the job, the session must still hold this player: it may have been released
            // during a wait, and then it must not be started.
            const auto alive = [&] { return holding() && session && session->contains(player); };
            co_await session->configure(player);
            if (!alive()) {
                gone = true;
            } else if (prepared) {
                // A prepared clip that failed to load is turned into an error, so the loop goes on
                // to the next source as with any other failure.
                const bool ready = co_await prepared->ready();
                if (!alive())
                    gone = true;
                else if (!ready)
                    throw StateError(u"Prepared recording failed to load"_s);
                else
                    co_await resumePlayer(player, config().cardAudio.commandLimit);
            } else {
                const AudioSource source = co_await compatibleAudioSource(attempt);
                if (!alive()) {
                    gone = true;
                } else if (!options.seekTo) {
                    player->setSource(source.playerUrl());
                    // Loading happens within this call, hence startLimit. The branches that resume
                    // an already loaded player use commandLimit instead.
                    co_await resumePlayer(player, config().cardAudio.startLimit);
                } else {
                    player->setSource(source.playerUrl());
                    // The source has to be loaded before the seek, and the stop limit is set
                    // before playback resumes. `stopAt` therefore takes effect only together with
                    // `seekTo`.
                    co_await awaitPlayerSource(player, config().cardAudio.startLimit);
                    if (!alive()) {
                        gone = true;
                    } else {
                        player->seek(*options.seekTo);
                        if (options.stopAt)
                            session->limit(player, *options.stopAt);
                        co_await resumePlayer(player, config().cardAudio.commandLimit);
                    }
                }
            }
            // `gone` means the job ended during a wait, which is neither success nor failure. An
            // exception skips this line and leaves `played` false.
            played = !gone;
        } catch (...) {
            lastError = std::current_exception();
        }
        if (played) {
            // Playing: a clip the next card let go plays to its end; one whose job was stopped
            // or whose session ended does not.
            if (!self || !self->audioCurrent(job)) {
                if (session)
                    session->release(player);
            }
            break;
        }
        if (session && player)
            session->release(player);
        // Cleared only if the job still points at this player, so a later cancel does not release
        // it a second time.
        if (job->player == player)
            job->player.reset();
        // Covers errors too: if a step threw because the job was cancelled, no fallback is tried
        // and the user gets no message.
        if (gone || !holding()) {
            stopped = true;
            break;
        }
        if (i + 1 < attempts.size()) {
            qDebug().noquote() << u"Card audio source %1/%2 failed: "_s.arg(i + 1).arg(attempts.size())
                    + describeError(lastError) + u"; trying backup"_s;
        }
    }
    // Reached only when the sources ran out while the job still held. A single failed source is
    // just logged if another follows: with three sources, the first failure logs "1/3".
    if (!played && !stopped && self)
        self->audioFailed(job, lastError, options.failureMessage);
    // Still set only if the loop ended before its first attempt took the clip.
    if (preloaded)
        preloaded->discard();
    finishAudioRequest(job);
}

// ---- the card's audio ------------------------------------------------------------------------

std::optional<QString> CardAudioPlayback::audioUrl(const StudyWord& word)
{
    const QStringList sources = wordAudioSources(word.json());
    if (sources.isEmpty())
        return std::nullopt;
    return sources.first();
}

QCoro::Task<void> CardAudioPlayback::playWord(StudyWord word)
{
    const QPointer<CardAudioPlayback> self(this);
    const CardAudioCard now = card();
    const Flashcard* shown = now.card ? &*now.card : nullptr;
    // A form dictation card plays just the recording of the asked form, read from the word field
    // named after the form plus "Audio". If that field is missing nothing plays; the word's
    // general recordings are not used instead.
    if (const auto form = answers::formDictationField(shown)) {
        const auto url = jsonOptionalString(word.json(), toStd(*form + u"Audio"_s));
        if (url) {
            const CardClipOptions options;
            co_await playUrl(*url, options);
        }
        co_return;
    }
    if (m_disposed || wordAudioSources(word.json()).isEmpty())
        co_return;
    // The job starts before the region is awaited, so the previous clip stops at once and a newer
    // request made during the wait replaces this one.
    const std::shared_ptr<CardAudioJob> job = beginAudio();
    if (!StudyKeyboardSettings::audioRegionKnown())
        co_await StudyKeyboardSettings::ensureAudioRegion();
    if (self && self->holds(job)) {
        // Again, now in the order of the user's region.
        const QStringList sources = wordAudioSources(word.json());
        if (!sources.isEmpty()) {
            CardClipOptions options;
            options.job = job;
            // The first source is the main address and the rest become fallbacks: with sources A,
            // B, C, A is played and B and C are kept in reserve.
            options.fallbackUrls = sources.mid(1);
            const QString first = sources.first();
            co_await self->playUrl(first, options);
        }
    }
    // Needed for the path where the job was lost during the region wait or no source was left,
    // since runPlayUrl then did not run.
    finishAudioRequest(job);
}

void CardAudioPlayback::autoplayListening()
{
    if (m_disposed)
        return;
    const CardAudioCard now = card();
    const Flashcard* shown = now.card ? &*now.card : nullptr;
    if (!shown || !answers::listening(shown) || now.locked || now.answered || !now.word)
        return;
    // One autoplay per generation, so repeated calls for the same card stay silent. The generation
    // is noted before playing, so a failed clip is not retried automatically.
    if (m_autoplayedGeneration == now.generation)
        return;
    m_autoplayedGeneration = now.generation;
    fireAndForget(playWord(*now.word), "card audio");
}

// A bounded cache that drops the oldest entry first. Storing a known key again changes its URL but
// not its age: with a limit of 2, storing A, B, A, C drops A.
void CardAudioPlayback::rememberGenerated(const QString& key, const QString& url)
{
    if (m_generatedUrls.contains(key)) {
        m_generatedUrls[key] = url;
        return;
    }
    while (!m_generatedOrder.isEmpty() && m_generatedOrder.size() >= config().cardAudio.generatedUrlCache)
        m_generatedUrls.remove(m_generatedOrder.takeFirst());
    m_generatedOrder.append(key);
    m_generatedUrls.insert(key, url);
}

// Request errors and bad replies leave as exceptions for the caller to report. `unchanged` is an
// optional extra test made after the reply; an empty function means none, and an empty `key` means
// the URL is not cached.
QCoro::Task<void> CardAudioPlayback::fetchAndPlay(std::shared_ptr<CardAudioJob> job, QString path,
                                                  std::optional<Json> body, QString key, QString failureMessage,
                                                  std::function<bool()> unchanged)
{
    const QPointer<CardAudioPlayback> self(this);
    const RequestOptions request = generatedRequestOptions(job->cancelToken);
    const HttpResponse reply = co_await ApiClient::dio().post(path, body, request);
    // A reply that comes too late is dropped before it is parsed or cached, and without a message.
    if (!self || !self->holds(job) || (unchanged && !unchanged()))
        co_return;
    const QString url = generatedUrl(reply);
    if (!key.isEmpty())
        self->rememberGenerated(key, url);
    CardClipOptions options;
    options.job = job;
    options.failureMessage = failureMessage;
    co_await self->playUrl(url, options);
}

// Tries the cheapest source first: the word's own audio, a fixed recording, a remembered generated
// URL, a preparation under way, and last a new request.
QCoro::Task<void> CardAudioPlayback::playCardAnswer(StudyWord word)
{
    using Kind = cardaudio::AnswerAudio::Kind;
    const QPointer<CardAudioPlayback> self(this);
    const CardAudioCard now = card();
    if (!now.card)
        co_return;
    const Flashcard* shown = &*now.card;
    const cardaudio::AnswerAudio audio = cardaudio::answerAudio(shown, word);
    if (audio.kind == Kind::none)
        co_return;
    if (audio.kind == Kind::word) {
        co_await playWord(word);
        co_return;
    }
    if (audio.kind == Kind::recording) {
        const CardClipOptions options;
        co_await playUrl(audio.url, options);
        co_return;
    }
    const auto cardId = shown->id();
    if (!cardId || m_disposed || now.locked)
        co_return;
    // For these cards the spoken text is the user's answer. It is sent with the request and goes
    // into the cache key, so it must pass speakableAnswer first.
    const bool fromAnswer = cardaudio::answerTts(shown);
    const QString answer = fromAnswer ? now.answer : QString();
    if (fromAnswer && !cardaudio::speakableAnswer(answer))
        co_return;
    const QString key = cardaudio::generatedAudioKey(shown, *cardId, answer);
    if (const auto hit = m_generatedUrls.constFind(key); hit != m_generatedUrls.constEnd()) {
        CardClipOptions options;
        options.failureMessage = kGeneratedFailed;
        const QString url = *hit;
        co_await playUrl(url, options);
        co_return;
    }

    // The answer's audio being prepared for this card is taken over.
    SharedTask<std::shared_ptr<PreparedCardAudio>> preparation;
    std::optional<CancelToken> preparationCancel;
    // Preparation posts no answer text, so it fits only cards whose audio does not depend on the
    // answer. Once moved out of the members, discardCurrentPreparation cannot reach it, and this
    // method must cancel or discard it itself.
    if (!fromAnswer) {
        preparation = std::exchange(m_generatedAudio, {});
        preparationCancel = std::exchange(m_generatedCancel, std::nullopt);
    }
    const std::shared_ptr<CardAudioJob> job = beginAudio();
    try {
        if (preparation.isValid()) {
            std::shared_ptr<PreparedCardAudio> clip;
            try {
                clip = co_await preparation.get();
            } catch (...) {
                // A failed preparation is not reported; with no clip the code goes on to an
                // ordinary request below.
                clip.reset();
            }
            if (!self || !self->holds(job)) {
                // The job was lost while waiting, so the taken-over preparation is cleaned up
                // here: its token is cancelled and a finished clip discarded.
                if (preparationCancel)
                    preparationCancel->cancel();
                if (clip)
                    clip->discard();
                finishAudioRequest(job);
                co_return;
            }
            if (clip) {
                // A prepared URL enters the cache only now, so playing the answer again needs no
                // new request.
                self->rememberGenerated(key, clip->url());
                CardClipOptions options;
                options.job = job;
                options.preloaded = clip;
                options.failureMessage = kGeneratedFailed;
                const QString url = clip->url();
                co_await self->playUrl(url, options);
                finishAudioRequest(job);
                co_return;
            }
        }
        const QString path = cardAudioPath(*cardId, "audio");
        std::optional<Json> body;
        if (fromAnswer)
            body = Json{{"answer", toStd(answer)}};
        const std::function<bool()> always;
        co_await self->fetchAndPlay(job, path, body, key, kGeneratedFailed, always);
    } catch (...) {
        if (self)
            self->audioFailed(job, std::current_exception(), kGeneratedFailed);
    }
    finishAudioRequest(job);
}

// Speaks the verdict on an answered word form card. The verdict and generation are noted before
// the request, and the reply is played only if the card still shows both.
QCoro::Task<void> CardAudioPlayback::playWordFormFeedback()
{
    const QPointer<CardAudioPlayback> self(this);
    const CardAudioCard now = card();
    const Flashcard* shown = now.card ? &*now.card : nullptr;
    const auto cardId = shown ? shown->id() : std::nullopt;
    if (!cardId || !now.answered || !answers::wordFormFeedbackAudio(shown) || m_disposed || now.locked)
        co_return;
    const bool correct = now.correct;
    const quint64 generation = now.generation;
    const std::shared_ptr<CardAudioJob> job = beginAudio();
    try {
        const QString path = cardAudioPath(*cardId, "feedback-audio");
        const std::optional<Json> body = Json{{"correct", correct}};
        const std::function<bool()> unchanged = [self, generation, correct] {
            if (!self)
                return false;
            const CardAudioCard later = self->card();
            return later.card && later.generation == generation && later.answered && later.correct == correct;
        };
        // The empty key keeps feedback out of the cache, so each call asks for the audio again.
        co_await fetchAndPlay(job, path, body, QString(), kPlayFailed, unchanged);
    } catch (...) {
        if (self)
            self->audioFailed(job, std::current_exception(), kPlayFailed);
    }
    finishAudioRequest(job);
}

namespace {

// Array cards carry stored results, and a missing row counts as wrong. Other cards are judged
// again by comparing the row's typed answer with what it accepts, and a row out of range is wrong.
bool rowCorrectOf(const Flashcard* card, const CardAudioCard& state, qsizetype row)
{
    if (answers::arrayCard(card))
        return state.rowResults.value(row, false);
    return row >= 0 && row < state.rows.size() && state.rows.at(row).accepts(state.rowAnswers.value(row));
}

} // namespace

QCoro::Task<void> CardAudioPlayback::playConjugationFeedback(int row)
{
    const QPointer<CardAudioPlayback> self(this);
    const CardAudioCard now = card();
    const Flashcard* shown = now.card ? &*now.card : nullptr;
    const auto cardId = shown ? shown->id() : std::nullopt;
    // The row must exist in both the answers and the rows, because both are read by index later.
    // The same bounds are tested again once the reply arrives, as the card may have changed by
    // then.
    if (!cardId || !now.answered || !cardaudio::hasRowFeedbackAudio(shown, now.rowResults, row) || m_disposed
        || now.locked || row < 0 || row >= now.rowAnswers.size() || row >= now.rows.size())
        co_return;
    const bool array = answers::arrayCard(shown);
    const bool correct = rowCorrectOf(shown, now, row);
    const quint64 generation = now.generation;
    const std::shared_ptr<CardAudioJob> job = beginAudio();
    try {
        const QString path = cardAudioPath(*cardId, "feedback-audio");
        Json body = {{"correct", correct}};
        // An array card is identified by its feedback text and other cards by the row index: a
        // correct row 2 sends "correct" true and "row" 2.
        if (array)
            body["arrayAnswer"] = toStd(now.rowFeedback.value(row));
        else
            body["row"] = row;
        const std::optional<Json> sent = body;
        const std::function<bool()> unchanged = [self, generation, row, correct] {
            if (!self)
                return false;
            const CardAudioCard later = self->card();
            const Flashcard* card = later.card ? &*later.card : nullptr;
            return card && later.generation == generation && later.answered && row < later.rowAnswers.size()
                && row < later.rows.size() && rowCorrectOf(card, later, row) == correct;
        };
        co_await fetchAndPlay(job, path, sent, QString(), kPlayFailed, unchanged);
    } catch (...) {
        if (self)
            self->audioFailed(job, std::current_exception(), kPlayFailed);
    }
    finishAudioRequest(job);
}

void CardAudioPlayback::playOption(const QString& optionText)
{
    const CardAudioCard now = card();
    if (!now.card || m_disposed || now.locked)
        return;
    // An option without audio may give an empty address, which runPlayUrl ignores.
    play(cardaudio::multiAudioUrl(&*now.card, optionText));
}

// ---- prepared audio --------------------------------------------------------------------------

void CardAudioPlayback::prepareCurrentAudio()
{
    // Done before any check, so the previous card's preparation is dropped even if this card has
    // nothing to prepare.
    discardCurrentPreparation();
    if (!available())
        return;
    const CardAudioCard now = card();
    if (!now.card || !now.word)
        return;
    const Flashcard* shown = &*now.card;
    const cardaudio::Preparation plan =
        cardaudio::preparation(shown, *now.word, StudyKeyboardSettings::audioRegionKnown());
    if (!plan.url.isEmpty()) {
        // A clip the screen already holds for this address is reused; otherwise loading starts
        // now.
        std::shared_ptr<PreparedCardAudio> clip =
            m_screen.takePreparedAudio ? m_screen.takePreparedAudio(plan.url) : nullptr;
        m_preparedAudio = clip ? clip : PreparedCardAudio::create(plan.url);
        return;
    }
    const auto cardId = shown->id();
    if (!plan.generated || !cardId)
        return;
    // The preparation has its own token, separate from any job, so beginAudio can stop a playing
    // sound without ending the request.
    const CancelToken cancel;
    m_generatedCancel = cancel;
    m_session->track(cancel);
    m_generatedAudio = SharedTask<std::shared_ptr<PreparedCardAudio>>(
        prepareGeneratedAudio(m_session, *cardId, cancel, activeAuthToken()));
}

// Takes what it needs as arguments and by value, as it may outlast the card that started it.
// Errors become a null clip, which playCardAnswer answers with a fresh request.
QCoro::Task<std::shared_ptr<PreparedCardAudio>> CardAudioPlayback::prepareGeneratedAudio(
    QPointer<StudyCardAudioSession> session, QString cardId, CancelToken cancel, QString token)
{
    std::shared_ptr<PreparedCardAudio> clip;
    try {
        const QString path = cardAudioPath(cardId, "audio");
        const std::optional<Json> noBody;
        const RequestOptions request = generatedRequestOptions(cancel);
        const HttpResponse reply = co_await ApiClient::dio().post(path, noBody, request);
        // The clip is created only if the preparation is still wanted, the session lives and the
        // same login is active.
        if (!cancel.isCancelled() && session && !session->disposed() && activeAuthToken() == token)
            clip = PreparedCardAudio::create(generatedUrl(reply));
    } catch (...) {
        clip.reset();
    }
    if (session)
        session->untrack(cancel);
    co_return clip;
}

// Cancelling may come after the clip was made, so the result is awaited and discarded rather than
// left loaded.
QCoro::Task<void> CardAudioPlayback::discardWhenReady(SharedTask<std::shared_ptr<PreparedCardAudio>> pending)
{
    std::shared_ptr<PreparedCardAudio> clip;
    try {
        clip = co_await pending.get();
    } catch (...) {
        clip.reset();
    }
    if (clip)
        clip->discard();
}

void CardAudioPlayback::discardCurrentPreparation()
{
    if (const std::shared_ptr<PreparedCardAudio> clip = std::exchange(m_preparedAudio, nullptr))
        clip->discard();
    const auto pending = std::exchange(m_generatedAudio, {});
    const auto cancel = std::exchange(m_generatedCancel, std::nullopt);
    // `cancel` is const here, so the call goes through a copy of the token.
    if (cancel)
        CancelToken(*cancel).cancel();
    if (pending.isValid())
        fireAndForget(discardWhenReady(pending), "prepared card audio");
}

} // namespace qv
