#pragma once

#include "core/json.h"
#include "core/network/http_types.h"
#include "core/network/request_error.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace qv {

struct MultipartField {
    QByteArray name;
    QByteArray data;
    QString fileName;     // empty for a plain field
    QByteArray mimeType;  // empty for a plain field
};

// An HTTP client of the service: a base address, time-outs, default headers and two hooks.
// One type, many instances: the shared client (`ApiClient::dio()`), the save queue's, the probe's,
// audio transfers'. Every operation either returns a reply with a status in 200..299 or throws a
// RequestError (after the error hook has run).
//
// A client is a set of rules applied to each request; the connections belong to the thread's
// network managers, which every client of the thread shares, so connections and TLS sessions are
// reused across clients. Long transfers (downloads, and requests allowed to wait for their reply
// longer than the configured receive time-out, such as an AI answer) go through a manager of
// their own: they never take a connection that a short request would have to wait for.
class HttpClient : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QUrl baseUrl;
        std::chrono::milliseconds connectTimeout{15000};
        std::chrono::milliseconds receiveTimeout{30000};
        std::optional<std::chrono::milliseconds> sendTimeout;
        QList<std::pair<QByteArray, QByteArray>> defaultHeaders{{"Content-Type", "application/json"},
                                                               {"Accept", "application/json"}};
        // Follow no redirects at all, whatever a request asks (the save queue's client).
        bool neverFollowRedirects = false;
        // Sent as "Authorization: Bearer <token>" on requests to the base address's origin only
        // (clients bound to one session); empty for none.
        QString bearerToken;

        // The service's base address and time-outs from the configuration, with JSON headers.
        static Settings forService();
        // For files anywhere (audio, pictures): no base address and no default headers.
        static Settings forTransfers(std::chrono::milliseconds connect, std::chrono::milliseconds receive);
    };

    // Runs before each request is sent, with the full URL; may add headers and note options.
    // Throwing refuses the request: the caller then gets a RequestError whose cause is that exception.
    using RequestHook = std::function<void(const QUrl& url, QList<std::pair<QByteArray, QByteArray>>& headers,
                                           RequestOptions& options)>;
    // Runs for every failed request before the caller sees the failure; it cannot swallow it.
    using ErrorHook = std::function<QCoro::Task<void>(RequestError error)>;

    explicit HttpClient(Settings settings, QObject* parent = nullptr);
    ~HttpClient() override;

    const Settings& settings() const { return m_settings; }
    void setRequestHook(RequestHook hook) { m_requestHook = std::move(hook); }
    void setErrorHook(ErrorHook hook) { m_errorHook = std::move(hook); }

    // `path` is relative to the base address ("/api/v1/auth/login") or an absolute URL.
    QUrl resolve(const QString& path) const;
    bool isSameOrigin(const QUrl& url) const;

    QCoro::Task<HttpResponse> get(QString path, RequestOptions options = {});
    // A JSON body (none when empty).
    QCoro::Task<HttpResponse> post(QString path, std::optional<Json> body = std::nullopt, RequestOptions options = {});
    // An application/x-www-form-urlencoded body.
    QCoro::Task<HttpResponse> postForm(QString path, QList<std::pair<QString, QString>> fields,
                                       RequestOptions options = {});
    QCoro::Task<HttpResponse> postMultipart(QString path, QList<MultipartField> fields, RequestOptions options = {});
    // Any method with a raw body.
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, QByteArray body, RequestOptions options = {});
    // Streams the body into `filePath` (created or truncated), reporting (received, total; -1 when
    // unknown). The returned reply's body is empty. On failure the file is left as far as it got.
    QCoro::Task<HttpResponse> download(QString path, QString filePath,
                                       std::function<void(qint64, qint64)> progress = {}, RequestOptions options = {});

    // Requests of this thread's clients that have not ended yet (sent, or their caller not yet
    // resumed with the reply or failure). Tests wait for none before they end.
    static int requestsInFlight();

    // Opens a connection to the base address ahead of the first request (with its TLS handshake for
    // https), in the pool that the requests to it use, so that the first of them finds it ready.
    // Nothing is sent; without a base address it does nothing.
    void preconnect();

    // Loads and starts the TLS library on a thread of the pool, so that the first secure request
    // (or `preconnect`) does not wait for it on the caller's thread. Safe to call more than once;
    // it does nothing when the service is not reached over https.
    static void prepareTlsInBackground();

private:
    struct Pending;
    QCoro::Task<HttpResponse> perform(QByteArray method, QString path, QByteArray body, QByteArray contentType,
                                      RequestOptions options, QString downloadPath,
                                      std::function<void(qint64, qint64)> progress);

    Settings m_settings;
    RequestHook m_requestHook;
    ErrorHook m_errorHook;
    // This client's requests in flight (their replies belong to the shared managers).
    QList<QPointer<QObject>> m_replies;
    // In demo builds, the TLS configuration that trusts the service's certificate, and a digest of
    // the trusted certificates that tells that trust apart from others.
    struct ServiceTrust {
        QSslConfiguration tls;
        QByteArray digest;
    };
    // Read on the first request rather than when the client is made: reading a certificate loads
    // the TLS library, which the first frame does not need.
    const std::optional<ServiceTrust>& serviceTrust();
    static std::optional<ServiceTrust> readServiceTrust();

    // The service's origin.
    QUrl m_serviceUrl;
    std::optional<std::optional<ServiceTrust>> m_serviceTrust;
};

// The one shared client of the service, with the session hooks. Created on first use.
class ApiClient {
public:
    static HttpClient& dio();
    // A client with the service's base address and time-outs and no hooks (the save queue's,
    // the probe's); the caller owns it.
    static std::unique_ptr<HttpClient> createUnhooked(QObject* parent = nullptr);
    // Drops the shared client so that the next use builds it from the current configuration (tests).
    static void resetForTests();
};

} // namespace qv
