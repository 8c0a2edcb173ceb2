/*
 * Drives StreamEditor with made-up frames and checks two things: the filter graph text it composes
 * and the frames that come out of it. Inputs are known by name: init describes them, pushFrame
 * feeds one by its name, and takeOutput is called until it gives null. A push answers 1 when the
 * frame was accepted, 0 when there is no place for it and a negative error when it is refused; a
 * null frame ends that input. Rig carries most of the tests through these steps, while tables of
 * cases cover the single settings and the stereo layouts.
 */
#include "FakeMedia.h"
#include "LogCapture.h"
#include "StreamEditor.h"
#include "test_editor_kit.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

using mp::test::audioFrame;
using mp::test::audioProps;
using mp::test::cropConf;
using mp::test::Frame;
using mp::test::lumaAt;
using mp::test::videoFrame;
using mp::test::videoProps;

namespace {

// An editor over inputs without streams: their descriptions are given.
struct Rig {
    // Names the inputs i0, i1 and so on in the order of confs, gives them all the same media type
    // and passes null streams, so the editor has only props to learn the formats from. The
    // pointers in confPtrs lead into the caller's vector; callers pass a braced list, whose
    // elements are gone once the calling statement ends. An empty custom text asks for the plain
    // chain of a single input.
    int init(int type, const std::vector<EditConf>& confs, const std::vector<SRC_ST_PROP>& props,
             const std::string& custom = std::string()) {
        std::vector<std::string> names;
        std::vector<const EditConf*> confPtrs;
        for (size_t i = 0; i < confs.size(); ++i) {
            names.push_back("i" + std::to_string(i));
            confPtrs.push_back(&confs[i]);
        }
        std::vector<MediaStream*> streams(confs.size(), nullptr);
        std::vector<int> types(confs.size(), type);
        return editor.init(custom, names, streams, confPtrs, &props, &types);
    }
    // Takes outputs until the editor answers null, which means nothing is ready now, not that the
    // stream has ended. Each raw frame goes straight into a Frame, which owns it from then on.
    std::vector<Frame> drain() {
        std::vector<Frame> out;
        while (AVFrame* f = editor.takeOutput())
            out.emplace_back(f);
        return out;
    }
    StreamEditor editor;
};

// One setting and the exact graph text it must give. The configuration is held as a function, so
// it is built when the test runs and each case gets a fresh one.
struct TextCase {
    const char* name;
    int type;
    std::function<EditConf()> conf;
    SRC_ST_PROP props;
    const char* expected;
};

class EditorGraphText : public ::testing::TestWithParam<TextCase> {};

// The text is compared whole, so blanks and the order of filters count too. hasGraph then shows
// that libavfilter accepted the text, which the comparison alone would not prove.
TEST_P(EditorGraphText, ComposesTheChainAndBuildsIt) {
    const TextCase& c = GetParam();
    Rig rig;
    ASSERT_EQ(rig.init(c.type, {c.conf()}, {c.props}), 0);
    EXPECT_EQ(rig.editor.graphText(), c.expected);
    EXPECT_TRUE(rig.editor.hasGraph());
}

EditConf plain() {
    return EditConf();
}
// The scale has 256 as unchanged loudness: 384 gives 384 / 256 = 1.50 and 128 gives 0.50. The
// default volume is 0, so volumeOn has to be set as well to tell silence from no setting.
EditConf volume(int v) {
    EditConf c;
    c.volumeOn = true;
    c.volume = v;
    return c;
}
// Takes brightness, contrast, hue, saturation and the deinterlace switch. By the expected texts
// below, brightness 20 becomes 20 / 200 = 0.10 and contrast 50 becomes 1 + 50 / 200 = 1.25. Zero
// is neutral for each, and a filter whose values are all neutral is left out of the chain.
EditConf effect(double b, double k, double hue, double sat, int deint) {
    EditConf c;
    c.effectOn = true;
    c.effect = CIEffectV{b, k, hue, sat, deint};
    return c;
}
// setAudioFormat also raises audioFormatOn, so there is no flag to set here as in the helpers
// above.
EditConf audioFormat(AVSampleFormat fmt, int channels, int rate) {
    EditConf c;
    c.setAudioFormat(AUDIOPROP{fmt, channels, 0, rate});
    return c;
}

const SRC_ST_PROP kS16 = audioProps(44100, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_STEREO);
const SRC_ST_PROP kFltp = audioProps(48000, AV_SAMPLE_FMT_FLTP, AV_CH_LAYOUT_STEREO);
const SRC_ST_PROP kQvga = videoProps(320, 240);
const SRC_ST_PROP kHd = videoProps(1920, 1080);

// Each chain ends by setting the time base to AVTB, microseconds, even when no setting is on. The
// audio form carries a trailing blank and the video form does not. The precision of the volume
// filter follows the source: fixed for S16 samples, float for FLTP. In the clamped case,
// brightness -300 is held at -100, giving -0.50, and contrast 300 at 100, giving 1.50.
INSTANTIATE_TEST_SUITE_P(
    Settings, EditorGraphText,
    ::testing::Values(
        TextCase{"audio_untouched", AVMEDIA_TYPE_AUDIO, plain, kS16, "asettb=AVTB "},
        TextCase{"audio_volume_256_adds_nothing", AVMEDIA_TYPE_AUDIO, [] { return volume(256); },
                 kS16, "asettb=AVTB "},
        TextCase{"audio_volume_fixed_precision", AVMEDIA_TYPE_AUDIO, [] { return volume(384); },
                 kS16, "volume=1.50:fixed,asettb=AVTB "},
        TextCase{"audio_volume_float_precision", AVMEDIA_TYPE_AUDIO, [] { return volume(128); },
                 kFltp, "volume=0.50:float,asettb=AVTB "},
        TextCase{"audio_volume_negative_is_silence", AVMEDIA_TYPE_AUDIO, [] { return volume(-8); },
                 kFltp, "volume=0.00:float,asettb=AVTB "},
        TextCase{"audio_format", AVMEDIA_TYPE_AUDIO,
                 [] { return audioFormat(AV_SAMPLE_FMT_FLTP, 1, 22050); }, kS16,
                 "aformat=sample_fmts=fltp:channel_layouts=mono:sample_rates=22050,asettb=AVTB "},
        TextCase{"video_untouched", AVMEDIA_TYPE_VIDEO, plain, kQvga, "settb=AVTB"},
        TextCase{"video_empty_crop_at_source_size", AVMEDIA_TYPE_VIDEO,
                 [] {
                     // The braces hold x, y, width, height and mode, followed by the output size
                     // and the aspect ratio. A crop of zero size stands for the whole picture, and
                     // the output equals the source, so neither crop nor scale is written.
                     return cropConf({0, 0, 0, 0, 0}, 320, 240, 4, 3);
                 },
                 kQvga, "settb=AVTB"},
        TextCase{"video_pal8_turns_yuv420p", AVMEDIA_TYPE_VIDEO, plain,
                 videoProps(64, 48, AV_PIX_FMT_PAL8), "format=yuv420p,settb=AVTB"},
        TextCase{"video_deinterlace_and_contrast", AVMEDIA_TYPE_VIDEO,
                 [] { return effect(20, 50, 0, 0, 1); }, kQvga,
                 "yadif=mode=0,eq=gamma=1.0:contrast=1.25:brightness=0.10,settb=AVTB"},
        TextCase{"video_saturation_up", AVMEDIA_TYPE_VIDEO, [] { return effect(0, 0, 0, 50, 0); },
                 kQvga, "hue=h=0:s=1.50,settb=AVTB"},
        TextCase{"video_hue_and_saturation_down", AVMEDIA_TYPE_VIDEO,
                 [] { return effect(0, 0, -50, -50, 0); }, kQvga, "hue=h=330:s=-0.50,settb=AVTB"},
        TextCase{"video_settings_clamped", AVMEDIA_TYPE_VIDEO,
                 [] { return effect(-300, 300, 250, -250, 0); }, kQvga,
                 "eq=gamma=1.0:contrast=1.50:brightness=-0.50,hue=h=60:s=-2.00,settb=AVTB"},
        TextCase{"video_crop", AVMEDIA_TYPE_VIDEO,
                 [] {
                     // The filter text puts the size before the position, the reverse of the
                     // braces here. The output size equals the crop, so no scale follows.
                     return cropConf({10, 20, 300, 200, 0}, 300, 200, 3, 2);
                 },
                 kQvga, "crop=300:200:10:20,settb=AVTB"},
        TextCase{"video_crop_clipped_to_source", AVMEDIA_TYPE_VIDEO,
                 [] {
                     // The rectangle reaches past the 320 x 240 source and is cut at its edges:
                     // 320 - 100 = 220 wide and 240 - 100 = 140 high. That is also the output
                     // size, so there is nothing to scale.
                     return cropConf({100, 100, 400, 400, 0}, 220, 140, 11, 7);
                 },
                 kQvga, "crop=220:140:100:100,settb=AVTB"},
        TextCase{"video_scale_only", AVMEDIA_TYPE_VIDEO,
                 [] {
                     // The empty crop again means the full picture, but the output is twice the
                     // source in each direction, so only a scale is added.
                     return cropConf({0, 0, 0, 0, 0}, 640, 480, 4, 3);
                 },
                 kQvga, "scale=w=640:h=480,settb=AVTB"},
        TextCase{"video_letterbox", AVMEDIA_TYPE_VIDEO,
                 [] {
                     // Mode 1 fits the whole 16:9 picture into the 4:3 output: 1280 wide gives
                     // 1280 * 9 / 16 = 720 high, and the remaining 240 lines are split into two
                     // bars of 120.
                     return cropConf({0, 0, 1920, 1080, 1}, 1280, 960, 4, 3);
                 },
                 kHd, "scale=w=1280:h=720,pad=1280:960:0:120:black,settb=AVTB"},
        TextCase{"video_letterbox_without_pad", AVMEDIA_TYPE_VIDEO,
                 [] {
                     // The last argument forbids padding. The picture is still fitted to 1280 x
                     // 720, and the frames then come out at that size rather than at the 960 lines
                     // asked for.
                     return cropConf({0, 0, 1920, 1080, 1}, 1280, 960, 4, 3, false);
                 },
                 kHd, "scale=w=1280:h=720,settb=AVTB"},
        TextCase{"video_pan_scan", AVMEDIA_TYPE_VIDEO,
                 [] {
                     // Mode 4 fills the output by cutting the sides: 4:3 at 1080 lines is 1440
                     // wide, and (1920 - 1440) / 2 = 240 is taken off at the left and at the right
                     // before scaling.
                     return cropConf({0, 0, 1920, 1080, 4}, 1280, 960, 4, 3);
                 },
                 kHd, "crop=1440:1080:240:0,scale=w=1280:h=960,settb=AVTB"}),
    [](const auto& info) { return std::string(info.param.name); });

// With a custom graph, each input gets its own chain from [iN] to an [O] label, and the input
// labels in the custom text are replaced by those [O] labels. The custom part therefore receives
// the edited pictures, not the raw sources.
TEST(EditorGraphText, CustomGraphWiresEachChainByItsLabel) {
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf(), EditConf()},
                       {videoProps(320, 240), videoProps(64, 48)}, "[i0][i1] overlay=10:10"),
              0);
    EXPECT_EQ(rig.editor.graphText(),
              "[i0] settb=AVTB [O0];[i1] settb=AVTB [O1];[O0][O1] overlay=10:10");
}

