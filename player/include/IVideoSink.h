#pragma once

// What the video render hands pictures to: the preview widget implements it, tests
// use fakes. render may be called from any thread and only copies the picture.

#include <atomic>

class IVideoSink;
class TPlanarBuffer;

// Who lists sinks (the video render): told when a listed sink goes away.
class IVideoSinkList {
public:
    virtual void forgetSink(IVideoSink* sink) = 0;

protected:
    ~IVideoSinkList() = default;
};

class IVideoSink {
public:
    virtual ~IVideoSink() { leaveList(); }
    // A null buffer clears the pending picture. format is a TPixelFormatId (-1 none).
    virtual bool render(const TPlanarBuffer* buffer, int format, int width, int height,
                        int aspectNum, int aspectDen) = 0;
    virtual bool isExtensionSupportedYUYV422() const = 0;

    // Set by the list that holds the sink (null when it lets go).
    void setList(IVideoSinkList* list) { list_.store(list); }

protected:
    // Takes the sink off its list. A sink calls this first in its own destructor, so that
    // no picture reaches it while it is torn down; the base destructor does it too.
    void leaveList() {
        if (IVideoSinkList* list = list_.exchange(nullptr))
            list->forgetSink(this);
    }

private:
    std::atomic<IVideoSinkList*> list_{nullptr};
};
