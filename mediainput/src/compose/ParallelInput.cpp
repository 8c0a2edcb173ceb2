#include "ParallelInput.h"

extern "C" {
#include <libavutil/error.h>
}

int ParallelInput::getPacket(AVPacket* packet) {
    if (ended_)
        return AVERROR_EOF;
    const int ret = BaseInputProxy::getPacket(packet);
    if (ret == AVERROR_EOF)
        ended_ = true;
    return ret;
}

bool ParallelInput::seekTo(int64_t microseconds, int stream) {
    if (!BaseInputProxy::seekTo(microseconds, stream))
        return false;
    ended_ = false;
    return true;
}
