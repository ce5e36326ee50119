#pragma once

#include "core/async.h"
#include "core/network/http_types.h"
#include "features/study/flashcard/models/conjugation_row.h"
#include "features/study/flashcard/models/flashcard.h"
#include "features/study/flashcard/models/study_word.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class CardAudioPlayer;
class PreparedCardAudio;
class StudyCardAudioSession;

// One run of card audio: the session token it started under, the cancel token of its requests
// (tracked by the visit's audio registry while the job runs) and the player it uses.
struct CardAudioJob {
    QString token;
    CancelToken cancelToken;
    std::shared_ptr<CardAudioPlayer> player;
    QPointer<StudyCardAudioSession> session;
};

// How one clip is played (`CardAudioPlayback::playUrl`). Not an aggregate: bind it to a local
// before a co_await.
struct CardClipOptions {
    CardClipOptions() {}
    // The job to play in; none: a new one replaces the current job.
    std::shared_ptr<CardAudioJob> job;
    // Further addresses of the same clip, tried after the first.
    QStringList fallbackUrls;
    // The screen's or the review batch's prepared clip may serve the first attempt.
    bool allowPrepared = true;
    // A clip prepared for this playback (it is discarded when the job is no longer current).
    std::shared_ptr<PreparedCardAudio> preloaded;
    // A window of the recording: start there, and stop at `stopAt`.
    std::optional<std::chrono::milliseconds> seekTo;
    std::optional<std::chrono::milliseconds> stopAt;
    QString failureMessage = QStringLiteral("语音播放失败，请重试。");
};

// What the flashcard screen shows at the moment the audio asks.
struct CardAudioCard {
    std::optional<Flashcard> card;
    // The card's own word record.
    std::optional<StudyWord> word;
    quint64 generation = 0;
    bool locked = false;
    bool answered = false;
    bool correct = false;
    // The answer as checked (the typed text on typed cards).
    QString answer;
    QList<ConjugationRow> rows;
    QStringList rowAnswers;
    QList<bool> rowResults;
    QStringList rowFeedback;
};

// The card audio of one flashcard screen: every clip (the word, the right answer, word-form and
// row feedback, options, example windows) runs as the screen's one current job; starting a clip
// stops the one before, and each step of a job goes on only while the job is still the screen's
// current one, the visit's audio registry is open and the session is unchanged. Each clip is tried
// from its sources as streams, then downloaded, before the learner sees a failure.
//
// It also loads ahead the clip the card will need and keeps the generated answer addresses of the
// screen (at most 100). Players and requests are registered with the visit's registry, which
// releases whatever is left when the study page closes.
class CardAudioPlayback : public QObject {
    Q_OBJECT
public:
    struct Screen {
        // The card shown now.
        std::function<CardAudioCard()> card;
        // A snack bar of the screen.
        std::function<void(const QString&)> notify;
        // The review batch's clip prepared for this card's address, if it has one.
        std::function<std::shared_ptr<PreparedCardAudio>(const QString&)> takePreparedAudio;
    };

    CardAudioPlayback(QPointer<StudyCardAudioSession> session, Screen screen, QObject* parent = nullptr);
    ~CardAudioPlayback() override;

    // Audio can play at all: a registry is open and the screen is not disposed.
    bool available() const;
    // The screen is gone: the preparation is discarded and a clip already playing finishes.
    void dispose();

    // ---- the job API (the examples and dialogs play through it) ----

    // Stops the current job and starts a new one as the current job.
    std::shared_ptr<CardAudioJob> beginAudio();
    // The registry is open, the job was not cancelled and the session is the job's.
    bool audioCurrent(const std::shared_ptr<CardAudioJob>& job) const;
    // The job is the screen's current job and `audioCurrent`.
    bool holds(const std::shared_ptr<CardAudioJob>& job) const;
    // The registry stops tracking the job's requests.
    static void finishAudioRequest(const std::shared_ptr<CardAudioJob>& job);
    // Forgets the current job; unless `preservePlaying` its requests abort and its player stops.
    void cancelAudio(bool preservePlaying = false);
    // Releases the job's player; while the job holds, logs the error and shows `text`.
    void audioFailed(const std::shared_ptr<CardAudioJob>& job, std::exception_ptr error, const QString& text);
    // Plays one clip (or a window of it). Never fails; nothing for an empty address.
    QCoro::Task<void> playUrl(QString url, CardClipOptions options);
    // The same without waiting.
    void play(const QString& url, const CardClipOptions& options = CardClipOptions());

    // ---- the card's audio ----

    // The first of the word's audio sources, or nothing.
    static std::optional<QString> audioUrl(const StudyWord& word);
    QCoro::Task<void> playWord(StudyWord word);
    QCoro::Task<void> playCardAnswer(StudyWord word);
    QCoro::Task<void> playWordFormFeedback();
    QCoro::Task<void> playConjugationFeedback(int row);
    // Plays a multiple-choice option's pronunciation.
    void playOption(const QString& optionText);
    // The listening card plays its word once per card, as soon as the screen is unlocked.
    void autoplayListening();

    // ---- prepared audio ----

    // Loads ahead the current card's answer recording, or asks for its generated audio.
    void prepareCurrentAudio();
    void discardCurrentPreparation();
    const std::shared_ptr<PreparedCardAudio>& preparedAudio() const { return m_preparedAudio; }
    bool preparingGenerated() const { return m_generatedAudio.isValid(); }

    // The generated answer addresses, oldest first (tests).
    QStringList generatedKeys() const { return m_generatedOrder; }
    std::shared_ptr<CardAudioJob> currentJob() const { return m_job; }

private:
    struct Attempt;

    QCoro::Task<void> runPlayUrl(QString url, CardClipOptions options);
    std::shared_ptr<PreparedCardAudio> takePrepared(const QString& url);
    // Asks the service for a clip and plays it in `job` while `unchanged` (if given) holds; a
    // non-empty `key` keeps the address in the cache. Request failures and bad replies are raised.
    QCoro::Task<void> fetchAndPlay(std::shared_ptr<CardAudioJob> job, QString path, std::optional<Json> body,
                                   QString key, QString failureMessage, std::function<bool()> unchanged);
    static QCoro::Task<std::shared_ptr<PreparedCardAudio>> prepareGeneratedAudio(
        QPointer<StudyCardAudioSession> session, QString cardId, CancelToken cancel, QString token);
    static QCoro::Task<void> discardWhenReady(SharedTask<std::shared_ptr<PreparedCardAudio>> pending);
    void rememberGenerated(const QString& key, const QString& url);
    CardAudioCard card() const;

    QPointer<StudyCardAudioSession> m_session;
    Screen m_screen;
    bool m_disposed = false;
    std::shared_ptr<CardAudioJob> m_job;
    std::shared_ptr<PreparedCardAudio> m_preparedAudio;
    SharedTask<std::shared_ptr<PreparedCardAudio>> m_generatedAudio;
    std::optional<CancelToken> m_generatedCancel;
    QHash<QString, QString> m_generatedUrls;
    QStringList m_generatedOrder;
    std::optional<quint64> m_autoplayedGeneration;
};

} // namespace qv
