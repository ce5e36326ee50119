/*
 * Drives the HTTP client against a local scripted service and checks three things: what goes over
 * the wire, what the caller gets back, and which error kind a failure turns into. A case scripts
 * its replies on the service, runs one client coroutine to its end with runTask, and then inspects
 * both the outcome and the requests the service recorded. Slots ending in _data supply the rows
 * that the slot of the same name reads with QFETCH, and init and cleanup run around every row.
 * Session behaviour is tested through the shared client from dio(), while transport behaviour
 * often uses a client from makeClient, which has no hooks. The list of invalidated tokens is
 * global, so init has to empty it before each row.
 */
#include "core/async.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/network/network_failure.h"
#include "core/session.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// The text a refused request must carry; aiRequestRefused expects it both in the StateError behind
// the failure and in the message meant for the user.
const QString kSessionChanged = QStringLiteral("登录状态已变化，请重新打开页面。");

// Tokens handed to the invalidation hooks below, in order. It is a global because the hooks are
// free functions passed by address and can capture nothing.
QStringList g_invalidated;

// Takes a moment, so that a caller who sees the failure before it ended would notice.
QCoro::Task<void> recordInvalidation(QString token)
{
    co_await sleepFor(30ms);
    // Appended only after the sleep: tokenInvalidation reads the list as soon as runTask returns,
    // so a client that did not wait for the hook would leave it empty there.
    g_invalidated.append(token);
}

// Notes the token before it fails, so that the list proves the hook ran at all. The yield puts the
// exception after a suspension, where it can reach the client only through the awaited task.
QCoro::Task<void> failingInvalidation(QString token)
{
    g_invalidated.append(token);
    co_await yieldOnce();
    throw StateError(QStringLiteral("invalidation failed"));
}

// Throws something that is not a RequestError, so a client that let the hook's exception through
// would give the caller a visibly different type.
QCoro::Task<void> throwingErrorHook(RequestError)
{
    co_await yieldOnce();
    throw std::runtime_error("hook failed");
}

// Options with a single caller header and everything else left at its default.
RequestOptions withHeader(const QByteArray& name, const QByteArray& value)
{
    RequestOptions options;
    options.headers.append({name, value});
    return options;
}

// Counts without regard to case, because "accept" and "Accept" are the same header. A lookup by
// name alone would not reveal that a header was sent twice.
int headerCount(const FakeRequest& request, const QByteArray& name)
{
    return int(std::count_if(request.headers.cbegin(), request.headers.cend(),
                             [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; }));
}

// A file that cannot be opened gives "<missing>" and an empty file gives an empty array, so the
// download cases can tell the two apart.
QByteArray fileContents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// A repeatable pattern that makes lost or swapped pieces show up. The values run 0, 31, 62 and so
// on up to 248 at index 8, then 28 at index 9 (279 - 251). The pattern repeats every 251 bytes,
// which divides none of the piece sizes used here, so neighbouring pieces differ.
QByteArray sampleBytes(int size)
{
    // The contents are undefined until the loop has written every index; a size of zero simply
    // gives an empty array.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 31 % 251);
    return bytes;
}

// Takes the task by value so that this coroutine's frame owns it while it is pending. The counter
// is shared, so it stays valid even if the test function has already returned when the task ends.
QCoro::Task<void> countEnd(QCoro::Task<HttpResponse> task, std::shared_ptr<int> ended)
{
    try {
        // Every exception is swallowed, because the tasks passed in are ended by cancellation, and
        // the count below must go up however they end.
        co_await std::move(task);
    } catch (...) {
    }
    ++*ended;
}

} // namespace

// QObject must stay the first base, as moc requires. ServiceTestCase has no access specifier and
// is therefore inherited privately; it supplies the service and the startCase and endCase steps.
class HttpClientTest : public QObject, ServiceTestCase {
    Q_OBJECT

    static HttpClient& dio() { return ApiClient::dio(); }

    // A client of the fake service without hooks, with short time-outs unless told otherwise.
    std::unique_ptr<HttpClient> makeClient(std::chrono::milliseconds connect = 2s, std::chrono::milliseconds receive = 2s,
                                           std::optional<std::chrono::milliseconds> send = std::nullopt)
    {
        HttpClient::Settings settings;
        settings.baseUrl = service->baseUrl();
        settings.connectTimeout = connect;
        settings.receiveTimeout = receive;
        // Without a value there is no limit on the upload itself; the sendTimeout rows show that
        // the receive time-out then ends a stalled one.
        settings.sendTimeout = send;
        return std::make_unique<HttpClient>(settings);
    }

private Q_SLOTS:
    // Qt Test calls this before every data row, not just once per slot, so each row starts with
    // these limits and an empty list. The configured two seconds also matter to
    // longTransfersLeaveShortRequestsAlone, where a longer receive time-out makes a request a long
    // one.
    void init()
    {
        startCase();
        mutableConfig().network.connectTimeout = 2s;
        mutableConfig().network.receiveTimeout = 2s;
        g_invalidated.clear();
    }

    // Also runs after a row that failed, since a failing QVERIFY or QCOMPARE merely returns from
    // the test function.
    void cleanup() { endCase(); }

    // --- replies ---

    void replyBodies_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        // "decoded" means that the reply's json holds a value, "object" that this value is a JSON
        // object. A list is decoded but gives no object.
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<bool>("object");

