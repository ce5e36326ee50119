/*
 * Exercises providers that are read, listened to and watched through a ProviderContainer, while
 * namespace-level counters record how often their builders and coroutines run. The derived
 * providers watch a notifier, so a bump travels through loadValue and comes out as the state times
 * ten. The counters are shared by the tests, and init clears them before every run. Results arrive
 * from the event loop, so the tests wait with the QTRY macros or turn the loop with settle before
 * they check. The last two tests cover SharedTask and withTimeout without a container.
 */
#include "core/providers/providers.h"

#include <QtTest>

using namespace qv;

namespace {

int g_builds = 0;

const Provider<std::shared_ptr<int>> counterProvider{[](Ref&) {
    ++g_builds;
    return std::make_shared<int>(42);
}};

class Counter : public StateNotifier<int> {
public:
    Counter()
        : StateNotifier<int>(0)
    {
    }
    void bump() { setState(state() + 1); }
};

const NotifierProvider<Counter> counterNotifier{[](Ref&) { return std::make_shared<Counter>(); }};

int g_loads = 0;
// The counter is taken by value so that the coroutine's frame keeps it alive across the
// suspension. Its state is read after the yield, so a bump made in between would show in the
// result.
QCoro::Task<int> loadValue(std::shared_ptr<Counter> counter)
{
    ++g_loads;
    co_await yieldOnce();
    co_return counter->state() * 10;
}

const FutureProvider<int> derived{[](Ref& ref) { return loadValue(ref.watch(counterNotifier)); }};

int g_autoBuilds = 0;
const AutoDisposeNotifierProvider<Counter> autoCounter{[](Ref&) {
    ++g_autoBuilds;
    return std::make_shared<Counter>();
}};
const FutureProvider<int> derivedFromAuto{[](Ref& ref) { return loadValue(ref.watch(autoCounter)); }};

int g_failures = 0;
// g_failures counts the attempts, the successful one included. Without a program error, attempts 1
// and 2 throw and attempt 3 finds the count at 3 and returns 7.
QCoro::Task<int> flaky(bool programError)
{
    ++g_failures;
    co_await yieldOnce();
    if (programError)
        throw StateError(QStringLiteral("bad state"));
    if (g_failures < 3)
        throw std::runtime_error("network");
    co_return 7;
}
const FutureProvider<int> flakyNetwork{[](Ref&) { return flaky(false); }};
const FutureProvider<int> brokenProgram{[](Ref&) { return flaky(true); }};
const FutureProvider<int> noRetry{[](Ref&) { return flaky(false); }, FutureOptions{.retry = false}};

} // namespace

class ProvidersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so counts left by one row can't
    // leak into the next. The short delays let two retries finish well within the wait of
    // QTRY_VERIFY.
    void init()
    {
        resetConfig();
        mutableConfig().pageData.firstRetryDelay = 5ms;
        mutableConfig().pageData.maxRetryDelay = 20ms;
        g_builds = g_loads = g_failures = g_autoBuilds = 0;
    }

    void plainProviderIsBuiltOncePerContainer()
    {
        ProviderContainer a;
        QCOMPARE(*a.read(counterProvider), 42);
        QCOMPARE(a.read(counterProvider).get(), a.read(counterProvider).get());
        ProviderContainer b;
        QVERIFY(b.read(counterProvider).get() != a.read(counterProvider).get());
        QCOMPARE(g_builds, 2);
    }

    void futureProviderReloadsWhenWatchedNotifierChanges()
    {
        ProviderContainer c;
        QObject owner;
        QList<AsyncValue<int>::Status> seen;
        std::optional<int> last;
        c.listen(derived, &owner, std::function<void(const AsyncValue<int>&)>([&](const AsyncValue<int>& v) {
            seen << v.status();
            if (v.hasData())
                last = *v.value();
        }));
        // The first load must end before the bump: loadValue reads the state late, so an early
        // bump could already turn this first result into 10.
        QTRY_COMPARE(last, std::optional<int>(0));
        c.read(counterNotifier)->bump();
        QTRY_COMPARE(last, std::optional<int>(10));
        // One load came from listening and one from the bump.
        QCOMPARE(g_loads, 2);
        // While reloading the previous value is kept.
        QCOMPARE(seen.count(AsyncValue<int>::Status::loading), 2);
    }

    void futureProviderIsDisposedWithItsLastListener()
    {
        ProviderContainer c;
        {
            // The inner block ends the listener's life while the container lives on, which is what
            // should drop the provider.
            QObject owner;
            c.listen(derived, &owner, std::function<void(const AsyncValue<int>&)>([](const AsyncValue<int>&) {}));
            QTRY_VERIFY(c.peek(derived).hasData());
        }
        QTRY_VERIFY(c.peek(derived).isLoading()); // gone: nothing cached
        // Still 1, so peeking at a dropped provider doesn't start a new load.
        QCOMPARE(g_loads, 1);
    }

    // Leaves the loop a few turns, so that anything due to be dropped is gone.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    void autoDisposeNotifierLivesWhileWatched_data()
    {
        QTest::addColumn<bool>("throughProvider");
        QTest::newRow("listened to") << false;
        QTest::newRow("watched by a provider") << true;
    }

    void autoDisposeNotifierLivesWhileWatched()
    {
        QFETCH(bool, throughProvider);
        ProviderContainer c;
        // Held by pointer so that the test can end the listener halfway, before the container
        // goes.
        auto owner = std::make_unique<QObject>();
        if (throughProvider)
            c.listen(derivedFromAuto, owner.get(), std::function<void(const AsyncValue<int>&)>([](const AsyncValue<int>&) {}));
        else
            c.listen(autoCounter, owner.get(), std::function<void(Counter&)>([](Counter&) {}));
        c.read(autoCounter)->bump();
        settle();
        // Kept while watched, also when the watching provider rebuilds after the change.
        QCOMPARE(c.read(autoCounter)->state(), 1);
        // The bumped state of 1 comes out of loadValue as 10; -1 stands for no value yet.
        if (throughProvider)
            QTRY_COMPARE(c.peek(derivedFromAuto).value().value_or(-1), 10);
        // If the notifier were dropped while its watcher rebuilt, a second build would start at 0
        // and this count would be 2.
        QCOMPARE(g_autoBuilds, 1);

        owner.reset();
        settle();
        QCOMPARE(c.read(autoCounter)->state(), 0); // built again from its initial state
        QCOMPARE(g_autoBuilds, 2);
    }

    void autoDisposeNotifierReadAloneIsDropped()
    {
        ProviderContainer c;
        c.read(autoCounter)->bump();
        QCOMPARE(c.read(autoCounter)->state(), 1); // the same turn of the loop: the same notifier
        // Nobody listens, so the notifier lasts only for the current turn of the loop. Without
        // these turns the next read would still find the bumped one.
        settle();
        QCOMPARE(c.read(autoCounter)->state(), 0);
        QCOMPARE(g_autoBuilds, 2);
    }

    // The first column is an index into the providers array in retryRule, so the order of the two
    // must match.
    void retryRule_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("tries");
        QTest::newRow("request failures are retried") << 0 << true << 3;
        QTest::newRow("program errors are not") << 1 << false << 1;
        QTest::newRow("a provider without retry") << 2 << false << 1;
    }

    void retryRule()
    {
        QFETCH(int, which);
        QFETCH(bool, succeeds);
        QFETCH(int, tries);
        const FutureProvider<int>* providers[] = {&flakyNetwork, &brokenProgram, &noRetry};
        ProviderContainer c;
        bool failed = false;
        std::optional<int> value;
        // The lambda captures nothing and gets references as parameters: its closure is a
        // temporary that is gone once the call returns, while the parameters live in the
        // coroutine's frame until it ends.
        auto task = [](ProviderContainer& c, const FutureProvider<int>& p, bool& failed,
                       std::optional<int>& value) -> QCoro::Task<void> {
            try {
                value = co_await c.future(p);
            } catch (...) {
                failed = true;
            }
        }(c, *providers[which], failed, value);
        QTRY_VERIFY(failed || value);
        // Tests whether there is a value, not what it is.
        QCOMPARE(bool(value), succeeds);
        QCOMPARE(g_failures, tries);
    }

    void sharedTaskGivesEveryWaiterTheSameResult()
    {
        int runs = 0;
        auto make = [](int& runs) -> QCoro::Task<QString> {
            ++runs;
            co_await sleepFor(5ms);
            co_return QStringLiteral("five");
        };
        SharedTask<QString> shared(make(runs));
        QString a, b, late;
        // The handle is passed by value, so each waiter holds its own copy, and all the copies
        // must lead to the one run.
        auto wait = [](SharedTask<QString> s, QString& out) -> QCoro::Task<void> { out = co_await s.get(); };
        auto ta = wait(shared, a);
        auto tb = wait(shared, b);
        QTRY_COMPARE(a, QStringLiteral("five"));
        QTRY_COMPARE(b, QStringLiteral("five"));
        auto tc = wait(shared, late); // after the run ended
        QTRY_COMPARE(late, QStringLiteral("five"));
        QCOMPARE(runs, 1);
    }

    void withTimeoutStopsWaiting()
    {
        // The outer optional is set once withTimeout returns; the inner one is empty when the time
        // ran out. The 200 ms sleep against a 10 ms limit makes that the expected outcome.
        std::optional<std::optional<int>> result;
        bool slowEnded = false;
        auto slow = [](bool& ended) -> QCoro::Task<int> {
            co_await sleepFor(200ms);
            ended = true;
            co_return 1;
        };
        auto run = [](QCoro::Task<int> t, std::optional<std::optional<int>>& out) -> QCoro::Task<void> {
            out = co_await withTimeout(std::move(t), 10ms);
        }(slow(slowEnded), result);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->has_value());
        // The task goes on alone to its end (and is not left suspended when the test ends).
        QTRY_VERIFY(slowEnded);
    }
};

QTEST_MAIN(ProvidersTest)
#include "tst_providers.moc"
