#include "FwTestKit.h"

#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using mp::test::encipherDescription;
using mp::test::FwLayout;

namespace {

const QByteArray kProductXml = "<Root><Product><Name>Plain</Name></Product></Root>";

QByteArray repeated(char c, int count) {
    return QByteArray(count, c);
}

// ---- the product resource root ---------------------------------------------------------

class ResourceRoot : public ::testing::Test {
protected:
    FwLayout layout;
};

TEST_F(ResourceRoot, IsTheProductFolderWithoutProductData) {
    layout.write("product/product.xml", kProductXml);
    FwResourceMgr* rm = FwResourceMgr::instance();
    EXPECT_EQ(rm->productResourceRoot(), layout.path("product"));
    EXPECT_EQ(rm->productDir(), layout.path("product"));
    EXPECT_EQ(rm->productInfoContent(), QString::fromUtf8(kProductXml));
    EXPECT_EQ(rm->profileIconsPath(), layout.path("product/profile/icons"));
    EXPECT_EQ(rm->previewAudioPicturePath(), layout.path("product/audiopreview.png"));
}

TEST_F(ResourceRoot, IsTheRegisteredProductDataWhenItIsThere) {
    const QByteArray packed = "<Root><Product><Name>Packed</Name></Product></Root>";
    const QByteArray extension = "<Root><Param name=\"a\" value=\"b\"/></Root>";
    ASSERT_TRUE(mp::test::buildResourceFile(layout.path("product/product.data"),
                                            {{"product.info", encipherDescription(packed)},
                                             {"product_extend.xml", extension},
                                             {"about.png", "png"},
                                             {"initpreview.png", "png"},
                                             {"profile/icons/a.png", "png"}}));
    // Files beside product.data that must not be used in its place.
    layout.write("product/product.xml", kProductXml);
    layout.write("product/affiliate.xml", "<affiliate/>");

    FwResourceMgr* rm = FwResourceMgr::instance();
    EXPECT_EQ(rm->productResourceRoot(), ":/product");
    EXPECT_EQ(rm->productInfoContent(), QString::fromUtf8(packed));
    EXPECT_EQ(rm->productExtendInfoContent(), QString::fromUtf8(extension));
    EXPECT_EQ(rm->aboutImagePath(), ":/product/about.png");
    EXPECT_TRUE(QFileInfo::exists(rm->aboutImagePath()));
    EXPECT_EQ(rm->previewInitPictruePath(), ":/product/initpreview.png");
    EXPECT_TRUE(QFileInfo(rm->profileIconsPath()).isDir());
    // The reseller files and the profile stay in the product folder.
    EXPECT_EQ(rm->affiliateInfoContent(), "<affiliate/>");
    EXPECT_EQ(rm->profileFilePath(), layout.path("product/profile.data"));
}

TEST_F(ResourceRoot, ProductDataIsUnregisteredWhenTheManagerIsReleased) {
    ASSERT_TRUE(mp::test::buildResourceFile(layout.path("product/product.data"),
                                            {{"product.xml", kProductXml}}));
    FwResourceMgr::instance();
    EXPECT_TRUE(QFileInfo::exists(":/product/product.xml"));
    FwResourceMgr::release();
    EXPECT_FALSE(QFileInfo::exists(":/product/product.xml"));
}

TEST_F(ResourceRoot, ABrokenProductDataStillMakesTheRootButHoldsNothing) {
    layout.write("product/product.data", "not a resource file");
    layout.write("product/product.xml", kProductXml);
    FwResourceMgr* rm = FwResourceMgr::instance();
    EXPECT_EQ(rm->productResourceRoot(), ":/product");
    EXPECT_EQ(rm->productInfoContent(), "");
}

// ---- reading the description files -----------------------------------------------------

struct DescriptionCase {
    const char* name;
    bool extension;                             // the product extension's files instead
    std::function<void(const FwLayout&)> setUp; // writes into the layout's product folder
    QByteArray expected;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) {
    *os << c.name;
}

class DescriptionFile : public ::testing::TestWithParam<DescriptionCase> {
protected:
    FwLayout layout;
};

TEST_P(DescriptionFile, ReadsToTheExpectedText) {
    const DescriptionCase& c = GetParam();
    layout.mkdir("product");
    c.setUp(layout);
    FwResourceMgr* rm = FwResourceMgr::instance();
    const QString text = c.extension ? rm->productExtendInfoContent() : rm->productInfoContent();
    EXPECT_EQ(text, QString::fromUtf8(c.expected));
}

const QByteArray kOdd = "<Root><Product><Name>Odd length</Name></Product></Root>!!!"; // 8k+2 bytes
const QByteArray kBig = "<Root>" + repeated('x', 70000) + "</Root>";

INSTANTIATE_TEST_SUITE_P(
    Files, DescriptionFile,
    ::testing::Values(
        DescriptionCase{"PlainOnly", false,
                        [](const FwLayout& l) { l.write("product/product.xml", kProductXml); },
                        kProductXml},
        DescriptionCase{"EncipheredWinsOverPlain", false,
                        [](const FwLayout& l) {
                            l.write("product/product.info", encipherDescription("<Info/>"));
                            l.write("product/product.xml", kProductXml);
                        },
                        "<Info/>"},
        DescriptionCase{"EncipheredExtension", true,
                        [](const FwLayout& l) {
                            l.write("product/product_extend.info", encipherDescription("<Ext/>"));
                            l.write("product/product_extend.xml", "<Plain/>");
                        },
                        "<Ext/>"},
        DescriptionCase{"PlainExtension", true,
                        [](const FwLayout& l) { l.write("product/product_extend.xml", "<E/>"); },
                        "<E/>"},
        // The packaging tool's zero padding ends the text; stray bytes after the
        // last whole block are deciphered with zeros as their tail and cut off.
        DescriptionCase{"LengthNoMultipleOfEight", false,
                        [](const FwLayout& l) {
                            ASSERT_NE(kOdd.size() % 8, 0);
                            l.write("product/product.info",
                                    encipherDescription(kOdd) + QByteArray("\x01\x02\x03"));
                        },
                        kOdd},
        DescriptionCase{
            "OverSixtyFourKiBKeepsTheFirst64KiB", false,
            [](const FwLayout& l) { l.write("product/product.info", encipherDescription(kBig)); },
            kBig.left(65536)},
        DescriptionCase{"TextEndsAtTheFirstZeroByte", false,
                        [](const FwLayout& l) {
                            l.write("product/product.info",
                                    encipherDescription(QByteArray("<A/>\0tail", 9)));
                        },
                        "<A/>"},
        DescriptionCase{"EmptyEncipheredFileHidesThePlainOne", false,
                        [](const FwLayout& l) {
                            l.write("product/product.info", "");
                            l.write("product/product.xml", kProductXml);
                        },
                        ""},
        DescriptionCase{"UnopenableEncipheredFileHidesThePlainOne", false,
                        [](const FwLayout& l) {
                            l.mkdir("product/product.info");
                            l.write("product/product.xml", kProductXml);
                        },
                        ""},
        DescriptionCase{"NoFileAtAll", false, [](const FwLayout&) {}, ""},
        DescriptionCase{"PlainFileIsAFolder", false,
                        [](const FwLayout& l) { l.mkdir("product/product.xml"); }, ""}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) {
        return std::string(info.param.name);
    });

TEST(DescriptionFileKey, AFileEncipheredWithAnotherKeyGivesNoDescription) {
    FwLayout layout;
    layout.write("product/product.info", encipherDescription(kProductXml, "AnotherKeyText"));
    FwResourceMgr* rm = FwResourceMgr::instance();
    const QString text = rm->productInfoContent();
    EXPECT_NE(text, QString::fromUtf8(kProductXml));
    EXPECT_FALSE(FwProductInfo::instance()->parseProductInfoContent(text));
    EXPECT_EQ(FwProductInfo::instance()->productNativeName(), "");
}

// ---- installed skins and languages -----------------------------------------------------

TEST(InstalledLists, SkinsListResourceFilesIgnoringCaseThenFoldersWithCase) {
    FwLayout layout;
    layout.write("skin/blue.rcc", "");
    layout.write("skin/Aqua.rcc", "");
    layout.mkdir("skin/classic");
    layout.mkdir("skin/Zen");
    layout.write("skin/notes.txt", "");
    EXPECT_EQ(FwResourceMgr::instance()->installSkins(),
              QStringList({"Aqua", "blue", "Zen", "classic"}));
}

TEST(InstalledLists, LanguagesIgnoreFoldersWhileAnyResourceFileIsThere) {
    FwLayout layout;
    layout.write("language/en.rcc", "");
    layout.write("language/de.rcc", "");
    layout.mkdir("language/fr");
    EXPECT_EQ(FwResourceMgr::instance()->installLanguages(), QStringList({"de", "en"}));
}

TEST(InstalledLists, LanguagesAreFoldersInNameOrderWithCaseWhenNoResourceFileIsThere) {
    FwLayout layout;
    layout.mkdir("language/fr");
    layout.mkdir("language/de");
    layout.mkdir("language/zh_CN");
    layout.mkdir("language/EN");
    EXPECT_EQ(FwResourceMgr::instance()->installLanguages(),
              QStringList({"EN", "de", "fr", "zh_CN"}));
}

TEST(InstalledLists, AreEmptyWithoutTheFolders) {
    FwLayout layout;
    EXPECT_TRUE(FwResourceMgr::instance()->installSkins().isEmpty());
    EXPECT_TRUE(FwResourceMgr::instance()->installLanguages().isEmpty());
}

// ---- reseller files --------------------------------------------------------------------

TEST(ResellerFiles, FlagsFileReportsItsPathAlsoWhenAbsent) {
    FwLayout layout;
    bool flag = true;
    QString path;
    EXPECT_EQ(FwResourceMgr::instance()->affiliateInfoExtContent(flag, path), "");
    EXPECT_EQ(path, layout.path("aff.ini"));
    EXPECT_TRUE(flag);
}

TEST(ResellerFiles, AByteOrderMarkChoosesTheEncoding) {
    FwLayout layout;
    const QString text = QString::fromUtf8("Is_pop_page=1 \xc3\xa9");
    QTextCodec* utf16 = QTextCodec::codecForName("UTF-16LE");
    layout.write("aff.ini", QByteArray("\xff\xfe", 2) + utf16->fromUnicode(text));
    layout.write("product/affiliate.xml", "\xef\xbb\xbf" + text.toUtf8());
    bool flag = false;
    QString path;
    EXPECT_EQ(FwResourceMgr::instance()->affiliateInfoExtContent(flag, path), text);
    EXPECT_EQ(FwResourceMgr::instance()->affiliateInfoContent(), text);
}

TEST(ResellerFiles, SpecialDescriptionOfAnUpdateBuildPrefersTheStoredCopy) {
    FwLayout layout;
    layout.write("product/affiliate_special.xml", "<file/>");
    FwSettings::instance()->setAffilateSpacialContents("<stored/>");
    FwResourceMgr* rm = FwResourceMgr::instance();
    EXPECT_EQ(rm->affiliateInfoSpecialContent(), "<file/>"); // no update build yet

    FwProductInfo::instance()->parseAffiliateInfoExtContent("Is_this_file_update=1", "", false,
                                                            false);
    ASSERT_TRUE(FwProductInfo::instance()->isUpdateVersion());
    EXPECT_EQ(rm->affiliateInfoSpecialContent(), "<stored/>");

    FwSettings::instance()->setAffilateSpacialContents("");
    EXPECT_EQ(rm->affiliateInfoSpecialContent(), "<file/>");
}

// ---- folders and fixed files -----------------------------------------------------------

TEST(DebugOutput, StaysAbsentAndNothingIsDumpedUnlessItsBaseExists) {
    FwLayout layout;
    FwProductInfo::instance()->parseProductInfoContent(QString::fromUtf8(kProductXml));
    const QString dir = FwResourceMgr::instance()->testOutputDir();
    EXPECT_EQ(dir, layout.debugBase() + "/Plain");
    EXPECT_FALSE(QFileInfo::exists(layout.debugBase()));
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST(DebugOutput, ReceivesTheDescriptionCopiesWhenItsBaseExists) {
    FwLayout layout;
    QDir().mkpath(layout.debugBase());
    FwProductInfo* product = FwProductInfo::instance();
    product->parseProductInfoContent(QString::fromUtf8(kProductXml));
    product->parseProductExtendInfoContent("not xml");
    const QString dir = FwResourceMgr::instance()->testOutputDir();
    QFile copy(dir + "/product.xml");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), kProductXml);
    QFile extension(dir + "/product_extend.xml");
    ASSERT_TRUE(extension.open(QIODevice::ReadOnly));
    EXPECT_EQ(extension.readAll(), "not xml");
}

