/*
 * Runs the skips a flashcard screen offers, as coroutines started from the screen's action
 * buttons. A card skip reads the "don't ask" setting, asks if needed, then hands the action to the
 * screen's own review or new-card save. A word skip asks, flushes the save queue, sends the
 * request and then moves the screen on. Both share the screen's m_skipping and m_saving flags, and
 * after a wait they check that the screen still exists before touching it.
 */
#include "features/study/flashcard/screens/card_skipping.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/ui/await_dialog.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/screens/card_panels.h"
#include "features/study/flashcard/screens/card_skip_dialogs.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/services/card_skip_service.h"
#include "features/study/page/services/study_save_queue.h"

namespace qv {

namespace {

const QString kSettingsUnreadable = QStringLiteral("无法读取跳过设置，请重试。");
const QString kWordSkipUnconfirmed = QStringLiteral("批量跳过未确认，请重试或重新进入教室。");

// The card a skip started on: the screen's card counter and the card's id.
struct CardMark {
    quint64 generation = 0;
    // Two cards without an id compare equal here, so then only the counter tells them apart.
    std::optional<QString> id;

    static CardMark of(const NewCardPreview& screen)
    {
        const Flashcard* card = screen.currentCard();
        return {screen.cardGeneration(), card ? card->id() : std::nullopt};
    }
    bool still(const NewCardPreview& screen) const
    {
        const CardMark now = of(screen);
        return now.generation == generation && now.id == id;
    }
};

} // namespace

CardSkipping::CardSkipping(NewCardPreview& screen)
    : QObject(&screen)
    , m_screen(screen)
{
    // The first function is the condition, the second starts the coroutine without waiting for it.
    // The action is captured by value because both functions outlive this constructor.
    const auto skip = [this](const QString& action) {
        return NewCardPreview::CardAction{
            [this] { return m_screen.answered() && !m_screen.locked(); },
            [this, action] { fireAndForget(skipCard(action), "card skip"); }};
    };
    m_screen.addAction(card_skips::postpone42, skip(card_skips::postpone42));
    m_screen.addAction(card_skips::mastered, skip(card_skips::mastered));
    m_screen.addAction(QStringLiteral("skipWordCards"),
                       {[this] { return wordSkipOffered(); }, [this] { fireAndForget(skipWordCards(), "word skip"); }});
}

// The action is taken by value: a reference could dangle once the coroutine is suspended.
// performSkip() has several early exits, so m_skipping is set and cleared here, around all of
// them.
QCoro::Task<void> CardSkipping::skipCard(QString action)
{
    NewCardPreview& s = m_screen;
    if (s.m_skipping || s.locked())
        co_return;
    const NewCardPreview::Guard guard(&s);
    s.m_skipping = true;
    s.render();
    co_await performSkip(action);
    // Once the screen is gone, `s` must not be touched, not even to clear the flag.
    if (!guard.mounted())
        co_return;
    s.m_skipping = false;
    s.render();
}

QCoro::Task<void> CardSkipping::performSkip(QString action)
{
    NewCardPreview& s = m_screen;
    if (s.locked() || !s.m_answered)
        co_return;
    const CardMark card = CardMark::of(s);
    const NewCardPreview::Guard guard(&s);
    // Goes on only while nothing changed under a wait.
    const auto stillHere = [&] { return guard.mounted() && !s.locked() && card.still(s); };

    s.m_saving = true;
    s.render();
    // A failed read is not taken as "ask": the skip ends with a notice, and the learner has to
    // press again.
    bool ask = true;
    bool read = false;
    try {
        ask = !(co_await card_skips::fetchDontAsk(ApiClient::dio(), action));
        read = true;
    } catch (...) {
        read = false;
    }
    if (!guard.mounted())
        co_return;
    // Saving covers only the read of the setting, and is cleared on success and failure alike
    // before the dialog opens.
    s.m_saving = false;
    if (!read) {
        s.notify(kSettingsUnreadable);
        s.render();
        co_return;
    }
    s.render();
    if (!stillHere())
        co_return;

    bool remember = false;
    if (ask) {
        // Shared with the dialog, so that the answer can still be read if the dialog is already
        // deleted when the wait ends.
        auto choice = std::make_shared<CardSkipDialog::Choice>();
        auto dialog = std::make_unique<CardSkipDialog>(action, s.m_dark, choice);
        const QPointer<QDialog> shown = openDialogOver(&s, std::move(dialog));
        co_await dialogFinished(shown);
        if (!choice->confirmed || !stillHere())
            co_return;
        // When no question was asked, `remember` stays false; the setting is already on in that
        // case.
        remember = choice->dontAskAgain;
    }
    if (s.isReview())
        co_await s.finishReview(action, remember);
    else
        co_await s.saveNewCard(action, remember);
}

// Serves both as the button's condition and as the check when the skip starts, so a press that
// comes after the state changed does nothing.
bool CardSkipping::wordSkipOffered() const
{
    const NewCardPreview& s = m_screen;
    const Flashcard* card = s.currentCard();
    return s.m_answered && !s.locked() && !s.m_skipping && answers::languageIs(card, "English") && card->word()
        && card->id();
}

QCoro::Task<void> CardSkipping::skipWordCards()
{
    NewCardPreview& s = m_screen;
    const Flashcard* card = s.currentCard();
    // What is needed later is copied here, before the first wait; `card` is not used after these
    // lines, since the screen may show another card by then.
    const std::optional<StudyWord> word = card ? card->word() : std::nullopt;
    const std::optional<QString> cardId = card ? card->id() : std::nullopt;
    const std::optional<QString> task = s.taskId();
    const std::shared_ptr<StudySaveQueue> queue = s.currentQueue();
    if (!wordSkipOffered() || !word || !cardId || !task || !queue)
        co_return;
    const CardMark mark = CardMark::of(s);
    const NewCardPreview::Guard guard(&s);
    // Leaves out locked(), unlike the check after the dialog, because it is asked while this skip
    // itself has m_saving set.
    const auto sameCard = [&] { return guard.current() && mark.still(s); };

    s.m_skipping = true;
    s.render();
    // "查看单词或短语": the word's dictionary entry, over this dialog.
    std::function<void()> lookup;
    if (const std::optional<QString> wordId = word->id(); wordId && s.panels()) {
        // The learner may press the look-up at any time while the dialog is open, so the panels
        // are held weakly. With an id but no panels `lookup` stays empty, and the button shows
        // disabled.
        const QPointer<CardPanels> panels(s.panels());
        lookup = [panels, id = *wordId] {
            if (panels)
                fireAndForget(panels->lookupWord(id, std::nullopt, std::nullopt), "word look-up");
        };
    }
    auto dialog = std::make_unique<WordSkipDialog>(word->word(), word->id().has_value(), std::move(lookup), s.m_dark);
    const QPointer<QDialog> shown = openDialogOver(&s, std::move(dialog));
    const int result = co_await dialogFinished(shown);

    bool skipped = false;
    if (result == QDialog::Accepted && guard.mounted() && !s.locked() && mark.still(s)) {
        s.m_saving = true;
        s.m_failureText.reset();
        s.render();
        bool failed = false;
        try {
            // Queued answers must be confirmed before the word's cards are skipped. A flush that
            // returns false is thrown into the catch below and ends like a failed request, without
            // the skip being sent.
            const bool flushed = co_await queue->flush();
            if (sameCard()) {
                if (!flushed)
                    throw StateError(kWordSkipUnconfirmed);
                co_await card_skips::skipWordCards(ApiClient::dio(), *task, *cardId);
                // If the card changed during the request, the skip was sent but this screen does
                // not move on.
                skipped = sameCard();
            }
        } catch (...) {
            failed = true;
        }
        if (failed && guard.mounted())
            s.m_failureText = kWordSkipUnconfirmed;
    }
    if (!guard.mounted())
        co_return;
    s.m_skipping = false;
    // A declined dialog, a changed card and a failure all end here; only the failure has left a
    // message.
    if (!skipped) {
        s.m_saving = false;
        s.render();
        co_return;
    }
    // The screen stays saving until it is replaced.
    s.render();
    if (s.m_in.rememberCard)
        s.m_in.rememberCard(*cardId);
    if (s.isReview()) {
        // Copied out of m_in before the call, since the call may replace the screen that holds it.
        if (const auto reload = s.m_in.reload)
            reload();
    } else if (const auto done = s.m_in.onNewBatchDone) {
        done();
    }
}

} // namespace qv
