// The study outbox under crashes: a child process queues card results against a service that
// answers at random (confirms, fails, answers malformed, hangs, applies and then fails, confirms
// late); the parent kills it with SIGKILL at random moments (while it queues, while a request is in
// flight, right after a confirmation, while idle, at any time) and starts it again, until every
// result is delivered. Then it counts results acknowledged but never applied, results applied under
// two operation ids and first receipts out of order: all must be 0.
//
// Seeded and repeatable. Environment: QV_CRASH_SEED (default 14), QV_CRASH_KILLS (default 30),
// QV_CRASH_RESULTS (default 40), QV_CRASH_STORE ("file", the default, or "keychain" for the system
// keychain; that needs a Secret Service, see scripts/with-keyring). scripts/crash-loop runs long loops.
#include "core/async.h"
#include "core/config.h"
#include "core/platform/platform.h"
#include "core/session.h"
#include "features/study/page/services/study_save_queue.h"
#include "support/fake_service.h"
#include "support/file_secure_store.h"
#include "support/run_task.h"

#ifdef QV_WITH_KEYCHAIN
#include "platform/keychain_secure_store.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <map>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// Parent and child are the same program and share these names: the child stores its outbox under
// this user, and the parent clears the keychain entry by the same key.
const QString kUser = QStringLiteral("crash-user");
const QString kToken = QStringLiteral("crash-token");
const QString kSavePath = QStringLiteral("/api/v1/study/save-new-card");

// Unset or not a number gives the fallback, but 0 is a value: QV_CRASH_KILLS=0 leaves just the
// last, undisturbed run.
int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// Set but empty counts as unset. Any kind other than "keychain" ends up with the file store.
QString storeKind()
{
    const QString kind = qEnvironmentVariable("QV_CRASH_STORE");
    return kind.isEmpty() ? QStringLiteral("file") : kind;
}

// Result n is a card of its own: these ids name it in the request and in the store.
QString cardId(int n)
{
    // An 18-character prefix and six padded digits: result 7 ends in 000007. The fixed width is
    // what lets resultOfCard() cut the number off again.
    return QStringLiteral("65a1b2c3d4e5f60718%1").arg(n, 6, 10, QLatin1Char('0'));
}
// These have the shape of cardId(900000) and cardId(900001), so they stay apart from the cards
// while there are fewer results than that.
const QString kModuleElement = QStringLiteral("65a1b2c3d4e5f60718900000");
const QString kTask = QStringLiteral("65a1b2c3d4e5f60718900001");

// The inverse of cardId(). Building the id again and comparing rejects a foreign prefix that
// happens to end in digits; such an id, or an empty one, gives -1.
int resultOfCard(const QString& id)
{
    bool ok = false;
    const int n = id.right(6).toInt(&ok);
    return ok && id == cardId(n) ? n : -1;
}

void useStore(const QString& where)
{
    // The reset comes before the registration, which it would otherwise undo.
    Platform::reset();
    if (storeKind() == QLatin1String("keychain")) {
#ifdef QV_WITH_KEYCHAIN
        Platform::registerSecureStore([where] { return std::make_unique<KeychainSecureStore>(where); });
#else
        qFatal("this build has no keychain store");
#endif
    } else {
        Platform::registerSecureStore([where] { return std::make_unique<FileSecureStore>(where); });
    }
    setActiveAuthToken(kToken);
    setActiveUserId(kUser);
}

// The child reports to the parent in lines on standard output. The flush matters: output to a pipe
// is buffered, so without it an ACK could die with the process, and the parent would react to each
// step too late.
void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// --- the child ---------------------------------------------------------------------------------

