// The notes and questions page against the fake service: each tab's list, hiding and searching,
// bookmarks one tag at a time, unlikes, stale tab replies, and the pure pieces (source link, date,
// source tickets).
#include "core/config.h"
#include "core/html/note_html.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/ui/incremental_rows.h"
#include "core/ui/safe_text_view.h"
#include "core/ui/snack_bar.h"
#include "features/reports/models/report_notes.h"
#include "features/reports/screens/reports_screen.h"
#include "support/fake_service.h"
#include "support/loop_stall.h"
#include "support/memory_platform.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kPublic = QStringLiteral("/api/v1/library/public-notes");
const QString kLiked = QStringLiteral("/api/v1/library/liked-notes");
const QString kSave = QStringLiteral("/api/v1/library/public-notes/save");
const QString kDislike = QStringLiteral("/api/v1/library/liked-notes/dislike");

// The prefix goes into each _id, so a test can tell from "p1", "v1" or "l1" which tab's reply a
// list came from. The course and the one tag come back later in the save and unlike checks.
Json tabReply(const char* prefix)
{
    Json reports = Json::array();
    for (int i = 1; i <= 3; ++i)
        reports.push_back({{"_id", std::string(prefix) + std::to_string(i)},
                           {"message", "<p>问题 " + std::to_string(i) + " Haus</p>"},
                           {"reply", "答案 " + std::to_string(i)},
                           {"createdAt", "2024-03-04T17:05:00Z"},
                           {"type", "word"},
                           {"objectId", "w" + std::to_string(i)}});
    return {{"success", true}, {"course", "German A1"}, {"reports", reports}, {"tags", Json::array({"语法"})}};
}

// One running page with its surroundings, built anew in each test that needs it. The window is
// declared after the service and the platform, so it is destroyed before them.
struct Fixture {
    MemoryPlatform platform;
    FakeService service;
    QWidget window;
    ReportsScreen* page = nullptr;

    Fixture()
    {
        // The address and the token are set before a page exists, so its first load already goes
        // to the fake service.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        setActiveAuthToken(QStringLiteral("tok"));
        // Default replies for the three tabs. A test replaces one by registering the same method
        // and path again, and must do so before the page asks for it.
        service.on("GET", kPublic, FakeReply::json(tabReply("p")));
        service.on("GET", QStringLiteral("/api/v1/library/private-notes"), FakeReply::json(tabReply("v")));
        service.on("GET", kLiked, FakeReply::json(tabReply("l")));
        window.resize(900, 800);
    }
    ~Fixture()
    {
        // The page goes first, while the window and the service still exist. A deleted child
        // leaves its parent's list, so the window does not delete it a second time.
        delete page;
        // Client, token and configuration are shared by the whole process, so they are put back
        // here to keep one test from affecting the next.
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        resetConfig();
    }
    // Kept apart from the constructor so that a test can change the replies first. It returns
    // while the load may still be running; callers wait with loaded() before they look at the
    // list.
    ReportsScreen* open()
    {
        page = new ReportsScreen(&window);
        page->resize(window.size());
        window.show();
        return page;
    }
    // Loaded, and the list's rows all built (a long list is built over several turns of the loop).
    bool loaded(int timeout = 20000) const
    {
        // Runs the event loop until the condition holds or the time is up, and returns false in
        // the second case. A load that ended in an error also counts as finished.
        return QTest::qWaitFor(
            [this] {
                // Looked up anew on each poll, because a load may replace the list. No list at
                // all, as on an error page, counts as built.
                const auto* rows = page->findChild<IncrementalRows*>();
                return !page->isLoading() && !(rows && rows->isBuilding());
            },
            timeout);
    }
    // Counts the card widgets that exist under the page, whether or not they are scrolled into
    // view.
    int cards() const { return int(page->findChildren<QWidget*>(QStringLiteral("noteCard")).size()); }
    QDialog* dialog() const
    {
        // A dialog is a top-level window even when it has a parent, so it is searched for here and
        // not under the page. The visibility check passes over dialogs that are closed but not yet
        // deleted.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible())
                return d;
        return nullptr;
    }
    QString snack() const
    {
        SnackBar* bar = SnackBar::current(page);
        return bar ? bar->text() : QString();
    }
};

} // namespace

class ReportsScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourceLinkPlacement_data();
    void sourceLinkPlacement();
    void submissionDate();
    void sourceTickets();
    void eachTabListsItsNotes();
    void hidingAndSearchingPerTab();
    void bookmarkStopsAtTheFirstFailure();
    void unlikeRemovesTheNote();
    void aReplyToALeftTabIsDropped();
    void malformedReplyFailsTheLoad();
    void noteLinksOtherThanTheSourceAreInert();
    void tappingTheQuestionOpensItsSource();
    void thousandsOfNotesKeepTheWindowResponsive();
};

void ReportsScreenTest::sourceLinkPlacement_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("expected");
    // The expected link begins with a space, which parts it from the text before it.
    const QString link = QStringLiteral(" <a class=\"qv-report-source\" href=\"%1\">查看原文 ↗</a>").arg(reports::kSourceLink);
    // When the text ends with a paragraph, the link goes inside that paragraph, before its closing
    // tag. In the rows below, where the text ends with plain text or another block, it is appended
    // at the very end.
    QTest::newRow("two paragraphs") << QStringLiteral("<p>a</p><p>b</p>") << QStringLiteral("<p>a</p><p>b") + link + QStringLiteral("</p>");
    QTest::newRow("text after") << QStringLiteral("<p>a</p>b") << QStringLiteral("<p>a</p>b") + link;
    QTest::newRow("nested block") << QStringLiteral("<div><p>a</p></div>") << QStringLiteral("<div><p>a</p></div>") + link;
    QTest::newRow("empty") << QString() << link;
}

void ReportsScreenTest::sourceLinkPlacement()
{
    QFETCH(QString, question);
    QFETCH(QString, expected);
    QCOMPARE(reports::withSourceLink(question), expected);
    // The .invalid domain is reserved and never resolves, so the address can only serve as a
    // marker that the page recognises and not as a place to load.
    QVERIFY(QUrl(reports::kSourceLink).host().endsWith(QLatin1String(".invalid")));
}

void ReportsScreenTest::submissionDate()
{
    // The date is shown 8 hours ahead of UTC: 17:05 on the 4th becomes 01:05 on the 5th. The
    // minutes are dropped and the hour has no leading zero. An unreadable date gives an empty
    // text.
    QCOMPARE(reports::submissionDate(QStringLiteral("2024-03-04T17:05:00Z")), QStringLiteral("2024年03月05日1时"));
    QCOMPARE(reports::submissionDate(QStringLiteral("2024-03-04T01:05:00Z")), QStringLiteral("2024年03月04日9时"));
    QCOMPARE(reports::submissionDate(QStringLiteral("bad")), QString());
}

void ReportsScreenTest::sourceTickets()
{
    // The note's type selects the path and the name of the id field: objectId is sent as
    // paragraphId, and the note's own _id as reportId.
    const auto paragraph = reports::sourceTicket({{"_id", "n1"}, {"type", "paragraph"}, {"objectId", "p1"}});
    QCOMPARE(paragraph->path, QStringLiteral("/api/v1/article/paragraph-ticket"));
    QCOMPARE(paragraph->body, Json({{"paragraphId", "p1"}, {"reportId", "n1"}}));
    const auto video = reports::sourceTicket({{"_id", "n1"}, {"type", "video"}, {"objectId", "v1"}});
    QCOMPARE(video->path, QStringLiteral("/api/v1/article/saved-video-ticket"));
    // A type without a source page and a note without a type both give no ticket request.
    QVERIFY(!reports::sourceTicket({{"_id", "n1"}, {"type", "quiz"}}));
    QVERIFY(!reports::sourceTicket({{"_id", "n1"}}));
}

