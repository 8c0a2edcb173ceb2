// "3do": stereo output from an ordinary input, either from one 2D video stream that a
// stream editor turns into a stereo picture, or from two video streams holding the left
// and the right view, merged into one picture per frame pair.
#pragma once

#include "BaseInputProxy.h"
#include "EditChainStream.h"
#include "FfHandles.h"
#include "Stereo3D.h"
#include "StreamEditor.h"

#include <deque>
#include <memory>

// Pairs the next frame of the left view (the first inner stream) with the next frame of
// the right view and hands out the merged picture.
class Gen3DStream : public BaseStreamProxy {
public:
    Gen3DStream(MediaStream* left, MediaStream* right);
    ~Gen3DStream() override;

    // The six values in AVVideo3D order.
    void initStereoConverter(const AVVideo3D& video3D);

    bool open() override;
    // Closes both views; frames queued for pairing are dropped.
    void close() override;
    bool hasOutput(bool pump) override;
    bool getVideoFrame(AVFrame** frame) override;
    void fillStreamInfo(avMediaInputStream* info) override;
    // Frames queued before a seek or a drop must not pair with later ones.
    void seekto(int64_t microseconds) override;
    void flushOutput(bool decode) override;

    MediaStream* rightStream() const { return right_; }
    size_t queuedLeft() const { return leftQueue_.size(); }
    size_t queuedRight() const { return rightQueue_.size(); }

private:
    void dropQueues();

    MediaStream* right_;
    ff::FrameQueue leftQueue_;
    ff::FrameQueue rightQueue_;
    AVVideo3D video3D_{};
    std::unique_ptr<Stereo3DConverter> converter_;
};

class Gen3DInput : public BaseInputProxy {
public:
    Gen3DInput();
    ~Gen3DInput() override;

    void onParsed() override;
    bool start() override;

    int leftIndex() const { return leftIndex_; }
    int rightIndex() const { return rightIndex_; }
    const AVVideo3D& video3D() const { return video3D_; }

private:
    int rightIndex_ = -1;
    int leftIndex_ = -1;
    AVVideo3D video3D_{};
    std::unique_ptr<EditChainStream> chain_;
    std::unique_ptr<Gen3DStream> pair_;
    // Last, so that it goes first: nothing it refers to is gone before it.
    std::unique_ptr<StreamEditor> editor_;
};
