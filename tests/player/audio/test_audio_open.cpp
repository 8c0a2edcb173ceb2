// Opening the sound device: the channel override, the fallback table and the checks of
// what the device hands back, played through the fake device.
#include "AudioTestKit.h"
#include "LogCapture.h"

#include <cstdlib>

using namespace mp::test;

namespace {

// One row is one call of openDevice. The fields down to givenFormat set up the stream, the
// environment and the fake device's answer; the rest say what the test must see afterwards. A 0 in
// givenChannels or givenFormat leaves the device's answer as it was asked for.
struct OpenRow {
    const char* name;
    int channels;
    uint64_t mask;
    int rate;
    const char* envChannels; // SDL_AUDIO_CHANNELS, null: unset
    std::set<int> refused;
    int givenChannels;
    // AUDIO_F32SYS is 0x8120 on a little-endian machine, which is the 33056 in the message
    // expected of the row that hands it back.
    int givenFormat;
    bool opens;
    // Counts in the order the device is asked for them. Empty means the request must fail before
    // it reaches the device, as with a zero rate.
    std::vector<int> asked;
    // Compared only in rows that open, so failing rows simply hold 0 here and in the mask.
    int deviceChannels;  // when it opens
    uint64_t deviceMask; // when it opens
    const char* message; // an error line that must be there, null: none expected
    // One line for each count the device turned down: asking 8, 6, 4 and 2 with the first three
    // refused gives 3.
    int refusalLines;    // "SDL_OpenAudio (%d channels): %s" lines
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the bytes of the struct.
void PrintTo(const OpenRow& row, std::ostream* os) {
    *os << row.name;
}

class DeviceOpening : public ::testing::TestWithParam<OpenRow> {
protected:
    // The environment belongs to the whole process, so a row without an override has to clear the
    // variable; one inherited from the shell would change the count asked for.
    void SetUp() override {
        if (GetParam().envChannels)
            setenv("SDL_AUDIO_CHANNELS", GetParam().envChannels, 1);
        else
            unsetenv("SDL_AUDIO_CHANNELS");
    }
    void TearDown() override { unsetenv("SDL_AUDIO_CHANNELS"); }
};

TEST_P(DeviceOpening, AsksForTheCountsOfTheTableAndChecksTheAnswer) {
    const OpenRow& row = GetParam();
    // The script is shared between the test and the fake device. The render takes the device over,
    // so this pointer is how the test still sees what was asked and whether the device is open.
    auto script = std::make_shared<FakeDeviceScript>();
    script->refusedChannels = row.refused;
    script->givenChannels = row.givenChannels;
    script->givenFormat = row.givenFormat;
    FakeRenderHost host;
    MpAudioRender render(host, nullptr, std::make_unique<FakeAudioDevice>(script));
    avMediaInputStream stream = audioStream(row.channels, row.mask, row.rate);
    LogCapture log;

    EXPECT_EQ(render.openDevice(&stream), row.opens);
    EXPECT_EQ(render.isDeviceOpen(), row.opens);
    EXPECT_EQ(script->askedChannels, row.asked);
    EXPECT_EQ(script->open, row.opens) << "a refused answer closes the device again";
    if (row.opens) {
        EXPECT_FALSE(script->paused) << "the device plays at once";
        EXPECT_EQ(render.deviceFormat().channels, row.deviceChannels);
        // The masks used in the rows fit into 32 bits, so narrowing the layout loses nothing in
        // this comparison.
        EXPECT_EQ(static_cast<uint32_t>(render.deviceFormat().channelLayout), row.deviceMask);
        EXPECT_EQ(script->lastWanted.format, AUDIO_S16SYS);
        EXPECT_EQ(script->lastWanted.samples, 1024);
        EXPECT_EQ(script->lastWanted.freq, row.rate);
    }
    if (row.message) {
        EXPECT_TRUE(log.contains("MPPLAYER", row.message)) << row.message;
    }
    int refusals = 0;
    for (const LogLine& line : log.lines()) {
        // Whatever the opening logs must be of level 2, in the rows that succeed after refusals
        // too.
        EXPECT_EQ(line.level, 2) << line.text;
        // Searching backwards from position 0 can match only at the start of the text, so this is
        // a prefix test.
        if (line.text.rfind("SDL_OpenAudio (", 0) == 0)
            ++refusals;
    }
    EXPECT_EQ(refusals, row.refusalLines);
}

const uint64_t kStereo = AV_CH_LAYOUT_STEREO;
// FFmpeg's default layouts of six and four channels.
const uint64_t k51 = AV_CH_LAYOUT_5POINT1_BACK;
const uint64_t k71 = AV_CH_LAYOUT_7POINT1;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceOpening,
    ::testing::Values(
        OpenRow{"StereoOpensAsAsked", 2, kStereo, 44100, nullptr, {}, 0, 0,
                true, {2}, 2, kStereo, nullptr, 0},
        OpenRow{"SevenOneOnAStereoOnlyDeviceFallsBackThroughSixAndFour", 8, k71, 48000, nullptr,
                {8, 6, 4}, 0, 0,
                true, {8, 6, 4, 2}, 2, kStereo,
                "SDL_OpenAudio (8 channels): channel count refused", 3},
        OpenRow{"ChannelOverrideOpensStereoForFiveOne", 6, AV_CH_LAYOUT_5POINT1, 48000, "2", {},
                0, 0,
                true, {2}, 2, kStereo, nullptr, 0},
        OpenRow{"RefusedMonoHasNothingLeftToTry", 1, AV_CH_LAYOUT_MONO, 22050, nullptr, {1}, 0, 0,
                false, {1}, 0, 0, "No more channel combinations to try, audio open failed", 1},
        OpenRow{"RefusedFiveChannelsTrySix", 5, AV_CH_LAYOUT_5POINT0, 48000, nullptr, {5}, 0, 0,
                true, {5, 6}, 6, k51, nullptr, 1},
        OpenRow{"RefusedThreeChannelsTrySixThenFourThenTwo", 3, AV_CH_LAYOUT_2POINT1, 48000,
                nullptr, {3, 6, 4}, 0, 0,
                true, {3, 6, 4, 2}, 2, kStereo, nullptr, 3},
        OpenRow{"ManyChannelsFallBackToSix", 12, 0, 48000, nullptr, {12}, 0, 0,
                true, {12, 6}, 6, k51, nullptr, 1},
        OpenRow{"EveryCountRefusedFails", 8, k71, 48000, nullptr, {8, 6, 4, 2, 1}, 0, 0,
                false, {8, 6, 4, 2, 1}, 0, 0,
                "No more channel combinations to try, audio open failed", 5},
        OpenRow{"UnknownLayoutTakesTheDefaultOfItsCount", 2, 0, 44100, nullptr, {}, 0, 0,
                true, {2}, 2, kStereo, nullptr, 0},
        OpenRow{"LayoutDisagreeingWithTheCountTakesTheDefault", 6, kStereo, 48000, nullptr, {},
                0, 0,
                true, {6}, 6, k51, nullptr, 0},
        OpenRow{"ZeroRateIsRefusedBeforeAsking", 2, kStereo, 0, nullptr, {}, 0, 0,
                false, {}, 0, 0, "Invalid sample rate or channel count!", 0},
        OpenRow{"ZeroChannelsAreRefusedBeforeAsking", 0, 0, 44100, nullptr, {}, 0, 0,
                false, {}, 0, 0, "Invalid sample rate or channel count!", 0},
        OpenRow{"ZeroChannelOverrideIsRefused", 2, kStereo, 44100, "0", {}, 0, 0,
                false, {}, 0, 0, "Invalid sample rate or channel count!", 0},
        OpenRow{"AnotherSampleFormatHandedBackFails", 2, kStereo, 44100, nullptr, {}, 0,
                AUDIO_F32SYS,
                false, {2}, 0, 0, "SDL advised audio format 33056 is not supported!", 0},
        OpenRow{"AnotherChannelCountHandedBackTakesItsLayout", 2, kStereo, 44100, nullptr, {}, 4,
                0,
                true, {2}, 4, AV_CH_LAYOUT_4POINT0, nullptr, 0},
        OpenRow{"ChannelCountWithoutLayoutHandedBackFails", 2, kStereo, 44100, nullptr, {}, 9, 0,
                false, {2}, 0, 0, "SDL advised channel count 9 is not supported!", 0}),
    [](const ::testing::TestParamInfo<OpenRow>& info) { return std::string(info.param.name); });
// clang-format on

struct FallbackRow {
    int refused;
    // 0 means there is nothing left to try, which ends the search.
    int next;
};

TEST(ChannelFallback, EachRefusedCountHasItsNextCountFromTheTable) {
    // Following the table from 8 gives 6, 4, 2, 1 and then 0. The odd counts 3, 5 and 7 go to 6
    // first, and so does anything above 8. No count leads back to one already refused, so the
    // search ends even when the device refuses them all.
    const FallbackRow rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 6}, {4, 2},   {5, 6},
                                {6, 4}, {7, 6}, {8, 6}, {9, 6}, {255, 6}, {-1, 0}};
    for (const FallbackRow& row : rows)
        EXPECT_EQ(MpAudioRender::nextChannelCount(row.refused), row.next) << row.refused;
}

