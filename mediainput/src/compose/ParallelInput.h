// Keyword "mix": runs every inner input at once and exposes all their streams. The mix
// ends for good as soon as the input that holds its slowest stream ends.
#pragma once

#include "BaseInputProxy.h"

class ParallelInput : public BaseInputProxy {
public:
    ParallelInput() : BaseInputProxy(true) {}

    void onParsed() override {
        selectInput(0);
        rebuildStreamTable();
    }
    int getPacket(AVPacket* packet) override;
    // A seek that succeeded plays the mix again from there.
    bool seekTo(int64_t microseconds, int stream) override;

    bool ended() const { return ended_; }

private:
    bool ended_ = false;
};
