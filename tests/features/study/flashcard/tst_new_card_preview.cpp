/*
 * Drives the flashcard screen through real widgets against a fake HTTP service and checks both
 * what it shows and what it sends. Builders at the top make new-card and review tasks from JSON;
 * the fixture gives each test a fresh platform, service, session and save queue, then opens a
 * screen whose callbacks write into counters and lists. A typical test waits for the health probe
 * to unlock the screen, types an answer, presses the primary button once to check it and again to
 * move on, and then compares the recorded callbacks with the recorded requests. Study time runs on
 * a manual clock, while queue and probe timing runs on short real delays set in the configuration.
 */
#include "features/study/manual_clock.h"
#include "core/async.h"
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/providers/providers.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/flashcard/screens/choice_options.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "features/study/page/screens/study_screen.h"
#include "features/study/flashcard/services/card_study_duration.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollArea>
#include <QtTest>

using namespace qv;
using qv::testing::ManualClock;
using namespace qv::test;
using namespace Qt::StringLiterals;

namespace {

const QString kUser = u"user-1"_s;
const QString kToken = u"token-1"_s;
const QString kTaskId = u"6650b1a0c3d4e5f601000101"_s;
const QString kElement = u"6650b1a0c3d4e5f6020a0001"_s;
const QString kReviewTaskId = u"6650b1a0c3d4e5f601000102"_s;
const QString kReviewCardId = u"6650b1a0c3d4e5f603c00011"_s;

// Pads the number to five decimal digits, so cardId(1) ends in 00001 and the whole id is 24
// characters long. cardId(11) equals kReviewCardId.
QString cardId(int n)
{
    return u"6650b1a0c3d4e5f603c%1"_s.arg(n, 5, 10, QLatin1Char('0'));
}

// Builds a German word card whose right answer is derived from its number: card 2 expects "Wort2".
// The word record has its own id prefix, so a card id and a word id never coincide.
Json card(int n)
{
    return {{"_id", toStd(cardId(n))},
            {"type", "word"},
            {"language", "German"},
            {"question", toStd(u"问题 %1"_s.arg(n))},
            {"word", {{"_id", toStd(u"6650b1a0c3d4e5f604d%1"_s.arg(n, 5, 10, QLatin1Char('0')))},
                      {"word", toStd(u"Wort%1"_s.arg(n))}}}};
}

// Cards are numbered from 1 while the JSON array starts at 0, so tests that replace flashcards[0]
// replace card 1. The learned list is empty, so the whole batch is still to be done.
std::shared_ptr<const NewFlashcardsTask> newCardTask(int cards)
{
    Json list = Json::array();
    for (int n = 1; n <= cards; ++n)
        list.push_back(card(n));
    Json json = {{"status", "success"},
                 {"type", "new_flashcards"},
                 {"task", {{"_id", toStd(kTaskId)}, {"type", "new_flashcards"}}},
                 {"moduleElementId", toStd(kElement)},
                 {"flashcardsLearnedCurrentModuleElement", Json::array()},
                 {"flashcards", list}};
    return std::make_shared<NewFlashcardsTask>(json);
}

std::shared_ptr<const ReviewFlashcardTask> reviewTask()
{
    Json review = card(11);
    // Sets the id by name to tie the card to the constant the tests compare with; card(11) already
    // yields the same value.
    review["_id"] = toStd(kReviewCardId);
    Json json = {{"status", "success"},
                 {"type", "review_flashcard"},
                 {"task", {{"_id", toStd(kReviewTaskId)}, {"type", "review_flashcard"}, {"date", "2026-12-26"}}},
                 {"card", review},
                 {"numberOfCards", 3}};
    return std::make_shared<ReviewFlashcardTask>(json);
}

// Sends only the event, synchronously, to the application object. Code that listens for the event
// sees the switch before this returns; the state Qt itself reports for the application is not
// changed by it.
void setApplicationActive(bool active)
{
    QApplicationStateChangeEvent event(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &event);
}

// The key press goes to the application object and not to the answer field, and Shift carries no
// text, so it registers as activity without altering a typed answer.
void keyActivity()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(qApp, &press);
}

// With the application in front: activity now and 30 s later, one counted step.
void countThirtySeconds(ManualClock& clock)
{
    // The order matters: activity while the application is inactive is not counted, so it is
    // brought to the front first. The first key press opens a span and the second, 30000 ms later
    // on the manual clock, closes it.
    setApplicationActive(true);
    keyActivity();
    clock.advance(30000);
    keyActivity();
}

// The next tasks the study page is given, one per load.
QList<std::shared_ptr<const StudyTask>> nextTasks;
// Counts every load, so a test can tell how often the page asked for a task. It is a global and
// must be set back to 0 together with filling nextTasks.
int taskLoads = 0;

QCoro::Task<std::shared_ptr<const StudyTask>> nextStudyTask()
{
    // Suspends once, so the page goes through a real asynchronous load instead of getting its task
    // immediately.
    co_await yieldOnce();
    // value() yields a null pointer once the list is used up, where an index access would be out
    // of range.
    std::shared_ptr<const StudyTask> task = nextTasks.value(taskLoads++);
    co_return task;
}

} // namespace

