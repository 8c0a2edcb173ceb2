// The pad input: black pictures and silence in the described formats, their timestamps,
// the length limit and the refused descriptions.
#include "InputRecords.h"
#include "LogCapture.h"
#include "PaddedInput.h"
#include "test_mix_kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

using mp::test::FrameSeen;
using mp::test::parseKept;
using mp::test::ptsOf;
using mp::test::readFrames;

namespace {

// Formats travel in the item as the enum's number, not as a name. The default rest gives 320x240
// at 25/1 frames per second.
std::string pv(AVPixelFormat fmt, const char* rest = ":320:240:25:1") {
    return "pv:" + std::to_string(fmt) + rest;
}

// The default rest is channel layout mask 3, which means two channels, followed by the sample rate
// 44100.
std::string pa(AVSampleFormat fmt, const char* rest = ":3:44100") {
    return "pa:" + std::to_string(fmt) + rest;
}

// The width counts bytes, not pixels, so a packed RGB24 row of 33 pixels needs 99. Bytes between
// width and linesize are skipped because row padding has no defined content. With a single row the
// linesize is multiplied by 0 and may be anything.
bool allBytes(const uint8_t* data, int linesize, int width, int rows, uint8_t value) {
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (data[y * linesize + x] != value)
                return false;
    return true;
}

TEST(PadInput, Yuv420DescriptionGivesBlackFramesOneFrameDurationApart) {
    // The dur value is in milliseconds: 200 becomes the duration 0.2 s below and a limit of 200000
    // in the microsecond time base.
    auto file = parseKept("pad=dur:200," + pv(AV_PIX_FMT_YUV420P));
    ASSERT_TRUE(file);
    ASSERT_EQ(file->streamCount, 1);
    const avMediaInputStream* rec = file->streams[0];
    EXPECT_EQ(rec->mediaType, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(rec->width, 320);
    EXPECT_EQ(rec->height, 240);
    EXPECT_EQ(rec->pixFmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(rec->timeBase.den, 1000000);
    EXPECT_EQ(rec->avgFrameRate.num, 25);
    EXPECT_DOUBLE_EQ(file->duration, 0.2);
    ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);

    bool black = true;
    auto seen = readFrames(file.get(), [&](int, const AVFrame* f) {
        // Black in limited-range YUV is luma 16 with both chroma planes at the neutral 128; zero
        // bytes would show green. 4:2:0 halves the chroma planes both ways, so 320x240 leaves
        // 160x120. The leading "black &&" keeps an early failure from being overwritten by a later
        // good frame.
        black = black && allBytes(f->data[0], f->linesize[0], 320, 240, 16) &&
                allBytes(f->data[1], f->linesize[1], 160, 120, 128) &&
                allBytes(f->data[2], f->linesize[2], 160, 120, 128);
    });
    EXPECT_TRUE(black);
    // Frames start before the limit; one that would start at it lies outside.
    EXPECT_EQ(ptsOf(seen, 0), (std::vector<int64_t>{0, 40000, 80000, 120000, 160000}));
    // The pad input refuses a seek even to its own start.
    EXPECT_EQ(avMedia_SeekInputFile(file.get(), 0, -1), -1);
}

TEST(PadInput, OtherPixelFormatsAreBlackAfterOneConversion) {
    SRC_ST_PROP prop{};
    // The stream is built directly from a description, without a file around it. Its 25 frames per
    // second in a microsecond time base give the step 1000000 / 25 = 40000 checked below.
    prop.video = {33, 17, AV_PIX_FMT_RGB24, 1000000, 1, 1, 25, 1, 0, 0};
    PaddedStream st(nullptr, 0, AVMEDIA_TYPE_VIDEO, prop);
    for (int i = 0; i < 3; ++i) {
        AVFrame* f = nullptr;
        ASSERT_TRUE(st.getVideoFrame(&f));
        EXPECT_EQ(f->format, AV_PIX_FMT_RGB24);
        EXPECT_EQ(f->pts, i * 40000);
        // RGB black is 0 in all three components, unlike the 16 and 128 of the YUV planes.
        EXPECT_TRUE(allBytes(f->data[0], f->linesize[0], 33 * 3, 17, 0));
        // The frame handed out belongs to the caller, so each round frees its own.
        av_frame_free(&f);
    }
    // Three frames cost one conversion: the converted picture is kept and reused, so the count
    // must not grow with the frames.
    EXPECT_EQ(st.conversions(), 1);
}

TEST(PadInput, OddSizedYuv420FramesAreBlackToTheLastChromaColumn) {
    SRC_ST_PROP prop{};
    prop.video = {33, 17, AV_PIX_FMT_YUV420P, 1000000, 1, 1, 25, 1, 0, 0};
    PaddedStream st(nullptr, 0, AVMEDIA_TYPE_VIDEO, prop);
    AVFrame* f = nullptr;
    ASSERT_TRUE(st.getVideoFrame(&f));
    // Chroma sizes round up for odd pictures: 33 wide gives 17 columns and 17 high gives 9 rows.
    // Filling a rounded-down 16x8 area would leave the last column and row unset.
    EXPECT_TRUE(allBytes(f->data[1], f->linesize[1], 17, 9, 128));
    EXPECT_TRUE(allBytes(f->data[2], f->linesize[2], 17, 9, 128));
    av_frame_free(&f);
}

struct AudioRow {
    AVSampleFormat fmt;
    // The byte value of silence. Unsigned 8-bit samples rest at their midpoint 128, while signed
    // and float samples rest at 0.
    uint8_t fill;
    // Packed formats interleave both channels in one plane; planar formats have one plane per
    // channel.
    int planes;
};

TEST(PadInput, AudioDescriptionsGiveHalfSecondFramesOfSilence) {
    const AudioRow rows[] = {
        {AV_SAMPLE_FMT_S16, 0, 1},
        {AV_SAMPLE_FMT_U8, 128, 1},
        {AV_SAMPLE_FMT_U8P, 128, 2},
        {AV_SAMPLE_FMT_FLTP, 0, 2},
    };
    for (const AudioRow& row : rows) {
        SCOPED_TRACE(av_get_sample_fmt_name(row.fmt));
        auto file = parseKept("pad=dur:1000," + pa(row.fmt));
        ASSERT_TRUE(file);
        ASSERT_EQ(file->streamCount, 1);
        const avMediaInputStream* rec = file->streams[0];
        EXPECT_EQ(rec->sampleRate, 44100);
        EXPECT_EQ(rec->channels, 2);
        EXPECT_EQ(rec->channelLayout, 3u);
        EXPECT_EQ(rec->sampleFmt, row.fmt);
        // Half a second at 44100 Hz is 22050 samples, counted per channel.
        EXPECT_EQ(rec->frameSize, 22050);
        ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
        // Bytes per plane: S16 has 22050 * 2 * 2 / 1 = 88200 and U8P has 22050 * 1 * 2 / 2 =
        // 22050.
        const int bytes = 22050 * av_get_bytes_per_sample(row.fmt) * 2 / row.planes;
        bool filled = true;
        auto seen = readFrames(file.get(), [&](int, const AVFrame* f) {
            // Each plane is checked as one long row, which is why the linesize can be passed as 0.
            for (int p = 0; p < row.planes; ++p)
                filled = filled && allBytes(f->extended_data[p], 0, bytes, 1, row.fill);
        });
        EXPECT_TRUE(filled);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].samples, 22050);
        // The limit of 1000 ms admits the frames at 0 and 500000; the next would start at 1000000,
        // exactly on the limit, and is left out.
        EXPECT_EQ(ptsOf(seen, 0), (std::vector<int64_t>{0, 500000}));
    }
}