// Output labels follow the string order of the names, where i10 sorts between i1 and i2: i10 gets
// O2, i2 gets O3 and i9 gets O10. Replacing labels must match the closing bracket too, or [i1]
// could be mistaken for the start of [i10].
TEST(EditorGraph, ElevenInputsAreWiredByWholeLabels) {
    // Widths differ per input, so a miswired source shows in where each input lands.
    std::vector<EditConf> confs(11);
    std::vector<SRC_ST_PROP> props;
    std::string custom;
    for (int i = 0; i < 11; ++i) {
        // Widths run from 16 to 36 in steps of 2. The height stays the same because hstack joins
        // only pictures of equal height.
        props.push_back(videoProps(16 + 2 * i, 16));
        custom += "[i" + std::to_string(i) + "]";
    }
    custom += "hstack=inputs=11";
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, confs, props, custom), 0);
    EXPECT_NE(rig.editor.graphText().find("[i10] settb=AVTB [O2]"), std::string::npos);
    EXPECT_NE(rig.editor.graphText().find("[O9][O10][O2]hstack"), std::string::npos)
        << rig.editor.graphText();
    // hstack needs a frame from each input before it can give a picture, so these eleven pushes
    // lead to exactly one output. Brightness runs from 10 to 210 and identifies the input.
    for (int i = 0; i < 11; ++i) {
        Frame f = videoFrame(16 + 2 * i, 16, 0, 10 + 20 * i);
        ASSERT_EQ(rig.editor.pushFrame("i" + std::to_string(i), f.get()), 1);
    }
    std::vector<Frame> out = rig.drain();
    ASSERT_EQ(out.size(), 1u);
    // x is the left edge of the current input in the joined picture. The sample is read one pixel
    // inside it, and after the loop x is the full width, 176 + 110 = 286.
    int x = 0;
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(lumaAt(out[0].get(), x + 1, 8), 10 + 20 * i) << "input i" << i;
        x += 16 + 2 * i;
    }
    EXPECT_EQ(out[0]->width, x);
}

