// A real file's ASS subtitles burnt in through "sub2v".
#include "TestMedia.h"
#include "test_sub2v_kit.h"

#include <gtest/gtest.h>

namespace {

TEST(Sub2VRealMedia, AnAssEventShowsOnlyDuringItsDisplayTime) {
    MP_REQUIRE_SHARED_MEDIA(clip, "mkv_h264_ac3_ass.mkv");
    // 60 fps; one event from 0 to 0.5 s, the file lasts 1.14 s.
    expectSubtitlesShownAt(clip, 2, {{0.10, true}, {0.45, true}, {0.55, false}, {1.00, false}});
}

} // namespace
