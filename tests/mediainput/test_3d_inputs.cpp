// The stereo inputs: "3do" turns a 2D stream or a left/right pair into stereo pictures,
// "3di" splits the two views of an MVC source.
#include "FakeMedia.h"
#include "Gen3DInput.h"
#include "InputRegistry.h"
#include "LogCapture.h"
#include "Split3DInput.h"
#include "TestMedia.h"
#include "avMediaInput.h"
#include "test_3d_kit.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;
using mp::test::LogCapture;

namespace {

// The record's fields in their order, so that rows can list them as one array.
std::array<int, 6> fields(const AVVideo3D& v) {
    return {v.inputLayout, v.reserved1, v.reserved2, v.outputLayout, v.depthPercent, v.swapEyes};
}

using mp::test::openFirstStream;
using mp::test::readFrames;

// A fake view whose outputs are real 32x16 YUV pictures of one luma value. An output
// whose timestamp is in `empty` comes without picture data.
class PictureStream : public FakeMediaStream {
public:
    PictureStream(MediaInputBase* owner, int index, uint8_t luma)
        : FakeMediaStream(owner, index, AVMEDIA_TYPE_VIDEO), luma_(luma) {}
    int64_t empty = -1;

    bool getVideoFrame(AVFrame** frame) override {
        if (!FakeMediaStream::getVideoFrame(frame))
            return false;
        AVFrame* f = *frame;
        if (f->pts == empty)
            return true;
        f->width = 32;
        f->height = 16;
        f->format = AV_PIX_FMT_YUV420P;
        if (av_frame_get_buffer(f, 0) < 0)
            return false;
        for (int y = 0; y < f->height; ++y)
            std::memset(f->data[0] + y * f->linesize[0], luma_, f->width);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < f->height / 2; ++y)
                std::memset(f->data[p] + y * f->linesize[p], 128, f->width / 2);
        return true;
    }
    void fillStreamInfo(avMediaInputStream* info) override {
        FakeMediaStream::fillStreamInfo(info);
        info->width = 32;
        info->height = 16;
        info->pixFmt = AV_PIX_FMT_NV12;
    }

private:
    uint8_t luma_;
};

// A "3do" over a fake input with a left view (luma 40) at 0, an audio stream at 1 and a
// right view (luma 200) at 2.
struct PairFixture {
    std::unique_ptr<Gen3DInput> input = std::make_unique<Gen3DInput>();
    FakeMediaInput* inner = new FakeMediaInput();
    PictureStream left{inner, 0, 40};
    FakeMediaStream audio{inner, 1, AVMEDIA_TYPE_AUDIO};
    PictureStream right{inner, 2, 200};

    explicit PairFixture(const std::string& items) {
        inner->putStream(0, &left);
        inner->putStream(1, &audio);
        inner->putStream(2, &right);
        inner->setStreamCount(3);
        input->addInput(inner);
        input->parseParams(items);
    }
    ~PairFixture() { input.reset(); } // the inner input goes before the streams it lists
    Gen3DStream* pair() { return dynamic_cast<Gen3DStream*>(input->streamAt(0)); }
};

int lumaAt(const AVFrame* f, int x, int y) {
    return f->data[0][y * f->linesize[0] + x];
}

struct KeyRow {
    const char* items;
    const char* message; // null: no error
    int left, right;
    int params[6];
};

TEST(Gen3DInputKeys, ValuesOfTheRightCountAreTakenOthersAreLoggedAndIgnored) {
    const KeyRow rows[] = {
        {"3d:1:12:30:1", nullptr, -1, -1, {1, 0, 0, 12, 30, 1}},
        {"3d:1:12:30", "Can not parse 2to3d option", -1, -1, {0, 0, 0, 0, 0, 0}},
        {"lrst:0:2", nullptr, 0, 2, {0, 0, 0, 0, 0, 0}},
        {"lrst:0", "Can not parse left/right stream option", -1, -1, {0, 0, 0, 0, 0, 0}},
        {"vst:3", nullptr, 3, -1, {0, 0, 0, 0, 0, 0}},
        {"vst:1:2", "Can not parse 2d video stream option", -1, -1, {0, 0, 0, 0, 0, 0}},
        {"lrst:0:2,vst:1", nullptr, 1, 2, {0, 0, 0, 0, 0, 0}}, // the later left index counts
    };
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.items);
        LogCapture log;
        Gen3DInput input;
        input.parseParams(row.items);
        if (row.message) {
            EXPECT_TRUE(log.contains("INPUT:GEN3D", row.message));
        }
        EXPECT_EQ(input.leftIndex(), row.left);
        EXPECT_EQ(input.rightIndex(), row.right);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(fields(input.video3D())[i], row.params[i]) << i;
    }
}

