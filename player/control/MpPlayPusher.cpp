#include "MpPlayPusher.h"

#include "MpPlayController.h"
#include "MpPlayDispatcher.h"

MpPlayPusher::MpPlayPusher(MpPlayDispatcher* dispatcher)
    : QThread(nullptr), dispatcher_(dispatcher) {}

void MpPlayPusher::setActive(bool active) {
    if (active_.load() == active)
        return;
    std::lock_guard<std::mutex> lock(lock_);
    active_ = active;
}

void MpPlayPusher::stopAndWait() {
    stop_ = true;
    wait();
}

void MpPlayPusher::run() {
    while (!stop_.load()) {
        {
            std::lock_guard<std::mutex> lock(lock_);
            // A change the pusher applied just as the preview paused gets the paused
            // picture drawn again, as the dispatcher's own idle turn would: an editor that
            // needs more than one picture (de-interlacing) then gives its output.
            if (active_.load() && dispatcher_->applyEditConf())
                dispatcher_->controller()->emitDisplayRefresh();
        }
        QThread::msleep(10);
    }
}
