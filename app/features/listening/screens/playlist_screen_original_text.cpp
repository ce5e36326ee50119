/*
 * Loads the text of the current item, marks the sentence being spoken and plays from a chosen
 * sentence. currentChanged() is the step after a change of item: it renews the cover, the colour
 * and the text. m_paragraphs holds the text, m_timed the timed sentences worked out from it, and
 * m_highlighted the sentence last passed to the panel; clearOriginal() resets them together. Loads
 * can overlap, so m_originalGeneration settles which reply counts.
 */
#include "features/listening/screens/playlist_screen.h"

#include "core/async.h"
#include "core/audio/listening_audio.h"
#include "core/errors.h"
#include "core/routing/page_guard.h"
#include "core/session.h"
#include "features/listening/controllers/cover_palette.h"
#include "features/listening/models/cover_color.h"
#include "features/listening/screens/original_text_panel.h"
#include "features/listening/services/playlist_service.h"
#include "shared/pages/ticket_page.h"

#include <QDebug>

namespace qv {

// The timed original text of the current item, and the colour taken from its cover.

QColor PlaylistScreen::pageColor() const
{
    return m_palette->color();
}

// For an empty list only the cover is renewed, which clears it; the colour stays.
void PlaylistScreen::currentChanged()
{
    refreshCover();
    if (m_items.isEmpty())
        return;
    updatePalette();
    fireAndForget(refreshOriginal(), "playlist original text");
}

void PlaylistScreen::updatePalette()
{
    const PlaylistItem item = current();
    const std::optional<QString> file = m_store ? m_store->cover(m_course, item) : std::nullopt;
    // Offline, only a downloaded cover gives a colour.
    m_palette->start(playlistText(item, "img"), file, !m_offline, QColor(defaultCoverColor));
}

void PlaylistScreen::clearOriginal()
{
    m_paragraphs.clear();
    m_timed.clear();
    // No sentence has this number, so the first highlight in the next text counts as a change.
    m_highlighted = -1;
    m_panel->setParagraphs({});
}

QCoro::Task<void> PlaylistScreen::refreshOriginal()
{
    // Each load takes a new number and gives up once a later one has started. If load 4 is still
    // waiting when the user moves on and load 5 begins, the reply to 4 is dropped instead of
    // replacing the text of the new item.
    const int generation = ++m_originalGeneration;
    const PageGuard guard(this);
    if (!guard)
        co_return;
    // Cleared before the wait, so the old sentences are not shown or stepped through under the new
    // item.
    clearOriginal();
    m_originalMessage = QStringLiteral("正在加载原文…");
    m_panel->setMessage(m_originalMessage);
    if (m_items.isEmpty())
        co_return;
    const PlaylistItem item = current();
    std::optional<OriginalParagraphs> loaded;
    try {
        // A stored text is used even online, and the service is asked only if there is none. If
        // reading the store throws, the load counts as failed and the service is not tried.
        std::optional<Json> reply = m_store ? m_store->original(m_course, item) : std::nullopt;
        if (!reply) {
            reply = co_await PlaylistService::original(playlistText(item, "moduleElement"));
            if (!guard || generation != m_originalGeneration)
                co_return;
        }
        loaded = originalFromReply(*reply);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist original text: ") + describeError(std::current_exception());
    }
    // Needed a second time because a failed request jumps past the test above, and a late failure
    // must not write its message over a newer load.
    if (!guard || generation != m_originalGeneration)
        co_return;
    // A failed load leaves this unset, whereas a text without paragraphs is a success and gets its
    // own message below.
    if (!loaded) {
        m_originalMessage = QStringLiteral("原文加载失败，请切换封面后重试。");
        m_panel->setMessage(m_originalMessage);
        co_return;
    }
    m_paragraphs = *loaded;
    m_timed = timedSentences(m_paragraphs);
    m_originalMessage = m_paragraphs.isEmpty() ? QStringLiteral("暂无原文。") : QString();
    m_panel->setParagraphs(m_paragraphs);
    m_panel->setShowTranslation(m_showTranslation);
    m_panel->setMessage(m_originalMessage);
    // Has to follow the new m_paragraphs and m_timed. refreshProgress() then enables the sentence
    // buttons, which depend on m_timed as well.
    syncHighlight();
    refreshProgress();
}

void PlaylistScreen::syncHighlight()
{
    if (m_paragraphs.isEmpty())
        return;
    const int target = highlightedSentence(m_timed, m_position, m_duration);
    // The panel is told only when the sentence changes, not each time the position does.
    if (target == m_highlighted)
        return;
    m_highlighted = target;
    m_panel->setHighlighted(target);
}

QCoro::Task<void> PlaylistScreen::stepSentence(int direction)
{
    const std::optional<TimedSentence> target = sentenceStep(m_timed, m_position, direction);
    if (!target)
        co_return;
    const QList<Json> sentences = originalSentences(m_paragraphs);
    // The number counts through the sentences of all paragraphs. value() gives a default Json for
    // a number out of range, where at() would need a valid one.
    co_await playSentence(sentences.value(target->number), false);
}

// Plays from the start of a sentence, starting the player if need be. direct is true for a
// sentence picked in the panel and false for a step by button; sentenceStart() takes it into
// account along with whether the window is narrower than 720.
QCoro::Task<void> PlaylistScreen::playSentence(Json sentence, bool direct)
{
    const std::optional<double> time = sentenceTime(sentence);
    if (!time || m_busy)
        co_return;
    const auto target = sentenceStart(*time, direct, window()->width() < 720);
    setBusy(true);
    const PageGuard guard(this);
    bool failed = false;
    try {
        // Seeking needs a loaded track, so an unprepared item is started first, and start() leaves
        // m_playing true. A paused track is moved first and resumed after, so nothing is heard
        // from the old place.
        if (!m_prepared) {
            co_await start();
            if (!guard)
                co_return;
        }
        co_await m_audio->seek(target);
        if (!guard)
            co_return;
        if (!m_playing) {
            co_await start();
            if (!guard)
                co_return;
        }
        // Set here rather than left to the player's next report, so the highlight moves at once.
        m_position = target;
        syncHighlight();
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist sentence: ") + describeError(std::current_exception());
        failed = true;
    }
    if (!guard)
        co_return;
    if (failed)
        notify(QStringLiteral("无法点播该句，请重试。"));
    setBusy(false);
}

// Opening the panel without a text loads it again, so hiding and showing it is the way to retry
// after a failure. With an empty list the panel stays closed even if on is true.
void PlaylistScreen::setShowOriginal(bool on)
{
    m_originalShown = on && !m_items.isEmpty();
    if (m_originalShown) {
        if (!m_paragraphs.isEmpty())
            syncHighlight();
        else
            fireAndForget(refreshOriginal(), "playlist original text");
    }
    refresh();
}

QCoro::Task<void> PlaylistScreen::openTextPage(PlaylistItem entry)
{
    if (m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    bool failed = false;
    try {
        if (m_playing) {
            co_await m_audio->pause();
            if (!guard)
                co_return;
        }
        // m_prepared is left alone, so the play button later resumes from the same place.
        m_playing = false;
        refresh();
        const Json* unit = jsonMember(entry, "moduleElement");
        TicketPageRequest request;
        request.ticketPath = QStringLiteral("/api/v1/article/playlist-ticket");
        // An entry without this member sends a JSON null in its place.
        request.body = {{"moduleElementId", unit ? *unit : Json()}};
        request.openPath = QStringLiteral("/api/v1/article/open");
        request.title = QStringLiteral("课文原文");
        auto opened = openTicketPage(this, activeAuthToken(), std::move(request));
        co_await std::move(opened);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Playlist text page: ") + describeError(std::current_exception());
        failed = true;
    }
    if (!guard)
        co_return;
    // Playback stays paused when the page closes.
    if (failed)
        notify(QStringLiteral("无法打开课文，请重试。"));
    setBusy(false);
}

} // namespace qv
