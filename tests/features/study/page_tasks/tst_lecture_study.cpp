// Lecture video study: the video id rules and the completion of the task.
#include "core/config.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/study/page_tasks/models/lecture_video.h"
#include "features/study/page_tasks/screens/lecture_player.h"
#include "features/study/page_tasks/screens/lecture_study_screen.h"
#include "support/page_test_environment.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// Ends in t1, the default task id of lectureTask and screen. The stubs and the request counts
// match only while the two agree.
const QString finishPath = QStringLiteral("/api/v1/study/finish-lecture/t1");

// Builds the task from JSON shaped like a service reply. An empty taskId leaves out the whole
// "task" object, while an empty videoId keeps its key with an empty string, which the screen
// treats as a lecture without video.
std::shared_ptr<const LectureStudyTask> lectureTask(const QString& videoId, const QString& taskId = QStringLiteral("t1"))
{
    Json json = {{"status", "success"}, {"type", "watch_lecture"}, {"doc", {{"lectureBilibili", toStd(videoId)}}}};
    if (!taskId.isEmpty())
        json["task"] = {{"_id", toStd(taskId)}, {"type", "watch_lecture"}};
    return std::make_shared<const LectureStudyTask>(json);
}

} // namespace

// Each test stubs the fake service, shows a LectureStudyScreen and drives it through its named
// buttons. Results are read from three places: the requests the service recorded, the loads and
// opened links the environment recorded, and the done counter raised by the screen's callback.
class LectureStudyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PageTestEnvironment> env;
    // Borrowed from env, like service below, so it may be used only between init and cleanup.
    MemoryPlatform* platform = nullptr;
    std::shared_ptr<WebViewRecord> record;
    FakeService* service = nullptr;
    // A counter and not a flag, so that a task reported as done twice would show as 2.
    int done = 0;

    // The callback captures this test object. The caller owns the screen, which therefore dies
    // when the test function returns, before cleanup drops the environment.
    std::unique_ptr<LectureStudyScreen> screen(const QString& videoId, const QString& taskId = QStringLiteral("t1"))
    {
        auto s = std::make_unique<LectureStudyScreen>(lectureTask(videoId, taskId), [this] { ++done; });
        s->resize(700, 900);
        s->show();
        return s;
    }

    // Gives null when no such button exists. The invalid video test relies on that to prove that
    // openVideo was not built.
    static QPushButton* button(QWidget* s, const char* name) { return s->findChild<QPushButton*>(QLatin1String(name)); }

