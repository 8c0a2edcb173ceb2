// Keyword "mix": runs every inner input at once and exposes all their streams. The mix
// ends for good as soon as the input that holds its slowest stream ends; subtitles alone
// do not end it.
#pragma once

#include "BaseInputProxy.h"

#include <set>

class ParallelInput : public BaseInputProxy {
public:
    ParallelInput() : BaseInputProxy(true) {}

    void onParsed() override {
        selectInput(0);
        rebuildStreamTable();
    }
    bool eof() override;
    // Nothing is left to drain once the mix has ended.
    int flushStreams() override;
    int getPacket(AVPacket* packet) override;
    using BaseInputProxy::pushPacket;
    int pushPacket(AVPacket* packet) override;
    // A seek that succeeded plays the mix again from there.
    bool seekTo(int64_t microseconds, int stream) override;
    // As the proxy's, leaving out the subtitles of inputs that ran out.
    void findSlowestStream() override;

    bool ended() const { return ended_; }

    // Whose turn it is decides which stream shows its output: the slowest one, or while the
    // input that holds it stands still on its own, that input's stream whose turn comes
    // first. So the streams take their turns by where they stand, never by how far a
    // reading thread happened to get, whoever reads the mix.
    bool mayHandOut(const MediaStream* stream);
    // A stream of the mix handed out an output.
    void handedOut() { stalledTurn_ = -1; }

protected:
    std::unique_ptr<BaseStreamProxy> makeWrapper() override;

private:
    // The slowest position now; -1 when no used stream qualifies.
    int slowestPosition();
    // The position of source's used stream with output whose turn comes first (of any
    // input's when source is null); -1: none.
    int earliestOutputOf(const MediaInputBase* source);
    // The turn passes to source's other streams while it cannot go on for the slowest.
    void passTurnWithin(const MediaInputBase* source);

    bool ended_ = false;
    // Inputs that ran out while their subtitles were the slowest stream.
    std::set<MediaInputBase*> subtitlesDone_;
    int stalledTurn_ = -1; // given while the slowest stream's input stands still
    bool draining_ = false;
};
