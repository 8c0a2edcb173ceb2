// Keyword "merge": plays its inner inputs one after another in one stream table. Each
// input's timestamps are shifted by the converted lengths of those before it, and every
// later video keeps the pixel format of the first. The table is the first input's: each
// later input's streams take the positions of the first input's streams of their kind, in
// order; a stream without such a place is not read. Inputs that played stay open, so that
// a seek (or an enclosing loop) can go back into them.
#pragma once

#include "BaseInputProxy.h"

#include <vector>

class MergeMediaInput : public BaseInputProxy {
public:
    MergeMediaInput() : BaseInputProxy(false) {}

    void onParsed() override;
    bool start() override;
    int getPacket(AVPacket* packet) override;
    // Only the last part's end is the merge's: an overlay over it must not take a part
    // that drains before the next one for the end of everything.
    bool eof() override;
    // The time counts over all inputs: the input that holds it becomes the current one.
    bool seekTo(int64_t microseconds, int stream) override;
    int64_t seekPoint() const override { return seekTarget_; }

    int currentIndex() const { return currentIndex_; }
    int64_t compensation() const { return compensation_; }

private:
    // Makes input index current, starting at offset; a started input goes back to its
    // start unless the caller seeks it itself.
    bool switchTo(int index, int64_t offset, bool rewind);
    // Points the table's positions at the current input's streams of the same kinds.
    void mapStreamsByKind();
    // The converted length once the input played to its end, its nominal one before.
    int64_t lengthOf(int index) const;

    int currentIndex_ = 0;
    int64_t compensation_ = 0;         // microseconds played by the inputs before the current one
    std::vector<int> kinds_;           // media type of each position, from the first input
    std::vector<int> innerToPosition_; // -1: the current input's stream has no position
    std::vector<int64_t> lengths_;     // -1 until the input ended once
    std::vector<char> started_;
    bool failed_ = false; // a switch failed: the merge has ended
};