void ReportsScreenTest::eachTabListsItsNotes()
{
    Fixture f;
    ReportsScreen* page = f.open();
    QVERIFY(f.loaded());
    QCOMPARE(f.cards(), 3);
    // The buttons differ by tab: the first offers saving, the second does not, and the third has
    // unliking in place of hiding.
    QCOMPARE(f.page->findChildren<QPushButton*>(QStringLiteral("noteSave")).size(), 3);
    QCOMPARE(f.page->findChild<QLabel*>(QStringLiteral("noteDate"))->text(), QStringLiteral("（提交于2024年03月05日1时）"));
    page->switchTab(1);
    // Waiting again after each switch is needed, or the checks would look at the list of the tab
    // just left.
    QVERIFY(f.loaded());
    QCOMPARE(html::valueText(page->reports().front(), "_id"), QStringLiteral("v1"));
    QVERIFY(f.page->findChildren<QPushButton*>(QStringLiteral("noteSave")).isEmpty());
    page->switchTab(2);
    QVERIFY(f.loaded());
    QCOMPARE(f.page->findChildren<QPushButton*>(QStringLiteral("noteDislike")).size(), 3);
    QVERIFY(f.page->findChildren<QPushButton*>(QStringLiteral("noteHide")).isEmpty());
}

void ReportsScreenTest::hidingAndSearchingPerTab()
{
    Fixture f;
    ReportsScreen* page = f.open();
    QVERIFY(f.loaded());
    // The buttons are looked up again in each round, because a hidden note's card leaves the list
    // and the next one becomes the first.
    for (int i = 0; i < 3; ++i)
        f.page->findChildren<QPushButton*>(QStringLiteral("noteHide")).first()->click();
    QCOMPARE(f.page->findChild<QLabel*>(QStringLiteral("reportsNoneShown"))->text(), QStringLiteral("当前笔记已隐藏。"));
    auto* search = f.page->findChild<QLineEdit*>(QStringLiteral("reportsSearch"));
    search->setText(QStringLiteral("p"));  // only in the markup
    // The search looks at the readable text, so a letter found only in the paragraph tags matches
    // nothing. With a search text present, the message speaks of no match and no longer of hidden
    // notes.
    QCOMPARE(f.page->findChild<QLabel*>(QStringLiteral("reportsNoneShown"))->text(), QStringLiteral("没有匹配的笔记。"));
    page->switchTab(1);
    QVERIFY(f.loaded());
    // Search text and hidden notes belong to their tab: the second tab starts with an empty search
    // and all 3 cards, and the first gets its "p" back on return.
    QVERIFY(search->text().isEmpty());
    QCOMPARE(f.cards(), 3);
    page->switchTab(0);
    QVERIFY(f.loaded());
    QCOMPARE(search->text(), QStringLiteral("p"));
    QCOMPARE(f.cards(), 0);
    search->clear();
    // Clearing the search does not bring hidden notes back; the refresh below does.
    QCOMPARE(f.cards(), 0);
    f.page->findChild<QPushButton*>(QStringLiteral("reportsRefresh"))->click();
    QVERIFY(f.loaded());
    QTRY_COMPARE(f.cards(), 3);
}

void ReportsScreenTest::bookmarkStopsAtTheFirstFailure()
{
    Fixture f;
    // The refusal of "b" is an ordinary reply with success set to false, so the page has to read
    // the body to notice it.
    f.service.on("POST", kSave, [](const FakeRequest& r) {
        return FakeReply::json({{"success", r.json()["tag"] != "b"}});
    });
    ReportsScreen* page = f.open();
    QVERIFY(f.loaded());
    f.page->findChildren<QPushButton*>(QStringLiteral("noteSave")).first()->click();
    QTRY_VERIFY(f.dialog());
    QDialog* dialog = f.dialog();
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("dialogSave"));
    // Nothing is ticked at first, so there is nothing to save yet.
    QVERIFY(!save->isEnabled());
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("newTag"));
    auto* add = dialog->findChild<QPushButton*>(QStringLiteral("addTag"));
    // The spaces around the first tag must be gone when it is sent, as the request check below
    // shows.
    for (const char* tag : {" a ", "b", "c"}) {
        field->setText(QString::fromUtf8(tag));
        add->click();
    }
    field->setText(QStringLiteral("  "));
    add->click();
    // One box for the tag from the reply and three for the added ones; the blank entry adds none.
    QCOMPARE(dialog->findChildren<QCheckBox*>().size(), 4);
    QVERIFY(save->isEnabled());
    save->click();
    QTRY_VERIFY(!page->isBusy());
    // Tags are sent one after another: "a" succeeds, "b" is refused and "c" is never sent. The tag
    // from the reply was not ticked, so the first request carries "a".
    QCOMPARE(f.service.count("POST", kSave), 2);
    QCOMPARE(f.service.requests("POST", kSave).first().json(), Json({{"reportId", "p1"}, {"tag", "a"}, {"course", "German A1"}}));
    QCOMPARE(f.snack(), QStringLiteral("收藏未全部完成，请重试。"));
    // Only the tag that was really saved joins the page's list; "b" and "c" stay out.
    QCOMPARE(page->tags(), (QStringList{QStringLiteral("语法"), QStringLiteral("a")}));
}

