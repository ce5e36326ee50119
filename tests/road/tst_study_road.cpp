// The day's study from end to end on the real widgets: sign in, the home page, "开始学习", the
// study-entry dialog, new cards and a review answered with keys typed into the answer field,
// graded and saved, then the home page's figures. The service is a small stateful copy that counts
// what it receives, so the test sees every result arrive once, in order, with one operation id.
#include "app_pages.h"
#include "core/theme/app_theme.h"
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/platform/platform.h"
#include "core/routing/navigator.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/home/screens/home_screen.h"
#include "features/home/screens/study_entry_dialog.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/flashcard/screens/new_card_preview.h"
#include "features/study/page/screens/study_screen.h"
#include "support/fake_service.h"
#include "support/file_secure_store.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"
#include "support/shown_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <vector>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

const QString kTaskId = u"6650b1a0c3d4e5f601000301"_s;
const QString kElement = u"6650b1a0c3d4e5f6020a0301"_s;
const QString kReviewTaskId = u"6650b1a0c3d4e5f601000302"_s;

QString cardId(int n)
{
    return u"6650b1a0c3d4e5f603c%1"_s.arg(n, 5, 10, QLatin1Char('0'));
}

QString wordOf(int n)
{
    static const QStringList words{u"Haus"_s, u"Baum"_s, u"Stadt"_s, u"Fenster"_s};
    return n <= words.size() ? words.at(n - 1) : u"Wort%1"_s.arg(n);
}

Json card(int n)
{
    return {{"_id", toStd(cardId(n))},
            {"type", "word"},
            {"language", "German"},
            {"question", toStd(u"德语单词 %1"_s.arg(n))},
            {"word", {{"_id", toStd(u"6650b1a0c3d4e5f604d%1"_s.arg(n, 5, 10, QLatin1Char('0')))},
                      {"word", toStd(wordOf(n))}}}};
}

// The service's side of the day: the tasks it schedules and what it has received.
struct Day {
    FakeService service;
    bool up = true;
    int nextTask = 0;
    QStringList newCards;      // card ids of the confirmed new-card results, in order
    QStringList operations;    // their operation ids
    QStringList reviews;       // card ids of the confirmed review results
    int batchEnds = 0;
    int seconds = 0;
    int batchSize = 3;

