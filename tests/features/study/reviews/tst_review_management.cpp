// The review management of a review card in its batch ("推迟此类卡片", "选择复习卡片类型") and the
// previous card's page, against the fake service.
#include "core/config.h"
#include "core/providers/providers.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/flashcard/screens/new_card_preview_view.h"
#include "shared/pages/read_lecture_page.h"
#include "features/study/reviews/screens/review_batch.h"
#include "features/study/reviews/screens/review_manage_dialogs.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"
#include "support/caller_router.h"
#include "support/page_test_environment.h"
#include "support/run_task.h"
#include "features/study/shown_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The account of every test: the router and the save queue start with it, and previousCard() later
// changes the active token so that it no longer matches.
const QString kToken = u"tok1"_s;
const QString kPostponePath = u"/api/v1/study/postpone-review-cards"_s;
const QString kTicketPath = u"/api/v1/article/card-ticket"_s;
// Expected in two places after an unconfirmed change: in the dialog's failure label and, for the
// confirm button, as the failure text of the card behind it.
const QString kUnconfirmed = u"操作未确认，请重新加载学习任务后检查。"_s;
// Differs from the card id in reviewTask(), so the body of the ticket request shows that the
// previous card was asked for and not the current one.
const QString kPreviousId = u"6650b1a0c3d4e5f603c00007"_s;

// The default type is the one the dialogs show as "德译汉", and the postpone rows of managed_data()
// expect the same value in the request.
std::shared_ptr<const ReviewFlashcardTask> reviewTask(const char* type = "meaningChinese")
{
    const Json card = {{"_id", "6650b1a0c3d4e5f603c00011"},
                       {"type", type},
                       {"language", "German"},
                       {"question", "Haus"},
                       {"word", {{"_id", "6650b1a0c3d4e5f604d00011"}, {"word", "Haus"}}}};
    return std::make_shared<ReviewFlashcardTask>(
        Json{{"status", "success"},
             {"type", "review_flashcard"},
             {"task", {{"_id", "6650b1a0c3d4e5f601000102"}, {"type", "review_flashcard"}, {"date", "2026-12-26"}}},
             {"card", card},
             {"numberOfCards", 3},
             {"numOfCurrentCardType", 2}});
}

// Counts the runs of the overridden study provider. It outlives each test, so init() sets it back
// to zero as its last step.
int taskLoads = 0;

// Stands in for the real fetch of the next task. It gives a null task, so the tests can tell that
// a fetch took place but not what it brought.
QCoro::Task<std::shared_ptr<const StudyTask>> countedLoad()
{
    ++taskLoads;
    co_return std::shared_ptr<const StudyTask>();
}

// Chooses the item with `data` (or the label `text`) as the learner would.
void choose(QComboBox* box, const QString& text)
{
    // findText() gives -1 for an unknown label. QVERIFY2 then fails the test but returns only from
    // this helper, so the caller still runs on with the old choice.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so it is
    // sent by hand for code that listens to that signal.
    Q_EMIT box->activated(index);
}

} // namespace

// Each test drives a real screen through its actions and dialog buttons, then checks three traces:
// the requests at the fake service, the preferred type in the container, and the number of task
// fetches. init() builds the surroundings anew for each data row and cleanup() takes them down, so
// a row can change routes, preference or token without touching the next.
class ReviewManagementTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestEnvironment> env;
    std::unique_ptr<CallerRouter> app;
    // Shared with the provider override in the container, so resetting this pointer drops only one
    // owner. That is why cleanup() calls dispose() explicitly.
    std::shared_ptr<StudyQueueLifecycle> lifecycle;
    // The context of the listeners added in init(). It belongs to the test object and so outlives
    // every container.
    QObject watcher;

    FakeService& service() { return env->service; }

    // A review batch of one card, unlocked, in the router's container.
    std::unique_ptr<ReviewBatch> batch()
    {
        // Only the task is given here. The queue and the study provider come from the overrides
        // that init() put in the container, so the batch must be created after them.
        ReviewBatchInputs in;
        in.task = reviewTask();
        auto batch = std::make_unique<ReviewBatch>(app->container, in);
        batch->resize(800, 700);
        batch->show();
        return batch;
    }

    // nullopt means that no type is preferred, which is the automatic choice. managed() turns an
    // empty "preferred" column into the same value before comparing.
    std::optional<QString> preference() { return app->container.read(reviewPreferenceProvider)->cardType; }

