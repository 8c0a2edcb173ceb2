// The about dialog, the splash screen and the colour and font choosers drawn by a real
// X server under a skin of known colours; each picture is saved in the build folder and
// checked at a few points.
#include "FwAboutDlg.h"
#include "FwChromeFixtures.h"
#include "FwColorDialog.h"
#include "FwColorDialogParts.h"
#include "FwFontDialog.h"
#include "FwProductInfo.h"
#include "FwSplashScreen.h"
#include "FwTestKit.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace {

const QColor kCaption(0xa0, 0x20, 0x20);
const QColor kButtonRow(0xd0, 0xd0, 0xd0);
const QColor kAboutImage(0x20, 0xa0, 0x40);
const QColor kSplashImage(0x40, 0xc0, 0xc0);

const char kSkin[] = R"css(
#fwBackgroundFrame { background-color: #2050a0; border: none; }
FwWinTitleBar { background-color: #a02020; min-height: 26px; max-height: 26px; border: none; }
#frmFontDialogContent, FwAboutDlg #frmContent { background-color: #f0f0f0; border: none; }
#frmButtonBoxBackGround { background-color: #d0d0d0; border: none; }
FwAboutDlg { qproperty-linkFontColor: #ff0000; qproperty-horzProductVersion: false; }
)css";

const char kProduct[] =
    "<Product_Info><Company><FullName>Test Company</FullName>"
    "<FoundYear>2008</FoundYear><ToYear>2014</ToYear></Company>"
    "<Product><Name>Video Studio</Name><GUID>{1234-AB}</GUID><Version>2.0</Version>"
    "<Language lang=\"en\"><HomePage>http://example.com/home</HomePage>"
    "<SupportUrl>https://example.com/support</SupportUrl></Language>"
    "</Product></Product_Info>";

class WindowScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        mp::test::qtApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        FwResourceMgr::setZoomDPIForTest(1.0);
        layout.write(QStringLiteral("skin/shot/skin.css"), kSkin);
        FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("shot"));
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
        FwProductInfo::instance()->parseProductInfoContent(QString::fromUtf8(kProduct));
        FwProductInfo::instance()->parseProductExtendInfoContent(QStringLiteral("<Extend/>"));
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    QString solidPicture(const QString& rel, const QSize& size, const QColor& colour) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString file = layout.path(rel);
        QDir().mkpath(QFileInfo(file).absolutePath());
        picture.save(file);
        return file;
    }

    // What the X server shows of the window once the probe point has the colour asked.
    // The probe is asked once the window is laid out and shown.
    static QImage grab(QWidget* window, const std::function<QPoint()>& probe,
                       const QColor& expected, const QString& name) {
        window->move(40, 30);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QImage shot;
        for (const QDeadlineTimer deadline(10000); !deadline.hasExpired();) {
            QEventLoop settle;
            QTimer::singleShot(20, &settle, &QEventLoop::quit);
            settle.exec();
            const QRect g = window->frameGeometry();
            shot = window->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
            if (!shot.isNull() && shot.pixelColor(probe()) == expected)
                break;
        }
        QDir().mkpath(QStringLiteral(MP_SCREENSHOT_DIR));
        shot.save(QStringLiteral(MP_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        return shot;
    }

    static QPoint at(QWidget* window, QWidget* child, const QPoint& inChild) {
        return child->mapTo(window, inChild);
    }
    static QPoint centre(QWidget* window, QWidget* child) {
        return at(window, child, child->rect().center());
    }
    // Whether some pixel of the area is near the colour (text is drawn smoothed).
    static bool holdsColour(const QImage& shot, const QRect& area,
                            const std::function<bool(const QColor&)>& near) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (shot.valid(x, y) && near(shot.pixelColor(x, y)))
                    return true;
        return false;
    }

    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{60000};
};

