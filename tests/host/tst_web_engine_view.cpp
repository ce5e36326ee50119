// The page viewer in the real web engine, offscreen: the channels and who may use them, the zoom
// script, and the media stop's time limit with a page that never answers.
#include "core/config.h"
#include "core/platform/platform.h"
#include "core/ui/desktop_zoom.h"
#include "shared/pages/read_lecture_player.h"
#include "core/pages/page_contract.h"
#include "platform/web_engine_view.h"
#include "platform/web_view_loader.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/run_task.h"
#include "support/self_signed_certificate.h"
#include "support/web_engine_environment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWebEngineCertificateError>
#include <QFile>
#include <QWebEnginePage>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// What a page posts to each channel: accepted and ignored forms.
const QByteArray postsEverything = "QvTeachingVideo.postMessage(\"https://www.bilibili.com/video/BV1ab2/\");\n"
    "QvTeachingVideo.postMessage(\"http://www.bilibili.com/video/BV1ab2\");\n"
    "QvAdviceLink.postMessage(\"https://advice.example.org/read\");\n"
    "QvAdviceLink.postMessage(\"https://advice.example.org:443/read\");\n"
    "QvPageTheme.postMessage(\"dark\");\n"
    "QvPageTheme.postMessage(\" dark\");\n";

// Both parts go in unescaped, so callers can pass whole script and style elements; text with a
// literal < or & would be read as markup.
QByteArray html(const QByteArray& body, const QByteArray& head = {})
{
    return "<!doctype html><html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body + "</body></html>";
}

FakeReply page(const QByteArray& body, const QByteArray& head = {})
{
    return FakeReply::text(html(body, head), 200, "text/html; charset=utf-8");
}

// The client half of Qt WebChannel, read from the resource that the Qt module carries. It is
// pasted into the iframe's page, which can then build its own QWebChannel without help from the
// view. An unreadable resource gives an empty array.
QByteArray webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `script` in the view's page and gives its value.
QVariant evaluate(WebView& view, const QString& script)
{
    // The 5 s limit is handed to runScript, and resultOf gives back the value, so callers can
    // treat page scripts as plain calls.
    return resultOf(view.runScript(script, 5s));
}

} // namespace

