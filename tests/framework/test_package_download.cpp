// The update package download: resume through the part files, the digest check and the
// verified hand-over, against a loopback server with scripted answers.
#include "FwPackageDownload.h"
#include "FwTestKit.h"
#include "HttpTestServer.h"
#include "helpers/PackageServer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <unistd.h>

#include <functional>
#include <optional>

namespace {

using mp::test::HttpRequest;
using mp::test::md5Hex;
using mp::test::packageBytes;
using mp::test::PackageServer;
using mp::test::QtAppFirst;
using mp::test::readFile;
using mp::test::writeFile;

// Holds what the tests share: a fresh temporary folder, one network manager and the scripted
// server. The test body builds the downloader itself through make(), so two downloaders in one
// test stand for two sessions that share nothing but the files on disk. In those files,
// setup.exe.part2 holds the bytes received so far and setup.exe.part1 holds their count as decimal
// text.
class PackageDownload : public ::testing::Test {
protected:
    std::unique_ptr<FwPackageDownload> make() {
        auto d = std::make_unique<FwPackageDownload>(&nam);
        // The true allows plain http addresses, which are refused otherwise, as the
        // HttpRefusedByDefault row further down shows.
        EXPECT_TRUE(d->setAddress(srv.address(), true));
        // The downloads subfolder does not exist yet in a fresh temporary folder, so a test that
        // places files in it before the download calls mkpath first.
        d->setFolder(folder.path() + QStringLiteral("/downloads"));
        return d;
    }

    // Runs one attempt to its end; the result of finished, or none on a time-out.
    std::optional<bool> run(FwPackageDownload& d, bool fetchDigest = true) {
        // The spy has to exist before start, because finished may be emitted while start is still
        // running. In that case the list is already filled and the wait is skipped; waiting then
        // would last until the time-out, since wait looks for a further signal.
        QSignalSpy done(&d, &FwPackageDownload::finished);
        d.start(fetchDigest);
        if (done.isEmpty() && !done.wait(10000))
            return std::nullopt;
        return done.takeFirst().at(0).toBool();
    }

    // With an empty name this gives the download folder itself with a trailing slash, which the
    // tests pass to mkpath and removeRecursively.
    QString path(const char* name) const {
        return folder.path() + QStringLiteral("/downloads/") + QLatin1String(name);
    }

    // Members are built in this order and destroyed in reverse. The application object therefore
    // exists before the network manager and the server, and outlives both.
    QtAppFirst app;
    QTemporaryDir folder;
    QNetworkAccessManager nam;
    PackageServer srv;
};

// The plain case without held bytes. A range request count of 0 shows that a first download asks
// for the file as a whole.
TEST_F(PackageDownload, AWholeDownloadIsVerifiedAndReplacesItsPartFiles) {
    auto d = make();
    EXPECT_EQ(d->loadResumeState(), 0);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
    EXPECT_FALSE(QFile::exists(path("setup.exe.part1")));
    EXPECT_FALSE(QFile::exists(path("setup.exe.part2")));
    EXPECT_EQ(d->total(), srv.package.size());
    EXPECT_EQ(srv.rangeRequests(), 0);
}

TEST_F(PackageDownload, AnInterruptedDownloadResumesByteIdenticalAtTenRandomPoints) {
    // The fixed seed gives the same ten cut points on every run, so a failing round can be
    // repeated.
    QRandomGenerator random(20261229);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Clears what the previous round left, above all its finished setup.exe, so that the round
        // starts without held bytes.
        QDir(path("")).removeRecursively();
        // bounded(n) gives 0 to n - 1, so cut lies between 1 and the package size minus 2. At
        // least one byte is let through and the package is never complete.
        const int cut = 1 + int(random.bounded(srv.package.size() - 2));
        srv.cutAfter = cut;
        auto first = make();
        first->loadResumeState();
        EXPECT_EQ(run(*first), std::optional<bool>(false));
        const qint64 held = QFileInfo(path("setup.exe.part2")).size();
        // The client may hold fewer bytes than the server let through, so the cut is an upper
        // bound. What must match exactly is the count in part1 and the size of part2, as the next
        // session relies on both.
        EXPECT_LE(held, cut);
        EXPECT_EQ(readFile(path("setup.exe.part1")), QByteArray::number(held));

        // The next session resumes where the part files say.
        srv.cutAfter = -1;
        // A new object knows nothing of the first attempt, so the offset it reports can come only
        // from the part files.
        auto second = make();
        EXPECT_EQ(second->loadResumeState(), held);
        EXPECT_EQ(run(*second), std::optional<bool>(true));
        EXPECT_EQ(readFile(path("setup.exe")), srv.package);
    }
}

