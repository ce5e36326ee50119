#pragma once

#include "core/serial_chain.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace qv {

class AudioPlayer;

// The two players of the learning records page: one for word pronunciations, one for segments of
// a sentence's source audio. Every start and stop of the sentence player is a step of one serial
// chain; a start that a later stop has overtaken (its generation changed) ends without touching
// the player again. Shared: the chain's steps keep it alive, so the sentence player is released
// only once the chain has run out, after the page that owned it is gone.
class SentencePlayback : public std::enable_shared_from_this<SentencePlayback> {
public:
    // How long a source may take to start playing.
    static constexpr std::chrono::milliseconds loadTimeout{20000};

    static std::shared_ptr<SentencePlayback> create();
    ~SentencePlayback();

    // Called when the playing sentence changes, and when a segment failed (with `failed` true).
    std::function<void(bool failed)> changed;
    // Called when a word's pronunciation failed.
    std::function<void()> wordFailed;

    const std::optional<QString>& playingId() const { return m_playingId; }
    int generation() const { return m_generation; }

    // Plays the segment of sentence `id` (start to end, in seconds) of `audio`; the sentence that
    // plays already is stopped instead.
    void play(const QString& id, const QString& audio, double start, double end);
    void stop();
    // Stops the sentence and plays a word's pronunciation anew.
    void speak(const QString& url);
    // The page is gone: nothing plays any more; the sentence player is released after the chain.
    void dispose();

    // The segment's bounds: from half a second before the start (not below 0) to 0.4 s before the
    // end, or the end itself when that would not be after the start point.
    struct Segment {
        std::chrono::milliseconds from;
        std::chrono::milliseconds to;
    };
    static Segment segment(double start, double end);

private:
    SentencePlayback() = default;
    AudioPlayer* sentencePlayer();
    AudioPlayer* wordPlayer();
    bool active(int generation) const { return !m_disposed && generation == m_generation; }
    void onState(int state);
    static QCoro::Task<void> startStep(std::shared_ptr<SentencePlayback> self, int generation, QUrl source,
                                       Segment segment);
    static QCoro::Task<void> stopStep(std::shared_ptr<SentencePlayback> self);
    static QCoro::Task<void> releaseStep(std::shared_ptr<SentencePlayback> self);

    std::unique_ptr<AudioPlayer> m_sentence;
    std::unique_ptr<AudioPlayer> m_word;
    SerialChain m_chain;
    int m_generation = 0;
    bool m_disposed = false;
    std::optional<QString> m_playingId;
    // The running segment's position and completion subscriptions.
    bool m_subscribed = false;
    int m_segmentGeneration = -1;
    std::chrono::milliseconds m_stopAt{0};
    // Set while a start step waits for the player to play.
    std::shared_ptr<detail::Completion> m_started;
    bool m_startFailed = false;
};

} // namespace qv
