/*
 * Plays the server side of HTTP/1.1 on a loopback port and records each request it can parse.
 * Bytes arriving on a socket are collected per connection, cut into requests, matched with an
 * answer, and then written at once, parked, delayed, streamed or trickled. The connection's busy
 * flag ties these paths together: while it is set, further bytes are only buffered, so answers
 * leave in the order of their requests. Everything runs from socket and timer signals, so a caller
 * must keep an event loop turning. Sockets can vanish between two steps, which is why they are
 * looked up in the connection map again before use.
 */
#include "HttpTestServer.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace mp::test {

namespace {

// An unlisted status still gets a word, so the status line keeps its three parts.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Lets a header set by the test win over the one the server would add, whatever its letter case.
bool hasHeader(const HttpHeaders& headers, const QByteArray& name) {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Hands out server-side TLS sockets; the HTTP layer reads them like plain ones.
class TlsServer : public QTcpServer {
public:
    TlsServer(const QSslCertificate& certificate, const QSslKey& key, QObject* parent)
        : QTcpServer(parent), m_certificate(certificate), m_key(key) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        // The descriptor was not adopted, so no connection is queued and newConnection finds
        // nothing to hand out.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key must be in place before startServerEncryption() begins the
        // handshake.
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        // Clients are not asked for a certificate of their own.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// Requests larger than this are refused rather than buffered without end.
constexpr int kMaxRequestBytes = 16 * 1024 * 1024;

} // namespace

QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// For example, "/list?page=2" gives "/list"; a target without a query comes back whole.
QByteArray HttpRequest::path() const {
    const int q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

HttpAnswer HttpAnswer::withBody(const QByteArray& body, const QByteArray& contentType, int status) {
    HttpAnswer a;
    a.status = status;
    a.body = body;
    // An empty content type leaves the header out altogether.
    if (!contentType.isEmpty())
        a.headers.append({"Content-Type", contentType});
    return a;
}

HttpAnswer HttpAnswer::silent() {
    HttpAnswer a;
    a.neverAnswer = true;
    return a;
}

HttpAnswer HttpAnswer::streamedFile(const QString& path, qint64 offset) {
    HttpAnswer a;
    a.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    // Shared, because the answer is copied on its way to the socket and every copy of bodySource
    // must keep the file open.
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        // No bodySource is set here, so this goes out as an ordinary short answer.
        a.status = 404;
        a.body = "not found";
        return a;
    }
    // What remains after the offset: a file of 1000 bytes gives 600 from offset 400, and 0 from
    // offset 1200. The status stays 200 unless the caller changes it.
    a.bodyLength = qMax<qint64>(0, file->size() - offset);
    a.bodySource = [file, offset](qint64 at, int size) {
        // Seeks before each read, since copies of the answer share one file position.
        return file->seek(offset + at) ? file->read(size) : QByteArray();
    };
    return a;
}

HttpAnswer HttpAnswer::endless(const QByteArray& pattern, int status) {
    HttpAnswer a;
    a.status = status;
    a.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    a.bodySource = [pattern](qint64 at, int size) {
        QByteArray out;
        out.reserve(size);
        // Starts inside the pattern so that consecutive chunks join without a seam; the pattern
        // needs at least one byte. With "abc", at 4 and size 5, i is 1: "bc" is appended, then
        // "abc", giving "bcabc".
        qint64 i = at % pattern.size();
        while (out.size() < size) {
            out.append(pattern.constData() + i,
                       int(qMin<qint64>(pattern.size() - i, size - out.size())));
            i = 0;
        }
        return out;
    };
    return a;
}

HttpTestServer::HttpTestServer(QObject* parent) : QObject(parent) {
    m_default.status = 404;
    m_default.body = "not found";
}

HttpTestServer::~HttpTestServer() {
    close();
}

// Calling it again while listening changes nothing. After close() the same server object listens
// again, possibly on another port.
bool HttpTestServer::listen() {
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
    }
    return m_server->isListening() || m_server->listen(QHostAddress::LocalHost, 0);
}

// Refused once a server object exists, even a closed one, because whether it speaks TLS is settled
// when it is created.
bool HttpTestServer::listenTls(const QSslCertificate& certificate, const QSslKey& key) {
    if (m_server)
        return false;
    m_server = new TlsServer(certificate, key, this);
    connect(m_server, &QTcpServer::newConnection, this, &HttpTestServer::onNewConnection);
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl HttpTestServer::tlsUrl(const QString& path) const {
    // The path is filled in last, so percent signs in it, such as "%20", are not taken for place
    // markers.
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

bool HttpTestServer::makeSelfSignedCertificate(QSslCertificate& certificate, QSslKey& key) {
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    // The -nodes option leaves the key without a passphrase, so it can be loaded below without
    // asking for one.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return false;
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return false;
    // Both files are read into memory here, before the temporary directory is removed on return.
    certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
    return !certificate.isNull() && !key.isNull();
}

void HttpTestServer::close() {
    if (m_server)
        m_server->close();
    // The map is emptied before any socket is aborted, so a late answerPending() or serve() finds
    // no connection and returns.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (auto& c : connections) {
        // abort() emits disconnected; cutting the link first keeps the handler from
        // onNewConnection() from running during this loop.
        c.first->disconnect(this);
        c.first->abort();
        c.first->deleteLater();
    }
}

quint16 HttpTestServer::port() const {
    return m_server ? m_server->serverPort() : 0;
}

QUrl HttpTestServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void HttpTestServer::enqueue(const HttpAnswer& answer) {
    m_queue.push_back(answer);
}

void HttpTestServer::setDefaultAnswer(const HttpAnswer& answer) {
    m_default = answer;
}

// A handler takes precedence over queued answers, which stay in the queue; setting an empty
// handler brings them back into use.
void HttpTestServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void HttpTestServer::hold() {
    m_held = true;
}

void HttpTestServer::release() {
    // Cleared first, because answering goes on to serve(), which would otherwise park the next
    // buffered request again.
    m_held = false;
    // Taken out as a whole, since answering can run a handler that calls hold() and adds to
    // m_waiting during the loop.
    const auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const auto& [socket, answer] : waiting)
        answerPending(socket, answer);
}

// Writes an answer that waited, then goes on with what else arrived on that connection.
void HttpTestServer::answerPending(QTcpSocket* socket, const HttpAnswer& answer) {
    // The client may have gone, or close() may have run, while the answer waited.
    auto c = m_connections.find(socket);
    if (c == m_connections.end())
        return;
    // Must precede serve(), whose loop takes requests only while the connection is not busy.
    c->second.busy = false;
    writeAnswer(socket, answer);
    if (!answer.closeAfter)
        serve(socket);
}

// The count is the total since the server was created, not the number of new requests: after two
// requests, waiting for one more takes a count of 3.
bool HttpTestServer::waitForRequests(int count, int timeoutMs) {
    if (requestCount() >= count)
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Called by serve() right after a request is recorded.
    m_onRequest = [&] {
        if (requestCount() >= count)
            loop.quit();
    };
    deadline.start(timeoutMs);
    loop.exec();
    // The callback refers to the local loop and count, so it must not outlive this call.
    m_onRequest = nullptr;
    return requestCount() >= count;
}

// The system picks the port, and closing the probe frees it again; 0 means that none could be
// bound.
quint16 HttpTestServer::unusedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void HttpTestServer::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_connections[socket] = Connection{};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_connections.erase(socket);
            // Drops parked answers too, so that release() has nothing left for this socket.
            m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                           [socket](const auto& w) { return w.first == socket; }),
                            m_waiting.end());
            // Deferred, because the signal comes from the socket itself and serve() may still be
            // using it further up the stack.
            socket->deleteLater();
        });
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        serve(socket);
    }
}

