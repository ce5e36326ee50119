// The dictionary page against the fake service: searching as the learner types (one request per
// pause, stale replies dropped), failures, modes, and hostile note HTML shown without effect.
#include "core/config.h"
#include "core/html/note_html.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/ui/safe_text_view.h"
#include "features/dictionary/models/dictionary_modes.h"
#include "features/dictionary/screens/dictionary_landing.h"
#include "features/dictionary/screens/dictionary_screen.h"
#include "support/fake_service.h"
#include "support/loop_stall.h"
#include "support/memory_platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

using namespace qv;
using namespace qv::test;

namespace {

// One path serves the searches of all modes; mode, query and part of speech travel as query
// parameters, so a request count on it covers every search a test causes.
const QString kSuggest = QStringLiteral("/api/v1/dictionary/suggest");

// Builds a reply with one result whose word is the given text, so a test can tell from the shown
// result which query was answered. The two meanings let the subtitle test see how they are joined.
Json words(const QString& query)
{
    return {{"results", Json::array({{{"_id", "w1"}, {"word", toStd(query)}, {"partOfSpeech", "noun"},
                                      {"meaningChinese", Json::array({"房子", "家"})}}})},
            {"language", "German"}};
}

// Holds what a page test needs, with the process-wide values set on entry and put back on exit.
// The service is declared before the window, so it is destroyed after it and outlives the widgets
// that send to it.
struct Fixture {
    MemoryPlatform platform;
    FakeService service;
    QWidget window;
    DictionaryLanding* landing = nullptr;

    Fixture()
    {
        // The address is in place before the client is reset, so nothing built after the reset can
        // pick up an earlier one.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        setActiveAuthToken(QStringLiteral("tok"));
        // Registered here because opening the page asks for the language, whatever the test is
        // about.
        service.on("GET", QStringLiteral("/api/v1/dictionary/language"), FakeReply::json({{"language", "German"}}));
        window.resize(800, 700);
    }
    ~Fixture()
    {
        // The page goes first, while the client, token and configuration it uses are still in
        // place. Qt removes a deleted child from its parent, so the window does not delete it a
        // second time.
        delete landing;
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        resetConfig();
    }
    // Call it once per fixture, after registering the routes the test depends on. The page is not
    // in a layout, so it gets the window's size by hand.
    DictionaryScreen* open()
    {
        landing = new DictionaryLanding(&window);
        landing->resize(window.size());
        window.show();
        return landing->screen();
    }
    // Valid only after open(), since landing is null until then.
    QLineEdit* field() const { return landing->findChild<QLineEdit*>(QStringLiteral("dictionaryField")); }
};

} // namespace

// Each test that needs the page builds its own Fixture, so no routes, counts or typed text carry
// over from one test to the next.
class DictionaryScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labelsFollowTheLanguage();
    void typingQuicklySendsOneRequestWithTheWholeWord();
    void aReplyToAnOlderTextIsDropped();
    void emptyingTheFieldCancelsAndShowsTheHint();
    void failureShowsTheServiceMessageAndRetries();
    void switchingModeSearchesTheSameQuery();
    void partsOfSpeechOfferedByTheReply();
    void hostileNoteIsShownInert();
    void noteHighlightIsLiteralAndKeepsMarkup();
    void longReplyKeepsTheWindowResponsive_data();
    void longReplyKeepsTheWindowResponsive();
};

void DictionaryScreenTest::labelsFollowTheLanguage()
{
    Fixture f;
    f.open();
    // The language arrives with a reply, so the first label is polled; once it has changed, the
    // other texts are expected to have changed with it and are compared directly.
    QTRY_COMPARE(f.landing->findChild<QPushButton*>(QStringLiteral("mode_foreign"))->text(), QStringLiteral("德汉词典"));
    QCOMPARE(f.landing->findChild<QPushButton*>(QStringLiteral("mode_chinese"))->text(), QStringLiteral("汉德词典"));
    QCOMPARE(f.field()->placeholderText(), QStringLiteral("输入德语单词或词形"));
    // A language without texts of its own falls back to the general "外汉词典" instead of an empty
    // label.
    QCOMPARE(dictionary::modeTexts(QStringLiteral("foreign"), QStringLiteral("Klingon")).chip, QStringLiteral("外汉词典"));
    QCOMPARE(f.landing->findChild<QLabel*>(QStringLiteral("dictionaryEmpty"))->text(), QStringLiteral("输入单词开始查询"));
}

