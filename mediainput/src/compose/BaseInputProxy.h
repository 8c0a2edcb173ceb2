// Base of every composite input: owns its inner inputs ("fn" items), exposes their
// streams through wrappers, chooses the current inner input, exposes a subset of streams
// ("sts") and routes packets between the caller and the inner inputs. In parallel mode
// ("mix") every inner input runs at once and all their streams are exposed.
#pragma once

#include "BaseStreamProxy.h"
#include "InputParamParser.h"
#include "MediaInputBase.h"

#include <map>
#include <memory>
#include <vector>

class BaseInputProxy : public MediaInputBase, public InputParamParser {
public:
    explicit BaseInputProxy(bool parallel = false);
    ~BaseInputProxy() override;

    bool open(const char* path, FnInputParams* options) override;
    void stop() override;
    bool eof() override;
    int flushStreams() override;
    int programCount() override;
    int streamCount() override;
    int streamCountInProgram(int program) override;
    MediaStream* streamAt(int position) override;
    MediaStream* streamInProgramAt(int program, int position) override;
    bool seekable() override;
    int64_t duration() override;
    int64_t getConvertedDuration() override;
    bool start() override;
    int64_t seekPoint() const override;
    bool seekTo(int64_t microseconds, int stream) override;
    int getPacket(AVPacket* packet) override;
    using MediaInputBase::pushPacket;
    int pushPacket(AVPacket* packet) override;
    void pairStreams(int companionIndex, int baseIndex) override;
    void fillFileInfo(avMediainputfile* info) override;
    int getSpecInfo(int what, int argument) override;
    void setAppType(AVAppType type) override;

    // Takes ownership.
    virtual void addInput(MediaInputBase* input);
    // Puts stream in the place of the one at position (not owned here); it takes the
    // index of the stream it replaces. Nothing happens when position holds no stream.
    virtual void replaceStream(int position, MediaStream* stream);
    // Position of the used stream with the smallest next timestamp.
    virtual void findSlowestStream();

    // Makes inner input index the current one and opens its used streams; false when an
    // open failed or the index is out of range (then no input is current).
    bool selectInput(int index);
    void rebuildStreamTable();
    void onParsed() override { rebuildStreamTable(); }

    bool parallel() const { return parallel_ != 0; }
    const std::vector<int>& exposedStreams() const { return sts_; }
    int inputCount() const { return static_cast<int>(inputs_.size()); }
    MediaInputBase* inputAt(int index) const;
    MediaInputBase* currentInput() const { return current_; }
    int slowestStream() const { return slowest_; }
    int lastInnerStreamIndex() const { return lastInnerIndex_; }

protected:
    // The wrapper a new table place gets; a mix makes its own.
    virtual std::unique_ptr<BaseStreamProxy> makeWrapper();
    void syncStreamWrappers();
    void translatePacketStream(AVPacket* packet);
    // Position of an inner stream index in the sts list (the index itself without one).
    int findListedStream(int innerIndex) const;
    // Index in the flat table of a mix of the source input's stream innerIndex; -1 when the
    // source is not an inner input or has no such stream.
    int flatPosition(const MediaInputBase* source, int innerIndex) const;
    // Leaves a null slot; wrappers and routes to that input's streams are cleared.
    void deleteInput(int index);
    void deleteAllInputs();
    MediaInputBase* inputForPosition(int position) const;
    // Seeks the current inner input alone. Its streams are reset where they count their own
    // time (a trimmed input's from its window start); seeking them again from here with
    // the caller's time would let through what lies before that start.
    bool seekCurrent(int64_t microseconds, int stream);

    const int parallel_;
    std::vector<int> sts_;
    std::vector<std::unique_ptr<MediaInputBase>> inputs_;
    std::map<int, MediaInputBase*> streamInput_;
    std::map<int, MediaStream*> replaced_;
    MediaInputBase* current_ = nullptr;
    int slowest_ = -1;
    int lastInnerIndex_ = -1;

private:
    // Every wrapper ever made, counted or not; the table holds the first streamCount_.
    std::vector<std::unique_ptr<BaseStreamProxy>> wrappers_;
};