// Queues up to `batch` results that are nowhere yet, waits for the outbox to drain, flushes, ends.
QCoro::Task<void> childWork(QList<int> skip, int results, int batch, quint32 seed)
{
    // Decides nothing but the pauses between results, not which results are queued or in what
    // order.
    QRandomGenerator random(seed);
    // Results that are stored already go out with the outbox; results nowhere are queued anew.
    QSet<int> known(skip.cbegin(), skip.cend());
    // Read before anything is queued. A killed run may have stored a result without its ACK
    // reaching the parent, so the skip list lacks it; queueing it again would give it a second
    // operation id and have it applied twice.
    const std::optional<QString> stored = co_await Platform::secureStore().read(StudySaveQueue::storageKey(kUser));
    if (stored) {
        for (const Json& entry : StudySaveQueue::decodeStored(*stored).entries)
            known.insert(resultOfCard(jsonOptionalString(entry, "cardId").value_or(QString())));
    }
    auto queue = StudySaveQueue::create([] { return true; }, kToken, kUser);
    // A malformed confirmation stops the outbox; the learner retries it.
    QObject::connect(queue.get(), &StudySaveQueue::changed, queue.get(), [q = queue.get()] {
        // The retry runs from a timer bound to the queue, so it happens outside the signal and is
        // dropped if the queue goes first.
        if (q->error())
            QTimer::singleShot(20, q, [q] { q->retry(); });
    });
    co_await queue->start();
    // Ascending order is part of the test: the parent expects first receipts in rising numbers.
    // The batch counts newly queued results, not skipped ones.
    for (int n = 0; n < results && batch > 0; ++n) {
        if (known.contains(n))
            continue;
        --batch;
        // Said before the call, so that the parent can kill while the result is being stored.
        say(QStringLiteral("ENQUEUE %1").arg(n));
        const QString operationId = co_await queue->enqueue(cardId(n), kModuleElement, kTask);
        // From this line on the result is promised: the parent counts it as acknowledged, and it
        // must reach the service whatever happens next.
        say(QStringLiteral("ACK %1 %2").arg(n).arg(operationId));
        // About one time in four it pauses for up to 29 ms, so some results pile up in the outbox
        // and others go out alone.
        if (random.bounded(4) == 0)
            co_await sleepFor(milliseconds(random.bounded(30)));
    }
    while (queue->pendingCount() > 0)
        co_await sleepFor(5ms);
    // Nothing is pending, but flush and close are still ahead, which is the stretch a kill at the
    // idle moment hits.
    say(QStringLiteral("IDLE"));
    const bool flushed = co_await queue->flush();
    co_await queue->close();
    // Nothing here ends the event loop. The process stays until the parent reads this line and
    // kills it.
    say(flushed ? QStringLiteral("DONE") : QStringLiteral("NOT FLUSHED"));
}

