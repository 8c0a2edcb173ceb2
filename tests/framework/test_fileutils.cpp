// File, folder and drive helpers.
#include "FwFileUtils.h"
#include "FwFileUtilsPrivate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// A failed ASSERT_TRUE leaves only this helper, not the calling test. The bytes reach the disk
// when f is destroyed on return.
void touch(const QString& path, const QByteArray& bytes = "keep") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// With 1.temp and 1(0).temp taken, the probe has to move on to another name. The listing then
// shows that it removed its own file, and the last check that it did not truncate an existing one.
TEST(FolderWritable, ProbesWithTheFirstFreeNameAndLeavesExistingFilesAlone) {
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("1.temp")));
    touch(dir.filePath(QStringLiteral("1(0).temp")));
    EXPECT_TRUE(FwFileUtils::isFolderPathWritable(dir.path()));
    // QDir sorts by name, and '(' comes before '.', so 1(0).temp is expected first.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("1(0).temp"), QStringLiteral("1.temp")}));
    QFile kept(dir.filePath(QStringLiteral("1.temp")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
}

// A name planted in a folder others can write to: the probe must neither follow the link
// (creating or overwriting its target) nor remove what it did not make.
TEST(FolderWritable, PlantedLinksAreNeitherFollowedNorRemoved) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString missing = elsewhere.filePath(QStringLiteral("created-through-link"));
    const QString precious = elsewhere.filePath(QStringLiteral("precious"));
    touch(precious, "precious");
    // The first link dangles, so an existence check that follows links reports the name as free
    // although the entry is there. The second leads to real data. Both names must count as taken.
    ASSERT_TRUE(QFile::link(missing, dir.filePath(QStringLiteral("1.temp"))));
    ASSERT_TRUE(QFile::link(precious, dir.filePath(QStringLiteral("1(0).temp"))));

    EXPECT_TRUE(FwFileUtils::isFolderPathWritable(dir.path()));
    EXPECT_FALSE(QFileInfo::exists(missing));
    QFile kept(precious);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("precious"));
    // QFileInfo::exists() follows links and would be false for the dangling one even if it were
    // still there, so isSymLink() looks at the entry itself.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("1.temp"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("1(0).temp"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("1(1).temp"))));
}