void DictionaryScreenTest::typingQuicklySendsOneRequestWithTheWholeWord()
{
    Fixture f;
    f.service.on("GET", kSuggest, [](const FakeRequest& r) { return FakeReply::json(words(r.query.queryItemValue(QStringLiteral("q")))); });
    DictionaryScreen* screen = f.open();
    // Three keys 30 ms apart keep each gap shorter than the pause that starts a search, so "H" and
    // "Ha" must not be sent on their own.
    QTest::keyClicks(f.field(), QStringLiteral("Hau"), Qt::NoModifier, 30);
    // Loading is already true when the typing ends, without waiting for a request to go out. Later
    // waits for loading to end rely on this, as they would otherwise succeed before the search
    // began.
    QVERIFY(screen->isLoading());
    QTRY_VERIFY(!screen->isLoading());
    // Leaves time for a surplus second request to arrive; counting at once could miss it.
    QTest::qWait(300);
    QCOMPARE(f.service.count("GET", kSuggest), 1);
    const FakeRequest request = *f.service.lastRequest("GET", kSuggest);
    QCOMPARE(request.query.queryItemValue(QStringLiteral("q")), QStringLiteral("Hau"));
    QCOMPARE(request.query.queryItemValue(QStringLiteral("mode")), QStringLiteral("foreign"));
    QCOMPARE(screen->results().size(), size_t(1));
    // The tooltip joins part of speech and meanings: "noun" with ["房子", "家"] gives "noun · 房子；家".
    QCOMPARE(f.landing->findChild<QLabel*>(QStringLiteral("wordSubtitle"))->toolTip(), QStringLiteral("noun · 房子；家"));
}

void DictionaryScreenTest::aReplyToAnOlderTextIsDropped()
{
    Fixture f;
    QList<FakeResponder> pending;
    // Keeps the responders instead of answering, so the test decides in which order the two
    // replies arrive.
    f.service.onDeferred("GET", kSuggest, [&pending](const FakeRequest&, FakeResponder responder) { pending.append(responder); });
    DictionaryScreen* screen = f.open();
    f.field()->setText(QStringLiteral("alt"));
    // The first request must be out before the text changes. Otherwise both texts could fall into
    // one pause and only "neu" would be sent, leaving no stale reply to drop.
    QVERIFY(f.service.waitForRequest("GET", kSuggest, 1));
    f.field()->setText(QStringLiteral("neu"));
    QVERIFY(f.service.waitForRequest("GET", kSuggest, 2));
    // Indexing pending.at(1) needs both responders stored, which is checked separately from the
    // request count.
    QTRY_COMPARE(pending.size(), 2);
    // The newer reply first, then the older one: only the newer one stays.
    pending.at(1).reply(FakeReply::json(words(QStringLiteral("neu"))));
    QTRY_VERIFY(!screen->isLoading());
    pending.at(0).reply(FakeReply::json(words(QStringLiteral("alt"))));
    // Gives the old reply time to arrive; without the wait the checks could pass before it had a
    // chance to replace the results.
    QTest::qWait(200);
    QCOMPARE(screen->results().size(), size_t(1));
    // Either reply would give one result, so the size alone proves nothing; the word shows which
    // reply was kept.
    QCOMPARE(html::valueText(screen->results().front(), "word"), QStringLiteral("neu"));
}

void DictionaryScreenTest::emptyingTheFieldCancelsAndShowsTheHint()
{
    Fixture f;
    // The 400 ms delay keeps the request unanswered while the field is cleared, and the 600 ms
    // wait below runs past the moment its reply is due.
    f.service.on("GET", kSuggest, FakeReply::json(words(QStringLiteral("x"))).withDelay(std::chrono::milliseconds(400)));
    DictionaryScreen* screen = f.open();
    f.field()->setText(QStringLiteral("Haus"));
    QVERIFY(f.service.waitForRequest("GET", kSuggest, 1));
    f.field()->clear();
    // Checked without polling: clearing the field must end the loading state at once, not when the
    // reply comes.
    QVERIFY(!screen->isLoading());
    QTest::qWait(600);
    QVERIFY(screen->results().empty());
    QCOMPARE(f.landing->findChild<QLabel*>(QStringLiteral("dictionaryEmpty"))->text(), QStringLiteral("输入单词开始查询"));
}

