// The DirectShow input over a scripted fake plug-in library.
#include "DShowInput.h"
#include "EditConf.h"
#include "FakeGraphsource.h"
#include "InputRegistry.h"
#include "LogCapture.h"
#include "NormalInputFile.h"
#include "StreamEditor.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace {

using mp::test::LogCapture;

// The frame time counts units of 100 ns, so 10,000,000 / 400,000 gives 25 fps. The 4 and 3 pixels
// per metre come back from the input as a sample aspect ratio of 4:3.
DsVideoInfoHeader videoHeader(int width, int height) {
    DsVideoInfoHeader v{};
    v.dwBitRate = 800000;
    v.AvgTimePerFrame = 400000; // 25 fps
    v.bmiHeader.biWidth = width;
    v.bmiHeader.biHeight = height;
    v.bmiHeader.biXPelsPerMeter = 4;
    v.bmiHeader.biYPelsPerMeter = 3;
    return v;
}

// The derived fields have to agree: 2 channels of 16 bits make 2 * 16 / 8 = 4 bytes per block, and
// 44,100 blocks a second make 176,400 bytes. With 0 bits both are 0, so the MPEG layer 3 row sets
// its byte rate afterwards.
DsWaveFormatEx waveFormat(int channels, int rate, int bits) {
    DsWaveFormatEx w{};
    w.wFormatTag = 1;
    w.nChannels = static_cast<uint16_t>(channels);
    w.nSamplesPerSec = static_cast<uint32_t>(rate);
    w.wBitsPerSample = static_cast<uint16_t>(bits);
    w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    w.nAvgBytesPerSec = static_cast<uint32_t>(rate * w.nBlockAlign);
    return w;
}

