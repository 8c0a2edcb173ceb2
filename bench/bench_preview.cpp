// Real previews into the real video widget (under Xvfb when there is no display), each
// beside bare FFmpeg doing the same work:
// - player-seek: a paused preview of the 1080p clip, from seek() to the target's picture
//   painted and the seek answered, against a bare accurate seek (key frame before the
//   target, decoded forward to it);
// - first-picture: from opening the clip to its first picture painted, against a bare
//   open and decode of the first frame scaled to the window's size, the two taking turns
//   in one process;
// - playback: 10 s of the 1080p clip's pictures in a 640x360 window, CPU seconds of the
//   whole process, against a process that decodes the same pictures with libavcodec,
//   scales them to the same size and uploads them through SDL's OpenGL renderer at their
//   times (neither side plays the sound: the audio benchmark times that); beside it, what
//   the toolkit's GL widget and an SDL window cost when they only repaint at that rate;
// - previews-10: ten previews of the 1080p clip in one process, resident memory per
//   preview against ten bare decodes scaled to the same size, and the share painted;
// - 4k-preview: a 3840x2160 30 fps clip, the share of its pictures painted.
// Decoders on both sides take the engine's default thread count for a preview: frame and
// slice threads from one budget that the decoders open at once in a process split.
#include "../tests/player/video/PreviewKit.h"
#include "BareVideo.h"
#include "BenchProcess.h"

#include "DecoderThreadShare.h"
#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "MpVideoWidget.h"
#include "avMediaInput.h"
#include "control/MpPlayCtrlThread.h"

#include <Rezorez.h>

#include <QApplication>
#include <QEventLoop>
#include <QOpenGLWidget>
#include <QTest>
#include <QTimer>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int kViewWidth = 640;
constexpr int kViewHeight = 360;

// A preview decoding alone takes the engine's whole budget of threads, unless the host sets
// a count; the bare side is held to the same.
int previewThreads() {
    return DecoderThreadShare::countFor(av_cpu_count(), 0);
}

// Waits in the GUI thread's event loop until the condition holds, woken by poke().
class EventWait {
public:
    static EventWait& instance() {
        static EventWait wait;
        return wait;
    }
    bool until(const std::function<bool()>& done, double seconds) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(static_cast<int>(seconds * 1000));
        {
            std::lock_guard<std::mutex> lock(lock_);
            loop_ = &loop;
            done_ = done;
        }
        if (!done())
            loop.exec();
        std::lock_guard<std::mutex> lock(lock_);
        loop_ = nullptr;
        return done();
    }
    // Any thread: something changed, look again.
    void poke() {
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                std::lock_guard<std::mutex> lock(lock_);
                if (loop_ && done_ && done_())
                    loop_->quit();
            },
            Qt::QueuedConnection);
    }

private:
    std::mutex lock_;
    QEventLoop* loop_ = nullptr;
    std::function<bool()> done_;
};

// The library's widget, counting the pictures it paints and noting the time of the last.
class CountingWidget : public MpVideoWidget {
public:
    bool render(const TPlanarBuffer* buffer, int format, int width, int height, int aspectNum,
                int aspectDen) override {
        if (buffer)
            countHanded();
        return MpVideoWidget::render(buffer, format, width, height, aspectNum, aspectDen);
    }
    bool renderShared(const std::shared_ptr<const TPlanarBuffer>& buffer, int format,
                      int planeWidth, int planeHeight, int width, int height, int aspectNum,
                      int aspectDen) override {
        if (buffer)
            countHanded();
        return MpVideoWidget::renderShared(buffer, format, planeWidth, planeHeight, width, height,
                                           aspectNum, aspectDen);
    }
    int painted() const { return painted_.load(); }
    // Every paint, also of no new picture (a cleared one).
    int paints() const { return paints_.load(); }
    int handed() const { return handed_.load(); }
    // The count of pictures handed over when the last one painted arrived.
    int lastPaintedPicture() const { return lastPaintedPicture_.load(); }
    double paintedTime() const { return paintedTime_.load(); }
    Clock::time_point paintedAt() const {
        std::lock_guard<std::mutex> lock(lock_);
        return paintedAt_;
    }

