// Numbers in filter texts and options must read the same whatever locale the host set.
#pragma once

#include <string>

// Switches the calling thread to the C locale while alive (FFmpeg parses the numbers of
// filter options with strtod, which follows the thread's locale).
class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    void* previous_;
};

// printf-style formatting in the C locale.
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));
