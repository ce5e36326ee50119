#pragma once

#include "core/json.h"
#include "features/study/flashcard/models/conjugation_row.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace qv {

// Which card types are conjugation cards, their Chinese labels, and the rows of their tables.
// The card types are the service's, matched exactly.
class ConjugationSpec {
public:
    // Card type → label.
    static const QHash<QString, QString>& labels();

    static bool supports(const std::optional<QString>& cardType);

    // The rows of the card's table. `language` is the card's "language" ("" when missing) and `word`
    // the card's word JSON. The empty list means the data does not fit the type; nothing is thrown.
    static QList<ConjugationRow> rows(const QString& cardType, const QString& language, const Json& word);
};

} // namespace qv
