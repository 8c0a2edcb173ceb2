// The render over real inputs of the engine: a watermark picture changes exactly its
// area, text subtitles of an SRT stream show at their times, and a 3D layout doubles
// the render and widget sizes.
#include "TestMedia.h"
#include "VideoTestKit.h"

#include "avMediaInput.h"
#include "video/TPixelFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace mp::test;
using Clock = std::chrono::steady_clock;

// Feeds frames and subtitles read from clips straight into a video render and judges the outcome
// by the pixels of its snapshots. A test opens a clip through a wrapper that closes it at scope
// end, hands its streams to the render, builds an editor from an edit configuration, then loops
// over packets and releases each after use. A manual clock stands in for wall time, so a single
// refresh tick can show a queued frame without waiting. The decoded snapshot comes before the
// edited one, and tests compare the two as a pair.
struct InputFile {
    explicit InputFile(const std::string& description)
        : file(avMedia_ParseInputFileSimple(description.c_str())) {}
    ~InputFile() { avMedia_CloseInputFile(file); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    avMediaInputStream* firstOf(int type) const {
        // A file that failed to parse is null and gives no stream, so callers that check the
        // result here also learn that the open failed.
        for (int i = 0; file && i < file->streamCount; ++i)
            if (file->streams[i]->mediaType == type)
                return file->streams[i];
        return nullptr;
    }
    // Keeps only these streams and starts reading.
    bool start(std::initializer_list<avMediaInputStream*> keep) {
        // The file must not be null here; callers get this far only with a stream that firstOf
        // found.
        for (int i = 0; i < file->streamCount; ++i) {
            bool used = false;
            for (avMediaInputStream* s : keep)
                used = used || s == file->streams[i];
            // Kept streams get 1 and the others 0, the reverse of what the function's name
            // suggests.
            avMedia_SetDiscardFlag(file->streams[i], used ? 1 : 0);
        }
        return avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK) == 0;
    }
    // The next frame or subtitle; false at the end or after 10 s without one.
    bool next(avMediaInputPacket* pkt) {
        // The deadline is set once per call. Until it passes, EAGAIN is retried at once with a
        // freshly zeroed packet; afterwards EAGAIN is returned like any other negative code, as
        // false.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::memset(pkt, 0, sizeof(*pkt));
            const int ret = avMedia_GetInputPkt(file, pkt);
            if (ret == AVERROR(EAGAIN) && Clock::now() < deadline)
                continue;
            return ret >= 0;
        }
    }
    void release(avMediaInputPacket* pkt) { avMedia_ReleaseInputPkt(file, pkt); }

    avMediainputfile* file;
};

class VideoEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        videoApp();
        render = std::make_unique<MpVideoRender>(host);
        render->setWallClock(clock.fn());
    }
    // Queues the frame and shows it with both snapshots.
    void show(const AVFrame* frame) {
        // A failed ASSERT leaves only this helper, so the calling test goes on and has to notice a
        // missing picture by its snapshots.
        ASSERT_TRUE(render->onVideoFrame(frame));
        render->setSnapshotBits(3);
        // One second past the frame timer makes the queued picture due at the very next tick.
        clock.now = render->frameTimer() + 1.0;
        render->refreshTick();
    }

    // Reads the clip's video stream alone and hands it to the render.
    bool startVideo(InputFile& clip) {
        avMediaInputStream* video = clip.firstOf(AVMEDIA_TYPE_VIDEO);
        if (!video || !clip.start({video}))
            return false;
        render->openStreams(video, nullptr);
        return true;
    }

    // Members are destroyed in reverse order, so the render goes before the host and the clock it
    // was given.
    FakeRenderHost host;
    ManualClock clock;
    std::unique_ptr<MpVideoRender> render;
};

// With every byte zero all edits are off; a test then switches on just the ones it needs.
AVEditConf noEdits() {
    AVEditConf c;
    std::memset(&c, 0, sizeof(c));
    return c;
}

const uint8_t* pixel(const Picture& p, int x, int y) {
    // A pixel takes three bytes, and rows are lineSize bytes apart, which may be more than three
    // times the width.
    return p.bytes.data() + static_cast<size_t>(y) * p.lineSize + x * 3;
}

