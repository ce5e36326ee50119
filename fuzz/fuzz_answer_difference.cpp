// The alignment of a typed answer with the accepted answers, and the check of array cards.
#include "fuzz_support.h"

#include "features/study/flashcard/answers/answer_difference.h"
#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/models/flashcard.h"

#include <QRandomGenerator>

using namespace qv;
using namespace qv::answers;
using namespace qv::fuzz;

// Reads the input's two parts twice: first as a typed answer and its accepted answers for the
// alignment, then as card JSON with the typed text as its rows. The alignment stands outside
// refusalsOnly, so even an AppError thrown there ends the run, while the card half may refuse.
QV_FUZZ_APPLICATION

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto texts = twoTexts(bytesOf(data, size));
    const QString& typed = texts.first;
    const QString& accepted = texts.second;
    // "a\nb" gives two accepted answers; an empty second part still gives one empty answer, since
    // split keeps empty pieces.
    const QStringList answers = accepted.split(u'\n');
    for (const bool dark : {false, true}) {
        const QList<DifferencePiece> pieces = answerDifference(typed, answers, dark);
        (void)differenceHtml(pieces, dark);
    }
    // The second text as a card record, answered with the first split into rows.
    if (const auto json = tryParseJson(accepted.toUtf8()); json && json->is_object()) {
        refusalsOnly([&] {
            const Flashcard card(*json);
            // The fixed seed makes a replayed input take the same random choices, so a failure
            // repeats.
            QRandomGenerator random(1);
            const AnswerPreparation prepared = prepareAnswer(&card, &random);
            const ArrayCheck check = validateArray(&card, prepared.rows, typed.split(u'\n'));
            // Results and feedback follow the prepared rows, however many rows were typed.
            if (check.rowResults.size() != prepared.rows.size() || check.rowFeedback.size() != prepared.rows.size())
                __builtin_trap();
            const StudyWord word = card.word().value_or(StudyWord(Json::object()));
            (void)wrongAnswerDifference(&card, word, typed, false);
        });
    }
    return 0;
}