// Loads the fake plug-in, resets its script and points the engine at its folder.
class DShowFixture : public ::testing::Test {
protected:
    // Loading the same library file twice in one process yields the same copy, so the script
    // filled in here is the one the engine's plug-in object reads. A fatal failure skips the test
    // body, but TearDown still runs.
    void SetUp() override {
        handle_ = dlopen(MP_FAKE_PLUGIN_DIR "/libGraphsource.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        auto fn =
            reinterpret_cast<FakeGraphsourceScriptFn>(dlsym(handle_, FAKE_GRAPHSOURCE_SCRIPT));
        ASSERT_NE(fn, nullptr);
        script_ = fn();
        *script_ = FakeGraphsourceScript();
        DShowInput::setPluginFolder(MP_FAKE_PLUGIN_DIR);
        // Other suites replace the normal input's plug-in factory and clear it after.
        NormalInputFile::setPluginInputFactory(&createDShowInput);
    }
    // Inputs are locals of the test bodies and are gone by now, so none of them uses the plug-in
    // when the library is closed. script_ points into that library and dies with it. handle_ is
    // null if loading failed.
    void TearDown() override {
        NormalInputFile::setPluginInputFactory(&createDShowInput);
        DShowInput::setPluginFolder(std::string());
        if (handle_)
            dlclose(handle_);
    }

    // A video stream at position 0 and an audio stream at position 1, both default.
    void scriptVideoAndAudio() {
        // Kinds and blocks are indexed by stream position. The blocks point at fixture members, so
        // a test can still change wave_ between this call and the open.
        script_->streamCountResult = 2;
        script_->kinds[0] = DS_KIND_VIDEO_INFO;
        script_->blocks[0] = &video_;
        script_->kinds[1] = DS_KIND_WAVE;
        script_->blocks[1] = &wave_;
        script_->defaultVideo = 0;
        script_->defaultAudio = 1;
        script_->durationValue = 30000000; // 3 s
    }

    std::unique_ptr<DShowInput> openInput(FnInputParams* options = nullptr) {
        auto in = std::make_unique<DShowInput>();
        // EXPECT, because googletest's ASSERT macros return without a value and do not compile in
        // a function that returns one. After a failed open the caller still gets the object.
        EXPECT_TRUE(in->open("/videos/clip.avi", options));
        return in;
    }

    // What the normal input does when it starts: one editor per stream.
    void giveEditors(MediaInputBase& in) {
        // The streams take raw pointers while editors_ owns the objects, so the editors must live
        // as long as the streams use them. Growing the vector moves the unique_ptrs, not the
        // editors.
        for (int i = 0; i < in.streamCount(); ++i) {
            MediaStream* st = in.streamAt(i);
            st->setUsed(true);
            editors_.push_back(std::make_unique<StreamEditor>());
            st->setEditor(editors_.back().get(), "i0");
            ASSERT_EQ(editors_.back()->init(std::string(), {"i0"}, {st}, {&conf_}), 0);
        }
    }

    void* handle_ = nullptr;
    FakeGraphsourceScript* script_ = nullptr;
    DsVideoInfoHeader video_ = videoHeader(64, 48);
    DsWaveFormatEx wave_ = waveFormat(2, 44100, 16);
    EditConf conf_;
    // Declared after conf_ and so destroyed before it, since the editors were given its address.
    std::vector<std::unique_ptr<StreamEditor>> editors_;
};

TEST_F(DShowFixture, OpenListsThePluginStreamsWithTheirFormats) {
    scriptVideoAndAudio();
    auto in = openInput();
    EXPECT_STREQ(script_->openedPath, "/videos/clip.avi");
    ASSERT_EQ(in->streamCount(), 2);
    // The plug-in counts 100 ns units and the engine microseconds: 30,000,000 / 10 = 3,000,000.
    // The file info below gives the same length in seconds.
    EXPECT_EQ(in->duration(), 3000000);
    EXPECT_TRUE(in->seekable());

    avMediaInputStream v{};
    in->streamAt(0)->fillStreamInfo(&v);
    EXPECT_EQ(v.mediaType, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(v.width, 64);
    EXPECT_EQ(v.height, 48);
    EXPECT_EQ(v.pixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(v.sampleAspectRatio.num, 4);
    EXPECT_EQ(v.sampleAspectRatio.den, 3);
    EXPECT_EQ(v.avgFrameRate.num, 10000000);
    EXPECT_EQ(v.avgFrameRate.den, 400000);
    EXPECT_EQ(v.bitRate, 800000);
    EXPECT_EQ(v.probeFrameCount, 1);

    avMediaInputStream a{};
    in->streamAt(1)->fillStreamInfo(&a);
    EXPECT_EQ(a.mediaType, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(a.index, 1);
    EXPECT_EQ(a.channels, 2);
    EXPECT_EQ(a.channelLayout, AV_CH_LAYOUT_STEREO);
    EXPECT_STREQ(a.channelLayoutText, "stereo");
    EXPECT_EQ(a.sampleRate, 44100);
    EXPECT_EQ(a.sampleFmt, AV_SAMPLE_FMT_S16);
    EXPECT_EQ(a.startTime, AV_NOPTS_VALUE);
    EXPECT_EQ(a.probeFrameCount, 1);

    avMediainputfile file{};
    in->fillFileInfo(&file);
    EXPECT_EQ(file.duration, 3.0);
}

TEST_F(DShowFixture, EachFailedOpenStepFailsWithItsMessage) {
    // Each row takes a script that would open and breaks one step of it. The results differ in
    // sense: 0 from the open is a refusal, while 1 from the defaults query is a failure.
    const struct {
        const char* name;
        void (*script)(FakeGraphsourceScript&);
        const char* message;
    } rows[] = {
        {"null object", [](FakeGraphsourceScript& s) { s.nullObject = true; },
         "Can not load dshow plugin"},
        {"incomplete table", [](FakeGraphsourceScript& s) { s.incompleteOps = true; },
         "Can not load dshow plugin"},
        {"open refused", [](FakeGraphsourceScript& s) { s.openResult = 0; },
         "Failed to open the file in DShow Plugin"},
        {"no streams", [](FakeGraphsourceScript& s) { s.streamCountResult = 0; },
         "Can not get stream count using dshow plugin"},
        {"no defaults", [](FakeGraphsourceScript& s) { s.defaultResult = 1; },
         "Can not open file with dshow plugin"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        *script_ = FakeGraphsourceScript();
        scriptVideoAndAudio();
        row.script(*script_);
        LogCapture log;
        {
            // The inner scope destroys the input before the counters are compared, so an object
            // created by a failed open has to be released by then.
            DShowInput in;
            EXPECT_FALSE(in.open("/videos/clip.avi", nullptr));
        }
        EXPECT_TRUE(log.contains("INPUT:dshow", row.message));
        EXPECT_EQ(script_->destroyed, script_->created);
    }
}

TEST_F(DShowFixture, WithoutTheLibraryTheOpenFailsAndTheNormalInputUsesFfmpeg) {
    DShowInput::setPluginFolder("/nonexistent");
    LogCapture log;
    DShowInput bare;
    EXPECT_FALSE(bare.open("/videos/clip.avi", nullptr));
    EXPECT_FALSE(bare.seekable());
    EXPECT_EQ(bare.duration(), 0);
    EXPECT_TRUE(log.contains("INPUT:dshow", "Can not load dshow plugin"));

    // For the normal input the missing library is no error: it logs the fallback and reads the
    // file with FFmpeg, finding both streams.
    std::unique_ptr<MediaInputBase> normal(
        parseInputDescription(mp::test::mediaPath("h264_aac.mp4")));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->streamCount(), 2);
    EXPECT_TRUE(log.contains("INPUT:normal", "Can not open in dshow, try ffmpeg"));
}

TEST_F(DShowFixture, TheNormalInputOpensThroughThePluginAndReleasesItsObject) {
    scriptVideoAndAudio();
    script_->defaultAudio = -1;
    {
        std::unique_ptr<MediaInputBase> normal(parseInputDescription("/videos/clip.avi"));
        ASSERT_TRUE(normal);
        EXPECT_EQ(normal->streamCount(), 1);
        EXPECT_STREQ(script_->openedPath, "/videos/clip.avi");
        EXPECT_EQ(script_->created, 1);
        EXPECT_EQ(script_->destroyed, 0);
    }
    EXPECT_EQ(script_->destroyed, 1);
}

TEST_F(DShowFixture, StreamsThePluginCannotServeAreLeftOut) {
    scriptVideoAndAudio();
    // Position 0 is video with an unknown subtype, 1 is audio that is not the default, 2 has an
    // unknown kind and 3 fails its info query. Only the first is kept, with a pixel format of -1.
    script_->streamCountResult = 4;
    script_->defaultAudio = -1;
    script_->kinds[2] = 9;
    script_->infoResult[3] = -1;
    script_->subtype = 99;
    LogCapture log;
    auto in = openInput();
    ASSERT_EQ(in->streamCount(), 1);
    EXPECT_EQ(in->streamAt(0)->mediaType(), AVMEDIA_TYPE_VIDEO);
    SRC_ST_PROP prop;
    in->streamAt(0)->getSrcProp(&prop);
    EXPECT_EQ(prop.video.pixFmt, -1);
    EXPECT_TRUE(log.contains("INPUT:dshow", "Can not open audio stream using DSHOW"));
    EXPECT_TRUE(log.contains("INPUT:dshow", "Got an invalid stream type"));
    EXPECT_TRUE(log.contains("INPUT", "fmt 99 not supported yet"));
}

TEST_F(DShowFixture, AStartTimeSeeksThePluginAfterEachStreamPosition) {
    scriptVideoAndAudio();
    FnInputParams options{};
    options.startTime = 2000000;
    auto in = openInput(&options);
    // Two stream positions make two seeks, each to 2,000,000 us * 10 = 20,000,000 units of 100 ns.
    ASSERT_EQ(script_->seekCount, 2);
    EXPECT_EQ(script_->seeks[0], 20000000);
    EXPECT_EQ(script_->seeks[1], 20000000);

    script_->seekResult = -1;
    DShowInput failing;
    EXPECT_FALSE(failing.open("/videos/clip.avi", &options));
}

TEST_F(DShowFixture, StartStopAndSeekGoToThePlugin) {
    scriptVideoAndAudio();
    auto in = openInput();
    EXPECT_TRUE(in->start());
    in->stop();
    EXPECT_EQ(script_->runs, 1);
    EXPECT_EQ(script_->stops, 1);
    EXPECT_TRUE(in->seekTo(1500000, -1));
    EXPECT_EQ(script_->seeks[0], 15000000);
    // Saturates rather than wrapping.
    EXPECT_TRUE(in->seekTo(INT64_MAX, -1));
    EXPECT_EQ(script_->seeks[1], INT64_MAX);
    script_->runResult = 1;
    script_->seekResult = -1;
    EXPECT_FALSE(in->start());
    EXPECT_FALSE(in->seekTo(0, -1));
}

TEST_F(DShowFixture, SamplesBecomeEditedFramesUntilTheInputEnds) {
    scriptVideoAndAudio();
    // The chroma planes have half the width and height of the luma plane, row padding included.
    // The 4,096 bytes of sound are 1,024 samples of 2 channels at 2 bytes.
    std::vector<uint8_t> y(80 * 48, 0x40), u(40 * 24, 0x80), v(40 * 24, 0x90);
    std::vector<uint8_t> pcm(4096, 0);
    DShowSample samples[3] = {};
    samples[0].kind = DS_SAMPLE_VIDEO;
    samples[0].startTime = 4000000;
    samples[0].planes[0] = y.data();
    samples[0].planes[1] = u.data();
    samples[0].planes[2] = v.data();
    samples[0].strides[0] = 80; // wider than the picture
    samples[0].strides[1] = 40;
    samples[0].strides[2] = 40;
    samples[1].kind = DS_SAMPLE_AUDIO;
    samples[1].startTime = 4000000;
    samples[1].planes[0] = pcm.data();
    samples[1].strides[0] = 4096;
    samples[2] = samples[0];
    samples[2].strides[0] = 10; // too narrow for 64 pixels: dropped
    script_->samples = samples;
    script_->sampleCount = 3;

    auto in = openInput();
    giveEditors(*in);
    ASSERT_TRUE(in->start());
    MediaStream* video = in->streamAt(0);
    MediaStream* audio = in->streamAt(1);
    // The sample time of 4,000,000 units is 400,000 us, and the offset is added on top, so the
    // frame carries 401,000.
    video->setTimeOffset(1000);

    EXPECT_EQ(in->pushPacket(), 0);
    ASSERT_TRUE(video->hasOutput(true));
    AVFrame* frame = nullptr;
    EXPECT_FALSE(video->getAudioFrame(&frame));
    ASSERT_TRUE(video->getVideoFrame(&frame));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 64);
    EXPECT_EQ(frame->height, 48);
    EXPECT_EQ(frame->pts, 400000 + 1000);
    EXPECT_EQ(frame->data[0][0], 0x40);
    // The caller owns the frame. av_frame_free also sets the pointer to null, so the variable can
    // be used again for the sound.
    av_frame_free(&frame);

    EXPECT_EQ(in->pushPacket(), 0);
    ASSERT_TRUE(audio->hasOutput(true));
    ASSERT_TRUE(audio->getAudioFrame(&frame));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->nb_samples, 1024);
    EXPECT_EQ(frame->ch_layout.nb_channels, 2);
    av_frame_free(&frame);

    // A dropped picture is no error: the push still returns 0 and the sample goes back to the
    // plug-in, which makes three releases for three samples.
    EXPECT_EQ(in->pushPacket(), 0);
    EXPECT_FALSE(video->hasOutput(true));
    EXPECT_EQ(script_->released, 3);

    // Taking the last sample does not end the input yet. The next push finds none, returns a
    // negative value and marks the input and both streams as ended.
    EXPECT_FALSE(in->eof());
    EXPECT_LT(in->pushPacket(), 0);
    EXPECT_TRUE(in->eof());
    EXPECT_TRUE(video->isEOF());
    EXPECT_TRUE(audio->isEOF());
}

TEST_F(DShowFixture, ASampleForAStreamWithoutEditorIsReleasedAndDropped) {
    scriptVideoAndAudio();
    std::vector<uint8_t> pcm(400, 0);
    DShowSample sample{};
    sample.kind = DS_SAMPLE_AUDIO;
    sample.planes[0] = pcm.data();
    sample.strides[0] = 400;
    script_->samples = &sample;
    script_->sampleCount = 1;
    auto in = openInput();
    // giveEditors is not called, so the stream is in use but has nothing to take the sample. The
    // push still returns 0 and the sample is still released.
    in->streamAt(1)->setUsed(true);
    LogCapture log;
    EXPECT_EQ(in->pushPacket(), 0);
    EXPECT_TRUE(log.contains("INPUT", "No stream editor while using DShow Input."));
    EXPECT_EQ(script_->released, 1);
    EXPECT_FALSE(in->streamAt(1)->hasOutput(true));
}

TEST_F(DShowFixture, EveryVideoSubtypeMakesFramesOfItsPixelFormat) {
    const struct {
        int subtype;
        AVPixelFormat format;
        int strides[3];
    } rows[] = {
        {DS_SUBTYPE_YUV420P, AV_PIX_FMT_YUV420P, {64, 32, 32}},
        {DS_SUBTYPE_YUYV422, AV_PIX_FMT_YUYV422, {128, 0, 0}},
        {DS_SUBTYPE_BGR24, AV_PIX_FMT_BGR24, {192, 0, 0}},
        {DS_SUBTYPE_NV12, AV_PIX_FMT_NV12, {64, 64, 0}},
    };
    // One buffer serves as every plane, sized for the largest stride: 64 pixels of 3 bytes in
    // BGR24 are 192. YUYV takes 2 bytes per pixel, and NV12 keeps its interleaved chroma at the
    // full 64 bytes.
    std::vector<uint8_t> plane(192 * 48, 0x55);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.subtype);
        *script_ = FakeGraphsourceScript();
        scriptVideoAndAudio();
        script_->subtype = row.subtype;
        DShowSample sample{};
        sample.kind = DS_SAMPLE_VIDEO;
        for (int p = 0; p < 3; ++p) {
            // A zero stride marks a plane the format does not have, so its pointer is null.
            sample.planes[p] = row.strides[p] ? plane.data() : nullptr;
            sample.strides[p] = row.strides[p];
        }
        script_->samples = &sample;
        script_->sampleCount = 1;
        editors_.clear();
        auto in = openInput();
        SRC_ST_PROP prop;
        in->streamAt(0)->getSrcProp(&prop);
        EXPECT_EQ(prop.video.pixFmt, row.format);
        EXPECT_EQ(prop.video.timeBaseDen, 1000000);
        giveEditors(*in);
        EXPECT_EQ(in->pushPacket(), 0);
        AVFrame* frame = nullptr;
        ASSERT_TRUE(in->streamAt(0)->getVideoFrame(&frame));
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, 64);
        av_frame_free(&frame);
    }
}

