/*
 * Drives a StudyScreen through scripted study replies and checks what it shows: the task screen,
 * the status lines, the app bar and the dark choice. Each test fills replies and builds a page on
 * a ProviderContainer whose studyProvider is overridden to run nextReply. It then waits with the
 * QTRY macros while loads counts the replies handed out. A reload, or a button press that asks for
 * the next task, makes the provider run again and take the next reply. The replies and the counter
 * are globals, so init clears them before each test, and the container has to outlive the page
 * that is given a plain pointer to it.
 */
#include "core/async.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/providers/providers.h"
#include "core/session.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/reviews/screens/review_batch.h"
#include "features/study/reviews/screens/review_type_pages.h"
#include "features/study/page/screens/study_screen.h"
#include "features/study/page/screens/study_status_page.h"
#include "features/study/page/screens/study_task_placeholder.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "support/run_task.h"
#include "features/study/signed_in_study.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QLabel>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The replies the page is given, one per load; a load past the end fails.
QList<std::shared_ptr<const StudyTask>> replies;
// Index of the next reply and also the number handed out so far. A load that fails does not raise
// it, so with one reply and two loads it stays at 1.
int loads = 0;

QCoro::Task<std::shared_ptr<const StudyTask>> nextReply()
{
    // The reply must not be there at once: the tests look at the loading text, or at the held
    // dictation screen, before it arrives.
    co_await yieldOnce();
    // The check comes before the counter moves. With one reply the first load sees 0 against 1 and
    // goes on, the second sees 1 against 1 and throws. heldDictation expects this very text on the
    // status page.
    if (loads >= replies.size())
        throw StateError(u"学习记录尚未同步，请稍后重试。"_s);
    std::shared_ptr<const StudyTask> reply = replies.value(loads++);
    co_return reply;
}

std::shared_ptr<const StudyTask> task(const QByteArray& json)
{
    return StudyTask::fromJson(parseJson(json));
}

// Parses the text anew at each call, so two calls give equal content in two different objects.
// screensFollowTaskObjects needs that, since a new object has to bring a new screen even when its
// content is the same.
std::shared_ptr<const StudyTask> newCards()
{
    return task(R"({"status":"success","type":"new_flashcards","task":{"_id":"6650b1a0c3d4e5f601000101"},
                    "moduleElementId":"6650b1a0c3d4e5f6020a0001","flashcards":[{"_id":"6650b1a0c3d4e5f603c00001",
                    "type":"word","question":"房子","word":{"word":"Haus"}}]})");
}

std::shared_ptr<const StudyTask> dictation()
{
    return task(R"({"status":"success","type":"sentence_dictation","sentencesForDictation":[]})");
}

} // namespace

// QTest calls init and cleanup around each test function and around each row of a data table, so
// every row starts with its own container and an unread reply list.
class StudyScreenTest : public QObject, public SignedInStudyCase {
    Q_OBJECT

    std::unique_ptr<ProviderContainer> container;

    // Returns a shown page owned by the caller. The tests keep it in a local variable, so it is
    // gone before cleanup drops the container it points to. They set replies first, because the
    // first load needs no further call.
    std::unique_ptr<StudyScreen> page()
    {
        auto page = std::make_unique<StudyScreen>(nullptr, container.get());
        // The page's rules for dictation, with a plain stand-in for the dictation screen.
        page->setDictationScreenFactory([](std::shared_ptr<const StudyTask> task,
                                           std::function<void(std::shared_ptr<const StudyTask>)> next) {
            return new StudyTaskPlaceholder(std::move(task), std::move(next));
        });
        page->resize(800, 600);
        // Has to be shown: isVisible() of a child widget is false while its window is hidden, and
        // statusTexts and the arrow and title counts in dispatch rely on it.
        page->show();
        return page;
    }

    // Gives an empty list both when there is no status page and when it is hidden, so a match with
    // expected lines also proves that the page is on view.
    static QStringList statusTexts(const StudyScreen& page)
    {
        const auto* status = page.findChild<StudyStatusPage*>();
        return status && status->isVisible() ? status->texts() : QStringList();
    }

    // Makes studyProvider run again, which calls nextReply and so uses up the next entry of
    // replies.
    void reload() { container->invalidate(studyProvider); }

private Q_SLOTS:
    void init()
    {
        startStudyCase();
        replies.clear();
        loads = 0;
        container = std::make_unique<ProviderContainer>();
        container->overrideProvider(studyProvider, [](Ref&) { return nextReply(); });
        // The override captures this local copy by value and keeps it for as long as the container
        // keeps the override.
        const auto held = lifecycle;
        container->overrideProvider(studyQueueProvider, [held](Ref&) { return held; });
    }

