/*
 * Tests a store of one user's three keyboard switches and optional audio region, run against a
 * fake HTTP service and preferences kept in memory. Most tests build a Fixture, sign in so that
 * the store is prepared for a user and token, then start a refresh or push an update and compare
 * three things: the returned value, current(), and the text saved under the user's key. The
 * session's token and user id, the config and the store are shared by the whole process, so they
 * are reset before each test and again when a Fixture ends. A saved copy has to be in the
 * preferences before sign-in, because preparation is what loads it. Tests of late replies hold
 * requests open and answer them only after the session or the settings have changed.
 */
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "features/auth/models/user.h"
#include "features/auth/providers/auth_provider.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kPath = QStringLiteral("/api/v1/study/keyboard-settings");

// Without a value for china the key is left out altogether, not written as null or false. That
// keeps "region unknown" apart from "region known to be false", which several tests depend on.
Json settingsJson(bool show, bool atEnd, bool hide, std::optional<bool> china = std::nullopt)
{
    Json body = Json::object();
    body["showKeyboard"] = show;
    body["showKeyboardAtTheEnd"] = atEnd;
    body["hideAnswerFeedBack"] = hide;
    if (china)
        body["isInChina"] = *china;
    return body;
}

// The switches lie flat beside "status" in the body, not in a nested object. The store accepts the
// body only with status "success", so tests of refused replies build theirs by hand.
FakeReply settingsReply(const Json& settings)
{
    Json body = Json::object();
    body["status"] = "success";
    for (const auto& [key, value] : settings.items())
        body[key] = value;
    return FakeReply::json(body);
}

// Expected values go through the same parser as real replies. The result is dereferenced
// unchecked, which holds because settingsJson always writes all three switches as booleans.
KeyboardSettings settings(bool show, bool atEnd, bool hide, std::optional<bool> china = std::nullopt)
{
    return *KeyboardSettings::fromJson(settingsJson(show, atEnd, hide, china));
}

// The memory platform, the fake service behind the shared client, and a session for a user.
struct Fixture {
    // Members are destroyed in reverse order: the held responders go first, then the service, then
    // the platform.
    MemoryPlatform platform;
    FakeService service;
    QList<FakeResponder> held;

    Fixture()
    {
        // The address comes from the service member, so it can be set only once that member
        // exists. The client is reset afterwards, so that requests from here on go to the fake
        // service.
        mutableConfig().baseUrl = service.baseUrl();
        // Short enough to keep audioRegionWait quick, yet long enough to tell a real wait from an
        // immediate return. The bounds in that test depend on this number.
        mutableConfig().keyboardSettings.audioRegionWait = std::chrono::milliseconds(300);
        ApiClient::resetForTests();
    }

    ~Fixture()
    {
        // A destructor body runs before the members are destroyed, so the reset happens while the
        // platform and service still exist.
        resetProcessValues();
    }

    // Makes the token and user id active, then runs the preparation to its end, so the saved copy
    // can be read through current() as soon as this returns. It sends no settings request itself;
    // tests start that with refresh() or ensureAudioRegion().
    void signIn(const QString& userId, const QString& token)
    {
        setActiveAuthToken(token);
        setActiveUserId(userId);
        QVERIFY(runTask(StudyKeyboardSettings::prepare(userId, token)).finished);
    }

    // Clears only the session values and calls nothing on the store. Tests that use it check that
    // current() turns empty all the same.
    void signOut()
    {
        setActiveAuthToken(QString());
        setActiveUserId(QString());
    }

    // Holds every settings request until the test answers it.
    void holdRequests()
    {
        // Responders are kept in order of arrival, so held[0] answers the first settings request
        // and held[1] the second.
        service.onDeferred("GET", kPath, [this](const FakeRequest&, FakeResponder responder) { held.append(responder); });
    }

    // Reads the preferences directly, past whatever the store holds in memory. An absent key gives
    // nullopt, which differs from a key with empty text.
    std::optional<QString> stored(const QString& userId) const
    {
        const QString key = QStringLiteral("study_keyboard_v1_") + userId;
        if (!platform.preferences->contains(key))
            return std::nullopt;
        return platform.preferences->value(key);
    }
};

