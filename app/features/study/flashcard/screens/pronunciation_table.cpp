/*
 * Reads the transcriptions from a JSON resource into one hash per language and looks texts up in
 * them; a resource or language entry that can't be read leaves an empty table, so lookups return
 * an empty string.
 */
#include "features/study/flashcard/screens/pronunciation_table.h"

#include "core/json.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

QHash<QString, QString> load(std::string_view language)
{
    QHash<QString, QString> table;
    QFile file(u":/assets/data/pronunciation.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const auto json = tryParseJson(file.readAll());
    if (!json)
        return table;
    const Json* entries = jsonMember(*json, language);
    if (!entries || !entries->is_object())
        return table;
    for (const auto& [key, value] : entries->items()) {
        if (value.is_string())
            table.insert(fromStd(key), fromStd(value.get<std::string>()));
    }
    return table;
}

} // namespace

const QHash<QString, QString>& PronunciationTable::forLanguage(const QString& language)
{
    // Both tables are read at the first call, whichever language it asks for, and kept until the
    // program ends, so the returned reference stays valid.
    static const QHash<QString, QString> french = load("French");
    static const QHash<QString, QString> german = load("German");
    return language == u"French"_s ? french : german;
}

QString PronunciationTable::transcription(const QString& language, const QString& text)
{
    return forLanguage(language).value(text);
}

} // namespace qv
