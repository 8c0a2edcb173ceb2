#pragma once

// A picture as a list of planes, each one block with its first byte aligned on request.
// Planes are resized in place, so a buffer kept per picture slot allocates nothing while
// the picture geometry stays the same.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// How the planes of a YUV picture turn into RGB, as its decoder labelled it: matrix is
// an AVColorSpace value (unspecified reads as BT.601, as the scaler reads it).
struct TYuvColour {
    int matrix = 2;
    bool fullRange = false;
};

class TPlanarBuffer {
public:
    struct Plane {
        uint8_t* memory = nullptr; // the allocated block, or null
        int alignmentOffset = 0;   // bytes from the block's start to the plane's first byte
        int lineBytes = 0;
        int rows = 0;
        int alignment = 0; // requested alignment of the first byte (0 none)
    };

    // Throws std::length_error for a negative or too large count.
    explicit TPlanarBuffer(int planeCount);
    TPlanarBuffer(const TPlanarBuffer& other);
    TPlanarBuffer& operator=(const TPlanarBuffer& other);
    ~TPlanarBuffer();

    int planeCount() const;
    // Null out of range or for an empty plane.
    uint8_t* planeData(int i);
    const uint8_t* planeData(int i) const;
    // 0 out of range.
    int lineBytes(int i) const;
    int rows(int i) const;
    // Resizes plane i to lineBytes x rows usable bytes (the old bytes stay as far as they
    // fit); a size of 0 frees it. Ignored out of range. Throws std::bad_alloc when the
    // block cannot grow and std::length_error for a negative or overflowing size.
    void setPlane(int i, int lineBytes, int rows, int alignment);

    const TYuvColour& colour() const { return colour_; }
    void setColour(const TYuvColour& colour) { colour_ = colour; }

private:
    void freeAll();

    std::vector<Plane> planes_;
    TYuvColour colour_;
};

// Buffers handed out by reference and taken back when the last holder lets go, so that a
// picture passes to the widgets without a copy and a steady stream allocates nothing. The
// pool lives as long as any buffer it handed out.
class TPlanarBufferPool : public std::enable_shared_from_this<TPlanarBufferPool> {
public:
    static std::shared_ptr<TPlanarBufferPool> create(int keep);

    // A buffer nobody else holds, with planeCount planes of lineBytes[i] x rows[i]
    // (alignment 32); its old bytes are left as they are. Throws like setPlane.
    std::shared_ptr<TPlanarBuffer> take(int planeCount, const int* lineBytes, const int* rows);
    // Buffers waiting to be taken again.
    int idle() const;

private:
    explicit TPlanarBufferPool(int keep) : keep_(keep) {}
    void giveBack(TPlanarBuffer* buffer);

    const int keep_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<TPlanarBuffer>> idle_;
};
