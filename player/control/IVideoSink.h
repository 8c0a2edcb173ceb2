#pragma once

// What the video render hands pictures to: the preview widget implements it, tests
// use fakes. render may be called from any thread and only copies the picture.

class TPlanarBuffer;

class IVideoSink {
public:
    virtual ~IVideoSink() = default;
    // A null buffer clears the pending picture. format is a TPixelFormatId (-1 none).
    virtual bool render(const TPlanarBuffer* buffer, int format, int width, int height,
                        int aspectNum, int aspectDen) = 0;
    virtual bool isExtensionSupportedYUYV422() const = 0;
};
