/*
 * Adds three actions to a card screen: postponing a type of card, choosing the type to review, and
 * opening the previous card. The first two open a dialog whose model signals start a coroutine;
 * that coroutine calls the screen's `manage` callback and either closes the dialog or marks it
 * failed. The work lives on the screen's own state, so its flags are set before an await and the
 * screen is checked for still being there afterwards. Opening the previous card follows the same
 * pattern with a flag of its own.
 */
#include "features/study/reviews/screens/review_management.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/session.h"
#include "core/ui/await_dialog.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/page/controllers/study_dispatch.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/reviews/screens/review_manage_dialogs.h"
#include "shared/pages/ticket_page.h"

namespace qv {

namespace {

const QString kUnconfirmed = QStringLiteral("操作未确认，请重新加载学习任务后检查。");

} // namespace

// The screen is the QObject parent and so owns this object, which is why a plain reference to it
// is kept.
ReviewManagement::ReviewManagement(NewCardPreview& screen)
    : QObject(&screen)
    , m_screen(screen)
{
    // Each action is a pair: a test for whether it is offered, and what it runs.
    m_screen.addAction(QStringLiteral("postponeType"),
                       {[this] { return manageOffered(); }, [this] { reviewManage(true); }});
    m_screen.addAction(QStringLiteral("chooseReviewType"),
                       {[this] { return manageOffered(); }, [this] { reviewManage(false); }});
    m_screen.addAction(QStringLiteral("previousCard"), {[this] { return previousOffered(); },
                                                        [this] { fireAndForget(openPreviousCard(), "previous card"); }});
}

bool ReviewManagement::manageOffered() const
{
    return m_screen.isReview() && m_screen.m_in.manage && !m_screen.locked() && !m_screen.m_skipping;
}

bool ReviewManagement::previousOffered() const
{
    const NewCardPreview& s = m_screen;
    // The callback is tested before it is called, since calling an empty std::function throws. Its
    // result must hold an id as well.
    return s.m_in.previousCard && s.m_in.previousCard().has_value() && !s.locked() && !s.m_skipping
        && !s.m_openingPrevious;
}

void ReviewManagement::reviewManage(bool postpone)
{
    NewCardPreview& s = m_screen;
    // Tested again here, because the screen may have changed since the action was offered.
    if (!manageOffered() || !s.m_in.reviewTask)
        return;
    std::unique_ptr<QDialog> dialog;
    ReviewManageModel* model = nullptr;
    if (postpone) {
        // The category as the page shows it.
        auto postponing = std::make_unique<ReviewPostponeDialog>(s.m_dark, s.m_view->state().categoryLabel);
        // The model pointer is taken before the dialog is moved into the base pointer. Moving the
        // unique_ptr leaves the objects where they are, so it stays valid.
        model = postponing->model();
        dialog = std::move(postponing);
    } else {
        std::optional<QString> language;
        try {
            // The language only shapes the list of types, so a card that cannot be read still gets
            // a dialog, with no language given.
            language = s.m_in.reviewTask->card().language();
        } catch (const AppError&) {
            language.reset();
        }
        auto choosing = std::make_unique<ReviewTypeDialog>(s.m_dark, reviewTypeOptions(language));
        model = choosing->model();
        dialog = std::move(choosing);
    }
    const QPointer<QDialog> shown = openDialogOver(&s, std::move(dialog));
    // Guarded pointers, because the dialog and its model can be gone by the time a handler runs or
    // an await returns.
    const QPointer<ReviewManageModel> held(model);
    connect(model, &ReviewManageModel::confirmRequested, this,
            [this, shown, held, postpone] { fireAndForget(runManage(shown, held, postpone, false), "review management"); });
    connect(model, &ReviewManageModel::automaticRequested, this,
            [this, shown, held] { fireAndForget(runManage(shown, held, false, true), "review management"); });
    connect(model, &ReviewManageModel::reloadRequested, this, [this, shown] {
        // The callback is copied before the call, so it stays alive whatever the reload does to
        // the screen; the dialog is tested after it for the same reason.
        if (const auto reload = m_screen.m_in.reload)
            reload();
        if (shown)
            shown->done(QDialog::Accepted);
    });
}

QCoro::Task<void> ReviewManagement::runManage(QPointer<QDialog> dialog, QPointer<ReviewManageModel> model,
                                              bool postpone, bool automatic)
{
    NewCardPreview& s = m_screen;
    const NewCardPreview::Guard guard(&s);
    // The busy test turns away a second click while a request runs, and the failed test leaves the
    // reload as the way on.
    if (!dialog || !model || model->form().busy || model->form().failed || !guard.mounted() || !s.m_in.manage)
        co_return;
    // The confirmations record something for the screen: they need it unlocked and lock it.
    const bool confirm = !automatic;
    if (confirm && s.locked())
        co_return;
    // A copy, so the request uses the values as they were at the click.
    const ReviewManageForm form = model->form();
    std::optional<QString> category;
    std::optional<double> hours;
    bool all = false;
    // With the default form, postponing passes 0.25 hours, `all` false and no category; choosing a
    // type passes only the category. The automatic choice passes neither, which clears the stored
    // type.
    if (postpone) {
        hours = form.hours;
        all = form.all;
    } else if (confirm) {
        category = form.category;
    }
    model->setBusy(true);
    if (confirm) {
        s.m_saving = true;
        s.m_failureText.reset();
        s.render();
    }
    // The copy lives in the coroutine, so the callable outlasts the await even if the screen is
    // destroyed meanwhile.
    const auto manage = s.m_in.manage;
    bool done = false;
    try {
        co_await manage(category, hours, all);
        done = true;
    } catch (...) {
        done = false;
    }
    if (done) {
        // The batch has reloaded; the screen stays saving until it is replaced.
        if (dialog)
            dialog->done(QDialog::Accepted);
        co_return;
    }
    // The screen may be gone while the dialog's model is not, or the other way round, so each is
    // tested by itself. `m_saving` stays set here too.
    if (confirm && guard.mounted()) {
        s.m_failureText = kUnconfirmed;
        s.render();
    }
    if (model)
        model->setFailed();
}

QCoro::Task<void> ReviewManagement::openPreviousCard()
{
    NewCardPreview& s = m_screen;
    const std::optional<QString> id = s.m_in.previousCard ? s.m_in.previousCard() : std::nullopt;
    // The id is read once and used below. An empty or no longer active session token ends the call
    // before any state changes.
    if (!id || s.m_sessionToken.isEmpty() || !isActiveAuthToken(s.m_sessionToken) || s.m_openingPrevious
        || s.locked() || s.m_skipping)
        co_return;
    const NewCardPreview::Guard guard(&s);
    // Set before the await, so a second click is refused both by the offer test and by the check
    // above.
    s.m_openingPrevious = true;
    // The page of the previous card has the learner's attention: the card's clip stops.
    s.cardAudio()->cancelAudio();
    s.resetDuration();
    s.render();

    TicketPageRequest request;
    request.ticketPath = QStringLiteral("/api/v1/article/card-ticket");
    request.body = Json{{"cardId", toStd(*id)}};
    request.openPath = QStringLiteral("/api/v1/article/open");
    request.title = QStringLiteral("上一张卡片");
    const QString failure = QStringLiteral("无法打开上一张卡片，请稍后重试。");
    co_await openTicketPageOrSay(&s, s.m_sessionToken, request, failure);
    // `s` refers to the screen, so nothing may be read through it after the await until the guard
    // has confirmed that it is still there.
    if (!guard.mounted())
        co_return;
    // The duration is reset on both sides of the await. The flag falls before the render, so the
    // action can be offered again.
    s.resetDuration();
    s.m_openingPrevious = false;
    s.render();
    s.focusAnswer();
}

} // namespace qv
