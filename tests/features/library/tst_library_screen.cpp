// The library page against the fake service: each kind's list, tags in first-seen order with
// "无标签", tag management (rename), editing and deleting followed by a reload, self-testing, and
// the originals that have no page.
#include "core/config.h"
#include "core/html/note_html.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/ui/incremental_rows.h"
#include "core/ui/snack_bar.h"
#include "features/library/models/library_items.h"
#include "features/library/screens/library_landing.h"
#include "features/library/screens/library_screen.h"
#include "support/fake_service.h"
#include "support/loop_stall.h"
#include "support/memory_platform.h"
#include "support/shown_text.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// The one GET that brings the whole library. The tests count requests to it: a count that stays at
// 1 shows a choice was made on data already held, and a count of 2 shows a reload.
const QString kLibrary = QStringLiteral("/api/v1/library");
// The POST behind rename, edit and delete; the "action" field of the body tells them apart.
const QString kChange = QStringLiteral("/api/v1/library/change");

// Builds the library that the fake service returns. The tests rely on the order of the entries and
// on their tags, so moving, adding or retagging an item changes chip numbers, card counts and the
// buttons found by position. The course name is the one part that varies, which lets a test change
// the course and nothing else.
Json sampleLibrary(const QString& course = QStringLiteral("German A1"))
{
    // The entries cover the special cases: q4 repeats the tag of q1, so the chips have to merge
    // it; q2 and s2 have an empty tag, which the page shows as "无标签"; q2 has a type without a
    // page; q1 keeps "dem" inside markup; s2 starts with a space before right-to-left text.
    return {{"success", true},
            {"course", toStd(course)},
            {"questions", Json::array({{{"_id", "q1"}, {"tag", "语法"}, {"message", "<p>为什么 <b>dem</b>？</p>"}, {"reply", "第三格"}, {"type", "card"}, {"objectId", "c1"}},
                                       {{"_id", "q2"}, {"tag", ""}, {"message", "复数？"}, {"reply", "Häuser"}, {"type", "paragraph"}},
                                       {{"_id", "q3"}, {"tag", "发音"}, {"message", "ö？"}, {"reply", "圆唇"}, {"type", "word"}, {"objectId", "w1"}},
                                       {{"_id", "q4"}, {"tag", "语法"}, {"message", "第二格？"}, {"reply", "所属"}, {"type", "lecture"}, {"objectId", "l1"}}})},
            {"sentences", Json::array({{{"_id", "s1"}, {"tag", "日常"}, {"text", "Ich lerne gern."}, {"chineseTranslation", "我喜欢学习。"}, {"note", "gern"}},
                                       {{"_id", "s2"}, {"tag", ""}, {"text", " مرحبا"}, {"chineseTranslation", ""}, {"note", ""}}})},
            {"materials", Json::array({{{"_id", "m1"}, {"name", "复数"}, {"type", "lecture"}}, {{"_id", "m2"}, {"name", "Quiz"}, {"type", "quiz"}}})}};
}

// The page, its window and the service it talks to, set up afresh for one test. The route's
// handler captures this object's address, so a Fixture has to stay where it was built. The service
// is declared before the window and therefore outlives it.
struct Fixture {
    MemoryPlatform platform;
    FakeService service;
    Json library = sampleLibrary();
    QWidget window;
    LibraryLanding* landing = nullptr;

