/*
 * Checks how a ticket is read from a reply and turned into a page address, first step by step with
 * tables of input, then as a whole with requestTicket against a local fake service. The whole-path
 * tests register the service's replies before sending, and give its address to both the global
 * configuration and the client. runTask then runs the request and hands back an outcome holding
 * either a value or an error.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/network/http_client.h"
#include "core/session.h"
#include "core/pages/ticket_pages.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"

#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace qv::ticket_pages;

namespace {

// Sixteen characters repeated four times give the 64 a ticket needs, and each hexadecimal digit
// occurs. The refused rows built from it differ in one respect each.
const QString validTicket = QString(QStringLiteral("0123456789abcdef")).repeated(4);

} // namespace

class TicketPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row and slot, also when a check has failed and returned early, so the
    // address of a fake service that no longer exists doesn't stay in the configuration.
    void cleanup() { resetConfig(); }

    void ticketCheck_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("valid");
        const QByteArray ticket = validTicket.toLatin1();
        QTest::newRow("64 lower-case hex") << "{\"ticket\":\"" + ticket + "\"}" << true;
        QTest::newRow("other keys beside") << "{\"date\":\"2026-01-01\",\"ticket\":\"" + ticket + "\"}" << true;
        QTest::newRow("63 characters") << "{\"ticket\":\"" + ticket.left(63) + "\"}" << false;
        QTest::newRow("65 characters") << "{\"ticket\":\"" + ticket + "0\"}" << false;
        // Cutting to 63 before adding the letter keeps the length at 64, so only the character
        // itself can cause the refusal. The next row works the same way.
        QTest::newRow("a capital letter") << "{\"ticket\":\"" + ticket.left(63) + "A\"}" << false;
        QTest::newRow("a letter after f") << "{\"ticket\":\"" + ticket.left(63) + "g\"}" << false;
        // The doubled backslash puts the JSON escape \n in the reply, and parsing turns it into a
        // real line break, making 65 characters. A raw line break would be invalid JSON and never
        // reach the ticket check.
        QTest::newRow("trailing line break") << "{\"ticket\":\"" + ticket + "\\n\"}" << false;
        QTest::newRow("a number") << QByteArray("{\"ticket\":1234}") << false;
        QTest::newRow("missing") << QByteArray("{\"status\":\"success\"}") << false;
        // The ticket is sound but sits in an array, where there is no key to look up; the result
        // must be no value, not an exception.
        QTest::newRow("not an object") << "[\"" + ticket + "\"]" << false;
    }

    void ticketCheck()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, valid);
        QCOMPARE(ticketOf(parseJson(reply)).has_value(), valid);
    }

    void pageAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("page");
        // The expected address stops at the #, because pageAddress appends the ticket to it.
        QTest::newRow("plain") << QStringLiteral("https://api.example.org") << QStringLiteral("https://api.example.org/api/v1/lecture/open#");
        QTest::newRow("port kept") << QStringLiteral("https://api.example.org:8443") << QStringLiteral("https://api.example.org:8443/api/v1/lecture/open#");
        QTest::newRow("path, query and user of the base dropped")
            << QStringLiteral("https://me@api.example.org/service/v2/?x=1#y") << QStringLiteral("https://api.example.org/api/v1/lecture/open#");
    }

    void pageAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, page);
        const QUrl url = pageUrl(QUrl(base), QStringLiteral("/api/v1/lecture/open"), validTicket);
        QCOMPARE(url.toString(), page + validTicket);
        QCOMPARE(url.fragment(), validTicket);
        // The ticket belongs in the fragment, which a browser doesn't send to the server; in a
        // query it would be part of the request.
        QVERIFY(!url.hasQuery());
    }

    void openPaths_data()
    {
        QTest::addColumn<QString>("ticketPath");
        QTest::addColumn<QString>("openPath");
        QTest::newRow("lecture") << QStringLiteral("/api/v1/lecture/ticket") << QStringLiteral("/api/v1/lecture/open");
        QTest::newRow("article") << QStringLiteral("/api/v1/article/ticket") << QStringLiteral("/api/v1/article/open");
        // The three article ticket paths share one open page, so the open path can't be had by
        // just replacing the last word.
        QTest::newRow("video") << QStringLiteral("/api/v1/article/video-ticket") << QStringLiteral("/api/v1/article/open");
        QTest::newRow("material") << QStringLiteral("/api/v1/article/material-ticket") << QStringLiteral("/api/v1/article/open");
        QTest::newRow("course") << QStringLiteral("/api/v1/course-catalog/ticket") << QStringLiteral("/api/v1/course-catalog/open");
        QTest::newRow("unknown") << QStringLiteral("/api/v1/other/ticket") << QString();
    }

    void openPaths()
    {
        QFETCH(QString, ticketPath);
        QFETCH(QString, openPath);
        // No result becomes an empty string here, which is what the unknown row expects.
        QCOMPARE(openPathFor(ticketPath).value_or(QString()), openPath);
    }

    // The reply came from another address after a redirect (within the origin: a request with a
    // body follows no other); the page's address is made from the service's base, not the reply's.
    void pageAddressIgnoresTheRepliesAddress()
    {
        MemoryPlatform platform;
        FakeService service;
        mutableConfig().baseUrl = service.baseUrl();
        // Status 307 keeps the method and body, so the second address must be registered for POST
        // as well. After a 302, clients commonly switch to GET, which would miss it.
        service.on("POST", QStringLiteral("/api/v1/lecture/ticket"),
                   FakeReply::redirect(service.url(QStringLiteral("/moved/elsewhere")), 307));
        service.on("POST", QStringLiteral("/moved/elsewhere"), FakeReply::json({{"ticket", toStd(validTicket)}}));
        HttpClient::Settings settings;
        settings.baseUrl = service.baseUrl();
        HttpClient client(settings);
        Json body = {{"taskId", "t1"}, {"durationId", "d1"}};
        const auto outcome = runTask(requestTicket(client, QStringLiteral("/api/v1/lecture/ticket"), body,
                                                   QStringLiteral("/api/v1/lecture/open")));
        // A failed QVERIFY leaves the slot, so the lines below never read a missing value.
        QVERIFY(outcome.value);
        QCOMPARE(outcome.value->pageUrl, pageUrl(service.baseUrl(), QStringLiteral("/api/v1/lecture/open"), validTicket));
        // Both sides of the comparison above come from pageUrl, so a port lost there would go
        // unseen; this compares with the service's own port.
        QCOMPARE(outcome.value->pageUrl.port(), service.baseUrl().port());
    }

    void aReplyWithoutTicketFails()
    {
        MemoryPlatform platform;
        FakeService service;
        mutableConfig().baseUrl = service.baseUrl();
        // The reply is well-formed JSON with the right key, so the failure has to come from the
        // ticket check: "ABC" is too short and in capitals.
        service.on("POST", QStringLiteral("/api/v1/article/ticket"), FakeReply::json({{"ticket", "ABC"}}));
        HttpClient::Settings settings;
        settings.baseUrl = service.baseUrl();
        HttpClient client(settings);
        const auto outcome = runTask(requestTicket(client, QStringLiteral("/api/v1/article/ticket"), Json::object(),
                                                   QStringLiteral("/api/v1/article/open")));
        QVERIFY(outcome.errorAs<FormatError>());
        // An empty body must still arrive as the JSON object {}, not as null or nothing.
        QCOMPARE(service.lastRequest("POST", QStringLiteral("/api/v1/article/ticket"))->json(), Json::object());
    }
};

QTEST_MAIN(TicketPagesTest)
#include "tst_ticket_pages.moc"
