// Every window and dialog of the framework under the demo's own skin, drawn by a real X
// server: the title-bar buttons show the skin's glyphs, texts and links are readable,
// the animations play at their own size and the about picture fills its band. Each
// picture is saved in the build folder as demo_<name>.png for a person to look at.
#include "FwAboutDlg.h"
#include "FwChromeFixtures.h"
#include "FwColorDialog.h"
#include "FwFontDialog.h"
#include "FwInputDialog.h"
#include "FwMessageBox.h"
#include "FwProductInfo.h"
#include "FwProgressDialog.h"
#include "FwTestKit.h"
#include "FwUpdateDialog.h"
#include "FwWaitingBar.h"
#include "FwWaitingWidget.h"
#include "FwWidgetFrame.h"
#include "FwWinTitleBar.h"
#include "FwWindowKit.h"
#include "fwFileDownloadDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

const QString kDemo = QStringLiteral(MP_FRAMEWORK_DEMO_DIR);

double luminance(const QColor& c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of the accessibility guidelines: 1 (none) to 21 (black on white).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb mostFrequent(const QImage& shot, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xff000000u];
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The strongest contrast that pixels chosen by the filter make with the area's most
// frequent colour (its background); text is drawn smoothed, its stems reach full colour.
double strongestContrast(const QImage& shot, const QRect& area,
                         const std::function<bool(const QColor&)>& chosen) {
    const QColor background(mostFrequent(shot, area));
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (chosen(c))
                best = std::max(best, contrast(c, background));
        }
    return best;
}

// The last column holding a pixel that stands out from the area's background; -1 when
// none does.
int rightmostInk(const QImage& shot, const QRect& area) {
    const QColor background(mostFrequent(shot, area));
    for (int x = area.right(); x >= area.left(); --x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (contrast(shot.pixelColor(x, y), background) > 1.5)
                return x;
    return -1;
}

QRect labelArea(QWidget* window, QLabel* label) {
    return QRect(label->mapTo(window, QPoint(0, 0)), label->size())
        .intersected(QRect(QPoint(0, 0), window->frameGeometry().size()));
}

class DemoSkin : public ::testing::Test {
protected:
    void SetUp() override {
        mp::test::qtApp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The skin and the product exactly as the demo ships them.
        QDir().mkpath(layout.path(QStringLiteral("skin")));
        ASSERT_TRUE(QFile::copy(kDemo + QStringLiteral("/skin/demo.rcc"),
                                layout.path(QStringLiteral("skin/demo.rcc"))));
        QFile product(kDemo + QStringLiteral("/product/product.xml"));
        ASSERT_TRUE(product.open(QIODevice::ReadOnly));
        FwProductInfo::instance()->parseProductInfoContent(QString::fromUtf8(product.readAll()));
        FwProductInfo::instance()->parseProductExtendInfoContent(QStringLiteral("<Extend/>"));
        FwResourceMgr::instance()->setCurrentSkin(QStringLiteral("demo"));
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
        QApplication::setWindowIcon(QIcon(kDemo + QStringLiteral("/app.png")));
    }
    void TearDown() override {
        qApp->setStyleSheet(QString());
        QApplication::setWindowIcon(QIcon());
        mp::test::TimeLimit::closeStrayModals();
    }

    // What the X server shows of the window once two grabs in a row agree (a window
    // with an animation never does: then what it shows after a while).
    static QImage shoot(QWidget* window, const QString& name) {
        if (!window->isVisible()) {
            window->move(40, 30);
            window->show();
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        QImage shot, previous;
        for (const QDeadlineTimer deadline(1500); !deadline.hasExpired();) {
            QEventLoop settle;
            QTimer::singleShot(50, &settle, &QEventLoop::quit);
            settle.exec();
            const QRect g = window->frameGeometry();
            shot = window->screen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
            if (!shot.isNull() && shot == previous)
                break;
            previous = shot;
        }
        QDir().mkpath(QStringLiteral(MP_SCREENSHOT_DIR));
        shot.save(QStringLiteral(MP_SCREENSHOT_DIR "/demo_") + name + QStringLiteral(".png"));
        return shot.convertToFormat(QImage::Format_RGB32);
    }

    // Every shown label's text (and its links, when it has any) against its background.
    static void expectReadableLabels(QWidget* window, const QImage& shot) {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(window) || label->text().trimmed().isEmpty() ||
                label->width() < 4 || label->height() < 4)
                continue;
            const QRect area = labelArea(window, label).intersected(shot.rect());
            const std::string what =
                label->objectName().toStdString() + ": " + label->text().left(40).toStdString();
            EXPECT_GE(strongestContrast(shot, area, [](const QColor&) { return true; }), 4.5)
                << what;
            if (label->text().contains(QLatin1String("<a "))) {
                EXPECT_GE(strongestContrast(
                              shot, area, [](const QColor& c) { return c.blue() > c.red() + 40; }),
                          4.5)
                    << "links of " << what;
            }
        }
    }

    mp::test::FwLayout layout;
    mp::test::ZoomFactor zoom{1.0};
    mp::test::TimeLimit limit{120000};
};