    Fixture()
    {
        // Address, client and token belong to the process and not to the page, so they are set
        // before a page is built and put back in the destructor. Otherwise one test's service
        // address would reach the next.
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        setActiveAuthToken(QStringLiteral("tok"));
        // The handler reads the member at the time of the request. A test that changes library and
        // then causes a reload gets the changed data, as in the rename and the change of course.
        service.on("GET", kLibrary, [this](const FakeRequest&) { return FakeReply::json(library); });
        window.resize(900, 800);
    }
    ~Fixture()
    {
        // The page goes first, while the service and the settings it works with still exist.
        // Deleting a child widget also takes it out of its parent, so the window does not delete
        // it a second time. Without a call of open() the pointer is null and the delete does
        // nothing.
        delete landing;
        ApiClient::resetForTests();
        setActiveAuthToken(QString());
        resetConfig();
    }
    // Creates and shows the page. Routes and library changes meant for the first load have to be
    // in place before this call. The window owns the landing, and the returned screen belongs to
    // it.
    LibraryScreen* open()
    {
        landing = new LibraryLanding(&window);
        landing->resize(window.size());
        window.show();
        return landing->screen();
    }
    // Loaded, and the list's rows all built (a long list is built over several turns of the loop).
    bool loaded(int timeout = 20000) const
    {
        // Ends as soon as the condition holds, which may be at the first look, and returns false
        // on timeout. A failed load also counts as loaded, since it asks about loading and not
        // about success. The rows object is looked up on each poll because the list may have been
        // rebuilt; having none counts as built.
        return QTest::qWaitFor(
            [this] {
                const auto* rows = landing->screen()->findChild<IncrementalRows*>();
                return !landing->screen()->isLoading() && !(rows && rows->isBuilding());
            },
            timeout);
    }
    // Collects the chip texts in the order findChildren returns them, which the tests compare with
    // the expected order. Chips are known by the "tag_" prefix, as in tag_all, tag_0 and tag_1;
    // hidden ones are passed over.
    QStringList tagChips() const
    {
        QStringList texts;
        for (auto* chip : landing->findChildren<QPushButton*>())
            if (chip->objectName().startsWith(QLatin1String("tag_")) && chip->isVisibleTo(landing))
                texts.append(chip->text());
        return texts;
    }
    // Counts hidden widgets too. A comparison straight after a click therefore also requires that
    // the previous list's cards have left the widget tree.
    int cards(const QString& name) const { return int(landing->findChildren<QWidget*>(name).size()); }
    QDialog* dialog(const QString& name = {}) const
    {
        // Dialogs are windows of their own, so they are looked for among the top-level widgets.
        // Invisible ones are skipped, since a closed dialog may still exist for a while. An empty
        // name accepts whichever visible dialog comes first, so it suits moments when a single one
        // is open.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
                return d;
        return nullptr;
    }
    // Clicks the button of a kind; the key completes its object name, so "sentences" clicks
    // kind_sentences.
    void kind(const char* key) const
    {
        landing->findChild<QPushButton*>(QStringLiteral("kind_") + QLatin1String(key))->click();
    }
};

} // namespace

// Drives the page as a user would, through widgets found by object name, and checks the widgets
// and the requests that result. Each case that needs the page builds its own Fixture, opens it and
// waits for loaded() before touching anything. After a change, the tests wait for the POST, then
// for the second GET, and then look at the reloaded page.
class LibraryScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachKindListsItsItems();
    void tagsInFirstSeenOrderAndUntagged();
    void searchMatchesPlainText();
    void renameThroughTagManagementReloads();
    void tagListByKeyboardAndCancel();
    void editingSendsTagAndNote();
    void blankTagSavesNothing();
    void deleteThatFailsStillReloads();
    void anotherCourseClearsTheChoices();
    void originalWithoutPageSendsNothing();
    void failedLoadShowsRetry();
    void selfTestHidesTheSentence();
    void markupInATagShowsAsWritten();
    void thousandsOfItemsKeepTheWindowResponsive();
};

void LibraryScreenTest::eachKindListsItsItems()
{
    Fixture f;
    f.open();
    QVERIFY(f.loaded());
    // The questions show without a click on their kind.
    QCOMPARE(f.cards(QStringLiteral("questionCard")), 4);
    f.kind("sentences");
    QCOMPARE(f.cards(QStringLiteral("sentenceCard")), 2);
    f.kind("materials");
    QCOMPARE(f.cards(QStringLiteral("materialCard")), 2);
    // The sample's materials carry no tags, so the row of chips has nothing to offer and is
    // hidden.
    QVERIFY(!f.landing->findChild<QWidget*>(QStringLiteral("libraryTags"))->isVisibleTo(f.landing));
    // One reply holds the three kinds, so switching between them asks for nothing more.
    QCOMPARE(f.service.count("GET", kLibrary), 1);
}