TEST_F(PackageDownload, TheRangeHeaderCarriesTheHeldCount) {
    QDir().mkpath(path(""));
    // The remainder keeps the held size below the package size, whatever that is. For a package of
    // 300000 bytes it is 1048576 - 3 * 300000 = 148576.
    writeFile(path("setup.exe.part2"), srv.package.left(1048576 % srv.package.size()));
    const qint64 held = QFileInfo(path("setup.exe.part2")).size();
    // Only the number before the colon counts. The tail here does not match the real package size,
    // and the download still resumes at the held count.
    writeFile(path("setup.exe.part1"), QByteArray::number(held) + ":2000000");
    auto d = make();
    EXPECT_EQ(d->loadResumeState(), held);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    bool sawRange = false;
    // The flag is overwritten by each request for the package, so the last one decides. The
    // comparison is exact, including the open end after the dash, which asks for everything from
    // the held byte on.
    for (const HttpRequest& r : srv.server.requests())
        if (r.path() == "/pkg/setup.exe")
            sawRange = r.header("Range") == "Bytes=" + QByteArray::number(held) + "-";
    EXPECT_TRUE(sawRange);
}

struct ResumeRow {
    const char* name;
    QByteArray resumeText;
    // The number of package bytes put into part2. A value of -1 leaves the file out, while 0
    // creates an empty one.
    int partSize;
    // The offset that loadResumeState must return and receivedCount must then report; 0 means that
    // the download starts afresh.
    qint64 offset;
};

class ResumeState : public PackageDownload, public ::testing::WithParamInterface<ResumeRow> {};

TEST_P(ResumeState, CountsOnlyWhenThePartFileAgrees) {
    const ResumeRow& row = GetParam();
    QDir().mkpath(path(""));
    writeFile(path("setup.exe.part1"), row.resumeText);
    if (row.partSize >= 0)
        writeFile(path("setup.exe.part2"), srv.package.left(row.partSize));
    auto d = make();
    EXPECT_EQ(d->loadResumeState(), row.offset);
    EXPECT_EQ(d->receivedCount(), row.offset);
}

// The rows fix the rule for a held count: part2 must have at least that many bytes. With a count
// of 1000, 999 bytes are too few and give 0, while 1500 bytes give 1000 and leave 500 surplus
// bytes. A count that is missing, negative or not a number gives 0 whatever part2 holds.
INSTANTIATE_TEST_SUITE_P(
    Rows, ResumeState,
    ::testing::Values(ResumeRow{"Matching", "1000", 1000, 1000},
                      ResumeRow{"WithColonTail", "1000:2000000", 1000, 1000},
                      ResumeRow{"SizeDiffers", "1000", 999, 0},
                      // The count is saved now and then, so the data may have run ahead.
                      ResumeRow{"DataRanAhead", "1000", 1500, 1000},
                      ResumeRow{"NoPartFile", "1000", -1, 0}, ResumeRow{"Letters", "abc", 1000, 0},
                      ResumeRow{"Negative", "-5", 1000, 0}, ResumeRow{"Empty", "", 0, 0}),
    [](const ::testing::TestParamInfo<ResumeRow>& info) { return std::string(info.param.name); });

