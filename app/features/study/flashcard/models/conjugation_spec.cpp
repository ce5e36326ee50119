/*
 * Turns a word's JSON record into the rows of one conjugation table. The card type gives the key
 * of the list to read and, together with the language, a layout; the layout fixes the pronoun
 * labels, the list item each label takes and the way an item splits into alternative answers. A
 * missing list, a non-string item or a list too short for the layout gives the empty list, so a
 * table is either complete or absent. Apart from constant tables nothing is kept between calls.
 */
#include "features/study/flashcard/models/conjugation_spec.h"

#include <QRegularExpression>

#include <array>
#include <span>

namespace qv {

namespace {

// Only germanTense finds its items by the pronoun they start with; the other layouts rely on the
// order of the list.
enum class Layout {
    germanTense,
    egyptian,
    germanFrenchImperative,
    arabicImperative,
    arabicDual,
    arabicFemininePlural,
    standardArabic,
    french,
    spanish,
};

// The blanks around the slash matter: "a/b" becomes two answers under slashTrimmed, but stays the
// single answer "a/b" under the other two.
enum class Split {
    slashTrimmed, // "/" with every piece trimmed
    orElseSlash,  // " or " when the item holds it, else " / "
    slash,        // " / "
};

const QString arabic = QStringLiteral("Arabic");
const QString egyptianRegister = QStringLiteral("المصري");
const QString standardRegister = QStringLiteral("الفصحى");

// These types also occur on Arabic cards, where layoutFor() gives them the egyptian layout
// instead.
bool isGermanTense(const QString& type)
{
    return type == QLatin1String("presentTenseConjugation") || type == QLatin1String("pastTenseConjugation")
        || type == QLatin1String("konjunktivI") || type == QLatin1String("konjunktivII");
}

// The tests run from the special to the general and their order counts:
// "presentTenseDualIndicativeConjugation" has to meet the Dual test before the plain Arabic one,
// or it would get the eight rows of standardArabic. A type that nothing matches is not refused but
// falls through to spanish.
Layout layoutFor(const QString& type, const QString& language)
{
    if (isGermanTense(type))
        return language == arabic ? Layout::egyptian : Layout::germanTense;
    if (type == QLatin1String("imperativ") && language != arabic)
        return Layout::germanFrenchImperative;
    // An "imperativ" that gets this far is Arabic, since the test above took the other languages.
    // "imperativeConjugation" comes here whatever the language is.
    if (type == QLatin1String("imperativ") || type == QLatin1String("imperativeConjugation"))
        return Layout::arabicImperative;
    if (type.contains(QLatin1String("Dual")))
        return Layout::arabicDual;
    if (type.contains(QLatin1String("FemininePlural")))
        return Layout::arabicFemininePlural;
    if (language == arabic)
        return Layout::standardArabic;
    // "konjunktsujonctifPasseivII" is compared whole because it starts with none of the three
    // prefixes; without that test it would get the Spanish pronouns.
    if (type.startsWith(QLatin1String("indicatif")) || type.startsWith(QLatin1String("sujonctif"))
        || type.startsWith(QLatin1String("conditionnel")) || type == QLatin1String("konjunktsujonctifPasseivII"))
        return Layout::french;
    return Layout::spanish;
}

// The list under `key` when every item is a string.
std::optional<QStringList> forms(const Json& word, const QString& key)
{
    const Json* list = jsonMember(word, toStd(key));
    if (!list || !list->is_array())
        return std::nullopt;
    QStringList result;
    result.reserve(qsizetype(list->size()));
    for (const Json& item : *list) {
        // One bad item rejects the whole list: leaving it out would move the later items forward
        // and put their forms beside the wrong pronouns. An empty array passes here and is turned
        // down by the layouts.
        if (!item.is_string())
            return std::nullopt;
        result.append(jsonString(item));
    }
    return result;
}

// Removes one occurrence at most; a text without `part` comes back unchanged.
QString withoutFirst(QString text, QLatin1String part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
    return text;
}

// split() keeps empty pieces, so even an empty item gives one answer, the empty string.
// ConjugationRow::accepts() refuses an empty answer, so such a piece can't be matched.
QStringList splitAnswers(const QString& item, Split split)
{
    switch (split) {
    case Split::slashTrimmed: {
        QStringList pieces = item.split(QLatin1Char('/'));
        for (QString& piece : pieces)
            piece = piece.trimmed();
        return pieces;
    }
    // Only one separator is used for an item: "a or b / c" gives "a" and "b / c".
    case Split::orElseSlash:
        if (item.contains(QLatin1String(" or ")))
            return item.split(QLatin1String(" or "));
        return item.split(QLatin1String(" / "));
    case Split::slash:
        return item.split(QLatin1String(" / "));
    }
    return {};
}

// Rows that take the list item at a fixed position each; empty when a position is out of range.
QList<ConjugationRow> positional(const QStringList& list, std::span<const QString> labels, std::span<const int> positions,
                                 Split split, const QString& word, bool apostropheLoose)
{
    // All positions are checked before a row is built, so list.at() below stays in range and no
    // partial table comes out. Items at other positions are ignored. `positions` needs at least as
    // many entries as `labels`, because the loop uses one index for both.
    for (const int position : positions) {
        if (position >= list.size())
            return {};
    }
    QList<ConjugationRow> rows;
    rows.reserve(qsizetype(labels.size()));
    for (std::size_t i = 0; i < labels.size(); ++i)
        rows.append(ConjugationRow(labels[i], word, splitAnswers(list.at(positions[i]), split), apostropheLoose));
    return rows;
}

// Files every item under its pronoun first and then builds the rows in label order, so the order
// of the list doesn't matter: "ich gehe / geh" stores "gehe" and "geh" under "ich". When a pronoun
// comes twice the later item wins, because insert() replaces the earlier one.
QList<ConjugationRow> germanTense(const QStringList& list, const QString& type, const QString& headword)
{
    static const std::array<QString, 6> labels{QStringLiteral("ich"), QStringLiteral("du"), QStringLiteral("er/sie/es"),
                                               QStringLiteral("wir"), QStringLiteral("ihr"), QStringLiteral("sie/Sie")};
    QHash<QString, QStringList> byPronoun;
    for (const QString& item : list) {
        const qsizetype blank = item.indexOf(QLatin1Char(' '));
        // Without a blank, or with one at the very start, there is no pronoun to file the forms
        // under, and the whole table is given up.
        if (blank <= 0)
            return {};
        byPronoun.insert(item.left(blank), item.mid(blank + 1).split(QLatin1String(" / ")));
    }
    // The headword stands beside the fields of the present tense only; the other tenses get an
    // empty word.
    const QString word = type == QLatin1String("presentTenseConjugation") ? headword : QString();
    QList<ConjugationRow> rows;
    for (const QString& label : labels) {
        const auto it = byPronoun.constFind(label);
        // The pronoun must equal the label exactly, so an item starting with "er" does not fill
        // the row "er/sie/es". One missing pronoun empties the table, while surplus pronouns are
        // ignored.
        if (it == byPronoun.cend())
            return {};
        rows.append(ConjugationRow(label, word, *it, false));
    }
    return rows;
}

// Cuts every item down to its verb form and then shares the forms out from both ends of the list:
// the last two belong to the second and third rows, the leading ones are alternatives for the
// first row.
QList<ConjugationRow> germanFrenchImperative(const QStringList& list, const QString& language, const Json& wordRecord,
                                             const QString& headword)
{
    if (list.size() < 3)
        return {};
    // A missing flag or one that is not a boolean counts as not separable. The type is tested
    // before get<bool>(), which throws on a value of another type.
    const Json* separableFlag = jsonMember(wordRecord, "isSeparable");
    const bool separable = separableFlag && separableFlag->is_boolean() && separableFlag->get<bool>();

    QStringList imperatives;
    for (const QString& item : list) {
        const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            return {};
        // Keeping just the first word drops a pronoun behind it, so "gehen Sie" becomes "gehen".
        QString form = words.first();
        if (separable) {
            // "steigen Sie aus": the particle follows the pronoun.
            const qsizetype particle = words.size() >= 2 && words.at(1) == QLatin1String("Sie") ? 2 : 1;
            // In "steig aus" the particle is word 1, in "steigen Sie aus" word 2, giving "steig
            // aus" and "steigen aus". An item that ends before its particle empties the whole
            // table.
            if (particle >= words.size())
                return {};
            form += QLatin1Char(' ') + words.at(particle);
        }
        imperatives.append(form);
    }

    const qsizetype n = imperatives.size();
    const bool french = language == QLatin1String("French");
    // With three items the first row accepts one form, with four it accepts two and with five it
    // accepts three. In the last case items 0 to 2 belong to "du" or "tu", item 3 to "ihr" or
    // "nous" and item 4 to "Sie" or "vous".
    const qsizetype firstCount = n == 4 ? 2 : n == 5 ? 3 : 1;
    return {
        ConjugationRow(french ? QStringLiteral("tu") : QStringLiteral("du"), headword, imperatives.first(firstCount), false),
        ConjugationRow(french ? QStringLiteral("nous") : QStringLiteral("ihr"), headword, {imperatives.at(n - 2)}, false),
        ConjugationRow(french ? QStringLiteral("vous") : QStringLiteral("Sie"), headword, {imperatives.at(n - 1)}, false),
    };
}

} // namespace

// The keys are also the set that supports() tests, so adding a type here makes it a conjugation
// card at once. It then needs a fitting branch in layoutFor(), or it is laid out as Spanish.
// Labels are not unique, for example "命令式", so a label can't be mapped back to its type.
const QHash<QString, QString>& ConjugationSpec::labels()
{
    // Built on the first call and kept until the program ends, which keeps the returned reference
    // valid for callers.
    static const QHash<QString, QString> table{
        {QStringLiteral("presentTenseIndicativeConjugation"), QStringLiteral("现在时主格")},
        {QStringLiteral("pastTenseIndicativeConjugation"), QStringLiteral("过去时")},
        {QStringLiteral("presentTenseSubjunctiveConjugation"), QStringLiteral("现在时宾格")},
        {QStringLiteral("presentTenseJussiveConjugation"), QStringLiteral("现在时切格")},
        {QStringLiteral("presentTenseFemininePluralIndicativeConjugation"), QStringLiteral("现在时阴性复数主格")},
        {QStringLiteral("pastTenseFemininePluralIndicativeConjugation"), QStringLiteral("过去时阴性复数")},
        {QStringLiteral("presentTenseFemininePluralSubjunctiveConjugation"), QStringLiteral("现在时阴性复数宾格")},
        {QStringLiteral("presentTenseFemininePluralJussiveConjugation"), QStringLiteral("现在时阴性复数属格")},
        {QStringLiteral("presentTenseDualIndicativeConjugation"), QStringLiteral("现在时双数主格")},
        {QStringLiteral("pastTenseDualIndicativeConjugation"), QStringLiteral("过去时双数")},
        {QStringLiteral("presentTenseDualSubjunctiveConjugation"), QStringLiteral("现在时双数宾格")},
        {QStringLiteral("presentTenseDualJussiveConjugation"), QStringLiteral("现在时双数属格")},
        {QStringLiteral("indicatifPresent"), QStringLiteral("直陈式现在时")},
        {QStringLiteral("indicatifImparfait"), QStringLiteral("直陈式未完成过去时")},
        {QStringLiteral("indicatifPasseSimple"), QStringLiteral("直陈式简单过去时")},
        {QStringLiteral("indicatifFuturSimple"), QStringLiteral("直陈式简单将来时")},
        {QStringLiteral("indicatifPasseCompose"), QStringLiteral("直陈式复合过去式")},
        {QStringLiteral("indicatifPlusQueParfait"), QStringLiteral("直陈式愈过去时")},
        {QStringLiteral("indicatifPasseAnterieur"), QStringLiteral("直陈式先过去时")},
        {QStringLiteral("indicatifFuturAnterieur"), QStringLiteral("直陈式现将来时")},
        {QStringLiteral("sujonctifPresent"), QStringLiteral("虚拟式现在时")},
        {QStringLiteral("sujonctifPasse"), QStringLiteral("虚拟式过去时")},
        {QStringLiteral("sujonctifImparfait"), QStringLiteral("虚拟式未完成过去时")},
        {QStringLiteral("sujonctifPlusQueParfait"), QStringLiteral("虚拟式愈过去时")},
        {QStringLiteral("conditionnelPresent"), QStringLiteral("条件式现在时")},
        {QStringLiteral("conditionnelPasse"), QStringLiteral("条件式过去时")},
        {QStringLiteral("indicativoPresente"), QStringLiteral("陈述式现在时")},
        {QStringLiteral("indicativoImperfecto"), QStringLiteral("陈述式过去未完成时")},
        {QStringLiteral("indicativoIndefinido"), QStringLiteral("陈述式简单过去时")},
        {QStringLiteral("indicativoFuturo"), QStringLiteral("陈述式将来未完成时")},
        {QStringLiteral("indicativoCondicional"), QStringLiteral("条件式简单时态")},
        {QStringLiteral("indicativoCondicionalCompuesto"), QStringLiteral("条件式复合时态")},
        {QStringLiteral("indicativoPerfecto"), QStringLiteral("陈述式现在完成时")},
        {QStringLiteral("indicativoPluscuamperfecto"), QStringLiteral("陈述式过去完成时")},
        {QStringLiteral("indicativoPreteritoAnterior"), QStringLiteral("陈述式近逾过去时")},
        {QStringLiteral("indicativoFuturoPerfecto"), QStringLiteral("陈述式将来完成时")},
        {QStringLiteral("subjuntivoPresente"), QStringLiteral("虚拟式现在时")},
        {QStringLiteral("subjuntivoImperfecto"), QStringLiteral("虚拟式过去未完成时")},
        {QStringLiteral("subjuntivoFuturo"), QStringLiteral("虚拟式将来未完成时")},
        {QStringLiteral("subjuntivoPerfecto"), QStringLiteral("虚拟式现在完成时")},
        {QStringLiteral("subjuntivoPluscuamperfecto"), QStringLiteral("虚拟式过去完成时")},
        {QStringLiteral("subjuntivoFuturoPerfecto"), QStringLiteral("虚拟式将来完成时")},
        {QStringLiteral("imperativoAfirmativo"), QStringLiteral("命令式")},
        {QStringLiteral("imperativoNegativo"), QStringLiteral("否定命令式")},
        {QStringLiteral("presentTenseConjugation"), QStringLiteral("一般现在时（Präsens）")},
        {QStringLiteral("pastTenseConjugation"), QStringLiteral("一般过去时（Präteritum）")},
        {QStringLiteral("konjunktivI"), QStringLiteral("第一虚拟式（Konjunktiv I）")},
        {QStringLiteral("konjunktivII"), QStringLiteral("第二虚拟式（Konjunktiv II）")},
        {QStringLiteral("imperativ"), QStringLiteral("命令式")},
        {QStringLiteral("imperativeConjugation"), QStringLiteral("命令式")},
        {QStringLiteral("konjunktsujonctifPasseivII"), QStringLiteral("虚拟式过去时")},
    };
    return table;
}

bool ConjugationSpec::supports(const std::optional<QString>& cardType)
{
    // A missing type is simply not supported; the optional is tested before it is read.
    return cardType && labels().contains(*cardType);
}

QList<ConjugationRow> ConjugationSpec::rows(const QString& cardType, const QString& language, const Json& word)
{
    // Dual and feminine-plural cards read the list of their base tense.
    const QString key = withoutFirst(withoutFirst(cardType, QLatin1String("Dual")), QLatin1String("FemininePlural"));
    // "pastTenseDualIndicativeConjugation", for example, reads "pastTenseIndicativeConjugation".
    // The layout below is still chosen by the full card type, which is what picks the dual items
    // out of the shared list.
    const auto list = forms(word, key);
    if (!list)
        return {};
    // A missing headword does not stop the table; the rows then carry an empty word.
    const QString headword = jsonOptionalString(word, "word").value_or(QString());

    switch (layoutFor(cardType, language)) {
    case Layout::germanTense:
        return germanTense(*list, cardType, headword);
    case Layout::germanFrenchImperative:
        return germanFrenchImperative(*list, language, word, headword);
    case Layout::egyptian: {
        static const std::array<QString, 8> labels{QStringLiteral("أنا"), QStringLiteral("انت"), QStringLiteral("انتي"), QStringLiteral("هوّ"), QStringLiteral("هيّ"), QStringLiteral("احنا"), QStringLiteral("انتو"), QStringLiteral("همّ")};
        // Entry i is the list index for label i, because the list is ordered differently from the
        // table: the sixth row, "احنا", takes item 1. The highest index is 7, so the list needs
        // eight items.
        static constexpr std::array positions{0, 2, 3, 5, 6, 1, 4, 7};
        // Shows the part of the headword before its first Arabic comma and blank. Without one
        // indexOf() gives -1, and left() with a negative length returns the whole headword.
        const QString shown = headword.left(headword.indexOf(QStringLiteral("، ")));
        return positional(*list, labels, positions, Split::orElseSlash, shown, false);
    }
    case Layout::arabicImperative: {
        static const std::array<QString, 3> egyptianLabels{QStringLiteral("انتَ"), QStringLiteral("انتِي"), QStringLiteral("انتو")};
        static const std::array<QString, 3> standardLabels{QStringLiteral("أنتَ"), QStringLiteral("أنتِ"), QStringLiteral("أنتم")};
        const auto reg = jsonOptionalString(word, "register");
        // The third row takes item 8 or item 4, so the list needs at least nine items in the first
        // case and five in the second.
        const int plural = cardType == QLatin1String("imperativeConjugation") || reg == standardRegister ? 8 : 4;
        const std::array positions{0, 1, plural};
        // Any register but the Egyptian one, a missing one included, gets the standard labels.
        return positional(*list, reg == egyptianRegister ? egyptianLabels : standardLabels, positions, Split::slash,
                          QString(), false);
    }
    case Layout::arabicDual: {
        static const std::array<QString, 4> labels{QStringLiteral("أنتما"), QStringLiteral("أنتما مؤنث"), QStringLiteral("هما"), QStringLiteral("هما مؤنث")};
        // These indexes point into the same list that standardArabic reads for the base tense, at
        // items that layout leaves out. The list needs at least twelve items.
        static constexpr std::array positions{4, 5, 10, 11};
        return positional(*list, labels, positions, Split::slashTrimmed, QString(), false);
    }
    case Layout::arabicFemininePlural: {
        static const std::array<QString, 2> labels{QStringLiteral("أَنْتُنَّ"), QStringLiteral("هُنَّ")};
        // Index 13 makes this the layout with the longest list: fourteen items at least.
        static constexpr std::array positions{7, 13};
        return positional(*list, labels, positions, Split::slashTrimmed, QString(), false);
    }
    case Layout::standardArabic: {
        static const std::array<QString, 8> labels{QStringLiteral("أنا"), QStringLiteral("أنتَ"), QStringLiteral("أنتِ"), QStringLiteral("هو"), QStringLiteral("هي"), QStringLiteral("نحن"), QStringLiteral("أنتم"), QStringLiteral("هم")};
        // Together with the dual and feminine-plural positions above, these cover the indexes 0 to
        // 13 once each. A change to one of the three sets has to keep them apart, or two tables
        // would show the same form.
        static constexpr std::array positions{0, 2, 3, 8, 9, 1, 6, 12};
        return positional(*list, labels, positions, Split::slash, QString(), false);
    }
    case Layout::french: {
        static const std::array<QString, 6> labels{QStringLiteral("je"), QStringLiteral("tu"), QStringLiteral("il/elle"),
                                                   QStringLiteral("nous"), QStringLiteral("vous"),
                                                   QStringLiteral("ils/elles")};
        static constexpr std::array positions{0, 1, 2, 3, 4, 5};
        // The final `true` lets accepts() take a typed "j’ai" for a listed "j'ai".
        return positional(*list, labels, positions, Split::orElseSlash, headword, true);
    }
    case Layout::spanish: {
        static const std::array<QString, 6> labels{QStringLiteral("yo"), QStringLiteral("tú"),
                                                   QStringLiteral("él/ella/usted"), QStringLiteral("nosotros/nosotras"),
                                                   QStringLiteral("vosotros/vosotras"),
                                                   QStringLiteral("ellos/ellas/ustedes")};
        static constexpr std::array positions{0, 1, 2, 3, 4, 5};
        // The imperative has no first person singular.
        const std::size_t skip = cardType.startsWith(QLatin1String("imperativo")) ? 1 : 0;
        // For the imperative the labels lose their first entry but the positions lose their last,
        // since that list starts with the form for "tú": item 0 goes to "tú" and item 4 to
        // "ellos/ellas/ustedes". The other types need six items.
        return positional(*list, std::span(labels).subspan(skip), std::span(positions).first(labels.size() - skip),
                          Split::orElseSlash, headword, true);
    }
    }
    return {};
}

} // namespace qv
