/*
 * Runs a scriptable HTTP/1.1 server on the loopback address, inside the test process and on its
 * event loop. Each accepted socket gets a Connection, which buffers bytes until a whole request is
 * there and hands it to FakeService::dispatch(). That records the request, picks the newest
 * matching route or the fallback, and gives the handler a FakeResponder, whose single answer
 * travels back to Connection::respond(). There the reply is written, delayed, streamed or turned
 * into a staged fault, and finish() frees the connection for its next request. Because client and
 * server share the loop, a test has to wait with calls that keep it running.
 */
#include "support/fake_service.h"

#include "core/errors.h"
#include "core/network/http_client.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace qv::test {

namespace {

// Bounds what is buffered while the blank line after the headers is still missing: 1 << 20 is
// 1,048,576 bytes. Bodies are not measured against it.
constexpr qsizetype kMaxHeaderBytes = 1 << 20;

// The first header of that name wins. A missing header and one with an empty value both give an
// empty result; hasHeaderNamed() tells them apart.
QByteArray findHeader(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool hasHeaderNamed(const HeaderList& headers, const QByteArray& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // A status without an entry still gets a phrase, so the status line keeps its three parts.
    default: return "Status";
    }
}

// A parameter of a header value such as `boundary=x` or `name="x"`, unquoted.
QByteArray headerParameter(const QByteArray& value, const QByteArray& parameter)
{
    // For `form-data; name="doc"; filename="a.txt"` and the parameter `name`, the first piece has
    // no equals sign and is skipped, and the second yields `doc`. The whole name is compared, so
    // `filename` is not mistaken for `name`.
    for (QByteArray piece : value.split(';')) {
        piece = piece.trimmed();
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0 || piece.left(eq).trimmed().compare(parameter, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray result = piece.mid(eq + 1).trimmed();
        // A lone quote character both starts and ends with a quote, hence the minimum of two
        // characters.
        if (result.size() >= 2 && result.startsWith('"') && result.endsWith('"'))
            result = result.mid(1, result.size() - 2);
        return result;
    }
    return {};
}

} // namespace

// --- FakeRequest -------------------------------------------------------------------------------

QByteArray FakeRequest::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

bool FakeRequest::hasHeader(const QByteArray& name) const
{
    return hasHeaderNamed(headers, name);
}

Json FakeRequest::json() const
{
    return parseJson(body);
}

// Keeps the fields in body order, repeated names included. The body `a=1+2&b&c=%2B` gives a as "1
// 2", b as an empty string and c as "+".
QList<std::pair<QString, QString>> FakeRequest::formFields() const
{
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // Plus signs become spaces before percent-decoding; the other way round, an encoded plus
        // (%2B) would end up as a space too.
        auto decode = [](QByteArray text) { return QUrl::fromPercentEncoding(text.replace('+', ' ')); };
        if (eq < 0)
            fields.append({decode(pair), QString()});
        else
            fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

// Returns the first value when a key is repeated. A key sent without a value gives an empty
// string, and only an absent key gives nullopt.
std::optional<QString> FakeRequest::formValue(const QString& key) const
{
    for (const auto& [name, value] : formFields()) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// Walks from delimiter to delimiter. At the top of each round `pos` stands on a delimiter, and the
// bytes up to the next one form a part. A missing boundary parameter gives an empty list, and a
// part with no delimiter after it is dropped while the earlier ones are kept.
QList<FakeMultipartPart> FakeRequest::multipartParts() const
{
    QList<FakeMultipartPart> parts;
    const QByteArray boundary = headerParameter(header("Content-Type"), "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        // Two dashes right after the delimiter mark the end of the whole body.
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF after the delimiter
        // The line break before a delimiter belongs to the delimiter, not to the data. Searching
        // for both together keeps that CRLF out of the part, so uploaded bytes compare exactly.
        const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(pos, next - pos);
        const qsizetype headerEnd = raw.indexOf("\r\n\r\n");
        FakeMultipartPart part;
        // Without a blank line the whole part is read as headers and its data stays empty.
        const QByteArray head = headerEnd < 0 ? raw : raw.left(headerEnd);
        part.data = headerEnd < 0 ? QByteArray() : raw.mid(headerEnd + 4);
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                part.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        const QByteArray disposition = findHeader(part.headers, "Content-Disposition");
        part.name = headerParameter(disposition, "name");
        part.fileName = headerParameter(disposition, "filename");
        part.contentType = findHeader(part.headers, "Content-Type");
        parts.append(part);
        // Skips only the CRLF, which puts `pos` back on the delimiter that the next round expects.
        pos = next + 2;
    }
    return parts;
}

// --- FakeReply ---------------------------------------------------------------------------------

FakeReply FakeReply::json(const Json& body, int status)
{
    return raw(status, dumpJson(body), "application/json; charset=utf-8");
}

FakeReply FakeReply::text(const QByteArray& body, int status, const QByteArray& contentType)
{
    return raw(status, body, contentType);
}

FakeReply FakeReply::raw(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    // An empty content type leaves the header out rather than sending it without a value.
    if (!contentType.isEmpty())
        reply.headers.append({"Content-Type", contentType});
    return reply;
}

FakeReply FakeReply::empty(int status)
{
    return raw(status, {});
}

FakeReply FakeReply::error(int status, const QString& message, const QString& code)
{
    Json body = Json::object();
    body["message"] = toStd(message);
    // The `code` key is left out when there is no code, so a client sees it as absent, not as an
    // empty string.
    if (!code.isEmpty())
        body["code"] = toStd(code);
    return json(body, status);
}

// The location is sent as given, in its percent-encoded form; a relative one stays relative for
// the client to resolve.
FakeReply FakeReply::redirect(const QUrl& location, int status)
{
    return raw(status, {}).withHeader("Location", location.toEncoded());
}

FakeReply FakeReply::sessionInvalid()
{
    return error(401, QStringLiteral("Session invalid"), QStringLiteral("SESSION_INVALID"));
}

FakeReply FakeReply::authRequired()
{
    return error(401, QStringLiteral("Authentication required"), QStringLiteral("AUTH_REQUIRED"));
}

FakeReply FakeReply::neverAnswer()
{
    FakeReply reply;
    reply.fault = Fault::neverAnswer;
    return reply;
}

FakeReply FakeReply::closeWithoutReply()
{
    FakeReply reply;
    reply.fault = Fault::closeWithoutReply;
    return reply;
}

// The head promises `declaredLength` bytes, but only `sentPart` follows before the connection
// closes. With 10 bytes sent and 100 declared, the client is left 90 short.
FakeReply FakeReply::truncated(const QByteArray& sentPart, qint64 declaredLength, const QByteArray& contentType)
{
    FakeReply reply = raw(200, sentPart, contentType);
    reply.fault = Fault::truncateBody;
    reply.declaredLength = declaredLength;
    return reply;
}

FakeReply FakeReply::streamed(const QByteArray& body, int chunkSize, std::chrono::milliseconds interval,
                              const QByteArray& contentType)
{
    FakeReply reply = raw(200, body, contentType);
    // At least 1, because respond() takes a chunk size of 0 to mean an ordinary reply, and a
    // stream needs every piece to move it forward.
    reply.chunkSize = std::max(1, chunkSize);
    reply.chunkInterval = interval;
    return reply;
}

FakeReply FakeReply::withHeader(const QByteArray& name, const QByteArray& value) const
{
    FakeReply copy = *this;
    // Removes the header under any letter case first, so the new value replaces the old one
    // instead of being sent next to it. The reply it is called on stays unchanged.
    copy.headers.removeIf([&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    copy.headers.append({name, value});
    return copy;
}

FakeReply FakeReply::withDelay(std::chrono::milliseconds wait) const
{
    FakeReply copy = *this;
    copy.delay = wait;
    return copy;
}

// --- PathMatch ---------------------------------------------------------------------------------

PathMatch::PathMatch(Kind kind, QString text)
    : m_kind(kind)
    , m_text(std::move(text))
{
    // Anchored at both ends, so the expression has to cover the whole path: `/items/\d+` matches
    // `/items/12` but not `/items/12/edit`.
    if (m_kind == Kind::pattern)
        m_regex = QRegularExpression(QRegularExpression::anchoredPattern(m_text));
}

PathMatch PathMatch::prefix(const QString& prefix)
{
    return PathMatch(Kind::prefix, prefix);
}

PathMatch PathMatch::pattern(const QString& regex)
{
    return PathMatch(Kind::pattern, regex);
}

QString PathMatch::describe() const
{
    switch (m_kind) {
    case Kind::exact:
        return m_text;
    case Kind::prefix:
        return m_text + QLatin1Char('*');
    case Kind::pattern:
        break;
    }
    return QLatin1Char('~') + m_text;
}

bool PathMatch::matches(const QString& path, QStringList* captures) const
{
    switch (m_kind) {
    case Kind::exact:
        return path == m_text;
    case Kind::prefix:
        return path.startsWith(m_text);
    case Kind::pattern: {
        const auto match = m_regex.match(path);
        if (!match.hasMatch())
            return false;
        // Only patterns fill the captures. Index 0 holds the whole path and the first group is at
        // index 1.
        if (captures)
            *captures = match.capturedTexts();
        return true;
    }
    }
    return false;
}

// --- FakeResponder -----------------------------------------------------------------------------

struct FakeResponder::State {
    // Shared between a responder and its copies, so an answer given through one settles the others
    // too.
    FakeRequest request;
    std::function<void(const FakeReply&)> send;
    std::function<bool()> open;
    bool answered = false;
};

void FakeResponder::reply(const FakeReply& reply) const
{
    // Only the first answer counts. Later ones, and those on a responder without state, are
    // ignored.
    if (!m_state || m_state->answered)
        return;
    // Set before sending, so that a nested call during the send cannot answer a second time.
    m_state->answered = true;
    m_state->send(reply);
}

// Also false once the client has gone, even if nobody has answered; a handler that holds a
// responder can use this to see whether a reply could still arrive.
bool FakeResponder::isPending() const
{
    return m_state && !m_state->answered && m_state->open();
}

const FakeRequest& FakeResponder::request() const
{
    // A static empty request gives the returned reference something lasting to point to when there
    // is no state.
    static const FakeRequest none;
    return m_state ? m_state->request : none;
}

// --- Connection --------------------------------------------------------------------------------

// One accepted connection: reads requests one after another (keep-alive) and writes their replies.
class FakeService::Connection : public QObject {
public:
    Connection(FakeService* service, QTcpSocket* socket, bool stall)
        : QObject(service)
        , m_service(service)
        , m_socket(socket)
    {
        // Takes the socket over from the server, so it is deleted together with this object. A
        // disconnect from either side then removes both.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        if (stall) {
            // Reads stop once this tiny buffer is full; the rest stays in the kernel's buffers.
            socket->setReadBufferSize(1);
            return;
        }
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        // Bytes that arrived before the signal was connected would not be announced again. The
        // call is queued so that no handler runs inside this constructor.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(this, &Connection::onReadyRead, Qt::QueuedConnection);
    }

    void abort()
    {
        // Set before the socket is dropped, so replies that come in until the deferred deletion
        // are ignored.
        m_dead = true;
        m_socket->abort();
        deleteLater();
    }

    bool isOpen() const { return !m_dead && m_socket->state() == QAbstractSocket::ConnectedState; }

    void respond(const FakeReply& reply)
    {
        // Without a request being handled there is nothing to answer, and writing anyway would
        // corrupt the order of replies on the connection.
        if (m_dead || !m_busy)
            return;
        if (reply.delay > std::chrono::milliseconds::zero()) {
            FakeReply later = reply;
            // The copy has its delay cleared, otherwise the second call would wait again. The
            // timer is bound to this object and does not fire after it is deleted.
            later.delay = std::chrono::milliseconds::zero();
            QTimer::singleShot(reply.delay, this, [this, later] { respond(later); });
            return;
        }
        switch (reply.fault) {
        case FakeReply::Fault::neverAnswer:
            // The socket stays open and m_busy stays set, so this connection parses no further
            // request and the client's own time limit has to end the wait.
            m_hung = true;
            return;
        case FakeReply::Fault::closeWithoutReply:
            close();
            return;
        case FakeReply::Fault::truncateBody:
            m_socket->write(head(reply, reply.declaredLength, false));
            m_socket->write(reply.body);
            close();
            return;
        case FakeReply::Fault::none:
            break;
        }
        if (reply.chunkSize > 0) {
            startStream(reply);
            return;
        }
        m_socket->write(head(reply, reply.body.size(), false));
        // A HEAD reply still declares the length of the body it leaves out.
        if (m_method != "HEAD")
            m_socket->write(reply.body);
        finish();
    }

private:
    void onReadyRead()
    {
        m_buffer += m_socket->readAll();
        parse();
    }

    // Takes one request at a time from the buffer, so pipelined requests are answered in the order
    // they came. When a request is incomplete it returns with the buffer untouched, and the next
    // read starts again from the request line. If the handler answers during dispatch(), m_busy is
    // already false again afterwards and the loop goes straight on to the next request.
    void parse()
    {
        while (!m_busy && !m_dead && !m_hung) {
            const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
            if (headerEnd < 0) {
                if (m_buffer.size() > kMaxHeaderBytes)
                    abort();
                return;
            }
            FakeRequest request;
            const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            // Method, target and version are all required; the connection is dropped without a
            // reply otherwise.
            if (requestLine.size() < 3) {
                abort();
                return;
            }
            request.method = requestLine.at(0);
            request.target = QString::fromUtf8(requestLine.at(1));
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
            }
            qsizetype consumed = headerEnd + 4;
            if (findHeader(request.headers, "Transfer-Encoding").toLower().contains("chunked")) {
                if (!readChunkedBody(consumed, request.body))
                    return;
            } else {
                // A missing header converts to 0, which means a request without a body.
                const qsizetype length = findHeader(request.headers, "Content-Length").toLongLong();
                // With a head of 80 bytes, blank line included, and a length of 20, nothing
                // happens until 100 bytes are buffered.
                if (m_buffer.size() < consumed + length)
                    return;
                request.body = m_buffer.mid(consumed, length);
                consumed += length;
            }
            m_buffer.remove(0, consumed);

            const qsizetype question = request.target.indexOf(QLatin1Char('?'));
            // Routes and the request log compare this path without its query: `/list?page=2`
            // becomes the path `/list` and the query `page=2`.
            request.path = question < 0 ? request.target : request.target.left(question);
            if (question >= 0)
                request.query = QUrlQuery(request.target.mid(question + 1));
            // Connections persist unless the client asks to close. head() announces the choice and
            // finish() acts on it.
            m_keepAlive = findHeader(request.headers, "Connection").compare("close", Qt::CaseInsensitive) != 0;
            m_method = request.method;
            // Has to be set before dispatch(), since a handler may answer right there and
            // respond() ignores replies while the connection is not busy.
            m_busy = true;
            m_service->dispatch(this, std::move(request));
        }
    }

    // Reads a chunked body starting at `pos`; false while it is incomplete.
    bool readChunkedBody(qsizetype& pos, QByteArray& body)
    {
        // Works on local copies and changes `pos` and `body` only once the last chunk is in, so an
        // incomplete attempt can simply be repeated. The chunks `4` with `Wiki` and `3` with
        // `foo`, followed by `0`, give the body `Wikifoo`.
        qsizetype at = pos;
        QByteArray collected;
        for (;;) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n", at);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // The size is hexadecimal, so `1A` means 26 bytes. Anything after a semicolon is a
            // chunk extension and is dropped.
            const qsizetype size = m_buffer.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok) {
                abort();
                return false;
            }
            at = lineEnd + 2;
            if (size == 0) {
                const qsizetype trailerEnd = m_buffer.indexOf("\r\n", at);
                if (trailerEnd < 0)
                    return false;
                pos = trailerEnd + 2;
                body = collected;
                return true;
            }
            // The two extra bytes are the CRLF that follows the chunk's data.
            if (m_buffer.size() < at + size + 2)
                return false;
            collected += m_buffer.mid(at, size);
            at += size + 2;
        }
    }

    // Headers set on the reply take precedence: the length and connection lines are added only if
    // the reply has none of its own. A chunked head gets no computed length, because the chunks
    // mark their own end.
    QByteArray head(const FakeReply& reply, qint64 contentLength, bool chunked) const
    {
        QByteArray text = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            text += name + ": " + value + "\r\n";
        if (chunked)
            text += "Transfer-Encoding: chunked\r\n";
        else if (!hasHeaderNamed(reply.headers, "Content-Length"))
            text += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
        if (!hasHeaderNamed(reply.headers, "Connection"))
            text += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        return text + "\r\n";
    }

    void startStream(const FakeReply& reply)
    {
        m_socket->write(head(reply, reply.body.size(), reply.chunkedEncoding));
        // The lambda is copied into the signal connection, so the offset lives behind a shared
        // pointer; the direct call and the timer's copy must advance the same one.
        auto offset = std::make_shared<qsizetype>(0);
        auto* timer = new QTimer(this);
        auto writeNext = [this, reply, offset, timer] {
            // A body of 10 bytes with a chunk size of 4 goes out as 4, 4 and 2 bytes: the first at
            // once, the others one interval apart.
            const QByteArray piece = reply.body.mid(*offset, reply.chunkSize);
            *offset += piece.size();
            if (!piece.isEmpty()) {
                if (reply.chunkedEncoding)
                    m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
                else
                    m_socket->write(piece);
            }
            if (*offset >= reply.body.size()) {
                timer->deleteLater();
                timer->stop();
                // The zero-sized chunk is what tells the client that a chunked body is complete.
                if (reply.chunkedEncoding)
                    m_socket->write("0\r\n\r\n");
                finish();
            }
        };
        connect(timer, &QTimer::timeout, this, writeNext);
        writeNext();
        // If the first piece held the whole body, the stream has already finished and its timer
        // must not start.
        if (*offset < reply.body.size())
            timer->start(reply.chunkInterval);
    }

    void finish()
    {
        m_busy = false;
        if (!m_keepAlive) {
            close();
            return;
        }
        // A reply that comes later than its request finds no parse loop running, and bytes already
        // buffered cause no new read signal. Queuing the call picks them up without nesting
        // parse() inside itself.
        QMetaObject::invokeMethod(this, &Connection::parse, Qt::QueuedConnection);
    }

    void close()
    {
        m_dead = true;
        // Pending bytes are pushed out first, and disconnectFromHost() lets the rest be written
        // before it closes, unlike abort().
        m_socket->flush();
        m_socket->disconnectFromHost();
        // A socket that is already unconnected may send no further signal, so the deletion is
        // requested here. Asking for it twice does no harm.
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }

    FakeService* m_service;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
    QByteArray m_method;
    // True from just before dispatch() until the reply has been written in full.
    bool m_busy = false;
    bool m_keepAlive = true;
    bool m_hung = false;
    bool m_dead = false;
};

// --- FakeService -------------------------------------------------------------------------------

FakeService::FakeService(QObject* parent)
    : FakeService(FakeServiceOptions{}, parent)
{
}

FakeService::FakeService(FakeServiceOptions options, QObject* parent)
    : QObject(parent)
    , m_tls(std::move(options.tls))
{
    // Until a test sets its own fallback, requests that match no route get a JSON 404.
    m_fallback = [](const FakeRequest&) { return FakeReply::error(404, QStringLiteral("Not found")); };
    listen(options.port, options.abortIfNotListening);
}

FakeService::~FakeService()
{
    // No new connection, every open one closed: the requests still waiting fail now and end.
    m_server->close();
    closeAllConnections();
    // Runs while the members still exist, because spinning the event loop can still call back into
    // this object.
    settleRequests();
}

// Sets up a TLS or a plain server and binds it to the loopback address. A failure is kept in
// m_listenError, or ends the process if `abortOnFailure` is set. Port 0 lets the system choose a
// free port, which port() then reports.
void FakeService::listen(quint16 port, bool abortOnFailure)
{
    if (m_tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(m_tls->certificate);
        tls.setPrivateKey(m_tls->key);
        // Clients are not asked for a certificate of their own.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(tls);
        // A QSslServer queues a connection only after its handshake; newConnection may come earlier.
        connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &FakeService::onNewConnection);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
        connect(m_server.get(), &QTcpServer::newConnection, this, &FakeService::onNewConnection);
    }
    // Without a usable certificate and key the port is not opened at all, so isListening() stays
    // false.
    if (m_tls && (m_tls->certificate.isNull() || m_tls->key.isNull())) {
        m_listenError = QStringLiteral("the TLS certificate or key is missing or unreadable");
    } else if (!m_server->listen(QHostAddress::LocalHost, port)) {
        m_listenError = m_server->errorString();
    }
    if (!m_listenError.isEmpty() && abortOnFailure)
        qFatal("FakeService: cannot listen on 127.0.0.1: %s", qPrintable(m_listenError));
}

