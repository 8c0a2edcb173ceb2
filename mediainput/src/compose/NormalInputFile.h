// The input of one media file: keyword "normal" and every bare file name. The file opens
// through the plug-in input when one is available and allowed, else (or when that fails)
// through FFmpeg. Its keys carry per-file edit settings, probing options and a trim range;
// when the input starts, each used audio and video stream gets an editor of its own.
#pragma once

#include "BaseInputProxy.h"
#include "EditConf.h"

#include <memory>
#include <utility>
#include <vector>

class StreamEditor;

class NormalInputFile : public BaseInputProxy {
public:
    // Makes the plug-in input that is tried before FFmpeg; null when there is none.
    using PluginInputFactory = MediaInputBase* (*)();
    static void setPluginInputFactory(PluginInputFactory factory);

    NormalInputFile();
    ~NormalInputFile() override;

    void onParsed() override;
    bool start() override;
    int getPacket(AVPacket* packet) override;
    bool seekTo(int64_t microseconds, int stream) override;
    int64_t getConvertedDuration() override;
    void fillFileInfo(avMediainputfile* info) override;

    // The input when it opened with this file's edit settings and the lent options.
    MediaInputBase* openInputWith(const char* path, MediaInputBase* input);
    // Every used audio and video stream has ended (true when there is none).
    bool trimWindowsEnded();
    // Inside a loop or a merge the trim window is a part of the timeline: it ends at its end
    // instead of showing one picture and a little sound beyond it.
    void setTimelinePart(bool part) { timelinePart_ = part; }
    // Marks every file input inside the composite, at any depth, as such a part.
    static void markTimelineParts(BaseInputProxy* composite);

    EditConf& editSettings() { return conf_; }
    const EditConf& editSettings() const { return conf_; }
    bool useDShow() const { return useDShow_; }
    const std::vector<std::pair<int64_t, int64_t>>& trimRanges() const { return trims_; }

private:
    void openFile(const std::string& path);
    void clipChapters(avMediainputfile* info) const;
    bool hasTrim() const { return !trims_.empty(); }

    EditConf conf_;
    std::vector<std::unique_ptr<StreamEditor>> editors_;
    bool useDShow_ = true;
    std::vector<std::pair<int64_t, int64_t>> trims_; // microseconds; only the first is used
    int64_t convertedEnd_;
    bool timelinePart_ = false;
};
