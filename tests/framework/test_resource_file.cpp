// Binary resource files are checked before they are registered: damaged copies of a real
// one, made by the resource compiler at test time, are refused or read without a crash.
#include "FwProductInfo.h"
#include "FwResourceFile.h"
#include "FwResourceMgr.h"
#include "FwTestKit.h"
#include "FwTestTools.h"
#include "QtLogCapture.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <random>
#include <vector>

namespace {

using mp::test::FwLayout;

quint32 be32(const QByteArray& b, qint64 at) {
    const auto u = [&b](qint64 i) { return quint32(uchar(b[int(i)])); };
    return u(at) << 24 | u(at + 1) << 16 | u(at + 2) << 8 | u(at + 3);
}

void put32(QByteArray& b, qint64 at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[int(at + i)] = char(v >> (24 - 8 * i));
}

void put16(QByteArray& b, qint64 at, quint16 v) {
    b[int(at)] = char(v >> 8);
    b[int(at + 1)] = char(v);
}

// What the resource compiler writes for a small skin (format version 3: 22-byte nodes).
struct SoundFile {
    QByteArray bytes;
    qint64 tree = 0, data = 0, names = 0;

    static constexpr qint64 kNode = 22;
    qint64 node(int i) const { return tree + i * kNode; }
    quint16 flags(int i) const {
        return quint16(uchar(bytes[int(node(i) + 4)]) << 8 | uchar(bytes[int(node(i) + 5)]));
    }
    // The first node below the root with all of these flags and none of the others
    // (0x01 compressed, 0x02 folder).
    int first(quint16 wanted) const {
        for (int i = 1; node(i) + kNode <= bytes.size(); ++i) {
            if ((flags(i) & 0x03) == wanted)
                return i;
        }
        return -1;
    }
    int firstFile() const { return first(0x00); }
    qint64 nameOf(int i) const { return names + be32(bytes, node(i)); }
};

const SoundFile& soundFile() {
    static const SoundFile file = [] {
        SoundFile f;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("skin.rcc"));
        const bool built = mp::test::buildResourceFile(
            path, {{QStringLiteral("skin.css"), "QWidget { color: red; } /*damaged*/"},
                   {QStringLiteral("Framework/about.png"), QByteArray(64, '\x89')},
                   {QStringLiteral("Framework/skin.css"), QByteArray("/*framework*/").repeated(40)},
                   {QStringLiteral("images/a/x.png"), "x"}});
        EXPECT_TRUE(built);
        f.bytes = mp::test::readAll(path);
        if (f.bytes.size() >= 20) {
            f.tree = be32(f.bytes, 8);
            f.data = be32(f.bytes, 12);
            f.names = be32(f.bytes, 16);
        }
        return f;
    }();
    return file;
}

struct DamageRow {
    const char* name;
    std::function<void(QByteArray&, const SoundFile&)> damage;
};

void PrintTo(const DamageRow& row, std::ostream* os) {
    *os << row.name;
}

class DamagedResourceFile : public ::testing::TestWithParam<DamageRow> {};

TEST(SoundResourceFile, PassesTheCheck) {
    const SoundFile& f = soundFile();
    ASSERT_EQ(be32(f.bytes, 4), 3u);
    EXPECT_EQ(fw::resourceFileFault(f.bytes), QString());
}

TEST_P(DamagedResourceFile, IsRefusedByTheCheck) {
    const SoundFile& f = soundFile();
    ASSERT_GT(f.firstFile(), 0);
    ASSERT_GT(f.first(0x01), 0);
    ASSERT_GT(f.first(0x02), 0);
    QByteArray bytes = f.bytes;
    GetParam().damage(bytes, f);
    // In a buffer of exactly that size, so that the sanitizer sees any read past its end.
    const std::vector<uchar> exact(bytes.cbegin(), bytes.cend());
    EXPECT_NE(fw::resourceFileFault(exact.data(), qint64(exact.size())), QString());
}

