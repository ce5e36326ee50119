// The source text of a dictation sentence: opened by ticket in the page viewer above the screen,
// with the clip stopped; refused without a valid sentence id; a failed ticket shows a snack bar.
#include "app_pages.h"
#include "core/routes.h"
#include "core/routing/page_registry.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/ui/snack_bar.h"
#include "features/auth/providers/auth_provider.h"
#include "features/study/dictation/controllers/dictation_clip.h"
#include "features/study/page/models/study_task.h"
#include "shared/pages/read_lecture_page.h"
#include "features/study/dictation/screens/sentence_dictation_preview.h"
#include "support/fake_audio_player.h"
#include "support/page_test_environment.h"
#include "support/test_auth.h"

#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// The tests that expect a request register their reply under this path, and the request count is
// taken on it too.
const QString kTicketPath = QStringLiteral("/api/v1/article/sentence-ticket");
// Sixteen characters repeated four times give a ticket of 64. It holds letters as well as digits,
// so the upper-case row below can spoil it without changing its length.
const QString kTicket = QString(QStringLiteral("0123456789abcdef")).repeated(4);

// Builds a task with one complete sentence in which only the id varies. The audio address and the
// range from 2.0 to 3.0 are valid, so the clip starts by itself and the tests can see whether
// opening the source text stops it.
std::shared_ptr<const SentenceDictationTask> taskWithId(const QString& id)
{
    return std::make_shared<SentenceDictationTask>(Json{
        {"status", "success"},
        {"type", "sentence_dictation"},
        {"courseLanguage", "German"},
        {"dailyDictationTarget", 20},
        {"sentencesForDictation",
         Json::array({{{"_id", toStd(id)}, {"sentenceStr", "Guten Tag."}, {"timeStamp", 2.0}, {"endTimeStamp", 3.0},
                       {"audio_oss", "https://audio.test/lesson.mp3"}, {"chineseTranslation", "你好。"}}})}});
}

} // namespace

// Runs the screen as the home page of a real router, with a fake service, fake players and a test
// sign-in. Each test sets sentenceId, signs in, waits until the clip plays and only then clicks
// the button for the source text. The id has to come first because the page factory reads it when
// it builds the screen.
class DictationSourceTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestEnvironment> env;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Router> router;
    // One entry for each player created, so the size tells whether playback was started anew. The
    // controls are shared and can still be asked after the screen has let its player go.
    QList<std::shared_ptr<FakeAudioPlayer::Control>> players;
    QString sentenceId;

    // Looked up on each call and null until the home page exists, which is why the waits test
    // screen() before they use it.
    SentenceDictationPreview* screen() const { return router->view()->findChild<SentenceDictationPreview*>(); }
    QPushButton* originalButton() const { return screen()->findChild<QPushButton*>(QStringLiteral("originalButton")); }