TEST_F(DShowFixture, AudioFormatsFollowTheWaveHeader) {
    // The channel count picks the layout and the bits pick the sample format. 24 bits have no
    // match, which gives format -1 and a probe count of 0. For MPEG layer 3, 16,000 * 8 / (44,100
    // * 2) is about 1.5 bits, raised to 8, hence U8.
    const struct {
        int channels;
        int bits;
        int tag;
        int avgBytes;
        int sampleFmt;
        uint64_t layout;
        int probe;
    } rows[] = {
        {1, 8, 1, 0, AV_SAMPLE_FMT_U8, AV_CH_LAYOUT_MONO, 1},
        {3, 32, 1, 0, AV_SAMPLE_FMT_S32, AV_CH_LAYOUT_2POINT1, 1},
        {4, 16, 1, 0, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_4POINT0, 1},
        {6, 16, 1, 0, AV_SAMPLE_FMT_S16, AV_CH_LAYOUT_5POINT1_BACK, 1},
        {2, 24, 1, 0, -1, AV_CH_LAYOUT_STEREO, 0},
        // MPEG layer 3: bits from the byte rate, at least 8.
        {2, 0, DS_WAVE_FORMAT_MPEGLAYER3, 16000, AV_SAMPLE_FMT_U8, AV_CH_LAYOUT_STEREO, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.channels * 100 + row.bits);
        *script_ = FakeGraphsourceScript();
        scriptVideoAndAudio();
        // The script points at wave_, so the open below sees this new header although it was set
        // after scripting.
        wave_ = waveFormat(row.channels, 44100, row.bits);
        wave_.wFormatTag = static_cast<uint16_t>(row.tag);
        if (row.avgBytes)
            wave_.nAvgBytesPerSec = static_cast<uint32_t>(row.avgBytes);
        auto in = openInput();
        avMediaInputStream a{};
        in->streamAt(1)->fillStreamInfo(&a);
        EXPECT_EQ(a.sampleFmt, row.sampleFmt);
        EXPECT_EQ(a.channelLayout, row.layout);
        EXPECT_EQ(a.probeFrameCount, row.probe);
    }
}

TEST(DShowFolder, ThePluginIsLookedForBesideTheEngineNeverInTheCurrentFolder) {
    DShowInput::setPluginFolder(std::string());
    const std::string folder = DShowInput::pluginFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
    char exe[4096] = {};
    // readlink adds no terminator; the zeroed array and the byte held back supply it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    // The engine is linked statically into this program.
    EXPECT_EQ(std::string(exe).substr(0, folder.size()), folder);

    // A relative folder would resolve against the current directory, so the open has to fail.
    DShowInput::setPluginFolder("relative/folder");
    mp::test::LogCapture log;
    DShowInput in;
    EXPECT_FALSE(in.open("clip.avi", nullptr));
    EXPECT_TRUE(log.contains("INPUT:dshow", "Can not load dshow plugin"));
    DShowInput::setPluginFolder(std::string());
}

} // namespace
