#pragma once

// The audio render of a preview: a bounded queue of decoded frames filled by the
// dispatcher, drained by the sound device's callback through the optional volume editor
// and a resampler into signed 16-bit device samples. It keeps the audio clock, the master
// clock of every preview with sound.

#include "audio/IAudioDevice.h"
#include "control/PlayHandles.h"
#include "control/PlayInterfaces.h"

#include <QObject>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include "EditConf.h"

struct SwrContext;

class MpAudioRender : public QObject, public IAudioOutput {
    Q_OBJECT
public:
    static constexpr int kCapacity = 50;
    static constexpr int kChunkBytes = 768000;
    static constexpr int kSilenceBytes = 1024;
    static constexpr int kSamplesPerBuffer = 1024;
    // The lowest rate the device is opened at, and the longest one device buffer lasts.
    static constexpr int kMinDeviceRate = 8000;
    static constexpr int kMaxBufferMs = 50;

    MpAudioRender(IRenderHost& host, QObject* parent, std::unique_ptr<IAudioDevice> device);
    ~MpAudioRender() override;
    MpAudioRender(const MpAudioRender&) = delete;
    MpAudioRender& operator=(const MpAudioRender&) = delete;

    bool openDevice(avMediaInputStream* stream) override;
    void closeDevice() override;
    bool pushFrame(const AVFrame* frame) override;
    bool pushOwnedFrame(FramePtr& frame) override;
    bool rebuildEditor(const AVEditConf* settings) override;
    void flushQueue(bool closeEditor) override;
    double audioClock() const override;
    double storedClock() const override;
    bool clockRunning() const override { return !starved_.load(); }
    void seekClock(double target) override;
    void pauseClock(bool paused) override;
    double frameSeconds() const override { return frameSeconds_.load(); }
    void setInputEnded(bool ended) override;
    void clearEndMarks() override;

    // The device's callback; user data is the render.
    static void SDLCALL deviceCallback(void* userData, Uint8* stream, int length);
    void fillDeviceBuffer(uint8_t* stream, int length);

    // The device rate and buffer (in sample frames) asked for a stream of that rate.
    static void deviceBufferFor(int streamRate, int* rate, int* samples);
    // The channel count to try after the device refused count; 0 when none is left.
    static int nextChannelCount(int refused);

    int queuedFrames() const;
    bool isDeviceOpen() const { return deviceOpen_; }
    // What the device plays: channels, rate, channel mask (0 for none).
    AUDIOPROP deviceFormat() const;

private:
    struct SwrFree {
        void operator()(SwrContext* swr) const;
    };
    using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

    // A sample format, channel layout and rate of the frames or of the device.
    struct Format {
        AVSampleFormat sampleFmt = AV_SAMPLE_FMT_NONE;
        AVChannelLayout layout{};
        int sampleRate = 0;
    };

    int nextAudioChunk(double* pts, bool* waited);
    // The oldest frame; waits for one at most once per callback (waited).
    FramePtr takeFrame(bool* waited, bool* reportEnd, uint64_t* generation);
    void holdFrame(FramePtr frame, uint64_t generation);
    // false without an editor; else output holds what the editor gave, null for nothing.
    bool editFrame(AVFrame* frame, FramePtr* output);
    int convertFrame(const AVFrame* output);
    void fillProps(const AVFrame* frame, SRC_ST_PROP* props) const;
    void closeEditorLocked(bool close);
    int deviceFrameBytes() const;
    // Whether an auto-pause was asked for and has not come yet.
    bool awaitingAutoPause();
    // The frame from start seconds on, its samples before start left out; the frame
    // itself when there is nothing to cut or the copy fails.
    FramePtr cutFrame(FramePtr frame, double start) const;
    // Whether sound starting at start comes after a gap: the pictures go on alone until
    // it is due.
    bool startsAfterGap(double start) const;
    // The dispatcher waits for room: a frame held back must give way.
    bool producerBlocked() const;

    IRenderHost& host_;
    std::unique_ptr<IAudioDevice> device_;

    mutable std::mutex queueMutex_;
    std::condition_variable notFull_;
    std::condition_variable notEmpty_;
    std::deque<FramePtr> queue_;
    // The oldest frame, taken off the queue but not yet played (auto-pause keeps it here).
    FramePtr held_;
    bool producerWaiting_ = false;
    bool consumerWaiting_ = false;
    bool inputEnded_ = false;
    bool endReported_ = false;
    // Set while the device is being closed, so no wait outlasts it.
    bool closing_ = false;
    uint64_t flushCount_ = 0;

    std::atomic<bool> deviceOpen_{false};
    avMediaInputStream* stream_ = nullptr;

    std::atomic<double> audioClock_{0.0};
    std::atomic<double> clockAtPause_{0.0};
    std::atomic<double> clockDrift_{0.0};
    std::atomic<int64_t> callbackTime_{0};
    std::atomic<bool> callbackSeen_{false};
    // After a seek the clock reads its target until sound from there plays (the flush
    // generation of that sound is heldGeneration_ or later).
    std::atomic<bool> clockHeld_{false};
    std::atomic<double> heldClock_{0.0};
    std::atomic<uint64_t> heldGeneration_{0};
    // The chunk being copied out is from before a seek.
    std::atomic<bool> chunkStale_{false};
    // The clock while paused.
    std::atomic<double> frozenClock_{0.0};
    // No sound to play now: none came yet, the queue ran dry, a gap, the end.
    std::atomic<bool> starved_{true};
    uint64_t chunkGeneration_ = 0; // of the last chunk taken, callback only
    std::atomic<double> frameSeconds_{0.0};
    int deviceBufferSize_ = 0;

    // Touched only by the callback once the device runs.
    std::unique_ptr<uint8_t[]> chunkBuffer_;
    uint8_t silence_[kSilenceBytes] = {};
    const uint8_t* chunk_ = nullptr;
    int chunkSize_ = 0;
    int chunkIndex_ = 0;
    Format source_;
    SwrPtr converter_;
    static constexpr int64_t kNoAutoPause = INT64_MIN;
    static constexpr int64_t kAutoPauseLimit = 1000000;
    int64_t autoPauseSince_ = kNoAutoPause;

    Format devFormat_;
    AUDIOPROP deviceProp_{};

    mutable std::mutex editorMutex_;
    void* editor_ = nullptr;
    SRC_ST_PROP props_{};
};

std::unique_ptr<IAudioOutput> createAudioRender(IRenderHost& host, QObject* parent);
