// Drivers shared by the loop, merge, mix and pad suites: one reads an input the way the
// exported read does, the other reads a parsed description through the exports.
#pragma once

#include "MediaInputBase.h"
#include "MediaStream.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace mp::test {

struct Choice {
    int position;
    int64_t timestamp; // the stream's next timestamp when it was chosen (offset included)
};

// Takes outputs until the input ends or maxSteps reads were made; ended tells which.
inline std::vector<Choice> drainInput(MediaInputBase& input, bool* ended = nullptr,
                                      int maxSteps = 10000) {
    std::vector<Choice> out;
    if (ended)
        *ended = false;
    for (int step = 0; step < maxSteps; ++step) {
        if (MediaStream* st = input.checkOutputStream(-1)) {
            out.push_back({st->index(), st->nextTimestamp()});
            AVFrame* frame = nullptr;
            const bool got =
                st->mediaType() == 1 ? st->getAudioFrame(&frame) : st->getVideoFrame(&frame);
            av_frame_free(&frame);
            if (!got)
                break;
            continue;
        }
        if (input.pushPacket() == AVERROR_EOF) {
            if (ended)
                *ended = true;
            break;
        }
    }
    return out;
}

struct FileCloser {
    void operator()(avMediainputfile* f) const { avMedia_CloseInputFile(f); }
};
using FilePtr = std::unique_ptr<avMediainputfile, FileCloser>;

inline FilePtr parseKept(const std::string& description) {
    FilePtr file(avMedia_ParseInputFile(description.c_str(), nullptr));
    if (file)
        for (int i = 0; i < file->streamCount; ++i)
            avMedia_SetDiscardFlag(file->streams[i], 1);
    return file;
}

struct FrameSeen {
    int stream;
    int64_t pts;
    int width, height, format, samples;
};

// Every frame until the end, each checked by look while it is still valid.
template <class Look>
std::vector<FrameSeen> readFrames(avMediainputfile* file, Look look, int maxFrames = 100000) {
    std::vector<FrameSeen> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (static_cast<int>(seen.size()) < maxFrames) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "no end before the deadline";
                break;
            }
            std::this_thread::yield();
            continue;
        }
        if (ret < 0) {
            EXPECT_EQ(ret, AVERROR_EOF);
            break;
        }
        if (pkt.kind == AVMI_PACKET_FRAME) {
            const AVFrame* f = pkt.payload.frame;
            seen.push_back(
                {pkt.streamIndex, f->pts, f->width, f->height, f->format, f->nb_samples});
            look(pkt.streamIndex, f);
        }
        EXPECT_EQ(avMedia_ReleaseInputPkt(file, &pkt), 0);
    }
    return seen;
}

inline std::vector<FrameSeen> readFrames(avMediainputfile* file, int maxFrames = 100000) {
    return readFrames(
        file, [](int, const AVFrame*) {}, maxFrames);
}

inline std::vector<int64_t> ptsOf(const std::vector<FrameSeen>& seen, int stream) {
    std::vector<int64_t> out;
    for (const FrameSeen& s : seen)
        if (s.stream == stream)
            out.push_back(s.pts);
    return out;
}

} // namespace mp::test
