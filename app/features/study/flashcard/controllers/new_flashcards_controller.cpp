/*
 * Keeps the card on show apart from the cards still to come. The constructor drops learned cards,
 * sorts the rest by type rank and draws the first card; advance puts a wrongly answered card back
 * and draws again. pickRandom takes a card out of m_remaining as it becomes current, so an empty
 * list at a draw ends the batch, and advance then does nothing.
 */
#include "features/study/flashcard/controllers/new_flashcards_controller.h"

#include "features/study/common/models/study_json.h"
#include "features/study/page/models/study_task.h"

#include <QHash>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

namespace qv {

namespace {

NewFlashcardsController::RandomSource orSystem(NewFlashcardsController::RandomSource random)
{
    if (random)
        return random;
    // bounded excludes its upper limit, which is the range RandomSource asks for.
    return [](quint32 bound) { return QRandomGenerator::system()->bounded(bound); };
}

const QHash<QString, int>& typeOrder()
{
    static const QHash<QString, int> order = [] {
        static const std::array types{
            "meaningEnglish", "meaningChinese", "meaningChineseFromPastVerb", "meaningChineseFromPresentVerb",
            "meaningChineseFromMasdar", "dictation", "wordPastVerb", "wordPresentVerb", "wordMasdar", "word", "gender",
            "plural", "pluralWithMark", "feminine", "pastParticiple", "isSeparable", "auxiliaryVerb",
            "dictationEnglish", "dictationChinese", "pastTenseIndicativeConjugation",
            "presentTenseIndicativeConjugation", "presentTenseSubjunctiveConjugation",
            "presentTenseJussiveConjugation", "imperativeConjugation", "presentTenseEnergeticConjugation",
            "imperativeEnergeticConjugation", "pastTensePassiveIndicativeConjugation",
            "presentTensePassiveIndicativeConjugation", "presentTensePassiveJussiveConjugation",
            "presentTensePassiveSubjunctiveConjugation", "presentTensePassiveEnergeticConjugation",
            "pastTenseConjugation", "presentTenseConjugation", "imperativ", "activeParticiple", "passiveParticiple",
            "masdar", "phrase", "Nom", "Dat", "Akk", "konjunktivI", "konjunktivII", "comparativ", "superlativ",
            "single", "array", "custom", "recordWord", "isDativ", "isAkkusativ", "isGenetiv", "isSubordinating"};
        QHash<QString, int> result;
        for (std::size_t i = 0; i < types.size(); ++i)
            result.insert(QLatin1String(types[i]), int(i));
        return result;
    }();
    return order;
}

} // namespace

int NewFlashcardsController::typeRank(const std::optional<QString>& cardType)
{
    // A card without a type ranks -1 like one of an unlisted type, so both come before the listed
    // types.
    return cardType ? typeOrder().value(*cardType, -1) : -1;
}

NewFlashcardsController::NewFlashcardsController(const NewFlashcardsTask& task, RandomSource random)
    : m_random(orSystem(std::move(random)))
{
    const QStringList learned = requiredStrings(task.value("flashcardsLearnedCurrentModuleElement"));
    for (const Flashcard& card : task.flashcards()) {
        // A card without an id cannot be matched against the learned ones, so it stays in.
        const auto id = card.id();
        if (!id || !learned.contains(*id))
            m_remaining.append(card);
    }
    // The stable sort keeps the task's order within a rank. Different unlisted types share -1 and
    // may therefore lie mixed.
    std::stable_sort(m_remaining.begin(), m_remaining.end(),
                     [](const Flashcard& a, const Flashcard& b) { return typeRank(a.type()) < typeRank(b.type()); });
    pickRandom(std::nullopt);
}

// m_remaining stays empty here, so a right answer ends the review, while a wrong one puts the card
// back and draws it again.
NewFlashcardsController::NewFlashcardsController(Flashcard card, RandomSource random)
    : m_current(std::move(card))
    , m_random(orSystem(std::move(random)))
{
}

NewFlashcardsController NewFlashcardsController::review(const ReviewFlashcardTask& task)
{
    return NewFlashcardsController(task.card(), {});
}

void NewFlashcardsController::advance(bool correct)
{
    if (!m_current)
        return;
    if (correct) {
        pickRandom(std::nullopt);
        return;
    }
    const auto answeredId = m_current->id();
    // Putting the card in front keeps its type leading, so the batch does not move on to the next
    // type while this card is open.
    m_remaining.prepend(*m_current);
    pickRandom(answeredId);
}

void NewFlashcardsController::pickRandom(const std::optional<QString>& avoidId)
{
    if (m_remaining.isEmpty()) {
        m_current.reset();
        return;
    }
    const auto leadType = m_remaining.first().type();
    QList<qsizetype> candidates;
    QList<qsizetype> preferred;
    // The whole list is scanned, since cards of the lead type need not be adjacent among unlisted
    // types.
    for (qsizetype i = 0; i < m_remaining.size(); ++i) {
        const Flashcard& card = m_remaining.at(i);
        if (card.type() != leadType)
            continue;
        candidates.append(i);
        if (!avoidId || card.id() != avoidId)
            preferred.append(i);
    }
    // The card just missed is avoided only while its type has another: with A and B of one type
    // and C of the next, a wrong A is followed by B; once B is answered right, A returns, and it
    // repeats until right before C comes.
    const QList<qsizetype>& pool = preferred.isEmpty() ? candidates : preferred;
    // The modulo keeps the index inside the pool even if a supplied random source returns its
    // bound or more.
    const qsizetype drawn = pool.at(qsizetype(m_random(quint32(pool.size()))) % pool.size());

    // The card is copied before the removal below, which would invalidate a reference into the
    // list.
    Flashcard picked = m_remaining.at(drawn);
    const auto pickedId = picked.id();
    if (pickedId) {
        // A batch may list one card twice: it is shown once.
        m_remaining.removeIf([&pickedId](const Flashcard& card) { return card.id() == pickedId; });
    } else {
        // Cards without an id cannot be told apart: only the drawn one goes.
        m_remaining.removeAt(drawn);
    }
    m_current = std::move(picked);
}

} // namespace qv