    MpVideoRender* videoRender = nullptr;

protected:
    // Counted before the picture is passed on, so that a paint after it sees it.
    void countHanded() {
        if (videoRender)
            handedTime_.store(videoRender->currentPictureTime());
        handed_.fetch_add(1);
    }
    void paintGL() override {
        MpVideoWidget::paintGL();
        paints_.fetch_add(1);
        const int handed = handed_.load();
        if (handed == lastPainted_) {
            EventWait::instance().poke();
            return;
        }
        lastPainted_ = handed;
        lastPaintedPicture_.store(handed);
        paintedTime_.store(handedTime_.load());
        {
            std::lock_guard<std::mutex> lock(lock_);
            paintedAt_ = Clock::now();
        }
        painted_.fetch_add(1);
        EventWait::instance().poke();
    }

private:
    std::atomic<int> handed_{0};
    std::atomic<double> handedTime_{0};
    int lastPainted_ = 0;
    std::atomic<int> lastPaintedPicture_{0};
    std::atomic<int> painted_{0};
    std::atomic<int> paints_{0};
    std::atomic<double> paintedTime_{-1};
    mutable std::mutex lock_;
    Clock::time_point paintedAt_{};
};

class Listener : public IPlayEventListener {
public:
    void onStateChanged(int state) override {
        if (state == PLAY_STATE_PLAYING)
            playing_ = true;
        if (state == PLAY_STATE_STOPPED && playing_)
            ended_ = true;
        EventWait::instance().poke();
    }
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void* userData) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            done_.push_back(userData);
            doneAt_ = Clock::now();
        }
        EventWait::instance().poke();
    }
    bool seekDone(void* userData, Clock::time_point* at) {
        std::lock_guard<std::mutex> lock(lock_);
        *at = doneAt_;
        return std::find(done_.begin(), done_.end(), userData) != done_.end();
    }
    bool ended() const { return ended_.load(); }

private:
    std::atomic<bool> playing_{false};
    std::atomic<bool> ended_{false};
    std::mutex lock_;
    std::vector<void*> done_;
    Clock::time_point doneAt_{};
};

// One preview of a clip into a shown widget.
class Preview {
public:
    Preview(const std::string& clip, CountingWidget& widget, bool sound = true) : widget_(widget) {
        input_ = avMedia_ParseInputFileSimple(clip.c_str());
        if (!input_)
            return;
        AVPreviewContext ctx = mp::test::soundAndPictureContext(widget.width(), widget.height());
        if (!sound) {
            ctx.flags &= ~kPreviewPlayAudio;
            ctx.audioIndex = -1;
        }
        controller_ =
            MpPlayCtrlThread::startPreview(input_, &ctx, mp::test::keepingVideoRender(&render_));
        if (!controller_ || !render_)
            return;
        widget_.videoRender = render_;
        controller_->setEventListener(&listener_, false);
        ok_ = controller_->addPreviewWidget(&widget_);
    }
    ~Preview() {
        if (controller_) {
            controller_->removePreviewWidget(&widget_);
            IPlayController* c = controller_;
            MpPlayCtrlThread::closePreview(&c);
        } else if (input_) {
            avMedia_CloseInputFile(input_);
        }
        widget_.videoRender = nullptr;
    }
    bool ok() const { return ok_; }
    MpPlayController* controller() { return controller_; }
    Listener& listener() { return listener_; }

private:
    CountingWidget& widget_;
    avMediainputfile* input_ = nullptr;
    MpPlayController* controller_ = nullptr;
    MpVideoRender* render_ = nullptr;
    Listener listener_;
    bool ok_ = false;
};

bool showWidget(CountingWidget& w, int x, int y, int width, int height) {
    w.setGeometry(x, y, width, height);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    w.initializePrivateBackend();
    return true;
}

// Frames of the clip's video stream, counted by decoding it.
int clipFrames(const std::string& clip) {
    bench::BareVideo bare(clip, previewThreads());
    int frames = 0;
    int64_t t = 0;
    while (bare.ok() && bare.next(&t))
        ++frames;
    return frames;
}

std::vector<double> seekTargets(double duration) {
    std::vector<double> out;
    constexpr int kTargets = 20;
    // Spread over the clip, alternating forward and backward jumps.
    for (int i = 0; i < kTargets; ++i) {
        const int slot = (i % 2 == 0) ? i / 2 : kTargets - 1 - i / 2;
        out.push_back(0.3 + slot * (duration - 0.8) / kTargets);
    }
    return out;
}