void HttpTestServer::serve(QTcpSocket* socket) {
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // Read even while busy, so that a request sent early is kept for later.
    it->second.buffer += socket->readAll();
    while (!it->second.busy) {
        HttpRequest request;
        bool malformed = false;
        // False without malformed means that the request is incomplete; the next readyRead tries
        // again.
        if (!takeRequest(it->second.buffer, request, malformed)) {
            if (malformed) {
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                              "Connection: close\r\n\r\n");
                socket->disconnectFromHost();
            }
            return;
        }
        m_requests.append(request);
        // Chosen on arrival, before any hold or delay, so queued answers are used up in the order
        // requests come in.
        const HttpAnswer answer = answerFor(request);
        if (m_onRequest)
            m_onRequest();
        // The notifier may have run a nested loop that dropped the connection.
        it = m_connections.find(socket);
        if (it == m_connections.end())
            return;
        // Nothing clears busy afterwards, so the connection stays open and mute. Checked before
        // m_held, so release() does not answer it either.
        if (answer.neverAnswer) {
            it->second.busy = true;
            return;
        }
        if (m_held) {
            it->second.busy = true;
            m_waiting.emplace_back(socket, answer);
            return;
        }
        if (answer.delayMs > 0) {
            it->second.busy = true;
            // With the socket as context, the timer's call is dropped when the socket is
            // destroyed.
            QTimer::singleShot(answer.delayMs, socket,
                               [this, socket, answer] { answerPending(socket, answer); });
            return;
        }
        if (answer.bodySource) {
            it->second.busy = true;
            streamBody(socket, answer);
            return;
        }
        if (answer.trickleMs > 0) {
            // Serves nothing else on this connection.
            it->second.busy = true;
            trickleBody(socket, answer);
            return;
        }
        writeAnswer(socket, answer);
        if (answer.closeAfter)
            return;
    }
}

