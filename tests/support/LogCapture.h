#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace mp::test {

struct LogLine {
    std::string tag;
    int level = 0;
    std::string text;
};

// Collects the Rezorez lines written while it is alive (one capture at a time).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // True when a line with this tag (empty: any) contains the text.
    bool contains(const std::string& tag, const std::string& text) const;
    void clear();

private:
    static void hook(void* context, const char* tag, int level, const char* text);
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

} // namespace mp::test
