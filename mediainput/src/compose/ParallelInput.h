// Keyword "mix": runs every inner input at once and exposes all their streams. The mix
// ends for good as soon as the input that holds its slowest stream ends; subtitles alone
// do not end it.
#pragma once

#include "BaseInputProxy.h"

#include <set>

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
    // As the proxy's, leaving out the subtitles of inputs that ran out.
    void findSlowestStream() override;

    bool ended() const { return ended_; }

private:
    bool ended_ = false;
    // Inputs that ran out while their subtitles were the slowest stream.
    std::set<MediaInputBase*> subtitlesDone_;
};
