/*
 * Exercises FwSettings against real INI files in a throwaway folder tree: defaults, round trips,
 * folder creation, file placement, writes from a second process and the forced-update rules. The
 * order of set-up matters: an FwLayout is built, a product description is parsed into the
 * FwProductInfo singleton, and then FwSettings::instance() is fetched, since organization, product
 * and GUID from the description decide the store paths. Values then travel through a setter into
 * the main store or the per-GUID store and come back through a getter, or through a separate
 * QSettings opened on the same file. Table-driven suites hold their reads and writes as lambdas
 * taking FwSettings&, so one test body serves every row.
 */
#include "FwTestKit.h"

#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using mp::test::FwLayout;

namespace {

// Title and FullName differ, so a path shows which one built it: the default output folders
// contain "Acme Software", while the default temporary folder ends in "Acme/Studio". The version
// 2.6 is what the forced-update cases are measured against.
const char* const kDescription =
    "<R><Company><Title>Acme</Title><FullName>Acme Software</FullName></Company>"
    "<Product><Name>Studio</Name><GUID>{AAAA-BBBB}</GUID><Version>2.6</Version></Product></R>";

// Gives each test a configured layout, the parsed description and the settings singleton. Tests
// that need another description, or none, use plain TEST with an FwLayout of their own.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // currentSkin() and currentLanguage() accept a stored name only if it is installed, so the
        // names the tests expect back (blue, de, en) need folders here, while "red" and "fr" must
        // not get one.
        layout.mkdir("skin/blue");
        layout.mkdir("language/de");
        layout.mkdir("language/en");
        // The description has to be in place before instance() is called. If parsing fails, the
        // fatal assertion leaves SetUp early and GoogleTest skips the test body, so the null
        // settings pointer is not used.
        ASSERT_TRUE(FwProductInfo::instance()->parseProductInfoContent(kDescription));
        settings = FwSettings::instance();
    }
    QString documents() const {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }

    // Being a member, the layout is constructed before SetUp runs and outlives the test body.
    FwLayout layout;
    // Points at the singleton and is not owned. After FwSettings::release() a test must fetch
    // instance() again rather than go on using this pointer.
    FwSettings* settings = nullptr;
};