bool FakeService::isListening() const
{
    return m_server->isListening();
}

QString FakeService::listenError() const
{
    return m_listenError;
}

void FakeService::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        ++m_accepted;
        // Owned by the service as its parent. The stall setting is read here, so changing it
        // affects only connections accepted afterwards.
        new Connection(this, socket, m_stall);
    }
}

QUrl FakeService::baseUrl() const
{
    QUrl url;
    url.setScheme(m_tls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}

quint16 FakeService::port() const
{
    return m_server->serverPort();
}

QUrl FakeService::url(const QString& pathAndQuery) const
{
    return baseUrl().resolved(QUrl(pathAndQuery));
}

int FakeService::on(const QByteArray& method, const PathMatch& path, const FakeReply& reply)
{
    // The reply is copied into the route and sent again for each request that matches.
    return onDeferred(method, path, [reply](const FakeRequest&, FakeResponder responder) { responder.reply(reply); });
}

int FakeService::on(const QByteArray& method, const PathMatch& path, Handler handler)
{
    return onDeferred(method, path, [handler = std::move(handler)](const FakeRequest& request, FakeResponder responder) {
        responder.reply(handler(request));
    });
}

int FakeService::onDeferred(const QByteArray& method, const PathMatch& path, DeferredHandler handler)
{
    // Ids come from a counter that only goes up, so removing a route does not free its id for a
    // later one.
    const int id = m_nextRouteId++;
    m_routes.append(Route{id, method, path, std::move(handler)});
    return id;
}

void FakeService::removeRoute(int id)
{
    m_routes.removeIf([id](const Route& route) { return route.id == id; });
}

void FakeService::clearRoutes()
{
    m_routes.clear();
}

void FakeService::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

void FakeService::dispatch(Connection* connection, FakeRequest request)
{
    DeferredHandler handler;
    // Searches from the newest route back, so a test can override an earlier route by adding
    // another, and removing that one brings the earlier route back.
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if (it->method != "*" && it->method.compare(request.method, Qt::CaseInsensitive) != 0)
            continue;
        QStringList captures;
        if (it->path.matches(request.path, &captures)) {
            request.captures = captures;
            // Copied rather than referenced, so a handler may remove or replace routes, its own
            // included, while it runs.
            handler = it->handler;
            break;
        }
    }
    if (!handler) {
        handler = [fallback = m_fallback](const FakeRequest& r, FakeResponder responder) {
            responder.reply(fallback(r));
        };
    }

    // Recorded before the handler runs, so requests that are answered late or not at all are
    // counted too.
    m_requests.append(request);
    Q_EMIT requestReceived();

    auto state = std::make_shared<FakeResponder::State>();
    state->request = request;
    // A handler may keep its responder after the client has gone. The guarded pointer turns null
    // with the connection, and the late reply is dropped.
    QPointer<Connection> guard(connection);
    state->send = [guard](const FakeReply& reply) {
        if (guard)
            guard->respond(reply);
    };
    state->open = [guard] { return guard && guard->isOpen(); };
    const FakeResponder responder(state);
    try {
        handler(state->request, responder);
    } catch (const std::exception& e) {
        qWarning("FakeService: handler for %s failed: %s", qPrintable(request.path), e.what());
        // Has no effect if the handler had already answered before it threw.
        responder.reply(FakeReply::error(500, QStringLiteral("Handler failed")));
    }
}

