#include "core/network/http_client.h"
#include "core/network/service_trust.h"

#include "core/async.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/session.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaEnum>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#include <qcoro/qcoronetworkreply.h>

namespace qv {

using Headers = QList<std::pair<QByteArray, QByteArray>>;

namespace {

void setHeader(Headers& headers, const QByteArray& name, const QByteArray& value)
{
    headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

// CR, LF or another control character in a header would end it and start another.
bool hasControlCharacter(const QByteArray& value)
{
    return std::any_of(value.cbegin(), value.cend(), [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; });
}

bool hasHeader(const Headers& headers, const QByteArray& name)
{
    return std::any_of(headers.cbegin(), headers.cend(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

int defaultPort(const QString& scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

// application/json and application/<anything>+json, with or without parameters.
bool isJsonContentType(const QByteArray& contentType)
{
    const QByteArray media = contentType.split(';').value(0).trimmed().toLower();
    return media == "application/json" || (media.startsWith("application/") && media.endsWith("+json"));
}

QByteArray formEncode(const QList<std::pair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

// Names in Content-Disposition are quoted strings: quotes and line breaks are percent-escaped.
QByteArray dispositionText(QByteArray text)
{
    return text.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
}

std::pair<QByteArray, QByteArray> multipartBody(const QList<MultipartField>& fields)
{
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray boundary =
        "qv-" + QByteArray(reinterpret_cast<const char*>(random), sizeof(random)).toHex();
    QByteArray body;
    for (const MultipartField& field : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + dispositionText(field.name) + '"';
        if (!field.fileName.isEmpty())
            body += "; filename=\"" + dispositionText(field.fileName.toUtf8()) + '"';
        body += "\r\n";
        if (!field.mimeType.isEmpty() || !field.fileName.isEmpty())
            body += "Content-Type: " + (field.mimeType.isEmpty() ? QByteArray("application/octet-stream") : field.mimeType)
                + "\r\n";
        body += "\r\n" + field.data + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return {body, "multipart/form-data; boundary=" + boundary};
}

// The kind of a failure that Qt reports without a usable HTTP reply.
RequestErrorKind transportKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return RequestErrorKind::connectionError;
    case QNetworkReply::OperationCanceledError:
        return RequestErrorKind::cancelled;
    default:
        return RequestErrorKind::other;
    }
}

// Errors through which Qt reports an HTTP status outside 200..299 (or a redirect it would not
// follow): the reply is complete and goes to the caller.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 301 && code <= 399 && error != QNetworkReply::ProtocolFailure)
        || (code >= 401 && code <= 499) || error == QNetworkReply::InsecureRedirectError
        || error == QNetworkReply::TooManyRedirectsError;
}

QString errorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

// The network managers of one thread, shared by all its clients: one for ordinary requests and one
// for long transfers. Each manager keeps its own pool of connections (at most six per origin over
// HTTP/1.1), so transfers that run for minutes cannot fill the pool that short requests use and
// hold them back until their connect time-out. A pooled TLS connection serves later requests
// without a new handshake, so requests that trust an extra certificate (demo builds) have managers
// of their own: a connection accepted under that trust never serves a request without it.
class NetworkManagers : public QObject {
public:
    QNetworkAccessManager* manager(bool longTransfer, const QByteArray& trust)
    {
        const QByteArray key = (longTransfer ? "long:" : "ordinary:") + trust;
        QNetworkAccessManager*& manager = m_managers[key];
        if (!manager)
            manager = new QNetworkAccessManager(this);
        return manager;
    }

private:
    QHash<QByteArray, QNetworkAccessManager*> m_managers;
};

thread_local QPointer<NetworkManagers> managersOfThisThread;

// The pooled connections of a manager close in its HTTP thread when the manager goes. The main
// thread's managers go while the application object is still whole (its post routines run first
// in its destructor): a TLS connection closed after that has Qt look its TLS back end up again
// with no application, and the connection's OpenSSL state can be left behind.
void dropMainThreadManagers()
{
    delete managersOfThisThread.data();
}

NetworkManagers& threadManagers()
{
    QPointer<NetworkManagers>& managers = managersOfThisThread;
    if (!managers) {
        managers = new NetworkManagers;
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            managers->setParent(app);
            qAddPostRoutine(dropMainThreadManagers);
        } else {
            NetworkManagers* raw = managers.data();
            QObject::connect(QThread::currentThread(), &QThread::finished, raw, [raw] { delete raw; },
                             Qt::DirectConnection);
        }
    }
    return *managers;
}

QCoro::Task<void> runErrorHook(HttpClient::ErrorHook hook, RequestError error)
{
    if (!hook)
        co_return;
    try {
        co_await hook(std::move(error));
    } catch (...) {
        // The caller still gets the request's own failure.
        qDebug().noquote() << "qv: error hook failed:" << describeError(std::current_exception());
    }
}

} // namespace

namespace {

thread_local int requestsRunning = 0;

struct RunningRequest {
    RunningRequest() { ++requestsRunning; }
    ~RunningRequest() { --requestsRunning; }
    RunningRequest(const RunningRequest&) = delete;
    RunningRequest& operator=(const RunningRequest&) = delete;
};

} // namespace

// What the reply's signal handlers note while the request runs.
struct HttpClient::Pending {
    std::optional<RequestErrorKind> abortReason;
    QString abortDetail;
    enum class Phase { connecting, sending, receiving };
    Phase phase = Phase::connecting;
    // What the running idle timer stands for: the send or the receive time-out.
    RequestErrorKind idleKind = RequestErrorKind::receiveTimeout;
    // Downloads: the body goes to the file only once the status says success.
    bool statusKnown = false;
    bool streaming = false;
    // A body held in memory grew past the size limit: it is dropped and the transfer ended.
    bool bodyTooLarge = false;
    QFile file;
};

HttpClient::Settings HttpClient::Settings::forService()
{
    Settings settings;
    settings.baseUrl = config().baseUrl;
    settings.connectTimeout = config().network.connectTimeout;
    settings.receiveTimeout = config().network.receiveTimeout;
    return settings;
}

HttpClient::Settings HttpClient::Settings::forTransfers(std::chrono::milliseconds connect,
                                                        std::chrono::milliseconds receive)
{
    Settings settings;
    settings.connectTimeout = connect;
    settings.receiveTimeout = receive;
    settings.defaultHeaders = {};
    return settings;
}

HttpClient::HttpClient(Settings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_serviceUrl(config().baseUrl)
{
}

std::optional<HttpClient::ServiceTrust> HttpClient::readServiceTrust()
{
    // Every client asks (a picture's download makes a client of its own): the file is read and its
    // certificates parsed once while it stays as it is.
    struct Read {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        std::optional<ServiceTrust> trust;
    };
    static QMutex mutex;
    // Never destroyed: a certificate's end calls into the TLS plugin, which may be gone by then.
    static Read& last = *new Read;
    const QString path = config().trustedServiceCertificate;
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo file(path);
    const QMutexLocker lock(&mutex);
    if (last.path == path && last.modified == file.lastModified() && last.size == file.size())
        return last.trust;
    Read read{path, file.lastModified(), file.size(), std::nullopt};
    if (const auto certificates = trustedServiceCertificates(); !certificates.isEmpty()) {
        ServiceTrust trust{QSslConfiguration::defaultConfiguration(), {}};
        trust.tls.addCaCertificates(certificates);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (const QSslCertificate& certificate : certificates)
            digest.addData(certificate.toDer());
        trust.digest = digest.result().toHex();
        read.trust = std::move(trust);
    }
    last = std::move(read);
    return last.trust;
}

const std::optional<HttpClient::ServiceTrust>& HttpClient::serviceTrust()
{
    if (!m_serviceTrust)
        m_serviceTrust.emplace(readServiceTrust());
    return *m_serviceTrust;
}

void HttpClient::prepareTlsInBackground()
{
    static std::atomic_bool started = false;
    if (config().baseUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || started.exchange(true))
        return;
    // Qt loads its TLS plugins and initialises the library once, under its own lock: a request
    // made meanwhile waits for the same work rather than doing it again.
    QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
}

void HttpClient::preconnect()
{
    const QUrl& base = m_settings.baseUrl;
    const bool https = base.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const bool http = base.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
    if (base.host().isEmpty() || !(https || http))
        return;
    const auto& trust = serviceTrust();
    const bool trustsServiceCertificate = https && trust && sameOrigin(base, m_serviceUrl);
    // The pool that perform() picks for ordinary requests to this origin.
    QNetworkAccessManager* manager =
        threadManagers().manager(false, trustsServiceCertificate ? trust->digest : QByteArray());
    if (!https) {
        manager->connectToHost(base.host(), quint16(base.port(80)));
        return;
    }
    QSslConfiguration tls = trustsServiceCertificate ? trust->tls : QSslConfiguration::defaultConfiguration();
    // HTTP/2 offered as requests offer it: Qt keeps connections that may carry it apart from those
    // that may not, and one opened without it would serve no request.
    tls.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
    manager->connectToHostEncrypted(base.host(), quint16(base.port(443)), tls);
}

HttpClient::~HttpClient()
{
    // Every awaiting request ends (as cancelled) rather than waiting forever on a reply that is gone.
    const auto replies = std::move(m_replies);
    for (const QPointer<QObject>& object : replies) {
        auto* reply = qobject_cast<QNetworkReply*>(object.data());
        if (reply && reply->isRunning())
            reply->abort();
    }
}

QUrl HttpClient::resolve(const QString& path) const
{
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QUrl(path);
    // Appended to the base address, so that a base with a path of its own keeps it.
    QString base = m_settings.baseUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (path.isEmpty())
        return QUrl(base);
    return QUrl(path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path);
}

bool HttpClient::isSameOrigin(const QUrl& url) const
{
    return sameOrigin(url, m_settings.baseUrl);
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, RequestOptions options)
{
    return perform("GET", std::move(path), {}, {}, std::move(options), {}, {});
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, std::optional<Json> body, RequestOptions options)
{
    return perform("POST", std::move(path), body ? dumpJson(*body) : QByteArray(), {}, std::move(options), {}, {});
}

QCoro::Task<HttpResponse> HttpClient::postForm(QString path, QList<std::pair<QString, QString>> fields,
                                               RequestOptions options)
{
    return perform("POST", std::move(path), formEncode(fields), "application/x-www-form-urlencoded",
                   std::move(options), {}, {});
}

QCoro::Task<HttpResponse> HttpClient::postMultipart(QString path, QList<MultipartField> fields, RequestOptions options)
{
    auto [body, contentType] = multipartBody(fields);
    return perform("POST", std::move(path), std::move(body), std::move(contentType), std::move(options), {}, {});
}

QCoro::Task<HttpResponse> HttpClient::send(QByteArray method, QString path, QByteArray body, RequestOptions options)
{
    return perform(std::move(method), std::move(path), std::move(body), {}, std::move(options), {}, {});
}

QCoro::Task<HttpResponse> HttpClient::download(QString path, QString filePath, std::function<void(qint64, qint64)> progress,
                                               RequestOptions options)
{
    return perform("GET", std::move(path), {}, {}, std::move(options), std::move(filePath), std::move(progress));
}

int HttpClient::requestsInFlight()
{
    return requestsRunning;
}

QCoro::Task<HttpResponse> HttpClient::perform(QByteArray method, QString path, QByteArray body, QByteArray contentType,
                                              RequestOptions options, QString downloadPath,
                                              std::function<void(qint64, qint64)> progress)
{
    // Counted from here until the frame ends, whichever way it ends.
    const RunningRequest running;
    const QUrl url = resolve(path);
    // Everything the failure path needs is copied here: after the first wait `this` may be gone.
    const ErrorHook errorHook = m_errorHook;

    // Defaults, then the body's own type, then what the caller asked for; a multipart body
    // keeps its type because the boundary is in it.
    Headers headers = m_settings.defaultHeaders;
    if (!m_settings.bearerToken.isEmpty() && isSameOrigin(url))
        setHeader(headers, "Authorization", "Bearer " + m_settings.bearerToken.toUtf8());
    const bool multipart = contentType.startsWith("multipart/");
    if (!contentType.isEmpty() && !multipart)
        setHeader(headers, "Content-Type", contentType);
    if (options.contentType)
        setHeader(headers, "Content-Type", *options.contentType);
    for (const auto& [name, value] : options.headers)
        setHeader(headers, name, value);
    if (multipart)
        setHeader(headers, "Content-Type", contentType);

    std::exception_ptr refusal;
    if (m_requestHook) {
        try {
            m_requestHook(url, headers, options);
        } catch (...) {
            refusal = std::current_exception();
        }
    }
    const bool headerInjection = std::any_of(headers.cbegin(), headers.cend(), [](const auto& h) {
        return hasControlCharacter(h.first) || hasControlCharacter(h.second);
    });
    if (!refusal && headerInjection)
        refusal = std::make_exception_ptr(StateError(QStringLiteral("请求头含有控制字符")));
    if (refusal) {
        RequestError error(RequestErrorKind::other, url, options, std::nullopt,
                           QStringLiteral("refused before sending"), refusal);
        co_await runErrorHook(errorHook, error);
        throw error;
    }
    if (options.cancel.isCancelled()) {
        RequestError error(RequestErrorKind::cancelled, url, options);
        co_await runErrorHook(errorHook, error);
        throw error;
    }

    auto pending = std::make_shared<Pending>();
    if (!downloadPath.isEmpty()) {
        pending->file.setFileName(downloadPath);
        if (!pending->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            RequestError error(RequestErrorKind::other, url, options, std::nullopt,
                               QStringLiteral("cannot write the download file"));
            co_await runErrorHook(errorHook, error);
            throw error;
        }
    }

    QNetworkRequest request(url);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    // The client keeps no session state of its own: no cookies in either direction.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    const std::optional<ServiceTrust> trust = serviceTrust();
    const bool trustsServiceCertificate = trust && sameOrigin(url, m_serviceUrl)
        && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (trustsServiceCertificate)
        request.setSslConfiguration(trust->tls);
    // The one redirect rule: a request that carries a credential follows a redirect only within its
    // own origin (scheme, host and port, checked at every hop), whatever the status. A credential
    // is a token (the session's or any "Authorization"), the certificate trusted for the service
    // alone, or a body: a password or a form's secrets cannot be told from other fields, and 307
    // and 308 send the body on unchanged. Only a bare request without them may go anywhere.
    const bool carriesCredential = options.sessionToken.has_value() || hasHeader(headers, "Authorization")
        || trustsServiceCertificate || !body.isEmpty();
    QNetworkRequest::RedirectPolicy policy = QNetworkRequest::NoLessSafeRedirectPolicy;
    if (!options.followRedirects || m_settings.neverFollowRedirects)
        policy = QNetworkRequest::ManualRedirectPolicy;
    else if (carriesCredential)
        policy = QNetworkRequest::SameOriginRedirectPolicy;
    // Qt 6.4 follows the redirect of a request with a body on its network thread while the first
    // connection may still send the original request again: the service then gets it twice, and the
    // reply ends in UnknownNetworkError though the redirected request succeeded. The redirects of
    // such requests are followed here instead, under the same rule, with a request of its own per hop.
    const bool followsHere = policy == QNetworkRequest::SameOriginRedirectPolicy && !body.isEmpty();
    if (followsHere)
        policy = QNetworkRequest::ManualRedirectPolicy;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, policy);

    const auto connectTimeout = options.connectTimeout.value_or(m_settings.connectTimeout);
    const auto receiveTimeout = options.receiveTimeout.value_or(m_settings.receiveTimeout);
    const auto sendTimeout = options.sendTimeout ? options.sendTimeout : m_settings.sendTimeout;
    const qint64 maxReplyBytes = config().network.maxReplyBytes;
    const bool followsRedirects = policy != QNetworkRequest::ManualRedirectPolicy;

    const bool longTransfer = !downloadPath.isEmpty() || receiveTimeout > config().network.receiveTimeout;
    QNetworkAccessManager* manager =
        threadManagers().manager(longTransfer, trustsServiceCertificate ? trust->digest : QByteArray());
    const QPointer<HttpClient> self(this);

    for (int hop = 0;; ++hop) {
        if (hop > 0) {
            // Between hops: the client may be gone, or the caller may have given up.
            if (!self || options.cancel.isCancelled()) {
                co_await yieldOnce();
                RequestError error(RequestErrorKind::cancelled, url, options, std::nullopt,
                                   self ? QString() : QStringLiteral("client closed"));
                co_await runErrorHook(errorHook, error);
                throw error;
            }
            pending = std::make_shared<Pending>();
        }
        const qint64 bodySize = body.size();
        QNetworkReply* reply = nullptr;
        if (method == "GET" && body.isEmpty())
            reply = manager->get(request);
        else if (method == "HEAD")
            reply = manager->head(request);
        else if (method == "POST")
            reply = manager->post(request, body);
        else if (method == "PUT")
            reply = manager->put(request, body);
        else if (method == "DELETE" && body.isEmpty())
            reply = manager->deleteResource(request);
        else
            reply = manager->sendCustomRequest(request, method, body);
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> replyOwner(reply,
                                                                                   [](QNetworkReply* r) { r->deleteLater(); });
        self->m_replies.removeAll(QPointer<QObject>());
        self->m_replies.append(QPointer<QObject>(reply));

        auto abortWith = [reply, pending](RequestErrorKind kind, QString detail = {}) {
            if (pending->abortReason || !reply->isRunning())
                return;
            pending->abortReason = kind;
            pending->abortDetail = std::move(detail);
            reply->abort();
        };

        // Connecting: from the start (restarted when Qt opens a socket) until the first byte goes out.
        // Sending: no upload progress for the send time-out, or without one for the receive time-out,
        // so that a stalled upload cannot hang for ever. Receiving: no reply data for the receive
        // time-out; every chunk restarts it. (Qt's requestSent comes once the head is out, before the
        // body, so the end of sending is told by the upload progress.)
        auto* connectTimer = new QTimer(reply);
        connectTimer->setSingleShot(true);
        connectTimer->setInterval(connectTimeout);
        QObject::connect(connectTimer, &QTimer::timeout, reply, [abortWith] { abortWith(RequestErrorKind::connectTimeout); });
        auto* idleTimer = new QTimer(reply);
        idleTimer->setSingleShot(true);
        QObject::connect(idleTimer, &QTimer::timeout, reply, [abortWith, pending] { abortWith(pending->idleKind); });

        auto enterSending = [pending, connectTimer, idleTimer, sendTimeout, receiveTimeout] {
            if (pending->phase != Pending::Phase::connecting)
                return;
            pending->phase = Pending::Phase::sending;
            connectTimer->stop();
            pending->idleKind = sendTimeout ? RequestErrorKind::sendTimeout : RequestErrorKind::receiveTimeout;
            idleTimer->setInterval(sendTimeout.value_or(receiveTimeout));
            idleTimer->start();
        };
        auto enterReceiving = [pending, connectTimer, idleTimer, receiveTimeout] {
            connectTimer->stop();
            if (pending->phase != Pending::Phase::receiving) {
                pending->phase = Pending::Phase::receiving;
                pending->idleKind = RequestErrorKind::receiveTimeout;
                idleTimer->setInterval(receiveTimeout);
            }
            idleTimer->start();
        };
        // Decided on the final reply: while redirects are followed a 3xx status is not it (the status
        // seen may still be the redirect's after the request went on; a 3xx that ends the request
        // is never streamed anyway).
        auto decideStreaming = [pending, reply, followsRedirects] {
            if (pending->statusKnown || !pending->file.isOpen())
                return;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid())
                return;
            if (followsRedirects && status.toInt() >= 300 && status.toInt() <= 399)
                return;
            pending->statusKnown = true;
            pending->streaming = status.toInt() >= 200 && status.toInt() <= 299;
        };

        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, reply, [pending, connectTimer] {
            if (pending->phase == Pending::Phase::connecting)
                connectTimer->start();
        });
        QObject::connect(reply, &QNetworkReply::encrypted, reply, enterSending);
        QObject::connect(reply, &QNetworkReply::requestSent, reply, [enterSending, enterReceiving, pending, bodySize] {
            enterSending();
            if (bodySize == 0 && pending->phase == Pending::Phase::sending)
                enterReceiving();
        });
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [enterSending, enterReceiving, pending, idleTimer, bodySize](qint64 sent, qint64 total) {
                             if (sent <= 0)
                                 return;
                             enterSending();
                             if (pending->phase != Pending::Phase::sending)
                                 return;
                             if (sent >= (total > 0 ? total : bodySize))
                                 enterReceiving();
                             else
                                 idleTimer->start();
                         });
        // A body held in memory is dropped past the size limit, as soon as it is declared or received;
        // the reply then comes without body, which its caller fails as a bad reply.
        auto checkHeldSize = [pending, reply, maxReplyBytes] {
            if (pending->streaming || pending->bodyTooLarge || pending->abortReason || !reply->isRunning()
                || (!pending->statusKnown && pending->file.isOpen()))
                return;
            const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
            if (reply->bytesAvailable() > maxReplyBytes || (declared.isValid() && declared.toLongLong() > maxReplyBytes)) {
                pending->bodyTooLarge = true;
                reply->abort();
            }
        };
        QObject::connect(reply, &QNetworkReply::redirected, reply, [pending] { pending->statusKnown = false; });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [enterReceiving, decideStreaming, checkHeldSize] {
            enterReceiving();
            decideStreaming();
            checkHeldSize();
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply,
                         [enterReceiving, decideStreaming, checkHeldSize, pending, reply, abortWith] {
            enterReceiving();
            decideStreaming();
            if (!pending->streaming) {
                checkHeldSize();
                return;
            }
            const QByteArray chunk = reply->readAll();
            if (pending->file.write(chunk) != chunk.size())
                abortWith(RequestErrorKind::other, QStringLiteral("cannot write the download file"));
        });
        if (progress) {
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                             [pending, decideStreaming, progress](qint64 received, qint64 total) {
                                 decideStreaming();
                                 if (pending->streaming)
                                     progress(received, total);
                             });
        }
        QObject::connect(options.cancel.signal(), &CancelToken::Signal::cancelled, reply,
                         [abortWith] { abortWith(RequestErrorKind::cancelled); });
        connectTimer->start();

