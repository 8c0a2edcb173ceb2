/*
 * Stands in for both sides of the video render, so a test can run it without a controller or a
 * window. The render asks the host for sync, pause and seek answers, which come from atomics the
 * test may change at any moment, and hands pictures back, which the host copies under a lock.
 * Pictures for a widget go to the sink, which copies the planes before returning, so a test can
 * compare them later. The input side is built in memory with FFmpeg's own allocators: frames, a
 * stream record and bitmap subtitles.
 */
#pragma once

// Fakes around the video render: a controller side whose answers the test sets, a widget
// that keeps what it was handed, an injected clock, and small frames made in memory.

#include "IVideoSink.h"
#include "control/PlayInterfaces.h"
#include "video/MpVideoRender.h"
#include "video/TPlanarBuffer.h"

#include "EditConf.h"
#include "MediaInputRecords.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

namespace mp::test {

// Gives the one application object Qt allows in a process: one that exists already is reused,
// otherwise it is made on the first call. It is never deleted, so it outlives every object a test
// makes.
inline QCoreApplication* videoApp() {
    if (QCoreApplication::instance())
        return QCoreApplication::instance();
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so all of
    // these must be static; locals would dangle after the return.
    static int argc = 1;
    static char name[] = "player_video_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return app;
}

// A copied output picture: bytes holds lineSize * height bytes, with three bytes to a pixel. Only
// snapshots carry a which from the caller; originals and renders store 0.
struct Picture {
    std::vector<uint8_t> bytes;
    int width = 0, height = 0, lineSize = 0, which = 0;
    double position = 0;
};

class FakeRenderHost : public IRenderHost {
public:
    std::atomic<int> sync{1};
    std::atomic<int> drop{-1};
    std::atomic<bool> audio{false};
    std::atomic<bool> alone{false};
    std::atomic<bool> abort{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> step{false};
    std::atomic<bool> videoCallback{false};
    std::atomic<double> master{0.0};
    std::atomic<bool> seekDone{true};
    std::atomic<int> eofReports{0};
    std::atomic<int> togglePauses{0};
    std::atomic<int> forcedOnly{0};

    // Guards the three vectors below. They are public, so a test that reads originals or renders
    // while pictures may still arrive must hold it; snapshotsCopy does so for snapshots.
    mutable std::mutex lock;
    std::vector<Picture> originals, renders, snapshots;
    // The edits are a whole struct, which can't be swapped as one atomic, so a separate lock keeps
    // a reader from seeing half of a new set.
    mutable std::mutex editLock;
    AVEditConf edits{};

    int syncType() const override { return sync; }
    int frameDrop() const override { return drop; }
    bool hasAudioOutput() const override { return audio; }
    bool picturesAlone() const override { return alone; }
    bool hasVideoOutput() const override { return true; }
    bool hasSubtitleOutput() const override { return true; }
    bool is_abort_request() const override { return abort; }
    bool is_paused() const override { return paused; }
    bool is_step() const override { return step; }
    bool usingVideoCallback() const override { return videoCallback; }
    double get_master_clock() const override { return master; }
    // As the controller: a video behind the master shows at once, ahead waits twice.
    double compute_target_delay(double delay) const override {
        // Type 1 makes video the master, and so does type 0 when there is no audio output. Video
        // then has nothing to follow and the delay stays as it came.
        const bool videoMaster = sync == 1 || (sync == 0 && !audio);
        if (videoMaster || !videoClock)
            return delay;
        // With a delay of 0.04 and the master at 10.0, a video clock of 9.9 gives 0, 10.1 gives
        // 0.08 and 10.02 keeps 0.04. The threshold never drops below 0.01, and a gap of 10 seconds
        // or more is left uncorrected.
        const double diff = videoClock() - master;
        const double threshold = std::max(delay, 0.01);
        if (std::fabs(diff) < 10.0) {
            if (diff <= -threshold)
                return 0.0;
            if (diff >= threshold)
                return 2 * delay;
        }
        return delay;
    }
    // Left empty, compute_target_delay returns the delay unchanged. Nothing guards it, so set it
    // before another thread can ask for a delay.
    std::function<double()> videoClock;
    // The flipped flag also changes procForNextDisplay, which refuses the next display while
    // paused is set.
    void stream_toggle_pause() override {
        ++togglePauses;
        paused = !paused;
    }
    void getEditConf(AVEditConf* target) const override {
        std::lock_guard<std::mutex> g(editLock);
        *target = edits;
        // Written after the copy, so the atomic wins over any forcedOnly that came in through
        // setEdits; set forcedOnly itself to change it.
        target->effectS.forcedOnly = forcedOnly;
    }
    void setEdits(const AVEditConf& conf) {
        std::lock_guard<std::mutex> g(editLock);
        edits = conf;
    }
    void outputOriginal(const uint8_t* data, int w, int h, int ls, double pos) override {
        // keep has released the lock by the time the hook runs, so duringDisplay may block or call
        // snapshotsCopy without a deadlock.
        keep(originals, data, w, h, ls, 0, pos);
        if (duringDisplay)
            duringDisplay();
    }
    // Runs inside a display (at its original output), to make a display slow.
    std::function<void()> duringDisplay;
    void outputRender(const uint8_t* data, int w, int h, int ls, double pos) override {
        keep(renders, data, w, h, ls, 0, pos);
    }
    void outputSnapshot(const uint8_t* data, int w, int h, int ls, int which, double pos) override {
        keep(snapshots, data, w, h, ls, which, pos);
    }
    bool forceRefreshDone() override { return false; }
    bool checkAutoPause(bool) override { return false; }
    // Counts every call, whatever the flag says, so a repeated report shows up as 2.
    void procStreamEOFReached(bool) override { ++eofReports; }
    bool needProcSeekRequest() override { return false; }
    bool procForNextDisplay() override { return !paused; }
    bool procSeekSyncForVideo(double) override { return true; }
    // The one seek answer a test can change: with seekDone false, the seek is reported as
    // unfinished until the test sets it again.
    bool procSeekDoneForVideo(double) override { return seekDone; }
    bool procSeekSyncForAudio() override { return true; }
    bool checkNeedDropAudioDataForSeek(double) override { return false; }
    bool checkNeedMute() override { return false; }

    std::vector<Picture> snapshotsCopy() const {
        std::lock_guard<std::mutex> g(lock);
        return snapshots;
    }

private:
    // Copies the picture, so the caller's memory may be reused after the return. The line size is
    // kept as given, so row y starts at y * ls in the copy as well.
    void keep(std::vector<Picture>& into, const uint8_t* data, int w, int h, int ls, int which,
              double pos) {
        std::lock_guard<std::mutex> g(lock);
        Picture p;
        // Only the pixels: what a line holds past them is the scaler's padding, which
        // nothing writes.
        p.bytes.assign(static_cast<size_t>(ls) * h, 0);
        // For a width of 5 and a line size of 32, 15 bytes of each line are copied and 17 stay
        // zero, which makes two copies comparable byte by byte. The minimum keeps a line size
        // shorter than the pixels from running into the next row.
        const size_t visible = std::min<size_t>(static_cast<size_t>(w) * 3, ls);
        for (int y = 0; y < h; ++y)
            std::memcpy(p.bytes.data() + static_cast<size_t>(y) * ls,
                        data + static_cast<size_t>(y) * ls, visible);
        p.width = w;
        p.height = h;
        p.lineSize = ls;
        p.which = which;
        p.position = pos;
        into.push_back(std::move(p));
    }
};

// A widget that keeps the last picture it was handed.
class FakeSink : public IVideoSink {
public:
    explicit FakeSink(bool yuyv = false) : yuyv_(yuyv) {}
    // Called here because the mutex and the planes still exist in this body; by the time the base
    // destructor runs they are gone.
    ~FakeSink() override { leaveList(); }

