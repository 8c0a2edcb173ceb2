// Keyword "pad": an input of generated black video and silent audio streams ("pv", "pa"),
// optionally bounded by a length ("dur"), to fill gaps in a timeline. It has no inner input.
#pragma once

#include "BaseInputProxy.h"
#include "EditConf.h"
#include "PaddedStream.h"

#include <memory>
#include <utility>
#include <vector>

class PaddedInput : public BaseInputProxy {
public:
    PaddedInput();
    ~PaddedInput() override;

    void onParsed() override;
    int streamCount() override { return MediaInputBase::streamCount(); }
    MediaStream* streamAt(int index) override { return MediaInputBase::streamAt(index); }
    int getPacket(AVPacket* packet) override;
    using MediaInputBase::pushPacket;
    int pushPacket(AVPacket* packet) override;
    MediaStream* checkOutputStream(int unused) override;
    int64_t duration() override;
    int64_t getConvertedDuration() override;

    const std::vector<std::pair<int, SRC_ST_PROP>>& descriptions() const { return descs_; }
    int64_t lengthLimit() const { return limit_; }

private:
    bool pastLimit(MediaStream* st) const;

    std::vector<std::pair<int, SRC_ST_PROP>> descs_; // media type and format, item order
    std::vector<std::unique_ptr<PaddedStream>> padded_;
    int64_t limit_ = 0;
    int64_t lastPushed_;
    int64_t firstPts_;
};
