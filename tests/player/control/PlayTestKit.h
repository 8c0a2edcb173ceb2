// A recording listener, bounded waits and a preview made of a generated file and fake
// renders, shared by the controller suites.
#pragma once

#include "FakeRenders.h"
#include "MpPlayerRecords.h"
#include "TestMedia.h"
#include "avMediaInput.h"
#include "control/MpPlayCtrlThread.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace playtest {

using namespace std::chrono_literals;

class Recorder : public IPlayEventListener {
public:
    // Runs inside onStateChanged on the caller's thread, after the state is recorded.
    std::function<void(int)> onState;

    void onStateChanged(int state) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            states_.push_back(state);
        }
        changed_.notify_all();
        if (onState)
            onState(state);
    }
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void* userData) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            seeksDone_.push_back(userData);
        }
        changed_.notify_all();
    }

    std::vector<int> states() const {
        std::lock_guard<std::mutex> lock(lock_);
        return states_;
    }
    std::vector<void*> seeksDone() const {
        std::lock_guard<std::mutex> lock(lock_);
        return seeksDone_;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(lock_);
        states_.clear();
        seeksDone_.clear();
    }
    // Waits until pred(states, seeksDone) holds; false after the deadline.
    bool
    waitFor(const std::function<bool(const std::vector<int>&, const std::vector<void*>&)>& pred,
            std::chrono::milliseconds deadline = 10s) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, deadline, [&] { return pred(states_, seeksDone_); });
    }
    bool waitForState(int state, std::chrono::milliseconds deadline = 10s) {
        return waitFor(
            [state](const std::vector<int>& s, const std::vector<void*>&) {
                return !s.empty() && s.back() == state;
            },
            deadline);
    }
    bool waitForSeekDone(void* userData, std::chrono::milliseconds deadline = 10s) {
        return waitFor(
            [userData](const std::vector<int>&, const std::vector<void*>& d) {
                for (void* u : d)
                    if (u == userData)
                        return true;
                return false;
            },
            deadline);
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> states_;
    std::vector<void*> seeksDone_;
};

// Polls a condition that no callback announces, with a deadline.
inline bool eventually(const std::function<bool()>& pred,
                       std::chrono::milliseconds deadline = 10s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A clock that never moves: no seek can end by a time limit.
class FrozenClock : public IPlayClock {
public:
    int64_t nowMicros() const override { return 1000000; }
};

// Event loops of other threads need the process's application object, as in a host.
inline void ensureApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "player_control_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
}

inline AVPreviewContext playContext(int playFlags) {
    AVPreviewContext c;
    std::memset(&c, 0, sizeof(c));
    c.flags = playFlags;
    c.videoIndex = c.audioIndex = c.subtitleIndex = kPreviewFirstStream;
    c.effectA.volume = 256;
    return c;
}

constexpr int kPlayAll = kPreviewPlayVideo | kPreviewPlayAudio | kPreviewPlaySubtitle;

// A preview of any description with the given fakes; null when it does not open. The
// caller closes it.
inline MpPlayController* startFaked(const std::string& description, FakeRenders& renders,
                                    AVPreviewContext ctx) {
    ensureApp();
    avMediainputfile* input = avMedia_ParseInputFileSimple(description.c_str());
    if (!input)
        return nullptr;
    MpPlayController* c = MpPlayCtrlThread::startPreview(input, &ctx, renders.options());
    if (!c)
        avMedia_CloseInputFile(input);
    return c;
}

// One preview of a generated file with fake renders; closed at the end of the test.
class Preview {
public:
    explicit Preview(const std::string& media, int flags = kPlayAll, bool videoOpens = true,
                     bool audioOpens = true, IPlayClock* clock = nullptr)
        : Preview(media, playContext(flags), videoOpens, audioOpens, clock) {}
    Preview(const std::string& media, const AVPreviewContext& context, bool videoOpens = true,
            bool audioOpens = true, IPlayClock* clock = nullptr) {
        renders.videoOpens = videoOpens;
        renders.audioOpens = audioOpens;
        renders.clock = clock;
        open(media, context);
    }
    // With the refresher stepping that slowly between its ticks.
    Preview(const std::string& media, int flags, std::chrono::microseconds refreshStep) {
        renders.refreshStep = refreshStep;
        open(media, playContext(flags));
    }
    ~Preview() { close(); }

    bool close() {
        if (!controller)
            return false;
        IPlayController* c = controller;
        controller = nullptr;
        input = nullptr;
        return MpPlayCtrlThread::closePreview(&c);
    }

    MpPlayController* operator->() const { return controller; }
    explicit operator bool() const { return controller != nullptr; }

    std::string path;
    avMediainputfile* input = nullptr;
    MpPlayController* controller = nullptr;
    FakeRenders renders;
    Recorder listener;

private:
    void open(const std::string& media, const AVPreviewContext& context) {
        ensureApp();
        path = mp::test::mediaPath(media);
        input = avMedia_ParseInputFileSimple(path.c_str());
        if (!input)
            return;
        AVPreviewContext ctx = context;
        controller = MpPlayCtrlThread::startPreview(input, &ctx, renders.options());
        if (controller)
            controller->setEventListener(&listener, false);
    }
};

} // namespace playtest