void DictionaryScreenTest::failureShowsTheServiceMessageAndRetries()
{
    Fixture f;
    // The route's id is kept so that the failing answer can be removed before another is
    // registered for the same path.
    const int route = f.service.on("GET", kSuggest, FakeReply::error(503, QStringLiteral("词典维护中")));
    DictionaryScreen* screen = f.open();
    f.field()->setText(QStringLiteral("Haus"));
    QTRY_COMPARE(screen->message().value_or(QString()), QStringLiteral("词典维护中"));
    f.service.removeRoute(route);
    // This reply succeeds as HTTP but its single result is a number, not an object. It carries no
    // service message, so the page falls back to its own general text.
    f.service.on("GET", kSuggest, FakeReply::json({{"results", Json::array({1})}}));
    // The message is itself the button that repeats the search; the text field is not touched.
    f.landing->findChild<QPushButton*>(QStringLiteral("dictionaryMessage"))->click();
    QTRY_COMPARE(screen->message().value_or(QString()), QStringLiteral("查询失败，请重试。"));
    // One request for the typed text and one for the click: a failure must not trigger a repeat by
    // itself.
    QCOMPARE(f.service.count("GET", kSuggest), 2);
}

void DictionaryScreenTest::switchingModeSearchesTheSameQuery()
{
    Fixture f;
    f.service.on("GET", kSuggest, FakeReply::json({{"results", Json::array()}}));
    DictionaryScreen* screen = f.open();
    f.field()->setText(QStringLiteral("Haus"));
    QVERIFY(f.service.waitForRequest("GET", kSuggest, 1));
    // The first search has to be finished, so that the second request can only come from the mode
    // button.
    QTRY_VERIFY(!screen->isLoading());
    f.landing->findChild<QPushButton*>(QStringLiteral("mode_notes"))->click();
    QVERIFY(f.service.waitForRequest("GET", kSuggest, 2));
    const FakeRequest request = *f.service.lastRequest("GET", kSuggest);
    QCOMPARE(request.query.queryItemValue(QStringLiteral("mode")), QStringLiteral("notes"));
    QCOMPARE(request.query.queryItemValue(QStringLiteral("q")), QStringLiteral("Haus"));
    // The text for an empty result depends on the mode; in notes mode it speaks of notes, not
    // words.
    QTRY_COMPARE(f.landing->findChild<QLabel*>(QStringLiteral("dictionaryEmpty"))->text(), QStringLiteral("未找到匹配笔记"));
}

void DictionaryScreenTest::partsOfSpeechOfferedByTheReply()
{
    // Of these five entries two survive: the empty text, the column heading "Part of Speech" and
    // the number are dropped. " Noun " keeps its blanks, because the value is later sent back as
    // the service wrote it.
    const Json reply = {{"partsOfSpeech", Json::array({" Noun ", "", "Part of Speech", "verb", 3})}};
    QCOMPARE(dictionary::offeredPartsOfSpeech(reply), (QStringList{QStringLiteral(" Noun "), QStringLiteral("verb")}));
    // The label is found despite the blanks around the value, and a part of speech without a
    // translation is shown as it is.
    QCOMPARE(dictionary::partOfSpeechLabel(QStringLiteral(" Noun ")), QStringLiteral("名词"));
    QCOMPARE(dictionary::partOfSpeechLabel(QStringLiteral("gerund")), QStringLiteral("gerund"));

    Fixture f;
    f.service.on("GET", kSuggest, FakeReply::json({{"results", Json::array()}, {"partsOfSpeech", reply["partsOfSpeech"]}}));
    DictionaryScreen* screen = f.open();
    screen->switchMode(QStringLiteral("chinese"));
    f.field()->setText(QStringLiteral("房子"));
    // The button exists only after the first reply has offered its parts of speech. Its object
    // name uses the trimmed value, unlike the query parameter checked below.
    QTRY_VERIFY(f.landing->findChild<QPushButton*>(QStringLiteral("pos_Noun")));
    f.landing->findChild<QPushButton*>(QStringLiteral("pos_Noun"))->click();
    QVERIFY(f.service.waitForRequest("GET", kSuggest, 2));
    // Read fully decoded, so the comparison is with the plain text, blanks included, and not with
    // a percent-encoded form.
    QCOMPARE(f.service.lastRequest("GET", kSuggest)->query.queryItemValue(QStringLiteral("partOfSpeech"),
                                                                          QUrl::FullyDecoded),
             QStringLiteral(" Noun "));
}

