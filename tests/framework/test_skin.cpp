// Skins: listing, switching, the composed application style sheet and its scaling, on
// layouts built at test time.
#include "FwProductInfo.h"
#include "FwResourceMgr.h"
#include "FwTestKit.h"
#include "FwTestTools.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>

namespace {

using mp::test::FwLayout;

// Reaches the protected steps of a switch.
struct SkinSteps : FwResourceMgr {
    using FwResourceMgr::fitUserScreen;
};

struct ScaleRow {
    const char* css;
    double scale;
    const char* expected;
};

class PlaceholderScaling : public ::testing::TestWithParam<ScaleRow> {};

TEST_P(PlaceholderScaling, ReplacesEachPlaceholderByTheTruncatedProduct) {
    const ScaleRow& row = GetParam();
    EXPECT_EQ(SkinSteps::fitUserScreen(QString::fromUtf8(row.css), row.scale).toStdString(),
              row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PlaceholderScaling,
    ::testing::Values(ScaleRow{"width: {{24}}px;", 1.5, "width: 36px;"},
                      ScaleRow{"width: {{24}}px;", 1.25, "width: 30px;"},
                      ScaleRow{"{{7}}", 1.25, "8"}, ScaleRow{"{{-3}}", 1.5, "-4"},
                      ScaleRow{"a{{x}}b{{}}c", 2.0, "a0b0c"},
                      ScaleRow{"{{1}}{{2}} {{3}}", 1.0, "12 3"},
                      ScaleRow{"no placeholders", 3.0, "no placeholders"},
                      // Unbalanced braces stay as written instead of eating the text.
                      ScaleRow{"a }} b {{2}}", 2.0, "a }} b 4"},
                      ScaleRow{"x {{5} y", 2.0, "x {{5} y"}, ScaleRow{"", 2.0, ""},
                      // Products past the range of the integer saturate instead of wrapping.
                      ScaleRow{"{{9223372036854775807}}", 2.0, "9223372036854775807"},
                      ScaleRow{"{{-9223372036854775807}}", 2.0, "-9223372036854775808"},
                      ScaleRow{"{{99999999999999999999}}", 1.0, "0"}));

class SkinLayout : public ::testing::Test {
protected:
    void SetUp() override {
        FwResourceMgr::setZoomDPIForTest(1.0);
        qApp->setStyleSheet(QString());
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    FwLayout layout;
};

TEST_F(SkinLayout, ComposesTheFolderSheetsInOrderWithTheirOwnFolderForColonSlash) {
    const QString c = QStringLiteral("skin/classic/");
    layout.write(c + "skin_project.css", "/*7*/");
    layout.write(c + "skin.css", "/*4 :/img/a.png*/");
    layout.write(c + "skin_public.css", "/*1*/");
    layout.write(c + "skin__unknown_version.css", "/*6*/");
    layout.write(c + "skin_publicwin.css", "/*2*/");
    layout.write(c + "skin_win.css", "/*5*/");
    layout.write(c + "skin_projectwin.css", "/*8*/");
    layout.write(c + "skin_public_unknown_version.css", "/*3*/");
    layout.write(c + "skin_project_unknown_version.css", "/*9*/");
    layout.write(c + "skin_w7.css", "/*not for this system*/");
    layout.write(c + "Buttons/skin.css", "/*Buttons :/b.png*/");
    layout.write(c + "Framework/skin.css", "/*Framework*/");
    layout.write(c + "Framework/Inner/skin_public.css", "/*Framework/Inner*/");
    layout.write(c + "Aardvark/skin.css", "/*Aardvark*/");

    FwResourceMgr* resources = FwResourceMgr::instance();
    QSignalSpy changed(resources, &FwResourceMgr::skinChanged);
    resources->setCurrentSkin(QStringLiteral("classic"));

    const QString folder = layout.path(QStringLiteral("skin/classic"));
    const QString expected = "/*1*//*2*//*3*//*4 " + folder +
                             "/img/a.png*//*5*//*6*//*7*//*8*/"
                             "/*9*//*Framework*//*Framework/Inner*//*Aardvark*//*Buttons " +
                             folder + "/Buttons/b.png*/";
    EXPECT_EQ(qApp->styleSheet(), expected);
    EXPECT_EQ(resources->currentSkin(), QStringLiteral("classic"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("classic"));
}

TEST_F(SkinLayout, ScalesPlaceholdersByTheScreenFactor) {
    layout.write(QStringLiteral("skin/classic/skin.css"), "QPushButton { width: {{24}}px; }");
    FwResourceMgr::setZoomDPIForTest(144.0 / 96.0);
    FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("classic"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QPushButton { width: 36px; }"));
    EXPECT_DOUBLE_EQ(FwResourceMgr::getZoomDPI(), 1.5);
}

TEST_F(SkinLayout, ResourceFileSkinReachesItsFilesUnderItsOwnRoot) {
    ASSERT_TRUE(mp::test::buildResourceFile(
        layout.path(QStringLiteral("skin/blue.rcc")),
        {{QStringLiteral("skin.css"), "QWidget { background: url(:/images/x.png); }"},
         {QStringLiteral("images/x.png"), "png"},
         {QStringLiteral("Framework/about.png"), "png"}}));
    layout.write(QStringLiteral("skin/classic/skin.css"), "/*classic*/");

    FwResourceMgr* resources = FwResourceMgr::instance();
    resources->setCurrentSkin(QStringLiteral("blue"));
    EXPECT_EQ(qApp->styleSheet(),
              QStringLiteral("QWidget { background: url(:/skin/blue/images/x.png); }"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/skin/blue/images/x.png")));
    EXPECT_EQ(resources->aboutImagePath(), QStringLiteral(":/skin/blue/Framework/about.png"));

    // A folder skin next: the old resource file is unregistered first.
    resources->setCurrentSkin(QStringLiteral("classic"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*classic*/"));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/skin/blue/images/x.png")));

    resources->setCurrentSkin(QStringLiteral("blue"));
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/skin/blue/images/x.png")));
}

TEST_F(SkinLayout, NestedResourceFilesAreRegisteredAndReadAfterTheLevelsOwnSheets) {
    const QString nested = layout.root() + QStringLiteral("/nested/Buttons.rcc");
    ASSERT_TRUE(mp::test::buildResourceFile(
        nested, {{QStringLiteral("Buttons/skin.css"), "/*nested :/b.png*/"}}));
    ASSERT_TRUE(
        mp::test::buildResourceFile(layout.path(QStringLiteral("skin/blue.rcc")),
                                    {{QStringLiteral("skin.css"), "/*top*/"},
                                     {QStringLiteral("Buttons.rcc"), mp::test::readAll(nested)},
                                     {QStringLiteral("Framework/skin.css"), "/*fw*/"}}));

    FwResourceMgr* resources = FwResourceMgr::instance();
    resources->setCurrentSkin(QStringLiteral("blue"));
    EXPECT_EQ(qApp->styleSheet(),
              QStringLiteral("/*top*//*nested :/skin/blue/Buttons/b.png*//*fw*/"));

    layout.mkdir(QStringLiteral("skin/plain"));
    FwResourceMgr::release();
    resources = FwResourceMgr::instance();
    resources->setCurrentSkin(QStringLiteral("plain"));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/skin/blue/Buttons/skin.css")));
}

TEST_F(SkinLayout, SkinsThatLeadBackIntoTheirOwnFoldersAreComposedOnceWithoutEndlessRecursion) {
    // A folder skin with a link back to its own top folder.
    layout.write(QStringLiteral("skin/classic/skin.css"), "/*classic*/");
    layout.write(QStringLiteral("skin/classic/Parts/skin.css"), "/*parts*/");
    ASSERT_TRUE(QFile::link(layout.path(QStringLiteral("skin/classic")),
                            layout.path(QStringLiteral("skin/classic/Parts/back"))));
    // A resource-file skin whose nested resource file is named after the folder holding it.
    const QString inner = layout.root() + QStringLiteral("/inner/Buttons.rcc");
    ASSERT_TRUE(mp::test::buildResourceFile(
        inner, {{QStringLiteral("Buttons/skin_project.css"), "/*inner*/"}}));
    ASSERT_TRUE(mp::test::buildResourceFile(
        layout.path(QStringLiteral("skin/blue.rcc")),
        {{QStringLiteral("skin.css"), "/*top*/"},
         {QStringLiteral("Buttons/skin.css"), "/*buttons*/"},
         {QStringLiteral("Buttons/Buttons.rcc"), mp::test::readAll(inner)}}));

    FwResourceMgr* resources = FwResourceMgr::instance();
    QSignalSpy changed(resources, &FwResourceMgr::skinChanged);
    resources->setCurrentSkin(QStringLiteral("classic"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*classic*//*parts*/"));
    resources->setCurrentSkin(QStringLiteral("blue"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*top*//*buttons*/"));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SkinLayout, ASkinWithoutSheetsClearsTheStyleSheetAndIsStillAnnounced) {
    layout.write(QStringLiteral("skin/classic/skin.css"), "/*classic*/");
    layout.mkdir(QStringLiteral("skin/bare"));
    FwResourceMgr* resources = FwResourceMgr::instance();
    resources->setCurrentSkin(QStringLiteral("classic"));
    QSignalSpy changed(resources, &FwResourceMgr::skinChanged);
    resources->setCurrentSkin(QStringLiteral("bare"));
    EXPECT_EQ(qApp->styleSheet(), QString());
    EXPECT_EQ(changed.count(), 1);
}

// Here the broken skin is also the default one (the first installed), so nothing replaces it.
TEST_F(SkinLayout, ABrokenResourceFileSkinThatIsTheDefaultAppliesNothing) {
    layout.write(QStringLiteral("skin/broken.rcc"), "not a resource file");
    layout.write(QStringLiteral("skin/classic/skin.css"), "/*classic*/");
    FwResourceMgr* resources = FwResourceMgr::instance();
    resources->setCurrentSkin(QStringLiteral("classic"));
    QSignalSpy changed(resources, &FwResourceMgr::skinChanged);
    resources->setCurrentSkin(QStringLiteral("broken"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*classic*/"));
    EXPECT_EQ(changed.count(), 0);
    resources->setCurrentSkin(QStringLiteral("classic"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*classic*/"));
}

TEST_F(SkinLayout, UnknownOrVanishedSkinsApplyNothing) {
    layout.write(QStringLiteral("skin/classic/skin.css"), "/*classic*/");
    layout.mkdir(QStringLiteral("skin/gone"));
    FwResourceMgr* resources = FwResourceMgr::instance();
    resources->setCurrentSkin(QStringLiteral("classic"));
    QDir(layout.path(QStringLiteral("skin/gone"))).removeRecursively();
    QSignalSpy changed(resources, &FwResourceMgr::skinChanged);

    resources->setCurrentSkin(QStringLiteral("Classic"));
    EXPECT_EQ(resources->currentSkin(), QStringLiteral("classic"));
    resources->setCurrentSkin(QStringLiteral("gone"));
    EXPECT_EQ(resources->currentSkin(), QStringLiteral("gone"));
    EXPECT_EQ(qApp->styleSheet(), QStringLiteral("/*classic*/"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SkinLayout, AProductThatFiltersKeepsOnlyItsAllowedSkins) {
    for (const char* skin : {"blue", "Blue", "red"})
        layout.mkdir(QStringLiteral("skin/") + skin);
    FwProductInfo* product = FwProductInfo::instance();
    product->parseProductInfoContent(QStringLiteral(
        "<Product_Info><Company><AllowedSkins>blue</AllowedSkins></Company></Product_Info>"));
    product->parseProductExtendInfoContent(
        QStringLiteral("<Extend><Param name=\"isFilterProductResources\" value=\"1\"/></Extend>"));
    FwResourceMgr* resources = FwResourceMgr::instance();
    resources->filterUnallowedSkins();
    EXPECT_EQ(resources->installSkins(), QStringList{QStringLiteral("blue")});
    EXPECT_EQ(resources->preferedSkin(), QStringLiteral("blue"));
}

} // namespace
