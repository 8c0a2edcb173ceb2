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
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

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

class PackageDownload : public ::testing::Test {
protected:
    std::unique_ptr<FwPackageDownload> make() {
        auto d = std::make_unique<FwPackageDownload>(&nam);
        EXPECT_TRUE(d->setAddress(srv.address(), true));
        d->setFolder(folder.path() + QStringLiteral("/downloads"));
        return d;
    }

    // Runs one attempt to its end; the result of finished, or none on a time-out.
    std::optional<bool> run(FwPackageDownload& d, bool fetchDigest = true) {
        QSignalSpy done(&d, &FwPackageDownload::finished);
        d.start(fetchDigest);
        if (done.isEmpty() && !done.wait(10000))
            return std::nullopt;
        return done.takeFirst().at(0).toBool();
    }

    QString path(const char* name) const {
        return folder.path() + QStringLiteral("/downloads/") + QLatin1String(name);
    }

    QtAppFirst app;
    QTemporaryDir folder;
    QNetworkAccessManager nam;
    PackageServer srv;
};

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
    QRandomGenerator random(20261229);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QDir(path("")).removeRecursively();
        const int cut = 1 + int(random.bounded(srv.package.size() - 2));
        srv.cutAfter = cut;
        auto first = make();
        first->loadResumeState();
        EXPECT_EQ(run(*first), std::optional<bool>(false));
        const qint64 held = QFileInfo(path("setup.exe.part2")).size();
        EXPECT_LE(held, cut);
        EXPECT_EQ(readFile(path("setup.exe.part1")), QByteArray::number(held));

        // The next session resumes where the part files say.
        srv.cutAfter = -1;
        auto second = make();
        EXPECT_EQ(second->loadResumeState(), held);
        EXPECT_EQ(run(*second), std::optional<bool>(true));
        EXPECT_EQ(readFile(path("setup.exe")), srv.package);
    }
}

TEST_F(PackageDownload, TheRangeHeaderCarriesTheHeldCount) {
    QDir().mkpath(path(""));
    writeFile(path("setup.exe.part2"), srv.package.left(1048576 % srv.package.size()));
    const qint64 held = QFileInfo(path("setup.exe.part2")).size();
    writeFile(path("setup.exe.part1"), QByteArray::number(held) + ":2000000");
    auto d = make();
    EXPECT_EQ(d->loadResumeState(), held);
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    bool sawRange = false;
    for (const HttpRequest& r : srv.server.requests())
        if (r.path() == "/pkg/setup.exe")
            sawRange = r.header("Range") == "Bytes=" + QByteArray::number(held) + "-";
    EXPECT_TRUE(sawRange);
}

struct ResumeRow {
    const char* name;
    QByteArray resumeText;
    int partSize;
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

INSTANTIATE_TEST_SUITE_P(
    Rows, ResumeState,
    ::testing::Values(ResumeRow{"Matching", "1000", 1000, 1000},
                      ResumeRow{"WithColonTail", "1000:2000000", 1000, 1000},
                      ResumeRow{"SizeDiffers", "1000", 999, 0},
                      ResumeRow{"NoPartFile", "1000", -1, 0}, ResumeRow{"Letters", "abc", 1000, 0},
                      ResumeRow{"Negative", "-5", 1000, 0}, ResumeRow{"Empty", "", 0, 0}),
    [](const ::testing::TestParamInfo<ResumeRow>& info) { return std::string(info.param.name); });

TEST_F(PackageDownload, AServerThatIgnoresTheRangeRestartsTheFileFromZero) {
    QDir().mkpath(path(""));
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
        EXPECT_EQ(readFile(path("setup.exe.part2")), srv.package.left(1000));
        EXPECT_EQ(readFile(path("setup.exe.part1")), "1000");
        EXPECT_FALSE(QFile::exists(path("setup.exe")));
    }
}

struct DigestRow {
    const char* name;
    std::optional<QByteArray> text; // none: the digest file is missing
    bool verified;
};

class DigestFile : public PackageDownload, public ::testing::WithParamInterface<DigestRow> {};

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

INSTANTIATE_TEST_SUITE_P(
    Rows, DigestFile,
    ::testing::Values(DigestRow{"UppercaseWithName", QByteArray(), true},
                      DigestRow{"WithNewline", md5Hex(packageBytes(300000)) + "\n", true},
                      DigestRow{"Wrong", QByteArray(32, 'a'), false},
                      DigestRow{"NotADigest", "hello", false},
                      DigestRow{"Missing", std::nullopt, false}),
    [](const ::testing::TestParamInfo<DigestRow>& info) { return std::string(info.param.name); });

TEST_F(PackageDownload, ADigestArrivingAfterTheDataIsAwaited) {
    srv.digestDelayMs = 700;
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(true));
}

TEST_F(PackageDownload, RetryAfterAWrongDigestDownloadsTheWholeFileAgain) {
    srv.digestText = QByteArray(32, 'b') + "\n";
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(false));
    srv.digestText = md5Hex(srv.package) + "\n";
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
    EXPECT_EQ(run(*d, false), std::optional<bool>(true));
}

TEST_F(PackageDownload, CancelSavesTheHeldCountAndTheNextSessionResumes) {
    srv.package = packageBytes(4 << 20);
    srv.digestText = md5Hex(srv.package) + "\n";
    auto d = make();
    QSignalSpy progress(d.get(), &FwPackageDownload::progress);
    d->start(true);
    QDeadlineTimer deadline(10000);
    while (d->receivedCount() == 0 && !deadline.hasExpired())
        progress.wait(100);
    d->cancel();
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
        ASSERT_TRUE(checked.wait(10000));
        EXPECT_EQ(checked.first().at(0).toBool(), good);
    }
}

TEST_F(PackageDownload, AReplacedPackageIsOnlyEverAVerifiedOne) {
    QDir().mkpath(path(""));
    writeFile(path("setup.exe"), "an older package");
    auto d = make();
    EXPECT_EQ(run(*d), std::optional<bool>(true));
    EXPECT_EQ(readFile(path("setup.exe")), srv.package);
}

struct AddressRow {
    const char* name;
    const char* address;
    bool allowHttp;
    bool accepted;
    const char* fileName;
};

class DownloadAddress : public ::testing::TestWithParam<AddressRow> {};

TEST_P(DownloadAddress, NamesASafeFileOrIsRefused) {
    const AddressRow& row = GetParam();
    FwPackageDownload d(nullptr);
    EXPECT_EQ(d.setAddress(QString::fromUtf8(row.address), row.allowHttp), row.accepted);
    if (row.accepted) {
        EXPECT_EQ(FwPackageDownload::packageFileName(QUrl(QString::fromUtf8(row.address))),
                  QString::fromUtf8(row.fileName));
    }
}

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
        AddressRow{"Encoded", "https://h.invalid/pkg/set%20up.exe", false, true, "set up.exe"}),
    [](const ::testing::TestParamInfo<AddressRow>& info) { return std::string(info.param.name); });

TEST(PackageDownloadText, SizesAndDigests) {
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