void DictionaryScreenTest::hostileNoteIsShownInert()
{
    Fixture f;
    // The address lies on the fake service itself, so any attempt to load a picture, style sheet
    // or link target would show up in its request list.
    const QString evil = f.service.url(QStringLiteral("/evil")).toString();
    // Each element tries another way to run script, load something or collect input. arg() fills
    // in every %1, giving addresses such as "/evil.png" and "/evil.css".
    const QString message =
        QStringLiteral("<p>Haus<img src=\"%1.png\" onerror=\"alert(1)\"><a href=\"javascript:alert(2)\">点我</a>"
                       "<svg onload=\"alert(3)\"><image href=\"%1.svg\"/></svg></p>"
                       "<form action=\"%1\"><input name=\"pw\"></form><link rel=\"stylesheet\" href=\"%1.css\">"
                       "<audio src=\"https://media.example.com/haus.mp3\"></audio><script>alert(4)</script>")
            .arg(evil);
    f.service.on("GET", kSuggest,
                 FakeReply::json({{"results", Json::array({{{"message", toStd(message)}, {"reply", "<a href=\"" + toStd(evil) + "\">答</a>"},
                                                            {"type", "word"}, {"objectId", "w9"}}})}}));
    DictionaryScreen* screen = f.open();
    screen->switchMode(QStringLiteral("notes"));
    f.field()->setText(QStringLiteral("haus"));
    QTRY_COMPARE(f.landing->findChildren<SafeTextView*>(QStringLiteral("noteMessage")).size(), 1);
    auto* view = f.landing->findChild<SafeTextView*>(QStringLiteral("noteMessage"));
    const QString shown = view->toHtml();
    // A plain substring search ignoring case, so "form" would also match inside a longer word of
    // the view's HTML. On failure the message names the word found.
    for (const char* word : {"onerror", "javascript", "alert", "<img", "evil.png", "form", "pw", "stylesheet", "haus.mp3"})
        QVERIFY2(!shown.contains(QLatin1String(word), Qt::CaseInsensitive), word);
    // The audio address is gone from the text but not lost: the note offers it as one play button.
    QCOMPARE(f.landing->findChildren<QPushButton*>(QStringLiteral("notePlay")).size(), 1);
    // Links of a note do nothing: a click on the answer's link opens nothing and sends nothing.
    auto* answer = f.landing->findChild<SafeTextView*>(QStringLiteral("noteReply"));
    QVERIFY(answer);
    const int before = f.service.requests().size();
    // The signal is emitted directly with the full address, so the test holds whether or not the
    // view kept the link's target.
    Q_EMIT answer->anchorClicked(QUrl(evil));
    QTest::qWait(300);
    for (const FakeRequest& request : f.service.requests().mid(before))
        QVERIFY2(!request.path.startsWith(QLatin1String("/evil")), qPrintable(request.path));
    // The whole list is searched too, which covers loads made while the note was being laid out,
    // before the click.
    for (const FakeRequest& request : f.service.requests())
        QVERIFY2(!request.path.startsWith(QLatin1String("/evil")), qPrintable(request.path));
}