void LibraryScreenTest::tagsInFirstSeenOrderAndUntagged()
{
    Fixture f;
    LibraryScreen* screen = f.open();
    QVERIFY(f.loaded());
    // "全部" leads, followed by the tags of q1, q2 and q3; q4 repeats "语法" and adds no chip. The
    // numbered chips start after "全部": tag_0 is "语法", tag_1 is "无标签" and tag_2 is "发音".
    QTRY_COMPARE(f.tagChips(), (QStringList{QStringLiteral("全部"), QStringLiteral("语法"), QStringLiteral("无标签"), QStringLiteral("发音")}));
    f.landing->findChild<QPushButton*>(QStringLiteral("tag_1"))->click(); // "无标签"
    // The optional keeps two cases apart: an empty string is the choice of the untagged items, and
    // no value means no tag is chosen. Treating them alike would make "无标签" show everything.
    QCOMPARE(screen->selectedTag(), std::optional<QString>(QString()));
    QCOMPARE(f.cards(QStringLiteral("questionCard")), 1);
    f.landing->findChild<QPushButton*>(QStringLiteral("tag_all"))->click();
    QCOMPARE(f.cards(QStringLiteral("questionCard")), 4);
}

void LibraryScreenTest::searchMatchesPlainText()
{
    Fixture f;
    f.open();
    QVERIFY(f.loaded());
    auto* search = f.landing->findChild<QLineEdit*>(QStringLiteral("librarySearch"));
    // The spaces are trimmed and case is ignored, so this finds "dem" in the message of q1.
    search->setText(QStringLiteral(" DEM "));
    QCOMPARE(f.cards(QStringLiteral("questionCard")), 1);
    // These characters stand in the stored message of q1 as markup. Zero matches shows that the
    // search reads the text as displayed and not its HTML.
    search->setText(QStringLiteral("<b>"));
    QCOMPARE(f.cards(QStringLiteral("questionCard")), 0);
    QCOMPARE(f.landing->findChild<QLabel*>(QStringLiteral("libraryEmpty"))->text(), QStringLiteral("没有匹配的记录。"));
    // Switching kinds clears the search without a request.
    f.kind("sentences");
    QVERIFY(search->text().isEmpty());
    QCOMPARE(f.service.count("GET", kLibrary), 1);
}

void LibraryScreenTest::renameThroughTagManagementReloads()
{
    Fixture f;
    // Carries out the rename on the library the GET handler returns, so the reload shows its
    // effect. Both q1 and q4 have the old tag and change together.
    f.service.on("POST", kChange, [&f](const FakeRequest& r) {
        const Json body = r.json();
        for (Json& item : f.library["questions"])
            if (item["tag"] == body["tag"])
                item["tag"] = body["newTag"];
        return FakeReply::json({{"success", true}});
    });
    f.open();
    QVERIFY(f.loaded());
    f.landing->findChild<QPushButton*>(QStringLiteral("libraryManageTags"))->click();
    QTRY_VERIFY(f.dialog(QStringLiteral("libraryTagDialog")));
    auto* list = f.dialog()->findChild<QListWidget*>(QStringLiteral("tagList"));
    // The list follows the order of the chips but has no row for "全部": row 0 is "语法" and row 1 the
    // untagged items.
    QCOMPARE(list->item(1)->text(), QStringLiteral("无标签"));
    // Emits the signal itself, which spares the test from working out where the row lies on
    // screen.
    Q_EMIT list->itemClicked(list->item(0));
    QTRY_VERIFY(f.dialog(QStringLiteral("libraryEditDialog")));
    QDialog* edit = f.dialog(QStringLiteral("libraryEditDialog"));
    QCOMPARE(edit->windowTitle(), QStringLiteral("修改标签"));
    // Renaming a tag concerns a group of items, so this dialog has no note field, unlike the one
    // for editing a sentence. The request still carries an empty note.
    QVERIFY(!edit->findChild<QPlainTextEdit*>());
    edit->findChild<QLineEdit*>(QStringLiteral("editTag"))->setText(QStringLiteral("语法点"));
    edit->findChild<QPushButton*>(QStringLiteral("dialogSave"))->click();
    QVERIFY(f.service.waitForRequest("POST", kChange));
    // The count has to come before loaded(). Until the reload starts, the page is not loading and
    // loaded() would be true at once for the old data.
    QTRY_COMPARE(f.service.count("GET", kLibrary), 2);
    QVERIFY(f.loaded());
    const Json sent = f.service.lastRequest("POST", kChange)->json();
    // Compares the whole body, so an extra or missing field fails as well. There is no id here,
    // because a rename selects its items by tag, kind and course.
    QCOMPARE(sent, Json({{"action", "rename"}, {"tag", "语法"}, {"newTag", "语法点"}, {"note", ""}, {"kind", "questions"}, {"course", "German A1"}}));
    // The renamed tag keeps its place, since q1 is still the first question.
    QTRY_COMPARE(f.tagChips(), (QStringList{QStringLiteral("全部"), QStringLiteral("语法点"), QStringLiteral("无标签"), QStringLiteral("发音")}));
}

