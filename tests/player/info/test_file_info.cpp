// File information copies, thumbnails and the small statics of the player's entry, on
// inputs the engine opens from generated files.
#include "LogCapture.h"
#include "MpPlayer.h"
#include "TestMedia.h"
#include "entry/MpPlayerInfoKit.h"

#include "MediaInputRecords.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
}

using namespace mp::test;

namespace {

// Opens the protected steps for the tests.
class InfoPlayer : public MpPlayer {
public:
    using MpPlayer::getFileInfoAndThumbnailImpl;
    using MpPlayer::retrieveStreamExtInfo;
};

// An input the engine opened from a generated file, closed at the end of the test.
struct OpenedInput {
    // The missing-file test shows that the parse gives a record even for a path that does not
    // exist, so a non-null file alone does not prove that an input was opened.
    explicit OpenedInput(const std::string& name)
        : file(avMedia_ParseInputFileSimple(mediaPath(name).c_str())) {}
    ~OpenedInput() { avMedia_CloseInputFile(file); }
    // A second holder of the same pointer would close the input twice.
    OpenedInput(const OpenedInput&) = delete;
    OpenedInput& operator=(const OpenedInput&) = delete;
    avMediainputfile* file;
};

// Frees the copy on each way out of a test, including the early return of a failed ASSERT. An
// empty slot is fine: freeFileInfo answers false for it.
struct InfoGuard {
    avMediainputfile* info = nullptr;
    ~InfoGuard() { MpPlayer::freeFileInfo(&info); }
};
struct ThumbGuard {
    AVFileThumbnail* thumb = nullptr;
    ~ThumbGuard() { MpPlayer::freeThumbnail(&thumb); }
};

int dictCount(const AVDictionary* d) {
    return av_dict_count(d);
}

// Every field the copy carries, compared with the input's record; the fields that would
// point into the input must be empty.
void expectCopyOf(const avMediainputfile& in, const avMediainputfile& copy) {
    // The loops below index both records with the input's counts, so differing counts must end the
    // comparison here. A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(copy.streamCount, in.streamCount);
    for (int i = 0; i < in.streamCount; ++i) {
        SCOPED_TRACE("stream " + std::to_string(i));
        // Starts from the input's own record and blanks what the copy must not carry, so that one
        // memcmp covers the remaining fields, also ones added later. A new field that the copy
        // leaves out has to be blanked here too.
        avMediaInputStream expected = *in.streams[i];
        expected.extradata = nullptr;
        expected.extradataSize = 0;
        expected.subtitleHeader = nullptr;
        expected.subtitleHeaderSize = 0;
        expected.metadata = nullptr;
        expected.stream = nullptr;
        // Equal contents are not enough: a shared stream record would go away with the input.
        ASSERT_NE(copy.streams[i], in.streams[i]);
        EXPECT_EQ(std::memcmp(copy.streams[i], &expected, sizeof(expected)), 0);
    }
    ASSERT_EQ(copy.programCount, in.programCount);
    for (int i = 0; i < in.programCount; ++i) {
        const AVProgram& a = *in.programs[i];
        const AVProgram& b = *copy.programs[i];
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.program_num, a.program_num);
        EXPECT_EQ(b.pmt_pid, a.pmt_pid);
        EXPECT_EQ(b.pcr_pid, a.pcr_pid);
        EXPECT_EQ(b.start_time, a.start_time);
        EXPECT_EQ(b.metadata, nullptr);
        ASSERT_EQ(b.nb_stream_indexes, a.nb_stream_indexes);
        EXPECT_NE(b.stream_index, a.stream_index);
        for (unsigned k = 0; k < a.nb_stream_indexes; ++k)
            EXPECT_EQ(b.stream_index[k], a.stream_index[k]);
    }
    ASSERT_EQ(copy.chapterCount, in.chapterCount);
    for (int i = 0; i < in.chapterCount; ++i) {
        const AVChapter& a = *in.chapters[i];
        const AVChapter& b = *copy.chapters[i];
        EXPECT_EQ(b.id, a.id);
        // av_cmp_q compares the values of two fractions, so 1/1000 and 2/2000 count as equal; 0
        // means no difference.
        EXPECT_EQ(av_cmp_q(b.time_base, a.time_base), 0);
        EXPECT_EQ(b.start, a.start);
        EXPECT_EQ(b.end, a.end);
        EXPECT_EQ(b.metadata, nullptr);
    }
    EXPECT_EQ(copy.duration, in.duration);
    EXPECT_EQ(copy.stereoPair, in.stereoPair);
    EXPECT_EQ(copy.formatFlags, in.formatFlags);
    EXPECT_STREQ(copy.formatName, in.formatName);
    // The loop below only looks up the input's keys in the copy; the equal count is what rules out
    // extra entries on the copy's side.
    ASSERT_EQ(dictCount(copy.metadata), dictCount(in.metadata));
    if (in.metadata) {
        EXPECT_NE(copy.metadata, in.metadata);
        const AVDictionaryEntry* e = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches each entry, and passing the previous
        // entry moves the search on until null ends it.
        while ((e = av_dict_get(in.metadata, "", e, AV_DICT_IGNORE_SUFFIX))) {
            const AVDictionaryEntry* c = av_dict_get(copy.metadata, e->key, nullptr, 0);
            ASSERT_NE(c, nullptr) << e->key;
            EXPECT_STREQ(c->value, e->value);
        }
    }
    // Must hold before the memcmp, which reads the input's number of bytes from both buffers.
    ASSERT_EQ(copy.coverArtSize, in.coverArtSize);
    if (in.coverArt) {
        EXPECT_NE(copy.coverArt, in.coverArt);
        EXPECT_EQ(std::memcmp(copy.coverArt, in.coverArt, size_t(in.coverArtSize)), 0);
    }
    // A null input tells a copy from the engine's own record, which has it set and which
    // freeFileInfo refuses.
    EXPECT_EQ(copy.input, nullptr);
}

