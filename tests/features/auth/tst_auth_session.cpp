/*
 * Drives the session notifier through start-up, sign-in, sign-out and the rejection of a token,
 * against a fake service and a secure store held in memory. App wires these together. A test
 * plants store entries and routes, runs one of the notifier's tasks to its end, then compares
 * three places that must agree: the recorded states, the process-wide token and user id, and the
 * stored entries. To hit a moment in the middle of an operation, tests hold back a reply or hook a
 * store write. Process-wide values outlive an App, so they are reset around each test.
 */
#include "core/config.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "features/auth/models/auth_state.h"
#include "features/auth/providers/auth_provider.h"
#include "features/auth/services/auth_service.h"
#include "features/auth/services/offline_identity.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QtTest>

#include <functional>

using namespace qv;
using namespace qv::test;

namespace {

const QString kIdentityKey = QStringLiteral("offline_identity");
const QString kOtherPath = kNextTaskPath;

// The exact texts matter because they tell which path was taken. This one means that the session
// ended and the local entries were removed; the next one means that a removal failed.
const QString kInvalidated = QStringLiteral("登录已失效，请重新登录。");
const QString kInvalidatedDirty = QStringLiteral("登录已失效，本地凭据清理失败，请重新登录。");
// Also used when the service did answer, but with an error: at start-up a 500 or a 403 gives this
// text. kInitFailed and kSignInFailed are for replies that cannot be used and for local writes
// that fail.
const QString kNoConnection = QStringLiteral("无法连接服务器，请稍后重试。");
const QString kSignInFailed = QStringLiteral("登录失败，请重试。");
const QString kInitFailed = QStringLiteral("初始化失败，请重试。");
const QString kSignOutFailed = QStringLiteral("退出登录失败，请重试。");

// Both the fake replies and the expected states use this user, so comparing states also checks the
// trip through JSON, nickname included.
const User kUser(QStringLiteral("u1"), QStringLiteral("a@b.c"), QStringLiteral("Nick"));

Json userJson()
{
    return kUser.toJson();
}

// Holds no token, unlike loginReply(): the notifier goes on with the token it sent.
FakeReply meReply()
{
    Json body = Json::object();
    body["success"] = true;
    body["user"] = userJson();
    return FakeReply::json(body);
}

FakeReply loginReply(const QString& token)
{
    Json body = Json::object();
    body["token"] = toStd(token);
    body["expiresAt"] = "2030-01-01T00:00:00.000Z";
    body["user"] = userJson();
    return FakeReply::json(body);
}

// Compared with the stored string itself, not with parsed JSON, so the key order and the lack of
// blanks have to match what the notifier writes.
QString rememberedText(bool autoLogin)
{
    return QStringLiteral(R"({"email":"a@b.c","password":"pw 1","auto":%1})")
        .arg(autoLogin ? QStringLiteral("true") : QStringLiteral("false"));
}

using StoreHook = std::function<void(const QString& operation, const QString& key)>;

// The memory store that first runs a hook on each write and delete: to let something happen
// mid-operation, or to fail (by throwing) exactly when a test wants.
class HookedSecureStore : public MemorySecureStore {
public:
    // The data is shared with the platform's store, so a test sees in App::store() what the
    // notifier wrote. The hook is shared through a pointer to the function, so assigning
    // *storeHook takes effect even in a store that already exists.
    HookedSecureStore(std::shared_ptr<Data> data, std::shared_ptr<StoreHook> hook)
        : MemorySecureStore(data)
        , m_hook(std::move(hook))
    {
    }
    // Not a coroutine itself, as it has no co_await: the hook runs during the call, before the
    // base class writes. If the hook throws, the exception leaves from here and the entry stays as
    // it was.
    QCoro::Task<void> write(QString key, QString value) override
    {
        if (*m_hook)
            (*m_hook)(QStringLiteral("write"), key);
        return MemorySecureStore::write(std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override
    {
        if (*m_hook)
            (*m_hook)(QStringLiteral("remove"), key);
        // Reached only if the hook did not throw; the key is moved here, after the hook has read
        // it.
        return MemorySecureStore::remove(std::move(key));
    }

private:
    std::shared_ptr<StoreHook> m_hook;
};

// Reports a token as rejected through the process-wide handler, and does nothing when none is
// installed. The token is taken by value, so the coroutine has its own copy even when the caller
// passes activeAuthToken() and the handler then clears that.
QCoro::Task<void> invalidate(QString token)
{
    if (const auto& handler = onAuthTokenInvalid())
        co_await handler(token);
}

// A request through the shared client that ignores its own failure.
QCoro::Task<void> signedRequest(QString path)
{
    try {
        co_await ApiClient::dio().get(path);
    } catch (...) {
    }
}

// One app: the memory platform, the fake service behind the shared client, and the session notifier.
struct App {
    MemoryPlatform platform;
    FakeService service;
    std::shared_ptr<StoreHook> storeHook = std::make_shared<StoreHook>();
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<AuthNotifier> auth;
    QObject listener;
    QList<AuthState> states;

    // The order counts. The store factory and the base URL are set before the container builds the
    // notifier, so that it works with the hooked store and the fake service. The listener comes
    // last, so states starts empty and the first entry is the first change a test causes.
    App()
    {
        auto data = platform.secure;
        auto hook = storeHook;
        // Captures the shared pointers by value and not this, because the factory is registered
        // process-wide and must not depend on the App's lifetime.
        Platform::registerSecureStore([data, hook] { return std::make_unique<HookedSecureStore>(data, hook); });
        mutableConfig().baseUrl = service.baseUrl();
        ApiClient::resetForTests();
        container = std::make_unique<ProviderContainer>();
        auth = container->read(authProvider);
        // Copies the state at each notification, so a test can compare the whole sequence and not
        // just where it ended.
        container->listen(authProvider, &listener, std::function<void(AuthNotifier&)>([this](AuthNotifier& n) {
                              states.append(n.state());
                          }));
    }

    ~App()
    {
        // The test's own reference goes first, as it would otherwise keep the notifier alive
        // beyond its container. The process values are reset last, since disposing of the notifier
        // changes them too.
        auth.reset();
        container.reset();
        resetProcessValues();
    }

    const AuthState& state() const { return auth->state(); }
    QMap<QString, QString>& store() { return platform.secure->entries; }

    // Tells only whether the task finished. A refused sign-in finishes as well; its failure is in
    // state().
    bool run(QCoro::Task<void> task) { return runTask(std::move(task)).finished; }

    // Signs in through the service with token "tok-1".
    bool signIn()
    {
        // The route is taken away again, so a later sign-in needs a route of its own. The states
        // are cleared but the service's request log is not, which is why invalidationWhileIdle()
        // expects one login request and not none.
        const int route = service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-1")));
        const bool done = run(auth->login(QStringLiteral("a@b.c"), QStringLiteral("pw 1"), true, true));
        service.removeRoute(route);
        states.clear();
        return done && state().status() == AuthStatus::authenticated;
    }

    // Takes the deadline as absolute milliseconds. record() is called with time 0 and its deadline
    // is then overwritten, so 5 gives an identity long expired and nowMs() + 100'000 one that
    // holds for another 100 s.
    void storeIdentity(const QString& token, qint64 until)
    {
        Json json = OfflineIdentity::record(kUser, token, 0);
        json["until"] = until;
        store().insert(kIdentityKey, QString::fromUtf8(dumpJson(json)));
    }
};

} // namespace

class AuthSessionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetProcessValues(); }

