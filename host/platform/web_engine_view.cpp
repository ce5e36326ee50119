/*
 * Wraps one Qt WebEngine page in a widget and carries strings from the page's script to the
 * callbacks. A posted message goes from the injected channel object over QWebChannel to an
 * endpoint, and from there to deliver(), which checks its key and the page's address. The profile
 * sits in an owner under qApp, made with the first view. Since the widget is deleted later than
 * the object that made it, signal handlers and endpoints hold a weak pointer to m_alive and go
 * quiet once it has expired. The two coroutines wait on a one-shot Signal with a timeout.
 */
#include "platform/web_engine_view.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <qcoro/qcorosignal.h>

#include <stdexcept>
#include <utility>

namespace qv {

// One channel as the page sees it; the key proves that the message came from our own script.
class WebEngineChannelEndpoint : public QObject {
    Q_OBJECT
public:
    WebEngineChannelEndpoint(WebEngineView* view, std::weak_ptr<bool> alive, QString name, QObject* parent)
        : QObject(parent)
        , m_view(view)
        , m_alive(std::move(alive))
        , m_name(std::move(name))
    {
    }

    Q_INVOKABLE void postMessage(const QString& key, const QString& message)
    {
        // The endpoint hangs below the widget, whose deletion is deferred, so a message can still
        // arrive after the view object is gone; m_view must not be touched then.
        if (!m_alive.expired())
            m_view->deliver(m_name, key.toUtf8(), message);
    }

private:
    WebEngineView* m_view;
    std::weak_ptr<bool> m_alive;
    QString m_name;
};

namespace {

// A page that opens no window of its own.
class ServicePage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // Null refuses the request, so a link that asks for a new window opens none.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// The profile of every page, and the views made with it. When the application is about to quit,
// the views still alive (a media stop may hold one) go, so that no page outlives the profile.
class EngineOwner : public QObject {
public:
    using QObject::QObject;
    void releaseViews()
    {
        // The list is emptied before the deletions, so nothing that runs during them can alter the
        // list being walked. A view deleted earlier reads as null here, and deleting null does
        // nothing.
        const auto live = std::exchange(views, {});
        for (const QPointer<QWebEngineView>& view : live)
            delete view.data();
    }
    QPointer<QWebEngineProfile> profile;
    QList<QPointer<QWebEngineView>> views;
};

EngineOwner& engineOwner()
{
    // Made with the first view, so that the engine starts only when a page needs it. No storage
    // name: off the record.
    static QPointer<EngineOwner> owner;
    // The owner is a child of qApp and dies with it; the QPointer then reads null, and a later
    // application object would get a fresh owner.
    if (!owner) {
        owner = new EngineOwner(qApp);
        owner->profile = new QWebEngineProfile(owner);
        // Runs before qApp deletes its children, so the pages go while their profile still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, owner, [] { owner->releaseViews(); });
        QWebEngineSettings* settings = owner->profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    }
    return *owner;
}

QString webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the web channel script is missing");
    return QString::fromUtf8(file.readAll());
}

// Defines the channels in the main frame; their messages wait until the channel is connected.
// QWebChannel stays local to the function, so the page sees only the channels.
QString channelScript(const QStringList& names, const QByteArray& key)
{
    // A compact JSON array is also a JavaScript array literal, with quotes in the names already
    // escaped.
    const QString namesJson = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    QString script = QStringLiteral(R"JS((function () {
if (window.top !== window) return;
%1
var key = "%2";
var names = %3;
var remote = null;
var waiting = [];
function send(name, text) { remote[name].postMessage(key, text); }
names.forEach(function (name) {
  var channel = Object.freeze({ postMessage: function (message) {
    var text = String(message);
    if (remote) send(name, text); else waiting.push([name, text]);
  } });
  Object.defineProperty(window, name, { value: channel, writable: false, configurable: false });
});
var attempts = 0;
function connect() {
  if (typeof qt === "undefined" || !qt.webChannelTransport) {
    if (++attempts < 200) setTimeout(connect, 25);
    return;
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    remote = channel.objects;
    var queued = waiting;
    waiting = [];
    queued.forEach(function (entry) { send(entry[0], entry[1]); });
  });
}
connect();
})();)JS");
    // One arg() call with three values fills the markers in a single pass. Chained calls would
    // also search the inserted library text for %2 and %3.
    return script.arg(webChannelLibrary(), QString::fromLatin1(key), namesJson);
}