    bool render(const TPlanarBuffer* buffer, int format, int width, int height, int aspectNum,
                int aspectDen) override {
        std::lock_guard<std::mutex> g(lock);
        ++calls;
        hasBuffer = buffer != nullptr;
        this->format = format;
        this->width = width;
        this->height = height;
        this->aspectNum = aspectNum;
        this->aspectDen = aspectDen;
        planes.clear();
        // A null buffer is a clearing call: it counts in calls and empties planes, but returns
        // before the seen fields, which go on describing the last picture.
        if (!buffer)
            return true;
        for (int i = 0; i < buffer->planeCount(); ++i) {
            const uint8_t* data = buffer->planeData(i);
            const size_t bytes = static_cast<size_t>(buffer->lineBytes(i)) * buffer->rows(i);
            planes.push_back(
                {buffer->lineBytes(i), buffer->rows(i), std::vector<uint8_t>(data, data + bytes)});
        }
        // The last real picture, kept past a clearing call.
        seenFormat = format;
        seenWidth = width;
        seenHeight = height;
        seenAspect = aspectNum;
        seenPlanes = planes;
        return true;
    }
    bool isExtensionSupportedYUYV422() const override { return yuyv_; }
    bool renderShared(const std::shared_ptr<const TPlanarBuffer>& buffer, int format,
                      int planeWidth, int planeHeight, int width, int height, int aspectNum,
                      int aspectDen) override {
        {
            // The lock is held only for this block, because render takes the same mutex and
            // std::mutex can't be locked twice by one thread.
            std::lock_guard<std::mutex> g(lock);
            seenLabelWidth = width;
            seenLabelHeight = height;
            // Shares ownership, so the buffer stays alive until the next shared call replaces it
            // or the sink is destroyed. A null buffer lets go of the old one.
            held = buffer;
        }
        return render(buffer.get(), format, planeWidth, planeHeight, aspectNum, aspectDen);
    }
    // A size of 0 is not known, as a sink that was never laid out.
    bool viewSize(int* width, int* height) const override {
        *width = viewWidth.load();
        *height = viewHeight.load();
        // Both sizes are written even when the answer is false, so the caller must go by the
        // result and not by the values.
        return *width > 0 && *height > 0;
    }

