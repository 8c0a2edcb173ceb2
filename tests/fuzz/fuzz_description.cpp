// Input descriptions: the text may name a few generated clips by "@1" to "@5", so that
// the composite inputs get real streams to work on.

#include "FuzzMediaKit.h"

#include <cstdint>
#include <string>

namespace {} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzkit::quietLogOnce();
    if (size < 1 || size > 2048)
        return 0;
    // First byte: the application type and the seek target; the rest is the text, up to
    // its first NUL.
    const int appType = data[0] % 3;
    const int64_t seek = int64_t(data[0] >> 2) * 100000;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    avMediainputfile* file = avMedia_ParseInputFileSimple(fuzzkit::expandAliases(text).c_str());
    if (file)
        fuzzkit::exercise(file, appType, seek);
    return 0;
}