// Enter on a row chooses that tag as a click does; "取消" closes the list and opens nothing.
void LibraryScreenTest::tagListByKeyboardAndCancel()
{
    Fixture f;
    f.open();
    QVERIFY(f.loaded());
    auto* manage = f.landing->findChild<QPushButton*>(QStringLiteral("libraryManageTags"));
    manage->click();
    QTRY_VERIFY(f.dialog(QStringLiteral("libraryTagDialog")));
    f.dialog()->findChild<QPushButton*>(QStringLiteral("dialogCancel"))->click();
    QTRY_VERIFY(!f.dialog());
    // Gives the event loop a moment in which an edit dialog opened late would appear; a check made
    // straight after the closing could miss it.
    QTest::qWait(20);
    QVERIFY(!f.dialog());

    manage->click();
    QTRY_VERIFY(f.dialog(QStringLiteral("libraryTagDialog")));
    auto* list = f.dialog()->findChild<QListWidget*>(QStringLiteral("tagList"));
    // Row 1 is the untagged group. Its edit field has to start empty: "无标签" is a label for
    // display, and showing it there would offer it as a real tag.
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(f.dialog(QStringLiteral("libraryEditDialog")));
    QCOMPARE(f.dialog()->findChild<QLineEdit*>(QStringLiteral("editTag"))->text(), QString());
    f.dialog()->findChild<QPushButton*>(QStringLiteral("dialogCancel"))->click();
    QTRY_VERIFY(!f.dialog());
    // Both rounds ended in cancel, so the service was asked to change nothing.
    QCOMPARE(f.service.count("POST", kChange), 0);
}

void LibraryScreenTest::editingSendsTagAndNote()
{
    Fixture f;
    f.service.on("POST", kChange, FakeReply::json({{"success", true}}));
    f.open();
    QVERIFY(f.loaded());
    f.kind("sentences");
    // The first edit button belongs to s1, the sentence with the tag "日常" and the note "gern".
    f.landing->findChildren<QPushButton*>(QStringLiteral("sentenceEdit")).first()->click();
    QTRY_VERIFY(f.dialog(QStringLiteral("libraryEditDialog")));
    QDialog* edit = f.dialog(QStringLiteral("libraryEditDialog"));
    QCOMPARE(edit->windowTitle(), QStringLiteral("修改收藏句子"));
    auto* note = edit->findChild<QPlainTextEdit*>(QStringLiteral("editNote"));
    QCOMPARE(note->toPlainText(), QStringLiteral("gern"));
    // Only the note changes, so the request below carries "日常" both as the old and as the new tag.
    // The id limits the edit to this one sentence.
    note->setPlainText(QStringLiteral("gern 在动词后"));
    edit->findChild<QPushButton*>(QStringLiteral("dialogSave"))->click();
    QVERIFY(f.service.waitForRequest("POST", kChange));
    QCOMPARE(f.service.lastRequest("POST", kChange)->json(),
             Json({{"action", "edit"}, {"tag", "日常"}, {"newTag", "日常"}, {"note", "gern 在动词后"}, {"id", "s1"},
                   {"kind", "sentences"}, {"course", "German A1"}}));
}