    void cleanup()
    {
        // The container goes first, so that what it holds is dropped while the setup made by
        // startStudyCase still stands.
        container.reset();
        endStudyCase();
    }

    // Each reply shows the screen of its kind, or the status page with its lines.
    void dispatch_data()
    {
        // kind is the expected StudyPageKind as an int, or -1 where the row leaves it unchecked.
        // screen is the class name with its namespace, as the meta object reports it, and is empty
        // when there must be no task screen. lines are the expected status lines, and are empty
        // when they are not compared.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("screen");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("new cards") << QByteArray(R"({"status":"success","type":"new_flashcards","flashcards":[]})")
                                   << int(StudyPageKind::newCards) << QByteArray("qv::NewCardPreview") << QStringList();
        QTest::newRow("review") << QByteArray(R"({"status":"success","type":"review_flashcard","task":{"_id":"t"},
                                                  "card":{"_id":"c","type":"word","word":{"word":"Haus"}}})")
                                << int(StudyPageKind::review) << QByteArray("qv::ReviewBatch") << QStringList();
        QTest::newRow("dictation") << QByteArray(R"({"status":"success","type":"sentence_dictation"})")
                                   << int(StudyPageKind::dictation) << QByteArray("qv::StudyTaskPlaceholder") << QStringList();
        QTest::newRow("lecture") << QByteArray(R"({"status":"success","type":"watch_lecture","doc":{}})")
                                 << int(StudyPageKind::lecture) << QByteArray("qv::LectureStudyScreen") << QStringList();
        // These rows differ only in type and class, so the reply is put together around the kind:
        // read_lecture becomes {"status":"success","type":"read_lecture","doc":{"name":"N"}}.
        const std::pair<const char*, const char*> pages[] = {{"read_lecture", "qv::ReadLectureScreen"},
                                                             {"read_article", "qv::ReadArticleScreen"},
                                                             {"watch_video", "qv::WatchVideoScreen"}};
        for (const auto& [kind, screen] : pages)
            QTest::newRow(kind) << (R"({"status":"success","type":")" + QByteArray(kind) + R"(","doc":{"name":"N"}})")
                                << -1 << QByteArray(screen) << QStringList();
        QTest::newRow("review type complete") << QByteArray(R"({"status":"review_type_complete"})")
                                              << int(StudyPageKind::reviewTypeComplete) << QByteArray() << QStringList();
        // The three lines are the status, the task type and the message; a missing type shows as a
        // dash. Without a message, as in the next row, the third line repeats the status, and for
        // a successful reply of an unknown kind it says that the kind is not implemented yet.
        QTest::newRow("a status with a message")
            << QByteArray(R"({"status":"closed","msg":"今天的任务完成了"})") << int(StudyPageKind::status) << QByteArray()
            << QStringList{u"状态：closed"_s, u"任务类型：—"_s, u"今天的任务完成了"_s};
        QTest::newRow("a status without a message")
            << QByteArray(R"({"status":"closed","type":"x"})") << int(StudyPageKind::status) << QByteArray()
            << QStringList{u"状态：closed"_s, u"任务类型：x"_s, u"业务状态：closed"_s};
        QTest::newRow("an unknown kind")
            << QByteArray(R"({"status":"success","type":"quiz"})") << int(StudyPageKind::status) << QByteArray()
            << QStringList{u"状态：success"_s, u"任务类型：quiz"_s, u"该任务类型尚未实现。"_s};
        QTest::newRow("nobody signed in") << QByteArray("null") << int(StudyPageKind::status) << QByteArray()
                                          << QStringList{u"请先登录。"_s};
    }
    void dispatch()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, kind);
        QFETCH(QByteArray, screen);
        QFETCH(QStringList, lines);
        // The text null stands for a load that succeeds without a task. It is passed on as an
        // empty pointer instead of being parsed, and it still raises loads to 1.
        replies = {reply == "null" ? nullptr : task(reply)};
        auto study = page();
        QCOMPARE(statusTexts(*study), QStringList{u"正在加载学习任务…"_s});
        QTRY_COMPARE(loads, 1);
        // loads reaches 1 before the page has necessarily taken the reply, so rows for other kinds
        // wait here until the page leaves the status kind. Rows with lines pass at once and wait
        // for their text further down.
        QTRY_VERIFY(study->pageKind() != StudyPageKind::status || !lines.isEmpty());
        if (kind >= 0)
            QTRY_COMPARE(int(study->pageKind()), kind);
        if (!screen.isEmpty()) {
            QVERIFY(study->taskScreen());
            QCOMPARE(QByteArray(study->taskScreen()->metaObject()->className()), screen);
        } else {
            QVERIFY(!study->taskScreen());
        }
        if (!lines.isEmpty())
            QTRY_COMPARE(statusTexts(*study), lines);
        if (kind == int(StudyPageKind::reviewTypeComplete))
            QVERIFY(study->findChild<ReviewTypeCompletePage*>());

        // One app bar with one back arrow and at most one title: the page's own for the review-
        // type-complete page, the card screen's, the status page's or the task screen's for the
        // others (the dictation stand-in has none; the status page's bar has no title).
        const bool pageBar = kind == int(StudyPageKind::reviewTypeComplete);
        // The bar is found in every row and is only shown or hidden. The counts below therefore
        // skip invisible widgets, or the parts of a hidden bar could be counted next to those of
        // the task screen.
        QCOMPARE(study->findChild<QWidget*>(u"studyBar"_s)->isVisible(), pageBar);
        int arrows = 0;
        for (const QAbstractButton* button : study->findChildren<QAbstractButton*>())
            if (button->isVisible() && button->toolTip() == u"返回"_s)
                ++arrows;
        QCOMPARE(arrows, screen == "qv::StudyTaskPlaceholder" ? 0 : 1);
        QStringList titles;
        for (const QLabel* label : study->findChildren<QLabel*>(u"pageTitle"_s))
            if (label->isVisible())
                titles << label->text();
        const bool titled = screen != "qv::StudyTaskPlaceholder" && kind != int(StudyPageKind::status);
        QCOMPARE(titles.size(), titled ? 1 : 0);
        if (pageBar || screen == "qv::NewCardPreview" || screen == "qv::ReviewBatch")
            QCOMPARE(titles.value(0), u"学习"_s);
    }

    // A new task object brings a new screen; the dictation screen stays for the tasks of one
    // session token and is rebuilt for another.
    void screensFollowTaskObjects()
    {
        // Kept in variables because the checks below compare pointers: all three come from the
        // same JSON, so only the object tells which load a screen shows.
        const auto dictationA = dictation();
        const auto dictationB = dictation();
        const auto dictationC = dictation();
        replies = {newCards(), newCards(), dictationA, dictationB, dictationC};
        auto study = page();
        QTRY_VERIFY(qobject_cast<NewCardPreview*>(study->taskScreen()));
        // A QPointer turns null when its widget is deleted, so a new screen that lands on the
        // freed address still compares as different.
        QPointer<QWidget> first = study->taskScreen();
        reload();
        QTRY_VERIFY(qobject_cast<NewCardPreview*>(study->taskScreen()) && study->taskScreen() != first);

        reload();
        QTRY_VERIFY(qobject_cast<StudyTaskPlaceholder*>(study->taskScreen()));
        QPointer<StudyTaskPlaceholder> dictationScreen = qobject_cast<StudyTaskPlaceholder*>(study->taskScreen());
        QCOMPARE(dictationScreen->task(), dictationA);
        // The dictation screen asks for its next task: it stays, and gets the next dictation task.
        dictationScreen->findChild<QPushButton*>(u"taskDone"_s)->click();
        // Two loads of new cards, then dictationA and dictationB, make 4.
        QTRY_COMPARE(loads, 4);
        QTRY_COMPARE(dictationScreen->task(), dictationB);
        QCOMPARE(study->taskScreen(), dictationScreen.data());

        // Another session meanwhile: another screen.
        dictationScreen->findChild<QPushButton*>(u"taskDone"_s)->click();
        // Set after the click and before the test waits again, so that the token has changed by
        // the time the fifth reply is shown. The kind of task is still dictation, so the token
        // alone is what forces the new screen.
        setActiveAuthToken(u"token-2"_s);
        QTRY_COMPARE(loads, 5);
        QTRY_VERIFY(study->taskScreen() && study->taskScreen() != dictationScreen.data());
        QCOMPARE(qobject_cast<StudyTaskPlaceholder*>(study->taskScreen())->task(), dictationC);
    }

    // "完成" of a dictation task keeps its screen on while the next task loads; a failed load, or
    // dictation skipped meanwhile, replaces it.
    void heldDictation_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the next task comes") << u"next"_s;
        QTest::newRow("the load fails") << u"fail"_s;
        QTest::newRow("dictation is skipped") << u"skip"_s;
    }
    void heldDictation()
    {
        QFETCH(QString, then);
        // In the failing row this stays the only reply, so the second load throws. The skip row
        // gets a second reply too but returns before it waits for it.
        replies = {dictation()};
        if (then != u"fail"_s)
            replies << newCards();
        auto study = page();
        QTRY_VERIFY(qobject_cast<StudyTaskPlaceholder*>(study->taskScreen()));
        QWidget* screen = study->taskScreen();
        screen->findChild<QPushButton*>(u"taskDone"_s)->click();
        if (then == u"skip"_s) {
            // Skipping drops the held screen at once, which is why the loading text is compared
            // without waiting.
            container->read(skipDictationProvider)->skip();
            QCOMPARE(statusTexts(*study), QStringList{u"正在加载学习任务…"_s});
            return;
        }
        // Loading: the same screen stays.
        QCOMPARE(study->taskScreen(), screen);
        QCOMPARE(study->pageKind(), StudyPageKind::dictation);
        if (then == u"next"_s) {
            QTRY_VERIFY(qobject_cast<NewCardPreview*>(study->taskScreen()));
        } else {
            QTRY_COMPARE(statusTexts(*study), QStringList{u"学习记录尚未同步，请稍后重试。"_s});
            QVERIFY(study->findChild<QPushButton*>(u"studyRetry"_s)->isVisible());
        }
    }

    // The review-type-complete page: the automatic choice again, or a card type from the picker.
    void reviewTypeChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<std::optional<QString>>("preference");
        QTest::newRow("恢复自动学习") << u"automaticReview"_s << std::optional<QString>();
        QTest::newRow("选择题") << u"reviewType_multi"_s << std::optional<QString>(u"multi"_s);
    }
    void reviewTypeChoice()
    {
        QFETCH(QString, button);
        QFETCH(std::optional<QString>, preference);
        replies = {task(R"({"status":"review_type_complete"})"), newCards()};
        auto study = page();
        // Starts from a preference that neither row expects, so both choices must change it: the
        // automatic button clears it to nullopt and the picker stores multi.
        container->read(reviewPreferenceProvider)->cardType = u"gender"_s;
        QTRY_COMPARE(study->pageKind(), StudyPageKind::reviewTypeComplete);
        if (button == u"automaticReview"_s) {
            study->findChild<QPushButton*>(button)->click();
        } else {
            study->findChild<QPushButton*>(u"chooseReviewType"_s)->click();
            ReviewTypePicker* picker = nullptr;
            // QTRY_VERIFY evaluates its expression again at each try, so the assignment inside it
            // repeats the search until the picker exists and is visible. The lines below then use
            // the pointer from the last try.
            QTRY_VERIFY((picker = study->window()->findChild<ReviewTypePicker*>()) && picker->isVisible());
            QCOMPARE(picker->findChildren<QPushButton*>().size(), 19);
            picker->findChild<QPushButton*>(button)->click();
        }
        // Either choice has to start a second load by itself; the test does not call reload()
        // here.
        QTRY_COMPARE(loads, 2);
        QCOMPARE(container->read(reviewPreferenceProvider)->cardType, preference);
        QTRY_COMPARE(study->pageKind(), StudyPageKind::newCards);
    }

    // A dark choice made on a card screen reaches the next screen and the status page of the visit.
    void darkChoiceLastsTheVisit()
    {
        replies = {newCards(), task(R"({"status":"closed"})")};
        auto study = page();
        QTRY_VERIFY(qobject_cast<NewCardPreview*>(study->taskScreen()));
        auto* card = qobject_cast<NewCardPreview*>(study->taskScreen());
        QVERIFY(!card->inputs().dark);
        // Calls the callback in the card's inputs directly, without a click. The card pointer is
        // not used after reload(), since the next reply replaces that screen.
        card->inputs().onDark(true);
        reload();
        // value(0) gives an empty string for an empty list, so tries made before the status page
        // is up simply do not match.
        QTRY_COMPARE(statusTexts(*study).value(0), u"状态：closed"_s);
        QVERIFY(study->findChild<StudyStatusPage*>()->dark());
        // The choice belongs to the page object: the second page built below on the same container
        // does not get it.
        QVERIFY(study->dark());
        // A new visit starts light.
        QVERIFY(!StudyScreen(nullptr, container.get()).dark());
    }
};

// Creates the application object that the widgets need. The moc file has to be included after the
// class because a Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(StudyScreenTest)
#include "tst_study_screen.moc"
