#pragma once

// A preview of a real sample through the controller and the library's renders, with a
// widget stand-in listed on the video render and a listener that counts what arrives.

#include "PreviewKit.h"
#include "VideoTestKit.h"

#include "control/MpPlayController.h"
#include "control/MpPlayCtrlThread.h"

#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "avMediaInput.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace mp::test {

class CountingListener : public IPlayEventListener {
public:
    void onStateChanged(int state) override {
        std::lock_guard<std::mutex> g(lock);
        playing = playing || state == PLAY_STATE_PLAYING;
        ended = ended || (playing && state == PLAY_STATE_STOPPED);
        changed.notify_all();
    }
    void onSnapshot(const unsigned char* data, int width, int height, int lineSize, int,
                    double) override {
        count(&snapshots, data, width, height, lineSize);
    }
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char* data, int width, int height, int lineSize,
                       double) override {
        count(&renders, data, width, height, lineSize);
    }
    void onSeekDone(void*) override {}

    // Waits up to seconds for the condition, checked under the lock.
    bool waitFor(double seconds, const std::function<bool()>& condition) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::duration<double>(seconds), condition);
    }

    std::mutex lock;
    std::condition_variable changed;
    bool playing = false, ended = false;
    int snapshots = 0, renders = 0;
    unsigned checksum = 0;

private:
    // Reads every byte of the picture, so that a short one is caught.
    void count(int* counter, const unsigned char* data, int width, int height, int lineSize) {
        std::lock_guard<std::mutex> g(lock);
        ++*counter;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width * 3; ++x)
                checksum += data[static_cast<size_t>(y) * lineSize + x];
        changed.notify_all();
    }
};

// One preview of a file: opened, started with a sink listed, closed at the end.
class RealPreview {
public:
    explicit RealPreview(const std::string& description, AVPreviewContext ctx) : context(ctx) {
        videoApp();
        ok = MpPlayer::init();
        if (!ok)
            return;
        input = avMedia_ParseInputFileSimple(description.c_str());
        if (!input)
            return;
        MpPlayController::Options options = keepingVideoRender(&render);
        controller = MpPlayCtrlThread::startPreview(input, &context, options);
        if (!controller) {
            avMedia_CloseInputFile(input);
            input = nullptr;
        }
    }
    ~RealPreview() { close(); }
    RealPreview(const RealPreview&) = delete;
    RealPreview& operator=(const RealPreview&) = delete;

    bool opened() const { return controller && render; }
    bool start(FakeSink* sink) {
        if (sink)
            render->addWidget(sink);
        controller->setEventListener(&listener, true);
        return controller->start(false, true);
    }
    void close() {
        if (controller) {
            IPlayController* c = controller;
            MpPlayCtrlThread::closePreview(&c);
            controller = nullptr;
        }
        if (ok)
            MpPlayer::uninit();
        ok = false;
    }

    AVPreviewContext context;
    bool ok = false;
    avMediainputfile* input = nullptr;
    MpVideoRender* render = nullptr;
    MpPlayController* controller = nullptr;
    CountingListener listener;
};

} // namespace mp::test
