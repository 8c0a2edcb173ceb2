// Seeking a paused preview of the 1080p clip: the time from seek() to onSeekDone through
// the play controller (a fake picture output, sound paced like a device), beside the
// engine's own accurate seek to the same targets (seek, then read to the first picture
// at or after the target).

#include "MpPlayerRecords.h"
#include "avMediaInput.h"
#include "control/MpPlayCtrlThread.h"
#include "tests/player/control/FakeRenders.h"

#include <Rezorez.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTargets = 20;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Works on a copy, so the caller's times stay in target order for printing. With an even count it
// takes the upper of the two middle values: index 10 of 20. An empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Spread over the clip, alternating forward and backward jumps.
std::vector<double> targets(double duration) {
    std::vector<double> out;
    for (int i = 0; i < kTargets; ++i) {
        // Even steps climb from the front and odd ones descend from the back: 0, 19, 1, 18 and so
        // on to 9, 10, using each slot once.
        const int slot = (i % 2 == 0) ? i / 2 : kTargets - 1 - i / 2;
        // For a 10 s clip the slots lie 0.46 s apart, so the first targets are 0.30, 9.04 and 0.76
        // s. The margins keep targets off the very start and end.
        out.push_back(0.3 + slot * (duration - 0.8) / kTargets);
    }
    return out;
}

int videoIndex(avMediainputfile* f) {
    for (int i = 0; i < f->streamCount; ++i)
        if (f->streams[i]->mediaType == AVMEDIA_TYPE_VIDEO)
            return i;
    return -1;
}

// Times the engine's own seeks. A failure leaves the list shorter than the targets, which is how
// main notices it.
std::vector<double> reference(const std::string& path, const std::vector<double>& at) {
    std::vector<double> times;
    avMediainputfile* f = avMedia_ParseInputFileSimple(path.c_str());
    const int video = f ? videoIndex(f) : -1;
    if (video < 0)
        return times;
    // Whatever the flag's name suggests, 1 goes to the video stream that is read below and 0 to
    // the others.
    for (int i = 0; i < f->streamCount; ++i)
        avMedia_SetDiscardFlag(f->streams[i], i == video ? 1 : 0);
    if (avMedia_StartInputFileEx(f, AV_APP_TYPE_PLAYBACK) != 0)
        return times;
    for (double t : at) {
        // Seconds become microseconds, the unit in which the picture times are compared below.
        const int64_t target = static_cast<int64_t>(t * 1000000.0);
        const auto t0 = Clock::now();
        if (avMedia_SeekInputFile(f, target, -1) != 0)
            break;
        for (;;) {
            avMediaInputPacket pkt{};
            const int r = avMedia_GetInputPkt(f, &pkt);
            // No packet is ready yet, which is not an error; the short sleep avoids spinning at
            // the cost of up to a fraction of a millisecond in the measured time.
            if (r == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            if (r < 0)
                break;
            // A picture up to 40 ms before the target is accepted: for 760000 that is a pts from
            // 720000 on. The kind is tested first, because payload.frame is only meaningful for a
            // frame packet.
            const bool found = pkt.kind == AVMI_PACKET_FRAME && pkt.streamIndex == video &&
                               pkt.payload.frame->pts != AV_NOPTS_VALUE &&
                               pkt.payload.frame->pts >= target - 40000;
            // Released only after found is worked out, as that reads the frame inside the packet,
            // and before either way out of this pass.
            avMedia_ReleaseInputPkt(f, &pkt);
            if (found)
                break;
        }
        times.push_back(msSince(t0));
    }
    avMedia_CloseInputFile(f);
    return times;
}

// Remembers the tag of each answered seek. Tags are never removed, so an answer that arrives
// before wait() is called is still found.
class SeekWaiter : public IPlayEventListener {
public:
    void onStateChanged(int) override {}
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void* userData) override {
        {
            // The inner scope drops the lock before notifying, so the woken thread can take it at
            // once.
            std::lock_guard<std::mutex> lock(lock_);
            done_.push_back(userData);
        }
        cond_.notify_all();
    }
    bool wait(void* userData) {
        std::unique_lock<std::mutex> lock(lock_);
        return cond_.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(done_.begin(), done_.end(), userData) != done_.end();
        });
    }

private:
    std::mutex lock_;
    std::condition_variable cond_;
    std::vector<void*> done_;
};

std::vector<double> project(const std::string& path, const std::vector<double>& at) {
    std::vector<double> times;
    avMediainputfile* f = avMedia_ParseInputFileSimple(path.c_str());
    if (!f)
        return times;
    AVPreviewContext ctx;
    // Fields not set below must be zero rather than stack garbage.
    std::memset(&ctx, 0, sizeof(ctx));
    ctx.flags = kPreviewPlayVideo | kPreviewPlayAudio;
    ctx.videoIndex = ctx.audioIndex = kPreviewFirstStream;
    ctx.effectA.volume = 256;
    playtest::FakeRenders renders;
    renders.audioRealTime = true;
    MpPlayController* c = MpPlayCtrlThread::startPreview(f, &ctx, renders.options());
    if (!c) {
        avMedia_CloseInputFile(f);
        return times;
    }
    SeekWaiter waiter;
    c->setEventListener(&waiter, false);
    // Started and paused once, ahead of the timed loop, so that start-up is not part of any seek's
    // time.
    c->start(false, true);
    c->pause(true, true);
    // Only the addresses serve, as one distinct tag per seek. The vector is never resized, so they
    // stay valid.
    std::vector<int> tags(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        const auto t0 = Clock::now();
        c->seek(at[i], &tags[i], 0);
        // The next seek is sent only after this one is answered, so no two overlap. A timeout of
        // 20 s ends the run with a short list.
        if (!waiter.wait(&tags[i]))
            break;
        times.push_back(msSince(t0));
    }
    // The waiter and the fake renders are declared before this point and destroyed after it, so
    // they are still there while the preview closes.
    IPlayController* asHost = c;
    MpPlayCtrlThread::closePreview(&asHost);
    return times;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    SetLogLevel(0);
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    const std::string path = std::string(dir ? dir : "media") + "/bench_1080p.mp4";
    // Opened just for the duration and closed again before either side is timed.
    avMediainputfile* probe = avMedia_ParseInputFileSimple(path.c_str());
    if (!probe || probe->streamCount == 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    const std::vector<double> at = targets(probe->duration);
    avMedia_CloseInputFile(probe);

    // The two sides run one after the other on the same targets, so they do not compete for the
    // processor.
    const std::vector<double> ref = reference(path, at);
    const std::vector<double> own = project(path, at);
    // Besides reporting a failure, this guarantees that the loop below can index both lists by
    // target.
    if (ref.size() != at.size() || own.size() != at.size()) {
        std::fprintf(stderr, "a seek did not complete (reference %zu, project %zu of %zu)\n",
                     ref.size(), own.size(), at.size());
        return 1;
    }
    for (size_t i = 0; i < at.size(); ++i)
        std::printf("target %5.2f s: project %7.1f ms, reference %7.1f ms\n", at[i], own[i],
                    ref[i]);
    const double p = median(own);
    const double r = median(ref);
    std::printf("player-seek: project %.1f ms, reference %.1f ms, ratio %.2f\n", p, r,
                r > 0 ? p / r : 0);
    return 0;
}
