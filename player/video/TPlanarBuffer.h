#pragma once

// A picture as a list of planes, each one block with its first byte aligned on request.
// Planes are resized in place, so a buffer kept per picture slot allocates nothing while
// the picture geometry stays the same.

#include <cstdint>
#include <vector>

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

private:
    void freeAll();

    std::vector<Plane> planes_;
};
