// The records handed to the player: their starting values, the owned copies they carry
// and the layout the player relies on.
#include "InputRecords.h"
#include "MediaInputRecords.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

static_assert(sizeof(AVAppType) == 4, "the application type is one 32-bit value");
// The numbers themselves are pinned, so reordering or inserting enumerators breaks the build
// instead of silently changing what a value means to the player.
static_assert(AV_APP_TYPE_INFO == 0 && AV_APP_TYPE_PLAYBACK == 1 && AV_APP_TYPE_UNSET == 2);
// Four ints, then the payload; only pointers and an AVSubtitle may size the union.
static_assert(offsetof(avMediaInputPacket, kind) == 3 * sizeof(int));
// With 4-byte ints the payload starts at byte 16, a multiple of 8, so pointers in it need no gap
// after the fourth int.
static_assert(offsetof(avMediaInputPacket, payload) == 4 * sizeof(int));
// A union member larger than AVSubtitle would grow the packet and is stopped here.
static_assert(sizeof(avMediaInputPacket::payload) == sizeof(AVSubtitle));

TEST(InputRecords, NewStreamRecordIsZeroedExceptTheMissingCompanion) {
    avMediaInputStream* record = allocInputStreamRecord();
    ASSERT_NE(record, nullptr);
    avMediaInputStream expected;
    // memset also clears the padding between members, which memcmp compares below; plain member
    // initialisation need not do that.
    std::memset(&expected, 0, sizeof(expected));
    // Zero could be taken for the first stream, so a missing companion is marked with -1.
    expected.companionStream = -1;
    EXPECT_EQ(std::memcmp(record, &expected, sizeof(expected)), 0);
    freeInputStreamRecord(record);
}

TEST(InputRecords, NewFileRecordIsZeroed) {
    avMediainputfile* record = allocInputFileRecord();
    ASSERT_NE(record, nullptr);
    avMediainputfile expected;
    std::memset(&expected, 0, sizeof(expected));
    // No member is exempt: a non-zero starting value added to the file record must be added to
    // expected as well.
    EXPECT_EQ(std::memcmp(record, &expected, sizeof(expected)), 0);
    freeInputFileRecord(record);
}

TEST(InputRecords, FreeingAFileRecordFreesItsStreamRecordsAndCopies) {
    // The sanitizer run turns a leak or a double free here into a failure.
    avMediainputfile* file = allocInputFileRecord();
    ASSERT_NE(file, nullptr);
    file->streamCount = 2;
    // The zeroed array keeps unfilled entries null. It is not freed in this test, because
    // freeInputFileRecord() takes it over with the records in it.
    file->streams = static_cast<avMediaInputStream**>(av_mallocz(2 * sizeof(void*)));
    ASSERT_NE(file->streams, nullptr);
    const uint8_t bytes[3] = {1, 2, 3};
    for (int i = 0; i < 2; ++i) {
        file->streams[i] = allocInputStreamRecord();
        // Both records are given the same local array, which works only because the setters copy
        // the bytes.
        ASSERT_TRUE(setInputStreamExtradata(file->streams[i], bytes, 3));
        ASSERT_TRUE(setInputStreamSubtitleHeader(file->streams[i], bytes, 2));
    }
    freeInputFileRecord(file);
    freeInputFileRecord(nullptr);
    freeInputStreamRecord(nullptr);
}

TEST(InputRecords, ExtradataCopyIsFollowedByZeroedPadding) {
    avMediaInputStream* record = allocInputStreamRecord();
    ASSERT_NE(record, nullptr);
    const uint8_t first[4] = {0xde, 0xad, 0xbe, 0xef};
    ASSERT_TRUE(setInputStreamExtradata(record, first, 4));
    // The size counts the data alone, 4 bytes, although the buffer goes on for
    // AV_INPUT_BUFFER_PADDING_SIZE more.
    ASSERT_EQ(record->extradataSize, 4);
    EXPECT_EQ(std::memcmp(record->extradata, first, 4), 0);
    // libavcodec's bitstream readers may read past the end of the data, so the padding has to
    // exist and be zero.
    for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; ++i)
        ASSERT_EQ(record->extradata[4 + i], 0) << "padding byte " << i;

    const uint8_t second[2] = {7, 8};
    ASSERT_TRUE(setInputStreamSubtitleHeader(record, second, 2));
    EXPECT_EQ(record->subtitleHeaderSize, 2);
    // The zero right after the two header bytes also ends the header when it is read as a C
    // string.
    EXPECT_EQ(record->subtitleHeader[2], 0);

    // An empty source clears the copy.
    ASSERT_TRUE(setInputStreamExtradata(record, nullptr, 0));
    EXPECT_EQ(record->extradata, nullptr);
    EXPECT_EQ(record->extradataSize, 0);
    freeInputStreamRecord(record);
}

struct BadCopyRow {
    const char* name;
    bool nullSource;
    // The size claimed to the setter, not the real length of the source, which is one byte.
    int size;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace;
// without it a failing row may be printed as raw bytes.
void PrintTo(const BadCopyRow& row, std::ostream* os) {
    *os << row.name;
}

class InputRecordsBadCopy : public ::testing::TestWithParam<BadCopyRow> {};

TEST_P(InputRecordsBadCopy, IsRefusedAndKeepsTheOldCopy) {
    const BadCopyRow& row = GetParam();
    avMediaInputStream* record = allocInputStreamRecord();
    ASSERT_NE(record, nullptr);
    const uint8_t old[2] = {5, 6};
    ASSERT_TRUE(setInputStreamExtradata(record, old, 2));
    const uint8_t source[1] = {9};
    EXPECT_FALSE(setInputStreamExtradata(record, row.nullSource ? nullptr : source, row.size));
    // The old copy survives only if the setter checks its arguments before it releases anything.
    ASSERT_EQ(record->extradataSize, 2);
    EXPECT_EQ(std::memcmp(record->extradata, old, 2), 0);
    EXPECT_FALSE(setInputStreamExtradata(nullptr, source, 1));
    freeInputStreamRecord(record);
}

// INT_MAX plus the padding does not fit in an int, so that row needs a check made before the sum.
// Row names become part of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, InputRecordsBadCopy,
                         ::testing::Values(BadCopyRow{"negative_size", false, -1},
                                           BadCopyRow{"null_source_with_size", true, 4},
                                           BadCopyRow{"size_beyond_padding", false, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputRecords, TextFieldsAreCutToFitAndTerminated) {
    char field[AVMI_TEXT_LEN];
    // The field starts without any terminator, so the one found below must have been written by
    // the copy.
    std::memset(field, 'x', sizeof(field));
    const std::string longText(100, 'a');
    copyRecordText(field, longText.c_str());
    EXPECT_EQ(std::string(field), std::string(AVMI_TEXT_LEN - 1, 'a'));

    copyRecordText(field, "h264");
    // The field still holds the long text from before, so this also shows that the terminator
    // directly follows the shorter one.
    EXPECT_STREQ(field, "h264");
    copyRecordText(field, nullptr);
    EXPECT_STREQ(field, "");
}

} // namespace