TEST_F(PackageDownload, BytesPastTheSavedCountAreDroppedBeforeTheDownloadResumes) {
    QDir().mkpath(path(""));
    QByteArray held = srv.package.left(1000);
    // The range request starts at byte 1000, so the answer has to be written at position 1000 of
    // the file. If these 700 bytes stayed in place, the answer would land behind them and the
    // digest would not match.
    held += QByteArray(700, 'x'); // written after the last count that was saved
    writeFile(path("setup.exe.part2"), held);
    writeFile(path("setup.exe.part1"), "1000");
    auto d = make();
    EXPECT_EQ(d->loadResumeState(), 1000);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
    // One range request shows that the download resumed at the saved count; starting over would
    // also have produced the right file.
    EXPECT_EQ(srv.rangeRequests(), 1);
}

TEST_F(PackageDownload, AServerThatIgnoresTheRangeRestartsTheFileFromZero) {
    QDir().mkpath(path(""));
    // The server answers with the package from byte 0. If the 5000 filler bytes were kept in front
    // of it, the digest check would fail, so a verified result proves that they were discarded.
    writeFile(path("setup.exe.part2"), QByteArray(5000, 'x')); // not the package's bytes
    writeFile(path("setup.exe.part1"), "5000");
    srv.ignoreRange = true;
    auto d = make();
    EXPECT_EQ(d->loadResumeState(), 5000);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
}

TEST_F(PackageDownload, A416OnACompleteFileGoesStraightToVerification) {
    QDir().mkpath(path(""));
    writeFile(path("setup.exe.part2"), srv.package);
    // The held count equals the package size, so a range starting there has no byte left to send,
    // which HTTP answers with status 416. That answer must be taken as a sign that the data may be
    // complete, not as a failed download.
    writeFile(path("setup.exe.part1"), QByteArray::number(srv.package.size()));
    auto d = make();
    d->loadResumeState();
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
}

TEST_F(PackageDownload, AnErrorAnswerNeverReachesThePartFile) {
    for (int status : {404, 500}) {
        SCOPED_TRACE(status);
        QDir(path("")).removeRecursively();
        QDir().mkpath(path(""));
        writeFile(path("setup.exe.part2"), srv.package.left(1000));
        writeFile(path("setup.exe.part1"), "1000");
        srv.dataStatus = status;
        auto d = make();
        d->loadResumeState();
        EXPECT_EQ(run(*d), std::optional<bool>(false));
        // The body of an error answer must not be appended to the held bytes. Data and count both
        // stay as they were, so a later attempt can still resume at 1000.
        EXPECT_EQ(readFile(path("setup.exe.part2")), srv.package.left(1000));
        EXPECT_EQ(readFile(path("setup.exe.part1")), "1000");
        EXPECT_FALSE(QFile::exists(path("setup.exe")));
    }
}

struct DigestRow {
    const char* name;
    // An empty text is a marker: the test replaces it with the digest of the served package in
    // upper case, followed by the file name.
    std::optional<QByteArray> text; // none: the digest file is missing
    bool verified;
};

class DigestFile : public PackageDownload, public ::testing::WithParamInterface<DigestRow> {};

// Runs a full download against one form of the digest file. The package data is good in each row,
// so the digest alone decides whether setup.exe appears.
TEST_P(DigestFile, DecidesWhetherTheDownloadIsKept) {
    const DigestRow& row = GetParam();
    if (row.text)
        srv.digestText =
            row.text->isEmpty() ? md5Hex(srv.package).toUpper() + "  setup.exe" : *row.text;
    else
        srv.digestText.reset();
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(row.verified));
    EXPECT_EQ(QFile::exists(path("setup.exe")), row.verified);
    // Without a match the whole file stays as part files for another try.
    EXPECT_EQ(QFile::exists(path("setup.exe.part2")), !row.verified);
}

// The WithNewline row computes its digest from packageBytes(300000) and not from the server's
// package. It holds only as long as the server serves exactly those bytes by default.
INSTANTIATE_TEST_SUITE_P(
    Rows, DigestFile,
    ::testing::Values(DigestRow{"UppercaseWithName", QByteArray(), true},
                      DigestRow{"WithNewline", md5Hex(packageBytes(300000)) + "\n", true},
                      DigestRow{"Wrong", QByteArray(32, 'a'), false},
                      DigestRow{"NotADigest", "hello", false},
                      DigestRow{"Missing", std::nullopt, false}),
    [](const ::testing::TestParamInfo<DigestRow>& info) { return std::string(info.param.name); });

