/*
 * Holds the small rules of grading a flashcard as functions of their arguments; only
 * SubmitDebounce keeps state, the time of the last accepted submit.
 */
#include "features/study/flashcard/controllers/flashcard_grading.h"

#include <QRegularExpression>
#include <QUrl>

namespace qv {

bool SubmitDebounce::accept(qint64 nowMs)
{
    // A refused submit leaves m_last alone, so a held key still gets through about every 100 ms:
    // after one at 500, 599 is refused and 600 passes.
    if (nowMs - m_last < minimumGap)
        return false;
    m_last = nowMs;
    return true;
}

QString checkedTypedAnswer(const QString& typed)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = typed;
    text.replace(blanks, QStringLiteral(" "));
    text = text.trimmed();
    const QString sixDots = QStringLiteral("......");
    // Each pass replaces the first six dots still left, so twelve dots become "…………", and of
    // eighteen the last six stay as typed.
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = text.indexOf(sixDots);
        if (at < 0)
            break;
        text.replace(at, sixDots.size(), QStringLiteral("……"));
    }
    return text;
}

QString reviewAction(bool firstTry)
{
    return firstTry ? QStringLiteral("correct") : QStringLiteral("reorder");
}

namespace {
bool gradedAction(const QString& action)
{
    return action == QLatin1String("correct") || action == QLatin1String("reorder");
}
} // namespace

ReviewRoute reviewRoute(const QString& action, bool hasAdvance)
{
    // Without an advance, or with an action such as a skip, the result goes direct.
    return hasAdvance && gradedAction(action) ? ReviewRoute::queue : ReviewRoute::direct;
}

bool reviewHidesStatus(const QString& action, bool hasAdvance, bool remember)
{
    return !remember && reviewRoute(action, hasAdvance) == ReviewRoute::queue;
}

bool canRestartCard(bool answered, bool correct, bool inputLocked, bool skipping)
{
    return answered && !correct && !inputLocked && !skipping;
}

bool shouldCompleteNewBatch(const BatchEndInputs& in)
{
    return in.mounted && in.newCardTask && in.loaded && !in.hasCurrentCard && !in.finishing && in.hasDoneCallback
        && in.sessionCurrent;
}

} // namespace qv