private Q_SLOTS:
    void init()
    {
        resetConfig();
        env = std::make_unique<PageTestEnvironment>();
        players.clear();
        Platform::registerAudioPlayer([this] {
            auto player = std::make_unique<LoadingFakeAudioPlayer>();
            players.append(player->control());
            return player;
        });
        container = std::make_unique<ProviderContainer>();
        // Must be in place before anything reads authProvider: the tests cast what they read from
        // it to TestAuth.
        container->overrideProvider(authProvider, [](Ref& ref) -> std::shared_ptr<AuthNotifier> {
            return std::make_shared<TestAuth>(ref);
        });
        ProviderContainer::setAppContainer(container.get());
        PageRegistry pages = appPages(*container);
        // The lambda captures this, not the id, so it sees the value that a test sets after init()
        // has finished.
        pages.addPage(routes::home, [this] { return std::make_unique<SentenceDictationPreview>(taskWithId(sentenceId), false,
                                                                                               SentenceDictationPreview::Callbacks{}); });
        router = std::make_unique<Router>(*container, std::move(pages));
        router->view()->resize(900, 1100);
        router->view()->show();
    }

    // Takes things down in the reverse order of init(): the router and its pages use the
    // container, and the app-wide pointer is cleared before the container it points to goes.
    void cleanup()
    {
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        container.reset();
        setActiveAuthToken({});
        setActiveUserId({});
        env.reset();
    }

    void opensAboveTheScreenWithTheClipStopped()
    {
        sentenceId = QStringLiteral("6650B1A0C3D4E5F605E00001"); // upper case is accepted
        static_cast<TestAuth*>(container->read(authProvider).get())->signIn(QStringLiteral("tok1"));
        QTRY_VERIFY(screen() && screen()->clip()->playing());
        // Registered before the click, so that the ticket request finds its answer.
        env->service.on("POST", kTicketPath, FakeReply::json({{"ticket", toStd(kTicket)}}));

        originalButton()->click();
        QTRY_VERIFY(router->view()->findChild<ReadLecturePage*>());
        ReadLecturePage* page = router->view()->findChild<ReadLecturePage*>();
        QCOMPARE(env->service.lastRequest("POST", kTicketPath)->json(), Json({{"sentenceId", toStd(sentenceId)}}));
        // The ticket follows the "#". A browser keeps that part of an address to itself and does
        // not send it with the page request.
        QCOMPARE(env->record->last()->loads.first(), env->service.url(QStringLiteral("/api/v1/article/open#") + kTicket));
        QVERIFY(players.first()->released());
        QCOMPARE(originalButton()->text(), QStringLiteral("正在打开原文…"));
        QVERIFY(!originalButton()->isEnabled());
        // The shortcuts wait while the page lies above the screen.
        QTest::keyClick(router->view(), Qt::Key_P, Qt::ControlModifier);
        // The first player is released, so a count still at 1 shows that the shortcut started no
        // other.
        QCOMPARE(players.size(), 1);

        page->findChild<QToolButton*>(QStringLiteral("closePage"))->click();
        QTRY_COMPARE(originalButton()->text(), QStringLiteral("显示原文"));
        QVERIFY(originalButton()->isEnabled());
        // The clip stays stopped until play is pressed.
        QVERIFY(!screen()->clip()->playing());
        QCOMPARE(players.size(), 1);
        screen()->findChild<QPushButton*>(QStringLiteral("playButton"))->click();
        QTRY_VERIFY(screen()->clip()->playing());
    }

    // An empty reply means that no request is expected at all. The status column is read only in
    // rows without a snack bar.
    void refusedOrFailed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("snackBar");
        // One character short of the 24 that the other rows use.
        QTest::newRow("id of 23 characters") << QStringLiteral("6650b1a0c3d4e5f605e0000") << QByteArray()
                                             << QStringLiteral("当前句子缺少有效的原文编号。") << false;
        // Only the letters change, so this ticket has the right length and fails by its case
        // alone.
        QTest::newRow("ticket in upper case") << QStringLiteral("6650b1a0c3d4e5f605e00001")
                                              << (R"({"ticket":")" + kTicket.toUpper().toLatin1() + R"("})") << QString() << true;
        QTest::newRow("no ticket") << QStringLiteral("6650b1a0c3d4e5f605e00001") << QByteArray(R"({"status":"success"})")
                                   << QString() << true;
    }
    void refusedOrFailed()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, reply);
        QFETCH(QString, status);
        QFETCH(bool, snackBar);
        sentenceId = id;
        static_cast<TestAuth*>(container->read(authProvider).get())->signIn(QStringLiteral("tok1"));
        QTRY_VERIFY(screen() && screen()->clip()->playing());
        if (!reply.isEmpty())
            env->service.on("POST", kTicketPath, FakeReply::json(parseJson(reply)));
        originalButton()->click();
        if (snackBar) {
            QTRY_VERIFY(SnackBar::current(screen()));
            QCOMPARE(SnackBar::current(screen())->text(), QStringLiteral("无法打开原文，请稍后重试。"));
            QVERIFY(!screen()->clip()->playing()); // the clip was stopped first
        } else {
            // Checked without waiting: the refusal comes during the click, before any request, and
            // leaves the clip playing.
            QCOMPARE(screen()->status(), status);
            QVERIFY(screen()->clip()->playing());
        }
        QCOMPARE(env->service.count("POST", kTicketPath), reply.isEmpty() ? 0 : 1);
        QVERIFY(!router->view()->findChild<ReadLecturePage*>());
        QTRY_VERIFY(originalButton()->isEnabled());
    }

    // The screen was covered while the ticket was on its way: whatever the reply holds, nothing is
    // shown, not even the failure of a bad ticket.
    void aReplyForACoveredScreenShowsNothing()
    {
        sentenceId = QStringLiteral("6650b1a0c3d4e5f605e00001");
        static_cast<TestAuth*>(container->read(authProvider).get())->signIn(QStringLiteral("tok1"));
        QTRY_VERIFY(screen() && screen()->clip()->playing());
        FakeReply bad = FakeReply::json({{"ticket", "not a ticket"}});
        // Leaves time to cover the screen between the request and its reply.
        bad.delay = 300ms;
        env->service.on("POST", kTicketPath, bad);
        originalButton()->click();
        // The request must have reached the service before the screen is covered, or the test
        // would not meet the case of a reply under way.
        QTRY_COMPARE(env->service.count("POST", kTicketPath), 1);
        router->push(std::make_unique<QWidget>(), screen());
        // The button comes back when the attempt is over. Checking for a missing snack bar any
        // earlier would prove nothing.
        QTRY_VERIFY(originalButton()->isEnabled());
        QTest::qWait(50);
        QVERIFY(!SnackBar::current(screen()));
        QVERIFY(!router->view()->findChild<ReadLecturePage*>());
    }
};

QTEST_MAIN(DictationSourceTextTest)
#include "tst_dictation_source_text.moc"