TEST(EditorVideo, CropPadAndScaleGiveTheConfiguredFrames) {
    Rig rig;
    ASSERT_EQ(
        rig.init(AVMEDIA_TYPE_VIDEO, {cropConf({0, 0, 320, 240, 1}, 320, 320, 1, 1)}, {kQvga}), 0);
    int w = 0, h = 0;
    rig.editor.getVideoSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 320);
    // A 320 x 240 picture in a 320 x 320 output leaves 80 lines, 40 for each of the two bars.
    double pads[4];
    rig.editor.getInputPadding("i0", pads);
    EXPECT_EQ(pads[1], 40);
    EXPECT_EQ(pads[3], 40);
    for (int i = 0; i < 3; ++i) {
        Frame f = videoFrame(320, 240, i, 100);
        ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
    }
    // The null frame marks the end of the input, so the graph gives out whatever it still holds.
    // Without it the count of three would depend on how much the filters keep back.
    ASSERT_EQ(rig.editor.pushFrame("i0", nullptr), 1);
    std::vector<Frame> out = rig.drain();
    ASSERT_EQ(out.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i]->width, 320);
        EXPECT_EQ(out[i]->height, 320);
        EXPECT_EQ(out[i]->format, AV_PIX_FMT_YUV420P);
        // The frames go in numbered 0, 1, 2 and come out in microseconds, 40000 apart, because the
        // chain ends with the AVTB time base.
        EXPECT_EQ(out[i]->pts, i * 40000) << "microseconds";
        EXPECT_EQ(out[i]->time_base.den, AV_TIME_BASE);
        // Row 10 lies in the 40-line bar, where 16 is black in limited-range video. Row 160 lies
        // inside the picture and keeps its value of 100.
        EXPECT_EQ(lumaAt(out[i].get(), 160, 10), 16) << "black bar above";
        EXPECT_EQ(lumaAt(out[i].get(), 160, 160), 100);
    }
}

