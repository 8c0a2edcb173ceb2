/*
 * Builds paths to test media below folders that environment variables can redirect, with
 * compiled-in defaults.
 */
#include "TestMedia.h"

#include <cstdlib>
#include <sys/stat.h>

namespace mp::test {

namespace {
std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset; otherwise the path would start at the root.
    return v && *v ? v : fallback;
}
} // namespace

std::string mediaPath(const std::string& name) {
    return envOr("MP_TEST_MEDIA_DIR", MP_TEST_MEDIA_DIR_DEFAULT) + "/" + name;
}

std::string sharedMediaPath(const std::string& name) {
    std::string path = envOr("MP_SHARED_MEDIA_DIR", MP_SHARED_MEDIA_DIR_DEFAULT) + "/" + name;
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? path : std::string();
}

} // namespace mp::test
