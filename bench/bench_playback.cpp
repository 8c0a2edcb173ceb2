// Plays the generated 1080p clip with its sound through the controller and both renders
// (SDL's dummy driver) into a widget stand-in that takes BGR24 pictures at 1280x720 and
// only counts them; then runs the ffmpeg tool on the same clip at the same real-time
// pace, decoding with the same single thread and converting to the same size and format.
// It prints how the preview played (wall time, pictures, audio/video offset) and, last,
// the CPU time of each side.
#include "../tests/player/video/PreviewKit.h"
#include "IVideoSink.h"
#include "control/MpPlayController.h"
#include "control/MpPlayCtrlThread.h"
#include "video/MpVideoRender.h"
#include "video/TPixelFormat.h"

#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "avMediaInput.h"

#include <Rezorez.h>

#include <QCoreApplication>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// The program has to declare environ itself; playReference passes it to posix_spawnp, so the
// ffmpeg child gets this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// User plus system time, so 1.5 s of user and 0.25 s of system time give 1.75. RUSAGE_SELF sums
// the threads of the process, while RUSAGE_CHILDREN covers only children already waited for. Both
// are running totals, so callers subtract two readings.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

// Counts the pictures and how far each one is from the audio clock when it arrives.
class CountingSink : public IVideoSink {
public:
    // Done here and not left to the base destructor: by then the counters are gone and render() no
    // longer resolves to this class.
    ~CountingSink() override { leaveList(); }
    bool render(const TPlanarBuffer* buffer, int format, int width, int height, int, int) override {
        // A call without a buffer brings no picture, so it is accepted but not counted.
        if (!buffer)
            return true;
        ++pictures;
        if (format != TPIX_FMT_BGR24 || width != 1280 || height != 720)
            ++wrongPictures;
        // The first picture is left out of the offset, and so is everything that arrives before
        // both pointers are set.
        if (controller && videoRender && pictures > 1) {
            const double offset =
                std::fabs(videoRender->currentPictureTime() - controller->get_master_clock());
            double was = maxOffset.load();
            // Keeps the maximum without a lock. A failed exchange reloads was, so with offset
            // 0.025 the loop stores over 0.010 but gives up once another thread has put 0.030
            // there.
            while (offset > was && !maxOffset.compare_exchange_weak(was, offset)) {
            }
        }
        return true;
    }
    bool isExtensionSupportedYUYV422() const override { return false; }

    std::atomic<int> pictures{0};
    std::atomic<int> wrongPictures{0};
    std::atomic<double> maxOffset{0.0};
    MpPlayController* controller = nullptr;
    MpVideoRender* videoRender = nullptr;
};

// Turns state events into a blocking wait. A stop counts as the end only after playing has been
// seen, so one reported before playback begins does not finish the wait.
class EndWatch : public IPlayEventListener {
public:
    void onStateChanged(int state) override {
        std::lock_guard<std::mutex> lock(lock_);
        if (state == PLAY_STATE_PLAYING)
            playing_ = true;
        if (state == PLAY_STATE_STOPPED && playing_)
            ended_ = true;
        changed_.notify_all();
    }
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void*) override {}

    bool waitForEnd(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(lock_);
        // The predicate also catches an end that came before the wait began; the result is false
        // when the limit runs out first.
        return changed_.wait_for(lock, limit, [this] { return ended_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool playing_ = false;
    bool ended_ = false;
};

// The defaults describe a failed run. Times and maxOffset are in seconds; main converts the offset
// to milliseconds for printing.
struct Playback {
    bool ok = false;
    double wall = 0, cpu = 0, maxOffset = 0;
    int pictures = 0, wrongPictures = 0;
};

Playback playProject(const char* clip) {
    Playback result;
    avMediainputfile* input = avMedia_ParseInputFileSimple(clip);
    if (!input)
        return result;
    AVPreviewContext ctx = mp::test::soundAndPictureContext(1280, 720);

    CountingSink sink;
    MpVideoRender* render = nullptr;
    // The options carry the address of render, which is filled in while startPreview runs; that is
    // why it is checked together with the controller afterwards.
    MpPlayController::Options options = mp::test::keepingVideoRender(&render);
    MpPlayController* controller = MpPlayCtrlThread::startPreview(input, &ctx, options);
    if (!controller || !render) {
        avMedia_CloseInputFile(input);
        return result;
    }
    // Both pointers are plain members, so they are set before addWidget lets pictures reach the
    // sink.
    sink.controller = controller;
    sink.videoRender = render;
    render->addWidget(&sink);
    EndWatch watch;
    controller->setEventListener(&watch, false);

    // Read after the preview is set up and again before it is closed, so neither step counts. The
    // ffmpeg figure, in contrast, covers its process from launch to exit.
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const auto t0 = Clock::now();
    controller->start(false, true);
    result.ok = watch.waitForEnd(std::chrono::seconds(60));
    result.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    result.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    result.pictures = sink.pictures.load();
    result.wrongPictures = sink.wrongPictures.load();
    result.maxOffset = sink.maxOffset.load();
    // The sink leaves while the render still exists, since closePreview comes next. The sink and
    // the watch are locals that outlive both calls.
    render->removeWidget(&sink);
    // closePreview takes the address of an interface pointer, and a pointer to a derived class
    // pointer does not convert to that.
    IPlayController* c = controller;
    MpPlayCtrlThread::closePreview(&c);
    return result;
}

// The ffmpeg tool at the same pace; its CPU time, or a negative value when it failed.
double playReference(const char* clip) {
    const std::string path = clip;
    // Options before -i apply to the input: one decoding thread, and -re to read at the clip's own
    // pace. The null output discards the converted pictures.
    const char* argv[] = {"ffmpeg",     "-nostdin", "-hide_banner",
                          "-loglevel",  "error",    "-threads",
                          "1",          "-re",      "-i",
                          path.c_str(), "-vf",      "scale=1280:720,format=bgr24",
                          "-f",         "null",     "-",
                          nullptr};
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
        0)
        return -1;
    int status = 0;
    // The wait must precede the second reading, because the child's time is added to
    // RUSAGE_CHILDREN only once it is reaped. A child killed by a signal or exiting with an error
    // gives -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

} // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a value the caller has already set. Both variables must be in
    // place before Qt and SDL start and read them.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication app(argc, argv);
    SetLogLevel(3); // the engine's lines would only cost time here
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    const std::string clip = std::string(dir ? dir : "media") + "/bench_1080p.mp4";
    if (!MpPlayer::init()) {
        std::fprintf(stderr, "SDL did not start\n");
        return 1;
    }
    const Playback p = playProject(clip.c_str());
    MpPlayer::uninit();
    if (!p.ok) {
        std::fprintf(stderr, "the preview of %s did not play to its end\n", clip.c_str());
        return 1;
    }
    std::printf("preview: 10 s played in %.2f s, %d pictures (%d not BGR24 1280x720), "
                "audio/video offset at most %.0f ms\n",
                p.wall, p.pictures, p.wrongPictures, p.maxOffset * 1000);
    const double reference = playReference(clip.c_str());
    // Zero is refused as well as the negative failure value, since the ratio below divides by it.
    if (reference <= 0) {
        std::fprintf(stderr, "the ffmpeg tool did not run\n");
        return 1;
    }
    std::printf("playback: project %.2f cpu-s, reference %.2f cpu-s, ratio %.2f\n", p.cpu,
                reference, p.cpu / reference);
    return 0;
}
