// The framework demo on a real X server: its picture shows the fixture skin's caption,
// menu strip, close button and content where the skin puts them. The picture stays in
// the build folder.
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>

#include <functional>

namespace {

TEST(FrameworkDemo, ItsScreenshotShowsTheSkinnedMainWindow) {
    static int argc = 1;
    static char name[] = "framework_demo_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    QDir().mkpath(QStringLiteral(MP_SCREENSHOT_DIR));
    const QString file = QStringLiteral(MP_SCREENSHOT_DIR "/framework_demo.png");
    QFile::remove(file);
    QProcess demo;
    demo.setProcessChannelMode(QProcess::ForwardedChannels);
    // The suites check the framework for leaks; the demo's exit also meets allocations of
    // plugins that are unloaded by then and cannot be told from ours.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    demo.setProcessEnvironment(env);
    demo.start(QStringLiteral(MP_FRAMEWORK_DEMO),
               {QStringLiteral("--screenshot"), file, QStringLiteral("--quit"),
                QStringLiteral("-l"), QStringLiteral("en")});
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.exitCode(), 0);
    const QImage shot(file);
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(shot.size(), QSize(640, 400));

    // The skin's colours: caption 28 pixels high, the menu strip 26 below it.
    const QColor caption(0x20, 0x50, 0xa0), strip(0xe4, 0xeb, 0xf5);
    const struct {
        const char* what;
        QPoint at;
        QColor colour;
    } points[] = {
        {"caption", {320, 3}, caption},
        {"menu strip right of the menus", {560, 41}, strip},
        {"content", {320, 300}, QColor(0xf4, 0xf4, 0xf4)},
    };
    for (const auto& p : points)
        EXPECT_EQ(shot.pixelColor(p.at), p.colour) << p.what;
    const auto count = [&](const QRect& area, const std::function<bool(const QColor&)>& is) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += is(shot.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    const auto white = [](const QColor& c) { return c == QColor(Qt::white); };
    // The window icon at the caption's left end and a white glyph on each of the three
    // buttons at its right end (28 pixels wide each), not blank blocks.
    EXPECT_GT(count(QRect(2, 4, 22, 20), white), 40) << "window icon";
    for (int button = 0; button < 3; ++button)
        EXPECT_GT(count(QRect(640 - 28 * (button + 1), 2, 28, 24), white), 8)
            << "button " << button;
    // The menu titles are drawn in the strip: not every pixel of its left end is its colour.
    EXPECT_GT(count(QRect(4, 41, 156, 1), [&](const QColor& c) { return c != strip; }), 5);
}

} // namespace
