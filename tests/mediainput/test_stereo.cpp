/*
 * Checks how Stereo3DConverter cuts one picture into a left and a right view and joins two views
 * into one picture. Small pictures with flat or seeded random pixels go in, and the tests read
 * back sizes, single pixels or the whole result. Each converter is configured first, with the
 * input layout, the output layout and the depth as the first three arguments, and only then asked
 * to split or merge. The last group runs both steps on one picture and compares the bytes with
 * FFmpeg's stereo3d filter.
 */
#include "EditConf.h"
#include "Stereo3D.h"

#include "RefFilterChain.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A picture of one plane with storage of its own.
struct Plane {
    // Rows are packed without padding, so mem can be compared whole with another packed picture.
    // The vector starts zeroed, which the depth test relies on.
    Plane(int w, int h, int format, int bytesPerPixel) : mem(size_t(w) * bytesPerPixel * h) {
        // The image points into mem. Returning a Plane by value keeps this valid because a moved
        // vector hands over its buffer; a copied vector would have a new one that data[0] does not
        // name.
        img.data[0] = mem.data();
        img.linesize[0] = w * bytesPerPixel;
        img.width = w;
        img.height = h;
        img.format = format;
    }
    // bpp must be the value given to the constructor. In a 2 x 2 RGB24 plane, at(1, 1, 2, 3) is
    // byte 6 + 3 + 2 = 11, the last of 12.
    uint8_t& at(int x, int y, int c = 0, int bpp = 1) {
        return mem[size_t(y) * img.linesize[0] + size_t(x) * bpp + c];
    }
    std::vector<uint8_t> mem;
    StereoImage img;
};

// Takes x as a byte offset, so it suits one-byte formats only. It goes by the image's own
// linesize, as a view's rows can be longer than the view is wide.
uint8_t pixel(const StereoImage& img, int x, int y) {
    return img.data[0][size_t(y) * img.linesize[0] + x];
}

