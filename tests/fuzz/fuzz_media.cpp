// Arbitrary bytes as a media file, opened through the normal input.

#include "FuzzMediaKit.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::quietLogOnce();
    if (size > (1 << 20))
        return 0;
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-media-" + std::to_string(getpid()) +
               ".bin";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (written) {
        // The path holds no comma, so it needs no escape inside the description.
        avMediainputfile* file = avMedia_ParseInputFileSimple(("normal=fn:" + path).c_str());
        if (file)
            fuzzkit::exercise(file, 1, 500000);
    }
    std::remove(path.c_str());
    return 0;
}
