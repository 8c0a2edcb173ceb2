// Whole-file reads through avMedia_ for the subtitle burn-in tests: every used stream is
// pumped as a caller would, and the video frames of one position are kept.
#pragma once

#include "MediaInputBase.h"
#include "MediaStream.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

struct WholeRead {
    std::vector<AVFrame*> video; // frames of the kept position, in output order
    int audioFrames = 0;
    bool finished = false;
    ~WholeRead() {
        for (AVFrame* f : video)
            av_frame_free(&f);
    }
};

// Opens a description with the positions in used switched on and starts it; null on failure.
inline avMediainputfile* openUsed(const std::string& description, const std::vector<int>& used) {
    avMediainputfile* file = avMedia_ParseInputFile(description.c_str(), nullptr);
    if (!file)
        return nullptr;
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i],
                               std::find(used.begin(), used.end(), i) != used.end());
    // Started directly: refreshing the records after the start races with a transport
    // stream reader that adds stream metadata as it goes.
    MediaInputBase* input = file->input;
    input->setAppType(AV_APP_TYPE_INFO);
    bool ok = true;
    for (int i = 0; i < input->streamCount() && ok; ++i) {
        MediaStream* st = input->streamAt(i);
        if (st && st->isUsed() && !st->open())
            ok = false;
    }
    if (!ok || !input->start()) {
        avMedia_CloseInputFile(file);
        return nullptr;
    }
    return file;
}

// Reads to the end (or a deadline), keeping the video frames of position keep.
inline void readWhole(avMediainputfile* file, int keep, WholeRead* out, int maxFrames = 1000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (std::chrono::steady_clock::now() < deadline) {
        bool got = false;
        for (int i = 0; i < file->streamCount; ++i) {
            MediaStream* st = file->streams[i]->stream;
            if (!st || !st->isUsed())
                continue;
            while (st->hasOutput(true)) {
                AVFrame* frame = nullptr;
                if (st->mediaType() == AVMEDIA_TYPE_VIDEO) {
                    if (!st->getVideoFrame(&frame) || !frame)
                        break;
                    if (i == keep && static_cast<int>(out->video.size()) < maxFrames)
                        out->video.push_back(frame);
                    else
                        av_frame_free(&frame);
                } else if (st->mediaType() == AVMEDIA_TYPE_AUDIO) {
                    if (!st->getAudioFrame(&frame) || !frame)
                        break;
                    ++out->audioFrames;
                    av_frame_free(&frame);
                } else {
                    break;
                }
                got = true;
            }
        }
        if (got)
            continue;
        if (ended) {
            if (file->input->flushStreams() < 0) {
                out->finished = true;
                return;
            }
            continue;
        }
        const int ret = file->input->pushPacket();
        if (ret == AVERROR_EOF)
            ended = true;
        else if (ret == AVERROR(EAGAIN))
            std::this_thread::yield();
    }
}

// Reads a file plainly, keeping the frames of its first stream.
inline void readPlain(const std::string& path, WholeRead* out) {
    avMediainputfile* plain = openUsed(path, {0});
    ASSERT_NE(plain, nullptr);
    readWhole(plain, 0, out);
    avMedia_CloseInputFile(plain);
    ASSERT_TRUE(out->finished);
    ASSERT_FALSE(out->video.empty());
}

// Luma pixels that differ between two frames of equal size inside rows [y0, y1).
inline int lumaRowsDiffer(const AVFrame* a, const AVFrame* b, int y0, int y1) {
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a->width; ++x)
            if (a->data[0][y * a->linesize[0] + x] != b->data[0][y * b->linesize[0] + x])
                ++differing;
    return differing;
}
