// Fakes for the audio render's two sides: the preview that hosts it and the sound device,
// plus frames with a known content.
#pragma once

#include "PlainRenderHost.h"
#include "audio/IAudioDevice.h"
#include "audio/MpAudioRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include "EditConf.h"
#include "MediaInputRecords.h"

namespace mp::test {

// The preview side: every answer is a switch the test sets, every call the render makes
// that matters is counted. Safe to use from SDL's thread.
class FakeRenderHost : public PlainRenderHost {
public:
    std::atomic<bool> paused{false};
    std::atomic<bool> abort{false};
    std::atomic<bool> seekPending{false};
    std::atomic<bool> mute{false};
    std::atomic<bool> seekSync{true};
    // Frames before this time (seconds) are dropped as if a seek were landing.
    std::atomic<double> dropBefore{-1e9};
    // checkAutoPause(true) answers true this many times.
    std::atomic<int> autoPauses{0};
    std::atomic<bool> video{false};

    std::atomic<int> eofCalls{0};
    mutable std::atomic<int> abortQueries{0};
    std::atomic<int> seekSyncCalls{0};
    std::atomic<int> autoPauseCalls{0};
    // Asked once per piece of every callback: counts callbacks, paused or not.
    std::atomic<int> muteQueries{0};

    bool is_abort_request() const override {
        ++abortQueries;
        return abort;
    }
    bool is_paused() const override { return paused; }
    bool hasVideoOutput() const override { return video; }
    bool checkAutoPause(bool fromAudio) override {
        ++autoPauseCalls;
        if (!fromAudio)
            return false;
        int left = autoPauses.load();
        while (left > 0 && !autoPauses.compare_exchange_weak(left, left - 1)) {
        }
        return left > 0;
    }
    void procStreamEOFReached(bool audio) override {
        if (audio)
            ++eofCalls;
    }
    bool needProcSeekRequest() override { return seekPending; }
    bool procSeekSyncForAudio() override {
        ++seekSyncCalls;
        return seekSync;
    }
    bool checkNeedDropAudioDataForSeek(double pts) override { return pts < dropBefore; }
    bool checkNeedMute() override {
        ++muteQueries;
        return mute || paused;
    }
};

// What the fake device was asked and what it answers.
struct FakeDeviceScript {
    std::set<int> refusedChannels;
    // Answers in place of what was asked; 0 keeps the wish.
    int givenChannels = 0;
    int givenFormat = 0;
    int givenRate = 0;

    std::vector<int> askedChannels;
    SDL_AudioSpec lastWanted{};
    bool open = false;
    bool paused = true;
    int closes = 0;
};

// A device without a thread of its own: tests call the render's callback themselves.
class FakeAudioDevice : public IAudioDevice {
public:
    explicit FakeAudioDevice(std::shared_ptr<FakeDeviceScript> script) : s_(std::move(script)) {}

    bool open(const SDL_AudioSpec& wanted, SDL_AudioSpec* obtained) override {
        s_->askedChannels.push_back(wanted.channels);
        s_->lastWanted = wanted;
        if (s_->refusedChannels.count(wanted.channels))
            return false;
        *obtained = wanted;
        if (s_->givenChannels)
            obtained->channels = static_cast<Uint8>(s_->givenChannels);
        if (s_->givenFormat)
            obtained->format = static_cast<SDL_AudioFormat>(s_->givenFormat);
        if (s_->givenRate)
            obtained->freq = s_->givenRate;
        obtained->size = static_cast<Uint32>(obtained->samples * obtained->channels *
                                             SDL_AUDIO_BITSIZE(obtained->format) / 8);
        s_->open = true;
        return true;
    }
    std::string error() const override { return "channel count refused"; }
    void pause(bool paused) override { s_->paused = paused; }
    void close() override {
        if (s_->open)
            ++s_->closes;
        s_->open = false;
    }

private:
    std::shared_ptr<FakeDeviceScript> s_;
};

// A stream record as the engine fills it for an audio stream, without an engine stream.
inline avMediaInputStream audioStream(int channels, uint64_t mask, int rate,
                                      int sampleFmt = AV_SAMPLE_FMT_S16) {
    avMediaInputStream s{};
    s.mediaType = AVMEDIA_TYPE_AUDIO;
    s.companionStream = -1;
    s.channels = channels;
    s.channelLayout = mask;
    s.sampleRate = rate;
    s.sampleFmt = sampleFmt;
    s.timeBase = AVRational{1, rate > 0 ? rate : 1};
    return s;
}

// A frame whose every sample holds value (in 16-bit units; float formats get value/32768).
// channels without a mask give a layout of unspecified order.
inline FramePtr makeFrame(AVSampleFormat fmt, int channels, uint64_t mask, int rate, int samples,
                          int64_t ptsMicros, int value) {
    FramePtr f(av_frame_alloc());
    f->format = fmt;
    f->sample_rate = rate;
    f->nb_samples = samples;
    f->pts = ptsMicros;
    if (mask)
        av_channel_layout_from_mask(&f->ch_layout, mask);
    else {
        f->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
        f->ch_layout.nb_channels = channels;
    }
    if (samples > 0 && channels > 0) {
        EXPECT_EQ(av_frame_get_buffer(f.get(), 0), 0);
    }
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int planes = planar ? channels : 1;
    const int perPlane = planar ? samples : samples * channels;
    for (int p = 0; p < planes && samples > 0; ++p) {
        for (int i = 0; i < perPlane; ++i) {
            switch (fmt) {
            case AV_SAMPLE_FMT_S16:
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<int16_t*>(f->extended_data[p])[i] = static_cast<int16_t>(value);
                break;
            case AV_SAMPLE_FMT_FLT:
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(f->extended_data[p])[i] = value / 32768.0f;
                break;
            default:
                ADD_FAILURE() << "makeFrame: format not supported";
                return f;
            }
        }
    }
    return f;
}

// Waits for cond up to the deadline; true when it came.
template <class Cond> bool waitFor(Cond cond, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace mp::test
