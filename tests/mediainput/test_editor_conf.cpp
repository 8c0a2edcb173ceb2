/*
 * Checks EditConf as a plain record: its defaults, its subtitle lists and what a copy carries
 * over. Copying is more than taking each field as it is, since it also fills waterMarkPath2 from
 * the watermark path.
 */
#include "EditConf.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(EditConfRecord, StartsWithNothingOnAndUnsetGeometry) {
    const EditConf c;
    EXPECT_FALSE(c.cropOn || c.padAllowed || c.effectOn || c.volumeOn || c.reserved || c.stereoOn ||
                 c.audioFormatOn);
    // Geometry starts at -1 rather than 0, so a value that was never set can be told from a real
    // position of 0.
    EXPECT_EQ(c.cropZoom.x, -1);
    EXPECT_EQ(c.cropZoom.height, -1);
    EXPECT_EQ(c.outWidth, -1);
    EXPECT_EQ(c.aspectNum, -1);
    EXPECT_EQ(c.aspectDen, -1);
    EXPECT_EQ(c.volume, 0);
    EXPECT_EQ(c.effect.saturation, 0);
    EXPECT_EQ(c.video3D.outputLayout, 0);
    EXPECT_TRUE(c.renderSubtitles.empty() && c.forcedSubtitles.empty());
}

TEST(EditConfRecord, SubtitleListsAnswerTheIndexOrMinusOne) {
    EditConf c;
    c.setRenderSubtitles({2, 5});
    c.setForcedSubtitles({5});
    // The answer is the subtitle index itself, not its place in the list: 5 stands at place 1 and
    // still gives 5.
    EXPECT_EQ(c.isRendered(5), 5);
    EXPECT_EQ(c.isRendered(3), -1);
    EXPECT_EQ(c.isForced(5), 5);
    EXPECT_EQ(c.isForced(2), -1);
    c.setRenderSubtitles({7});
    EXPECT_EQ(c.isRendered(2), -1) << "the list is replaced";
}

TEST(EditConfRecord, CopyKeepsEveryFieldAndTheLists) {
    EditConf c;
    c.cropOn = true;
    c.cropZoom = CICropAndZoom{1, 2, 3, 4, 5};
    c.setAudioFormat(AUDIOPROP{1, 2, 3, 44100});
    c.setRenderSubtitles({4});
    std::strcpy(c.waterMark.path, "/tmp/a.png");
    const EditConf copy = c;
    EXPECT_TRUE(copy.cropOn && copy.audioFormatOn);
    EXPECT_EQ(copy.cropZoom.mode, 5);
    EXPECT_EQ(copy.audioFormat.sampleRate, 44100);
    EXPECT_EQ(copy.isRendered(4), 4);
    EXPECT_STREQ(copy.waterMark.path, "/tmp/a.png");
}

TEST(EditConfRecord, CopyCarriesTheWatermarkPathIntoTheSecondPathCutToFit) {
    EditConf c;
    std::strcpy(c.waterMark.path, "/tmp/a.png");
    EditConf assigned;
    assigned = c;
    // Both ways of copying are covered, the constructor here and the assignment through assigned,
    // as each has to fill the second path.
    EXPECT_STREQ(EditConf(c).waterMarkPath2, "/tmp/a.png");
    EXPECT_STREQ(assigned.waterMarkPath2, "/tmp/a.png");
    EXPECT_STREQ(assigned.waterMark.path, "/tmp/a.png");
    // The source path now fills its whole array, so the copy has to stop by size instead of
    // looking for an end. The result is cut to one less than the second array, which leaves room
    // for the terminator.
    std::memset(c.waterMark.path, 'x', sizeof(c.waterMark.path)); // no terminator at all
    const EditConf copy = c;
    EXPECT_EQ(std::strlen(copy.waterMarkPath2), sizeof(copy.waterMarkPath2) - 1);
    EXPECT_STREQ(EditConf().waterMarkPath2, "") << "an empty path is not carried";
}

} // namespace