private Q_SLOTS:
    void init()
    {
        // Comes before the mutableConfig() changes below, which it would otherwise undo, and keeps
        // values set by one test from reaching the next.
        resetConfig();
        env = std::make_unique<PageTestEnvironment>();
        mutableConfig().flashcardScreen.tick = 20ms;
        mutableConfig().flashcardScreen.probeSpacing = 150ms;
        // Must stay well below the 1500 ms reply delay in notConfirmed(), because those rows need
        // the flush to give up while the result is still on its way.
        mutableConfig().saveQueue.flushWait = 300ms;
        service().on("GET", u"/api/v1/auth/me"_s, FakeReply::json({{"success", true}, {"user", {{"_id", "u1"}}}}));
        service().on("POST", u"/api/v1/study/new-card-duration"_s, FakeReply::json({{"status", "success"}}));
        // Answers at once by default, so a flush has nothing to wait for. The outbox rows of
        // notConfirmed() replace this route with a slow one.
        service().on("POST", u"/api/v1/study/save-review-card"_s, FakeReply::json({{"status", "success"}, {"saved", true}}));
        service().on("POST", kPostponePath, FakeReply::json({{"status", "success"}}));
        app = std::make_unique<CallerRouter>(QSize(900, 700), kToken);
        lifecycle = std::make_shared<StudyQueueLifecycle>();
        lifecycle->update(u"u1"_s, kToken);
        // The queue is opened asynchronously, so it is awaited before queue() is checked. If the
        // check fails in init(), Qt Test skips the test function.
        resultOf(lifecycle->ready());
        QVERIFY(lifecycle->queue());
        const auto held = lifecycle;
        // The lambda owns a copy of the pointer and returns the same lifecycle on every call, so
        // the screens and the tests work on one queue.
        app->container.overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
        app->container.overrideProvider(studyProvider, [](Ref&) { return countedLoad(); });
        using Value = AsyncValue<std::shared_ptr<const StudyTask>>;
        // The handlers are empty because only the subscription matters: both providers have a
        // listener for the whole test, whatever the screens do.
        app->container.listen(studyProvider, &watcher, std::function<void(const Value&)>([](const Value&) {}));
        app->container.listen(reviewPreferenceProvider, &watcher, std::function<void(ReviewPreference&)>([](ReviewPreference&) {}));
        // Lets the event loop finish any load started by the subscription. The counter is cleared
        // only afterwards, so a later count of 1 means one fetch caused by the test.
        QTest::qWait(20);
        taskLoads = 0;
    }

    void cleanup()
    {
        // The order matters: the queue is disposed of while the container and the fake service
        // still exist, the event loop gets time for what that started, and only then do the
        // lifecycle, the router and the environment go.
        lifecycle->dispose();
        QTest::qWait(20);
        lifecycle.reset();
        app.reset();
        env.reset();
    }

    // "确定推迟" sends the current card's type, the chosen hours and whether all types go along;
    // "只复习该类卡片" and "恢复自动学习" set the preferred type. Each then fetches the next task and
    // closes the dialog.
    void managed_data()
    {
        QTest::addColumn<bool>("postpone");
        QTest::addColumn<QString>("button");
        // Read by dialog: the delay when postponing, the card type otherwise. An empty text leaves
        // the box as the dialog preset it.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("all");
        QTest::addColumn<Json>("sent");           // the postpone request, or null for none
        QTest::addColumn<QString>("preferred");   // the card type afterwards, "" for none
        QTest::newRow("postpone 2 h with all types")
            << true << u"manageConfirm"_s << u"2小时"_s << u"是"_s
            << Json{{"type", "meaningChinese"}, {"hour", 2.0}, {"all", true}} << QString();
        // Nothing is chosen in this row, so the request shows the presets of the dialog: 0.25
        // hours and this type only.
        QTest::newRow("postpone a quarter hour, this type")
            << true << u"manageConfirm"_s << QString() << QString()
            << Json{{"type", "meaningChinese"}, {"hour", 0.25}, {"all", false}} << QString();
        QTest::newRow("only dictation") << false << u"manageConfirm"_s << u"听写"_s << QString() << Json() << u"dictation"_s;
        // With no choice made, the confirm button takes the preset entry, which is the type of the
        // current card.
        QTest::newRow("only German to Chinese") << false << u"manageConfirm"_s << QString() << QString() << Json()
                                                << u"meaningChinese"_s;
        // A type is chosen here on purpose: the automatic button must ignore it and clear the
        // preference instead of storing "dictation".
        QTest::newRow("back to the automatic choice") << false << u"manageAutomatic"_s << u"听写"_s << QString() << Json()
                                                      << QString();
    }
    void managed()
    {
        QFETCH(bool, postpone);
        QFETCH(QString, button);
        QFETCH(QString, choice);
        QFETCH(QString, all);
        QFETCH(Json, sent);
        QFETCH(QString, preferred);
        // A start value that no row chooses, so three outcomes can be told apart: left alone
        // ("gender" after a postpone), replaced by the chosen type, or cleared.
        app->container.read(reviewPreferenceProvider)->cardType = u"gender"_s;
        auto shown = batch();
        NewCardPreview* card = shown->cardScreen();
        // The action becomes available only some time after the screen is shown, so the test waits
        // for it before running it.
        QTRY_VERIFY(card->actionEnabled(u"postponeType"_s));
        card->runAction(postpone ? u"postponeType"_s : u"chooseReviewType"_s);
        // The two dialog types need a cast to their common base, since both branches of the
        // conditional must have one type.
        QDialog* dialog = postpone ? static_cast<QDialog*>(shownDialog<ReviewPostponeDialog>(shown.get()))
                                   : static_cast<QDialog*>(shownDialog<ReviewTypeDialog>(shown.get()));
        QVERIFY(dialog);
        if (postpone) {
            QCOMPARE(dialog->windowTitle(), u"推迟所有“德译汉”类卡片的复习时间"_s);
            // The boxes are told apart by position: the first holds the delay, the second whether
            // all types go along. Swapping them in the dialog breaks the choices below.
            const QList<QComboBox*> boxes = dialog->findChildren<QComboBox*>();
            QCOMPARE(boxes.size(), 2);
            if (!choice.isEmpty())
                choose(boxes[0], choice);
            if (!all.isEmpty())
                choose(boxes[1], all);
        } else {
            auto* box = dialog->findChild<QComboBox*>(u"reviewTypeChoice"_s);
            QCOMPARE(box->count(), 19);
            // The box starts on the type of the current card, which the row without a choice
            // relies on.
            QCOMPARE(box->currentText(), u"德译汉"_s);
            QCOMPARE(box->itemText(1), u"汉译德"_s);
            if (!choice.isEmpty())
                choose(box, choice);
        }
        dialog->findChild<QPushButton*>(button)->click();

        // The fetch is awaited first. Once it has happened the change is confirmed, so the request
        // count and the preference below can be read without further waiting.
        QTRY_COMPARE(taskLoads, 1);
        QTRY_VERIFY(!shown->findChild<QDialog*>());
        QCOMPARE(service().count("POST", kPostponePath), sent.is_null() ? 0 : 1);
        if (!sent.is_null())
            QCOMPARE(dumpJson(service().lastRequest("POST", kPostponePath)->json()), dumpJson(sent));
        // A postpone must leave the preference at "gender". Otherwise "only dictation" gives
        // "dictation", and the automatic row, with its empty column, gives nullopt.
        QCOMPARE(preference(), postpone ? std::optional<QString>(u"gender"_s)
                                        : preferred.isEmpty() ? std::nullopt : std::optional<QString>(preferred));
    }

    // Not confirmed (the service refuses, or the outbox is not sent in time): the dialog says so
    // and offers only the reload, the confirmations leave the screen locked with the same text,
    // and nothing is fetched until the learner reloads.
    void notConfirmed_data()
    {
        QTest::addColumn<bool>("postpone");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("outbox");  // a result still on its way, so the flush gives false
        // The outbox is empty here, so the failure can come only from the refused request. In the
        // type rows no request of their own is involved and the unsent outbox alone causes it.
        QTest::newRow("postpone refused") << true << u"manageConfirm"_s << false;
        QTest::newRow("postpone, outbox not sent") << true << u"manageConfirm"_s << true;
        QTest::newRow("type, outbox not sent") << false << u"manageConfirm"_s << true;
        QTest::newRow("automatic, outbox not sent") << false << u"manageAutomatic"_s << true;
    }
    void notConfirmed()
    {
        QFETCH(bool, postpone);
        QFETCH(QString, button);
        QFETCH(bool, outbox);
        service().on("POST", kPostponePath, FakeReply::json({{"status", "error"}}));
        auto shown = batch();
        NewCardPreview* card = shown->cardScreen();
        // Used as the sign that the card is unlocked in every row, including those that go on to
        // postpone.
        QTRY_VERIFY(card->actionEnabled(u"chooseReviewType"_s));
        if (outbox) {
            // With this delay the save is answered after 1500 ms, but the flush waits only 300 ms.
            // The route must be in place before the result is queued, or the quick answer from
            // init() would be used.
            service().on("POST", u"/api/v1/study/save-review-card"_s,
                         FakeReply::json({{"status", "success"}, {"saved", true}}).withDelay(1500ms));
            // Waits until the result is in the queue, so the button click below is certain to meet
            // an outbox that is not empty.
            resultOf(lifecycle->queue()->enqueueReview(u"correct"_s, u"6650b1a0c3d4e5f603c00001"_s, u"2026-12-26"_s,
                                                       u"6650b1a0c3d4e5f601000001"_s));
        }
        card->runAction(postpone ? u"postponeType"_s : u"chooseReviewType"_s);
        QDialog* dialog = postpone ? static_cast<QDialog*>(shownDialog<ReviewPostponeDialog>(shown.get()))
                                   : static_cast<QDialog*>(shownDialog<ReviewTypeDialog>(shown.get()));
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(button)->click();
        // Checked right after the click without waiting, so the dialog has to show its progress
        // before control returns to the event loop.
        QVERIFY(dialog->findChild<QWidget*>(u"manageProgress"_s)->isVisible());
        // Busy: neither Escape nor "返回" closes it.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->findChild<QPushButton*>(u"manageBack"_s)->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(dialog->findChild<QLabel*>(u"manageFailure"_s)->isVisible(), 3000);
        QCOMPARE(dialog->findChild<QLabel*>(u"manageFailure"_s)->text(), kUnconfirmed);
        QVERIFY(!dialog->findChild<QPushButton*>(u"manageConfirm"_s)->isVisible());
        QVERIFY(dialog->findChild<QPushButton*>(u"manageReload"_s)->isVisible());
        // Escape stays without effect after the failure too, which leaves the reload button as the
        // way out.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        // The automatic button is the exception: its failure shows in the dialog alone, while the
        // card keeps no failure text and is not locked.
        const bool confirmation = button == u"manageConfirm"_s;
        QCOMPARE(card->failureText(), confirmation ? std::optional<QString>(kUnconfirmed) : std::nullopt);
        QCOMPARE(card->saving(), confirmation);
        // Checked before the reload click, so the single fetch counted afterwards is known to come
        // from that click.
        QCOMPARE(taskLoads, 0);

        dialog->findChild<QPushButton*>(u"manageReload"_s)->click();
        QTRY_COMPARE(taskLoads, 1);
        QTRY_VERIFY(!shown->findChild<QDialog*>());
    }

    // "上一张卡片" opens the page of the card answered last by a checked ticket; closing it gives the
    // screen back. A refused ticket says so; the button is not offered after a change of account.
    void previousCard_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<bool>("opens");
        // Sixteen characters four times make 64 lower-case hexadecimal digits. The next row has
        // the same length and differs only in the case of its letters, yet must be refused.
        QTest::newRow("a valid ticket") << Json{{"ticket", toStd(QString(u"0123456789abcdef"_s).repeated(4))}} << true;
        QTest::newRow("an upper-case ticket") << Json{{"ticket", toStd(QString(u"0123456789ABCDEF"_s).repeated(4))}} << false;
        QTest::newRow("no ticket") << Json{{"status", "success"}} << false;
    }
    void previousCard()
    {
        QFETCH(Json, reply);
        QFETCH(bool, opens);
        service().on("POST", kTicketPath, FakeReply::json(reply));
        QString rememberedToken = kToken;
        NewCardPreviewInputs in;
        in.reviewTask = reviewTask();
        in.queueLifecycle = lifecycle;
        // Offers the card only while the token it was remembered under is the active one. The
        // change to "tok2" at the end of the test makes the same callback return nullopt.
        in.previousCard = [&rememberedToken]() -> std::optional<QString> {
            if (isActiveAuthToken(rememberedToken))
                return kPreviousId;
            return std::nullopt;
        };
        QTRY_VERIFY(app->caller());
        // The router takes ownership of the screen, so the plain pointer is valid only while the
        // screen stays in it.
        auto* card = static_cast<NewCardPreview*>(app->router->push(std::make_unique<NewCardPreview>(std::move(in))));
        QTRY_VERIFY(card->actionEnabled(u"previousCard"_s));
        QVERIFY(card->view()->findChild<QPushButton*>(u"previousCard"_s)->isEnabled());
        card->runAction(u"previousCard"_s);
        // The state changes at once, before the ticket arrives, and disables the action so that a
        // second press cannot ask for another ticket.
        QVERIFY(card->openingPrevious());
        QVERIFY(!card->actionEnabled(u"previousCard"_s));
        QTRY_COMPARE(service().count("POST", kTicketPath), 1);
        QCOMPARE(service().lastRequest("POST", kTicketPath)->json(), (Json{{"cardId", toStd(kPreviousId)}}));
        if (opens) {
            ReadLecturePage* page = nullptr;
            // The page appears only after the ticket reply, so the search is repeated on each try
            // until it is found and visible.
            QTRY_VERIFY((page = app->router->view()->findChild<ReadLecturePage*>()) && page->isVisible());
            // The opening state lasts as long as the page is shown, not just until the ticket has
            // arrived.
            QVERIFY(card->openingPrevious());
            // The ticket is expected in the fragment, which a browser does not send to the server
            // as part of the request, while the path stays fixed.
            QCOMPARE(env->record->last()->loads.first().fragment(), jsonString(reply["ticket"]));
            QCOMPARE(env->record->last()->loads.first().path(), u"/api/v1/article/open"_s);
            page->findChild<QToolButton*>(u"closePage"_s)->click();
        } else {
            QTRY_VERIFY(SnackBar::current(card));
            QCOMPARE(SnackBar::current(card)->text(), u"无法打开上一张卡片，请稍后重试。"_s);
            QVERIFY(!app->router->view()->findChild<ReadLecturePage*>());
        }
        // Closing the page and a refused ticket both end in the same state, with the action
        // available again.
        QTRY_VERIFY(!card->openingPrevious());
        QVERIFY(card->actionEnabled(u"previousCard"_s));

        // Another account: the remembered card is no longer offered.
        setActiveAuthToken(u"tok2"_s);
        // The token changes without the card being told, so refresh() makes it ask again. The
        // button must then be gone, not merely disabled.
        card->refresh();
        QVERIFY(!card->actionEnabled(u"previousCard"_s));
        QVERIFY(!card->view()->findChild<QPushButton*>(u"previousCard"_s));
    }
};

QTEST_MAIN(ReviewManagementTest)
#include "tst_review_management.moc"
