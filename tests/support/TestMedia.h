#pragma once

#include <string>

namespace mp::test {

// A file generated for the suites (MP_TEST_MEDIA_DIR, else the build tree's media folder).
std::string mediaPath(const std::string& name);

// A real-world sample beside the project; empty when that folder is absent.
std::string sharedMediaPath(const std::string& name);

} // namespace mp::test

// Skips the current test when a real-world sample is not available.
#define MP_REQUIRE_SHARED_MEDIA(var, name)                                                     \
    const std::string var = ::mp::test::sharedMediaPath(name);                                 \
    if (var.empty())                                                                           \
    GTEST_SKIP() << "sample " << (name) << " not available"
