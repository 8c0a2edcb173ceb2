#pragma once

// A loopback server for the update package tests: one package with its digest beside it,
// each behaviour of a real or broken server a switch.

#include "FwTestKit.h"
#include "HttpTestServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>

#include <optional>

namespace mp::test {

inline QByteArray packageBytes(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 7) & 0xff);
    return bytes;
}

inline QByteArray md5Hex(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Serves the package at every address and its digest at every address ending in .md5
// (the tests use /pkg/setup.exe); each behaviour of a real or broken server is a switch.
struct PackageServer {
    QByteArray package = packageBytes(300000);
    std::optional<QByteArray> digestText; // the .md5 body; none: 404
    bool ignoreRange = false;
    int cutAfter = -1;  // end the data answer after that many body bytes
    int dataStatus = 0; // answer the data request with this status and an error body
    int digestDelayMs = 0;
    bool omitLength = false;
    bool endlessDigest = false;   // the .md5 answer never ends
    bool partialFromZero = false; // a request without a range gets 206 "bytes 0-..."
    HttpTestServer server;
    bool tls = false;
    bool listening = false;

    // With a certificate the server speaks TLS only.
    explicit PackageServer(const QSslCertificate* certificate = nullptr,
                           const QSslKey* key = nullptr) {
        digestText = md5Hex(package) + "  setup.exe\n";
        server.setHandler([this](const HttpRequest& r) { return answer(r); });
        tls = certificate && key;
        listening = tls ? server.listenTls(*certificate, *key) : server.listen();
    }

    QString address(const QString& path = QStringLiteral("/pkg/setup.exe")) const {
        return (tls ? server.tlsUrl(path) : server.url(path)).toString(QUrl::FullyEncoded);
    }

    HttpAnswer answer(const HttpRequest& request) {
        if (request.path().endsWith(".md5")) {
            if (endlessDigest)
                return HttpAnswer::endless(md5Hex(package) + ' ');
            HttpAnswer a = digestText ? HttpAnswer::withBody(*digestText, "text/plain")
                                      : HttpAnswer::withBody("not here", "text/plain", 404);
            a.delayMs = digestDelayMs;
            return a;
        }
        if (dataStatus)
            return HttpAnswer::withBody("<html>error page</html>", "text/html", dataStatus);
        qint64 from = 0;
        const QByteArray range = request.header("Range");
        if (!ignoreRange && range.toLower().startsWith("bytes="))
            from = range.mid(6, range.indexOf('-') - 6).toLongLong();
        if (from >= package.size() && from > 0) {
            HttpAnswer a = HttpAnswer::withBody("", "text/plain", 416);
            a.headers << qMakePair(QByteArray("Content-Range"),
                                   "bytes */" + QByteArray::number(package.size()));
            return a;
        }
        const QByteArray rest = package.mid(int(from));
        const bool partial = from || partialFromZero;
        HttpAnswer a = HttpAnswer::withBody(rest, "application/octet-stream", partial ? 206 : 200);
        if (partial)
            a.headers << qMakePair(QByteArray("Content-Range"),
                                   "bytes " + QByteArray::number(from) + '-' +
                                       QByteArray::number(package.size() - 1) + '/' +
                                       QByteArray::number(package.size()));
        if (cutAfter >= 0 && cutAfter < rest.size()) {
            a.headers << qMakePair(QByteArray("Content-Length"), QByteArray::number(rest.size()));
            a.body = rest.left(cutAfter);
            a.closeAfter = true;
        }
        a.omitLength = omitLength;
        return a;
    }

    int rangeRequests() const {
        int n = 0;
        for (const HttpRequest& r : server.requests())
            if (!r.header("Range").isEmpty())
                ++n;
        return n;
    }
};

// Comes first among the members: the sockets below need the application object.
struct QtAppFirst {
    QtAppFirst() { mp::test::qtApp(); }
};

} // namespace mp::test
