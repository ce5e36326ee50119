/*
 * Checks the Chinese question text generated for flashcards, the filling of options into marked
 * sentences, the replacing of red text colours in HTML and the test for markup. Most tests are
 * tables: a _data function adds rows, and the function without that suffix runs once per row.
 * Cards are written as JSON and read by cardFrom(); question() then gets the card and the word
 * that activeWord() picks from it. The rows pin the exact wording, so a change of even one bracket
 * shows up here.
 */
#include "features/study/answer_cards.h"

#include "core/html/html_node.h"
#include "features/study/flashcard/answers/question_text.h"

#include <QtTest>

using namespace qv;
using namespace qv::answers;
using namespace qv::testing;
using namespace Qt::StringLiterals;

// Qt Test finds the rows by name: for a slot x it looks for x_data and calls it first. Renaming
// one of a pair means renaming the other too.
class TestQuestionText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void questionRules_data();
    void questionRules();
    void underlineQuestion_data();
    void underlineQuestion();
    void darkRewrite_data();
    void darkRewrite();
    void plainTextIsNotMarkup();
};

void TestQuestionText::questionRules_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("expected");

    // An own question that is present but empty is kept here, whereas the word type below replaces
    // a blank one.
    QTest::newRow("meaning: empty own question shows empty")
        << QByteArray(R"({"type":"meaningChinese","language":"German","question":"","word":{"word":"Haus"}})") << QString();
    QTest::newRow("meaning: generated with German article and register")
        << QByteArray(R"({"type":"meaningChinese","language":"German","word":{"word":"Haus","language":"German","gender":"neuter","partOfSpeech":"noun","register":"口语"}})")
        << u"名词“das Haus”是什么意思（口语）？"_s;
    // Without a language of its own the word still gets der from masculine, since the card says
    // German. No part of speech gives 单词, and no register leaves the brackets out.
    QTest::newRow("meaning: a word without a language takes the card's")
        << QByteArray(R"({"type":"meaningChinese","language":"German","word":{"word":"Hund","gender":"masculine"}})")
        << u"单词“der Hund”是什么意思？"_s;
    QTest::newRow("meaning: Arabic shows ipa")
        << QByteArray(R"({"type":"meaningChinese","language":"Arabic","word":{"word":"بيت","ipa":"بَيْتٌ","partOfSpeech":"noun"}})")
        << u"名词“بَيْتٌ”是什么意思？"_s;
    QTest::newRow("word: blank own question gives the generated one")
        << QByteArray(R"({"type":"word","language":"German","question":"  ","word":{"word":"Tisch","gender":"masculine","partOfSpeech":"noun","meaningChinese":[" 桌子 "]}})")
        << u"阳性名词“桌子”用德语怎么拼写？"_s;
    QTest::newRow("word: Arabic omits gender and asks for vowels")
        << QByteArray(R"({"type":"word","language":"Arabic","word":{"word":"كتاب","gender":"masculine","partOfSpeech":"noun","meaningChinese":["书"]}})")
        << u"名词“书”用阿拉伯语怎么拼写？请标出所需元音音符。"_s;
    QTest::newRow("word: French reflexive verb")
        << QByteArray(R"({"type":"word","language":"French","word":{"word":"se laver","partOfSpeech":"verb","meaningChinese":["洗澡"]}})")
        << u"代词式动词“洗澡”用法语怎么拼写？"_s;
    // Index 5 does not exist among two meanings, so the text falls back to 一 instead of failing.
    QTest::newRow("word: meaningIndex out of range uses the first meaning")
        << QByteArray(R"({"type":"word","language":"German","meaningIndex":5,"word":{"word":"x","meaningChinese":["一","二"]}})")
        << u"单词“一”用德语怎么拼写？"_s;
    QTest::newRow("word: meaningIndex as text uses the first meaning")
        << QByteArray(R"({"type":"word","language":"German","meaningIndex":"1","word":{"word":"x","meaningChinese":["一","二"]}})")
        << u"单词“一”用德语怎么拼写？"_s;
    QTest::newRow("word: meaningIndex picks its meaning; unnamed language as it stands")
        << QByteArray(R"({"type":"word","language":"Italian","meaningIndex":1,"word":{"word":"x","meaningChinese":["一","二"]}})")
        << u"单词“二”用Italian怎么拼写？"_s;
    // Unlike the meaningChinese type, this one keeps its brackets when there is no register, which
    // leaves them empty.
    QTest::newRow("verb meaning: parentheses even without register")
        << QByteArray(R"({"type":"meaningChineseFromPastVerb","language":"Arabic","word":{"word":"كتب"}})")
        << u"动词“كتب”是什么意思（）？"_s;
    // Split at the Arabic comma, the ipa has three parts; the last is used, without its trailing
    // blank.
    QTest::newRow("verb meaning: masdar takes the third ipa part")
        << QByteArray(R"({"type":"meaningChineseFromMasdar","language":"Arabic","word":{"word":"كتب، يكتب","partOfSpeech":"verb","ipa":"كَتَبَ، يَكْتُبُ، كِتَابَة ","register":"标准语"}})")
        << u"动名词“كِتَابَة”是什么意思（标准语）？"_s;
    // 写、记 is split at 、 and each piece gets 他（正在） in front, so both verbs carry the present-tense
    // wording.
    QTest::newRow("Arabic verb: pieces, verb form and register")
        << QByteArray(R"({"type":"wordPresentVerb","language":"Arabic","word":{"word":"كتب","meaningChinese":["写、记"],"verbForm":1,"register":"标准语"}})")
        << u"动词“他（正在）写、他（正在）记（第1组动词）”用阿拉伯语（标准语）怎么拼写？请标出除了动词现在时的尾符、名词的尾符之外的所有元音音符。"_s;
    // The Arabic comma cuts the word down to two forms, and the blank then cuts it to the first.
    QTest::newRow("masdar: headword up to comma then blank")
        << QByteArray(R"({"type":"wordMasdar","language":"Arabic","word":{"word":"كتب يكتب، x","register":"标准语"}})")
        << u"动词“كتب”的مصدر怎么拼写？请标出除了尾符和定冠词的音符之外的所有元音音符（标准语）。"_s;
    QTest::newRow("conjugation: German table")
        << QByteArray(R"({"type":"presentTenseConjugation","language":"German","word":{"word":"gehen"}})")
        << u"请填写动词“gehen”的一般现在时（Präsens）动词变位表"_s;
    QTest::newRow("conjugation: own question not trimmed")
        << QByteArray(R"({"type":"presentTenseConjugation","language":"German","question":" Q ","word":{"word":"gehen"}})")
        << u" Q "_s;
    QTest::newRow("form dictation")
        << QByteArray(R"({"type":"dictationPastTense","language":"German","word":{"word":"gehen"}})")
        << u"请播放音频，并拼写出您听到的动词的过去式。"_s;
    // The third item holds er/sie/es ging, but the question shows ging without the pronouns.
    QTest::newRow("reverse verb: third conjugation item")
        << QByteArray(R"({"type":"pastTenseToInfinite","language":"German","word":{"word":"gehen","pastTense":"ging","pastTenseConjugation":["ich ging","du gingst","er/sie/es ging"]}})")
        << u"过去式（Präteritum）“ging”的动词原形怎么拼写？"_s;
    QTest::newRow("reverse verb: participle")
        << QByteArray(R"({"type":"pastParticipleToInfinite","language":"German","word":{"word":"gehen","pastParticiple":"gegangen"}})")
        << u"过去分词（Partizip II）“gegangen”的动词原形怎么拼写？"_s;
    // The text from ج. onward holds the plural being asked for and must not show up in the
    // question. The register stands in half-width brackets here, unlike the full-width ones above.
    QTest::newRow("marked plural: cut at the marker")
        << QByteArray(R"({"type":"pluralWithMark","language":"Arabic","word":{"word":"كتاب ج. كتب","register":"标准语"}})")
        << u"请拼写出名词“كتاب”的复数形式(标准语)，并标出除了尾符外的所有元音音符。"_s;
    // Blank text stays, where a card of type word would get a generated question. This card has no
    // word at all.
    QTest::newRow("custom: question as it stands, also blank")
        << QByteArray(R"({"type":"custom","language":"German","question":"  "})") << u"  "_s;
    QTest::newRow("grammar: pluralFeminine is asked by its label")
        << QByteArray(R"({"type":"pluralFeminine","language":"Arabic","word":{"word":"طالبة"}})")
        << u"“طالبة”的阴性复数怎么拼写？"_s;
    QTest::newRow("grammar: Akk prefixes the meaning")
        << QByteArray(R"({"type":"Akk","language":"German","word":{"word":"er","meaningChinese":["他"]}})")
        << u"“他”“er”的第四格怎么拼写？"_s;
    QTest::newRow("grammar: separable")
        << QByteArray(R"({"type":"isSeparable","language":"German","word":{"word":"aufstehen"}})")
        << u"动词“aufstehen”是可分动词吗？"_s;
    QTest::newRow("grammar: French auxiliary")
        << QByteArray(R"({"type":"auxiliaryVerb","language":"French","word":{"word":"aller"}})")
        << u"动词“aller”的复合过去时的助动词是什么？"_s;
    QTest::newRow("grammar: Arabic participle")
        << QByteArray(R"({"type":"activeParticiple","language":"Arabic","word":{"word":"كتب"}})")
        << u"动词“كتب”的主动名词是什么？请标出除了尾符（不包括鼻音符和叠音符）之外的所有元音音符。"_s;
    // 老师、教师 is cut to its first piece and 女 is put in front. The headword Lehrer, which would hint
    // at the answer, does not appear.
    QTest::newRow("feminine: German from the meaning")
        << QByteArray(R"({"type":"feminine","language":"German","word":{"word":"Lehrer","meaningChinese":["老师、教师"]}})")
        << u"“女老师”用德语怎么拼写？"_s;
    QTest::newRow("feminine: French with part of speech")
        << QByteArray(R"({"type":"feminine","language":"French","word":{"word":"acteur","partOfSpeech":"noun"}})")
        << u"名词“acteur”的阴性形式怎么拼写？"_s;
    QTest::newRow("feminine: Arabic")
        << QByteArray(R"({"type":"feminine","language":"Arabic","word":{"word":"طالب، x"}})")
        << u"“طالب”的阴性形式是什么（）？请写出除了尾符外的所有元音音符。"_s;
    QTest::newRow("gender")
        << QByteArray(R"({"type":"gender","language":"German","word":{"word":"Stuhl"}})") << u"请选择单词“Stuhl”的性"_s;
    QTest::newRow("plural: Arabic singular before the marker")
        << QByteArray(R"({"type":"plural","language":"Arabic","word":{"word":"قلم ج. أقلام","partOfSpeech":"noun"}})")
        << u"请拼写出名词“قلم”的复数形式。"_s;
    // With homonyms the headword is not cut at the marker as in the row before, so the plural
    // stays visible, and the meaning tells the words apart.
    QTest::newRow("plural: homonym keeps the headword and adds the meaning")
        << QByteArray(R"({"type":"plural","language":"Arabic","word":{"word":"قلم ج. أقلام","hasHomonyms":true,"partOfSpeech":"noun","meaningChinese":["笔"]}})")
        << u"请拼写出名词“قلم ج. أقلام(笔)”的复数形式。"_s;
    QTest::newRow("dictation Chinese: three-entry gender")
        << QByteArray(R"({"type":"dictationChinese","language":"German","word":{"word":"Lampe","partOfSpeech":"noun","gender":"feminine"}})")
        << u"请播放音频，并提交您听到的阴性名词的中文意思。"_s;
    QTest::newRow("dictation: letter")
        << QByteArray(R"({"type":"dictation","language":"German","word":{"word":"A, a","partOfSpeech":"letter"}})")
        << u"请播放音频，并拼写出您听到的字母（这是一道填空题，不是选择题）。"_s;
    QTest::newRow("separable verb prefix")
        << QByteArray(R"({"type":"word","language":"German","word":{"word":"aufstehen","partOfSpeech":"verb","isSeparable":true,"infiniteForm":["a","b"],"meaningChinese":["起床"]}})")
        << u"可分动词“起床”用德语怎么拼写？"_s;
}

