/*
 * Drives the saving of dictation results end to end against a fake HTTP service and an in-memory
 * secure store. A save asks the scope route for a course id and an operation version, stores the
 * result under a key derived from the user id, and then posts it until a reply echoes the
 * operation id; the tests watch each stage through the recorded requests and the store's entries.
 * The active user, the token and the config are shared state outside the test object, so init sets
 * them before each test and a test may change them half way. The store must be read while the same
 * user id is meant, since the key depends on it.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/study/dictation/services/sentence_dictation_save.h"
#include "features/study/page/services/study_service.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kScope = QStringLiteral("/api/v1/study/sentence-dictation-operation-scope");

// Builds an article sentence whose top-level keys can be replaced through extra. With
// {"videoId":77,"taskId":5} the null video id becomes 77 and the task id becomes a number, while
// articleId stays "a1".
DictationSentence sentence(const QString& id, Json extra = Json::object())
{
    Json json = {{"_id", toStd(id)}, {"videoId", nullptr}, {"articleId", "a1"}, {"taskId", "t1"}, {"isReview", false}};
    json.update(extra);
    return DictationSentence(json);
}

// Confirms by echoing the operation id.
FakeReply confirm(const FakeRequest& r)
{
    return FakeReply::json({{"status", "success"}, {"operationId", r.json()["operationId"]}});
}

// Runs the task and turns its failure into text: the message of an AppError, or "HTTP n" for a
// RequestError, with n = 0 when there was no status at all. Success gives an empty string, so
// comparing with a non-empty text also proves that the task failed.
QString failureText(QCoro::Task<Json> task)
{
    try {
        resultOf(std::move(task));
    } catch (const AppError& e) {
        return e.text();
    } catch (const RequestError& e) {
        return QStringLiteral("HTTP %1").arg(e.status().value_or(0));
    }
    return {};
}

} // namespace

class SentenceDictationSaveTest : public QObject, ServiceTestCase {
    Q_OBJECT

    std::unique_ptr<HttpClient> client;

    // Gives an empty string when the user has no entry, which the tests use as the sign that
    // nothing is pending.
    QString storedFor(const QString& user) const
    {
        return platform->secure->entries.value(SentenceDictationSave::storageKey(user));
    }

private Q_SLOTS:
    void init()
    {
        startCase();
        // The retry tests go through up to three delays per save, so the first one is cut to 10 ms
        // to keep them quick.
        mutableConfig().dictationSave.firstRetryDelay = 10ms;
        mutableConfig().network.receiveTimeout = 2s;
        HttpClient::Settings settings;
        settings.baseUrl = service->baseUrl();
        client = std::make_unique<HttpClient>(settings);
        setActiveUserId(QStringLiteral("u1"));
        setActiveAuthToken(QStringLiteral("tok1"));
        // The scope reply that a save accepts: version 1 together with a course id. Tests that
        // need another answer register the route again.
        service->on("GET", kScope, FakeReply::json({{"operationVersion", 1}, {"courseId", "c1"}}));
    }

    void cleanup()
    {
        // The client was built after startCase, so it is released in the reverse order, before
        // endCase.
        client.reset();
        endCase();
    }

    void flushWithNothingStoredSendsNothing()
    {
        // The count covers GET requests too: with an empty store, flush must not even ask for the
        // scope.
        resultOf(SentenceDictationSave::flush());
        QCOMPARE(service->requests().size(), 0);
    }

    void resultShape_data()
    {
        // The expected bytes are compared as text, so a row fixes the key order as well as the
        // values. addToLearningPlan is true just in the rows where the sentence is neither too
        // easy nor a review.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("tooEasy");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("article sentence")
            << QByteArray("{}") << false
            << QByteArray(R"({"sentenceId":"s1","articleId":"a1","taskId":"t1","tooEasy":false,"addToLearningPlan":true,"durationMilliseconds":1500})");
        QTest::newRow("video wins over article, numeric task id dropped")
            << QByteArray(R"({"videoId":77,"taskId":5})") << false
            << QByteArray(R"({"sentenceId":"s1","videoId":77,"tooEasy":false,"addToLearningPlan":true,"durationMilliseconds":1500})");
        QTest::newRow("too easy")
            << QByteArray("{}") << true
            << QByteArray(R"({"sentenceId":"s1","articleId":"a1","taskId":"t1","tooEasy":true,"addToLearningPlan":false,"durationMilliseconds":1500})");
        QTest::newRow("review")
            << QByteArray(R"({"isReview":true})") << false
            << QByteArray(R"({"sentenceId":"s1","articleId":"a1","taskId":"t1","tooEasy":false,"addToLearningPlan":false,"durationMilliseconds":1500})");
    }

    void resultShape()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, tooEasy);
        QFETCH(QByteArray, expected);
        const Json result = StudyService::dictationResult(sentence(QStringLiteral("s1"), parseJson(extra)), tooEasy, 1500);
        QCOMPARE(QByteArray::fromStdString(result.dump()), expected); // keys in this order
    }

    void storesFirstThenSendsUntilConfirmed()
    {
        int attempts = 0;
        QString storedDuringSend;
        // Reads the store while the request is being answered, which shows that the entry was
        // written before sending. The first attempt gets a 500 and the second the echo, so a
        // single retry brings attempts to 2.
        service->on("POST", kFinishDictationPath, [&](const FakeRequest& r) {
            storedDuringSend = storedFor(QStringLiteral("u1"));
            return ++attempts == 1 ? FakeReply::error(500, QStringLiteral("oops")) : confirm(r);
        });
        StudyService study(*client);
        const Json reply = resultOf(study.saveDictation(sentence(QStringLiteral("s1")), false, 1200));
        QCOMPARE(attempts, 2);
        QVERIFY(!storedDuringSend.isEmpty());
        // This is the second attempt, the one that was confirmed. Its courseId can only come from
        // the scope reply, because the sentence holds none.
        const Json sent = service->lastRequest(QByteArrayLiteral("POST"), kFinishDictationPath)->json();
        QCOMPARE(sent["courseId"], Json("c1"));
        // The anchors \A and \z demand that the whole id is 32 lowercase hex digits; a $ would
        // also let a trailing newline through.
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{32}\\z")).match(jsonString(sent["operationId"])).hasMatch());
        QCOMPARE(reply["operationId"], sent["operationId"]);
        QVERIFY(storedFor(QStringLiteral("u1")).isEmpty()); // deleted only after the echo
        QCOMPARE(service->lastRequest()->header("Authorization"), QByteArray("Bearer tok1"));
    }

    void unconfirmedResultBlocksAnotherSentenceAndIsResentUnchanged()
    {
        // A success status with a foreign operation id does not count as confirmation, so the
        // entry for s1 stays and s2 is refused while it is pending.
        service->on("POST", kFinishDictationPath, FakeReply::json({{"status", "success"}, {"operationId", "other"}}));
        StudyService study(*client);
        QCOMPARE(failureText(study.saveDictation(sentence(QStringLiteral("s1")), false, 1000)),
                 QStringLiteral("服务器未确认操作编号"));
        const Json stored = parseJson(storedFor(QStringLiteral("u1")).toUtf8());
        QCOMPARE(failureText(study.saveDictation(sentence(QStringLiteral("s2")), false, 1000)),
                 QStringLiteral("存在尚未确认的听写记录，请重新进入教室同步。"));

        // This drops the scope route too. The pending entry is resent as it was stored, so the
        // duration stays 1000 although 99999 is passed now, the operation id stays the same, and
        // the scope count remains 1.
        service->clearRoutes();
        service->on("POST", kFinishDictationPath, confirm);
        resultOf(study.saveDictation(sentence(QStringLiteral("s1")), false, 99999));
        const Json resent = service->lastRequest()->json();
        QCOMPARE(resent["operationId"], stored["operationId"]);
        QCOMPARE(resent["durationMilliseconds"], stored["durationMilliseconds"]);
        QCOMPARE(service->count("GET", kScope), 1);
    }

    void retriesThenGivesUp_data()
    {
        // The attempts column counts the first try as well: three retries make 4. Status 0 ends as
        // "HTTP 0" because failureText finds no status in the error.
        QTest::addColumn<int>("status"); // 0: no reply at all (receive time-out)
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("failure");
        QTest::newRow("network failures: three retries") << 0 << 4 << QStringLiteral("HTTP 0");
        QTest::newRow("429: three retries") << 429 << 4 << QStringLiteral("HTTP 429");
        QTest::newRow("401 at once") << 401 << 1 << QStringLiteral("HTTP 401");
        QTest::newRow("409 at once") << 409 << 1 << QStringLiteral("HTTP 409");
    }

    void retriesThenGivesUp()
    {
        QFETCH(int, status);
        QFETCH(int, attempts);
        QFETCH(QString, failure);
        bool sessionEnded = false;
        // Even a 401 on this route must not end the session from here; the flag shows whether the
        // handler ran.
        setOnAuthTokenInvalid([&](QString) -> QCoro::Task<void> {
            sessionEnded = true;
            co_return;
        });
        // With no reply, each of the four attempts waits for the whole time-out: about 0.6 s in
        // total at 150 ms, against 8 s at the 2 s set by init.
        mutableConfig().network.receiveTimeout = 150ms;
        service->on("POST", kFinishDictationPath,
                    status ? FakeReply::error(status, QStringLiteral("no")) : FakeReply::neverAnswer());
        StudyService study(*client);
        QCOMPARE(failureText(study.saveDictation(sentence(QStringLiteral("s1")), false, 1000)), failure);
        QCOMPARE(service->count("POST", kFinishDictationPath), attempts);
        QVERIFY(!storedFor(QStringLiteral("u1")).isEmpty());
        QVERIFY(!sessionEnded);
        // The handler holds a reference to the local sessionEnded, so it is taken out before that
        // variable goes.
        setOnAuthTokenInvalid({});
    }

    void scopeWithoutVersionStoresNothing()
    {
        // Version 2 is refused before anything is stored or posted, hence the empty entry and the
        // POST count of 0.
        service->on("GET", kScope, FakeReply::json({{"operationVersion", 2}, {"courseId", "c1"}}));
        StudyService study(*client);
        QCOMPARE(failureText(study.saveDictation(sentence(QStringLiteral("s1")), false, 1)),
                 QStringLiteral("服务器尚未支持安全听写保存"));
        QVERIFY(storedFor(QStringLiteral("u1")).isEmpty());
        QCOMPARE(service->count("POST", kFinishDictationPath), 0);
    }

    void sessionChecks()
    {
        // Without a token, run fails before the content of the result matters, so an empty object
        // is enough here.
        setActiveAuthToken({});
        QCOMPARE(failureText(SentenceDictationSave::run(Json::object())), QStringLiteral("登录已失效"));
        setActiveAuthToken(QStringLiteral("tok1"));
        // The token changes while the scope request is on its way: nothing is stored.
        service->on("GET", kScope, [](const FakeRequest&) {
            setActiveAuthToken(QStringLiteral("tok2"));
            return FakeReply::json({{"operationVersion", 1}, {"courseId", "c1"}});
        });
        QCOMPARE(failureText(SentenceDictationSave::run(StudyService::dictationResult(sentence(QStringLiteral("s1")), false, 1))),
                 QStringLiteral("登录会话已变化"));
        QVERIFY(storedFor(QStringLiteral("u1")).isEmpty());
    }

    void usersAndAddressesNeverMix()
    {
        // The dropped connections use up the retries and leave an entry for u1. The failure text
        // is not needed; failureText is called here to absorb the exception.
        service->on("POST", kFinishDictationPath, FakeReply::closeWithoutReply());
        StudyService study(*client);
        failureText(study.saveDictation(sentence(QStringLiteral("s1")), false, 1));
        QVERIFY(!storedFor(QStringLiteral("u1")).isEmpty());
        service->clearRequests();
        setActiveUserId(QStringLiteral("u2"));
        resultOf(SentenceDictationSave::flush());
        // The same user at another base URL must not find the entry either. The first URL is put
        // back before the check, and the request count of 0 then covers both flushes.
        const QUrl first = mutableConfig().baseUrl;
        mutableConfig().baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));
        setActiveUserId(QStringLiteral("u1"));
        resultOf(SentenceDictationSave::flush()); // nothing stored for u1 at this address
        mutableConfig().baseUrl = first;
        QCOMPARE(service->requests().size(), 0);
    }

    void undecodableEntryIsKeptAsideAndSavingGoesOn()
    {
        // This text is a JSON array cut short, so it cannot be parsed. The new save must still
        // succeed, and the raw text must survive unchanged under a quarantine key.
        platform->secure->entries.insert(SentenceDictationSave::storageKey(QStringLiteral("u1")), QStringLiteral("[1,2"));
        service->on("POST", kFinishDictationPath, confirm);
        StudyService study(*client);
        resultOf(study.saveDictation(sentence(QStringLiteral("s1")), false, 1));
        bool kept = false;
        // The quarantine key goes on after its prefix, so the entries are searched instead of
        // looked up by an exact key.
        for (auto it = platform->secure->entries.cbegin(); it != platform->secure->entries.cend(); ++it)
            kept |= it.key().startsWith(QStringLiteral("sentence_dictation_pending_v1_quarantine:")) &&
                it.value() == QStringLiteral("[1,2");
        QVERIFY(kept);
    }
};

QTEST_MAIN(SentenceDictationSaveTest)
#include "tst_sentence_dictation_save.moc"
