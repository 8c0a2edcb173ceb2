// Renders that follow the controller's protocol without SDL or OpenGL: the video side
// shows one queued picture per refresh tick, the audio side plays one frame per
// millisecond on a thread of its own, as SDL's callback would. Both only keep the
// times of what they were given.
#pragma once

#include "control/MpPlayController.h"
#include "control/PlayInterfaces.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace playtest {

class FakeVideoOutput : public IVideoOutput {
public:
    explicit FakeVideoOutput(IRenderHost& host) : host_(host) {}

    // Where closeOutputs notes the thread it ran on; outlives the render.
    std::atomic<QThread*>* closedOn = nullptr;

    bool openOk = true;
    size_t capacity = 4;
    // Runs on the control thread when a tick may show its picture, before the tick says
    // the forced refresh is done.
    std::function<void()> beforeRefreshDone;

    bool openStreams(avMediaInputStream* video, avMediaInputStream* subtitle) override;
    bool onVideoFrame(const AVFrame* frame) override;
    bool enqueueSubtitle(AVSubtitle*) override { return true; }
    void flushForSeek() override;
    void refreshTick() override;
    double videoClock() const override { return shownClock_.load(); }
    double storedClock() const override { return queuedClock_.load(); }
    void togglePauseClock() override { ++toggles; }
    bool rebuildEditor(const AVEditConf& settings) override;
    void releaseEditors() override {}
    void setOriginalViewSize(int, int) override {}
    void setRenderViewSize(int, int) override {}
    void setSnapshotBits(int bits) override { snapshotBits = bits; }
    void setInputEnded(bool ended) override { inputEnded_ = ended; }
    void clearEndMarks() override;
    bool addWidget(IVideoSink*) override { return true; }
    bool removeWidget(IVideoSink*) override { return true; }
    void abortWait() override { aborted = true; }
    void closeOutputs() override;

    // Times of the pictures shown, in order (a picture redrawn while paused counts once).
    std::vector<double> shown() const;
    size_t shownCount() const;
    // The settings of the last rebuild.
    AVEditConf lastBuilt() const;

    std::atomic<int> opens{0};
    std::atomic<int> toggles{0};
    std::atomic<int> flushes{0};
    std::atomic<int> queuedWhileStepping{0};
    std::atomic<int> rebuilds{0};
    std::atomic<int> snapshotBits{0};
    std::atomic<bool> aborted{false};
    std::atomic<int> endReports{0};

private:
    IRenderHost& host_;
    mutable std::mutex lock_;
    std::deque<double> queue_;
    std::vector<double> shown_;
    bool lastShownStill_ = false;
    AVEditConf lastBuilt_{};
    std::atomic<double> shownClock_{0};
    std::atomic<double> queuedClock_{0};
    std::atomic<bool> inputEnded_{false};
    std::atomic<bool> endReported_{false};
};

class FakeAudioOutput : public IAudioOutput {
public:
    explicit FakeAudioOutput(IRenderHost& host) : host_(host) {}
    ~FakeAudioOutput() override { closeDevice(); }

    bool openOk = true;
    size_t capacity = 8;
    // Takes each frame only once the one before has had its playing time, as a device.
    bool realTime = false;

    bool openDevice(avMediaInputStream* stream) override;
    void closeDevice() override;
    bool pushFrame(const AVFrame* frame) override;
    bool rebuildEditor(const AVEditConf*) override {
        ++rebuilds;
        return true;
    }
    void flushQueue(bool) override;
    double audioClock() const override { return clock_.load(); }
    double storedClock() const override { return clock_.load(); }
    void setInputEnded(bool ended) override { inputEnded_ = ended; }
    void clearEndMarks() override {
        inputEnded_ = false;
        endReported_ = false;
    }

    std::vector<double> played() const;

    std::atomic<int> opens{0};
    std::atomic<int> rebuilds{0};
    std::atomic<int> endReports{0};

private:
    struct Chunk {
        double time;
        double duration;
    };
    void device();

    IRenderHost& host_;
    mutable std::mutex lock_;
    std::deque<Chunk> queue_;
    std::vector<double> played_;
    std::atomic<double> clock_{0};
    std::atomic<bool> inputEnded_{false};
    std::atomic<bool> endReported_{false};
    std::atomic<bool> running_{false};
    int64_t nextDue_ = 0; // device thread only
    std::thread thread_;
};

// Builds controller options whose renders are these fakes; the pointers are filled in
// when the controller makes them.
struct FakeRenders {
    FakeVideoOutput* video = nullptr;
    FakeAudioOutput* audio = nullptr;
    bool videoOpens = true;
    bool audioOpens = true;
    bool audioRealTime = false;
    IPlayClock* clock = nullptr;
    std::chrono::microseconds refreshStep{5000};
    std::atomic<QThread*> videoClosedOn{nullptr};

    MpPlayController::Options options();
};

} // namespace playtest
