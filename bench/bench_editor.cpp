// Pushes decoded 1080p frames through a stream editor with crop, pad, scale, colour and
// de-interlace, and the same frames through the same filter chain driven directly with
// libavfilter. Both run one filter thread. The last line is the figure.
#include "../tests/support/RefFilterChain.h"
#include "EditConf.h"
#include "StreamEditor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <Rezorez.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A floor for stopping the read, not an exact count: decode() checks it between packets, so a
// packet that yields several pictures can take the clip past it, and a short clip gives fewer.
constexpr int kFrames = 60;
constexpr int kRounds = 4;
constexpr int kTrials = 5;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

// The decoded input that both sides share. The frames stay owned here and are pushed again in each
// round and trial, so a push must leave them usable.
struct Clip {
    std::vector<Frame> frames;
    SRC_ST_PROP props{};
};

bool decode(const std::string& path, Clip* clip) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0)
        return false;
    // Declared before the decoder's owner, so on each return the codec context is freed first and
    // the input closed after it.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtOwner(
        fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(fmt, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    // Passing &codec makes the search skip streams that have no decoder, so an index of 0 or more
    // comes with codec set.
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0)
        return false;
    AVStream* st = fmt->streams[index];
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> dec(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    if (avcodec_parameters_to_context(dec.get(), st->codecpar) < 0 ||
        avcodec_open2(dec.get(), codec, nullptr) < 0)
        return false;
    AVPacket* pkt = av_packet_alloc();
    // The size is tested before the read, so no packet is fetched and then left without its unref.
    // The decoder is not drained at the end: pictures it still holds are left out of the clip.
    while (static_cast<int>(clip->frames.size()) < kFrames && av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == index && avcodec_send_packet(dec.get(), pkt) >= 0) {
            for (;;) {
                // A fresh frame for each attempt, as the clip keeps those that get filled; the
                // empty one of the last attempt is freed on the break.
                Frame f(av_frame_alloc());
                if (avcodec_receive_frame(dec.get(), f.get()) < 0)
                    break;
                clip->frames.push_back(std::move(f));
            }
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    if (clip->frames.empty())
        return false;
    const AVFrame* f = clip->frames[0].get();
    SRC_ST_PROP::Video& v = clip->props.video;
    v.width = f->width;
    v.height = f->height;
    v.pixFmt = f->format;
    v.timeBaseNum = st->time_base.num;
    v.timeBaseDen = st->time_base.den;
    // Square pixels, whatever the stream says, to agree with the pixel_aspect=1/1 that
    // runReference() gives its chain.
    v.sarNum = 1;
    v.sarDen = 1;
    return true;
}

// Pushes every frame kRounds times with rising timestamps; returns frames per second.
template <typename Push, typename Drain>
double run(const Clip& clip, Push push, Drain drain, int* outputs) {
    const auto start = std::chrono::steady_clock::now();
    int64_t pts = 0;
    // The gap between the first two frames, in stream time base units: pts 0 and 512 give 512.
    // Equal or falling timestamps give 1, so that time still rises. Rewriting pts below keeps this
    // gap, so later runs find the same step.
    const int64_t step = clip.frames.size() > 1
                             ? std::max<int64_t>(1, clip.frames[1]->pts - clip.frames[0]->pts)
                             : 1;
    for (int r = 0; r < kRounds; ++r)
        for (const Frame& f : clip.frames) {
            // Overwrites the shared frame's own timestamp. It carries on across rounds, since
            // starting again at the clip's first pts would send time backwards in the filters.
            f->pts = pts;
            pts += step;
            if (!push(f.get()))
                return 0;
            *outputs += drain();
        }
    // A null frame ends the input, so that filters holding frames back release them; the drain
    // after it counts those, and both fall within the measured time.
    push(nullptr);
    *outputs += drain();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Counts frames pushed in, not those that came out: 60 frames in 4 rounds taking 2 s give 120
    // fps.
    return kRounds * static_cast<double>(clip.frames.size()) / seconds;
}

double runEditor(const Clip& clip, const EditConf& conf, std::string* text, int* outputs) {
    StreamEditor editor;
    const std::vector<SRC_ST_PROP> props{clip.props};
    const std::vector<int> types{AVMEDIA_TYPE_VIDEO};
    // The stream pointer is null, so the clip's properties and media type are handed over
    // directly. Building the graph happens before run() starts its clock.
    if (editor.init("", {"i0"}, {nullptr}, {&conf}, &props, &types) != 0)
        return 0;
    *text = editor.graphText();
    return run(
        clip, [&](AVFrame* f) { return editor.pushFrame("i0", f) == 1; },
        [&] {
            int n = 0;
            while (AVFrame* out = editor.takeOutput()) {
                av_frame_free(&out);
                ++n;
            }
            return n;
        },
        outputs);
}

double runReference(const Clip& clip, const std::string& text, int* outputs) {
    const SRC_ST_PROP::Video& v = clip.props.video;
    char args[256];
    // Describes the input from the same properties the editor received, so that the chain text
    // meets the same size, pixel format and time base.
    std::snprintf(args, sizeof(args),
                  "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=1/1", v.width, v.height,
                  v.pixFmt, v.timeBaseNum, v.timeBaseDen);
    mp::test::RefFilterChain chain(args, text);
    if (!chain.ok())
        return 0;
    // One frame serves all pulls, so each picture must be unreferenced before the next pull.
    AVFrame* out = av_frame_alloc();
    const double fps = run(
        clip, [&](AVFrame* f) { return chain.push(f) >= 0; },
        [&] {
            int n = 0;
            while (chain.pull(out) >= 0) {
                av_frame_unref(out);
                ++n;
            }
            return n;
        },
        outputs);
    av_frame_free(&out);
    return fps;
}

} // namespace

