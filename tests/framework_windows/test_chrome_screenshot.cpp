// Skinned windows of each kind drawn by a real X server: the skin's colours land where
// the frame, the caption and its buttons are, and the mask cuts the corners. Each
// picture is saved in the build folder.
#include "FwChromeFixtures.h"
#include "FwDialogEx.h"
#include "FwTestKit.h"
#include "FwWidgetFrame.h"
#include "FwWinTitleBar.h"
#include "FwWindowKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>

namespace {

const QColor kBackground(0x20, 0x50, 0xa0);
const QColor kCaption(0xa0, 0x20, 0x20);
const QColor kClose(0x20, 0xa0, 0x20);
const QColor kSingleClose(0x20, 0xc0, 0x20);
const QColor kFirstButton(0xc0, 0xc0, 0x00);
const QColor kContent(0xf0, 0xf0, 0xf0);

const char kSkin[] = R"css(
#fwBackgroundFrame { background-color: #2050a0; border: none; }
FwWinTitleBar { background-color: #a02020; min-height: 26px; max-height: 26px; border: none; }
FwWinTitleBar QToolButton { min-width: 22px; min-height: 22px; border: none;
                            background-color: #606060; }
FwWinTitleBar QToolButton#btnClose { background-color: #20a020; }
FwWinTitleBar QToolButton#btnClose[singleButton="1"] { background-color: #20c020; }
FwWinTitleBar QToolButton[ButtonSkinFlag="2"] { background-color: #c0c000; }
#frmContent, QDialog#hostContent { background-color: #f0f0f0; border: none; }
FwWidgetFrame { qproperty-maskImage: ":/mask.png"; qproperty-maskMargin: "6,6,6,6"; }
)css";

class ChromeScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        mp::test::qtApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        FwResourceMgr::setZoomDPIForTest(1.0);
        // Corners of 6 by 6 cut away, the rest opaque.
        const QImage mask = mp::test::cornerCutMask(24, 6);
        QDir().mkpath(layout.path(QStringLiteral("skin/shot")));
        mask.save(layout.path(QStringLiteral("skin/shot/mask.png")));
        layout.write(QStringLiteral("skin/shot/skin.css"), kSkin);
        FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("shot"));
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
    }
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // Shows the window at a fixed place and grabs what the X server shows there once the
    // reference point has the expected colour.
    QImage shoot(QWidget* window, const std::function<QPoint()>& probe, const QColor& expected,
                 const QString& name) {
        window->setGeometry(80, 60, 320, 160);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QImage shot;
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
            const QRect g = window->geometry();
            shot = window->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
            if (!shot.isNull() && shot.pixelColor(probe()) == expected)
                break;
        }
        QDir().mkpath(QStringLiteral(MP_SCREENSHOT_DIR));
        shot.save(QStringLiteral(MP_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
        return shot;
    }

    static QPoint centreIn(QWidget* window, QWidget* child) {
        return child->mapTo(window, child->rect().center());
    }

    static void expectCutCorners(const QImage& shot, const QColor& inside) {
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
              QPoint(shot.width() - 1, shot.height() - 1)}) {
            const QColor c = shot.pixelColor(corner);
            EXPECT_NE(c, inside) << corner.x() << "," << corner.y();
            EXPECT_NE(c, kBackground) << corner.x() << "," << corner.y();
        }
    }

    mp::test::FwLayout layout;
    mp::test::TimeLimit limit{60000};
};

TEST_F(ChromeScreenshot, SkinnedDialogShowsItsCaptionOnlyCloseButtonAndCutCorners) {
    mp::test::ChromeDialog dialog;
    FwWinTitleBar* bar = dialog.widgetFrame()->winTitleBar();
    auto* close = bar->findChild<QToolButton*>(QStringLiteral("btnClose"));
    dialog.setGeometry(80, 60, 320, 160);
    const auto content = [&] { return centreIn(&dialog, dialog.content); };
    const QImage shot = shoot(&dialog, content, kContent, QStringLiteral("chrome_dialog"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(content()), kContent);
    EXPECT_EQ(shot.pixelColor(centreIn(&dialog, close)), kSingleClose);
    EXPECT_EQ(shot.pixelColor(QPoint(dialog.width() / 2, 3)), kCaption);
    expectCutCorners(shot, kCaption);
}

TEST_F(ChromeScreenshot, SkinnedWindowMarksItsFirstAndLastButtons) {
    mp::test::ChromeWidget window(Qt::WindowFlags(0x0800E801));
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    auto* minimize = bar->findChild<QToolButton*>(QStringLiteral("btnMinimize"));
    auto* close = bar->findChild<QToolButton*>(QStringLiteral("btnClose"));
    window.setGeometry(80, 60, 320, 160);
    const auto content = [&] { return centreIn(&window, window.content); };
    const QImage shot = shoot(&window, content, kContent, QStringLiteral("chrome_window"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(centreIn(&window, minimize)), kFirstButton);
    EXPECT_EQ(shot.pixelColor(centreIn(&window, close)), kClose);
    EXPECT_EQ(shot.pixelColor(QPoint(window.width() / 2, 3)), kCaption);
    expectCutCorners(shot, kCaption);
}

TEST_F(ChromeScreenshot, WrapperDialogFramesItsHostContent) {
    auto* content = new QDialog();
    content->setObjectName(QStringLiteral("hostContent"));
    content->setWindowTitle(QStringLiteral("Host"));
    auto* text = new QLabel(QStringLiteral("host content"), content);
    text->move(10, 10);
    FwDialogEx wrapper;
    ASSERT_TRUE(wrapper.setContentWindow(content, true));
    wrapper.setGeometry(80, 60, 320, 160);
    QWidget* caption = wrapper.widgetFrame()->titleBar();
    // The content's lower right quarter holds no text.
    const auto probe = [&] {
        return content->mapTo(&wrapper,
                              QPoint(content->width() * 3 / 4, content->height() * 3 / 4));
    };
    const QImage shot = shoot(&wrapper, probe, kContent, QStringLiteral("chrome_wrapper"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(probe()), kContent);
    EXPECT_EQ(shot.pixelColor(QPoint(wrapper.width() / 2, caption->height() / 4)), kCaption);
    expectCutCorners(shot, kCaption);
}

} // namespace