// Fixture for all the tests. Qt Test uses one instance for every test function and data row, so
// the members below carry over between tests unless init() resets them. The service handlers and
// screen callbacks capture this and write into these members.
class NewCardPreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> platform;
    std::unique_ptr<FakeService> service;
    std::shared_ptr<StudyQueueLifecycle> lifecycle;
    // Read by the handlers at each request, so flipping it takes effect from the next request
    // without registering anything again.
    bool serviceUp = true;
    // Card ids of the results the service confirmed, in order, and their operation ids.
    QStringList confirmedCards;
    // Holds only non-empty operation ids; the confirm handler looks here to recognise a resend.
    QStringList confirmedOperations;
    int batchDone = 0;
    int reloads = 0;
    // Actions passed to the batch's advance callback, in order; stays empty for a review screen
    // opened without a batch.
    QStringList advances;
    // Card ids passed to rememberCard, in order. A card shown twice in a batch appears twice.
    QStringList remembered;

    // Common inputs only: callers still have to add either a new-card task or a review task along
    // with its callbacks.
    NewCardPreviewInputs baseInputs()
    {
        NewCardPreviewInputs in;
        in.queueLifecycle = lifecycle;
        in.rememberCard = [this](const QString& id) { remembered << id; };
        return in;
    }

    std::unique_ptr<NewCardPreview> newCardScreen(int cards)
    {
        NewCardPreviewInputs in = baseInputs();
        in.task = newCardTask(cards);
        in.onNewBatchDone = [this] { ++batchDone; };
        auto screen = std::make_unique<NewCardPreview>(std::move(in));
        screen->show();
        return screen;
    }

    // Setting advance is what puts the review card in a batch: its result then goes through the
    // save queue. Without it the card is saved by a direct request and success is reported through
    // reload. The reload callback is set in both cases, so tests can also check that it was not
    // called.
    std::unique_ptr<NewCardPreview> reviewScreen(bool inBatch, std::shared_ptr<CardStudyDuration> duration = {})
    {
        NewCardPreviewInputs in = baseInputs();
        in.reviewTask = reviewTask();
        in.duration = std::move(duration);
        in.reload = [this] { ++reloads; };
        if (inBatch)
            in.advance = [this](const QString& action) { advances << action; };
        auto screen = std::make_unique<NewCardPreview>(std::move(in));
        screen->show();
        return screen;
    }

    // Widgets are found by object name, which makes these names part of what the tests depend on.
    // A missing widget gives a null pointer, and the callers do not check for that.
    static QLineEdit* field(NewCardPreview& screen) { return screen.findChild<QLineEdit*>(u"answer"_s); }
    static QPushButton* primary(NewCardPreview& screen) { return screen.findChild<QPushButton*>(u"primary"_s); }

    // Needs a current card with a word record, since both are dereferenced; it must not be called
    // after the batch has ended or for a card without a word.
    static QString rightAnswer(const NewCardPreview& screen)
    {
        return screen.currentCard()->word()->word().value_or(QString());
    }

    // Types the answer and presses the primary button.
    static void answerWith(NewCardPreview& screen, const QString& text)
    {
        // setText replaces whatever was typed before, so a second answer to the same card needs no
        // clearing. click() does nothing on a disabled button, which is why tests wait for the
        // unlock before calling this.
        field(screen)->setText(text);
        primary(screen)->click();
    }

    // Compares the complete header value, so it shows under which session each request was really
    // sent, whatever its path.
    QList<FakeRequest> requestsWithToken(const QString& token) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& r : service->requests()) {
            if (r.header("Authorization") == "Bearer " + token.toUtf8())
                found << r;
        }
        return found;
    }