// The buttons were blank colour blocks: minimise and maximise one grey bar, close a red
// square. Each shows its glyph now, drawn over the button's own background.
TEST_F(DemoSkin, TitleBarButtonsShowTheSkinsGlyphs) {
    mp::test::ChromeWidget window(Qt::WindowFlags(0x0800E801));
    window.setGeometry(40, 30, 360, 200);
    FwWinTitleBar* bar = window.widgetFrame()->winTitleBar();
    const auto check = [&](const QImage& shot, const char* button, const char* glyphFile) {
        SCOPED_TRACE(button);
        auto* b = bar->findChild<QToolButton*>(QLatin1String(button));
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        const QImage glyph = QImage(QStringLiteral(":/skin/demo/") + QLatin1String(glyphFile) +
                                    QStringLiteral(".png"))
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(glyph.isNull());
        const QPoint corner = b->mapTo(&window, QPoint(0, 0));
        const QColor background = shot.pixelColor(corner + QPoint(1, 1));
        const QPoint centred =
            corner + QPoint((b->width() - glyph.width()) / 2, (b->height() - glyph.height()) / 2);
        // The glyph over the background, where the button draws it (a pixel either way
        // for the style's rounding); the largest channel difference of the best place.
        int best = 256;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int worst = 0;
                for (int y = 0; y < glyph.height(); ++y)
                    for (int x = 0; x < glyph.width(); ++x) {
                        const QColor g = glyph.pixelColor(x, y);
                        const double a = g.alphaF();
                        const QColor seen = shot.pixelColor(centred + QPoint(x + dx, y + dy));
                        const int expected[3] = {
                            int(std::lround(g.red() * a + background.red() * (1 - a))),
                            int(std::lround(g.green() * a + background.green() * (1 - a))),
                            int(std::lround(g.blue() * a + background.blue() * (1 - a)))};
                        worst = std::max({worst, std::abs(seen.red() - expected[0]),
                                          std::abs(seen.green() - expected[1]),
                                          std::abs(seen.blue() - expected[2])});
                    }
                best = std::min(best, worst);
            }
        EXPECT_LE(best, 3);
    };
    const QImage normal = shoot(&window, QStringLiteral("title_buttons"));
    ASSERT_FALSE(normal.isNull());
    check(normal, "btnMinimize", "min");
    check(normal, "btnMaximize", "max");
    check(normal, "btnClose", "close");

    window.showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(
        bar->findChild<QToolButton*>(QStringLiteral("btnRestore"))->isVisible(), 10000);
    const QImage maximised = shoot(&window, QStringLiteral("title_buttons_maximised"));
    check(maximised, "btnRestore", "restore");
}

// Text was black on dark blue, links blue on blue, the waiting dialog a white square with
// a stretched animation, the update check without a busy sign, the about band empty.
TEST_F(DemoSkin, EveryDialogIsReadableAndItsPicturesPlayAtTheirOwnSize) {
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows;
    {
        auto box = std::make_unique<FwMessageBox>();
        box->setMsgTitle(QStringLiteral("Framework Demo"));
        box->setLabelInfo(QStringLiteral("The settings were saved."));
        box->setIcon(FwMessageBox::Information);
        box->setButtons(QDialogButtonBox::Ok);
        windows.emplace_back(QStringLiteral("message_box"), std::move(box));
    }
    {
        auto input = std::make_unique<FwInputDialog>();
        input->setWindowTitle(QStringLiteral("Rename"));
        input->setLabelText(QStringLiteral("New name of the profile:"));
        input->setTextValue(QStringLiteral("Evening clips"));
        windows.emplace_back(QStringLiteral("input_dialog"), std::move(input));
    }
    {
        auto progress = std::make_unique<FwProgressDialog>();
        progress->setWindowTitle(QStringLiteral("Check for Updates"));
        progress->setMessage(QStringLiteral("Checking for a new version..."));
        windows.emplace_back(QStringLiteral("update_check_progress"), std::move(progress));
    }
    windows.emplace_back(QStringLiteral("about"), std::make_unique<FwAboutDlg>(nullptr, nullptr));
    windows.emplace_back(QStringLiteral("update_notice"), std::make_unique<FwUpdateDialog>());
    windows.emplace_back(QStringLiteral("download"), std::make_unique<fwFileDownloadDialog>());
    windows.emplace_back(QStringLiteral("colour_dialog"), std::make_unique<FwColorDialog>());
    windows.emplace_back(QStringLiteral("font_dialog"),
                         std::make_unique<FwFontDialog>(QFont(QStringLiteral("DejaVu Sans"), 10)));
    for (auto& [name, window] : windows) {
        SCOPED_TRACE(name.toStdString());
        window->adjustSize();
        const QImage shot = shoot(window.get(), name);
        ASSERT_FALSE(shot.isNull());
        expectReadableLabels(window.get(), shot);
        // No text runs up to the window's right edge (the rights line did).
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->isVisibleTo(window.get()) && !label->text().isEmpty()) {
                EXPECT_LE(rightmostInk(shot, labelArea(window.get(), label)), shot.width() - 8)
                    << label->objectName().toStdString();
            }
        }
        window->hide();
    }

    auto* about = static_cast<FwAboutDlg*>(windows[3].second.get());
    auto* picture = about->findChild<QLabel*>(QStringLiteral("lblAboutImage"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(476, 138));
    EXPECT_FALSE(picture->pixmap(Qt::ReturnByValue).isNull());

    auto* bar = windows[2].second->findChild<FwWaitingBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->movie(), nullptr);
    EXPECT_TRUE(bar->movie()->isValid());
    EXPECT_GT(bar->movie()->frameCount(), 1);

    FwWaitingWidget waiting;
    waiting.adjustSize();
    const QImage shot = shoot(&waiting, QStringLiteral("waiting"));
    ASSERT_NE(waiting.movie(), nullptr);
    EXPECT_TRUE(waiting.movie()->isValid());
    QImageReader own(waiting.waitingImage());
    EXPECT_EQ(own.size(), waiting.size());
    EXPECT_EQ(waiting.movie()->scaledSize(), own.size());
    // Not a white square: the panel's colour shows around the animation.
    EXPECT_NE(shot.pixelColor(shot.width() / 2, 4), QColor(Qt::white));
    waiting.closeDialog();
}

} // namespace