void LibraryScreenTest::blankTagSavesNothing()
{
    Fixture f;
    f.open();
    QVERIFY(f.loaded());
    f.kind("sentences");
    f.landing->findChildren<QPushButton*>(QStringLiteral("sentenceEdit")).first()->click();
    QTRY_VERIFY(f.dialog(QStringLiteral("libraryEditDialog")));
    // Three spaces, not an empty text, so the check has to look at the trimmed tag.
    f.dialog()->findChild<QLineEdit*>(QStringLiteral("editTag"))->setText(QStringLiteral("   "));
    f.dialog()->findChild<QPushButton*>(QStringLiteral("dialogSave"))->click();
    // A request that must not happen cannot be waited for. The pause gives a wrongly sent one time
    // to reach the service before the count is read.
    QTest::qWait(200);
    QCOMPARE(f.service.count("POST", kChange), 0);
}

void LibraryScreenTest::deleteThatFailsStillReloads()
{
    Fixture f;
    // The service answers, but refuses the change in the body of its reply.
    f.service.on("POST", kChange, FakeReply::json({{"success", false}}));
    f.open();
    QVERIFY(f.loaded());
    // The first delete button belongs to q1. Nothing is sent until the confirmation that opens is
    // accepted.
    f.landing->findChildren<QPushButton*>(QStringLiteral("itemDelete")).first()->click();
    QTRY_VERIFY(f.dialog());
    QCOMPARE(f.dialog()->windowTitle(), QStringLiteral("删除收藏"));
    f.dialog()->findChild<QPushButton*>(QStringLiteral("dialogDelete"))->click();
    QVERIFY(f.service.waitForRequest("POST", kChange));
    QCOMPARE(f.service.lastRequest("POST", kChange)->json(),
             Json({{"action", "delete"}, {"id", "q1"}, {"tag", "语法"}, {"kind", "questions"}, {"course", "German A1"}}));
    // The page reloads after the refusal too. A refusal can mean that the saved item has changed
    // in the meantime, as the message below says, and then the list on screen is out of date.
    QTRY_COMPARE(f.service.count("GET", kLibrary), 2);
    QTRY_VERIFY(SnackBar::current(f.landing));
    QCOMPARE(SnackBar::current(f.landing)->text(), QStringLiteral("操作失败或收藏已变化，请重试。"));
}

void LibraryScreenTest::anotherCourseClearsTheChoices()
{
    Fixture f;
    LibraryScreen* screen = f.open();
    QVERIFY(f.loaded());
    f.kind("sentences");
    // Among the sentences, tag_0 is "日常", the tag of s1. With the kind, the search text and the
    // hidden originals, the page now holds four choices that a reload could lose.
    f.landing->findChild<QPushButton*>(QStringLiteral("tag_0"))->click();
    auto* search = f.landing->findChild<QLineEdit*>(QStringLiteral("librarySearch"));
    search->setText(QStringLiteral("lerne"));
    f.landing->findChild<QPushButton*>(QStringLiteral("libraryHideOriginal"))->click();
    // The same course keeps everything.
    f.landing->findChild<QPushButton*>(QStringLiteral("libraryRefresh"))->click();
    QVERIFY(f.loaded());
    // The wait above proves little if loading had not begun when it looked. Once the second GET
    // has arrived, the next wait covers its reply.
    QTRY_COMPARE(f.service.count("GET", kLibrary), 2);
    QVERIFY(f.loaded());
    QCOMPARE(search->text(), QStringLiteral("lerne"));
    QVERIFY(screen->hidesOriginal());
    QCOMPARE(screen->selectedTag(), std::optional<QString>(QStringLiteral("日常")));
    // The items stay the same and just the course name differs, so what is cleared below is
    // cleared because of the course.
    f.library = sampleLibrary(QStringLiteral("French A1"));
    f.landing->findChild<QPushButton*>(QStringLiteral("libraryRefresh"))->click();
    QTRY_COMPARE(f.service.count("GET", kLibrary), 3);
    QVERIFY(f.loaded());
    QVERIFY(search->text().isEmpty());
    QVERIFY(!screen->hidesOriginal());
    QVERIFY(!screen->selectedTag());
}

