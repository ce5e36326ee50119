/*
 * Exercises StudySaveQueue from the first write to the device until the service's confirmation
 * removes the entry. Sending starts on its own after an enqueue, so routes are set up first, and
 * results are then awaited with flush() or polled. A lost connection or a 503 leads to a timed
 * repeat of the same entry, while a rejected or malformed answer stops the queue with a reason
 * until retry(). Tests read the in-memory storage directly to see what would survive a restart.
 * Queues depend on the global active token, the mutable config and the service address, so these
 * must be set before a queue is made.
 */
#include "core/config.h"
#include "core/session.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "features/study/page/services/study_save_queue.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace qv;
using namespace qv::test;

namespace {

const QString kUser = QStringLiteral("user-1");
const QString kToken = QStringLiteral("token-1");
const QString kTask = QStringLiteral("65a1b2c3d4e5f60718293a4b");
const QString kElement = QStringLiteral("65a1b2c3d4e5f60718293a4c");
QString cardId(int n)
{
    // Zero padding to five digits gives 24 characters, the same length as kElement: cardId(1) ends
    // in 00001. Numbers above 99999 would make the id too long.
    return QStringLiteral("65a1b2c3d4e5f607182%1").arg(n, 5, 10, QLatin1Char('0'));
}

Json storedEntries(const MemoryPlatform& platform, const QString& user = kUser)
{
    // The key is computed at the time of the call and depends on the configured service address as
    // well as the user. A missing or empty value reads as an empty array, so callers need not care
    // how an emptied outbox is stored.
    const QString raw = platform.secure->entries.value(StudySaveQueue::storageKey(user));
    return raw.isEmpty() ? Json::array() : parseJson(raw.toUtf8());
}

FakeReply newCardSaved()
{
    // Both fields matter: a success without alreadySaved stops the queue with INVALID_RESPONSE, as
    // stopReasons shows.
    return FakeReply::json({{"status", "success"}, {"alreadySaved", false}});
}

template <class T> T wait(QCoro::Task<T> task)
{
    return resultOf(std::move(task));
}

// Returns the text of an AppError raised while the task runs, or an empty string if it succeeds.
// Other exceptions pass through, and so does anything thrown by the call that creates the task,
// since that happens before this function is entered.
QString errorText(QCoro::Task<QString> task)
{
    try {
        resultOf(std::move(task));
    } catch (const AppError& e) {
        return e.text();
    }
    return {};
}

} // namespace

class StudySaveQueueTest : public QObject, ServiceTestCase {
    Q_OBJECT

    std::shared_ptr<StudySaveQueue> makeQueue(const QString& user = kUser, const QString& token = kToken)
    {
        // The callback holds its own copy of the token and asks the global state on each call, so
        // the queue turns inactive as soon as another token is set. Nothing is loaded yet; that
        // takes start() or flush().
        return StudySaveQueue::create([token] { return isActiveAuthToken(token); }, token, user);
    }

private Q_SLOTS:
    void init()
    {
        startCase();
        // Short steps let several repeats fit into the 1.5 s that flush() may wait.
        mutableConfig().saveQueue.backoff = {20ms, 40ms, 80ms, 160ms, 320ms, 640ms, 1000ms};
        mutableConfig().saveQueue.flushWait = 1500ms;
        mutableConfig().network.receiveTimeout = 2s;
        // Without this the queues from makeQueue() would not count as active, since their callback
        // compares against the global token.
        setActiveAuthToken(kToken);
        setActiveUserId(kUser);
    }

    void cleanup() { endCase(); }

