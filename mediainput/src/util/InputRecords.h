// Allocation of the records handed to the player, with their starting values.
#pragma once

#include "MediaInputRecords.h"

// A zeroed stream record whose companion stream is -1; null when out of memory.
avMediaInputStream* allocInputStreamRecord();
// Frees the record with its extradata and subtitle header copies; null is fine.
void freeInputStreamRecord(avMediaInputStream* record);
// Replace the record's copy with size bytes of data followed by zeroed padding. A null or
// empty source clears the copy. False (and the old copy kept) for a negative size, a null
// source with a size, or when out of memory.
bool setInputStreamExtradata(avMediaInputStream* record, const uint8_t* data, int size);
bool setInputStreamSubtitleHeader(avMediaInputStream* record, const uint8_t* data, int size);

// A zeroed file record; null when out of memory.
avMediainputfile* allocInputFileRecord();
// Frees the file record, its streams array and every stream record; the input behind it
// is left to the caller, which stops and deletes it first.
void freeInputFileRecord(avMediainputfile* record);

// Copies text into a fixed record field, cut to fit and always terminated.
void copyRecordText(char* field, int fieldSize, const char* text);
template <int N> void copyRecordText(char (&field)[N], const char* text) {
    copyRecordText(field, N, text);
}

// What the better-video rule compares of two usable video streams.
struct VideoRank {
    bool hasCodecTimeBase;
    int probeFrameCount;
    int64_t area;
};
// True when the candidate is the better video: one with a codec time base wins, then one
// whose frames were probed, then the larger picture, then the one with more probed frames.
bool betterVideoRank(const VideoRank& current, const VideoRank& candidate);