// Sends the head at once and the body from a timer. A body of 3 bytes at 50 ms goes out at about
// 50, 100 and 150 ms; the tick after that stops the timer and closes if asked to.
void HttpTestServer::trickleBody(QTcpSocket* socket, const HttpAnswer& answer) {
    HttpAnswer head = answer;
    head.body.clear();
    head.closeAfter = false;
    head.omitLength = false; // a trickled body always has its length
    // Taken from the full body; writeAnswer() would count the emptied one and announce 0.
    if (!hasHeader(head.headers, "Content-Length"))
        head.headers.append({"Content-Length", QByteArray::number(answer.body.size())});
    writeAnswer(socket, head);
    // A child of the socket, so it ends with the connection.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<int>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, sent, answer] {
        if (*sent >= answer.body.size()) {
            timer->stop();
            if (answer.closeAfter)
                socket->disconnectFromHost();
            return;
        }
        socket->write(answer.body.mid((*sent)++, 1));
    });
    timer->start(answer.trickleMs);
}

void HttpTestServer::streamBody(QTcpSocket* socket, const HttpAnswer& answer) {
    HttpAnswer head = answer;
    head.bodySource = nullptr;
    head.body.clear();
    head.omitLength = answer.bodyLength < 0;
    head.closeAfter = false;
    if (!head.omitLength && !hasHeader(head.headers, "Content-Length"))
        head.headers.append({"Content-Length", QByteArray::number(answer.bodyLength)});
    writeAnswer(socket, head);
    // Kept topped up from the socket's own progress, so that the server holds a few
    // chunks at most whatever the body's size.
    constexpr int kChunk = 256 * 1024;
    auto sent = std::make_shared<qint64>(0);
    auto pump = [this, socket, sent, answer] {
        // Tops up while less than 1 MiB (4 x 256 KiB) waits in the socket. A body of 600 KiB is
        // made as chunks of 256, 256 and 88 KiB.
        while (socket->bytesToWrite() < 4 * kChunk &&
               (answer.bodyLength < 0 || *sent < answer.bodyLength)) {
            const int size = answer.bodyLength < 0
                                 ? kChunk
                                 : int(qMin<qint64>(kChunk, answer.bodyLength - *sent));
            const QByteArray chunk = answer.bodySource(*sent, size);
            // Without bytes *sent would not advance, and the loop would spin.
            if (chunk.isEmpty())
                break;
            socket->write(chunk);
            *sent += chunk.size();
            m_streamed += chunk.size();
        }
        // Closes only after the socket has passed on its last byte.
        if (answer.bodyLength >= 0 && *sent >= answer.bodyLength && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    // The first call fills the socket; from then on bytesWritten drives the pump.
    pump();
}

// Cuts one complete request off the front of the buffer. On false the buffer is left as it was,
// and malformed tells a hopeless request from one still arriving.
bool HttpTestServer::takeRequest(QByteArray& buffer, HttpRequest& request, bool& malformed) {
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        malformed = buffer.size() > kMaxRequestBytes;
        return false;
    }
    // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() < 3) {
        malformed = true;
        return false;
    }
    request.method = first[0];
    request.target = first[1];
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray lengthText = request.header("Content-Length");
    if (!lengthText.isEmpty()) {
        bool ok = false;
        length = lengthText.toLongLong(&ok);
        if (!ok || length < 0 || length > kMaxRequestBytes) {
            malformed = true;
            return false;
        }
    }
    const int bodyStart = headEnd + 4;
    // The body is still arriving; the head is parsed afresh next time into a new HttpRequest.
    if (buffer.size() - bodyStart < length)
        return false;
    request.body = buffer.mid(bodyStart, int(length));
    // Leaves any following request at the front: with headEnd 40 and length 10, bodyStart is 44
    // and 54 bytes go.
    buffer.remove(0, bodyStart + int(length));
    return true;
}

HttpAnswer HttpTestServer::answerFor(const HttpRequest& request) {
    if (m_handler)
        return m_handler(request);
    if (!m_queue.empty()) {
        HttpAnswer a = m_queue.front();
        m_queue.pop_front();
        return a;
    }
    return m_default;
}

void HttpTestServer::writeAnswer(QTcpSocket* socket, const HttpAnswer& answer) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                     reasonPhrase(answer.status) + "\r\n";
    for (const auto& h : answer.headers)
        out += h.first + ": " + h.second + "\r\n";
    // Without a length, only closing tells the client where the body ends.
    const bool closeAfter = answer.closeAfter || answer.omitLength;
    if (!answer.omitLength && !hasHeader(answer.headers, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (closeAfter && !hasHeader(answer.headers, "Connection"))
        out += "Connection: close\r\n";
    out += "\r\n";
    out += answer.body;
    socket->write(out);
    // Waits for the bytes just written to go out before closing.
    if (closeAfter)
        socket->disconnectFromHost();
}

} // namespace mp::test