// Runs one expression and reports its value, or its failure, as a plain object.
QString guardedScript(const QString& expression)
{
    // The line break after the expression ends a trailing // comment in it, which would otherwise
    // swallow the closing bracket. For 1 + 1 the page answers { ok: true, value: 2 }.
    return QStringLiteral("(function () { try { return { ok: true, value: (%1\n) }; } "
                          "catch (e) { return { ok: false, error: String(e) }; } })()")
        .arg(expression);
}

// Resumes a waiting coroutine once.
class Signal : public QObject {
    Q_OBJECT
public:
    QVariant value;
    bool fired = false;
    void fire(const QVariant& v)
    {
        if (fired)
            return;
        // Set before the signal goes out, so the resumed coroutine finds both the flag and the
        // value in place.
        fired = true;
        value = v;
        Q_EMIT done();
    }
Q_SIGNALS:
    void done();
};

int effectivePort(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1);
}

} // namespace

WebEngineView::WebEngineView()
{
    // Two 64-bit numbers from the system's generator, as at most 32 hex digits; these need no
    // escaping inside the quoted string of the channel script.
    m_key = QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
        QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    m_view = new QWebEngineView();
    EngineOwner& owner = engineOwner();
    // Null pointers are views already deleted; dropping them here keeps the list from growing with
    // each view made.
    owner.views.removeAll(QPointer<QWebEngineView>());
    owner.views.append(m_view);
    // As a child of the widget the page is deleted with it, which has to happen before the profile
    // goes.
    m_page = new ServicePage(owner.profile, m_view);
    m_view->setPage(m_page);
    m_channel = new QWebChannel(m_view);
    // The same world as the channel script's: the transport object is visible only there.
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    const std::weak_ptr<bool> alive = m_alive;
    // Checks for life before reading any member, since the connections hang on the widget and
    // outlast this object. The callback is copied before the call, so a handler may replace the
    // callbacks or destroy the view while it runs.
    auto call = [this, alive](auto member, auto... args) {
        if (alive.expired())
            return;
        const auto callback = m_callbacks.*member;
        if (callback)
            callback(args...);
    };
    QObject::connect(m_page, &QWebEnginePage::loadStarted, m_view, [call] { call(&Callbacks::loadStarted); });
    QObject::connect(m_page, &QWebEnginePage::loadProgress, m_view, [call](int p) { call(&Callbacks::loadProgress, p); });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_view, [call](bool ok) { call(&Callbacks::loadFinished, ok); });
    QObject::connect(m_page, &QWebEnginePage::urlChanged, m_view, [call](const QUrl& u) { call(&Callbacks::urlChanged, u); });
    // Decided at once: an error left undecided when the handler returns is refused by the engine.
    QObject::connect(m_page, &QWebEnginePage::certificateError, m_view, [this, alive](QWebEngineCertificateError error) {
        if (!alive.expired() && overridesCertificateError(m_serviceTrust, error.url(), error.type(), error.certificateChain()))
            error.acceptCertificate();
        else
            error.rejectCertificate();
    });
}

WebEngineView::~WebEngineView()
{
    // First of all, so that page signals raised from here until the widget's deletion find the
    // pointer expired and do nothing.
    m_alive.reset();
    // Later: this may run inside a signal of the page.
    if (m_view) {
        // Deletion waits for the event loop, so the widget is taken off the screen now.
        m_view->hide();
        m_view->deleteLater();
    }
}

QWidget* WebEngineView::widget()
{
    return m_view;
}

void WebEngineView::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

void WebEngineView::setChannels(Channels channels)
{
    m_trustedOrigin = channels.trustedOrigin;
    const auto registered = m_channel->registeredObjects();
    for (auto it = registered.begin(); it != registered.end(); ++it) {
        m_channel->deregisterObject(it.value());
        // Deferred, because a message callback may call setChannels while this endpoint is still
        // inside postMessage.
        it.value()->deleteLater();
    }
    if (!m_page)
        return;
    QWebEngineScriptCollection& scripts = m_page->scripts();
    // Removed by name, so repeated calls leave at most one channel script. An empty list of names
    // ends with none.
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("qv-page-channels")))
        scripts.remove(old);
    if (channels.names.isEmpty())
        return;
    for (const QString& name : channels.names)
        m_channel->registerObject(name, new WebEngineChannelEndpoint(this, m_alive, name, m_channel));

    QWebEngineScript script;
    script.setName(QStringLiteral("qv-page-channels"));
    // Before the page's own scripts run, so they find the channel objects from their first line
    // on. A document already open is not changed by inserting the script.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(channelScript(channels.names, m_key));
    scripts.insert(script);
}

