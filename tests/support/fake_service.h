#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace qv::test {

using namespace std::chrono_literals;
using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One part of a multipart/form-data body, as the service received it.
struct FakeMultipartPart {
    HeaderList headers;
    QByteArray name;
    QByteArray fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray data;
};

// A request as the service received it.
struct FakeRequest {
    QByteArray method;
    QString target; // path with query, as sent ("/api/v1/items?page=2")
    QString path;   // without the query
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;
    // The capture groups of a pattern route (index 0 is the whole path); empty for other routes.
    QStringList captures;

    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // The body as JSON; a FormatError when it is not JSON.
    Json json() const;
    // The fields of an application/x-www-form-urlencoded body, decoded.
    QList<std::pair<QString, QString>> formFields() const;
    std::optional<QString> formValue(const QString& key) const;
    // The parts of a multipart/form-data body (boundary from the Content-Type header).
    QList<FakeMultipartPart> multipartParts() const;
};

// What the service does with a request: a reply, possibly late, slow, cut short or never.
struct FakeReply {
    enum class Fault {
        none,
        neverAnswer,       // keeps the connection open and never writes a byte
        closeWithoutReply, // closes the connection without writing anything
        truncateBody,      // declares `declaredLength`, sends `body`, then closes
    };

    int status = 200;
    HeaderList headers;
    QByteArray body;
    // Waits this long before writing anything.
    std::chrono::milliseconds delay{0};
    Fault fault = Fault::none;
    // With chunkSize > 0 the body goes out in pieces of that size, one every chunkInterval
    // (chunked transfer encoding, or a Content-Length up front when chunkedEncoding is false).
    int chunkSize = 0;
    std::chrono::milliseconds chunkInterval{0};
    bool chunkedEncoding = true;
    qint64 declaredLength = -1;

    static FakeReply json(const Json& body, int status = 200);
    static FakeReply text(const QByteArray& body, int status = 200,
                          const QByteArray& contentType = "text/plain; charset=utf-8");
    static FakeReply raw(int status, const QByteArray& body, const QByteArray& contentType = {});
    static FakeReply empty(int status = 204);
    // A JSON error body {"message": message} plus {"code": code} when given.
    static FakeReply error(int status, const QString& message, const QString& code = {});
    static FakeReply redirect(const QUrl& location, int status = 302);
    // 401 with {"code": "SESSION_INVALID"} / {"code": "AUTH_REQUIRED"} and a message.
    static FakeReply sessionInvalid();
    static FakeReply authRequired();
    static FakeReply neverAnswer();
    static FakeReply closeWithoutReply();
    // Declares `declaredLength` bytes in Content-Length, sends only `sentPart`, then closes.
    static FakeReply truncated(const QByteArray& sentPart, qint64 declaredLength,
                               const QByteArray& contentType = "application/octet-stream");
    static FakeReply streamed(const QByteArray& body, int chunkSize, std::chrono::milliseconds interval,
                              const QByteArray& contentType = "application/octet-stream");

    FakeReply withHeader(const QByteArray& name, const QByteArray& value) const;
    FakeReply withDelay(std::chrono::milliseconds wait) const;
};

// A handle on a request whose reply a deferred handler gives later. Copies share the request;
// replying more than once, or after the client went away, does nothing.
class FakeResponder {
public:
    FakeResponder() = default;
    void reply(const FakeReply& reply) const;
    // True while the connection is open and no reply has been given.
    bool isPending() const;
    const FakeRequest& request() const;

    struct State;

private:
    friend class FakeService;
    explicit FakeResponder(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<State> m_state;
};

// Which paths a route serves. A QString converts to an exact match.
class PathMatch {
public:
    PathMatch(const QString& exact) // NOLINT: implicit on purpose
        : m_kind(Kind::exact)
        , m_text(exact)
    {
    }
    static PathMatch prefix(const QString& prefix);
    // A regular expression that must match the whole path; its captures reach FakeRequest::captures.
    static PathMatch pattern(const QString& regex);

