// The splash window: its layout file read, scaled and centred, its labels' texts and
// alignments, the background animation and the hand-over to the main window.
#include "FwChromeFixtures.h"
#include "FwSplashScreen.h"
#include "FwSplashScreenLayout.h"
#include "FwTestKit.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QScreen>

namespace {

// The layout as a host ships it, with the layout element under the document element.
const char kLayoutFile[] = R"(<?xml version="1.0" encoding="utf-8"?>
<SplashScreen>
  <Layout>
    <Width>513</Width>
    <Height>288</Height>
    <Message x="20" y="250" width="250" height="16" color="#ffffff" halign="right" valign="top"/>
    <Version x="350" y="220" width="131" height="20" color="#00ff00" halign="center" valign="bottom"/>
    <CopyRight x="15" y="269" width="500" height="20" halign="Left" valign="Top"/>
  </Layout>
</SplashScreen>
)";

// Lifts the two word parsers to public access. They are called on the class itself, so the table
// test needs no splash window.
class SplashAlignment : public FwSplashScreen {
public:
    using FwSplashScreen::parseHAlign;
    using FwSplashScreen::parseVAlign;
};

// The expected number is the horizontal flag or'ed with the vertical one: "center" gives 0x04 and
// "bottom" 0x40, together 0x44. Any unknown word, including an empty or capitalised one, falls
// back to left (0x01) and vertical centre (0x80), which is 0x81.
TEST(SplashAlignmentWords, AreCaseSensitiveAndFallBackToLeftAndVerticalCentre) {
    const struct {
        const char* halign;
        const char* valign;
        int flags;
    } rows[] = {{"center", "bottom", 0x44}, {"left", "top", 0x21},    {"right", "center", 0x82},
                {"Left", "Top", 0x81},      {"", "", 0x81},           {"centre", "middle", 0x81},
                {"center", "center", 0x84}, {"right", "bottom", 0x42}};
    for (const auto& row : rows) {
        const int flags = int(SplashAlignment::parseHAlign(QLatin1String(row.halign)) |
                              SplashAlignment::parseVAlign(QLatin1String(row.valign)));
        EXPECT_EQ(flags, row.flags) << row.halign << " " << row.valign;
    }
}

TEST(SplashLayoutFile, ReadsSizesPlacesAlignmentsAndColours) {
    FwSplashLayout::Layout layout;
    ASSERT_TRUE(FwSplashLayout::parse(kLayoutFile, &layout));
    EXPECT_EQ(layout.width, 513);
    EXPECT_EQ(layout.height, 288);
    EXPECT_EQ(layout.message.rect, QRect(20, 250, 250, 16));
    EXPECT_EQ(layout.message.color, QStringLiteral("#ffffff"));
    EXPECT_EQ(layout.version.halign, QStringLiteral("center"));
    EXPECT_EQ(layout.copyRight.rect, QRect(15, 269, 500, 20));
    EXPECT_EQ(layout.copyRight.color, QString());
}