void TestQuestionText::questionRules()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, expected);
    const Flashcard flashcard = cardFrom(card);
    QCOMPARE(question(&flashcard, activeWord(flashcard)), expected);
}

void TestQuestionText::underlineQuestion_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("expected");
    // Three answers but two marks: y->z is a correction, not an option, so x and y fill the marks
    // in order. The instruction is put in front.
    QTest::newRow("each mark gets its option")
        << QByteArray(R"({"type":"multi-underline","question":"A xxxx B xxxx.","answers":["x","y","y->z"]})")
        << u"请选出下面这句话中错误的成分：A <u>x</u> B <u>y</u>."_s;
    // Without b->e four options remain for two marks. As the counts differ, the marks stay and no
    // instruction is put in front.
    QTest::newRow("two marks, four options: unchanged")
        << QByteArray(R"({"type":"multi-underline","question":"A xxxx B xxxx.","answers":["a","b","c","d","b->e"]})")
        << u"A xxxx B xxxx."_s;
}

void TestQuestionText::underlineQuestion()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, expected);
    const Flashcard flashcard = cardFrom(card);
    // The qualifier is needed: inside this member function the plain name would find the test slot
    // of the same name.
    QCOMPARE(answers::underlineQuestion(&flashcard, flashcard.question().value_or(QString())), expected);
}

