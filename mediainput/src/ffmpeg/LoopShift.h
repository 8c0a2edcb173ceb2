// How far enclosing loops moved a packet's timestamps, in microseconds. It rides in the
// packet's user field, which the demuxer leaves empty and packet moves keep, so that a
// stream keeps the window its own input set (a trim) where that input put it, whatever
// the pass: a loop inside a merge, a merge inside a loop and nested loops each add theirs.
#pragma once

#include "StreamTiming.h"

#include <cstdint>

extern "C" {
#include <libavcodec/packet.h>
}

namespace ff {

static_assert(sizeof(intptr_t) >= sizeof(int64_t), "the shift must fit the user field");

inline int64_t loopShiftOf(const AVPacket* packet) {
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(packet->opaque));
}

inline void addLoopShift(AVPacket* packet, int64_t microseconds) {
    const int64_t sum = timing::satAdd(loopShiftOf(packet), microseconds);
    packet->opaque = reinterpret_cast<void*>(static_cast<intptr_t>(sum));
}

} // namespace ff
