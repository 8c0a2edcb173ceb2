// Plays 60 s of generated 48 kHz 5.1 float audio through the audio render, its device
// callback driven directly as fast as it goes, into a stereo 44.1 kHz device; and the
// same frames through a bare swresample loop with the same conversion, copied out in
// device-sized pieces. Both sides get the frames as a decoder hands them on, each one its
// own to release once played. The last line is the figure.
#include "../tests/player/audio/PlainRenderHost.h"
#include "BareVideo.h"
#include "audio/IAudioDevice.h"
#include "audio/MpAudioRender.h"

#include "EditConf.h"
#include "MediaInputRecords.h"

#include <Rezorez.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSeconds = 60;
constexpr int kRate = 48000;
constexpr int kSamples = 1024;
constexpr int kDeviceRate = 44100;
constexpr int kDeviceBytes = 1024 * 4; // one SDL buffer of stereo S16
constexpr int kTrials = 9;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using Frame = std::unique_ptr<AVFrame, FrameFree>;

std::vector<Frame> makeFrames() {
    std::vector<Frame> frames;
    const int count = kSeconds * kRate / kSamples;
    for (int i = 0; i < count; ++i) {
        Frame f(av_frame_alloc());
        f->format = AV_SAMPLE_FMT_FLTP;
        f->sample_rate = kRate;
        f->nb_samples = kSamples;
        f->pts = int64_t(i) * kSamples * 1000000 / kRate;
        av_channel_layout_from_mask(&f->ch_layout, AV_CH_LAYOUT_5POINT1);
        if (av_frame_get_buffer(f.get(), 0) < 0)
            return {};
        for (int c = 0; c < 6; ++c) {
            auto* plane = reinterpret_cast<float*>(f->extended_data[c]);
            for (int k = 0; k < kSamples; ++k)
                plane[k] = 0.2f * std::sin(float(i * kSamples + k) * 0.05f * float(c + 1));
        }
        frames.push_back(std::move(f));
    }
    return frames;
}

// Hears the end of the audio.
class PlainHost : public mp::test::PlainRenderHost {
public:
    bool ended = false;
    void procStreamEOFReached(bool) override { ended = true; }
};

// A device that takes what it is asked at 44.1 kHz stereo and runs no thread of its own.
class DirectDevice : public IAudioDevice {
public:
    bool open(const SDL_AudioSpec& wanted, SDL_AudioSpec* obtained) override {
        *obtained = wanted;
        obtained->freq = kDeviceRate;
        obtained->channels = 2;
        obtained->size = kDeviceBytes;
        return true;
    }
    std::string error() const override { return {}; }
    void pause(bool) override {}
    void close() override {}
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What a decoder hands on: frames of their own, which their receiver releases when done.
std::vector<FramePtr> handedOver(const std::vector<Frame>& frames) {
    std::vector<FramePtr> owned;
    owned.reserve(frames.size());
    for (const Frame& f : frames)
        owned.emplace_back(av_frame_clone(f.get()));
    return owned;
}

double runProject(const std::vector<Frame>& frames, size_t* bytesOut) {
    PlainHost host;
    MpAudioRender render(host, nullptr, std::make_unique<DirectDevice>());
    avMediaInputStream stream{};
    stream.mediaType = AVMEDIA_TYPE_AUDIO;
    stream.channels = 6;
    stream.channelLayout = AV_CH_LAYOUT_5POINT1;
    stream.sampleRate = kRate;
    stream.sampleFmt = AV_SAMPLE_FMT_FLTP;
    if (!render.openDevice(&stream))
        return -1;
    std::vector<uint8_t> buffer(kDeviceBytes);
    std::vector<FramePtr> owned = handedOver(frames);
    size_t next = 0, bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!host.ended) {
        while (next < owned.size() && render.queuedFrames() < MpAudioRender::kCapacity &&
               render.pushOwnedFrame(owned[next]))
            ++next;
        if (next == owned.size())
            render.setInputEnded(true);
        render.fillDeviceBuffer(buffer.data(), kDeviceBytes);
        bytes += kDeviceBytes;
    }
    const double elapsed = seconds(start);
    *bytesOut = bytes;
    render.closeDevice();
    return elapsed;
}

double runReference(const std::vector<Frame>& frames, size_t* bytesOut) {
    AVChannelLayout in{}, out{};
    av_channel_layout_from_mask(&in, AV_CH_LAYOUT_5POINT1);
    av_channel_layout_from_mask(&out, AV_CH_LAYOUT_STEREO);
    std::vector<uint8_t> chunk(768000), device(kDeviceBytes);
    std::vector<FramePtr> owned = handedOver(frames);
    size_t bytes = 0, pending = 0, used = 0;
    const auto start = std::chrono::steady_clock::now();
    // Timed too: the render makes its converter when the first frame comes.
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, kDeviceRate, &in, AV_SAMPLE_FMT_FLTP,
                            kRate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return -1;
    }
    for (FramePtr& f : owned) {
        uint8_t* planes[1] = {chunk.data()};
        const int n = swr_convert(swr, planes, int(chunk.size() / 4),
                                  const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
        pending = n > 0 ? size_t(n) * 4 : 0;
        used = 0;
        while (used < pending) {
            const size_t piece = std::min(pending - used, size_t(kDeviceBytes));
            std::memcpy(device.data(), chunk.data() + used, piece);
            used += piece;
            bytes += piece;
        }
        f.reset();
    }
    const double elapsed = seconds(start);
    *bytesOut = bytes;
    swr_free(&swr);
    return elapsed;
}

} // namespace

int main() {
    SetLogLevel(3); // the render's lines would only slow the loop down
    setenv("SDL_AUDIO_CHANNELS", "2", 1);
    const std::vector<Frame> frames = makeFrames();
    if (frames.empty()) {
        std::fprintf(stderr, "audio: cannot make the frames\n");
        return 1;
    }
    std::vector<std::pair<double, double>> pairs;
    size_t projectBytes = 0, referenceBytes = 0;
    // In pairs, each side first in every other one; the pair with the median ratio counts.
    for (int t = 0; t < kTrials; ++t) {
        double p = 0, r = 0;
        if (t % 2 == 0) {
            p = runProject(frames, &projectBytes);
            r = runReference(frames, &referenceBytes);
        } else {
            r = runReference(frames, &referenceBytes);
            p = runProject(frames, &projectBytes);
        }
        if (p <= 0 || r <= 0) {
            std::fprintf(stderr, "audio: a run failed\n");
            return 1;
        }
        pairs.emplace_back(kSeconds / p, kSeconds / r);
    }
    const auto [pm, rm] = bench::medianPair(pairs);
    std::fprintf(stderr, "audio: device bytes project %zu, reference %zu\n", projectBytes,
                 referenceBytes);
    std::printf("audio: project %.1f realtime, reference %.1f realtime, ratio %.3f (higher is "
                "better)\n",
                pm, rm, pm / rm);
    return 0;
}
