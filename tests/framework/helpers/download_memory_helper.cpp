// Downloads one package with FwPackageDownload in a process of its own, so that what its
// resident memory grew by is the download's alone, and prints one line:
//   verified=0|1 cancelled=0|1 received=N total=N growth_kb=N gap_ms=N
// A third argument cancels the download, as a click on Cancel would (on the next turn of
// the event loop), once that many bytes are held. gap_ms is the longest stretch the event
// loop did not turn during the transfer.
#include "FwPackageDownload.h"
#include "ProcessMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QNetworkAccessManager nam;
    FwPackageDownload download(&nam);
    if (!download.setAddress(QString::fromUtf8(argv[1]), true))
        return 2;
    download.setFolder(QString::fromUtf8(argv[2]));
    const qint64 cancelAt = argc > 3 ? QByteArray(argv[3]).toLongLong() : -1;

    bool verified = false;
    bool cancelled = false;
    qint64 total = 0;
    QObject::connect(&download, &FwPackageDownload::progress, &app,
                     [&](qint64 received, qint64 size) {
                         total = size;
                         if (cancelAt < 0 || cancelled || received < cancelAt)
                             return;
                         cancelled = true;
                         QTimer::singleShot(0, &app, [&] {
                             download.cancel();
                             app.quit();
                         });
                     });
    QObject::connect(&download, &FwPackageDownload::finished, &app, [&](bool ok) {
        verified = ok;
        app.quit();
    });
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app,
                     [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    QTimer::singleShot(120000, &app, [&] { app.exit(3); });

    // The peak is measured from here: everything before is the process's own start.
    const qint64 before = mp::test::restartPeakMemory();
    download.loadResumeState();
    download.start(true);
    sinceTick.start();
    tick.start(10);
    const int code = app.exec();
    tick.stop();
    const qint64 peak = mp::test::processStatusKb("VmHWM:");
    std::printf("verified=%d cancelled=%d received=%lld total=%lld growth_kb=%lld gap_ms=%lld\n",
                verified ? 1 : 0, cancelled ? 1 : 0,
                static_cast<long long>(download.receivedCount()), static_cast<long long>(total),
                static_cast<long long>(peak - before), static_cast<long long>(longestGap));
    return code;
}
