/*
 * Checks how a stored word record becomes a conjugation quiz table and how a typed answer is
 * judged against one row of it. The table cases travel as JSON bytes from rows_data to rows, which
 * parses them again, passes them to ConjugationSpec::rows and compares the result as flat text
 * lines. The accepts pair builds a single ConjugationRow directly, so answer matching is tested
 * apart from parsing, and supports checks the catalogue of tense types.
 */
#include "features/study/flashcard/models/conjugation_spec.h"

#include <QtTest>

using namespace qv;

namespace {

// One line per row: "label [word] answer|answer", with "*" when the row is apostrophe-loose.
QStringList summary(const QList<ConjugationRow>& rows)
{
    // An empty word still prints its brackets, as in "ich [] war", so a row that hides its word
    // differs from one that shows it.
    QStringList lines;
    for (const ConjugationRow& row : rows) {
        lines.append(row.label() + QStringLiteral(" [") + row.word() + QStringLiteral("] ")
                     + row.answers().join(QLatin1Char('|')) + (row.apostropheLoose() ? QStringLiteral(" *") : QString()));
    }
    return lines;
}

// The present tense of كتب in the service's order: أنا نحن أنتَ أنتِ أنتما أنتما(f) أنتم أنتن هو هي هما هما(f) هم هن.
const char* const arabicPresent = R"(["أكتب", "نكتب", "تكتب", "تكتبين", "تكتبان", "تكتبان", "تكتبون",
    "تكتبن", "يكتب", "تكتب", "يكتبان", "تكتبان", "يكتبون", "يكتبن"])";

