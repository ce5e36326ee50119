/*
 * Checks how a flashcard's JSON is turned into kinds, accepted answers, choice options and gender
 * options. The tests come mostly in pairs: a _data function fills a table with card JSON and
 * expected values, and the function of the same name builds a Flashcard from one row and compares.
 * Whole lists are compared, so the order of the results is checked as well as their content. The
 * functions under test take the card by pointer, and a null pointer is a valid input meaning that
 * there is no current card. Rows share no state, so a new one can be added without touching the
 * others.
 */
#include "features/study/answer_cards.h"

#include "core/errors.h"
#include "features/study/flashcard/answers/accepted_answers.h"
#include "features/study/flashcard/answers/card_kinds.h"

#include <QtTest>

using namespace qv;
using namespace qv::answers;
using namespace qv::testing;
using namespace Qt::StringLiterals;

namespace {

// Pairs a predicate with the name under which it shows up in the expected lists. The name has to
// match the text in the rows exactly.
struct Kind {
    const char* name;
    bool (*test)(const Flashcard*);
};

// The order here is the order of names in each expected list. Moving an entry breaks rows that
// expect several kinds: a German superlative expects grammarText before framedSuperlative because
// the table lists them that way.
const Kind kKinds[] = {
    {"underlineCard", underlineCard},   {"multiCard", multiCard},
    {"grammarChoice", grammarChoice},   {"genderCard", genderCard},
    {"choiceCard", choiceCard},         {"customCard", customCard},
    {"masdarCard", masdarCard},         {"arrayCard", arrayCard},
    {"conjugation", conjugation},       {"reverseVerb", reverseVerb},
    {"extendedCard", extendedCard},     {"listening", listening},
    {"dictationChinese", dictationChinese}, {"grammarText", grammarText},
    {"framedSuperlative", framedSuperlative}, {"pluralCard", pluralCard},
    {"feminineCard", feminineCard},     {"arabicFeminine", arabicFeminine},
    {"markedPlural", markedPlural},     {"arabicVerbCard", arabicVerbCard},
    {"verbMeaning", verbMeaning},       {"arabicParticipleCard", arabicParticipleCard},
};

// Asks every predicate instead of stopping at the first hit, because kinds overlap: a "multi" card
// is both multiCard and choiceCard. No hit gives an empty list. The pointer is passed on
// unchecked, so each predicate must cope with null itself.
QStringList kindsOf(const Flashcard* card)
{
    QStringList names;
    for (const Kind& kind : kKinds) {
        if (kind.test(card))
            names.append(QString::fromLatin1(kind.name));
    }
    return names;
}

} // namespace

class CardKindsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kinds_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("expected");
        // The values have to be streamed in the order in which the columns were added, and with
        // exactly their types, or QFETCH fails at run time.
        const auto row = [](const char* name, const char* json, QStringList kinds) {
            QTest::newRow(name) << QByteArray(json) << kinds;
        };
        row("multi", R"({"type":"multi","language":"German"})", {u"multiCard"_s, u"choiceCard"_s});
        // The type is accepted with a dash and with a low line, and both spellings must give the
        // same three kinds.
        row("underline dash", R"({"type":"multi-underline"})", {u"underlineCard"_s, u"multiCard"_s, u"choiceCard"_s});
        row("underline low line", R"({"type":"multi_underline"})", {u"underlineCard"_s, u"multiCard"_s, u"choiceCard"_s});
        row("gender", R"({"type":"gender","language":"French"})", {u"genderCard"_s, u"choiceCard"_s});
        // A grammar question with fixed options is also a genderCard, which is why genderOptions()
        // below covers auxiliary verbs and separable verbs too.
        row("auxiliary verb", R"({"type":"auxiliaryVerb"})", {u"grammarChoice"_s, u"genderCard"_s, u"choiceCard"_s});
        row("separable", R"({"type":"isSeparable"})", {u"grammarChoice"_s, u"genderCard"_s, u"choiceCard"_s});
        row("custom", R"({"type":"custom"})", {u"customCard"_s});
        // "single" is treated like "custom", and neither counts as a choiceCard.
        row("single", R"({"type":"single"})", {u"customCard"_s});
        row("array", R"({"type":"array"})", {u"arrayCard"_s, u"conjugation"_s});
        // The broadest of the array types: it is a masdarCard and still keeps both kinds of a
        // plain "array" card.
        row("verbal noun", R"({"type":"wordMasdar","language":"Arabic"})",
            {u"masdarCard"_s, u"arrayCard"_s, u"conjugation"_s});
        row("German present tense", R"({"type":"presentTenseConjugation","language":"German"})", {u"conjugation"_s});
        row("French tense", R"({"type":"indicatifPresent","language":"French"})", {u"conjugation"_s});
        row("Spanish tense", R"({"type":"subjuntivoPresente","language":"Spanish"})", {u"conjugation"_s});
        // Belongs with the three tense rows above: a type that is not a tense key gets no kind at
        // all, rather than falling back to conjugation.
        row("not a conjugation key", R"({"type":"imperative"})", {});
        // A dictation of a form is both listening and extended, while plain "dictation" below is
        // listening alone.
        row("plural dictation", R"({"type":"dictationPlural"})", {u"extendedCard"_s, u"listening"_s});
        row("reverse verb", R"({"type":"pastParticipleToInfinite"})", {u"reverseVerb"_s, u"extendedCard"_s});
        row("dictation", R"({"type":"dictation"})", {u"listening"_s});
        row("Chinese dictation", R"({"type":"dictationChinese"})", {u"listening"_s, u"dictationChinese"_s});
        row("German superlative", R"({"type":"superlativ","language":"German"})",
            {u"grammarText"_s, u"framedSuperlative"_s});
        // A missing language behaves like German here. The frame is left out for English and
        // Arabic, as the next two rows show.
        row("superlative without language", R"({"type":"superlativ"})", {u"grammarText"_s, u"framedSuperlative"_s});
        row("English superlative", R"({"type":"superlativ","language":"English"})", {u"grammarText"_s});
        row("Arabic superlative", R"({"type":"superlativ","language":"Arabic"})", {u"grammarText"_s});
        // The feminine plural is a grammarText as well as a pluralCard, while the simple plural is
        // just the latter.
        row("feminine plural", R"({"type":"pluralFeminine"})", {u"grammarText"_s, u"pluralCard"_s});
        row("plural", R"({"type":"plural"})", {u"pluralCard"_s});
        row("French feminine", R"({"type":"feminine","language":"French"})", {u"feminineCard"_s});
        row("Arabic feminine", R"({"type":"feminine","language":"Arabic"})", {u"feminineCard"_s, u"arabicFeminine"_s});
        row("marked plural", R"({"type":"pluralWithMark"})", {u"markedPlural"_s});
        // No language is given, so the type alone has to make this an Arabic verb card. The same
        // holds for the participle row.
        row("Arabic present verb", R"({"type":"wordPresentVerb"})", {u"arabicVerbCard"_s});
        row("verb meaning", R"({"type":"meaningChineseFromMasdar"})", {u"verbMeaning"_s});
        row("participle", R"({"type":"activeParticiple"})", {u"grammarText"_s, u"arabicParticipleCard"_s});
        row("Dative", R"({"type":"Dat"})", {u"grammarText"_s});
        row("word", R"({"type":"word"})", {});
        row("meaning", R"({"type":"meaningChinese"})", {});
        // Upper and lower case count, so "Multi" is not "multi".
        row("types are exact", R"({"type":"Multi"})", {});
        // A type of the wrong JSON type is handled like a missing one: no kind and no exception.
        row("type not a string", R"({"type":3})", {});
        row("no type", R"({"language":"German"})", {});
    }
    void kinds()
    {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, expected);
        // Kept in a named variable because the predicates take its address, which must stay valid
        // through the comparison.
        const Flashcard flashcard = cardFrom(card);
        QCOMPARE(kindsOf(&flashcard), expected);
    }

    void noCurrentCardHasNoKind()
    {
        QCOMPARE(kindsOf(nullptr), QStringList());
        // The result is an optional, so this asks for no value at all, not for an empty field
        // name.
        QVERIFY(!formDictationField(nullptr));
        QCOMPARE(explicitAnswers(nullptr), QStringList());
        QCOMPARE(multiAnswers(nullptr), QStringList());
    }

    void formDictationFields_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("field");
        // The field is the type without its leading "dictation" and with a small first letter:
        // "dictationPlural" gives "plural".
        QTest::newRow("plural") << u"dictationPlural"_s << u"plural"_s;
        QTest::newRow("third person") << u"dictationThirdPersonPresentTense"_s << u"thirdPersonPresentTense"_s;
        QTest::newRow("past tense") << u"dictationPastTense"_s << u"pastTense"_s;
        QTest::newRow("past participle") << u"dictationPastParticiple"_s << u"pastParticiple"_s;
        QTest::newRow("present participle") << u"dictationPresentParticiple"_s << u"presentParticiple"_s;
        // The empty string stands for "no field", since the test turns a missing value into an
        // empty string before comparing.
        QTest::newRow("plain dictation") << u"dictation"_s << QString();
    }
    void formDictationFields()
    {
        QFETCH(QString, type);
        QFETCH(QString, field);
        const Flashcard card(Json{{"type", toStd(type)}});
        QCOMPARE(formDictationField(&card).value_or(QString()), field);
    }

    void explicitAnswersAreTrimmedWithoutEmptiesAndRepeats()
    {
        // Traced through the list: " Haus " is trimmed, "" is dropped, 7 is not a string, the
        // second "Haus" is a repeat, "  " is empty once trimmed, and "Heim" stays. First
        // appearance decides the order.
        const Flashcard card = cardFrom(R"({"type":"word","answers":[" Haus ","",7,"Haus","  ","Heim"]})");
        QCOMPARE(explicitAnswers(&card), (QStringList{u"Haus"_s, u"Heim"_s}));
        // A bare string is not taken as a list of one; it gives no answers.
        const Flashcard notAList = cardFrom(R"({"type":"word","answers":"Haus"})");
        QCOMPARE(explicitAnswers(&notAList), QStringList());
    }

    void acceptedAnswers_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, const char* json, QStringList answers) {
            QTest::newRow(name) << QByteArray(json) << answers;
        };
        // Headwords
        row("word splits its headword", R"({"type":"word","language":"German","word":{"word":" Haus / Heim "}})",
            {u"Haus"_s, u"Heim"_s});
        // What is heard is the whole line, so a dictation does not split at the slash as the
        // "word" type does.
        row("dictation keeps the whole headword", R"({"type":"dictation","language":"German","word":{"word":"Haus / Heim"}})",
            {u"Haus / Heim"_s});
        // In English the word "or" separates alternatives. The third one repeats the first and is
        // dropped.
        row("English or", R"({"type":"word","language":"English","word":{"word":"colour or color or colour"}})",
            {u"colour"_s, u"color"_s});
        // The part of speech switches splitting off: in a phrase the slash belongs to the text.
        row("phrase keeps its slash", R"({"type":"word","word":{"word":"hin / her","partOfSpeech":"phrase"}})",
            {u"hin / her"_s});
        // A letter accepts each form alone and then the pair joined by a space, by a bare comma
        // and as written, so "A, a" gives five answers.
        row("letter", R"({"type":"word","word":{"word":"A, a","partOfSpeech":"letter"}})",
            {u"A"_s, u"a"_s, u"A a"_s, u"A,a"_s, u"A, a"_s});
        // A blank headword gives an empty list, not a list with an empty answer that a blank input
        // could match.
        row("no headword", R"({"type":"word","word":{"word":"  "}})", {});
        row("Spanish word", R"({"type":"word","language":"Spanish","word":{"word":"el coche / el carro"}})",
            {u"el coche"_s, u"el carro"_s});
        // Own answers
        row("own answers win over the headword", R"({"type":"word","answers":["Heim"],"word":{"word":"Haus"}})",
            {u"Heim"_s});
        // An empty answer list does not open the way to the word's meanings: a custom card relies
        // on its own answers alone.
        row("custom without answers accepts nothing", R"({"type":"custom","answers":[],"word":{"meaningChinese":["书"]}})", {});
        row("own answers win over meanings", R"({"type":"meaningChinese","answers":["书本"],"word":{"meaningChinese":["书"]}})",
            {u"书本"_s});
        // Chinese meanings
        row("meaning with brackets", R"({"type":"meaningChinese","word":{"meaningChinese":["书（本）、读物"]}})",
            {u"书"_s, u"读物"_s, u"书、读物"_s, u"书（本）、读物"_s});
        row("meaning with every bracket kind",
            R"({"type":"meaningChinese","word":{"meaningChinese":[" (formal) 您 [敬] <口> "]}})",
            {u"您"_s, u"(formal) 您 [敬] <口>"_s});
        // The full text comes first, then every sentence without its closing mark, so the learner
        // may give just one of them.
        row("sentence meaning", R"({"type":"meaningChinese","word":{"partOfSpeech":"sentence","meaningChinese":["你好！你好吗？"]}})",
            {u"你好！你好吗？"_s, u"你好"_s, u"你好吗"_s});
        // The answer is the meaning although the card is a dictation and has a headword.
        row("Chinese dictation", R"({"type":"dictationChinese","word":{"word":"Haus","meaningChinese":["房子","住宅"]}})",
            {u"房子"_s, u"住宅"_s});
        // A type without a rule of its own falls back to the meanings, not to the headword.
        row("other types take meanings", R"({"type":"Akk2","word":{"word":"Haus","meaningChinese":["房子"]}})",
            {u"房子"_s});
        // Verb meanings
        row("present verb", R"({"type":"meaningChineseFromPresentVerb","answers":["x"],"word":{"meaningChinese":["写"]}})",
            {u"写"_s, u"他写"_s, u"他正在写"_s});
        // Order of the result: the separate meanings, the unsplit text, then two "he" sentences
        // for each meaning. Two meanings give 2 + 1 + 4 = 7 answers.
        row("present verb with two meanings", R"({"type":"meaningChineseFromPresentVerb","word":{"meaningChinese":["读、写"]}})",
            {u"读"_s, u"写"_s, u"读、写"_s, u"他读"_s, u"他正在读"_s, u"他写"_s, u"他正在写"_s});
        // The past adds one sentence per meaning, the present two.
        row("past verb", R"({"type":"meaningChineseFromPastVerb","word":{"meaningChinese":["写"]}})",
            {u"写"_s, u"他写了"_s});
        row("verbal noun meaning is not trimmed", R"({"type":"meaningChineseFromMasdar","word":{"meaningChinese":[" 写作（动） "]}})",
            {u"写作"_s, u" 写作"_s, u" 写作（动） "_s});
        // Arabic
        row("Arabic past verb", R"({"type":"wordPastVerb","answers":["x"],"word":{"ipa":"كتب، يكتب، كتابة"}})", {u"كتب"_s});
        // The line lists past, present and verbal noun between Arabic commas. The past verb takes
        // the first part, the present verb the second.
        row("Arabic present verb", R"({"type":"wordPresentVerb","word":{"ipa":"كتب، يكتب، كتابة"}})", {u"يكتب"_s});
        // A second word in the first part goes with the verb, so the present form is accepted both
        // without and with it.
        row("Arabic verb with a second word", R"({"type":"wordPresentVerb","word":{"ipa":"ذهب إلى، يذهب، ذهاب"}})",
            {u"يذهب"_s, u"يذهب إلى"_s});
        row("Arabic present verb of one part", R"({"type":"wordPresentVerb","word":{"ipa":"كتب"}})", {});
        // A blank middle part gives no answer. The third part must not move up into its place.
        row("Arabic present verb with a blank part", R"({"type":"wordPresentVerb","word":{"ipa":"كتب، ، كتابة"}})", {});
        row("Arabic feminine", R"({"type":"feminine","language":"Arabic","answers":["x"],"word":{"ipa":"معلم معلمة"}})",
            {u"معلمة"_s});
        // With one word in the line there is no feminine to ask for, and the masculine must not be
        // accepted instead.
        row("Arabic feminine without one", R"({"type":"feminine","language":"Arabic","word":{"ipa":"معلم"}})", {});
        row("marked plural", R"({"type":"pluralWithMark","word":{"ipa":"كتاب ج. كتب / أكتاب /"}})",
            {u"كتب"_s, u"أكتاب"_s});
        // Without the plural mark the singular is not mistaken for a plural; the list stays empty.
        row("marked plural without the mark", R"({"type":"pluralWithMark","word":{"ipa":"كتاب"}})", {});
        // Just the text before the first Arabic comma counts. It is accepted whole and then split
        // at the slash, while the card's own answers are ignored.
        row("Arabic word", R"({"type":"word","language":"Arabic","answers":["x"],"word":{"ipa":"بيت/منزل، دار ج. بيوت","partOfSpeech":"noun"}})",
            {u"بيت/منزل"_s, u"بيت"_s, u"منزل"_s});
        // For a verb the line is neither split nor trimmed, so the outer spaces are part of the
        // expected value.
        row("Arabic verb keeps its whole line", R"({"type":"dictation","language":"Arabic","word":{"ipa":" كتب، يكتب ","partOfSpeech":"verb"}})",
            {u" كتب، يكتب "_s});
        // A blank line counts as missing, and the plain headword takes over.
        row("Arabic word with a blank line", R"({"type":"word","language":"Arabic","word":{"word":"بيت","ipa":" "}})",
            {u"بيت"_s});
        // Choices
        row("multi", R"({"type":"multi","answers":["Tage","Tag"]})", {u"Tage"_s});
        row("multi without answers", R"({"type":"multi","answers":[]})", {});
        // The last entry is an instruction, not an option: Y is the wrong part and W its
        // replacement. The accepted answer is the finished feedback text.
        row("underline", R"({"type":"multi-underline","answers":["X","Y","Z","Y->W"]})", {u"Y（应该改为W）"_s});
        row("separable ignores own answers", R"({"type":"isSeparable","answers":["false"],"word":{"isSeparable":true}})",
            {u"true"_s});
        // A boolean is required. The string "yes" is not read as true and gives no answer.
        row("separable without a value", R"({"type":"isSeparable","word":{"isSeparable":"yes"}})", {});
        row("auxiliary verb", R"({"type":"auxiliaryVerb","word":{"auxiliaryVerb":"sind / sein"}})",
            {u"sind"_s, u"sein"_s});
        // Forms
        row("form dictation keeps repeats", R"({"type":"dictationPastParticiple","word":{"pastParticiple":["gegangen","gegangen"]}})",
            {u"gegangen"_s, u"gegangen"_s});
        // The reverse direction: the form is the question, so the answer is the headword and not
        // "ging".
        row("reverse verb takes the headword", R"({"type":"pastTenseToInfinite","word":{"word":"gehen","pastTense":"ging"}})",
            {u"gehen"_s});
        row("comparative", R"({"type":"comparativ","language":"German","word":{"comparativ":"schneller"}})", {u"schneller"_s});
        // The j delimiter is needed because the JSON contains )" after the bracketed e, which
        // would end an ordinary raw string. The optional ending is dropped from the answer.
        row("French past participle", R"j({"type":"pastParticiple","language":"French","word":{"pastParticiple":"allé(e)"}})j",
            {u"allé"_s});
        row("English past participle", R"({"type":"pastParticiple","language":"English","word":{"pastParticiple":"gone or been"}})",
            {u"gone"_s, u"been"_s});
        // The plain plural is present to show that it is not the field being read.
        row("feminine plural", R"({"type":"pluralFeminine","word":{"plural":"x","pluralFeminine":"amies"}})", {u"amies"_s});
        row("gender", R"({"type":"gender","word":{"gender":"feminine"}})", {u"feminine"_s});
        // Repeats are dropped here, unlike in the form dictation above, which keeps them.
        row("plural without repeats", R"({"type":"plural","word":{"plural":"Häuser / Häuser"}})", {u"Häuser"_s});
        row("feminine", R"({"type":"feminine","language":"French","word":{"feminine":"actrice","plural":"acteurs"}})",
            {u"actrice"_s});
    }
    void acceptedAnswers()
    {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, expected);
        const Flashcard flashcard = cardFrom(card);
        // Written with its full name because the using directives make both the namespace and the
        // function called answers visible, and the bare name would be ambiguous.
        QCOMPARE(qv::answers::answers(&flashcard, activeWord(flashcard)), expected);
    }

    void badMeaningIsAFormatError()
    {
        // An empty meaning is an error in the data and throws, even next to a valid one. Empty
        // entries among a card's own answers are just skipped.
        const Flashcard card = cardFrom(R"({"type":"meaningChinese","word":{"meaningChinese":["书",""]}})");
        QVERIFY_THROWS_EXCEPTION(FormatError, qv::answers::answers(&card, activeWord(card)));
    }

    void choiceData_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("correct");
        QTest::addColumn<QString>("feedback");
        // Options are shown as stored, blanks and empty entries included, while the correct
        // answer, the first option, is trimmed. Comparing a raw option with it would fail for "
        // Tage ".
        QTest::newRow("multi keeps its options untrimmed")
            << QByteArray(R"({"type":"multi","answers":[" Tage ","","Tag"]})")
            << QStringList{u" Tage "_s, QString(), u"Tag"_s} << u"Tage"_s << u"Tage"_s;
        // The last entry is taken off the options and split at the arrow, with both sides trimmed.
        QTest::newRow("underline") << QByteArray(R"({"type":"multi-underline","answers":["X","Y","Z"," Y -> W "]})")
                                   << QStringList{u"X"_s, u"Y"_s, u"Z"_s} << u"Y"_s << u"Y（应该改为W）"_s;
        // Text after a second arrow is ignored: the parts are b, c and d, and the feedback uses c.
        QTest::newRow("underline with two arrows") << QByteArray(R"({"type":"multi_underline","answers":["a","b->c->d"]})")
                                                   << QStringList{u"a"_s} << u"b"_s << u"b（应该改为c）"_s;
        // Without an arrow the last entry still leaves the options and is the correct one, but the
        // feedback has no replacement to name.
        QTest::newRow("underline without an arrow") << QByteArray(R"({"type":"multi-underline","answers":["a","b"]})")
                                                    << QStringList{u"a"_s} << u"b"_s << u"b"_s;
        QTest::newRow("no answers") << QByteArray(R"({"type":"multi"})") << QStringList() << QString() << QString();
        // The text has an arrow but is not in a list, so it is not parsed and all three results
        // are empty.
        QTest::newRow("answers not a list") << QByteArray(R"({"type":"multi-underline","answers":"a->b"})")
                                            << QStringList() << QString() << QString();
    }
    void choiceData()
    {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, options);
        QFETCH(QString, correct);
        QFETCH(QString, feedback);
        const Flashcard flashcard = cardFrom(card);
        QCOMPARE(choiceAnswers(&flashcard), options);
        QCOMPARE(choiceCorrect(&flashcard), correct);
        QCOMPARE(choiceFeedback(&flashcard), feedback);
    }

    void genderOptions_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("labels");
        const QString dontKnow = u"I don't know 😔"_s;
        QTest::newRow("German gender") << QByteArray(R"({"type":"gender","language":"German"})")
                                       << QStringList{u"masculine"_s, u"feminine"_s, u"neuter"_s, u"idontknow"_s}
                                       << QStringList{u"der"_s, u"die"_s, u"das"_s, dontKnow};
        QTest::newRow("French gender") << QByteArray(R"({"type":"gender","language":"French"})")
                                       << QStringList{u"masculine"_s, u"feminine"_s, u"idontknow"_s}
                                       << QStringList{u"阳性"_s, u"阴性"_s, dontKnow};
        // With homonyms the French card offers the same three genders and labels as German. The
        // Arabic row below shows that this is not so for every language.
        QTest::newRow("French homonym")
            << QByteArray(R"({"type":"gender","language":"French","word":{"hasHomonyms":true}})")
            << QStringList{u"masculine"_s, u"feminine"_s, u"neuter"_s, u"idontknow"_s}
            << QStringList{u"der"_s, u"die"_s, u"das"_s, dontKnow};
        QTest::newRow("Arabic homonym is still two")
            << QByteArray(R"({"type":"gender","language":"Arabic","word":{"hasHomonyms":true}})")
            << QStringList{u"masculine"_s, u"feminine"_s, u"idontknow"_s} << QStringList{u"阳性"_s, u"阴性"_s, dontKnow};
        QTest::newRow("Spanish gender") << QByteArray(R"({"type":"gender","language":"Spanish"})")
                                        << QStringList{u"masculine"_s, u"feminine"_s, u"idontknow"_s}
                                        << QStringList{u"阳性"_s, u"阴性"_s, dontKnow};
        // Value and label differ: the stored value is "sind", the learner sees "sein". Comparing
        // answers by label would go wrong.
        QTest::newRow("German auxiliary") << QByteArray(R"({"type":"auxiliaryVerb","language":"German"})")
                                          << QStringList{u"haben"_s, u"sind"_s, u"idontknow"_s}
                                          << QStringList{u"haben"_s, u"sein"_s, dontKnow};
        QTest::newRow("French auxiliary") << QByteArray(R"({"type":"auxiliaryVerb","language":"French"})")
                                          << QStringList{u"avoir"_s, u"être"_s, u"idontknow"_s}
                                          << QStringList{u"avoir"_s, u"être"_s, dontKnow};
        QTest::newRow("separable") << QByteArray(R"({"type":"isSeparable","language":"German"})")
                                   << QStringList{u"true"_s, u"false"_s, u"idontknow"_s}
                                   << QStringList{u"是的"_s, u"不是"_s, dontKnow};
    }
    void genderOptions()
    {
        QFETCH(QByteArray, card);
        QFETCH(QStringList, values);
        QFETCH(QStringList, labels);
        const Flashcard flashcard = cardFrom(card);
        QCOMPARE(genderChoices(&flashcard), values);
        QStringList shown;
        // Labels are looked up from the expected values, so they line up with the expected labels
        // one to one.
        for (const QString& value : values)
            shown.append(genderLabel(&flashcard, value));
        QCOMPARE(shown, labels);
    }
};

// No widgets are used, so the test runs without a GUI application. The moc file has to be included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CardKindsTest)
#include "tst_card_kinds.moc"
