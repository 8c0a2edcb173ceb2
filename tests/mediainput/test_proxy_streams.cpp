// Stream wrappers of composite inputs and the edit chain.
#include "BaseStreamProxy.h"
#include "EditChainStream.h"
#include "FakeMedia.h"
#include "LogCapture.h"
#include "StreamEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

namespace {

// A wrapper whose inner stream can be set from the test.
struct Wrapper : BaseStreamProxy {
    // A null inner stream gives a wrapper with nothing to forward to. Several tests pass the
    // address of a local object, so that object has to be declared before its wrapper and outlive
    // it.
    explicit Wrapper(MediaStream* inner = nullptr) { inner_ = inner; }
};

TEST(StreamProxy, WithoutInnerStreamReportsAnEndedUnusedEmptyStream) {
    mp::test::LogCapture log;
    Wrapper w;
    // With no inner stream there is nowhere to keep the flag, so isUsed() still answers false
    // below.
    w.setUsed(true);
    EXPECT_EQ(w.mediaType(), -1);
    EXPECT_EQ(w.codecId(), 0);
    EXPECT_FALSE(w.isUsed());
    EXPECT_TRUE(w.isEOF());
    EXPECT_FALSE(w.open());
    EXPECT_FALSE(w.hasOutput(true));
    // No time at all is reported here, unlike an edit chain over an idle inner stream, which
    // starts at 0.
    EXPECT_EQ(w.nextTimestamp(), AV_NOPTS_VALUE);
    // The fallback is 1/1 rather than 0/0, so a caller can still rescale with it.
    EXPECT_EQ(w.getTimebase().num, 1);
    EXPECT_EQ(w.getTimebase().den, 1);
    EXPECT_EQ(w.owner(), nullptr);
    EXPECT_EQ(w.editConf(), nullptr);
    EXPECT_EQ(w.pixFmt(), -1);
    AVFrame* frame = nullptr;
    EXPECT_FALSE(w.getVideoFrame(&frame));
    EXPECT_EQ(w.editorInputName(), "");
    EXPECT_TRUE(log.contains("INPUT:BASEPROXYST", "Why no id in editor"));
}

TEST(StreamProxy, ForwardsToItsInnerStreamAndNamesTheInnerOwner) {
    FakeMediaInput input;
    FakeMediaStream* inner = input.addFakeStream(AVMEDIA_TYPE_AUDIO);
    Wrapper w(inner);
    w.setIndex(7);
    w.setUsed(true);
    // The one queued time comes back through the wrapper as both hasOutput() and nextTimestamp().
    inner->addReady(1234);
    EXPECT_TRUE(inner->isUsed());
    EXPECT_EQ(w.index(), 7); // the proxy keeps its own index
    EXPECT_EQ(inner->index(), 0);
    EXPECT_EQ(w.owner(), &input);
    EXPECT_EQ(w.mediaType(), AVMEDIA_TYPE_AUDIO);
    EXPECT_TRUE(w.hasOutput(false));
    EXPECT_EQ(w.nextTimestamp(), 1234);
    w.setWindowStart(55);
    EXPECT_EQ(inner->windowStart(), 55);
    w.updateGeometry(10, 20, 3); // no own geometry: the inner stream's fields
    EXPECT_EQ(inner->lastWidth(), 10);
    EXPECT_EQ(w.pixFmt(), 3);
}

TEST(StreamProxy, InnermostStreamWalksThroughNestedWrappers) {
    FakeMediaInput input;
    FakeMediaStream* file = input.addFakeStream();
    // Each wrapper takes the address of the one before it, so the declaration order matters. From
    // c the walk takes three steps: b, a, then the fake stream.
    Wrapper a(file), b(&a), c(&b);
    EXPECT_EQ(BaseStreamProxy::innermostStream(&c), file);
    EXPECT_EQ(BaseStreamProxy::innermostStream(file), file);
    Wrapper empty, onEmpty(&empty);
    // A walk that ends at a wrapper without an inner stream gives null, not that last wrapper.
    EXPECT_EQ(BaseStreamProxy::innermostStream(&onEmpty), nullptr);
    EXPECT_EQ(BaseStreamProxy::innermostStream(nullptr), nullptr);
}

TEST(EditChain, WithoutEditorPassesFramesThroughAndTracksThem) {
    FakeMediaInput input;
    FakeMediaStream* inner = input.addFakeStream(AVMEDIA_TYPE_VIDEO);
    EditChainStream chain(inner);
    inner->setPixFmt(0);
    // Before the first frame is handed out the chain reports 0, not AV_NOPTS_VALUE.
    EXPECT_EQ(chain.nextTimestamp(), 0);
    inner->addReady(40000);
    inner->addReady(80000);
    ASSERT_TRUE(chain.hasOutput(true));
    AVFrame* frame = nullptr;
    ASSERT_TRUE(chain.getVideoFrame(&frame));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pts, 40000);
    // The chain reports the time of the frame it handed out last: still 40000 here, although 80000
    // is already waiting in the inner stream.
    EXPECT_EQ(chain.nextTimestamp(), 40000);
    // The caller owns each frame it gets. av_frame_free also nulls the pointer, so the same
    // variable can take the next frame.
    av_frame_free(&frame);
    ASSERT_TRUE(chain.getVideoFrame(&frame));
    EXPECT_EQ(chain.nextTimestamp(), 80000);
    av_frame_free(&frame);
    EXPECT_FALSE(chain.getVideoFrame(&frame));
    EXPECT_EQ(frame, nullptr);
    // Own geometry: the frames' format stays with the chain; none known yet, so the
    // inner stream's is reported.
    chain.setPixFmt(5);
    // The format set on the chain is not forwarded: the inner stream keeps the 0 it was given
    // above while the chain answers 5.
    EXPECT_EQ(inner->pixFmt(), 0);
    EXPECT_EQ(chain.pixFmt(), 5);
}

