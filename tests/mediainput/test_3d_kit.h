// Reading the first stream of a description opened as a host opens it.
#pragma once

#include "MediaInputBase.h"
#include "MediaStream.h"
#include "avMediaInput.h"

#include <chrono>
#include <string>
#include <thread>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace mp::test {

// Pumps packets until the stream hands out count frames or the input ends; the last
// frame stays in *last.
inline int readFrames(MediaInputBase* input, MediaStream* st, int count, AVFrame** last) {
    int frames = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (frames < count && std::chrono::steady_clock::now() < deadline) {
        if (!st->hasOutput(true)) {
            const int ret = input->pushPacket();
            if (ret == AVERROR_EOF)
                break;
            if (ret == AVERROR(EAGAIN))
                std::this_thread::yield();
            continue;
        }
        AVFrame* f = nullptr;
        if (!st->getVideoFrame(&f))
            continue;
        av_frame_free(last);
        *last = f;
        ++frames;
    }
    return frames;
}

// Opens a description as a host does, keeping only the first stream.
inline avMediainputfile* openFirstStream(const std::string& description) {
    avMediainputfile* file = avMedia_ParseInputFile(description.c_str(), nullptr);
    if (!file)
        return nullptr;
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i], i == 0);
    if (avMedia_StartInputFileEx(file, AV_APP_TYPE_INFO) != 0) {
        avMedia_CloseInputFile(file);
        return nullptr;
    }
    return file;
}

} // namespace mp::test
