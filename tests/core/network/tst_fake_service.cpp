/*
 * Drives a scripted HTTP service through the real client and checks both what the caller receives
 * and what the service recorded. Before each test, init() makes a new service and a client pointed
 * at its address; the test then scripts routes, runs the client's tasks and compares replies,
 * recorded requests and connection counts. The client normally goes before the service. Two tests
 * end one of the pair early, to see that a waiting call still finishes.
 */
#include "core/network/http_client.h"
#include "support/fake_service.h"
#include "support/run_task.h"

#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

// The scripting that other suites rely on, seen through the real client.
class FakeServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;
    // Declared after the service, so it is also destroyed before it if cleanup() has not emptied
    // both.
    std::unique_ptr<HttpClient> m_client;

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        HttpClient::Settings settings;
        settings.baseUrl = m_service->baseUrl();
        // Tests that hold a request for longer raise the receive limit for that request through
        // RequestOptions.
        settings.connectTimeout = 2s;
        settings.receiveTimeout = 2s;
        m_client = std::make_unique<HttpClient>(settings);
    }

    void cleanup()
    {
        // Resetting a pointer that a test has already emptied does nothing, so tests may drop
        // either object themselves.
        m_client.reset();
        m_service.reset();
    }

    void routesAndRecording()
    {
        // Both item routes fit /items/42, while /items/abc fits the prefix alone and so still gets
        // the text reply.
        m_service->on("GET", PathMatch::prefix(QStringLiteral("/items/")), FakeReply::text("any item"));
        m_service->on("GET", PathMatch::pattern(QStringLiteral("/items/(\\d+)")),
                      [](const FakeRequest& r) { return FakeReply::json({{"id", toStd(r.captures.value(1))}}); });
        m_service->on("*", QStringLiteral("/any"), FakeReply::empty(204));

        auto outcome = runTask(m_client->get(QStringLiteral("/items/42?full=1")));
        QVERIFY(outcome.value);
        // The id is the pattern's first captured group, so it is the string "42" and not a number.
        QCOMPARE(outcome.value->json, std::optional<Json>(Json{{"id", "42"}})); // the later route wins
        QVERIFY(runTask(m_client->get(QStringLiteral("/items/abc"))).value);
        QVERIFY(runTask(m_client->send("DELETE", QStringLiteral("/any"), {})).value);
        // A path without a route is answered with 404, which the client throws as an error instead
        // of returning a value.
        const auto missing = runTask(m_client->get(QStringLiteral("/nowhere"))).errorAs<RequestError>();
        QVERIFY(missing);
        QCOMPARE(missing->status(), std::optional<int>(404));

        // The unmatched request is recorded too: 42, abc, the DELETE and nowhere.
        QCOMPARE(m_service->requests().size(), 4);
        const FakeRequest& first = m_service->requests().first();
        QCOMPARE(first.target, QStringLiteral("/items/42?full=1"));
        QCOMPARE(first.path, QStringLiteral("/items/42"));
        QCOMPARE(first.query.queryItemValue(QStringLiteral("full")), QStringLiteral("1"));
        QCOMPARE(m_service->count("DELETE", QStringLiteral("/any")), 1);
        // Sequential requests share one kept-alive connection.
        QCOMPARE(m_service->acceptedConnections(), 1);
    }

    // The route handler only stores its responder. The reply comes from a timer that fires while
    // runTask() waits for the post, well within the 2 s receive limit.
    void deferredReply()
    {
        FakeResponder held;
        m_service->onDeferred("POST", QStringLiteral("/later"),
                              [&held](const FakeRequest&, FakeResponder responder) { held = responder; });
        QTimer::singleShot(100ms, this, [&held] {
            // QVERIFY returns from the lambda only: if it failed, no reply would be sent and the
            // post would fail as well.
            QVERIFY(held.isPending());
            // The request stays readable through the responder after the handler has returned. The
            // posted n of 7 comes back as done; a body without n would give 0.
            held.reply(FakeReply::json({{"done", held.request().json().value("n", 0)}}));
        });

        const auto outcome = runTask(m_client->post(QStringLiteral("/later"), Json{{"n", 7}}));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->json, std::optional<Json>(Json{{"done", 7}}));
        QVERIFY(!held.isPending());
    }

    void waitForRequest()
    {
        m_service->on("GET", QStringLiteral("/w"), FakeReply::neverAnswer());
        RequestOptions options;
        options.receiveTimeout = 5s;
        // The call starts at once, before anything awaits it, so the service can see the request
        // while the task is still held here.
        auto task = m_client->get(QStringLiteral("/w"), options);
        QVERIFY(m_service->waitForRequest("GET", QStringLiteral("/w")));
        m_client.reset(); // ends the waiting request
        // The wait of 1 s is shorter than the 5 s receive limit, so the timeout cannot be what
        // ended the request.
        const auto error = runTask(std::move(task), 1s).errorAs<RequestError>();
        QVERIFY(error);
        QVERIFY(error->kind() == RequestErrorKind::cancelled);
    }

    // A test that ends with a request still waiting leaves no suspended coroutine behind: the
    // service, when it goes, fails what waits on it and lets the callers run to their end.
    void goingServiceEndsWaitingCallers_data()
    {
        QTest::addColumn<int>("held");
        QTest::newRow("never answered") << 0;
        QTest::newRow("deferred, no reply yet") << 1;
        QTest::newRow("reply far in the future") << 2;
    }
    void goingServiceEndsWaitingCallers()
    {
        QFETCH(int, held);
        // In row 1 this copy still owes its reply when the service is reset.
        FakeResponder responder;
        if (held == 0)
            m_service->on("GET", QStringLiteral("/w"), FakeReply::neverAnswer());
        else if (held == 1)
            m_service->onDeferred("GET", QStringLiteral("/w"),
                                  [&responder](const FakeRequest&, FakeResponder r) { responder = r; });
        else
            m_service->on("GET", QStringLiteral("/w"), FakeReply::text("late").withDelay(60s));
        RequestOptions options;
        // As long as the delay in row 2, so neither a timeout nor the late reply ends the call
        // during the test.
        options.receiveTimeout = 60s;
        // Empty while the caller runs, true after a reply, false after a RequestError. The
        // coroutine shares ownership, so the flag lives as long as either side needs it.
        auto ended = std::make_shared<std::optional<bool>>();
        // Everything is passed as a parameter because parameters are kept in the coroutine's own
        // frame, while captures would live only as long as the lambda object.
        auto caller = [](HttpClient* client, RequestOptions o, std::shared_ptr<std::optional<bool>> done) -> QCoro::Task<void> {
            try {
                co_await client->get(QStringLiteral("/w"), o);
                *done = true;
            } catch (const RequestError&) {
                *done = false;
            }
        };
        [[maybe_unused]] auto detached = caller(m_client.get(), options, ended);
        QVERIFY(m_service->waitForRequest("GET", QStringLiteral("/w")));
        // The count belongs to the class, not to one client, so a request left over from an
        // earlier test would show up here.
        QCOMPARE(HttpClient::requestsInFlight(), 1);

        m_service.reset();
        // Nothing runs the event loop between the reset and this check, so the caller has to be
        // resumed and finished within reset() itself.
        QCOMPARE(*ended, std::optional<bool>(false)); // failed, and the caller has finished
        QCOMPARE(HttpClient::requestsInFlight(), 0);
    }
};

QTEST_GUILESS_MAIN(FakeServiceTest)
#include "tst_fake_service.moc"
