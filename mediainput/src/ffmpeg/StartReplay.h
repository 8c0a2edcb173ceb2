#pragma once

#include "FfHandles.h"

#include <map>
#include <set>
#include <vector>

struct AVPacket;

// The sound packets a file opened with, handed out again after a seek back to its start
// where the demuxer skips them: Matroska drops sound timed before the first key frame of
// the video it seeks on, MP4 lands after a sound track's priming packet. Without them every
// later loop pass would lose its first sound frames.
class StartReplay {
public:
    // Reading begins at the file's start: record again.
    void restart();
    // After a seek: recording stops; a seek to the start arms the recorded streams.
    void onSeek(bool toStart);
    // A packet just read. True when packets were queued ahead of it (it went to the queue
    // too): take them with next().
    bool onRead(AVPacket* pkt, bool sound);
    // Moves the next queued packet into pkt; false when none waits.
    bool next(AVPacket* pkt);

private:
    static constexpr size_t kKept = 64; // per stream: well past the first key frame

    std::map<int, std::vector<ff::PacketPtr>> kept_;
    std::set<int> armed_;
    ff::PacketQueue pending_;
    bool recording_ = true;
};