TEST(PadInput, VideoAndAudioAlternateByTimestampUntilTheLimit) {
    // Two pictures per second last 500000 each, the same as an audio frame, so each timestamp is a
    // tie and the order rests on the tie rule alone. The dur item stands last here and still
    // limits both streams.
    auto file = parseKept("pad=" + pv(AV_PIX_FMT_YUV420P, ":64:48:2:1") + "," +
                          pa(AV_SAMPLE_FMT_S16) + ",dur:2000");
    ASSERT_TRUE(file);
    ASSERT_EQ(file->streamCount, 2);
    ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
    // The cap of 100 frames is far above the eight expected, so it is the limit that ends the
    // reading.
    auto seen = readFrames(file.get(), 100);
    std::vector<std::pair<int, int64_t>> order;
    for (const FrameSeen& s : seen)
        order.emplace_back(s.stream, s.pts);
    // Ties go to the earlier item.
    const std::vector<std::pair<int, int64_t>> expected = {{0, 0},       {1, 0},       {0, 500000},
                                                           {1, 500000},  {0, 1000000}, {1, 1000000},
                                                           {0, 1500000}, {1, 1500000}};
    EXPECT_EQ(order, expected);
}

TEST(PadInput, WrongOrUnusableDescriptionsAreLoggedAndAddNoStream) {
    // The rows cover missing and surplus fields, format numbers that do not exist, zero or
    // negative values, and sizes too large: 100000 x 100000 is 10^10 pixels, more than a 32-bit
    // int holds. VAAPI is a real format, but its frames are hardware surfaces without planes in
    // memory to fill.
    const struct {
        std::string item;
        const char* message;
    } rows[] = {
        {"pa:1:3", "Can not parse pa option in padded input"},
        {"pa:1:3:44100:7", "Can not parse pa option in padded input"},
        {"pa:99:3:44100", "Can not parse pa option in padded input"},
        {"pa:1:0:44100", "Can not parse pa option in padded input"},
        {"pa:1:3:0", "Can not parse pa option in padded input"},
        {"pa:1:3:2147483647", "Can not parse pa option in padded input"},
        {"pv:0:320:240:25", "Can not parse pv option in padded input"},
        {"pv:0:320:240:25:0", "Can not parse pv option in padded input"},
        {"pv:9999:320:240:25:1", "Can not parse pv option in padded input"},
        {"pv:0:-2:240:25:1", "Can not parse pv option in padded input"},
        {"pv:0:100000:100000:25:1", "Can not parse pv option in padded input"},
        {pv(AV_PIX_FMT_VAAPI), "Can not parse pv option in padded input"},
        {pv(AV_PIX_FMT_BAYER_RGGB8), "Can not parse pv option in padded input"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        mp::test::LogCapture log;
        // A valid audio item follows the bad one. That the file still opens with one stream shows
        // that a refused item is dropped without stopping the parsing of the items after it.
        auto file = parseKept("pad=" + row.item + "," + pa(AV_SAMPLE_FMT_S16));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->streamCount, 1);
        EXPECT_EQ(file->streams[0]->mediaType, AVMEDIA_TYPE_AUDIO);
        EXPECT_TRUE(log.contains("INPUT", row.message));
    }
}