TEST(DebugOutput, ANativeNameCannotLeadOutOfTheBase) {
    FwLayout layout;
    QDir().mkpath(layout.debugBase());
    FwProductInfo::instance()->parseProductInfoContent("<R><Product><Name>..</Name></Product></R>");
    EXPECT_EQ(FwResourceMgr::instance()->testOutputDir(), layout.debugBase() + "/_..");
    FwProductInfo::release();
    FwProductInfo::instance()->parseProductInfoContent(
        "<R><Product><Name>../../x</Name></Product></R>");
    EXPECT_EQ(FwResourceMgr::instance()->testOutputDir(), layout.debugBase() + "/.._.._x");
}

TEST(FixedFiles, IconAndSplashFallBackWhenTheirFirstChoiceIsMissing) {
    FwLayout layout;
    EXPECT_EQ(FwResourceMgr::applicationIconPath(), layout.path("app.ico"));
    EXPECT_EQ(FwResourceMgr::splashScreenImagePath("de"), layout.path("splashscreen.png"));
    EXPECT_EQ(FwResourceMgr::applicationLargeIconPath(), layout.path("appLarge.png"));
    layout.write("app.png", "png");
    layout.write("splashscreen_de.png", "png");
    EXPECT_EQ(FwResourceMgr::applicationIconPath(), layout.path("app.png"));
    EXPECT_EQ(FwResourceMgr::splashScreenImagePath("de"), layout.path("splashscreen_de.png"));
    EXPECT_EQ(FwResourceMgr::splashScreenImagePath("fr"), layout.path("splashscreen.png"));
}

