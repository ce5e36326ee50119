// The network managers keep a TLS connection for later requests. At exit it must be closed while
// the application object is still whole: closed after that, Qt's TLS back end has to be looked up
// again without an application (Qt warns that it cannot connect to it), and the connection's
// OpenSSL state can be left behind. The whole exit is checked, so this test has its own main.
#include "core/network/http_client.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/tls_relay.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace qv;
using namespace qv::test;

namespace {

bool tearingDown = false;
QStringList teardownMessages;
QtMessageHandler previousHandler = nullptr;

void noteMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (tearingDown)
        teardownMessages << text;
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    previousHandler = qInstallMessageHandler(noteMessage);
    {
        QCoreApplication app(argc, argv);
        TlsRelay::trustItsCertificate();
        FakeService service;
        service.on("GET", QStringLiteral("/kept"), FakeReply::json(Json{{"ok", true}}));
        TlsRelay relay(service.port());
        HttpClient::Settings settings;
        settings.baseUrl = QUrl(relay.url(QStringLiteral("/")));
        HttpClient client(settings);
        const auto outcome = runTask(client.get(QStringLiteral("/kept")));
        if (!outcome.value) {
            std::fprintf(stderr, "FAIL: the request over TLS did not succeed\n");
            return 1;
        }
        // The connection stays in the pool: nothing runs the event loop from here on.
        tearingDown = true;
    }
    tearingDown = false;
    qInstallMessageHandler(previousHandler);
    if (!teardownMessages.isEmpty()) {
        std::fprintf(stderr, "FAIL: the exit after a TLS request logged:\n");
        for (const QString& message : std::as_const(teardownMessages))
            std::fprintf(stderr, "  %s\n", qPrintable(message));
        return 1;
    }
    std::printf("PASS: the pooled TLS connection closed with the application whole\n");
    return 0;
}
