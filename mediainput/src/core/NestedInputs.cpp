/*
 * Holds one process-wide opener in an atomic pointer and falls back to an inert one, so callers
 * get a usable reference without a null check.
 */
#include "NestedInputs.h"

#include <atomic>
#include <cstring>

namespace {

class NoOpener final : public NestedInputOpener {
public:
    MediaInputBase* openDescription(const std::string&) override { return nullptr; }
    FnInputParams* lentOptions() override {
        // Cleared on each call, so nothing written into it lasts, and separate for each thread.
        thread_local FnInputParams none;
        std::memset(&none, 0, sizeof(none));
        return &none;
    }
    void setLentFormatOption(const char*, const char*) override {}
};

// Constant-initialised, so an opener installed while another unit starts up is kept.
std::atomic<NestedInputOpener*> g_opener{nullptr};

} // namespace

void installNestedInputOpener(NestedInputOpener* opener) {
    g_opener.store(opener);
}

NestedInputOpener& nestedInputOpener() {
    if (NestedInputOpener* opener = g_opener.load())
        return *opener;
    static NoOpener none;
    return none;
}
