#include "CLocale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace {

locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

CLocaleScope::CLocaleScope() : previous_(cLocale() ? uselocale(cLocale()) : nullptr) {}

CLocaleScope::~CLocaleScope() {
    if (previous_)
        uselocale(static_cast<locale_t>(previous_));
}

std::string formatC(const char* format, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof(small), format, args);
    std::string out;
    if (n >= static_cast<int>(sizeof(small))) {
        out.resize(static_cast<size_t>(n));
        std::vsnprintf(&out[0], static_cast<size_t>(n) + 1, format, again);
    } else if (n > 0) {
        out.assign(small, static_cast<size_t>(n));
    }
    va_end(again);
    va_end(args);
    return out;
}
