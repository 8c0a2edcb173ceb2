/*
 * Moves timestamps instead of media through the steps of a player's input. The input hands out
 * scripted packets, and its pushPacket routes each one to a stream by index. A stream passes the
 * timestamp from queue_ through decoder_ to ready_, where the frame getters take it. Both classes
 * count calls and drops on the way, so a test can check what was asked of them.
 */
#include "FakeMedia.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace mp::test {

FakeMediaStream::FakeMediaStream(MediaInputBase* owner, int index, int mediaType)
    : MediaStream(owner, index) {
    mediaType_ = mediaType;
}

bool FakeMediaStream::takeOutput() {
    if (ready_.empty())
        return false;
    ready_.pop_front();
    return true;
}

// Empties all three stages and clears ended_, so the stream can be fed again after its end;
// received_ and the call counters keep their history.
void FakeMediaStream::seekto(int64_t microseconds) {
    ++seekCalls_;
    lastSeek_ = microseconds;
    queue_.clear();
    decoder_.clear();
    ready_.clear();
    ended_ = false;
}

// On false the packet is untouched and still the caller's. On true just its timestamp is kept and
// the packet comes back blank.
bool FakeMediaStream::pushPacket(AVPacket* packet) {
    if (!packet || queue_.size() >= capacity_)
        return false;
    queue_.push_back(packet->pts);
    received_.push_back(packet->pts);
    av_packet_unref(packet); // the queue owns it now
    return true;
}

bool FakeMediaStream::decodeOne() {
    if (queue_.empty())
        return false;
    decoder_.push_back(queue_.front());
    queue_.pop_front();
    // With a delay of 2 and packets 0, 10, 20, the first two calls yield no output; the third
    // finds 3 held back and releases 0.
    if (decoder_.size() > delay_) {
        ready_.push_back(decoder_.front());
        decoder_.pop_front();
    }
    return true;
}

void FakeMediaStream::flushOutput(bool decode) {
    if (!decode) {
        ++dropCalls_;
        queue_.clear();
        decoder_.clear();
        ready_.clear();
        return;
    }
    // One call decodes no further than the first output, so draining takes repeated calls with the
    // output read in between. While an output is waiting, a call changes nothing but the counter.
    ++drainCalls_;
    while (ready_.empty() && decodeOne()) {
    }
    if (ready_.empty()) {
        // End of stream: what the decoder held back comes out.
        ready_.insert(ready_.end(), decoder_.begin(), decoder_.end());
        decoder_.clear();
        ended_ = true;
    }
}

// Without pump this just looks; with it, queued packets are decoded until an output appears.
// Packets held back by the delay stay there, since flushOutput is what releases them.
bool FakeMediaStream::hasOutput(bool pump) {
    if (!ready_.empty() || !pump)
        return !ready_.empty();
    while (ready_.empty() && decodeOne()) {
    }
    return !ready_.empty();
}

bool FakeMediaStream::getVideoFrame(AVFrame** frame) {
    if (!frame)
        return false;
    *frame = nullptr;
    if (ready_.empty())
        return false;
    *frame = av_frame_alloc();
    if (*frame)
        (*frame)->pts = ready_.front();
    // The output is used up even when the frame could not be allocated.
    ready_.pop_front();
    return *frame != nullptr;
}

bool FakeMediaStream::getAudioFrame(AVFrame** frame) {
    return getVideoFrame(frame);
}

int64_t FakeMediaStream::nextTimestamp() {
    if (ready_.empty())
        return MediaStream::nextTimestamp();
    // Includes the stream's offset, whereas the frame from getVideoFrame carries the bare
    // timestamp.
    return ready_.front() + timeOffset_;
}

void FakeMediaStream::getSrcProp(SRC_ST_PROP* prop) {
    if (prop)
        *prop = srcProp_;
}

void FakeMediaStream::fillStreamInfo(avMediaInputStream* info) {
    if (!info)
        return;
    info->index = index_;
    info->mediaType = mediaType_;
    info->timeBase = getTimebase();
    info->stream = this;
}

FakeMediaInput::~FakeMediaInput() = default;

FakeMediaStream* FakeMediaInput::addFakeStream(int mediaType) {
    auto stream = std::make_unique<FakeMediaStream>(this, streamCount_, mediaType);
    // The base gets a plain pointer while owned_ keeps the stream alive; on refusal the unique_ptr
    // destroys it here.
    if (addStream(stream.get()) < 0)
        return nullptr;
    owned_.push_back(std::move(stream));
    return owned_.back().get();
}

void FakeMediaInput::putStream(int index, MediaStream* stream) {
    if (index >= 0 && index < kMaxStreams)
        streams_[index] = stream;
}

int FakeMediaInput::getPacket(AVPacket* packet) {
    ++getPacketCalls_;
    if (next_ < script_.size()) {
        // The step is used up before its result is looked at, so a scripted error is returned once
        // and the next call moves on.
        const Step step = script_[next_++];
        if (step.result != 0)
            return step.result;
        if (!packet || av_new_packet(packet, 4) < 0)
            return AVERROR(ENOMEM);
        packet->stream_index = step.stream;
        packet->pts = packet->dts = step.pts;
        return 0;
    }
    eof_ = true;
    switch (end_) {
    case End::Eof:
        return AVERROR_EOF;
    case End::Again:
        return AVERROR(EAGAIN);
    case End::DrainThenEof:
        break;
    }
    // A result of -1 from flushStreams ends the input; any other value asks the caller to come
    // back.
    return flushStreams() == -1 ? AVERROR_EOF : AVERROR(EAGAIN);
}

int FakeMediaInput::pushPacket(AVPacket* packet) {
    ++pushCalls_;
    if (!packet)
        return AVERROR(EAGAIN);
    MediaStream* stream = streamAt(packet->stream_index);
    if (!stream) {
        ++dropped_;
        av_packet_unref(packet);
        return 0;
    }
    if (stream->pushPacket(packet))
        return 0;
    // A full stream that has not ended returns EAGAIN and leaves the packet with the caller to
    // offer again. After the end the packet is dropped and reported as taken.
    if (!stream->isEOF())
        return AVERROR(EAGAIN);
    ++dropped_;
    av_packet_unref(packet);
    return 0;
}

void FakeMediaInput::fillFileInfo(avMediainputfile* info) {
    if (info)
        info->duration = static_cast<double>(duration()) / 1000000.0;
}

} // namespace mp::test
