/*
 * Takes a TFrameConverter through set-up, pushing and pulling, and checks its answers at each
 * step. The fixture silences FFmpeg's log and fixes the source at 64 x 48 YUV420P, so a test
 * varies only the target format and the filter text. A set-up must succeed before a frame pushed
 * in can be pulled out converted, and another target format means a new graph. Failures come back
 * as false; a bad filter text also prints an error line, which is captured from stderr.
 */
#include "video/TFrameConverter.h"

#include "control/PlayHandles.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

const AVRational kTimeBase{1, 25};
const AVRational kSquare{1, 1};

// FFmpeg's own log lines would mix with the converter's error lines.
class FrameConverter : public ::testing::Test {
protected:
    void SetUp() override {
        // The log level belongs to the whole process, so the old one is kept and put back for the
        // tests that follow.
        level_ = av_log_get_level();
        av_log_set_level(AV_LOG_QUIET);
    }
    void TearDown() override { av_log_set_level(level_); }

    bool setUp(int target, const char* text, bool* changed = nullptr) {
        // Tests that do not ask whether anything changed still hand the converter a valid place to
        // write the answer.
        bool dummy = false;
        return converter.setUp(64, 48, kTimeBase, kSquare, AV_PIX_FMT_YUV420P, target, text,
                               changed ? changed : &dummy);
    }

    TFrameConverter converter;
    int level_ = 0;
};

FramePtr solidYuv420(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
    FramePtr f(av_frame_alloc());
    f->width = w;
    f->height = h;
    f->format = AV_PIX_FMT_YUV420P;
    f->pts = 0;
    // The size and format have to be set first, because the buffer is allocated from them. The
    // caller has to check for the null returned on failure.
    if (av_frame_get_buffer(f.get(), 32) < 0)
        return nullptr;
    // Rows are filled one at a time because alignment can make linesize larger than the visible
    // width.
    for (int r = 0; r < h; ++r)
        std::memset(f->data[0] + r * f->linesize[0], y, w);
    for (int r = 0; r < h / 2; ++r) {
        std::memset(f->data[1] + r * f->linesize[1], u, w / 2);
        std::memset(f->data[2] + r * f->linesize[2], v, w / 2);
    }
    return f;
}

TEST_F(FrameConverter, TheSameValuesTwiceReportUnchanged) {
    bool changed = false;
    ASSERT_TRUE(setUp(AV_PIX_FMT_BGR24, "hflip", &changed));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(converter.isSetUp(64, 48, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, "hflip"));
    ASSERT_TRUE(setUp(AV_PIX_FMT_BGR24, "hflip", &changed));
    EXPECT_FALSE(changed);
    // The target format is appended as a last filter step after the caller's text.
    EXPECT_EQ(converter.graphText(), "hflip,format=bgr24");
}