void LibraryScreenTest::originalWithoutPageSendsNothing()
{
    // The first part needs no page: it asks which originals have a request at all. A paragraph and
    // a quiz have none, so the result is empty.
    const Json paragraph = {{"_id", "q2"}, {"type", "paragraph"}};
    QVERIFY(!library::ticketRequest(paragraph, library::Saved::question));
    QVERIFY(!library::ticketRequest(Json{{"_id", "m2"}, {"type", "quiz"}}, library::Saved::material));
    // A material is identified by its own _id, sent as moduleElementId.
    const auto material = library::ticketRequest(Json{{"_id", "m1"}, {"type", "video"}}, library::Saved::material);
    QCOMPARE(material->path, QStringLiteral("/api/v1/article/material-ticket"));
    QCOMPARE(material->body, Json({{"moduleElementId", "m1"}}));
    // A saved question points at its original through objectId, so the body has w1 and not the
    // question's own id q3.
    const auto word = library::ticketRequest(Json{{"_id", "q3"}, {"type", "word"}, {"objectId", "w1"}}, library::Saved::question);
    QCOMPARE(word->body, Json({{"wordId", "w1"}, {"language", "Chinese"}}));

    Fixture f;
    f.open();
    QVERIFY(f.loaded());
    // The second button belongs to q2, the paragraph.
    f.landing->findChildren<QPushButton*>(QStringLiteral("questionOpen")).at(1)->click();
    QTRY_VERIFY(SnackBar::current(f.landing));
    QCOMPARE(SnackBar::current(f.landing)->text(), QStringLiteral("此类原始内容暂未开放。"));
    // Counts requests to every address: the one load and nothing for the click.
    QCOMPARE(f.service.requests().size(), 1);
}

void LibraryScreenTest::failedLoadShowsRetry()
{
    Fixture f;
    // A route added later answers ahead of the Fixture's own for the same address. Its reply
    // claims success but lacks the course, the sentences and the materials, and that counts as a
    // failed load.
    const int route = f.service.on("GET", kLibrary, FakeReply::json({{"success", true}, {"questions", Json::array()}}));
    LibraryScreen* screen = f.open();
    QVERIFY(f.loaded());
    QCOMPARE(screen->error().value_or(QString()), QStringLiteral("资料库加载失败，请重试。"));
    auto* retry = f.landing->findChild<QPushButton*>(QStringLiteral("libraryRetry"));
    QVERIFY(retry->isVisibleTo(f.landing));
    // With this route gone, the Fixture's handler answers again and the retry gets the full
    // library.
    f.service.removeRoute(route);
    retry->click();
    QTRY_COMPARE(f.service.count("GET", kLibrary), 2);
    QVERIFY(f.loaded());
    QVERIFY(!screen->error());
    QCOMPARE(f.cards(QStringLiteral("questionCard")), 4);
}