// Joins raw text into JSON without escaping: list must already be a JSON array and extra, if
// given, must begin with a comma. For example, key "imperativ", list ["geh"] and headword "gehen"
// give {"word": "gehen", "imperativ": ["geh"]}. The leading QByteArray is what makes the plus
// signs concatenate instead of adding pointers.
Json word(const char* key, const char* list, const char* headword, const char* extra = "")
{
    return parseJson(QByteArray("{\"word\": \"") + headword + "\", \"" + key + "\": " + list + extra + "}");
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot with the suffix _data first to fill the
// table for its namesake. The two names must stay paired.
class ConjugationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An expected value of {} means that no table is produced at all. Several cases use it to show
    // that one bad item discards the whole list rather than a single row.
    void rows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("wordJson");
        QTest::addColumn<QStringList>("expected");

        // Streams values in the order the columns were declared, and the types must match them
        // exactly. The record is stored as bytes because QByteArray is a type Qt can already hold
        // in a test table.
        auto add = [](const char* name, const char* type, const char* language, const Json& record,
                      const QStringList& expected) {
            QTest::newRow(name) << QString::fromUtf8(type) << QString::fromUtf8(language) << dumpJson(record)
                                << expected;
        };
        auto lines = [](std::initializer_list<const char*> texts) {
            QStringList result;
            for (const char* text : texts)
                result.append(QString::fromUtf8(text));
            return result;
        };

        // The pronoun becomes the label before the rest is split at the slash, so "er/sie/es bäckt
        // / backt" keeps its slashed label and yields two answers.
        add("German present", "presentTenseConjugation", "German",
            word("presentTenseConjugation",
                 R"(["ich backe", "du bäckst / backst", "er/sie/es bäckt / backt", "wir backen", "ihr backt", "sie/Sie backen"])",
                 "backen"),
            lines({"ich [backen] backe", "du [backen] bäckst|backst", "er/sie/es [backen] bäckt|backt",
                   "wir [backen] backen", "ihr [backen] backt", "sie/Sie [backen] backen"}));
        // Seven items give six rows: "ihr wärt" takes over the place of "ihr wart".
        add("German past shows no word, a later pronoun replaces an earlier", "pastTenseConjugation", "German",
            word("pastTenseConjugation",
                 R"(["ich war", "du warst", "er/sie/es war", "wir waren", "ihr wart", "ihr wärt", "sie/Sie waren"])",
                 "sein"),
            lines({"ich [] war", "du [] warst", "er/sie/es [] war", "wir [] waren", "ihr [] wärt", "sie/Sie [] waren"}));
        // Five of the six pronouns are present, yet the result is empty.
        add("German present without ihr", "presentTenseConjugation", "German",
            word("presentTenseConjugation", R"(["ich gehe", "du gehst", "er/sie/es geht", "wir gehen", "sie/Sie gehen"])",
                 "gehen"),
            {});
        // The blank before "ich" keeps the pronoun from being recognised, so this list counts as
        // incomplete too.
        add("German item starting with a blank", "konjunktivII", "German",
            word("konjunktivII",
                 R"([" ich ginge", "du gingest", "er/sie/es ginge", "wir gingen", "ihr ginget", "sie/Sie gingen"])", "gehen"),
            {});

        // Without pronouns the position decides: the first two items are both du forms, then come
        // ihr and Sie. "gehen Sie" loses its pronoun in the answer.
        add("German imperative of four", "imperativ", "German",
            word("imperativ", R"(["geh", "gehe", "geht", "gehen Sie"])", "gehen"),
            lines({"du [gehen] geh|gehe", "ihr [gehen] geht", "Sie [gehen] gehen"}));
        // A fifth item means three du forms, not two.
        add("German imperative of five", "imperativ", "German",
            word("imperativ", R"(["lies", "lese", "les", "lest", "lesen Sie"])", "lesen"),
            lines({"du [lesen] lies|lese|les", "ihr [lesen] lest", "Sie [lesen] lesen"}));
        // With six items "seist" and "seiet" are left out. "seid" stands in both the third and
        // fifth place, so this case does not show which one is read.
        add("imperative of six: one du form", "imperativ", "German",
            word("imperativ", R"(["sei", "seist", "seid", "seiet", "seid", "seien Sie"])", "sein"),
            lines({"du [sein] sei", "ihr [sein] seid", "Sie [sein] seien"}));
        // Only the pronoun is removed from the middle of "stehen Sie auf", leaving "stehen auf".
        add("separable verb takes its particle", "imperativ", "German",
            word("imperativ", R"(["steh auf", "steht auf", "stehen Sie auf"])", "aufstehen", R"(, "isSeparable": true)"),
            lines({"du [aufstehen] steh auf", "ihr [aufstehen] steht auf", "Sie [aufstehen] stehen auf"}));
        // "steh" lacks the "auf" of its headword, and that alone empties the table.
        add("separable verb without particle", "imperativ", "German",
            word("imperativ", R"(["steh", "steht auf", "stehen Sie auf"])", "aufstehen", R"(, "isSeparable": true)"),
            {});
        add("imperative of two", "imperativ", "German", word("imperativ", R"(["geh", "geht"])", "gehen"), {});
        // The key is the same as in the German cases; the language selects the labels and the
        // meaning of each position.
        add("French imperative", "imperativ", "French",
            word("imperativ", R"(["parle", "parlons", "parlez"])", "parler"),
            lines({"tu [parler] parle", "nous [parler] parlons", "vous [parler] parlez"}));

        // French items are labelled by position and kept whole, so "nous appelons" retains its
        // "nous". These rows are apostrophe-loose, unlike the French imperative above.
        add("French present", "indicatifPresent", "French",
            word("indicatifPresent", R"(["m'appelle", "t'appelles", "s'appelle", "nous appelons", "vous appelez", "s'appellent"])",
                 "s'appeler"),
            lines({"je [s'appeler] m'appelle *", "tu [s'appeler] t'appelles *", "il/elle [s'appeler] s'appelle *",
                   "nous [s'appeler] nous appelons *", "vous [s'appeler] vous appelez *",
                   "ils/elles [s'appeler] s'appellent *"}));
        add("French type named like German", "konjunktsujonctifPasseivII", "French",
            word("konjunktsujonctifPasseivII",
                 R"(["aie eu", "aies eu", "ait eu", "ayons eu", "ayez eu", "aient eu"])", "avoir"),
            lines({"je [avoir] aie eu *", "tu [avoir] aies eu *", "il/elle [avoir] ait eu *", "nous [avoir] ayons eu *",
                   "vous [avoir] ayez eu *", "ils/elles [avoir] aient eu *"}));
        add("French list too short", "indicatifFuturSimple", "French",
            word("indicatifFuturSimple", R"(["serai", "seras", "sera", "serons", "serez"])", "être"), {});

        // Both " or " and " / " separate alternative answers.
        add("Spanish subjunctive with or and slash", "subjuntivoImperfecto", "Spanish",
            word("subjuntivoImperfecto",
                 R"(["hablara or hablase", "hablaras / hablases", "hablara", "habláramos", "hablarais", "hablaran"])",
                 "hablar"),
            lines({"yo [hablar] hablara|hablase *", "tú [hablar] hablaras|hablases *", "él/ella/usted [hablar] hablara *",
                   "nosotros/nosotras [hablar] habláramos *", "vosotros/vosotras [hablar] hablarais *",
                   "ellos/ellas/ustedes [hablar] hablaran *"}));
        // Five items are complete here, and the first belongs to tú.
        add("Spanish imperative has no yo", "imperativoAfirmativo", "Spanish",
            word("imperativoAfirmativo", R"(["habla", "hable", "hablemos", "hablad", "hablen"])", "hablar"),
            lines({"tú [hablar] habla *", "él/ella/usted [hablar] hable *", "nosotros/nosotras [hablar] hablemos *",
                   "vosotros/vosotras [hablar] hablad *", "ellos/ellas/ustedes [hablar] hablen *"}));

        // Eight of the fourteen forms are shown, in display order rather than list order: counting
        // from zero, items 0, 2, 3, 8, 9, 1, 6 and 12.
        add("standard Arabic", "presentTenseIndicativeConjugation", "Arabic",
            word("presentTenseIndicativeConjugation", arabicPresent, "كتب"),
            lines({"أنا [] أكتب", "أنتَ [] تكتب", "أنتِ [] تكتبين", "هو [] يكتب", "هي [] تكتب", "نحن [] نكتب",
                   "أنتم [] تكتبون", "هم [] يكتبون"}));
        // The record holds no list under the dual type's own name. Items 4, 5, 10 and 11 of the
        // base list are used, so twelve forms suffice, and uneven blanks around the slash are
        // dropped.
        add("Arabic dual reads its base tense", "presentTenseDualIndicativeConjugation", "Arabic",
            word("presentTenseIndicativeConjugation",
                 R"(["أكتب", "نكتب", "تكتب", "تكتبين", "تكتبان /تكتبانِ ", "تكتبان", "تكتبون", "تكتبن", "يكتب", "تكتب",
                     "يكتبان", "تكتبان"])",
                 "كتب"),
            lines({"أنتما [] تكتبان|تكتبانِ", "أنتما مؤنث [] تكتبان", "هما [] يكتبان", "هما مؤنث [] تكتبان"}));
        // One form fewer leaves no item 11 for the last dual row.
        add("Arabic dual of eleven forms", "presentTenseDualIndicativeConjugation", "Arabic",
            word("presentTenseIndicativeConjugation",
                 R"(["أكتب", "نكتب", "تكتب", "تكتبين", "تكتبان", "تكتبان", "تكتبون", "تكتبن", "يكتب", "تكتب", "يكتبان"])",
                 "كتب"),
            {});
        // Items 7 and 13 are used. QString comparison does not normalise, so swapping the two
        // marks in a label would fail the test even though it looks the same.
        add("Arabic feminine plural", "presentTenseFemininePluralIndicativeConjugation", "Arabic",
            word("presentTenseIndicativeConjugation", arabicPresent, "كتب"),
            // Written as code points: the labels keep shadda before fatha.
            lines({"\u0623\u064E\u0646\u0652\u062A\u064F\u0646\u0651\u064E [] تكتبن",
                   "\u0647\u064F\u0646\u0651\u064E [] يكتبن"}));
        // The two spellings expected for أنتم stand together only in the ninth item; the fifth
        // holds just one of them.
        add("Arabic imperative", "imperativeConjugation", "Arabic",
            word("imperativeConjugation",
                 R"(["اكتبْ", "اكتبي", "اكتبا", "اكتبا", "اكتبوا", "اكتبْنَ", "-", "-", "اكتبوا / اكتبُوا"])", "كتب"),
            lines({"أنتَ [] اكتبْ", "أنتِ [] اكتبي", "أنتم [] اكتبوا|اكتبُوا"}));
        // The register switches to other labels and to a five-item layout, where items 0, 1 and 4
        // count and the dashes are passed over.
        add("Egyptian imperative", "imperativ", "Arabic",
            word("imperativ", R"(["اكتب", "اكتبي", "-", "-", "اكتبوا"])", "كتب", R"(, "register": "المصري")"),
            lines({"انتَ [] اكتب", "انتِي [] اكتبي", "انتو [] اكتبوا"}));
        // The list has eight forms in its own order, so احنا comes from item 1 but is shown sixth.
        // The headword is cut at the Arabic comma, leaving كتب.
        add("Egyptian present", "presentTenseConjugation", "Arabic",
            word("presentTenseConjugation",
                 R"(["باكتب", "بنكتب", "بتكتب", "بتكتبي", "بتكتبوا", "بيكتب or بيكتبْ", "بتكتب", "بيكتبوا"])",
                 "كتب، يكتب", R"(, "register": "المصري")"),
            lines({"أنا [كتب] باكتب", "انت [كتب] بتكتب", "انتي [كتب] بتكتبي", "هوّ [كتب] بيكتب|بيكتبْ",
                   "هيّ [كتب] بتكتب", "احنا [كتب] بنكتب", "انتو [كتب] بتكتبوا", "همّ [كتب] بيكتبوا"}));

        // The list has the right length, but one item that is not a string voids it.
        add("a number among the forms", "indicativoPresente", "Spanish",
            word("indicativoPresente", R"(["soy", "eres", "es", 4, "sois", "son"])", "ser"), {});
        add("missing list", "indicativoPresente", "Spanish", Json::parse(R"({"word": "ser"})"), {});
    }

    void rows()
    {
        QFETCH(QString, type);
        QFETCH(QString, language);
        QFETCH(QByteArray, wordJson);
        QFETCH(QStringList, expected);
        // The lists are compared element by element, so the order of the rows is tested as well as
        // their content.
        QCOMPARE(summary(ConjugationSpec::rows(type, language, parseJson(wordJson))), expected);
    }

    void accepts_data()
    {
        QTest::addColumn<bool>("loose");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");

        // The same answer serves the next cases, which vary only the typed text and the loose
        // flag.
        const QStringList appelle{QStringLiteral("m'appelle")};
        QTest::newRow("exact") << true << appelle << QStringLiteral("m'appelle") << true;
        QTest::newRow("typographic apostrophe in a loose row") << true << appelle << QStringLiteral("m’appelle") << true;
        QTest::newRow("typographic apostrophe in a strict row") << false << appelle << QStringLiteral("m’appelle") << false;
        QTest::newRow("case counts") << true << appelle << QStringLiteral("M'appelle") << false;
        // Outer blanks are trimmed, and an inner run, tabs included, counts as one space.
        QTest::newRow("blanks around and inside")
            << true << QStringList{QStringLiteral("nous appelons")} << QStringLiteral("  nous \t appelons  ") << true;
        QTest::newRow("second form") << true << QStringList{QStringLiteral("hablara"), QStringLiteral("hablase")}
                                     << QStringLiteral("hablase ") << true;
        // Six typed dots stand for the two ellipsis characters of the stored answer, both before
        // and after the word.
        QTest::newRow("six dots twice")
            << false << QStringList{QStringLiteral("……geh……")} << QStringLiteral("......geh......") << true;
        // A third run of dots is no longer matched, so the whole answer is refused.
        QTest::newRow("six dots three times")
            << false << QStringList{QStringLiteral("……a……b……")} << QStringLiteral("......a......b......") << false;
        // The typed blanks trim down to the same empty text as the stored answer, so equality
        // alone must not be enough.
        QTest::newRow("empty is never accepted") << false << QStringList{QString()} << QStringLiteral("   ") << false;
    }

    void accepts()
    {
        QFETCH(bool, loose);
        QFETCH(QStringList, answers);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // Label and word are fixed because the cases vary only the answers and the flag.
        QCOMPARE(ConjugationRow(QStringLiteral("je"), QString(), answers, loose).accepts(typed), accepted);
    }

    void supports()
    {
        // Pins the size of the catalogue, so adding or removing a type means changing this number
        // too.
        QCOMPARE(ConjugationSpec::labels().size(), 51);
        QVERIFY(ConjugationSpec::supports(QStringLiteral("konjunktsujonctifPasseivII")));
        QVERIFY(ConjugationSpec::supports(QStringLiteral("presentTenseDualJussiveConjugation")));
        // The lookup is exact: neither a longer name nor a different capital passes for
        // "imperativ".
        QVERIFY(!ConjugationSpec::supports(QStringLiteral("imperative")));
        QVERIFY(!ConjugationSpec::supports(QStringLiteral("Imperativ")));
        // An absent type is a permitted argument and counts as unsupported.
        QVERIFY(!ConjugationSpec::supports(std::nullopt));
        QCOMPARE(ConjugationSpec::labels().value(QStringLiteral("presentTenseConjugation")),
                 QStringLiteral("一般现在时（Präsens）"));
        QCOMPARE(ConjugationSpec::labels().value(QStringLiteral("presentTenseFemininePluralJussiveConjugation")),
                 QStringLiteral("现在时阴性复数属格"));
    }
};

// Supplies a main function with a core application only, so no display is needed. The moc include
// after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ConjugationTest)
#include "tst_conjugation.moc"