TEST_F(FrameConverter, ChangingOnlyTheTargetFormatRebuildsTheGraph) {
    ASSERT_TRUE(setUp(AV_PIX_FMT_BGR24, nullptr));
    bool changed = false;
    ASSERT_TRUE(setUp(AV_PIX_FMT_BGRA, nullptr, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(converter.graphText(), "format=bgra");
    EXPECT_FALSE(converter.isSetUp(64, 48, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, nullptr));
}

TEST_F(FrameConverter, NullEmptyAndNullFilterTextsBuildOnlyTheFormatStep) {
    for (const char* text : {static_cast<const char*>(nullptr), "", "null"}) {
        // Without the reset, the second and third texts would be met by a converter already set up
        // for the same result, and a build from scratch would go untested.
        converter.reset();
        ASSERT_TRUE(setUp(AV_PIX_FMT_RGB24, text));
        EXPECT_EQ(converter.graphText(), "format=rgb24");
    }
    // A null text is the same set-up as an empty one.
    EXPECT_TRUE(converter.isSetUp(64, 48, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24, "null"));
    converter.reset();
    ASSERT_TRUE(setUp(AV_PIX_FMT_RGB24, nullptr));
    EXPECT_TRUE(converter.isSetUp(64, 48, AV_PIX_FMT_YUV420P, AV_PIX_FMT_RGB24, ""));
}

TEST_F(FrameConverter, ASolidBlueYuvFrameBecomesBlueBgr24) {
    ASSERT_TRUE(setUp(AV_PIX_FMT_BGR24, nullptr));
    // BT.601 limited-range blue.
    FramePtr in = solidYuv420(64, 48, 41, 240, 110);
    ASSERT_TRUE(in);
    ASSERT_TRUE(converter.push(in.get()));
    AVFrame* raw = nullptr;
    ASSERT_TRUE(converter.pull(&raw));
    // The pulled frame belongs to the caller, and FramePtr frees it.
    FramePtr out(raw);
    EXPECT_EQ(out->format, AV_PIX_FMT_BGR24);
    ASSERT_EQ(out->width, 64);
    ASSERT_EQ(out->height, 48);
    for (int y : {0, 23, 47})
        for (int x : {0, 31, 63}) {
            const uint8_t* p = out->data[0] + y * out->linesize[0] + x * 3;
            // Bytes run blue, green, red in BGR24, so blue comes first. The tolerance of 3 allows
            // for rounding in the colour conversion.
            EXPECT_NEAR(p[0], 255, 3) << x << "," << y;
            EXPECT_NEAR(p[1], 0, 3) << x << "," << y;
            EXPECT_NEAR(p[2], 0, 3) << x << "," << y;
        }
}

TEST_F(FrameConverter, NothingReadyYetAndTheEndOfInputGiveFalseSilently) {
    ASSERT_TRUE(setUp(AV_PIX_FMT_BGR24, nullptr));
    AVFrame* out = nullptr;
    CaptureStderr();
    EXPECT_FALSE(converter.pull(&out));
    // A null frame marks the end of input, so the pull after it meets a finished graph rather than
    // one waiting for a frame.
    ASSERT_TRUE(converter.push(nullptr));
    EXPECT_FALSE(converter.pull(&out));
    EXPECT_FALSE(converter.pull(nullptr));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(out, nullptr);
}

TEST_F(FrameConverter, BadFilterTextPrintsTheErrorLineAndIsNotTakenAsSetUp) {
    CaptureStderr();
    EXPECT_FALSE(setUp(AV_PIX_FMT_BGR24, "nosuchfilter=1"));
    const std::string err = GetCapturedStderr();
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(AVERROR(EINVAL), text, sizeof text);
    // The whole captured text is compared, so a second line on stderr would fail the test too;
    // this relies on FFmpeg's log being quiet.
    EXPECT_EQ(err, std::string("AVERROR: ") + text + "\n");
    // The same values again must try again, not report a working graph.
    EXPECT_FALSE(converter.isSetUp(64, 48, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGR24, "nosuchfilter=1"));
    CaptureStderr();
    EXPECT_FALSE(setUp(AV_PIX_FMT_BGR24, "nosuchfilter=1"));
    EXPECT_NE(GetCapturedStderr().find("AVERROR: "), std::string::npos);
    AVFrame* out = nullptr;
    EXPECT_FALSE(converter.pull(&out));
    FramePtr in = solidYuv420(64, 48, 16, 128, 128);
    EXPECT_FALSE(converter.push(in.get()));
}

TEST_F(FrameConverter, DecimalNumbersInTheFilterTextReadTheSameUnderACommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // German uses a comma as the decimal mark, so a locale-bound parser would stop at the point in
    // 1.5 and reject the option.
    const bool ok = setUp(AV_PIX_FMT_BGR24, "eq=contrast=1.5:brightness=0.25");
    // Put back before the check, so the process locale is restored whatever the result.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_TRUE(ok);
}

} // namespace
