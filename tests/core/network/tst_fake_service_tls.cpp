/*
 * Checks the https side of the fake service: a self-signed certificate is made, served, and
 * accepted by the client for one origin only. Most tests start a service with the shared
 * TestCertificate, build a client with or without its PEM path, and compare the outcome with the
 * requests and connections the service counted. Trust is passed through the process-wide
 * configuration, which clientFor() writes before it builds the client, so each test starts and
 * ends with a reset of those values.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"
#include "support/test_ground.h"

#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace std::chrono_literals;

namespace {

// A client of the service at `base`, trusting `certificate` (a PEM path; empty: nothing extra)
// for the service's origin, as a demo build does.
std::unique_ptr<HttpClient> clientFor(const QUrl& base, const QString& certificate)
{
    // These two values are shared by the whole process: a second call replaces them for everyone,
    // as when a test asks first for a trusting client and then for one without a certificate.
    mutableConfig().baseUrl = base;
    mutableConfig().trustedServiceCertificate = certificate;
    HttpClient::Settings settings;
    settings.baseUrl = base;
    settings.connectTimeout = 3s;
    settings.receiveTimeout = 3s;
    return std::make_unique<HttpClient>(settings);
}

} // namespace

// The https variant of the fake service, with the certificate made for it, through the real client.
class FakeServiceTlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Reset on both sides of a test, as a failed check returns early and would otherwise leave its
    // trusted certificate to the next one.
    void init() { resetProcessValues(); }
    void cleanup() { resetProcessValues(); }

    void generatedCertificateIsForTheLoopbackAddress()
    {
        QTemporaryDir dir;
        const CertificateFiles files = generateSelfSignedCertificate(dir.filePath(QStringLiteral("tls")), 10);
        const auto identity = loadTlsIdentity(files);
        QVERIFY(identity);
        const auto names = identity->certificate.subjectAlternativeNames();
        // A URL with a bare address is matched against entries of this kind, not against DNS
        // names.
        QCOMPARE(names.values(QSsl::IpAddressEntry), QStringList{QStringLiteral("127.0.0.1")});
        // The pair was made with a lifetime of 10, so 9 is still covered and 11 is not.
        QVERIFY(certificateUsable(files, 9));
        QVERIFY(!certificateUsable(files, 11));
        // The mask keeps just the read bits of group and others; the owner's rights are not
        // compared.
        QCOMPARE(QFile::permissions(files.key) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        // A second run replaces the pair: a new key, so an old certificate never pairs with it.
        const QByteArray firstKey = identity->key.toPem();
        // Written to the same directory, so the paths in `files` now name the new pair, while
        // `identity` still holds the first key in memory.
        generateSelfSignedCertificate(dir.filePath(QStringLiteral("tls")), 10);
        QVERIFY(loadTlsIdentity(files)->key.toPem() != firstKey);
        // A missing key file gives an empty result even though the certificate beside it is
        // readable.
        QVERIFY(!loadTlsIdentity({files.certificate, dir.filePath(QStringLiteral("missing.pem"))}));
    }

    void httpsIsTrustedOnlyThroughTheCertificate()
    {
        const TestCertificate& certificate = TestCertificate::instance();
        FakeService service(certificate.serviceOptions());
        QVERIFY(service.isTls());
        QCOMPARE(service.baseUrl().scheme(), QStringLiteral("https"));
        service.on("GET", QStringLiteral("/ping"), FakeReply::json({{"pong", true}}));

        // This client's request is the one ping that the count at the end expects.
        auto trusting = clientFor(service.baseUrl(), certificate.files().certificate);
        const auto ok = runTask(trusting->get(QStringLiteral("/ping")));
        QVERIFY2(ok.value, qPrintable(describeError(ok.error)));
        QCOMPARE(ok.value->json, std::optional<Json>(Json{{"pong", true}}));

        // Without the certificate the handshake fails and nothing reaches a route.
        auto plain = clientFor(service.baseUrl(), QString());
        const auto refused = runTask(plain->get(QStringLiteral("/ping"))).errorAs<RequestError>();
        QVERIFY(refused);
        // Without a status the failure came before any HTTP reply, which tells a refused handshake
        // from a route that answered with an error.
        QVERIFY(!refused->status());
        QCOMPARE(service.count("GET", QStringLiteral("/ping")), 1);
    }

    // The trusted file is read once for all clients, and again when it is replaced.
    void replacedCertificateFileIsReadAgain()
    {
        const TestCertificate& certificate = TestCertificate::instance();
        FakeService service(certificate.serviceOptions());
        service.on("GET", QStringLiteral("/ping"), FakeReply::json({{"pong", true}}));
        QTemporaryDir dir;
        const QString trusted = dir.filePath(QStringLiteral("trusted.pem"));
        const CertificateFiles other = generateSelfSignedCertificate(dir.filePath(QStringLiteral("other")), 10);
        // The trusted file is a copy under its own path, so it can be replaced without touching
        // the certificate that the other tests share.
        QVERIFY(QFile::copy(certificate.files().certificate, trusted));

        // The client is a temporary that lives until the end of the statement, long enough for
        // runTask() to finish. The second ping therefore comes from a new client, with the file
        // unchanged.
        QVERIFY(runTask(clientFor(service.baseUrl(), trusted)->get(QStringLiteral("/ping"))).value);
        QVERIFY(runTask(clientFor(service.baseUrl(), trusted)->get(QStringLiteral("/ping"))).value);

        // Another certificate in its place (a new size or time): the service's is trusted no more.
        QVERIFY(QFile::remove(trusted));
        QFile replacement(trusted);
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        QFile source(other.certificate);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The extra newline changes the file's size. Without it, two certificates of equal length
        // written in quick succession could look like the same file. Text after the PEM block does
        // not alter the certificate.
        replacement.write(source.readAll() + QByteArray("\n"));
        // Closing flushes the data, so the next client reads the complete file.
        replacement.close();
        const auto refused = runTask(clientFor(service.baseUrl(), trusted)->get(QStringLiteral("/ping")));
        QVERIFY(refused.errorAs<RequestError>());
        // Both pings date from before the replacement; the refused request reached no route.
        QCOMPARE(service.count("GET", QStringLiteral("/ping")), 2);
    }

    void certificateIsTrustedForTheServiceOriginAlone()
    {
        const TestCertificate& certificate = TestCertificate::instance();
        FakeService service(certificate.serviceOptions());
        // Two services listening at once have different ports, and a different port is enough to
        // make another origin.
        FakeService elsewhere(certificate.serviceOptions()); // same certificate, another origin
        elsewhere.on("GET", QStringLiteral("/ping"), FakeReply::text("pong"));

        auto client = clientFor(service.baseUrl(), certificate.files().certificate);
        // A full URL takes the request away from the client's base address. The certificate itself
        // would fit this service, so only the origin can be the reason for the refusal.
        const auto outcome = runTask(client->get(elsewhere.url(QStringLiteral("/ping")).toString()));
        QVERIFY(outcome.errorAs<RequestError>());
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void keepAliveStreamsAndFaultsWorkOverTls()
    {
        const TestCertificate& certificate = TestCertificate::instance();
        FakeService service(certificate.serviceOptions());
        const QByteArray body(20000, 'x');
        // The 20000 bytes go out as four pieces of 4096 and a last one of 3616, so the client has
        // to join several reads into one body.
        service.on("GET", QStringLiteral("/stream"), FakeReply::streamed(body, 4096, 5ms));
        service.on("POST", QStringLiteral("/echo"),
                   [](const FakeRequest& r) { return FakeReply::json(r.json()); });
        service.on("GET", QStringLiteral("/drop"), FakeReply::closeWithoutReply());

        auto client = clientFor(service.baseUrl(), certificate.files().certificate);
        const auto streamed = runTask(client->get(QStringLiteral("/stream")));
        QVERIFY2(streamed.value, qPrintable(describeError(streamed.error)));
        QCOMPARE(streamed.value->body, body);
        // Text outside ASCII has to survive both directions, as the route parses the body and
        // writes it out again.
        const auto echoed = runTask(client->post(QStringLiteral("/echo"), Json{{"text", "Grüß Gott 你好"}}));
        QVERIFY(echoed.value);
        QCOMPARE(echoed.value->json, std::optional<Json>(Json{{"text", "Grüß Gott 你好"}}));
        // The stream and the echo shared one connection. This is checked before /drop, which
        // closes the connection it is asked on.
        QCOMPARE(service.acceptedConnections(), 1);

        const auto dropped = runTask(client->get(QStringLiteral("/drop"))).errorAs<RequestError>();
        QVERIFY(dropped);
        // The request was sent but no status line came back, so the error has no status to report.
        QVERIFY(!dropped->status());
    }

    // A connection opened ahead (with its handshake, for https under the service's own trust) is
    // the one the first request uses: were it opened in another pool than the requests', the
    // request would open a second one.
    void preconnectedConnectionServesTheFirstRequest_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::newRow("https, the service's certificate trusted") << true;
        QTest::newRow("plain http") << false;
    }

    void preconnectedConnectionServesTheFirstRequest()
    {
        QFETCH(bool, tls);
        const TestCertificate& certificate = TestCertificate::instance();
        const auto service = tls ? std::make_unique<FakeService>(certificate.serviceOptions())
                                 : std::make_unique<FakeService>();
        service->on("GET", QStringLiteral("/ping"), FakeReply::json({{"pong", true}}));
        auto client = clientFor(service->baseUrl(), tls ? certificate.files().certificate : QString());

        client->preconnect();
        // preconnect() gives nothing to await, so the check is repeated, with events processed in
        // between, until the connection has been accepted.
        QTRY_COMPARE(service->acceptedConnections(), 1);
        // Opening ahead must not send a request by itself.
        QCOMPARE(service->count("GET", QStringLiteral("/ping")), 0);

        const auto ok = runTask(client->get(QStringLiteral("/ping")));
        QVERIFY2(ok.value, qPrintable(describeError(ok.error)));
        // Still one: the ping travelled over the connection opened before it.
        QCOMPARE(service->acceptedConnections(), 1);
    }

    void busyPortIsReportedWhenAsked()
    {
        const TestCertificate& certificate = TestCertificate::instance();
        FakeService first(certificate.serviceOptions());
        // Asks for the port that `first` is holding, so the second service cannot listen there.
        FakeServiceOptions options = certificate.serviceOptions(first.port());
        // With this off, the failed start leaves an object that can be asked for its state and its
        // error text.
        options.abortIfNotListening = false;
        FakeService second(options);
        QVERIFY(!second.isListening());
        QVERIFY(!second.listenError().isEmpty());
    }
};

QTEST_MAIN(FakeServiceTlsTest)
#include "tst_fake_service_tls.moc"