TEST(EditChain, RefusesAudioAndSubtitleOutputWithAMessage) {
    mp::test::LogCapture log;
    // Neither an inner stream nor an editor is set, so the refusals cannot depend on either.
    EditChainStream chain;
    AVFrame* frame = nullptr;
    EXPECT_FALSE(chain.getAudioFrame(&frame));
    EXPECT_FALSE(chain.getSubtitle(nullptr));
    EXPECT_TRUE(log.contains("INPUT:EDITCH", "Can not get the edited chain for audio"));
    EXPECT_TRUE(log.contains("INPUT:EDITCH", "Can not get the edited chain for subtitle"));
}

TEST(EditChain, OwnEditSettingsAreWhatTheStreamReports) {
    FakeMediaInput input;
    FakeMediaStream* inner = input.addFakeStream(AVMEDIA_TYPE_VIDEO);
    EditConf other;
    inner->setEditConf(&other);
    EditChainStream chain(inner);
    ASSERT_NE(chain.editConf(), nullptr);
    EXPECT_NE(chain.editConf(), &other);
    // The write goes through the chain's pointer; if the chain shared the inner stream's settings,
    // it would show up in other.
    chain.editConf()->stereoOn = true;
    EXPECT_FALSE(other.stereoOn);
}

// Hands out real pictures, each in the format queued with it.
struct PictureStream : FakeMediaStream {
    explicit PictureStream(MediaInputBase* owner) : FakeMediaStream(owner, 0, AVMEDIA_TYPE_VIDEO) {
        SRC_ST_PROP prop{};
        // The size has to agree with the 64x48 frames built in getVideoFrame(). The format is only
        // the starting one, since queued pictures may differ from it.
        prop.video = {64, 48, AV_PIX_FMT_YUV420P, 1000000, 1, 1, 25, 1, 1, 0};
        setSrcProp(prop);
        used_ = true;
    }
    void queue(int format, int64_t pts) { pictures.push_back({format, pts}); }
    bool open() override { return true; }
    bool hasOutput(bool) override { return !pictures.empty(); }
    bool getVideoFrame(AVFrame** out) override {
        *out = nullptr;
        // The output is already null at this point, so a failed call never leaves a stale frame
        // pointer with the caller.
        if (pictures.empty())
            return false;
        AVFrame* f = av_frame_alloc();
        f->width = 64;
        f->height = 48;
        f->format = pictures.front().first;
        f->pts = pictures.front().second;
        // The entry leaves the queue before the buffer is allocated, so a failed allocation loses
        // this picture instead of offering it again.
        pictures.erase(pictures.begin());
        // Width, height and format must be set before this call, as the plane sizes are worked out
        // from them.
        if (av_frame_get_buffer(f, 0) < 0) {
            av_frame_free(&f);
            return false;
        }
        // A dark left half and a bright right half, so that the two views differ.
        for (int y = 0; y < f->height; ++y)
            for (int x = 0; x < f->width; ++x)
                f->data[0][y * f->linesize[0] + x] = x < f->width / 2 ? 20 : 220;
        // Chroma rows depend on the format: 48 rows become 24 for YUV420P (shift 1) and stay 48
        // for YUV444P (shift 0). A fixed half height would leave part of the YUV444P planes unset.
        const int chromaRows =
            AV_CEIL_RSHIFT(f->height, av_pix_fmt_desc_get(AVPixelFormat(f->format))->log2_chroma_h);
        // The value 128 is neutral chroma, which leaves a grey picture. The loop expects three
        // planes of 8-bit samples, so other kinds of format should not be queued here.
        for (int p = 1; p < 3; ++p)
            std::memset(f->data[p], 128, static_cast<size_t>(f->linesize[p]) * chromaRows);
        *out = f;
        return true;
    }
    // Format and pts of the pictures still to come, oldest first.
    std::vector<std::pair<int, int64_t>> pictures;
};

