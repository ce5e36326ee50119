/*
 * Checks, without opening a window, the rules that decide how a flashcard is presented and edited:
 * its category label, whether its type is supported, what a character key does to the answer text,
 * when the character keyboard appears, how a word is transcribed and which way text runs. Most
 * tests are tables, in which a data slot fills the rows and the test body fetches one row, builds
 * a small card from JSON and compares the rule's result. The test class has no fields, so nothing
 * set up for one row reaches the next.
 */
#include "features/study/answer_cards.h"

#include "features/study/flashcard/answers/flashcard_layout_rules.h"
#include "features/study/page/models/study_task.h"
#include "features/study/flashcard/screens/pronunciation_table.h"

#include <QRegularExpression>
#include <QtTest>

using namespace qv;
using namespace qv::answers;
using namespace qv::testing;
using namespace Qt::StringLiterals;

// Qt Test pairs a slot with its table by name: the slot ending in _data runs first, then the slot
// without the suffix once per row. Renaming one of a pair means renaming the other, or the fetches
// find no data.
class TestFlashcardLayoutRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reviewCategoryLabel_data();
    void reviewCategoryLabel();
    void supportedCardType_data();
    void supportedCardType();
    void keys_data();
    void keys();
    void keyboardShown_data();
    void keyboardShown();
    void pronunciationTables();
    void rightToLeft();
};

void TestFlashcardLayoutRules::reviewCategoryLabel_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");
    // The translation labels depend on both language and direction: German meaningChinese gives
    // 德译汉, German word the reverse, 汉译德.
    QTest::newRow("German meaning") << u"German"_s << u"meaningChinese"_s << u"“德译汉”类"_s;
    QTest::newRow("German word") << u"German"_s << u"word"_s << u"“汉译德”类"_s;
    QTest::newRow("Arabic phrase") << u"Arabic"_s << u"phrase"_s << u"“汉译阿”类"_s;
    // A language without a letter of its own falls back, in both directions, to the same general
    // label as an unknown type.
    QTest::newRow("Italian word has no letter") << u"Italian"_s << u"word"_s << u"当前类型"_s;
    QTest::newRow("Italian meaning has no letter") << u"Italian"_s << u"meaningChinese"_s << u"当前类型"_s;
    QTest::newRow("Gen") << u"German"_s << u"Gen"_s << u"“第二格”类"_s;
    QTest::newRow("auxiliary") << u"French"_s << u"auxiliaryVerb"_s << u"“现在完成时助动词”类"_s;
    QTest::newRow("single") << u"German"_s << u"single"_s << u"“其他II”类"_s;
    QTest::newRow("masdar") << u"Arabic"_s << u"masdar"_s << u"“动名词”类"_s;
    QTest::newRow("jussive") << u"Arabic"_s << u"presentTenseJussiveConjugation"_s << u"“切格现在时变位”类"_s;
    QTest::newRow("present verb") << u"Arabic"_s << u"wordPresentVerb"_s << u"“现在时汉译阿”类"_s;
    QTest::newRow("third person") << u"English"_s << u"dictationThirdPersonPresentTense"_s << u"“听写单数第三人称”类"_s;
    QTest::newRow("unknown type") << u"German"_s << u"somethingNew"_s << u"当前类型"_s;
}

void TestFlashcardLayoutRules::reviewCategoryLabel()
{
    QFETCH(QString, language);
    QFETCH(QString, type);
    QFETCH(QString, expected);
    // The type and language sit under "card", because the label is taken from the whole review
    // task and not from a bare card.
    const ReviewFlashcardTask task(Json{{"card", {{"type", toStd(type)}, {"language", toStd(language)}}}});
    QCOMPARE(answers::reviewCategoryLabel(task), expected);
}

void TestFlashcardLayoutRules::supportedCardType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("supported");
    for (const char* type : {"meaningChinese", "word", "dictation", "dictationChinese", "gender", "plural",
                             "pluralFeminine", "feminine", "custom", "single", "multi", "multi-underline", "array",
                             "wordMasdar", "presentTenseConjugation", "pluralWithMark", "wordPastVerb",
                             "meaningChineseFromMasdar", "activeParticiple", "dictationPastTense",
                             "pastTenseToInfinite", "comparativ", "isSeparable", "auxiliaryVerb"})
        QTest::newRow(type) << QString::fromLatin1(type) << true;
    // An empty type is tested too; its first character is the terminating zero, so the row is
    // named "empty" instead of having a blank name.
    for (const char* type : {"recordWord", "Gen", "masdar", "phrase", ""})
        QTest::newRow(type[0] ? type : "empty") << QString::fromLatin1(type) << false;
}

