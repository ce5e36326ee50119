// Replies made to hurt the client: nested without end, far too large, redirected elsewhere, with
// header-breaking tokens, with ids that name another path. Each fails cleanly.
#include "core/config.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/network/http_client.h"
#include "core/network/path_segment.h"
#include "core/session.h"
#include "features/auth/services/auth_service.h"
#include "support/fake_service.h"
#include "support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// Puts `depth` arrays inside each other between the prefix and the suffix. The default prefix
// opens an object, which adds one level: nested(2) gives {"message":"bad","deep":[[]]}, three
// levels deep. Each bracket is closed again, so with the default ends the text is valid JSON at
// any depth and can be refused for its depth alone.
QByteArray nested(int depth, const QByteArray& prefix = R"({"message":"bad","deep":)", const QByteArray& suffix = "}")
{
    return prefix + QByteArray(depth, '[') + QByteArray(depth, ']') + suffix;
}

// Valid JSON with one long string. `size` counts the x characters only; the text around them adds
// 11 bytes.
QByteArray filler(qsizetype size)
{
    QByteArray bytes(size, 'x');
    return R"({"data":")" + bytes + R"("})";
}

} // namespace

// These tests work mostly through ApiClient's shared client, so their state is process-wide: the
// configuration, that client and the active token. init() and cleanup() put all three back, and
// tests change configuration values before their first call to dio().
class HostileRepliesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeService> m_service;

