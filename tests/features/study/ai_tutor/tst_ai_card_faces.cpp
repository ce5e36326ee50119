// The card faces the AI tutor keeps of a card: front and back HTML and the layout JSON, byte for
// byte for a card of each kind.
#include "features/study/ai_tutor/models/ai_card_faces.h"
#include "features/study/flashcard/answers/answer_preparation.h"
#include "features/study/flashcard/models/conjugation_row.h"

#include "features/study/answer_cards.h"

#include <QtTest>

using namespace qv;
using namespace qv::testing;

namespace {

// The three texts of one card. A default Faces is also the failure value of facesOf: each data row
// expects three non-empty texts, so it cannot match by accident.
struct Faces {
    QString front, back, display;
};

// Takes one card from JSON to its faces by way of cardFrom, activeWord and aiCardFaces. The
// default preparation suits the rows that need neither prepared options nor conjugation rows.
Faces facesOf(const QByteArray& cardJson, bool withWord, const answers::AnswerPreparation& preparation = {})
{
    // A named local, because aiCardFaces is given its address and the card has to live through
    // that call.
    const Flashcard card = cardFrom(cardJson);
    // The first branch is wrapped in std::optional because a StudyWord and std::nullopt have no
    // common type for the conditional operator. A card whose JSON has no "word", such as c6 or c8,
    // can still be run with withWord true.
    const std::optional<StudyWord> word = withWord ? std::optional<StudyWord>(activeWord(card)) : std::nullopt;
    // Stands in for the pronunciation source and knows a single pair, German and Bahn. For other
    // text it gives a null string, which the display shows as "ipa":null, so in the multiple
    // choice row Bahn gets a pronunciation while Bann and Bank do not.
    const answers::PronunciationLookup ipa = [](const QString& language, const QString& text) {
        return language == QStringLiteral("German") && text == QStringLiteral("Bahn") ? QStringLiteral("[baːn]") : QString();
    };
    const Json faces = answers::aiCardFaces(&card, word, preparation, ipa);
    // The map holds exactly its three texts, in order.
    QList<std::string> keys;
    // The order can only be checked if Json keeps its keys as they were inserted. An object sorted
    // by key would give back, display, front and fail here.
    for (const auto& item : faces.items())
        keys.append(item.key());
    // QCOMPARE leaves its function with a plain return, so it cannot be used in a function that
    // returns a value. A wrong key set therefore comes out as empty texts, and the test reports it
    // at the comparison of the front.
    if (keys != QList<std::string>{"front", "back", "display"})
        return {};
    // The display is itself a string holding JSON text, not a nested object, so its key order and
    // spacing count in the comparison too.
    return {fromStd(faces.at("front").get<std::string>()), fromStd(faces.at("back").get<std::string>()),
            fromStd(faces.at("display").get<std::string>())};
}

// Prepares nothing but the rows. The row cards below have no conjugation forms in their JSON;
// labels, initial texts and answers come from here.
answers::AnswerPreparation withRows(QList<ConjugationRow> rows)
{
    answers::AnswerPreparation preparation;
    preparation.rows = std::move(rows);
    return preparation;
}

// Prepares nothing but the options, whose order is the order of the choices on the face: Bann
// stays first although the card's answers begin with Bahn.
answers::AnswerPreparation withOptions(QStringList options)
{
    answers::AnswerPreparation preparation;
    preparation.options = std::move(options);
    return preparation;
}

} // namespace

// Lets a preparation be stored in a test data column and fetched again. The macro has to stand
// outside any namespace and before the first use of the meta type in addColumn.
Q_DECLARE_METATYPE(answers::AnswerPreparation)

class AiCardFacesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives its values in the order of the columns. The front must hide the answer and
    // the back show it, while one display text serves both sides and so always contains the
    // answers.
    void facesOfEachKind_data()
    {
        // The rows wrap their JSON in QByteArray because a bare character literal streamed into a
        // row is stored as a QString, which would not match this column's type.
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<bool>("withWord");
        QTest::addColumn<answers::AnswerPreparation>("preparation");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("display");

        // The plain case: one blank on the front, the answer in its place on the back. The word's
        // gender adds no article to the answer.
        QTest::newRow("input: German word")
            << QByteArray(R"({"_id":"c1","type":"word","language":"German","question":"“狗”的德语","answers":["Hund"], "word":{"_id":"w1","word":"Hund","gender":"masculine"}})")
            << true << answers::AnswerPreparation{}
            << QStringLiteral("<div>“狗”的德语</div><p>____</p>")
            << QStringLiteral("<div>“狗”的德语</div><p>Hund</p>")
            << QStringLiteral("{\"question\":\"“狗”的德语\",\"html\":false,\"listening\":false,\"array\":false,\"multi\":false,\"kind\":\"input\",\"framed\":false,\"rtl\":false,\"initial\":\"\",\"feedback\":null,\"rows\":[],\"choices\":[],\"answers\":[\"Hund\"]}");
        // The frame "am ... en" surrounds the blank on the front only; the back gives the stored
        // answer alone. The base form schnell goes into the display as "initial" but is not
        // printed in the front HTML.
        QTest::newRow("input: framed superlative")
            << QByteArray(R"({"_id":"c2","type":"superlativ","language":"German","question":"schnell 的最高级", "answers":["schnellsten"],"word":{"_id":"w2","word":"schnell","superlativ":"schnellsten"}})")
            << true << answers::AnswerPreparation{}
            << QStringLiteral("<div>schnell 的最高级</div><p>am ____ en</p>")
            << QStringLiteral("<div>schnell 的最高级</div><p>schnellsten</p>")
            << QStringLiteral("{\"question\":\"schnell 的最高级\",\"html\":false,\"listening\":false,\"array\":false,\"multi\":false,\"kind\":\"input\",\"framed\":true,\"rtl\":false,\"initial\":\"schnell\",\"feedback\":null,\"rows\":[],\"choices\":[],\"answers\":[\"schnellsten\"]}");
        // Direction is told only by "rtl" in the display; the HTML has no mark for it. The next
        // row is also an Arabic card but expects false, so the card's language alone does not
        // decide it.
        QTest::newRow("input: Arabic plural")
            << QByteArray(R"({"_id":"c3","type":"plural","language":"Arabic","question":"كتاب 的复数", "answers":["كتب"],"word":{"_id":"w3","word":"كتاب","plural":"كتب"}})")
            << true << answers::AnswerPreparation{}
            << QStringLiteral("<div>كتاب 的复数</div><p>____</p>")
            << QStringLiteral("<div>كتاب 的复数</div><p>كتب</p>")
            << QStringLiteral("{\"question\":\"كتاب 的复数\",\"html\":false,\"listening\":false,\"array\":false,\"multi\":false,\"kind\":\"input\",\"framed\":false,\"rtl\":true,\"initial\":\"\",\"feedback\":null,\"rows\":[],\"choices\":[],\"answers\":[\"كتب\"]}");
        // The question goes into the HTML as it stands, tags included, whereas answers are escaped
        // one by one and then joined with 或. The display keeps the raw answers with JSON escaping
        // only. In the literal, \x27 ends before the s because s is not a hex digit.
        QTest::newRow("input: no word, escaped answers")
            << QByteArray("{\"_id\":\"c4\",\"type\":\"meaningChinese\",\"language\":\"Arabic\",\"question\":\"<b>a</b> & b\","
                          "\"answers\":[\"x<y/z\",\"it\x27s \\\"q\\\"\"]}")
            << false << answers::AnswerPreparation{}
            << QStringLiteral("<div><b>a</b> & b</div><p>____</p>")
            << QStringLiteral("<div><b>a</b> & b</div><p>x&lt;y&#47;z 或 it&#39;s &quot;q&quot;</p>")
            << QStringLiteral("{\"question\":\"<b>a</b> & b\",\"html\":false,\"listening\":false,\"array\":false,\"multi\":false,\"kind\":\"input\",\"framed\":false,\"rtl\":false,\"initial\":\"\",\"feedback\":null,\"rows\":[],\"choices\":[],\"answers\":[\"x<y/z\",\"it's \\\"q\\\"\"]}");
        // The card has no "answers"; masculine leads to der, which is marked correct and becomes
        // the display's only answer. The last choice has "unknown" true and its apostrophe is
        // escaped in the HTML.
        QTest::newRow("choice: gender")
            << QByteArray(R"({"_id":"c5","type":"gender","language":"German","question":"Hund 的性", "word":{"_id":"w5","word":"Hund","gender":"masculine"}})")
            << true << answers::AnswerPreparation{}
            << QStringLiteral("<div>Hund 的性</div><div>○ der</div><div>○ die</div><div>○ das</div><div>○ I don&#39;t know 😔</div>")
            << QStringLiteral("<div>Hund 的性</div><div>✓ der</div><div>○ die</div><div>○ das</div><div>○ I don&#39;t know 😔</div><p>正确答案：der</p>")
            << QStringLiteral("{\"question\":\"Hund 的性\",\"html\":false,\"listening\":false,\"array\":false,\"multi\":false,\"kind\":\"choice\",\"framed\":false,\"rtl\":false,\"initial\":\"\",\"feedback\":null,\"rows\":[],\"choices\":[{\"label\":\"der\",\"unknown\":false,\"ipa\":null,\"correct\":true},{\"label\":\"die\",\"unknown\":false,\"ipa\":null,\"correct\":false},{\"label\":\"das\",\"unknown\":false,\"ipa\":null,\"correct\":false},{\"label\":\"I don't know 😔\",\"unknown\":true,\"ipa\":null,\"correct\":false}],\"answers\":[\"der\"]}");
        QTest::newRow("choice: multiple choice with a pronunciation")
            << QByteArray(R"({"_id":"c6","type":"multi","language":"German","question":"哪个单词的元音是长音？", "answers":["Bahn","Bann","Bank"],"feedback":"Bahn 的 a 是长音。"})")
            << true << withOptions({QStringLiteral("Bann"), QStringLiteral("Bahn"), QStringLiteral("Bank"), QStringLiteral("xxxxxx")})
            << QStringLiteral("<div>哪个单词的元音是长音？</div><div>○ Bann</div><div>○ Bahn</div><div>○ Bank</div><div>○ I don't know 😔</div>")
            << QStringLiteral("<div>哪个单词的元音是长音？</div><div>○ Bann</div><div>✓ Bahn</div><div>○ Bank</div><div>○ I don't know 😔</div><p>正确答案：Bahn</p>")
            << QStringLiteral("{\"question\":\"哪个单词的元音是长音？\",\"html\":true,\"listening\":false,\"array\":false,\"multi\":true,\"kind\":\"choice\",\"framed\":false,\"rtl\":false,\"initial\":\"\",\"feedback\":\"Bahn\",\"rows\":[],\"choices\":[{\"label\":\"Bann\",\"unknown\":false,\"ipa\":null,\"correct\":false},{\"label\":\"Bahn\",\"unknown\":false,\"ipa\":\"[baːn]\",\"correct\":true},{\"label\":\"Bank\",\"unknown\":false,\"ipa\":null,\"correct\":false},{\"label\":\"xxxxxx\",\"unknown\":false,\"ipa\":null,\"correct\":false}],\"answers\":[\"Bahn\"]}");
        // The front prints a row's initial text, escaped, then a space and the blank; with no
        // initial text the space remains, as in the du/ihr row. The back drops the initial text
        // and joins bist and seid with 或.
        QTest::newRow("rows: conjugation")
            << QByteArray(R"({"_id":"c7","type":"presentTenseIndicativeConjugation","language":"German", "question":"sein 的现在时","word":{"_id":"w7","word":"sein"}})")
            << true
            << withRows({ConjugationRow(QStringLiteral("ich"), QStringLiteral("<sein>"), {QStringLiteral("bin")}, false),
                         ConjugationRow(QStringLiteral("du/ihr"), QString(), {QStringLiteral("bist"), QStringLiteral("seid")}, false)})
            << QStringLiteral("<div>sein 的现在时</div><table><tbody><tr><th>ich</th><td>&lt;sein&gt; ____</td></tr><tr><th>du&#47;ihr</th><td> ____</td></tr></tbody></table>")
            << QStringLiteral("<div>sein 的现在时</div><table><tbody><tr><th>ich</th><td>bin</td></tr><tr><th>du&#47;ihr</th><td>bist 或 seid</td></tr></tbody></table>")
            << QStringLiteral("{\"question\":\"sein 的现在时\",\"html\":false,\"listening\":false,\"array\":false,\"multi\":false,\"kind\":\"rows\",\"framed\":false,\"rtl\":false,\"initial\":\"\",\"feedback\":null,\"rows\":[{\"label\":\"ich\",\"initial\":\"<sein>\",\"answers\":[\"bin\"],\"rtl\":false},{\"label\":\"du/ihr\",\"initial\":\"\",\"answers\":[\"bist\",\"seid\"],\"rtl\":false}],\"choices\":[],\"answers\":[]}");
        // Direction is set for each row: the Arabic answer gets "rtl" true on a German card, the
        // next row false. The card's own answer "a" reaches the display but neither HTML side.
        QTest::newRow("rows: array card with an Arabic row")
            << QByteArray(R"({"_id":"c8","type":"array","language":"German","question":"<i>Formen</i>","answers":["a"]})")
            << true
            << withRows({ConjugationRow(QStringLiteral("1"), QString(), {QStringLiteral("كتب")}, false),
                         ConjugationRow(QStringLiteral("2"), QString(), {QStringLiteral("Buch")}, false)})
            << QStringLiteral("<div><i>Formen</i></div><table><tbody><tr><th>1</th><td> ____</td></tr><tr><th>2</th><td> ____</td></tr></tbody></table>")
            << QStringLiteral("<div><i>Formen</i></div><table><tbody><tr><th>1</th><td>كتب</td></tr><tr><th>2</th><td>Buch</td></tr></tbody></table>")
            << QStringLiteral("{\"question\":\"<i>Formen</i>\",\"html\":true,\"listening\":false,\"array\":true,\"multi\":false,\"kind\":\"rows\",\"framed\":false,\"rtl\":false,\"initial\":\"\",\"feedback\":null,\"rows\":[{\"label\":\"1\",\"initial\":\"\",\"answers\":[\"كتب\"],\"rtl\":true},{\"label\":\"2\",\"initial\":\"\",\"answers\":[\"Buch\"],\"rtl\":false}],\"choices\":[],\"answers\":[\"a\"]}");
    }

    // Runs once for each data row. The first comparison that fails ends that row, so a wrong front
    // hides what is wrong with the back or the display.
    void facesOfEachKind()
    {
        QFETCH(QByteArray, card);
        QFETCH(bool, withWord);
        QFETCH(answers::AnswerPreparation, preparation);
        QFETCH(QString, front);
        QFETCH(QString, back);
        QFETCH(QString, display);
        const Faces faces = facesOf(card, withWord, preparation);
        QCOMPARE(faces.front, front);
        QCOMPARE(faces.back, back);
        QCOMPARE(faces.display, display);
    }

    // The ampersand is the delicate one: replaced after the others, it would turn the &lt; made
    // from < into &amp;lt;. The closing x shows that other characters pass unchanged.
    void escapesSixCharacters()
    {
        QCOMPARE(answers::escapeFaceText(QStringLiteral("&<>\"'/x")), QStringLiteral("&amp;&lt;&gt;&quot;&#39;&#47;x"));
    }
};

// A core application is enough, since the faces are built as text without widgets or fonts. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AiCardFacesTest)
#include "tst_ai_card_faces.moc"