TEST(Gen3DInputPair, EachFramePairBecomesOneSideBySidePictureAtTheLeftPosition) {
    for (int swap : {0, 1}) {
        SCOPED_TRACE(swap);
        PairFixture fx("lrst:0:2,3d:0:1:0:" + std::to_string(swap));
        Gen3DStream* pair = fx.pair();
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->rightStream(), &fx.right);
        auto* kept = dynamic_cast<BaseStreamProxy*>(fx.input->streamAt(2));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->innerStream(), &fx.right);
        EXPECT_TRUE(fx.right.isUsed());

        fx.left.addReady(1000);
        fx.left.addReady(2000);
        fx.right.addReady(1000);
        AVFrame* out = nullptr;
        ASSERT_TRUE(pair->getVideoFrame(&out));
        EXPECT_EQ(out->width, 64);
        EXPECT_EQ(out->height, 16);
        EXPECT_EQ(out->format, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(out->pts, 1000);
        EXPECT_EQ(lumaAt(out, 4, 8), swap ? 200 : 40);
        EXPECT_EQ(lumaAt(out, 60, 8), swap ? 40 : 200);
        av_frame_free(&out);
        // The second left frame waits for its partner.
        EXPECT_FALSE(pair->getVideoFrame(&out));
        EXPECT_EQ(pair->queuedLeft(), 1u);
        fx.right.addReady(2000);
        ASSERT_TRUE(pair->getVideoFrame(&out));
        EXPECT_EQ(out->pts, 2000);
        av_frame_free(&out);
    }
}

TEST(Gen3DInputPair, TheRecordDoublesTheSideTheLayoutDoublesAndSaysYuv420p) {
    const struct {
        const char* layout;
        int width, height;
    } rows[] = {{"1", 64, 16}, {"3", 32, 32}, {"12", 32, 16}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.layout);
        PairFixture fx(std::string("lrst:0:2,3d:0:") + row.layout + ":0:0");
        ASSERT_NE(fx.pair(), nullptr);
        avMediaInputStream info{};
        fx.pair()->fillStreamInfo(&info);
        EXPECT_EQ(info.width, row.width);
        EXPECT_EQ(info.height, row.height);
        EXPECT_EQ(info.pixFmt, AV_PIX_FMT_YUV420P);
    }
}