// All settings come from the environment, as round() starts the program without arguments.
int runChild()
{
    useStore(qEnvironmentVariable("QV_CRASH_WHERE"));
    const quint32 seed = quint32(envInt("QV_CRASH_CHILD_SEED", 1));
    AppConfig& config = mutableConfig();
    config.baseUrl = QUrl(qEnvironmentVariable("QV_CRASH_BASE"));
    config.network.connectTimeout = 2s;
    config.network.receiveTimeout = 300ms; // a hanging request fails soon
    // Short delays, so that failed saves are tried again several times within a run.
    config.saveQueue.backoff = {10ms, 20ms, 40ms};
    config.saveQueue.flushWait = 60s;
    // Removals stored after each confirmation, a few at a time, or rarely.
    const milliseconds intervals[] = {0ms, 50ms, 1s};
    // Child seed 7 gives 7 % 3 = 1, so 50 ms. With a long interval a confirmed result can still be
    // in the store when the kill comes; the next run sends it again, and its operation id must
    // show it as the same one.
    config.saveQueue.removalWriteInterval = intervals[seed % 3];
    QList<int> skip;
    for (const QString& n : qEnvironmentVariable("QV_CRASH_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts))
        skip << n.toInt();
    const int results = envInt("QV_CRASH_RESULTS", 40);
    // Without a batch size, as in the last run, the child may queue everything that is left.
    QCoro::Task<void> work = childWork(skip, results, envInt("QV_CRASH_BATCH", results), seed);
    fireAndForget(std::move(work), "crash child");
    return QCoreApplication::exec();
}

// --- the parent --------------------------------------------------------------------------------

enum class Answer { confirm, serverError, malformed, hang, applyThenError, lateConfirm };
// The order counts: the test draws a number below 5 and casts it, so the five kill moments come
// first and none, last, is not drawn.
enum class Moment { duringEnqueue, inFlight, afterConfirmation, idle, anyTime, none };

// The names are also the keys under which kills are counted and reported.
const char* momentName(Moment m)
{
    switch (m) {
    case Moment::duringEnqueue: return "queueing";
    case Moment::inFlight: return "in flight";
    case Moment::afterConfirmation: return "after a confirmation";
    case Moment::idle: return "idle";
    case Moment::anyTime: return "any time";
    case Moment::none: return "none";
    }
    return "?";
}

// What the service saw: operations applied, the result of each, and first receipts in order.
struct Ledger {
    // Keyed by operation, not by result: two ids leading to the same result are how a double
    // application shows.
    std::map<QString, int> applied;      // operation id -> result
    QList<int> firstReceipts;            // results, in the order their operation ids first came
    // Lets a repeated send of the same operation pass without a second entry in firstReceipts.
    QSet<QString> received;
    QSet<int> acknowledged;              // results whose enqueue returned in the child
};

// The parent's side of the loop. The service and the ledger live through all runs while children
// come and go, so what one child promised can be checked against what a later one delivered. As a
// QObject it is the context of delayed kills, which are dropped with it.
class CrashLoop : public QObject {
public:
    CrashLoop(quint32 seed, QString where)
        : m_random(seed)
        , m_where(std::move(where))
    {
        // The handler gets a responder instead of returning a reply, so that an answer can be held
        // back while the child is killed.
        m_service.onDeferred("POST", kSavePath, [this](const FakeRequest& request, FakeResponder responder) {
            receive(request, responder);
        });
    }

    Ledger ledger;
    QMap<QString, int> kills;
    int rounds = 0;

    // One run of the child, killed at `moment` (Moment::none: runs until it is done).
    bool round(Moment moment, quint32 childSeed)
    {
        ++rounds;
        m_moment = moment;
        m_killed = false;
        m_done = false;
        // In the last run every request is confirmed; otherwise the outbox might not drain.
        m_answerAtRandom = moment != Moment::none;
        QProcess child;
        m_child = &child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_CRASH_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QV_CRASH_WHERE"), m_where);
        env.insert(QStringLiteral("QV_CRASH_BASE"), m_service.baseUrl().toString());
        env.insert(QStringLiteral("QV_CRASH_CHILD_SEED"), QString::number(childSeed));
        // A few results per run, so that the kills spread over the whole work; the last run takes the rest.
        if (moment != Moment::none)
            env.insert(QStringLiteral("QV_CRASH_BATCH"), QString::number(1 + m_random.bounded(3)));
        // Applied results are listed too, because a child can die after the service applied one
        // and before its ACK was read. An acknowledged result is never queued anew: if the store
        // lost it, it stays missing and is counted.
        QStringList skip;
        for (const auto& [operation, result] : ledger.applied)
            skip << QString::number(result);
        for (int n : std::as_const(ledger.acknowledged))
            skip << QString::number(n);
        env.insert(QStringLiteral("QV_CRASH_SKIP"), skip.join(QLatin1Char(',')));
        child.setProcessEnvironment(env);
        // Errors go to the parent's own error channel, leaving standard output to the report
        // lines.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [this, &child] {
            while (child.canReadLine())
                line(QString::fromUtf8(child.readLine()).trimmed());
        });
        QTimer anyTime;
        anyTime.setSingleShot(true);
        QObject::connect(&anyTime, &QTimer::timeout, &loop, [this] { kill(0, Moment::anyTime); });
        QElapsedTimer runTimer;
        runTimer.start();
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForStarted())
            return false;
        // Up to 399 ms after the start, so the kill may come before the child has read its store
        // or well into its work.
        if (moment == Moment::anyTime)
            anyTime.start(int(m_random.bounded(400)));
        // A stuck child is ended here without being counted as a kill, so such a run does not help
        // to reach the wanted number.
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&child] { ::kill(pid_t(child.processId()), SIGKILL); });
        limit.start(moment == Moment::none ? 120000 : 30000);
        loop.exec();
        child.waitForFinished(5000);
        // Lines written just before the end may still be unread, and an ACK among them counts like
        // any other. A line cut off by the kill has no line break and is left out.
        while (child.canReadLine())
            line(QString::fromUtf8(child.readLine()).trimmed());
        // The process object ends with this function; the null makes later calls of kill() return
        // at once.
        m_child = nullptr;
        if (m_killed)
            kills[QString::fromLatin1(momentName(m_killedAt))] += 1;
        if (qEnvironmentVariableIsSet("QV_CRASH_VERBOSE"))
            qInfo().noquote() << QStringLiteral("run %1: asked %2, %3 after %4 ms; %5 applied")
                                     .arg(rounds)
                                     .arg(QLatin1String(momentName(moment)))
                                     .arg(m_killed ? QStringLiteral("killed %1").arg(QLatin1String(momentName(m_killedAt)))
                                                   : QStringLiteral("ended"))
                                     .arg(runTimer.elapsed())
                                     .arg(ledger.applied.size());
        // Requests of the killed child that still wait for a reply are dropped.
        for (const FakeResponder& responder : std::as_const(m_open))
            responder.reply(FakeReply::closeWithoutReply());
        m_open.clear();
        // The last run must have reported DONE. For the others, dying is the expected end.
        return moment == Moment::none ? m_done : true;
    }

