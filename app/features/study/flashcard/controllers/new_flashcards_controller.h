#pragma once

#include "features/study/flashcard/models/flashcard.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

class NewFlashcardsTask;
class ReviewFlashcardTask;

// The order in which the cards of a new-card batch are shown: cards learned in the module element
// are dropped, the rest grouped by card type in a fixed order, and within the leading type the
// next card drawn at random. A card answered wrongly comes back later.
class NewFlashcardsController {
public:
    // A number in [0, bound); bound > 0.
    using RandomSource = std::function<quint32(quint32 bound)>;

    // Throws FormatError when a card is not an object ("Expected JSON object") or a learned id
    // is not a nonempty string ("Expected nonempty string"). Without `random`, QRandomGenerator::system().
    explicit NewFlashcardsController(const NewFlashcardsTask& task, RandomSource random = {});

    // Holds the task's one card, nothing remaining. Throws FormatError "Expected JSON object" without a card.
    static NewFlashcardsController review(const ReviewFlashcardTask& task);

    // The card being studied; nothing when the batch is done.
    const std::optional<Flashcard>& current() const { return m_current; }
    // The cards still to be shown, in type order.
    const QList<Flashcard>& remaining() const { return m_remaining; }

    // Moves on after the learner's answer to `current`.
    void advance(bool correct);

    // The rank of a card type in the order of new cards; -1 (before all) for a type not in it.
    static int typeRank(const std::optional<QString>& cardType);

private:
    NewFlashcardsController(Flashcard card, RandomSource random);
    void pickRandom(const std::optional<QString>& avoidId);

    QList<Flashcard> m_remaining;
    std::optional<Flashcard> m_current;
    RandomSource m_random;
};

} // namespace qv