// A child's answer to its parent, after whatever else went to the standard output.
void printFigures(const std::vector<double>& values) {
    std::printf("figures:");
    for (double v : values)
        std::printf(" %.3f", v);
    std::printf("\n");
    std::fflush(stdout);
}

// --- the project's children -------------------------------------------------------------

// Milliseconds per seek of a paused preview, one line of figures.
int projectSeeks(const std::string& clip) {
    CountingWidget widget;
    if (!showWidget(widget, 0, 0, kViewWidth, kViewHeight))
        return 1;
    Preview preview(clip, widget);
    if (!preview.ok())
        return 1;
    MpPlayController* c = preview.controller();
    c->start(false, false);
    auto& wait = EventWait::instance();
    if (!wait.until([&] { return widget.painted() > 0; }, 20)) {
        std::fprintf(stderr, "no first picture\n");
        return 1;
    }
    c->pause(true, true);
    const double frame = 1.0 / 25;
    std::vector<int> tags(20);
    const std::vector<double> at = seekTargets(c->getDuration());
    std::vector<double> times;
    for (size_t i = 0; i < at.size(); ++i) {
        const auto t0 = Clock::now();
        c->seek(at[i], &tags[i], 0);
        Clock::time_point doneAt;
        // Which picture the seek lands on is checked by the suites; here it is timed.
        const bool ok = wait.until(
            [&] {
                return preview.listener().seekDone(&tags[i], &doneAt) && widget.paintedAt() > t0;
            },
            20);
        if (!ok) {
            Clock::time_point unused;
            std::fprintf(stderr, "seek to %.3f: answered %d, pictures handed %d, painted %d\n",
                         at[i], preview.listener().seekDone(&tags[i], &unused), widget.handed(),
                         widget.painted());
            return 1;
        }
        if (std::fabs(widget.paintedTime() - at[i]) >= frame)
            std::fprintf(stderr, "seek to %.3f showed the picture at %.3f\n", at[i],
                         widget.paintedTime());
        const auto shown = std::max(doneAt, widget.paintedAt());
        times.push_back(std::chrono::duration<double, std::milli>(shown - t0).count());
    }
    printFigures(times);
    return 0;
}

// Milliseconds from opening the clip to its first picture made at the window's size by bare
// FFmpeg: opened, stream info found, decoder opened, first picture decoded and scaled to
// planar YUV at that size (scaler set-up included).
double bareFirstPictureMs(const std::string& clip) {
    uint8_t* planes[4] = {};
    int lines[4] = {};
    if (av_image_alloc(planes, lines, kViewWidth, kViewHeight, AV_PIX_FMT_YUV420P, 32) < 0)
        return -1;
    double ms = -1;
    const auto t0 = Clock::now();
    {
        bench::BareVideo bare(clip, previewThreads());
        int64_t t = 0;
        const AVFrame* f = bare.ok() ? bare.next(&t) : nullptr;
        SwsContext* scaler =
            f ? sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format),
                               kViewWidth, kViewHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                               nullptr, nullptr)
              : nullptr;
        if (scaler) {
            sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, lines);
            ms = secondsSince(t0) * 1000;
        }
        sws_freeContext(scaler);
    }
    av_freep(&planes[0]);
    return ms;
}

// Milliseconds from opening the clip to its first picture painted, several cold starts; one
// line of figures, the preview's runs and then the bare side's. The bare side runs here,
// after each preview, not in a process of its own: both then start from the same state of
// the machine (a GL window on screen, the run before just ended), which alone slows a bare
// open and decode by a fifth to a third against a quiet process.
int projectFirstPicture(const std::string& clip) {
    CountingWidget widget;
    if (!showWidget(widget, 0, 0, kViewWidth, kViewHeight))
        return 1;
    constexpr int kRuns = 7;
    std::vector<double> own, bare;
    for (int run = 0; run < kRuns; ++run) {
        {
            // Only a picture handed over by this run's preview counts, not a late one of
            // the last.
            const int handedBefore = widget.handed();
            const auto t0 = Clock::now();
            Preview preview(clip, widget);
            if (!preview.ok())
                return 1;
            preview.controller()->start(false, false);
            if (!EventWait::instance().until(
                    [&] { return widget.lastPaintedPicture() > handedBefore; }, 20))
                return 1;
            own.push_back(
                std::chrono::duration<double, std::milli>(widget.paintedAt() - t0).count());
        }
        // The closed preview cleared the widget: that paint belongs to the close, not to
        // the next run's open.
        const int paints = widget.paints();
        EventWait::instance().until([&] { return widget.paints() > paints; }, 5);
        bare.push_back(bareFirstPictureMs(clip));
        if (bare.back() < 0)
            return 1;
    }
    own.insert(own.end(), bare.begin(), bare.end());
    printFigures(own);
    return 0;
}

