// A waterm input opened from a description, started and read frame by frame.
#pragma once

#include "MediaInputBase.h"
#include "MediaStream.h"
#include "WaterMarkInput.h"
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

class WaterMarkOnFile : public ::testing::Test {
protected:
    void TearDown() override {
        if (file_)
            avMedia_CloseInputFile(file_);
    }

    // Opens the description with only the streams in used and starts it.
    void openAndStart(const std::string& description, std::vector<int> used = {0}) {
        file_ = avMedia_ParseInputFile(description.c_str(), nullptr);
        ASSERT_NE(file_, nullptr);
        ASSERT_GE(file_->streamCount, 1);
        for (int i = 0; i < file_->streamCount; ++i)
            avMedia_SetDiscardFlag(file_->streams[i],
                                   std::find(used.begin(), used.end(), i) != used.end());
        ASSERT_EQ(avMedia_StartInputFileEx(file_, AV_APP_TYPE_INFO), 0);
    }

    // The next video frame of a stream; null when none came before the deadline.
    AVFrame* firstFrame(int stream = 0) {
        MediaStream* st = file_->streams[stream]->stream;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (st->hasOutput(true)) {
                AVFrame* frame = nullptr;
                if (st->getVideoFrame(&frame) && frame)
                    return frame;
                continue;
            }
            const int ret = file_->input->pushPacket();
            if (ret == AVERROR_EOF)
                return nullptr;
            if (ret == AVERROR(EAGAIN))
                std::this_thread::yield();
        }
        return nullptr;
    }

    WaterMarkInput* waterMark() const { return dynamic_cast<WaterMarkInput*>(file_->input); }

    avMediainputfile* file_ = nullptr;
};

// Red at half alpha over the top-left corner lifts the red chroma there above what the
// clip ever has.
int redChromaAtCorner(const AVFrame* f) {
    return f->data[2][4 * f->linesize[2] + 4];
}

// Pixels of the luma plane that differ inside [x0, x1) x [y0, y1).
int lumaDifference(const AVFrame* a, const AVFrame* b, int x0, int y0, int x1, int y1) {
    int differing = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (a->data[0][y * a->linesize[0] + x] != b->data[0][y * b->linesize[0] + x])
                ++differing;
    return differing;
}
