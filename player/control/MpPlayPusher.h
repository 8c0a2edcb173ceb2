#pragma once

// Applies changed edit settings every 10 ms while the dispatcher reads; the dispatcher
// switches it off before it applies them itself, so the two never apply at once.

#include "EditConf.h"

#include <QThread>
#include <atomic>
#include <mutex>

class MpPlayDispatcher;

class MpPlayPusher : public QThread {
    Q_OBJECT
public:
    explicit MpPlayPusher(MpPlayDispatcher* dispatcher);

    // Waits for an application in progress when the value changes.
    void setActive(bool active);
    void stopAndWait();

protected:
    void run() override;

private:
    MpPlayDispatcher* dispatcher_;
    std::atomic<bool> active_{true};
    std::atomic<bool> stop_{false};
    std::mutex lock_;
};