// Drives a refresh in the background and keeps its outcome.
struct PendingRefresh {
    // The outer optional says whether the refresh has ended, the inner one whether it gave
    // settings. A refresh that ends with nothing is therefore finished() with an empty value().
    // The pointer is shared so that the coroutine can still write its result if this object is
    // already gone.
    std::shared_ptr<std::optional<std::optional<KeyboardSettings>>> result =
        std::make_shared<std::optional<std::optional<KeyboardSettings>>>();

    PendingRefresh()
    {
        // The pointer is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the end of this
        // statement. The returned task is dropped, and the coroutine carries on without it.
        [](auto out) -> QCoro::Task<void> { *out = co_await StudyKeyboardSettings::refresh(); }(result);
    }
    bool finished() const { return result->has_value(); }
    // Runs the event loop while waiting, so replies can be delivered, and returns false after five
    // seconds.
    bool waitFinished() { return QTest::qWaitFor([this] { return finished(); }, 5000); }
    // Valid only once finished() is true, since the outer optional is dereferenced unchecked.
    std::optional<KeyboardSettings> value() const { return **result; }
};

} // namespace

// Lets a FakeReply be a column of a test data table. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(qv::test::FakeReply)

class StudyKeyboardSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // values left by the one before.
    void init() { resetProcessValues(); }

    void settingsMap_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected"); // empty: not a settings map

        QTest::newRow("three switches") << QByteArray(R"({"showKeyboard":true,"showKeyboardAtTheEnd":false,"hideAnswerFeedBack":true})")
                                        << QByteArray(R"({"showKeyboard":true,"showKeyboardAtTheEnd":false,"hideAnswerFeedBack":true})");
        // The input lists the keys in reverse, so this row passes only if the output order is
        // fixed and not copied from the input.
        QTest::newRow("with region, in table order")
            << QByteArray(R"({"isInChina":false,"hideAnswerFeedBack":false,"showKeyboardAtTheEnd":true,"showKeyboard":false})")
            << QByteArray(R"({"showKeyboard":false,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":false,"isInChina":false})");
        // A region of the wrong type is dropped and the switches survive, whereas a switch of the
        // wrong type, as in the next row, rejects the whole map.
        QTest::newRow("other keys and a wrong region dropped")
            << QByteArray(R"({"status":"success","showKeyboard":true,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":true,"isInChina":"yes","x":1})")
            << QByteArray(R"({"showKeyboard":true,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":true})");
        QTest::newRow("number for a switch") << QByteArray(R"({"showKeyboard":1,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":true})")
                                             << QByteArray();
        QTest::newRow("null switch") << QByteArray(R"({"showKeyboard":true,"showKeyboardAtTheEnd":null,"hideAnswerFeedBack":true})")
                                     << QByteArray();
        QTest::newRow("switch missing") << QByteArray(R"({"showKeyboard":true,"showKeyboardAtTheEnd":true})") << QByteArray();
        QTest::newRow("not an object") << QByteArray(R"([true,true,true])") << QByteArray();
    }

    void settingsMap()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        const auto parsed = KeyboardSettings::fromJson(parseJson(json));
        QCOMPARE(parsed.has_value(), !expected.isEmpty());
        // Comparing the dumped bytes checks the order of the keys and the absence of extra ones,
        // not just the values.
        if (parsed)
            QCOMPARE(dumpJson(parsed->toJson()), expected);
    }

    // Every caller of one generation shares one request; a later refresh asks again.
    void oneSharedFetch()
    {
        Fixture f;
        f.holdRequests();
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));

        // Both refreshes start before any reply, so the second finds the first one's request still
        // open.
        PendingRefresh first;
        PendingRefresh second;
        QVERIFY(f.service.waitForRequest("GET", kPath));
        // waitForRequest returns at the first request. This pause gives a wrongly sent second one
        // time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(f.held.size(), 1);
        QCOMPARE(f.held[0].request().header("Authorization"), QByteArray("Bearer tok-1"));
        f.held[0].reply(settingsReply(settingsJson(true, false, true, false)));
        QVERIFY(first.waitFinished());
        QVERIFY(second.waitFinished());
        QCOMPARE(first.value(), settings(true, false, true, false));
        QCOMPARE(second.value(), settings(true, false, true, false));
        QCOMPARE(StudyKeyboardSettings::current(), settings(true, false, true, false));
        QVERIFY(StudyKeyboardSettings::audioRegionKnown());
        QVERIFY(!StudyKeyboardSettings::audioInChina());
        // The saved text holds only the settings; the reply's "status" is not carried over.
        QCOMPARE(f.stored(QStringLiteral("u1")),
                 QStringLiteral(R"({"showKeyboard":true,"showKeyboardAtTheEnd":false,"hideAnswerFeedBack":true,"isInChina":false})"));

        PendingRefresh third;
        // The 2 counts all requests to this path so far, including the one already answered.
        QVERIFY(f.service.waitForRequest("GET", kPath, 2));
        f.held[1].reply(settingsReply(settingsJson(false, false, false)));
        QVERIFY(third.waitFinished());
        // Without a region of its own the new copy keeps the one known before.
        QCOMPARE(third.value(), settings(false, false, false, false));
    }

    void repliesThatChangeNothing_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // Each reply built here has all switches false and a region, the opposite of the saved
        // copy, so any value that slipped through would show in the comparison.
        Json failed = settingsJson(false, false, false, true);
        failed["status"] = "error";
        Json noStatus = settingsJson(false, false, false, true);
        Json numberSwitch = settingsJson(false, false, false, true);
        numberSwitch["status"] = "success";
        // The status is "success" here, so the number alone is the reason for refusal.
        numberSwitch["showKeyboard"] = 1;
        QTest::newRow("status not success") << FakeReply::json(failed);
        QTest::newRow("no status") << FakeReply::json(noStatus);
        QTest::newRow("switch as number") << FakeReply::json(numberSwitch);
        QTest::newRow("not JSON") << FakeReply::text("<html>");
        QTest::newRow("server error") << FakeReply::error(500, QStringLiteral("boom"));
        QTest::newRow("no reply") << FakeReply::closeWithoutReply();
    }

    void repliesThatChangeNothing()
    {
        QFETCH(FakeReply, reply);
        Fixture f;
        const QString before = QStringLiteral(R"({"showKeyboard":true,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":true})");
        f.platform.preferences->insert(QStringLiteral("study_keyboard_v1_u1"), before);
        f.service.on("GET", kPath, reply);
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));

        const auto outcome = runTask(StudyKeyboardSettings::refresh());
        QVERIFY(outcome.finished);
        // A failed fetch raises no error to the caller; refresh() ends normally and gives the copy
        // already known.
        QVERIFY(!outcome.error);
        QCOMPARE(*outcome.value, settings(true, true, true));
        QCOMPARE(StudyKeyboardSettings::current(), settings(true, true, true));
        QCOMPARE(f.stored(QStringLiteral("u1")), before);
    }

    // What the settings page receives replaces a fetch in flight, whose reply then stores nothing.
    void updateWinsOverFetchInFlight()
    {
        Fixture f;
        f.holdRequests();
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        PendingRefresh refresh;
        QVERIFY(f.service.waitForRequest("GET", kPath));

        StudyKeyboardSettings::update(settingsJson(false, true, false, true), QStringLiteral("tok-1"));
        QCOMPARE(StudyKeyboardSettings::current(), settings(false, true, false, true));
        f.held[0].reply(settingsReply(settingsJson(true, true, true, false)));
        QVERIFY(refresh.waitFinished());
        // The waiting caller gets the updated settings, not those of the reply it was waiting for.
        QCOMPARE(refresh.value(), settings(false, true, false, true));
        QCOMPARE(StudyKeyboardSettings::current(), settings(false, true, false, true));
        QCOMPARE(f.stored(QStringLiteral("u1")),
                 QStringLiteral(R"({"showKeyboard":false,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":false,"isInChina":true})"));

        // The dropped fetch is not shared any more: the next refresh asks again.
        PendingRefresh next;
        QVERIFY(f.service.waitForRequest("GET", kPath, 2));
        f.held[1].reply(settingsReply(settingsJson(true, true, true)));
        QVERIFY(next.waitFinished());
        // The reply had no region, so the last true comes from the earlier update.
        QCOMPARE(next.value(), settings(true, true, true, true));
    }

    void updatesThatAreIgnored_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("payload");
        const QByteArray valid(R"({"showKeyboard":false,"showKeyboardAtTheEnd":false,"hideAnswerFeedBack":false})");
        QTest::newRow("no token") << QString() << valid;
        QTest::newRow("another token") << QStringLiteral("tok-2") << valid;
        QTest::newRow("switch as number")
            << QStringLiteral("tok-1") << QByteArray(R"({"showKeyboard":1,"showKeyboardAtTheEnd":false,"hideAnswerFeedBack":false})");
        QTest::newRow("not an object") << QStringLiteral("tok-1") << QByteArray("null");
    }

    void updatesThatAreIgnored()
    {
        QFETCH(QString, token);
        QFETCH(QByteArray, payload);
        Fixture f;
        // The saved switches are all true and the payloads mostly false, so an update wrongly
        // applied would change current().
        f.platform.preferences->insert(QStringLiteral("study_keyboard_v1_u1"),
                                      QStringLiteral(R"({"showKeyboard":true,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":true})"));
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        StudyKeyboardSettings::update(parseJson(payload), token);
        QCOMPARE(StudyKeyboardSettings::current(), settings(true, true, true));
    }

    // A token the store was not prepared for gets nothing, and the page's update under it is dropped.
    void updateOfAnotherSession()
    {
        Fixture f;
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        // The active token changes without a new preparation. The update below carries the active
        // token and valid switches, so only the missing preparation can be the reason it is
        // dropped.
        setActiveAuthToken(QStringLiteral("tok-2"));
        StudyKeyboardSettings::update(settingsJson(true, true, true), QStringLiteral("tok-2"));
        QVERIFY(!StudyKeyboardSettings::current());
        QVERIFY(!f.stored(QStringLiteral("u1")));
        // The first value belongs to the finished task, the second to its result: the refresh
        // ends, gives nothing and, as the next line shows, sends no request.
        QVERIFY(!runTask(StudyKeyboardSettings::refresh()).value->has_value());
        QCOMPARE(f.service.count("GET", kPath), 0);
    }

    // A reply that arrives after a new preparation or a change of session is dropped.
    void lateFetchStoresNothing_data()
    {
        QTest::addColumn<bool>("newPreparation");
        QTest::newRow("next user prepared") << true;
        QTest::newRow("signed out") << false;
    }

    void lateFetchStoresNothing()
    {
        QFETCH(bool, newPreparation);
        Fixture f;
        f.holdRequests();
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        PendingRefresh refresh;
        QVERIFY(f.service.waitForRequest("GET", kPath));
        // The two rows end the first session differently: one prepares the store for another user,
        // the other only clears the session values.
        if (newPreparation)
            f.signIn(QStringLiteral("u2"), QStringLiteral("tok-2"));
        else
            f.signOut();

        f.held[0].reply(settingsReply(settingsJson(true, true, true, true)));
        QVERIFY(refresh.waitFinished());
        QVERIFY(!refresh.value());
        QVERIFY(!StudyKeyboardSettings::current());
        QVERIFY(!f.stored(QStringLiteral("u1")));
        QVERIFY(!f.stored(QStringLiteral("u2")));
        if (newPreparation) {
            // The new generation fetches for itself.
            PendingRefresh own;
            QVERIFY(f.service.waitForRequest("GET", kPath, 2));
            // The token shows that this request was made for u2 and is not the first one used
            // again.
            QCOMPARE(f.held[1].request().header("Authorization"), QByteArray("Bearer tok-2"));
            f.held[1].reply(settingsReply(settingsJson(false, false, true)));
            QVERIFY(own.waitFinished());
            QCOMPARE(own.value(), settings(false, false, true));
            QVERIFY(f.stored(QStringLiteral("u2")));
        }
    }

    // Each user's last copy stays on the device and comes back at that user's next sign-in,
    // also without the network; nothing of one session reaches the next.
    void perUserCopies()
    {
        Fixture f;
        f.service.on("GET", kPath, settingsReply(settingsJson(true, false, false, false)));
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        QVERIFY(!StudyKeyboardSettings::current());
        QCOMPARE(*runTask(StudyKeyboardSettings::refresh()).value, settings(true, false, false, false));

        f.signOut();
        QVERIFY(!StudyKeyboardSettings::current());
        // With no region known, audioInChina() answers true. Only audioRegionKnown() tells this
        // default from a region that was really received.
        QVERIFY(StudyKeyboardSettings::audioInChina());
        QVERIFY(!StudyKeyboardSettings::audioRegionKnown());

        f.service.clearRoutes();
        f.service.on("GET", kPath, FakeReply::closeWithoutReply());
        f.signIn(QStringLiteral("u2"), QStringLiteral("tok-2"));
        QVERIFY(!StudyKeyboardSettings::current());
        // With no copy of its own and no reply, u2 gets nothing, rather than the settings u1 left
        // behind.
        QVERIFY(!runTask(StudyKeyboardSettings::refresh()).value->has_value());

        // The token is new but the user is the same. The copy is found again because its key is
        // built from the user id alone, and it is there before any refresh.
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-3"));
        QCOMPARE(StudyKeyboardSettings::current(), settings(true, false, false, false));
        QVERIFY(!StudyKeyboardSettings::audioInChina());

        // A damaged copy is no copy.
        f.platform.preferences->insert(QStringLiteral("study_keyboard_v1_u1"), QStringLiteral("{\"showKeyboard\":"));
        // Preparing again makes the store read the damaged text. The good copy loaded for the
        // previous token must not survive this.
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-4"));
        QVERIFY(!StudyKeyboardSettings::current());
    }

    // The wait for the region ends in time without an answer and is not asked for again.
    void audioRegionWait()
    {
        Fixture f;
        f.service.on("GET", kPath, FakeReply::neverAnswer());
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(runTask(StudyKeyboardSettings::ensureAudioRegion(), std::chrono::seconds(3)).finished);
        // The wait is set to 300 ms; 250 leaves room for timer inaccuracy. The upper bound of 2000
        // stays below the three seconds runTask allows, so a pass means the wait ended by itself.
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(clock.elapsed() < 2000);
        clock.restart();
        QVERIFY(runTask(StudyKeyboardSettings::ensureAudioRegion(), std::chrono::seconds(3)).finished);
        // Far below 300 ms, so the second call cannot have waited again.
        QVERIFY(clock.elapsed() < 100);
        QCOMPARE(f.service.count("GET", kPath), 1);
    }

    void audioRegionKnownAlready()
    {
        Fixture f;
        f.platform.preferences->insert(
            QStringLiteral("study_keyboard_v1_u1"),
            QStringLiteral(R"({"showKeyboard":true,"showKeyboardAtTheEnd":true,"hideAnswerFeedBack":true,"isInChina":true})"));
        f.signIn(QStringLiteral("u1"), QStringLiteral("tok-1"));
        // The limit of 50 ms is shorter than the 300 ms wait, so this passes only if a saved
        // region lets the call return at once.
        QVERIFY(runTask(StudyKeyboardSettings::ensureAudioRegion(), std::chrono::milliseconds(50)).finished);
        QCOMPARE(f.service.count("GET", kPath), 0);
    }

    // The session's sign-in prepares the store and fetches the settings for it.
    void fetchedAtSignIn()
    {
        // signIn() is not used here: the login itself has to prepare the store and start the
        // fetch, so both routes are set up beforehand.
        Fixture f;
        const User user(QStringLiteral("u7"), QStringLiteral("a@b.c"), QStringLiteral("Nick"));
        Json login = Json::object();
        login["token"] = "tok-7";
        login["expiresAt"] = "2030-01-01T00:00:00.000Z";
        login["user"] = user.toJson();
        f.service.on("POST", kLoginPath, FakeReply::json(login));
        f.service.on("GET", kPath, settingsReply(settingsJson(false, true, true, true)));

        ProviderContainer container;
        const auto auth = container.read(authProvider);
        QVERIFY(runTask(auth->login(QStringLiteral("a@b.c"), QStringLiteral("pw"), false, false)).finished);
        // The login task may end before the settings arrive, so the test waits for them
        // separately.
        QVERIFY(QTest::qWaitFor([] { return StudyKeyboardSettings::current().has_value(); }, 5000));
        QCOMPARE(StudyKeyboardSettings::current(), settings(false, true, true, true));
        QCOMPARE(f.service.lastRequest("GET", kPath)->header("Authorization"), QByteArray("Bearer tok-7"));
        QVERIFY(f.stored(QStringLiteral("u7")));
    }
};

// Supplies main() with an application object, whose event loop the waits above need. The moc file
// is included below because the class with Q_OBJECT is defined in this source file, not in a
// header.
QTEST_MAIN(StudyKeyboardSettingsTest)
#include "tst_study_keyboard_settings.moc"
