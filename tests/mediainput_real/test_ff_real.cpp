// Real-world samples through the FFmpeg input: every stream delivers what ffprobe decodes
// from it, in timestamp order, and a seek lands where it should.
#include "test_ff_kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace mp::test;

namespace {

// Frames that ffprobe decodes per stream index.
std::map<int, int> ffprobeFrameCounts(const std::string& path) {
    std::map<int, int> counts;
    for (const std::string& line :
         ffprobe("-count_frames -show_entries stream=index,nb_read_frames -of csv=p=0 \"" + path +
                 "\"")) {
        // A line such as "1,75" gives counts[1] = 75: the first atoi stops at the comma and the
        // second starts after it. Lines without a comma are skipped.
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            counts[std::atoi(line.c_str())] = std::atoi(line.c_str() + comma + 1);
    }
    return counts;
}

// The parameter is the name of a shared sample file.
class RealMedia : public ::testing::TestWithParam<const char*> {};

TEST_P(RealMedia, EveryStreamDeliversWhatFfprobeDecodesInTimestampOrder) {
    MP_REQUIRE_SHARED_MEDIA(path, GetParam());
    OpenedInput in;
    ASSERT_TRUE(openEveryKindAndStart(in, path, AV_APP_TYPE_INFO));
    int result = 0;
    const auto outs = readAll(in.input.get(), &result);
    EXPECT_EQ(result, AVERROR_EOF);
    // Outputs of different streams arrive interleaved, so order can only be judged after sorting
    // them by stream.
    std::map<int, std::vector<int64_t>> pts;
    for (const Output& o : outs)
        pts[o.stream].push_back(o.pts);
    // The loop follows the streams ffprobe lists. A stream that delivered nothing gets an empty
    // list from pts[index], so it fails as 0 against the expected count instead of being passed
    // over.
    for (const auto& [index, expected] : ffprobeFrameCounts(path)) {
        auto* s = static_cast<FfMediaStream*>(in.input->streamAt(index));
        // Cover art is a single attached picture and not a timed stream, so its count is not
        // compared.
        if (!s || s->avStream()->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        SCOPED_TRACE(testing::Message() << "stream " << index);
        const auto& mine = pts[index];
        EXPECT_EQ(static_cast<int>(mine.size()), expected);
        // Equal neighbours are allowed; only a step backwards fails, and the assertion stops at
        // the first one.
        for (size_t k = 1; k < mine.size(); ++k)
            ASSERT_LE(mine[k - 1], mine[k]) << "output " << k;
    }
}

// For playback the first output of each stream after a seek is the first at or after the
// target; for information it may come earlier (from the key frame before the target).
TEST_P(RealMedia, ASeekLandsWhereTheApplicationTypeWantsIt) {
    MP_REQUIRE_SHARED_MEDIA(path, GetParam());
    if (std::string(GetParam()) == "mpegts_8services_mpeg2i_dvbt.ts")
        GTEST_SKIP() << "its programs run on clocks hours apart: no target fits them all";
    for (AVAppType app : {AV_APP_TYPE_PLAYBACK, AV_APP_TYPE_INFO}) {
        SCOPED_TRACE(testing::Message() << "application type " << app);
        OpenedInput in;
        ASSERT_TRUE(in.open(path, app));
        const int64_t target = in.input->duration() / 2;
        ASSERT_GT(target, 0);
        ASSERT_TRUE(in.input->start());
        Output o;
        // One output is read first, so the seek happens in an input that is already delivering.
        ASSERT_EQ(nextOutput(in.input.get(), &o), 0);
        ASSERT_TRUE(in.input->seekTo(target, -1));
        // emplace ignores a key that is already present, so each stream keeps the timestamp of its
        // first output after the seek.
        std::map<int, int64_t> first;
        for (const Output& out : readAll(in.input.get(), nullptr, 200))
            first.emplace(out.stream, out.pts);
        ASSERT_FALSE(first.empty());
        for (const auto& [index, pts] : first) {
            SCOPED_TRACE(testing::Message() << "stream " << index << " target " << target);
            const bool video = in.input->streamAt(index)->mediaType() == AVMEDIA_TYPE_VIDEO;
            // Playback needs video at or after the target, while other kinds may start up to
            // 100000 earlier: for a target of 5000000 sound passes from 4900000. The information
            // type has no lower limit, but both types must land below target + 1000000.
            if (app == AV_APP_TYPE_PLAYBACK) {
                EXPECT_GE(pts, target - (video ? 0 : 100000));
            }
            EXPECT_LT(pts, target + 1000000);
        }
    }
}

// A file cut short and a corrupt bitstream read to their end and seek without a hang.
TEST(RealMediaDamaged, ReadsAndSeeksToTheEndWithoutAHang) {
    for (const char* name : {"broken_truncated_h264.mp4", "broken_vp9_bitstream.webm"}) {
        SCOPED_TRACE(name);
        const std::string path = sharedMediaPath(name);
        // An absent sample skips only its own turn, so the other file is still tested.
        if (path.empty())
            continue;
        OpenedInput in;
        if (!in.open(path, AV_APP_TYPE_PLAYBACK))
            continue; // refused at open: nothing more to read
        ASSERT_TRUE(in.input->start());
        int result = 0;
        readAll(in.input.get(), &result);
        // A damaged file may end with any error or a normal end of file; only a last result of
        // "try again" means that reading never finished.
        EXPECT_NE(result, AVERROR(EAGAIN)) << "reading hung";
        // The seek's own result is not checked, since a damaged file may refuse it; what counts is
        // that the reading after it ends.
        in.input->seekTo(in.input->duration() / 2, -1);
        readAll(in.input.get(), &result);
        EXPECT_NE(result, AVERROR(EAGAIN)) << "reading hung after the seek";
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, RealMedia,
                         ::testing::Values("audio_flac_coverart.flac", "audio_mp3_id3.mp3",
                                           "audio_wav_s16_44k_stereo.wav", "avi_mpeg4asp_mp3.avi",
                                           "hevc_aac_1080p30_timecode.mp4", "mkv_h264_ac3_ass.mkv",
                                           "mkv_h264_ac3_srt_eng.mkv", "mp4_h264_rotate90_bbb.mp4",
                                           "mp4_h264_vfr_screenrec.mp4", "mp4_two_aac51_tracks.mp4",
                                           "mpegts_8services_mpeg2i_dvbt.ts",
                                           "mpegts_h264i_3eac3_2dvbsub.ts", "stereo3d_sbs_vp9.webm",
                                           "vp9_opus51_480p_bbb.webm"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "audio_mp3_id3.mp3" becomes "audio_mp3_id3_mp3". Names must still
                             // differ after the replacement, because duplicates are rejected.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
