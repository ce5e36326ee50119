/*
 * Turns a word's JSON record into the texts and lists that describe it: heading, kind line,
 * conjugation rows, extra forms, root words and meanings. Nearly everything reads through value(),
 * which flattens a string or a list to one text and gives an empty one for missing data; the
 * builders then leave out the empty parts. The functions keep no state between calls beyond
 * constant tables and patterns, so they can be called in any order.
 */
#include "features/study/card_dialogs/models/word_details.h"

#include <QRegularExpression>
#include <QStringList>

namespace qv::word_details {

namespace {

// Unlike value(), this does no trimming or joining of its own, and the comparisons with names such
// as "noun" are exact.
QString textAt(const Json& word, std::string_view key)
{
    return jsonOptionalString(word, key).value_or(QString());
}

// A list holding nothing but blank strings counts as absent, because value() drops those entries.
bool has(const Json& word, std::string_view key)
{
    return !value(word, key).isEmpty();
}

// Picks one form to stand for a whole tense. The third entry, the er/sie/es place, is preferred,
// then the first; data that is not a list goes through value() unchanged by the pronoun option.
QString listForm(const Json& word, std::string_view key, bool dropPronoun)
{
    const Json* list = jsonMember(word, key);
    if (!list || !list->is_array())
        return value(word, key);
    const Json* item = nullptr;
    // A missing, blank or non-string third entry falls back to the first: ["gehe", "gehst"] gives
    // "gehe".
    if (list->size() > 2 && (*list)[2].is_string() && !fromStd((*list)[2].get<std::string>()).trimmed().isEmpty())
        item = &(*list)[2];
    else if (!list->empty())
        item = &(*list)[0];
    // Covers an empty list and a first entry that is not a string.
    if (!item || !item->is_string())
        return QString();
    QString form = fromStd(item->get<std::string>()).trimmed();
    if (dropPronoun) {
        // Anchored at the start, so a pronoun later in the text stays. The trim above must come
        // first, or leading spaces would stop the match.
        static const QRegularExpression pronoun(QStringLiteral("\\Aer/sie/es\\s+"));
        form.remove(pronoun);
    }
    return form;
}

} // namespace

// A string comes back trimmed. In a list, blank and non-string entries are left out and the others
// joined as they are: ["Häuser", "", 5, "Haus"] gives "Häuser / Haus". Numbers, booleans and
// objects give an empty text.
QString value(const Json& word, std::string_view key)
{
    const Json* v = jsonMember(word, key);
    if (!v)
        return QString();
    if (v->is_string())
        return fromStd(v->get<std::string>()).trimmed();
    if (v->is_array()) {
        QStringList items;
        for (const Json& item : *v) {
            if (item.is_string() && !fromStd(item.get<std::string>()).trimmed().isEmpty())
                items.append(fromStd(item.get<std::string>()));
        }
        return items.join(QStringLiteral(" / "));
    }
    return QString();
}

// Drops the pronoun: "er/sie/es geht" becomes "geht".
QString representativeForm(const Json& word, std::string_view key)
{
    return listForm(word, key, true);
}

// Keeps the pronoun: "er/sie/es geht" stays whole.
QString detailRepresentativeForm(const Json& word, std::string_view key)
{
    return listForm(word, key, false);
}

// Looks at entry 0, while the representative form prefers entry 2. A list with a blank first entry
// therefore counts as having no form, even if its third is filled.
bool detailHasFirstForm(const Json& word, std::string_view key)
{
    const Json* list = jsonMember(word, key);
    if (list && list->is_array())
        return !list->empty() && (*list)[0].is_string() && !fromStd((*list)[0].get<std::string>()).trimmed().isEmpty();
    return has(word, key);
}

// Needs both the participle and the auxiliary. "haben/sein" with "gefahren" gives "hat / ist
// gefahren"; an auxiliary other than these two is kept as written.
QString germanPerfect(const Json& word)
{
    const QString participle = value(word, "pastParticiple");
    const QString auxiliary = value(word, "auxiliaryVerb");
    if (participle.isEmpty() || auxiliary.isEmpty())
        return QString();
    QStringList parts;
    // A list of auxiliaries arrives joined with " / ", so trimming each part makes it equal to the
    // "haben/sein" spelling.
    for (const QString& part : auxiliary.split(QLatin1Char('/'))) {
        const QString verb = part.trimmed();
        parts.append(verb == QLatin1String("haben") ? QStringLiteral("hat")
                     : verb == QLatin1String("sein") ? QStringLiteral("ist")
                                                      : verb);
    }
    return parts.join(QStringLiteral(" / ")) + QLatin1Char(' ') + participle;
}

// Nouns are settled first, by language; then come graded words, then English verbs. Whatever fits
// none of these, or lacks the needed forms, shows the bare headword.
QString heading(const Json& word)
{
    const QString headword = textAt(word, "word");
    const QString language = textAt(word, "language");
    const QString plural = value(word, "plural");
    const QString feminine = value(word, "feminine");
    if (textAt(word, "partOfSpeech") == QLatin1String("noun")) {
        // Arabic puts the feminine after an Arabic comma and the plural after its own mark, ج.;
        // each is added independently of the other.
        if (language == QLatin1String("Arabic")) {
            QString text = headword;
            if (!feminine.isEmpty())
                text += QStringLiteral("، ") + feminine;
            if (!plural.isEmpty())
                text += QStringLiteral(" ج. ") + plural;
            return text;
        }
        // Both languages share the plural suffix, but English gets no article: "child, children"
        // beside "das Haus, Häuser".
        if (language == QLatin1String("German") || language == QLatin1String("English")) {
            QStringList articles;
            if (language == QLatin1String("German")) {
                for (const QString& gender : textAt(word, "gender").split(QLatin1Char('/'))) {
                    // A gender without a known article adds nothing; "masculine/neuter" gives "der
                    // / das" before the headword.
                    if (const auto article = headingArticle(gender); article && !article->isEmpty())
                        articles.append(*article);
                }
            }
            QString text = articles.join(QStringLiteral(" / "));
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += headword;
            if (!plural.isEmpty())
                text += QStringLiteral(", ") + plural;
            return text;
        }
        return headword;
    }
    static const QStringList graded = {QStringLiteral("German"), QStringLiteral("English"), QStringLiteral("French"),
                                       QStringLiteral("Spanish")};
    // Both degrees must be filled, as in "good, better, best". The part of speech is not asked
    // here, so this wins over the verb rule below.
    if (graded.contains(language) && has(word, "comparativ") && has(word, "superlativ"))
        return headword + QStringLiteral(", ") + value(word, "comparativ") + QStringLiteral(", ")
            + value(word, "superlativ");
    // The third person present must exist for the forms to appear, though it is not shown itself.
    // "go" with "went" and "gone" gives "go, went, gone"; without the participle it ends at
    // "went".
    if (language == QLatin1String("English") && textAt(word, "partOfSpeech") == QLatin1String("verb")
        && has(word, "pastTense") && has(word, "thirdPersonPresentTense")) {
        QStringList parts = {headword, value(word, "pastTense")};
        if (has(word, "pastParticiple"))
            parts.append(value(word, "pastParticiple"));
        return parts.join(QStringLiteral(", "));
    }
    return headword;
}

// The rows follow the order of the add calls below. Words that are not verbs, verbs with both
// degrees filled and other languages get an empty list.
QList<SummaryRow> conjugationSummary(const Json& word)
{
    QList<SummaryRow> rows;
    if (textAt(word, "partOfSpeech") != QLatin1String("verb") || (has(word, "comparativ") && has(word, "superlativ")))
        return rows;
    const QString language = textAt(word, "language");
    const QString headword = textAt(word, "word");
    // Skips empty forms, so a returned row always has text beside its label.
    auto add = [&rows](const char* label, const QString& form) {
        if (!form.isEmpty())
            rows.append({QString::fromUtf8(label), form});
    };
    // German rows stand or fall one by one; for French and Spanish a missing first present form
    // removes the whole summary.
    if (language == QLatin1String("German")) {
        add("Indikativ Präsens:", representativeForm(word, "presentTenseConjugation"));
        add("Indikativ Perfekt:", germanPerfect(word));
        add("Indikativ Präteritum:", representativeForm(word, "pastTenseConjugation"));
        add("Konjunktiv II:", representativeForm(word, "konjunktivII"));
    } else if (language == QLatin1String("French")) {
        // Reflexive verbs such as "se laver" or "s'appeler" get no rows. Both the straight and the
        // typographic apostrophe are recognised.
        const bool reflexive = headword.startsWith(QLatin1String("se ")) || headword.startsWith(QLatin1String("s'"))
            || headword.startsWith(QStringLiteral("s’"));
        if (!reflexive && detailHasFirstForm(word, "indicatifPresent")) {
            add("Indicatif Present:", detailRepresentativeForm(word, "indicatifPresent"));
            add("Indicatif Passé Composé:", detailRepresentativeForm(word, "indicatifPasseCompose"));
            add("Indicatif Passé Simple:", detailRepresentativeForm(word, "indicatifPasseSimple"));
            add("Indicatif Imparfait:", detailRepresentativeForm(word, "indicatifImparfait"));
            add("Indicatif Futur Simple:", detailRepresentativeForm(word, "indicatifFuturSimple"));
        }
    } else if (language == QLatin1String("Spanish") && detailHasFirstForm(word, "indicativoPresente")) {
        add("Indicativo Presente:", detailRepresentativeForm(word, "indicativoPresente"));
        add("Indicativo Perfecto:", detailRepresentativeForm(word, "indicativoPerfecto"));
        add("Indicativo Indefinido:", detailRepresentativeForm(word, "indicativoIndefinido"));
        add("Indicativo Imperfecto:", detailRepresentativeForm(word, "indicativoImperfecto"));
        add("Indicativo Futuro:", detailRepresentativeForm(word, "indicativoFuturo"));
    }
    return rows;
}

// No value means an unknown gender, which heading() skips. "ohne Artikel" is a known case and
// yields its bracketed note.
std::optional<QString> headingArticle(const QString& gender)
{
    if (gender == QLatin1String("masculine"))
        return QStringLiteral("der");
    if (gender == QLatin1String("feminine") || gender == QLatin1String("plural"))
        return QStringLiteral("die");
    if (gender == QLatin1String("neuter"))
        return QStringLiteral("das");
    if (gender == QLatin1String("ohne Artikel"))
        return QStringLiteral("(ohne Artikel)");
    return std::nullopt;
}

// "ohne Artikel" has no label here, so the kind line shows such a noun without a gender.
std::optional<QString> chineseGenderLabel(const QString& gender)
{
    if (gender == QLatin1String("masculine"))
        return QStringLiteral("阳性");
    if (gender == QLatin1String("feminine"))
        return QStringLiteral("阴性");
    if (gender == QLatin1String("neuter"))
        return QStringLiteral("中性");
    if (gender == QLatin1String("plural"))
        return QStringLiteral("复数");
    return std::nullopt;
}

// The match is exact and an unlisted name is returned unchanged, so the result is empty just for
// empty input.
QString chinesePartOfSpeech(const QString& partOfSpeech)
{
    static const std::pair<const char*, const char*> labels[] = {
        {"noun", "名词"},       {"verb", "动词"},         {"adjective", "形容词"}, {"adverb", "副词"},
        {"prefix", "前缀"},     {"suffix", "后缀"},       {"pronoun", "代词"},     {"preposition", "介词"},
        {"article", "冠词"},    {"particle", "小品词"},   {"numeral", "数词"},     {"conjunction", "连词"},
        {"interjection", "感叹词"}, {"phrase", "短语"},   {"sentence", "句子"},    {"letter", "字母"},
        {"abbreviation", "缩写"},
    };
    for (const auto& [key, label] : labels) {
        if (partOfSpeech == QLatin1String(key))
            return QString::fromUtf8(label);
    }
    return partOfSpeech;
}

// Genders go directly before the kind: a "masculine/feminine" noun gives "[阳性 / 阴性名词]" and a verb
// "[动词]". Without a part of speech there is no line, not even empty brackets.
QString chineseKindLine(const Json& word)
{
    const QString partOfSpeech = value(word, "partOfSpeech");
    if (partOfSpeech.isEmpty())
        return QString();
    QString genders;
    if (partOfSpeech == QLatin1String("noun")) {
        QStringList labels;
        for (const QString& gender : textAt(word, "gender").split(QLatin1Char('/'))) {
            if (const auto label = chineseGenderLabel(gender))
                labels.append(*label);
        }
        genders = labels.join(QStringLiteral(" / "));
    }
    return QLatin1Char('[') + genders + chinesePartOfSpeech(partOfSpeech) + QLatin1Char(']');
}

// The table fixes the order of the result; `chinese` changes the labels, not the forms chosen.
QList<Form> forms(const Json& word, bool chinese)
{
    static const std::tuple<const char*, const char*, const char*> keys[] = {
        {"feminine", "阴性形式", "Feminine form"},
        {"plural", "复数形式", "Plural form"},
        {"pluralFeminine", "阴性复数形式", "Feminine plural form"},
    };
    QList<Form> result;
    for (const auto& [key, chineseLabel, englishLabel] : keys) {
        const QString form = value(word, key);
        if (!form.isEmpty())
            result.append({QString::fromUtf8(chinese ? chineseLabel : englishLabel), form});
    }
    return result;
}

QList<RootWord> rootWords(const Json& word, bool chinese)
{
    QList<RootWord> result;
    const Json* roots = jsonMember(word, "rootWords");
    if (!roots || !roots->is_array())
        return result;
    for (const Json& root : *roots) {
        const auto id = jsonOptionalString(root, "_id");
        const auto text = jsonOptionalString(root, "word");
        // A root needs both its id and its text; an entry lacking either is passed over and the
        // rest are still listed.
        if (!root.is_object() || !id || !text)
            continue;
        QString label = *text;
        const auto partOfSpeech = jsonOptionalString(root, "partOfSpeech");
        // The kind is added in the Chinese interface alone: "gehen" becomes "gehen（动词）".
        if (chinese && partOfSpeech && !partOfSpeech->isEmpty())
            label += QStringLiteral("（") + chinesePartOfSpeech(*partOfSpeech) + QStringLiteral("）");
        result.append({*id, label});
    }
    return result;
}

QList<Meaning> meanings(const Json& word, std::string_view key)
{
    QList<Meaning> result;
    const Json* list = jsonMember(word, key);
    if (!list || !list->is_array())
        return result;
    for (int i = 0; i < int(list->size()); ++i) {
        const Json& item = (*list)[std::size_t(i)];
        // The index is the entry's place in the source list, not in the result: ["a", "", "c"]
        // gives 0 with "a" and 2 with "c". Renumbering would break the link to the stored list.
        if (item.is_string() && !fromStd(item.get<std::string>()).trimmed().isEmpty())
            result.append({i, fromStd(item.get<std::string>())});
    }
    return result;
}

// Members of `entry` win over those of `shown`: {"a":1,"b":2} with {"b":3,"c":4} gives
// {"a":1,"b":3,"c":4}. The merge is one level deep, so a nested object is replaced whole, and a
// null in `entry` also overwrites.
Json merged(const Json& shown, const Json& entry)
{
    Json result = shown.is_object() ? shown : Json::object();
    // `entry` has to be an object or empty, since key() has no meaning for the elements of a list.
    for (auto it = entry.begin(); it != entry.end(); ++it)
        result[it.key()] = it.value();
    return result;
}

bool isWordPageId(const QString& id)
{
    // Exactly 24 hexadecimal digits in either case. Unlike $, \z also refuses a newline at the
    // end.
    static const QRegularExpression pattern(QStringLiteral("\\A[a-fA-F0-9]{24}\\z"));
    return pattern.match(id).hasMatch();
}

} // namespace word_details
