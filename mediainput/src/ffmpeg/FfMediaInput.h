// A file, disc source or network address opened with libavformat. One FfMediaStream per
// demuxed stream; packets are read on a thread of the input's own into a bounded queue
// from which the caller's thread takes them (an information read of a local file reads its
// first packets on the caller's thread). Seeks run on the reading thread while the caller
// waits.
#pragma once

#include "DemuxLock.h"
#include "FfHandles.h"
#include "InputInterrupt.h"
#include "MediaInputBase.h"
#include "ReadAhead.h"
#include "StartReplay.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

class FfMediaStream;

// How a run of read errors ends the input. Disc sources ride out a burst of errors; a
// plain source ends at the first one.
class ReadErrorPolicy {
public:
    enum { kDiscErrorBurst = 100 };
    explicit ReadErrorPolicy(bool discSource = false) : disc_(discSource) {}
    void setDiscSource(bool disc) { disc_ = disc; }
    // True when the error ends the input. logRepeat receives the repeat count of the error
    // that came before when a different one arrives; logError is called for each new error.
    template <typename RepeatFn, typename ErrorFn>
    bool onError(int err, RepeatFn logRepeat, ErrorFn logError);
    void onSuccess() { consecutive_ = 0; }
    int consecutive() const { return consecutive_; }

private:
    bool disc_;
    int consecutive_ = 0;
    int lastError_ = 0;
    int repeats_ = 0;
};

template <typename RepeatFn, typename ErrorFn>
bool ReadErrorPolicy::onError(int err, RepeatFn logRepeat, ErrorFn logError) {
    if (disc_ && consecutive_++ <= kDiscErrorBurst)
        return false;
    if (err != AVERROR_EOF) {
        if (err == lastError_) {
            ++repeats_;
        } else {
            if (repeats_ > 0)
                logRepeat(repeats_);
            repeats_ = 0;
            lastError_ = err;
            logError(err);
        }
    }
    return true;
}

class FfMediaInput : public MediaInputBase {
public:
    enum {
        kPacketQueueSize = 80,
        // An information read of a local file that decodes in one thread reads on the
        // caller's thread, as a bare loop would, until its first picture (at most this many
        // packets): a thumbnail takes a few, where the reading thread's start, the hand-over
        // of the window's seek and the stop cost more than the reads. A longer read goes on
        // with the thread's read-ahead.
        kCallerReads = 32,
    };

    FfMediaInput();
    ~FfMediaInput() override;
    FfMediaInput(const FfMediaInput&) = delete;
    FfMediaInput& operator=(const FfMediaInput&) = delete;

    bool open(const char* path, FnInputParams* options) override;
    void stop() override;
    bool eof() override;
    int streamCountInProgram(int program) override;
    MediaStream* streamInProgramAt(int program, int position) override;
    int checkStreamSpecifier(MediaStream* stream, const char* spec) override;
    bool seekable() override;
    int64_t duration() override;
    bool start() override;
    bool seekTo(int64_t microseconds, int stream) override;
    int getPacket(AVPacket* packet) override;
    int pushPacket(AVPacket* packet) override;
    using MediaInputBase::pushPacket;
    void pairStreams(int companionIndex, int baseIndex) override;
    void fillFileInfo(avMediainputfile* info) override;
    int getSpecInfo(int what, int argument) override;

    AVFormatContext* formatContext() const { return fmt_.get(); }
    int64_t timestampOffset() const { return tsOffset_; }
    int64_t startOffset() const { return startOffset_; }
    bool isDiscSource() const { return disc_; }
    bool started() const { return started_; }
    int queuedPackets();
    // Whether the reading thread has read as far ahead as it may.
    bool readAheadFull();
    // Waits until a packet is queued or the reading has ended or stopped; false when the
    // time ran out first. For callers that would otherwise poll after EAGAIN.
    bool waitForPackets(std::chrono::milliseconds timeout);
    // For the one thread that takes packets, after a take that came back empty: returns at
    // once when packets were queued or taken since its last call (the queue may hold work),
    // else waits until one is queued or the reading ends or stops, at most timeout.
    void waitForQueueChange(std::chrono::milliseconds timeout);