    bool matches(const QString& path, QStringList* captures) const;
    // The path, "<prefix>*" or "~<regex>": equal for two matches that serve the same paths.
    QString describe() const;

private:
    enum class Kind { exact, prefix, pattern };
    PathMatch(Kind kind, QString text);
    Kind m_kind;
    QString m_text;
    QRegularExpression m_regex;
};

// A certificate and its private key: what a service needs to speak https.
struct FakeTlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

struct FakeServiceOptions {
    // 0 picks a free port.
    quint16 port = 0;
    // With an identity every connection is TLS (https); without one it is plain http.
    std::optional<FakeTlsIdentity> tls;
    // A service that cannot listen ends the process (what tests want). When false the service is
    // left without a listener instead: check isListening() and listenError().
    bool abortIfNotListening = true;
};

// A scriptable HTTP/1.1 service on 127.0.0.1 (a free port) for tests: routes by method and path,
// records every request, and misbehaves on demand. Listens from construction on, over plain http,
// or over https when made with a TLS identity.
class FakeService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const FakeRequest&)>;
    using DeferredHandler = std::function<void(const FakeRequest&, FakeResponder)>;

    explicit FakeService(QObject* parent = nullptr);
    explicit FakeService(FakeServiceOptions options, QObject* parent = nullptr);
    ~FakeService() override;

    // http://127.0.0.1:<port>, or https://127.0.0.1:<port> with TLS.
    QUrl baseUrl() const;
    bool isTls() const { return m_tls.has_value(); }
    bool isListening() const;
    // Why listening failed; empty while listening.
    QString listenError() const;
    quint16 port() const;
    // baseUrl() with `pathAndQuery` ("/a/b?c=d").
    QUrl url(const QString& pathAndQuery) const;

    // Routes; `method` "*" matches every method. A later route wins over an earlier one that also
    // matches, so a test can override a fixture's route. Returns an id for removeRoute.
    int on(const QByteArray& method, const PathMatch& path, const FakeReply& reply);
    int on(const QByteArray& method, const PathMatch& path, Handler handler);
    int onDeferred(const QByteArray& method, const PathMatch& path, DeferredHandler handler);
    void removeRoute(int id);
    void clearRoutes();
    // The reply for requests no route matches (default: 404 {"message": "Not found"}).
    void setFallback(Handler handler);

    // Every request received so far, in order.
    const QList<FakeRequest>& requests() const { return m_requests; }
    QList<FakeRequest> requests(const QByteArray& method, const QString& path) const;
    int count(const QByteArray& method, const QString& path) const;
    std::optional<FakeRequest> lastRequest() const;
    std::optional<FakeRequest> lastRequest(const QByteArray& method, const QString& path) const;
    void clearRequests();
    // Spins the event loop until at least `n` requests (to `method` `path`, if given) were received.
    bool waitForRequests(int n, std::chrono::milliseconds timeout = 5s);
    bool waitForRequest(const QByteArray& method, const QString& path, int n = 1,
                        std::chrono::milliseconds timeout = 5s);

    // Connections accepted from now on are never read from or answered: the client's bytes stay
    // in the socket buffers (a stalled peer).
    void setStallConnections(bool stall);
    int acceptedConnections() const { return m_accepted; }
    // Closes every open connection at once.
    void closeAllConnections();

Q_SIGNALS:
    void requestReceived();

private:
    class Connection;
    struct Route {
        int id;
        QByteArray method;
        PathMatch path;
        DeferredHandler handler;
    };

    void listen(quint16 port, bool abortOnFailure);
    void onNewConnection();
    void dispatch(Connection* connection, FakeRequest request);

    // The listening server: a QTcpServer, or with TLS a QSslServer, whose QSslSocket connections
    // reach the same Connection code once their handshake is done.
    std::unique_ptr<QTcpServer> m_server;
    std::optional<FakeTlsIdentity> m_tls;
    QString m_listenError;
    QList<Route> m_routes;
    Handler m_fallback;
    QList<FakeRequest> m_requests;
    int m_nextRouteId = 1;
    int m_accepted = 0;
    bool m_stall = false;
};

// Runs the event loop until no request of this thread's clients is in flight (at most `bound`),
// and when some were, a short while longer, so that the coroutines awaiting them, and the work
// that reacts to their end on a timer of its own, resume and end: a test that ends with work
// under way leaves no suspended frame behind. A service runs it when it goes, after closing its
// connections, so that every request still waiting on it fails at once.
void settleRequests(std::chrono::milliseconds bound = 3s);

// A port on 127.0.0.1 whose accept queue is already full, so that the kernel drops further
// connection attempts (SYNs) and a client's connect hangs in the handshake: for connect time-outs.
// Relies on Linux's behaviour with tcp_abort_on_overflow = 0 (the default).
class HangingListener {
public:
    HangingListener();
    ~HangingListener();
    QUrl baseUrl() const;

private:
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTcpSocket> m_filler;
};

} // namespace qv::test
