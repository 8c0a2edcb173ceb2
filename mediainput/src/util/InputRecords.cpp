#include "InputRecords.h"

#include <climits>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

bool replaceCopy(uint8_t** field, int* fieldSize, const uint8_t* data, int size) {
    if (size < 0 || (size > 0 && !data) || size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE)
        return false;
    uint8_t* copy = nullptr;
    if (size > 0) {
        copy = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!copy)
            return false;
        std::memcpy(copy, data, size);
    }
    av_free(*field);
    *field = copy;
    *fieldSize = size;
    return true;
}

} // namespace

avMediaInputStream* allocInputStreamRecord() {
    auto* record = static_cast<avMediaInputStream*>(av_mallocz(sizeof(avMediaInputStream)));
    if (record)
        record->companionStream = -1;
    return record;
}

void freeInputStreamRecord(avMediaInputStream* record) {
    if (!record)
        return;
    av_free(record->extradata);
    av_free(record->subtitleHeader);
    av_free(record);
}

bool setInputStreamExtradata(avMediaInputStream* record, const uint8_t* data, int size) {
    return record && replaceCopy(&record->extradata, &record->extradataSize, data, size);
}

bool setInputStreamSubtitleHeader(avMediaInputStream* record, const uint8_t* data, int size) {
    return record && replaceCopy(&record->subtitleHeader, &record->subtitleHeaderSize, data, size);
}

avMediainputfile* allocInputFileRecord() {
    return static_cast<avMediainputfile*>(av_mallocz(sizeof(avMediainputfile)));
}

void freeInputFileRecord(avMediainputfile* record) {
    if (!record)
        return;
    if (record->streams)
        for (int i = 0; i < record->streamCount; ++i)
            freeInputStreamRecord(record->streams[i]);
    av_free(record->streams);
    av_free(record);
}

void copyRecordText(char* field, int fieldSize, const char* text) {
    if (!field || fieldSize <= 0)
        return;
    if (!text)
        text = "";
    const size_t len = strnlen(text, static_cast<size_t>(fieldSize) - 1);
    std::memcpy(field, text, len);
    field[len] = '\0';
}

bool betterVideoRank(const VideoRank& current, const VideoRank& candidate) {
    if (current.hasCodecTimeBase != candidate.hasCodecTimeBase)
        return candidate.hasCodecTimeBase;
    if ((current.probeFrameCount == 0) != (candidate.probeFrameCount == 0))
        return candidate.probeFrameCount != 0;
    if (current.area != candidate.area)
        return candidate.area > current.area;
    return candidate.probeFrameCount > current.probeFrameCount;
}
