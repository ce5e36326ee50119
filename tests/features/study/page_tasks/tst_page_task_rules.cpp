// The rules of the study tasks done on pages of the service: the postpone choices and the dialog's
// width, what counts as a finished practice or a done review, the media review's items, lists and
// the transitions of its state, and the poll that asks while a page is on top.
#include "core/config.h"
#include "core/errors.h"
#include "features/study/page_tasks/controllers/media_review_state.h"
#include "features/study/page_tasks/controllers/page_poll.h"
#include "features/study/reviews/controllers/postpone_hours.h"
#include "features/study/page/models/study_task.h"
#include "features/study/page_tasks/services/content_study.h"
#include "features/study/page_tasks/services/media_review.h"

#include <QtTest>

using namespace qv;
using namespace std::chrono_literals;

// Puts Json into Qt's meta type system for the data columns below; the macro specialises a Qt
// template, so it has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(qv::Json)

namespace {

// The item has no "previousDates", so it counts as not yet reviewed until a test adds that list
// itself.
Json reviewItem(const std::string& id, const std::string& type = "read_article")
{
    return {{"taskId", id}, {"type", type}, {"prefix", "第1课："}, {"name", "Im Café"}};
}

// The task starts running when called, so *asked is set at once. "done" is copied at that moment:
// a query answers with the value its caller held when it began, and a later change shows from the
// next query on.
QCoro::Task<bool> answer(bool* asked, bool done)
{
    *asked = true;
    co_return done;
}

QCoro::Task<bool> failing()
{
    throw std::runtime_error("no reply");
    // Not reached, but it makes the function a coroutine: the exception is kept in the returned
    // task and rethrown to whoever awaits it. Without this line the call itself would throw.
    co_return false;
}

} // namespace

class PageTaskRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function and data row, so the storage address set in
    // tutorialAddresses() does not leak into another test.
    void cleanup() { resetConfig(); }

    void postponeHours()
    {
        // Labels and values are gathered into two lists and compared whole, so a missing, extra or
        // reordered choice fails as well as a wrong text.
        const auto items = webPostponeHours();
        QStringList labels;
        QList<double> values;
        for (const auto& item : items) {
            labels.append(item.label);
            values.append(item.value);
        }
        QCOMPARE(labels, QStringList({u"0.25小时"_qs, u"0.5小时"_qs, u"1小时"_qs, u"2小时"_qs, u"3小时"_qs, u"4小时"_qs,
                                      u"5小时"_qs, u"6小时"_qs, u"7小时"_qs, u"8小时"_qs, u"9小时"_qs, u"10小时"_qs,
                                      u"11小时"_qs, u"12小时"_qs}));
        QCOMPARE(values, QList<double>({0.25, 0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }

    // Each row stands on one side of a step: from 992 up the dialog is 800 wide, from 576 to 991
    // it is 500, and below that it is the window less 16, so 575 gives 559 and 360 gives 344.
    void dialogWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("dialog");
        QTest::newRow("1200") << 1200 << 800;
        QTest::newRow("992") << 992 << 800;
        QTest::newRow("991") << 991 << 500;
        QTest::newRow("576") << 576 << 500;
        QTest::newRow("575") << 575 << 559;
        QTest::newRow("360") << 360 << 344;
    }

    void dialogWidth()
    {
        QFETCH(int, window);
        QFETCH(int, dialog);
        QCOMPARE(webPostponeDialogWidth(window), dialog);
    }

    // The JSON boolean true is what counts as finished. The text "true" and the number 1 look
    // alike but must not end a practice, and neither may a successful reply that lacks the field.
    void finishedReplies_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<bool>("finished");
        QTest::newRow("true") << Json{{"finished", true}} << true;
        QTest::newRow("false") << Json{{"finished", false}} << false;
        QTest::newRow("text true") << Json{{"finished", "true"}} << false;
        QTest::newRow("number 1") << Json{{"finished", 1}} << false;
        QTest::newRow("absent") << Json{{"status", "success"}} << false;
        // A reply that is no object must give false, not an exception from looking up a key.
        QTest::newRow("not an object") << Json::array({true}) << false;
    }

    void finishedReplies()
    {
        QFETCH(Json, reply);
        QFETCH(bool, finished);
        QCOMPARE(content_study::isFinishedReply(reply), finished);
    }

    void taskValues()
    {
        // The ids come from the nested "task" and "duration" records, and a date that is present
        // but null counts as no due date.
        const auto task = StudyTask::fromJson({{"status", "success"},
                                                {"type", "read_article"},
                                                {"task", {{"_id", "t1"}, {"type", "read_article"}, {"date", nullptr}}},
                                                {"duration", {{"_id", "d1"}}}});
        QCOMPARE(content_study::taskId(*task), u"t1"_qs);
        QCOMPARE(content_study::durationId(*task), u"d1"_qs);
        QVERIFY(!content_study::hasDueDate(*task));
        // A due date needs no more than a date in the task record. The duration's id is the number
        // 7 here, and an id that is not text is treated as absent.
        const auto review = StudyTask::fromJson({{"status", "success"},
                                                  {"type", "watch_video"},
                                                  {"task", {{"_id", "t2"}, {"date", "2026-12-26"}}},
                                                  {"duration", {{"_id", 7}}}});
        QVERIFY(content_study::hasDueDate(*review));
        QVERIFY(!content_study::durationId(*review));
        // With no task record, and with a duration that is plain text instead of a record, both
        // ids are absent; the bare "d1" must not be taken for an id.
        const auto bare = StudyTask::fromJson({{"status", "success"}, {"type", "read_lecture"}, {"duration", "d1"}});
        QVERIFY(!content_study::taskId(*bare));
        QVERIFY(!content_study::durationId(*bare));
    }

    // A review is done when a successful status carries another date than the ticket did. A
    // missing date equals null: none against "2026-12-20" is a change and so done, while none
    // against none is no change. A failed status is not done even if its date moved.
    void reviewDone_data()
    {
        QTest::addColumn<Json>("status");
        QTest::addColumn<Json>("ticketDate");
        QTest::addColumn<bool>("done");
        QTest::newRow("same date") << Json{{"status", "success"}, {"date", "2026-12-20"}} << Json("2026-12-20") << false;
        QTest::newRow("new date") << Json{{"status", "success"}, {"date", "2026-12-27"}} << Json("2026-12-20") << true;
        QTest::newRow("no date, ticket had one") << Json{{"status", "success"}} << Json("2026-12-20") << true;
        QTest::newRow("no date either side") << Json{{"status", "success"}} << Json() << false;
        QTest::newRow("null date, ticket none") << Json{{"status", "success"}, {"date", nullptr}} << Json() << false;
        QTest::newRow("not a success") << Json{{"status", "error"}, {"date", "2026-12-27"}} << Json("2026-12-20") << false;
    }

    void reviewDone()
    {
        QFETCH(Json, status);
        QFETCH(Json, ticketDate);
        QFETCH(bool, done);
        QCOMPARE(media_review::isReviewDone(status, ticketDate), done);
        // An object without a date gives a null Json, the same value the rows above use for a
        // ticket that had none.
        QCOMPARE(media_review::dateOf(Json{{"ticket", "x"}}), Json());
    }

    // A title is the label of the type, " - ", the prefix and the name. The listed form turns each
    // " - " into " – ", also those inside the name, as the "Brot" row shows with its three.
    void itemTitles_data()
    {
        QTest::addColumn<Json>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("listed");
        QTest::newRow("video") << Json{{"type", "watch_video"}, {"prefix", "A1 "}, {"name", "Im Zug"}}
                               << u"视听练习 - A1 Im Zug"_qs << u"视听练习 – A1 Im Zug"_qs;
        QTest::newRow("article") << Json{{"type", "read_article"}, {"name", "Brot - und Brötchen - Kunde"}}
                                 << u"阅读练习 - Brot - und Brötchen - Kunde"_qs << u"阅读练习 – Brot – und Brötchen – Kunde"_qs;
        // A missing type takes the label of an article, and a prefix that is not text is dropped,
        // which leaves the label and the separator.
        QTest::newRow("no type, no texts") << Json{{"prefix", 3}} << u"阅读练习 - "_qs << u"阅读练习 – "_qs;
    }

    void itemTitles()
    {
        QFETCH(Json, item);
        QFETCH(QString, title);
        QFETCH(QString, listed);
        QCOMPARE(media_review::itemTitle(item), title);
        // listTitle() works on the finished title, not on the item, so it can't tell the separator
        // from a dash in the name.
        QCOMPARE(media_review::listTitle(title), listed);
    }

    // A valid id is text of exactly 24 hex digits in either case; one digit fewer or more, or a
    // letter past f, is refused.
    void materialIds_data()
    {
        QTest::addColumn<Json>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("24 lower") << Json("6650b1a0c3d4e5f6020a0001") << true;
        QTest::newRow("24 mixed case") << Json("6650B1A0c3d4e5f6020A0001") << true;
        QTest::newRow("23") << Json("6650b1a0c3d4e5f6020a000") << false;
        QTest::newRow("25") << Json("6650b1a0c3d4e5f6020a00011") << false;
        QTest::newRow("a g") << Json("6650b1a0c3d4e5f6020a000g") << false;
        // A pattern that ends in $ would accept this one, since $ also matches before a final line
        // break; the check has to cover the whole text.
        QTest::newRow("line break") << Json("6650b1a0c3d4e5f6020a0001\n") << false;
        QTest::newRow("number") << Json(123) << false;
    }

    void materialIds()
    {
        QFETCH(Json, id);
        QFETCH(bool, valid);
        QCOMPARE(media_review::hasValidMaterialId(Json{{"moduleElementId", id}}), valid);
    }

    // A count of -1 marks a reply that readLists() must refuse with a FormatError. Empty lists are
    // valid and differ from a missing one, and a single bad entry refuses the whole reply instead
    // of being skipped.
    void lists_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<int>("due");
        QTest::addColumn<int>("completed");
        QTest::newRow("both") << Json{{"status", "success"}, {"due", {reviewItem("a"), reviewItem("b")}}, {"completed", {reviewItem("c")}}}
                              << 2 << 1;
        QTest::newRow("empty") << Json{{"status", "success"}, {"due", Json::array()}, {"completed", Json::array()}} << 0 << 0;
        QTest::newRow("not a success") << Json{{"status", "error"}, {"due", Json::array()}, {"completed", Json::array()}} << -1 << -1;
        QTest::newRow("due missing") << Json{{"status", "success"}, {"completed", Json::array()}} << -1 << -1;
        QTest::newRow("an item not an object") << Json{{"status", "success"}, {"due", {reviewItem("a"), "b"}}, {"completed", Json::array()}}
                                               << -1 << -1;
    }

    void lists()
    {
        QFETCH(Json, reply);
        QFETCH(int, due);
        QFETCH(int, completed);
        // The throwing rows have to leave here, as there are no lists to count.
        if (due < 0) {
            QVERIFY_THROWS_EXCEPTION(FormatError, media_review::readLists(reply));
            return;
        }
        const auto lists = media_review::readLists(reply);
        QCOMPARE(lists.due.size(), due);
        QCOMPARE(lists.completed.size(), completed);
    }

    // Walks one state object through its loads in order, each step building on the one before. A
    // load is begin(), then setLists() or fail(), then end(); the first needs no begin() because a
    // new state is already busy.
    void reviewStateTransitions()
    {
        MediaReviewState state;
        // Busy from the start; nothing shows "进入下一项学习任务" until a load ended well.
        QVERIFY(state.busy());
        QVERIFY(!state.showsNext());
        QVERIFY(!state.canToggleCompleted());
        state.fail(u"无法加载复习列表，请重试。"_qs);
        state.end();
        QVERIFY(!state.busy());
        QVERIFY(!state.showsNext()); // an error text hides it
        QVERIFY(!state.canPostpone());

        state.begin(); // the next load clears the error
        QVERIFY(!state.error());
        // Lists alone do not unlock the actions: canPostpone() stays false until end() clears the
        // busy state, although three items are due.
        state.setLists({{reviewItem("a"), reviewItem("b"), reviewItem("c")}, {}});
        QVERIFY(!state.canPostpone()); // busy
        state.end();
        QVERIFY(state.canPostpone());
        QVERIFY(state.canReverse());
        QVERIFY(!state.showsNext());
        QCOMPARE(state.remainingText(), u"💪 加油！还剩下3个精读和视听练习要复习。"_qs);

        // Reversing shows the due items last to first, so "c" leads instead of "a"; a second
        // toggle restores the order.
        state.toggleReversed();
        QCOMPARE(media_review::taskKey(state.shownDue().first()), u"c"_qs);
        state.toggleReversed();
        QCOMPARE(media_review::taskKey(state.shownDue().first()), u"a"_qs);

        // The opened dates are remembered by task key, and the same key closes them again.
        state.toggleDates(u"b"_qs);
        QVERIFY(state.showsDates(u"b"_qs));
        state.toggleDates(u"b"_qs);
        QVERIFY(!state.showsDates(u"b"_qs));

        // A failed reload keeps what the lists held.
        state.begin();
        state.fail(u"无法加载复习列表，请重试。"_qs);
        state.end();
        QCOMPARE(state.due().size(), 3);

        state.begin();
        // A load that ends well with nothing due is what offers the next task. After the failed
        // first load the list was empty too, but the error kept the offer hidden. Nothing is left
        // to postpone or reverse.
        state.setLists({});
        state.end();
        QVERIFY(state.showsNext());
        QVERIFY(!state.canPostpone());
        QVERIFY(!state.canReverse());
    }

    void reviewEntryTexts()
    {
        Json item = reviewItem("a");
        QCOMPARE(MediaReviewState::reviewCountText(item), u"已复习0次"_qs);
        QCOMPARE(MediaReviewState::datesText(item), u"暂无复习记录"_qs);
        // The count is the length of this list and the dates are joined with "、"; without the list
        // the texts fall back to 0 and a placeholder.
        item["previousDates"] = {"2026-12-01", "2026-12-08"};
        QCOMPARE(MediaReviewState::reviewCountText(item), u"已复习2次"_qs);
        QCOMPARE(MediaReviewState::datesText(item), u"2026-12-01、2026-12-08"_qs);
        // A numeric id becomes text, so it can serve as a key like the others.
        QCOMPARE(media_review::taskKey(Json{{"taskId", 42}}), u"42"_qs);
    }

    void tutorialAddresses()
    {
        // Set before the calls, because tutorialUrl() puts the file name behind this address. The
        // names are compared percent-encoded as UTF-8, and the double dot in the first one is part
        // of what is expected.
        mutableConfig().studyPages.mediaStorage = u"https://media.example.test"_qs;
        QCOMPARE(media_review::tutorialUrl(media_review::Tutorial::shadowing).toEncoded(),
                 QByteArray("https://media.example.test/%E5%BD%B1%E5%AD%90%E8%B7%9F%E8%AF%BB..mp4"));
        QCOMPARE(media_review::tutorialUrl(media_review::Tutorial::translation).toEncoded(),
                 QByteArray("https://media.example.test/%E7%BF%BB%E8%AF%91%E7%BB%83%E4%B9%A0.mp4"));
    }

    // The poll asks only while it may act, one query at a time, and says done once a run.
    void pollAsksOnlyWhileItMayAct()
    {
        bool mayAct = false;
        bool asked = false;
        bool done = false;
        // The callbacks hold references to the locals above. These are declared before the poll
        // and so outlive it, since locals are destroyed in reverse order.
        PagePoll poll(20ms, [&] { return mayAct; }, [&] { return answer(&asked, done); });
        int doneSignals = 0;
        connect(&poll, &PagePoll::done, this, [&] { ++doneSignals; });
        poll.start();
        // Long enough for several 20 ms intervals, so a poll that ignored mayAct would have asked
        // by now.
        QTest::qWait(120);
        QVERIFY(!asked); // covered: nothing is asked
        mayAct = true;
        QTRY_VERIFY(asked);
        // The first answers are false, and such an answer must leave the poll running.
        QVERIFY(poll.isRunning());
        done = true;
        QTRY_COMPARE(doneSignals, 1);
        QVERIFY(!poll.isRunning());
        // "done" is still true, so the second run ends at its first answer and brings the count to
        // 2.
        poll.start(); // the next page shown: a new run, asked until done again
        QVERIFY(poll.isRunning());
        QTRY_COMPARE(doneSignals, 2);
        QVERIFY(!poll.isRunning());
    }

    void aFailedQueryCountsAsNotDone()
    {
        int queries = 0;
        PagePoll poll(20ms, [] { return true; }, [&] {
            ++queries;
            return failing();
        });
        int doneSignals = 0;
        connect(&poll, &PagePoll::done, this, [&] { ++doneSignals; });
        poll.start();
        // Three queries show that the exception of the first neither stopped the poll nor left it
        // waiting for a query that had already ended.
        QTRY_VERIFY(queries >= 3);
        QCOMPARE(doneSignals, 0);
        QVERIFY(poll.isRunning());
    }
};

QTEST_MAIN(PageTaskRulesTest)
#include "tst_page_task_rules.moc"