TEST_F(SettingsTest, TheStoreIsNamedAfterTheCompanyAndTheProduct) {
    EXPECT_EQ(QCoreApplication::organizationName(), "Acme Software");
    EXPECT_EQ(QCoreApplication::applicationName(), "Studio");
    settings->setSnapshotFormat("PNG");
    EXPECT_EQ(FwSettings::mainStorePath(), layout.root() + "/config/Acme Software/Studio.conf");
    // Reads the file by its literal key, which pins the on-disk name "Snapshot/Format" as well as
    // the path; a round trip through the getter alone would not notice a renamed key.
    QSettings raw(FwSettings::mainStorePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Snapshot/Format").toString(), "PNG");
}

// ---- every key: its default, then a written value read back ----------------------------

struct KeyCase {
    // Doubles as the suffix of the generated test name, so it must be unique within the table and
    // hold only letters, digits and underscores.
    const char* name;
    // Takes the settings as an argument because the test runs it on two instances, one before
    // release() and one after.
    std::function<QVariant(FwSettings&)> read;
    std::function<QVariant(const SettingsTest&)> defaultValue;
    std::function<void(FwSettings&)> write;
    // What the getter must return, which need not equal what was passed to the setter: the skin is
    // written as "  blue " and expected as "blue".
    QVariant written;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsKey : public SettingsTest, public ::testing::WithParamInterface<KeyCase> {};

// The default must be read before the write, while the key is still absent. Releasing the
// singleton in between makes the second read come from a new instance, so a setter that changed
// only memory would fail.
TEST_P(SettingsKey, GivesItsDefaultThenTheValueWritten) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(c.read(*settings), c.defaultValue(*this));
    c.write(*settings);
    FwSettings::release(); // nothing is kept in memory
    EXPECT_EQ(c.read(*FwSettings::instance()), c.written);
}

// Builds a separate path for each getter, for example <home>/written/outputVideoDir, so a value
// stored under one folder key cannot pass for that of another.
QString writtenDir(const char* name) {
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/written/" + name;
}

// Builds a KeyCase from a getter and setter pair; #getter supplies both the case name and the last
// part of the written path. The lambdas capture nothing, so def may use only names visible at
// namespace scope, such as kRoot. The expected path is computed when the table is built but the
// written one when the test runs, so the home location must be the same at both times.
#define FOLDER_KEY(getter, setter, def)                                                            \
    KeyCase {                                                                                      \
#getter, [](FwSettings& s) { return QVariant(s.getter()); },                              \
            [](const SettingsTest& t) {                                                           \
                Q_UNUSED(t)                                                                       \
                return QVariant(def);                                                             \
            },                                                                                    \
            [](FwSettings& s) { s.setter(writtenDir(#getter)); }, QVariant(writtenDir(#getter))        \
    }

// Computed once during static initialisation, so the documents location must not change between
// then and the tests. It is built from the company's FullName, as the getters' defaults are.
const QString kRoot =
    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Acme Software";

// The time 4000000000 lies above 2147483647, the largest signed 32-bit value, so the check time
// must be kept as unsigned. Booleans are written as the opposite of their default, because writing
// the default would prove nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsKey,
    ::testing::Values(
        FOLDER_KEY(outputRootDir, setOutputRootDir, kRoot),
        FOLDER_KEY(outputVideoDir, setOutputVideoDir, kRoot + "/Video"),
        FOLDER_KEY(outputAudioDir, setOutputAudioDir, kRoot + "/Audio"),
        FOLDER_KEY(outputPictureDir, setOutputPictureDir, kRoot + "/Picture"),
        FOLDER_KEY(outputDocumentDir, setOutputDocumentDir, kRoot + "/Document"),
        FOLDER_KEY(outputFlashDir, setOutputFlashDir, kRoot + "/Flash"),
        FOLDER_KEY(outputTempDir, setOutputTempDir, QDir::tempPath() + "/Acme/Studio"),
        FOLDER_KEY(snapshotDir, setSnapshotDir, kRoot + "/Snapshot"),
        FOLDER_KEY(updateAppDownloadDir, setUpdateAppDownloadDir,
                   QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/Downloads"),
        KeyCase{"snapshotFormat", [](FwSettings& s) { return QVariant(s.snapshotFormat()); },
                [](const SettingsTest&) { return QVariant("JPEG"); },
                [](FwSettings& s) { s.setSnapshotFormat("PNG"); }, QVariant("PNG")},
        KeyCase{"currentSkin", [](FwSettings& s) { return QVariant(s.currentSkin("dflt")); },
                [](const SettingsTest&) { return QVariant("dflt"); },
                [](FwSettings& s) { s.setCurrentSkin("  blue "); }, QVariant("blue")},
        KeyCase{"currentLanguage",
                [](FwSettings& s) { return QVariant(s.currentLanguage("dflt")); },
                [](const SettingsTest&) { return QVariant("dflt"); },
                [](FwSettings& s) { s.setCurrentLanguage("de"); }, QVariant("de")},
        KeyCase{"appAutoUpdateEnabled",
                [](FwSettings& s) { return QVariant(s.appAutoUpdateEnabled()); },
                [](const SettingsTest&) { return QVariant(true); },
                [](FwSettings& s) { s.setAppAutoUpdateEnabled(false); }, QVariant(false)},
        KeyCase{"appUpdateLastCheckTime",
                [](FwSettings& s) { return QVariant(s.appUpdateLastCheckTime()); },
                [](const SettingsTest&) { return QVariant(0u); },
                [](FwSettings& s) { s.setAppUpdateLastCheckTime(4000000000u); },
                QVariant(4000000000u)},
        KeyCase{"isSelfVersionIncluded",
                [](FwSettings& s) { return QVariant(s.isSelfVersionIncluded(false)); },
                [](const SettingsTest&) { return QVariant(false); },
                [](FwSettings& s) { s.setSelfVersionIncluded(true, false); }, QVariant(true)},
        KeyCase{"isSelfVersionIncludedAff",
                [](FwSettings& s) {
                    // Reads both copies of the flag, the reseller's (true) and the plain one
                    // (false). Only the reseller's is written, so {"aff", "-"} is expected; one
                    // key shared by both would give {"aff", "plain"}.
                    return QVariant(QStringList{s.isSelfVersionIncluded(true) ? "aff" : "-",
                                                s.isSelfVersionIncluded(false) ? "plain" : "-"});
                },
                [](const SettingsTest&) {
                    return QVariant(QStringList{"-", "-"});
                },
                [](FwSettings& s) { s.setSelfVersionIncluded(true, true); },
                QVariant(QStringList{"aff", "-"})},
        KeyCase{"appForceMinVersion",
                [](FwSettings& s) {
                    return QVariant(
                        QStringList{s.appForceMinVersion(false), s.appForceMinVersion(true)});
                },
                [](const SettingsTest&) {
                    return QVariant(QStringList{"", ""});
                },
                [](FwSettings& s) {
                    // The two copies get different values, so swapped or shared keys show up: 3.0
                    // must come back for false and 3.1 for true.
                    s.setAppForceMinVersion("3.0", false);
                    s.setAppForceMinVersion("3.1", true);
                },
                QVariant(QStringList{"3.0", "3.1"})},
        KeyCase{
            "appExcludeVersion",
            [](FwSettings& s) {
                // Only the reseller's list is written, so the plain one, read first, must stay
                // empty.
                return QVariant(QStringList{s.appExcludeVersion(false), s.appExcludeVersion(true)});
            },
            [](const SettingsTest&) {
                return QVariant(QStringList{"", ""});
            },
            [](FwSettings& s) { s.setExcludeVersion("2.5;2.6", true); },
            QVariant(QStringList{"", "2.5;2.6"})},
        KeyCase{"appDownloadUrl", [](FwSettings& s) { return QVariant(s.appDownloadUrl()); },
                [](const SettingsTest&) { return QVariant(""); },
                [](FwSettings& s) { s.setAppDownloadUrl("http://dl.example/x.exe"); },
                QVariant("http://dl.example/x.exe")},
        KeyCase{"applicationParam",
                [](FwSettings& s) {
                    return s.applicationParam("Application/geometry", QByteArray("none"));
                },
                [](const SettingsTest&) { return QVariant(QByteArray("none")); },
                [](FwSettings& s) {
                    // The explicit length 3 is needed because the data holds a zero byte; without
                    // it QByteArray would stop there and keep a single byte. The case shows that
                    // binary values survive the INI file whole.
                    s.setApplicationParam("Application/geometry", QByteArray("\x01\x00\xff", 3));
                },
                QVariant(QByteArray("\x01\x00\xff", 3))},
        KeyCase{"affilateSpacialContents",
                [](FwSettings& s) { return QVariant(s.affilateSpacialContents()); },
                [](const SettingsTest&) { return QVariant(""); },
                [](FwSettings& s) { s.setAffilateSpacialContents("<special/>"); },
                QVariant("<special/>")},
        KeyCase{"customAffiliateControl",
                [](FwSettings& s) { return s.readValueUnderGuid("custom_affiliate_control", 1); },
                [](const SettingsTest&) { return QVariant(1); },
                [](FwSettings& s) { s.setValueUnderGuid("custom_affiliate_control", 0); },
                QVariant(0)}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ReadValuesComeBackAsTheirTypes) {
    settings->setValueUnderGuid("request_affiliate_control_date", 1700000000u);
    // Converted before comparing, since a value loaded from an INI file may come back as a string
    // rather than the type that was stored.
    EXPECT_EQ(settings->readValueUnderGuid("request_affiliate_control_date", 0).toUInt(),
              1700000000u);
    EXPECT_EQ(settings->readValueUnderGuid("custom_affiliate_control", 1).toInt(), 1);
    settings->setValueUnderGuid("custom_affiliate_control", 0);
    // A stored 0 must win over the default of 1: the default stands in for a missing key, not for
    // a zero value.
    EXPECT_EQ(settings->readValueUnderGuid("custom_affiliate_control", 1).toInt(), 0);
}

TEST_F(SettingsTest, ProfileFillsOnlyTheVariablesWhoseKeysAreStored) {
    int n[11];
    // Presets every number to -1, a value that is never stored here, so an untouched variable can
    // be told from one that was filled.
    for (int& v : n)
        v = -1;
    QString video = "keep", audio = "keep";
    // Stores just one of the profile keys. The width is the fourth argument of registerProfile(),
    // after two numbers and the video string, and so lands in n[2].
    settings->setApplicationParam("Profile/nWidth", 1280);
    settings->registerProfile(n[0], n[1], video, n[2], n[3], n[4], n[5], n[6], n[7], audio, n[8],
                              n[9], n[10]);
    EXPECT_EQ(n[2], 1280);
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        EXPECT_EQ(n[i], -1) << i;
    EXPECT_EQ(video, "keep");

    // Each number is its index in n plus one, so two swapped keys or arguments would break the
    // comparison. The stored width of 1280 is overwritten too: n[2] must now be 3.
    settings->setRegisterProfile(1, 2, "h264", 3, 4, 5, 6, 7, 8, "aac", 9, 10, 11);
    settings->registerProfile(n[0], n[1], video, n[2], n[3], n[4], n[5], n[6], n[7], audio, n[8],
                              n[9], n[10]);
    EXPECT_EQ(QList<int>(std::begin(n), std::end(n)),
              QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(video, "h264");
    EXPECT_EQ(audio, "aac");
}

TEST_F(SettingsTest, ASkinOrLanguageNoLongerInstalledGivesTheCallersDefault) {
    settings->setCurrentSkin("red");
    settings->setCurrentLanguage(" fr ");
    EXPECT_EQ(settings->currentSkin("blue"), "blue");
    EXPECT_EQ(settings->currentLanguage("en"), "en");
    // The caller's default is returned as given, even when no such language folder exists; only
    // the stored name is checked.
    EXPECT_EQ(settings->currentLanguage("not-checked"), "not-checked");
    // Reads the raw key, without the check for an installed skin, to show that falling back does
    // not erase the stored choice.
    EXPECT_EQ(settings->applicationParam("Skin", QVariant()).toString(), "red"); // kept
}

// ---- folders ---------------------------------------------------------------------------

TEST_F(SettingsTest, FolderGettersCreateTheirFolders) {
    const QString root = documents() + "/Acme Software";
    // Starts without the folder, so that its existence afterwards can only come from the getter.
    // Asking for the video folder must create the missing root above it as well.
    QDir(root).removeRecursively();
    EXPECT_EQ(settings->outputVideoDir(), root + "/Video");
    EXPECT_TRUE(QFileInfo(root + "/Video").isDir());
    EXPECT_TRUE(QFileInfo(root).isDir());

    const QString stored = layout.root() + "/elsewhere/a/b";
    settings->setOutputRootDir(stored);
    EXPECT_EQ(settings->outputRootDir(), stored);
    EXPECT_TRUE(QFileInfo(stored).isDir());
    // Removes the folder behind the settings' back; the next getter call must create it again,
    // with its missing parents, and not just return the stored path.
    QDir(layout.root() + "/elsewhere").removeRecursively();
    EXPECT_EQ(settings->outputRootDir(), stored);
    EXPECT_TRUE(QFileInfo(stored).isDir());
    // The snapshot default stays under the documents-based root.
    EXPECT_EQ(settings->snapshotDir(), root + "/Snapshot");
    EXPECT_EQ(settings->defaultSnapshotDir(), root + "/Snapshot");
    EXPECT_TRUE(settings->outputRootDirData().isEmpty());
    EXPECT_TRUE(settings->appSpecialPathDirData("Output/Root", stored).isEmpty());
    QDir(root).removeRecursively();
}

TEST_F(SettingsTest, AnEmptyStoredFolderCountsAsAbsent) {
    // An empty path is stored explicitly, so the key exists; the getter must still give the
    // default rather than an empty folder name.
    settings->setApplicationParam("Output/Audio", "");
    EXPECT_EQ(settings->outputAudioDir(), documents() + "/Acme Software/Audio");
    QDir(documents() + "/Acme Software").removeRecursively();
}

TEST_F(SettingsTest, SettingTheSameFolderAgainCreatesItAgain) {
    const QString dir = layout.root() + "/pics";
    settings->setOutputPictureDir(dir);
    // With the folder gone but the stored value unchanged, a setter that returned early on an
    // equal value would leave no folder behind.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    settings->setOutputPictureDir(dir);
    // Checked before outputPictureDir() is called, because the getters create their folders too
    // and would hide a setter that did not.
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(settings->outputPictureDir(), dir);
}

TEST_F(SettingsTest, ApplicationFilesLieInTheApplicationFolder) {
    EXPECT_EQ(settings->ffpresetDir(), layout.appDir());
    EXPECT_EQ(settings->codecorePath(), layout.appDir() + "/Codecore.dll");
    EXPECT_EQ(settings->userDownloadDir(),
              QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/Downloads");
}

// ---- the product group -----------------------------------------------------------------

TEST_F(SettingsTest, TheProductGroupLivesInAFileOfItsOwn) {
    // The registry-style path is only a name handed to callers; the data itself goes to the file
    // given by guidStorePath().
    EXPECT_EQ(settings->savePathUserGuid(),
              "HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{AAAA-BBBB}");
    settings->setValueUnderGuid("affiliatexml", "<aff/>");
    settings->setValueUnderGuid("affini", "Is_this_file_affiliate=1");
    EXPECT_EQ(FwSettings::guidStorePath(), layout.root() + "/config/CLSID/{AAAA-BBBB}.conf");
    QSettings raw(FwSettings::guidStorePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("affiliatexml").toString(), "<aff/>");
    // Neither the main store nor a file named after the registry path holds it.
    EXPECT_FALSE(settings->applicationParam("affiliatexml", QVariant()).isValid());
    QDir config(layout.root() + "/config");
    // Lists only the top level of the configuration folder, which is where a file or folder named
    // after the registry path would appear.
    const QStringList everything = config.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : everything)
        EXPECT_FALSE(name.contains("HKEY")) << name.toStdString();
}

TEST(SettingsStore, NamesFromTheDescriptionCannotLeadOutOfTheConfigurationFolder) {
    FwLayout layout;
    ASSERT_TRUE(FwProductInfo::instance()->parseProductInfoContent(
        "<R><Company><FullName>../..</FullName></Company>"
        "<Product><Name>a/b</Name><GUID>../../evil</GUID></Product></R>"));
    FwSettings* settings = FwSettings::instance();
    settings->setSnapshotFormat("PNG");
    settings->setValueUnderGuid("k", "v");
    // Each slash becomes an underscore while the dots stay: "../.." turns into the single,
    // harmless folder name ".._..", and "a/b" into "a_b". Used unchanged, the same names would
    // resolve to a path above the configuration folder.
    EXPECT_EQ(FwSettings::mainStorePath(), layout.root() + "/config/.._../a_b.conf");
    EXPECT_EQ(FwSettings::guidStorePath(), layout.root() + "/config/CLSID/.._.._evil.conf");
    EXPECT_TRUE(QFileInfo::exists(FwSettings::mainStorePath()));
    EXPECT_TRUE(QFileInfo::exists(FwSettings::guidStorePath()));
}

TEST(SettingsStore, NamesFromTheDescriptionCannotMoveTheToolkitsFoldersOutOfTheirPlaces) {
    FwLayout layout;
    ASSERT_TRUE(FwProductInfo::instance()->parseProductInfoContent(
        "<R><Company><FullName>../../../../escaped</FullName></Company>"
        "<Product><Name>../../x</Name></Product></R>"));
    // Called for its side effect: it sets the organization and application names, from which
    // QStandardPaths derives its folders.
    FwSettings::instance();
    EXPECT_EQ(QCoreApplication::organizationName(), ".._.._.._.._escaped");
    EXPECT_EQ(QCoreApplication::applicationName(), ".._.._x");
    const auto inside = [](QStandardPaths::StandardLocation location,
                           QStandardPaths::StandardLocation base) {
        // cleanPath() resolves any ".." before the comparison, and the slash added to the base
        // stops a sibling from matching: /a/bc is not inside /a/b.
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
        return path.startsWith(QDir::cleanPath(QStandardPaths::writableLocation(base)) + '/');
    };
    EXPECT_TRUE(inside(QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation));
    EXPECT_TRUE(inside(QStandardPaths::CacheLocation, QStandardPaths::GenericCacheLocation));
    // QTemporaryDir puts the application name into its default template, so a name with slashes in
    // it would move the folder away from the temporary directory.
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    EXPECT_EQ(QFileInfo(temporary.path()).absolutePath(), QDir(QDir::tempPath()).canonicalPath());
}

TEST(SettingsStore, WithoutADescriptionTheStoreStillHasAPlace) {
    FwLayout layout;
    // No description is parsed here, so company, product and GUID are all missing; both stores
    // must still take a write and give it back.
    FwSettings* settings = FwSettings::instance();
    settings->setSnapshotFormat("BMP");
    EXPECT_EQ(settings->snapshotFormat(), "BMP");
    // The toolkit names an unnamed application after its program.
    EXPECT_TRUE(
        FwSettings::mainStorePath().startsWith(layout.root() + "/config/Unknown Organization/"));
    settings->setValueUnderGuid("k", "v");
    EXPECT_EQ(settings->readValueUnderGuid("k", QVariant()).toString(), "v");
}

// ---- other writers and other places ---------------------------------------------------

// Writes a store's file from a second process, as another instance of the product would:
// "key=value" sets a key, "-key" removes it.
bool writeFromAnotherProcess(const QString& file, const QStringList& changes) {
    QProcess writer;
    // The helper is looked for beside the test executable, found through /proc/self/exe, so the
    // current directory does not matter.
    writer.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                     QStringLiteral("/fw_settings_writer_helper"),
                 QStringList{file} + changes);
    // Blocks until the helper has ended, so the file is fully changed when this returns. A helper
    // that is missing, hangs for a minute, crashes or reports an error gives false.
    return writer.waitForFinished(60000) && writer.exitStatus() == QProcess::NormalExit &&
           writer.exitCode() == 0;
}

struct OtherWriterCase {
    const char* name;
    // Chooses the file the helper changes: the per-GUID store if true, the main store if false.
    bool productGroup;
    const char* key;
    // Text as the other process writes it, so the getters must convert: "1920" has to arrive as
    // the number 1920.
    const char* value;
    std::function<QVariant(FwSettings&)> read;
    // Expected both before the key is written and after it is removed again.
    QVariant absent;
    QVariant written;
};

void PrintTo(const OtherWriterCase& c, std::ostream* os) {
    *os << c.name;
}

class OtherWriter : public SettingsTest, public ::testing::WithParamInterface<OtherWriterCase> {};

TEST_P(OtherWriter, AWriteOfAnotherProcessIsSeenByTheNextRead) {
    const OtherWriterCase& c = GetParam();
    // The store is open and its file already holds something of ours.
    if (c.productGroup)
        settings->setValueUnderGuid("ours", "kept");
    else
        settings->setApplicationParam("Ours/key", "kept");
    // Reading before the outside write matters: an answer remembered from this call would then be
    // returned again and fail the next check.
    EXPECT_EQ(c.read(*settings), c.absent);
    const QString file = c.productGroup ? FwSettings::guidStorePath() : FwSettings::mainStorePath();

    ASSERT_TRUE(writeFromAnotherProcess(file, {QString("%1=%2").arg(c.key, c.value)}));
    EXPECT_EQ(c.read(*settings), c.written);
    ASSERT_TRUE(writeFromAnotherProcess(file, {QString("-%1").arg(c.key)}));
    EXPECT_EQ(c.read(*settings), c.absent);

    // Our next write keeps what the other process left in the file.
    ASSERT_TRUE(writeFromAnotherProcess(file, {"Theirs/key=also kept"}));
    // Writes to both stores, so whichever file is under test is saved again. Saving must merge
    // with the file's present content; rewriting it from memory alone would drop the other
    // process's key.
    settings->setSnapshotFormat("GIF");
    settings->setValueUnderGuid("mine", "1");
    QSettings raw(file, QSettings::IniFormat);
    EXPECT_EQ(raw.value("Theirs/key").toString(), "also kept");
    EXPECT_EQ(raw.value(c.productGroup ? "ours" : "Ours/key").toString(), "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Reads, OtherWriter,
    ::testing::Values(
        OtherWriterCase{"snapshotFormat", false, "Snapshot/Format", "TIFF",
                        [](FwSettings& s) { return QVariant(s.snapshotFormat()); },
                        QVariant("JPEG"), QVariant("TIFF")},
        OtherWriterCase{"currentLanguage", false, "Language", "de",
                        [](FwSettings& s) { return QVariant(s.currentLanguage("en")); },
                        QVariant("en"), QVariant("de")},
        OtherWriterCase{"outputVideoDir", false, "Output/Video", "/tmp",
                        [](FwSettings& s) { return QVariant(s.outputVideoDir()); },
                        QVariant(kRoot + "/Video"), QVariant("/tmp")},
        OtherWriterCase{"isRealForceAppUpdate", false, "Update/ForceMinVersion", "3.0",
                        [](FwSettings& s) { return QVariant(s.isRealForceAppUpdate()); },
                        QVariant(false), QVariant(true)},
        OtherWriterCase{"registerProfile", false, "Profile/nWidth", "1920",
                        [](FwSettings& s) {
                            // Only the width is stored, so n[2] stays -1 until the helper writes
                            // the key and returns to -1 once it is removed.
                            int n[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
                            QString video, audio;
                            s.registerProfile(n[0], n[1], video, n[2], n[3], n[4], n[5], n[6], n[7],
                                              audio, n[8], n[9], n[10]);
                            return QVariant(n[2]);
                        },
                        QVariant(-1), QVariant(1920)},
        OtherWriterCase{"readValueUnderGuid", true, "custom_affiliate_control", "0",
                        [](FwSettings& s) {
                            return QVariant(
                                s.readValueUnderGuid("custom_affiliate_control", 1).toInt());
                        },
                        QVariant(1), QVariant(0)},
        OtherWriterCase{"affilateSpacialContents", true, "affiliateSpecial", "<special/>",
                        [](FwSettings& s) { return QVariant(s.affilateSpacialContents()); },
                        QVariant(""), QVariant("<special/>")}),
    [](const ::testing::TestParamInfo<OtherWriterCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(SettingsTest, AnotherStoreRootIsReadAndWrittenFromTheNextCallOn) {
    const QString first = layout.root() + "/config";
    const QString second = layout.root() + "/other";
    settings->setSnapshotFormat("PNG");
    settings->setValueUnderGuid("affini", "first");

    // The settings pointer is deliberately kept across the switch: the new root must take effect
    // on the existing object, without release(). The second root is empty, so defaults come back
    // first.
    FwSettings::setStoreRootOverride(second);
    EXPECT_EQ(settings->snapshotFormat(), "JPEG");
    EXPECT_FALSE(settings->readValueUnderGuid("affini", QVariant()).isValid());
    settings->setSnapshotFormat("BMP");
    settings->setValueUnderGuid("affini", "second");
    EXPECT_EQ(QSettings(second + "/Acme Software/Studio.conf", QSettings::IniFormat)
                  .value("Snapshot/Format")
                  .toString(),
              "BMP");
    EXPECT_EQ(QSettings(second + "/CLSID/{AAAA-BBBB}.conf", QSettings::IniFormat)
                  .value("affini")
                  .toString(),
              "second");

    // Returning to the first root must show its old values, which proves that the writes made in
    // between went only to the second.
    FwSettings::setStoreRootOverride(first);
    EXPECT_EQ(settings->snapshotFormat(), "PNG");
    EXPECT_EQ(settings->readValueUnderGuid("affini", QVariant()).toString(), "first");
}

// ---- versions and the update rules -----------------------------------------------------

struct VersionCase {
    const char* a;
    const char* b;
    int expected;
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.a << " vs " << c.b;
}

class VersionCompare : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCompare, ComparesPartByPartAsDecimalNumbers) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(FwSettings::versionCompareResult(c.a, c.b), c.expected);
    // Comparing the other way round must flip the sign, so each row covers both orders, and equal
    // versions must give 0 in both.
    EXPECT_EQ(FwSettings::versionCompareResult(c.b, c.a), -c.expected);
}

// Parts compare as numbers, so 1.10 is above 1.9. A part that is empty or not a number counts as
// 0, which makes 1..2 equal to 1.0.2 and 1.x equal to 1.0. When all shared parts are equal, the
// version with more parts is the greater, so 1.0 is above 1. The value 99999999999 does not fit in
// 32 bits and must still rank above 1.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCompare,
    ::testing::Values(VersionCase{"1.10", "1.9", 1}, VersionCase{"2.0", "2.0", 0},
                      VersionCase{"1.0", "1", 1}, VersionCase{"1", "1.0.0", -1},
                      VersionCase{"1.x", "1.0", 0}, VersionCase{"10", "2.0", 1},
                      VersionCase{"", "", 0}, VersionCase{"0", "", 0},
                      VersionCase{"1..2", "1.0.2", 0}, VersionCase{"2.6.1", "2.6", 1},
                      VersionCase{"3.0.0", "2.99.99", 1}, VersionCase{"99999999999", "1", 1}));

struct ForceCase {
    const char* name;
    const char* minimum;
    // Versions separated by semicolons that are exempt from the forced update.
    const char* excluded;
    // Decides whether a running version equal to the minimum is forced as well.
    bool selfIncluded;
    bool forced;
};

void PrintTo(const ForceCase& c, std::ostream* os) {
    *os << c.name;
}

class ForcedUpdate : public SettingsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForcedUpdate, FollowsTheStoredRulesForTheRunningVersion) {
    const ForceCase& c = GetParam(); // the running version is 2.6
    settings->setAppForceMinVersion(c.minimum, false);
    settings->setExcludeVersion(c.excluded, false);
    settings->setSelfVersionIncluded(c.selfIncluded, false);
    // The reseller's copies of the rules play no part here.
    settings->setAppForceMinVersion("9.0", true);
    // With a minimum of 9.0, the reseller's rules would force version 2.6, so every row that
    // expects false fails if the two copies are mixed up.
    settings->setSelfVersionIncluded(true, true);
    EXPECT_EQ(settings->isRealForceAppUpdate(), c.forced);
}

// An exclusion matches by version comparison, not by text: 02.6 equals 2.6 and exempts it, whereas
// 2.6.0 has an extra part, ranks higher and does not. The empty entry in "2.5;;02.6" does no harm.
// An empty minimum forces nothing, even with the included flag set.
INSTANTIATE_TEST_SUITE_P(
    Rules, ForcedUpdate,
    ::testing::Values(ForceCase{"MinimumAbove", "3.0.0", "", false, true},
                      ForceCase{"MinimumAboveButExcluded", "3.0.0", "2.5;2.6", false, false},
                      ForceCase{"ExcludedComparesNumerically", "3.0", "2.5;2.6.0", false, true},
                      ForceCase{"ExcludedEqualByValue", "3.0", "2.5;;02.6", false, false},
                      ForceCase{"MinimumEqualNotIncluded", "2.6", "", false, false},
                      ForceCase{"MinimumEqualIncluded", "2.6", "", true, true},
                      ForceCase{"MinimumBelow", "2.5", "", true, false},
                      ForceCase{"MinimumEmpty", "", "", true, false}),
    [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

} // namespace