void WebEngineView::setServiceTrust(ServiceTrust trust)
{
    m_serviceTrust = std::move(trust);
}

bool WebEngineView::overridesCertificateError(const ServiceTrust& trust, const QUrl& url, int errorType,
                                              const QList<QSslCertificate>& chain)
{
    // The first certificate of the chain is the server's own, and it must itself be in the trusted
    // list. Another error, such as an expired date, is refused even for a listed certificate.
    return errorType == QWebEngineCertificateError::CertificateAuthorityInvalid && !chain.isEmpty()
        && url.scheme() == QLatin1String("https") && sameOrigin(url, trust.origin)
        && trust.certificates.contains(chain.first());
}

void WebEngineView::deliver(const QString& channel, const QByteArray& key, const QString& message)
{
    // The address is the page's at delivery, so a message that arrives after the page has moved to
    // another origin is dropped. Until setChannels gives an origin, nothing passes.
    if (key != m_key || !m_page || !sameOrigin(m_page->url(), m_trustedOrigin))
        return;
    const auto callback = m_callbacks.channelMessage;
    if (callback)
        callback(channel, message);
}

bool WebEngineView::sameOrigin(const QUrl& url, const QUrl& origin)
{
    // An unset origin, or one without a host, matches nothing, not even itself.
    if (!url.isValid() || !origin.isValid() || origin.host().isEmpty())
        return false;
    return url.scheme().compare(origin.scheme(), Qt::CaseInsensitive) == 0 &&
        url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 && effectivePort(url) == effectivePort(origin);
}

// For calls that need a page to make sense. load(), url() and loadAndWait() instead accept that it
// is gone and do nothing, return an empty address or report false.
QWebEnginePage& WebEngineView::livePage() const
{
    if (!m_page)
        throw std::runtime_error("the web view is gone");
    return *m_page;
}

void WebEngineView::load(const QUrl& url)
{
    if (m_page)
        m_page->load(url);
}

QCoro::Task<bool> WebEngineView::loadAndWait(QUrl url, std::chrono::milliseconds timeout)
{
    if (!m_page)
        co_return false;
    auto signal = std::make_shared<Signal>();
    // Connected before the load starts, so an early finish is not missed. The signal object is
    // also the connection's context: when the coroutine ends, the connection goes with it, and the
    // raw pointer is not used afterwards.
    QObject::connect(m_page, &QWebEnginePage::loadFinished, signal.get(), [s = signal.get()](bool ok) { s->fire(ok); });
    m_page->load(url);
    // If it has already fired, done() will not come again and the wait would last the whole
    // timeout.
    if (!signal->fired)
        co_await qCoro(signal.get(), &Signal::done, timeout);
    // A timeout leaves fired false and so counts as a failed load. Only locals are used after the
    // wait, so the view may be destroyed meanwhile.
    const bool ok = signal->fired && signal->value.toBool();
    co_return ok;
}

QUrl WebEngineView::url() const
{
    return m_page ? m_page->url() : QUrl();
}

bool WebEngineView::canGoBack() const
{
    return livePage().history()->canGoBack();
}

void WebEngineView::goBack()
{
    livePage().triggerAction(QWebEnginePage::Back);
}

void WebEngineView::setBackgroundColor(const QColor& color)
{
    livePage().setBackgroundColor(color);
}

QCoro::Task<QVariant> WebEngineView::runScript(QString script, std::chrono::milliseconds timeout)
{
    auto signal = std::make_shared<Signal>();
    // The callback shares ownership of the signal, so an answer that comes after the timeout still
    // has a living object to fire.
    livePage().runJavaScript(guardedScript(script), QWebEngineScript::MainWorld,
                          [signal](const QVariant& v) { signal->fire(v); });
    if (!signal->fired)
        co_await qCoro(signal.get(), &Signal::done, timeout);
    if (!signal->fired)
        throw std::runtime_error("the page did not answer the script in time");
    // An answer that is no object becomes an empty map, lacks "ok" and is thrown as a failure with
    // an empty error text.
    const QVariantMap answer = signal->value.toMap();
    if (!answer.value(QStringLiteral("ok")).toBool())
        throw std::runtime_error("the script failed: " + answer.value(QStringLiteral("error")).toString().toStdString());
    QVariant value = answer.value(QStringLiteral("value"));
    co_return value;
}

QWebEnginePage* WebEngineView::page() const
{
    return m_page;
}

} // namespace qv

#include "web_engine_view.moc"