// Grey picture whose left half (or top half) is 50 and the other half 200.
Plane halves(int w, int h, bool sideBySide) {
    Plane p(w, h, AV_PIX_FMT_GRAY8, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.at(x, y) = (sideBySide ? x < w / 2 : y < h / 2) ? 50 : 200;
    return p;
}

struct SizeCase {
    int layout;
    bool ok;
    int width, height; // merged size of 960 x 1080 views
};

class StereoMergedSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(StereoMergedSize, FollowsTheLayoutsSizeFactor) {
    const SizeCase& c = GetParam();
    int w = 0, h = 0;
    ASSERT_EQ(Stereo3DConverter::mergedSize(c.layout, 960, 1080, &w, &h), c.ok);
    // The sizes are compared only for accepted layouts; the zeros in the refused rows are
    // placeholders.
    if (c.ok) {
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

// Layout 1 doubles the width (2 x 960 = 1920) and layout 3 the height (2 x 1080 = 2160). Layouts
// 2, 4, 12 and 30 keep the size of one view, and 40 and 7 are refused.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StereoMergedSize,
    ::testing::Values(SizeCase{1, true, 1920, 1080}, SizeCase{3, true, 960, 2160},
                      SizeCase{2, true, 960, 1080}, SizeCase{4, true, 960, 1080},
                      SizeCase{12, true, 960, 1080}, SizeCase{30, true, 960, 1080},
                      SizeCase{40, false, 0, 0}, SizeCase{7, false, 0, 0}));

// The view size expected from a 16 x 8 source. Layouts 2 and 4 give views of the full 16 x 8, so
// each half is stretched, while 1 and 3 keep the halves at their own size.
struct SplitCase {
    int layout;
    bool sideBySide;
    int viewWidth, viewHeight;
};

class StereoSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StereoSplit, GivesTheLeftAndRightHalves) {
    const SplitCase& c = GetParam();
    Plane src = halves(16, 8, c.sideBySide);
    Stereo3DConverter conv;
    conv.configure(c.layout, 1, 0, 0);
    StereoImage left, right;
    int vw = 0, vh = 0;
    ASSERT_TRUE(conv.split(src.img, &vw, &vh, &left, &right));
    EXPECT_EQ(vw, c.viewWidth);
    EXPECT_EQ(vh, c.viewHeight);
    EXPECT_EQ(left.width, vw);
    EXPECT_EQ(right.height, vh);
    // Scaled halves keep their flat colour away from the seams.
    EXPECT_EQ(pixel(left, 1, 1), 50);
    EXPECT_EQ(pixel(right, vw - 2, vh - 2), 200);
}

INSTANTIATE_TEST_SUITE_P(Layouts, StereoSplit,
                         ::testing::Values(SplitCase{1, true, 8, 8}, SplitCase{4096, true, 8, 8},
                                           SplitCase{4097, true, 8, 8}, SplitCase{2, true, 16, 8},
                                           SplitCase{3, false, 16, 4}, SplitCase{4, false, 16, 8}));

TEST(StereoSplit, UnknownInputLayoutFails) {
    Plane src = halves(16, 8, true);
    Stereo3DConverter conv;
    conv.configure(5, 1, 0, 0);
    StereoImage l, r;
    int vw, vh;
    EXPECT_FALSE(conv.split(src.img, &vw, &vh, &l, &r));
}

// A depth of 10 percent adds 192 columns to 1920, making 2112, already a multiple of 8. The left
// view starts half of the extra in, at 96, and ends at 2016, inside the row.
TEST(StereoSplit, PlainPictureWidensByTheDepthAndShiftsTheLeftView) {
    Plane src(1920, 2, AV_PIX_FMT_GRAY8, 1);
    Stereo3DConverter conv;
    conv.configure(0, 1, 10, 0);
    StereoImage l, r;
    int vw, vh;
    ASSERT_TRUE(conv.split(src.img, &vw, &vh, &l, &r));
    EXPECT_EQ(vw, 1920);
    EXPECT_GE(r.linesize[0], 2112);
    // Both views share one buffer, so the pointer difference is a column count, at one byte per
    // pixel.
    EXPECT_EQ(l.data[0] - r.data[0], 96) << "left view starts at column 96 of 2112";
}

struct DepthCase {
    int width;
    int depth;
};

class StereoDepthClamp : public ::testing::TestWithParam<DepthCase> {};

TEST_P(StereoDepthClamp, KeepsBothViewsInsideTheWidenedPicture) {
    const DepthCase& c = GetParam();
    Plane src(c.width, 2, AV_PIX_FMT_GRAY8, 1);
    Stereo3DConverter conv;
    conv.configure(0, 1, c.depth, 0);
    StereoImage l, r;
    int vw, vh;
    ASSERT_TRUE(conv.split(src.img, &vw, &vh, &l, &r));
    // Repeats the expected limits of the depth: -50 counts as 0 and 100000 as 100.
    const int depth = std::clamp(c.depth, 0, 100);
    // Rounds the widened row up to a multiple of 8. Width 33 at depth 7 gives 2 + 33 = 35 and so
    // 40; width 318 at depth 0 gives 320.
    const int wide = (c.width * depth / 100 + c.width + 7) / 8 * 8;
    EXPECT_LE((l.data[0] - r.data[0]) + vw, wide);
    // Touch every pixel of both views: the sanitizer checks the reads.
    unsigned sum = 0;
    for (int x = 0; x < vw; ++x)
        sum += pixel(l, x, 1) + pixel(r, x, 1);
    // Nothing writes to the zeroed source, so a sum other than 0 means that bytes from elsewhere
    // were read.
    EXPECT_EQ(sum, 0u);
}

INSTANTIATE_TEST_SUITE_P(Depths, StereoDepthClamp,
                         ::testing::Values(DepthCase{318, 0}, DepthCase{318, -50},
                                           DepthCase{320, 100000}, DepthCase{33, 7}));

struct MergeCase {
    int layout;
    int width, height;                // merged picture of two 8 x 4 views
    int leftX, leftY, rightX, rightY; // a pixel of each view's region
};

class StereoMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(StereoMerge, PutsEachViewInItsPlace) {
    const MergeCase& c = GetParam();
    Plane l(8, 4, AV_PIX_FMT_GRAY8, 1), r(8, 4, AV_PIX_FMT_GRAY8, 1);
    std::fill(l.mem.begin(), l.mem.end(), 50);
    std::fill(r.mem.begin(), r.mem.end(), 200);
    Stereo3DConverter conv;
    conv.configure(1, c.layout, 0, 0);
    Plane out(c.width, c.height, AV_PIX_FMT_GRAY8, 1);
    ASSERT_TRUE(conv.merge(l.img, r.img, 8, 4, out.img));
    EXPECT_EQ(out.at(c.leftX, c.leftY), 50);
    EXPECT_EQ(out.at(c.rightX, c.rightY), 200);
}

// The sampled pixels sit on either side of the seam where the views keep their size: columns 7 and
// 8 for layout 1, rows 3 and 4 for layout 3. Layouts 2 and 4 squeeze both views into 8 x 4.
INSTANTIATE_TEST_SUITE_P(Layouts, StereoMerge,
                         ::testing::Values(MergeCase{1, 16, 4, 7, 3, 8, 0},
                                           MergeCase{2, 8, 4, 1, 2, 6, 2},
                                           MergeCase{3, 8, 8, 0, 3, 7, 4},
                                           MergeCase{4, 8, 4, 3, 0, 3, 3}));

TEST(StereoMerge, WrongOutputSizeOrLayoutFails) {
    Plane l(8, 4, AV_PIX_FMT_GRAY8, 1), r(8, 4, AV_PIX_FMT_GRAY8, 1);
    Stereo3DConverter conv;
    conv.configure(1, 1, 0, 0);
    // Layout 1 needs 16 x 4 for two 8 x 4 views, so this picture is too narrow. The second merge
    // is refused for its layout, 40, which has no merged size either.
    Plane small(8, 4, AV_PIX_FMT_GRAY8, 1);
    EXPECT_FALSE(conv.merge(l.img, r.img, 8, 4, small.img));
    conv.configure(1, 40, 0, 0);
    EXPECT_FALSE(conv.merge(l.img, r.img, 8, 4, small.img));
}

TEST(StereoAnaglyph, RedCyanColourTakesRedFromLeftAndTheRestFromRight) {
    Plane l(2, 2, AV_PIX_FMT_RGB24, 3), r(2, 2, AV_PIX_FMT_RGB24, 3);
    // All six values differ, so each output byte shows which view and which channel it came from.
    for (size_t i = 0; i < l.mem.size(); i += 3) {
        l.mem[i] = 10, l.mem[i + 1] = 20, l.mem[i + 2] = 30;
        r.mem[i] = 110, r.mem[i + 1] = 120, r.mem[i + 2] = 130;
    }
    Stereo3DConverter conv;
    conv.configure(1, STEREO_OUT_ANAGLYPH_RC_COLOR, 0, 0);
    Plane out(2, 2, AV_PIX_FMT_RGB24, 3);
    ASSERT_TRUE(conv.merge(l.img, r.img, 2, 2, out.img));
    EXPECT_EQ(out.at(1, 1, 0, 3), 10);
    EXPECT_EQ(out.at(1, 1, 1, 3), 120);
    EXPECT_EQ(out.at(1, 1, 2, 3), 130);
}

// What FFmpeg's stereo3d filter makes of a side-by-side RGB24 picture.
std::vector<uint8_t> ffmpegAnaglyph(const Plane& sbs, const std::string& mode) {
    const std::string args = "video_size=" + std::to_string(sbs.img.width) + "x" +
                             std::to_string(sbs.img.height) +
                             ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGB24) + ":time_base=1/25";
    mp::test::RefFilterChain chain(args, "stereo3d=sbsl:" + mode + ",format=rgb24");
    std::vector<uint8_t> out;
    AVFrame* frame = av_frame_alloc();
    frame->width = sbs.img.width;
    frame->height = sbs.img.height;
    frame->format = AV_PIX_FMT_RGB24;
    frame->pts = 0;
    // Width, height and format must be set before the buffer is allocated. Any failure from here
    // on leaves out empty, which the caller's size check reports.
    if (chain.ok() && av_frame_get_buffer(frame, 32) >= 0) {
        // Copies row by row, because the frame's rows may be padded for alignment while the
        // source's are packed.
        for (int y = 0; y < frame->height; ++y)
            std::memcpy(frame->data[0] + y * frame->linesize[0],
                        sbs.img.data[0] + y * sbs.img.linesize[0], size_t(frame->width) * 3);
        const bool pushed = chain.push(frame) >= 0 && chain.push(nullptr) >= 0;
        // The same frame receives the result, so the input must be released first. The loop below
        // then reads the size of the filtered picture, which is half as wide as the input.
        av_frame_unref(frame);
        if (pushed && chain.pull(frame) >= 0)
            for (int y = 0; y < frame->height; ++y)
                out.insert(out.end(), frame->data[0] + y * frame->linesize[0],
                           frame->data[0] + y * frame->linesize[0] + frame->width * 3);
    }
    av_frame_free(&frame);
    return out;
}

