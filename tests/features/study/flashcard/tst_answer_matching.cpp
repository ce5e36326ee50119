/*
 * Checks how typed answers are judged, from the text normalisations up to whole array cards. Most
 * tests are table driven: Qt Test runs the slot with the `_data` suffix first, then the slot of
 * the same name once for each row of that table. Single answers go through matchesAnswer with a
 * card parsed from JSON, while array cards go through validateArray, which pairs a list of typed
 * blanks with a list of rows. The rows are built by hand with rowsOf, except in the speed test,
 * which takes them from prepareAnswer. The tests share no state, so each can run alone.
 */
#include "features/study/answer_cards.h"

#include "features/study/flashcard/answers/answer_matching.h"
#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/models/conjugation_row.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>

using namespace qv;
using namespace qv::answers;
using namespace qv::testing;
using namespace Qt::StringLiterals;

namespace {

// Unlabelled rows, as array and verbal-noun cards have them, from their accepted answers.
QList<ConjugationRow> rowsOf(const QList<QStringList>& answers)
{
    QList<ConjugationRow> rows;
    // Each inner list becomes one row: its strings are alternatives for the same blank, while the
    // outer list gives the order of the rows.
    for (const QStringList& accepted : answers)
        rows.append(ConjugationRow(QString(), QString(), accepted, false));
    return rows;
}

} // namespace

