#include "features/profile/controllers/sentence_playback.h"

#include "core/audio/audio_urls.h"
#include "core/platform/platform.h"

#include <QDebug>

#include <cmath>

namespace qv {

std::shared_ptr<SentencePlayback> SentencePlayback::create()
{
    return std::shared_ptr<SentencePlayback>(new SentencePlayback);
}

SentencePlayback::~SentencePlayback()
{
    for (std::unique_ptr<AudioPlayer>* player : {&m_word, &m_sentence}) {
        if (!*player)
            continue;
        try {
            (*player)->release();
        } catch (...) {
        }
    }
}

SentencePlayback::Segment SentencePlayback::segment(double start, double end)
{
    const double from = std::max(0.0, start - 0.5);
    const double to = end - 0.4 > from ? end - 0.4 : end;
    return {std::chrono::milliseconds(std::llround(from * 1000)), std::chrono::milliseconds(std::llround(to * 1000))};
}

AudioPlayer* SentencePlayback::sentencePlayer()
{
    if (!m_sentence && !m_disposed) {
        m_sentence = Platform::createAudioPlayer();
        const std::weak_ptr<SentencePlayback> weak = weak_from_this();
        AudioPlayer::Callbacks callbacks;
        callbacks.stateChanged = [weak](AudioPlayer::State state) {
            if (auto self = weak.lock())
                self->onState(int(state));
        };
        callbacks.failed = [weak](const QString& text) {
            qDebug().noquote() << "qv: sentence audio failed:" << text;
            if (auto self = weak.lock())
                self->onState(int(AudioPlayer::State::failed));
        };
        callbacks.positionChanged = [weak](std::chrono::milliseconds position) {
            auto self = weak.lock();
            if (self && self->m_subscribed && self->active(self->m_segmentGeneration) && position >= self->m_stopAt)
                self->stop();
        };
        callbacks.completed = [weak] {
            auto self = weak.lock();
            if (self && self->m_subscribed && self->active(self->m_segmentGeneration))
                self->stop();
        };
        m_sentence->setCallbacks(std::move(callbacks));
    }
    return m_sentence.get();
}

AudioPlayer* SentencePlayback::wordPlayer()
{
    if (!m_word && !m_disposed) {
        m_word = Platform::createAudioPlayer();
        const std::weak_ptr<SentencePlayback> weak = weak_from_this();
        AudioPlayer::Callbacks callbacks;
        callbacks.failed = [weak](const QString& text) {
            qDebug().noquote() << "qv: word audio failed:" << text;
            auto self = weak.lock();
            if (self && !self->m_disposed && self->wordFailed)
                self->wordFailed();
        };
        m_word->setCallbacks(std::move(callbacks));
    }
    return m_word.get();
}

void SentencePlayback::onState(int state)
{
    if (!m_started)
        return;
    if (state == int(AudioPlayer::State::playing)) {
        m_started->finish();
    } else if (state == int(AudioPlayer::State::failed)) {
        m_startFailed = true;
        m_started->finish();
    }
}

void SentencePlayback::stop()
{
    ++m_generation;
    if (m_playingId && !m_disposed) {
        m_playingId.reset();
        if (changed)
            changed(false);
    }
    const auto self = shared_from_this();
    const std::function<QCoro::Task<void>()> step = [self] { return stopStep(self); };
    fireAndForget(m_chain.run<void>(step), "sentence stop");
}

void SentencePlayback::play(const QString& id, const QString& audio, double start, double end)
{
    if (m_disposed)
        return;
    if (m_playingId == id) {
        stop();
        return;
    }
    stop();
    const int generation = m_generation;
    m_playingId = id;
    if (changed)
        changed(false);
    const auto self = shared_from_this();
    const QUrl source(normalizeAudioUrl(audio));
    const Segment bounds = segment(start, end);
    const std::function<QCoro::Task<void>()> step = [self, generation, source, bounds] {
        return startStep(self, generation, source, bounds);
    };
    fireAndForget(m_chain.run<void>(step), "sentence start");
}

QCoro::Task<void> SentencePlayback::startStep(std::shared_ptr<SentencePlayback> self, int generation, QUrl source,
                                              Segment segment)
{
    if (!self->active(generation))
        co_return;
    bool ok = false;
    try {
        if (self->m_word)
            self->m_word->stop();
        AudioPlayer* player = self->sentencePlayer();
        player->setSource(source);
        player->seek(segment.from);
        self->m_segmentGeneration = generation;
        self->m_stopAt = segment.to;
        self->m_subscribed = true;
        self->m_startFailed = false;
        auto started = std::make_shared<detail::Completion>();
        self->m_started = started;
        player->play();
        const bool finished = co_await detail::awaitCompletionFor(started, loadTimeout);
        if (self->m_started == started)
            self->m_started.reset();
        ok = finished && !self->m_startFailed;
    } catch (...) {
        qDebug().noquote() << "qv: sentence audio:" << describeError(std::current_exception());
    }
    if (ok || !self->active(generation))
        co_return;
    self->stop();
    if (self->changed)
        self->changed(true);
}

QCoro::Task<void> SentencePlayback::stopStep(std::shared_ptr<SentencePlayback> self)
{
    self->m_subscribed = false;
    try {
        if (self->m_sentence)
            self->m_sentence->stop();
    } catch (...) {
    }
    co_return;
}

QCoro::Task<void> SentencePlayback::releaseStep(std::shared_ptr<SentencePlayback> self)
{
    if (self->m_sentence) {
        try {
            self->m_sentence->release();
        } catch (...) {
        }
        self->m_sentence.reset();
    }
    co_return;
}

void SentencePlayback::speak(const QString& url)
{
    if (m_disposed)
        return;
    stop();
    try {
        AudioPlayer* player = wordPlayer();
        player->stop();
        player->setSource(QUrl(normalizeAudioUrl(url)));
        player->play();
    } catch (...) {
        qDebug().noquote() << "qv: word audio:" << describeError(std::current_exception());
        if (wordFailed)
            wordFailed();
    }
}

void SentencePlayback::dispose()
{
    if (m_disposed)
        return;
    ++m_generation;
    m_disposed = true;
    m_subscribed = false;
    m_playingId.reset();
    changed = nullptr;
    wordFailed = nullptr;
    if (m_started)
        m_started->finish();
    if (m_word) {
        try {
            m_word->release();
        } catch (...) {
        }
        m_word.reset();
    }
    const auto self = shared_from_this();
    const std::function<QCoro::Task<void>()> stopping = [self] { return stopStep(self); };
    fireAndForget(m_chain.run<void>(stopping), "sentence stop");
    const std::function<QCoro::Task<void>()> releasing = [self] { return releaseStep(self); };
    fireAndForget(m_chain.run<void>(releasing), "sentence release");
}

} // namespace qv
