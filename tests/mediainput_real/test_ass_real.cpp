// Real-world text subtitles drawn through libass: styled ASS in Matroska, and a stand-alone
// script full of unusual formatting.
#include "test_ass_kit.h"

#include <gtest/gtest.h>

using namespace mp::test;

namespace {

// Opens one subtitle stream of a real file with rendering switched on, reads it to bitmaps and
// checks that they lie inside the picture. The stream is chosen in the edit configuration before
// the input opens, then given a size if needed, opened and started. Each row names the file, the
// stream and the size; 0 by 0 keeps the size the stream already has.
struct RealSubtitleRow {
    const char* file;
    int stream;
    int width; // the picture that a file without video is drawn on
    int height;
};

class RealTextSubtitles : public FontConfFolder,
                          public ::testing::WithParamInterface<RealSubtitleRow> {};

TEST_P(RealTextSubtitles, ComeOutAsBitmapsInsideThePicture) {
    const RealSubtitleRow row = GetParam();
    MP_REQUIRE_SHARED_MEDIA(path, row.file);
    auto input = std::make_unique<FfMediaInput>();
    EditConf conf;
    conf.setRenderSubtitles({row.stream});
    input->setEditConf(&conf);
    input->setAppType(AV_APP_TYPE_PLAYBACK);
    ASSERT_TRUE(input->open(path.c_str(), nullptr));
    auto* subs = static_cast<FfMediaStream*>(input->streamAt(row.stream));
    ASSERT_EQ(subs->mediaType(), AVMEDIA_TYPE_SUBTITLE);
    if (row.width > 0)
        subs->setSize(row.width, row.height);
    // Taken after setSize, so the bounds that readSubtitles gets are the ones the stream really
    // uses.
    const int width = subs->width();
    const int height = subs->height();
    for (int i = 0; i < input->streamCount(); ++i)
        input->streamAt(i)->setUsed(i == row.stream);
    ASSERT_TRUE(subs->open());
    ASSERT_NE(subs->textRenderer(), nullptr);
    ASSERT_TRUE(input->start());
    const auto outs = readSubtitles(input.get(), width, height);
    input->stop();
    subs->close();
    ASSERT_FALSE(outs.empty());
    int drawn = 0;
    for (const SubtitleOut& o : outs) {
        EXPECT_TRUE(o.inside) << "at " << o.pts;
        // An output with no rectangles does not count as drawn, and one rectangle of another type
        // disqualifies the whole output.
        bool bitmaps = !o.types.empty();
        for (int type : o.types)
            bitmaps = bitmaps && type == SUBTITLE_BITMAP;
        drawn += bitmaps && o.inked;
    }
    // Single outputs may be blank, but at least one must have visible ink.
    EXPECT_GT(drawn, 0);
}

INSTANTIATE_TEST_SUITE_P(Samples, RealTextSubtitles,
                         ::testing::Values(RealSubtitleRow{"mkv_h264_ac3_ass.mkv", 2, 0, 0},
                                           RealSubtitleRow{"subtitle_aegisub_format_tests.ass", 0,
                                                           640, 480}));

} // namespace
