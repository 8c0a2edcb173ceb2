// The entry's start and stop, and the file-information calls on input strings.
#include "LogCapture.h"
#include "MpPlayer.h"
#include "TestMedia.h"

#include "MediaInputRecords.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace mp::test;

namespace {

// Releases both results even when an ASSERT leaves the test early. Slots that were never filled
// are null, which the free calls refuse.
struct Slots {
    avMediainputfile* info = nullptr;
    AVFileThumbnail* thumb = nullptr;
    ~Slots() {
        MpPlayer::freeFileInfo(&info);
        MpPlayer::freeThumbnail(&thumb);
    }
};

// The whole command line as one string, for the call that takes a string; inputWords gives the
// same three words already split, for the Ex call.
QString inputString(const std::string& description) {
    return QString::fromStdString("player -i " + description);
}

QStringList inputWords(const std::string& description) {
    return QStringList{"player", "-i", QString::fromStdString(description)};
}

// The colour in the middle of a thumbnail.
int middleRed(const AVFileThumbnail& t) {
    // The first of the pixel's three bytes is red: in a 160x120 picture with rows of 480 bytes it
    // lies at 60 * 480 + 80 * 3 = 29040.
    return t.data[(t.height / 2) * t.linesize + (t.width / 2) * 3];
}

TEST(EntryStart, StartsTimerAndAudioAndStopsThemAgain) {
    LogCapture log;
    ASSERT_TRUE(MpPlayer::init());
    EXPECT_TRUE(log.contains("MPPLAYER", "SDL initiated"));
    // SDL_WasInit returns those of the asked subsystems that are running, so equality needs both.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_TIMER | SDL_INIT_AUDIO),
              Uint32(SDL_INIT_TIMER | SDL_INIT_AUDIO));
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEODRIVER), "dummy");
    MpPlayer::uninit();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