TEST(DeviceClosing, ClosesOnceAndAgainOnlyAfterAnotherOpen) {
    auto script = std::make_shared<FakeDeviceScript>();
    FakeRenderHost host;
    MpAudioRender render(host, nullptr, std::make_unique<FakeAudioDevice>(script));
    avMediaInputStream stream = audioStream(2, kStereo, 44100);
    // Closing a render that was never opened must not reach the device, hence no close counted
    // yet.
    render.closeDevice();
    EXPECT_EQ(script->closes, 0);
    ASSERT_TRUE(render.openDevice(&stream));
    render.closeDevice();
    render.closeDevice();
    EXPECT_EQ(script->closes, 1);
    EXPECT_FALSE(render.isDeviceOpen());
    // The same render and the same device can be opened again after a close.
    ASSERT_TRUE(render.openDevice(&stream));
    EXPECT_TRUE(render.isDeviceOpen());
}

TEST(DeviceClosing, AFrameOfferedAfterCloseIsTakenWithoutWaiting) {
    auto script = std::make_shared<FakeDeviceScript>();
    FakeRenderHost host;
    MpAudioRender render(host, nullptr, std::make_unique<FakeAudioDevice>(script));
    avMediaInputStream stream = audioStream(2, kStereo, 44100);
    ASSERT_TRUE(render.openDevice(&stream));
    FramePtr frame = makeFrame(AV_SAMPLE_FMT_S16, 2, kStereo, 44100, 64, 0, 1);
    // Nothing drains the queue here, so these pushes fill it exactly to its capacity.
    for (int i = 0; i < MpAudioRender::kCapacity; ++i)
        ASSERT_TRUE(render.pushFrame(frame.get()));
    render.closeDevice();
    // The push reports success although the queue is full, and the count stays at kCapacity: after
    // a close the frame is accepted and dropped. A producer that retries until it gets true
    // therefore comes free.
    EXPECT_TRUE(render.pushFrame(frame.get()));
    EXPECT_EQ(render.queuedFrames(), MpAudioRender::kCapacity);
}

