#pragma once

// The benchmarks' bare side: libavformat and libavcodec reading one video stream with
// nothing around them, and the helpers every benchmark line shares.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Of runs made in pairs (project, reference) close together in time, the pair whose ratio
// is the median: a busy moment of the machine slows both runs of a pair alike.
inline std::pair<double, double> medianPair(std::vector<std::pair<double, double>> pairs) {
    if (pairs.empty())
        return {0, 0};
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first * b.second < b.first * a.second; });
    return pairs[pairs.size() / 2];
}

// One figure line: "name: project X, reference Y, ratio R (higher is better)".
inline void printLine(const char* name, double project, double reference, const char* unit,
                      bool higherIsBetter, int decimals = 1) {
    std::printf("%s: project %.*f %s, reference %.*f %s, ratio %.3f (%s is better)\n", name,
                decimals, project, unit, decimals, reference, unit,
                reference != 0 ? project / reference : 0.0, higherIsBetter ? "higher" : "lower");
    std::fflush(stdout);
}

// Reads and decodes the best video stream (threads as libavcodec counts them, 0 for auto).
class BareVideo {
public:
    BareVideo(const std::string& path, int threads) {
        if (avformat_open_input(&fmt_, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(fmt_, nullptr) < 0)
            return;
        const AVCodec* codec = nullptr;
        index_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (index_ < 0 || !codec)
            return;
        st_ = fmt_->streams[index_];
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            if (static_cast<int>(i) != index_)
                fmt_->streams[i]->discard = AVDISCARD_ALL;
        ctx_ = avcodec_alloc_context3(codec);
        pkt_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        if (!ctx_ || !pkt_ || !frame_ || avcodec_parameters_to_context(ctx_, st_->codecpar) < 0)
            return;
        ctx_->pkt_timebase = st_->time_base;
        ctx_->thread_count = threads;
        ok_ = avcodec_open2(ctx_, codec, nullptr) >= 0;
    }
    ~BareVideo() {
        av_packet_free(&pkt_);
        av_frame_free(&frame_);
        avcodec_free_context(&ctx_);
        avformat_close_input(&fmt_);
    }
    BareVideo(const BareVideo&) = delete;
    BareVideo& operator=(const BareVideo&) = delete;

    bool ok() const { return ok_; }
    const AVStream* stream() const { return st_; }
    double frameRate() const {
        const AVRational r = st_ ? st_->avg_frame_rate : AVRational{0, 1};
        return r.num > 0 && r.den > 0 ? av_q2d(r) : 25.0;
    }

    // The next decoded picture (valid until the next call) and its time in microseconds;
    // null at the end.
    const AVFrame* next(int64_t* micros) {
        av_frame_unref(frame_);
        for (;;) {
            const int r = avcodec_receive_frame(ctx_, frame_);
            if (r >= 0) {
                const int64_t t = frame_->best_effort_timestamp;
                *micros = t == AV_NOPTS_VALUE
                              ? AV_NOPTS_VALUE
                              : av_rescale_q(t - startTime(), st_->time_base, AV_TIME_BASE_Q);
                return frame_;
            }
            if (r != AVERROR(EAGAIN) || draining_)
                return nullptr;
            if (av_read_frame(fmt_, pkt_) < 0) {
                draining_ = true;
                avcodec_send_packet(ctx_, nullptr);
                continue;
            }
            if (pkt_->stream_index == index_)
                avcodec_send_packet(ctx_, pkt_);
            av_packet_unref(pkt_);
        }
    }

    // An accurate seek: the key frame at or before the target, then decoded forward to
    // the first picture at or after it, which it returns (null when there is none).
    const AVFrame* seekTo(int64_t micros, int64_t* shown) {
        if (!seekBefore(micros))
            return nullptr;
        // Half a frame of slack, as a picture's time is rounded to the stream's time base.
        const int64_t slack = static_cast<int64_t>(500000 / frameRate());
        for (;;) {
            const AVFrame* f = next(shown);
            if (!f || (*shown != AV_NOPTS_VALUE && *shown + slack >= micros))
                return f;
        }
    }

    // The picture of the key frame at or before the time, as a seek without decoding on
    // to the time gives it (null when there is none).
    const AVFrame* keyFrameAtOrBefore(int64_t micros, int64_t* shown) {
        return seekBefore(micros) ? next(shown) : nullptr;
    }

private:
    // Puts the reading at the key frame at or before the time, the decoder emptied.
    bool seekBefore(int64_t micros) {
        const int64_t ts = av_rescale_q(micros, AV_TIME_BASE_Q, st_->time_base) + startTime();
        if (av_seek_frame(fmt_, index_, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(ctx_);
        draining_ = false;
        return true;
    }
    int64_t startTime() const { return st_->start_time == AV_NOPTS_VALUE ? 0 : st_->start_time; }

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* ctx_ = nullptr;
    AVStream* st_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    int index_ = -1;
    bool ok_ = false;
    bool draining_ = false;
};

} // namespace bench
