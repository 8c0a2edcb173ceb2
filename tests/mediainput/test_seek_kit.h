// Where a seek lands, read through the exports as a host does: the first frame of every
// kept stream after the seek, and the checks that it lies at or after the target and
// within one frame of it.
#pragma once

#include "avMediaInput.h"
#include "test_mix_kit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

namespace mp::test {

struct Landing {
    int64_t pts = 0;
    int64_t duration = 0; // the frame's length: one picture at the stream's rate, or its samples
    int mediaType = -1;
};

// The record's frame rate as one picture's length in microseconds; 0 when unknown.
inline int64_t pictureDuration(const avMediaInputStream* s) {
    AVRational rate =
        s->avgFrameRate.num > 0 && s->avgFrameRate.den > 0 ? s->avgFrameRate : s->realFrameRate;
    if (rate.num <= 0 || rate.den <= 0)
        return 0;
    return av_rescale(1000000, rate.den, rate.num);
}

// Starts the file for playback, reads framesBefore frames (so that editors hold some),
// seeks to target and gives the first frame of each stream that delivers afterwards.
inline std::map<int, Landing> landAfterSeek(avMediainputfile* file, int64_t target,
                                            int framesBefore) {
    std::map<int, Landing> first;
    EXPECT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK), 0);
    readFrames(file, framesBefore);
    EXPECT_EQ(avMedia_SeekInputFile(file, target, -1), 0);
    readFrames(
        file,
        [&](int position, const AVFrame* f) {
            if (first.count(position))
                return;
            Landing l;
            l.pts = f->pts;
            l.mediaType = file->streams[position]->mediaType;
            if (f->nb_samples > 0 && f->sample_rate > 0) {
                l.duration = av_rescale(f->nb_samples, 1000000, f->sample_rate);
            } else {
                l.duration = pictureDuration(file->streams[position]);
            }
            first[position] = l;
        },
        400);
    return first;
}

// Every kept stream that delivered lands at or after the target and within one frame.
inline void expectLandedAt(const std::map<int, Landing>& first, int64_t target,
                           int expectedStreams) {
    EXPECT_EQ(static_cast<int>(first.size()), expectedStreams);
    for (const auto& [position, l] : first) {
        SCOPED_TRACE(testing::Message() << "position " << position << " type " << l.mediaType);
        EXPECT_GE(l.pts, target);
        ASSERT_GT(l.duration, 0);
        EXPECT_LT(l.pts, target + l.duration);
    }
}

} // namespace mp::test