    struct Plane {
        int lineBytes, rows;
        std::vector<uint8_t> bytes;
    };
    std::mutex lock;
    int calls = 0;
    bool hasBuffer = false;
    int format = -2, width = -1, height = -1, aspectNum = -1, aspectDen = -1;
    std::vector<Plane> planes;
    int seenFormat = -2, seenWidth = -1, seenHeight = -1, seenAspect = -1;
    std::vector<Plane> seenPlanes;
    // The size the last shared picture stands for, and that picture, kept as a widget does.
    int seenLabelWidth = -1, seenLabelHeight = -1;
    std::shared_ptr<const TPlanarBuffer> held;
    std::atomic<int> viewWidth{0}, viewHeight{0};

private:
    bool yuyv_;
};

// A clock the test moves by hand.
struct ManualClock {
    std::atomic<double> now{100.0};
    // The returned function holds a pointer to this clock, so the clock must outlive whatever the
    // function was given to.
    MpVideoRender::WallClock fn() {
        return [this] { return now.load(); };
    }
};

// Plane 0 is filled with luma and the chroma planes with 128, which is no colour, so the picture
// is a flat grey in the YUV formats. The result is null if the buffers can't be allocated.
inline FramePtr makeFrame(int width, int height, int64_t ptsMicros,
                          AVPixelFormat format = AV_PIX_FMT_YUV420P, uint8_t luma = 100) {
    FramePtr f(av_frame_alloc());
    f->width = width;
    f->height = height;
    f->format = format;
    f->pts = ptsMicros;
    f->sample_aspect_ratio = AVRational{1, 1};
    // Needs width, height and format set first, since it works out the plane sizes from them.
    // Lines are aligned, so linesize can be larger than the width and rows must be stepped by
    // linesize.
    if (av_frame_get_buffer(f.get(), 32) < 0)
        return nullptr;
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        const int rows = p == 0 || format != AV_PIX_FMT_YUV420P ? height : (height + 1) / 2;
        std::memset(f->data[p], p == 0 ? luma : 128, static_cast<size_t>(f->linesize[p]) * rows);
    }
    if (format == AV_PIX_FMT_YUVA420P)
        std::memset(f->data[3], 255, static_cast<size_t>(f->linesize[3]) * height);
    return f;
}

// A stream record that tells the render its frame duration.
inline avMediaInputStream videoStreamRecord(int width, int height, AVRational codecTimeBase) {
    avMediaInputStream s;
    std::memset(&s, 0, sizeof(s));
    s.mediaType = AVMEDIA_TYPE_VIDEO;
    s.width = width;
    s.height = height;
    s.codecTimeBase = codecTimeBase;
    s.sampleAspectRatio = AVRational{1, 1};
    // Set by hand because the zeroed record would hold 0, which is also the index of a first
    // stream.
    s.companionStream = -1;
    return s;
}

// One rectangle of a bitmap subtitle: every index sample is index, the palette holds
// colours entries of colour (allocated exactly, so a read past it is caught).
struct SubRectSpec {
    int x = 0, y = 0, w = 0, h = 0;
    bool forced = false;
    int lineSize = -1; // -1: the width
    int colours = 2;
    uint8_t index = 1;
    uint32_t colour = 0xFFFFFFFFu;
};

// The caller owns the result and releases it with avsubtitle_free, which is why every block comes
// from FFmpeg's allocator. The display times are milliseconds counted from pts, which is in
// microseconds: a pts of 2000000 with 500 and 3000 shows from 2.5 to 5 seconds.
inline AVSubtitle makeBitmapSubtitle(int64_t ptsMicros, uint32_t startMs, uint32_t endMs,
                                     std::initializer_list<SubRectSpec> rects) {
    AVSubtitle s;
    std::memset(&s, 0, sizeof(s));
    s.pts = ptsMicros;
    s.start_display_time = startMs;
    s.end_display_time = endMs;
    s.rects = static_cast<AVSubtitleRect**>(av_calloc(rects.size(), sizeof(AVSubtitleRect*)));
    for (const SubRectSpec& spec : rects) {
        AVSubtitleRect* r = static_cast<AVSubtitleRect*>(av_mallocz(sizeof(AVSubtitleRect)));
        r->type = SUBTITLE_BITMAP;
        r->x = spec.x;
        r->y = spec.y;
        r->w = spec.w;
        r->h = spec.h;
        r->nb_colors = spec.colours;
        r->linesize[0] = spec.lineSize < 0 ? spec.w : spec.lineSize;
        // A width of 10, a line size of 16 and 4 rows give 64 bytes. Raising both factors to at
        // least 1 keeps zero or negative sizes in a spec from asking for nothing or wrapping to a
        // huge size.
        const size_t bytes = static_cast<size_t>(std::max(r->linesize[0], 1)) *
                             static_cast<size_t>(std::max(spec.h, 1));
        r->data[0] = static_cast<uint8_t*>(av_malloc(bytes));
        std::memset(r->data[0], spec.index, bytes);
        const size_t entries = static_cast<size_t>(std::max(spec.colours, 1));
        r->data[1] = static_cast<uint8_t*>(av_mallocz(entries * 4));
        // Entry 0 is fully transparent and the others take the spec's colour, so the default index
        // 1 draws opaque white and index 0 draws nothing. With colours at 1, index 1 lies past the
        // palette.
        for (int i = 0; i < spec.colours; ++i)
            reinterpret_cast<uint32_t*>(r->data[1])[i] = i == 0 ? 0u : spec.colour;
        r->flags = spec.forced ? AV_SUBTITLE_FLAG_FORCED : 0;
        // num_rects starts at 0 from the memset and grows only once a rectangle is filled in, so
        // it matches the finished entries.
        s.rects[s.num_rects++] = r;
    }
    return s;
}

} // namespace mp::test