TEST(EntryStart, FailsWithBothLinesWhenSdlCannotStart) {
    // SDL reads this variable when its audio starts, and a driver name it does not know makes that
    // fail.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    EXPECT_FALSE(MpPlayer::init());
    EXPECT_TRUE(log.contains("MPPLAYER", "Could not initialize SDL - "));
    EXPECT_TRUE(log.contains("MPPLAYER", "(Did you set the DISPLAY variable?)"));
    // Stopping must also be possible after a failed start.
    MpPlayer::uninit();
    // The environment belongs to the whole process, so a later test would otherwise meet the
    // unknown driver too.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The thumbnail column stands for a valid picture, not merely for a filled slot; a video that
// never decodes still gives true and information.
struct StringRow {
    const char* name;
    std::string input; // whole input string; empty name of a file stays empty
    bool result;
    bool info;
    bool thumbnail;
};

void PrintTo(const StringRow& row, std::ostream* os) {
    *os << row.name;
}

class InformationOfAString : public ::testing::TestWithParam<StringRow> {};

TEST_P(InformationOfAString, GivesTheResultOfItsInput) {
    const StringRow& row = GetParam();
    Slots s;
    EXPECT_EQ(
        MpPlayer::getFileInfoAndThumbnail(QString::fromStdString(row.input), &s.info, &s.thumb),
        row.result);
    EXPECT_EQ(s.info != nullptr, row.info);
    EXPECT_EQ(s.thumb != nullptr && s.thumb->valid == 1, row.thumbnail);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InformationOfAString,
    ::testing::Values(
        StringRow{"Empty", "", false, false, false},
        StringRow{"BlanksOnly", "     ", false, false, false},
        StringRow{"NoInputOption", "player", false, false, false},
        StringRow{"VideoFile", "player -i " + mediaPath("thumb_intra.mp4"), true, true, true},
        StringRow{"AudioOnly", "player -i " + mediaPath("audio.wav"), true, true, false},
        StringRow{"VideoThatNeverDecodes", "player -i " + mediaPath("thumb_cut.avi"), true, true,
                  false}),
    [](const ::testing::TestParamInfo<StringRow>& info) { return std::string(info.param.name); });

TEST(InformationOfAString, AMissingFileGivesNoStreams) {
    Slots s;
    const bool ok =
        MpPlayer::getFileInfoAndThumbnail(inputString(mediaPath("missing.mp4")), &s.info, &s.thumb);
    // Both answers are accepted, but result and record must agree: success comes with a record of
    // no streams, failure with none at all.
    if (ok) {
        ASSERT_NE(s.info, nullptr);
        EXPECT_EQ(s.info->streamCount, 0);
    } else {
        EXPECT_EQ(s.info, nullptr);
    }
    EXPECT_EQ(s.thumb, nullptr);
}

TEST(InformationOfAString, ASlotAlreadyHoldingARecordOrNoSlotIsRefused) {
    Slots s;
    ASSERT_TRUE(
        MpPlayer::getFileInfoAndThumbnail(inputString(mediaPath("audio.wav")), &s.info, nullptr));
    // Kept to show that the refused calls neither replace nor free the record in the slot.
    avMediainputfile* first = s.info;
    EXPECT_FALSE(
        MpPlayer::getFileInfoAndThumbnail(inputString(mediaPath("audio.wav")), &s.info, nullptr));
    EXPECT_FALSE(
        MpPlayer::getFileInfoAndThumbnailEx(inputWords(mediaPath("audio.wav")), &s.info, &s.thumb));
    EXPECT_EQ(s.info, first);
    EXPECT_EQ(s.thumb, nullptr);
    EXPECT_FALSE(
        MpPlayer::getFileInfoAndThumbnail(inputString(mediaPath("audio.wav")), nullptr, &s.thumb));
    EXPECT_FALSE(
        MpPlayer::getFileInfoAndThumbnailEx(inputWords(mediaPath("audio.wav")), nullptr, nullptr));
}

// The clip shows its first colour for 3 s and its second after.
TEST(ThumbnailFastPass, ATrimmedReadFindsAPictureAfterThreeSeconds) {
    Slots s;
    LogCapture log;
    // The comma in the description makes the trimmed read possible, as the trim item is inserted
    // after it.
    ASSERT_TRUE(MpPlayer::getFileInfoAndThumbnailEx(
        inputWords("normal=raw:ffmpeg,fn:" + mediaPath("info_late.mp4")), &s.info, &s.thumb));
    ASSERT_NE(s.thumb, nullptr);
    ASSERT_EQ(s.thumb->valid, 1);
    EXPECT_NEAR(middleRed(*s.thumb), 0xCC, 8) << "a picture from after 3 s";
    // The text has to match the logged line letter for letter, including its spelling.
    EXPECT_TRUE(log.contains("MPPLAYER", "File parsed, to get thunmb"));
    EXPECT_FALSE(log.contains("MPPLAYER", "Need a second parse"));
    ASSERT_NE(s.info, nullptr);
    EXPECT_EQ(s.info->streamCount, 1);
}

// The trimmed read of a file whose video never decodes gives no picture: the whole file
// is read again, and only that read's information is handed back (the sanitizer sees
// the first one freed).
TEST(ThumbnailFastPass, NoPictureFromTheTrimmedReadFallsBackToTheSecondParse) {
    Slots s;
    // A preset slot with its size set and the rest zero, so that the checks below can tell whether
    // the first, fruitless read altered it.
    s.thumb = static_cast<AVFileThumbnail*>(std::calloc(1, sizeof(AVFileThumbnail)));
    s.thumb->width = 320;
    s.thumb->height = 240;
    LogCapture log;
    ASSERT_TRUE(MpPlayer::getFileInfoAndThumbnailEx(
        inputWords("normal=raw:ffmpeg,fn:" + mediaPath("thumb_cut.avi")), &s.info, &s.thumb));
    EXPECT_TRUE(log.contains("MPPLAYER", "File parsed, to get thunmb"));
    EXPECT_TRUE(log.contains("MPPLAYER", "Need a second parse"));
    EXPECT_EQ(s.thumb->valid, 0);
    EXPECT_EQ(s.thumb->width, 320) << "the preset stays for the second read";
    ASSERT_NE(s.info, nullptr);
    EXPECT_EQ(s.info->streamCount, 1);
}

// Without the "normal=" prefix and a comma the description has no place for the trim item. The
// clip's first colour, with red at 0x33, shows that reading began at the start.
TEST(ThumbnailFastPass, AnEntryWithoutCommaIsReadOnceWhole) {
    Slots s;
    ASSERT_TRUE(MpPlayer::getFileInfoAndThumbnailEx(inputWords(mediaPath("thumb_intra.mp4")),
                                                    &s.info, &s.thumb));
    ASSERT_NE(s.thumb, nullptr);
    ASSERT_EQ(s.thumb->valid, 1);
    EXPECT_EQ(s.thumb->width, 160);
    EXPECT_NEAR(middleRed(*s.thumb), 0x33, 8);
}

TEST(ThumbnailFastPass, WithoutThumbnailSlotOnlyTheWholeFileIsRead) {
    Slots s;
    LogCapture log;
    ASSERT_TRUE(MpPlayer::getFileInfoAndThumbnailEx(
        inputWords("normal=raw:ffmpeg,fn:" + mediaPath("info_late.mp4")), &s.info, nullptr));
    EXPECT_FALSE(log.contains("MPPLAYER", "File parsed, to get thunmb"));
    ASSERT_NE(s.info, nullptr);
    // The full five seconds show that the information comes from an untrimmed read.
    EXPECT_NEAR(s.info->duration, 5.0, 0.1);
}

} // namespace