// A sum over everything the copy points to.
int64_t fingerprint(const avMediainputfile& info) {
    // Reading the memory matters as much as the sum: each pointer is followed, so a copy that
    // still leans on the closed input gives another sum or a sanitizer report. A null dictionary
    // counts as 0.
    int64_t sum = info.coverArtSize + dictCount(info.metadata);
    for (int i = 0; i < info.streamCount; ++i)
        sum += info.streams[i]->index + info.streams[i]->width + info.streams[i]->sampleRate;
    for (int i = 0; i < info.programCount; ++i)
        for (unsigned k = 0; k < info.programs[i]->nb_stream_indexes; ++k)
            sum += info.programs[i]->stream_index[k];
    for (int i = 0; i < info.chapterCount; ++i)
        sum += info.chapters[i]->end;
    for (int i = 0; i < info.coverArtSize; ++i)
        sum += info.coverArt[i];
    const AVDictionaryEntry* e = nullptr;
    // Adds the lengths of key and value: an entry "title" with the value "abc" gives 5 + 3 = 8.
    while ((e = av_dict_get(info.metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        sum += int64_t(std::strlen(e->key) + std::strlen(e->value));
    return sum;
}

// The counts are asserted on the opened input before anything is copied, so a generated file with
// other contents fails there and is not mistaken for a copying error.
struct CopyRow {
    const char* name;
    const char* file;
    int streams;
    int programs;
    int chapters;
    bool coverArt;
    const char* videoLine; // logged for the first video stream, null: none
};

// GoogleTest finds this overload through the argument's type and prints the row's name in place of
// its raw bytes.
void PrintTo(const CopyRow& row, std::ostream* os) {
    *os << row.name;
}

// Only the TEST_P below uses this fixture. Its suite is registered as Files/InformationCopy, so
// the plain TESTs named InformationCopy do not clash with it.
class InformationCopy : public ::testing::TestWithParam<CopyRow> {};

TEST_P(InformationCopy, CarriesEveryFieldAndOutlivesTheInput) {
    const CopyRow& row = GetParam();
    // Declared outside the inner block so that it outlives the input, which is closed at the
    // block's end.
    InfoGuard copy;
    LogCapture log;
    int64_t before = 0;
    {
        OpenedInput in(row.file);
        ASSERT_NE(in.file, nullptr);
        ASSERT_EQ(in.file->streamCount, row.streams);
        ASSERT_EQ(in.file->programCount, row.programs);
        ASSERT_EQ(in.file->chapterCount, row.chapters);
        ASSERT_EQ(in.file->coverArt != nullptr, row.coverArt);
        ASSERT_TRUE(InfoPlayer::getFileInfoAndThumbnailImpl(in.file, &copy.info, nullptr));
        ASSERT_NE(copy.info, nullptr);
        expectCopyOf(*in.file, *copy.info);
        // Taken while the input is still open, as the value to compare with after the close.
        before = fingerprint(*copy.info);
    }
    // The input is closed: the copy reads as before, which the sanitizer watches.
    EXPECT_EQ(fingerprint(*copy.info), before);
    // A null line means that nothing is checked, not that the log must lack such a line.
    if (row.videoLine) {
        EXPECT_TRUE(log.contains("MPPLAYER", row.videoLine));
    }
    // Freed by hand to check the answer and the cleared slot; the guard then finds null and has
    // nothing left to free.
    EXPECT_TRUE(MpPlayer::freeFileInfo(&copy.info));
    EXPECT_EQ(copy.info, nullptr);
}

// The first video stream of info_programs.ts is 160x120, while the thumbnail test further down
// gets 320x240 from the same file: the logged line follows stream order, the thumbnail follows
// size.
INSTANTIATE_TEST_SUITE_P(
    Files, InformationCopy,
    ::testing::Values(CopyRow{"ChaptersMetadataAndFourStreams", "info_rich.mkv", 4, 0, 2, false,
                              "Video stream wxh: 320x240"},
                      CopyRow{"TwoPrograms", "info_programs.ts", 3, 2, 0, false,
                              "Video stream wxh: 160x120"},
                      CopyRow{"CoverArt", "info_cover.m4a", 2, 0, 0, true, nullptr},
                      CopyRow{"AudioOnly", "audio.wav", 1, 0, 0, false, nullptr}),
    [](const ::testing::TestParamInfo<CopyRow>& info) { return std::string(info.param.name); });

// Regression: a file that is not there gave true and an empty record.
TEST(InformationCopy, AFileThatIsNotThereGivesNoInformation) {
    OpenedInput in("no-such-file.mp4");
    // The engine hands out a record here, so the refusal below comes from the state of that record
    // and not from a null input.
    ASSERT_NE(in.file, nullptr);
    InfoGuard copy;
    ThumbGuard thumb;
    EXPECT_FALSE(InfoPlayer::getFileInfoAndThumbnailImpl(in.file, &copy.info, &thumb.thumb));
    EXPECT_EQ(copy.info, nullptr);
    EXPECT_EQ(thumb.thumb, nullptr);
}

TEST(InformationCopy, BadSlotsAndInputsAreRefusedAndTouchNothing) {
    OpenedInput in("audio.wav");
    EXPECT_FALSE(InfoPlayer::getFileInfoAndThumbnailImpl(nullptr, nullptr, nullptr));
    avMediainputfile* slot = nullptr;
    EXPECT_FALSE(InfoPlayer::getFileInfoAndThumbnailImpl(nullptr, &slot, nullptr));
    EXPECT_FALSE(InfoPlayer::getFileInfoAndThumbnailImpl(in.file, nullptr, nullptr));
    // A second pointer to the engine's record serves as the filled slot. If the call wrote to it,
    // held would change while in.file still lets the guard close the input.
    avMediainputfile* held = in.file;
    EXPECT_FALSE(InfoPlayer::getFileInfoAndThumbnailImpl(in.file, &held, nullptr));
    EXPECT_EQ(held, in.file) << "a slot holding a record stays as it was";
}

TEST(FreeingInformation, RefusesNullsAndTheEnginesOwnRecord) {
    EXPECT_FALSE(MpPlayer::freeFileInfo(nullptr));
    avMediainputfile* none = nullptr;
    EXPECT_FALSE(MpPlayer::freeFileInfo(&none));
    OpenedInput in("audio.wav");
    avMediainputfile* engines = in.file;
    // Precondition of the refusal below: the record really is one with an engine input behind it.
    // Were it freed there, the guard would later close a record that is gone.
    ASSERT_NE(engines->input, nullptr);
    EXPECT_FALSE(MpPlayer::freeFileInfo(&engines));
    EXPECT_EQ(engines, in.file);
    EXPECT_FALSE(MpPlayer::freeThumbnail(nullptr));
    AVFileThumbnail* noThumb = nullptr;
    EXPECT_FALSE(MpPlayer::freeThumbnail(&noThumb));
}

// A thumbnail of the best video stream of a generated file, the slot preset as given.
struct Thumb {
    // Starts false, so a test whose input could not be opened fails on its result check and does
    // not pass by accident.
    bool result = false;
    InfoGuard info;
    ThumbGuard thumb;
};

// Returns void because ASSERT needs that, and hands its results out through the pointer. The input
// is closed on return, so callers look at information and picture that must stand without it.
void thumbnailOf(const std::string& name, Thumb* out) {
    OpenedInput in(name);
    ASSERT_NE(in.file, nullptr);
    out->result =
        InfoPlayer::getFileInfoAndThumbnailImpl(in.file, &out->info.info, &out->thumb.thumb);
}

// Zeroed memory, so valid and data start out empty and only the wanted size is set. The record is
// released later through MpPlayer::freeThumbnail.
AVFileThumbnail* presetThumbnail(int width, int height) {
    auto* t = static_cast<AVFileThumbnail*>(std::calloc(1, sizeof(AVFileThumbnail)));
    t->width = width;
    t->height = height;
    return t;
}

// Without a preset the slot is passed as null and width and height are not used.
struct SizeRow {
    const char* name;
    bool preset;
    int width, height; // preset
    int expectWidth, expectHeight;
};

void PrintTo(const SizeRow& row, std::ostream* os) {
    *os << row.name;
}

class ThumbnailSize : public ::testing::TestWithParam<SizeRow> {};

// The clip is 200 by 100.
TEST_P(ThumbnailSize, FollowsThePresetWithinTheVideoOrTakesTheDefault) {
    const SizeRow& row = GetParam();
    Thumb t;
    if (row.preset)
        t.thumb.thumb = presetThumbnail(row.width, row.height);
    thumbnailOf("thumb_intra.mp4", &t);
    EXPECT_TRUE(t.result);
    ASSERT_NE(t.thumb.thumb, nullptr);
    const AVFileThumbnail& th = *t.thumb.thumb;
    ASSERT_EQ(th.valid, 1);
    EXPECT_EQ(th.width, row.expectWidth);
    EXPECT_EQ(th.height, row.expectHeight);
    // Three bytes a pixel, and rows may be padded: a width of 160 needs at least 480 bytes a row.
    // The size therefore counts whole rows, linesize times height.
    EXPECT_GE(th.linesize, th.width * 3);
    EXPECT_EQ(th.size, th.linesize * th.height);
    ASSERT_NE(th.data, nullptr);
}

// Each side is clamped alone and the aspect ratio is not kept: 100x300 in a 200x100 clip becomes
// 100x100. One zero side drops the whole preset, so 0x240 gives 160x120, although 120 is more than
// the clip's height.
INSTANTIATE_TEST_SUITE_P(
    Rules, ThumbnailSize,
    ::testing::Values(SizeRow{"NoPresetIsTheDefaultEvenBeyondTheVideo", false, 0, 0, 160, 120},
                      SizeRow{"LargerThanTheVideoIsClampedToIt", true, 320, 240, 200, 100},
                      SizeRow{"ZeroWidthTakesTheDefault", true, 0, 240, 160, 120},
                      SizeRow{"ZeroBothTakesTheDefault", true, 0, 0, 160, 120},
                      SizeRow{"OneByOneIsKept", true, 1, 1, 1, 1},
                      SizeRow{"SmallerIsKept", true, 64, 48, 64, 48},
                      SizeRow{"OneSideLargerIsClampedOnThatSide", true, 100, 300, 100, 100}),
    [](const ::testing::TestParamInfo<SizeRow>& info) { return std::string(info.param.name); });

struct ColourRow {
    const char* name;
    const char* file;
    int red, green, blue;
};

void PrintTo(const ColourRow& row, std::ostream* os) {
    *os << row.name;
}

class ThumbnailPicture : public ::testing::TestWithParam<ColourRow> {};

// The clips show one colour for ten frames and another from the 11th on.
TEST_P(ThumbnailPicture, ShowsTheColourOfTheChosenFrame) {
    const ColourRow& row = GetParam();
    Thumb t;
    thumbnailOf(row.file, &t);
    EXPECT_TRUE(t.result);
    ASSERT_NE(t.thumb.thumb, nullptr);
    const AVFileThumbnail& th = *t.thumb.thumb;
    ASSERT_EQ(th.valid, 1);
    // Nine points at the quarters keep clear of the borders; for a 160x120 picture x is 40, 80,
    // 120 and y is 30, 60, 90.
    for (int y : {th.height / 4, th.height / 2, th.height * 3 / 4}) {
        for (int x : {th.width / 4, th.width / 2, th.width * 3 / 4}) {
            // Rows are linesize bytes apart and pixels three: with a linesize of 480, the point
            // 80,60 lies at 60 * 480 + 80 * 3 = 29040.
            const unsigned char* p = th.data + y * th.linesize + x * 3;
            EXPECT_NEAR(p[0], row.red, 8) << x << "," << y;
            EXPECT_NEAR(p[1], row.green, 8) << x << "," << y;
            EXPECT_NEAR(p[2], row.blue, 8) << x << "," << y;
        }
    }
}

// The two colours share their green and swap red and blue. Taking the wrong frame therefore shows
// in both red and blue, and so would a picture stored in blue-green-red order.
INSTANTIATE_TEST_SUITE_P(
    Rules, ThumbnailPicture,
    ::testing::Values(ColourRow{"AnIntraFirstPictureIsTaken", "thumb_intra.mp4", 0x33, 0x66, 0xCC},
                      ColourRow{"WithoutIntraPicturesThe11thFrameIsTaken", "thumb_noi.avi", 0xCC,
                                0x66, 0x33}),
    [](const ::testing::TestParamInfo<ColourRow>& info) { return std::string(info.param.name); });

TEST(Thumbnail, AnAudioOnlyInputGivesInformationWithoutThumbnail) {
    Thumb t;
    thumbnailOf("audio.wav", &t);
    EXPECT_TRUE(t.result);
    EXPECT_NE(t.info.info, nullptr);
    EXPECT_EQ(t.thumb.thumb, nullptr);
}

// Unlike the audio-only case, the slot holds a record afterwards, the preset one. Callers have to
// look at valid, not at the pointer, to know whether there is a picture.
TEST(Thumbnail, AVideoThatNeverDecodesGivesInformationAndNoValidThumbnail) {
    Thumb t;
    t.thumb.thumb = presetThumbnail(0, 0);
    thumbnailOf("thumb_cut.avi", &t);
    EXPECT_TRUE(t.result);
    ASSERT_NE(t.info.info, nullptr);
    EXPECT_EQ(t.info.info->streamCount, 1);
    ASSERT_NE(t.thumb.thumb, nullptr);
    EXPECT_EQ(t.thumb.thumb->valid, 0);
    EXPECT_EQ(t.thumb.thumb->data, nullptr);
}

TEST(Thumbnail, TheBestOfTwoVideoStreamsIsTheLargerOne) {
    Thumb t;
    // Larger than either stream, so the clamped size tells which one was chosen: 160x120 would
    // mean the first.
    t.thumb.thumb = presetThumbnail(1000, 1000);
    thumbnailOf("info_programs.ts", &t);
    ASSERT_NE(t.thumb.thumb, nullptr);
    ASSERT_EQ(t.thumb.thumb->valid, 1);
    EXPECT_EQ(t.thumb.thumb->width, 320);
    EXPECT_EQ(t.thumb.thumb->height, 240);
}

TEST(Thumbnail, RetrievingWithoutSlotIsDoneAtOnceAndWithASlotMakesOne) {
    OpenedInput in("thumb_intra.mp4");
    ASSERT_NE(in.file, nullptr);
    // Without a slot there is nothing to make, and that counts as success.
    EXPECT_TRUE(InfoPlayer::retrieveStreamExtInfo(in.file, 0, nullptr));
    ThumbGuard thumb;
    avMedia_SetDiscardFlag(in.file->streams[0], 1);
    EXPECT_TRUE(InfoPlayer::retrieveStreamExtInfo(in.file, 0, &thumb.thumb));
    ASSERT_NE(thumb.thumb, nullptr);
    EXPECT_EQ(thumb.thumb->valid, 1);
    EXPECT_FALSE(InfoPlayer::retrieveStreamExtInfo(nullptr, 0, &thumb.thumb));
}

TEST(Thumbnail, ADecodedFrameOfAnotherFormatIsConvertedFirst) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = 40;
    frame->height = 30;
    // av_frame_get_buffer sizes the planes from format, width and height, so these have to be set
    // before it.
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // Steps by linesize, since the buffer's rows may be longer than the 40 * 3 = 120 bytes
            // of pixels.
            uint8_t* p = frame->data[0] + y * frame->linesize[0] + x * 3;
            p[0] = 200, p[1] = 40, p[2] = 90;
        }
    AVFileThumbnail* thumb = presetThumbnail(20, 10);
    mpinfo::makeThumbnail(frame, &thumb);
    ASSERT_EQ(thumb->valid, 1);
    EXPECT_EQ(thumb->width, 20);
    EXPECT_EQ(thumb->height, 10);
    // The pixel at 10,5, the middle of the 20x10 result.
    const unsigned char* p = thumb->data + 5 * thumb->linesize + 10 * 3;
    EXPECT_NEAR(p[0], 200, 8);
    EXPECT_NEAR(p[1], 40, 8);
    EXPECT_NEAR(p[2], 90, 8);
    // The same record is used again, so valid has to fall from 1 to 0; a failed conversion must
    // not leave the earlier picture marked as valid.
    frame->format = AV_PIX_FMT_NONE;
    mpinfo::makeThumbnail(frame, &thumb);
    EXPECT_EQ(thumb->valid, 0) << "no scaler for an unknown format";
    EXPECT_TRUE(MpPlayer::freeThumbnail(&thumb));
    av_frame_free(&frame);
}

struct TrimRow {
    const char* word;
    const char* expected;
};

TEST(ThumbnailPass, InsertsTheTrimItemAfterTheFirstUnescapedCommaOfNormalDescriptions) {
    // The prefix must open the word in exactly this case, so "Normal=" and a "normal=" inside a
    // loop description stay unchanged. A comma after a backslash belongs to the file name, and a
    // word without another comma is left alone. A comma right after the prefix does count.
    const TrimRow rows[] = {
        {"normal=fn:a.mp4,raw:1", "normal=fn:a.mp4,trim:3000:100000,raw:1"},
        {"normal=raw:1,fn:a.mp4", "normal=raw:1,trim:3000:100000,fn:a.mp4"},
        {"normal=fn:a\\,b.mp4,raw:1", "normal=fn:a\\,b.mp4,trim:3000:100000,raw:1"},
        {"normal=,fn:a.mp4", "normal=,trim:3000:100000,fn:a.mp4"},
        {"normal=fn:a.mp4", "normal=fn:a.mp4"},
        {"normal=fn:a\\,b.mp4", "normal=fn:a\\,b.mp4"},
        {"Normal=fn:a.mp4,raw:1", "Normal=fn:a.mp4,raw:1"},
        {"loop=fn:normal=fn:a.mp4,duration:1", "loop=fn:normal=fn:a.mp4,duration:1"},
        {"-i", "-i"},
        {"", ""},
    };
    QStringList words;
    for (const TrimRow& row : rows)
        words << QString::fromUtf8(row.word);
    // All words go through one call, which also checks that each is treated by itself and that
    // none is added or lost.
    const QStringList out = mpinfo::trimmedForThumbnail(words);
    ASSERT_EQ(out.size(), words.size());
    for (int i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i].toStdString(), rows[i].expected) << rows[i].word;
}