private Q_SLOTS:
    // Runs before every test function and every data row. Configuration and session are set first,
    // then the handlers, and the queue lifecycle last, so that nothing it starts can meet an
    // unconfigured service or a missing token.
    void init()
    {
        resetConfig();
        platform = std::make_unique<MemoryPlatform>();
        service = std::make_unique<FakeService>();
        mutableConfig().baseUrl = service->baseUrl();
        // Short resend delays and probe intervals keep the tests quick. Tests that need another
        // value change it before they open a screen.
        mutableConfig().saveQueue.backoff = {50ms, 100ms};
        mutableConfig().saveQueue.flushWait = 3s;
        mutableConfig().network.receiveTimeout = 2s;
        mutableConfig().flashcardScreen.tick = 20ms;
        mutableConfig().flashcardScreen.probeSpacing = 150ms;
        mutableConfig().flashcardScreen.probeTimeout = 1s;
        ApiClient::resetForTests();
        setOnAuthTokenInvalid({});
        setActiveAuthToken(kToken);
        setActiveUserId(kUser);
        serviceUp = true;
        confirmedCards.clear();
        confirmedOperations.clear();
        batchDone = 0;
        reloads = 0;
        advances.clear();
        remembered.clear();

        // The reply carries "success" true, which the screen requires before it unlocks. Closing
        // the connection without a reply stands for an outage.
        service->on("GET", u"/api/v1/auth/me"_s, [this](const FakeRequest&) {
            return serviceUp ? FakeReply::json({{"success", true}, {"user", {{"_id", toStd(kUser)}}}})
                             : FakeReply::closeWithoutReply();
        });
        // Shared by both save routes. The handlers below copy this lambda because the local one
        // ends with init(), while the handlers live as long as the service.
        const auto confirm = [this](const FakeRequest& r, bool review) {
            if (!serviceUp)
                return FakeReply::closeWithoutReply();
            // A repeated operation id is a resend of a result already stored: counted once.
            const Json body = r.json();
            const QString operation = body.contains("operationId") ? jsonString(body["operationId"]) : QString();
            // A request without an operation id is counted each time, since nothing marks it as a
            // resend. With an id, three deliveries of the same result still add one card.
            if (operation.isEmpty() || !confirmedOperations.contains(operation)) {
                confirmedCards << jsonString(body["cardId"]);
                if (!operation.isEmpty())
                    confirmedOperations << operation;
            }
            // The two routes confirm with different fields: a review save must carry "saved" true,
            // a new-card save "alreadySaved".
            return review ? FakeReply::json({{"status", "success"}, {"saved", true}})
                          : FakeReply::json({{"status", "success"}, {"alreadySaved", false}});
        };
        service->on("POST", u"/api/v1/study/save-new-card"_s, [confirm](const FakeRequest& r) { return confirm(r, false); });
        service->on("POST", u"/api/v1/study/save-review-card"_s, [confirm](const FakeRequest& r) { return confirm(r, true); });
        // Matched by prefix because the task id is the last part of the path.
        service->on("POST", PathMatch::prefix(u"/api/v1/study/finish-new-cards/"_s), [this](const FakeRequest&) {
            return serviceUp ? FakeReply::json({{"status", "success"}}) : FakeReply::closeWithoutReply();
        });
        service->on("POST", u"/api/v1/study/new-card-duration"_s, FakeReply::json({{"status", "success"}}));

        lifecycle = std::make_shared<StudyQueueLifecycle>();
        lifecycle->update(kUser, kToken);
        // Runs the event loop until the lifecycle has prepared itself for this user; tests use its
        // queue directly and would otherwise find none.
        resultOf(lifecycle->ready());
        QVERIFY(lifecycle->queue());
    }

    // Takes things down in the reverse of their dependence: the lifecycle is disposed first, and
    // the short wait lets work already under way finish while the service, the session and the
    // platform still exist. The platform goes last.
    void cleanup()
    {
        lifecycle->dispose();
        QTest::qWait(50);
        lifecycle.reset();
        setActiveAuthToken({});
        setActiveUserId({});
        service.reset();
        ApiClient::resetForTests();
        platform.reset();
    }

    // Every result of a batch reaches the service once and in order, and the end once — also when
    // the service drops out in the middle and comes back.
    void newCardBatchToTheEnd_data()
    {
        QTest::addColumn<bool>("outage");
        QTest::newRow("service up") << false;
        QTest::newRow("service drops out and returns") << true;
    }
    // With three cards and one deliberate miss the loop runs four times: the missed card is shown
    // again and only its second showing is saved. In the outage row the service goes down as the
    // second first-try answer is saved, the next card meets the lock, and the service returns
    // while that card is on the screen.
    void newCardBatchToTheEnd()
    {
        QFETCH(bool, outage);
        auto screen = newCardScreen(3);
        QVERIFY(screen->locked()); // locked until the first probe succeeds
        QTRY_VERIFY(!screen->locked());

        QStringList learned;  // cards answered right at the first try, in order
        int shown = 0;
        bool down = false, recovered = false;
        while (screen->currentCard()) {
            const QString id = *screen->currentCard()->id();
            // The generation, not the card id, tells when the screen has moved on. It has to be
            // read before the primary button is pressed.
            const quint64 generation = screen->cardGeneration();
            if (shown++ == 0) { // the first card is missed once and comes back later
                answerWith(*screen, u"falsch"_s);
                QVERIFY(screen->answered() && !screen->correct() && !screen->firstTry());
            }
            // After a miss the same card takes another answer. Getting it right then allows moving
            // on, but firstTry stays false, so nothing is saved for that showing.
            answerWith(*screen, rightAnswer(*screen));
            QVERIFY(screen->correct());
            QCOMPARE(primary(*screen)->text(), u"下一题（回车键）"_s);
            if (down) {
                // While the service is away the answer can be typed and checked, but not saved.
                QTRY_VERIFY(screen->locked());
                QVERIFY(!screen->inputLocked());
                QTRY_VERIFY(!primary(*screen)->isEnabled());
                QVERIFY(!screen->findChild<QLabel*>(u"status"_s)->isVisible());
                QVERIFY(lifecycle->queue()->pendingCount() >= 1); // stored, waiting for the service
                // The press must have no effect while locked; an unchanged generation shows that
                // the card was not skipped.
                primary(*screen)->click();
                QCOMPARE(screen->cardGeneration(), generation);
                serviceUp = true;
                // Unlocking needs both a new good probe and the resend of the waiting result, so
                // it gets its own five-second limit. The queue is expected to be empty by the time
                // the lock opens.
                QTRY_VERIFY_WITH_TIMEOUT(!screen->locked(), 5000);
                QCOMPARE(lifecycle->queue()->pendingCount(), 0);
                down = false;
                recovered = true;
            }
            // Read before the press, because afterwards the screen describes the next card.
            const bool firstTry = screen->firstTry();
            if (outage && !recovered && firstTry && learned.size() == 1) {
                // The service drops out just as this result is saved.
                serviceUp = false;
                // Clearing the flag affects only new requests; closing the open connections also
                // cuts off anything already in progress.
                service->closeAllConnections();
                down = true;
            }
            primary(*screen)->click();
            // Moving on is asynchronous. Without this wait the next pass could read the old card
            // again and answer it twice.
            QTRY_COMPARE(screen->cardGeneration(), generation + 1);
            if (firstTry)
                learned << id;
        }
        // Makes sure the outage row really went through the locked branch, and that the other row
        // never did.
        QCOMPARE(recovered, outage);
        QCOMPARE(learned.size(), 3);
        QTRY_COMPARE(batchDone, 1);
        // Order counts here: results must arrive in the order they were learned, even when one of
        // them had to wait for the service.
        QCOMPARE(confirmedCards, learned);
        QCOMPARE(confirmedOperations.size(), 3);
        QCOMPARE(service->requests("POST", u"/api/v1/study/finish-new-cards/"_s + kTaskId).size(), 1);
        // May hold more than three requests, as resends are included; each of them must carry the
        // same action and ids.
        const auto saves = service->requests("POST", u"/api/v1/study/save-new-card"_s);
        for (const FakeRequest& r : saves) {
            const Json body = r.json();
            QCOMPARE(jsonString(body["action"]), u"learned"_s);
            QCOMPARE(jsonString(body["taskId"]), kTaskId);
            QCOMPARE(jsonString(body["moduleElementId"]), kElement);
        }
        // Every showing is remembered, the missed one too: three learned cards and one miss make
        // four entries.
        QCOMPARE(remembered.size(), shown);
        // Leaves time for a surplus batch-end request to arrive before the count is checked again.
        QTest::qWait(200);
        QCOMPARE(service->requests("POST", u"/api/v1/study/finish-new-cards/"_s + kTaskId).size(), 1);
    }

    // The batch end that fails offers "重试", which reports it again.
    void batchEndRetry()
    {
        int attempts = 0;
        // Takes precedence over the handler from init() for this test. The first call is answered
        // with an error status in an ordinary reply, so it is the content and not the connection
        // that fails.
        service->on("POST", PathMatch::prefix(u"/api/v1/study/finish-new-cards/"_s), [&](const FakeRequest&) {
            return ++attempts == 1 ? FakeReply::json({{"status", "error"}}) : FakeReply::json({{"status", "success"}});
        });
        auto screen = newCardScreen(1);
        QTRY_VERIFY(!screen->locked());
        answerWith(*screen, rightAnswer(*screen));
        primary(*screen)->click();
        QTRY_COMPARE(screen->batchEndError(), std::optional<QString>(u"课程完成记录尚未确认，请重试。"_s));
        // The batch must not count as done until the service has confirmed its end.
        QCOMPARE(batchDone, 0);
        auto* retry = screen->findChild<QPushButton*>(u"retryBatchEnd"_s);
        QVERIFY(retry->isVisible());
        retry->click();
        QTRY_COMPARE(batchDone, 1);
        QCOMPARE(attempts, 2);
    }

    // A gender card is checked by the chosen value; the answer shown is its label.
    void genderCardChecksTheChosenValue()
    {
        NewCardPreviewInputs in = baseInputs();
        // Starts from a valid task and replaces its only card, so the rest of the JSON stays as
        // the other tests use it.
        Json json = newCardTask(1)->json();
        json["flashcards"][0] = {{"_id", toStd(cardId(1))},
                                 {"type", "gender"},
                                 {"language", "German"},
                                 {"question", "Tisch"},
                                 {"word", {{"word", "Tisch"}, {"gender", "masculine"}}}};
        in.task = std::make_shared<NewFlashcardsTask>(json);
        in.onNewBatchDone = [this] { ++batchDone; };
        NewCardPreview screen(std::move(in));
        screen.show();
        QTRY_VERIFY(!screen.locked());
        auto* choices = screen.findChild<GenderOptions*>(u"genderOptions"_s);
        QVERIFY(choices && choices->isVisible());
        // The choices take the place of the text field, which still exists but is hidden.
        QVERIFY(!field(screen)->isVisible());
        // Searches anew at every call instead of keeping pointers across a press, and returns null
        // for an unknown value. The cast at the end gives both return statements the same type.
        const auto option = [&](const QString& value) {
            for (auto* candidate : screen.findChild<GenderOptions*>(u"genderOptions"_s)->options()) {
                if (candidate->value() == value)
                    return candidate;
            }
            return static_cast<StudyChoiceOption*>(nullptr);
        };
        // The wrong choice comes first: feminine is compared with the card's masculine and fails,
        // while the answer reads "die". Choosing masculine afterwards passes and reads "der".
        option(u"feminine"_s)->click();
        primary(screen)->click();
        QVERIFY(screen.answered() && !screen.correct());
        QCOMPARE(screen.answer(), u"die"_s);
        option(u"masculine"_s)->click();
        primary(screen)->click();
        QVERIFY(screen.correct());
        QCOMPARE(screen.answer(), u"der"_s);
    }

    // Only custom, multiple-choice and array cards work without a word record; a gender card
    // without one is a kind the screen cannot show yet.
    void genderCardWithoutAWordRecord()
    {
        NewCardPreviewInputs in = baseInputs();
        Json json = newCardTask(1)->json();
        json["flashcards"][0] = {{"_id", toStd(cardId(1))}, {"type", "gender"}, {"language", "German"}, {"question", "Tisch"}};
        in.task = std::make_shared<NewFlashcardsTask>(json);
        NewCardPreview screen(std::move(in));
        screen.show();
        QTRY_VERIFY(screen.currentCard());
        QVERIFY(!screen.keyboardCardSupported());
        QStringList shown;
        // Collects the visible, non-empty texts so that a failure prints everything the screen was
        // showing.
        for (const QLabel* label : screen.findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty())
                shown << label->text();
        }
        QVERIFY2(shown.contains(u"下一类型：gender，尚未实现。"_s), qPrintable(shown.join(u" | ")));
        QVERIFY(!screen.findChild<GenderOptions*>(u"genderOptions"_s));
    }

    // Taking back a wrong answer restores the first try, so the next right answer is saved as
    // learned. Without the restart a missed card would have to come round again before it could be
    // saved.
    void restartTakesBackAWrongAnswer()
    {
        auto screen = newCardScreen(1);
        QTRY_VERIFY(!screen->locked());
        answerWith(*screen, u"falsch"_s);
        auto* restart = screen->findChild<QPushButton*>(u"restart"_s);
        QVERIFY(restart->isVisible() && restart->isEnabled());
        QCOMPARE(restart->text(), u"手抖了，其实这题我会做😭"_s);
        // Scrolled down to the button: taking the answer back shows the card from its top again.
        screen->resize(700, 320);
        QScrollBar* bar = screen->view()->scrollArea()->verticalScrollBar();
        // The window is made small so that the content overflows; without a scroll range the check
        // for position 0 below would pass without proving anything.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        restart->click();
        QVERIFY(!screen->answered() && screen->firstTry());
        QCOMPARE(field(*screen)->text(), u"falsch"_s); // the typed text stays
        // Waits, because the scroll position need not change within the click itself.
        QTRY_COMPARE(bar->value(), 0);
        answerWith(*screen, rightAnswer(*screen));
        primary(*screen)->click();
        QTRY_COMPARE(confirmedCards, QStringList{cardId(1)}); // counted as right at the first try
    }

    // Inside a batch a review result goes through the queue and the batch moves on.
    void reviewThroughTheQueue_data()
    {
        QTest::addColumn<bool>("wrongFirst");
        QTest::addColumn<QString>("action");
        // One row for each action: a right answer at once gives "correct", a miss followed by a
        // right answer gives "reorder". The same word must reach both the advance callback and the
        // service.
        QTest::newRow("right at once") << false << u"correct"_s;
        QTest::newRow("wrong, then right") << true << u"reorder"_s;
    }
    void reviewThroughTheQueue()
    {
        QFETCH(bool, wrongFirst);
        QFETCH(QString, action);
        auto screen = reviewScreen(true);
        QTRY_VERIFY(!screen->locked());
        if (wrongFirst)
            answerWith(*screen, u"faux"_s);
        answerWith(*screen, rightAnswer(*screen));
        primary(*screen)->click();
        QTRY_COMPARE(advances, QStringList{action});
        QTRY_COMPARE(confirmedCards, QStringList{kReviewCardId});
        const Json body = service->lastRequest("POST", u"/api/v1/study/save-review-card"_s)->json();
        QCOMPARE(jsonString(body["action"]), action);
        QCOMPARE(jsonString(body["expectedDate"]), u"2026-12-26"_s);
        QCOMPARE(jsonString(body["taskId"]), kReviewTaskId);
        // Saving stays on after success, because nothing on this screen should be pressed again
        // once the batch has moved on.
        QVERIFY(screen->saving()); // the batch replaces the screen
        QCOMPARE(reloads, 0);
        QCOMPARE(remembered, QStringList{kReviewCardId});
    }

    // A review card shown without a batch is saved directly after a flush; its failures show their
    // text and leave the card.
    void directReviewSave_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("saved") << QString();
        QTest::newRow("flush false") << u"flush"_s;
        QTest::newRow("saved not true") << u"saved"_s;
        QTest::newRow("error status") << u"status"_s;
    }
    // An empty failure name is the success row. Each failure is set up before the screen opens,
    // and all three must end with the same text and the card still in place.
    void directReviewSave()
    {
        QFETCH(QString, failure);
        if (failure == u"flush"_s) {
            // A stored result that the service never confirms keeps the queue from emptying.
            mutableConfig().saveQueue.flushWait = 300ms;
            service->on("POST", u"/api/v1/study/save-new-card"_s, FakeReply::neverAnswer());
            // The stored result belongs to another card. It is there only so that the flush before
            // the review save has something to wait for and gives up after 300 ms.
            resultOf(lifecycle->queue()->enqueue(cardId(9), kElement, kTaskId));
        } else if (failure == u"saved"_s) {
            service->on("POST", u"/api/v1/study/save-review-card"_s,
                        FakeReply::json({{"status", "success"}, {"saved", false}}));
        } else if (failure == u"status"_s) {
            service->on("POST", u"/api/v1/study/save-review-card"_s, FakeReply::error(500, u"oops"_s));
        }
        auto screen = reviewScreen(false);
        QTRY_VERIFY(!screen->locked());
        answerWith(*screen, rightAnswer(*screen));
        primary(*screen)->click();
        if (failure.isEmpty()) {
            QTRY_COMPARE(reloads, 1);
            const Json body = service->lastRequest("POST", u"/api/v1/study/save-review-card"_s)->json();
            // Compares the complete body, so an extra field fails the test just as a missing one
            // does.
            QCOMPARE(body, Json({{"taskId", toStd(kReviewTaskId)},
                                 {"cardId", toStd(kReviewCardId)},
                                 {"action", "correct"},
                                 {"expectedDate", "2026-12-26"}}));
            QCOMPARE(remembered, QStringList{kReviewCardId});
            return;
        }
        QTRY_COMPARE(screen->failureText(), std::optional<QString>(u"复习记录未确认，请重试或重新进入教室。"_s));
        // Saving has to be off again, or the card would stay blocked and could not be retried.
        QVERIFY(!screen->saving());
        QVERIFY(screen->correct()); // the card stays, and pressing again retries
        QCOMPARE(screen->currentCard()->id(), std::optional<QString>(kReviewCardId));
        auto* status = screen->findChild<QLabel*>(u"status"_s);
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), u"复习记录未确认，请重试或重新进入教室。"_s);
        QVERIFY(screen->findChild<QPushButton*>(u"reconnect"_s)->isVisible());
        QCOMPARE(reloads, 0);
        // A card is remembered only after its save is confirmed; the success row above expects
        // exactly one entry.
        QVERIFY(remembered.isEmpty());
    }

    // A probe reply without "success" true leaves the screen locked; a reply after a change of
    // session changes nothing.
    void probeThatIsNotASuccessKeepsTheLock()
    {
        service->on("GET", u"/api/v1/auth/me"_s, FakeReply::json({{"user", {{"_id", "x"}}}}));
        auto screen = newCardScreen(1);
        // Waiting for a second probe gives the first reply time to be handled, so the lock is not
        // merely read before any answer came.
        QVERIFY(service->waitForRequest("GET", u"/api/v1/auth/me"_s, 2));
        QVERIFY(!screen->reachable());
        QVERIFY(screen->locked());
        // The lock stops saving and moving on, not typing.
        QVERIFY(!screen->inputLocked());
    }

    // Study time of a review card: the time in another application is not counted.
    void studyTimeAcrossAnApplicationSwitch()
    {
        ManualClock clock;
        auto duration = std::make_shared<CardStudyDuration>(clock.clock());
        auto screen = reviewScreen(true, duration);
        QTRY_VERIFY(!screen->locked());
        countThirtySeconds(clock);
        QVERIFY(service->waitForRequest("POST", u"/api/v1/study/new-card-duration"_s));
        // The next stretch may only start once the first report is finished, as the second report
        // is expected to continue the same record.
        QTRY_VERIFY(!duration->saving);
        setApplicationActive(false);
        clock.advance(60000);
        keyActivity(); // in another application: nothing counted
        clock.advance(60000);
        setApplicationActive(true);
        keyActivity(); // a new span starts here
        clock.advance(25000);
        keyActivity();
        QVERIFY(service->waitForRequest("POST", u"/api/v1/study/new-card-duration"_s, 2));
        const auto reports = service->requests("POST", u"/api/v1/study/new-card-duration"_s);
        QCOMPARE(reports.size(), 2);
        QCOMPARE(reports[0].json()["totalMilliseconds"].get<qint64>(), 30000);
        // Totals are cumulative under one duration id: 30000 ms from before the switch plus 25000
        // ms after the return make 55000. The 120000 ms spent away are left out, including the key
        // press in the middle.
        QCOMPARE(reports[1].json()["totalMilliseconds"].get<qint64>(), 55000);
        QCOMPARE(reports[1].json()["durationId"], reports[0].json()["durationId"]);
        QCOMPARE(jsonString(reports[1].json()["type"]), u"review_flashcard"_s);
        QCOMPARE(jsonString(reports[1].json()["taskId"]), kReviewTaskId);
        QCOMPARE(reports[1].header("Authorization"), "Bearer " + kToken.toUtf8());
    }

    // A pointer moved over any part of the card, with no button held, counts as study activity.
    void studyTimeSeesPointerMoves()
    {
        ManualClock clock;
        auto duration = std::make_shared<CardStudyDuration>(clock.clock());
        auto screen = reviewScreen(true, duration);
        QTRY_VERIFY(!screen->locked());
        setApplicationActive(true);
        QLabel* title = nullptr;
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->text() == u"复习记忆卡片"_s)
                title = label;
        }
        // A widget without mouse tracking gets no move events of its own unless a button is held,
        // so this proves that the movement is noticed in some other way.
        QVERIFY(title && !title->hasMouseTracking());
        QTest::mouseMove(title, QPoint(10, 10));
        clock.advance(30000);
        // The target point differs from the first one, so that the pointer really moves.
        QTest::mouseMove(title, QPoint(20, 12));
        QVERIFY(service->waitForRequest("POST", u"/api/v1/study/new-card-duration"_s));
        QCOMPARE(service->requests("POST", u"/api/v1/study/new-card-duration"_s)[0].json()["totalMilliseconds"].get<qint64>(),
                 30000);
    }

    // A failed report gives the record up: the next step starts a new one from its own gap.
    void studyTimeAfterAFailedReport()
    {
        int calls = 0;
        service->on("POST", u"/api/v1/study/new-card-duration"_s, [&](const FakeRequest&) {
            return ++calls == 1 ? FakeReply::error(500, u"down"_s) : FakeReply::json({{"status", "success"}});
        });
        ManualClock clock;
        auto duration = std::make_shared<CardStudyDuration>(clock.clock());
        auto screen = reviewScreen(true, duration);
        QTRY_VERIFY(!screen->locked());
        countThirtySeconds(clock);
        // Waits for the failed report to be dealt with; a cleared id shows that the old record has
        // been given up.
        QTRY_VERIFY(!duration->saving && !duration->durationId);
        keyActivity(); // opens a new span
        clock.advance(22000);
        keyActivity();
        QVERIFY(service->waitForRequest("POST", u"/api/v1/study/new-card-duration"_s, 2));
        const auto reports = service->requests("POST", u"/api/v1/study/new-card-duration"_s);
        // Only the new gap counts. The 30000 ms of the failed report are not carried over, which
        // would have given 52000.
        QCOMPARE(reports[1].json()["totalMilliseconds"].get<qint64>(), 22000);
        QVERIFY(reports[1].json()["durationId"] != reports[0].json()["durationId"]);
    }

    // A review card that follows a good probe of its batch by less than 5 s is answerable at once
    // and probes only at the tick's own cadence.
    void reviewCardStartsFastAfterAGoodProbe()
    {
        // Much longer than the 300 ms wait below, so a probe seen in that time could only come
        // from the screen's start.
        mutableConfig().flashcardScreen.probeSpacing = 5s;
        ManualClock clock;
        auto duration = std::make_shared<CardStudyDuration>(clock.clock());
        // The age is measured on the manual clock, so it stays at exactly 1000 ms however long the
        // test really takes.
        duration->lastGoodProbe = clock.utc.addMSecs(-1000);
        auto screen = reviewScreen(true, duration);
        QVERIFY(!screen->locked());
        QTest::qWait(300);
        QCOMPARE(service->count("GET", u"/api/v1/auth/me"_s), 0);

        // Too old a probe: the card starts locked and probes.
        duration->lastGoodProbe = clock.utc.addMSecs(-5000);
        auto later = reviewScreen(true, duration);
        QVERIFY(later->locked());
        QVERIFY(service->waitForRequest("GET", u"/api/v1/auth/me"_s));
        QTRY_VERIFY(!later->locked());
    }

    // The study page shows a card screen for a new-card task and the next task when it is done.
    void studyPageShowsTheCardScreen()
    {
        // The second task is of another kind, so the page kind shows without doubt that the page
        // has moved on.
        nextTasks = {newCardTask(1), StudyTask::fromJson({{"status", "success"}, {"type", "sentence_dictation"}})};
        taskLoads = 0;
        ProviderContainer container;
        container.overrideProvider(studyProvider, [](Ref&) { return nextStudyTask(); });
        // A local copy of the shared pointer lets the override hand out the fixture's queue
        // without capturing the fixture.
        const auto held = lifecycle;
        container.overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
        // Declared after the container it points to, and therefore destroyed before it.
        StudyScreen page(nullptr, &container);
        page.show();
        QTRY_VERIFY(qobject_cast<NewCardPreview*>(page.taskScreen()));
        auto* screen = qobject_cast<NewCardPreview*>(page.taskScreen());
        QTRY_VERIFY(!screen->locked());
        answerWith(*screen, rightAnswer(*screen));
        primary(*screen)->click();
        QTRY_COMPARE(page.pageKind(), StudyPageKind::dictation);
        // One load for the card task and one for the task after it; a third would mean the page
        // had reloaded needlessly.
        QCOMPARE(taskLoads, 2);
        QCOMPARE(confirmedCards, QStringList{cardId(1)});
        QCOMPARE(service->count("POST", u"/api/v1/study/finish-new-cards/"_s + kTaskId), 1);
    }

    // A change of session or the screen's disposal while it waits: nothing advances, nothing is
    // sent under the next user, and no callback runs into a deleted screen.
    void changeDuringEveryWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<bool>("dispose");
        // Eight waits, each with a session change and with disposal, make 16 rows.
        for (const char* wait : {"probe", "enqueue", "batch-end flush", "batch-end post", "review enqueue",
                                 "review flush", "review post", "study time report"}) {
            QTest::newRow((QByteArray(wait) + ", session change").constData()) << QString::fromLatin1(wait) << false;
            QTest::newRow((QByteArray(wait) + ", disposal").constData()) << QString::fromLatin1(wait) << true;
        }
    }
    // Brings the screen to the named wait, changes the session or deletes the screen, and only
    // then lets the held request succeed. A success is the hard case: it is the reply that would
    // normally make the screen go on.
    void changeDuringEveryWait()
    {
        QFETCH(QString, wait);
        QFETCH(bool, dispose);
        FakeResponder held;
        // Keeps the responder instead of answering, so the request stays open until the test
        // replies. A later request on the same route would replace the one held.
        const auto hold = [&](const QByteArray& method, const PathMatch& path) {
            service->onDeferred(method, path, [&held](const FakeRequest&, FakeResponder r) { held = r; });
        };
        const bool review = wait.startsWith(u"review"_s) || wait == u"study time report"_s;
        ManualClock clock;
        auto duration = std::make_shared<CardStudyDuration>(clock.clock());
        std::unique_ptr<NewCardPreview> screen;
        if (wait == u"probe"_s) {
            hold("GET", u"/api/v1/auth/me"_s);
            screen = newCardScreen(1);
            QVERIFY(service->waitForRequest("GET", u"/api/v1/auth/me"_s));
        } else {
            // Flush and post belong to the direct save, so these two rows open the review without
            // a batch; the other review rows go through the queue.
            if (review)
                screen = reviewScreen(wait != u"review flush"_s && wait != u"review post"_s, duration);
            else
                screen = newCardScreen(1);
            // Routes are held only after the unlock, so the first probe is still answered
            // normally.
            QTRY_VERIFY(!screen->locked());
            if (wait == u"batch-end flush"_s || wait == u"review flush"_s)
                hold("POST", u"/api/v1/study/save-new-card"_s);
            // With an empty queue the flush would have nothing to wait for, so another card's
            // result is stored first.
            if (wait == u"review flush"_s)
                resultOf(lifecycle->queue()->enqueue(cardId(9), kElement, kTaskId));
            if (wait == u"batch-end post"_s)
                hold("POST", PathMatch::prefix(u"/api/v1/study/finish-new-cards/"_s));
            if (wait == u"review post"_s)
                hold("POST", u"/api/v1/study/save-review-card"_s);
            if (wait == u"study time report"_s) {
                hold("POST", u"/api/v1/study/new-card-duration"_s);
                countThirtySeconds(clock);
            } else {
                answerWith(*screen, rightAnswer(*screen));
                primary(*screen)->click();
            }
            // The enqueue waits for the secure store, the others for the held request.
            if (wait != u"enqueue"_s && wait != u"review enqueue"_s)
                QTRY_VERIFY(held.isPending());
        }
        // The health probe may still be on its way from before the change; everything else counts.
        const auto work = [this] {
            int n = 0;
            for (const FakeRequest& r : service->requests())
                n += r.path != u"/api/v1/auth/me"_s;
            return n;
        };
        // Taken before the change, so any request that follows from it shows up as a difference.
        const int sentBefore = work();
        if (dispose)
            screen.reset();
        else
            setActiveAuthToken(u"token-2"_s);
        // Each route gets the success reply it expects, since any other reply would stop the
        // screen for a different reason than the change.
        if (held.isPending()) {
            if (wait == u"probe"_s)
                held.reply(FakeReply::json({{"success", true}}));
            else if (wait == u"review post"_s)
                held.reply(FakeReply::json({{"status", "success"}, {"saved", true}}));
            else if (wait == u"batch-end flush"_s || wait == u"review flush"_s)
                held.reply(FakeReply::json({{"status", "success"}, {"alreadySaved", false}}));
            else
                held.reply(FakeReply::json({{"status", "success"}}));
        }
        // Long enough for a wrongly continued step to run its callback or send its request before
        // the checks.
        QTest::qWait(400);
        QCOMPARE(batchDone, 0);
        QCOMPARE(reloads, 0);
        QVERIFY(advances.isEmpty());
        // Covers every path, so not even a health probe may go out with the new token.
        QVERIFY(requestsWithToken(u"token-2"_s).isEmpty());
        if (wait != u"enqueue"_s && wait != u"review enqueue"_s && wait != u"batch-end flush"_s)
            QCOMPARE(work(), sentBefore); // nothing further at all
        // In the enqueue and batch-end flush rows the request count is left open, because a stored
        // result can still be on its way. The token check above applies to them as well.
        if (screen) {
            QVERIFY(screen->locked());
            // The change came while the result was being stored, so the first card must still be
            // the one shown.
            if (wait == u"enqueue"_s)
                QCOMPARE(screen->cardGeneration(), quint64(0));
            QVERIFY(service->requests("POST", u"/api/v1/study/finish-new-cards/"_s + kTaskId).isEmpty()
                    || wait == u"batch-end post"_s);
        }
    }
};

// Creates the application object that the widgets and the events sent to qApp need, then runs
// every private slot as a test, apart from init, cleanup and the _data functions.
QTEST_MAIN(NewCardPreviewTest)
#include "tst_new_card_preview.moc"
