#pragma once

#include <QString>

#include <optional>

namespace qv {

// The daily goal typed into the goal field: a whole number from 20 to 2^53 - 1 (optional sign and
// surrounding spaces allowed); nothing for any other text.
std::optional<qint64> parseDictationGoal(const QString& text);

// "今天已完成 C / N 句": N is the larger of the sentences done and the smaller of the sentences
// planned and the target.
QString dictationCountsLine(qint64 completedToday, qint64 plannedToday, qint64 dailyTarget);

// A sentence id that can open its source text: exactly 24 hexadecimal characters, either case.
bool isSourceSentenceId(const QString& id);

} // namespace qv
