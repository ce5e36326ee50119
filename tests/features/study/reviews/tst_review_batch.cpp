/*
 * Checks how review cards are fetched ahead and served one after another without loading the next
 * task in between. The first tests give built records to the functions that choose the ids, check
 * and order the fetched items, and make the next task. The later ones run a ReviewBatch against
 * the fake service: it posts the ids, keeps the accepted items, and puts up a new card screen
 * after each right answer until none is left and the study provider loads again. Task n and card n
 * share their number, so records from separate helpers fit together. init() has to start the
 * service and the save queue before a batch is built.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/providers/providers.h"
#include "core/session.h"
#include "features/study/reviews/controllers/review_prefetch.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/reviews/screens/review_batch.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "features/study/signed_in_study.h"

#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QTextDocument>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A stem of 19 characters and n padded to five digits make an id of 24 characters: taskId(2) ends
// in 01000002.
QString taskId(int n)
{
    return u"6650b1a0c3d4e5f6010%1"_s.arg(n, 5, 10, QLatin1Char('0'));
}

// Another stem than taskId(), so task 2 and card 2 have different ids and a mix-up of the two
// shows in a comparison.
QString cardId(int n)
{
    return u"6650b1a0c3d4e5f603c%1"_s.arg(n, 5, 10, QLatin1Char('0'));
}

// The word "Wort" plus n is the right answer that the screen tests type in, and the default type
// is the one the item checks ask for.
Json cardJson(int n, const char* type = "word")
{
    return {{"_id", toStd(cardId(n))},
            {"type", type},
            {"language", "German"},
            {"question", toStd(u"问题 %1"_s.arg(n))},
            {"word", {{"_id", toStd(u"6650b1a0c3d4e5f604d%1"_s.arg(n, 5, 10, QLatin1Char('0')))},
                      {"word", toStd(u"Wort%1"_s.arg(n))}}}};
}

// "flashcard" links the task to cardJson(n), and "date" is needed for the item to be accepted;
// itemChecks_data() breaks each in turn.
Json taskRecord(int n)
{
    return {{"_id", toStd(taskId(n))}, {"type", "review_flashcard"}, {"date", "2026-12-26"}, {"flashcard", toStd(cardId(n))}};
}

// A prefetch item of task n with its card.
Json item(int n, const char* type = "word")
{
    return {{"taskId", toStd(taskId(n))}, {"task", taskRecord(n)}, {"card", cardJson(n, type)}, {"reports", Json::array()}};
}

// A text id is wrapped into a record with "_id"; any other value goes in as it stands.
Json upcoming(const QList<Json>& ids)
{
    Json list = Json::array();
    for (const Json& id : ids)
        list.push_back(id.is_string() ? Json{{"_id", id}} : id);
    return list;
}

std::shared_ptr<const ReviewFlashcardTask> reviewTask(int n, const Json& next, Json counts = Json::object())
{
    Json json = {{"status", "success"}, {"type", "review_flashcard"}, {"task", taskRecord(n)},
                 {"card", cardJson(n)}, {"nextFiftyTasks", next}};
    // Added last, so a count given by the test would replace a field of the same name. Without
    // counts the fields are absent, which differs from 0.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        json[it.key()] = it.value();
    return std::make_shared<ReviewFlashcardTask>(json);
}

Json id(int n)
{
    return toStd(taskId(n));
}

// The loads of the next task (the batch hands back by reloading it).
int taskLoads = 0;

// Stands in for the real load of the study provider. The coroutine starts when called, so the
// counter rises at once; the empty task is enough, as the tests look at the number of loads.
QCoro::Task<std::shared_ptr<const StudyTask>> countedLoad()
{
    ++taskLoads;
    co_return std::shared_ptr<const StudyTask>();
}

} // namespace

class ReviewBatchTest : public QObject, public SignedInStudyCase {
    Q_OBJECT

    QStringList confirmedCards;

private Q_SLOTS:
    void init()
    {
        startStudyCase();
        // These waits pass in real time, and QTRY_VERIFY gives up after five seconds, so they are
        // kept to fractions of a second.
        mutableConfig().flashcardScreen.tick = 20ms;
        mutableConfig().flashcardScreen.probeSpacing = 150ms;
        mutableConfig().saveQueue.backoff = {50ms, 100ms};
        // One test object runs all functions and rows, so its list and the global counter would
        // otherwise carry over what an earlier test left.
        confirmedCards.clear();
        taskLoads = 0;
        // Notes the card of each saved result in order of arrival; batchToTheEnd() compares that
        // list with the cards shown.
        service->on("POST", kSaveReviewCardPath, [this](const FakeRequest& r) {
            confirmedCards << jsonString(r.json()["cardId"]);
            return FakeReply::json({{"status", "success"}, {"saved", true}});
        });
        service->on("POST", u"/api/v1/study/new-card-duration"_s, FakeReply::json({{"status", "success"}}));
        // Qt Test skips the test function when a check in init() fails, so no batch is built
        // without a queue.
        QVERIFY(lifecycle->queue());
    }

    void cleanup() { endStudyCase(); }

    // The ids asked for: the task's own dropped, repeats dropped, records without a text id left
    // out, at most 50.
    void prefetchIds_data()
    {
        QTest::addColumn<Json>("next");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing upcoming") << Json::array() << QStringList();
        QTest::newRow("only the task itself") << upcoming({id(1)}) << QStringList();
        // The current task is number 1. From 2, 3, 2, 1, 4 the second 2 and the 1 fall out, and
        // the rest keep the order of their first appearance.
        QTest::newRow("a repeat is sent once") << upcoming({id(2), id(3), id(2), id(1), id(4)})
                                              << QStringList{taskId(2), taskId(3), taskId(4)};
        // A bare string, a numeric "_id" and a record without "_id" are passed over without an
        // error, and the sound record after them is still used.
        QTest::newRow("records without a text id")
            << Json::array({"plain", {{"_id", 7}}, {{"other", "x"}}, {{"_id", id(5)}}}) << QStringList{taskId(5)};
        QList<Json> seventy;
        QStringList fifty;
        // Tasks 100 to 169 are upcoming and 100 to 149 are expected: the limit cuts the end of the
        // list, so the tasks due first are kept.
        for (int n = 100; n < 170; ++n) {
            seventy << id(n);
            if (fifty.size() < 50)
                fifty << taskId(n);
        }
        QTest::newRow("70 distinct: the first 50") << upcoming(seventy) << fifty;
    }
    void prefetchIds()
    {
        QFETCH(Json, next);
        QFETCH(QStringList, expected);
        QCOMPARE(reviewPrefetchIds(*reviewTask(1, next)), expected);
    }

    // Each check an item must pass to be served after a card of type "word".
    void itemChecks_data()
    {
        // Each row starts again from a sound item and breaks one thing, so a refusal points to a
        // single check.
        QTest::addColumn<Json>("item");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a sound item") << item(2) << true;
        // This item is consistent in itself; it fails because a batch keeps to the card type it
        // began with.
        Json wrong = item(2, "meaningChinese");
        QTest::newRow("another card type") << wrong << false;
        wrong = item(2);
        wrong["task"]["type"] = "new_flashcards";
        QTest::newRow("not a review task") << wrong << false;
        wrong = item(2);
        wrong["task"].erase("date");
        QTest::newRow("no date") << wrong << false;
        wrong = item(2);
        wrong["task"]["flashcard"] = toStd(cardId(9));
        QTest::newRow("the card is not the task's") << wrong << false;
        wrong = item(2);
        // The outer id now names task 3 while the record inside is still task 2.
        wrong["taskId"] = toStd(taskId(3));
        QTest::newRow("the task id differs") << wrong << false;
        wrong = item(2);
        wrong["taskId"] = 2;
        QTest::newRow("the task id is no text") << wrong << false;
        wrong = item(2);
        wrong["card"] = "card";
        QTest::newRow("the card is no object") << wrong << false;
        wrong = item(2);
        wrong.erase("task");
        QTest::newRow("no task") << wrong << false;
    }
    void itemChecks()
    {
        // QFETCH names the variable after its column, so from here on "item" is the fetched value
        // and hides the helper item().
        QFETCH(Json, item);
        QFETCH(bool, accepted);
        QCOMPARE(reviewPrefetchItemAccepted(item, u"word"_s), accepted);
        // Served only when accepted.
        const QList<Json> served = reviewPrefetchItems(Json{{"status", "success"}, {"cards", Json::array({item})}},
                                                       {taskId(2), taskId(3)}, u"word"_s);
        QCOMPARE(served.size(), accepted ? 1 : 0);
    }

    // The reply's order does not matter, a later item replaces an earlier one of the same task, and
    // anything but a successful reply of objects gives nothing.
    void replyRules()
    {
        const QStringList ids = {taskId(2), taskId(3), taskId(4)};
        Json later = item(2);
        later["reports"] = Json::array({"later"});
        // Four items for three tasks, out of order. The result follows the ids: 2, 3, 4, and task
        // 2 comes with the reports of its second item.
        const Json reply = {{"status", "success"}, {"cards", {item(4), item(2), item(3), later}}};
        const QList<Json> served = reviewPrefetchItems(reply, ids, u"word"_s);
        QCOMPARE(served.size(), 3);
        QCOMPARE(jsonString(served[0]["taskId"]), taskId(2));
        QCOMPARE(served[0]["reports"], Json::array({"later"}));
        QCOMPARE(jsonString(served[2]["taskId"]), taskId(4));

        QVERIFY(reviewPrefetchItems(Json{{"status", "error"}, {"cards", {item(2)}}}, ids, u"word"_s).isEmpty());
        QVERIFY(reviewPrefetchItems(Json{{"status", "success"}, {"cards", "none"}}, ids, u"word"_s).isEmpty());
        // One element that is no object refuses the whole reply, even beside a sound item, and so
        // does a reply that is itself a list. A failed status or a "cards" that is no list gives
        // an empty result instead.
        QVERIFY_THROWS_EXCEPTION(FormatError, reviewPrefetchItems(Json{{"status", "success"}, {"cards", {item(2), 5}}}, ids, u"word"_s));
        QVERIFY_THROWS_EXCEPTION(FormatError, reviewPrefetchItems(Json::array(), ids, u"word"_s));
    }

    // The next task carries the item's records and the counts less one, never below 0.
    void nextTaskCounts()
    {
        // One card is now behind the user: 3 becomes 2, while 0 stays 0 instead of turning to -1.
        const auto first = reviewTask(1, Json::array(), {{"numberOfCards", 3}, {"numOfCurrentCardType", 0}});
        const auto next = nextReviewTask(*first, item(2));
        QCOMPARE(next->status(), u"success"_s);
        QCOMPARE(next->task()->id(), taskId(2));
        QCOMPARE(next->card().id(), cardId(2));
        QCOMPARE(next->numberOfCards(), std::optional<qint64>(2));
        QCOMPARE(next->numOfCurrentCardType(), std::optional<qint64>(0));
        // A count the first task did not have stays absent and is not made up as 0.
        QVERIFY(!nextReviewTask(*reviewTask(1, Json::array()), item(2))->numberOfCards());
    }

    // A batch served from the fake service to its end: one card screen per card in the order of the
    // upcoming tasks, each result sent once and in order, one study-time counter, then the next
    // task; a card of another type and a malformed one are not served.
    void batchToTheEnd()
    {
        QList<Json> requestedIds;
        service->on("POST", u"/api/v1/study/prefetch-review-cards"_s, [&](const FakeRequest& r) {
            requestedIds.append(r.json()["taskIds"]);
            // Of the five items, number 5 names a card that is not its own and number 6 has
            // another type. That leaves 2, 3 and 4, sent in a different order from the upcoming
            // tasks.
            Json odd = item(5);
            odd["task"]["flashcard"] = toStd(cardId(9));
            return FakeReply::json({{"status", "success"}, {"cards", {item(4), odd, item(6, "gender"), item(3), item(2)}}});
        });
        ProviderContainer container;
        // A lambda can't capture a member by name, so a local copy is made for the override.
        const auto held = lifecycle;
        container.overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
        container.overrideProvider(studyProvider, [](Ref&) { return countedLoad(); });
        using Value = AsyncValue<std::shared_ptr<const StudyTask>>;
        QObject watcher;
        container.listen(studyProvider, &watcher, std::function<void(const Value&)>([](const Value&) {}));
        // Read after listen(), which may already have run a load; a load beyond this number means
        // the batch has handed back.
        const int loadsBefore = taskLoads;

        ReviewBatchInputs in;
        in.task = reviewTask(1, upcoming({id(1), id(2), id(3), id(2), id(4), id(5), id(6)}));
        ReviewBatch batch(container, in);
        batch.show();
        // The loop expects cards 2 to 4 after card 1, so no answer may be given before the fetched
        // items are in.
        QTRY_VERIFY(!batch.prefetched().isEmpty());
        QCOMPARE(requestedIds.size(), 1);
        QCOMPARE(requestedIds[0], Json({id(2), id(3), id(4), id(5), id(6)}));

        QStringList shown;
        // Earlier screens are deleted, and a new one may reuse an old address: the guarded
        // pointers of deleted screens are null, so only a screen still alive can match.
        QList<QPointer<NewCardPreview>> screens;
        // One pass per card, until the study provider loads again. The primary button is clicked
        // twice: first to submit the typed answer, then, once it counts as correct, to go on.
        while (taskLoads == loadsBefore) {
            NewCardPreview* card = batch.cardScreen();
            QVERIFY(card && !screens.contains(card));
            screens << card;
            QCOMPARE(card->duration(), batch.duration());
            shown << *card->currentCard()->id();
            QTRY_VERIFY(!card->locked());
            card->view()->setAnswerText(card->currentCard()->word()->word().value_or(QString()));
            card->view()->primaryButton()->click();
            QTRY_VERIFY(card->correct());
            card->view()->primaryButton()->click();
            // The last card is followed by a load and not by another screen, so waiting for a new
            // screen alone would time out there.
            QTRY_VERIFY(batch.cardScreen() != card || taskLoads > loadsBefore);
        }
        QCOMPARE(shown, (QStringList{cardId(1), cardId(2), cardId(3), cardId(4)}));
        // Results reach the service some time after the click, hence the retry. Comparing whole
        // lists also catches a result sent twice or out of order.
        QTRY_COMPARE(confirmedCards, shown);
        QCOMPARE(taskLoads, loadsBefore + 1);
    }

    // The next card of the batch shows the category line with one card less, whether the card
    // before was right at once or only after a wrong try.
    void categoryLineCarriesOver_data()
    {
        QTest::addColumn<bool>("wrongFirst");
        QTest::newRow("right at once") << false;
        QTest::newRow("wrong first") << true;
    }
    void categoryLineCarriesOver()
    {
        QFETCH(bool, wrongFirst);
        service->on("POST", u"/api/v1/study/prefetch-review-cards"_s, [](const FakeRequest&) {
            return FakeReply::json({{"status", "success"}, {"cards", {item(2)}}});
        });
        ProviderContainer container;
        const auto held = lifecycle;
        container.overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
        ReviewBatchInputs in;
        // The two counts differ on purpose: the line must show the 3 of the current card type, not
        // the 5 of all cards.
        in.task = reviewTask(1, upcoming({id(2)}), {{"numberOfCards", 5}, {"numOfCurrentCardType", 3}});
        ReviewBatch batch(container, in);
        batch.resize(900, 800);
        batch.show();
        QTRY_VERIFY(!batch.prefetched().isEmpty());
        // The label holds rich text, so a text document strips the markup before the comparison. A
        // hidden label gives an empty string, which makes the same comparison check that the line
        // is visible.
        const auto categoryLine = [](NewCardPreview* card) {
            const auto* label = card->view()->findChild<QLabel*>(u"categoryLine"_s);
            QTextDocument text;
            text.setHtml(label->text());
            return label->isVisibleTo(card) ? text.toPlainText() : QString();
        };
        NewCardPreview* first = batch.cardScreen();
        QTRY_VERIFY(!first->locked());
        QCOMPARE(categoryLine(first), u"“汉译德”类的复习卡片还剩3张。"_s);
        // The wrong try must be judged before the right one is typed. It must not cost a card: the
        // next line shows 2 in both rows, not 1.
        if (wrongFirst) {
            first->view()->setAnswerText(u"falsch"_s);
            first->view()->primaryButton()->click();
            QTRY_VERIFY(first->answered() && !first->correct());
        }
        first->view()->setAnswerText(u"Wort1"_s);
        first->view()->primaryButton()->click();
        QTRY_VERIFY(first->correct());
        first->view()->primaryButton()->click();
        // Polled while the screens are being swapped, so the screen and its card are tested for
        // null before the id is read.
        QTRY_VERIFY(batch.cardScreen() && batch.cardScreen()->currentCard()
                    && batch.cardScreen()->currentCard()->id() == cardId(2));
        NewCardPreview* next = batch.cardScreen();
        QTRY_VERIFY(!next->locked());
        QCOMPARE(categoryLine(next), u"“汉译德”类的复习卡片还剩2张。"_s);
    }

    // No id left: no request; a failed prefetch serves nothing and the first card reloads.
    void nothingToPrefetch_data()
    {
        QTest::addColumn<Json>("next");
        QTest::addColumn<bool>("requested");
        // The one upcoming task is the current one, so the list of ids ends up empty and no
        // request may go out.
        QTest::newRow("no upcoming task") << upcoming({id(1)}) << false;
        QTest::newRow("a failed request") << upcoming({id(2)}) << true;
    }
    void nothingToPrefetch()
    {
        QFETCH(Json, next);
        QFETCH(bool, requested);
        service->on("POST", u"/api/v1/study/prefetch-review-cards"_s, FakeReply::json({{"status", "error"}}, 500));
        ProviderContainer container;
        const auto held = lifecycle;
        container.overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
        ReviewBatchInputs in;
        in.task = reviewTask(1, next);
        ReviewBatch batch(container, in);
        // Without a request there is no event to wait for; the pause gives an unwanted one time to
        // arrive before the count is taken.
        QTest::qWait(100);
        QTRY_VERIFY(!batch.prefetching());
        QCOMPARE(service->count("POST", u"/api/v1/study/prefetch-review-cards"_s), requested ? 1 : 0);
        QVERIFY(batch.prefetched().isEmpty());
    }
};

QTEST_MAIN(ReviewBatchTest)
#include "tst_review_batch.moc"