// A table and its test are tied together by the slot name alone, and QFETCH finds a column by its
// name and type. Renaming a slot or a column on one side only makes the test fail at run time, not
// at compile time.
class AnswerMatchingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One input is paired with three expected results because the three normalisers differ in how
    // much they fold. A change that helps one of them must leave the other two columns as they
    // are.
    void normalisations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("explicitForm");
        QTest::addColumn<QString>("sentence");
        // All three trim the ends and reduce the double space to one. The plain form also folds
        // curly quotes, both accents and the en dash; the explicit form folds the curly quotes but
        // keeps ´, ` and –; the sentence form leaves all of these marks alone.
        QTest::newRow("quotes, accents and dash") << u" l’a ‘b´c`  d–e "_s << u"l'a 'b'c' d-e"_s
                                                  << u"l'a 'b´c` d–e"_s << u"l’a ‘b´c` d–e"_s;
        // Here the roles are reversed: the plain form keeps full-width marks, the explicit form
        // turns them into Latin ones, and the sentence form drops 。！？ but keeps the comma.
        QTest::newRow("full-width punctuation") << u"你好，世界。真的！吗？"_s << u"你好，世界。真的！吗？"_s
                                                << u"你好,世界.真的!吗?"_s << u"你好，世界真的吗"_s;
        // In the explicit form four dots become one ellipsis and so do two ellipsis characters,
        // but two dots are too few and stay. The sentence form removes the dots and keeps the
        // ellipsis characters.
        QTest::newRow("ellipses") << u"a.... b.. c…… d"_s << u"a.... b.. c…… d"_s << u"a… b.. c… d"_s
                                  << u"a b c…… d"_s;
        // The three dots become an ellipsis of their own, which is not merged with the one that
        // follows, so the explicit form ends in two.
        QTest::newRow("ellipsis after dots") << u"x...…"_s << u"x...…"_s << u"x……"_s << u"x…"_s;
        // For the explicit form 。。。 must become Latin dots before runs of dots are folded; in the
        // opposite order the result would stay "x...".
        QTest::newRow("full stops make an ellipsis") << u"x。。。"_s << u"x。。。"_s << u"x…"_s << u"x"_s;
        // A no-break space followed by an ideographic space counts as one gap and becomes a single
        // ordinary space.
        QTest::newRow("white space of every kind") << u"\ta\u00a0\u3000b\n"_s << u"a b"_s << u"a b"_s << u"a b"_s;
    }
    void normalisations()
    {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QFETCH(QString, explicitForm);
        QFETCH(QString, sentence);
        QCOMPARE(normalize(text), plain);
        QCOMPARE(normalizeExplicitAnswer(text), explicitForm);
        QCOMPARE(normalizeChineseSentence(text), sentence);
    }

    void trailingPunctuation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        // The space before the mark has to go as well, or the result would end in a blank and fail
        // an exact comparison.
        QTest::newRow("full stop") << u"Guten Tag ."_s << u"Guten Tag"_s;
        QTest::newRow("only one mark") << u"Wie?!"_s << u"Wie?"_s;
        QTest::newRow("Chinese mark stays") << u"好。"_s << u"好。"_s;
        QTest::newRow("nothing to strip") << u"Tag"_s << u"Tag"_s;
        // QString compares null and empty as equal, so this row asks for no text without fixing
        // which of the two is returned.
        QTest::newRow("empty") << QString() << QString();
    }
    void trailingPunctuation()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(stripTrailingPunctuation(text), stripped);
    }

    void matches_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // Keeps the streaming order in one place: values must arrive in the order of the columns
        // above, here card, typed text and verdict.
        const auto row = [](const char* name, const char* json, const QString& typed, bool accepted) {
            QTest::newRow(name) << QByteArray(json) << typed << accepted;
        };
        const char* multi = R"({"type":"multi","language":"German","answers":[" Tage ","Tag","Tages"]})";
        // The right option is the first one in the card's own order, whatever order is shown
        // later. It is stored as " Tage " and still matches "Tage", so the spaces around it do not
        // count.
        row("multi: the first option", multi, u"Tage"_s, true);
        row("multi: another option", multi, u"Tag"_s, false);
        row("multi: I don't know", multi, u"xxxxxx"_s, false);
        row("multi without answers: I don't know", R"({"type":"multi","answers":[]})", u"xxxxxx"_s, false);
        row("multi without answers: empty", R"({"type":"multi","answers":[]})", QString(), false);
        const char* underline = R"({"type":"multi-underline","answers":["X","Y","Z","Y->W"]})";
        // The entry "Y->W" decides the result: the part before the arrow, Y, is the one to pick,
        // so the first option X is wrong here, unlike on a multi card.
        row("underline: the wrong part", underline, u"Y"_s, true);
        row("underline: the first option", underline, u"X"_s, false);

        row("empty answer", R"({"type":"word","word":{"word":"Haus"}})", u"  "_s, false);

        // Exact rules
        const char* marked = R"({"type":"pluralWithMark","language":"Arabic","word":{"ipa":"كتاب ج. كتب / أكتاب"}})";
        // The plurals follow the mark ج. in the ipa text and are divided by a slash. One piece
        // alone is right; the whole text after the mark is not.
        row("marked plural", marked, u"أكتاب"_s, true);
        row("marked plural is exact", marked, u"كتب / أكتاب"_s, false);
        // The ipa text holds its verb forms between Arabic commas. The past form is the first part
        // and is compared with its second word included.
        row("Arabic past verb", R"({"type":"wordPastVerb","word":{"ipa":"ذهب إلى، يذهب، ذهاب"}})", u"ذهب إلى"_s, true);
        // The stored meaning is the bare verb, and the expected answer is built around it: 写
        // becomes 他正在写 for the present and 他写了 for the past.
        row("present verb meaning", R"({"type":"meaningChineseFromPresentVerb","word":{"meaningChinese":["写"]}})",
            u"他正在写"_s, true);
        row("past verb meaning", R"({"type":"meaningChineseFromPastVerb","word":{"meaningChinese":["写"]}})",
            u"他写了"_s, true);

        // Custom cards
        const char* custom = R"({"type":"custom","answers":["Wie bitte?"]})";
        row("custom: full-width question mark", custom, u"Wie bitte？"_s, true);
        // The final mark may be left out on a custom card, but letter case still decides, as the
        // next row shows.
        row("custom: without the mark", custom, u"Wie bitte"_s, true);
        row("custom: letter case counts", custom, u"wie bitte?"_s, false);
        row("custom: full-width comma", R"({"type":"single","answers":["Ja，gut"]})", u"Ja,gut"_s, true);
        // Folding works on the stored answer too: the card has the Chinese full stop and the typed
        // text the Latin one.
        row("custom: Chinese full stop", R"({"type":"custom","answers":["好。"]})", u"好."_s, true);
        row("custom: no answers", R"({"type":"custom","answers":[]})", u"x"_s, false);

        // Gender and grammar choices
        const char* gender = R"({"type":"gender","language":"German","word":{"gender":"feminine"}})";
        row("gender", gender, u"feminine"_s, true);
        row("gender: wrong", gender, u"neuter"_s, false);
        // The stored article "die" has to be translated to the choice value "feminine" before the
        // two are compared.
        row("gender stored as a label", R"({"type":"gender","language":"German","answers":["die"]})", u"feminine"_s, true);
        // The card's stored answer equals the typed text here, yet the verdict is false: this
        // value is refused before any comparison could accept it.
        row("gender: I don't know", R"({"type":"gender","answers":["idontknow"]})", u"idontknow"_s, false);
        // The choice value for this verb is "sind", so a card that stores "sein" must accept it
        // just as one that stores "sind" does.
        row("auxiliary verb sein", R"({"type":"auxiliaryVerb","language":"German","word":{"auxiliaryVerb":"sein"}})",
            u"sind"_s, true);
        row("auxiliary verb sind", R"({"type":"auxiliaryVerb","language":"German","word":{"auxiliaryVerb":"sind"}})",
            u"sind"_s, true);
        row("auxiliary verb haben", R"({"type":"auxiliaryVerb","language":"German","word":{"auxiliaryVerb":"sind"}})",
            u"haben"_s, false);
        row("French auxiliary", R"({"type":"auxiliaryVerb","language":"French","word":{"auxiliaryVerb":"être"}})",
            u"être"_s, true);
        // The card holds a JSON boolean while the choice arrives as text, so false has to match
        // the word "false".
        row("separable", R"({"type":"isSeparable","word":{"isSeparable":false}})", u"false"_s, true);

        // Forms
        row("reverse verb with a typographic apostrophe",
            R"({"type":"pastTenseToInfinite","language":"English","word":{"word":"can\u0027t"}})", u"can’t"_s, true);
        row("reverse verb with a left quote",
            R"({"type":"pastTenseToInfinite","language":"English","word":{"word":"can\u0027t"}})", u"can‘t"_s, true);
        // Dictation of a form does no such folding, so the curly apostrophe alone makes the answer
        // wrong.
        row("form dictation is exact", R"({"type":"dictationPlural","word":{"plural":"l\u0027eau"}})", u"l’eau"_s, false);
        row("form dictation", R"({"type":"dictationPastTense","word":{"pastTense":"ging"}})", u"ging"_s, true);
        const char* superlative = R"({"type":"superlativ","language":"German","word":{"superlativ":"am schnellsten"}})";
        // For German the frame "am …en" is not part of the answer: "am schnellsten" leaves
        // "schnellst", and typing the whole phrase is wrong. English has no frame, so "fastest" is
        // expected whole.
        row("framed superlative", superlative, u"schnellst"_s, true);
        row("framed superlative typed whole", superlative, u"am schnellsten"_s, false);
        row("English superlative is not framed",
            R"({"type":"superlativ","language":"English","word":{"superlativ":"fastest"}})", u"fastest"_s, true);
        row("grammar form with a typographic apostrophe",
            R"({"type":"pastParticiple","language":"French","word":{"pastParticiple":"aujourd\u0027hui"}})",
            u"aujourd’hui"_s, true);
        // The raw string needs its own delimiter j because the JSON contains )" after "allé(e",
        // which would end a plain R"( literal early. The bracketed ending may be left out of the
        // answer.
        row("French past participle", R"j({"type":"pastParticiple","language":"French","word":{"pastParticiple":"allé(e)"}})j",
            u"allé"_s, true);
        row("plural", R"({"type":"plural","language":"German","word":{"plural":"Häuser"}})", u"Häuser"_s, true);
        row("plural: letter case counts", R"({"type":"plural","language":"German","word":{"plural":"Häuser"}})",
            u"häuser"_s, false);
        row("plural: accents count", R"({"type":"plural","language":"German","word":{"plural":"Häuser"}})",
            u"Hauser"_s, false);
        row("feminine with a typographic apostrophe", R"({"type":"feminine","language":"French","word":{"feminine":"l\u0027actrice"}})",
            u"l’actrice"_s, true);

        // Arabic words
        const char* arabic = R"({"type":"word","language":"Arabic","word":{"ipa":"بيت/منزل ج. بيوت"}})";
        // The headwords stand before ج. and are divided by a slash, so each side is tried alone. A
        // trailing space is enough to fail, since Arabic words are compared without trimming.
        row("Arabic word: one of its forms", arabic, u"منزل"_s, true);
        row("Arabic word is exact", arabic, u"منزل "_s, false);

        // Own answers
        const char* own = R"({"type":"word","language":"French","answers":["Et alors..."],"word":{"word":"x"}})";
        row("own answers: ellipsis", own, u"Et alors…"_s, true);
        // A final ellipsis belongs to the answer and must be typed, while a single final full stop
        // may be left out, as the next row shows.
        row("own answers: without the ellipsis", own, u"Et alors"_s, false);
        row("own answers: without the full stop", R"({"type":"word","answers":["Guten Tag."]})", u"Guten Tag"_s, true);
        row("own answers: full-width marks", R"({"type":"meaningChinese","answers":["你好！"]})", u"你好!"_s, true);
        row("own answers: typographic apostrophe", R"({"type":"word","answers":["l\u0027eau"]})", u"l’eau"_s, true);

        // Meanings
        const char* sentence =
            R"({"type":"meaningChinese","word":{"partOfSpeech":"sentence","meaningChinese":["你好，朋友！你好吗？"]}})";
        // The mark 、 divides meanings, so "读物" is accepted without "书（本）" before it.
        row("meaning", R"({"type":"meaningChinese","word":{"meaningChinese":["书（本）、读物"]}})", u"读物"_s, true);
        row("meaning is exact", R"({"type":"meaningChinese","word":{"meaningChinese":["书"]}})", u"书 "_s, false);
        // The part of speech "sentence" makes ！ and ？ optional, in the middle as well as at the
        // end. Commas are kept and not converted, so a Latin comma in place of ， is wrong two rows
        // below.
        row("sentence without its marks", sentence, u"你好，朋友你好吗"_s, true);
        row("sentence with Latin marks", sentence, u"你好，朋友!你好吗?"_s, true);
        row("sentence with the other comma", sentence, u"你好,朋友你好吗"_s, false);
        row("the meaning of a word keeps its marks",
            R"({"type":"meaningChinese","word":{"meaningChinese":["好！"]}})", u"好"_s, false);
        row("Chinese dictation", R"({"type":"dictationChinese","word":{"meaningChinese":["房子"]}})", u"房子"_s, true);

        // Headwords
        const char* haus = R"({"type":"word","language":"German","word":{"word":"Haus / Heim"}})";
        row("word: one of its headwords", haus, u"Heim"_s, true);
        row("word: letter case counts", haus, u"haus"_s, false);
        // Dictation does not split at the slash: the headword must be typed as it stands, and
        // "Haus" alone fails, though a word card would take one side.
        row("dictation: the whole headword", R"({"type":"dictation","word":{"word":"Haus / Heim"}})",
            u"Haus / Heim"_s, true);
        row("dictation: one headword", R"({"type":"dictation","word":{"word":"Haus / Heim"}})", u"Haus"_s, false);
        row("word: typographic apostrophe", R"({"type":"word","language":"French","word":{"word":"aujourd\u0027hui"}})",
            u"aujourd’hui"_s, true);
        row("word: plain apostrophe for a typographic one",
            R"({"type":"word","language":"French","word":{"word":"aujourd’hui"}})", u"aujourd'hui"_s, true);
        row("word: accent as apostrophe", R"({"type":"word","language":"English","word":{"word":"don\u0027t"}})",
            u"don´t"_s, true);
        row("word: en dash", R"({"type":"word","language":"German","word":{"word":"Nord-Süd"}})", u"Nord–Süd"_s, true);
        const char* phrase = R"({"type":"word","language":"Spanish","word":{"word":"¿Qué tal?","partOfSpeech":"phrase"}})";
        // Only the closing mark may be missing; the typed text still has the opening ¿.
        row("phrase without its final mark", phrase, u"¿Qué tal"_s, true);
        row("phrase with a full-width mark", phrase, u"¿Qué tal？"_s, true);
        row("phrase ending in dots", R"({"type":"word","word":{"word":"Und dann...","partOfSpeech":"phrase"}})",
            u"Und dann…"_s, true);
        row("phrase ending in a full stop", R"({"type":"word","word":{"word":"Guten Morgen.","partOfSpeech":"sentence"}})",
            u"Guten Morgen"_s, true);
        // Without a part of speech such as "phrase" or "sentence" the final mark counts, so
        // "Hallo" does not match "Hallo!".
        row("word without its final mark is wrong", R"({"type":"word","word":{"word":"Hallo!"}})", u"Hallo"_s, false);
        // For a letter the comma between the two cases may be left out: "A a" matches "A, a".
        row("letter", R"({"type":"word","word":{"word":"A, a","partOfSpeech":"letter"}})", u"A a"_s, true);
        row("no card", "null", u"x"_s, false);
    }
    void matches()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The text "null" is a marker for this test and is not parsed as a card; it leads to the
        // call with a null card pointer, which must return false.
        if (card == "null") {
            QCOMPARE(matchesAnswer(nullptr, StudyWord(Json::object()), typed), accepted);
            return;
        }
        const Flashcard flashcard = cardFrom(card);
        QCOMPARE(matchesAnswer(&flashcard, activeWord(flashcard), typed), accepted);
    }

    void arrayAnswerForms_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("itself") << u"Guten Tag."_s << u"Guten Tag."_s << true;
        QTest::newRow("Chinese full stop") << u"Guten Tag."_s << u"Guten Tag。"_s << true;
        QTest::newRow("without the mark") << u"Guten Tag."_s << u"Guten Tag"_s << true;
        QTest::newRow("exclamation") << u"Hallo！"_s << u"Hallo!"_s << true;
        // A final mark can stand in for another: "Ja." also yields the form "Ja!".
        QTest::newRow("exclamation for a full stop") << u"Ja."_s << u"Ja!"_s << true;
        QTest::newRow("comma") << u"Ja, gut"_s << u"Ja， gut"_s << true;
        QTest::newRow("question mark") << u"Wie？"_s << u"Wie?"_s << true;
        QTest::newRow("apostrophe") << u"l'eau"_s << u"l’eau"_s << true;
        QTest::newRow("a piece") << u"rot/rote"_s << u"rote"_s << true;
        // No form replaces both full stops at once, so "a。b。" is missing from the list for "a.b.".
        QTest::newRow("only the first mark") << u"a.b."_s << u"a。b。"_s << false;
        QTest::newRow("letter case") << u"Rot"_s << u"rot"_s << false;
    }
    void arrayAnswerForms()
    {
        QFETCH(QString, answer);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The typed text is looked up exactly as it is, so whatever is to be accepted must be in
        // the list itself.
        QCOMPARE(arrayVariants(answer).contains(typed), accepted);
    }

    void arrayCheck_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QList<bool>>("results");
        QTest::addColumn<QStringList>("feedback");
        QTest::addColumn<bool>("correct");
        const QByteArray array = R"({"type":"array"})";
        const QList<QStringList> ab{{u"A"_s}, {u"B"_s}};
        // Feedback for a right blank is the typed text without its outer spaces, in the order of
        // the blanks and not of the rows.
        QTest::newRow("any order") << array << ab << QStringList{u"B"_s, u" A "_s} << QList<bool>{true, true}
                                   << QStringList{u"B"_s, u"A"_s} << true;
        // A row can be used once. The first "A" takes it, so the second is wrong and gets the
        // remaining answer "B" as feedback.
        QTest::newRow("the same answer twice") << array << ab << QStringList{u"A"_s, u"A"_s} << QList<bool>{true, false}
                                               << QStringList{u"A"_s, u"B"_s} << false;
        const QList<QStringList> abc{{u"rot"_s}, {u"blau"_s}, {u"grün"_s}};
        // Right blanks must claim their rows before wrong ones get feedback. Here "rot" and "grün"
        // are taken, which leaves "blau" for the empty blank; handing out rows from the left would
        // show "rot" instead.
        QTest::newRow("an empty blank") << array << abc << QStringList{QString(), u"rot"_s, u"grün"_s}
                                        << QList<bool>{false, true, true} << QStringList{u"blau"_s, u"rot"_s, u"grün"_s}
                                        << false;
        QTest::newRow("punctuation forms") << array << QList<QStringList>{{u"Ja."_s}, {u"Nein!"_s}}
                                           << QStringList{u"Nein"_s, u"Ja。"_s} << QList<bool>{true, true}
                                           << QStringList{u"Nein"_s, u"Ja。"_s} << true;
        const QList<QStringList> masdar{{u"ذهاب"_s, u"ذهاب إلى"_s}};
        QTest::newRow("one verbal noun takes every answer")
            << QByteArray(R"({"type":"wordMasdar"})") << masdar << QStringList{u"ذهاب  إلى"_s} << QList<bool>{true}
            << QStringList{u"ذهاب إلى"_s} << true;
        // The same row under type "array" accepts only "ذهاب", and the feedback joins both answers
        // with 或.
        QTest::newRow("a single array row takes its first answer only")
            << array << masdar << QStringList{u"ذهاب إلى"_s} << QList<bool>{false} << QStringList{u"ذهاب 或 ذهاب إلى"_s}
            << false;
        // Pieces keep stray spaces when they are cut from a card, so the check has to trim them.
        // "grün" also matches as the second half of "gelb / grün ".
        QTest::newRow("untrimmed pieces") << array << QList<QStringList>{{u"rot"_s}, {u" blau"_s}, {u"gelb / grün "_s}}
                                          << QStringList{u"blau"_s, u"grün"_s, u" rot"_s} << QList<bool>{true, true, true}
                                          << QStringList{u"blau"_s, u"grün"_s, u"rot"_s} << true;
        QTest::newRow("an untrimmed verbal noun") << QByteArray(R"({"type":"wordMasdar"})")
                                                  << QList<QStringList>{{u" ذهاب "_s}} << QStringList{u"ذهاب"_s}
                                                  << QList<bool>{true} << QStringList{u"ذهاب"_s} << true;
        // Without rows there is no wrong blank, so the result must be set to false explicitly
        // instead of following from "all blanks are right".
        QTest::newRow("no rows is never right") << array << QList<QStringList>() << QStringList() << QList<bool>()
                                                << QStringList() << false;
    }
    void arrayCheck()
    {
        QFETCH(QByteArray, card);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, typed);
        QFETCH(QList<bool>, results);
        QFETCH(QStringList, feedback);
        QFETCH(bool, correct);
        const Flashcard flashcard = cardFrom(card);
        const ArrayCheck check = validateArray(&flashcard, rowsOf(rows), typed);
        QCOMPARE(check.rowResults, results);
        QCOMPARE(check.rowFeedback, feedback);
        QCOMPARE(check.correct, correct);
    }

    // A card of thousands of rows is checked at once, whatever the answers' order.
    void largeArrayCardIsCheckedQuickly_data()
    {
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("wrong");
        QTest::newRow("in order") << false << false;
        QTest::newRow("reversed") << true << false;
        // No blank finds a row here, so a search that stops at the first hit would gain nothing.
        QTest::newRow("all wrong") << false << true;
    }
    void largeArrayCardIsCheckedQuickly()
    {
        QFETCH(bool, reversed);
        QFETCH(bool, wrong);
        // Comparing each blank with each row would take up to 3000 × 3000 = 9,000,000 pairs, which
        // is what the time limit guards against.
        const int n = 3000;
        QStringList answers;
        for (int i = 0; i < n; ++i)
            answers << u"answer%1"_s.arg(i);
        // All answers are joined into the first entry, because an array card gets its rows by
        // splitting that entry at the commas.
        Json card = {{"type", "array"}, {"answers", {toStd(answers.join(u','))}}};
        const Flashcard flashcard(card);
        const AnswerPreparation prepared = prepareAnswer(&flashcard);
        QCOMPARE(prepared.rows.size(), n);
        QStringList typed = answers;
        if (reversed)
            std::reverse(typed.begin(), typed.end());
        if (wrong)
            typed.replaceInStrings(u"answer"_s, u"wrong"_s);
        // Started after the preparation, so the limit of 2000 ms covers validateArray alone.
        QElapsedTimer timer;
        timer.start();
        const ArrayCheck check = validateArray(&flashcard, prepared.rows, typed);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
        QCOMPARE(check.correct, !wrong);
        // When all blanks are wrong, the first one is given the first row's answer. Otherwise it
        // shows its own text, which is "answer2999" in the reversed case.
        QCOMPARE(check.rowFeedback.first(), wrong ? answers.first() : typed.first());
    }
};

// Needs no GUI application. The moc include below is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(AnswerMatchingTest)
#include "tst_answer_matching.moc"
