#pragma once

// SEAM: the lock that input-string parses run under. The option layer owns the real
// one; until it is part of this tree, the watermark parse takes this stand-in, which
// serialises the render's own parses only. Replace the body with the option layer's
// lock when it lands.

#include <mutex>

namespace mpvideo {

std::mutex& inputParseLock();

} // namespace mpvideo