void TestQuestionText::darkRewrite_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("expected");
    // Case is ignored for both property and colour, and !important is gone from the rewritten
    // declaration.
    QTest::newRow("upper case with important") << u"<p style=\"COLOR: Red !important\">x</p>"_s << u"p"_s << u"style"_s
                                               << u"color:#d88b78"_s;
    QTest::newRow("after another declaration") << u"<span style=\"font-weight:bold; color:#f00\">x</span>"_s
                                               << u"span"_s << u"style"_s << u"font-weight:bold;color:#d88b78"_s;
    QTest::newRow("rgb") << u"<b style=\"color: rgb(255, 0, 0)\">x</b>"_s << u"b"_s << u"style"_s << u"color:#d88b78"_s;
    // background-color:red ends in color:red as well, so the match must be on the whole property
    // name.
    QTest::newRow("other colours stay") << u"<b style=\"color:blue;background-color:red\">x</b>"_s << u"b"_s
                                        << u"style"_s << u"color:blue;background-color:red"_s;
    // The value is compared without regard to outer blanks or case, so this counts as red.
    QTest::newRow("font colour") << u"<font color=\" #FF0000 \">x</font>"_s << u"font"_s << u"color"_s
                                 << u"#d88b78"_s;
    QTest::newRow("font other colour") << u"<font color=\"green\">x</font>"_s << u"font"_s << u"color"_s
                                       << u"green"_s;
}

void TestQuestionText::darkRewrite()
{
    QFETCH(QString, html);
    QFETCH(QString, selector);
    QFETCH(QString, attribute);
    QFETCH(QString, expected);
    // Reading the attribute from a parsed tree keeps the check independent of how the HTML is
    // written out, such as its quotes.
    const auto document = html::parseDocument(darkQuestionHtml(html));
    const html::Node* node = document->querySelector(selector);
    QVERIFY(node);
    QCOMPARE(node->attribute(attribute).value_or(QString()), expected);
}

void TestQuestionText::plainTextIsNotMarkup()
{
    // A lone & or < followed by a blank is ordinary text. The checks below show that a single
    // entity is enough to count as markup, even without a tag.
    QVERIFY(!looksLikeHtml(u"Tom & Jerry < 3"_s));
    QVERIFY(looksLikeHtml(u"a &amp; b"_s));
    QVERIFY(looksLikeHtml(u"<b>x</b>"_s));
    QVERIFY(looksLikeHtml(u"&#39;"_s));
}

QTEST_GUILESS_MAIN(TestQuestionText)
#include "tst_question_text.moc"