void LibraryScreenTest::selfTestHidesTheSentence()
{
    // Leading spaces do not decide the direction; the letters after them do.
    QVERIFY(library::isRightToLeft(QStringLiteral("  مرحبا")));
    QVERIFY(!library::isRightToLeft(QStringLiteral("Ich")));
    Fixture f;
    f.open();
    QVERIFY(f.loaded());
    f.kind("sentences");
    QCOMPARE(f.landing->findChildren<QPushButton*>(QStringLiteral("sentenceText")).size(), 2);
    f.landing->findChild<QPushButton*>(QStringLiteral("libraryHideOriginal"))->click();
    QCOMPARE(f.landing->findChildren<QPushButton*>(QStringLiteral("sentenceText")).size(), 0);
    // Looks through the labels as well, because the sentence could still be given away by a widget
    // other than its own button.
    for (QLabel* label : f.landing->findChildren<QLabel*>())
        QVERIFY(!label->text().contains(QLatin1String("Ich lerne")));
    QCOMPARE(f.landing->findChildren<QLabel*>(QStringLiteral("sentenceTranslation")).first()->text(), QStringLiteral("我喜欢学习。"));
    // The field is named after the item's id and its tag, joined by a colon. The untagged s2
    // therefore has the name "s2:" with nothing after the colon.
    QVERIFY(f.landing->findChild<QLineEdit*>(QStringLiteral("selfTest_s1:日常")));
    QCOMPARE(f.landing->findChild<QPushButton*>(QStringLiteral("libraryHideOriginal"))->text(), QStringLiteral("显示原文"));

    // What was typed stays with its card while keystrokes in the search field rebuild the list.
    const auto field = [&f](const QString& name) { return f.landing->findChild<QLineEdit*>(QStringLiteral("selfTest_") + name); };
    QTest::keyClicks(field(QStringLiteral("s1:日常")), QStringLiteral("Ich lerne"));
    auto* search = f.landing->findChild<QLineEdit*>(QStringLiteral("librarySearch"));
    // No sentence contains "x", so the list goes from two cards to none and back to two.
    // Processing events in between lets the first rebuild take effect instead of being overtaken
    // by the second.
    for (const QString& typed : {QStringLiteral("x"), QStringLiteral("")}) {
        search->setText(typed);
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(field(QStringLiteral("s1:日常")) && field(QStringLiteral("s2:")));
    QCOMPARE(field(QStringLiteral("s1:日常"))->text(), QStringLiteral("Ich lerne"));
    // The other card stays empty, so the typed text is kept per card and not by position.
    QCOMPARE(field(QStringLiteral("s2:"))->text(), QString());
    // Showing the originals again ends the self-test and forgets it.
    f.landing->findChild<QPushButton*>(QStringLiteral("libraryHideOriginal"))->click();
    // The second click hides the originals again, which brings back the fields so that their text
    // can be checked.
    f.landing->findChild<QPushButton*>(QStringLiteral("libraryHideOriginal"))->click();
    QTRY_VERIFY(field(QStringLiteral("s1:日常")));
    QCOMPARE(field(QStringLiteral("s1:日常"))->text(), QString());
}

// A tag from the reply that looks like markup shows its characters, on the card and in its tooltip.
void LibraryScreenTest::markupInATagShowsAsWritten()
{
    Fixture f;
    const QString tag = QStringLiteral("<b>粗</b> <img src=\"/tmp/x.png\">");
    // Changed before open(), so the first load already brings this tag.
    f.library["sentences"][0]["tag"] = toStd(tag);
    f.open();
    QVERIFY(f.loaded());
    f.kind("sentences");
    QVERIFY(f.loaded());
    QLabel* shown = nullptr;
    // There are two tag labels. The one whose tooltip is "无标签" belongs to s2, which leaves the
    // label of the changed sentence.
    for (auto* label : f.landing->findChildren<QLabel*>(QStringLiteral("sentenceTag")))
        if (label->toolTip() != QStringLiteral("无标签"))
            shown = label;
    QVERIFY(shown);
    // The label and the tooltip need different treatment. A label can be set to plain text, but a
    // tooltip has no such setting and Qt guesses the format from the text. So the tooltip is
    // expected to be rich text with the tag escaped, and the last check compares the characters it
    // shows.
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QVERIFY(Qt::mightBeRichText(shown->toolTip()));
    QCOMPARE(test::shownToolTip(shown->toolTip()), tag);
}

// 5 000 saved sentences are built a batch of rows per turn of the event loop.
void LibraryScreenTest::thousandsOfItemsKeepTheWindowResponsive()
{
    Fixture f;
    Json sentences = Json::array();
    // The tags repeat after forty items, from "标签0" to "标签39", so each of them marks 125
    // sentences.
    for (int i = 0; i < 5000; ++i)
        sentences.push_back({{"_id", "s" + std::to_string(i)}, {"tag", "标签" + std::to_string(i % 40)},
                             {"text", "Satz " + std::to_string(i)}, {"chineseTranslation", "句子"}, {"note", ""}});
    f.library["sentences"] = std::move(sentences);
    f.open();
    QVERIFY(f.loaded());
    // Started after the load, so that it measures the building of the rows and not the parsing of
    // the reply.
    LoopStallMeter meter;
    f.kind("sentences");
    QTRY_COMPARE_WITH_TIMEOUT(f.cards(QStringLiteral("sentenceCard")), 5000, manyRowsWaitMs);
    qInfo("5 000 items: the longest stall of the event loop was %lld ms", meter.longest());
    QVERIFY2(meter.longest() < stallBoundMs, qPrintable(QStringLiteral("stalled %1 ms").arg(meter.longest())));
    // The tags of all the items are offered, collected once.
    QVERIFY(f.tagChips().size() >= 40);
}

// Supplies a main() with the QApplication that widgets need. The moc include below is needed
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(LibraryScreenTest)
#include "tst_library_screen.moc"
