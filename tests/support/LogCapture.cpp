/*
 * Stores log lines in memory by registering the object as the log hook's context for its whole
 * lifetime, with one mutex shared by the hook and the readers.
 */
#include "LogCapture.h"

#include <Rezorez.h>

namespace mp::test {

LogCapture::LogCapture() { RezorezSetCaptureHook(&LogCapture::hook, this); }

// lines_ and mutex_ are destroyed after this body, so the hook has to be removed first.
LogCapture::~LogCapture() { RezorezSetCaptureHook(nullptr, nullptr); }

void LogCapture::hook(void* context, const char* tag, int level, const char* text) {
    auto* self = static_cast<LogCapture*>(context);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back({tag, level, text});
}

std::vector<LogLine> LogCapture::lines() const {
    // The caller gets a copy made under the lock, unaffected by later lines.
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool LogCapture::contains(const std::string& tag, const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const LogLine& l : lines_)
        if ((tag.empty() || l.tag == tag) && l.text.find(text) != std::string::npos)
            return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

} // namespace mp::test
