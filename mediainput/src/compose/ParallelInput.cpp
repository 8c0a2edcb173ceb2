#include "ParallelInput.h"

#include "MediaStream.h"
#include "StreamTiming.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

namespace {

// A place in the mix's table: it shows its output only in its turn, and it stands where its
// last output ends, so that a stream whose last frame reaches as far as another's is not
// taken for slower than that one.
class MixStreamProxy : public BaseStreamProxy {
public:
    explicit MixStreamProxy(ParallelInput* mix) : mix_(mix) {}

    // What the stream holds, whoever's turn it is.
    bool ready(bool pump) { return BaseStreamProxy::hasOutput(pump); }
    // Where the stream stands: the end of what it handed out, or before that its own
    // account of its next output.
    int64_t standing() {
        const int64_t next = nextTimestamp();
        return reach_ == AV_NOPTS_VALUE ? next : std::max(next, reach_);
    }

    bool hasOutput(bool pump) override { return mix_->mayHandOut(this) && ready(pump); }
    bool getPacket(AVPacket* packet) override {
        const bool took = BaseStreamProxy::getPacket(packet);
        if (took && packet && packet->pts != AV_NOPTS_VALUE)
            reachTo(packet->pts, packet->duration > 0 ? packet->duration : 0);
        return tookOutput(took);
    }
    bool getVideoFrame(AVFrame** frame) override {
        const bool took = BaseStreamProxy::getVideoFrame(frame);
        if (took && *frame && (*frame)->pts != AV_NOPTS_VALUE) {
            // A picture lasts until the next one: the step from the one before it.
            const int64_t pts = (*frame)->pts;
            const int64_t step =
                lastPicture_ != AV_NOPTS_VALUE && pts > lastPicture_ ? pts - lastPicture_ : 0;
            lastPicture_ = pts;
            reachTo(pts, step);
        }
        return tookOutput(took);
    }
    bool getAudioFrame(AVFrame** frame) override {
        const bool took = BaseStreamProxy::getAudioFrame(frame);
        if (took && *frame && (*frame)->pts != AV_NOPTS_VALUE)
            reachTo((*frame)->pts,
                    (*frame)->sample_rate > 0
                        ? av_rescale((*frame)->nb_samples, AV_TIME_BASE, (*frame)->sample_rate)
                        : 0);
        return tookOutput(took);
    }
    // A cue stands where it starts: a subtitle's display time says nothing of the next one.
    bool getSubtitle(AVSubtitle* subtitle) override {
        return tookOutput(BaseStreamProxy::getSubtitle(subtitle));
    }
    void seekto(int64_t microseconds) override {
        reach_ = lastPicture_ = AV_NOPTS_VALUE;
        BaseStreamProxy::seekto(microseconds);
    }

private:
    void reachTo(int64_t pts, int64_t lasts) {
        const int64_t end = timing::satAdd(pts, lasts);
        reach_ = reach_ == AV_NOPTS_VALUE ? end : std::max(reach_, end);
    }
    bool tookOutput(bool took) {
        mix_->handedOut();
        return took;
    }

    ParallelInput* mix_;
    int64_t reach_ = AV_NOPTS_VALUE;
    int64_t lastPicture_ = AV_NOPTS_VALUE;
};

int64_t standingOf(MediaStream* st) {
    auto* own = dynamic_cast<MixStreamProxy*>(st);
    return own ? own->standing() : st->nextTimestamp();
}

bool holdsOutput(MediaStream* st, bool pump) {
    auto* own = dynamic_cast<MixStreamProxy*>(st);
    return own ? own->ready(pump) : st->hasOutput(pump);
}

} // namespace

std::unique_ptr<BaseStreamProxy> ParallelInput::makeWrapper() {
    return std::make_unique<MixStreamProxy>(this);
}

int ParallelInput::slowestPosition() {
    int64_t smallest = INT64_MAX;
    int found = -1;
    const int count = streamCount();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (!st || !st->isUsed())
            continue;
        const bool subtitle = st->mediaType() == AVMEDIA_TYPE_SUBTITLE;
        if (subtitle && subtitlesDone_.count(inputForPosition(p)))
            continue;
        // Subtitles win a tie: they are read ahead of the pictures they go on, or a burn-in
        // would move its overlay past a cue that is still to be read.
        const int64_t ts = standingOf(st);
        if (ts < smallest || (subtitle && ts == smallest && ts != INT64_MAX)) {
            smallest = ts;
            found = p;
        }
    }
    return found;
}

