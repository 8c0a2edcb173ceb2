// Previews of real samples (rotated, 1080p HEVC, interlaced MPEG-2 in a transport stream
// of eight services, side-by-side 3D, MPEG-4 in AVI) through the controller and the video
// render into a widget stand-in, with edits changed while paused and while playing, odd
// render sizes and snapshots of the paused picture.
#include "QaPreviewKit.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

namespace {

using namespace mp::test;

struct RealRow {
    const char* name;
    const char* sample;
    int renderWidth, renderHeight;
};

class RealPreviewTest : public ::testing::TestWithParam<RealRow> {};

AVWaterMark markAt(const std::string& path, int x, int y, int transparency) {
    AVWaterMark m;
    std::memset(&m, 0, sizeof(m));
    std::strncpy(m.path, path.c_str(), sizeof(m.path) - 1);
    m.x = x;
    m.y = y;
    m.transparency = transparency;
    return m;
}

TEST_P(RealPreviewTest, EditsChangedWhilePausedAndPlayingKeepThePicturesComing) {
    const RealRow& r = GetParam();
    MP_REQUIRE_SHARED_MEDIA(sample, r.sample);
    MP_REQUIRE_SHARED_MEDIA(mark, "image_watermark_semialpha_304x84.png");
    AVPreviewContext ctx = soundAndPictureContext(r.renderWidth, r.renderHeight);
    ctx.originalViewWidth = 97;
    ctx.originalViewHeight = 55;
    RealPreview p(sample, ctx);
    ASSERT_TRUE(p.opened());
    FakeSink sink(true);
    ASSERT_TRUE(p.start(&sink));
    ASSERT_TRUE(p.listener.waitFor(30, [&] { return p.listener.renders >= 3; }));
    p.controller->pause(true, true);

    // While paused: every edit at once, then a snapshot of the paused picture.
    AVWaterMark wm = markAt(mark, 10, 20, 50);
    p.controller->setWaterMark(&wm);
    CICropAndZoom cz{10, 10, 100, 80, CROPZOOM_KEEP_ASPECT};
    p.controller->setCropAndZoom(&cz);
    CIEffectV fx{20, 10, 5, 30, 1};
    p.controller->setEffectV(&fx);
    AVVideo3D v3{STEREO_IN_SBS, 0, 0, STEREO_OUT_SBS_DOUBLE, 0, 0};
    p.controller->setV3D(&v3);
    EXPECT_TRUE(p.controller->takeSnapshot(3));
    // A paused picture through a new de-interlacing editor may give no edited output until
    // the next picture comes; one step brings it.
    if (!p.listener.waitFor(10, [&] { return p.listener.snapshots >= 2; }))
        p.controller->stepFrame();
    EXPECT_TRUE(p.listener.waitFor(30, [&] { return p.listener.snapshots >= 2; }));
    p.render->removeWidget(&sink);
    p.render->addWidget(&sink);

    // While playing: the 3D layout changes, then every edit goes off again.
    const int before = p.listener.renders;
    p.controller->pause(false, true);
    v3.outputLayout = STEREO_OUT_TB;
    p.controller->setV3D(&v3);
    wm.transparency = 0;
    p.controller->setWaterMark(&wm);
    CICropAndZoom none{0, 0, 0, 0, CROPZOOM_NONE};
    p.controller->setCropAndZoom(&none);
    AVVideo3D off{};
    p.controller->setV3D(&off);
    std::memset(&wm, 0, sizeof(wm));
    p.controller->setWaterMark(&wm);
    EXPECT_TRUE(
        p.listener.waitFor(30, [&] { return p.listener.renders > before || p.listener.ended; }));
    p.render->removeWidget(&sink);
    p.close();
    std::lock_guard<std::mutex> g(sink.lock);
    EXPECT_GT(sink.calls, 0);
    EXPECT_FALSE(sink.hasBuffer);
}

// Keeps what each seek's answer came with: its user data, then the position of the first
// picture shown after it.
class SeekListener : public CountingListener {
public:
    void onSeekDone(void* userData) override {
        std::lock_guard<std::mutex> g(lock);
        answers.push_back({userData, -1});
        changed.notify_all();
    }
    void onRenderFrame(const unsigned char* data, int width, int height, int lineSize,
                       double position) override {
        CountingListener::onRenderFrame(data, width, height, lineSize, position);
        std::lock_guard<std::mutex> g(lock);
        if (!answers.empty() && answers.back().second < 0)
            answers.back().second = position;
        changed.notify_all();
    }
    std::vector<std::pair<void*, double>> answers;
};

// The sound's queue and the pictures' queue run ahead of what is heard and seen by
// different amounts: a seek that waited for the two to agree landed a second late, after
// throwing that second of pictures away.
TEST(RealSeek, landsOnItsTargetWhilePlayingAndWhilePaused) {
    RealPreview p(mediaPath("av_12s.mp4"), soundAndPictureContext(64, 48));
    ASSERT_TRUE(p.opened());
    SeekListener seen;
    ASSERT_TRUE(p.start(nullptr));
    p.controller->setEventListener(&seen, true);
    ASSERT_TRUE(seen.waitFor(30, [&] { return seen.renders >= 3; }));
    const struct {
        double target;
        bool paused;
    } rows[] = {{6.0, false}, {1.0, false}, {8.0, true}, {0.0, true}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(testing::Message() << "seek to " << rows[i].target);
        p.controller->pause(rows[i].paused, true);
        void* tag = reinterpret_cast<void*>(i + 1);
        p.controller->seek(rows[i].target, tag, 0);
        ASSERT_TRUE(seen.waitFor(30, [&] {
            return seen.answers.size() > i && seen.answers[i].second >= 0;
        }));
        std::lock_guard<std::mutex> g(seen.lock);
        EXPECT_EQ(seen.answers[i].first, tag);
        // Pictures go on passing while the first sound after the seek is on its way (a
        // few of them on a loaded machine); the fault showed the target a second late.
        EXPECT_GE(seen.answers[i].second, rows[i].target - 0.1);
        EXPECT_LT(seen.answers[i].second, rows[i].target + 0.8);
    }
    p.close();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RealPreviewTest,
    ::testing::Values(RealRow{"rotated", "mp4_h264_rotate90_bbb.mp4", 160, 90},
                      RealRow{"hevc_1080p_to_one_pixel", "hevc_aac_1080p30_timecode.mp4", 1, 1},
                      RealRow{"interlaced_ts", "mpegts_8services_mpeg2i_dvbt.ts", 720, 576},
                      RealRow{"side_by_side", "stereo3d_sbs_vp9.webm", 4097, 3},
                      RealRow{"avi", "avi_mpeg4asp_mp3.avi", 33, 17}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