TEST(EditorVideo, HandedOutFrameKeepsItsPictureWhenMoreFramesFollow) {
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf()}, {kQvga}), 0);
    Frame first = videoFrame(320, 240, 0, 60);
    ASSERT_EQ(rig.editor.pushFrame("i0", first.get()), 1);
    Frame a(rig.editor.takeOutput());
    ASSERT_TRUE(a);
    // Brighter frames are pushed and drained while the first output is still held. If that output
    // shared a buffer which the graph writes again, its 60 would turn into 200.
    for (int i = 1; i < 4; ++i) {
        Frame f = videoFrame(320, 240, i, 200);
        ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
        rig.drain();
    }
    EXPECT_EQ(lumaAt(a.get(), 5, 5), 60);
    EXPECT_EQ(lumaAt(first.get(), 5, 5), 60) << "the pushed frame stays the caller's";
}

TEST(EditorVideo, FrameOfAnotherSizeIsRefusedAndTheEditorStaysUsable) {
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf()}, {kQvga}), 0);
    mp::test::LogCapture log;
    Frame wrong = videoFrame(160, 120, 0, 50);
    EXPECT_EQ(rig.editor.pushFrame("i0", wrong.get()), AVERROR_EXIT);
    // This frame has the right size but another pixel format, so the check must cover more than
    // the dimensions.
    Frame wrongFormat = videoFrame(320, 240, 0, 50, AV_PIX_FMT_GRAY8);
    EXPECT_EQ(rig.editor.pushFrame("i0", wrongFormat.get()), AVERROR_EXIT);
    EXPECT_TRUE(log.contains("INPUT:EDITOR", "Can not add frame to main FG"));
    // The name is looked up before the frame is judged: the same wrong-sized frame gives 0 here,
    // not an error.
    EXPECT_EQ(rig.editor.pushFrame("i9", wrong.get()), 0) << "unknown input";
    // A refused frame must not spoil the graph, so a matching one is still accepted afterwards and
    // gives its picture.
    Frame right = videoFrame(320, 240, 1, 50);
    EXPECT_EQ(rig.editor.pushFrame("i0", right.get()), 1);
    EXPECT_EQ(rig.drain().size(), 1u);
}

TEST(EditorVideo, ChangedInputRebuildsAndScalesTheCrop) {
    Rig rig;
    ASSERT_EQ(
        rig.init(AVMEDIA_TYPE_VIDEO, {cropConf({20, 20, 280, 200, 0}, 280, 200, 7, 5)}, {kQvga}),
        0);
    mp::test::LogCapture log;
    const SRC_ST_PROP bigger = videoProps(640, 480);
    ASSERT_EQ(rig.editor.changeInput("i0", &bigger), 0);
    EXPECT_TRUE(log.contains("INPUT:EDITOR", "stream i0 changed in stream editor"));
    // The source doubled, so the crop doubles with it: 280 x 200 at 20,20 becomes 560 x 400 at
    // 40,40. The output size stays as configured, which is why a scale appears that the first
    // graph did not need.
    EXPECT_EQ(rig.editor.graphText(), "crop=560:400:40:40,scale=w=280:h=200,settb=AVTB");
    Frame f = videoFrame(640, 480, 0, 90);
    ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
    std::vector<Frame> out = rig.drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->width, 280);
    EXPECT_EQ(rig.editor.changeInput("nope", &bigger), AVERROR(EINVAL));
}