void ReportsScreenTest::unlikeRemovesTheNote()
{
    Fixture f;
    f.service.on("POST", kDislike, FakeReply::json({{"success", true}}));
    ReportsScreen* page = f.open();
    QVERIFY(f.loaded());
    page->switchTab(2);
    QVERIFY(f.loaded());
    // The second button belongs to the note "l2", which the request below must name. Choosing a
    // middle note shows that the right one is removed and not simply the first.
    f.page->findChildren<QPushButton*>(QStringLiteral("noteDislike")).at(1)->click();
    QTRY_VERIFY(f.dialog());
    f.dialog()->findChild<QPushButton*>(QStringLiteral("dialogConfirm"))->click();
    QTRY_VERIFY(!page->isBusy());
    QCOMPARE(f.service.lastRequest("POST", kDislike)->json(), Json({{"reportId", "l2"}, {"course", "German A1"}}));
    QCOMPARE(page->reports().size(), size_t(2));
    // The count stays at the first load: the note is taken out of the list in place, without
    // fetching the tab again.
    QCOMPARE(f.service.count("GET", kLiked), 1);
}

void ReportsScreenTest::aReplyToALeftTabIsDropped()
{
    Fixture f;
    f.service.on("GET", kLiked, FakeReply::json(tabReply("l")).withDelay(std::chrono::milliseconds(300)));
    ReportsScreen* page = f.open();
    QVERIFY(f.loaded());
    page->switchTab(2);
    // The tab may be left only once the request has reached the service; otherwise no late reply
    // would be on its way.
    QVERIFY(f.service.waitForRequest("GET", kLiked));
    page->switchTab(1);
    QVERIFY(f.loaded());
    // Longer than the 300 ms delay, so the liked notes' reply has had time to arrive before the
    // checks that it changed nothing.
    QTest::qWait(500);
    QCOMPARE(page->tab(), 1);
    QCOMPARE(html::valueText(page->reports().front(), "_id"), QStringLiteral("v1"));
}

void ReportsScreenTest::malformedReplyFailsTheLoad()
{
    Fixture f;
    Json reply = tabReply("p");
    // One number among the tags is enough to fail the whole load, although the notes themselves
    // are well formed.
    reply["tags"] = Json::array({"a", 3});
    f.service.on("GET", kPublic, FakeReply::json(reply));
    f.open();
    QVERIFY(f.loaded());
    QCOMPARE(f.page->findChild<QLabel*>(QStringLiteral("reportsError"))->text(), QStringLiteral("加载失败，请重试。"));
    QVERIFY(f.page->findChild<QPushButton*>(QStringLiteral("reportsRetry"))->isVisibleTo(f.page));
}