QList<FakeRequest> FakeService::requests(const QByteArray& method, const QString& path) const
{
    QList<FakeRequest> matching;
    for (const FakeRequest& request : m_requests) {
        // Both comparisons are exact and case-sensitive, unlike route matching, which ignores the
        // case of the method.
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

int FakeService::count(const QByteArray& method, const QString& path) const
{
    return int(requests(method, path).size());
}

std::optional<FakeRequest> FakeService::lastRequest() const
{
    if (m_requests.isEmpty())
        return std::nullopt;
    return m_requests.last();
}

std::optional<FakeRequest> FakeService::lastRequest(const QByteArray& method, const QString& path) const
{
    const auto matching = requests(method, path);
    if (matching.isEmpty())
        return std::nullopt;
    return matching.last();
}

void FakeService::clearRequests()
{
    m_requests.clear();
}

// Counts everything recorded since the last clearRequests(), so it returns at once if enough
// requests are already there. The event loop runs during the wait, and false means the time ran
// out.
bool FakeService::waitForRequests(int n, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= n; }, int(timeout.count()));
}

bool FakeService::waitForRequest(const QByteArray& method, const QString& path, int n,
                                 std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return count(method, path) >= n; }, int(timeout.count()));
}

void FakeService::setStallConnections(bool stall)
{
    m_stall = stall;
}

