#pragma once

#include <QString>

#include <optional>

namespace qv {

// Lets a keyboard submit through only when more than 99 ms have passed since the last one it let
// through; the first one always passes.
class SubmitDebounce {
public:
    static constexpr qint64 minimumGap = 100;
    // `nowMs`: a monotonic clock in milliseconds. True: the submit runs (and is noted).
    bool accept(qint64 nowMs);

private:
    qint64 m_last = -1000;
};

// The typed answer as it is checked: every run of white space one blank, trimmed, and the first
// two occurrences of "......" turned into "……".
QString checkedTypedAnswer(const QString& typed);

// The result of a review card answered right: "correct" at the first try, else "reorder".
QString reviewAction(bool firstTry);

// How a review result is recorded.
enum class ReviewRoute {
    queue,  // through the save queue, and the batch shows its next card
    direct, // after a flush, sent at once with "save-review-card", and the task is fetched again
};
ReviewRoute reviewRoute(const QString& action, bool hasAdvance);
// The status line stays hidden while the next card of the batch comes.
bool reviewHidesStatus(const QString& action, bool hasAdvance, bool remember);

// A wrong answer may be taken back.
bool canRestartCard(bool answered, bool correct, bool inputLocked, bool skipping);

// The end of a new-card batch is reported once, when it has no card left.
struct BatchEndInputs {
    bool mounted = false;
    bool newCardTask = false;
    bool loaded = false;
    bool hasCurrentCard = false;
    bool finishing = false;
    bool hasDoneCallback = false;
    bool sessionCurrent = false;
};
bool shouldCompleteNewBatch(const BatchEndInputs& in);


} // namespace qv
