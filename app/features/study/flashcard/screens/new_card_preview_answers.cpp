/*
 * Takes a card from the learner's answer to the next card, with submit() as the entry for both
 * steps. While m_correct is false a press checks the answer and showCheck() stores the outcome;
 * once it is true a press records the result and moves on. m_firstTry remembers across checks
 * whether the card was answered wrong, which decides what gets recorded. advance() swaps the card,
 * clears that state and raises m_cardGeneration, so work deferred for the old card can tell that
 * it is stale.
 */
#include "features/study/flashcard/screens/new_card_preview.h"

#include "core/async.h"
#include "core/session.h"
#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/answers/card_kinds.h"
#include "features/study/flashcard/controllers/card_audio_playback.h"
#include "features/study/flashcard/controllers/card_audio_rules.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"

#include <QPushButton>
#include <QTimer>

// The flashcard screen's answer: the check of each card kind, its outcome, the restart of a wrong
// one and the move on to the next card.
namespace qv {

// --- grading ----------------------------------------------------------------------------------

void NewCardPreview::keyboardSubmit()
{
    if (m_debounce.accept(m_clock.elapsed()))
        fireAndForget(submit(), "card submit");
}

void NewCardPreview::setChoice(const QString& option)
{
    m_choice = option;
}

void NewCardPreview::setGender(const QString& value)
{
    m_gender = value;
}

QCoro::Task<void> NewCardPreview::submit()
{
    if (!mounted() || submitLocked() || m_skipping || m_openingPrevious || !isOnTop())
        co_return;
    const Flashcard* card = currentCard();
    const auto word = activeWord();
    if (!card || !word)
        co_return;
    // Wrong, then right: m_firstTry is false, so a new card takes advance(false) and nothing is
    // queued for it, while a review card is still recorded, its action picked from m_firstTry.
    if (m_correct) {
        if (isReview())
            co_await finishReview(reviewAction(m_firstTry));
        else if (m_firstTry)
            co_await saveNewCard();
        else
            advance(false);
        co_return;
    }
    if (answers::conjugation(card))
        checkRows();
    else
        checkAnswer(*word);
}

void NewCardPreview::checkAnswer(const StudyWord& word)
{
    const Flashcard* card = currentCard();
    QString checked;
    if (answers::multiCard(card)) {
        checked = m_choice;
        m_answer = m_choice;
    } else if (answers::genderCard(card)) {
        // The value compared is not the text shown: m_gender is matched, its label becomes
        // m_answer.
        checked = m_gender;
        m_answer = answers::genderLabel(card, m_gender);
    } else {
        m_answer = m_view->answerText();
        checked = checkedTypedAnswer(m_answer);
    }
    showCheck(answers::matchesAnswer(card, word, checked));
}

void NewCardPreview::showCheck(bool right)
{
    m_correct = right;
    m_answered = true;
    if (!right)
        m_firstTry = false;
    render();
    Q_EMIT answerChecked();
    if (right) {
        // Enter now moves on.
        m_view->clearAnswerFocus();
        focusActionAfterFrame();
        const auto word = activeWord();
        if (word && cardaudio::playsAnswerAfterCheck(currentCard()))
            fireAndForget(m_audio->playCardAnswer(*word), "card answer audio");
    } else {
        focusAnswer();
    }
}

void NewCardPreview::focusActionAfterFrame()
{
    // By the next loop turn a quick second press may have moved on, and the focus then belongs to
    // the new card's answer.
    const quint64 generation = m_cardGeneration;
    QTimer::singleShot(0, this, [this, generation] {
        if (mounted() && generation == m_cardGeneration && m_correct && !locked() && isOnTop())
            m_primary->setFocus();
    });
}

void NewCardPreview::checkRows()
{
    const Flashcard* card = currentCard();
    const QList<ConjugationRow>& rows = m_preparation.rows;
    const QStringList texts = m_view->rowTexts();
    // With no rows the loop below would leave `right` true and pass an unanswered card; with fewer
    // texts than rows it would read past their end.
    if (rows.isEmpty() || texts.size() != rows.size())
        return;
    bool right = true;
    m_rowAnswers = texts;
    m_rowResults.clear();
    m_rowFeedback.clear();
    if (answers::arrayCard(card)) {
        const answers::ArrayCheck check = answers::validateArray(card, rows, texts);
        right = check.correct;
        m_rowResults = check.rowResults;
        m_rowFeedback = check.rowFeedback;
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i)
            right = right && rows[i].accepts(texts[i]);
    }
    showCheck(right);
}

void NewCardPreview::advance(bool right)
{
    if (!m_cards)
        return;
    if (const Flashcard* card = currentCard()) {
        // Read before the controller moves, while currentCard() is still the card being left.
        if (const auto id = card->id(); id && sessionCurrent() && m_in.rememberCard)
            m_in.rememberCard(*id);
    }
    m_audio->cancelAudio(true);
    m_cards->advance(right);
    ++m_cardGeneration;
    // Must follow the move, since it reads the new current card.
    prepareAnswer();
    m_answer.clear();
    m_answered = false;
    m_correct = false;
    m_firstTry = true;
    render();
    m_audio->prepareCurrentAudio();
    completeNewBatch();
    m_audio->autoplayListening();
    focusAnswer();
}

void NewCardPreview::prepareAnswer()
{
    const Flashcard* card = currentCard();
    m_preparation = card ? answers::prepareAnswer(card) : answers::AnswerPreparation{};
    m_choice = m_preparation.choice;
    m_gender = m_preparation.gender;
    m_rowAnswers.clear();
    m_rowResults.clear();
    m_rowFeedback.clear();
    // The view clears the answer field and writes the prefill when it shows the new card.
}

void NewCardPreview::restartCard()
{
    if (!canRestartCard() || !isOnTop())
        return;
    // The card stays the same, so its generation, choice and prepared rows are kept. m_firstTry is
    // true again, so a right answer now counts as a first try.
    m_answer.clear();
    m_answered = false;
    m_correct = false;
    m_firstTry = true;
    render();
    focusAnswer();
}

} // namespace qv