// mode is FFmpeg's name for the same colouring. It also serves as the test's name, so it must be
// unique and made of letters, digits or underscores.
struct AnaglyphCase {
    int layout;
    const char* mode;
};

// Dubois (13) is left out: FFmpeg's own table for it rounds differently.
class StereoAnaglyphReference : public ::testing::TestWithParam<AnaglyphCase> {};

TEST_P(StereoAnaglyphReference, MatchesFfmpegsStereo3dFilter) {
    const int w = 16, h = 8;
    Plane sbs(2 * w, h, AV_PIX_FMT_RGB24, 3);
    // Seeding with the layout gives each case its own noise and the same bytes on every run.
    std::mt19937 rng(GetParam().layout);
    for (auto& b : sbs.mem)
        b = static_cast<uint8_t>(rng());
    Stereo3DConverter conv;
    conv.configure(STEREO_IN_SBS, GetParam().layout, 0, 0);
    StereoImage l, r;
    int vw, vh;
    ASSERT_TRUE(conv.split(sbs.img, &vw, &vh, &l, &r));
    Plane out(w, h, AV_PIX_FMT_RGB24, 3);
    ASSERT_TRUE(conv.merge(l, r, vw, vh, out.img));
    const std::vector<uint8_t> expected = ffmpegAnaglyph(sbs, GetParam().mode);
    // Stops first on a missing reference: a full result has 16 x 8 x 3 = 384 bytes, a failed
    // filter run none.
    ASSERT_EQ(expected.size(), out.mem.size());
    EXPECT_EQ(out.mem, expected);
}

INSTANTIATE_TEST_SUITE_P(Colourings, StereoAnaglyphReference,
                         ::testing::Values(AnaglyphCase{10, "arcg"}, AnaglyphCase{11, "arch"},
                                           AnaglyphCase{12, "arcc"}, AnaglyphCase{14, "agmg"},
                                           AnaglyphCase{15, "agmh"}, AnaglyphCase{16, "agmc"},
                                           AnaglyphCase{17, "aybg"}, AnaglyphCase{18, "aybh"},
                                           AnaglyphCase{19, "aybc"}),
                         [](const auto& info) { return std::string(info.param.mode); });

} // namespace
