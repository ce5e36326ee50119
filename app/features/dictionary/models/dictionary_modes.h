#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qv::dictionary {

// The search modes, in the order of their chips.
inline const QStringList kModes{QStringLiteral("foreign"), QStringLiteral("chinese"), QStringLiteral("notes"),
                                QStringLiteral("lecture")};

// The texts of a mode; `language` is the dictionary language (an English language name).
struct ModeTexts {
    QString chip;
    QString fieldLabel;
    QString emptyField;
    QString nothingFound;
};
ModeTexts modeTexts(const QString& mode, const std::optional<QString>& language);

// The one-character label of a language ("German" → "德"); "外" for none or an unknown one.
QString languageLabel(const std::optional<QString>& language);
// The Chinese label of a part of speech (trimmed, lower case); unknown values unchanged.
QString partOfSpeechLabel(const QString& value);
// The label of a courseware kind; "课件" for anything unknown.
QString coursewareKindLabel(const QString& type);
// The entries of a search reply (null when it is no object): its "results", a list of objects; a
// FormatError otherwise.
std::vector<Json> resultsOf(const Json* reply);
// The filter values a reply offers: its text items that are not blank and not "part of speech".
QStringList offeredPartsOfSpeech(const Json& reply);
// The subtitle of a word result: part of speech, " · ", the meanings joined by "；".
QString wordSubtitle(const Json& entry);

} // namespace qv::dictionary