    Day()
    {
        service.on("POST", u"/api/v1/auth/login"_s,
                   FakeReply::json({{"token", "road-token"},
                                    {"expiresAt", "2030-01-01T00:00:00.000Z"},
                                    {"user", User(u"road-user"_s, u"lin@example.com"_s, u"小林"_s).toJson()}}));
        service.on("GET", u"/api/v1/auth/me"_s, [this](const FakeRequest&) {
            return up ? FakeReply::json({{"success", true},
                                         {"user", User(u"road-user"_s, u"lin@example.com"_s, u"小林"_s).toJson()}})
                      : FakeReply::closeWithoutReply();
        });
        service.on("GET", u"/api/v1/study/keyboard-settings"_s,
                   FakeReply::json({{"status", "success"}, {"showKeyboard", false}, {"showKeyboardAtTheEnd", false},
                                    {"hideAnswerFeedBack", false}, {"isInChina", true}}));
        service.on("GET", u"/api/v1/home"_s, [this](const FakeRequest&) {
            Json data = {{"currentCourse", {{"name", "德语"}}},
                         {"subscription", {{"active", true}, {"frozen", false}}},
                         {"studyDate", "2026-12-26"},
                         {"today", {{"newCards", newCards.size()},
                                    {"reviewCards", reviews.size()},
                                    {"learningSeconds", seconds},
                                    {"recommendedCards", {{"min", 4}, {"max", 8}}}}}};
            return FakeReply::json({{"success", true}, {"data", data}});
        });
        service.on("GET", u"/api/v1/study/entry"_s,
                   FakeReply::json({{"status", "success"}, {"numberOfSentenceDictationTasks", 0},
                                    {"dailyDictationTarget", 40}}));
        service.on("POST", u"/api/v1/study/next-task"_s, [this](const FakeRequest&) { return task(); });
        service.on("POST", u"/api/v1/study/save-new-card"_s, [this](const FakeRequest& r) {
            if (!up)
                return FakeReply::closeWithoutReply();
            const Json body = r.json();
            const QString operation = jsonString(body["operationId"]);
            const bool again = operations.contains(operation);
            if (!again) {
                operations << operation;
                newCards << jsonString(body["cardId"]);
            }
            return FakeReply::json({{"status", "success"}, {"alreadySaved", again}});
        });
        service.on("POST", u"/api/v1/study/save-review-card"_s, [this](const FakeRequest& r) {
            if (!up)
                return FakeReply::closeWithoutReply();
            const Json body = r.json();
            const QString operation = body.contains("operationId") ? jsonString(body["operationId"]) : QString();
            if (operation.isEmpty() || !operations.contains(operation)) {
                if (!operation.isEmpty())
                    operations << operation;
                reviews << jsonString(body["cardId"]);
            }
            return FakeReply::json({{"status", "success"}, {"saved", true}});
        });
        service.on("POST", PathMatch::prefix(u"/api/v1/study/finish-new-cards/"_s), [this](const FakeRequest&) {
            if (!up)
                return FakeReply::closeWithoutReply();
            ++batchEnds;
            return FakeReply::json({{"status", "success"}});
        });
        service.on("POST", u"/api/v1/study/new-card-duration"_s, [this](const FakeRequest& r) {
            seconds += int(r.json().value("totalSeconds", 0));
            return FakeReply::json({{"status", "success"}});
        });
    }

    FakeReply task()
    {
        switch (nextTask++) {
        case 0: {
            Json cards = Json::array();
            for (int n = 1; n <= batchSize; ++n)
                cards.push_back(card(batchSize == 3 ? n : 100 + n));
            return FakeReply::json({{"status", "success"},
                                    {"type", "new_flashcards"},
                                    {"task", {{"_id", toStd(kTaskId)}, {"type", "new_flashcards"}}},
                                    {"moduleElementId", toStd(kElement)},
                                    {"flashcardsLearnedCurrentModuleElement", Json::array()},
                                    {"flashcards", cards}});
        }
        case 1:
            return FakeReply::json(
                {{"status", "success"},
                 {"type", "review_flashcard"},
                 {"task", {{"_id", toStd(kReviewTaskId)}, {"type", "review_flashcard"}, {"date", "2026-12-26"}}},
                 {"card", card(4)},
                 {"numberOfCards", 1}});
        default:
            return FakeReply::json({{"status", "completed"}, {"message", "今天的学习任务已完成。"}});
        }
    }
};

// The app on a window of its own: the real pages, router and session over one platform.
struct App {
    ProviderContainer container;
    std::unique_ptr<Router> router;

    App()
    {
        ProviderContainer::setAppContainer(&container);
        container.read(studyQueueProvider);
        router = std::make_unique<Router>(container, appPages(container));
        router->view()->resize(1100, 900);
        router->view()->show();
        router->view()->activateWindow();
    }
    ~App()
    {
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
    }

    template <class T> T* shown() const { return shownIn<T>(router->view()); }
    NewCardPreview* cardScreen() const { return shown<NewCardPreview>(); }
};

// The number of the sample card with this id.
int cardNumber(const std::optional<QString>& id)
{
    for (int n = 1; n <= 200; ++n) {
        if (id == cardId(n))
            return n;
    }
    return 0;
}