// A decoder may name its pixel format only with its first picture.
TEST(EditorVideo, StreamWithoutAPixelFormatYetGetsItsGraphWithTheFirstPicture) {
    mp::test::FakeMediaStream stream(nullptr, 0, AVMEDIA_TYPE_VIDEO);
    stream.setSrcProp(videoProps(320, 240, AV_PIX_FMT_NONE));
    StreamEditor editor;
    const EditConf conf;
    // No descriptions are passed, so the editor asks the stream itself. A missing pixel format
    // then counts as not known yet: init succeeds, the size can already be read, and only the
    // graph is put off.
    ASSERT_EQ(editor.init(std::string(), {"i0"}, {&stream}, {&conf}), 0);
    EXPECT_FALSE(editor.hasGraph());
    int w = 0, h = 0;
    editor.getVideoSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    Frame f = videoFrame(320, 240, 0, 70);
    // The answer 0 means that the frame was not used. It remains the caller's, and the same frame
    // is pushed again below once the graph exists.
    EXPECT_EQ(editor.pushFrame("i0", f.get()), 0) << "nowhere to go yet";
    EXPECT_EQ(editor.takeOutput(), nullptr);

    stream.setSrcProp(videoProps(320, 240));
    // A null description tells the editor to read the stream's properties afresh, so the stream
    // must have its new format before this call.
    ASSERT_EQ(editor.changeInput("i0", nullptr), 0);
    EXPECT_TRUE(editor.hasGraph());
    ASSERT_EQ(editor.pushFrame("i0", f.get()), 1);
    Frame out(editor.takeOutput());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(lumaAt(out.get(), 10, 10), 70);
}

// Descriptions the caller hands in are taken as they are: an unknown format there is refused.
TEST(EditorVideo, GivenDescriptionWithoutAPixelFormatIsRefused) {
    Rig rig;
    // This is the counterpart of the test above: the same missing format makes init fail here
    // instead of putting the graph off.
    EXPECT_LT(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf()}, {videoProps(320, 240, AV_PIX_FMT_NONE)}),
              0);
    EXPECT_FALSE(rig.editor.hasGraph());
}

TEST(EditorGraph, RefusedGraphTextFailsAndLeavesNoGraph) {
    mp::test::LogCapture log;
    Rig rig;
    EXPECT_LT(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf()}, {kQvga}, "[i0] nosuchfilter"), 0);
    EXPECT_TRUE(log.contains("INPUT", "Can not init grash"));
    EXPECT_FALSE(rig.editor.hasGraph());
    Frame f = videoFrame(320, 240, 0, 50);
    // After a failed init the editor can still be called: a push has nowhere to go and answers 0,
    // there is no output, and no input is asked for.
    EXPECT_EQ(rig.editor.pushFrame("i0", f.get()), 0);
    EXPECT_EQ(rig.editor.takeOutput(), nullptr);
    EXPECT_EQ(rig.editor.chooseInput(), "");
}

TEST(EditorGraph, GraphWithoutAnOpenOutputIsRefused) {
    mp::test::LogCapture log;
    Rig rig;
    // nullsink swallows the picture and leaves no open end. The filter text itself is valid, so
    // this is caught by looking for an output and not by the parser.
    EXPECT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf()}, {kQvga}, "[i0] nullsink"),
              AVERROR(EINVAL));
    EXPECT_TRUE(log.contains("INPUT", "No input or output found"));
    EXPECT_FALSE(rig.editor.hasGraph());
}

TEST(EditorGraph, MixedMediaTypesAreRefused) {
    mp::test::LogCapture log;
    StreamEditor editor;
    const EditConf conf;
    const std::vector<SRC_ST_PROP> props{kQvga, kS16};
    const std::vector<int> types{AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO};
    // The two inputs differ only in kind, video and audio. One editor handles a single media type,
    // so init refuses the mix with -1.
    EXPECT_EQ(editor.init("", {"i0", "i1"}, {nullptr, nullptr}, {&conf, &conf}, &props, &types),
              -1);
    EXPECT_TRUE(log.contains("INPUT:EDITOR", "Media type is not the same in the streams"));
}

