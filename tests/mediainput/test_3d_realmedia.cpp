// A real side-by-side clip through "3do": its 2D stream made into an anaglyph picture.
#include "EditChainStream.h"
#include "TestMedia.h"
#include "test_3d_kit.h"

#include <gtest/gtest.h>

namespace {

TEST(Gen3DInputRealMedia, ASideBySideClipBecomesAnAnaglyphOfOneView) {
    MP_REQUIRE_SHARED_MEDIA(clip, "stereo3d_sbs_vp9.webm");
    avMediainputfile* file = mp::test::openFirstStream("3do=fn:" + clip + ",vst:0,3d:1:12:0:0");
    ASSERT_NE(file, nullptr);
    MediaStream* st = file->streams[0]->stream;
    EXPECT_NE(dynamic_cast<EditChainStream*>(st), nullptr);
    AVFrame* last = nullptr;
    EXPECT_EQ(mp::test::readFrames(file->input, st, 3, &last), 3);
    ASSERT_NE(last, nullptr);
    // One eye of the 256x144 side-by-side picture, stretched back to the full width.
    EXPECT_EQ(last->width, file->streams[0]->width);
    EXPECT_GT(last->height, 0);
    av_frame_free(&last);
    avMedia_CloseInputFile(file);
}

} // namespace