// Regression: the device buffer of a 10 Hz stream lasted 102 s, and closing waited for it.
struct BufferRow {
    const char* name;
    int streamRate;
    int deviceRate;
    int samples;
};

void PrintTo(const BufferRow& row, std::ostream* os) {
    *os << row.name;
}

class DeviceBuffer : public ::testing::TestWithParam<BufferRow> {};

// At 44100 Hz 1024 samples last 23 ms and at 22050 Hz 46 ms, so both keep the size. At 16000 Hz
// they would last 64 ms, so the size is halved to 512, or 32 ms; 8000 Hz needs 256 for the same 32
// ms. Streams of 100 and 10 Hz are given a device rate of 8000.
TEST_P(DeviceBuffer, NeverLastsLongerThanFiftyMilliseconds) {
    const BufferRow& row = GetParam();
    int rate = 0, samples = 0;
    MpAudioRender::deviceBufferFor(row.streamRate, &rate, &samples);
    EXPECT_EQ(rate, row.deviceRate);
    EXPECT_EQ(samples, row.samples);
    // Multiplying both sides avoids a rounded division. For 22050 Hz and a limit of 50 ms it
    // compares 1024000 with 1102500.
    EXPECT_LE(samples * 1000, rate * MpAudioRender::kMaxBufferMs);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeviceBuffer,
    ::testing::Values(BufferRow{"CdRateKeepsItsBuffer", 44100, 44100, 1024},
                      BufferRow{"HalfCdRateKeepsItsBuffer", 22050, 22050, 1024},
                      BufferRow{"SixteenKiloHertzHalvesIt", 16000, 16000, 512},
                      BufferRow{"EightKiloHertzQuartersIt", 8000, 8000, 256},
                      BufferRow{"HundredHertzIsResampledUp", 100, 8000, 256},
                      BufferRow{"TenHertzIsResampledUp", 10, 8000, 256}),
    [](const ::testing::TestParamInfo<BufferRow>& info) { return std::string(info.param.name); });

} // namespace