TEST(EditorGraph, ChoosesTheInputThatTheGraphWaitsFor) {
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf(), EditConf()}, {kQvga, videoProps(64, 48)},
                       "[i0][i1] overlay"),
              0);
    Frame f = videoFrame(320, 240, 0, 50);
    ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
    // overlay needs a picture from both inputs. i0 has delivered one, so the graph is waiting for
    // i1.
    EXPECT_EQ(rig.editor.chooseInput(), "i1");
    Rig single;
    ASSERT_EQ(single.init(AVMEDIA_TYPE_VIDEO, {EditConf()}, {kQvga}), 0);
    // Nothing has been pushed yet, so the only input is the one wanted. Once it has ended, the
    // answer is an empty name, which a caller must not take for an input.
    EXPECT_EQ(single.editor.chooseInput(), "i0");
    ASSERT_EQ(single.editor.pushFrame("i0", nullptr), 1);
    EXPECT_EQ(single.editor.chooseInput(), "") << "nothing is wanted after the end";
}

// Asking which input the graph needs lets it ready its next output, which the sink keeps
// until it is taken; when the graph goes first (the editor closes, an input changes) that
// output goes with it, else the leak check at the end of the test reports it.
TEST(EditorGraph, AnOutputTheGraphReadiedGoesWithTheGraph) {
    // end is what happens to the graph while an output is still waiting in it. An empty function
    // leaves the work to the destructor of Rig at the end of the loop body.
    struct Row {
        const char* name;
        std::function<void(Rig&)> end;
    };
    const Row rows[] = {
        {"the editor closes", [](Rig&) {}},
        {"an input changes",
         [](Rig& rig) {
             const SRC_ST_PROP props = kQvga;
             EXPECT_EQ(rig.editor.changeInput("i0", &props), 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig rig;
        ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {EditConf(), EditConf()},
                           {kQvga, videoProps(64, 48)}, "[i0][i1] overlay"),
                  0);
        Frame main = videoFrame(320, 240, 0, 50);
        Frame mark = videoFrame(64, 48, 0, 200);
        ASSERT_EQ(rig.editor.pushFrame("i0", main.get()), 1);
        ASSERT_EQ(rig.editor.pushFrame("i1", mark.get()), 1);
        // The answer is dropped on purpose: the call is made to let the graph ready an output.
        // Nothing may take that output before end runs, or there would be none left to release.
        rig.editor.chooseInput();
        row.end(rig);
    }
}

TEST(EditorGraph, VideoSizeAndAudioFormatAnswerOnlyTheirKind) {
    Rig video;
    ASSERT_EQ(video.init(AVMEDIA_TYPE_VIDEO, {EditConf()}, {kQvga}), 0);
    mp::test::LogCapture log;
    AUDIOPROP fmt{};
    EXPECT_EQ(video.editor.getAudioFormat(&fmt), -1);
    EXPECT_TRUE(log.contains("INPUT:EDITOR", "only get the audio format on a audio stream"));
    Rig audio;
    ASSERT_EQ(audio.init(AVMEDIA_TYPE_AUDIO, {audioFormat(AV_SAMPLE_FMT_FLTP, 1, 22050)}, {kS16}),
              0);
    // getVideoSize reports its refusal only through the log, so -1 serves as a mark: if w still
    // holds it, the call left the value alone.
    int w = -1, h = -1;
    audio.editor.getVideoSize(&w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_TRUE(log.contains("INPUT:EDITOR", "only get the video size on a video stream"));
    ASSERT_EQ(audio.editor.getAudioFormat(&fmt), 0);
    EXPECT_EQ(fmt.sampleRate, 22050);
}

// Joins the samples of all frames into one list. It reads data[0] as interleaved 16-bit values,
// nb_samples times the channel count, so it fits packed S16 frames only; planar or float audio
// would be misread.
std::vector<int16_t> samplesOf(const std::vector<Frame>& frames) {
    std::vector<int16_t> out;
    for (const Frame& f : frames) {
        const int16_t* d = reinterpret_cast<const int16_t*>(f->data[0]);
        out.insert(out.end(), d, d + f->nb_samples * f->ch_layout.nb_channels);
    }
    return out;
}

TEST(EditorAudio, VolumeScalesTheSamples) {
    Rig rig;
    // A volume of 512 is 512 / 256 = 2, so samples of 1000 must come out as 2000.
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_AUDIO, {volume(512)}, {kS16}), 0);
    Frame f = audioFrame(44100, 2, 1024, 1000, 0);
    ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
    ASSERT_EQ(rig.editor.pushFrame("i0", nullptr), 1);
    std::vector<Frame> out = rig.drain();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0]->format, AV_SAMPLE_FMT_S16);
    const std::vector<int16_t> s = samplesOf(out);
    // 1024 samples in two channels make 2048 values. Checking the first and the last one covers
    // both channels and both ends of the frame.
    ASSERT_EQ(s.size(), 2048u);
    EXPECT_EQ(s[0], 2000);
    EXPECT_EQ(s[2047], 2000);
}

