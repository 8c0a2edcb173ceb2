#pragma once

// What the video render hands pictures to: the preview widget implements it, tests
// use fakes. render may be called from any thread and only copies the picture;
// renderShared keeps a reference to it instead.

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

class IVideoSink;
class TPlanarBuffer;

// Who lists sinks (the video render): told when a listed sink goes away.
class IVideoSinkList {
public:
    virtual void forgetSink(IVideoSink* sink) = 0;

protected:
    ~IVideoSinkList() = default;
};

// A list's end of the links to its sinks. The list cuts it before it goes, under the
// link's own lock, so a sink that goes at the same time never reaches a list that is gone.
class VideoSinkLink {
public:
    explicit VideoSinkLink(IVideoSinkList* list) : list_(list) {}
    void cut() {
        std::lock_guard<std::mutex> lock(lock_);
        list_ = nullptr;
    }
    void forget(IVideoSink* sink) {
        std::lock_guard<std::mutex> lock(lock_);
        if (list_)
            list_->forgetSink(sink);
    }

private:
    std::mutex lock_;
    IVideoSinkList* list_;
};

class IVideoSink {
public:
    virtual ~IVideoSink() { leaveList(); }
    // A null buffer clears the pending picture. format is a TPixelFormatId (-1 none).
    virtual bool render(const TPlanarBuffer* buffer, int format, int width, int height,
                        int aspectNum, int aspectDen) = 0;
    virtual bool isExtensionSupportedYUYV422() const = 0;
    // Whether the sink draws three 8-bit planes of Y, U and V (4:2:0, 4:2:2 or 4:4:4) in
    // colour; then pictures in those forms come as they are decoded. Any thread.
    virtual bool acceptsPlanarYuv() const { return false; }
    // A picture the sink may keep as it is instead of copying it: nobody writes to the
    // buffer while a reference to it is held. Its planes are planeWidth x planeHeight and
    // stand for a picture of width x height (the planes may be smaller when the sink shows
    // it smaller). A sink that cannot scale takes it as a copy at the planes' size.
    virtual bool renderShared(const std::shared_ptr<const TPlanarBuffer>& buffer, int format,
                              int planeWidth, int planeHeight, int width, int height, int aspectNum,
                              int aspectDen) {
        (void)width;
        (void)height;
        return render(buffer.get(), format, planeWidth, planeHeight, aspectNum, aspectDen);
    }
    // The size in device pixels the sink shows pictures in; false when it does not know,
    // and then pictures come at their own size. Any thread.
    virtual bool viewSize(int* width, int* height) const {
        (void)width;
        (void)height;
        return false;
    }

    // Called by a list that now holds the sink, and by one that lets it go. A sink may
    // be on the lists of several previews at once.
    void joinList(const std::shared_ptr<VideoSinkLink>& link) {
        std::lock_guard<std::mutex> lock(linksLock_);
        links_.push_back(link);
    }
    void dropList(const VideoSinkLink* link) {
        std::lock_guard<std::mutex> lock(linksLock_);
        links_.erase(std::remove_if(
                         links_.begin(), links_.end(),
                         [&](const std::shared_ptr<VideoSinkLink>& l) { return l.get() == link; }),
                     links_.end());
    }

protected:
    // Takes the sink off every list that holds it. A sink calls this first in its own
    // destructor, so that no picture reaches it while it is torn down; the base
    // destructor does it too.
    void leaveList() {
        std::vector<std::shared_ptr<VideoSinkLink>> links;
        {
            std::lock_guard<std::mutex> lock(linksLock_);
            links.swap(links_);
        }
        for (const std::shared_ptr<VideoSinkLink>& link : links)
            link->forget(this);
    }

private:
    std::mutex linksLock_;
    std::vector<std::shared_ptr<VideoSinkLink>> links_;
};
