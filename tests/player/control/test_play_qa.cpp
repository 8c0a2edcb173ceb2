// Seeks outside the input, host threads that race on one preview and odd places to
// close it from.

#include "PlayTestKit.h"

#include <thread>

using namespace playtest;

namespace {

const char* const kClip = "h264_aac.mp4"; // 320x240, 25 fps and AAC, 3 s

struct OutsideRow {
    const char* name;
    const char* media;
    int flags;
    double target;
};

void PrintTo(const OutsideRow& row, std::ostream* os) {
    *os << row.name;
}

class SeekOutsideTheInput : public ::testing::TestWithParam<OutsideRow> {};

// A seek that finds no picture or sound at its target must still end, or every later
// seek would wait behind it for good.
TEST_P(SeekOutsideTheInput, endsAndLetsTheNextSeekRun) {
    const OutsideRow& row = GetParam();
    Preview p(row.media, row.flags);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, true);
    int far = 0, back = 0;
    p->seek(row.target, &far, 0);
    ASSERT_TRUE(p.listener.waitForSeekDone(&far, 20s));
    p->seek(1.0, &back, 0);
    ASSERT_TRUE(p.listener.waitForSeekDone(&back, 20s));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SeekOutsideTheInput,
    ::testing::Values(OutsideRow{"videoPastTheEnd", kClip, kPreviewPlayVideo, 100.0},
                      OutsideRow{"soundAndVideoPastTheEnd", kClip,
                                 kPreviewPlayVideo | kPreviewPlayAudio, 100.0},
                      OutsideRow{"soundOnlyPastTheEnd", "audio.wav", kPreviewPlayAudio, 100.0},
                      OutsideRow{"videoBeforeTheStart", kClip, kPreviewPlayVideo, -5.0},
                      OutsideRow{"soundOnlyBeforeTheStart", "audio.wav", kPreviewPlayAudio, -5.0}),
    [](const ::testing::TestParamInfo<OutsideRow>& info) { return info.param.name; });

} // namespace