void ReportsScreenTest::noteLinksOtherThanTheSourceAreInert()
{
    Fixture f;
    Json reply = tabReply("p");
    // A quiz has no source page, which the last part of this test relies on.
    reply["reports"][0]["type"] = "quiz";
    reply["reports"][0]["message"] = "<p>看<a href=\"javascript:alert(1)\">这里</a><img src=\"x\" onerror=\"alert(2)\"></p>";
    f.service.on("GET", kPublic, FakeReply::json(reply));
    f.open();
    QVERIFY(f.loaded());
    auto* question = f.page->findChildren<SafeTextView*>(QStringLiteral("noteQuestion")).first();
    QVERIFY(!question->toHtml().contains(QLatin1String("javascript")));
    QVERIFY(!question->toHtml().contains(QLatin1String("onerror")));
    const int before = f.service.requests().size();
    // Emitting the signal directly stands for a click on a link, without having to find its
    // position in the text.
    Q_EMIT question->anchorClicked(QUrl(QStringLiteral("https://example.com/x")));
    // Gives an unwanted message or request time to show up before the check that there is none.
    QTest::qWait(100);
    QVERIFY(f.snack().isEmpty());
    // The source link of a type without a page says so and sends nothing.
    Q_EMIT question->anchorClicked(QUrl(reports::kSourceLink));
    QTRY_COMPARE(f.snack(), QStringLiteral("此类原始内容暂未开放。"));
    QCOMPARE(f.service.requests().size(), before);
}

// A tap on the question's text opens its source, once at a time.
void ReportsScreenTest::tappingTheQuestionOpensItsSource()
{
    Fixture f;
    // An unusable ticket makes the attempt end in an error message instead of an opened page, and
    // the 400 ms delay leaves time for a second tap while the first is still pending.
    FakeReply slow = FakeReply::json({{"ticket", "not a ticket"}});
    slow.delay = std::chrono::milliseconds(400);
    const QString ticketPath = QStringLiteral("/api/v1/article/word-ticket");
    f.service.on("POST", ticketPath, slow);
    f.open();
    QVERIFY(f.loaded());
    const auto tap = [&f] {
        auto* question = f.page->findChildren<SafeTextView*>(QStringLiteral("noteQuestion")).first();
        // A scroll area receives mouse events on its viewport, so the click goes there. The point
        // near the top left corner is in the question's text, away from the source link at its
        // end.
        QTest::mouseClick(question->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    };
    tap();
    QTRY_COMPARE(f.service.count("POST", ticketPath), 1);
    QCOMPARE(f.service.lastRequest("POST", ticketPath)->json(), Json({{"wordId", "w1"}, {"language", "Chinese"}}));
    tap(); // while opening: nothing
    QTRY_COMPARE(f.snack(), QStringLiteral("无法打开原始内容，请稍后重试。"));
    // Checked after the first attempt has ended in its message, so a request from the second tap
    // would have been counted by now.
    QCOMPARE(f.service.count("POST", ticketPath), 1);
}

// 5 000 notes are built a batch of rows per turn of the event loop.
void ReportsScreenTest::thousandsOfNotesKeepTheWindowResponsive()
{
    Fixture f;
    Json reply = tabReply("p");
    Json reports = Json::array();
    for (int i = 0; i < 5000; ++i)
        reports.push_back({{"_id", "n" + std::to_string(i)}, {"message", "<p>问题 " + std::to_string(i) + "</p>"},
                           {"reply", "答案"}, {"createdAt", "2024-03-04T17:05:00Z"}, {"type", "word"}, {"objectId", "w"}});
    reply["reports"] = std::move(reports);
    f.service.on("GET", kPublic, FakeReply::json(reply));
    // Started before the page opens, so that the load and the building of the rows both fall
    // within the measurement.
    LoopStallMeter meter;
    f.open();
    // Uses its own time limit in place of the usual 20 seconds, as this many rows take many turns
    // of the loop.
    QVERIFY(f.loaded(manyRowsWaitMs));
    QCOMPARE(f.cards(), 5000);
    // Printed on success too, so a slow rise towards the bound can be seen before the check below
    // fails.
    qInfo("5 000 notes: the longest stall of the event loop was %lld ms", meter.longest());
    QVERIFY2(meter.longest() < stallBoundMs, qPrintable(QStringLiteral("stalled %1 ms").arg(meter.longest())));
}

// Creates the application object that widgets need before the tests run.
QTEST_MAIN(ReportsScreenTest)
#include "tst_reports_screen.moc"