TEST_F(PackageDownload, ADigestArrivingAfterTheDataIsAwaited) {
    // The delay lets the data finish first. The attempt must then stay open until the digest
    // arrives, and 700 ms is well below the 10 seconds that run() waits.
    srv.digestDelayMs = 700;
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(true));
}

// After the mismatch part2 holds a whole file that failed its check. Resuming it could only lead
// to the same wrong result, so the second start on the same object has to drop it and ask for the
// file without a range.
TEST_F(PackageDownload, RetryAfterAWrongDigestDownloadsTheWholeFileAgain) {
    srv.digestText = QByteArray(32, 'b') + "\n";
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(false));
    srv.digestText = md5Hex(srv.package) + "\n";
    // Taken after the first attempt, so the comparison below covers the retry alone.
    const int before = srv.rangeRequests();
    EXPECT_EQ(run(*d, true), std::optional<bool>(true));
    EXPECT_EQ(srv.rangeRequests(), before); // from byte 0
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
}

TEST_F(PackageDownload, RetryFetchesAMissingDigestAgain) {
    srv.digestText.reset();
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(false));
    srv.digestText = md5Hex(srv.package) + "\n";
    // The false asks for no new digest, but none is held after the first attempt. The retry can
    // succeed only if start fetches the digest regardless.
    EXPECT_EQ(run(*d, false), std::optional<bool>(true));
}

