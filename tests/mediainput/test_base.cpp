// What every input and stream inherits: starting values, the choice of the stream that
// delivers next, the held packet, draining at the end, the base seek and specifiers.
#include "FakeMedia.h"
#include "LogCapture.h"
#include "MiLog.h"
#include "StreamEditor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/pixfmt.h>
}

using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

namespace {

TEST(MediaInputBase, StartsEmptyAtTheUnsetApplicationType) {
    FakeMediaInput input;
    EXPECT_EQ(input.streamCount(), 0);
    EXPECT_EQ(input.programCount(), 0);
    EXPECT_FALSE(input.eof());
    EXPECT_FALSE(input.seekable());
    EXPECT_EQ(input.duration(), 0);
    EXPECT_EQ(input.getConvertedDuration(), 0);
    EXPECT_EQ(input.seekPoint(), 0);
    EXPECT_EQ(input.seekStreamValue(), 0);
    EXPECT_EQ(input.editConfValue(), nullptr);
    EXPECT_FALSE(input.hasHeldPacket());
    EXPECT_EQ(input.appType(), AV_APP_TYPE_UNSET);
    // Asking for a program that doesn't exist gives 0 or null, not a failure.
    EXPECT_EQ(input.streamCountInProgram(0), 0);
    EXPECT_EQ(input.streamInProgramAt(0, 0), nullptr);

    input.setAppType(AV_APP_TYPE_PLAYBACK);
    EXPECT_EQ(input.appType(), AV_APP_TYPE_PLAYBACK);
    input.setDuration(5000000);
    // In the base the converted duration is the plain duration; nothing is scaled.
    EXPECT_EQ(input.getConvertedDuration(), 5000000);
}

TEST(MediaStream, StartsUnusedWithNoEditorAndAnOpenWindow) {
    FakeMediaInput input;
    FakeMediaStream bare;
    FakeMediaStream owned(&input, 3);
    // The same starting values must hold for both constructors; index and owner, checked after the
    // loop, are what differs.
    for (FakeMediaStream* st : {&bare, &owned}) {
        EXPECT_EQ(st->codecId(), 0);
        EXPECT_FALSE(st->isUsed());
        EXPECT_FALSE(st->isCopy());
        EXPECT_FALSE(st->isFileStream());
        EXPECT_FALSE(st->geometryChanged());
        EXPECT_EQ(st->editConf(), nullptr);
        EXPECT_EQ(st->editor(), nullptr);
        EXPECT_EQ(st->editorInputName(), "");
        EXPECT_FALSE(st->isEOF());
        EXPECT_EQ(st->timeOffset(), 0);
        EXPECT_EQ(st->windowStart(), 0);
        // INT64_MAX as the end means that the window has no upper limit.
        EXPECT_EQ(st->windowEnd(), INT64_MAX);
        EXPECT_FALSE(st->renderSubtitle());
        EXPECT_FALSE(st->forcedOnly());
        EXPECT_EQ(st->pixFmt(), -1);
        EXPECT_EQ(st->nextTimestamp(), AV_NOPTS_VALUE);
        EXPECT_EQ(st->currentTime(), AV_NOPTS_VALUE);
        EXPECT_EQ(st->endTime(), AV_NOPTS_VALUE);
        EXPECT_EQ(st->label(), "");
    }
    EXPECT_EQ(bare.index(), 0);
    EXPECT_EQ(bare.owner(), nullptr);
    EXPECT_EQ(owned.index(), 3);
    EXPECT_EQ(owned.owner(), &input);
}

TEST(MediaStream, MediaTypeIsUnknownUntilSet) {
    // Derived straight from MediaStream, because FakeMediaStream is given a media type by its
    // constructor and would hide the base's own -1. The overrides exist to make the type concrete;
    // open and onEditorChanged are left alone, so the checks below see the base's answers.
    struct Bare : MediaStream {
        void seekto(int64_t) override {}
        bool pushPacket(AVPacket*) override { return false; }
        int parserSplit(AVCodecContext*, const uint8_t*, int) override { return 0; }
        void flushOutput(bool) override {}
        bool hasOutput(bool) override { return false; }
        bool getPacket(AVPacket*) override { return false; }
        bool getVideoFrame(AVFrame**) override { return false; }
        bool getAudioFrame(AVFrame**) override { return false; }
        bool getSubtitle(AVSubtitle*) override { return false; }
        AVRational getTimebase() override { return AVRational{1, 1}; }
        void getSrcProp(SRC_ST_PROP*) override {}
        void fillStreamInfo(avMediaInputStream*) override {}
        int copyStreamParams(AVFormatContext*, AVStream*, int) override { return 0; }
    } st;
    EXPECT_EQ(st.mediaType(), -1);
    EXPECT_FALSE(st.open());
    EXPECT_EQ(st.onEditorChanged(nullptr, "i0", nullptr), 0);
}

TEST(MediaStream, WindowAcceptsTimestampsFromZeroOn) {
    FakeMediaStream st;
    EXPECT_TRUE(st.inWindow(0));
    // The end of the window is inclusive: INT64_MAX itself is inside.
    EXPECT_TRUE(st.inWindow(INT64_MAX));
    EXPECT_FALSE(st.inWindow(-1));
    // AV_NOPTS_VALUE is the smallest 64-bit number, so a frame without a timestamp lies below a
    // window that starts at 0.
    EXPECT_FALSE(st.inWindow(AV_NOPTS_VALUE));
}

SRC_ST_PROP videoProp(int width, int height) {
    // Everything not set here is zero, which the byte comparison in the next test builds on.
    SRC_ST_PROP prop{};
    prop.video.width = width;
    prop.video.height = height;
    prop.video.pixFmt = AV_PIX_FMT_YUV420P;
    prop.video.timeBaseDen = 25;
    prop.video.timeBaseNum = 1;
    prop.video.sarDen = 1;
    prop.video.sarNum = 1;
    prop.video.swsFlags = 4;
    return prop;
}

TEST(MediaStream, OutputDescriptionIsTheSourceWithoutAnEditor) {
    FakeMediaStream st(nullptr, 0, AVMEDIA_TYPE_VIDEO);
    const SRC_ST_PROP src = videoProp(320, 240);
    st.setSrcProp(src);
    SRC_ST_PROP out;
    // Every byte is set to 0xff first, so a part that getOutProp left untouched would differ from
    // the source and show in memcmp.
    std::memset(&out, 0xff, sizeof(out));
    st.getOutProp(&out);
    EXPECT_EQ(std::memcmp(&out, &src, sizeof(out)), 0);
    // A null target must be tolerated.
    st.getOutProp(nullptr);
}

TEST(MediaStream, OutputDescriptionTakesTheEditorsSizeAndMicrosecondTimeBase) {
    FakeMediaStream st(nullptr, 0, AVMEDIA_TYPE_VIDEO);
    st.setSrcProp(videoProp(320, 240));
    EditConf conf;
    conf.cropOn = true;
    conf.padAllowed = true;
    // The crop covers the whole 320x240 source, so the 640x480 expected below comes from the
    // output size alone.
    conf.cropZoom = CICropAndZoom{0, 0, 320, 240, CROPZOOM_NONE};
    conf.outWidth = 640;
    conf.outHeight = 480;
    StreamEditor editor;
    // Names, streams and settings are parallel lists: entry 0 of each belongs together. The stream
    // is then bound under the same name, "i0".
    ASSERT_EQ(editor.init("", {"i0"}, {&st}, {&conf}), 0);
    st.setEditor(&editor, "i0");
    EXPECT_EQ(st.editor(), &editor);
    EXPECT_EQ(st.editorInputName(), "i0");

    int width = 0, height = 0;
    editor.getVideoSize(&width, &height);
    // The editor's own answer is checked first, so a failure further down points to getOutProp and
    // not to the editor.
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    SRC_ST_PROP out{};
    st.getOutProp(&out);
    EXPECT_EQ(out.video.width, 640);
    EXPECT_EQ(out.video.height, 480);
    // The source's 1/25 gives way to 1/1000000 once an editor is bound, while pixel format and
    // aspect ratio still match the source. Code that reads timestamps by the source's time base
    // would be wrong by a factor of 40000.
    EXPECT_EQ(out.video.timeBaseDen, 1000000);
    EXPECT_EQ(out.video.timeBaseNum, 1);
    EXPECT_EQ(out.video.pixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(out.video.sarNum, 1);
}

struct GeometryStep {
    int width, height, format;
    // The flag expected after this step's frame was reported, not before it.
    bool changedAfter;
};

struct GeometryRow {
    const char* name;
    std::vector<GeometryStep> steps;
};

// GoogleTest finds PrintTo by the argument's type and uses it to show a parameter. Without it a
// failing row would be printed as raw bytes; the other row types below do the same.
void PrintTo(const GeometryRow& row, std::ostream* os) {
    *os << row.name;
}

class StreamGeometry : public ::testing::TestWithParam<GeometryRow> {};

// Each frame is compared with the one before, not with the first. 320x240 followed by 640x240 sets
// the flag, and another 640x240 clears it. The flag thus marks just the frame where the change
// happened, and a caller that skips that frame misses it.
TEST_P(StreamGeometry, ChangeFlagFollowsThePreviousFrame) {
    FakeMediaStream st;
    int i = 0;
    for (const GeometryStep& step : GetParam().steps) {
        st.updateGeometry(step.width, step.height, step.format);
        EXPECT_EQ(st.geometryChanged(), step.changedAfter) << "step " << i;
        // Size and format are remembered at every step, also when the flag doesn't move, since the
        // next comparison needs them.
        EXPECT_EQ(st.pixFmt(), step.format);
        EXPECT_EQ(st.lastWidth(), step.width);
        EXPECT_EQ(st.lastHeight(), step.height);
        ++i;
    }
}

// The lambda makes the row's name part of the test's name, so names have to be unique and may hold
// letters, digits and underscores only. The same goes for the other tables in this file.
INSTANTIATE_TEST_SUITE_P(
    Rows, StreamGeometry,
    ::testing::Values(
        GeometryRow{"first_frame_never_sets", {{320, 240, 0, false}}},
        GeometryRow{"width_change_sets_then_equal_clears",
                    {{320, 240, 0, false}, {640, 240, 0, true}, {640, 240, 0, false}}},
        GeometryRow{"height_and_format_changes_set",
                    {{320, 240, 0, false}, {320, 480, 0, true}, {320, 480, 2, true}}},
        // Until a real format was remembered the flag is left alone.
        GeometryRow{"unknown_format_is_no_reference",
                    {{320, 240, -1, false}, {640, 480, 0, false}, {640, 480, 0, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One stream of a next-stream table: used or not, and the timestamp of its ready output.
struct StreamState {
    bool used;
    // Empty means that the stream has no output and is still waiting.
    std::optional<int64_t> ready;
};

struct NextStreamRow {
    const char* name;
    std::vector<StreamState> streams;
    int expected; // index, -1 = none
};

void PrintTo(const NextStreamRow& row, std::ostream* os) {
    *os << row.name;
}

class NextStream : public ::testing::TestWithParam<NextStreamRow> {};

TEST_P(NextStream, SmallestNextTimestampOfTheUsedStreamsWins) {
    FakeMediaInput input;
    // With a source that ended instead, the waiting streams would be drained and brought to their
    // end, which is a different case.
    input.setEnd(FakeMediaInput::End::Again); // streams without output simply wait
    for (const StreamState& s : GetParam().streams) {
        FakeMediaStream* st = input.addFakeStream();
        st->setUsed(s.used);
        if (s.ready)
            st->addReady(*s.ready);
    }
    MediaStream* chosen = input.checkOutputStream(0);
    if (GetParam().expected < 0)
        EXPECT_EQ(chosen, nullptr);
    else
        EXPECT_EQ(chosen, input.streamAt(GetParam().expected));
}

// INT64_MAX loses to every other timestamp and isn't chosen even when it is the sole one ready, so
// it behaves like "no output".
constexpr int64_t kMax = INT64_MAX;

// The smallest timestamp wins as a plain signed number: -5 comes before 5, and AV_NOPTS_VALUE, the
// smallest 64-bit number, comes before 0. Equal timestamps go to the lower index, which keeps the
// order stable.
INSTANTIATE_TEST_SUITE_P(
    Rows, NextStream,
    ::testing::Values(NextStreamRow{"no_streams", {}, -1},
                      NextStreamRow{"single_ready_stream", {{true, 40}}, 0},
                      NextStreamRow{"earlier_second_stream", {{true, 80}, {true, 40}}, 1},
                      NextStreamRow{"tie_goes_to_lower_index", {{true, 40}, {true, 40}}, 0},
                      NextStreamRow{"unused_stream_is_skipped", {{false, 0}, {true, 40}}, 1},
                      NextStreamRow{"waiting_stream_does_not_block", {{true, {}}, {true, 40}}, 1},
                      NextStreamRow{"int64_max_is_never_chosen", {{true, kMax}}, -1},
                      NextStreamRow{"int64_max_loses_to_any_other", {{true, kMax}, {true, 900}}, 1},
                      NextStreamRow{"negative_before_positive", {{true, 5}, {true, -5}}, 1},
                      NextStreamRow{
                          "no_pts_value_comes_first", {{true, 0}, {true, AV_NOPTS_VALUE}}, 1},
                      NextStreamRow{"nothing_ready", {{true, {}}, {false, {}}}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaInputBase, CheckOutputStreamReadsUntilEachUsedStreamHasOutput) {
    FakeMediaInput input;
    input.setEnd(FakeMediaInput::End::Again);
    FakeMediaStream* video = input.addFakeStream(0);
    FakeMediaStream* audio = input.addFakeStream(1);
    // The argument is the media type, not the position: this stream sits at index 2 and so gets
    // the packets addressed to 2.
    FakeMediaStream* unused = input.addFakeStream(3);
    video->setUsed(true);
    audio->setUsed(true);
    // Reading goes on until both used streams have output. Packet one serves the audio, packet two
    // goes to the unused stream, and packet three gives the video its first output. The fourth,
    // audio at 23, stays in the source.
    input.addPacket(1, 0);
    input.addPacket(2, 10); // a stream nobody uses still receives what is demuxed for it
    input.addPacket(0, 40);
    input.addPacket(1, 23);

    EXPECT_EQ(input.checkOutputStream(0), audio);
    // Reading stopped once the video had output; nothing more was taken from the source.
    EXPECT_EQ(input.getPacketCalls(), 3);
    EXPECT_EQ(video->received(), std::vector<int64_t>{40});
    EXPECT_EQ(audio->received(), std::vector<int64_t>{0});
    EXPECT_EQ(unused->received(), std::vector<int64_t>{10});

    ASSERT_TRUE(audio->takeOutput());
    // The audio was emptied, so this call reads the fourth packet before it compares 23 with 40.
    EXPECT_EQ(input.checkOutputStream(0), audio); // 23 comes before 40
    ASSERT_TRUE(audio->takeOutput());
    // The audio has nothing left and the source answers "again". A waiting stream doesn't hold
    // back one that is ready, so the video gets its turn.
    EXPECT_EQ(input.checkOutputStream(0), video);
}

TEST(MediaInputBase, HeldPacketReachesItsStreamExactlyOnce) {
    FakeMediaInput input;
    input.setEnd(FakeMediaInput::End::Again);
    FakeMediaStream* st = input.addFakeStream();
    st->setUsed(true);
    // Room for one packet, so the second is refused until the first has been decoded.
    st->setQueueCapacity(1);
    input.addPacket(0, 0);
    input.addPacket(0, 1);

    EXPECT_EQ(input.pushPacket(), 0);
    EXPECT_FALSE(input.hasHeldPacket());
    EXPECT_EQ(input.pushPacket(), AVERROR(EAGAIN)); // queue full: the packet stays held
    EXPECT_TRUE(input.hasHeldPacket());
    EXPECT_EQ(input.pushPacket(), AVERROR(EAGAIN)); // offered again, not read again
    // Three pushes but two reads: the refused packet is kept and offered again. Reading a new one
    // instead would lose it.
    EXPECT_EQ(input.getPacketCalls(), 2);

    ASSERT_TRUE(st->hasOutput(true)); // decoding frees the queue
    EXPECT_EQ(input.pushPacket(), 0);
    EXPECT_FALSE(input.hasHeldPacket());
    // Both packets arrived once and in order.
    EXPECT_EQ(st->received(), (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(input.getPacketCalls(), 2);
}

TEST(MediaInputBase, PacketDroppedByTheInputIsNotOfferedAgain) {
    FakeMediaInput input;
    input.setEnd(FakeMediaInput::End::Again);
    input.addFakeStream()->setUsed(true);
    input.addPacket(7, 0); // no stream 7
    input.addPacket(0, 40);

    // The result decides what happens to the packet: 0 means that it was dealt with, dropped or
    // not, and it is let go, while "again" keeps it held. If a drop were answered with "again",
    // the packet for stream 7 would block all that follow.
    EXPECT_EQ(input.pushPacket(), 0);
    EXPECT_EQ(input.droppedPackets(), 1);
    EXPECT_FALSE(input.hasHeldPacket());
    EXPECT_EQ(input.pushPacket(), 0);
    // Two offers for two packets, so the dropped one was not tried a second time.
    EXPECT_EQ(input.pushCalls(), 2);
}

TEST(MediaInputBase, ReadFailureOtherThanEndIsReturnedAndHoldsNothing) {
    FakeMediaInput input;
    input.setEnd(FakeMediaInput::End::Again);
    FakeMediaStream* st = input.addFakeStream();
    // The source fails once and afterwards answers "again". The error is passed on as it is, and
    // the streams are not marked as ended, so reading can continue.
    input.addResult(AVERROR(EIO));
    EXPECT_EQ(input.pushPacket(), AVERROR(EIO));
    EXPECT_FALSE(input.hasHeldPacket());
    EXPECT_FALSE(st->isEOF());
    EXPECT_EQ(input.pushPacket(), AVERROR(EAGAIN));
    // No read produced a packet, so none was offered to a stream.
    EXPECT_EQ(input.pushCalls(), 0);
}

TEST(MediaInputBase, SourceEndingWhileAStreamWaitsEndsEveryStream) {
    FakeMediaInput input;
    input.setEnd(FakeMediaInput::End::Eof);
    FakeMediaStream* waiting = input.addFakeStream();
    FakeMediaStream* unused = input.addFakeStream();
    waiting->setUsed(true);

    EXPECT_EQ(input.checkOutputStream(0), nullptr);
    EXPECT_TRUE(waiting->isEOF());
    // The end is set on the unused stream as well, not just on the one that was waited for.
    EXPECT_TRUE(unused->isEOF());
    EXPECT_FALSE(input.hasHeldPacket());
}

TEST(MediaInputBase, DelayedFramesComeOutWhenTheDecodersAreDrained) {
    FakeMediaInput input; // drains, then reports the end, like the file input
    FakeMediaStream* st = input.addFakeStream();
    st->setUsed(true);
    // The fake decoder holds back two frames. After the packets 0, 40 and 80 just the frame at 0
    // can come out; 40 and 80 appear when the end of the source makes the base drain the decoder.
    // Without the drain the last two frames would be lost.
    st->setDecoderDelay(2);
    for (int64_t pts : {0, 40, 80})
        input.addPacket(0, pts);

    std::vector<int64_t> out;
    // Bounded, so a stream that never reports its end fails the comparison below instead of
    // looping for good.
    for (int guard = 0; guard < 10; ++guard) {
        MediaStream* next = input.checkOutputStream(0);
        if (!next)
            break;
        ASSERT_EQ(next, st);
        // Read before takeOutput, which moves the stream on to its next frame.
        out.push_back(st->nextTimestamp());
        st->takeOutput();
    }
    EXPECT_EQ(out, (std::vector<int64_t>{0, 40, 80}));
    EXPECT_TRUE(st->isEOF());
    // Nothing is left to drain, and -1 says so.
    EXPECT_EQ(input.flushStreams(), -1);
}

struct FlushStreamState {
    bool used;
    int queuedPackets;
};

struct FlushRow {
    const char* name;
    std::vector<FlushStreamState> streams;
    // A status, not an index: 0 when some used stream has output after draining, -1 when none has.
    int expected;
    std::vector<int> drained; // drain calls per stream
};

void PrintTo(const FlushRow& row, std::ostream* os) {
    *os << row.name;
}

class FlushStreams : public ::testing::TestWithParam<FlushRow> {};

TEST_P(FlushStreams, StopsAtTheFirstUsedStreamWithOutput) {
    FakeMediaInput input;
    std::vector<FakeMediaStream*> streams;
    for (const FlushStreamState& s : GetParam().streams) {
        FakeMediaStream* st = input.addFakeStream();
        st->setUsed(s.used);
        // The delay is larger than the number of packets in any row, so output can come from
        // draining alone.
        st->setDecoderDelay(100); // nothing comes out before the drain
        AVPacket* pkt = av_packet_alloc();
        for (int i = 0; i < s.queuedPackets; ++i) {
            pkt->pts = i;
            st->pushPacket(pkt);
        }
        av_packet_free(&pkt);
        streams.push_back(st);
    }
    EXPECT_EQ(input.flushStreams(), GetParam().expected);
    for (size_t i = 0; i < streams.size(); ++i)
        EXPECT_EQ(streams[i]->drainCalls(), GetParam().drained[i]) << "stream " << i;
}

// In "first_with_output_stops" stream 0 yields output and stream 1 is not touched, giving the
// drain calls {1, 0}. In "empty_first_then_second" stream 0 has nothing, so both are drained, and
// the result is still 0 although stream 1 had the output.
INSTANTIATE_TEST_SUITE_P(
    Rows, FlushStreams,
    ::testing::Values(FlushRow{"no_streams", {}, -1, {}},
                      FlushRow{"used_stream_with_nothing_left", {{true, 0}}, -1, {1}},
                      FlushRow{"unused_stream_is_not_drained", {{false, 2}}, -1, {0}},
                      FlushRow{"first_with_output_stops", {{true, 1}, {true, 1}}, 0, {1, 0}},
                      FlushRow{"empty_first_then_second", {{true, 0}, {true, 1}}, 0, {1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaInputBase, BaseSeekDropsTheHeldPacketAndResetsEveryStream) {
    FakeMediaInput input;
    input.setEnd(FakeMediaInput::End::Again);
    FakeMediaStream* used = input.addFakeStream();
    FakeMediaStream* unused = input.addFakeStream();
    used->setUsed(true);
    // A queue without room refuses the first packet, which leaves it held when the seek comes.
    used->setQueueCapacity(0);
    input.addPacket(0, 0);
    input.addPacket(0, 40);
    ASSERT_EQ(input.pushPacket(), AVERROR(EAGAIN));
    ASSERT_TRUE(input.hasHeldPacket());

    EXPECT_TRUE(input.seekTo(2500000, -1));
    EXPECT_FALSE(input.hasHeldPacket());
    EXPECT_EQ(input.seekPoint(), 2500000);
    EXPECT_EQ(input.seekStreamValue(), -1);
    // Unused streams are reset too, so none keeps data from before the seek.
    for (FakeMediaStream* st : {used, unused}) {
        EXPECT_EQ(st->seekCalls(), 1);
        EXPECT_EQ(st->lastSeek(), 2500000);
    }
    // The dropped packet is gone for good: the next read takes the following one.
    used->setQueueCapacity(4);
    EXPECT_EQ(input.pushPacket(), 0);
    // The packet at 0 was read before the seek and must not turn up after it.
    EXPECT_EQ(used->received(), std::vector<int64_t>{40});
}

struct SpecRow {
    const char* name;
    const char* spec;
    int streamIndex;
    // 1 for a match, 0 for a specifier that names another stream, -1 for one that can't be read.
    int expected;
};

void PrintTo(const SpecRow& row, std::ostream* os) {
    *os << row.name;
}

class StreamSpecifier : public ::testing::TestWithParam<SpecRow> {};

TEST_P(StreamSpecifier, PlainIndexMatchesItsStream) {
    FakeMediaInput input;
    FakeMediaStream* st = nullptr;
    // Adds streams up to the wanted index and keeps the last one: index 8 takes nine streams.
    for (int i = 0; i <= GetParam().streamIndex; ++i)
        st = input.addFakeStream();
    EXPECT_EQ(input.checkStreamSpecifier(st, GetParam().spec), GetParam().expected);
}

// The text must begin with a digit, so a blank, a sign or a letter gives -1. After that the prefix
// sets the base as in C: "0x1" is 1 and "010" is 8, which is why "010" matches stream 8 and not
// stream 10. Reading stops at the first character that doesn't fit, so "1:a" counts as 1. A number
// too large to hold is well formed but matches no stream, hence 0 and not -1.
INSTANTIATE_TEST_SUITE_P(
    Rows, StreamSpecifier,
    ::testing::Values(SpecRow{"null", nullptr, 0, -1}, SpecRow{"empty", "", 0, -1},
                      SpecRow{"letter", "v", 0, -1}, SpecRow{"negative", "-1", 0, -1},
                      SpecRow{"leading_blank", " 1", 1, -1}, SpecRow{"decimal", "1", 1, 1},
                      SpecRow{"other_index", "2", 1, 0}, SpecRow{"hex", "0x1", 1, 1},
                      SpecRow{"octal", "010", 8, 1}, SpecRow{"octal_is_not_decimal", "010", 10, 0},
                      SpecRow{"trailing_text_ignored", "1:a", 1, 1},
                      SpecRow{"overflow_matches_nothing", "99999999999999999999", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaInputBase, SpecifierWithoutStreamIsBad) {
    FakeMediaInput input;
    EXPECT_EQ(input.checkStreamSpecifier(nullptr, "0"), -1);
}

TEST(MediaInputBase, StreamAtRefusesIndexesOutsideTheTable) {
    FakeMediaInput input;
    FakeMediaStream* a = input.addFakeStream();
    FakeMediaStream* b = input.addFakeStream();
    EXPECT_EQ(input.streamAt(0), a);
    EXPECT_EQ(input.streamAt(1), b);
    // 2 is the first index past the two streams; the extremes catch a check that overflows or
    // tests one side only.
    for (int index : {-1, 2, INT_MAX, INT_MIN})
        EXPECT_EQ(input.streamAt(index), nullptr) << index;
    // Even a count beyond the table never reads past it.
    input.setStreamCount(MediaInputBase::kMaxStreams + 5);
    EXPECT_EQ(input.streamAt(MediaInputBase::kMaxStreams), nullptr);
}

TEST(MediaInputBase, StreamTableRefusesStreamsBeyondItsSize) {
    FakeMediaInput input;
    for (int i = 0; i < MediaInputBase::kMaxStreams; ++i)
        ASSERT_NE(input.addFakeStream(), nullptr);
    EXPECT_EQ(input.addFakeStream(), nullptr);
    // The refused stream must not be counted, or the count would point past the table.
    EXPECT_EQ(input.streamCount(), MediaInputBase::kMaxStreams);
}

TEST(MediaInputBase, EmptySlotsInTheTableAreSkipped) {
    FakeMediaInput input;
    input.setEnd(FakeMediaInput::End::Again);
    FakeMediaStream* st = input.addFakeStream();
    st->setUsed(true);
    st->addReady(10);
    input.putStream(1, nullptr);
    // The count covers slot 1, which holds null. Choosing, flushing and seeking each walk the
    // whole count, so each has to skip the empty slot.
    input.setStreamCount(2);
    EXPECT_EQ(input.checkOutputStream(0), st);
    EXPECT_EQ(input.flushStreams(), 0);
    EXPECT_TRUE(input.seekTo(0, 0));
}

// A bare input whose source always has a packet that no stream takes, so it stays held.
class HoldingInput : public MediaInputBase {
public:
    bool open(const char*, FnInputParams*) override { return true; }
    void stop() override {}
    bool start() override { return true; }
    // Allocates a real 16-byte payload, so the held packet owns memory that a shared copy would
    // free twice.
    int getPacket(AVPacket* packet) override { return av_new_packet(packet, 16); }
    using MediaInputBase::pushPacket;
    // Declaring this overload hides the base's pushPacket without arguments, which the test calls;
    // the using line brings it back.
    int pushPacket(AVPacket*) override { return AVERROR(EAGAIN); }
    void pairStreams(int, int) override {}
    void fillFileInfo(avMediainputfile*) override {}
    int getSpecInfo(int, int) override { return 0; }
};

TEST(MediaInputBase, CopiesOfAnInputWithAHeldPacketDoNotFreeItTwice) {
    // Copying used to share the held packet itself, so both destructors freed it.
    auto original = std::make_unique<HoldingInput>();
    ASSERT_EQ(original->pushPacket(), AVERROR(EAGAIN));
    ASSERT_TRUE(original->hasHeldPacket());

    HoldingInput copy(*original);
    HoldingInput assigned;
    assigned = *original;
    HoldingInput& alias = assigned;
    // Self-assignment, written through a reference. It must not free the held packet before
    // copying from it.
    assigned = alias;
    // The source goes first, so from here on both copies have to live on packets of their own.
    original.reset();
    EXPECT_TRUE(copy.hasHeldPacket());
    EXPECT_TRUE(assigned.hasHeldPacket());
    copy.clearCurPacket();
    EXPECT_FALSE(copy.hasHeldPacket());
    // Clearing one copy must leave the packet of the other alone.
    EXPECT_TRUE(assigned.hasHeldPacket());
}

TEST(MediaInputBase, CopiesShareTheStreamTable) {
    FakeMediaInput input;
    FakeMediaStream* st = input.addFakeStream();
    // MediaInputBase can't be instantiated itself, so a concrete type is made and just its base
    // part is assigned.
    struct Copy : HoldingInput {
        explicit Copy(const MediaInputBase& from) { MediaInputBase::operator=(from); }
    } copy(input);
    EXPECT_EQ(copy.streamCount(), 1);
    // The very same pointer: copying an input doesn't clone its streams, so the copy can be used
    // only as long as they live.
    EXPECT_EQ(copy.streamAt(0), st);
}

// A stream whose every operation throws, as a failing allocation inside a subclass would.
class ThrowingStream : public FakeMediaStream {
public:
    // Marked as used because choosing and flushing skip unused streams and would never reach the
    // throwing calls.
    ThrowingStream() { setUsed(true); }
    void seekto(int64_t) override { throw std::bad_alloc(); }
    bool pushPacket(AVPacket*) override { throw std::bad_alloc(); }
    void flushOutput(bool) override { throw std::bad_alloc(); }
    bool hasOutput(bool) override { throw std::bad_alloc(); }
};

TEST(MediaInputBase, ExceptionsFromStreamsDoNotLeaveTheBase) {
    FakeMediaInput input;
    ThrowingStream st;
    // addFakeStream would create an ordinary fake, so this stream is put into the table by hand,
    // and the count has to be set along with it.
    input.putStream(0, &st);
    input.setStreamCount(1);
    input.addPacket(0, 0);
    // Each entry point turns the exception into its own way of saying no: an error code here, then
    // null, -1 and false.
    EXPECT_EQ(input.pushPacket(), AVERROR(ENOMEM));
    EXPECT_EQ(input.checkOutputStream(0), nullptr);
    EXPECT_EQ(input.flushStreams(), -1);
    EXPECT_FALSE(input.seekTo(0, -1));
}

TEST(EngineLog, LineReachesTheCaptureWithItsTagAndLevel) {
    mp::test::LogCapture capture;
    miLog("INPUT:BASE", MI_LOG_ERROR, "stream %d not there", 7);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].tag, "INPUT:BASE");
    // MI_LOG_ERROR arrives as 2; the next test sees MI_LOG_INFO as 1.
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "stream 7 not there");
}

TEST(EngineLog, LongLineReachesTheCaptureWhole) {
    mp::test::LogCapture capture;
    const std::string path(3000, 'p');
    miLog("INPUT:FFIN", MI_LOG_INFO, "open %s: %d", path.c_str(), -2);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    // The number after the 3000 characters shows that the end of the line survived; a fixed buffer
    // of a smaller size would cut it off.
    EXPECT_EQ(lines[0].text, "open " + path + ": -2");
}

} // namespace
