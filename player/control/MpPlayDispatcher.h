#pragma once

// The reading thread of a preview: opens the outputs, starts the input, reads decoded
// frames and subtitles into the renders, takes up seeks, and watches the range end.

#include "EditConf.h"

#include <QThread>
#include <atomic>
#include <cstdint>

struct avMediainputfile;
class IAudioOutput;
class IVideoOutput;
class MpPlayController;

class MpPlayDispatcher : public QThread {
    Q_OBJECT
public:
    MpPlayDispatcher(MpPlayController* controller, avMediainputfile* input);

    MpPlayController* controller() const { return controller_; }
    void setRenders(IAudioOutput* audio, IVideoOutput* video);
    void selectStreams(int audio, int video, int subtitle);
    // Seconds; kept in microseconds, truncated.
    void setRange(double origin, double start, double length);

    int audioIndex() const { return audioIndex_.load(); }
    int videoIndex() const { return videoIndex_.load(); }
    int subtitleIndex() const { return subtitleIndex_.load(); }
    int64_t rangeOrigin() const { return origin_; }
    int64_t rangeStart() const { return start_; }
    int64_t rangeLength() const { return length_; }

    // Brings the editors in line with the settings; true when the video picture changed.
    // The dispatcher and the pusher take turns and share one record of what the editors
    // were last built with: each with its own record, a change that one applied and that
    // was undone while the other had its turn would stay in the editors.
    bool applyEditConf();

protected:
    void run() override;

private:
    bool openOutputs();
    // Shifts a packet's times to count from the origin.
    void shiftTimes(struct avMediaInputPacket& packet) const;
    bool dispatch(struct avMediaInputPacket& packet);
    void markEnded();
    bool pastRangeEnd(const struct avMediaInputPacket& packet) const;

    MpPlayController* controller_;
    avMediainputfile* input_;
    IAudioOutput* audio_ = nullptr;
    IVideoOutput* video_ = nullptr;
    std::atomic<int> audioIndex_{-1};
    std::atomic<int> videoIndex_{-1};
    std::atomic<int> subtitleIndex_{-1};
    int64_t origin_ = 0;
    int64_t start_ = 0;
    int64_t length_ = 0;
    AVEditConf applied_{};
    bool firstPictureHanded_ = false; // dispatcher thread only
};
