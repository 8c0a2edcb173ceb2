#pragma once

// How far an input's reading thread reads ahead of the streams that take its packets.

#include <cstddef>
#include <cstdint>

struct ReadAhead {
    // Below this many packets the time reach is not looked at: timestamps that jump or are
    // missing must not stop the reading.
    static constexpr size_t kMinPackets = 8;
    // A preview of a local file reads half a second ahead: the disk answers well within it,
    // and each further second of 1080p packets is most of a megabyte per preview.
    static constexpr int64_t kPreviewReachMicros = 500000;

    size_t maxPackets = 80;
    int64_t maxReachMicros = 0; // 0: no limit by time

    // A network source keeps the whole packet queue to ride out the network's stalls.
    static ReadAhead forInput(bool preview, bool localFile, size_t maxPackets) {
        ReadAhead r;
        r.maxPackets = maxPackets;
        if (preview && localFile)
            r.maxReachMicros = kPreviewReachMicros;
        return r;
    }

    // Whether another packet may be queued behind count packets whose times reach from
    // the first to the last over reachMicros (negative or unknown: 0).
    bool hasRoom(size_t count, int64_t reachMicros) const {
        if (count >= maxPackets)
            return false;
        if (maxReachMicros <= 0 || count < kMinPackets)
            return true;
        return reachMicros < maxReachMicros;
    }
};
