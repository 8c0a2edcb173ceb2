#pragma once

// Converts edited pictures into the widget's pixel format through a small filter graph:
// buffer source, an optional filter text, "format=<target>", buffer sink. The graph is
// built again only when the size, the formats or the filter text change.

#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

struct AVFilterContext;
struct AVFilterGraph;

class TFrameConverter {
public:
    TFrameConverter();
    ~TFrameConverter();
    TFrameConverter(const TFrameConverter&) = delete;
    TFrameConverter& operator=(const TFrameConverter&) = delete;

    // Whether the last set-up had these values (a null text counts as empty).
    bool isSetUp(int width, int height, int sourceFormat, int targetFormat,
                 const char* filterText) const;
    // Builds the graph unless isSetUp already holds; *changed tells which. Formats are
    // FFmpeg's. FFmpeg errors print an "AVERROR: " line on standard error and give false,
    // leaving the converter reset.
    bool setUp(int width, int height, AVRational timeBase, AVRational pixelAspect, int sourceFormat,
               int targetFormat, const char* filterText, bool* changed);
    // Moves the frame's references into the graph (the frame is left blank, the caller
    // still frees it); a null frame ends the input.
    bool push(AVFrame* frame);
    // A converted frame the caller frees, or false: silently when none is ready yet or
    // the input ended.
    bool pull(AVFrame** out);
    void reset();

    // The text the graph was parsed from, for checks.
    const std::string& graphText() const { return graphText_; }

private:
    bool fail(int error);

    std::string filterText_;
    int width_ = 0;
    int height_ = 0;
    AVRational timeBase_{0, 1};
    AVRational pixelAspect_{0, 1};
    int formats_[3] = {-1, -1, -1}; // source, then the target list ended by -1
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFilterGraph* graph_ = nullptr;
    std::string graphText_;
};