    void buildAndDisposal()
    {
        {
            App app;
            QVERIFY(bool(onAuthTokenInvalid()));
            QCOMPARE(app.state(), AuthState::initial());
            QVERIFY(app.signIn());
            QCOMPARE(activeAuthToken(), QStringLiteral("tok-1"));
            // The test and the container both refer to the notifier, so both have to let go before
            // its disposal can be observed.
            app.auth.reset();
            app.container.reset();
            // Disposal takes back the handler and the token that the notifier had placed in the
            // process, so later requests cannot reach a notifier that is gone.
            QVERIFY(!onAuthTokenInvalid());
            QVERIFY(activeAuthToken().isEmpty());
            QCOMPARE(activeUserId(), QStringLiteral("u1")); // the disposal leaves the user id
        }
    }

    void startWithoutToken_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("autoSignIn");
        QTest::newRow("nothing remembered") << QString() << false;
        QTest::newRow("remembered without auto") << rememberedText(false) << false;
        QTest::newRow("remembered with auto") << rememberedText(true) << true;
    }

    void startWithoutToken()
    {
        QFETCH(QString, remembered);
        QFETCH(bool, autoSignIn);
        App app;
        if (!remembered.isEmpty())
            app.store().insert(kRememberedKey, remembered);
        // Set in each row, also where no sign-in is expected: an unwanted one would succeed and
        // show up in the count and the states.
        app.service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-2")));
        QVERIFY(app.run(app.auth->initialize()));

        // Without a stored token there is nothing to confirm, so the service is not asked who the
        // user is.
        QCOMPARE(app.service.count("GET", kMePath), 0);
        QCOMPARE(app.states.value(0), AuthState::loading());
        QCOMPARE(app.states.value(1), AuthState::unauthenticated());
        if (!autoSignIn) {
            QCOMPARE(app.states.size(), 2);
            QCOMPARE(app.service.count("POST", kLoginPath), 0);
            return;
        }
        QCOMPARE(app.state(), AuthState::authenticated(kUser));
        const Json body = app.service.lastRequest("POST", kLoginPath)->json();
        // Just the e-mail and the password are sent; the auto flag is a local matter.
        QCOMPARE(QString::fromUtf8(dumpJson(body)), QStringLiteral(R"({"email":"a@b.c","password":"pw 1"})"));
        QCOMPARE(app.store().value(kRememberedKey), rememberedText(true));
        QCOMPARE(activeAuthToken(), QStringLiteral("tok-2"));
    }

    void startConfirmsStoredToken()
    {
        App app;
        app.store().insert(kTokenKey, QStringLiteral("tok-1"));
        app.storeIdentity(QStringLiteral("tok-1"), 5); // long expired: rewritten
        app.service.on("GET", kMePath, meReply());
        const qint64 before = OfflineIdentity::nowMs();
        QVERIFY(app.run(app.auth->initialize()));

        QCOMPARE(app.states, (QList<AuthState>{AuthState::loading(), AuthState::authenticated(kUser)}));
        QCOMPARE(app.service.lastRequest("GET", kMePath)->header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(activeAuthToken(), QStringLiteral("tok-1"));
        QCOMPARE(activeUserId(), QStringLiteral("u1"));
        const Json identity = parseJson(app.store().value(kIdentityKey).toUtf8());
        QCOMPARE(identity["token"].get<std::string>(), std::string("tok-1"));
        // 604'800'000 ms are seven days (7 × 24 × 3600 × 1000). The new deadline counts from a
        // moment after before was read, so it cannot fall below this sum.
        QVERIFY(identity["until"].get<qint64>() >= before + 604'800'000);

        // Signed in: a second start does nothing.
        QVERIFY(app.run(app.auth->initialize()));
        QCOMPARE(app.service.count("GET", kMePath), 1);
        QCOMPARE(app.states.size(), 2);
    }

    void startWithRejectedToken_data()
    {
        QTest::addColumn<bool>("autoRemembered");
        QTest::addColumn<bool>("identityRemovalFails");
        QTest::newRow("plain") << false << false;
        QTest::newRow("then the automatic sign-in") << true << false;
        QTest::newRow("local clean-up fails") << false << true;
    }

    void startWithRejectedToken()
    {
        QFETCH(bool, autoRemembered);
        QFETCH(bool, identityRemovalFails);
        App app;
        app.store().insert(kTokenKey, QStringLiteral("old"));
        // Still valid for 100 s and made out for this very token, yet it must not help: the
        // service's rejection outweighs the offline identity.
        app.storeIdentity(QStringLiteral("old"), OfflineIdentity::nowMs() + 100'000);
        if (autoRemembered)
            app.store().insert(kRememberedKey, rememberedText(true));
        // The failing removal changes the message and what is left in the store, not the outcome:
        // the session ends in this row too.
        if (identityRemovalFails)
            app.platform.secure->failRemoves.insert(kIdentityKey);
        app.service.on("GET", kMePath, FakeReply::sessionInvalid());
        app.service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-2")));
        QVERIFY(app.run(app.auth->initialize()));

        // Looks at the second state rather than the last one, because the automatic sign-in may
        // add more. That row runs loading, unauthenticated with the message, loading,
        // authenticated.
        QCOMPARE(app.states.value(1), AuthState::unauthenticated(identityRemovalFails ? kInvalidatedDirty : kInvalidated));
        if (autoRemembered) {
            QCOMPARE(app.states.value(2), AuthState::loading());
            QCOMPARE(app.state(), AuthState::authenticated(kUser));
            QCOMPARE(app.store().value(kTokenKey), QStringLiteral("tok-2"));
            return;
        }
        QCOMPARE(app.states.size(), 2);
        QCOMPARE(app.service.count("POST", kLoginPath), 0);
        QVERIFY(activeAuthToken().isEmpty());
        QVERIFY(activeUserId().isEmpty());
        // The token goes only once the identity is gone.
        QCOMPARE(app.store().contains(kIdentityKey), identityRemovalFails);
        QCOMPARE(app.store().contains(kTokenKey), identityRemovalFails);
    }

    void startWithoutNetwork_data()
    {
        QTest::addColumn<QString>("identityToken");
        QTest::addColumn<qint64>("validFor"); // ms from now
        QTest::addColumn<bool>("restored");
        QTest::newRow("usable identity") << QStringLiteral("tok-1") << qint64(100'000) << true;
        // One millisecond in the past when stored, so it has certainly expired by the time it is
        // read.
        QTest::newRow("expired identity") << QStringLiteral("tok-1") << qint64(-1) << false;
        // Valid in time but recorded for tok-0. An identity vouches only for its own token, so it
        // cannot restore a session for tok-1.
        QTest::newRow("identity for another token") << QStringLiteral("tok-0") << qint64(100'000) << false;
        QTest::newRow("no identity") << QString() << qint64(0) << false;
    }

    void startWithoutNetwork()
    {
        QFETCH(QString, identityToken);
        QFETCH(qint64, validFor);
        QFETCH(bool, restored);
        App app;
        app.store().insert(kTokenKey, QStringLiteral("tok-1"));
        if (!identityToken.isEmpty())
            app.storeIdentity(identityToken, OfflineIdentity::nowMs() + validFor);
        app.service.on("GET", kMePath, FakeReply::closeWithoutReply());
        QVERIFY(app.run(app.auth->initialize()));

        if (restored) {
            QCOMPARE(app.state(), AuthState::authenticated(kUser));
            // The stored token becomes active although the service has not confirmed it, so
            // requests made later in the restored session can carry it.
            QCOMPARE(activeAuthToken(), QStringLiteral("tok-1"));
            QCOMPARE(activeUserId(), QStringLiteral("u1"));
        } else {
            QCOMPARE(app.state(), AuthState::connectionError(kNoConnection));
            QVERIFY(activeAuthToken().isEmpty());
            QVERIFY(activeUserId().isEmpty());
        }
        // A lost connection says nothing about the token, so it stays stored in each row and a
        // later start can ask again.
        QCOMPARE(app.store().value(kTokenKey), QStringLiteral("tok-1"));
    }

    void startFailures_data()
    {
        QTest::addColumn<int>("status"); // 0: the reply lacks "user"
        QTest::addColumn<bool>("identityWriteFails");
        QTest::addColumn<QString>("message");
        // The text sent with the error, "server says no", is not shown at start-up. A failing
        // sign-in differs: there the reply's message is used.
        QTest::newRow("500") << 500 << false << kNoConnection;
        QTest::newRow("403") << 403 << false << kNoConnection;
        QTest::newRow("reply without user") << 0 << false << kInitFailed;
        QTest::newRow("identity cannot be written") << 200 << true << kInitFailed;
    }

    void startFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, identityWriteFails);
        QFETCH(QString, message);
        App app;
        app.store().insert(kTokenKey, QStringLiteral("tok-1"));
        if (identityWriteFails)
            app.platform.secure->failWrites.insert(kIdentityKey);
        // The status also selects the case: 0 answers without a user, 200 sends a good reply so
        // that the planted write failure is what breaks the start, and other numbers are sent as
        // errors.
        if (status == 0)
            app.service.on("GET", kMePath, FakeReply::json(Json{{"success", true}}));
        else if (status == 200)
            app.service.on("GET", kMePath, meReply());
        else
            app.service.on("GET", kMePath, FakeReply::error(status, QStringLiteral("server says no")));
        QVERIFY(app.run(app.auth->initialize()));

        QCOMPARE(app.state(), AuthState::connectionError(message));
        // Nothing of the failed start stays in the process; the stored token may still be confirmed later.
        QVERIFY(activeAuthToken().isEmpty());
        // The identity is written when the service has already confirmed the user, so a failure at
        // that point has to undo the token and user id as well.
        QVERIFY(activeUserId().isEmpty());
        QCOMPARE(app.store().value(kTokenKey), QStringLiteral("tok-1"));

        // "重新连接" starts again.
        app.service.on("GET", kMePath, meReply());
        // The second attempt works only if the failed one has ended its busy state; while busy,
        // initialize() returns without asking the service.
        app.platform.secure->failWrites.clear();
        QVERIFY(app.run(app.auth->initialize()));
        QCOMPARE(app.state(), AuthState::authenticated(kUser));
    }

    void signIn_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("autoLogin");
        QTest::newRow("remember with auto") << true << true;
        QTest::newRow("remember without auto") << true << false;
        QTest::newRow("forget") << false << false;
    }

    void signIn()
    {
        QFETCH(bool, remember);
        QFETCH(bool, autoLogin);
        App app;
        // An older entry is planted so that forgetting has something to remove and remembering
        // something to replace, its e-mail, password and auto flag included.
        app.store().insert(kRememberedKey, QStringLiteral(R"({"email":"old@b.c","password":"old","auto":true})"));
        app.service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-9")));
        QVERIFY(app.run(app.auth->login(QStringLiteral("  a@b.c "), QStringLiteral(" pw "), autoLogin, remember)));

        QCOMPARE(app.states, (QList<AuthState>{AuthState::loading(), AuthState::authenticated(kUser)}));
        const auto request = *app.service.lastRequest("POST", kLoginPath);
        QVERIFY(!request.hasHeader("Authorization"));
        QCOMPARE(QString::fromUtf8(dumpJson(request.json())), QStringLiteral(R"({"email":"a@b.c","password":" pw "})"));
        QCOMPARE(app.store().value(kTokenKey), QStringLiteral("tok-9"));
        QCOMPARE(activeAuthToken(), QStringLiteral("tok-9"));
        QCOMPARE(activeUserId(), QStringLiteral("u1"));
        // Asks for the identity with the new token and the present time, so it also checks that
        // the entry is bound to tok-9 and has not expired.
        QVERIFY(OfflineIdentity::usableUser(app.store().value(kIdentityKey), QStringLiteral("tok-9"), OfflineIdentity::nowMs()));
        if (remember)
            QCOMPARE(app.store().value(kRememberedKey),
                     QStringLiteral(R"({"email":"a@b.c","password":" pw ","auto":%1})")
                         .arg(autoLogin ? QStringLiteral("true") : QStringLiteral("false")));
        else
            QVERIFY(!app.store().contains(kRememberedKey));

        // Signed in: a second sign-in does nothing.
        QVERIFY(app.run(app.auth->login(QStringLiteral("a@b.c"), QStringLiteral("x"), false, false)));
        QCOMPARE(app.service.count("POST", kLoginPath), 1);
    }

    void signInFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // An error reply's text reaches the user when it is under "message". Under "msg", as plain
        // text or with no reply at all, the connection text is shown instead.
        QTest::newRow("reply with a message") << QStringLiteral("message") << QStringLiteral("邮箱或密码错误");
        QTest::newRow("reply with only msg") << QStringLiteral("msg") << kNoConnection;
        QTest::newRow("reply without a message") << QStringLiteral("plain500") << kNoConnection;
        QTest::newRow("no reply") << QStringLiteral("network") << kNoConnection;
        // From here on the service accepted the sign-in, but its reply could not be read or its
        // token not stored. That is no connection problem, hence the other text.
        QTest::newRow("expiresAt a word") << QStringLiteral("badDate") << kSignInFailed;
        QTest::newRow("reply not an object") << QStringLiteral("list") << kSignInFailed;
        QTest::newRow("token cannot be stored") << QStringLiteral("storeFails") << kSignInFailed;
    }

    void signInFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        App app;
        // Starts as a good reply. The storeFails case leaves it so and breaks the store instead,
        // which shows that a sign-in accepted by the service can still fail locally.
        FakeReply reply = loginReply(QStringLiteral("tok-9"));
        if (kind == QStringLiteral("message"))
            reply = FakeReply::error(401, QStringLiteral("邮箱或密码错误"));
        else if (kind == QStringLiteral("msg"))
            reply = FakeReply::json(Json{{"msg", "wrong"}}, 400);
        else if (kind == QStringLiteral("plain500"))
            reply = FakeReply::text("oops", 500);
        else if (kind == QStringLiteral("network"))
            reply = FakeReply::closeWithoutReply();
        else if (kind == QStringLiteral("badDate"))
            reply = FakeReply::json(Json{{"token", "tok-9"}, {"expiresAt", "soon"}, {"user", userJson()}});
        else if (kind == QStringLiteral("list"))
            reply = FakeReply::json(Json::array({"tok-9"}));
        else if (kind == QStringLiteral("storeFails"))
            app.platform.secure->failWrites.insert(kTokenKey);
        app.service.on("POST", kLoginPath, reply);
        QVERIFY(app.run(app.auth->login(QStringLiteral("a@b.c"), QStringLiteral("pw"), true, true)));

        QCOMPARE(app.states, (QList<AuthState>{AuthState::loading(), AuthState::unauthenticated(message)}));
        QVERIFY(activeAuthToken().isEmpty());
        QVERIFY(!app.store().contains(kTokenKey));
        QVERIFY(!app.store().contains(kRememberedKey));

        // Not busy any more: the next attempt goes out.
        app.service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-9")));
        app.platform.secure->failWrites.clear();
        QVERIFY(app.run(app.auth->login(QStringLiteral("a@b.c"), QStringLiteral("pw"), true, true)));
        QCOMPARE(app.state(), AuthState::authenticated(kUser));
    }

    void failedSignInLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::newRow("offline identity") << kIdentityKey;
        QTest::newRow("remembered sign-in") << kRememberedKey;
    }

    // A sign-in holds as a whole or not at all: when one of its later entries cannot be written,
    // the token and identity must be gone from the store and the process. The failure must be
    // logged, but without the token or the password.
    void failedSignInLeavesNothingBehind()
    {
        QFETCH(QString, failingKey);
        App app;
        QStringList logged;
        // A message handler is a plain function pointer, so the lambda can capture nothing and
        // finds the list through this static pointer. It is set back to null below, before the
        // list goes out of scope.
        static QStringList* sink = nullptr;
        sink = &logged;
        const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (sink)
                sink->append(text);
        });
        app.platform.secure->failWrites.insert(failingKey);
        // Token and password both contain "secret", so one search in each logged line covers the
        // two.
        app.service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-secret")));
        QVERIFY(app.run(app.auth->login(QStringLiteral("a@b.c"), QStringLiteral("pw-secret"), true, true)));
        // Restored before the first check, because a failing QCOMPARE returns from the function
        // and would leave the handler installed.
        qInstallMessageHandler(previous);
        sink = nullptr;

        QCOMPARE(app.state(), AuthState::unauthenticated(kSignInFailed));
        QVERIFY(!app.store().contains(kTokenKey));
        QVERIFY(!app.store().contains(kIdentityKey));
        QVERIFY(activeAuthToken().isEmpty());
        QVERIFY(activeUserId().isEmpty());
        // With an empty log the loop below would pass without having looked at anything.
        QVERIFY(!logged.isEmpty());
        for (const QString& line : logged)
            QVERIFY2(!line.contains(QStringLiteral("secret")), qPrintable(line));
    }

    void signOut_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("200") << QStringLiteral("200") << true;
        // A rejected session is over on the service's side already, and with no reply the user is
        // still let go locally. A 500 means that the service refused, so the session goes on.
        QTest::newRow("401") << QStringLiteral("401") << true;
        QTest::newRow("no reply") << QStringLiteral("network") << true;
        QTest::newRow("500") << QStringLiteral("500") << false;
    }

    void signOut()
    {
        QFETCH(QString, reply);
        QFETCH(bool, signedOut);
        App app;
        QVERIFY(app.signIn());
        // A copy, not a reference: later changes to the store do not reach it. It lets the 500 row
        // check that nothing stored has changed, the auto flag in the remembered entry included.
        const QMap<QString, QString> before = app.store();
        const FakeReply answer = reply == QStringLiteral("200")   ? FakeReply::json(Json{{"success", true}})
                                 : reply == QStringLiteral("401") ? FakeReply::sessionInvalid()
                                 : reply == QStringLiteral("500") ? FakeReply::error(500, QStringLiteral("busy"))
                                                                  : FakeReply::closeWithoutReply();
        app.service.on("POST", kLogoutPath, answer);
        QVERIFY(app.run(app.auth->logout()));

        // Keeps the user while the sign-out is under way, unlike the plain loading state of a
        // start or a sign-in.
        QCOMPARE(app.states.value(0), AuthState::loading(kUser));
        QCOMPARE(app.service.lastRequest("POST", kLogoutPath)->header("Authorization"), QByteArray("Bearer tok-1"));
        if (!signedOut) {
            QCOMPARE(app.state(), AuthState::authenticated(kUser, kSignOutFailed));
            QCOMPARE(activeAuthToken(), QStringLiteral("tok-1"));
            QCOMPARE(activeUserId(), QStringLiteral("u1"));
            QCOMPARE(app.store(), before);
            return;
        }
        QCOMPARE(app.state(), AuthState::unauthenticated());
        QVERIFY(activeAuthToken().isEmpty());
        QVERIFY(activeUserId().isEmpty());
        QVERIFY(!app.store().contains(kTokenKey));
        QVERIFY(!app.store().contains(kIdentityKey));
        // E-mail and password stay, without the automatic sign-in.
        QCOMPARE(app.store().value(kRememberedKey), rememberedText(false));

        // The next start shows the sign-in page and signs in by itself no more.
        app.states.clear();
        // Drops the login request that signIn() made, so the zero below counts the new start
        // alone.
        app.service.clearRequests();
        QVERIFY(app.run(app.auth->initialize()));
        QCOMPARE(app.state(), AuthState::unauthenticated());
        QCOMPARE(app.service.count("POST", kLoginPath), 0);
    }

    void signOutWhenLocalCleanUpFails_data()
    {
        QTest::addColumn<bool>("secondAttemptFails");
        QTest::newRow("second attempt succeeds") << false;
        QTest::newRow("second attempt fails") << true;
    }

    void signOutWhenLocalCleanUpFails()
    {
        QFETCH(bool, secondAttemptFails);
        App app;
        QVERIFY(app.signIn());
        app.service.on("POST", kLogoutPath, FakeReply::json(Json{{"success", true}}));
        auto removals = std::make_shared<int>(0);
        *app.storeHook = [removals, secondAttemptFails](const QString& operation, const QString& key) {
            // The counter stands after the two comparisons, so it counts token removals alone, and
            // before secondAttemptFails, so it counts in both rows. The first attempt throws in
            // either row, the second one just when the row asks for it.
            if (operation == QStringLiteral("remove") && key == kTokenKey && (++*removals == 1 || secondAttemptFails))
                throw StateError(QStringLiteral("keychain locked"));
        };
        QVERIFY(app.run(app.auth->logout()));
        // The service has ended the session, so a failing clean-up cannot bring the user back as a
        // 500 does. It is tried once more, and the message tells whether that attempt worked.
        QCOMPARE(app.state(), AuthState::unauthenticated(secondAttemptFails ? kInvalidatedDirty : kInvalidated));
        QVERIFY(activeAuthToken().isEmpty());
        QVERIFY(activeUserId().isEmpty());
        QVERIFY(!app.store().contains(kIdentityKey));
        QCOMPARE(app.store().contains(kTokenKey), secondAttemptFails);
        QCOMPARE(*removals, 2);
    }

    void invalidationWhileIdle()
    {
        App app;
        QVERIFY(app.signIn());
        // The auto flag is on, yet no login request may follow. At start-up a rejected token does
        // lead to the automatic sign-in; in a running session it does not.
        app.store().insert(kRememberedKey, rememberedText(true));
        app.service.on("GET", kOtherPath, FakeReply::sessionInvalid());
        QList<FakeResponder> pending;
        app.service.onDeferred("GET", kOtherPath, [&pending](const FakeRequest&, FakeResponder r) { pending.append(r); });

        // Two requests under the same token both come back rejected.
        auto first = signedRequest(kOtherPath);
        auto second = signedRequest(kOtherPath);
        // Neither reply is sent until both requests have arrived, so both carry tok-1. Answered at
        // once, the first rejection could drop the token before the second request was sent.
        QTRY_COMPARE(pending.size(), 2);
        pending[0].reply(FakeReply::sessionInvalid());
        pending[1].reply(FakeReply::authRequired());
        QVERIFY(runTask(std::move(first)).finished);
        QVERIFY(runTask(std::move(second)).finished);

        // Two rejections, one state: by the second one tok-1 is no longer the active token, so the
        // user is not told twice.
        QCOMPARE(app.states, (QList<AuthState>{AuthState::unauthenticated(kInvalidated)}));
        QVERIFY(activeAuthToken().isEmpty());
        QVERIFY(activeUserId().isEmpty());
        QVERIFY(!app.store().contains(kTokenKey));
        QVERIFY(!app.store().contains(kIdentityKey));
        QCOMPARE(app.store().value(kRememberedKey), rememberedText(true));
        // The service has refused the token already, so no sign-out request is sent for it.
        QCOMPARE(app.service.count("POST", kLogoutPath), 0);
        QCOMPARE(app.service.count("POST", kLoginPath), 1); // no automatic sign-in

        // An old token reported again changes nothing.
        QVERIFY(app.run(invalidate(QStringLiteral("tok-1"))));
        QCOMPARE(app.states.size(), 1);
    }

    void invalidationDuringSignOut()
    {
        App app;
        QVERIFY(app.signIn());
        std::optional<FakeResponder> logout;
        app.service.onDeferred("POST", kLogoutPath, [&logout](const FakeRequest&, FakeResponder r) { logout = r; });
        auto running = app.auth->logout();
        QTRY_VERIFY(logout.has_value());

        // The report finishes while the sign-out is still waiting for its reply. It takes the
        // token out of the process at once and leaves the stored entries to the running operation.
        QVERIFY(app.run(invalidate(QStringLiteral("tok-1"))));
        QVERIFY(activeAuthToken().isEmpty());
        QCOMPARE(app.state(), AuthState::loading(kUser)); // only the token is dropped
        QCOMPARE(app.store().value(kTokenKey), QStringLiteral("tok-1"));

        // In signOut() a 500 brings the session back. Here the token was rejected in the meantime,
        // so there is no session to return to and the sign-out finishes the clean-up.
        logout->reply(FakeReply::error(500, QStringLiteral("busy")));
        QVERIFY(runTask(std::move(running)).finished);
        QCOMPARE(app.state(), AuthState::unauthenticated(kInvalidated));
        QVERIFY(!app.store().contains(kTokenKey));
        QVERIFY(!app.store().contains(kIdentityKey));
    }

    void invalidationWhileStarting_data()
    {
        QTest::addColumn<bool>("signIn"); // otherwise the start-up check
        QTest::newRow("sign-in") << true;
        QTest::newRow("start-up") << false;
    }

    // A token can be rejected between the service's good reply and the end of the operation. The
    // operation has to notice this and clear what it has written, instead of announcing a session
    // whose token is dead.
    void invalidationWhileStarting()
    {
        QFETCH(bool, signIn);
        App app;
        app.store().insert(kTokenKey, QStringLiteral("tok-1"));
        app.service.on("GET", kMePath, meReply());
        app.service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-1")));
        // The token is rejected elsewhere while the operation writes its offline identity.
        *app.storeHook = [](const QString& operation, const QString& key) {
            // Fires while the identity is being written with the token already active. The hook is
            // an ordinary function and cannot await, so the report is started and left to run
            // beside the operation. The clean-up calls remove, not write, and so does not trigger
            // it again.
            if (operation == QStringLiteral("write") && key == kIdentityKey && !activeAuthToken().isEmpty())
                fireAndForget(invalidate(activeAuthToken()));
        };
        QVERIFY(app.run(signIn ? app.auth->login(QStringLiteral("a@b.c"), QStringLiteral("pw"), false, true)
                               : app.auth->initialize()));

        QCOMPARE(app.state(), AuthState::unauthenticated(kInvalidated));
        QVERIFY(activeAuthToken().isEmpty());
        QVERIFY(activeUserId().isEmpty());
        QVERIFY(!app.store().contains(kTokenKey));
        QVERIFY(!app.store().contains(kIdentityKey));
    }

    void operationsWhileBusyAreIgnored()
    {
        App app;
        app.store().insert(kTokenKey, QStringLiteral("tok-1"));
        std::optional<FakeResponder> me;
        app.service.onDeferred("GET", kMePath, [&me](const FakeRequest&, FakeResponder r) { me = r; });
        app.service.on("POST", kLoginPath, loginReply(QStringLiteral("tok-2")));
        auto start = app.auth->initialize();
        // Wait until the request has reached the service: from then on the start is certain to be
        // in the middle of its work.
        QTRY_VERIFY(me.has_value());

        // Calls made while busy end at once instead of queueing. If they waited for the first one,
        // run() could not finish here, because the reply is still held back.
        QVERIFY(app.run(app.auth->initialize()));
        QVERIFY(app.run(app.auth->login(QStringLiteral("a@b.c"), QStringLiteral("pw"), false, false)));
        QCOMPARE(app.service.count("GET", kMePath), 1);
        QCOMPARE(app.service.count("POST", kLoginPath), 0);
        QCOMPARE(app.states, (QList<AuthState>{AuthState::loading()}));

        me->reply(meReply());
        QVERIFY(runTask(std::move(start)).finished);
        QCOMPARE(app.state(), AuthState::authenticated(kUser));

        // A sign-out that waits for the service blocks another sign-out.
        std::optional<FakeResponder> logout;
        app.service.onDeferred("POST", kLogoutPath, [&logout](const FakeRequest&, FakeResponder r) { logout = r; });
        auto signOut = app.auth->logout();
        QTRY_VERIFY(logout.has_value());
        QVERIFY(app.run(app.auth->logout()));
        // One request for two calls: the second sign-out returned without sending anything.
        QCOMPARE(app.service.count("POST", kLogoutPath), 1);
        logout->reply(FakeReply::json(Json{{"success", true}}));
        QVERIFY(runTask(std::move(signOut)).finished);
        QCOMPARE(app.state(), AuthState::unauthenticated());
    }

    void serviceRequests()
    {
        App app;
        // Called directly and not through the notifier, so errors reach the test as exceptions
        // instead of being turned into states.
        AuthService service(ApiClient::dio());
        // The user has no e-mail, so reading it throws the same TypeError as User::fromJson(),
        // even though the reply itself reports success.
        app.service.on("GET", kMePath, FakeReply::json(Json{{"success", true}, {"user", Json{{"id", "u1"}}}}));
        const auto me = runTask(service.getCurrentUser(QStringLiteral("tok-1")));
        QVERIFY(me.errorAs<TypeError>());

        // A 401 to the token-bearing calls never ends a session: they are public requests.
        setActiveAuthToken(QStringLiteral("tok-1"));
        app.service.on("POST", kLogoutPath, FakeReply::sessionInvalid());
        const auto out = runTask(service.logout(QStringLiteral("tok-1")));
        QVERIFY(out.errorAs<RequestError>());
        QCOMPARE(activeAuthToken(), QStringLiteral("tok-1"));
        const auto request = *app.service.lastRequest("POST", kLogoutPath);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        // The token travels in the header alone; the sign-out request has no body.
        QVERIFY(request.body.isEmpty());
    }
};

QTEST_MAIN(AuthSessionTest)
#include "tst_auth_session.moc"
