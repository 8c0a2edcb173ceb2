#include "MiUtil.h"

std::string maskCredentials(const std::string& path) {
    const size_t scheme = path.find("://");
    if (scheme == std::string::npos)
        return path;
    const size_t hostStart = scheme + 3;
    // The authority ends at the first '/', '?' or '#'; the credentials end at its last '@'.
    size_t authorityEnd = path.find_first_of("/?#", hostStart);
    if (authorityEnd == std::string::npos)
        authorityEnd = path.size();
    const size_t at = path.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < hostStart)
        return path;
    return path.substr(0, hostStart) + "***" + path.substr(at);
}