void TestFlashcardLayoutRules::supportedCardType()
{
    QFETCH(QString, type);
    QFETCH(bool, supported);
    // The language stays German for every row, even for types such as wordMasdar, so the rows
    // differ in type alone.
    const Flashcard card(Json{{"type", toStd(type)}, {"language", "German"}});
    QCOMPARE(answers::supportedCardType(&card), supported);
    // A null card is a permitted argument and counts as unsupported.
    QVERIFY(!answers::supportedCardType(nullptr));
}

void TestFlashcardLayoutRules::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "|" marks the caret; "-" means nothing happens
    QTest::newRow("letter at caret") << u"Hus"_s << 1 << 1 << u"ä"_s << u"Hä|us"_s;
    // A start and end of -1 mean that the field reports no selection, and the key is then
    // appended: "ab" becomes "abß".
    QTest::newRow("no selection: at the end") << u"ab"_s << -1 << -1 << u"ß"_s << u"abß|"_s;
    QTest::newRow("replaces a selection") << u"abcd"_s << 1 << 3 << u"é"_s << u"aé|d"_s;
    // The diaeresis key changes the character before the caret instead of inserting one. Pressed
    // again it moves on to another variant, so a gives ä and ä gives à.
    QTest::newRow("diaeresis a") << u"a"_s << 1 << 1 << u"¨"_s << u"ä|"_s;
    QTest::newRow("diaeresis again") << u"ä"_s << 1 << 1 << u"¨"_s << u"à|"_s;
    QTest::newRow("diaeresis s") << u"s"_s << 1 << 1 << u"¨"_s << u"ß|"_s;
    QTest::newRow("diaeresis S") << u"S"_s << 1 << 1 << u"¨"_s << u"ẞ|"_s;
    // A letter without a variant, or a caret with nothing before it, gives no result at all, which
    // differs from a result with unchanged text.
    QTest::newRow("diaeresis x") << u"x"_s << 1 << 1 << u"¨"_s << u"-"_s;
    QTest::newRow("diaeresis at start") << u"a"_s << 0 << 0 << u"¨"_s << u"-"_s;
    // The selection 1 to 3 covers "bc". The key changes the "a" before it and drops the selected
    // text, leaving "ä" with the caret at 1.
    QTest::newRow("diaeresis replaces selection after") << u"abc"_s << 1 << 3 << u"¨"_s << u"ä|"_s;
    // Delete works backwards, like a backspace: with the caret at 2 in "abc" it removes the "b".
    QTest::newRow("delete before caret") << u"abc"_s << 2 << 2 << u"Delete"_s << u"a|c"_s;
    // At the start there is nothing to remove, yet a result is still returned, with the same text
    // and the caret at 0.
    QTest::newRow("delete at start") << u"abc"_s << 0 << 0 << u"Delete"_s << u"|abc"_s;
    QTest::newRow("delete a range") << u"abcd"_s << 1 << 3 << u"Delete"_s << u"a|d"_s;
    QTest::newRow("space") << u"ab"_s << 1 << 1 << u"Space"_s << u"a |b"_s;
    // An end of 5 in a text of length 2 is refused, not clamped to the text.
    QTest::newRow("selection beyond the text") << u"ab"_s << 1 << 5 << u"x"_s << u"-"_s;
}

void TestFlashcardLayoutRules::keys()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const auto result = applyKey({text, start, end, false}, key);
    // Rows marked "-" end here, so the composing check at the bottom runs just for keys that would
    // otherwise have an effect.
    if (expected == u"-") {
        QVERIFY(!result);
        return;
    }
    QVERIFY(result);
    // Whatever was selected before, the result holds a plain caret.
    QCOMPARE(result->selectionStart, result->selectionEnd);
    QString shown = result->text;
    // Putting the mark into the text lets one comparison cover both text and caret: "Häus" with
    // the caret at 2 reads "Hä|us".
    shown.insert(result->selectionStart, u'|');
    QCOMPARE(shown, expected);
    QVERIFY(!applyKey({text, start, end, true}, key)); // nothing while the input method composes
}

void TestFlashcardLayoutRules::keyboardShown_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("shown");
    // The keyboard needs the settings applied, the setting switched on and a card that suits it.
    // The next two rows each turn off one of the first two conditions, and the later ones vary the
    // card.
    QTest::newRow("German word") << u"word"_s << u"German"_s << true << true << true;
    QTest::newRow("setting off") << u"word"_s << u"German"_s << true << false << false;
    QTest::newRow("settings not applied") << u"word"_s << u"German"_s << false << true << false;
    QTest::newRow("German meaning") << u"meaningChinese"_s << u"German"_s << true << true << false;
    QTest::newRow("gender") << u"gender"_s << u"German"_s << true << true << false;
    QTest::newRow("single") << u"single"_s << u"German"_s << true << true << false;
    QTest::newRow("custom") << u"custom"_s << u"French"_s << true << true << true;
    QTest::newRow("Italian") << u"word"_s << u"Italian"_s << true << true << false;
    QTest::newRow("conjugation") << u"presentTenseConjugation"_s << u"German"_s << true << true << true;
    QTest::newRow("Arabic verb") << u"wordPastVerb"_s << u"Arabic"_s << true << true << true;
}

