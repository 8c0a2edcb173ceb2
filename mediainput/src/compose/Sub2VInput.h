// Keyword "sub2v": burns subtitle streams into video streams. Each named subtitle stream
// is replaced by a Sub2VStream that draws its subtitles onto a transparent canvas and
// feeds an overlay editor; each video that shows them becomes an edit chain whose editor
// lays that canvas ("i1") over the picture ("i0").
#pragma once

#include "BaseStreamProxy.h"
#include "EditConf.h"
#include "FfHandles.h"
#include "OverlayInput.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;
struct AVSubtitle;

class Sub2VStream : public BaseStreamProxy {
public:
    struct Target {
        std::string name;
        int64_t lastPushed = 0;
        int64_t expiry = 0; // when the canvas on display stops being valid
        ff::FramePtr canvas;
        int canvasWidth = 0;
        int canvasHeight = 0;
        StreamEditor* editor = nullptr;
        bool ended = false;
        bool idle = false; // the editor asked for no input last time
    };

    explicit Sub2VStream(MediaStream* inner = nullptr);
    ~Sub2VStream() override;

    int mediaType() override;
    void setUsed(bool used) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    bool isEOF() override { return false; }
    bool hasOutput(bool pump) override;
    int64_t nextTimestamp() override { return INT64_MAX; }
    void flushOutput(bool decode) override;
    // Times restart after a seek: subtitles before the old position are shown again.
    void seekto(int64_t microseconds) override;
    int onEditorChanged(StreamEditor* editor, const std::string& changedName,
                        SRC_ST_PROP* changedProps) override;
    void getSrcProp(SRC_ST_PROP* prop) override;

    // Same slot and meaning as EditChainStream::addEditor.
    virtual void addEditor(StreamEditor* editor, const std::string& name);

    // A null editor applies the size to every target.
    void setCanvasSize(int width, int height, int aspectNum, int aspectDen, StreamEditor* editor);
    void prepareCanvas(Target& target);
    // Without a subtitle the canvas is cleared from the current expiry on.
    void renderSubtitle(Target& target, const AVSubtitle* subtitle);
    void pushCanvas(Target& target, int64_t time);
    // A subtitle that ends before `before` gives way to an empty canvas stamped with its end.
    void clearExpired(Target& target, int64_t before);
    // Keeps the overlay editors moving between subtitle events; time is the current time
    // of the stream that just got a packet.
    void heartbeat(int64_t time);
    // Every overlay was told that no more subtitles come.
    bool ended() const;
    // The subtitle stream underneath has delivered its last subtitle.
    bool innerEnded() { return inner_ && inner_->isEOF(); }

    // The size recorded before a canvas exists, when the subtitles have none of their own.
    void setFallbackSize(int width, int height) {
        fallbackWidth_ = width;
        fallbackHeight_ = height;
    }

    std::vector<Target>& targets() { return targets_; }
    int canvasWidth() const { return canvasWidth_; }
    int canvasHeight() const { return canvasHeight_; }

private:
    // Draws every subtitle the inner stream has ready.
    void renderPending(bool pump);

    int canvasWidth_ = 0;
    int canvasHeight_ = 0;
    int sarNum_ = 0;
    int sarDen_ = 0;
    int fallbackWidth_ = 0;
    int fallbackHeight_ = 0;
    std::vector<Target> targets_;
};

class Sub2VInput : public OverlayInput<Sub2VStream> {
public:
    Sub2VInput();
    ~Sub2VInput() override;

    void onParsed() override;
    bool start() override;
    int getPacket(AVPacket* packet) override;
    using BaseInputProxy::pushPacket;
    int pushPacket(AVPacket* packet) override;

    // The overlay filter text for a bottom bar of padding pixels.
    static std::string overlayGraph(int bottomPadding);

    const std::map<int, std::vector<int>>& burnInTable() const { return table_; }
    Sub2VStream* subtitleStream(int subtitleIndex) const { return overlayAt(subtitleIndex); }

private:
    void releaseAll();
    // Moves every overlay on to the current time of the stream at position.
    void heartbeatFrom(int position);

    std::map<int, std::vector<int>> table_;
    std::vector<std::unique_ptr<EditConf>> overlayConfs_;
};