TEST(EditChain, PixelFormatChangeOfTheInnerStreamRebuildsTheEditorBeforeThePush) {
    FakeMediaInput input;
    PictureStream inner(&input);
    EditChainStream chain(&inner);
    ASSERT_TRUE(chain.open());
    StreamEditor editor;
    // The name given here is the same one init() gets below, where names, streams and settings are
    // parallel lists with one entry per input.
    chain.addEditor(&editor, "i0");
    ASSERT_EQ(editor.init("", {"i0"}, {&chain}, {chain.editConf()}), 0);
    inner.queue(AV_PIX_FMT_YUV420P, 0);
    // Same size and a different format, so the format is the only thing that can call for a
    // rebuild.
    inner.queue(AV_PIX_FMT_YUV444P, 40000);
    // Without the rebuild the editor would refuse the second picture.
    for (int64_t pts : {0, 40000}) {
        SCOPED_TRACE(pts);
        ASSERT_TRUE(chain.hasOutput(true));
        AVFrame* frame = nullptr;
        ASSERT_TRUE(chain.getVideoFrame(&frame));
        EXPECT_EQ(frame->pts, pts);
        EXPECT_EQ(chain.nextTimestamp(), pts);
        av_frame_free(&frame);
    }
    SRC_ST_PROP src{};
    // The source properties follow the pictures: the stream was set up as YUV420P, but the last
    // picture was YUV444P.
    chain.getSrcProp(&src);
    EXPECT_EQ(src.video.pixFmt, AV_PIX_FMT_YUV444P);
}

// Averages the visible pixels only; stepping by linesize skips the padding at the end of each row.
// An unsplit test picture gives (20 + 220) / 2 = 120, so limits of 60 and 180 tell either half
// from the whole.
double lumaMean(const AVFrame* f) {
    double sum = 0;
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x)
            sum += f->data[0][y * f->linesize[0] + x];
    return sum / (f->width * f->height);
}

TEST(EditChain, EditorWithMainAndAuxOutputHandsOutTheMainOneFirst) {
    FakeMediaInput input;
    PictureStream inner(&input);
    EditChainStream chain(&inner);
    ASSERT_TRUE(chain.open());
    EditConf* conf = chain.editConf();
    // The settings are changed before init(), which receives this same conf.
    conf->stereoOn = true;
    conf->video3D = AVVideo3D{STEREO_IN_SBS, 0, 0, STEREO_OUT_TWO_OUTPUTS, 0, 0};
    StreamEditor editor;
    chain.addEditor(&editor, "i0");
    ASSERT_EQ(editor.init("", {"i0"}, {&chain}, {conf}), 0);
    // Only one picture is queued, so the second frame fetched below must come from the editor's
    // other output and not from the inner stream.
    inner.queue(AV_PIX_FMT_YUV420P, 0);

    ASSERT_TRUE(chain.hasOutput(true));
    AVFrame* left = nullptr;
    ASSERT_TRUE(chain.getVideoFrame(&left));
    EXPECT_TRUE(chain.hasOutput(false)); // the aux output is still pending
    AVFrame* right = nullptr;
    ASSERT_TRUE(chain.getVideoFrame(&right));
    EXPECT_LT(lumaMean(left), 60);   // the left view: the dark half
    EXPECT_GT(lumaMean(right), 180); // the right view: the bright half
    av_frame_free(&left);
    av_frame_free(&right);
    AVFrame* none = nullptr;
    // Both outputs are taken and the inner queue is empty, so the chain has to fail and leave null
    // behind.
    EXPECT_FALSE(chain.getVideoFrame(&none));
    EXPECT_EQ(none, nullptr);
}

} // namespace
