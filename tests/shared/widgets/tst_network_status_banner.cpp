#include "core/config.h"
#include "shared/widgets/network_status_banner.h"
#include "support/fake_service.h"
#include "support/test_ground.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

const QString kProbePath = kMePath;

// A service whose answer to the probe the test switches, recording when each probe arrived;
// and a banner around a page, with its intervals shortened.
struct Fixture {
    FakeService service;
    FakeReply answer = FakeReply::json(Json{{"success", true}});
    QElapsedTimer clock;
    QList<qint64> probeTimes;
    std::unique_ptr<NetworkStatusBanner> banner;
    std::unique_ptr<QSignalSpy> recovered;

    explicit Fixture(std::chrono::milliseconds spacing = 300ms, std::chrono::milliseconds cutOff = 250ms)
    {
        auto& limits = mutableConfig().reachability;
        limits.tick = 20ms;
        limits.probeSpacing = spacing;
        limits.probeTimeout = cutOff;
        limits.stripAfter = 600ms;
        limits.buttonAfter = 1200ms;
        mutableConfig().baseUrl = service.baseUrl();
        clock.start();
        service.on("GET", kProbePath, [this](const FakeRequest&) {
            probeTimes.append(clock.elapsed());
            return answer;
        });
    }

    ~Fixture()
    {
        banner.reset();
        resetConfig();
    }

    void start()
    {
        banner = std::make_unique<NetworkStatusBanner>(new QLabel(QStringLiteral("page")));
        recovered = std::make_unique<QSignalSpy>(banner.get(), &NetworkStatusBanner::onRecovered);
        banner->resize(400, 300);
        banner->show();
    }

    QWidget* strip() const { return banner->findChild<QWidget*>(QStringLiteral("networkStatusStrip")); }
    QPushButton* reconnect() const { return banner->findChild<QPushButton*>(QStringLiteral("networkReconnect")); }
    bool stripShown() const { return strip()->isVisible(); }
    bool buttonShown() const { return reconnect()->isVisible(); }

    // The clock time at which `condition` first holds, polled every few milliseconds; -1 if never.
    template <class F> qint64 timeWhen(F condition, int timeoutMs = 3000)
    {
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < timeoutMs) {
            if (condition())
                return clock.elapsed();
            QTest::qWait(5);
        }
        return -1;
    }

    bool waitForProbes(int n, int timeoutMs = 3000)
    {
        return QTest::qWaitFor([&] { return probeTimes.size() >= n; }, timeoutMs);
    }
};

} // namespace

Q_DECLARE_METATYPE(qv::test::FakeReply)

class NetworkStatusBannerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetProcessValues(); }

    void replyStatuses_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("200") << FakeReply::json(Json{{"success", true}}) << true;
        QTest::newRow("401") << FakeReply::sessionInvalid() << true;
        QTest::newRow("404") << FakeReply::error(404, QStringLiteral("x")) << true;
        QTest::newRow("499") << FakeReply::error(499, QStringLiteral("x")) << true;
        QTest::newRow("redirect, not followed") << FakeReply::redirect(QUrl(QStringLiteral("http://127.0.0.1:1/"))) << true;
        QTest::newRow("408") << FakeReply::error(408, QStringLiteral("x")) << false;
        QTest::newRow("500") << FakeReply::error(500, QStringLiteral("x")) << false;
        QTest::newRow("503") << FakeReply::error(503, QStringLiteral("x")) << false;
        QTest::newRow("slower than the cut-off") << FakeReply::json(Json{{"success", true}}).withDelay(600ms) << false;
        QTest::newRow("connection closed") << FakeReply::closeWithoutReply() << false;
    }

    // Which replies count as reachable: only those keep the strip away.
    void replyStatuses()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, reachable);
        Fixture f;
        f.answer = reply;
        f.start();
        QTest::qWait(850);
        QCOMPARE(f.stripShown(), !reachable);
        QVERIFY(f.probeTimes.size() >= 2);
        for (const auto& request : f.service.requests())
            QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(f.recovered->count(), 0);
    }

    // Probes start at most once per spacing, the strip follows the first failed probe after the
    // strip delay and the button after the button delay.
    void outageTiming()
    {
        Fixture f;
        f.answer = FakeReply::error(503, QStringLiteral("down"));
        f.start();
        QVERIFY(f.waitForProbes(1));
        const qint64 firstProbe = f.probeTimes[0];
        QVERIFY(!f.stripShown());

        const qint64 stripAt = f.timeWhen([&] { return f.stripShown(); });
        QVERIFY(stripAt >= 0);
        QVERIFY2(stripAt - firstProbe >= 580, qPrintable(QString::number(stripAt - firstProbe)));
        QVERIFY2(stripAt - firstProbe < 1100, qPrintable(QString::number(stripAt - firstProbe)));
        QVERIFY(!f.buttonShown());

        const qint64 buttonAt = f.timeWhen([&] { return f.buttonShown(); });
        QVERIFY(buttonAt >= 0);
        QVERIFY2(buttonAt - firstProbe >= 1180, qPrintable(QString::number(buttonAt - firstProbe)));
        QVERIFY2(buttonAt - firstProbe < 1700, qPrintable(QString::number(buttonAt - firstProbe)));
        QVERIFY(f.stripShown());

        QVERIFY(f.probeTimes.size() >= 4);
        for (int i = 1; i < f.probeTimes.size(); ++i)
            QVERIFY2(f.probeTimes[i] - f.probeTimes[i - 1] >= 250,
                     qPrintable(QStringLiteral("probes %1 ms apart").arg(f.probeTimes[i] - f.probeTimes[i - 1])));
        QCOMPARE(f.recovered->count(), 0);
    }

    // A probe that gets no answer is cut off, and the next one starts after the spacing.
    void probeCutOff()
    {
        Fixture f;
        QList<std::pair<qint64, FakeResponder>> held;
        f.service.onDeferred("GET", kProbePath, [&](const FakeRequest&, FakeResponder responder) {
            held.append({f.clock.elapsed(), responder});
        });
        f.start();
        QVERIFY(QTest::qWaitFor([&] { return held.size() >= 3; }, 3000));
        // The connection of each cut-off probe is closed by the client.
        QVERIFY(QTest::qWaitFor([&] { return !held[0].second.isPending() && !held[1].second.isPending(); }, 1000));
        QVERIFY(held[1].first - held[0].first >= 250);
        QVERIFY(held[1].first - held[0].first < 700);
        QVERIFY(f.timeWhen([&] { return f.stripShown(); }) >= 0);
    }

    // The end of an outage emits the recovery once, also when it was too short for the strip;
    // a first reachable probe after the start does not.
    void recovery_data()
    {
        QTest::addColumn<int>("outageMs");
        QTest::newRow("outage shorter than the strip delay") << 300;
        QTest::newRow("outage with the strip") << 850;
    }

    void recovery()
    {
        QFETCH(int, outageMs);
        Fixture f;
        f.start();
        QVERIFY(f.waitForProbes(2));
        QCOMPARE(f.recovered->count(), 0);

        f.answer = FakeReply::closeWithoutReply();
        const int before = f.probeTimes.size();
        QVERIFY(f.waitForProbes(before + 1));
        QTest::qWait(outageMs);
        QCOMPARE(f.stripShown(), outageMs >= 600);
        f.answer = FakeReply::json(Json{{"success", true}});
        QVERIFY(QTest::qWaitFor([&] { return f.recovered->count() == 1; }, 2000));
        QVERIFY(!f.stripShown());
        const int after = f.probeTimes.size();
        QVERIFY(f.waitForProbes(after + 2));
        QCOMPARE(f.recovered->count(), 1);
    }

    // The button probes at once (long before the spacing allows another probe) and does nothing
    // while a probe is in flight.
    void reconnectButton()
    {
        Fixture f(5s, 2s);
        QList<FakeResponder> held;
        f.answer = FakeReply::error(503, QStringLiteral("down"));
        f.start();
        QVERIFY(f.waitForProbes(1));
        QVERIFY(f.timeWhen([&] { return f.buttonShown(); }) >= 0);
        QCOMPARE(f.probeTimes.size(), 1);

        f.service.onDeferred("GET", kProbePath, [&](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        f.reconnect()->click();
        QVERIFY(QTest::qWaitFor([&] { return held.size() == 1; }, 1000));
        f.reconnect()->click();
        QTest::qWait(50);
        QCOMPARE(held.size(), 1);

        held[0].reply(FakeReply::json(Json{{"success", true}}));
        QVERIFY(QTest::qWaitFor([&] { return f.recovered->count() == 1; }, 1000));
        QVERIFY(!f.stripShown());
        QVERIFY(!f.buttonShown());
    }

    // Hidden, the application stops probing and drops the strip at once; on return the outage
    // is counted afresh from a probe at the first tick.
    void pauseAndResume()
    {
        Fixture f;
        f.answer = FakeReply::error(503, QStringLiteral("down"));
        f.start();
        QVERIFY(f.timeWhen([&] { return f.stripShown(); }) >= 0);

        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationHidden);
        QVERIFY(!f.stripShown());
        // A probe sent just before the pause may still reach the service.
        QTest::qWait(50);
        const int probes = f.probeTimes.size();
        QTest::qWait(400);
        QCOMPARE(f.probeTimes.size(), probes);

        // Inactive (another window has the focus) changes nothing.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        QTest::qWait(100);
        QCOMPARE(f.probeTimes.size(), probes);

        const qint64 resumedAt = f.clock.elapsed();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(f.waitForProbes(probes + 1, 500));
        QVERIFY(f.probeTimes[probes] - resumedAt < 150);
        const qint64 stripAt = f.timeWhen([&] { return f.stripShown(); });
        QVERIFY(stripAt - f.probeTimes[probes] >= 580);
        QCOMPARE(f.recovered->count(), 0);
    }

    // A probe in flight at the disposal is dropped with the banner's client.
    void disposalWithProbeInFlight()
    {
        Fixture f;
        QList<FakeResponder> held;
        f.service.onDeferred("GET", kProbePath, [&](const FakeRequest&, FakeResponder responder) { held.append(responder); });
        f.start();
        QVERIFY(QTest::qWaitFor([&] { return held.size() == 1; }, 1000));
        f.banner.reset();
        QVERIFY(QTest::qWaitFor([&] { return !held[0].isPending(); }, 1000));
        QTest::qWait(300);
        QCOMPARE(held.size(), 1);
    }

    void noProbesWhileNotShown()
    {
        Fixture f;
        f.start();
        QVERIFY(f.waitForProbes(1));
        f.banner->hide();
        QTest::qWait(50);
        const int probes = f.probeTimes.size();
        QTest::qWait(400);
        QCOMPARE(f.probeTimes.size(), probes);
    }
};

QTEST_MAIN(NetworkStatusBannerTest)
#include "tst_network_status_banner.moc"