    void storesBeforeSendingAndSendsInOrderWithTheSameIds()
    {
        // The first attempts fail without a reply; the same entries go out again, oldest first.
        int attempts = 0;
        service->on("POST", kSaveNewCardPath, [&](const FakeRequest&) {
            // Requests 1 and 2 lose their connection; from the third on, each is confirmed. The
            // counter is shared by all new cards, so the second card succeeds at its first
            // attempt.
            return ++attempts <= 2 ? FakeReply::closeWithoutReply() : newCardSaved();
        });
        service->on("POST", kSaveReviewCardPath,
                    FakeReply::json({{"status", "success"}, {"saved", true}}));
        auto queue = makeQueue();
        wait(queue->start());
        const QString first = wait(queue->enqueue(cardId(1), kElement, kTask));
        // The first confirmation needs a third attempt, after waits of 20 and 40 ms, so the entry
        // is still unconfirmed here.
        QCOMPARE(storedEntries(*platform).size(), size_t(1)); // on the device before anything was confirmed
        QCOMPARE(first.size(), 48);
        QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{48}\\z")).match(first).hasMatch());
        const QString second = wait(queue->enqueue(cardId(2), kElement, kTask, QStringLiteral("mastered")));
        wait(queue->enqueueReview(QStringLiteral("correct"), cardId(3), QStringLiteral("2026-12-21"), kTask));
        QVERIFY(wait(queue->flush()));
        QCOMPARE(storedEntries(*platform), Json::array());

        QStringList sent;
        for (const FakeRequest& r : service->requests())
            sent << jsonString(r.json()["operationId"]);
        // Two failed attempts and the confirmed one carry the first id. The second card is the
        // fourth request and the review the last, which shows that later entries wait behind the
        // head.
        QCOMPARE(sent.mid(0, 3), QStringList({first, first, first}));
        QCOMPARE(sent.at(3), second);
        const FakeRequest review = *service->lastRequest();
        QCOMPARE(review.path, kSaveReviewCardPath);
        // The path alone tells the service that this is a review.
        QVERIFY(!review.json().contains("kind"));
        QCOMPARE(review.header("Authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(queue->failures(), 0);
    }

    void duplicatesAndConflicts()
    {
        // Without an answer the first entry stays pending. A confirmed one would leave the queue,
        // and the repeated calls below would then meet no duplicate.
        service->on("POST", kSaveNewCardPath, FakeReply::neverAnswer());
        auto queue = makeQueue();
        wait(queue->start());
        const QString id = wait(queue->enqueue(cardId(1), kElement, kTask));
        // The same card, element, task and action return the id already pending and store nothing
        // new.
        QCOMPARE(wait(queue->enqueue(cardId(1), kElement, kTask)), id);
        QCOMPARE(storedEntries(*platform).size(), size_t(1));
        // A pending card cannot take a second, different action; the call fails instead of
        // replacing the first.
        QCOMPARE(errorText(queue->enqueue(cardId(1), kElement, kTask, QStringLiteral("mastered"))),
                 QStringLiteral("该卡片已有待保存的其他操作"));
        // Cutting the id to 23 characters makes it one short and therefore invalid.
        QCOMPARE(errorText(queue->enqueue(cardId(2), kElement.left(23), kTask)), QStringLiteral("卡片参数无效"));
        // Upper-case hex digits are accepted, so this call adds a second stored entry.
        QVERIFY(!errorText(queue->enqueue(cardId(2), kElement.toUpper(), kTask)).size());
        try { // refused at once, before anything is queued
            // The exception comes from the call itself, not from running the returned task, so
            // nothing is awaited here.
            [[maybe_unused]] auto refused = queue->enqueue(cardId(3), kElement, kTask, QStringLiteral("skip"));
            QFAIL("an unknown action was accepted");
        } catch (const ArgumentError& e) {
            QCOMPARE(e.text(), QStringLiteral("学习操作无效"));
        }

        const QString date = QStringLiteral("2026-12-21");
        wait(queue->enqueueReview(QStringLiteral("reorder"), cardId(4), date, kTask));
        wait(queue->enqueueReview(QStringLiteral("reorder"), cardId(4), date, kTask));
        // Three entries: card 1, card 2 and one review of card 4. The refused calls and the two
        // repeats added none.
        QCOMPARE(storedEntries(*platform).size(), size_t(3));
        try {
            // Same card and date as the pending review but another operation, which counts as a
            // conflict and not as a duplicate.
            wait(queue->enqueueReview(QStringLiteral("correct"), cardId(4), date, kTask));
            QFAIL("a conflicting review was queued");
        } catch (const StateError& e) {
            QCOMPARE(e.text(), QStringLiteral("复习操作冲突"));
        }
        // close() waits for a send that is out, and this one gets no answer, so it can last until
        // the 2 s receive timeout.
        wait(queue->close());
    }

    void failedWriteQueuesNothing()
    {
        auto queue = makeQueue();
        wait(queue->start());
        // Set after start() so that only the write made by enqueue() fails.
        platform->secure->failWrites.insert(StudySaveQueue::storageKey(kUser));
        QVERIFY(!errorText(queue->enqueue(cardId(1), kElement, kTask)).isEmpty());
        // The entry must not remain in memory either; otherwise it could be sent although the
        // caller was told that it failed.
        QCOMPARE(queue->pendingCount(), 0);
        wait(queue->close());
    }

    void stopReasons_data()
    {
        // Column names and types have to match the QFETCH lines in stopReasons().
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        const QByteArray newCard = "/api/v1/study/save-new-card";
        // A 200 status is not enough: a missing field, or in the next row the string "true" in
        // place of a boolean, is no confirmation.
        QTest::newRow("success without alreadySaved") << newCard << 200 << QByteArray(R"({"status":"success"})")
                                                       << QStringLiteral("INVALID_RESPONSE");
        QTest::newRow("review saved as a string")
            << QByteArray("/api/v1/study/save-review-card") << 200
            << QByteArray(R"({"status":"success","saved":"true"})") << QStringLiteral("INVALID_RESPONSE");
        // A code in the JSON body becomes the reason. Without a readable one, as in the next two
        // rows, the status number is used as text.
        QTest::newRow("422 with a code") << newCard << 422 << QByteArray(R"({"code":"CARD_GONE","msg":"x"})")
                                         << QStringLiteral("CARD_GONE");
        QTest::newRow("422 without JSON") << newCard << 422 << QByteArray("nope") << QStringLiteral("422");
        QTest::newRow("302") << newCard << 302 << QByteArray() << QStringLiteral("302");
        // For 401 the code in the body is ignored in favour of the fixed reason.
        QTest::newRow("401") << newCard << 401 << QByteArray(R"({"code":"OTHER"})") << QStringLiteral("SESSION_INVALID");
    }

    void stopReasons()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        FakeReply reply = body.startsWith('{') ? FakeReply::raw(status, body, "application/json")
                                               : FakeReply::raw(status, body, "text/plain");
        // The redirect leads back to the same fake service, so a client that followed it would
        // leave a GET in the log, which is checked below.
        if (status == 302)
            reply = FakeReply::redirect(service->url(QStringLiteral("/elsewhere")));
        service->on("POST", QString::fromLatin1(path), reply);
        auto queue = makeQueue();
        wait(queue->start());
        // The entry's type decides which path is called, so the review row must enqueue a review
        // to reach its route.
        if (path.contains("review"))
            wait(queue->enqueueReview(QStringLiteral("correct"), cardId(1), QStringLiteral("2026-12-21"), kTask));
        else
            wait(queue->enqueue(cardId(1), kElement, kTask));
        // Polling is needed because enqueue() returns once the entry is stored, before the reply
        // has been handled.
        QTRY_COMPARE(queue->error().value_or(QString()), reason);
        QCOMPARE(queue->pendingCount(), 1); // the entry stays at the head
        QVERIFY(!wait(queue->flush()));      // a stopped queue answers at once
        QCOMPARE(service->count("GET", QStringLiteral("/elsewhere")), 0);

        // retry sends the same entry with the same id again.
        const QString id = jsonString(storedEntries(*platform)[0]["operationId"]);
        service->clearRoutes();
        service->on("POST", kSaveNewCardPath, newCardSaved());
        service->on("POST", kSaveReviewCardPath,
                    FakeReply::json({{"status", "success"}, {"saved", true}}));
        queue->retry();
        QVERIFY(wait(queue->flush()));
        QCOMPARE(jsonString(service->lastRequest()->json()["operationId"]), id);
    }

    void backoffGrowsAndResetsAfterAConfirmation()
    {
        // The product waits 1, 2, 4, 8, 16, 32 and then 60 s between attempts; here fifty times shorter.
        resetConfig();
        const std::vector<milliseconds> product{1s, 2s, 4s, 8s, 16s, 32s, 60s};
        QVERIFY(config().saveQueue.backoff == product);
        constexpr int kShorter = 50;
        std::vector<milliseconds> shortened;
        for (milliseconds step : product)
            shortened.push_back(step / kShorter);
        // The reset also dropped the fake service's address, so it must be set again before a
        // queue is made.
        mutableConfig().baseUrl = service->baseUrl();
        // Dividing by 50 turns 1 s into 20 ms, 32 s into 640 ms and 60 s into 1200 ms.
        mutableConfig().saveQueue.backoff = shortened;
        mutableConfig().network.receiveTimeout = 2s;

        int attempts = 0;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> attemptTimes;
        service->on("POST", kSaveNewCardPath, [&](const FakeRequest&) {
            attemptTimes << clock.elapsed();
            // Eight refusals cause eight waits, one more than the schedule has steps, so the
            // repeat of the last step is covered too.
            return ++attempts <= 8 ? FakeReply::error(503, QStringLiteral("busy")) : newCardSaved();
        });
        auto queue = makeQueue();
        wait(queue->start());
        QList<int> failureCounts;
        connect(queue.get(), &StudySaveQueue::changed, this, [&] {
            // The signal can arrive several times in one state. Recording only a new count while
            // the retry timer runs gives one item per failure.
            if (queue->hasRetryTimer() && (failureCounts.isEmpty() || failureCounts.last() != queue->failures()))
                failureCounts << queue->failures();
        });
        wait(queue->enqueue(cardId(1), kElement, kTask));
        // The waits add up to 20 + 40 + 80 + 160 + 320 + 640 + 1200 + 1200 = 3660 ms, so the 1500
        // ms limit from init() would be too short here.
        QVERIFY(wait(queue->flush()));
        QCOMPARE(failureCounts, QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(queue->failures(), 0);
        QCOMPARE(attempts, 9);

        // Each wait is its step of the schedule, the last step repeating. (A timer may fire up to
        // 5 % early; a loaded machine makes every step late, never the next step's length.)
        QCOMPARE(attemptTimes.size(), 9);
        for (int i = 0; i + 1 < attemptTimes.size(); ++i) {
            // The index stops at the last step: i = 6 and i = 7 both expect 1200 ms.
            const qint64 expected = shortened[std::min<size_t>(size_t(i), shortened.size() - 1)].count();
            const qint64 waited = attemptTimes[i + 1] - attemptTimes[i];
            // For the 640 ms step the accepted range is 608 ms up to, but not including, 960 ms,
            // which stays below the following 1200 ms.
            QVERIFY2(waited >= expected * 95 / 100 && waited < expected + std::max<qint64>(150, expected / 2),
                     qPrintable(QStringLiteral("wait %1: %2 ms, expected %3 ms").arg(i + 1).arg(waited).arg(expected)));
        }
    }

    void confirmationAfterCloseStillRemovesTheEntry()
    {
        FakeResponder held;
        service->onDeferred("POST", kSaveNewCardPath,
                            [&held](const FakeRequest&, FakeResponder r) { held = r; });
        auto queue = makeQueue();
        wait(queue->start());
        wait(queue->enqueue(cardId(1), kElement, kTask));
        // The request must have arrived before close() is called, or there would be no send to
        // wait for and no responder in held.
        QVERIFY(service->waitForRequest("POST", kSaveNewCardPath));

        // Closed while the send is out: the close waits for it.
        auto closing = queue->close();
        // This runs the event loop for a moment, so a close that did not wait for the send would
        // have finished by now. The queue already reports itself closed while the task is still
        // pending.
        QTest::qWait(30);
        QVERIFY(queue->isClosed());
        QVERIFY(!closing.isReady());
        QCOMPARE(storedEntries(*platform).size(), size_t(1));

        // The service confirms: the entry goes from the device, nothing is sent again.
        held.reply(newCardSaved());
        wait(std::move(closing));
        // If the entry stayed on the device, the next queue for this user would send a save that
        // was already confirmed.
        QCOMPARE(storedEntries(*platform), Json::array());
        QCOMPARE(queue->pendingCount(), 0);
        QCOMPARE(service->count("POST", kSaveNewCardPath), 1);
    }

    void flushGivesUpWhileBackingOffAndRecoveryResumes()
    {
        // The 10 s wait is longer than the test's polling time, so the later send can only come
        // from the recovery call, not from the timer.
        mutableConfig().saveQueue.backoff = {10s};
        mutableConfig().saveQueue.flushWait = 200ms;
        service->on("POST", kSaveNewCardPath, FakeReply::closeWithoutReply());
        auto queue = makeQueue();
        wait(queue->start());
        wait(queue->enqueue(cardId(1), kElement, kTask));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!wait(queue->flush()));
        // The margin of 10 ms allows for a coarse timer firing up to 5 % early.
        QVERIFY(timer.elapsed() >= 190);
        // Giving up ends the caller's wait only; the entry stays scheduled.
        QVERIFY(queue->hasRetryTimer());

        service->clearRoutes();
        service->on("POST", kSaveNewCardPath, newCardSaved());
        // Recovery skips the rest of the 10 s wait and sends at once.
        queue->resumeAfterNetworkRecovery();
        QTRY_COMPARE(queue->pendingCount(), 0);
        QCOMPARE(queue->failures(), 0);
    }

    void resumeDoesNothingOnAStoppedQueue()
    {
        // Unlike a 503, a 400 stops the queue, and a recovered network does not change that
        // answer.
        service->on("POST", kSaveNewCardPath, FakeReply::error(400, QStringLiteral("bad")));
        auto queue = makeQueue();
        wait(queue->start());
        wait(queue->enqueue(cardId(1), kElement, kTask));
        QTRY_VERIFY(queue->error().has_value());
        const int sent = service->requests().size();
        queue->resumeAfterNetworkRecovery();
        // 50 ms is well beyond the first backoff step of 20 ms, leaving time for an unwanted send
        // to show up.
        QTest::qWait(50);
        QCOMPARE(service->requests().size(), sent);
    }

    void unauthorizedEndsTheSessionOnlyForTheCurrentToken()
    {
        QStringList invalidated;
        setOnAuthTokenInvalid([&](QString token) -> QCoro::Task<void> {
            invalidated << token;
            // Clearing the token acts like a sign-out. The queue's callback then no longer
            // matches, which is why isActive() is false below.
            setActiveAuthToken({});
            co_return;
        });
        service->on("POST", kSaveNewCardPath, FakeReply::error(401, QStringLiteral("x")));
        auto queue = makeQueue();
        wait(queue->start());
        wait(queue->enqueue(cardId(1), kElement, kTask));
        // Comparing the whole list also checks that the handler ran once and not again for the
        // same token.
        QTRY_COMPARE(invalidated, QStringList{kToken});
        QCOMPARE(queue->error().value_or(QString()), QStringLiteral("SESSION_INVALID"));
        QVERIFY(!queue->isActive());
    }

    void undecodableOutboxIsKeptAsideAndStudyGoesOn()
    {
        // The first entry is complete; the second has a number as its id and lacks the other
        // fields.
        Json mixed = Json::array({{{"operationId", "a"}, {"taskId", toStd(kTask)}, {"moduleElementId", toStd(kElement)},
                                   {"cardId", toStd(cardId(1))}, {"action", "learned"}},
                                  {{"operationId", 5}}});
        platform->secure->entries.insert(StudySaveQueue::storageKey(kUser), fromStd(mixed.dump()));
        service->on("POST", kSaveNewCardPath, newCardSaved());
        auto queue = makeQueue();
        // No start() comes before this: flush() loads the outbox itself.
        QVERIFY(wait(queue->flush()));
        QCOMPARE(service->count("POST", kSaveNewCardPath), 1);
        QCOMPARE(jsonString(service->lastRequest()->json()["operationId"]), QStringLiteral("a"));
        QStringList quarantined;
        for (auto it = platform->secure->entries.cbegin(); it != platform->secure->entries.cend(); ++it) {
            // The search goes by prefix, so the test does not depend on the rest of the key.
            if (it.key().startsWith(QStringLiteral("study_save_v1_quarantine:")))
                quarantined << it.value();
        }
        // The complete original text is kept, including the entry that could be decoded and sent.
        QCOMPARE(quarantined, QStringList{fromStd(mixed.dump())});

        // Not JSON at all: kept aside as well, and the queue starts empty.
        platform->secure->entries.insert(StudySaveQueue::storageKey(QStringLiteral("u2")), QStringLiteral("{oops"));
        auto other = makeQueue(QStringLiteral("u2"));
        wait(other->start());
        QCOMPARE(other->pendingCount(), 0);
    }

    void usersAndAddressesNeverMix()
    {
        service->on("POST", kSaveNewCardPath, FakeReply::neverAnswer());
        const QUrl firstAddress = service->baseUrl();
        auto queue = makeQueue();
        wait(queue->start());
        wait(queue->enqueue(cardId(1), kElement, kTask));
        // Closing without a confirmation leaves the entry in storage, which the rest of the test
        // relies on.
        wait(queue->close());
        const QString keyA = StudySaveQueue::storageKey(kUser);
        QVERIFY(platform->secure->entries.contains(keyA));

        // Another user at the same address, and the same user at another address, see nothing.
        FakeService other;
        // Both services would now confirm a save, so an entry picked up by the wrong queue would
        // be sent and show up in the checks below.
        other.on("POST", kSaveNewCardPath, newCardSaved());
        service->clearRoutes();
        service->on("POST", kSaveNewCardPath, newCardSaved());
        auto second = makeQueue(QStringLiteral("user-2"));
        QVERIFY(wait(second->flush()));
        // The address has to change before the queue is made, as it is part of what separates one
        // outbox from another.
        mutableConfig().baseUrl = other.baseUrl();
        auto moved = makeQueue();
        QVERIFY(wait(moved->flush()));
        QCOMPARE(other.requests().size(), 0);
        // storedEntries() builds its key from the current address, so the first one must be back
        // before the original entry can be found. It is still there, so neither of the other
        // queues sent or removed it.
        mutableConfig().baseUrl = firstAddress;
        QCOMPARE(storedEntries(*platform).size(), size_t(1));
    }
};

QTEST_MAIN(StudySaveQueueTest)
#include "tst_study_save_queue.moc"
