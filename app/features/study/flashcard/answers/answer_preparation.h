#pragma once

#include "core/json.h"
#include "features/study/flashcard/models/conjugation_row.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <optional>

namespace qv {

class Flashcard;

namespace answers {

// The answer controls of a card before the learner answers it. The screen makes one row field per
// row (showing the row's word), and keeps the option order and selections for the card's life.
struct AnswerPreparation {
    QList<ConjugationRow> rows;
    QStringList options;            // multiple-choice options in display order, "xxxxxx" last
    QString choice;                 // the multiple-choice option selected at first
    QString gender;                 // the gender or grammar-choice value selected at first
    std::optional<QString> prefill; // the answer field's first text, caret at its end; nothing: left empty
};

// Prepares the card's answer controls; "multi" options are shuffled with `random`.
AnswerPreparation prepareAnswer(const Flashcard* card, QRandomGenerator* random = QRandomGenerator::system());

// The verbal nouns of an Arabic verb: the third "،"-separated part of "ipa", split at "/".
QStringList masdarParts(const Json& word);

} // namespace answers
} // namespace qv
