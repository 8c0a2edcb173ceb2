// Keyword "loop": plays its inner input again and again, each pass shifted by what a pass
// plays (the inner duration until a pass was read to its end), up to the loop length
// ("duration"). From the second pass on, packets decoded at or beyond the length are
// dropped and the streams cut what they show at the length; the loop ends once every used
// stream got past it (or the inner input ended), after its decoders gave what they held.
// Each packet notes its shift, so that the streams keep the windows of a trimmed inner
// input in every pass.
#pragma once

#include "BaseInputProxy.h"

#include <set>

class LoopMediaInput : public BaseInputProxy {
public:
    LoopMediaInput();

    void onParsed() override;
    int getPacket(AVPacket* packet) override;
    // The time counts over the passes: the pass that holds it is played from there.
    bool seekTo(int64_t microseconds, int stream) override;
    int64_t seekPoint() const override { return seekTarget_; }

    int64_t loopLength() const { return loopLength_; }
    int64_t timeOffset() const { return timeOffset_; }

private:
    // Shifts the packet into the current pass; false when it lies beyond the length.
    bool shiftIntoPass(AVPacket* packet);
    bool allUsedStreamsPast();
    // From the second pass on, what the streams show ends at the length.
    void cutOutputsAtLength();
    // What a pass lasts: what the first pass played, once one was read to its end; the
    // inner input's duration before (a trimmed inner input plays less than its file).
    int64_t passLength();
    void measurePass();

    int64_t loopLength_ = -1; // microseconds; not above 0 plays the inner input once
    int64_t timeOffset_ = 0;  // microseconds added to every packet
    int64_t playedPass_ = -1; // microseconds a whole pass played, -1 until one was measured
    std::set<int> past_;      // positions whose packets reached the length in this pass
    bool draining_ = false;   // the last pass is over: only the decoders' rest comes out
};
