/*
 * Runs the consent operations against a local fake service: reading the status, recording a
 * change, and ensure(), which reads the status, asks in a dialog if needed and records an
 * agreement. Each test builds a Fixture, which sets the process-wide configuration, shared client
 * and session token, and compares failures as text. Tests with a dialog start ensure() in the
 * background, wait for the dialog, answer it and wait for the outcome. A request needs HTTPS and
 * the active token, and a reply counts only if status, version and accepted all fit.
 */
#include "core/config.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/network/ai_consent.h"
#include "core/network/http_client.h"
#include "core/network/request_error.h"
#include "core/session.h"
#include "core/ui/ai_consent_dialog.h"
#include "support/fake_service.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"
#include "support/test_ground.h"

#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

const QString kPath = QStringLiteral("/api/v1/settings/ai-consent");
const QString kHttpsOnly = QStringLiteral("请通过安全的 HTTPS 连接使用 AI。");
const QString kSessionChanged = QStringLiteral("登录状态已变化，请重新打开页面。");
const QString kStatusUnconfirmed = QStringLiteral("无法确认 AI 授权状态。");
const QString kChangeUnconfirmed = QStringLiteral("无法确认 AI 授权变更。");
const QString kToken = QStringLiteral("tok-1");

// The defaults make a valid reply, so a row can spoil one field at a time. `accepted` is a Json
// and not a bool so that a row can send the string "true".
Json consentBody(const Json& accepted, const char* version = "dashscope-deepseek-v1", const char* status = "success")
{
    Json body = Json::object();
    body["status"] = status;
    body["version"] = version;
    body["accepted"] = accepted;
    return body;
}

// A state error's text, "request:<kind>" for a request error, empty without failure.
template <class T> QString failureText(const TaskOutcome<T>& outcome)
{
    // Checked first: an unfinished task may have no error either, and would then read as the empty
    // text of success.
    if (!outcome.finished)
        return QStringLiteral("unfinished");
    if (const auto e = outcome.template errorAs<StateError>())
        return e->text();
    if (const auto e = outcome.template errorAs<RequestError>())
        return QStringLiteral("request:") + toString(e->kind());
    return outcome.error ? QStringLiteral("other failure") : QString();
}

// The service over https (or plain http) behind the shared client, and a signed-in session.
struct Fixture {
    FakeService service;

    // The order matters: the service has to exist before its address can be read, and the shared
    // client is reset once address and certificate are in place, so that it starts from these
    // values.
    explicit Fixture(bool https = true)
        : service(https ? TestCertificate::instance().serviceOptions() : FakeServiceOptions{})
    {
        mutableConfig().baseUrl = service.baseUrl();
        // A self-signed certificate has no authority behind it, so it is named as trusted; without
        // that the https requests would fail in the handshake.
        if (https)
            mutableConfig().trustedServiceCertificate = TestCertificate::instance().files().certificate;
        ApiClient::resetForTests();
        setActiveAuthToken(kToken);
    }

    ~Fixture()
    {
        resetProcessValues();
    }
};

// Runs `ensure` in the background, so that the test can answer its dialog.
struct PendingEnsure {
    std::shared_ptr<TaskOutcome<bool>> outcome = std::make_shared<TaskOutcome<bool>>();

    PendingEnsure(QWidget* page, const QString& token)
    {
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // keeps copies of its parameters, while captures would go with the temporary lambda. The
        // QPointer turns null if the page is deleted. The returned task is dropped; the coroutine
        // runs on and reports through the shared outcome, which stays alive even if PendingEnsure
        // goes first.
        [](QPointer<QWidget> p, QString t, std::shared_ptr<TaskOutcome<bool>> out) -> QCoro::Task<void> {
            try {
                out->value = co_await AiConsentDialog::ensure(p, t);
            } catch (...) {
                // No one awaits this coroutine, so an exception has to be stored here to be seen.
                out->error = std::current_exception();
            }
            // Set last, after value or error, since waitFinished() looks only at this flag.
            out->finished = true;
        }(page, token, outcome);
    }
    bool waitFinished() { return QTest::qWaitFor([this] { return outcome->finished; }, 10000); }
};

// Polls with the event loop running for up to 5 seconds, as the dialog appears only after the
// status reply. Null means that no visible dialog was found in that time.
AiConsentDialog* openDialog(QWidget* window)
{
    AiConsentDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            dialog = window->findChild<AiConsentDialog*>();
            return dialog && dialog->isVisible();
        },
        5000);
    return shown ? dialog : nullptr;
}

