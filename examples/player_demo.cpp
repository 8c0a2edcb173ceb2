// A small host of the preview player: opens the file given on the command line, previews
// it with sound in a window holding a video widget, and can save a screenshot of the
// window. The order is the one hosts follow: init, a player, a video widget in a host
// widget, play, close, take the widget out, uninit.
//
//   player_demo FILE [--screenshot OUT.png] [--after SECONDS] [--verbose]
//
// With --screenshot the window is saved once SECONDS (default 1) have passed and a
// picture is on screen, and the demo ends; without it the demo ends with the preview.
// --verbose adds the engine's information lines to its warnings and errors.

#include "DemoLog.h"
#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpVideoWidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Passes the preview's state changes to the GUI thread.
class StateListener : public IPlayEventListener {
public:
    std::atomic<int> state{-1};
    void onStateChanged(int s) override {
        state = s;
        std::printf("state: %d\n", s);
        std::fflush(stdout);
    }
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void*) override {}
};

int usage() {
    std::fprintf(stderr,
                 "usage: player_demo FILE [--screenshot OUT.png] [--after SECONDS] [--verbose]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    demoLogLevels(argc, argv);
    QApplication app(argc, argv);
    QString file;
    QString screenshot;
    double after = 1.0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--after") && i + 1 < argc)
            after = std::atof(argv[++i]);
        else if (file.isEmpty() && argv[i][0] != '-')
            file = QString::fromLocal8Bit(argv[i]);
        else
            return usage();
    }
    if (file.isEmpty())
        return usage();

    if (!MpPlayer::init()) {
        std::fprintf(stderr, "player_demo: the player library did not start\n");
        return 1;
    }
    int result = 0;
    {
        MpPlayer player;
        QWidget window;
        window.setWindowTitle(QStringLiteral("player demo"));
        window.resize(640, 360);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* host = new QWidget(&window);
        layout->addWidget(host);
        MpVideoWidget* video = player.createVideoWidget(host);
        window.show();

        AVPreviewContext context;
        std::memset(&context, 0, sizeof context);
        context.flags = kPreviewPlayVideo | kPreviewPlayAudio;
        context.videoIndex = context.audioIndex = context.subtitleIndex = kPreviewFirstStream;
        context.effectA.volume = 256;
        // A word list, so that a file name with blanks stays one word.
        IPlayController* controller = player.playFnInputEx(
            {QStringLiteral("player_demo"), QStringLiteral("-i"), file}, &context);
        if (!controller) {
            std::fprintf(stderr, "player_demo: cannot play %s\n", qPrintable(file));
            result = 1;
        } else {
            StateListener listener;
            controller->setEventListener(&listener, false);
            controller->addPreviewWidget(video);
            controller->start(false, true);

            QElapsedTimer clock;
            clock.start();
            QTimer tick;
            tick.setInterval(50);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                const int state = listener.state.load();
                if (state == PLAY_STATE_START_FAILED) {
                    std::fprintf(stderr, "player_demo: the preview did not start\n");
                    result = 1;
                    app.quit();
                } else if (!screenshot.isEmpty()) {
                    if (clock.elapsed() >= after * 1000 && video->imageWidth() > 0) {
                        if (!window.grab().save(screenshot, "PNG")) {
                            std::fprintf(stderr, "player_demo: cannot write %s\n",
                                         qPrintable(screenshot));
                            result = 1;
                        } else {
                            std::printf("screenshot: %s\n", qPrintable(screenshot));
                        }
                        app.quit();
                    }
                } else if (state == PLAY_STATE_STOPPED || !window.isVisible()) {
                    app.quit();
                }
            });
            tick.start();
            app.exec();
            player.closePlayer(&controller);
        }
        player.destroyVideoWidget(host);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    MpPlayer::uninit();
    return result;
}