    // Disc paths ("dvd:", "udvd:", ...) that the linked FFmpeg build may provide.
    static bool isDiscPath(const std::string& path);
    // The stream order of a DVD source: video, audio, subtitles, the rest; by stream id
    // within a kind. keys[i] = (media type, stream id); the result lists old positions.
    static std::vector<int> discStreamOrder(const std::vector<std::pair<int, int>>& keys);
    // Bits per second of size bytes over duration microseconds; 0 when either is not
    // positive.
    static int64_t bitRate(int64_t size, int64_t duration);

private:
    bool openFile(const char* path, FnInputParams* options, AVDictionary** codecOpts);
    bool createStreams(FnInputParams* options, AVDictionary* codecOpts);
    // The last entry of the list whose specifier matches st (null when none); negative
    // for a bad specifier.
    int matchLast(const FnSpecifierOptList& list, AVStream* st, const FnSpecifierOpt** found);
    int chooseDecoder(AVStream* st, FnInputParams* options, const AVCodec** decoder);
    // The codec options that apply to st and that its decoder knows.
    AVDictionary* filterCodecOptions(AVDictionary* opts, AVStream* st, const AVCodec* codec);
    void recomputeTiming();
    void orderDiscStreams();
    void readLoop();
    bool startReader();
    // Started, but the reading thread is not: the next take reads or starts it. Touched by
    // the taking thread only, so that a stop on another thread races with none of it.
    bool readerPending() const { return readerDeferred_; }
    // Whether that take reads on the caller's thread.
    bool callerReads() const { return callerReads_ > 0 && !pictureDecoded_; }
    int readPacket(AVPacket* pkt);
    int seekOnReader();
    // Where the caller's time 0 lies in the demuxer's times.
    int64_t seekOrigin() const;
    void emptyQueueLocked();
    // A packet's decoding time in microseconds, AV_NOPTS_VALUE when it has none. Reading
    // thread only.
    int64_t packetMicros(const AVPacket* pkt) const;
    // Microseconds from the first queued packet's time to the last one's; 0 when unknown.
    int64_t queuedReachLocked() const;
    bool hasRoomLocked() const;
    // At least one stream is used and each used one was opened and closed again.
    bool everyUsedStreamClosed();
    void closeAll();
    static int interruptCallback(void* opaque);
    bool interrupted() const;

    std::atomic<bool> seekRequested_{false};
    std::atomic<bool> stopRequested_{false};
    // Shared with every input the same parse opened; raised by the record's owner.
    std::shared_ptr<InputInterrupt> interrupt_;
    // Steady-clock microseconds after which the open in progress gives up; 0 for none.
    std::atomic<int64_t> openDeadline_{0};
    FnInputParams* options_ = nullptr;
    ff::InputContextPtr fmt_;
    std::string path_;
    std::string logPath_; // with any credentials masked
    int64_t tsOffset_ = 0;
    int64_t startOffset_ = 0;
    // The start of the used streams that became zero at start; AV_NOPTS_VALUE before.
    int64_t seekOrigin_ = AV_NOPTS_VALUE;

    std::thread reader_;
    // Packets still to read on the caller's thread before the reading thread starts; 0 once
    // it has started or where it starts at once.
    int callerReads_ = 0;
    bool readerDeferred_ = false;
    std::atomic<bool> pictureDecoded_{false};
    std::atomic<bool> threadFinished_{false};
    bool threadJoined_ = false;
    std::mutex mutex_;
    // Held while the demuxer reads or seeks: it rewrites stream fields (metadata,
    // parameters) that a stream record refresh on the caller's thread reads.
    DemuxLock demuxLock_;
    std::condition_variable spaceCond_;
    std::condition_variable seekDoneCond_;
    std::condition_variable dataCond_; // a packet was queued, or the reading ended
    uint64_t queueChanges_ = 0;        // packets queued and taken, under mutex_
    uint64_t changesSeen_ = 0;         // the taking thread's own
    ff::PacketQueue queue_;
    std::deque<int64_t> queueTimes_; // each queued packet's time in microseconds
    ReadAhead readAhead_;            // set at start
    bool queueAllocated_ = false;
    bool started_ = false;

    ReadErrorPolicy readErrors_;
    std::atomic<int> seekResult_{0};
    std::atomic<bool> readerEof_{false};
    std::atomic<int> readError_{0}; // the read error that ended the source, 0 for its end
    // Snapshot of the used flags for the reading thread, taken at start.
    std::vector<char> usedOnReader_;
    StartReplay replay_; // on the reading thread
    bool disc_ = false;
};