TEST_F(PackageDownload, CancelSavesTheHeldCountAndTheNextSessionResumes) {
    // A package of 4 MiB gives the loop below a chance to see the first bytes and cancel before
    // the transfer ends. The digest is set again because it must belong to the new package.
    srv.package = packageBytes(4 << 20);
    srv.digestText = md5Hex(srv.package) + "\n";
    auto d = make();
    QSignalSpy progress(d.get(), &FwPackageDownload::progress);
    d->start(true);
    QDeadlineTimer deadline(10000);
    // The wait runs the event loop, which the transfer needs to advance. It returns after 100 ms
    // at the latest, so that the count and the 10 second limit are checked again.
    while (d->receivedCount() == 0 && !deadline.hasExpired())
        progress.wait(100);
    d->cancel();
    // The files are read right after cancel, without a return to the event loop. Cancel must
    // therefore have written the data and the count by the time it returns.
    const qint64 held = QFileInfo(path("setup.exe.part2")).size();
    ASSERT_GT(held, 0);
    EXPECT_EQ(readFile(path("setup.exe.part1")), QByteArray::number(held));
    EXPECT_FALSE(d->isRunning());

    auto next = make();
    EXPECT_EQ(next->loadResumeState(), held);
    EXPECT_EQ(run(*next), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
}

TEST_F(PackageDownload, AnAnswerWithoutLengthHasAnUnknownTotal) {
    srv.omitLength = true;
    auto d = make();
    QSignalSpy progress(d.get(), &FwPackageDownload::progress);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    ASSERT_FALSE(progress.isEmpty());
    // The second argument of progress is the total, and -1 stands for a size that the server did
    // not announce.
    EXPECT_EQ(progress.first().at(1).toLongLong(), -1);
}

TEST_F(PackageDownload, APackageOnDiskCountsOnlyWithAMatchingDigest) {
    QDir().mkpath(path(""));
    for (bool good : {true, false}) {
        SCOPED_TRACE(good);
        writeFile(path("setup.exe"), good ? srv.package : QByteArray("tampered"));
        auto d = make();
        QSignalSpy checked(d.get(), &FwPackageDownload::existingPackageChecked);
        d->checkExistingPackage();
        // QSignalSpy::wait succeeds only for a signal that arrives during the wait. The test thus
        // also requires the result to come after checkExistingPackage has returned.
        ASSERT_TRUE(checked.wait(10000));
        EXPECT_EQ(checked.first().at(0).toBool(), good);
    }
}

// The earlier success must not be remembered as an answer. openVerifiedPackage has to look at the
// file as it is at the time of the call, first with other content and then with a link in its
// place.
TEST_F(PackageDownload, APackageChangedAfterItsCheckIsNeverHandedOver) {
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    writeFile(path("setup.exe"), "changed after the check");
    EXPECT_FALSE(d->openVerifiedPackage());
    // The name has to be free before the link can be made. The link points to a file that was
    // never created.
    QFile::remove(path("setup.exe"));
    ASSERT_TRUE(QFile::link(folder.path() + QStringLiteral("/elsewhere"), path("setup.exe")));
    EXPECT_FALSE(d->openVerifiedPackage());
}

TEST_F(PackageDownload, AReplacedPackageIsOnlyEverAVerifiedOne) {
    QDir().mkpath(path(""));
    // A file already present under the final name must neither stop the download nor survive it.
    writeFile(path("setup.exe"), "an older package");
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
}

// Regression: the part files followed links planted in the download folder, so the
// package overwrote the file behind part2 and the count the file behind part1.
struct PlantedRow {
    const char* name;
    // The two kinds need separate rows because a hard link cannot be told from a plain file by
    // isSymLink; it shows only as a further name of the same file.
    bool hardLinks; // else symbolic links
};

class PlantedPartFiles : public PackageDownload,
                         public ::testing::WithParamInterface<PlantedRow> {};

TEST_P(PlantedPartFiles, AreReplacedAndTheFilesBehindThemAreLeftAlone) {
    QDir().mkpath(path(""));
    const QString data = folder.path() + QStringLiteral("/elsewhere-data");
    const QString count = folder.path() + QStringLiteral("/elsewhere-count");
    writeFile(data, srv.package.left(1000)); // looks like a held start of the package
    writeFile(count, "1000");
    // The lambda returns nothing because the ASSERT macros require a void function. Both system
    // calls fail if the link name exists already, so part1 and part2 must be absent before it is
    // called.
    const auto plant = [&](const QString& target, const QString& link) {
        const QByteArray from = QFile::encodeName(target);
        const QByteArray to = QFile::encodeName(link);
        ASSERT_EQ(GetParam().hardLinks ? ::link(from, to) : ::symlink(from, to), 0);
    };
    plant(data, path("setup.exe.part2"));
    plant(count, path("setup.exe.part1"));

    auto d = make();
    // Count and data agree here, which would give 1000 for plain files, as in the Matching row of
    // ResumeState. The offset is 0 only because the files are links.
    EXPECT_EQ(d->loadResumeState(), 0);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
    EXPECT_EQ(readFile(data), srv.package.left(1000));
    EXPECT_EQ(readFile(count), "1000");
    EXPECT_EQ(srv.rangeRequests(), 0);

    // Cancelled midway, the saved state lands in files of its own as well.
    QFile::remove(path("setup.exe"));
    // The first download removed its part files when it succeeded, so both names are free to be
    // planted again.
    plant(data, path("setup.exe.part2"));
    plant(count, path("setup.exe.part1"));
    srv.cutAfter = 5000;
    auto cut = make();
    // loadResumeState is not called this time, so start alone has to replace the links before it
    // writes.
    EXPECT_EQ(run(*cut), std::optional<bool>(false));
    EXPECT_FALSE(QFileInfo(path("setup.exe.part2")).isSymLink());
    EXPECT_FALSE(QFileInfo(path("setup.exe.part1")).isSymLink());
    // For hard links the two isSymLink checks above hold in either case. The unchanged content of
    // the outside files is what proves that nothing was written through them.
    EXPECT_EQ(readFile(data), srv.package.left(1000));
    EXPECT_EQ(readFile(count), "1000");
}

INSTANTIATE_TEST_SUITE_P(Rows, PlantedPartFiles,
                         ::testing::Values(PlantedRow{"SymbolicLinks", false},
                                           PlantedRow{"HardLinks", true}),
                         [](const ::testing::TestParamInfo<PlantedRow>& info) {
                             return std::string(info.param.name);
                         });

// Regression: with stale bytes in part2 and no part1, a server answering 206 "bytes 0-"
// to a request without a range got the package appended after them.
TEST_F(PackageDownload, AStalePartFileWithoutACountIsDroppedBeforeTheFirstByte) {
    QDir().mkpath(path(""));
    // Without a count the resume offset is 0 and these bytes do not belong to the download. If
    // they stayed, the result would be 1000 bytes too long and would fail its digest.
    writeFile(path("setup.exe.part2"), QByteArray(1000, 'j'));
    srv.partialFromZero = true;
    auto d = make();
    EXPECT_EQ(d->loadResumeState(), 0);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
    EXPECT_EQ(srv.rangeRequests(), 0);
}

// Regression: the digest answer was capped only after the toolkit had buffered what the
// server sent, and an endless one cost hundreds of megabytes.
TEST_F(PackageDownload, AnEndlessDigestAnswerIsCutAtItsCapAndCountsAsMissing) {
    srv.endlessDigest = true;
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(false));
    // The part received before the cut must not be kept as a digest. The attempt then ends as in
    // the Missing row of DigestFile, with the package unverified.
    EXPECT_TRUE(d->expectedDigest().isEmpty());
    // What the client took before it stopped: the cap and the sockets' own buffers.
    EXPECT_LT(srv.server.streamedBytes(), 16 << 20);
    EXPECT_FALSE(QFile::exists(path("setup.exe")));
}

