// A real semi-transparent logo scaled and laid over a generated clip.
#include "StreamEditor.h"
#include "TestMedia.h"
#include "test_waterm_kit.h"

namespace {

TEST_F(WaterMarkOnFile, AScaledSemiTransparentRealWatermarkIsOverlaid) {
    MP_REQUIRE_SHARED_MEDIA(sample, "image_watermark_semialpha_304x84.png");
    openAndStart("waterm=wf:" + sample +
                 ",wopt:10:20:100:50:50,fn:" + mp::test::mediaPath("h264_aac.mp4"));
    WaterMarkInput* wm = waterMark();
    ASSERT_NE(wm, nullptr);
    ASSERT_NE(wm->overlayEditor(0), nullptr);
    // The filter halves whatever alpha a pixel has, so 128 becomes 64 and a fully transparent
    // pixel stays at 0. The logo's own transparency is scaled that way, where one flat alpha value
    // would make its empty corners visible.
    EXPECT_NE(wm->overlayEditor(0)->graphText().find("lutrgb=a=val/2.0"), std::string::npos);
    AVFrame* frame = firstFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    av_frame_free(&frame);
}

} // namespace