        co_await reply;

        connectTimer->stop();
        idleTimer->stop();

        const QNetworkReply::NetworkError networkError = reply->error();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (followsHere && !pending->abortReason && networkError == QNetworkReply::NoError) {
            const int status = statusAttribute.toInt();
            const QUrl target =
                reply->url().resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
            // Otherwise the redirect itself is the reply, which fails as a bad response.
            if (redirect && target.isValid() && sameOrigin(target, reply->url())
                && hop < request.maximumRedirectsAllowed()) {
                request.setUrl(target);
                // 307 and 308 repeat the request as it was; 303, and 301 and 302 after a POST, go on as
                // a GET without the body.
                if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
                    method = "GET";
                    body.clear();
                    request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
                    request.setRawHeader("Content-Type", QByteArray());
                }
                continue;
            }
        }
        if (pending->streaming && !pending->abortReason) {
            const QByteArray rest = reply->readAll();
            if (pending->file.write(rest) != rest.size()) {
                pending->abortReason = RequestErrorKind::other;
                pending->abortDetail = QStringLiteral("cannot write the download file");
            }
        }
        if (pending->file.isOpen())
            pending->file.close();

        std::optional<RequestError> failure;
        if (pending->abortReason) {
            failure.emplace(*pending->abortReason, url, options, std::nullopt, pending->abortDetail);
        } else if (statusAttribute.isValid()
                   && (networkError == QNetworkReply::NoError || isStatusError(networkError) || pending->bodyTooLarge)) {
            HttpResponse response;
            response.status = statusAttribute.toInt();
            response.url = reply->url();
            const auto pairs = reply->rawHeaderPairs();
            response.headers = Headers(pairs.cbegin(), pairs.cend());
            response.contentType = response.header("Content-Type");
            if (pending->bodyTooLarge)
                qDebug().noquote() << "qv: reply body over" << maxReplyBytes << "bytes dropped:" << url.toDisplayString();
            else if (!pending->streaming)
                response.body = reply->readAll();
            if (isJsonContentType(response.contentType))
                response.json = tryParseJson(response.body);
            const bool complete = networkError == QNetworkReply::NoError || pending->bodyTooLarge;
            if (complete && response.status >= 200 && response.status <= 299) {
                replyOwner.reset();
                // The caller resumes on a later turn of the loop, never inside the network stack's own
                // signals: it may then delete this client.
                co_await yieldOnce();
                co_return response;
            }
            failure.emplace(RequestErrorKind::badResponse, url, options, std::move(response));
        } else if (networkError == QNetworkReply::OperationCanceledError) {
            failure.emplace(RequestErrorKind::cancelled, url, options, std::nullopt, QStringLiteral("client closed"));
        } else {
            failure.emplace(transportKind(networkError), url, options, std::nullopt, errorName(networkError));
        }
        replyOwner.reset();
        co_await yieldOnce();
        co_await runErrorHook(errorHook, *failure);
        throw *failure;
    }
}