QPushButton* button(QWidget* dialog, const QString& text)
{
    for (auto* b : dialog->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// Lets a FakeReply be a column of a data table. The macro specialises a Qt template and has to
// stand outside any namespace.
Q_DECLARE_METATYPE(qv::test::FakeReply)

class AiConsentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { resetProcessValues(); }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain http") << false << kToken << kHttpsOnly;
        // Both conditions fail here, and the expected text shows that the connection is checked
        // before the token.
        QTest::newRow("plain http and no token") << false << QString() << kHttpsOnly;
        QTest::newRow("no token") << true << QString() << kSessionChanged;
        QTest::newRow("token of another session") << true << QStringLiteral("tok-0") << kSessionChanged;
    }

    // Every operation fails before anything is sent.
    void refusedBeforeSending()
    {
        QFETCH(bool, https);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        Fixture f(https);
        // The service would report an agreement for any method on this path, so a failure can only
        // come from the client side.
        f.service.on("*", kPath, FakeReply::json(consentBody(true)));
        QWidget page;
        page.show();

        QCOMPARE(failureText(runTask(AiConsent::status(token))), expected);
        QCOMPARE(failureText(runTask(AiConsent::set(token, true))), expected);
        QCOMPARE(failureText(runTask(AiConsentDialog::ensure(&page, token))), expected);
        QVERIFY(page.findChildren<AiConsentDialog*>().isEmpty());
        QVERIFY(f.service.requests().isEmpty());
    }

    void statusReplies_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << FakeReply::json(consentBody(true)) << QString() << true;
        QTest::newRow("not accepted") << FakeReply::json(consentBody(false)) << QString() << false;
        QTest::newRow("another version") << FakeReply::json(consentBody(true, "dashscope-deepseek-v0")) << kStatusUnconfirmed
                                         << false;
        QTest::newRow("status not success") << FakeReply::json(consentBody(true, "dashscope-deepseek-v1", "error"))
                                            << kStatusUnconfirmed << false;
        // The string "true" is not taken for the boolean.
        QTest::newRow("accepted as text") << FakeReply::json(consentBody("true")) << kStatusUnconfirmed << false;
        QTest::newRow("accepted missing") << FakeReply::json(Json{{"status", "success"}, {"version", "dashscope-deepseek-v1"}})
                                          << kStatusUnconfirmed << false;
        QTest::newRow("not JSON") << FakeReply::text("accepted") << kStatusUnconfirmed << false;
        QTest::newRow("server error") << FakeReply::error(500, QStringLiteral("x")) << QStringLiteral("request:badResponse")
                                      << false;
        // A redirect is not followed: it arrives as the failure it is.
        QTest::newRow("redirect") << FakeReply::redirect(QUrl(QStringLiteral("/elsewhere")))
                                  << QStringLiteral("request:badResponse") << false;
    }

    void statusReplies()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, failure);
        QFETCH(bool, accepted);
        Fixture f;
        f.service.on("GET", kPath, reply);
        // Following the redirect would end in a valid agreement, so the expected failure and the
        // single request show that it was not followed.
        f.service.on("GET", QStringLiteral("/elsewhere"), FakeReply::json(consentBody(true)));

        const auto outcome = runTask(AiConsent::status(kToken));
        QCOMPARE(failureText(outcome), failure);
        if (failure.isEmpty())
            QCOMPARE(*outcome.value, accepted);
        QCOMPARE(f.service.requests().size(), 1);
        QCOMPARE(f.service.requests()[0].header("Authorization"), QByteArray("Bearer tok-1"));
    }

    void setReplies_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("failure");
        QTest::newRow("agreement confirmed") << true << FakeReply::json(consentBody(true)) << QString();
        QTest::newRow("withdrawal confirmed") << false << FakeReply::json(consentBody(false)) << QString();
        // The reply is well formed but says false where true was sent; a confirmation has to
        // repeat the requested value.
        QTest::newRow("confirms the other value") << true << FakeReply::json(consentBody(false)) << kChangeUnconfirmed;
        QTest::newRow("another version") << true << FakeReply::json(consentBody(true, "v2")) << kChangeUnconfirmed;
        QTest::newRow("no status") << true << FakeReply::json(Json{{"version", "dashscope-deepseek-v1"}, {"accepted", true}})
                                   << kChangeUnconfirmed;
        QTest::newRow("refused") << true << FakeReply::error(403, QStringLiteral("no")) << QStringLiteral("request:badResponse");
    }

    void setReplies()
    {
        QFETCH(bool, accepted);
        QFETCH(FakeReply, reply);
        QFETCH(QString, failure);
        Fixture f;
        f.service.on("POST", kPath, reply);

        QCOMPARE(failureText(runTask(AiConsent::set(kToken, accepted))), failure);
        const auto request = f.service.lastRequest("POST", kPath);
        QVERIFY(request);
        // Compared as bytes: compact form, version before accepted, and accepted as a JSON
        // boolean.
        QCOMPARE(dumpJson(request->json()),
                 QByteArray(R"({"version":"dashscope-deepseek-v1","accepted":)") + (accepted ? "true" : "false") + "}");
        QCOMPARE(request->header("Authorization"), QByteArray("Bearer tok-1"));
    }

    // A change of session while the service answers fails the operation: nothing is read for,
    // or recorded under, another user.
    void sessionChangesDuringRequest()
    {
        Fixture f;
        f.service.onDeferred("*", kPath, [](const FakeRequest&, FakeResponder responder) {
            // The token changes after the request has arrived and before the reply goes out. The
            // reply itself is valid, so only a second look at the session can fail the call.
            setActiveAuthToken(QStringLiteral("tok-2"));
            responder.reply(FakeReply::json(consentBody(true)));
        });
        QCOMPARE(failureText(runTask(AiConsent::status(kToken))), kSessionChanged);
        // The first call left tok-2 active. Without this line set() would be refused before
        // sending, and the change during the request would go untested.
        setActiveAuthToken(kToken);
        QCOMPARE(failureText(runTask(AiConsent::set(kToken, true))), kSessionChanged);
    }

    void ensureWhenAgreedBefore()
    {
        Fixture f;
        f.service.on("GET", kPath, FakeReply::json(consentBody(true)));
        QWidget page;
        page.show();
        const auto outcome = runTask(AiConsentDialog::ensure(&page, kToken));
        QCOMPARE(failureText(outcome), QString());
        QVERIFY(*outcome.value);
        QVERIFY(page.findChildren<AiConsentDialog*>().isEmpty());
        QCOMPARE(f.service.count("POST", kPath), 0);
    }

    void ensureAsks_data()
    {
        QTest::addColumn<QString>("answer"); // the button pressed, or "close"
        QTest::addColumn<QString>("meanwhile"); // "", "leave page", "sign out"
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("agrees") << QStringLiteral("同意并继续") << QString() << QString() << true << true;
        QTest::newRow("refuses") << QStringLiteral("不同意") << QString() << QString() << false << false;
        QTest::newRow("closes") << QStringLiteral("close") << QString() << QString() << false << false;
        // The agree button is pressed in this row and the next, yet nothing is recorded: a hidden
        // page gives a plain false, a lost session an error.
        QTest::newRow("page left meanwhile") << QStringLiteral("同意并继续") << QStringLiteral("leave page") << QString()
                                             << false << false;
        QTest::newRow("signed out meanwhile") << QStringLiteral("同意并继续") << QStringLiteral("sign out")
                                              << kSessionChanged << false << false;
    }

    void ensureAsks()
    {
        QFETCH(QString, answer);
        QFETCH(QString, meanwhile);
        QFETCH(QString, failure);
        QFETCH(bool, result);
        QFETCH(bool, recorded);
        Fixture f;
        // Not accepted yet, so ensure() has to ask; the POST handler confirms an agreement if one
        // is sent.
        f.service.on("GET", kPath, FakeReply::json(consentBody(false)));
        f.service.on("POST", kPath, FakeReply::json(consentBody(true)));
        QWidget window;
        // The dialog is looked for under the window, and the page is only a child of it, so the
        // page can be hidden while the window stays open.
        auto* page = new QWidget(&window);
        window.show();

        PendingEnsure ensure(page, kToken);
        AiConsentDialog* dialog = openDialog(&window);
        QVERIFY(dialog);
        QVERIFY(!ensure.outcome->finished);
        QVERIFY(button(dialog, QStringLiteral("不同意")));
        QVERIFY(button(dialog, QStringLiteral("同意并继续")));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("AI 服务使用授权"));

        // The change happens while the dialog is open and before the answer, so ensure() has to
        // check page and session again after the click.
        if (meanwhile == QStringLiteral("leave page"))
            page->hide();
        else if (meanwhile == QStringLiteral("sign out"))
            setActiveAuthToken(QString());
        if (answer == QStringLiteral("close"))
            dialog->close();
        else
            button(dialog, answer)->click();

        QVERIFY(ensure.waitFinished());
        QCOMPARE(failureText(*ensure.outcome), failure);
        if (failure.isEmpty())
            QCOMPARE(*ensure.outcome->value, result);
        // Refusing, closing, leaving and signing out send no POST at all; a refusal is not
        // recorded as false.
        QCOMPARE(f.service.count("POST", kPath), recorded ? 1 : 0);
        if (recorded)
            QCOMPARE(f.service.lastRequest("POST", kPath)->json()["accepted"], Json(true));
    }

    // A page that is gone once the status arrives asks nothing.
    void ensureAfterPageLeft()
    {
        Fixture f;
        // The delay of 100 ms keeps the status reply on its way while the page is deleted below.
        f.service.on("GET", kPath, FakeReply::json(consentBody(false)).withDelay(std::chrono::milliseconds(100)));
        QWidget window;
        auto* page = new QWidget(&window);
        window.show();
        PendingEnsure ensure(page, kToken);
        delete page;
        QVERIFY(ensure.waitFinished());
        // A vanished page is no failure: there is no error text, and the result is a plain false.
        QCOMPARE(failureText(*ensure.outcome), QString());
        QVERIFY(!*ensure.outcome->value);
        QVERIFY(window.findChildren<AiConsentDialog*>().isEmpty());
    }
};

QTEST_MAIN(AiConsentTest)
#include "tst_ai_consent.moc"
