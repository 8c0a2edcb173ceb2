// Real subtitle tracks (SubRip, ASS, DVB bitmaps) burnt into their videos; a silent
// track must not hold the video back.
#include "Sub2VInput.h"
#include "TestMedia.h"
#include "test_sub2v_kit.h"

#include <cctype>
#include <string>

namespace {

struct BurnRow {
    const char* file;
    int subtitle;
    std::vector<int> used;
    bool shows; // the DVB tracks of the sample carry no packet at all
};

class Sub2VReal : public ::testing::TestWithParam<BurnRow> {};

TEST_P(Sub2VReal, TheVideoKeepsItsLengthAndChangesOnlyWhereASubtitleIsShown) {
    const BurnRow& row = GetParam();
    MP_REQUIRE_SHARED_MEDIA(sample, row.file);
    WholeRead reference;
    ASSERT_NO_FATAL_FAILURE(readPlain(sample, &reference));

    avMediainputfile* file =
        openUsed("sub2v=sub:" + std::to_string(row.subtitle) + ":0,fn:" + sample, row.used);
    ASSERT_NE(file, nullptr);
    WholeRead burnt;
    readWhole(file, 0, &burnt);
    avMedia_CloseInputFile(file);
    ASSERT_TRUE(burnt.finished);
    ASSERT_GE(burnt.video.size(), reference.video.size());
    EXPECT_LE(burnt.video.size(), reference.video.size() + 1);
    int changed = 0;
    for (size_t k = 0; k < reference.video.size(); ++k) {
        ASSERT_EQ(burnt.video[k]->width, reference.video[k]->width);
        ASSERT_EQ(burnt.video[k]->height, reference.video[k]->height);
        changed +=
            lumaRowsDiffer(burnt.video[k], reference.video[k], 0, reference.video[k]->height) > 0;
    }
    if (row.shows)
        EXPECT_GT(changed, 0);
    else
        EXPECT_EQ(changed, 0);
}

// Played as a host plays it, which reads the subtitles well ahead of the pictures.
TEST(Sub2VRealPlayback, AnAssEventShowsOnlyDuringItsDisplayTime) {
    MP_REQUIRE_SHARED_MEDIA(sample, "mkv_h264_ac3_ass.mkv");
    // 60 fps; one event from 0 to 0.5 s, the file lasts 1.14 s.
    expectSubtitlesShownAt(sample, 2, {{0.10, true}, {0.45, true}, {0.55, false}, {1.00, false}});
}

INSTANTIATE_TEST_SUITE_P(Samples, Sub2VReal,
                         ::testing::Values(BurnRow{"mkv_h264_ac3_srt_eng.mkv", 2, {0, 1, 2}, true},
                                           BurnRow{"mkv_h264_ac3_ass.mkv", 2, {0, 2}, true},
                                           BurnRow{
                                               "mpegts_h264i_3eac3_2dvbsub.ts", 4, {0, 4}, false}),
                         [](const ::testing::TestParamInfo<BurnRow>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