TEST(Gen3DInputPair, APairThatCannotBeMergedIsDroppedAndTheNextOneStillComes) {
    PairFixture fx("lrst:0:2,3d:0:1:0:0");
    fx.right.empty = 1000;
    fx.left.addReady(1000);
    fx.right.addReady(1000);
    fx.left.addReady(2000);
    fx.right.addReady(2000);
    LogCapture log;
    AVFrame* out = nullptr;
    EXPECT_FALSE(fx.pair()->getVideoFrame(&out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(log.contains("INPUT", "Can not merge image"));
    ASSERT_TRUE(fx.pair()->getVideoFrame(&out));
    EXPECT_EQ(out->pts, 2000);
    av_frame_free(&out);
}

TEST(Gen3DInputPair, AMissingOrNonVideoViewIsLoggedAndTheInputPassesThrough) {
    // A missing position, an audio stream as the right view, an audio stream as the left.
    for (const char* items :
         {"lrst:0:7,3d:0:1:0:0", "lrst:0:1,3d:0:1:0:0", "lrst:1:2,3d:0:1:0:0"}) {
        LogCapture log;
        PairFixture fx(items);
        EXPECT_TRUE(log.contains("INPUT:GEN3D", "Can not get the right and left stream")) << items;
        EXPECT_EQ(fx.pair(), nullptr) << items;
        EXPECT_EQ(dynamic_cast<Gen3DStream*>(fx.input->streamAt(1)), nullptr) << items;
        EXPECT_TRUE(fx.input->start()) << items;
    }
}

TEST(Gen3DInputPair, SeekingDropsFramesQueuedForTheOldPosition) {
    PairFixture fx("lrst:0:2,3d:0:1:0:0");
    fx.left.addReady(1000);
    EXPECT_FALSE(fx.pair()->hasOutput(true));
    EXPECT_EQ(fx.pair()->queuedLeft(), 1u);
    fx.pair()->seekto(0);
    EXPECT_EQ(fx.pair()->queuedLeft(), 0u);
}

TEST(Gen3DInput2D, OnlyAVideoStreamAtTheNamedPositionBecomesAnEditChain) {
    const struct {
        const char* items;
        int chained; // position that became an edit chain, -1 none
    } rows[] = {
        {"vst:0,3d:0:1:10:0", 0},
        {"vst:1,3d:0:1:10:0", -1}, // audio
        {"vst:5,3d:0:1:10:0", -1}, // no such position
        {"3d:0:1:10:0", -1},       // no index key
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.items);
        PairFixture fx(row.items);
        for (int p = 0; p < 3; ++p) {
            auto* chain = dynamic_cast<EditChainStream*>(fx.input->streamAt(p));
            EXPECT_EQ(chain != nullptr, p == row.chained) << p;
            if (chain) {
                EXPECT_TRUE(chain->editConf()->stereoOn);
                const AVVideo3D& v = chain->editConf()->video3D;
                EXPECT_EQ(v.inputLayout, 0);
                EXPECT_EQ(v.reserved1, 0);
                EXPECT_EQ(v.reserved2, 0);
                EXPECT_EQ(v.outputLayout, 1);
                EXPECT_EQ(v.depthPercent, 10);
            }
        }
    }
}

TEST(Gen3DInput2D, AFileStreamComesOutOfTheEditorAsAStereoPicture) {
    const std::string clip = mp::test::mediaPath("h264_aac.mp4");
    avMediainputfile* file = openFirstStream("3do=fn:" + clip + ",vst:0,3d:0:1:10:0");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->streamCount, 2);
    MediaStream* st = file->streams[0]->stream;
    EXPECT_NE(dynamic_cast<EditChainStream*>(st), nullptr);
    AVFrame* last = nullptr;
    EXPECT_EQ(readFrames(file->input, st, 5, &last), 5);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->width, 640);
    EXPECT_EQ(last->height, 240);
    av_frame_free(&last);
    avMedia_CloseInputFile(file);
}

TEST(Split3DInput, WithoutADependentViewItPassesTheFileThroughLikeNormal) {
    const std::string clip = mp::test::mediaPath("h264_aac.mp4");
    avMediainputfile* split = openFirstStream("3di=fn:" + clip + ",3d:40:0");
    avMediainputfile* normal = openFirstStream(clip);
    ASSERT_NE(split, nullptr);
    ASSERT_NE(normal, nullptr);
    auto* s = dynamic_cast<Split3DInput*>(split->input);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->leftStream(), nullptr);
    EXPECT_EQ(s->video3D().inputLayout, 4096);
    EXPECT_EQ(s->video3D().outputLayout, 40);
    ASSERT_EQ(split->streamCount, normal->streamCount);
    for (int p = 0; p < split->streamCount; ++p) {
        EXPECT_NE(dynamic_cast<BaseStreamProxy*>(split->streams[p]->stream), nullptr);
        EXPECT_EQ(split->streams[p]->mediaType, normal->streams[p]->mediaType);
        EXPECT_EQ(split->streams[p]->width, normal->streams[p]->width);
    }
    AVFrame* last = nullptr;
    EXPECT_EQ(readFrames(split->input, split->streams[0]->stream, 3, &last), 3);
    av_frame_free(&last);
    avMedia_CloseInputFile(split);
    avMedia_CloseInputFile(normal);
}

