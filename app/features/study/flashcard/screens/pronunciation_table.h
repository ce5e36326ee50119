#pragma once

#include <QHash>
#include <QString>

namespace qv {

// The phonetic transcriptions of the options of German and French pronunciation questions,
// from the app's resources: plain option text → transcription in square brackets.
class PronunciationTable {
public:
    // "French" gives the French table; every other language the German one.
    static const QHash<QString, QString>& forLanguage(const QString& language);
    // The transcription of `text` (looked up exactly), or empty.
    static QString transcription(const QString& language, const QString& text);
};

} // namespace qv
