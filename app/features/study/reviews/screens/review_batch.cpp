/*
 * Shows one review card screen at a time and moves from card to card without a new study request
 * while kept cards last. The constructor shows the first card and starts one prefetch; each
 * advance takes the first kept item, builds the next task from it and replaces the screen. A
 * single audio clip is prepared ahead for the first kept card and claimed by that card's screen.
 * The login token stored at construction gates these steps, so after a change of login they do
 * nothing. Every fallback ends in a reload, which drops the kept cards and the clip and
 * invalidates the study provider.
 */
#include "features/study/reviews/screens/review_batch.h"

#include "core/async.h"
#include "core/audio/audio_urls.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/reviews/controllers/review_prefetch.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/services/card_study_duration.h"
#include "features/study/flashcard/services/prepared_card_audio.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"

#include <QVBoxLayout>

namespace qv {

ReviewBatch::ReviewBatch(ProviderContainer& container, ReviewBatchInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
    , m_in(std::move(inputs))
    , m_current(m_in.task)
    , m_token(activeAuthToken())
    , m_dark(m_in.dark)
    , m_duration(std::make_shared<CardStudyDuration>())
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The card comes first so that it is on screen while the request runs; the prefetch needs
    // nothing from the card screen.
    showCard();
    fireAndForget(prefetch(), "review prefetch");
}

ReviewBatch::~ReviewBatch()
{
    discardPrepared();
}

bool ReviewBatch::current(const QString& token) const
{
    // Both tests are needed: the token must still be the active login's and must be the one this
    // batch was made under.
    return isActiveAuthToken(token) && token == m_token;
}

QCoro::Task<void> ReviewBatch::prefetch()
{
    const QStringList ids = m_current ? reviewPrefetchIds(*m_current) : QStringList();
    if (ids.isEmpty())
        co_return;
    std::optional<QString> cardType;
    try {
        // Reading the card can throw. Without a known type the reply could not be matched to the
        // batch, so nothing is asked for.
        cardType = m_current->card().type();
    } catch (...) {
        co_return;
    }
    m_prefetching = true;
    // The widget can be destroyed while the request is awaited. The guard and the token are copied
    // into locals so that they can be tested before a member is touched.
    const QPointer<ReviewBatch> self(this);
    const QString token = m_token;
    QList<Json> items;
    bool ok = false;
    try {
        Json ids_json = Json::array();
        for (const QString& id : ids)
            ids_json.push_back(toStd(id));
        const Json body = {{"taskIds", ids_json}};
        const QString path = QStringLiteral("/api/v1/study/prefetch-review-cards");
        const HttpResponse reply = co_await ApiClient::dio().post(path, body);
        if (!self || !self->current(token))
            co_return;
        if (!reply.json)
            throw FormatError(QStringLiteral("Expected JSON object"));
        items = reviewPrefetchItems(*reply.json, ids, cardType);
        ok = true;
    } catch (...) {
        // A failed request and a malformed reply end alike: no cards are kept, and the next
        // advance reloads.
        ok = false;
    }
    if (!self)
        co_return;
    m_prefetching = false;
    // The token is tested again before the items are stored, because the clip is chosen from the
    // first of them.
    if (ok && current(token)) {
        m_prefetched = items;
        prepareNextAudio();
    }
    Q_EMIT prefetchFinished();
}

void ReviewBatch::showCard()
{
    NewCardPreviewInputs inputs;
    inputs.reviewTask = m_current;
    inputs.queueLifecycle = m_container.read(studyQueueProvider);
    inputs.duration = m_duration;
    inputs.ai = m_in.ai;
    inputs.audioSession = m_in.audioSession;
    inputs.dark = m_dark;
    // The callbacks below hold this guard instead of a bare `this`, so a card screen that calls
    // back after the batch is gone gets a harmless no-op, a null clip or an exception.
    const QPointer<ReviewBatch> self(this);
    inputs.onDark = [self](bool dark) {
        if (!self)
            return;
        // Kept here as well as reported, so that the next card screen opens with the same setting.
        self->m_dark = dark;
        if (self->m_in.onDark)
            self->m_in.onDark(dark);
    };
    inputs.resumeDictation = m_in.resumeDictation;
    inputs.previousCard = m_in.previousCard;
    inputs.rememberCard = m_in.rememberCard;
    inputs.advance = [self](const QString& action) {
        if (self)
            self->advance(action);
    };
    inputs.reload = [self] {
        if (self)
            self->reload();
    };
    inputs.takePreparedAudio = [self](const QString& url) -> std::shared_ptr<PreparedCardAudio> {
        return self ? self->takePreparedAudio(url) : nullptr;
    };
    inputs.manage = [self](std::optional<QString> category, std::optional<double> hours, bool all) -> QCoro::Task<void> {
        // This lambda is not a coroutine, so the exception leaves the call itself and not the
        // awaited task. A caller has to make the call inside its try block.
        if (!self)
            throw StateError(QStringLiteral("学习记录尚未同步"));
        return self->manage(std::move(category), hours, all);
    };
    // A new task object: a new card screen (the one before goes once its own work has returned).
    if (m_card) {
        // This can run inside the old screen's own advance callback. Deleting it at once would
        // destroy an object whose code is still running, so it is hidden now and deleted from the
        // event loop.
        m_card->hide();
        m_card->deleteLater();
    }
    auto* card = new NewCardPreview(std::move(inputs), this);
    m_layout->addWidget(card);
    m_card = card;
    Q_EMIT cardChanged();
}

void ReviewBatch::advance(const QString& action)
{
    Q_UNUSED(action);
    if (!current(m_token))
        return;
    const auto lifecycle = m_container.read(studyQueueProvider);
    const auto queue = lifecycle ? lifecycle->queue() : nullptr;
    // Kept cards are served only while saving goes well. A missing queue, an error, a counted
    // failure or a pending retry leads to a reload even if cards are left.
    if (m_prefetched.isEmpty() || !queue || queue->error() || queue->failures() > 0 || queue->hasRetryTimer()) {
        reload();
        return;
    }
    const Json item = m_prefetched.takeFirst();
    // The new task is derived from the one before it, so the counts fall by one with each step:
    // 12, 11, 10.
    m_current = nextReviewTask(*m_current, item);
    // The clip stays for the card it was prepared for; otherwise the new first entry gets one.
    if (!m_preparedCardId || m_preparedCardId != currentCardId()) {
        discardPrepared();
        prepareNextAudio();
    }
    showCard();
}

std::optional<QString> ReviewBatch::currentCardId() const
{
    try {
        return m_current ? m_current->card().id() : std::nullopt;
    } catch (...) {
        // An unreadable card counts as having no id, so it matches no prepared clip.
        return std::nullopt;
    }
}

void ReviewBatch::prepareNextAudio()
{
    if (!current(m_token) || m_prefetched.isEmpty() || !StudyKeyboardSettings::audioRegionKnown())
        return;
    const Json* card = jsonMember(m_prefetched.first(), "card");
    if (!card || !card->is_object())
        return;
    const Flashcard next(*card);
    const auto id = next.id();
    const auto word = next.word();
    // Only the two dictation types get a clip, and both the id and the word are needed: the id
    // ties the clip to its card, the word supplies the audio sources.
    if (!id || !word || !(answers::typeIs(&next, "dictation") || answers::typeIs(&next, "dictationChinese")))
        return;
    const QStringList sources = wordAudioSources(word->json());
    if (sources.isEmpty())
        return;
    // The same card with the same first source keeps its clip, so repeated calls do not load it
    // again.
    if (m_preparedCardId == id && m_preparedAudio && m_preparedAudio->url() == sources.first())
        return;
    // The old clip goes first, since discarding also clears the id that is set on the next line.
    discardPrepared();
    m_preparedCardId = id;
    m_preparedAudio = PreparedCardAudio::create(sources.first());
}

std::shared_ptr<PreparedCardAudio> ReviewBatch::takePreparedAudio(const QString& url)
{
    // The clip is handed over only to the card it was made for and only for the same URL; in other
    // cases it stays where it is.
    if (!current(m_token) || !m_preparedAudio || !m_preparedCardId || m_preparedCardId != currentCardId()
        || m_preparedAudio->url() != url)
        return nullptr;
    // The member is emptied before the next clip is prepared. Otherwise prepareNextAudio would
    // discard the clip that is about to be returned.
    std::shared_ptr<PreparedCardAudio> clip = std::exchange(m_preparedAudio, nullptr);
    m_preparedCardId.reset();
    prepareNextAudio();
    return clip;
}

void ReviewBatch::discardPrepared()
{
    m_preparedCardId.reset();
    if (const std::shared_ptr<PreparedCardAudio> clip = std::exchange(m_preparedAudio, nullptr))
        clip->discard();
}

void ReviewBatch::reload()
{
    // Clip and kept cards go before the provider is invalidated, so none of them can be served
    // after the reload begins.
    discardPrepared();
    m_prefetched.clear();
    m_container.invalidate(studyProvider);
}

QCoro::Task<void> ReviewBatch::manage(std::optional<QString> category, std::optional<double> hours, bool all)
{
    const QString notSynced = QStringLiteral("学习记录尚未同步");
    const QPointer<ReviewBatch> self(this);
    const QString token = m_token;
    const auto lifecycle = m_container.read(studyQueueProvider);
    const auto queue = lifecycle ? lifecycle->queue() : nullptr;
    if (!queue)
        throw StateError(notSynced);
    // Pending study records are flushed before the server is asked to postpone or the type is
    // changed; a flush that does not succeed stops the whole action.
    const bool flushed = co_await queue->flush();
    if (!self || !self->current(token) || !flushed)
        throw StateError(notSynced);
    // A value in `hours` means postponing, and `category` is then ignored. Without it the category
    // is stored, and an empty one removes the choice of type.
    if (hours) {
        std::optional<QString> type;
        try {
            type = m_current->card().type();
        } catch (...) {
            type.reset();
        }
        // A card without a readable type is sent as a JSON null, so the "type" key is present in
        // either case.
        const Json body = {{"type", type ? Json(toStd(*type)) : Json()}, {"hour", *hours}, {"all", all}};
        const QString path = QStringLiteral("/api/v1/study/postpone-review-cards");
        const HttpResponse reply = co_await ApiClient::dio().post(path, body);
        if (!self)
            co_return;
        const Json* object = reply.jsonObject();
        if (!object || jsonOptionalString(*object, "status") != QStringLiteral("success"))
            throw StateError(QStringLiteral("推迟失败"));
    } else {
        m_container.read(reviewPreferenceProvider)->cardType = category;
    }
    if (self && self->current(token))
        reload();
}

} // namespace qv