// Types the shown card's word into the answer field as keys, Enter to check, then the primary
// button to go on. Notes the card's id in `answered` (the new cards come in an order of their own).
bool answerCard(App& app, QStringList& answered)
{
    NewCardPreview* screen = nullptr;
    if (!QTest::qWaitFor([&] {
            screen = app.cardScreen();
            return screen && screen->currentCard() && !screen->locked()
                   && cardNumber(screen->currentCard()->id()) != 0 && !answered.contains(*screen->currentCard()->id());
        }, 10000)) {
        qWarning() << "no card to answer:" << app.router->location() << bool(screen)
                   << (screen ? screen->locked() : true) << (screen && screen->currentCard() ? *screen->currentCard()->id() : QString());
        return false;
    }
    const int expectedCard = cardNumber(screen->currentCard()->id());
    answered << cardId(expectedCard);
    auto* field = screen->findChild<QLineEdit*>(u"answer"_s);
    if (!field || !field->isEnabled()) {
        qWarning() << "no answer field" << bool(field);
        return false;
    }
    field->setFocus();
    const quint64 generation = screen->cardGeneration();
    QTest::keyClicks(field, wordOf(expectedCard));
    // A person's Enter presses are further apart than the screen's debounce of keyboard submits.
    QTest::qWait(120);
    QTest::keyClick(field, Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return screen->answered() && screen->correct(); }, 5000)) {
        qWarning() << "not checked right:" << field->text() << screen->answered();
        return false;
    }
    auto* primary = screen->findChild<QPushButton*>(u"primary"_s);
    // Going on waits for the result to be stored (and, while the service is away, for its return).
    if (!QTest::qWaitFor([&] { return primary->isEnabled(); }, 15000)) {
        qWarning() << "primary stays disabled";
        return false;
    }
    primary->click();
    const bool moved = QTest::qWaitFor([&] {
        return !app.cardScreen() || app.cardScreen() != screen || screen->cardGeneration() != generation;
    }, 15000);
    if (!moved)
        qWarning() << "did not move on:" << primary->text();
    return moved;
}

// Watches the paint events of a card screen and its children: painted() once any was painted
// with a card after the one of `generation`. The paint pass of a window runs within one event, so
// once this is seen the pass that drew the new card is over.
class CardPaints : public QObject {
public:
    CardPaints(NewCardPreview* screen, quint64 generation) : m_screen(screen), m_generation(generation)
    {
        qApp->installEventFilter(this);
    }
    ~CardPaints() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted && m_screen->cardGeneration() != m_generation) {
            auto* widget = qobject_cast<QWidget*>(watched);
            m_painted = widget && (widget == m_screen || m_screen->isAncestorOf(widget));
        }
        return false;
    }

private:
    NewCardPreview* m_screen;
    quint64 m_generation;
    bool m_painted = false;
};

} // namespace

class StudyRoadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> platform;
    std::unique_ptr<Day> day;

    void startDay()
    {
        resetProcessValues();
        platform = std::make_unique<MemoryPlatform>();
        day = std::make_unique<Day>();
        mutableConfig().baseUrl = day->service.baseUrl();
        mutableConfig().saveQueue.backoff = {50ms, 100ms};
        mutableConfig().saveQueue.flushWait = 5s;
        mutableConfig().flashcardScreen.tick = 20ms;
        mutableConfig().flashcardScreen.probeSpacing = 150ms;
        mutableConfig().flashcardScreen.probeTimeout = 1s;
        ApiClient::resetForTests();
    }

