/*
 * Checks what prepareAnswer sets up before a card is answered: the options and the preselected
 * choice, the rows of blanks and the text to prefill. Cards are written as JSON and pass through
 * the helper prepare, which hands over a seeded random generator so that each shuffle can be
 * repeated. The tables then compare single fields of the returned AnswerPreparation. One test
 * carries the rows on into validateArray to show that both steps fit together, and masdarParts is
 * also tested directly on the JSON of a word.
 */
#include "features/study/answer_cards.h"

#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/answers/answer_preparation.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

using namespace qv;
using namespace qv::answers;
using namespace qv::testing;
using namespace Qt::StringLiterals;

namespace {

// Reduces rows to their accepted answers, so the tables can compare nested string lists without
// labels or words.
QList<QStringList> rowAnswers(const QList<ConjugationRow>& rows)
{
    QList<QStringList> answers;
    for (const ConjugationRow& row : rows)
        answers.append(row.answers());
    return answers;
}

// The card and the generator are destroyed on return, so the result must not refer to either of
// them. Tests that need the card afterwards call prepareAnswer themselves.
AnswerPreparation prepare(const QByteArray& json, quint32 seed = 1)
{
    const Flashcard card = cardFrom(json);
    QRandomGenerator random(seed);
    return prepareAnswer(&card, &random);
}

// Five different answers; the sizes 5 and 6 in the shuffle test depend on this count.
const QByteArray kMulti = R"({"type":"multi","language":"German","answers":["Tage","Tag","Tages","Tagen","Tageszeit"]})";

} // namespace

class AnswerPreparationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void multiOptionsAreShuffledWithDontKnowLast()
    {
        const QStringList cardOrder{u"Tage"_s, u"Tag"_s, u"Tages"_s, u"Tagen"_s, u"Tageszeit"_s};
        QSet<QStringList> orders;
        // The seeds are fixed, so the test gives the same orders on each run and cannot fail by
        // chance.
        for (quint32 seed = 1; seed <= 20; ++seed) {
            const AnswerPreparation prepared = prepare(kMulti, seed);
            QCOMPARE(prepared.options.size(), 6);
            QCOMPARE(prepared.options.last(), u"xxxxxx"_s);
            // The preselected choice follows the shuffled order, not the card's, so it does not
            // give away the right answer.
            QCOMPARE(prepared.choice, prepared.options.first());
            // The last option is left out before sorting. Comparing the sorted lists then shows
            // that the shuffle neither lost nor repeated an answer.
            QStringList shown = prepared.options.first(5);
            orders.insert(shown);
            std::sort(shown.begin(), shown.end());
            QStringList sorted = cardOrder;
            std::sort(sorted.begin(), sorted.end());
            QCOMPARE(shown, sorted);
            QVERIFY(prepared.rows.isEmpty());
            QVERIFY(!prepared.prefill);
        }
        // Five answers have 120 possible orders, so 20 seeds should give many; the low limit only
        // rules out a list that hardly changes.
        QVERIFY2(orders.size() > 5, "the options are not shuffled");
        QCOMPARE(prepare(kMulti, 7).options, prepare(kMulti, 7).options);
        // Every option can come first.
        QSet<QString> firsts;
        // Different orders alone would not show that the first place changes. Over 200 seeds each
        // of the five answers must turn up there at least once.
        for (quint32 seed = 1; seed <= 200; ++seed)
            firsts.insert(prepare(kMulti, seed).options.first());
        QCOMPARE(firsts.size(), 5);
    }

    void choiceSelections_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("gender");
        const QString dontKnow = u"xxxxxx"_s;
        QTest::newRow("underline keeps its order")
            << QByteArray(R"({"type":"multi-underline","answers":["X","Y","Z","Y->W"]})")
            << QStringList{u"X"_s, u"Y"_s, u"Z"_s, dontKnow} << u"X"_s << u"masculine"_s;
        QTest::newRow("multi without answers") << QByteArray(R"({"type":"multi","answers":[]})")
                                               << QStringList{dontKnow} << dontKnow << u"masculine"_s;
        // Gender cards have no option list and start from a fixed value in the gender field.
        QTest::newRow("gender") << QByteArray(R"({"type":"gender","language":"German"})") << QStringList() << dontKnow
                                << u"masculine"_s;
        // The gender field also carries the starting value for other choices: "haben" or "avoir"
        // by language for auxiliary verbs, and the text "true" for separable verbs.
        QTest::newRow("German auxiliary") << QByteArray(R"({"type":"auxiliaryVerb","language":"German"})")
                                          << QStringList() << dontKnow << u"haben"_s;
        QTest::newRow("French auxiliary") << QByteArray(R"({"type":"auxiliaryVerb","language":"French"})")
                                          << QStringList() << dontKnow << u"avoir"_s;
        QTest::newRow("separable") << QByteArray(R"({"type":"isSeparable"})") << QStringList() << dontKnow
                                   << u"true"_s;
        // Two stored answers do not make this a choice card; the type decides, so the option list
        // stays empty.
        QTest::newRow("typed card") << QByteArray(R"({"type":"word","answers":["a","b"]})") << QStringList()
                                    << dontKnow << u"masculine"_s;
    }
    void choiceSelections()
    {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, options);
        QFETCH(QString, choice);
        QFETCH(QString, gender);
        const AnswerPreparation prepared = prepare(card);
        QCOMPARE(prepared.options, options);
        QCOMPARE(prepared.choice, choice);
        QCOMPARE(prepared.gender, gender);
    }

    void rows_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QList<QStringList>>("answers");
        // Only the first answer is split into rows, so "x" gives none.
        QTest::newRow("array") << QByteArray(R"({"type":"array","answers":["rot,blau,grün","x"]})")
                               << QList<QStringList>{{u"rot"_s}, {u"blau"_s}, {u"grün"_s}};
        // The space in " blau" is kept here, which leaves the trimming to the check of the typed
        // answers.
        QTest::newRow("array pieces are kept untrimmed") << QByteArray(R"({"type":"array","answers":["rot, blau"]})")
                                                         << QList<QStringList>{{u"rot"_s}, {u" blau"_s}};
        QTest::newRow("array without answers") << QByteArray(R"({"type":"array","answers":[]})") << QList<QStringList>();
        // An empty first answer gives no rows at all, neither one empty row nor a row from the
        // second answer "a".
        QTest::newRow("array with an empty first answer") << QByteArray(R"({"type":"array","answers":["","a"]})")
                                                          << QList<QStringList>();
        // The verbal nouns are the third part of the ipa text. Each piece between slashes is
        // trimmed and gets a row of its own.
        QTest::newRow("three verbal nouns")
            << QByteArray(R"({"type":"wordMasdar","language":"Arabic","word":{"ipa":"كتب، يكتب، كتابة/ كتب /كتبة"}})")
            << QList<QStringList>{{u"كتابة"_s}, {u"كتب"_s}, {u"كتبة"_s}};
        // The past verb's second word, إلى, is added to the noun as an alternative. With one noun
        // there is one row, which accepts it with or without that word.
        QTest::newRow("one verbal noun with a second word")
            << QByteArray(R"({"type":"wordMasdar","language":"Arabic","word":{"ipa":" ذهب إلى، يذهب، ذهاب"}})")
            << QList<QStringList>{{u"ذهاب"_s, u"ذهاب إلى"_s}};
        QTest::newRow("one verbal noun") << QByteArray(R"({"type":"wordMasdar","word":{"ipa":"ذهب، يذهب، ذهاب"}})")
                                         << QList<QStringList>{{u"ذهاب"_s}};
        QTest::newRow("verbal nouns missing") << QByteArray(R"({"type":"wordMasdar","word":{"ipa":"ذهب، يذهب"}})")
                                              << QList<QStringList>();
        // The pronoun is cut off each form, and the slashes in "er/sie/es" do not create
        // alternatives. Equal forms keep separate rows, so "geht" and "gehen" each appear twice.
        QTest::newRow("German conjugation")
            << QByteArray(R"({"type":"presentTenseConjugation","language":"German","word":{"word":"gehen",
                "presentTenseConjugation":["ich gehe","du gehst","er/sie/es geht","wir gehen","ihr geht","sie/Sie gehen"]}})")
            << QList<QStringList>{{u"gehe"_s}, {u"gehst"_s}, {u"geht"_s}, {u"gehen"_s}, {u"geht"_s}, {u"gehen"_s}};
        QTest::newRow("conjugation without a word") << QByteArray(R"({"type":"presentTenseConjugation"})")
                                                    << QList<QStringList>();
        QTest::newRow("not a row card") << QByteArray(R"({"type":"word","answers":["a,b"]})") << QList<QStringList>();
    }
    void rows()
    {
        QFETCH(QByteArray, card);
        QFETCH(QList<QStringList>, answers);
        const AnswerPreparation prepared = prepare(card);
        QCOMPARE(rowAnswers(prepared.rows), answers);
    }

    void verbalNounRowsAcceptAnyOrder()
    {
        const QByteArray json = R"({"type":"wordMasdar","language":"Arabic","word":{"ipa":"كتب، يكتب، كتابة/كتب/كتبة"}})";
        const Flashcard card = cardFrom(json);
        const AnswerPreparation prepared = prepareAnswer(&card);
        // The rows carry no label or word and are not loose about apostrophes, the same kind of
        // row that an array card has.
        for (const ConjugationRow& row : prepared.rows) {
            QVERIFY(row.label().isEmpty());
            QVERIFY(row.word().isEmpty());
            QVERIFY(!row.apostropheLoose());
        }
        // The nouns are typed in another order than on the card, and each one still finds its row.
        const ArrayCheck check = validateArray(&card, prepared.rows, {u"كتبة"_s, u"كتابة"_s, u"كتب"_s});
        QVERIFY(check.correct);
    }

    void prefill_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<bool>("filled");
        QTest::newRow("German plural") << QByteArray(R"({"type":"plural","language":"German","word":{"word":"Haus"}})")
                                       << u"Haus"_s << true;
        QTest::newRow("French feminine plural")
            << QByteArray(R"({"type":"pluralFeminine","language":"French","word":{"word":"ami"}})") << u"ami"_s << true;
        QTest::newRow("marked plural") << QByteArray(R"({"type":"pluralWithMark","language":"German","word":{"word":"Buch"}})")
                                       << u"Buch"_s << true;
        // Arabic plurals start empty, unlike those of the other languages in this table.
        QTest::newRow("Arabic plural") << QByteArray(R"({"type":"plural","language":"Arabic","word":{"word":"كتاب"}})")
                                       << QString() << false;
        QTest::newRow("comparative") << QByteArray(R"({"type":"comparativ","language":"German","word":{"word":"schnell"}})")
                                     << u"schnell"_s << true;
        QTest::newRow("German superlative")
            << QByteArray(R"({"type":"superlativ","language":"German","word":{"word":"schnell"}})") << u"schnell"_s << true;
        // The English superlative has no prefill, while the German one starts from the base word.
        QTest::newRow("English superlative")
            << QByteArray(R"({"type":"superlativ","language":"English","word":{"word":"fast"}})") << QString() << false;
        // A missing word still gives a prefill, but an empty one, which is not the same as having
        // none.
        QTest::newRow("plural without a word") << QByteArray(R"({"type":"plural","language":"Spanish"})") << QString()
                                               << true;
        QTest::newRow("word") << QByteArray(R"({"type":"word","language":"German","word":{"word":"Haus"}})") << QString()
                              << false;
    }
    void prefill()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, prefill);
        QFETCH(bool, filled);
        const AnswerPreparation prepared = prepare(card);
        // Checked apart from the text, because value_or below would make a missing prefill and an
        // empty one look alike.
        QCOMPARE(prepared.prefill.has_value(), filled);
        QCOMPARE(prepared.prefill.value_or(QString()), prefill);
    }

    void noCurrentCard()
    {
        const AnswerPreparation prepared = prepareAnswer(nullptr);
        QVERIFY(prepared.rows.isEmpty());
        QVERIFY(prepared.options.isEmpty());
        QCOMPARE(prepared.choice, u"xxxxxx"_s);
        QVERIFY(!prepared.prefill);
    }

    void verbalNouns_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QStringList>("nouns");
        QTest::newRow("three parts") << QByteArray(R"({"ipa":"كتب، يكتب، كتابة / كتب"})")
                                     << QStringList{u"كتابة"_s, u"كتب"_s};
        QTest::newRow("further parts are ignored") << QByteArray(R"({"ipa":"a،b،c،d"})") << QStringList{u"c"_s};
        // The third part is " / ", which splits into two blank pieces; both are dropped instead of
        // becoming nouns that cannot be typed.
        QTest::newRow("empty pieces are dropped") << QByteArray(R"({"ipa":"a،b، / "})") << QStringList();
        QTest::newRow("two parts") << QByteArray(R"({"ipa":"a،b"})") << QStringList();
        // Only the Arabic comma separates the parts, so this text counts as one part and has no
        // third.
        QTest::newRow("Latin commas do not count") << QByteArray(R"({"ipa":"a,b,c"})") << QStringList();
        // An ipa value of another JSON type must give an empty list, not an error.
        QTest::newRow("not a string") << QByteArray(R"({"ipa":["a","b","c"]})") << QStringList();
    }
    void verbalNouns()
    {
        QFETCH(QByteArray, word);
        QFETCH(QStringList, nouns);
        QCOMPARE(masdarParts(parseJson(word)), nouns);
    }
};

QTEST_GUILESS_MAIN(AnswerPreparationTest)
#include "tst_answer_preparation.moc"