// Resolves the link to the running test program and looks for the helper in the same folder, so
// the two programs have to be built side by side. The proc path exists on Linux.
QString downloadHelperPath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
           QStringLiteral("/fw_download_memory_helper");
}

// What the helper printed: "key=value" words.
std::map<std::string, qint64> helperReport(const QByteArray& line) {
    std::map<std::string, qint64> values;
    for (const QByteArray& word : line.trimmed().split(' ')) {
        // A word without an equals sign, or with nothing before it, is skipped. So "verified=1
        // done" gives a single entry, verified with the value 1. A value that is not a number
        // becomes 0.
        const int equals = word.indexOf('=');
        if (equals > 0)
            values[word.left(equals).toStdString()] = word.mid(equals + 1).toLongLong();
    }
    return values;
}

struct LargeRow {
    const char* name;
    // The number of received bytes at which the helper is to cancel, handed to it as its third
    // argument.
    qint64 cancelAt; // -1: to the end
};

class LargePackage : public ::testing::TestWithParam<LargeRow> {};

// Regression: a 1 GiB package peaked at 1.4 GB of resident memory and froze the event loop
// for seconds; the download runs in a helper process so that its growth is measured alone.
TEST_P(LargePackage, IsDownloadedInBoundedMemoryAndCancelIsAnsweredDuringTheTransfer) {
    const LargeRow& row = GetParam();
    QtAppFirst app;
    QTemporaryDir dir;
    // 1 << 30 is 1073741824 bytes. The file is streamed from disk by the server, so the test
    // process does not hold it in memory either.
    const qint64 size = qint64(1) << 30;
    const QString sparse = dir.filePath(QStringLiteral("served.bin"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size)); // a hole: zeros that take no disk
    }
    mp::test::HttpTestServer server;
    ASSERT_TRUE(server.listen());
    // The handler runs in this process and reads the sparse file by reference. Paths ending in
    // .md5 get the digest; other paths get the file.
    server.setHandler([&](const HttpRequest& r) {
        if (r.path().endsWith(".md5")) // MD5 of 1 GiB of zeros
            return mp::test::HttpAnswer::withBody("cd573cfaace07e7949bc0c46028904ff  big.bin\n");
        return mp::test::HttpAnswer::streamedFile(sparse);
    });

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The sanitizer's quarantine of freed blocks would count as the download's memory.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) +
                   QStringLiteral(":quarantine_size_mb=8:thread_local_quarantine_size_kb=64"));
    helper.setProcessEnvironment(env);
    const QString downloads = dir.filePath(QStringLiteral("downloads"));
    QStringList args{server.url(QStringLiteral("/pkg/big.bin")).toString(), downloads};
    if (row.cancelAt >= 0)
        args << QString::number(row.cancelAt);
    helper.start(downloadHelperPath(), args);
    ASSERT_TRUE(helper.waitForStarted(10000));
    // The server answers from this thread, so the event loop must run while the helper downloads.
    // A blocking wait for the process would leave its requests unanswered.
    QEventLoop loop;
    QObject::connect(&helper, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    // Ends the loop after 180 seconds if the helper hangs. The state check below then tells a
    // time-out from a normal end.
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(helper.state(), QProcess::NotRunning) << "the helper did not finish";
    const QByteArray output = helper.readAllStandardOutput();
    ASSERT_EQ(helper.exitCode(), 0)
        << output.toStdString() << helper.readAllStandardError().toStdString();
    auto report = helperReport(output);
    std::printf("%s", output.constData());

    // 64 * 1024 KB is 64 MiB, a sixteenth of the package, so the test fails if the download keeps
    // the whole package in memory.
    EXPECT_LT(report["growth_kb"], 64 * 1024) << output.toStdString();
    // Reading a missing key from the map gives 0, so this also fails when the helper printed no
    // growth value.
    EXPECT_GT(report["growth_kb"], 0) << output.toStdString();
    const QString package = downloads + QStringLiteral("/big.bin");
    if (row.cancelAt < 0) {
        EXPECT_EQ(report["verified"], 1);
        EXPECT_EQ(QFileInfo(package).size(), size);
        EXPECT_FALSE(QFile::exists(package + QStringLiteral(".part2")));
        EXPECT_FALSE(QFile::exists(package + QStringLiteral(".part1")));
    } else {
        // Cancel took effect while the package was still coming, and the held count is
        // the one saved.
        EXPECT_EQ(report["cancelled"], 1);
        // For the row that cancels at a quarter, the held size must lie from 268435456 up to but
        // not including 1073741824 bytes. The helper's own count, the size of part2 and the text
        // in part1 must all give the same number.
        const qint64 held = QFileInfo(package + QStringLiteral(".part2")).size();
        EXPECT_GE(held, row.cancelAt);
        EXPECT_LT(held, size);
        EXPECT_EQ(report["received"], held);
        EXPECT_EQ(readFile(package + QStringLiteral(".part1")), QByteArray::number(held));
        EXPECT_FALSE(QFile::exists(package));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, LargePackage,
                         ::testing::Values(LargeRow{"Whole", -1},
                                           LargeRow{"CancelledAtAQuarter", qint64(1) << 28}),
                         [](const ::testing::TestParamInfo<LargeRow>& info) {
                             return std::string(info.param.name);
                         });

struct AddressRow {
    const char* name;
    const char* address;
    bool allowHttp;
    bool accepted;
    // The expected local file name. It is compared only for accepted addresses, so refused rows
    // leave it empty.
    const char* fileName;
};

class DownloadAddress : public ::testing::TestWithParam<AddressRow> {};

TEST_P(DownloadAddress, NamesASafeFileOrIsRefused) {
    const AddressRow& row = GetParam();
    // Checking an address and deriving its file name involve no request, so the object gets no
    // network manager.
    FwPackageDownload d(nullptr);
    EXPECT_EQ(d.setAddress(QString::fromUtf8(row.address), row.allowHttp), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(FwPackageDownload::packageFileName(QUrl(QString::fromUtf8(row.address))),
                  QString::fromUtf8(row.fileName));
    }
}

// A last path segment that is unfit as a file name after decoding is replaced by update_package,
// with its extension kept: a%2Fb.exe decodes to a/b.exe and gives update_package.exe. Spaces and
// letters beyond ASCII are accepted. In the right-to-left override row, the text after the control
// would be shown reversed, so the .txt file would look like setuptxt.exe. The last expected name
// is split into two literals because the b would otherwise be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadAddress,
    ::testing::Values(
        AddressRow{"Https", "https://h.invalid/pkg/setup.exe", false, true, "setup.exe"},
        AddressRow{"HttpRefusedByDefault", "http://h.invalid/pkg/setup.exe", false, false, ""},
        AddressRow{"HttpWhenAllowed", "http://h.invalid/pkg/setup.exe", true, true, "setup.exe"},
        AddressRow{"Ftp", "ftp://h.invalid/setup.exe", true, false, ""},
        AddressRow{"File", "file:///etc/passwd", true, false, ""},
        AddressRow{"Query", "https://h.invalid/pkg/setup.exe?x=1", false, true, "setup.exe"},
        AddressRow{"DotDot", "https://h.invalid/pkg/..", false, true, "update_package"},
        AddressRow{"EncodedSlash", "https://h.invalid/pkg/a%2Fb.exe", false, true,
                   "update_package.exe"},
        AddressRow{"EncodedBackslash", "https://h.invalid/pkg/..%5Cx.msi", false, true,
                   "update_package.msi"},
        AddressRow{"TrailingSlash", "https://h.invalid/pkg/", false, true, "update_package"},
        AddressRow{"Control", "https://h.invalid/pkg/a%0Ab.exe", false, true, "update_package.exe"},
        AddressRow{"Encoded", "https://h.invalid/pkg/set%20up.exe", false, true, "set up.exe"},
        // Regression: format and bidirectional controls made names that show as others.
        AddressRow{"RightToLeftOverride", "https://h.invalid/pkg/setup%E2%80%AEexe.txt", false,
                   true, "update_package.txt"},
        AddressRow{"RightToLeftIsolate", "https://h.invalid/pkg/a%E2%81%A7b.exe", false, true,
                   "update_package.exe"},
        AddressRow{"LeftToRightMark", "https://h.invalid/pkg/a%E2%80%8Eb.exe", false, true,
                   "update_package.exe"},
        AddressRow{"ZeroWidthSpace", "https://h.invalid/pkg/set%E2%80%8Bup.exe", false, true,
                   "update_package.exe"},
        AddressRow{"ArabicLetterMark", "https://h.invalid/pkg/a%D8%9Cb.exe", false, true,
                   "update_package.exe"},
        AddressRow{"LineSeparator", "https://h.invalid/pkg/a%E2%80%A8b.exe", false, true,
                   "update_package.exe"},
        AddressRow{"ByteOrderMark", "https://h.invalid/pkg/set%EF%BB%BFup.exe", false, true,
                   "update_package.exe"},
        AddressRow{"PlainUnicode", "https://h.invalid/pkg/%C3%BCbung.exe", false, true,
                   "\xC3\xBC"
                   "bung.exe"}),
    [](const ::testing::TestParamInfo<AddressRow>& info) { return std::string(info.param.name); });

