// Keyword "loop": plays its inner input again and again, each pass shifted by the inner
// duration, until the packets of a later pass lie beyond the loop length ("duration").
#pragma once

#include "BaseInputProxy.h"

class LoopMediaInput : public BaseInputProxy {
public:
    LoopMediaInput();

    void onParsed() override { selectInput(0); }
    int getPacket(AVPacket* packet) override;

    int64_t loopLength() const { return loopLength_; }
    int64_t timeOffset() const { return timeOffset_; }

private:
    int64_t loopLength_ = -1; // microseconds; not above 0 plays the inner input once
    int64_t timeOffset_ = 0;  // microseconds added to every packet
};
