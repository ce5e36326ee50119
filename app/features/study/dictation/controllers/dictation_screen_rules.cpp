/*
 * Small rules for the dictation screen's texts: reading the typed goal, wording the progress line
 * and recognising ids that lead to a source text.
 */
#include "features/study/dictation/controllers/dictation_screen_rules.h"

#include "features/study/dictation/controllers/sentence_dictation_controller.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv {

std::optional<qint64> parseDictationGoal(const QString& text)
{
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString trimmed = text.trimmed();
    if (!wholeNumber.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // `ok` is false for digits that overflow 64 bits, so those are refused like any goal out of
    // range.
    if (!ok || value < SentenceDictationController::minimumDailyTarget ||
        value > SentenceDictationController::maximumDailyTarget)
        return std::nullopt;
    return value;
}

QString dictationCountsLine(qint64 completedToday, qint64 plannedToday, qint64 dailyTarget)
{
    // With 30 planned and a target of 20, 5 done shows 5 / 20; 25 done shows 25 / 25, so the total
    // never falls below the count done.
    const qint64 total = std::max(completedToday, std::min(plannedToday, dailyTarget));
    return QStringLiteral("今天已完成 %1 / %2 句").arg(completedToday).arg(total);
}

bool isSourceSentenceId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-fA-F]{24}\\z"));
    return pattern.match(id).hasMatch();
}

} // namespace qv
