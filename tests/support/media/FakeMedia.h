// Scriptable stand-ins for the engine's inputs and streams: a stream that "decodes" one
// output per queued packet, and an input that serves a list of packets.
#pragma once

#include "EditConf.h"
#include "MediaInputBase.h"
#include "MediaStream.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace mp::test {

class FakeMediaStream : public MediaStream {
public:
    FakeMediaStream() = default;
    FakeMediaStream(MediaInputBase* owner, int index, int mediaType = 0);

    // Packets the queue takes before it refuses more.
    void setQueueCapacity(size_t capacity) { capacity_ = capacity; }
    // Packets the "decoder" keeps back until it is drained at the end.
    void setDecoderDelay(size_t delay) { delay_ = delay; }
    // Puts an output with this timestamp in front of the caller directly.
    void addReady(int64_t timestamp) { ready_.push_back(timestamp); }
    // What getSrcProp describes (all zero until set).
    void setSrcProp(const SRC_ST_PROP& prop) { srcProp_ = prop; }
    // Takes the next output away, as a caller reading the stream would.
    bool takeOutput();

    const std::vector<int64_t>& received() const { return received_; }
    size_t queued() const { return queue_.size(); }
    size_t ready() const { return ready_.size(); }
    int seekCalls() const { return seekCalls_; }
    int64_t lastSeek() const { return lastSeek_; }
    int drainCalls() const { return drainCalls_; }
    int dropCalls() const { return dropCalls_; }

    void seekto(int64_t microseconds) override;
    bool pushPacket(AVPacket* packet) override;
    int parserSplit(AVCodecContext*, const uint8_t*, int) override { return 0; }
    void flushOutput(bool decode) override;
    bool fifoHasSpace() override { return queue_.size() < capacity_; }
    bool fifoNotEmpty() override { return !queue_.empty(); }
    bool hasOutput(bool pump) override;
    bool getPacket(AVPacket*) override { return false; }
    bool getVideoFrame(AVFrame** frame) override;
    bool getAudioFrame(AVFrame** frame) override;
    bool getSubtitle(AVSubtitle*) override { return false; }
    int64_t nextTimestamp() override;
    AVRational getTimebase() override { return AVRational{1, 1000000}; }
    void getSrcProp(SRC_ST_PROP* prop) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    int copyStreamParams(AVFormatContext*, AVStream*, int) override { return 0; }

private:
    bool decodeOne();

    SRC_ST_PROP srcProp_{};
    size_t capacity_ = SIZE_MAX;
    size_t delay_ = 0;
    std::deque<int64_t> queue_;   // packets not decoded yet
    std::deque<int64_t> decoder_; // held back by the decoder
    std::deque<int64_t> ready_;   // outputs waiting for the caller
    std::vector<int64_t> received_;
    int seekCalls_ = 0;
    int64_t lastSeek_ = 0;
    int drainCalls_ = 0;
    int dropCalls_ = 0;
};

class FakeMediaInput : public MediaInputBase {
public:
    // What getPacket answers once the script has run out.
    enum class End {
        Eof,          // AVERROR_EOF at once
        Again,        // EAGAIN forever, the source may still deliver
        DrainThenEof, // EAGAIN while the streams still drain, then AVERROR_EOF
    };
    struct Step {
        int result; // 0 delivers a packet, anything else is returned as it is
        int stream; // stream index the packet carries
        int64_t pts;
    };

    FakeMediaInput() = default;
    ~FakeMediaInput() override;

    FakeMediaStream* addFakeStream(int mediaType = 0);
    void addPacket(int stream, int64_t pts) { script_.push_back({0, stream, pts}); }
    void addResult(int result) { script_.push_back({result, 0, 0}); }
    void setEnd(End end) { end_ = end; }

    int getPacketCalls() const { return getPacketCalls_; }
    int pushCalls() const { return pushCalls_; }
    int droppedPackets() const { return dropped_; }
    int seekStreamValue() const { return seekStream_; }
    EditConf* editConfValue() const { return editConf_; }
    void setDuration(int64_t duration) { duration_ = duration; }
    // Puts a stream pointer straight into the table (null allowed) to reach odd states.
    void putStream(int index, MediaStream* stream);
    void setStreamCount(int count) { streamCount_ = count; }

    bool open(const char*, FnInputParams*) override { return true; }
    void stop() override {}
    bool start() override { return true; }
    int getPacket(AVPacket* packet) override;
    using MediaInputBase::pushPacket;
    int pushPacket(AVPacket* packet) override;
    void pairStreams(int, int) override {}
    void fillFileInfo(avMediainputfile* info) override;
    int getSpecInfo(int, int) override { return 0; }

private:
    std::vector<std::unique_ptr<FakeMediaStream>> owned_;
    std::vector<Step> script_;
    size_t next_ = 0;
    End end_ = End::DrainThenEof;
    int getPacketCalls_ = 0;
    int pushCalls_ = 0;
    int dropped_ = 0;
};

} // namespace mp::test