TEST_F(WindowScreenshot, ColourDialogShowsGridsFieldAndSwatchUnderTheSkin) {
    FwColorDialog::resetTablesForTest();
    FwColorDialog dialog(QColor(255, 0, 0));
    dialog.adjustSize();
    FwColorShowLabel* swatch = dialog.panel()->swatch();
    const QImage shot = grab(
        &dialog, [&] { return centre(&dialog, swatch); }, QColor(255, 0, 0),
        QStringLiteral("color_dialog"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(centre(&dialog, swatch)), QColor(255, 0, 0));
    FwColorWell* standard = dialog.standardGrid();
    EXPECT_EQ(shot.pixelColor(at(&dialog, standard, standard->cellGeometry(1, 0).center())),
              QColor(0, 0, 127));
    EXPECT_EQ(shot.pixelColor(at(&dialog, standard, standard->cellGeometry(5, 7).center())),
              QColor(255, 255, 255));
    // The field's lower left corner: saturation 0 at value 200.
    FwColorPicker* picker = dialog.picker();
    const QPoint lowerLeft = picker->contentsRect().bottomLeft();
    EXPECT_EQ(shot.pixelColor(at(&dialog, picker, lowerLeft)), QColor(200, 200, 200));
    EXPECT_EQ(shot.pixelColor(QPoint(dialog.width() / 2, 3)), kCaption);
}

TEST_F(WindowScreenshot, FontDialogDrawsItsSampleInTheSkinFrames) {
    FwFontDialog dialog(QFont(QStringLiteral("DejaVu Sans"), 20));
    QLineEdit* sample = dialog.sampleEdit();
    auto* buttonRow = dialog.findChild<QWidget*>(QStringLiteral("frmButtonBoxBackGround"));
    ASSERT_NE(buttonRow, nullptr);
    const auto rowLeft = [&] { return at(&dialog, buttonRow, QPoint(3, buttonRow->height() / 2)); };
    const QImage shot = grab(&dialog, rowLeft, kButtonRow, QStringLiteral("font_dialog"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(500, 400));
    EXPECT_EQ(shot.pixelColor(rowLeft()), kButtonRow);
    EXPECT_EQ(shot.pixelColor(QPoint(dialog.width() / 2, 3)), kCaption);
    const QRect sampleArea(sample->mapTo(&dialog, QPoint(0, 0)), sample->size());
    EXPECT_TRUE(holdsColour(shot, sampleArea, [](const QColor& c) { return c.value() < 80; }))
        << "no text in the sample";
}

TEST_F(WindowScreenshot, AboutDialogShowsTheImageTheStackedVersionAndRedLinks) {
    solidPicture(QStringLiteral("product/about.png"), QSize(476, 138), kAboutImage);
    FwResourceMgr::release();
    FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("shot"));
    FwAboutDlg dialog(nullptr, nullptr);
    dialog.ensurePolished();
    dialog.adjustSize();
    auto* image = dialog.findChild<QLabel*>(QStringLiteral("lblAboutImage"));
    const QImage shot = grab(
        &dialog, [&] { return centre(&dialog, image); }, kAboutImage,
        QStringLiteral("about_dialog"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(centre(&dialog, image)), kAboutImage);
    EXPECT_EQ(shot.pixelColor(QPoint(dialog.width() / 2, 3)), kCaption);
    // The skin asked for the stacked layout and red links.
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("frmVertProductVersion"))->isHidden());
    auto* home = dialog.findChild<QLabel*>(QStringLiteral("labelHomePage"));
    const QRect homeArea(home->mapTo(&dialog, QPoint(0, 0)), home->size());
    EXPECT_TRUE(holdsColour(shot, homeArea, [](const QColor& c) {
        return c.red() > 180 && c.green() < 110 && c.blue() < 110;
    })) << "no red link";
}

TEST_F(WindowScreenshot, SplashScreenShowsItsBackgroundWithTheLabelsOnTop) {
    const QString picture =
        solidPicture(QStringLiteral("splashscreen.png"), {64, 36}, kSplashImage);
    FwSplashScreen splash;
    splash.setBackgroundImage(picture);
    splash.showVersion(QStringLiteral("Version 2.0"));
    const QPoint middle(splash.width() / 2, splash.height() / 3);
    const QImage shot = grab(
        &splash, [&] { return middle; }, kSplashImage, QStringLiteral("splash_screen"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(513, 288));
    EXPECT_EQ(shot.pixelColor(middle), kSplashImage);
    const QRect versionArea = splash.versionLabel()->geometry();
    EXPECT_TRUE(holdsColour(shot, versionArea, [](const QColor& c) { return c.value() < 100; }))
        << "no version text over the background";
}

} // namespace