TEST(EntryStatics, DefaultChannelLayoutsAreFFmpegsMasks) {
    // Each non-zero mask has one bit per channel: 0x3 is front left and right, 0x4 the front
    // centre, 0x3f six speakers. Counts without a default layout, such as 9 or 12, give 0.
    const struct {
        int channels;
        uint64_t mask;
    } rows[] = {{-1, 0},
                {0, 0},
                {1, 0x4},
                {2, 0x3},
                {3, 0xb},
                {4, 0x107},
                {5, 0x37},
                {6, 0x3f},
                {7, 0x70f},
                {8, 0x63f},
                {9, 0},
                {12, 0},
                {16, 0x18003f737ULL},
                {24, 0x1f80003ffffULL}};
    for (const auto& row : rows)
        EXPECT_EQ(MpPlayer::get_default_channel_layout(row.channels), row.mask) << row.channels;
}

TEST(EntryStatics, RationalReduceIsFFmpegsReduction) {
    int num = 0, den = 0;
    // 60000/2002 shares the factor 2 and becomes 30000/1001, exact, hence 1. 1000000/3 does not
    // fit under a limit of 10, so the answer is 0 with a numerator held to the limit.
    EXPECT_EQ(MpPlayer::rational_reduce(&num, &den, 60000, 2002, INT_MAX), 1);
    EXPECT_EQ(num, 30000);
    EXPECT_EQ(den, 1001);
    EXPECT_EQ(MpPlayer::rational_reduce(&num, &den, 1000000, 3, 10), 0);
    EXPECT_LE(num, 10);
    EXPECT_EQ(MpPlayer::rational_reduce(nullptr, &den, 1, 2, 10), 0);
}

TEST(EntryStatics, FontConfCheckIsTheEnginesAnswer) {
    EXPECT_EQ(MpPlayer::checkFontConf(0), avMedia_CheckFontConf(0));
}

} // namespace
