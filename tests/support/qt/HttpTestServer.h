#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include <QSslCertificate>
#include <QSslKey>

class QTcpServer;
class QTcpSocket;

namespace mp::test {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QByteArray target; // path and query as the client sent them
    HttpHeaders headers;
    QByteArray body;

    // First header of that name, compared without case; empty when absent.
    QByteArray header(const QByteArray& name) const;
    QByteArray path() const;
};

struct HttpAnswer {
    int status = 200;
    HttpHeaders headers; // Content-Length is added unless given here
    QByteArray body;
    int delayMs = 0;          // answer only after this long
    bool neverAnswer = false; // read the request, then keep the connection silent
    bool closeAfter = false;  // close the connection once the answer is written
    int trickleMs = 0;        // the body, with its length, one byte each this long (slow server)
    bool omitLength = false;  // no Content-Length: the body ends when the connection closes
    // A body made while it is sent, for answers too large to hold: bodySource(offset, size)
    // gives up to size bytes from offset on. bodyLength -1 sends without end (and without a
    // Content-Length); only as much is made as the client takes.
    std::function<QByteArray(qint64 offset, int size)> bodySource;
    qint64 bodyLength = -1;

    static HttpAnswer withBody(const QByteArray& body, const QByteArray& contentType = "text/xml",
                               int status = 200);
    static HttpAnswer silent();
    // The file's bytes from offset on, read as they are sent (a sparse file serves a large
    // package without holding it).
    static HttpAnswer streamedFile(const QString& path, qint64 offset = 0);
    // Without end: the pattern over and over.
    static HttpAnswer endless(const QByteArray& pattern, int status = 200);
};

// An HTTP/1.1 server on 127.0.0.1 for tests, on the GUI thread's event loop. Answers come
// from the handler when one is set, else from the queue in order, else the default answer.
class HttpTestServer : public QObject {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    explicit HttpTestServer(QObject* parent = nullptr);
    ~HttpTestServer() override;

    bool listen(); // any free port
    // The same over TLS with this certificate and key (see makeSelfSignedCertificate).
    bool listenTls(const QSslCertificate& certificate, const QSslKey& key);
    void close(); // stops listening and drops every connection
    quint16 port() const;
    QUrl url(const QString& path = QStringLiteral("/")) const;

    void enqueue(const HttpAnswer& answer);
    void setDefaultAnswer(const HttpAnswer& answer); // 404 until set
    void setHandler(Handler handler);
    // While held, requests are read and recorded but wait for release() to be answered, so
    // a test can look at what the client shows before the answer arrives.
    void hold();
    void release();

    QList<HttpRequest> requests() const { return m_requests; }
    // Body bytes of streamed answers handed to the sockets so far.
    qint64 streamedBytes() const { return m_streamed; }
    int requestCount() const { return m_requests.size(); }
    // Runs the event loop until that many requests arrived or the time is up.
    bool waitForRequests(int count, int timeoutMs);

    QUrl tlsUrl(const QString& path = QStringLiteral("/")) const;

    // A loopback port with nothing listening on it (a refused connection).
    static quint16 unusedPort();
    // A throw-away certificate for 127.0.0.1 made with the openssl tool; false without it.
    static bool makeSelfSignedCertificate(QSslCertificate& certificate, QSslKey& key);

private:
    struct Connection {
        QByteArray buffer;
        bool busy = false; // an answer is pending or will never come
    };

    void onNewConnection();
    void serve(QTcpSocket* socket);
    bool takeRequest(QByteArray& buffer, HttpRequest& request, bool& malformed);
    HttpAnswer answerFor(const HttpRequest& request);
    void writeAnswer(QTcpSocket* socket, const HttpAnswer& answer);
    void answerPending(QTcpSocket* socket, const HttpAnswer& answer);
    void trickleBody(QTcpSocket* socket, const HttpAnswer& answer);
    void streamBody(QTcpSocket* socket, const HttpAnswer& answer);

    QTcpServer* m_server = nullptr;
    std::map<QTcpSocket*, Connection> m_connections;
    std::deque<HttpAnswer> m_queue;
    HttpAnswer m_default;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    std::function<void()> m_onRequest;
    bool m_held = false;
    qint64 m_streamed = 0;
    std::vector<std::pair<QTcpSocket*, HttpAnswer>> m_waiting;
};

} // namespace mp::test
