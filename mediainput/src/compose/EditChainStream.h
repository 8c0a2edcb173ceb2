// Decoded video of an inner stream run through a stream editor that may be shared with
// other inputs (2D-to-3D, subtitle burn-in, watermarks). Neither the editor nor the inner
// stream is owned.
#pragma once

#include "BaseStreamProxy.h"
#include "EditConf.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class EditChainStream : public BaseStreamProxy {
public:
    explicit EditChainStream(MediaStream* inner = nullptr);
    ~EditChainStream() override = default;

    bool open() override;
    // The host is done with the stream: what the editor still holds is dropped and no more
    // comes out.
    void close() override;
    bool isEOF() override;
    // The editor's graphs may still hold pictures from before the seek: they start afresh.
    void seekto(int64_t microseconds) override;
    bool hasOutput(bool pump) override;
    void flushOutput(bool decode) override;
    bool getVideoFrame(AVFrame** frame) override;
    bool getAudioFrame(AVFrame** frame) override;
    bool getSubtitle(AVSubtitle* subtitle) override;
    int64_t nextTimestamp() override;
    EditConf* editConf() override { return &conf_; }
    void getSrcProp(SRC_ST_PROP* prop) override;
    void getOutProp(SRC_ST_PROP* prop) override;
    void fillStreamInfo(avMediaInputStream* info) override;

    // Only the first pair is used: the editor of this stream and its input name there.
    virtual void addEditor(StreamEditor* editor, const std::string& name);

private:
    StreamEditor* chainEditor() const { return editors_.empty() ? nullptr : editors_[0].first; }
    const std::string& chainName() const;
    bool pendingOutput();
    void feedOneFrame();
    // Overwrites width and height with the editor's output size when it knows one; false
    // without an editor.
    bool editorSize(int* width, int* height) const;

    std::vector<std::pair<StreamEditor*, std::string>> editors_;
    EditConf conf_;
    int64_t lastOutputTime_ = 0;
    int lastInputPixFmt_ = -1;
    bool closed_ = false;
};

// The editor that lays an overlay stream over the video of a composite input (subtitles,
// a watermark): the video comes through its edit chain as "i0", the overlay as "i1".
class OverlayEditor {
public:
    // How the overlay stream records the editor and its input name there.
    using Attach = std::function<void(StreamEditor* editor, const std::string& name)>;

    // A new editor in slot, attached to the chain and the overlay. It is recorded before it
    // is initialised: both point at it even when init fails, and the slot frees it.
    static StreamEditor* create(std::unique_ptr<StreamEditor>& slot, EditChainStream* chain,
                                const Attach& attachOverlay);
    // Initialises it with the graph over both inputs, the video as it comes; 0 when done,
    // negative on failure.
    static int init(StreamEditor* editor, const std::string& graph, EditChainStream* chain,
                    MediaStream* overlay, const EditConf* overlayConf);
};