void FakeService::closeAllConnections()
{
    // abort() leaves the deletion to the event loop, so the connections in this list stay valid
    // during the loop.
    for (Connection* connection : findChildren<Connection*>(Qt::FindDirectChildrenOnly))
        connection->abort();
}

// Lets client work end before a test tears down what it uses. Waits up to `bound` for the requests
// in flight, then goes on even if some remain. Without an application object there is no event
// loop to run, and it returns at once.
void settleRequests(std::chrono::milliseconds bound)
{
    if (!QCoreApplication::instance())
        return;
    const auto turns = [] {
        // Handling one event can post another, hence several rounds. Deferred deletes are sent
        // explicitly because processEvents() alone may leave them queued.
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    if (HttpClient::requestsInFlight() == 0) {
        // Only callers of requests that already ended may still need a turn or two.
        turns();
        return;
    }
    (void)QTest::qWaitFor([] { return HttpClient::requestsInFlight() == 0; }, int(bound.count()));
    // Work cut short reacts on timers of its own (a back-off, a poll until a send is over): they
    // fire within this grace period, see the session gone and end.
    QTest::qWait(250);
    turns();
}

// --- HangingListener ---------------------------------------------------------------------------

HangingListener::HangingListener()
    : m_server(std::make_unique<QTcpServer>())
    , m_filler(std::make_unique<QTcpSocket>())
{
    // Must come before listen(), which hands the backlog to the system. Zero asks for the shortest
    // possible queue, so that a single connection can fill it.
    m_server->setListenBacklogSize(0);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("HangingListener: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
    // Never accepted: this one connection fills the queue.
    m_server->pauseAccepting();
    // Held as a member, so it keeps its place in the queue for as long as this object lives.
    m_filler->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    // The system completes the connection without an accept. If that fails the queue is not filled
    // and later clients would not hang, so the test process ends here.
    if (!m_filler->waitForConnected(5000))
        qFatal("HangingListener: the filler connection failed");
}

HangingListener::~HangingListener() = default;

QUrl HangingListener::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server->serverPort());
    return url;
}

} // namespace qv::test
