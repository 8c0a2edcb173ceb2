// Keyword "merge": plays its inner inputs one after another in one stream table. Each
// input's timestamps are shifted by the converted lengths of those before it, and every
// later video keeps the pixel format of the first.
#pragma once

#include "BaseInputProxy.h"

class MergeMediaInput : public BaseInputProxy {
public:
    MergeMediaInput() : BaseInputProxy(false) {}

    void onParsed() override;
    int getPacket(AVPacket* packet) override;
    // Sums over every inner input, those already played and released included.
    int64_t duration() override;
    int64_t getConvertedDuration() override;

    int currentIndex() const { return currentIndex_; }
    int64_t compensation() const { return compensation_; }

private:
    int switchToNext();

    int currentIndex_ = 0;
    int64_t compensation_ = 0; // microseconds played by the inputs before the current one
    int64_t releasedDuration_ = 0;
    int64_t releasedConverted_ = 0;
    bool failed_ = false; // a switch failed: the merge has ended
};
