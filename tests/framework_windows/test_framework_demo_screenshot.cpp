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
    const struct {
        const char* what;
        QPoint at;
        QColor colour;
    } points[] = {
        {"caption", {320, 3}, QColor(0xa0, 0x20, 0x20)},
        {"menu strip right of the menus", {560, 41}, QColor(0x20, 0xa0, 0x60)},
        {"close button", {632, 14}, QColor(0xc0, 0x40, 0x40)},
        {"content", {320, 300}, QColor(0xf0, 0xf0, 0xf0)},
    };
    for (const auto& p : points)
        EXPECT_EQ(shot.pixelColor(p.at), p.colour) << p.what;
    // The menu titles are drawn in the strip: not every pixel of its left end is green.
    int other = 0;
    for (int x = 4; x < 160; ++x)
        other += shot.pixelColor(x, 41) != QColor(0x20, 0xa0, 0x60) ? 1 : 0;
    EXPECT_GT(other, 5);
}

} // namespace