// Plays count previews of the clip side by side to their ends; prints the pictures
// painted in all and the resident memory they added in MiB.
int projectPlay(const std::string& clip, int count) {
    const int columns = std::min(count, 5);
    const int width = count == 1 ? kViewWidth : 1920 / columns;
    const int height = count == 1 ? kViewHeight : width * 9 / 16;
    // The GL driver is loaded before the baseline: it is the process's, not a preview's.
    CountingWidget warm;
    if (!showWidget(warm, 0, 0, 64, 36))
        return 1;
    warm.hide();
    const double baseline = bench::residentMiB("VmRSS");
    // Several previews sit in one window, as a host lays them out.
    QWidget window;
    std::vector<std::unique_ptr<CountingWidget>> widgets;
    std::vector<std::unique_ptr<Preview>> previews;
    if (count == 1) {
        widgets.push_back(std::make_unique<CountingWidget>());
        if (!showWidget(*widgets.back(), 0, 0, width, height))
            return 1;
    } else {
        window.setGeometry(0, 0, columns * width, (count + columns - 1) / columns * height);
        for (int i = 0; i < count; ++i) {
            widgets.push_back(std::make_unique<CountingWidget>());
            widgets.back()->setParent(&window);
            widgets.back()->setGeometry((i % columns) * width, (i / columns) * height, width,
                                        height);
        }
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        for (auto& w : widgets)
            w->initializePrivateBackend();
    }
    for (int i = 0; i < count; ++i) {
        previews.push_back(std::make_unique<Preview>(clip, *widgets[i], false));
        if (!previews.back()->ok())
            return 1;
    }
    for (auto& p : previews)
        p->controller()->start(false, false);
    const bool ended = EventWait::instance().until(
        [&] {
            return std::all_of(previews.begin(), previews.end(),
                               [](const auto& p) { return p->listener().ended(); });
        },
        120);
    const double peak = bench::residentMiB("VmHWM");
    int painted = 0;
    for (auto& w : widgets)
        painted += w->painted();
    previews.clear();
    widgets.clear(); // before the window that would delete them as its children
    if (!ended)
        return 1;
    printFigures({double(painted), peak - baseline});
    return 0;
}

// The pictures the container lists for the clip's video, without decoding it.
int listedPictures(const std::string& clip) {
    bench::BareVideo bare(clip, 1);
    return bare.ok() ? static_cast<int>(bare.stream()->nb_frames) : 0;
}

// A GL widget of the toolkit that paints nothing, repainted at the clip's picture rate
// for as long as the clip: what the window costs before any picture.
class BlankWidget : public QOpenGLWidget {
protected:
    void paintGL() override {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

int projectRepaintFloor(int pictures, double seconds) {
    if (pictures <= 0)
        return 1;
    BlankWidget widget;
    widget.setGeometry(0, 0, kViewWidth, kViewHeight);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return 1;
    QTimer tick;
    int left = pictures;
    QEventLoop loop;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        widget.update();
        if (--left <= 0)
            loop.quit();
    });
    tick.start(static_cast<int>(seconds * 1000 / pictures));
    loop.exec();
    printFigures({double(pictures)});
    return 0;
}

// --- the bare side ----------------------------------------------------------------------