        // The key b comes before a on purpose: a container that sorts its keys would put a first
        // and fail the check on the first key.
        QTest::newRow("json object") << QByteArray("application/json; charset=utf-8") << QByteArray(R"({"b":1,"a":2})") << true << true;
        QTest::newRow("json list") << QByteArray("application/json") << QByteArray("[1,2]") << true << false;
        QTest::newRow("+json type") << QByteArray("application/problem+json") << QByteArray(R"({"b":1})") << true << true;
        QTest::newRow("upper-case type") << QByteArray("Application/JSON") << QByteArray(R"({"b":1})") << true << true;
        // The body is valid JSON, yet it must stay undecoded: the content type decides, not the
        // look of the bytes. The same holds for the next row, which has no type at all.
        QTest::newRow("text") << QByteArray("text/plain") << QByteArray(R"({"b":1})") << false << false;
        QTest::newRow("no type") << QByteArray() << QByteArray(R"({"b":1})") << false << false;
        // A body that does not parse is not a failed request. The reply still arrives with its raw
        // bytes, only without json.
        QTest::newRow("broken json") << QByteArray("application/json") << QByteArray("{oops") << false << false;
    }

    void replyBodies()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, decoded);
        QFETCH(bool, object);
        service->on("GET", QStringLiteral("/r"), FakeReply::raw(200, body, contentType));

        const auto outcome = runTask(dio().get(QStringLiteral("/r")));
        QVERIFY(outcome.value);
        const HttpResponse& response = *outcome.value;
        QCOMPARE(response.status, 200);
        QCOMPARE(response.body, body);
        QCOMPARE(response.text(), QString::fromUtf8(body));
        QCOMPARE(response.json.has_value(), decoded);
        QCOMPARE(response.jsonObject() != nullptr, object);
        if (object)
            QCOMPARE(response.json->begin().key(), std::string("b")); // the service's key order
    }

    void statusCodes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("success");
        // Rows are named after their status, so a failure report shows the code that broke.
        for (int status : {200, 201, 204})
            QTest::addRow("%d", status) << status << true;
        for (int status : {400, 401, 403, 404, 409, 500, 503})
            QTest::addRow("%d", status) << status << false;
    }

    void statusCodes()
    {
        QFETCH(int, status);
        QFETCH(bool, success);
        service->on("POST", QStringLiteral("/s"),
                      success ? FakeReply::json({{"ok", true}}, status)
                              : FakeReply::error(status, QStringLiteral("说明"), QStringLiteral("SOME_CODE")));

        const auto outcome = runTask(dio().post(QStringLiteral("/s"), Json{{"x", 1}}));
        // Checked apart from the value and the error, so that a request that never ended is told
        // from one that ended badly.
        QVERIFY(outcome.finished);
        if (success) {
            QVERIFY(outcome.value);
            QCOMPARE(outcome.value->status, status);
            return;
        }
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        // Comparing the names instead of the enum values makes a mismatch print both kinds as
        // readable text.
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::badResponse));
        QCOMPARE(error->status(), std::optional<int>(status));
        QCOMPARE(error->serverMessage(), std::optional<QString>(QStringLiteral("说明")));
        QCOMPARE(error->serverCode(), std::optional<QString>(QStringLiteral("SOME_CODE")));
        // Even a 503 is no network failure, because the service did answer.
        QVERIFY(!isNetworkFailure(*error));
        // The service's own message wins over the caller's fallback text.
        QCOMPARE(userMessage(outcome.error, QStringLiteral("fallback")), QStringLiteral("说明"));
    }

    // --- requests ---

    void defaultAndCallerHeaders()
    {
        service->on("POST", QStringLiteral("/p"), FakeReply::json({{"ok", true}}));
        // Written in lower case to show that a caller's header replaces the default of the same
        // name whatever its case; the count of one below would be two if both were sent.
        RequestOptions options = withHeader("accept", "text/html");
        options.headers.emplaceBack("X-Extra", "1");

        QVERIFY(runTask(dio().post(QStringLiteral("/p"), Json{{"k", "v"}}, options)).value);
        auto request = service->lastRequest();
        QVERIFY(request);
        // The caller gave no type, so this one comes from the client, which labels a JSON body by
        // itself.
        QCOMPARE(request->header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request->header("Accept"), QByteArray("text/html"));
        QCOMPARE(headerCount(*request, "Accept"), 1);
        QCOMPARE(request->header("X-Extra"), QByteArray("1"));
        QCOMPARE(request->json(), (Json{{"k", "v"}}));

        RequestOptions typed;
        // The contentType option takes the place of the JSON default; the count below makes sure
        // the two are not both sent.
        typed.contentType = "application/vnd.demo+json";
        QVERIFY(runTask(dio().post(QStringLiteral("/p"), Json::array(), typed)).value);
        // Has to be fetched again, since the variable still refers to the first request.
        request = service->lastRequest();
        QCOMPARE(request->header("Content-Type"), QByteArray("application/vnd.demo+json"));
        QCOMPARE(headerCount(*request, "Content-Type"), 1);
    }

    void pathResolution_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        // The query is already escaped and must pass unchanged: %C3%A9 may be neither decoded nor
        // escaped a second time into %25C3%25A9.
        QTest::newRow("origin only") << QString() << QStringLiteral("/api/v1/x?q=1&r=%C3%A9") << QStringLiteral("/api/v1/x?q=1&r=%C3%A9");
        // The path is appended to the base path, unlike ordinary URL resolution, where a leading
        // slash would drop /base. Together with the next two rows this fixes the join at exactly
        // one slash, whichever side brings it.
        QTest::newRow("base with path") << QStringLiteral("/base") << QStringLiteral("/v1/x") << QStringLiteral("/base/v1/x");
        QTest::newRow("base with slash") << QStringLiteral("/base/") << QStringLiteral("/v1/x") << QStringLiteral("/base/v1/x");
        QTest::newRow("path without slash") << QStringLiteral("/base") << QStringLiteral("v1/x") << QStringLiteral("/base/v1/x");
    }

    void pathResolution()
    {
        QFETCH(QString, basePath);
        QFETCH(QString, path);
        QFETCH(QString, target);
        // Every path gets an answer, so a wrongly joined address shows up as a differing target in
        // the last check and not as a request without a scripted reply.
        service->on("GET", PathMatch::prefix(QStringLiteral("/")), FakeReply::json(Json::object()));
        HttpClient::Settings settings;
        settings.baseUrl = service->baseUrl();
        // An empty path in the first row leaves nothing but the origin in the base address.
        settings.baseUrl.setPath(basePath);
        HttpClient client(settings);

        QVERIFY(runTask(client.get(path)).value);
        QCOMPARE(service->lastRequest()->target, target);
    }

    // A complete URL given as the path goes to its own host. The client's base service must see no
    // request at all.
    void absoluteUrlIgnoresBase()
    {
        FakeService other;
        other.on("GET", QStringLiteral("/elsewhere"), FakeReply::text("hi"));
        const auto outcome = runTask(dio().get(other.url(QStringLiteral("/elsewhere")).toString()));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->text(), QStringLiteral("hi"));
        QCOMPARE(other.count("GET", QStringLiteral("/elsewhere")), 1);
        QCOMPARE(service->requests().size(), 0);
    }

    // The values contain the characters that form encoding gives a meaning: an unescaped & or =
    // would split a pair, a + would be read as a space and a % would start an escape.
    void formBody()
    {
        service->on("POST", QStringLiteral("/f"), FakeReply::json(Json::object()));
        QVERIFY(runTask(dio().postForm(QStringLiteral("/f"),
                                       {{QStringLiteral("name"), QStringLiteral("a b&c=d")},
                                        {QStringLiteral("中文"), QStringLiteral("值+1%")}}))
                    .value);
        const auto request = service->lastRequest();
        QCOMPARE(request->header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request->formValue(QStringLiteral("name")), std::optional<QString>(QStringLiteral("a b&c=d")));
        QCOMPARE(request->formValue(QStringLiteral("中文")), std::optional<QString>(QStringLiteral("值+1%")));
        // Exactly two fields: had the & in "a b&c=d" gone out unescaped, a third would appear.
        QCOMPARE(request->formFields().size(), 2);
    }

    void multipartBody()
    {
        service->on("POST", QStringLiteral("/m"), FakeReply::json(Json::object()));
        QByteArray picture = sampleBytes(3000);
        // Puts a line that looks like a multipart delimiter inside the data. It must come back as
        // plain content, because only the boundary announced in the header separates parts.
        picture.append("\r\n--tricky\r\n");
        // The first field has neither file name nor type and must arrive as a plain value. The
        // second has quotes in its file name, which would end the quoted name early if they were
        // sent as they are.
        QList<MultipartField> fields{{"kind", "avatar", {}, {}},
                                     {"file", picture, QStringLiteral("my \"pic\".png"), "image/png"}};
        RequestOptions options = withHeader("X-Extra", "1");
        options.sendTimeout = 5s;

        QVERIFY(runTask(dio().postMultipart(QStringLiteral("/m"), fields, options)).value);
        const auto request = service->lastRequest();
        QVERIFY(request->header("Content-Type").startsWith("multipart/form-data; boundary="));
        // Only one Content-Type may be sent, as the service needs the boundary in it to split the
        // body.
        QCOMPARE(headerCount(*request, "Content-Type"), 1);
        const auto parts = request->multipartParts();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QByteArray("kind"));
        QCOMPARE(parts[0].data, QByteArray("avatar"));
        QVERIFY(parts[0].fileName.isEmpty());
        QCOMPARE(parts[1].name, QByteArray("file"));
        // Quotes in the file name travel as %22, so my "pic".png arrives as my %22pic%22.png.
        QCOMPARE(parts[1].fileName, QByteArray("my %22pic%22.png"));
        QCOMPARE(parts[1].contentType, QByteArray("image/png"));
        QCOMPARE(parts[1].data, picture);
    }

    void rawBodyAndMethod()
    {
        service->on("PUT", QStringLiteral("/raw"), FakeReply::empty(204));
        RequestOptions options;
        options.contentType = "application/octet-stream";
        // The first byte is zero, so code that treated the body as a C string would send nothing.
        const QByteArray bytes = sampleBytes(100);
        QVERIFY(runTask(dio().send("PUT", QStringLiteral("/raw"), bytes, options)).value);
        const auto request = service->lastRequest();
        QCOMPARE(request->method, QByteArray("PUT"));
        QCOMPARE(request->body, bytes);
        QCOMPARE(request->header("Content-Type"), QByteArray("application/octet-stream"));
    }

    // --- downloads ---

    void download_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("chunked") << true;
        QTest::newRow("content length") << false;
    }

    void download()
    {
        QFETCH(bool, chunked);
        // 64 KiB in pieces of 16 KiB makes four pieces, sent 150 ms apart. The gaps are longer
        // than the progress interval, which is why at least two reports can be expected below.
        const QByteArray body = sampleBytes(64 * 1024);
        // Qt reports download progress at most every 100 ms or so.
        FakeReply reply = FakeReply::streamed(body, 16 * 1024, 150ms, "audio/mpeg");
        reply.chunkedEncoding = chunked;
        service->on("GET", QStringLiteral("/file.mp3"), reply);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.mp3"));
        // Shared with the callback, so the list lives as long as whichever of the two lasts
        // longer.
        auto progress = std::make_shared<QList<std::pair<qint64, qint64>>>();

        const auto outcome = runTask(dio().download(QStringLiteral("/file.mp3"), path,
                                                    [progress](qint64 received, qint64 total) {
                                                        progress->append({received, total});
                                                    }));
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->status, 200);
        // The bytes went to the file, so the reply itself carries none.
        QVERIFY(outcome.value->body.isEmpty());
        QCOMPARE(fileContents(path), body);
        QVERIFY(progress->size() >= 2);
        QCOMPARE(progress->last().first, qint64(body.size()));
        // Reports may repeat a figure but never go back.
        for (qsizetype i = 1; i < progress->size(); ++i)
            QVERIFY(progress->at(i).first >= progress->at(i - 1).first);
        // Only a Content-Length tells the total in advance; a chunked reply has none, so nothing
        // is checked about it there.
        if (!chunked)
            QCOMPARE(progress->first().second, qint64(body.size()));
    }

    void downloadFailures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("error status") << QStringLiteral("status");
        QTest::newRow("cut off") << QStringLiteral("cut");
    }

    void downloadFailures()
    {
        QFETCH(QString, fault);
        // The cut row sends these 20000 bytes while announcing 40000, so the connection ends in
        // the middle of the body.
        const QByteArray half = sampleBytes(20000);
        service->on("GET", QStringLiteral("/f"),
                      fault == QLatin1String("status") ? FakeReply::error(404, QStringLiteral("没有"))
                                                       : FakeReply::truncated(half, 40000));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        // Both rows start with an existing file at the target, and both expect its old contents to
        // be gone afterwards, even though the download fails.
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale contents");
        // Closing flushes the text to disk before the download opens the same path.
        stale.close();
        int progressCalls = 0;

        const auto outcome =
            runTask(dio().download(QStringLiteral("/f"), path, [&](qint64, qint64) { ++progressCalls; }));
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        if (fault == QLatin1String("status")) {
            // The error body stays with the reply, not in the file.
            QCOMPARE(toString(error->kind()), toString(RequestErrorKind::badResponse));
            QCOMPARE(error->serverMessage(), std::optional<QString>(QStringLiteral("没有")));
            // Empty and not "<missing>": the file exists, but neither the old text nor the error
            // body is in it.
            QCOMPARE(fileContents(path), QByteArray());
            // An error body is not progress of the download, so the callback stays silent.
            QCOMPARE(progressCalls, 0);
        } else {
            QCOMPARE(toString(error->kind()), toString(RequestErrorKind::connectionError));
            // The status line had already arrived, yet the error has no response: an incomplete
            // reply counts as none, and that makes it a network failure.
            QVERIFY(!error->response());
            QVERIFY(isNetworkFailure(*error));
            // The part that arrived is kept, so a caller who wants no partial file has to remove
            // it after a failure.
            QCOMPARE(fileContents(path), half);
        }
    }

    // --- failures without a reply ---

    void connectTimeout_data()
    {
        QTest::addColumn<bool>("perRequest");
        QTest::newRow("client setting") << false;
        QTest::newRow("request option") << true;
    }

    // Loopback connects at once, so the connect phase is held up by a listener whose accept queue
    // is full: the kernel drops the handshake and the socket stays connecting.
    void connectTimeout()
    {
        QFETCH(bool, perRequest);
        // Declared before the client and therefore destroyed after it, so the listener is there
        // for the whole life of the connection attempt.
        HangingListener hanging;
        HttpClient::Settings settings;
        settings.baseUrl = hanging.baseUrl();
        // In the per-request row the client's own limit is 30 s, so only the 200 ms of the request
        // option can end the attempt within the three seconds checked at the end.
        settings.connectTimeout = perRequest ? 30s : 200ms;
        // Far above the connect limit, so that it cannot be the one that fires.
        settings.receiveTimeout = 30s;
        HttpClient client(settings);
        RequestOptions options;
        if (perRequest)
            options.connectTimeout = 200ms;

        QElapsedTimer clock;
        clock.start();
        const auto outcome = runTask(client.get(QStringLiteral("/x"), options));
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::connectTimeout));
        QVERIFY(!error->response());
        QVERIFY(isNetworkFailure(*error));
        QVERIFY2(clock.elapsed() < 3000, "the connect time-out came late");
    }

    void receiveTimeout_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("late reply") << QStringLiteral("late") << true;
        // The limit has to work on its own here, as there will never be a reply or a disconnect to
        // end the wait.
        QTest::newRow("never answers") << QStringLiteral("never") << true;
        QTest::newRow("stream stalls") << QStringLiteral("stall") << true;
        QTest::newRow("steady stream longer than the limit") << QStringLiteral("steady") << false;
        QTest::newRow("raised for the request") << QStringLiteral("raised") << false;
    }

    void receiveTimeout()
    {
        QFETCH(QString, script);
        QFETCH(bool, timesOut);
        const QByteArray body = sampleBytes(8000);
        // The default script, used by the "late" row: 800 ms of silence against the client's limit
        // of 200 ms.
        FakeReply reply = FakeReply::text("late").withDelay(800ms);
        RequestOptions options;
        if (script == QLatin1String("never")) {
            reply = FakeReply::neverAnswer();
        } else if (script == QLatin1String("stall")) {
            // Four pieces of 2000 bytes with 700 ms between them: data does start to flow, and the
            // first gap then exceeds the 200 ms limit.
            reply = FakeReply::streamed(body, 2000, 700ms);
        } else if (script == QLatin1String("steady")) {
            // Eight pieces make seven gaps of 60 ms. The whole takes more than twice the 200 ms
            // limit but no single gap comes near it, so the limit must apply to silence and not to
            // the total time.
            reply = FakeReply::streamed(body, 1000, 60ms); // about 420 ms in all
        } else if (script == QLatin1String("raised")) {
            // Too late for the client's 200 ms but well within the three seconds of the request
            // option, which must therefore replace the client's setting.
            reply = FakeReply::text("late").withDelay(400ms);
            options.receiveTimeout = 3s;
        }
        service->on("GET", QStringLiteral("/slow"), reply);
        auto client = makeClient(2s, 200ms);

        const auto outcome = runTask(client->get(QStringLiteral("/slow"), options));
        QVERIFY(outcome.finished);
        if (!timesOut) {
            QVERIFY(outcome.value);
            QCOMPARE(outcome.value->status, 200);
            return;
        }
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::receiveTimeout));
        // Holds for the stalled stream too, although part of that reply had arrived.
        QVERIFY(!error->response());
        QVERIFY(isNetworkFailure(*error));
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("closed without reply") << QStringLiteral("closed");
        QTest::newRow("refused") << QStringLiteral("refused");
        QTest::newRow("body cut off") << QStringLiteral("cut");
    }

    void connectionFailures()
    {
        QFETCH(QString, script);
        // The cut reply delivers 5 of its 100 bytes. The refused row does not use this script,
        // because its path is replaced below.
        service->on("GET", QStringLiteral("/c"),
                      script == QLatin1String("cut") ? FakeReply::truncated("{\"a\":", 100, "application/json")
                                                     : FakeReply::closeWithoutReply());
        QString path = QStringLiteral("/c");
        if (script == QLatin1String("refused")) {
            // A port that was free a moment ago and has no listener now.
            QTcpServer probe;
            // Port 0 lets the system pick a free port.
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            QUrl url = service->baseUrl();
            // The port has to be read while the server listens; after close() it is reported as 0.
            url.setPort(probe.serverPort());
            probe.close();
            // A complete URL, so the client connects to the unused port instead of to its base
            // address.
            path = url.toString() + QStringLiteral("/c");
        }
        auto client = makeClient();

        const auto outcome = runTask(client->get(path));
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::connectionError));
        QVERIFY(!error->response());
        QVERIFY(isNetworkFailure(*error));
    }

    void sendTimeout_data()
    {
        QTest::addColumn<bool>("peerStalls");
        QTest::addColumn<bool>("withSendTimeout");
        QTest::addColumn<QString>("outcome");
        // Both limits are 300 ms in this row, and the send time-out must be the one reported.
        QTest::newRow("upload stalls") << true << true << QStringLiteral("sendTimeout");
        // Without a send time-out the receive time-out still bounds a stalled upload.
        QTest::newRow("upload stalls, no send limit") << true << false << QStringLiteral("receiveTimeout");
        // The reply takes 600 ms, twice the send limit, and still succeeds: that limit covers the
        // upload only and must stop counting once the body is out.
        QTest::newRow("slow reply after the upload") << false << true << QStringLiteral("success");
    }

    // A peer that reads nothing: a large body fills the socket buffers and the upload stops.
    void sendTimeout()
    {
        QFETCH(bool, peerStalls);
        QFETCH(bool, withSendTimeout);
        QFETCH(QString, outcome);
        // Must be set before the client connects, since it decides how the service treats the
        // connection.
        service->setStallConnections(peerStalls);
        service->on("POST", QStringLiteral("/upload"), FakeReply::json(Json::object()).withDelay(600ms));
        // With a stalling peer the receive limit is 300 ms, otherwise 2 s. The send limit is 300
        // ms in the rows that have one.
        auto client = makeClient(2s, peerStalls ? 300ms : 2s, withSendTimeout ? std::optional(300ms) : std::nullopt);
        // 64 MiB is meant to be more than the socket buffers can hold, so the upload cannot finish
        // against a peer that does not read. The 4 MiB of the other case do get through.
        const QByteArray body(peerStalls ? 64 << 20 : 4 << 20, 'x');

        const auto result = runTask(client->send("POST", QStringLiteral("/upload"), body));
        QVERIFY(result.finished);
        if (outcome == QLatin1String("success")) {
            QVERIFY(result.value);
            QCOMPARE(service->lastRequest()->body.size(), body.size());
            return;
        }
        const auto error = result.errorAs<RequestError>();
        QVERIFY(error);
        // The column holds the name of the expected kind, so it is compared with toString
        // directly.
        QCOMPARE(toString(error->kind()), outcome);
        QVERIFY(isNetworkFailure(*error));
    }

    void cancellation_data()
    {
        QTest::addColumn<bool>("beforeSending");
        QTest::newRow("while waiting") << false;
        QTest::newRow("before sending") << true;
    }

    void cancellation()
    {
        QFETCH(bool, beforeSending);
        service->on("GET", QStringLiteral("/wait"), FakeReply::neverAnswer());
        RequestOptions options;
        // Cancelled before the request exists: the client has to notice this at the start, for no
        // later signal will come. In the other row a copy of the token is cancelled once the
        // service has the request, which works because copies share their state.
        if (beforeSending)
            options.cancel.cancel();
        else
            connect(service.get(), &FakeService::requestReceived, this, [token = options.cancel]() mutable { token.cancel(); });

        // The service never answers, so only the cancellation can end this before the three
        // seconds are over.
        const auto outcome = runTask(dio().get(QStringLiteral("/wait"), options), 3s);
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::cancelled));
        QVERIFY(!isNetworkFailure(*error));
        // Gives a request that was wrongly sent the time to arrive before the count is taken.
        QTest::qWait(20);
        QCOMPARE(service->requests().size(), beforeSending ? 0 : 1);
    }

    void destroyedClientEndsItsRequests()
    {
        service->on("GET", QStringLiteral("/wait"), FakeReply::neverAnswer());
        auto client = makeClient();
        // Destroys the client while its request is in flight, from within the event loop that
        // runTask spins. The pending coroutine has to end with an error of its own and must not
        // touch the client any more.
        connect(service.get(), &FakeService::requestReceived, this, [&client] { client.reset(); });

        const auto outcome = runTask(client->get(QStringLiteral("/wait")), 3s);
        QVERIFY(outcome.finished);
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        // The caller sees the same kind as for a cancellation of its own, not a connection error.
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::cancelled));
    }

    // --- shared connections ---

    void clientsShareConnections()
    {
        // Every client of the thread goes through the same managers: twenty requests in a row, each
        // from a client of its own, ride on one kept-alive connection.
        service->on("GET", QStringLiteral("/n"), FakeReply::json(Json{{"ok", true}}));
        for (int i = 0; i < 20; ++i) {
            // Owns the client for one round only. It is destroyed before the next round starts, so
            // the connection has to outlive the client that opened it.
            std::unique_ptr<HttpClient> own;
            HttpClient* client = nullptr;
            // The twenty rounds split into seven with a plain client, seven with an unhooked one
            // and six with the shared one.
            switch (i % 3) {
            case 0:
                own = makeClient();
                client = own.get();
                break;
            case 1:
                own = ApiClient::createUnhooked();
                client = own.get();
                break;
            default:
                // Resetting first makes dio() hand out a new shared client, so these rounds do not
                // simply reuse the previous one.
                ApiClient::resetForTests();
                client = &dio();
            }
            QVERIFY(runTask(client->get(QStringLiteral("/n"))).value);
        }
        QCOMPARE(service->count("GET", QStringLiteral("/n")), 20);
        // A second accepted connection would mean that some client brought its own connection
        // pool.
        QCOMPARE(service->acceptedConnections(), 1);
    }

    void longTransfersLeaveShortRequestsAlone_data()
    {
        QTest::addColumn<bool>("downloads");
        QTest::newRow("long receive time-outs") << false;
        QTest::newRow("downloads") << true;
    }

    // More long transfers to the service than one pool holds connections to it (six over HTTP/1.1):
    // a short request still gets a connection of its own at once instead of queueing behind them
    // until its connect time-out.
    void longTransfersLeaveShortRequestsAlone()
    {
        QFETCH(bool, downloads);
        QTemporaryDir dir;
        service->on("GET", QStringLiteral("/slow"), FakeReply::neverAnswer());
        service->on("GET", QStringLiteral("/quick"), FakeReply::json(Json{{"ok", true}}));
        // Downloads are long whatever their time-outs; other requests when they may wait longer
        // than the configured receive time-out.
        auto longClient = downloads ? makeClient(2s, 2s) : makeClient(2s, 60s);
        CancelToken cancel;
        RequestOptions options;
        // All eight transfers get the same token, so a single cancel() ends them together.
        options.cancel = cancel;
        auto ended = std::make_shared<int>(0);
        // Two more than the six connections of a pool, so that some transfers really are queueing.
        constexpr int kLong = 8;
        for (int i = 0; i < kLong; ++i) {
            auto task = downloads
                ? longClient->download(QStringLiteral("/slow"), dir.filePath(QString::number(i)), {}, options)
                : longClient->get(QStringLiteral("/slow"), options);
            // Starts the transfer without waiting for it; countEnd takes over the task and counts
            // it when it ends.
            fireAndForget(countEnd(std::move(task), ended), "long transfer");
        }
        // Waits for six and not eight, because the remaining two have no connection yet and cannot
        // have reached the service. From here on the pool is full.
        QVERIFY(service->waitForRequest("GET", QStringLiteral("/slow"), 6));

        // If the short request queued behind the long ones, it would run into this 500 ms connect
        // limit. The 400 ms bound below also catches a wait that ends just before it.
        auto shortClient = makeClient(500ms, 2s);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = runTask(shortClient->get(QStringLiteral("/quick")));
        QVERIFY2(outcome.value, qPrintable(describeError(outcome.error)));
        QVERIFY2(clock.elapsed() < 400, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));

        cancel.cancel();
        // Waits until all eight have ended while the long client and the temporary directory still
        // exist, so no transfer runs on into the next row.
        QTRY_COMPARE(*ended, kLong);
    }

    // --- redirects ---

    void redirects_data()
    {
        QTest::addColumn<bool>("otherOrigin");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("publicWithOwnToken");
        QTest::addColumn<bool>("followRedirects");
        QTest::addColumn<bool>("clientNeverFollows");
        // The expected result. When false, the redirect itself must come back as the failure and
        // its target must not be contacted.
        QTest::addColumn<bool>("followed");

        QTest::newRow("same origin, signed in") << false << true << false << true << false << true;
        // Crossing to another origin is allowed as long as the request carries no credential; the
        // next two rows differ from it only in having one.
        QTest::newRow("other origin, signed out") << true << false << false << true << false << true;
        QTest::newRow("other origin, signed in") << true << true << false << true << false << false;
        QTest::newRow("other origin, own Authorization") << true << false << true << true << false << false;
        QTest::newRow("request follows none") << false << true << false << false << false << false;
        QTest::newRow("client follows none") << false << false << false << true << true << false;
    }

    void redirects()
    {
        QFETCH(bool, otherOrigin);
        QFETCH(bool, signedIn);
        QFETCH(bool, publicWithOwnToken);
        QFETCH(bool, followRedirects);
        QFETCH(bool, clientNeverFollows);
        QFETCH(bool, followed);
        FakeService other;
        FakeService& target = otherOrigin ? other : *service;
        target.on("GET", QStringLiteral("/new"), FakeReply::json({{"moved", true}}));
        const QUrl newUrl = target.url(QStringLiteral("/new"));
        service->on("GET", QStringLiteral("/old"), FakeReply::redirect(newUrl));
        if (signedIn)
            setActiveAuthToken(QStringLiteral("tok-1"));
        RequestOptions options;
        options.followRedirects = followRedirects;
        if (publicWithOwnToken) {
            options.publicRequest = true;
            options.headers.emplaceBack("Authorization", "Bearer own");
        }
        std::unique_ptr<HttpClient> neverFollowing;
        HttpClient* client = &dio();
        if (clientNeverFollows) {
            // Starts from the shared client's settings, so that the ban on redirects is the only
            // setting that differs.
            HttpClient::Settings settings = dio().settings();
            settings.neverFollowRedirects = true;
            neverFollowing = std::make_unique<HttpClient>(settings);
            client = neverFollowing.get();
        }

        const auto outcome = runTask(client->get(QStringLiteral("/old"), options));
        QVERIFY(outcome.finished);
        if (followed) {
            QVERIFY(outcome.value);
            // The reply names the address that finally answered, not the one that was asked for.
            QCOMPARE(outcome.value->url, newUrl);
            const auto request = target.lastRequest("GET", QStringLiteral("/new"));
            QVERIFY(request);
            // On the followed hop within the origin the session token goes along; signed out,
            // there is no header at all.
            QCOMPARE(request->header("Authorization"), signedIn ? QByteArray("Bearer tok-1") : QByteArray());
            return;
        }
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::badResponse));
        // A redirect that is not followed is an error like any status outside 2xx, and it keeps
        // its Location header so that the caller can see where it pointed.
        QCOMPARE(error->status(), std::optional<int>(302));
        QCOMPARE(error->response()->header("Location"), newUrl.toEncoded());
        QCOMPARE(target.count("GET", QStringLiteral("/new")), 0);
    }

    // Whatever the redirect's status, a request with a credential in it (a password in a form or a
    // JSON body, a multipart form, the session token, an Authorization header of its own) goes no
    // further than its own origin; within it, the redirect is followed with the body kept.
    void credentialsStayOnOrigin_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("otherOrigin");
        const QStringList kinds{QStringLiteral("password form"), QStringLiteral("password json"),
                                QStringLiteral("multipart"), QStringLiteral("session token"),
                                QStringLiteral("own authorization")};
        // The rows that follow a redirect come first: each row's servers are new, and after many
        // rows a new server can take the port of an earlier one whose connection the shared
        // network manager still keeps.
        QTest::newRow("307 password form within the origin") << 307 << QStringLiteral("password form") << false;
        QTest::newRow("308 password json within the origin") << 308 << QStringLiteral("password json") << false;
        // Five statuses times five kinds give 25 rows in which the other origin must receive
        // nothing.
        for (const int status : {301, 302, 303, 307, 308}) {
            for (const QString& kind : kinds)
                QTest::addRow("%d %s to another origin", status, qPrintable(kind)) << status << kind << true;
        }
    }

    void credentialsStayOnOrigin()
    {
        QFETCH(int, status);
        QFETCH(QString, kind);
        QFETCH(bool, otherOrigin);
        FakeService other;
        FakeService& target = otherOrigin ? other : *service;
        // Any method is answered, because depending on the status the request may go on as a POST
        // or as a GET.
        target.on("*", QStringLiteral("/new"), FakeReply::json({{"moved", true}}));
        const QUrl newUrl = target.url(QStringLiteral("/new"));
        service->on("*", QStringLiteral("/old"), FakeReply::redirect(newUrl, status));
        RequestOptions options;
        // Keeps the session out of the request, so that the credential named by the row is the
        // only one in it.
        options.publicRequest = true;
        // Left empty here and filled by exactly one of the branches below, which is then run in
        // one place.
        QCoro::Task<HttpResponse> task;
        if (kind == QStringLiteral("password form")) {
            task = dio().postForm(QStringLiteral("/old"),
                                  {{QStringLiteral("email"), QStringLiteral("a@b.c")},
                                   {QStringLiteral("password"), QStringLiteral("secret-pw")}},
                                  options);
        } else if (kind == QStringLiteral("password json")) {
            task = dio().post(QStringLiteral("/old"), Json{{"password", "secret-pw"}}, options);
        } else if (kind == QStringLiteral("multipart")) {
            task = dio().postMultipart(QStringLiteral("/old"), {{"password", "secret-pw", {}, {}}}, options);
        } else if (kind == QStringLiteral("session token")) {
            setActiveAuthToken(QStringLiteral("tok-1"));
            // The options are left out on purpose: a public request would not get the session
            // token that this kind is about.
            task = dio().get(QStringLiteral("/old"));
        } else {
            options.headers.emplaceBack("Authorization", "Bearer own");
            task = dio().get(QStringLiteral("/old"), options);
        }

        const auto outcome = runTask(std::move(task));
        QVERIFY(outcome.finished);
        if (!otherOrigin) {
            QVERIFY2(outcome.value, qPrintable(describeError(outcome.error)));
            QCOMPARE(outcome.value->url, newUrl);
            const auto request = service->lastRequest();
            QVERIFY(request);
            // The last request must be the repeated one at the new address, with the password
            // still in its body.
            QCOMPARE(request->path, QStringLiteral("/new"));
            QVERIFY(request->body.contains("secret-pw"));
            // The body went to each address once: the first is never sent again.
            QCOMPARE(service->count("POST", QStringLiteral("/old")), 1);
            QCOMPARE(service->count("POST", QStringLiteral("/new")), 1);
            return;
        }
        // Counts every request and not just /new, so that any contact with the other origin fails
        // the row.
        QCOMPARE(other.requests().size(), 0);
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::badResponse));
        QCOMPARE(error->status(), std::optional<int>(status));
    }

    // A request with a body, redirected within its origin (to a relative address): 307 and 308
    // repeat it as it was, 303 and a POST's 301 or 302 go on as a GET without body or its type.
    void bodyRedirectWithinOrigin_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("sentOn");

        QTest::newRow("301 POST") << 301 << QByteArray("POST") << QByteArray("GET");
        QTest::newRow("302 POST") << 302 << QByteArray("POST") << QByteArray("GET");
        // Only a POST turns into a GET on 301 or 302; a PUT keeps its method and its body. A 303
        // turns the PUT of the next row into a GET.
        QTest::newRow("302 PUT") << 302 << QByteArray("PUT") << QByteArray("PUT");
        QTest::newRow("303 PUT") << 303 << QByteArray("PUT") << QByteArray("GET");
        QTest::newRow("307 PUT") << 307 << QByteArray("PUT") << QByteArray("PUT");
        QTest::newRow("308 PATCH") << 308 << QByteArray("PATCH") << QByteArray("PATCH");
    }

    void bodyRedirectWithinOrigin()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, sentOn);
        service->on("*", QStringLiteral("/a/new"), FakeReply::json({{"moved", true}}));
        // A relative Location is resolved against the address of the request: "new" seen from
        // /a/old is /a/new.
        service->on("*", QStringLiteral("/a/old"), FakeReply::raw(status, {}).withHeader("Location", "new"));
        const auto client = makeClient();
        RequestOptions options;
        options.contentType = QByteArray("application/json");

        const auto outcome = runTask(client->send(method, QStringLiteral("/a/old"), R"({"k":"v"})", options));
        QVERIFY2(outcome.value, qPrintable(describeError(outcome.error)));
        QCOMPARE(outcome.value->url, service->url(QStringLiteral("/a/new")));
        QCOMPARE(outcome.value->json, Json({{"moved", true}}));
        // The original and one follow-up; anything more would mean that a request was repeated.
        QCOMPARE(service->requests().size(), 2);
        const auto request = service->lastRequest();
        QCOMPARE(request->path, QStringLiteral("/a/new"));
        QCOMPARE(request->method, sentOn);
        // In these rows an unchanged method means that the body and its type were kept, while a
        // change to GET means that both were dropped.
        const bool repeated = sentOn == method;
        QCOMPARE(request->body, repeated ? QByteArray(R"({"k":"v"})") : QByteArray());
        QCOMPARE(request->header("Content-Type"), repeated ? QByteArray("application/json") : QByteArray());
    }

    // The origin is checked at every hop, and a loop ends: the last redirect is then the reply.
    void bodyRedirectRefused_data()
    {
        QTest::addColumn<bool>("loop");
        QTest::newRow("second hop to another origin") << false;
        QTest::newRow("redirect loop") << true;
    }

    void bodyRedirectRefused()
    {
        QFETCH(bool, loop);
        FakeService other;
        other.on("*", QStringLiteral("/new"), FakeReply::json(Json::object()));
        // Without a loop the way is /old, then /mid on the same origin, then /new on the other
        // one. The first hop is followed with its body and the second refused. With a loop, /old
        // points to itself.
        const QString next = loop ? QStringLiteral("/old") : QStringLiteral("/mid");
        service->on("*", QStringLiteral("/old"), FakeReply::redirect(service->url(next), 307));
        service->on("*", QStringLiteral("/mid"), FakeReply::redirect(other.url(QStringLiteral("/new")), 307));

        const auto client = makeClient();
        const auto outcome = runTask(client->post(QStringLiteral("/old"), Json{{"password", "secret-pw"}}), 10s);
        QVERIFY(outcome.finished);
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::badResponse));
        QCOMPARE(error->status(), std::optional<int>(307));
        QCOMPARE(other.requests().size(), 0);
        // More than two requests show that the loop was really followed before the client gave up;
        // the exact limit is left open.
        if (loop)
            QVERIFY(service->count("POST", QStringLiteral("/old")) > 2);
        else
            QVERIFY(service->lastRequest("POST", QStringLiteral("/mid"))->body.contains("secret-pw"));
    }

    // --- the session hooks of the shared client ---

    void authorizationHeader_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("publicRequest");
        QTest::addColumn<QByteArray>("callerName");
        QTest::addColumn<QByteArray>("callerValue");
        QTest::addColumn<QByteArray>("sent");
        // Tells whether the token is recorded as sessionToken in the options of the request, which
        // should happen only when the client itself attached the session's token.
        QTest::addColumn<bool>("noted");

        QTest::newRow("signed out") << false << false << QByteArray() << QByteArray() << QByteArray() << false;
        QTest::newRow("signed out, caller's header") << false << false << QByteArray("Authorization") << QByteArray("Bearer mine") << QByteArray("Bearer mine") << false;
        QTest::newRow("signed in") << true << false << QByteArray() << QByteArray() << QByteArray("Bearer tok-1") << true;
        // A signed-in request gets the active token in place of the caller's header; only a public
        // request keeps the caller's own.
        QTest::newRow("signed in, caller's header replaced") << true << false << QByteArray("Authorization") << QByteArray("Bearer mine") << QByteArray("Bearer tok-1") << true;
        QTest::newRow("signed in, lower-case caller's header replaced") << true << false << QByteArray("authorization") << QByteArray("Bearer mine") << QByteArray("Bearer tok-1") << true;
        QTest::newRow("public, caller's header kept") << true << true << QByteArray("Authorization") << QByteArray("Bearer mine") << QByteArray("Bearer mine") << false;
        QTest::newRow("public, no header") << true << true << QByteArray() << QByteArray() << QByteArray() << false;
    }

    void authorizationHeader()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, publicRequest);
        QFETCH(QByteArray, callerName);
        QFETCH(QByteArray, callerValue);
        QFETCH(QByteArray, sent);
        QFETCH(bool, noted);
        // A failing reply, so that the options the request went out with come back in the error.
        service->on("GET", QStringLiteral("/me"), FakeReply::error(409, QStringLiteral("x")));
        if (signedIn)
            setActiveAuthToken(QStringLiteral("tok-1"));
        RequestOptions options;
        options.publicRequest = publicRequest;
        if (!callerName.isEmpty())
            options.headers.append({callerName, callerValue});

        const auto error = runTask(dio().get(QStringLiteral("/me"), options)).errorAs<RequestError>();
        QVERIFY(error);
        const auto request = service->lastRequest();
        QVERIFY(request);
        QCOMPARE(request->header("Authorization"), sent);
        // An Authorization in another case must not remain beside the new one, so exactly one
        // header is expected, or none.
        QCOMPARE(headerCount(*request, "Authorization"), sent.isEmpty() ? 0 : 1);
        // A caller's own token is never recorded, even when it was sent.
        QCOMPARE(error->options().sessionToken,
                 noted ? std::optional<QString>(QStringLiteral("tok-1")) : std::optional<QString>());
    }

    void otherOriginNeverGetsToken()
    {
        FakeService other;
        other.on("GET", QStringLiteral("/x"), FakeReply::json(Json::object()));
        setActiveAuthToken(QStringLiteral("tok-1"));
        // The request is not refused, only sent without the token.
        QVERIFY(runTask(dio().get(other.url(QStringLiteral("/x")).toString())).value);
        QCOMPARE(other.lastRequest()->header("Authorization"), QByteArray());
        // Same host, another port: another origin too.
        QVERIFY(other.port() != service->port());
    }

    void aiRequestRefused_data()
    {
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("otherOrigin");
        QTest::newRow("signed out") << QString() << QStringLiteral("tok-1") << false;
        // Both tokens are empty and therefore equal, yet the request must be refused: being signed
        // in is a condition of its own and not just a matter of matching.
        QTest::newRow("signed out, empty expected token") << QString() << QString() << false;
        QTest::newRow("token replaced") << QStringLiteral("tok-2") << QStringLiteral("tok-1") << false;
        // The tokens match, and the foreign address alone is the reason to refuse.
        QTest::newRow("other origin") << QStringLiteral("tok-1") << QStringLiteral("tok-1") << true;
    }

    void aiRequestRefused()
    {
        QFETCH(QString, active);
        QFETCH(QString, expected);
        QFETCH(bool, otherOrigin);
        FakeService other;
        setActiveAuthToken(active);
        // Installed to show that it is not called: a refusal on the client's side says nothing
        // about whether the token is still valid.
        setOnAuthTokenInvalid(&recordInvalidation);
        RequestOptions options;
        options.expectedAiToken = expected;
        const QString path = otherOrigin ? other.url(QStringLiteral("/ai")).toString() : QStringLiteral("/ai");

        const auto outcome = runTask(dio().post(path, Json{{"q", "?"}}, options));
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        // Not a cancellation and not a network failure: the cause is a StateError whose text is
        // shown to the user as it is.
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::other));
        QVERIFY(!error->response());
        QVERIFY(!isNetworkFailure(*error));
        QCOMPARE(stateErrorText(error->cause()), std::optional<QString>(kSessionChanged));
        QCOMPARE(userMessage(outcome.error, QStringLiteral("fallback")), kSessionChanged);
        QTest::qWait(20);
        QCOMPARE(service->requests().size(), 0);
        QCOMPARE(other.requests().size(), 0);
        QVERIFY(g_invalidated.isEmpty());
    }

    void aiRequestUnderCurrentSession()
    {
        service->on("POST", QStringLiteral("/ai"), FakeReply::json({{"status", "success"}}));
        setActiveAuthToken(QStringLiteral("tok-1"));
        RequestOptions options;
        // The counterpart to aiRequestRefused: the expected token is the active one, so the
        // request goes out and carries it.
        options.expectedAiToken = QStringLiteral("tok-1");
        QVERIFY(runTask(dio().post(QStringLiteral("/ai"), Json{{"q", "?"}}, options)).value);
        QCOMPARE(service->lastRequest()->header("Authorization"), QByteArray("Bearer tok-1"));
    }

    void tokenInvalidation_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("publicWithOwnToken");
        QTest::addColumn<bool>("tokenReplacedInFlight");
        QTest::addColumn<bool>("invalidated");

        QTest::newRow("SESSION_INVALID") << QStringLiteral("SESSION_INVALID") << false << false << true;
        QTest::newRow("AUTH_REQUIRED") << QStringLiteral("AUTH_REQUIRED") << false << false << true;
        QTest::newRow("another code") << QStringLiteral("FORBIDDEN") << false << false << false;
        // This row sends the right code in a text reply, and without decoded JSON the code does
        // not count.
        QTest::newRow("not JSON") << QStringLiteral("text") << false << false << false;
        // The code alone is not enough; it must come with a 401.
        QTest::newRow("403") << QStringLiteral("403") << false << false << false;
        QTest::newRow("public request with its own token") << QStringLiteral("SESSION_INVALID") << true << false << false;
        QTest::newRow("token replaced in flight") << QStringLiteral("SESSION_INVALID") << false << true << false;
    }

    void tokenInvalidation()
    {
        QFETCH(QString, reply);
        QFETCH(bool, publicWithOwnToken);
        QFETCH(bool, tokenReplacedInFlight);
        QFETCH(bool, invalidated);
        // The column's text serves as the error code unless one of the two special scripts below
        // replaces the reply.
        FakeReply scripted = FakeReply::error(401, QStringLiteral("请重新登录"), reply);
        if (reply == QLatin1String("text"))
            scripted = FakeReply::text(R"({"code":"SESSION_INVALID"})", 401);
        else if (reply == QLatin1String("403"))
            scripted = FakeReply::error(403, QStringLiteral("no"), QStringLiteral("SESSION_INVALID"));
        // Runs when the request has arrived, so tok-1 is already on the wire when tok-2 takes its
        // place. The 401 then concerns the old token and must not invalidate the new session.
        service->on("GET", QStringLiteral("/auth/me"), [=](const FakeRequest&) {
            if (tokenReplacedInFlight)
                setActiveAuthToken(QStringLiteral("tok-2"));
            return scripted;
        });
        setActiveAuthToken(QStringLiteral("tok-1"));
        setOnAuthTokenInvalid(&recordInvalidation);
        RequestOptions options;
        if (publicWithOwnToken) {
            options.publicRequest = true;
            // The same token as the active one, so only the public flag can keep the session from
            // being invalidated.
            options.headers.emplaceBack("Authorization", "Bearer tok-1");
        }

        const auto error = runTask(dio().get(QStringLiteral("/auth/me"), options)).errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::badResponse));
        // The invalidation has finished by the time the caller sees the failure.
        QCOMPARE(g_invalidated, invalidated ? QStringList{QStringLiteral("tok-1")} : QStringList{});
    }

    void failedInvalidationStillDeliversTheFailure()
    {
        service->on("GET", QStringLiteral("/x"), FakeReply::sessionInvalid());
        setActiveAuthToken(QStringLiteral("tok-1"));
        setOnAuthTokenInvalid(&failingInvalidation);

        const auto outcome = runTask(dio().get(QStringLiteral("/x")));
        const auto error = outcome.errorAs<RequestError>();
        QVERIFY(error);
        // The caller gets the 401 of the service; the StateError of the hook must not replace it.
        QCOMPARE(error->status(), std::optional<int>(401));
        // Without this check the case would also pass if the hook had never been called.
        QCOMPARE(g_invalidated, QStringList{QStringLiteral("tok-1")});
    }

    void hooksCannotSwallowOrReplaceFailures()
    {
        service->on("GET", QStringLiteral("/x"), FakeReply::error(500, QStringLiteral("boom")));
        auto client = makeClient();
        // This hook gets the error after the request has failed. Its own exception must be
        // dropped, so the 500 still reaches the caller.
        client->setErrorHook(&throwingErrorHook);
        auto error = runTask(client->get(QStringLiteral("/x"))).errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(error->status(), std::optional<int>(500));

        // A request hook that throws refuses the request: nothing is sent.
        client->setRequestHook([](const QUrl&, QList<std::pair<QByteArray, QByteArray>>&, RequestOptions&) {
            throw StateError(QStringLiteral("refused"));
        });
        // The first half has already sent one request, so the count is compared with this figure
        // and not with zero.
        const int before = int(service->requests().size());
        error = runTask(client->get(QStringLiteral("/x"))).errorAs<RequestError>();
        QVERIFY(error);
        QCOMPARE(toString(error->kind()), toString(RequestErrorKind::other));
        // What the request hook threw is kept as the cause of the RequestError, unlike what the
        // error hook threw.
        QCOMPARE(stateErrorText(error->cause()), std::optional<QString>(QStringLiteral("refused")));
        QTest::qWait(20);
        QCOMPARE(int(service->requests().size()), before);
    }

    // --- the network-failure test ---

    void networkFailure_data()
    {
        // The kind travels through the table as an int and is cast back when the error is built.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withReply");
        QTest::addColumn<bool>("expected");
        QTest::newRow("connection error") << int(RequestErrorKind::connectionError) << false << true;
        QTest::newRow("connect time-out") << int(RequestErrorKind::connectTimeout) << false << true;
        QTest::newRow("receive time-out") << int(RequestErrorKind::receiveTimeout) << false << true;
        QTest::newRow("send time-out") << int(RequestErrorKind::sendTimeout) << false << true;
        // The kind alone would count as a network failure, but a reply that is present overrules
        // it.
        QTest::newRow("connection error with a reply") << int(RequestErrorKind::connectionError) << true << false;
        QTest::newRow("bad status") << int(RequestErrorKind::badResponse) << true << false;
        QTest::newRow("cancelled") << int(RequestErrorKind::cancelled) << false << false;
        QTest::newRow("other") << int(RequestErrorKind::other) << false << false;
    }

    void networkFailure()
    {
        QFETCH(int, kind);
        QFETCH(bool, withReply);
        QFETCH(bool, expected);
        std::optional<HttpResponse> reply;
        if (withReply)
            reply = HttpResponse{.status = 500};
        const RequestError error(RequestErrorKind(kind), QUrl(), RequestOptions(), reply);
        QCOMPARE(isNetworkFailure(error), expected);
        // The overload for an exception pointer must look inside and agree with the direct one.
        // Exceptions of other types and a null pointer both count as no network failure.
        QCOMPARE(isNetworkFailure(std::make_exception_ptr(error)), expected);
        QVERIFY(!isNetworkFailure(std::make_exception_ptr(StateError(QStringLiteral("x")))));
        QVERIFY(!isNetworkFailure(std::exception_ptr()));
    }
};

// Provides main with a QCoreApplication, so the event loop is there without any GUI. The moc
// output is included after it because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_http_client.moc"
