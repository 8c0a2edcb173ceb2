/*
 * Polls the dispatcher's applyEditConf from a thread of its own until told to stop.
 */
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
            // The flag is tested and the call made under one lock, so none starts once setActive
            // has cleared it; the sleep stays outside.
            std::lock_guard<std::mutex> lock(lock_);
            if (active_.load())
                dispatcher_->applyEditConf();
        }
        QThread::msleep(10);
    }
}
