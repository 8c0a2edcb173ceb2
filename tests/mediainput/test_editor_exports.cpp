#include "EditorExports.h"
#include "LogCapture.h"
#include "MediaInputRecords.h"
#include "avEditor.h"
#include "test_editor_kit.h"

extern "C" {
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include <cstring>

using mp::test::audioFrame;
using mp::test::audioProps;
using mp::test::Frame;
using mp::test::videoFrame;
using mp::test::videoProps;

namespace {

avMediaInputStream recordOf(int mediaType) {
    avMediaInputStream r;
    std::memset(&r, 0, sizeof(r));
    r.mediaType = mediaType;
    r.companionStream = -1;
    return r;
}

AVEditConf zeroConf() {
    AVEditConf c;
    std::memset(&c, 0, sizeof(c));
    return c;
}

// A video editor over n inputs i0.. of the given sizes, joined by graph.
struct VideoEditor {
    VideoEditor(std::vector<SRC_ST_PROP> sources, const char* graph = nullptr,
                AVEditConf conf = zeroConf())
        : props_(std::move(sources)) {
        for (size_t i = 0; i < props_.size(); ++i) {
            names_.push_back("i" + std::to_string(i));
            records_.push_back(recordOf(AVMEDIA_TYPE_VIDEO));
            confs_.push_back(conf);
        }
        std::vector<const char*> names;
        std::vector<avMediaInputStream*> records;
        std::vector<AVEditConf*> confs;
        std::vector<SRC_ST_PROP*> props;
        for (size_t i = 0; i < props_.size(); ++i) {
            names.push_back(names_[i].c_str());
            records.push_back(&records_[i]);
            confs.push_back(&confs_[i]);
            props.push_back(&props_[i]);
        }
        result = avEditor_createEditor(&handle, graph, static_cast<int>(props_.size()),
                                       names.data(), records.data(), confs.data(), props.data());
    }
    ~VideoEditor() { avEditor_closeEditor(&handle); }
    void* handle = nullptr;
    int result;

private:
    std::vector<SRC_ST_PROP> props_;
    std::vector<std::string> names_;
    std::vector<avMediaInputStream> records_;
    std::vector<AVEditConf> confs_;
};

TEST(EditorExports, FramesGoInAndEditedFramesComeOut) {
    AVEditConf conf = zeroConf();
    conf.enableCropZoom = 1;
    conf.cropZoom = CICropAndZoom{0, 0, 320, 240, 1};
    conf.outWidth = 320;
    conf.outHeight = 320;
    VideoEditor e({videoProps(320, 240)}, nullptr, conf);
    ASSERT_EQ(e.result, 0);
    EXPECT_EQ(avEditor_hasOutput(e.handle), 0);
    EXPECT_EQ(avEditor_chooseInputID(e.handle), 0);
    for (int i = 0; i < 3; ++i) {
        Frame f = videoFrame(320, 240, i, 80);
        ASSERT_EQ(avEditor_pushFrames(e.handle, 0, f.get()), 1);
    }
    EXPECT_EQ(avEditor_hasOutput(e.handle), 1);
    AVFrame* out = nullptr;
    ASSERT_EQ(avEditor_getOutput(e.handle, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->height, 320);
    av_frame_free(&out);
    AVCropAndPad pads;
    ASSERT_EQ(avEditor_getStreamPadding(e.handle, 0, &pads), 0);
    EXPECT_EQ(pads.padTop, 40);
    EXPECT_EQ(pads.padBottom, 40);
    EXPECT_EQ(pads.cropLeft, 0);
    EXPECT_EQ(avEditor_discardAll(e.handle), 0);
    EXPECT_EQ(avEditor_hasOutput(e.handle), 0);
    Frame other = videoFrame(320, 240, 5, 80);
    EXPECT_EQ(avEditor_pushFrames(e.handle, 3, other.get()), 0) << "no input i3";
    Frame wrong = videoFrame(32, 24, 5, 80);
    EXPECT_EQ(avEditor_pushFrames(e.handle, 0, wrong.get()), AVERROR_EXIT);
}

TEST(EditorExports, CreationRefusesAHandleThatHoldsAnEditor) {
    VideoEditor e({videoProps(64, 48)});
    ASSERT_EQ(e.result, 0);
    void* held = e.handle;
    const char* names[] = {"i0"};
    avMediaInputStream rec = recordOf(AVMEDIA_TYPE_VIDEO);
    avMediaInputStream* recs[] = {&rec};
    AVEditConf conf = zeroConf();
    AVEditConf* confs[] = {&conf};
    SRC_ST_PROP prop = videoProps(64, 48);
    SRC_ST_PROP* props[] = {&prop};
    EXPECT_EQ(avEditor_createEditor(&e.handle, nullptr, 1, names, recs, confs, props), -1);
    EXPECT_EQ(e.handle, held);
    void* fresh = nullptr;
    EXPECT_EQ(avEditor_createEditor(&fresh, nullptr, 0, names, recs, confs, props), -1);
    EXPECT_EQ(avEditor_createEditor(&fresh, nullptr, 1, names, nullptr, confs, props), -1);
    EXPECT_EQ(avEditor_createEditor(&fresh, nullptr, 1, names, recs, confs, nullptr), -1)
        << "no stream to describe the source";
    EXPECT_EQ(avEditor_createEditor(&fresh, "[i0] nosuchfilter", 1, names, recs, confs, props), -1);
    EXPECT_EQ(fresh, nullptr);
}

TEST(EditorExports, VideoAndAudioInputsTogetherAreRefused) {
    mp::test::LogCapture log;
    const char* names[] = {"i0", "i1"};
    avMediaInputStream v = recordOf(AVMEDIA_TYPE_VIDEO), a = recordOf(AVMEDIA_TYPE_AUDIO);
    avMediaInputStream* recs[] = {&v, &a};
    AVEditConf conf = zeroConf();
    AVEditConf* confs[] = {&conf, &conf};
    SRC_ST_PROP vp = videoProps(64, 48), ap = audioProps(44100, AV_SAMPLE_FMT_S16, 3);
    SRC_ST_PROP* props[] = {&vp, &ap};
    void* handle = nullptr;
    EXPECT_EQ(avEditor_createEditor(&handle, nullptr, 2, names, recs, confs, props), -1);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(log.contains("INPUT:EDITOR", "Media type is not the same in the streams"));
}

TEST(EditorExports, ChooseInputIdAnswersOnlyTheFirstTwoInputs) {
    VideoEditor e({videoProps(32, 16), videoProps(32, 16), videoProps(32, 16)},
                  "[i0][i1][i2] hstack=inputs=3");
    ASSERT_EQ(e.result, 0);
    Frame f0 = videoFrame(32, 16, 0, 10), f1 = videoFrame(32, 16, 0, 20);
    ASSERT_EQ(avEditor_pushFrames(e.handle, 0, f0.get()), 1);
    EXPECT_EQ(avEditor_chooseInputID(e.handle), 1);
    ASSERT_EQ(avEditor_pushFrames(e.handle, 1, f1.get()), 1);
    EXPECT_EQ(avEditor_chooseInputID(e.handle), -1) << "the graph wants i2";
}

TEST(EditorExports, AudioEditorConvertsToTheGivenFormat) {
    avMediaInputStream rec = recordOf(AVMEDIA_TYPE_AUDIO);
    AVEditConf conf = zeroConf();
    conf.enableEffectA = 1;
    conf.effectA.volume = 512;
    SRC_ST_PROP prop = audioProps(44100, AV_SAMPLE_FMT_S16, 3);
    AUDIOPROP fmt{AV_SAMPLE_FMT_S16, 1, 0, 44100};
    void* handle = nullptr;
    ASSERT_EQ(avEditor_createAudioEditor(&handle, nullptr, "i0", &rec, &conf, &prop, &fmt), 0);
    Frame f = audioFrame(44100, 2, 512, 1000, 0);
    ASSERT_EQ(avEditor_pushFrames(handle, 0, f.get()), 1);
    ASSERT_EQ(avEditor_pushFrames(handle, 0, nullptr), 1);
    AVFrame* out = nullptr;
    ASSERT_EQ(avEditor_getOutput(handle, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->ch_layout.nb_channels, 1);
    EXPECT_EQ(reinterpret_cast<int16_t*>(out->data[0])[10], 2000);
    av_frame_free(&out);
    EXPECT_EQ(avEditor_closeEditor(&handle), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(avEditor_closeEditor(&handle), -1);
    EXPECT_EQ(avEditor_createAudioEditor(&handle, nullptr, "i0", &rec, &conf, nullptr, &fmt), -1)
        << "neither a description nor a stream";
}

TEST(EditorExports, ChangedStreamPropsRebuildTheEditor) {
    VideoEditor e({videoProps(64, 48)});
    ASSERT_EQ(e.result, 0);
    SRC_ST_PROP bigger = videoProps(128, 96);
    ASSERT_EQ(avEditor_changeStreamProp(e.handle, 0, &bigger), 0);
    Frame f = videoFrame(128, 96, 0, 70);
    EXPECT_EQ(avEditor_pushFrames(e.handle, 0, f.get()), 1);
    EXPECT_LT(avEditor_changeStreamProp(e.handle, 4, &bigger), 0);
}

TEST(EditorExports, NullEditorFailsEverywhere) {
    AVFrame* out = nullptr;
    AVCropAndPad pads;
    std::memset(&pads, 0x7f, sizeof(pads));
    SRC_ST_PROP prop;
    void* none = nullptr;
    EXPECT_EQ(avEditor_closeEditor(nullptr), -1);
    EXPECT_EQ(avEditor_closeEditor(&none), -1);
    EXPECT_EQ(avEditor_chooseInputID(nullptr), -1);
    EXPECT_EQ(avEditor_pushFrames(nullptr, 0, nullptr), -1);
    EXPECT_EQ(avEditor_hasOutput(nullptr), -1);
    EXPECT_EQ(avEditor_getOutput(nullptr, &out), -1);
    EXPECT_EQ(avEditor_discardAll(nullptr), -1);
    EXPECT_EQ(avEditor_changeStreamProp(nullptr, 0, nullptr), -1);
    EXPECT_EQ(avEditor_getStreamProp(nullptr, &prop), -1);
    EXPECT_EQ(avEditor_getStreamPadding(nullptr, 0, &pads), -1);
    EXPECT_EQ(pads.padLeft + pads.padTop + pads.cropLeft, 0) << "the record is still zeroed";
}

TEST(EditorExports, PaddingOfAMissingInputIsZero) {
    VideoEditor e({videoProps(64, 48)});
    AVCropAndPad pads;
    std::memset(&pads, 0x7f, sizeof(pads));
    ASSERT_EQ(avEditor_getStreamPadding(e.handle, 7, &pads), 0);
    const AVCropAndPad zero{};
    EXPECT_EQ(std::memcmp(&pads, &zero, sizeof(pads)), 0);
}

TEST(EditConfFromPlayer, CropAndZoomWithoutAspectTakesTheOutputSize) {
    AVEditConf from = zeroConf();
    from.enableCropZoom = 1;
    from.outWidth = 1280;
    from.outHeight = 720;
    from.cropZoom = CICropAndZoom{8, 4, 640, 360, 4};
    const EditConf c = editConfFromAV(from, 0);
    EXPECT_TRUE(c.cropOn);
    EXPECT_TRUE(c.padAllowed);
    EXPECT_EQ(c.aspectNum, 1280);
    EXPECT_EQ(c.aspectDen, 720);
    EXPECT_EQ(c.cropZoom.mode, 4);
    EXPECT_EQ(c.cropZoom.x, 8);
    EXPECT_FALSE(c.effectOn);
}

TEST(EditConfFromPlayer, WatermarkAloneTurnsNothingOn) {
    AVEditConf from = zeroConf();
    from.enableWaterMark = 1;
    std::strcpy(from.waterMark.path, "/tmp/logo.png");
    from.outWidth = 640;
    from.effectV.brightness = 30;
    const EditConf c = editConfFromAV(from, 0);
    EXPECT_FALSE(c.cropOn || c.effectOn || c.volumeOn || c.stereoOn || c.audioFormatOn ||
                 c.padAllowed);
    EXPECT_EQ(c.outWidth, -1);
    EXPECT_EQ(c.waterMark.path[0], '\0');
}

TEST(EditConfFromPlayer, EffectsVolumeAnd3DAreCopied) {
    AVEditConf from = zeroConf();
    from.enableEffectV = 1;
    from.effectV = CIEffectV{10, 20, 30, 40, 1};
    from.enableEffectA = 1;
    from.effectA.volume = 300;
    from.enable3D = 1;
    from.video3D = AVVideo3D{1, 0, 0, 12, 5, 1};
    mp::test::LogCapture log;
    const EditConf c = editConfFromAV(from, 2);
    EXPECT_TRUE(log.contains("MPME", "stream 2 has 3d setting, input type: 1"));
    EXPECT_TRUE(c.effectOn && c.volumeOn && c.stereoOn);
    EXPECT_EQ(c.effect.saturation, 40);
    EXPECT_EQ(c.volume, 300);
    EXPECT_EQ(c.video3D.outputLayout, 12);
    EXPECT_EQ(c.video3D.swapEyes, 1);
}

} // namespace