TEST(PadInput, WithoutUsedStreamsEveryReadEndsWithItsLogLine) {
    mp::test::LogCapture log;
    mp::test::FilePtr file(
        avMedia_ParseInputFile(("pad=" + pv(AV_PIX_FMT_YUV420P)).c_str(), nullptr));
    ASSERT_TRUE(file);
    // Flag 0 leaves the only stream unused, so there is no stream whose timestamp could decide the
    // next read.
    avMedia_SetDiscardFlag(file->streams[0], 0);
    ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
    avMediaInputPacket pkt{};
    // Starting succeeds without a used stream, and the read answers with end of file rather than
    // EAGAIN, on which a reading loop would retry forever.
    EXPECT_EQ(avMedia_GetInputPkt(file.get(), &pkt), AVERROR_EOF);
    EXPECT_TRUE(log.contains("INPUT:pad", "Why can not find a slowest one in getPacket"));
}

TEST(PadInput, WithoutALimitItKeepsGoingAndMeasuresWhatItGave) {
    auto file = parseKept("pad=" + pv(AV_PIX_FMT_YUV420P, ":16:16:25:1"));
    ASSERT_TRUE(file);
    ASSERT_EQ(avMedia_StartInputFile(file.get()), 0);
    // Without a dur item the input never ends by itself, so the count of 50 is what stops the
    // loop.
    auto seen = readFrames(file.get(), 50);
    ASSERT_EQ(seen.size(), 50u);
    EXPECT_EQ(seen.back().pts, 49 * 40000);
    // From the first picture to the end of the last one given: 50 pictures of 40 ms.
    EXPECT_EQ(file->input->duration(), 50 * 40000);
}

} // namespace

// A merge that switches to a pad input refreshes the old stream records in place.
TEST(PadInput, AStreamRecordKeepsNothingOfTheReleasedStreamItDescribedBefore) {
    // The input is driven without a file here, so parseParams and onParsed are called by hand, in
    // this order, before a stream is asked for.
    PaddedInput pad;
    pad.parseParams(pv(AV_PIX_FMT_YUV420P));
    pad.onParsed();
    ASSERT_NE(pad.streamAt(0), nullptr);
    avMediaInputStream rec{};
    // The local pointer stays the owner of the dictionary. The record only borrows it, so filling
    // the record must clear the pointer without freeing what it points to.
    AVDictionary* meta = nullptr;
    av_dict_set(&meta, "title", "old", 0);
    rec.metadata = meta;
    std::strcpy(rec.language, "eng");
    rec.profile = 100;
    rec.sampleRate = 48000;
    // Unlike the other fields, this one must not end up as 0, because 0 is a valid stream index;
    // -1 stands for no companion.
    rec.companionStream = -1;
    const uint8_t old[4] = {1, 2, 3, 4};
    ASSERT_TRUE(setInputStreamExtradata(&rec, old, 4));
    pad.streamAt(0)->fillStreamInfo(&rec);
    EXPECT_EQ(rec.metadata, nullptr);
    EXPECT_STREQ(rec.language, "");
    EXPECT_EQ(rec.profile, 0);
    EXPECT_EQ(rec.sampleRate, 0);
    EXPECT_EQ(rec.extradata, nullptr);
    EXPECT_EQ(rec.extradataSize, 0);
    EXPECT_EQ(rec.companionStream, -1);
    EXPECT_EQ(rec.width, 320);
    // Freed here through the owner's pointer; had fillStreamInfo released the dictionary, this
    // would be a double free.
    av_dict_free(&meta);
}