TEST(PackageDownloadText, SizesAndDigests) {
    // The unit changes at 1000 but the divisor is 1024, which keeps the number short: 1000 / 1024
    // gives 0.98 KB. 1023999 / 1024 is just under 1000, so it stays in KB and rounds to 1000.00.
    // TB is the largest unit in these rows, so 2.2e15 gives a number above 1000, and a negative
    // size is shown as 0 B.
    const struct {
        double value;
        const char* text;
    } sizes[] = {{0, "0 B"},
                 {-3, "0 B"},
                 {999, "999 B"},
                 {1000, "0.98 KB"},
                 {1536, "1.50 KB"},
                 {1023999, "1000.00 KB"},
                 {1048576, "1.00 MB"},
                 {1073741824, "1.00 GB"},
                 {2.2e15, "2000.89 TB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(FwPackageDownload::formatFileSize(s.value).toStdString(), s.text) << s.value;

    // The mixed case shows that the result is turned to lower case. Blanks before the 32 hex
    // digits and text after them are ignored, while 31 digits or other characters give an empty
    // result.
    const QByteArray d = "0123456789abcdef0123456789ABCDEF";
    EXPECT_EQ(FwPackageDownload::digestFromText(d + "  setup.exe"),
              QString::fromLatin1(d.toLower()));
    EXPECT_EQ(FwPackageDownload::digestFromText(d + "\n"), QString::fromLatin1(d.toLower()));
    EXPECT_EQ(FwPackageDownload::digestFromText("  " + d), QString::fromLatin1(d.toLower()));
    EXPECT_TRUE(FwPackageDownload::digestFromText("xyz").isEmpty());
    EXPECT_TRUE(FwPackageDownload::digestFromText(d.left(31)).isEmpty());
    EXPECT_TRUE(FwPackageDownload::digestFromText("").isEmpty());
}

} // namespace
