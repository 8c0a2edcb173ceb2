// Keyword "waterm": lays a watermark picture (an image or a video file) over every video
// stream of the inner input. Each main video becomes an edit chain whose overlay editor
// takes the main picture as "i0" and the watermark file's video as "i1".
#pragma once

#include "BaseStreamProxy.h"
#include "OverlayInput.h"

#include <map>
#include <memory>
#include <string>

struct WaterMarkPlacement {
    int x = 0;
    int y = 0;
    int width = 0; // 0: the watermark keeps its own size
    int height = 0;
    int transparency = 0; // 0 opaque, 1 to 100 more and more transparent
};

// The first video stream of a watermark file, opened as an input of its own. Everything
// but destruction and editor changes goes to that stream.
class WaterMStream : public BaseStreamProxy {
public:
    explicit WaterMStream(const WaterMarkPlacement& placement);
    ~WaterMStream() override;

    // The nested description that opens the file through FFmpeg, scaled when a size is set.
    static std::string watermarkDescription(const std::string& fileName,
                                            const WaterMarkPlacement& placement);

    // Opens (or reopens) the file and starts its input; false when that failed.
    bool openWatermark(const std::string& fileName);
    int getWatermarkPacket(AVPacket* packet);
    int onEditorChanged(StreamEditor* editor, const std::string& changedName,
                        SRC_ST_PROP* changedProps) override;

    MediaInputBase* watermarkInput() const { return input_.get(); }
    const std::string& fileName() const { return fileName_; }
    const WaterMarkPlacement& placement() const { return placement_; }
    // Marks that the file delivered all it had.
    void setWatermarkEnded() { watermarkEnded_ = true; }

private:
    void dropInput();

    std::string fileName_;
    std::unique_ptr<MediaInputBase> input_;
    WaterMarkPlacement placement_;
    bool watermarkEnded_ = false;
};

class WaterMarkInput : public OverlayInput<WaterMStream> {
public:
    WaterMarkInput();
    ~WaterMarkInput() override;

    void onParsed() override;
    bool start() override;
    int getPacket(AVPacket* packet) override;
    using BaseInputProxy::pushPacket;
    int pushPacket(AVPacket* packet) override;

    // The overlay filter text for a placement.
    static std::string overlayGraph(const WaterMarkPlacement& placement);

    const WaterMarkPlacement& placement() const { return placement_; }
    const std::string& watermarkFile() const { return file_; }
    WaterMStream* watermarkStream(int videoIndex) const { return overlayAt(videoIndex); }
    bool readingWatermark() const { return readingWatermark_; }

private:
    WaterMarkPlacement placement_;
    std::string file_;
    bool readingWatermark_ = false;
    int watermarkIndex_ = -1;
};
