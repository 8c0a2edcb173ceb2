/*
 * Hands every caller the same mutex, built on the first call.
 */
#include "video/ParseLockSeam.h"

namespace mpvideo {

std::mutex& inputParseLock() {
    static std::mutex lock;
    return lock;
}

} // namespace mpvideo