TEST(Split3DInput, AWrongValueCountIsLoggedAndLeavesTheParameters) {
    LogCapture log;
    Split3DInput input;
    input.parseParams("3d:40");
    EXPECT_TRUE(log.contains("INPUT", "3d"));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(fields(input.video3D())[i], 0);
}

// The two split streams over a fake base view that decodes both views in turn.
struct SplitFixture {
    FakeMediaInput owner;
    PictureStream base{&owner, 0, 40};
    Split3DStream left{&base, false};
    Split3DStream right{&base, true};
    explicit SplitFixture(int layout) {
        left.setCompanion(&right);
        right.setCompanion(&left);
        left.setOutputLayout(layout);
        right.setOutputLayout(layout);
    }
};

TEST(Split3DStream, WithTwoOutputsBothViewsDeliverFramesOfEqualTimestamps) {
    SplitFixture fx(STEREO_OUT_TWO_OUTPUTS);
    for (int64_t ts : {0, 0, 40000, 40000})
        fx.base.addReady(ts);
    EXPECT_FALSE(fx.right.hasOutput(true)); // only the base view decodes
    ASSERT_TRUE(fx.left.hasOutput(true));
    EXPECT_EQ(fx.left.nextTimestamp(), fx.right.nextTimestamp());
    AVFrame* l = nullptr;
    AVFrame* r = nullptr;
    ASSERT_TRUE(fx.left.getVideoFrame(&l));
    ASSERT_TRUE(fx.right.getVideoFrame(&r));
    EXPECT_EQ(l->pts, r->pts);
    av_frame_free(&l);
    av_frame_free(&r);

    SRC_ST_PROP lp{}, rp{};
    fx.left.getOutProp(&lp);
    fx.right.getOutProp(&rp);
    EXPECT_EQ(lp.video.timeBaseDen, 1000000);
    EXPECT_EQ(lp.video.timeBaseNum, 1);
    EXPECT_EQ(std::memcmp(&lp, &rp, sizeof(lp)), 0);
}

TEST(Split3DStream, WithAStereoLayoutTheRightViewHasNoOutputPropertiesAndSaysSo) {
    SplitFixture fx(STEREO_OUT_SBS_DOUBLE);
    fx.base.addReady(0);
    ASSERT_TRUE(fx.left.hasOutput(true));
    EXPECT_EQ(fx.right.queuedFrames(), 0u);
    LogCapture log;
    SRC_ST_PROP prop;
    std::memset(&prop, 0x5a, sizeof(prop));
    fx.right.getOutProp(&prop);
    EXPECT_TRUE(log.contains("INPUT:SPLIT3DST", "Should not retrieve the right stream's"));
    SRC_ST_PROP zero{};
    std::memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(std::memcmp(&prop, &zero, sizeof(prop)), 0);
}

TEST(Split3DStream, AnUnreadRightViewKeepsAHundredFramesAndTheLeftKeepsDelivering) {
    SplitFixture fx(STEREO_OUT_TWO_OUTPUTS);
    for (int i = 0; i < 120; ++i) {
        fx.base.addReady(i * 1000);
        fx.base.addReady(i * 1000);
        ASSERT_TRUE(fx.left.hasOutput(true)) << i;
        AVFrame* f = nullptr;
        ASSERT_TRUE(fx.left.getVideoFrame(&f));
        EXPECT_EQ(f->pts, i * 1000);
        av_frame_free(&f);
    }
    EXPECT_EQ(fx.right.queuedFrames(), Split3DStream::kMaxQueued);
}

TEST(Split3DStream, OpeningOverAStreamThatIsNoFileStreamFails) {
    SplitFixture fx(STEREO_OUT_TWO_OUTPUTS);
    LogCapture log;
    EXPECT_FALSE(fx.left.open());
    EXPECT_TRUE(log.contains("INPUT:SPLIT3DST", "Can not cast to ffmediastrem"));
}

} // namespace
