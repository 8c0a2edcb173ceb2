// Decoding and accurate seeking of the 1080p clip through FfMediaInput and FfMediaStream,
// beside a bare libavformat + libavcodec loop doing the same work: its seek goes to the
// key frame before the target and decodes forward to the target's picture.
#include "BareVideo.h"
#include "EditConf.h"
#include "FfMediaInput.h"
#include "FfMediaStream.h"
#include "StreamEditor.h"

#include <Rezorez.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

using bench::Clock;
using bench::median;
using bench::secondsSince;

// The project side: the clip's video stream with an editor of its own.
class Project {
public:
    Project(const std::string& path, const char* threads, AVAppType app) {
        av_dict_set(&codecOpts_, "threads", threads, 0);
        params_.codecOpts = codecOpts_;
        input_.setEditConf(&conf_);
        input_.setAppType(app);
        if (!input_.open(path.c_str(), &params_))
            return;
        for (int i = 0; i < input_.streamCount(); ++i) {
            MediaStream* s = input_.streamAt(i);
            const bool video = s->mediaType() == AVMEDIA_TYPE_VIDEO && !video_;
            s->setUsed(video);
            if (video)
                video_ = s;
        }
        if (!video_ || !video_->open())
            return;
        video_->setEditor(&editor_, "i0");
        ok_ = editor_.init("", {"i0"}, {video_}, {&conf_}) >= 0;
    }
    ~Project() {
        input_.stop();
        if (video_)
            video_->close();
        av_dict_free(&codecOpts_);
    }
    bool ok() const { return ok_; }
    // Starts the reading, under the clock as the bare loop's first read is: a reading
    // thread started before it would have read ahead for free.
    bool begin() { return input_.start(); }

    // The next frame's timestamp in microseconds; false at the end.
    bool nextFrame(int64_t* pts) {
        for (;;) {
            if (MediaStream* s = input_.checkOutputStream(-1)) {
                AVFrame* frame = nullptr;
                if (s->getVideoFrame(&frame) && frame) {
                    *pts = frame->pts;
                    av_frame_free(&frame);
                    return true;
                }
            }
            const int r = input_.pushPacket();
            if (r == AVERROR(EAGAIN))
                input_.waitForPackets(std::chrono::milliseconds(100));
            else if (r < 0)
                return false;
        }
    }
    // The engine's seek drops what precedes the target itself in playback.
    bool seekToPicture(int64_t target) {
        int64_t pts = 0;
        if (!input_.seekTo(target, -1))
            return false;
        while (nextFrame(&pts) && pts < target) {
        }
        return true;
    }

private:
    AVDictionary* codecOpts_ = nullptr;
    FnInputParams params_{};
    EditConf conf_;
    FfMediaInput input_;
    StreamEditor editor_;
    MediaStream* video_ = nullptr;
    bool ok_ = false;
};

// The reference side: read, decode, nothing else.
class Reference {
public:
    Reference(const std::string& path, int threads) : bare_(path, threads) {}
    bool ok() const { return bare_.ok(); }
    bool begin() { return true; }
    bool nextFrame(int64_t* pts) { return bare_.next(pts) != nullptr; }
    // The accurate seek a user's own loop would make: the key frame before the target,
    // decoded forward to the target's picture.
    bool seekToPicture(int64_t target) {
        int64_t shown = 0;
        return bare_.seekTo(target, &shown) != nullptr;
    }

private:
    bench::BareVideo bare_;
};

template <typename Side> double decodeFps(Side& side, int* frames) {
    const auto t0 = Clock::now();
    *frames = 0;
    if (!side.begin())
        return 0;
    int64_t pts = 0;
    while (side.nextFrame(&pts))
        ++*frames;
    return *frames / secondsSince(t0);
}

// Milliseconds from the seek request to the first frame at or after the target.
template <typename Side> double accurateSeekMs(Side& side, int64_t target) {
    const auto t0 = Clock::now();
    side.seekToPicture(target);
    return secondsSince(t0) * 1000;
}

// Peak resident memory in MiB of one decode to the end by the side that make builds, run in
// a child process of its own so that neither side's peak hides the other's; -1 on failure.
template <typename Make> double peakMiB(Make make) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        auto side = make();
        int frames = 0;
        if (side->ok())
            decodeFps(*side, &frames);
        _exit(frames > 0 ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss / 1024.0; // kilobytes
}

} // namespace

int main() {
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    const std::string path = std::string(dir ? dir : "build/release/media") + "/bench_1080p.mp4";
    av_log_set_level(AV_LOG_ERROR);
    SetLogLevel(2);

    // Measured first, while this process runs no thread that a child could inherit stuck.
    const double projectMiB =
        peakMiB([&] { return std::make_unique<Project>(path, "1", AV_APP_TYPE_INFO); });
    const double referenceMiB = peakMiB([&] { return std::make_unique<Reference>(path, 1); });

    double worstRatio = 1e9, shownProject = 0, shownReference = 0;
    struct Setting {
        const char* name;
        const char* option;
        int threads;
    };
    for (const Setting& s : {Setting{"1 thread", "1", 1}, Setting{"auto threads", "0", 0}}) {
        int projectFrames = 0, referenceFrames = 0;
        // Runs in pairs, each side first in every other pair, so that neither a busy
        // moment of the machine nor what the first decode warms up favours one side; the
        // pair with the median ratio is shown.
        std::vector<std::pair<double, double>> pairs;
        for (int run = 0; run < 7; ++run) {
            Project p(path, s.option, AV_APP_TYPE_INFO);
            Reference r(path, s.threads);
            if (!p.ok() || !r.ok()) {
                std::fprintf(stderr, "cannot open %s\n", path.c_str());
                return 1;
            }
            double pf = 0, rf = 0;
            if (run % 2 == 0) {
                pf = decodeFps(p, &projectFrames);
                rf = decodeFps(r, &referenceFrames);
            } else {
                rf = decodeFps(r, &referenceFrames);
                pf = decodeFps(p, &projectFrames);
            }
            pairs.emplace_back(pf, rf);
        }
        const auto [project, reference] = bench::medianPair(pairs);
        const double ratio = project / reference;
        if (projectFrames != referenceFrames)
            std::fprintf(stderr, "decode (%s): %d frames against %d\n", s.name, projectFrames,
                         referenceFrames);
        const std::string name = std::string("decode (") + s.name + ")";
        bench::printLine(name.c_str(), project, reference, "fps", true);
        if (ratio < worstRatio) {
            worstRatio = ratio;
            shownProject = project;
            shownReference = reference;
        }
    }

    const int64_t targets[] = {2300000, 7700000, 4100000, 8900000, 1300000,
                               6500000, 3700000, 5900000, 2900000};
    std::vector<double> projectMs, referenceMs;
    {
        Project p(path, "1", AV_APP_TYPE_PLAYBACK);
        Reference r(path, 1);
        if (!p.begin() || !r.begin())
            return 1;
        // Each target several times, alternating sides; the best of each counts.
        for (int64_t t : targets) {
            double pBest = 1e9, rBest = 1e9;
            for (int run = 0; run < 3; ++run) {
                pBest = std::min(pBest, accurateSeekMs(p, t));
                rBest = std::min(rBest, accurateSeekMs(r, t));
            }
            projectMs.push_back(pBest);
            referenceMs.push_back(rBest);
        }
    }
    const double pm = median(projectMs), rm = median(referenceMs);
    bench::printLine("seek", pm, rm, "ms", false);
    bench::printLine("decode", shownProject, shownReference, "fps", true);
    bench::printLine("decode-memory", projectMiB, referenceMiB, "MiB", false);
    return 0;
}