TEST(FolderWritable, AFolderThatCannotTakeAFileIsNotWritable) {
    QTemporaryDir dir;
    EXPECT_FALSE(FwFileUtils::isFolderPathWritable(dir.filePath(QStringLiteral("missing"))));
    // Permission bits do not stop root, so the rest would fail for it; the missing-folder check
    // above has already run.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    // The execute bit stays, so the folder can still be entered and only creating a file in it
    // fails.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_FALSE(FwFileUtils::isFolderPathWritable(dir.path()));
    // The check above is an EXPECT, so write permission comes back even when it fails, before
    // QTemporaryDir cleans up.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

struct DiscRow {
    const char* entry;
    bool dvd;
    bool bluRay;
};

class DiscDetection : public ::testing::TestWithParam<DiscRow> {};

// Each row gets a fresh root holding one folder, and both detectors run on it, so a DVD folder
// must also not pass as Blu-ray.
TEST_P(DiscDetection, LooksForTheDiscFoldersWithCase) {
    QTemporaryDir root;
    QDir(root.path()).mkdir(QString::fromLatin1(GetParam().entry));
    EXPECT_EQ(FwFileUtils::isDVDDiscInDriver(root.path()), GetParam().dvd);
    EXPECT_EQ(FwFileUtils::isBDDiscInDriver(root.path()), GetParam().bluRay);
}

INSTANTIATE_TEST_SUITE_P(
    Roots, DiscDetection,
    ::testing::Values(DiscRow{"VIDEO_TS", true, false}, DiscRow{"video_ts", false, false},
                      DiscRow{"BDMV", false, true}, DiscRow{"BDAV", false, true},
                      DiscRow{"bdmv", false, false}, DiscRow{"AUDIO_TS", false, false}));

// The bit number is the letter's distance from A: 'c' is 2 places on, giving 1 << 2 = 4, and 'D'
// or 'd' is 3, giving 8.
TEST(DeviceId, IsOneBitPerDriveLetterWhateverTheCase) {
    EXPECT_EQ(FwFileUtils::getDeviceIDFromChar(QLatin1Char('a')), 1u);
    EXPECT_EQ(FwFileUtils::getDeviceIDFromChar(QLatin1Char('c')), 4u);
    EXPECT_EQ(FwFileUtils::getDeviceIDFromChar(QLatin1Char('D')), 8u);
    EXPECT_EQ(FwFileUtils::getDeviceIDFromChar(QLatin1Char('d')), 8u);
    // Not a letter: the shift still stays inside the 32 bits.
    EXPECT_EQ(FwFileUtils::getDeviceIDFromChar(QLatin1Char('A')), 1u);
    EXPECT_NE(FwFileUtils::getDeviceIDFromChar(QLatin1Char('1')), 0u);
}

// The optional fields before the lone "-" vary from none to two here, so the file system type has
// no fixed column. \040 is an octal escape for a space. The /dev/srx row has that name as its
// mount point, not its source, so it is no optical drive.
TEST(MountTable, OpticalDrivesAreTheSrDevicesWithTheirMountPointsDecoded) {
    const QByteArray mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 11:0 / /media/user/MY\\040DISC rw,nosuid shared:20 - udf /dev/sr0 ro\n"
        "41 22 11:1 / /mnt/dvd ro master:3 shared:4 - iso9660 /dev/sr1 ro\n"
        "42 22 0:5 / /dev/srx rw - devtmpfs udev rw\n"
        "43 22 8:2 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
        "garbage line\n";
    const QVector<fw::MountEntry> mounts = fw::parseMountInfo(mountinfo);
    // Five of the six lines parse and the garbage one is dropped; the ASSERT also guards the index
    // below.
    ASSERT_EQ(mounts.size(), 5);
    EXPECT_EQ(mounts[1].fsType, QStringLiteral("udf"));
    EXPECT_EQ(fw::opticalMountPoints(mounts),
              (QStringList{QStringLiteral("/media/user/MY DISC"), QStringLiteral("/mnt/dvd")}));
    EXPECT_TRUE(fw::pathIsUnder(QStringLiteral("/mnt/dvd/VIDEO_TS"), QStringLiteral("/mnt/dvd")));
    EXPECT_TRUE(fw::pathIsUnder(QStringLiteral("/mnt/dvd"), QStringLiteral("/mnt/dvd")));
    // A bare prefix comparison would accept /mnt/dvdrw; the match has to end at a path separator
    // or at the end of the path.
    EXPECT_FALSE(fw::pathIsUnder(QStringLiteral("/mnt/dvdrw"), QStringLiteral("/mnt/dvd")));
}

TEST(MountTable, TheRunningSystemsTableCanBeRead) {
    // The machine's drives are unknown here, so the stale entry only proves that the list is
    // replaced, not appended to.
    QStringList roots{QStringLiteral("stale")};
    EXPECT_TRUE(FwFileUtils::getCDDrivers(roots));
    EXPECT_FALSE(roots.contains(QStringLiteral("stale")));
    EXPECT_FALSE(FwFileUtils::isCDDriver(QDir::tempPath()));
}

TEST(PathForms, NativeFormAndTemporaryFolderFollowThePlatform) {
    EXPECT_EQ(FwFileUtils::makeOSLikePath(QStringLiteral("/a/b c/d")), QStringLiteral("/a/b c/d"));
    EXPECT_EQ(FwFileUtils::getTempDirectory(),
              QStandardPaths::writableLocation(QStandardPaths::TempLocation));
}

} // namespace