TEST(EditorAudio, AudioFormatConvertsRateLayoutAndSampleFormat) {
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_AUDIO, {audioFormat(AV_SAMPLE_FMT_FLTP, 1, 22050)}, {kS16}), 0);
    for (int i = 0; i < 4; ++i) {
        Frame f = audioFrame(44100, 2, 1024, 1000, i * 1024);
        ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
    }
    // The resampler holds some samples back, and ending the input brings them out. Without this
    // the total below would fall short.
    ASSERT_EQ(rig.editor.pushFrame("i0", nullptr), 1);
    std::vector<Frame> out = rig.drain();
    ASSERT_FALSE(out.empty());
    int samples = 0;
    for (const Frame& f : out) {
        EXPECT_EQ(f->format, AV_SAMPLE_FMT_FLTP);
        EXPECT_EQ(f->sample_rate, 22050);
        EXPECT_EQ(f->ch_layout.nb_channels, 1);
        samples += f->nb_samples;
    }
    // 4 * 1024 = 4096 samples at 44100 Hz become 2048 at 22050 Hz. The margin of 64 leaves room
    // for what the resampler adds or drops at the ends.
    EXPECT_NEAR(samples, 2048, 64);
    EXPECT_EQ(out[0]->pts, 0);
    Frame wrongRate = audioFrame(48000, 2, 1024, 1000, 0);
    EXPECT_EQ(rig.editor.pushFrame("i0", wrongRate.get()), AVERROR_EXIT);
}

// Runs a volume and colour edit and returns the texts and what came out.
std::pair<std::string, std::vector<int>> editUnderLocale() {
    Rig audio, video;
    std::pair<std::string, std::vector<int>> result;
    // On failure the result is returned as far as it got, with an empty list of values. The caller
    // must check that list, since two empty results would compare as equal.
    if (audio.init(AVMEDIA_TYPE_AUDIO, {volume(384)}, {kS16}) != 0 ||
        video.init(AVMEDIA_TYPE_VIDEO, {effect(30, 40, 10, 20, 0)}, {kQvga}) != 0)
        return result;
    result.first = audio.editor.graphText() + "|" + video.editor.graphText();
    Frame a = audioFrame(44100, 2, 256, 1000, 0);
    Frame v = videoFrame(320, 240, 0, 120);
    if (audio.editor.pushFrame("i0", a.get()) != 1 || video.editor.pushFrame("i0", v.get()) != 1)
        return result;
    // samplesOf copies the values out, so it does not matter that the drained frames are released
    // before the loop runs. The audio samples come first and the brightness of the video follows,
    // in one list.
    for (int16_t s : samplesOf(audio.drain()))
        result.second.push_back(s);
    for (const Frame& f : video.drain())
        result.second.push_back(lumaAt(f.get(), 7, 7));
    return result;
}

TEST(EditorLocale, DecimalCommaLocaleGivesTheSameGraphsAndOutput) {
    const auto inC = editUnderLocale();
    ASSERT_FALSE(inC.second.empty());
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied before the locale is changed. If the German locale is not installed, the failed call
    // changes nothing and the test can skip without restoring.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const auto inGerman = editUnderLocale();
    // The old locale is put back before the checks, so a failure there cannot leave the decimal
    // comma to later tests.
    std::setlocale(LC_ALL, saved.c_str());
    // With a decimal comma, 1.50 could be written as 1,50, and a comma separates filters in a
    // graph text. Both the texts and the output must therefore be the same as before.
    EXPECT_EQ(inGerman.first, inC.first);
    EXPECT_EQ(inGerman.second, inC.second);
    EXPECT_NE(inC.first.find("volume=1.50:fixed"), std::string::npos);
}

// The size of one handed-out picture and its brightness near the top left corner, which tells
// which view lies there.
struct StereoOut {
    int width, height, luma;
};

struct StereoCase {
    const char* name;
    int inLayout, outLayout, swap;
    std::vector<StereoOut> outputs; // per pushed frame, in the order handed out
};

class EditorStereo : public ::testing::TestWithParam<StereoCase> {};

