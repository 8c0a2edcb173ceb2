/*
 * Keeps copies of the first timed sound packets of each stream and puts those that a seek to the
 * start skipped back in front of the first packet read afterwards. onRead records until the first
 * onSeek, then compares once per armed stream and fills the queue that next empties. The kept
 * copies survive seeks, so each return to the start can arm them again; restart drops them.
 */
#include "StartReplay.h"

extern "C" {
#include <libavcodec/packet.h>
}

namespace {

int64_t packetTime(const AVPacket* pkt) {
    return pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
}

} // namespace

void StartReplay::restart() {
    kept_.clear();
    armed_.clear();
    pending_.clear();
    recording_ = true;
}

void StartReplay::onSeek(bool toStart) {
    recording_ = false;
    pending_.clear();
    armed_.clear();
    if (toStart)
        for (const auto& [stream, packets] : kept_)
            armed_.insert(stream);
}

bool StartReplay::onRead(AVPacket* pkt, bool sound) {
    if (!sound)
        return false;
    const int stream = pkt->stream_index;
    if (recording_) {
        auto& kept = kept_[stream];
        if (kept.size() < kKept && packetTime(pkt) != AV_NOPTS_VALUE)
            kept.emplace_back(av_packet_clone(pkt));
        return false;
    }
    // Erasing disarms the stream, so just its first sound packet after the seek is compared.
    if (armed_.erase(stream) == 0)
        return false;
    // The first of this stream since the seek: what the demuxer skipped before it comes
    // first, in the order it was read at the start.
    const int64_t first = packetTime(pkt);
    for (const ff::PacketPtr& k : kept_[stream])
        if (k && first != AV_NOPTS_VALUE && packetTime(k.get()) < first)
            pending_.emplace_back(av_packet_clone(k.get()));
    if (pending_.empty())
        return false;
    ff::PacketPtr own(av_packet_alloc());
    if (!own) {
        pending_.clear();
        return false;
    }
    // The packet read moves behind the replayed ones and leaves pkt blank, so the caller must go
    // on with next.
    av_packet_move_ref(own.get(), pkt);
    pending_.push_back(std::move(own));
    return true;
}

bool StartReplay::next(AVPacket* pkt) {
    while (!pending_.empty()) {
        ff::PacketPtr front = std::move(pending_.front());
        pending_.pop_front();
        // A clone that failed for lack of memory sits in the queue as null.
        if (!front)
            continue;
        av_packet_move_ref(pkt, front.get());
        return true;
    }
    return false;
}