private:
    void kill(int afterMs, Moment at)
    {
        // The first kill of a run wins, and the moment it names is the one counted, even if
        // round() asked for another.
        if (m_killed || !m_child)
            return;
        m_killed = true;
        m_killedAt = at;
        const qint64 pid = m_child->processId();
        auto doKill = [pid] { ::kill(pid_t(pid), SIGKILL); };
        if (afterMs <= 0)
            doKill();
        else
            QTimer::singleShot(afterMs, this, doKill);
    }

    void line(const QString& text)
    {
        if (qEnvironmentVariableIsSet("QV_CRASH_VERBOSE") && m_moment == Moment::none)
            qInfo().noquote() << "child:" << text;
        const QStringList words = text.split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("ACK"))
            ledger.acknowledged.insert(words.value(1).toInt());
        else if (words.value(0) == QLatin1String("DONE"))
            m_done = true;
        // One announced result in three triggers a kill 0 to 2 ms later, which spreads the kills
        // over the steps of storing it.
        if (m_moment == Moment::duringEnqueue && words.value(0) == QLatin1String("ENQUEUE") && m_random.bounded(3) == 0)
            kill(int(m_random.bounded(3)), Moment::duringEnqueue);
        // Up to 19 ms after IDLE, so that the kill can fall before, during or after the final
        // flush.
        if (m_moment == Moment::idle && (words.value(0) == QLatin1String("IDLE")))
            kill(int(m_random.bounded(20)), Moment::idle);
        // A child that finished before its moment came is ended all the same, idle; the last one
        // is ended once it is done.
        if (words.value(0) == QLatin1String("DONE") || words.value(0) == QLatin1String("NOT")) {
            if (m_moment != Moment::none)
                kill(0, Moment::idle);
            else if (m_child)
                ::kill(pid_t(m_child->processId()), SIGKILL);
        }
    }

    // Behaves as a service that knows its operation ids: the same id sent again changes nothing.
    void apply(const QString& operationId, int result)
    {
        if (!ledger.applied.count(operationId))
            ledger.applied[operationId] = result;
    }

    void receive(const FakeRequest& request, FakeResponder responder)
    {
        const Json body = request.json();
        const QString operationId = jsonOptionalString(body, "operationId").value_or(QString());
        const int result = resultOfCard(jsonOptionalString(body, "cardId").value_or(QString()));
        // Recorded before the answer is chosen, so an operation counts as received even if it is
        // refused or never answered.
        if (!ledger.received.contains(operationId)) {
            ledger.received.insert(operationId);
            ledger.firstReceipts << result;
        }
        // Taken before apply() runs below; after it, even a first confirmation would claim to be a
        // repeat.
        const bool again = ledger.applied.count(operationId) > 0;
        const FakeReply confirmation = FakeReply::json({{"status", "success"}, {"alreadySaved", again}});
        // The cast relies on Answer having six values numbered from 0.
        const Answer answer = m_answerAtRandom ? Answer(m_random.bounded(6)) : Answer::confirm;
        // 50 to 249 ms, which stays under the child's receive timeout of 300 ms: late, but meant
        // to arrive.
        const int delay = answer == Answer::lateConfirm ? 50 + int(m_random.bounded(200)) : 0;
        // One request in three is held open with nothing applied, and the child dies waiting. The
        // result must come again from the store in a later run.
        if (m_moment == Moment::inFlight && m_random.bounded(3) == 0) {
            m_open << responder;
            kill(0, Moment::inFlight);
            return;
        }
        switch (answer) {
        case Answer::confirm:
            apply(operationId, result);
            responder.reply(confirmation);
            break;
        case Answer::serverError:
            responder.reply(FakeReply::error(500, QStringLiteral("busy")));
            break;
        // A 200 whose body is no confirmation: the result must stay in the outbox and be sent
        // again, as nothing was applied.
        case Answer::malformed:
            responder.reply(FakeReply::raw(200, "<html>ok</html>", "text/html"));
            break;
        // The responder is kept until the run ends, so the child hears nothing and runs into its
        // timeout.
        case Answer::hang:
            m_open << responder;
            break;
        // The child is told of a failure although the result is in. Its next try must carry the
        // same operation id, or the result ends up applied under two.
        case Answer::applyThenError:
            apply(operationId, result);
            responder.reply(FakeReply::error(500, QStringLiteral("lost")));
            break;
        case Answer::lateConfirm:
            // Applied at once while the answer is still on its way, so a kill in between leaves a
            // result that is done but unconfirmed.
            apply(operationId, result);
            responder.reply(confirmation.withDelay(milliseconds(delay)));
            break;
        }
        // The delay of the answer is added, so the kill follows the confirmation: an answer due
        // after 120 ms gives a kill at 120 to 122 ms.
        if (m_moment == Moment::afterConfirmation && (answer == Answer::confirm || answer == Answer::lateConfirm)
            && m_random.bounded(2) == 0)
            kill(delay + int(m_random.bounded(3)), Moment::afterConfirmation);
    }

    // Declared first, so it is destroyed last, after the responders in m_open.
    FakeService m_service;
    QRandomGenerator m_random;
    QString m_where;
    // Points to the process inside round() and is null between runs.
    QProcess* m_child = nullptr;
    Moment m_moment = Moment::none;
    Moment m_killedAt = Moment::none;
    bool m_killed = false;
    bool m_done = false;
    bool m_answerAtRandom = true;
    QList<FakeResponder> m_open;
};

} // namespace

class SaveQueueCrashTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyResultOnceAndInOrderAcrossKills()
    {
        const quint32 seed = quint32(envInt("QV_CRASH_SEED", 14));
        const int killsWanted = envInt("QV_CRASH_KILLS", 30);
        const int results = envInt("QV_CRASH_RESULTS", 40);
        // Children inherit the environment, so this hands them the same number of results, the
        // default included.
        qputenv("QV_CRASH_RESULTS", QByteArray::number(results));
        QTemporaryDir storeDir;
        QString where = storeDir.path();
        if (storeKind() == QLatin1String("keychain")) {
#ifndef QV_WITH_KEYCHAIN
            QSKIP("this build has no keychain store");
#endif
            // A keychain service of this run alone, emptied at the end.
            where = QStringLiteral("QuillavernCrashLoop-%1").arg(QCoreApplication::applicationPid());
        }

        CrashLoop loop(seed, where);
        // A generator of its own: how often the loop draws depends on the requests that arrive,
        // while this one gives the same moments and child seeds for the same seed.
        QRandomGenerator moments(seed ^ 0x9e3779b9u);
        int killed = 0;
        // Not every run ends in a counted kill, so up to four times as many are tried: 120 for the
        // default 30.
        for (int attempt = 0; killed < killsWanted && attempt < killsWanted * 4; ++attempt) {
            const Moment moment = Moment(moments.bounded(5));
            QVERIFY(loop.round(moment, moments.generate()));
            killed = 0;
            for (int n : std::as_const(loop.kills))
                killed += n;
        }
        // The last run kills nothing and the service confirms: everything left drains.
        QVERIFY2(loop.round(Moment::none, moments.generate()), "the last run did not drain the outbox");

        const Ledger& ledger = loop.ledger;
        // The ledger turned round, from result to its operation ids: a→3, b→3, c→4 becomes
        // 3:{a,b}, 4:{c}, which is one result applied twice.
        QMap<int, QSet<QString>> operationsOf;
        for (const auto& [operation, result] : ledger.applied)
            operationsOf[result].insert(operation);
        int acknowledgedNotApplied = 0;
        for (int n : ledger.acknowledged)
            acknowledgedNotApplied += !operationsOf.contains(n);
        int appliedTwice = 0;
        for (const QSet<QString>& operations : std::as_const(operationsOf))
            appliedTwice += operations.size() > 1;
        // Counts each step down between neighbours: receipts 0, 1, 3, 2, 4 give 1.
        int outOfOrder = 0;
        for (qsizetype i = 1; i < ledger.firstReceipts.size(); ++i)
            outOfOrder += ledger.firstReceipts.at(i) < ledger.firstReceipts.at(i - 1);
        QStringList moments_;
        for (auto it = loop.kills.cbegin(); it != loop.kills.cend(); ++it)
            moments_ << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        // Printed before the checks, so the numbers are there when one of them fails.
        qInfo().noquote() << QStringLiteral("crash loop (%1 store, seed %2): %3 runs, %4 kills (%5); %6 results applied; "
                                            "acknowledged but never applied %7, applied under two operation ids %8, "
                                            "first receipts out of order %9")
                                 .arg(storeKind())
                                 .arg(seed)
                                 .arg(loop.rounds)
                                 .arg(killed)
                                 .arg(moments_.join(QStringLiteral(", ")))
                                 .arg(operationsOf.size())
                                 .arg(acknowledgedNotApplied)
                                 .arg(appliedTwice)
                                 .arg(outOfOrder);
        // Also ahead of the checks, because a failed one returns and would leave the entry in the
        // keychain. The parent has registered no store until now, hence useStore().
        if (storeKind() == QLatin1String("keychain")) {
            useStore(where);
            resultOf(Platform::secureStore().remove(StudySaveQueue::storageKey(kUser)));
        }
        // Too few kills would make the zeros below prove little, so that fails as well.
        QVERIFY(killed >= killsWanted);
        QCOMPARE(acknowledgedNotApplied, 0);
        QCOMPARE(appliedTwice, 0);
        QCOMPARE(outOfOrder, 0);
        QCOMPARE(operationsOf.size(), results); // and nothing was lost
    }
};

// Written by hand because the executable plays both parts: round() starts it again with
// QV_CRASH_CHILD set, and it then works as the child instead of running the test.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("QV_CRASH_CHILD"))
        return runChild();
    SaveQueueCrashTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_save_queue_crash.moc"
