// Whole-file reads through avMedia_ for the subtitle burn-in tests: every used stream is
// pumped as a caller would, and the video frames of one position are kept.
#pragma once

#include "MediaInputBase.h"
#include "MediaStream.h"
#include "avMediaInput.h"
#include "test_mix_kit.h"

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

// Plays a description as a host does (every stream kept, a playback start, the exported
// reads, which read packets well ahead of the decoding) and keeps, for each time (seconds),
// the first picture of the video position at or after it. With framesBeforeSeek, that many
// frames are read first and the file is sought back to its start.
inline void playPicturesAt(const std::string& description, const std::vector<double>& times,
                           WholeRead* out, int framesBeforeSeek = 0, int videoPosition = 0) {
    mp::test::FilePtr file = mp::test::parseKept(description);
    ASSERT_NE(file, nullptr) << description;
    ASSERT_EQ(avMedia_StartInputFileEx(file.get(), AV_APP_TYPE_PLAYBACK), 0) << description;
    if (framesBeforeSeek > 0) {
        mp::test::readFrames(file.get(), framesBeforeSeek);
        ASSERT_EQ(avMedia_SeekInputFile(file.get(), 0, -1), 0);
    }
    mp::test::readFrames(file.get(), [&](int position, const AVFrame* f) {
        if (position == videoPosition && f->nb_samples == 0 && out->video.size() < times.size() &&
            f->pts >= static_cast<int64_t>(times[out->video.size()] * 1e6))
            out->video.push_back(av_frame_clone(f));
    });
    ASSERT_EQ(out->video.size(), times.size()) << description;
}

struct ShownAt {
    double seconds;
    bool shown;
};

// Pictures of the burnt-in and of the plain file at the same times: equal where no subtitle
// is due, apart where one is.
// The same, for any description under the burn-in and the same without it.
inline void expectSubtitlesShownIn(const std::string& plainDescription,
                                   const std::string& burntDescription,
                                   const std::vector<ShownAt>& rows, int framesBeforeSeek = 0,
                                   int videoPosition = 0) {
    std::vector<double> times;
    for (const ShownAt& r : rows)
        times.push_back(r.seconds);
    WholeRead plain, burnt;
    ASSERT_NO_FATAL_FAILURE(playPicturesAt(plainDescription, times, &plain, 0, videoPosition));
    ASSERT_NO_FATAL_FAILURE(
        playPicturesAt(burntDescription, times, &burnt, framesBeforeSeek, videoPosition));
    for (size_t k = 0; k < rows.size(); ++k) {
        const AVFrame* b = burnt.video[k];
        const AVFrame* p = plain.video[k];
        ASSERT_EQ(b->pts, p->pts) << rows[k].seconds;
        const int differing = lumaRowsDiffer(b, p, 0, p->height);
        if (rows[k].shown)
            EXPECT_GT(differing, 30) << "no subtitle at " << rows[k].seconds << " s";
        else
            EXPECT_EQ(differing, 0) << "a subtitle left at " << rows[k].seconds << " s";
    }
}

inline void expectSubtitlesShownAt(const std::string& clip, int subtitlePosition,
                                   const std::vector<ShownAt>& rows, int framesBeforeSeek = 0) {
    expectSubtitlesShownIn("normal=fn:" + clip,
                           "sub2v=sub:" + std::to_string(subtitlePosition) +
                               ":0,fn:normal=fn:" + clip,
                           rows, framesBeforeSeek);
}