int main() {
    const char* dir = std::getenv("MP_TEST_MEDIA_DIR");
    const std::string path = std::string(dir ? dir : "build/release/media") + "/bench_1080p.mp4";
    Clip clip;
    if (!decode(path, &clip)) {
        std::fprintf(stderr, "cannot decode %s\n", path.c_str());
        return 1;
    }
    SetLogLevel(2); // the editor's build notes would only add noise

    EditConf conf;
    conf.cropOn = true;
    conf.cropZoom = CICropAndZoom{40, 0, 1840, 1080, CROPZOOM_KEEP_ASPECT};
    conf.outWidth = 1280;
    conf.outHeight = 720;
    conf.aspectNum = 16;
    conf.aspectDen = 9;
    conf.padAllowed = true;
    conf.effectOn = true;
    conf.effect = CIEffectV{10, 10, 0, 0, 1};

    // The chain text comes from the editor, so it runs first once; then the two take
    // turns in changing order, and each keeps its best run. Every run must hand out the
    // same number of frames.
    std::string text;
    int expected = 0;
    double project = runEditor(clip, conf, &text, &expected), reference = 0;
    bool same = expected > 0;
    // Stops at the first trial whose counts differ. Even trials start with the reference, which
    // thus follows the editor run above.
    for (int t = 0; t < kTrials && same; ++t) {
        int p = 0, r = 0;
        if (t % 2) {
            project = std::max(project, runEditor(clip, conf, &text, &p));
            reference = std::max(reference, runReference(clip, text, &r));
        } else {
            reference = std::max(reference, runReference(clip, text, &r));
            project = std::max(project, runEditor(clip, conf, &text, &p));
        }
        // A side that cannot be built returns 0, which max() ignores, but its count also stays 0
        // and so differs from expected.
        same = p == expected && r == expected;
    }
    if (project <= 0 || reference <= 0 || !same) {
        std::fprintf(stderr, "a run failed or the two disagree on the frames out\n");
        return 1;
    }
    std::fprintf(stderr, "chain: %s\n", text.c_str());
    std::fprintf(stderr, "%d decoded frames, %d rounds, best of %d\n",
                 static_cast<int>(clip.frames.size()), kRounds, kTrials);
    std::printf("editor: project %.1f fps, reference %.1f fps, ratio %.3f (higher is better)\n",
                project, reference, project / reference);
    return 0;
}
