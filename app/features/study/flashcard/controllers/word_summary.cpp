/*
 * Builds the one-line summary of a word: headword and pronunciation, followed by the forms that
 * matter in its language. formWordInfo chooses the layout by language and hands French and Spanish
 * to romanceWordInfo, which tells adjectives and verbs apart by the fields that are filled.
 * Missing fields mostly shorten the line instead of failing.
 */
#include "features/study/flashcard/controllers/word_summary.h"

#include "core/html/note_html.h"
#include "features/study/flashcard/answers/question_text.h"
#include "features/study/flashcard/models/study_word.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace qv {

namespace {

QString textOf(const StudyWord& word, std::string_view key) { return html::valueText(word.json(), key); }

bool present(const StudyWord& word, std::string_view key)
{
    // A key that holds JSON null counts the same as a missing key.
    const Json* value = word.value(key);
    return value && !value->is_null();
}

// Headword, then the pronunciation after a blank when there is one.
QString base(const StudyWord& word)
{
    const QString ipa = textOf(word, "ipa");
    const QString headword = word.word().value_or(QString());
    return ipa.isEmpty() ? headword : headword + u' ' + ipa;
}

// The third-person singular form of a tense list: what follows "er/sie/es" in its first entry
// holding that marker, as written.
QString third(const StudyWord& word, std::string_view key)
{
    static const QString marker = u"er/sie/es"_s;
    const Json* list = word.value(key);
    if (!list || !list->is_array())
        return {};
    for (const Json& item : *list) {
        // Entries that are not strings are skipped, so they do not end the search.
        if (!item.is_string())
            continue;
        const QString entry = fromStd(item.get<std::string>());
        const qsizetype at = entry.indexOf(marker);
        // The blank after the marker is kept: "er/sie/es geht" gives " geht".
        if (at >= 0)
            return entry.mid(at + marker.size());
    }
    return {};
}

} // namespace

QString romanceWordInfo(const StudyWord& word)
{
    const QString line = base(word);
    const QString comparative = textOf(word, "comparativ");
    const QString superlative = textOf(word, "superlativ");
    // Both degrees are needed; with only one of them the word goes on to the verb check.
    if (!comparative.isEmpty() && !superlative.isEmpty())
        return line + u", "_s + comparative + u", "_s + superlative;
    const QString auxiliary = textOf(word, "auxiliaryVerb");
    // The auxiliary verb is what marks a verb here; without it the line ends after the
    // pronunciation.
    if (auxiliary.isEmpty())
        return line;
    const QString present = third(word, "presentTenseConjugation");
    const QString past = third(word, "pastTenseConjugation");
    const Json* regular = word.value("isRegularVerb");
    // A missing or non-boolean flag counts as irregular and selects the "不规则动词" label.
    const bool isRegular = regular && regular->is_boolean() && regular->get<bool>();
    QStringList parts{(isRegular ? u"单词"_s : u"不规则动词"_s) + u' ' + line};
    if (!present.isEmpty())
        parts << present;
    parts << auxiliary + u' ' + textOf(word, "pastParticiple");
    // The past form is added only beside a present form, so a lone past form is left out. The full
    // order is label and headword, present, auxiliary with participle, past.
    if (!present.isEmpty() && !past.isEmpty())
        parts << past;
    return parts.join(u", "_s);
}

QString formWordInfo(const StudyWord& word, const std::optional<QString>& cardLanguage)
{
    // The word's own language wins; the card's is used only when the word names none.
    const QString language = word.language().value_or(cardLanguage.value_or(QString()));
    if (language == u"French"_s || language == u"Spanish"_s)
        return romanceWordInfo(word);
    if (language == u"Arabic"_s) {
        const QString ipa = textOf(word, "ipa");
        // For Arabic the pronunciation replaces the whole line, headword included; the feminine
        // and plural are listed only without it.
        if (!ipa.isEmpty())
            return ipa;
        QStringList parts{word.word().value_or(QString())};
        if (const QString feminine = textOf(word, "feminine"); !feminine.isEmpty())
            parts << feminine;
        if (const QString plural = word.plural().value_or(QString()); !plural.isEmpty())
            parts << u"ج. "_s + plural;
        return parts.join(u"، "_s);
    }
    const QString line = base(word);
    // A German word with no gender skips the article and plural and can still get its comparative
    // forms below.
    if (language == u"German"_s && !word.gender().value_or(QString()).isEmpty()) {
        const QString withArticle = answers::article(word, cardLanguage) + line;
        const auto plural = word.plural();
        return plural ? withArticle + u", "_s + *plural : withArticle;
    }
    if (present(word, "comparativ") && present(word, "superlativ"))
        return line + u", "_s + textOf(word, "comparativ") + u", "_s + textOf(word, "superlativ");
    return line;
}

} // namespace qv