private Q_SLOTS:
    // Runs before each test and each data row. It signs in as tok1, the session that the dropped
    // reply test later switches away from.
    void init()
    {
        resetConfig();
        env = std::make_unique<PageTestEnvironment>();
        platform = &env->platform;
        record = env->record;
        service = &env->service;
        setActiveAuthToken(QStringLiteral("tok1"));
        done = 0;
    }

    void cleanup()
    {
        setActiveAuthToken({});
        // This is a shared reference, so without the reset the record would outlive its
        // environment until the next init.
        record.reset();
        env.reset();
    }

    // A BV id goes into bvid unchanged. For aid the av prefix is cut off, and for the page address
    // it is put in front of bare digits, so av170001 and 170001 give the same two addresses.
    void videoIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("player");
        QTest::addColumn<QString>("page");
        QTest::newRow("BV") << QStringLiteral("BV1xK4y1a7") << true
                            << QStringLiteral("https://player.bilibili.com/player.html?bvid=BV1xK4y1a7&page=1&high_quality=1&autoplay=0")
                            << QStringLiteral("https://www.bilibili.com/video/BV1xK4y1a7");
        QTest::newRow("av and digits") << QStringLiteral("av170001") << true
                                       << QStringLiteral("https://player.bilibili.com/player.html?aid=170001&page=1&high_quality=1&autoplay=0")
                                       << QStringLiteral("https://www.bilibili.com/video/av170001");
        QTest::newRow("digits") << QStringLiteral("170001") << true
                                << QStringLiteral("https://player.bilibili.com/player.html?aid=170001&page=1&high_quality=1&autoplay=0")
                                << QStringLiteral("https://www.bilibili.com/video/av170001");
        QTest::newRow("BV with a dash") << QStringLiteral("BV1-x") << false << QString() << QString();
        QTest::newRow("av with a letter") << QStringLiteral("av12x") << false << QString() << QString();
        QTest::newRow("BV alone") << QStringLiteral("BV") << false << QString() << QString();
        // In many regular expressions $ also matches before a final line break. This row fails for
        // a check that is anchored that way.
        QTest::newRow("line break after") << QStringLiteral("170001\n") << false << QString() << QString();
    }

    void videoIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QFETCH(QString, player);
        QFETCH(QString, page);
        QCOMPARE(lecture_video::isValidId(id), valid);
        // The addresses are compared for valid ids only; the invalid rows carry empty strings that
        // nothing reads.
        if (valid) {
            QCOMPARE(lecture_video::playerUrl(id).toString(), player);
            QCOMPARE(lecture_video::videoPageUrl(id).toString(), page);
        }
    }

    void validVideoPlaysAndFinishes()
    {
        service->on("POST", finishPath, FakeReply::json({{"status", "success"}}));
        const auto s = screen(QStringLiteral("BV1x"));
        QVERIFY(s->player());
        QCOMPARE(record->last()->loads.first().host(), QStringLiteral("player.bilibili.com"));
        button(s.get(), "openVideo")->click();
        // Comparing the whole list also proves that the click opened exactly one address.
        QCOMPARE(*platform->openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://www.bilibili.com/video/BV1x"))});
        button(s.get(), "finishLecture")->click();
        // Read straight after the click with no event loop between, so the saving state has to be
        // set inside the click handler, before any reply.
        QCOMPARE(button(s.get(), "finishLecture")->text(), QStringLiteral("正在保存…"));
        QVERIFY(!button(s.get(), "finishLecture")->isEnabled());
        button(s.get(), "finishLecture")->click(); // disabled: nothing more is sent
        QTRY_COMPARE(done, 1);
        QCOMPARE(service->count("POST", finishPath), 1);
        QCOMPARE(service->lastRequest("POST", finishPath)->json(), Json::object());
        // Saving stays on after success, which keeps the finished task from being sent again.
        QVERIFY(s->isSaving());
    }

    // An id that is present but malformed is not treated like an absent one: the task does not
    // complete itself, the finish button is off and no web view is created.
    void invalidVideoCannotBeFinished()
    {
        const auto s = screen(QStringLiteral("BV1-x"));
        QVERIFY(!s->player());
        QVERIFY(!button(s.get(), "openVideo"));
        QVERIFY(!button(s.get(), "finishLecture")->isEnabled());
        QCOMPARE(s->findChild<QLabel*>(QStringLiteral("videoMissing"))->text(), QStringLiteral("Bilibili 视频编号无效。"));
        QVERIFY(record->views.empty());
    }

    // A msg is shown when the HTTP status is a failure, as with 409. With 200 the msg "nope" is
    // ignored, and in the 500 row the key is "message", so both fall back to the fixed text.
    void aTaskWithoutVideoFinishesByItself_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("not a success with 200") << 200 << QByteArray(R"({"status":"error","msg":"nope"})")
                                                << QStringLiteral("任务完成记录暂未确认，请重试。");
        QTest::newRow("failed with a msg") << 409 << QByteArray(R"({"msg":"任务已过期"})") << QStringLiteral("任务已过期");
        QTest::newRow("failed without a msg") << 500 << QByteArray(R"({"message":"x"})")
                                              << QStringLiteral("任务完成记录暂未确认，请重试。");
    }

    // Nothing is clicked here: showing the screen with an empty video id is enough to send the
    // request. After a failure the learner gets the usual button back to try again by hand.
    void aTaskWithoutVideoFinishesByItself()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        service->on("POST", finishPath, FakeReply::raw(status, body, "application/json"));
        const auto s = screen(QString());
        QCOMPARE(s->findChild<QLabel*>(QStringLiteral("videoMissing"))->text(), QStringLiteral("没有教学视频，正在完成任务。"));
        QVERIFY(service->waitForRequest("POST", finishPath));
        QTRY_COMPARE(s->errorText(), error);
        QCOMPARE(done, 0);
        QVERIFY(button(s.get(), "finishLecture")->isEnabled());
        QCOMPARE(button(s.get(), "finishLecture")->text(), QStringLiteral("我看完了！"));
    }

    void withoutTaskIdNothingIsSent()
    {
        const auto s = screen(QStringLiteral("BV1x"), QString());
        button(s.get(), "finishLecture")->click();
        // Compared without waiting, since the id is checked before any request is made.
        QCOMPARE(s->errorText(), QStringLiteral("任务编号缺失。"));
        QVERIFY(service->requests().isEmpty());
    }

    void aReplyUnderAnotherSessionIsDropped()
    {
        // The delay leaves time to change the token while the reply is under way. The later wait
        // of 250 ms outlasts these 100 ms, so done is still 0 after the reply has had time to
        // arrive.
        service->on("POST", finishPath, FakeReply::json({{"status", "success"}}).withDelay(100ms));
        const auto s = screen(QStringLiteral("BV1x"));
        button(s.get(), "finishLecture")->click();
        setActiveAuthToken(QStringLiteral("tok2"));
        QVERIFY(service->waitForRequest("POST", finishPath));
        QTest::qWait(250);
        QCOMPARE(done, 0);
    }

    void browserThatOpensNothingSaysSo()
    {
        // Registered before the click, so that the link goes to a launcher that refuses it.
        Platform::registerUrlLauncher([] { return std::make_unique<RefusingUrlLauncher>(); });
        const auto s = screen(QStringLiteral("170001"));
        button(s.get(), "openVideo")->click();
        QTRY_COMPARE(s->errorText(), QStringLiteral("无法打开Bilibili，请重试。"));
    }

    void darkSwitchFlipsTheLook()
    {
        const auto s = screen(QStringLiteral("BV1x"));
        QPushButton* dark = button(s.get(), "darkSwitch");
        // The label names the look a click leads to, not the present one, so it changes together
        // with isDark.
        QCOMPARE(dark->text(), QStringLiteral("深色护眼"));
        dark->click();
        QVERIFY(s->isDark());
        QCOMPARE(dark->text(), QStringLiteral("浅色模式"));
    }
};

// The generated moc source is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_MAIN(LectureStudyTest)
#include "tst_lecture_study.moc"