struct MarkRow {
    const char* name;
    int width, height;           // asked for (0: the picture's own)
    int shownWidth, shownHeight; // what lands on the picture
    // The text expected between the prefix and the file option, with its own leading comma; empty
    // when no size is asked for.
    const char* crop;
};

class WatermarkTest : public VideoEngineTest, public ::testing::WithParamInterface<MarkRow> {};

TEST_P(WatermarkTest, AnOpaqueWatermarkChangesExactlyItsArea) {
    const MarkRow& r = GetParam();
    InputFile clip(mediaPath("h264_aac.mp4"));
    ASSERT_TRUE(startVideo(clip));

    AVEditConf conf = noEdits();
    conf.enableWaterMark = 1;
    const std::string mark = mediaPath("opaque.png");
    std::strncpy(conf.waterMark.path, mark.c_str(), sizeof(conf.waterMark.path) - 1);
    conf.waterMark.x = 40;
    conf.waterMark.y = 20;
    conf.waterMark.width = r.width;
    conf.waterMark.height = r.height;
    ASSERT_TRUE(render->rebuildEditor(conf));
    // The path is expected unescaped, so this holds only while the media directory has no comma in
    // its name.
    EXPECT_EQ(render->lastWatermarkDescription(),
              std::string("normal=raw:ffmpeg") + r.crop + ",fn:file:" + mark);
    EXPECT_EQ(render->lastFilterText(), "[i0] [i1] overlay=40:20 , format=yuv420p ");

    avMediaInputPacket pkt;
    // Releases packets until the first frame; that frame stays held, because show still reads it,
    // and is released afterwards.
    while (clip.next(&pkt) && pkt.kind != AVMI_PACKET_FRAME)
        clip.release(&pkt);
    ASSERT_EQ(pkt.kind, AVMI_PACKET_FRAME);
    show(pkt.payload.frame);
    clip.release(&pkt);

    const auto shots = host.snapshotsCopy();
    ASSERT_EQ(shots.size(), 2u);
    const Picture& decoded = shots[0];
    const Picture& edited = shots[1];
    ASSERT_EQ(edited.width, decoded.width);
    ASSERT_EQ(edited.height, decoded.height);
    // Exclusive right and lower edges: the 32 by 16 mark at 40,20 covers x 40 to 71 and y 20 to
    // 35.
    const int x1 = 40 + r.shownWidth, y1 = 20 + r.shownHeight;
    int inside = 0, outsideChanged = 0;
    for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width; ++x) {
            const bool in = x >= 40 && x < x1 && y >= 20 && y < y1;
            // A border of two pixels around the mark is left out of both counts. In 4:2:0 a colour
            // sample is shared by two by two pixels, so the mark's edge can tint its neighbours.
            const bool near = x >= 38 && x < x1 + 2 && y >= 18 && y < y1 + 2;
            const uint8_t* e = pixel(edited, x, y);
            if (in)
                inside += e[0] > 240 && e[1] > 240 && e[2] > 240;
            else if (!near)
                outsideChanged += std::memcmp(e, pixel(decoded, x, y), 3) != 0;
        }
    // Every pixel of the area must be near white in all three channels: 32 * 16 = 512 for the
    // first row, 16 * 8 = 128 for the second.
    EXPECT_EQ(inside, r.shownWidth * r.shownHeight);
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_TRUE(render->hasCurrentEditor());
}

