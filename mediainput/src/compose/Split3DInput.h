// "3di": an H.264 MVC source (a base view plus a dependent second view) decoded with
// both views, delivered as one stereo picture or, for output layout 40, as two streams.
#pragma once

#include "BaseInputProxy.h"
#include "EditConf.h"
#include "FfHandles.h"
#include "StreamEditor.h"

#include <deque>
#include <memory>

struct AVFrame;

class Split3DStream : public BaseStreamProxy {
public:
    // Frames a view keeps for its caller; later ones are released.
    static constexpr size_t kMaxQueued = 100;

    Split3DStream(MediaStream* inner, bool isRightView);
    ~Split3DStream() override;

    bool open() override;
    bool hasOutput(bool pump) override;
    bool getVideoFrame(AVFrame** frame) override;
    int64_t nextTimestamp() override;
    void getSrcProp(SRC_ST_PROP* prop) override;
    void getOutProp(SRC_ST_PROP* prop) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    // Frames queued before a seek belong to the old position.
    void seekto(int64_t microseconds) override;

    // Takes the frame; released at once when the queue is full.
    void queueFrame(AVFrame* frame);

    bool isRightView() const { return right_; }
    void setOutputLayout(int layout) { outputLayout_ = layout; }
    void setCompanion(Split3DStream* companion) { companion_ = companion; }
    size_t queuedFrames() const { return queue_.size(); }

private:
    void dropQueue();

    const bool right_;
    int outputLayout_ = 0;
    Split3DStream* companion_ = nullptr;
    SRC_ST_PROP srcProp_{};
    bool opened_ = false;
    ff::FrameQueue queue_;
    int64_t lastTimestamp_ = 0;
};

class Split3DInput : public BaseInputProxy {
public:
    Split3DInput();
    ~Split3DInput() override;

    void onParsed() override;
    bool start() override;

    const AVVideo3D& video3D() const { return video3D_; }
    Split3DStream* leftStream() const { return left_.get(); }
    Split3DStream* rightStream() const { return right_.get(); }

private:
    int rightIndex_ = -1;
    int baseIndex_ = -1;
    AVVideo3D video3D_{};
    // The base view's settings when its stream carries none of its own.
    EditConf baseConf_;
    std::unique_ptr<Split3DStream> left_;
    std::unique_ptr<Split3DStream> right_;
    std::unique_ptr<StreamEditor> editor_;
};