// The layout element is the first node under the document element, whatever its name. In the first
// row that is <Width> itself, and in the second a comment; neither has child elements, so
// everything reads zero. Unreadable numbers become 0, while negative ones are kept here and left
// to later steps.
TEST(SplashLayoutFile, MissingPartsAndUnreadableNumbersReadZero) {
    const struct {
        const char* name;
        const char* xml;
        int width;
        QRect version;
    } rows[] = {
        {"elements directly under the document element",
         "<S><Width>513</Width><Height>288</Height><Version x=\"1\"/></S>", 0, QRect()},
        {"a comment before the layout element",
         "<S><!-- made by hand --><L><Width>513</Width></L></S>", 0, QRect()},
        {"no numbers", "<S><L><Width>wide</Width><Version x=\"a\" y=\"\" width=\"-5\"/></L></S>", 0,
         QRect(0, 0, -5, 0)},
        {"negative kept", "<S><L><Width>-20</Width><Version x=\"-3\" y=\"4\"/></L></S>", -20,
         QRect(-3, 4, 0, 0)},
        {"names are case-sensitive", "<S><L><width>513</width><version x=\"9\"/></L></S>", 0,
         QRect()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FwSplashLayout::Layout layout;
        // Parsing succeeds for every row: missing or odd values are not an error, only text
        // refused as XML is. A new layout per row keeps values from leaking between rows.
        ASSERT_TRUE(FwSplashLayout::parse(row.xml, &layout));
        EXPECT_EQ(layout.width, row.width);
        EXPECT_EQ(layout.height, 0);
        EXPECT_EQ(layout.version.rect, row.version);
    }
}

// Three refusals: a tag that is never closed, an empty text and a document type that declares an
// entity.
TEST(SplashLayoutFile, TextsThatAreNoSafeXmlAreRefused) {
    FwSplashLayout::Layout layout;
    EXPECT_FALSE(FwSplashLayout::parse("<S><L><Width>5</Width></S>", &layout));
    EXPECT_FALSE(FwSplashLayout::parse("", &layout));
    EXPECT_FALSE(FwSplashLayout::parse(
        "<!DOCTYPE S [<!ENTITY a \"aaaaaaaa\">]><S><L><Width>&a;</Width></L></S>", &layout));
}

// The centre is the screen's integer centre, and half the scaled size is subtracted before
// truncating. On 1920 x 1080 the centre is 959, 539; a width of 513 gives 959 - 256.5 = 702.5, so
// x is 702. At 1.5 the width 769.5 becomes 769 and x is 959 - 384.75 = 574.25, so 574. Rounding
// the size first could shift the window by a pixel.
TEST(SplashPlacement, CentresOnTheScreenAndTruncatesEveryProduct) {
    const struct {
        const char* name;
        QRect screen;
        double zoom;
        int width, height;
        QRect window;
    } rows[] = {
        {"full HD at 96 DPI", {0, 0, 1920, 1080}, 1.0, 513, 288, {702, 395, 513, 288}},
        {"144 DPI", {0, 0, 1920, 1080}, 1.5, 513, 288, {574, 323, 769, 432}},
        {"second screen", {1920, 0, 1280, 1024}, 1.0, 100, 50, {2509, 486, 100, 50}},
        {"zero sizes", {0, 0, 800, 600}, 1.0, 0, 0, {399, 299, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FwSplashLayout::windowRect(row.screen, row.zoom, row.width, row.height),
                  row.window);
    }
    // Each number is scaled and cut toward zero separately: 15 * 1.5 = 22.5 gives 22, and -3 * 1.5
    // = -4.5 gives -4, not -5.
    EXPECT_EQ(FwSplashLayout::scaledRect(QRect(15, 269, 500, 20), 1.5), QRect(22, 403, 750, 30));
    EXPECT_EQ(FwSplashLayout::scaledRect(QRect(-3, 7, 1, 1), 1.5), QRect(-4, 10, 1, 1));
}

// The size is limited first and the position is then moved as little as needed. A window of 513 at
// x = 1000 would end at 1513, beyond 1280, so it moves back to 1280 - 513 = 767. Negative or huge
// input ends inside the area too.
TEST(SplashPlacement, SizesBeyondTheScreensFreeAreaAreClampedIntoIt) {
    const QRect free(0, 24, 1280, 1000); // a panel along the top
    const struct {
        const char* name;
        QRect window;
        QRect fitted;
    } rows[] = {
        {"inside stays where it is", {383, 368, 513, 288}, {383, 368, 513, 288}},
        {"huge is the free area", {-49361, -49489, 100000, 100000}, {0, 24, 1280, 1000}},
        {"too wide only", {-100, 400, 1500, 200}, {0, 400, 1280, 200}},
        {"over the panel moves below it", {383, 10, 513, 288}, {383, 24, 513, 288}},
        {"past the right edge moves back", {1000, 400, 513, 288}, {767, 400, 513, 288}},
        {"saturated sizes", {-1000, -1000, 2147483647, 2147483647}, {0, 24, 1280, 1000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FwSplashLayout::fitInto(row.window, free), row.fitted);
    }
    // Products beyond int saturate instead of wrapping into a negative size.
    const QRect huge = FwSplashLayout::windowRect({0, 0, 1280, 1024}, 1.5, 2147483647, 100);
    // 2147483647 * 1.5 does not fit an int, so the width stays at the largest int. That keeps it
    // positive for the later clamping into the free area.
    EXPECT_EQ(huge.width(), 2147483647);
}

// The zoom is fixed at 1.0 for tests that do not choose their own. A ZoomFactor made inside a test
// body is destroyed before this one, so the two nest properly.
class Splash : public ::testing::Test {
protected:
    void SetUp() override { mp::test::qtApp(); }
    void TearDown() override { mp::test::TimeLimit::closeStrayModals(); }

    mp::test::FwLayout layout;
    mp::test::ZoomFactor zoom{1.0};
    mp::test::TimeLimit limit{30000};
};

// Covers the built-in form, whose rules differ from those for a layout file: the window size is
// rounded, 513 * 1.5 = 769.5 to 770, and the labels keep their unscaled places. The same size read
// from a file is truncated to 769.
TEST_F(Splash, WithoutALayoutFileKeepsTheFormScaledAndRoundedAndTheLabelsUnscaled) {
    mp::test::ZoomFactor zoomed(1.5);
    FwSplashScreen splash;
    EXPECT_EQ(int(splash.windowFlags()), 0x4080F);
    EXPECT_EQ(splash.size(), QSize(770, 432)); // 769.5 rounded
    EXPECT_EQ(splash.messageLabel()->geometry(), QRect(20, 250, 250, 16));
    EXPECT_EQ(splash.copyRightLabel()->geometry(), QRect(15, 269, 500, 20));
    EXPECT_EQ(splash.versionLabel()->geometry(), QRect(350, 220, 131, 20));
    EXPECT_EQ(splash.versionLabel()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(splash.messageLabel()->text(), QStringLiteral("Load..."));
    EXPECT_EQ(splash.MessageColor(), QString());
}

TEST_F(Splash, ALayoutFileBesideTheProgramPlacesWindowAndLabelsScaled) {
    // Written before the splash is constructed, since the constructor is where the layout is read.
    layout.write(QStringLiteral("splashscreen.xml"), kLayoutFile);
    mp::test::ZoomFactor zoomed(1.5);
    FwSplashScreen splash;
    const QRect screen = splash.screen()->geometry();
    // This equality needs a screen whose free area holds the centred 769 x 432 window; otherwise
    // the window would be moved into that area.
    EXPECT_EQ(splash.geometry(), FwSplashLayout::windowRect(screen, 1.5, 513, 288));
    EXPECT_EQ(splash.width(), 769);
    EXPECT_EQ(splash.copyRightLabel()->geometry(), QRect(22, 403, 750, 30));
    // 350, 220, 131 and 20 times 1.5 are 525, 330, 196.5 and 30, with the width cut to 196.
    EXPECT_EQ(splash.versionLabel()->geometry(), QRect(525, 330, 196, 30));
    EXPECT_EQ(int(splash.versionLabel()->alignment()), 0x44);
    EXPECT_EQ(int(splash.messageLabel()->alignment()), 0x22);
    EXPECT_EQ(int(splash.copyRightLabel()->alignment()), 0x81); // capitalised words
    EXPECT_EQ(splash.MessageColor(), QStringLiteral("#ffffff"));
    EXPECT_EQ(splash.VersionColor(), QStringLiteral("#00ff00"));
    EXPECT_EQ(splash.CopyRightColor(), QString());
}

// A layout file of a hundred bytes asked for a 32767 x 32767 window: gigabytes of
// window buffer.
TEST_F(Splash, AHugeLayoutSizeIsClampedToTheScreensFreeArea) {
    const struct {
        const char* name;
        const char* size;
        double zoom;
    } rows[] = {
        {"100000 at 96 DPI", "100000", 1.0},
        {"largest int at 144 DPI", "2147483647", 1.5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Rewritten for each row before its splash exists. The oversized number is also used for a
        // label's x and width, so the scaling of labels has to cope with it too.
        layout.write(QStringLiteral("splashscreen.xml"),
                     QByteArray("<S><L><Width>") + row.size + "</Width><Height>" + row.size +
                         "</Height><Message x=\"" + row.size + "\" width=\"" + row.size +
                         "\"/></L></S>");
        mp::test::ZoomFactor zoomed(row.zoom);
        FwSplashScreen splash;
        const QRect available = splash.screen()->availableGeometry();
        EXPECT_EQ(splash.geometry(), available);
        splash.show();
        // Checked again after show, because the window system may only apply a size once the
        // window appears.
        EXPECT_EQ(splash.geometry(), available);
    }
}

// The file already contains a readable width of 9 before it breaks off. The size must still be 513
// x 288, so nothing from a refused file may be applied.
TEST_F(Splash, AMalformedLayoutFileLeavesTheBuiltInLayout) {
    layout.write(QStringLiteral("splashscreen.xml"), "<S><L><Width>9</Width>");
    FwSplashScreen splash;
    EXPECT_EQ(splash.size(), QSize(513, 288));
    EXPECT_EQ(splash.messageLabel()->geometry(), QRect(20, 250, 250, 16));
}

// The label texts set by the host are not remembered across a language change: the refill puts the
// translated initial texts back. A host that switches language while the splash is up has to set
// its own texts again.
TEST_F(Splash, TheHostsTextsAreShownAsTextAndALanguageChangeRestoresTheInitialOnes) {
    FwSplashScreen splash;
    splash.showMessage(QStringLiteral("<b>Loading skins</b>"));
    splash.showVersion(QStringLiteral("2.0"));
    splash.showCopyRigth(QStringLiteral("(c) Test Company"));
    EXPECT_EQ(splash.messageLabel()->text(), QStringLiteral("<b>Loading skins</b>"));
    // Plain text format is what keeps <b> visible as characters instead of making the message
    // bold.
    EXPECT_EQ(splash.messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(splash.versionLabel()->text(), QStringLiteral("2.0"));
    EXPECT_EQ(splash.copyRightLabel()->text(), QStringLiteral("(c) Test Company"));

    mp::test::MarkingTranslator marking;
    QCoreApplication::processEvents();
    const auto mark = [](const char* text) {
        return mp::test::MarkingTranslator::mark("FwSplashScreen", QLatin1String(text));
    };
    EXPECT_EQ(splash.messageLabel()->text(), mark("Load..."));
    EXPECT_EQ(splash.versionLabel()->text(), mark("Version"));
    EXPECT_EQ(splash.copyRightLabel()->text(), mark("Copyright"));
}

TEST_F(Splash, TheBackgroundPlaysBelowTheLabelsOverTheWholeWindow) {
    // The picture is much smaller than the window, so a movie size equal to the splash size can
    // only come from scaling.
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    const QString file = layout.path(QStringLiteral("splashscreen.png"));
    QDir().mkpath(layout.appDir());
    ASSERT_TRUE(picture.save(file));
    FwSplashScreen splash;
    splash.setBackgroundImage(file);
    QMovie* movie = splash.backgroundMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->isValid());
    EXPECT_EQ(movie->scaledSize(), splash.size());
    // The first child is the lowest in Qt's stacking order. The background label is created after
    // the text labels, so it has to be lowered, or it would cover them.
    auto* background = qobject_cast<QLabel*>(splash.children().first());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->movie(), movie);
    EXPECT_EQ(background->geometry(), splash.rect());

    splash.setBackgroundImage(file); // again: the first one goes
    // No event loop runs between the two calls, so an old movie left to deferred deletion would
    // still be counted here. The movie pointer taken above must not be used any more.
    EXPECT_EQ(splash.findChildren<QMovie*>().size(), 1);
}

// Passes an inner widget rather than the window, as finish has to work when it is given a child of
// the main window. The splash is declared last, so it is destroyed before the window.
TEST_F(Splash, FinishRaisesTheMainWindowAndCloses) {
    QWidget window;
    QWidget* inner = new QWidget(&window);
    window.show();
    FwSplashScreen splash;
    splash.show();
    splash.finish(inner);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_TRUE(window.isVisible());
}

} // namespace