// A window of the view's size drawn through SDL's OpenGL renderer.
class SdlWindow {
public:
    SdlWindow() {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return;
        started_ = true;
        window_ = SDL_CreateWindow("reference", 0, 0, kViewWidth, kViewHeight,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        renderer_ = window_ ? SDL_CreateRenderer(window_, -1, 0) : nullptr;
    }
    ~SdlWindow() {
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (window_)
            SDL_DestroyWindow(window_);
        if (started_)
            SDL_Quit();
    }
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    // Waits until due, takes the window's events and clears it for the next picture.
    void beginPicture(Clock::time_point due) const {
        std::this_thread::sleep_until(due);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_RenderClear(renderer_);
    }

private:
    bool started_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

// An SDL window cleared and presented at the same rate.
int referenceRepaintFloor(int pictures, double seconds) {
    if (pictures <= 0)
        return 1;
    SdlWindow window;
    if (!window.renderer())
        return 1;
    const auto t0 = Clock::now();
    for (int i = 0; i < pictures; ++i) {
        window.beginPicture(
            t0 + std::chrono::microseconds(static_cast<int64_t>(i * seconds * 1e6 / pictures)));
        SDL_RenderPresent(window.renderer());
    }
    printFigures({double(pictures)});
    return 0;
}

// Decodes the clip, scales each picture to the window's size and uploads it through SDL's
// OpenGL renderer at its time; prints the pictures presented.
int referencePlay(const std::string& clip) {
    bench::BareVideo bare(clip, previewThreads());
    if (!bare.ok())
        return 1;
    SdlWindow window;
    SDL_Renderer* renderer = window.renderer();
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                                     kViewWidth, kViewHeight)
                 : nullptr;
    uint8_t* planes[4] = {};
    int lines[4] = {};
    const bool ready = texture && av_image_alloc(planes, lines, kViewWidth, kViewHeight,
                                                 AV_PIX_FMT_YUV420P, 32) >= 0;
    SwsContext* scaler = nullptr;
    int presented = 0;
    const auto t0 = Clock::now();
    int64_t first = AV_NOPTS_VALUE;
    int64_t t = 0;
    while (ready) {
        const AVFrame* f = bare.next(&t);
        if (!f)
            break;
        scaler = sws_getCachedContext(
            scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), kViewWidth,
            kViewHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!scaler)
            break;
        sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, lines);
        if (first == AV_NOPTS_VALUE)
            first = t;
        window.beginPicture(t0 + std::chrono::microseconds(t - first));
        SDL_UpdateYUVTexture(texture, nullptr, planes[0], lines[0], planes[1], lines[1], planes[2],
                             lines[2]);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        ++presented;
    }
    sws_freeContext(scaler);
    av_freep(&planes[0]);
    if (texture)
        SDL_DestroyTexture(texture);
    if (!ready)
        return 1;
    printFigures({double(presented)});
    return 0;
}

// Resident memory in MiB that ten bare decodes of the clip, each scaling to the size of
// one of ten windows, add to a process.
int referenceMemory(const std::string& clip, int count) {
    const int width = 1920 / std::min(count, 5), height = width * 9 / 16;
    const double baseline = bench::residentMiB("VmRSS");
    std::vector<std::thread> threads;
    std::atomic<bool> failed{false};
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&] {
            // Each takes its share of the threads as the previews' decoders do.
            DecoderThreadShare share;
            bench::BareVideo bare(clip, share.take());
            uint8_t* planes[4] = {};
            int lines[4] = {};
            if (!bare.ok() ||
                av_image_alloc(planes, lines, width, height, AV_PIX_FMT_YUV420P, 32) < 0) {
                failed = true;
                return;
            }
            SwsContext* scaler = nullptr;
            int64_t t = 0;
            while (const AVFrame* f = bare.next(&t)) {
                scaler = sws_getCachedContext(
                    scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                    height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
                if (scaler)
                    sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, lines);
            }
            sws_freeContext(scaler);
            av_freep(&planes[0]);
        });
    for (auto& th : threads)
        th.join();
    if (failed)
        return 1;
    printFigures({bench::residentMiB("VmHWM") - baseline});
    return 0;
}

// --- the parent -------------------------------------------------------------------------

// The figures follow the last "figures:" (the engine writes lines of its own).
std::vector<double> numbers(const std::string& text) {
    const size_t at = text.rfind("figures:");
    std::istringstream in(at == std::string::npos ? std::string() : text.substr(at + 8));
    std::vector<double> out;
    for (double v; in >> v;)
        out.push_back(v);
    return out;
}