void ParallelInput::findSlowestStream() {
    const int found = slowestPosition();
    if (found >= 0)
        slowest_ = found;
}

bool ParallelInput::mayHandOut(const MediaStream* stream) {
    if (ended_ || !stream)
        return false;
    // Asked afresh: a stream that knows its place only once it has decoded may just have
    // given up its turn.
    int turn = stalledTurn_;
    if (turn < 0 && draining_)
        turn = earliestOutputOf(nullptr);
    if (turn < 0)
        turn = slowestPosition();
    if (turn < 0)
        turn = slowest_;
    return turn >= 0 && streamAt(turn) == stream;
}

int ParallelInput::earliestOutputOf(const MediaInputBase* source) {
    int best = -1;
    int64_t bestTs = INT64_MAX;
    const int count = streamCount();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (!st || !st->isUsed() || (source && inputForPosition(p) != source) ||
            !holdsOutput(st, true))
            continue;
        const int64_t ts = standingOf(st);
        if (ts < bestTs) {
            bestTs = ts;
            best = p;
        }
    }
    return best;
}

void ParallelInput::passTurnWithin(const MediaInputBase* source) {
    const int p = source ? earliestOutputOf(source) : -1;
    if (p >= 0)
        stalledTurn_ = p;
}

bool ParallelInput::eof() {
    return ended_ || BaseInputProxy::eof();
}

int ParallelInput::flushStreams() {
    if (ended_)
        return -1;
    // Whoever drains the mix reads no more: what each stream holds comes out in turn.
    draining_ = true;
    return BaseInputProxy::flushStreams();
}

int ParallelInput::getPacket(AVPacket* packet) {
    if (ended_)
        return AVERROR_EOF;
    stalledTurn_ = -1;
    draining_ = false;
    for (;;) {
        findSlowestStream();
        // The slowest stream's output goes first: reading on would only let the others run
        // ahead of it.
        MediaStream* slowest = slowest_ >= 0 ? streamAt(slowest_) : nullptr;
        if (slowest && slowest->isUsed() && holdsOutput(slowest, true))
            return AVERROR(EAGAIN);
        const int ret = BaseInputProxy::getPacket(packet);
        if (ret == AVERROR(EAGAIN)) {
            // Its reading thread has not caught up: wait for it. An input at its end still
            // draining its other streams stands still on its own: they go on meanwhile.
            MediaInputBase* source = inputForPosition(slowest_);
            if (source && source->eof()) {
                // The slowest stream's own decoder drains first: its input's drain stops at
                // the first stream with output, which need not be this one.
                if (slowest && slowest->isUsed()) {
                    slowest->flushOutput(true);
                    if (holdsOutput(slowest, true))
                        return ret;
                }
                passTurnWithin(source);
            }
            return ret;
        }
        if (ret != AVERROR_EOF)
            return ret;
        // A subtitle stream stands still between its cues, so it is often the slowest; its
        // file running out (an external subtitle file after its last cue) says nothing about
        // where the pictures and the sound end.
        MediaStream* st = slowest_ >= 0 ? streamAt(slowest_) : nullptr;
        MediaInputBase* source = inputForPosition(slowest_);
        if (!st || !source || st->mediaType() != AVMEDIA_TYPE_SUBTITLE ||
            !subtitlesDone_.insert(source).second)
            break;
        const int before = slowest_;
        findSlowestStream();
        if (slowest_ == before)
            break; // nothing but subtitles left
    }
    ended_ = true;
    return AVERROR_EOF;
}

int ParallelInput::pushPacket(AVPacket* packet) {
    const int ret = BaseInputProxy::pushPacket(packet);
    // The stream the packet is for cannot take it yet: its input's streams that hold output
    // go first, or nothing ever makes room.
    if (ret == AVERROR(EAGAIN) && packet)
        passTurnWithin(inputForPosition(slowest_));
    return ret;
}

bool ParallelInput::seekTo(int64_t microseconds, int stream) {
    if (!BaseInputProxy::seekTo(microseconds, stream))
        return false;
    ended_ = false;
    stalledTurn_ = -1;
    draining_ = false;
    subtitlesDone_.clear();
    return true;
}