void TestFlashcardLayoutRules::keyboardShown()
{
    QFETCH(QString, type);
    QFETCH(QString, language);
    QFETCH(bool, ready);
    QFETCH(bool, show);
    QFETCH(bool, shown);
    const Flashcard card(Json{{"type", toStd(type)}, {"language", toStd(language)}});
    QCOMPARE(showCharacterKeyboard(&card, ready, show), shown);
}

void TestFlashcardLayoutRules::pronunciationTables()
{
    const auto& french = PronunciationTable::forLanguage(u"French"_s);
    const auto& german = PronunciationTable::forLanguage(u"German"_s);
    // The sizes are exact, so adding or removing an entry in either table means changing the
    // number here.
    QCOMPARE(french.size(), 162);
    QCOMPARE(german.size(), 199);
    // A value is one bracketed transcription, or two joined by " / " as in "[haːpt] / [hapt]".
    // Brackets may not be nested or empty, and the anchors allow nothing before or after, not even
    // a line end.
    static const QRegularExpression bracketed(u"\\A\\[[^\\[\\]]+\\](?: / \\[[^\\[\\]]+\\])?\\z"_s);
    for (const auto* table : {&french, &german}) {
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            QVERIFY2(bracketed.match(it.value()).hasMatch(), qPrintable(it.key() + u" → "_s + it.value()));
    }
    // The comparison is exact down to the length mark: this entry uses a plain colon, while the
    // one for "habt" uses ː.
    QCOMPARE(PronunciationTable::transcription(u"German"_s, u"Tage"_s), u"[ˈta:gə]"_s);
    QCOMPARE(PronunciationTable::transcription(u"German"_s, u"habt"_s), u"[haːpt] / [hapt]"_s);
    QCOMPARE(PronunciationTable::transcription(u"French"_s, u"quand il"_s), u"[kɑ̃til]"_s);
    // Three keys are stored decomposed: the precomposed spelling does not find them.
    QVERIFY(PronunciationTable::transcription(u"French"_s, u"P\u00E2ques"_s).isEmpty());
    // The circumflex is written as a separate combining character, U+0302 after the "a", to match
    // the stored key. The escape keeps the two code points visible and apart; a word that is not
    // found gives an empty string.
    QVERIFY(!PronunciationTable::transcription(u"French"_s, u"Pa\u0302ques"_s).isEmpty());
    QVERIFY(!PronunciationTable::transcription(u"French"_s, u"gou\u0302t"_s).isEmpty());
    QVERIFY(!PronunciationTable::transcription(u"German"_s, u"ma\u0308hen"_s).isEmpty());
    QVERIFY(!PronunciationTable::transcription(u"German"_s, u"Bäume"_s).isEmpty());
    // Any other language reads the German table.
    QCOMPARE(PronunciationTable::transcription(u"Spanish"_s, u"Tage"_s), u"[ˈta:gə]"_s);
}

void TestFlashcardLayoutRules::rightToLeft()
{
    const Flashcard word = cardFrom(R"({"type":"word","language":"Arabic"})");
    const Flashcard meaning = cardFrom(R"({"type":"meaningChinese","language":"Arabic"})");
    const Flashcard verbMeaning = cardFrom(R"({"type":"meaningChineseFromPastVerb","language":"Arabic"})");
    const Flashcard listening = cardFrom(R"({"type":"dictationChinese","language":"Arabic"})");
    // An Arabic card does not by itself make the answer run right to left: word does, while the
    // meaning and dictationChinese types do not.
    QVERIFY(answerRightToLeft(&word));
    QVERIFY(!answerRightToLeft(&meaning));
    QVERIFY(!answerRightToLeft(&verbMeaning));
    QVERIFY(!answerRightToLeft(&listening));
    const Flashcard array = cardFrom(R"({"type":"array","language":"German"})");
    // For this array card the row's own text decides: the same German card runs right to left with
    // an Arabic entry and left to right with "rot".
    QVERIFY(rowRightToLeft(&array, {u"أَحْمَرُ"_s}));
    QVERIFY(!rowRightToLeft(&array, {u"rot"_s}));
    const Flashcard conjugationCard = cardFrom(R"({"type":"pastTenseIndicativeConjugation","language":"Arabic"})");
    // Here the card decides instead: the row is right to left although its text is the Latin "x".
    QVERIFY(rowRightToLeft(&conjugationCard, {u"x"_s}));
}

// This main creates a QCoreApplication, not a QApplication, so a test added here must not
// construct widgets.
QTEST_GUILESS_MAIN(TestFlashcardLayoutRules)
#include "tst_flashcard_layout_rules.moc"