// Loads pages from local fake services into real engine views and checks what those pages can make
// the program do. Two services stand for two origins: one is set as the configured base URL, the
// other serves the same posting script from elsewhere, so only the origin differs between them.
// Links that a page gets opened end up in the platform's openedUrls, and theme reports end up in a
// list that the test passes to viewer().
class WebEngineViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<MemoryPlatform> platform;
    // Its address becomes baseUrl in the configuration, which makes its pages the ones whose
    // messages are expected to count.
    std::unique_ptr<FakeService> service;
    // Listens on a port of its own, which is enough to make it another origin, and is never
    // entered in the configuration.
    std::unique_ptr<FakeService> other;

    // A viewer of `url` in a shown window; the engine's own view is the platform's web view.
    std::unique_ptr<ReadLecturePlayer> viewer(const QUrl& url, QList<bool>* darkReports)
    {
        // The callback keeps the bare pointer, so the list has to outlive the player; tests
        // declare it first for that reason.
        auto player = std::make_unique<ReadLecturePlayer>(url, [darkReports](bool dark) { darkReports->append(dark); });
        player->resize(640, 480);
        player->show();
        return player;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // links or settings left by another.
    void init()
    {
        resetConfig();
        platform = std::make_unique<MemoryPlatform>();
        // From here on, a view asked of the platform is a real WebEngineView, both for the viewer
        // and for Platform::createWebView().
        Platform::registerWebView([] { return std::make_unique<WebEngineView>(); });
        service = std::make_unique<FakeService>();
        other = std::make_unique<FakeService>();
        // The address is known only once the fake service exists, so this has to follow its
        // creation.
        mutableConfig().baseUrl = service->baseUrl();
        service->on("GET", QStringLiteral("/page"), page("<p>lecture</p><script>" + postsEverything + "</script>"));
        other->on("GET", QStringLiteral("/page"), page("<p>elsewhere</p><script>" + postsEverything + "</script>"));
        // An iframe of another origin that reaches the transport on its own.
        other->on("GET", QStringLiteral("/frame"),
                  page("<script>" + webChannelLibrary() + "</script><script>" + "if (window.QvPageTheme) QvPageTheme.postMessage(\"dark\");\n"
    "try { parent.QvPageTheme.postMessage(\"dark\"); } catch (e) {}\n"
    "if (typeof qt !== \"undefined\") new QWebChannel(qt.webChannelTransport, function (channel) {\n"
    "  for (var name in channel.objects) channel.objects[name].postMessage(\"\", \"dark\");\n"
    "  channel.objects.QvTeachingVideo.postMessage(\"guess\", \"https://www.bilibili.com/video/BV1ab2\");\n"
    "  document.title = \"posted\";\n"
    "});\n" + "</script>"));
        // The outer page posts its own link 300 ms after the iframe's load event. Once that link
        // shows up in openedUrls, the frame has had its chance to post, and anything it got
        // through would be in the lists as well.
        service->on("GET", QStringLiteral("/framed"),
                    page("<iframe id=\"f\" src=\"" + other->url(QStringLiteral("/frame")).toEncoded() + "\"></iframe>"
                         "<script>document.getElementById('f').onload = function () {"
                         " setTimeout(function () { QvAdviceLink.postMessage('https://advice.example.org/after-frame'); }, 300); };</script>"));
    }

    void cleanup()
    {
        // The engine's views go with a deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The services, the platform and the configuration go only after the deferred deletes
        // above have run, so a view waiting for deletion does not outlive what it was loaded from.
        other.reset();
        service.reset();
        platform.reset();
        resetConfig();
    }

    void theModuleMakesAView()
    {
        // Goes through the loader with the module's path, instead of constructing WebEngineView
        // directly as other tests here do.
        auto view = createWebEngineView(QStringLiteral(QV_WEBENGINE_MODULE));
        QVERIFY(view);
        QVERIFY(view->widget());
    }

    void channelsHearOnlyTheServicesMainFrame_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::addColumn<QList<bool>>("dark");
        // Of the six posts, three count. The https video link and the advice link without a port
        // are opened; the http video link and the advice link with an explicit :443 are not. For
        // the theme, "dark" is reported and " dark" with its leading space is ignored.
        QTest::newRow("page of the service, posting before the channel is ready")
            << QStringLiteral("service")
            << QList<QUrl>{QUrl(QStringLiteral("https://www.bilibili.com/video/BV1ab2/")),
                           QUrl(QStringLiteral("https://advice.example.org/read"))}
            << QList<bool>{true};
        // The same six posts as in the first row, but none may have an effect, because the page
        // comes from the service that is not configured.
        QTest::newRow("page on another origin") << QStringLiteral("other") << QList<QUrl>{} << QList<bool>{};
        // The page itself posts one link once the frame has loaded and posted what it could.
        QTest::newRow("iframe of another origin")
            << QStringLiteral("framed") << QList<QUrl>{QUrl(QStringLiteral("https://advice.example.org/after-frame"))}
            << QList<bool>{};
    }

    void channelsHearOnlyTheServicesMainFrame()
    {
        QFETCH(QString, where);
        QFETCH(QList<QUrl>, opened);
        QFETCH(QList<bool>, dark);
        const QUrl url = where == QLatin1String("other") ? other->url(QStringLiteral("/page"))
            : where == QLatin1String("framed")           ? service->url(QStringLiteral("/framed"))
                                                         : service->url(QStringLiteral("/page"));
        QList<bool> reports;
        const auto player = viewer(url, &reports);
        QTRY_VERIFY_WITH_TIMEOUT(!player->isLoading(), 15000);
        // Rows that expect links wait for them here. A row that expects none has nothing to wait
        // for and relies on the fixed pause below to let unwanted messages arrive.
        if (!opened.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(*platform->openedUrls, opened, 10000);
        QTest::qWait(400);
        // The theme observer of a light page reports "light" once it ran: not part of what was posted.
        reports.removeAll(false);
        // Filtered like the reports, so both sides hold only the dark entries and a light report
        // can neither pass nor fail a row.
        QList<bool> expectedDark = dark;
        expectedDark.removeAll(false);
        // Compared again after the pause: a link that arrived late and was not expected would make
        // the list longer.
        QCOMPARE(*platform->openedUrls, opened);
        QCOMPARE(reports, expectedDark);
    }

    // JavaScript runs; playback waits for a user action; no new windows; unknown schemes go nowhere.
    void pagesRunUnderTheViewsRules()
    {
        service->on("GET", QStringLiteral("/rules"),
                    page("<audio id=\"a\" src=\"/clip.wav\"></audio><a id=\"x\" href=\"qvunknown:thing\">x</a>"));
        // These bytes hold no playable sound, and none is needed: the test looks for the refusal
        // to start, not for playback.
        service->on("GET", QStringLiteral("/clip.wav"), FakeReply::raw(200, QByteArray(44, '\0'), "audio/wav"));
        WebEngineView view;
        view.widget()->resize(400, 300);
        view.widget()->show();
        const QUrl url = service->url(QStringLiteral("/rules"));
        QVERIFY(resultOf(view.loadAndWait(url, 15s)));
        // By the web standard window.open() gives null when no window was made.
        QCOMPARE(evaluate(view, QStringLiteral("window.open('about:blank') === null")).toBool(), true);
        // play() answers through a promise, after the script has returned. The outcome is
        // therefore parked in window.played and polled. NotAllowedError is the standard name for a
        // start refused without a user gesture, whereas a source that can't be decoded would give
        // NotSupportedError.
        evaluate(view, QStringLiteral("document.getElementById('a').play().then("
                                      "function () { window.played = 'played'; }, function (e) { window.played = e.name; })"));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(view, QStringLiteral("window.played || ''")).toString(),
                                  QStringLiteral("NotAllowedError"), 5000);
        evaluate(view, QStringLiteral("document.getElementById('x').click()"));
        QTest::qWait(300);
        // The click on the unknown scheme must leave the view on the page it had loaded.
        QCOMPARE(view.url(), url);
    }

    void zoomKeepsTheAudioPlayersSize()
    {
        service->on("GET", QStringLiteral("/audio"),
                    page("<div id=\"article-audio-div\"><audio id=\"article-audio\" controls></audio></div>"));
        WebEngineView view;
        view.widget()->resize(800, 600);
        view.widget()->show();
        QVERIFY(resultOf(view.loadAndWait(service->url(QStringLiteral("/audio")), 15s)));
        // Collects the root element's zoom, whether the compensating style element exists, and the
        // audio element's computed zoom and width, in that order. The checks below pick entries by
        // position, so the order matters.
        const QString state = QStringLiteral(
            "[document.documentElement.style.zoom,"
            " !!document.head.querySelector('#qv-native-audio-zoom-compensation'),"
            " getComputedStyle(document.getElementById('article-audio')).zoom,"
            " getComputedStyle(document.getElementById('article-audio')).width]");

        // At 100% there is nothing to compensate, so no style element may be added.
        evaluate(view, page_contract::zoomScript(100, true));
        QCOMPARE(evaluate(view, state).toList().mid(0, 2), (QVariantList{QStringLiteral("100%"), false}));

        evaluate(view, page_contract::zoomScript(125, true));
        const QVariantList zoomed = evaluate(view, state).toList();
        // The page grows by 1.25 and the audio element is scaled by 1 / 1.25 = 0.8. Together that
        // is 1.25 * 0.8 = 1, which keeps the player at its normal size.
        QCOMPARE(zoomed.mid(0, 3), (QVariantList{QStringLiteral("125%"), true, QStringLiteral("0.8")}));
        evaluate(view, page_contract::zoomScript(125, true)); // one style element, kept
        QCOMPARE(evaluate(view, QStringLiteral("document.querySelectorAll('#qv-native-audio-zoom-compensation').length")).toInt(), 1);

        // Going back to 100% has to take the style element out again, or the player would stay at
        // 0.8 on an unzoomed page.
        evaluate(view, page_contract::zoomScript(100, true));
        QCOMPARE(evaluate(view, state).toList().mid(0, 2), (QVariantList{QStringLiteral("100%"), false}));
    }

    void themeObserverPaintsAndReportsTheDarkPage()
    {
        // The class is set 200 ms after the script runs, so the page starts light and turns dark
        // later. Looking at the page once would miss this; the observer has to notice the change.
        service->on("GET", QStringLiteral("/dark"),
                    page("<p>dark</p><script>setTimeout(function () { document.body.className = 'qv-article-dark'; }, 200);</script>"));
        QList<bool> reports;
        const auto player = viewer(service->url(QStringLiteral("/dark")), &reports);
        // The whole list is compared: light first, then dark, with no repeated report of the same
        // theme in between.
        QTRY_COMPARE_WITH_TIMEOUT(reports, (QList<bool>{false, true}), 15000);
        // An important background wins over the page's ordinary style rules, which could otherwise
        // paint over the dark colour.
        QCOMPARE(evaluate(*player->webView(), QStringLiteral("document.body.style.getPropertyPriority('background-color')"))
                     .toString(),
                 QStringLiteral("important"));
    }

    // The service over https with the configured certificate: a view from the platform shows its
    // pages (and what they load from it) when that very certificate is presented at the service's
    // address, and nothing else. Refusals come first: the engine remembers an accepted certificate
    // for its host for the rest of the process.
    void servicePagesTrustExactlyTheConfiguredCertificate_data()
    {
        QTest::addColumn<QString>("trusted");
        QTest::addColumn<bool>("atServiceAddress");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing configured") << QString() << true << false;
        QTest::newRow("another certificate") << QStringLiteral("other") << true << false;
        // The right certificate is configured, but the page is fetched from a second server on a
        // different port. Trust belongs to the service's address as well as to the certificate.
        QTest::newRow("the certificate on another port") << QStringLiteral("service") << false << false;
        QTest::newRow("the certificate at the service") << QStringLiteral("service") << true << true;
    }

    // Each row sets up which certificate is configured and which server is asked, then checks
    // whether the page and the script it pulls in were let through.
    void servicePagesTrustExactlyTheConfiguredCertificate()
    {
        QFETCH(QString, trusted);
        QFETCH(bool, atServiceAddress);
        QFETCH(bool, shown);
        // Static, so the second certificate is generated once and shared by the rows. The
        // directory is declared first because the certificate files are written into it.
        static QTemporaryDir otherDirectory;
        static const CertificateFiles otherCertificate = generateSelfSignedCertificate(otherDirectory.path(), 2);
        // Both servers use the same certificate options, so a different outcome between them can
        // only come from the address.
        FakeService secure(TestCertificate::instance().serviceOptions());
        FakeService elsewhere(TestCertificate::instance().serviceOptions());
        for (FakeService* s : {&secure, &elsewhere}) {
            // The title is set by a separate script file, so it shows that resources loaded by the
            // page are accepted too, not just the page itself.
            s->on("GET", QStringLiteral("/page"), page("<p>secure</p><script src=\"/part.js\"></script>"));
            s->on("GET", QStringLiteral("/part.js"), FakeReply::text("document.title = 'part loaded';", 200, "text/javascript"));
        }
        mutableConfig().baseUrl = secure.baseUrl();
        // An empty entry configures no certificate, "other" names one that neither server
        // presents, and "service" names the one they both use.
        mutableConfig().trustedServiceCertificate = trusted.isEmpty() ? QString()
            : trusted == QLatin1String("other")                   ? otherCertificate.certificate
                                                                  : TestCertificate::instance().files().certificate;
        const std::unique_ptr<WebView> view = Platform::createWebView();
        view->widget()->resize(400, 300);
        view->widget()->show();
        const QUrl url = (atServiceAddress ? secure : elsewhere).url(QStringLiteral("/page"));
        const bool loaded = resultOf(view->loadAndWait(url, 15s));
        // The title is read only after a successful load, since a refused page has no document of
        // its own to ask.
        const QString title = loaded ? evaluate(*view, QStringLiteral("document.title")).toString() : QString();
        QCOMPARE(loaded, shown);
        if (shown) {
            QCOMPARE(title, QStringLiteral("part loaded"));
            QCOMPARE(secure.count("GET", QStringLiteral("/part.js")), 1);
        } else {
            // A refused page must not get as far as asking either server for its script.
            QCOMPARE(secure.count("GET", QStringLiteral("/part.js")) + elsewhere.count("GET", QStringLiteral("/part.js")), 0);
        }
    }

    // The errors a trusted certificate overrides: its issuer unknown, nothing else.
    void onlyAnUnknownIssuerIsOverridden_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("overridden");
        const QString service = QStringLiteral("https://127.0.0.1:8443/page");
        QTest::newRow("unknown issuer") << int(QWebEngineCertificateError::CertificateAuthorityInvalid) << service << true;
        QTest::newRow("wrong name") << int(QWebEngineCertificateError::CertificateCommonNameInvalid) << service << false;
        QTest::newRow("expired") << int(QWebEngineCertificateError::CertificateDateInvalid) << service << false;
        QTest::newRow("revoked") << int(QWebEngineCertificateError::CertificateRevoked) << service << false;
        QTest::newRow("other host") << int(QWebEngineCertificateError::CertificateAuthorityInvalid)
                                    << QStringLiteral("https://localhost:8443/page") << false;
        // Host and port match the trusted origin, so the scheme alone has to rule this one out.
        QTest::newRow("plain http origin") << int(QWebEngineCertificateError::CertificateAuthorityInvalid)
                                           << QStringLiteral("http://127.0.0.1:8443/page") << false;
    }

    // Calls the decision directly with made-up errors, so cases such as an expired or revoked
    // certificate need no server that presents one.
    void onlyAnUnknownIssuerIsOverridden()
    {
        QFETCH(int, error);
        QFETCH(QString, address);
        QFETCH(bool, overridden);
        const QSslCertificate certificate = TestCertificate::instance().identity().certificate;
        // The trusted origin has no path while the tested address ends in /page; they have to
        // match on scheme, host and port alone.
        const WebView::ServiceTrust trust{QUrl(QStringLiteral("https://127.0.0.1:8443")), {certificate}};
        QCOMPARE(WebEngineView::overridesCertificateError(trust, QUrl(address), error, {certificate}), overridden);
        // Without the certificate in front of the chain, nothing is overridden.
        QVERIFY(!WebEngineView::overridesCertificateError(trust, QUrl(address), error, {}));
        // The reverse case: the certificate is presented, but the trust lists none, so even the
        // right origin with an unknown issuer is refused.
        QVERIFY(!WebEngineView::overridesCertificateError({trust.origin, {}}, QUrl(address), error, {certificate}));
    }

    void mediaStopGivesUpOnAPageThatNeverAnswers()
    {
        // The page's script runs forever once it has loaded: neither the stop script nor the blank
        // page get an answer.
        service->on("GET", QStringLiteral("/stuck"),
                    page("<video src=\"/none.mp4\"></video><script>window.onload = function () {"
                         " setTimeout(function () { for (;;) {} }, 0); };</script>"));
        QList<bool> reports;
        auto player = viewer(service->url(QStringLiteral("/stuck")), &reports);
        // The endless loop starts from a timer set in onload, so the load can still finish and be
        // reported first.
        QTRY_VERIFY_WITH_TIMEOUT(!player->isLoading(), 15000);
        // Leaves time for that timer to fire, so the page is really stuck when the stop begins.
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        // The 5 s limit is looser than the 2 s checked below, so a stop that takes three seconds
        // fails with its measured time instead of as merely unfinished.
        const auto outcome = runTask(player->stopMedia(), 5s);
        QVERIFY(outcome.finished);
        QVERIFY2(clock.elapsed() <= 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(player->isReleasing());
        // A second stop is the same stop: nothing runs again.
        QVERIFY(runTask(player->stopMedia(), 100ms).finished);
    }
};

int main(int argc, char* argv[])
{
    // Has to come before QApplication, so that the environment is in place when Qt and the engine
    // start up.
    prepareOffscreenWebEngine();
    QApplication app(argc, argv);
    WebEngineViewTest test;
    // The result is kept because one more step has to run before returning. Nothing here calls
    // app.exec(), whose end would normally emit aboutToQuit, so the signal is sent by name.
    const int result = QTest::qExec(&test, argc, argv);
    // As at the end of the program: views that a media stop still holds go before the engine.
    QMetaObject::invokeMethod(&app, "aboutToQuit");
    return result;
}

#include "tst_web_engine_view.moc"