TEST(FixedFiles, AboutImageWithoutSkinPrefersTheLanguageOfTheInterface) {
    FwLayout layout;
    layout.mkdir("language/de");
    layout.mkdir("language/en");
    FwSettings::instance()->setCurrentLanguage("de");
    FwResourceMgr* rm = FwResourceMgr::instance();
    ASSERT_EQ(rm->currentLanguage(), "de");
    EXPECT_EQ(rm->aboutImagePath(), layout.path("product/about.png")); // returned even if absent
    layout.write("product/about_de.png", "png");
    EXPECT_EQ(rm->aboutImagePath(), layout.path("product/about_de.png"));
    EXPECT_EQ(rm->previewInitPictruePath(), layout.path("product/initpreview.png"));
}

TEST(FixedFiles, DataAndTempFoldersAreCreatedOnEveryCall) {
    FwLayout layout;
    FwProductInfo::instance()->parseProductInfoContent(
        "<R><Company><FullName>Acme Soft</FullName></Company>"
        "<Product><Name>Studio</Name></Product></R>");
    FwSettings::instance(); // names the application after the product
    FwResourceMgr* rm = FwResourceMgr::instance();
    const QString data = rm->productDataDir();
    EXPECT_TRUE(data.endsWith("/Acme Soft/Studio")) << data.toStdString();
    EXPECT_TRUE(QFileInfo(data).isDir());
    QDir(data).removeRecursively();
    EXPECT_EQ(rm->profileUserGroupFilePath(), data + "/user_profile.data");
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_EQ(rm->profileRecentUsedGroupFilePath(), data + "/recent_profile.data");
    EXPECT_EQ(rm->convertOutputLogPath(), data + "/log.txt");
    EXPECT_TRUE(QFileInfo(rm->productTempDir()).isDir());
    EXPECT_FALSE(rm->productTempDir().endsWith('/'));
}

} // namespace
