/*
 * Runs studyProvider in a provider container against a scripted service and checks both ends: the
 * task or error that comes out, and the requests that went in. Each case starts signed in, because
 * init() logs a user in through the same fake service; the case then scripts its replies, sets
 * preferences or leaves unsent results behind, and calls fetch(). The container, the service and
 * the platform's secure store are shared within a case and set up afresh for the next. Replies
 * must be scripted before the call that triggers the request.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "features/study/page/providers/study_providers.h"
#include "features/study/dictation/services/sentence_dictation_save.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// The token is the one init() looks for after the login, and the user id u1 is the one under which
// pendingDictationResultGoesFirst() stores its entry: change either here and there together.
FakeReply loginReply()
{
    Json body = Json::object();
    body["token"] = "tok-1";
    body["expiresAt"] = "2030-01-01T00:00:00.000Z";
    body["user"] = User(QStringLiteral("u1"), QStringLiteral("a@b.c")).toJson();
    return FakeReply::json(body);
}

// The card type is the one thing that varies. With the preference "typing", a "choice" card must
// be turned into the status review_type_complete, while a "typing" card must pass through as it
// came.
Json reviewTask(const char* cardType)
{
    Json card = {{"_id", "c1"}, {"type", cardType}, {"word", {{"word", "Haus"}}}};
    return {{"status", "success"}, {"type", "review_flashcard"}, {"card", card}};
}

} // namespace

// The container is held by pointer so that cleanup() can end it at a chosen point, ahead of the
// rest of the case.
class NextStudyTaskTest : public QObject, ServiceTestCase {
    Q_OBJECT
    std::unique_ptr<ProviderContainer> container;

    // Waits for the provider's current future. A case that wants a second request in the same
    // container invalidates studyProvider first, as queryParameters() does.
    TaskOutcome<std::shared_ptr<const StudyTask>> fetch()
    {
        return runTask(container->future(studyProvider));
    }

private Q_SLOTS:
    void init()
    {
        startCase();
        // The wait for unsent results is kept far below the retry delay: after one failed save the
        // next try is 10 s away, so a 300 ms wait must end with the result still pending.
        mutableConfig().saveQueue.flushWait = 300ms;
        mutableConfig().saveQueue.backoff = {10s};
        // Scripted before the login below, which takes this reply.
        service->on("POST", kLoginPath, loginReply());
        container = std::make_unique<ProviderContainer>();
        container->read(studyQueueProvider); // the root creates the lifecycle at start-up
        runTask(container->read(authProvider)->login(QStringLiteral("a@b.c"), QStringLiteral("pw"), false, false));
        // Stops here if the login failed, since every case below counts on a signed-in user and
        // would otherwise fail for a misleading reason.
        QCOMPARE(activeAuthToken(), QStringLiteral("tok-1"));
    }

    void cleanup()
    {
        // The container goes before endCase(), because its providers work with the service and
        // platform of the case.
        container.reset();
        endCase();
    }

    // An empty "preferred" means that no preference is set. The kind travels as an int, so the
    // enum needs no registration with the test library.
    void preferredCardType_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("status");
        const QByteArray newCards = R"({"status":"success","type":"new_flashcards","flashcards":[]})";
        QTest::newRow("no preference: the task as it comes")
            << newCards << QString() << int(StudyTaskKind::newFlashcards) << QStringLiteral("success");
        // New cards are no review of the wanted type, so the reply's own "success" must give way
        // to review_type_complete.
        QTest::newRow("preference, new cards come")
            << newCards << QStringLiteral("typing") << int(StudyTaskKind::status) << QStringLiteral("review_type_complete");
        QTest::newRow("preference, review of another type")
            << QByteArray::fromStdString(reviewTask("choice").dump()) << QStringLiteral("typing")
            << int(StudyTaskKind::status) << QStringLiteral("review_type_complete");
        QTest::newRow("preference met")
            << QByteArray::fromStdString(reviewTask("typing").dump()) << QStringLiteral("typing")
            << int(StudyTaskKind::reviewFlashcard) << QStringLiteral("success");
    }

    void preferredCardType()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, preferred);
        QFETCH(int, kind);
        QFETCH(QString, status);
        service->on("POST", kNextTaskPath, FakeReply::raw(200, reply, "application/json"));
        // For the empty row the preference is left unset, not set to an empty string.
        if (!preferred.isEmpty())
            container->read(reviewPreferenceProvider)->cardType = preferred;
        const auto outcome = fetch();
        QVERIFY2(!outcome.error, qPrintable(describeError(outcome.error)));
        QCOMPARE(int((*outcome.value)->kind()), kind);
        // A missing status is compared as an empty string, which no row expects, so it fails.
        QCOMPARE((*outcome.value)->status().value_or(QString()), status);
    }

    void queryParameters()
    {
        service->on("POST", kNextTaskPath, FakeReply::raw(200, R"({"status":"success","type":"x"})", "application/json"));
        QVERIFY(!fetch().error);
        // The whole target is compared with the bare path, so a stray query item would show.
        QCOMPARE(service->lastRequest()->target, kNextTaskPath);
        QCOMPARE(service->lastRequest()->json(), Json::object());

        container->read(skipDictationProvider)->skip();
        container->read(reviewPreferenceProvider)->cardType = QStringLiteral("gender choice");
        // The skip and the preference were changed after the first answer; this makes the next
        // fetch() ask again with them.
        container->invalidate(studyProvider);
        fetch();
        const QUrlQuery query = service->lastRequest()->query;
        QCOMPARE(query.queryItemValue(QStringLiteral("skipSentenceDictation")), QStringLiteral("1"));
        // Full decoding gives back the space of "gender choice". A plus sign in its place would
        // stay a plus and fail. The one preference must arrive under two names, preferred and
        // locked.
        QCOMPARE(query.queryItemValue(QStringLiteral("preferredCardType"), QUrl::FullyDecoded), QStringLiteral("gender choice"));
        QCOMPARE(query.queryItemValue(QStringLiteral("lockedCardType"), QUrl::FullyDecoded), QStringLiteral("gender choice"));
    }

    void leavingStudyForgetsPreferenceAndSkip()
    {
        service->on("POST", kNextTaskPath, FakeReply::raw(200, R"({"status":"success","type":"x"})", "application/json"));
        const auto ignore = std::function<void(const AsyncValue<std::shared_ptr<const StudyTask>>&)>(
            [](const AsyncValue<std::shared_ptr<const StudyTask>>&) {});
        // A plain object stands in for the study page: the listener is bound to its lifetime, so
        // destroying it is leaving the page.
        auto page = std::make_unique<QObject>();
        container->listen(studyProvider, page.get(), ignore);
        container->read(skipDictationProvider)->skip();
        container->read(reviewPreferenceProvider)->cardType = QStringLiteral("typing");
        container->invalidate(studyProvider);
        QTRY_VERIFY(container->peek(studyProvider).hasData());
        QVERIFY(service->lastRequest("POST", kNextTaskPath)->query.hasQueryItem(QStringLiteral("skipSentenceDictation")));
        // Gives the event loop time to drop the skip, were it going to, before it is checked.
        QTest::qWait(20);
        QVERIFY(container->read(skipDictationProvider)->state()); // kept while the page is open

        // Leaving study and coming back asks as at first.
        page.reset();
        // Whatever leaving set off gets a turn of the event loop before the state is read.
        QTest::qWait(20);
        QVERIFY(!container->read(skipDictationProvider)->state());
        QVERIFY(!container->read(reviewPreferenceProvider)->cardType);
        const int asked = service->count("POST", kNextTaskPath);
        page = std::make_unique<QObject>();
        container->listen(studyProvider, page.get(), ignore);
        QTRY_VERIFY(container->peek(studyProvider).hasData());
        // Exactly one more request: the earlier task is not reused, and coming back does not ask
        // twice.
        QCOMPARE(service->count("POST", kNextTaskPath), asked + 1);
        QCOMPARE(service->lastRequest("POST", kNextTaskPath)->target, kNextTaskPath);
    }

    void pendingResultsBlockTheRequest()
    {
        // Every save fails, so the queued result cannot drain while the task request waits for it.
        service->on("POST", kSaveNewCardPath, FakeReply::error(503, QStringLiteral("busy")));
        service->on("POST", kNextTaskPath, FakeReply::raw(200, R"({"status":"success","type":"x"})", "application/json"));
        auto lifecycle = container->read(studyQueueProvider);
        runTask(lifecycle->ready());
        auto queue = lifecycle->queue();
        QVERIFY(queue);
        // One id serves as card, module element and task, as the save is refused whatever it
        // names.
        const QString id = QStringLiteral("65a1b2c3d4e5f60718293a4b");
        resultOf(queue->enqueue(id, id, id));
        const auto outcome = fetch();
        QCOMPARE(studyErrorMessage(outcome.error), QStringLiteral("学习记录尚未同步，请稍后重试。"));
        // The error must come from the wait itself, before the service is asked for a task.
        QCOMPARE(service->count("POST", kNextTaskPath), 0);
    }

    void pendingDictationResultGoesFirst_data()
    {
        QTest::addColumn<int>("status"); // of the dictation save's reply
        QTest::addColumn<bool>("fetched");
        QTest::newRow("confirmed: then the next task") << 200 << true;
        QTest::newRow("refused: no next task") << 400 << false;
        QTest::newRow("service down: no next task") << 503 << false;
    }

    // The result is put straight into the secure store, as if an earlier run had left it there,
    // and the fetch must deal with it first.
    void pendingDictationResultGoesFirst()
    {
        QFETCH(int, status);
        QFETCH(bool, fetched);
        // A short delay keeps the row with 503 quick. As a save may be tried again, the count
        // below is checked as at least one.
        mutableConfig().dictationSave.firstRetryDelay = 5ms;
        const QString finish = kFinishDictationPath;
        Json stored = {{"sentenceId", "s1"}, {"articleId", "a1"}, {"tooEasy", false}, {"addToLearningPlan", true},
                       {"courseId", "c1"}, {"operationId", "0123456789abcdef"}};
        const QString key = SentenceDictationSave::storageKey(QStringLiteral("u1"));
        platform->secure->entries.insert(key, QString::fromStdString(stored.dump()));
        service->on("POST", finish, [status](const FakeRequest& r) {
            if (status != 200)
                return FakeReply::error(status, QStringLiteral("no"));
            // The confirmation returns the operation id that was sent, which ties it to the stored
            // result.
            return FakeReply::json({{"status", "success"}, {"operationId", r.json()["operationId"]}});
        });
        service->on("POST", kNextTaskPath, FakeReply::raw(200, R"({"status":"success","type":"x"})", "application/json"));

        const auto outcome = fetch();
        QCOMPARE(!outcome.error, fetched);
        QVERIFY(service->count("POST", finish) >= 1);
        QCOMPARE(service->count("POST", kNextTaskPath), fetched ? 1 : 0);
        if (fetched) {
            // The result went out and was confirmed before the task was asked for.
            QCOMPARE(service->requests().constLast().path, kNextTaskPath);
            // Last but one, so nothing came between the confirmed save and the task request.
            QCOMPARE(service->requests().at(service->requests().size() - 2).path, finish);
            QVERIFY(!platform->secure->entries.contains(key));
        } else {
            QVERIFY(platform->secure->entries.contains(key)); // kept for the next attempt
        }
    }

    void signedOutGivesNone()
    {
        service->on("POST", kLogoutPath, FakeReply::json(Json{{"success", true}}));
        resultOf(container->read(authProvider)->logout());
        const auto outcome = fetch();
        QVERIFY(!outcome.error);
        // Two levels: the outcome holds a value, and that value is a null task. Signed out is not
        // an error.
        QVERIFY(!*outcome.value);
    }

    // The service's own msg is shown for 403 and 409, with a fixed text if there is none. For 401
    // and 500 the msg is ignored.
    void errorTexts_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("401") << 401 << QByteArray(R"({"msg":"x"})") << QStringLiteral("登录已失效，请重新登录。");
        QTest::newRow("403 with msg") << 403 << QByteArray(R"({"msg":"会员已过期"})") << QStringLiteral("会员已过期");
        QTest::newRow("403 without") << 403 << QByteArray() << QStringLiteral("当前账号无法学习。");
        QTest::newRow("409 with msg") << 409 << QByteArray(R"({"msg":"课程已结束"})") << QStringLiteral("课程已结束");
        QTest::newRow("409 without body") << 409 << QByteArray() << QStringLiteral("未找到课程或学习进度。");
        QTest::newRow("500") << 500 << QByteArray(R"({"msg":"x"})") << QStringLiteral("服务器请求失败，请稍后重试。");
        QTest::newRow("no reply") << 0 << QByteArray() << QStringLiteral("无法连接服务器，请检查网络后重试。");
        // Well-formed JSON with a 200 still counts as unreadable unless status is there and is a
        // string.
        QTest::newRow("status missing") << 200 << QByteArray(R"({"type":"x"})")
                                        << QStringLiteral("学习任务数据解析失败，请稍后重试。");
        QTest::newRow("status a number") << 200 << QByteArray(R"({"status":1})")
                                         << QStringLiteral("学习任务数据解析失败，请稍后重试。");
        // Nested far deeper than any reply: refused before anything walks it.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::newRow("200 nested 100 000 deep") << 200 << QByteArray(R"({"status":"success","task":)" + deep + "}")
                                                 << QStringLiteral("学习任务数据解析失败，请稍后重试。");
        // The same nesting in an error reply must end in the ordinary server error text, not in a
        // parse error.
        QTest::newRow("400 nested 100 000 deep") << 400 << QByteArray(R"({"message":"bad","deep":)" + deep + "}")
                                                 << QStringLiteral("服务器请求失败，请稍后重试。");
    }

    void errorTexts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        // Status 0 is no HTTP status: the connection is closed instead, so the client sees a
        // network failure.
        if (status == 0)
            service->on("POST", kNextTaskPath, FakeReply::closeWithoutReply());
        else
            service->on("POST", kNextTaskPath, FakeReply::raw(status, body, body.isEmpty() ? "" : "application/json"));
        const auto outcome = fetch();
        QVERIFY(outcome.error);
        QCOMPARE(studyErrorMessage(outcome.error), text);
    }

    // The preference makes the card's type matter. A review with no card must be reported as bad
    // data, not be taken for a review of another type and turned into review_type_complete.
    void reviewWithoutCardFailsAsDataError()
    {
        service->on("POST", kNextTaskPath,
                    FakeReply::raw(200, R"({"status":"success","type":"review_flashcard"})", "application/json"));
        container->read(reviewPreferenceProvider)->cardType = QStringLiteral("typing");
        const auto outcome = fetch();
        QCOMPARE(studyErrorMessage(outcome.error), QStringLiteral("学习任务数据解析失败，请稍后重试。"));
    }
};

QTEST_MAIN(NextStudyTaskTest)
#include "tst_next_study_task.moc"