// --- ApiClient ---------------------------------------------------------------------------------

namespace {

QPointer<HttpClient>& sharedClient()
{
    static QPointer<HttpClient> client;
    return client;
}

// Binds a request to the session: AI requests only under the session they were opened for, and the
// session token on every non-public request to the service's own origin.
void sessionRequestHook(const HttpClient& client, const QUrl& url, Headers& headers, RequestOptions& options)
{
    const bool sameOrigin = client.isSameOrigin(url);
    const QString token = activeAuthToken();
    if (options.expectedAiToken && (!sameOrigin || token.isEmpty() || token != *options.expectedAiToken))
        throw StateError(QStringLiteral("登录状态已变化，请重新打开页面。"));
    if (sameOrigin && !options.publicRequest && !token.isEmpty()) {
        setHeader(headers, "Authorization", "Bearer " + token.toUtf8());
        options.sessionToken = token;
    }
}

// Ends the session when the service rejects the token that the request hook signed with, if that
// token is still the current one; the failure itself always reaches the caller.
QCoro::Task<void> sessionErrorHook(RequestError error)
{
    const auto& token = error.options().sessionToken;
    const auto& response = error.response();
    if (!token || !response || response->status != 401 || *token != activeAuthToken() || token->isEmpty())
        co_return;
    const Json* body = response->jsonObject();
    if (!body)
        co_return;
    const auto code = jsonOptionalString(*body, "code");
    if (code != QStringLiteral("SESSION_INVALID") && code != QStringLiteral("AUTH_REQUIRED"))
        co_return;
    const TokenInvalidHandler handler = onAuthTokenInvalid();
    if (handler)
        co_await handler(*token);
}

} // namespace

HttpClient& ApiClient::dio()
{
    QPointer<HttpClient>& client = sharedClient();
    if (!client) {
        // Owned by the application, so it goes before Qt's network machinery does at exit.
        client = new HttpClient(HttpClient::Settings::forService(), QCoreApplication::instance());
        HttpClient* raw = client.data();
        client->setRequestHook([raw](const QUrl& url, Headers& headers, RequestOptions& options) {
            sessionRequestHook(*raw, url, headers, options);
        });
        client->setErrorHook(&sessionErrorHook);
    }
    return *client;
}

std::unique_ptr<HttpClient> ApiClient::createUnhooked(QObject* parent)
{
    return std::make_unique<HttpClient>(HttpClient::Settings::forService(), parent);
}

void ApiClient::resetForTests()
{
    delete sharedClient().data();
    sharedClient() = nullptr;
}

} // namespace qv
