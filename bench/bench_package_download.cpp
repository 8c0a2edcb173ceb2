// The update package download of a 1 GiB package from a loopback server: how far the
// resident memory grows and the longest stretch the event loop (and with it Cancel) stands
// still, beside a bare QNetworkAccessManager download that writes and hashes each chunk the
// same way. The server runs on a thread of its own, so its work does not count as a stall.
#include "FwPackageDownload.h"
#include "HttpTestServer.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr qint64 kPackageBytes = qint64(1) << 30;
// MD5 of 1 GiB of zeros, what the sparse file holds.
const char kZerosDigest[] = "cd573cfaace07e7949bc0c46028904ff";

struct Figures {
    double growthMb = 0;
    qint64 stallMs = 0;
    bool ok = false;
};

// Runs one download started by start (which calls done(ok) at its end) and measures it.
Figures measure(const std::function<void(std::function<void(bool)>)>& start) {
    const qint64 before = mp::test::restartPeakMemory();
    Figures f;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { f.stallMs = qMax(f.stallMs, sinceTick.restart()); });
    QEventLoop loop;
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    start([&](bool ok) {
        f.ok = ok;
        loop.quit();
    });
    sinceTick.start();
    tick.start(5);
    loop.exec();
    f.growthMb = double(mp::test::processStatusKb("VmHWM:") - before) / 1024.0;
    return f;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString sparse = dir.filePath(QStringLiteral("served.bin"));
    {
        QFile file(sparse);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(kPackageBytes)) {
            std::fprintf(stderr, "cannot make the served file\n");
            return 1;
        }
    }
    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    mp::test::HttpTestServer* server = nullptr;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            server = new mp::test::HttpTestServer;
            server->listen();
            server->setHandler([&](const mp::test::HttpRequest& r) {
                if (r.path().endsWith(".md5"))
                    return mp::test::HttpAnswer::withBody(QByteArray(kZerosDigest) + '\n');
                return mp::test::HttpAnswer::streamedFile(sparse);
            });
        },
        Qt::BlockingQueuedConnection);
    const QString address = server->url(QStringLiteral("/pkg/big.bin")).toString();

    QNetworkAccessManager nam;
    FwPackageDownload download(&nam);
    download.setAddress(address, true);
    download.setFolder(dir.filePath(QStringLiteral("project")));
    const Figures project = measure([&](std::function<void(bool)> done) {
        QObject::connect(&download, &FwPackageDownload::finished, &app, done);
        download.loadResumeState();
        download.start(true);
    });

    QFile out(dir.filePath(QStringLiteral("reference.bin")));
    out.open(QIODevice::WriteOnly);
    QCryptographicHash hash(QCryptographicHash::Md5);
    const Figures reference = measure([&](std::function<void(bool)> done) {
        QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(address)));
        QObject::connect(reply, &QNetworkReply::readyRead, &app, [&, reply] {
            const QByteArray bytes = reply->readAll();
            out.write(bytes);
            hash.addData(bytes);
        });
        QObject::connect(reply, &QNetworkReply::finished, &app, [&, reply, done] {
            out.close();
            reply->deleteLater();
            done(reply->error() == QNetworkReply::NoError && hash.result().toHex() == kZerosDigest);
        });
    });

    QMetaObject::invokeMethod(
        &anchor, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    if (!project.ok || !reference.ok) {
        std::fprintf(stderr, "a download failed (project %d, reference %d)\n", project.ok,
                     reference.ok);
        return 1;
    }
    std::printf("package_download_memory: project %.1f MB, reference %.1f MB, ratio %.3f "
                "(lower is better)\n",
                project.growthMb, reference.growthMb,
                reference.growthMb > 0 ? project.growthMb / reference.growthMb : 0.0);
    std::printf("package_download_stall: project %lld ms, reference %lld ms, ratio %.3f "
                "(lower is better)\n",
                static_cast<long long>(project.stallMs), static_cast<long long>(reference.stallMs),
                reference.stallMs > 0 ? double(project.stallMs) / double(reference.stallMs) : 0.0);
    return 0;
}