private Q_SLOTS:
    void cleanup()
    {
        resetProcessValues();
        day.reset();
        platform.reset();
    }

    void theDayFromHomeToHome_data()
    {
        QTest::addColumn<bool>("outage");
        QTest::newRow("service up") << false;
        QTest::newRow("service drops out mid-batch") << true;
    }
    void theDayFromHomeToHome()
    {
        QFETCH(bool, outage);
        startDay();
        App app;
        resultOf(app.container.read(authProvider)->login(u"lin@example.com"_s, u"pw"_s, false, false));
        QTRY_VERIFY(app.shown<HomeScreen>());
        QTRY_VERIFY(app.router->view()->findChild<QWidget*>(u"homeDashboard"_s));

        app.router->view()->findChild<QPushButton*>(u"homeStartStudy"_s)->click();
        StudyEntryDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = app.router->view()->findChild<StudyEntryDialog*>()) && !dialog->busy());
        dialog->findChild<QPushButton*>(u"studyEntryStudy"_s)->click();
        QTRY_COMPARE(app.router->location(), routes::study);

        QStringList answered;
        QVERIFY(answerCard(app, answered));
        if (outage) {
            // The service goes away while the second result is saved, and comes back.
            day->up = false;
            day->service.closeAllConnections();
            QTimer::singleShot(1500, [this] { day->up = true; });
        }
        QVERIFY(answerCard(app, answered));
        QVERIFY(answerCard(app, answered));
        // The batch ends, then the review comes.
        QVERIFY(answerCard(app, answered));
        QCOMPARE(answered.last(), cardId(4));
        QTRY_VERIFY_WITH_TIMEOUT(!app.cardScreen(), 10000);
        QTRY_VERIFY(day->nextTask >= 3);

        QCOMPARE(day->newCards, answered.mid(0, 3));
        QCOMPARE(day->reviews, QStringList{cardId(4)});
        QCOMPARE(day->batchEnds, 1);
        QCOMPARE(QSet<QString>(day->operations.begin(), day->operations.end()).size(), day->operations.size());
        for (const FakeRequest& r : day->service.requests("POST", u"/api/v1/study/save-new-card"_s))
            QCOMPARE(jsonString(r.json()["action"]), u"learned"_s);

        // Home again: its refresh shows what the service received.
        app.router->go(routes::home);
        auto* home = app.shown<HomeScreen>();
        QVERIFY(home);
        home->findChild<QPushButton*>(u"homeRefresh"_s)->click();
        QTRY_COMPARE(home->findChild<QLabel*>(u"homeTotal"_s)->text(), u"已学习 4 张卡片"_s);
        QCOMPARE(home->findChild<QLabel*>(u"homeNewCardsValue"_s)->text(), u"3"_s);
        QCOMPARE(home->findChild<QLabel*>(u"homeReviewCardsValue"_s)->text(), u"1"_s);
    }

    // The app goes away with a result stored but not confirmed; the next start sends it, once.
    void aRestartMidBatchLosesAndDoublesNothing()
    {
        startDay();
        auto app = std::make_unique<App>();
        resultOf(app->container.read(authProvider)->login(u"lin@example.com"_s, u"pw"_s, false, false));
        QTRY_VERIFY(app->shown<HomeScreen>());
        app->router->go(routes::study);
        QStringList answered;
        QVERIFY(answerCard(*app, answered));
        QTRY_COMPARE(day->newCards.size(), 1);
        // The second result is stored, and its confirmation never comes.
        FakeResponder held;
        day->service.onDeferred("POST", u"/api/v1/study/save-new-card"_s,
                                [&held](const FakeRequest&, FakeResponder r) { held = r; });
        NewCardPreview* screen = nullptr;
        QTRY_VERIFY((screen = app->cardScreen()) && screen->currentCard() && !screen->locked()
                    && !answered.contains(*screen->currentCard()->id()));
        answered << *screen->currentCard()->id();
        auto* field = screen->findChild<QLineEdit*>(u"answer"_s);
        field->setFocus();
        QTest::keyClicks(field, wordOf(cardNumber(screen->currentCard()->id())));
        QTest::qWait(120);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(screen->correct());
        // "下一题" stores the result, then sends it.
        screen->findChild<QPushButton*>(u"primary"_s)->click();
        QTRY_VERIFY(held.isPending());
        app.reset(); // the app ends here, with nothing flushed

        // The same device starts again: the session comes back and the stored result goes out.
        day->service.on("POST", u"/api/v1/study/save-new-card"_s, [this](const FakeRequest& r) {
            const Json body = r.json();
            const QString operation = jsonString(body["operationId"]);
            const bool again = day->operations.contains(operation);
            if (!again) {
                day->operations << operation;
                day->newCards << jsonString(body["cardId"]);
            }
            return FakeReply::json({{"status", "success"}, {"alreadySaved", again}});
        });
        held.reply(FakeReply::closeWithoutReply());
        ApiClient::resetForTests();
        App again;
        resultOf(again.container.read(authProvider)->initialize());
        QTRY_VERIFY(again.shown<HomeScreen>());
        QTRY_COMPARE(day->newCards, answered);
        QTest::qWait(300);
        QCOMPARE(day->newCards, answered);
        QCOMPARE(QSet<QString>(day->operations.begin(), day->operations.end()).size(), 2);
    }

    // The client's cost of one card: the answer checked, graded and stored, and the next card shown,
    // with the service on loopback. Printed as the median over a batch; bounded loosely so that a
    // busy machine cannot fail it.
    void clientCostPerCard_data()
    {
        QTest::addColumn<bool>("durableStore");
        QTest::newRow("in-memory secure store") << false;
        QTest::newRow("file-backed durable store") << true;
    }
    void clientCostPerCard()
    {
        QFETCH(bool, durableStore);
        // As the program runs: its style, palette, font and style sheet (the font decides which
        // font each character is shaped with, the sheet what each restyle matches).
        AppTheme::apply(*qApp);
        startDay();
        day->batchSize = 40;
        QTemporaryDir storeDir;
        if (durableStore) {
            const QString dir = storeDir.path();
            Platform::registerSecureStore([dir] { return std::make_unique<FileSecureStore>(dir); });
        }
        App app;
        resultOf(app.container.read(authProvider)->login(u"lin@example.com"_s, u"pw"_s, false, false));
        QTRY_VERIFY(app.shown<HomeScreen>());
        app.router->go(routes::study);
        std::vector<double> costs;
        for (int i = 0; i < day->batchSize; ++i) {
            NewCardPreview* screen = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((screen = app.cardScreen()) && screen->currentCard() && !screen->locked(), 10000);
            auto* field = screen->findChild<QLineEdit*>(u"answer"_s);
            auto* primary = screen->findChild<QPushButton*>(u"primary"_s);
            const QString answer = wordOf(cardNumber(screen->currentCard()->id()));
            const quint64 generation = screen->cardGeneration();
            QElapsedTimer timer;
            timer.start();
            field->setText(answer);
            primary->click(); // check
            if (!screen->correct())
                QFAIL("the answer was not taken as right");
            primary->click(); // store, then the next card
            // The next card is shown once the window has drawn it: the window closes when the
            // window's paint pass (the one the platform shows, with what the cards made dirty)
            // has painted the screen after the card changed. No paint is forced here.
            CardPaints paints(screen, generation);
            while (!paints.painted() && timer.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!paints.painted())
                QFAIL("the next card was not painted");
            costs.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (i + 1 < day->batchSize)
                QVERIFY(screen->currentCard());
        }
        std::sort(costs.begin(), costs.end());
        const double median = costs[costs.size() / 2];
        qInfo().noquote() << QStringLiteral("client cost per card (%1): median %2 ms, min %3 ms, max %4 ms")
                                 .arg(durableStore ? u"file-backed store"_s : u"in-memory store"_s)
                                 .arg(median, 0, 'f', 2)
                                 .arg(costs.front(), 0, 'f', 2)
                                 .arg(costs.back(), 0, 'f', 2);
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers' slow-down says nothing about the client's cost. The bound only catches a
        // gross regression: a card costs about 5 ms to 10 ms on a quiet machine, and up to twice
        // that on one busy with other builds.
        if (!durableStore)
            QVERIFY2(median < 50.0, "one card costs the client far more than it should");
#endif
        if (!durableStore)
            QTRY_COMPARE_WITH_TIMEOUT(day->newCards.size(), day->batchSize, 30000);
    }
};

QTEST_MAIN(StudyRoadTest)
#include "tst_study_road.moc"