INSTANTIATE_TEST_SUITE_P(Rows, WatermarkTest,
                         ::testing::Values(MarkRow{"its_own_size", 0, 0, 32, 16, ""},
                                           MarkRow{"a_size_of_its_own", 16, 8, 16, 8,
                                                   ",crop:0:0:0:0:16:8:16:8:0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VideoEngineTest, AWatermarkThatDoesNotOpenGivesAnEditorOfThePictureAlone) {
    InputFile clip(mediaPath("h264_aac.mp4"));
    avMediaInputStream* video = clip.firstOf(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    render->openStreams(video, nullptr);
    AVEditConf conf = noEdits();
    conf.enableWaterMark = 1;
    std::strncpy(conf.waterMark.path, "/nonexistent/mark.png", sizeof(conf.waterMark.path) - 1);
    // A mark that cannot be opened does not fail the rebuild; the filter text falls back to the
    // one without an overlay. No frame is needed to see this, so the clip is never started.
    EXPECT_TRUE(render->rebuildEditor(conf));
    EXPECT_EQ(render->lastFilterText(), "[i0] format=yuv420p ");
}

// Luma-ish difference between the two snapshots in the lower half of the picture.
int changedBelowMiddle(const Picture& a, const Picture& b) {
    // Counts pixels with a difference in any of their three bytes, however small. Both pictures
    // must have the same size, since the bounds come from the first alone.
    int n = 0;
    for (int y = a.height / 2; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += std::memcmp(pixel(a, x, y), pixel(b, x, y), 3) != 0;
    return n;
}

TEST_F(VideoEngineTest, TextSubtitlesShowDuringTheirTimeAndNotBetween) {
    InputFile clip("normal=sub2v:3,fn:" + mediaPath("two_audio_srt.mkv"));
    avMediaInputStream* video = clip.firstOf(AVMEDIA_TYPE_VIDEO);
    avMediaInputStream* subs = clip.firstOf(AVMEDIA_TYPE_SUBTITLE);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(subs, nullptr);
    ASSERT_TRUE(clip.start({video, subs}));
    render->openStreams(video, subs);
    ASSERT_TRUE(render->rebuildEditor(noEdits()));

    // Shown time -> pixels the subtitle changed below the middle.
    std::vector<std::pair<double, int>> shown;
    avMediaInputPacket pkt;
    while (clip.next(&pkt)) {
        if (pkt.kind == AVMI_PACKET_SUBTITLE && pkt.streamIndex == subs->index) {
            EXPECT_TRUE(render->enqueueSubtitle(&pkt.payload.subtitle));
        } else if (pkt.kind == AVMI_PACKET_FRAME && pkt.streamIndex == video->index) {
            const size_t before = host.snapshotsCopy().size();
            show(pkt.payload.frame);
            const auto shots = host.snapshotsCopy();
            // A frame that did not produce both snapshots is skipped, as there would be no pair to
            // compare.
            if (shots.size() == before + 2)
                shown.emplace_back(render->currentPictureTime(),
                                   changedBelowMiddle(shots[before], shots[before + 1]));
        }
        clip.release(&pkt);
    }
    ASSERT_GT(shown.size(), 60u);
    // Finds the first picture shown at or after the time, with a millisecond of slack for
    // rounding; this relies on the list being in time order. If no picture is that late the result
    // is -1, which fails both the checks for 0 and those for more than 50.
    auto changedAt = [&](double t) {
        for (const auto& s : shown)
            if (s.first >= t - 0.001)
                return s.second;
        return -1;
    };
    EXPECT_EQ(changedAt(0.2), 0) << "before the first subtitle";
    EXPECT_GT(changedAt(1.0), 50) << "during the first subtitle";
    EXPECT_EQ(changedAt(1.68), 0) << "between the two subtitles";
    EXPECT_GT(changedAt(2.2), 50) << "during the second subtitle";
}

// Mean difference of two snapshots of the same size.
double meanDifference(const Picture& a, const Picture& b) {
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width * 3; ++x)
            sum += std::abs(int(a.bytes[size_t(y) * a.lineSize + x]) -
                            int(b.bytes[size_t(y) * b.lineSize + x]));
    // The result is a mean per byte, from 0 for equal pictures to 255 at most.
    return sum / (double(a.width) * a.height * 3);
}

// De-interlacing keeps the last picture back; after a seek that picture, from before it,
// must not come out on the first pictures shown from the new position.
TEST_F(VideoEngineTest, ASeekDropsThePictureTheDeinterlacingEditorHeldBack) {
    InputFile clip(mediaPath("h264_aac.mp4"));
    ASSERT_TRUE(startVideo(clip));
    AVEditConf conf = noEdits();
    conf.enableEffectV = 1;
    conf.effectV.deinterlace = 1;
    ASSERT_TRUE(render->rebuildEditor(conf));

    // Shows up to count pictures; the decoded and edited snapshots of each one shown.
    auto showPictures = [&](int count, std::vector<Picture>* decoded,
                            std::vector<Picture>* edited) {
        avMediaInputPacket pkt;
        // The count is tested before reading, so no packet is fetched and then left unreleased. It
        // counts frames handed to the render, even those that gave no pair, so the lists may end
        // up shorter than count.
        for (int shown = 0; shown < count && clip.next(&pkt);) {
            if (pkt.kind == AVMI_PACKET_FRAME) {
                const size_t before = host.snapshotsCopy().size();
                show(pkt.payload.frame);
                const auto shots = host.snapshotsCopy();
                if (shots.size() == before + 2) {
                    decoded->push_back(shots[before]);
                    edited->push_back(shots[before + 1]);
                }
                ++shown;
            }
            clip.release(&pkt);
        }
    };
    std::vector<Picture> decodedBefore, editedBefore, decodedAfter, editedAfter;
    showPictures(8, &decodedBefore, &editedBefore);
    ASSERT_FALSE(decodedBefore.empty());
    // With the render's own queue empty, a picture from before the seek can survive only inside
    // the editor.
    ASSERT_EQ(render->queuedPictures(), 0);
    ASSERT_EQ(avMedia_SeekInputFile(clip.file, 2000000, -1), 0);
    // The seek moves the reader; the render is flushed by its own call, before any frame from the
    // new position reaches it.
    render->flushForSeek();
    showPictures(4, &decodedAfter, &editedAfter);
    ASSERT_FALSE(editedAfter.empty());
    for (size_t k = 0; k < editedAfter.size(); ++k) {
        SCOPED_TRACE(k);
        // Larger than any mean difference, which cannot pass 255, so the first comparison replaces
        // it.
        double nearestBefore = 1e9, nearestAfter = 1e9;
        for (const Picture& p : decodedBefore)
            nearestBefore = std::min(nearestBefore, meanDifference(editedAfter[k], p));
        for (const Picture& p : decodedAfter)
            nearestAfter = std::min(nearestAfter, meanDifference(editedAfter[k], p));
        // A held-back picture would look closer to one decoded before the seek. The comparison is
        // with the nearest of each group, since an edited picture need not match the decoded one
        // of its own pair.
        EXPECT_LT(nearestAfter, nearestBefore);
    }
}

TEST_F(VideoEngineTest, ASideBySide3DLayoutDoublesTheRenderAndWidgetWidth) {
    InputFile clip(mediaPath("h264_aac.mp4"));
    ASSERT_TRUE(startVideo(clip));
    AVEditConf conf = noEdits();
    conf.enable3D = 1;
    conf.video3D.inputLayout = STEREO_IN_SBS;
    conf.video3D.outputLayout = STEREO_OUT_SBS_DOUBLE;
    ASSERT_TRUE(render->rebuildEditor(conf));
    render->setRenderViewSize(64, 36);
    host.videoCallback = true;
    FakeSink sink;
    render->addWidget(&sink);

    avMediaInputPacket pkt;
    int frames = 0;
    // The first frames may give no render, so up to 20 are tried, stopping at the first one that
    // reaches the host.
    while (host.renders.empty() && frames < 20 && clip.next(&pkt)) {
        if (pkt.kind == AVMI_PACKET_FRAME) {
            show(pkt.payload.frame);
            ++frames;
        }
        clip.release(&pkt);
    }
    // Done before the assertions: a failing ASSERT returns at once, and the render would keep the
    // address of a sink that is gone.
    render->removeWidget(&sink);
    ASSERT_FALSE(host.renders.empty());
    // The layout doubles the width alone: a view of 64 by 36 becomes 128 by 36, for the host and
    // the widget alike.
    EXPECT_EQ(host.renders[0].width, 128);
    EXPECT_EQ(host.renders[0].height, 36);
    EXPECT_EQ(sink.seenWidth, 128);
    EXPECT_EQ(sink.seenHeight, 36);
    ASSERT_EQ(sink.seenPlanes.size(), 1u);
    // Packed three-byte pixels in a single plane without padding: 128 * 3 = 384 bytes a row.
    EXPECT_EQ(sink.seenPlanes[0].lineBytes, 128 * 3);
    // With an editor the picture is planar 4:2:0 whatever the source was.
    EXPECT_EQ(sink.seenFormat, TPIX_FMT_BGR24);
}

} // namespace