void DictionaryScreenTest::noteHighlightIsLiteralAndKeepsMarkup()
{
    QStringList audio;
    // The dot matches only a dot: "a.b" is marked and "axb" is not. The same text in the title
    // attribute stays untouched, since a tag inserted there would break the markup.
    QCOMPARE(html::prepareNoteHtml(QStringLiteral("<a title=\"a.b\">a.b axb</a>"), audio, QStringLiteral("a.b")),
             QStringLiteral("<a title=\"a.b\"><b style=\"color:red\">a.b</b> axb</a>"));
    // This function takes plain text and escapes it. The match is made on the original characters,
    // so "<" is found first and then written as "&lt;" inside the mark.
    QCOMPARE(html::highlightText(QStringLiteral("x<y"), QStringLiteral("<")),
             QStringLiteral("x<b style=\"color:red\">&lt;</b>y"));
    // The line break becomes a br element and the audio elements leave the text. Of their
    // addresses the http one is refused and the repeated https one is listed once.
    QCOMPARE(html::prepareNoteHtml(QStringLiteral("a\nb<audio><source src=\"http://x/a.mp3\"></audio>"
                                                  "<audio src=\"https://x.example/a.mp3\"></audio>"
                                                  "<audio src=\"https://x.example/a.mp3\"></audio>"),
                                   audio),
             QStringLiteral("a<br>b"));
    QCOMPARE(audio, QStringList{QStringLiteral("https://x.example/a.mp3")});
}


void DictionaryScreenTest::longReplyKeepsTheWindowResponsive_data()
{
    // The last column is the number of row widgets expected: all 5000, the list's limit of 10000,
    // or none when the reply is refused.
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("malformedLast");
    QTest::addColumn<int>("shown");
    QTest::newRow("5 000 words") << 5000 << false << 5000;
    QTest::newRow("10^6 words, the list bounded") << 1000000 << false << 10000;
    QTest::newRow("10^6 words, the last malformed") << 1000000 << true << 0;
}

// A long reply is shown a batch of rows per turn of the event loop, and the window keeps
// answering; a reply of a million items ends in a bounded list, or in the failure text when
// one of them is malformed, even the last.
void DictionaryScreenTest::longReplyKeepsTheWindowResponsive()
{
    QFETCH(int, count);
    QFETCH(bool, malformedLast);
    QFETCH(int, shown);
    Fixture f;
    Json results = Json::array();
    for (int i = 0; i < std::min(count, 5000); ++i)
        results.push_back({{"_id", "w" + std::to_string(i)}, {"word", "Haus" + std::to_string(i)}, {"partOfSpeech", "noun"},
                           {"meaningChinese", Json::array({"房子"})}});
    // Beyond the first 5000, empty objects are enough: they still count as results, so the bounded
    // list of 10000 shows 5000 of them, and the reply stays smaller.
    for (int i = 5000; i < count; ++i)
        results.push_back(Json::object());
    // A text where an object belongs makes the whole reply fail, although the 999999 entries
    // before it are well formed.
    if (malformedLast)
        results.back() = "Haus";
    f.service.on("GET", kSuggest, FakeReply::json({{"results", std::move(results)}}));
    DictionaryScreen* screen = f.open();
    // Waits until the page has asked for its language, so that the cost of opening it stays out of
    // the measurement.
    QTRY_VERIFY(f.service.count("GET", QStringLiteral("/api/v1/dictionary/language")) == 1);
    LoopStallMeter meter;
    f.field()->setText(QStringLiteral("Haus"));
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 60000);
    // Rows may still be added after loading has ended, so their number is polled on its own.
    QTRY_COMPARE_WITH_TIMEOUT(int(f.landing->findChildren<QWidget*>(QStringLiteral("wordResult")).size()), shown, manyRowsWaitMs);
    qInfo("%d results: the longest stall of the event loop was %lld ms", count, meter.longest());
    QVERIFY2(meter.longest() < stallBoundMs, qPrintable(QStringLiteral("stalled %1 ms").arg(meter.longest())));
    // The stored results are bounded like the widgets, so a million entries do not stay in the
    // screen's list.
    QCOMPARE(screen->results().size(), size_t(shown));
    QCOMPARE(screen->message().value_or(QString()), malformedLast ? QStringLiteral("查询失败，请重试。") : QString());
}

QTEST_MAIN(DictionaryScreenTest)
#include "tst_dictionary_screen.moc"