// The source is 64 x 32 with luma 50 on its left half and 200 on its right half (or top
// and bottom for top-and-bottom layouts).
TEST_P(EditorStereo, HandsOutTheLayoutsPictures) {
    const StereoCase& c = GetParam();
    EditConf conf;
    conf.stereoOn = true;
    conf.video3D = AVVideo3D{c.inLayout, 0, 0, c.outLayout, 0, c.swap};
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {conf}, {videoProps(64, 32)}), 0);
    // The split of the source has to follow the input layout, so that 50 is always the first view
    // and 200 the second. The last argument of videoFrame chooses left and right when true, top
    // and bottom when false.
    const bool topBottom = c.inLayout == STEREO_IN_TB;
    Frame f = videoFrame(64, 32, 0, 50, AV_PIX_FMT_YUV420P, 200, !topBottom);
    ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
    std::vector<Frame> out = rig.drain();
    ASSERT_EQ(out.size(), c.outputs.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i]->width, c.outputs[i].width) << i;
        EXPECT_EQ(out[i]->height, c.outputs[i].height) << i;
        EXPECT_EQ(lumaAt(out[i].get(), 2, 2), c.outputs[i].luma) << i;
        // All pictures made from one pushed frame carry its time, so the two views of a pair share
        // the same pts.
        EXPECT_EQ(out[i]->pts, 0);
    }
}

// A side-by-side source of 64 x 32 holds two views of 32 x 32. Stacked they give 32 x 64 with the
// left view on top, and top and bottom halves of 64 x 16 placed next to each other give 128 x 16.
// A plain picture is not halved: it serves whole as both views, so double width gives 128 x 32.
// Swapping brings the 200 view first.
INSTANTIATE_TEST_SUITE_P(
    Layouts, EditorStereo,
    ::testing::Values(StereoCase{"two_outputs", 1, 40, 0, {{32, 32, 50}, {32, 32, 200}}},
                      StereoCase{"two_outputs_swapped", 1, 40, 1, {{32, 32, 200}, {32, 32, 50}}},
                      StereoCase{"left_only", 1, 30, 0, {{32, 32, 50}}},
                      StereoCase{"right_only", 1, 31, 0, {{32, 32, 200}}},
                      StereoCase{"side_by_side_to_top_bottom", 1, 3, 0, {{32, 64, 50}}},
                      StereoCase{"swapped_side_by_side", 1, 1, 1, {{64, 32, 200}}},
                      StereoCase{"top_bottom_to_side_by_side", 3, 1, 0, {{128, 16, 50}}},
                      StereoCase{
                          "plain_picture_to_two_views", 0, 40, 0, {{64, 32, 50}, {64, 32, 50}}},
                      StereoCase{"plain_picture_to_double_width", 0, 1, 0, {{128, 32, 50}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorStereo, HandedOutViewsKeepTheirPictureWhenMoreFramesFollow) {
    // These outputs come from the converter's reusable buffers: each must be a copy.
    for (int outLayout : {STEREO_OUT_SBS_DOUBLE, STEREO_OUT_LEFT, STEREO_OUT_TWO_OUTPUTS}) {
        EditConf conf;
        conf.stereoOn = true;
        conf.video3D = AVVideo3D{STEREO_IN_2D, 0, 0, outLayout, 10, 0};
        Rig rig;
        ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {conf}, {videoProps(64, 32)}), 0);
        Frame first = videoFrame(64, 32, 0, 60);
        ASSERT_EQ(rig.editor.pushFrame("i0", first.get()), 1);
        std::vector<Frame> kept = rig.drain();
        ASSERT_FALSE(kept.empty());
        Frame next = videoFrame(64, 32, 1, 200);
        // The second frame is bright and is drained as well, so the converter really works again
        // while the first outputs are held. A kept picture without a copy of its own would now
        // show 200 instead of 60.
        ASSERT_EQ(rig.editor.pushFrame("i0", next.get()), 1);
        EXPECT_FALSE(rig.drain().empty());
        for (const Frame& f : kept)
            EXPECT_EQ(lumaAt(f.get(), 3, 3), 60) << "output layout " << outLayout;
    }
}

TEST(EditorStereo, AnaglyphOfAPlainPictureKeepsItsSize) {
    EditConf conf;
    conf.stereoOn = true;
    // An anaglyph lays both views over each other in different colours within one picture, so the
    // size stays 64 x 32 instead of doubling as it does for side by side.
    conf.video3D = AVVideo3D{0, 0, 0, STEREO_OUT_ANAGLYPH_RC_COLOR, 5, 0};
    Rig rig;
    ASSERT_EQ(rig.init(AVMEDIA_TYPE_VIDEO, {conf}, {videoProps(64, 32)}), 0);
    int w = 0, h = 0;
    rig.editor.getVideoSize(&w, &h);
    EXPECT_EQ(w, 64);
    Frame f = videoFrame(64, 32, 0, 120);
    ASSERT_EQ(rig.editor.pushFrame("i0", f.get()), 1);
    std::vector<Frame> out = rig.drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->width, 64);
    EXPECT_EQ(out[0]->height, 32);
    EXPECT_EQ(out[0]->format, AV_PIX_FMT_YUV420P);
}

} // namespace