const DamageRow kDamages[] = {
    DamageRow{"Empty", [](QByteArray& b, const SoundFile&) { b.clear(); }},
    DamageRow{"HeaderCut", [](QByteArray& b, const SoundFile&) { b.truncate(18); }},
    DamageRow{"HeaderCutBeforeTheFlags", [](QByteArray& b, const SoundFile&) { b.truncate(22); }},
    DamageRow{"FormatOneHeaderCut",
              [](QByteArray& b, const SoundFile&) {
                  put32(b, 4, 1);
                  b.truncate(18);
              }},
    DamageRow{"WrongMagic", [](QByteArray& b, const SoundFile&) { b[0] = 'Q'; }},
    DamageRow{"UnknownVersion", [](QByteArray& b, const SoundFile&) { put32(b, 4, 9); }},
    DamageRow{"TreeOutsideTheFile",
              [](QByteArray& b, const SoundFile&) { put32(b, 8, quint32(b.size())); }},
    DamageRow{"NamesOutsideTheFile",
              [](QByteArray& b, const SoundFile&) { put32(b, 16, 0xFFFFFF00u); }},
    DamageRow{"RootIsNoFolder",
              [](QByteArray& b, const SoundFile& f) { put16(b, f.node(0) + 4, 0); }},
    DamageRow{"ChildCountBeyondTheTree",
              [](QByteArray& b, const SoundFile& f) { put32(b, f.node(0) + 6, 0x7FFFFFFF); }},
    DamageRow{"FirstChildBeyondTheTree",
              [](QByteArray& b, const SoundFile& f) { put32(b, f.node(0) + 10, 0xFFFFFFF0u); }},
    DamageRow{"RootIsItsOwnChild",
              [](QByteArray& b, const SoundFile& f) { put32(b, f.node(0) + 10, 0); }},
    DamageRow{"NameOutsideTheFile",
              [](QByteArray& b, const SoundFile& f) { put32(b, f.node(1), 0x7FFFFFF0); }},
    DamageRow{
        "NameLongerThanTheFile",
        [](QByteArray& b, const SoundFile& f) { put16(b, f.names + be32(b, f.node(1)), 0xFFFF); }},
    DamageRow{"DataOutsideTheFile",
              [](QByteArray& b, const SoundFile& f) {
                  put32(b, f.node(f.firstFile()) + 10, 0x7FFFFFF0);
              }},
    DamageRow{"DataLongerThanTheFile",
              [](QByteArray& b, const SoundFile& f) {
                  put32(b, f.data + be32(b, f.node(f.firstFile()) + 10), 0x7FFFFFF0);
              }},
    DamageRow{"FolderNamedDotDot",
              [](QByteArray& b, const SoundFile& f) {
                  const qint64 name = f.nameOf(f.first(0x02));
                  put16(b, name, 2);
                  put16(b, name + 6, '.');
                  put16(b, name + 8, '.');
              }},
    DamageRow{"FolderWithAnEmptyName",
              [](QByteArray& b, const SoundFile& f) { put16(b, f.nameOf(f.first(0x02)), 0); }},
    DamageRow{"NameWithASlash",
              [](QByteArray& b, const SoundFile& f) { put16(b, f.nameOf(1) + 6, '/'); }},
    DamageRow{"CompressedSizeFarBeyondTheData",
              [](QByteArray& b, const SoundFile& f) {
                  put32(b, f.data + be32(b, f.node(f.first(0x01)) + 10) + 4, 0x7FFFFFF0);
              }},
    DamageRow{"TreeCut", [](QByteArray& b, const SoundFile&) { b.chop(30); }},
};

INSTANTIATE_TEST_SUITE_P(Files, DamagedResourceFile, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<DamageRow>& info) {
                             return std::string(info.param.name);
                         });

// Everything below the root, listed and read, the way a skin's composition and its image
// lookups reach it.
int readEverything(const QString& root) {
    int files = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            file.readAll();
            ++files;
        }
    }
    for (const char* path : {"/skin.css", "/Framework/about.png", "/images/a/x.png", "/missing"})
        QFile::exists(root + QLatin1String(path));
    return files;
}

// Copies with 1 to 4 bytes changed at random (a fixed seed): a copy that passes the check
// is registered and read whole; under the sanitizers no read may leave the file.
TEST(RandomlyDamagedResourceFile, IsRefusedOrReadWithoutLeavingTheFile) {
    const SoundFile& f = soundFile();
    ASSERT_FALSE(f.bytes.isEmpty());
    QTemporaryDir dir;
    std::mt19937 random(20261229);
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> offset(0, f.bytes.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    mp::test::QtLogCapture quiet;
    int refused = 0;
    for (int copy = 0; copy < 400; ++copy) {
        QByteArray bytes = f.bytes;
        for (int n = count(random); n > 0; --n)
            bytes[offset(random)] = char(value(random));
        const QString path = dir.filePath(QStringLiteral("copy%1.rcc").arg(copy));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        const QString root = QStringLiteral("/damaged%1").arg(copy);
        if (!fw::registerResourceFile(path, root)) {
            ++refused;
            continue;
        }
        readEverything(QLatin1Char(':') + root);
        QResource::unregisterResource(path, root);
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(refused, 400);
}

class DamagedSkin : public ::testing::Test {
protected:
    void SetUp() override {
        FwResourceMgr::setZoomDPIForTest(1.0);
        qApp->setStyleSheet(QString());
        QByteArray damaged = soundFile().bytes;
        put32(damaged, soundFile().node(0) + 6, 0x7FFFFFFF);
        layout.write(QStringLiteral("skin/damaged.rcc"), damaged);
        layout.write(QStringLiteral("skin/classic/skin.css"), "/*classic*/");
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    void defaultSkin(const char* name) {
        ASSERT_TRUE(FwProductInfo::instance()->parseProductInfoContent(
            QStringLiteral("<R><Company><DefaultSkin>%1</DefaultSkin></Company></R>")
                .arg(QLatin1String(name))));
    }

    FwLayout layout;
};

TEST_F(DamagedSkin, IsSkippedWithALogLineForTheDefaultSkin) {
    defaultSkin("classic");
    FwResourceMgr* resources = FwResourceMgr::instance();
    QSignalSpy changed(resources, &FwResourceMgr::skinChanged);
    mp::test::QtLogCapture log;
    resources->setCurrentSkin(QStringLiteral("damaged"));
    EXPECT_TRUE(
        log.contains(QStringLiteral("resource file skipped: ") + layout.path("skin/damaged.rcc")))
        << log.captured().join('\n').toStdString();
    EXPECT_EQ(resources->currentSkin(), QStringLiteral("classic"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*classic*/"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("classic"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral(":/skin/damaged/skin.css")));
}

TEST_F(DamagedSkin, NestedInASoundSkinIsSkippedAndTheRestComposed) {
    QByteArray damaged = soundFile().bytes;
    put32(damaged, soundFile().node(1), 0x7FFFFFF0);
    layout.write(QStringLiteral("skin/nest/skin.css"), "/*nest*/");
    layout.write(QStringLiteral("skin/nest/inner.rcc"), damaged);
    FwLayout::releaseSingletons();
    FwResourceMgr* resources = FwResourceMgr::instance();
    mp::test::QtLogCapture log;
    resources->setCurrentSkin(QStringLiteral("nest"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*nest*/"));
    EXPECT_TRUE(log.contains(QStringLiteral("inner.rcc")));
}

} // namespace
