// Seeks in the eight-service DVB-T sample, whose programs run on clocks hours apart (the
// demuxer's start is another program's): kept as a player keeps them (the first video and
// the first sound), every seek lands at its target, and one before the first picture lands
// on that picture instead of the end of the file.
#include "TestMedia.h"
#include "test_seek_kit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

constexpr const char* kSample = "mpegts_8services_mpeg2i_dvbt.ts";

// The sample with only its first usable video and sound kept; null when it cannot be read.
mp::test::FilePtr openAsAPlayerDoes(const std::string& path) {
    mp::test::FilePtr file(avMedia_ParseInputFile(path.c_str(), nullptr));
    if (!file)
        return file;
    int video = -1, audio = -1;
    for (int i = 0; i < file->streamCount; ++i) {
        avMediaInputStream* s = file->streams[i];
        if (!avMedia_IsUsableInputStream(s))
            continue;
        if (s->mediaType == AVMEDIA_TYPE_VIDEO && video < 0)
            video = i;
        if (s->mediaType == AVMEDIA_TYPE_AUDIO && audio < 0)
            audio = i;
    }
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i], i == video || i == audio);
    if (video < 0 || audio < 0)
        file.reset();
    return file;
}

struct DvbSeekRow {
    const char* name;
    double target;    // seconds; pictures from 0.67 s to 1.63 s, sound to 1.13 s
    int framesBefore; // read before the seek
};

class DvbSeek : public ::testing::TestWithParam<DvbSeekRow> {};

TEST_P(DvbSeek, LandsAtTheTargetOrWithinOneFrameAfterIt) {
    MP_REQUIRE_SHARED_MEDIA(path, kSample);
    mp::test::FilePtr file = openAsAPlayerDoes(path);
    ASSERT_NE(file, nullptr);
    const int64_t target = static_cast<int64_t>(GetParam().target * 1e6);
    mp::test::expectLandedAt(mp::test::landAfterSeek(file.get(), target, GetParam().framesBefore),
                             target, 2);
}

const DvbSeekRow kDvbRows[] = {
    {"Forward", 1.0, 5},
    {"ForwardNearTheEndOfTheSound", 1.05, 5},
    {"BackwardFromTheEnd", 0.8, 100000},
    {"BackwardInsideTheFirstSecond", 0.7, 40},
};

INSTANTIATE_TEST_SUITE_P(Rows, DvbSeek, ::testing::ValuesIn(kDvbRows),
                         [](const testing::TestParamInfo<DvbSeekRow>& info) {
                             return std::string(info.param.name);
                         });

// Before the first picture there is nothing to land on but that picture: the seek went to
// the last key frame of the file instead, and a player waited for a picture that never came.
TEST(DvbSeekBeforeTheFirstPicture, LandsOnTheFirstPictureAndSoundAtTheTarget) {
    MP_REQUIRE_SHARED_MEDIA(path, kSample);
    mp::test::FilePtr file = openAsAPlayerDoes(path);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(avMedia_StartInputFileEx(file.get(), AV_APP_TYPE_PLAYBACK), 0);
    std::map<int, int64_t> fromTheStart;
    mp::test::readFrames(
        file.get(), [&](int position, const AVFrame* f) { fromTheStart.emplace(position, f->pts); },
        200);
    for (const int64_t target : {200000, 0}) {
        SCOPED_TRACE(target);
        const auto first = mp::test::landAfterSeek(file.get(), target, 100000);
        ASSERT_EQ(first.size(), 2u);
        for (const auto& [position, landing] : first) {
            if (landing.mediaType == AVMEDIA_TYPE_VIDEO) {
                EXPECT_EQ(landing.pts, fromTheStart[position]);
            } else {
                EXPECT_GE(landing.pts, target);
                EXPECT_LT(landing.pts, std::max(target, fromTheStart[position]) + landing.duration);
            }
        }
    }
}

} // namespace