private Q_SLOTS:
    void init()
    {
        resetConfig();
        m_service = std::make_unique<FakeService>();
        mutableConfig().baseUrl = m_service->baseUrl();
        mutableConfig().network.connectTimeout = 3s;
        mutableConfig().network.receiveTimeout = 5s;
        // Done once the address and timeouts are set, so the next dio() does not hand out a client
        // left from an earlier test, whose service is gone.
        ApiClient::resetForTests();
        setActiveAuthToken({});
    }

    void cleanup()
    {
        // The client is dropped while its service still exists, the reverse of the order in
        // init().
        ApiClient::resetForTests();
        m_service.reset();
        setActiveAuthToken({});
        resetConfig();
    }

    void nestingLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("parses");
        // The surrounding object is a level too: kMaxJsonDepth - 1 arrays plus the object make
        // exactly the limit, and one more array in the next row passes it.
        QTest::newRow("at the limit") << nested(kMaxJsonDepth - 1) << true;
        QTest::newRow("one past the limit") << nested(kMaxJsonDepth) << false;
        QTest::newRow("100 000 levels") << nested(100000) << false;
        // These are never closed, so the text is malformed as well as deep. It still has to end in
        // an ordinary refusal, not in an exhausted stack.
        QTest::newRow("objects") << QByteArray(100000, '{') << false;
        // Brackets in a string are text and add no depth, however many there are.
        QTest::newRow("brackets inside a string") << QByteArray(R"({"a":")" + QByteArray(5000, '[') + R"("})") << true;
        // The text begins {"a":"\" and goes on with braces. The escaped quote does not end the
        // string, so a depth count that took it for the end would see 5000 open objects.
        QTest::newRow("escaped quote keeps the string open")
            << QByteArray("{\"a\":\"\\\"") + QByteArray(5000, '{') + QByteArray("\"}") << true;
    }

    void nestingLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, parses);
        // The two entry points have to agree: where tryParseJson() gives an empty result,
        // parseJson() throws FormatError.
        QCOMPARE(tryParseJson(text).has_value(), parses);
        if (parses)
            QVERIFY(parseJson(text).is_object());
        else
            QVERIFY_THROWS_EXCEPTION(FormatError, parseJson(text));
    }

    // The error's body is copied into the failure; a deep one is not parsed at all.
    void deeplyNestedErrorBody()
    {
        // Sent as application/json, so it is the depth and not the content type that keeps the
        // body from being parsed.
        m_service->on("GET", QStringLiteral("/deep"), FakeReply::raw(400, nested(100000), "application/json"));
        const auto outcome = runTask(ApiClient::dio().get(QStringLiteral("/deep")));
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(error->status(), std::optional<int>(400));
        QVERIFY(!error->response()->json);
        // The body does contain a "message", but without parsed JSON there is nothing to take it
        // from.
        QVERIFY(!error->serverMessage());
        const RequestError copy = *error;
        QCOMPARE(copy.status(), std::optional<int>(400));
    }

    void replyBodyCap_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("streamed"); // chunked, without a length up front
        QTest::newRow("200 with a length") << 200 << false;
        QTest::newRow("200 chunked") << 200 << true;
        QTest::newRow("500 with a length") << 500 << false;
        QTest::newRow("500 chunked") << 500 << true;
    }

    // Past the cap the body is dropped: the caller sees a reply without JSON (a bad reply).
    void replyBodyCap()
    {
        QFETCH(int, status);
        QFETCH(bool, streamed);
        mutableConfig().network.maxReplyBytes = 64 * 1024;
        // 2 MiB of filler against a cap of 64 KiB, so the body is about 32 times too large.
        const QByteArray body = filler(2 * 1024 * 1024);
        // Each chunk is as large as the whole cap: the first one just fits and the second goes
        // past it, with no announced length to warn the client.
        FakeReply reply = streamed ? FakeReply::streamed(body, 64 * 1024, 0ms, "application/json")
                                   : FakeReply::raw(200, body, "application/json");
        // Set afterwards for both kinds of reply, so the 500 rows replace the 200 given to raw().
        reply.status = status;
        m_service->on("GET", QStringLiteral("/big"), reply);
        m_service->on("GET", QStringLiteral("/small"), FakeReply::json({{"ok", true}}));
        const auto outcome = runTask(ApiClient::dio().get(QStringLiteral("/big")));
        QVERIFY(outcome.finished);
        const HttpResponse* response = nullptr;
        // Kept in this scope because `response` may point into it until the last check.
        std::optional<RequestError> error = outcome.errorAs<RequestError>();
        if (status == 200) {
            // Going past the cap does not turn a 200 into an error: the caller still gets a value,
            // with its body emptied.
            QVERIFY(outcome.value);
            response = &*outcome.value;
        } else {
            QVERIFY(error);
            QCOMPARE(toString(error->kind()), toString(RequestErrorKind::badResponse));
            response = &*error->response();
        }
        QCOMPARE(response->status, status);
        QVERIFY(response->body.isEmpty());
        QVERIFY(!response->json);
        // A reply under the cap still arrives whole.
        const auto small = runTask(ApiClient::dio().get(QStringLiteral("/small")));
        QVERIFY(small.value && small.value->jsonObject());
    }

    void pathSegments_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("segment"); // null: refused
        QTest::newRow("plain") << QStringLiteral("65a1b2") << QStringLiteral("65a1b2");
        // An encoded slash keeps the id within one segment; a bare one would split it in two and
        // name another path.
        QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
        QTest::newRow("query") << QStringLiteral("a?b#c") << QStringLiteral("a%3Fb%23c");
        QTest::newRow("three dots") << QStringLiteral("...") << QStringLiteral("...");
        // Dot segments are resolved away when a URL is normalised, so /items/.. would name the
        // parent. Encoding the dots does not help, as %2E counts as a dot, so both are refused.
        // Three dots are an ordinary name.
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
    }

    void pathSegments()
    {
        QFETCH(QString, id);
        QFETCH(QString, segment);
        // Tests for null and not for empty, since a null QString is what marks a refused id in the
        // table.
        if (segment.isNull())
            QVERIFY_THROWS_EXCEPTION(FormatError, pathSegment(id));
        else
            QCOMPARE(pathSegment(id), segment);
    }

    void signInRedirect_data()
    {
        // Both statuses ask the client to repeat the same method and body at the new address,
        // which here would post the password again.
        QTest::addColumn<int>("status");
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }

    // The password is posted to the service's own origin only: a redirect elsewhere fails the sign-in.
    void signInRedirect()
    {
        QFETCH(int, status);
        FakeService other;
        // A complete sign-in reply: if the redirect were followed, the login would succeed and the
        // test would notice, instead of failing on a malformed answer.
        const Json signedIn = {{"token", "t-1"},
                               {"expiresAt", "2030-01-01T00:00:00.000Z"},
                               {"user", {{"id", "u1"}, {"email", "a@b.c"}}}};
        other.on("POST", QStringLiteral("/moved/login"), FakeReply::json(signedIn));
        m_service->on("POST", QStringLiteral("/api/v1/auth/login"),
                      FakeReply::redirect(other.url(QStringLiteral("/moved/login")), status));
        AuthService auth(ApiClient::dio());
        const auto outcome = runTask(auth.login(QStringLiteral("a@b.c"), QStringLiteral("secret")));
        QVERIFY(outcome.finished);
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        // The redirect itself is reported as the failure, with its own status.
        QCOMPARE(error->status(), std::optional<int>(status));
        QCOMPARE(other.requests().size(), 0);
    }

    void redirectedDownloadStreamsAndKeepsItsLimit_data()
    {
        QTest::addColumn<bool>("otherOrigin");
        QTest::newRow("same origin") << false;
        QTest::newRow("other origin") << true;
    }

    // The file gets the final reply's body, progress is reported, and a limit in the progress
    // callback ends the transfer early.
    void redirectedDownloadStreamsAndKeepsItsLimit()
    {
        QFETCH(bool, otherOrigin);
        FakeService other;
        // In the same-origin row `other` runs but stays unused, and both the redirect and the file
        // come from m_service.
        FakeService& target = otherOrigin ? other : *m_service;
        QByteArray payload(4 * 1024 * 1024, Qt::Uninitialized);
        // The values repeat every 253 bytes, which does not divide the 32 KiB chunk. Neighbouring
        // chunks therefore differ, and swapped or repeated ones show in the comparison.
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(i * 7 % 253);
        // 4 MiB in chunks of 32 KiB makes 128 chunks, 2 ms apart, which leaves time to cancel in
        // the middle of the transfer.
        target.on("GET", QStringLiteral("/file"), FakeReply::streamed(payload, 32 * 1024, 2ms));
        m_service->on("GET", QStringLiteral("/start"), FakeReply::redirect(target.url(QStringLiteral("/file"))));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("download"));
        const auto client = ApiClient::createUnhooked();

        qint64 lastReceived = 0;
        const std::function<void(qint64, qint64)> progress = [&](qint64 received, qint64) { lastReceived = received; };
        const auto whole = runTask(client->download(QStringLiteral("/start"), path, progress));
        QVERIFY(whole.value);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), payload);
        // Progress ends at exactly the file's size, so nothing from the redirect reply is counted
        // in it.
        QCOMPARE(lastReceived, payload.size());

        CancelToken cancel;
        RequestOptions options;
        // The copy in the options has to share its state with `cancel`, because the callback below
        // cancels through the local one.
        options.cancel = cancel;
        // Two chunks reach exactly 65536, which is not yet over the limit, so the cancel comes
        // with data from the third chunk at the earliest.
        const qint64 limit = 64 * 1024;
        const std::function<void(qint64, qint64)> limited = [&](qint64 received, qint64) {
            if (received > limit)
                cancel.cancel();
        };
        // Uses the same path as the complete download, so the old file must not be left in place.
        const auto cut = runTask(client->download(QStringLiteral("/start"), path, limited, options));
        const auto error = cut.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::cancelled));
        // QFileInfo gives size 0 for a file that does not exist, so a shortened file and a removed
        // one both pass, but the full file from the first download does not.
        QVERIFY(QFileInfo(path).size() < payload.size());
    }

    void headerWithLineBreakIsRefused_data()
    {
        QTest::addColumn<QByteArray>("value");
        // Written out unchanged, this value would end the header line and start a second header,
        // X-Admin.
        QTest::newRow("CR LF") << QByteArray("Bearer t\r\nX-Admin: 1");
        QTest::newRow("LF") << QByteArray("Bearer t\nX");
        // The length is given because the constructor would otherwise stop at the NUL: eight
        // characters, the NUL and the x make 10.
        QTest::newRow("NUL") << QByteArray("Bearer t\0x", 10);
    }

    void headerWithLineBreakIsRefused()
    {
        QFETCH(QByteArray, value);
        m_service->on("GET", QStringLiteral("/me"), FakeReply::json({{"ok", true}}));
        RequestOptions options;
        options.publicRequest = true;
        options.headers.append({"Authorization", value});
        const auto outcome = runTask(ApiClient::dio().get(QStringLiteral("/me"), options));
        QVERIFY(outcome.errorAs<RequestError>());
        // The refusal comes before anything is sent; a request that had gone out would have been
        // recorded, whatever its reply.
        QCOMPARE(m_service->requests().size(), 0);

        // The session token as well, should one ever be stored with a line break.
        setActiveAuthToken(QString::fromLatin1(value.mid(7)));
        // The token is the row's value without the seven characters of "Bearer ", so it still
        // holds the forbidden byte. This request sets no header itself and depends on the session
        // for it.
        const auto signedIn = runTask(ApiClient::dio().get(QStringLiteral("/me")));
        QVERIFY(signedIn.errorAs<RequestError>());
        QCOMPARE(m_service->requests().size(), 0);
    }
};

QTEST_MAIN(HostileRepliesTest)
#include "tst_hostile_replies.moc"
