/*
 * Opens the source text of the current sentence as a page on top of the dictation. The sentence id
 * is exchanged for a ticket whose page address is then pushed on the router, after the audio clip
 * has been released. While this runs, m_openingOriginal blocks next() and the too-easy path, and
 * the sentence and login are compared with those at the start after each wait that leads to a
 * further step.
 */
#include "features/study/dictation/screens/sentence_dictation_preview.h"

#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/pages/ticket_pages.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/dictation/controllers/dictation_screen_rules.h"
#include "shared/pages/read_lecture_page.h"

namespace qv {

QCoro::Task<void> SentenceDictationPreview::openOriginal()
{
    const auto current = m_controller ? m_controller->current() : std::nullopt;
    if (m_openingOriginal || m_saving || !current)
        co_return;
    // A missing id becomes an empty string and is left to the same check as a malformed one.
    const QString id = current->id().value_or(QString());
    if (!isSourceSentenceId(id)) {
        setStatus(QStringLiteral("当前句子缺少有效的原文编号。"));
        co_return;
    }
    const QPointer<SentenceDictationPreview> self(this);
    SentenceDictationController* const controller = m_controller;
    const auto sentence = currentSentenceKey();
    const QString token = activeAuthToken();
    const auto stillHere = [&] { return self && activeAuthToken() == token && holdsSentence(controller, sentence); };
    m_openingOriginal = true;
    refresh();
    // Resets the flag and redraws on every exit, so an early return or an exception cannot leave
    // the screen locked.
    struct Opening {
        QPointer<SentenceDictationPreview> screen;
        ~Opening()
        {
            if (!screen)
                return;
            screen->m_openingOriginal = false;
            screen->refresh();
        }
    } opening{self};

    co_await m_clip->stopAndRelease();
    if (!stillHere())
        co_return;
    bool failed = false;
    try {
        const QString ticketPath = QStringLiteral("/api/v1/article/sentence-ticket");
        const Json body = {{"sentenceId", toStd(id)}};
        const ticket_pages::Ticket ticket = co_await ticket_pages::requestTicket(
            ApiClient::dio(), ticketPath, body, ticket_pages::openPathFor(ticketPath).value_or(QString()));
        // The screen may have been destroyed during the request, so self is tested before this is
        // used.
        Router* router = self ? Router::of(this) : nullptr;
        // m_saving is tested again because saveGoal() does not look at m_openingOriginal and can
        // start during the request.
        if (stillHere() && !m_saving && isOnTop() && router) {
            auto page = std::make_unique<ReadLecturePage>(QStringLiteral("原文"), ticket.pageUrl);
            co_await router->pushAndWait(std::move(page), this);
        }
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Dictation source text: ") + describeError(std::current_exception());
        failed = true;
    }
    // The same sentence is not required here: a failure is still reported after the sentence
    // changed, but not after a change of login.
    if (failed && self && activeAuthToken() == token)
        showSnackBar(this, QStringLiteral("无法打开原文，请稍后重试。"));
}

} // namespace qv