std::string self() {
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

bool child(const std::string& mode, const std::string& clip, std::vector<double>* out,
           double* cpu = nullptr) {
    const bench::ChildRun run = bench::runChild({self(), mode, clip});
    if (!run.ok) {
        std::fprintf(stderr, "%s %s failed\n", mode.c_str(), clip.c_str());
        return false;
    }
    *out = numbers(run.out);
    if (cpu)
        *cpu = run.cpuSeconds;
    return !out->empty();
}

double referenceSeekMs(const std::string& clip, const std::vector<double>& at) {
    bench::BareVideo bare(clip, previewThreads());
    std::vector<double> times;
    for (double target : at) {
        const auto t0 = Clock::now();
        int64_t shown = 0;
        if (!bare.ok() || !bare.seekTo(static_cast<int64_t>(target * 1e6), &shown))
            return -1;
        times.push_back(secondsSince(t0) * 1000);
    }
    return bench::median(times);
}

int parent(const std::string& media) {
    const std::string clip = media + "/bench_1080p.mp4", clip4k = media + "/bench_4k.mp4";
    const int frames = clipFrames(clip);
    if (frames <= 0) {
        std::fprintf(stderr, "cannot read %s\n", clip.c_str());
        return 1;
    }
    int failures = 0;

    std::vector<double> own;
    if (child("--seeks", clip, &own)) {
        double duration = 0;
        {
            bench::BareVideo bare(clip, 1);
            duration = bare.ok() ? bare.stream()->duration * av_q2d(bare.stream()->time_base) : 0;
        }
        bench::printLine("player-seek", bench::median(own),
                         referenceSeekMs(clip, seekTargets(duration)), "ms", false);
    } else {
        ++failures;
    }

    if (child("--first-picture", clip, &own) && own.size() % 2 == 0) {
        const auto half = own.begin() + static_cast<std::ptrdiff_t>(own.size() / 2);
        bench::printLine("first-picture", bench::median({own.begin(), half}),
                         bench::median({half, own.end()}), "ms", false);
    } else {
        ++failures;
    }

    double projectCpu = 0, referenceCpu = 0;
    std::vector<double> ref;
    if (child("--play", clip, &own, &projectCpu) &&
        child("--reference-play", clip, &ref, &referenceCpu)) {
        bench::printLine("playback", projectCpu, referenceCpu, "cpu-s", false, 2);
        double widgetFloor = 0, windowFloor = 0;
        std::vector<double> unused;
        if (child("--repaint-floor", clip, &unused, &widgetFloor) &&
            child("--reference-repaint-floor", clip, &unused, &windowFloor))
            std::fprintf(stderr,
                         "playback detail: repainting %d times in 10 s with nothing drawn costs "
                         "%.2f cpu-s in the toolkit's GL widget, %.2f in an SDL window\n",
                         frames, widgetFloor, windowFloor);
        bench::printLine("playback-painted", 100.0 * own[0] / frames, 100.0 * ref[0] / frames, "%",
                         true);
    } else {
        ++failures;
    }

    if (child("--play-10", clip, &own) && own.size() == 2 &&
        child("--reference-memory-10", clip, &ref)) {
        bench::printLine("previews-10", own[1] / 10, ref[0] / 10, "MiB per preview", false);
        bench::printLine("previews-10-painted", 100.0 * own[0] / (10.0 * frames), 100.0, "%", true);
    } else {
        ++failures;
    }

    const int frames4k = clipFrames(clip4k);
    if (frames4k > 0 && child("--play", clip4k, &own))
        bench::printLine("4k-preview", 100.0 * own[0] / frames4k, 100.0, "% painted", true);
    else
        ++failures;
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::runUnderXvfbWithoutDisplay(argc, argv);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    av_log_set_level(AV_LOG_QUIET);
    if (argc == 3) {
        const std::string mode = argv[1], clip = argv[2];
        if (mode == "--reference-play")
            return referencePlay(clip);
        if (mode == "--reference-memory-10")
            return referenceMemory(clip, 10);
        if (mode == "--reference-repaint-floor")
            return referenceRepaintFloor(listedPictures(clip), 10);
        QApplication app(argc, argv);
        SetLogLevel(3); // the engine's lines would only cost time here
        if (!MpPlayer::init())
            return 1;
        int r = 1;
        if (mode == "--seeks")
            r = projectSeeks(clip);
        else if (mode == "--first-picture")
            r = projectFirstPicture(clip);
        else if (mode == "--play")
            r = projectPlay(clip, 1);
        else if (mode == "--play-10")
            r = projectPlay(clip, 10);
        else if (mode == "--repaint-floor")
            r = projectRepaintFloor(listedPictures(clip), 10);
        MpPlayer::uninit();
        return r;
    }
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    return parent(dir ? dir : "media");
}
