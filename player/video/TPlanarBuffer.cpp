/*
 * Owns the raw memory behind pictures made of planes and recycles whole buffers between pictures.
 * setPlane is where plane memory is obtained; copying goes through it, and freeAll gives the
 * blocks back. The pool's take reuses an idle buffer or makes one, reshapes the planes that
 * differ, and hands it out with a deleter that calls giveBack. The idle list is shared between
 * threads under the pool's mutex, while a taken buffer has no lock of its own.
 */
#include "TPlanarBuffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

// Bytes of a plane with its alignment slack; refuses what size_t (or int offsets) cannot
// hold.
size_t blockSize(int lineBytes, int rows, int alignment) {
    if (lineBytes < 0 || rows < 0)
        throw std::length_error("negative plane size");
    const size_t bytes = static_cast<size_t>(lineBytes);
    const size_t count = static_cast<size_t>(rows);
    if (count != 0 && bytes > std::numeric_limits<size_t>::max() / count)
        throw std::length_error("plane size overflows");
    const size_t usable = bytes * count;
    // An aligned start can lie up to alignment - 1 bytes into the block. 1920 bytes x 1080 rows at
    // alignment 32 needs 2073600 + 31 = 2073631 bytes.
    const size_t slack = alignment > 0 ? static_cast<size_t>(alignment) - 1 : 0;
    if (usable > std::numeric_limits<size_t>::max() - slack)
        throw std::length_error("plane size overflows");
    return usable + slack;
}

} // namespace

TPlanarBuffer::TPlanarBuffer(int planeCount) {
    if (planeCount < 0)
        throw std::length_error("negative plane count");
    planes_.resize(static_cast<size_t>(planeCount));
}

TPlanarBuffer::TPlanarBuffer(const TPlanarBuffer& other) : TPlanarBuffer(other.planeCount()) {
    colour_ = other.colour_;
    try {
        for (int i = 0; i < other.planeCount(); ++i) {
            const Plane& src = other.planes_[i];
            setPlane(i, src.lineBytes, src.rows, src.alignment);
            if (src.memory && planes_[i].memory)
                std::memcpy(planeData(i), other.planeData(i),
                            static_cast<size_t>(src.lineBytes) * static_cast<size_t>(src.rows));
        }
    } catch (...) {
        // The delegated constructor has already finished, so the destructor runs too when this
        // rethrows. That is harmless because freeAll resets each plane to null, and freeing null
        // does nothing.
        freeAll();
        throw;
    }
}

TPlanarBuffer& TPlanarBuffer::operator=(const TPlanarBuffer& other) {
    if (this != &other) {
        // The copy is made first, so an exception leaves this buffer unchanged. After the swap the
        // local copy holds the old blocks and frees them on leaving.
        TPlanarBuffer copy(other);
        std::swap(planes_, copy.planes_);
        colour_ = other.colour_;
    }
    return *this;
}

TPlanarBuffer::~TPlanarBuffer() {
    freeAll();
}

void TPlanarBuffer::freeAll() {
    for (Plane& p : planes_) {
        std::free(p.memory);
        p = Plane();
    }
}

int TPlanarBuffer::planeCount() const {
    return static_cast<int>(planes_.size());
}

uint8_t* TPlanarBuffer::planeData(int i) {
    if (i < 0 || i >= planeCount() || !planes_[i].memory)
        return nullptr;
    return planes_[i].memory + planes_[i].alignmentOffset;
}

const uint8_t* TPlanarBuffer::planeData(int i) const {
    return const_cast<TPlanarBuffer*>(this)->planeData(i);
}

int TPlanarBuffer::lineBytes(int i) const {
    return i < 0 || i >= planeCount() ? 0 : planes_[i].lineBytes;
}

int TPlanarBuffer::rows(int i) const {
    return i < 0 || i >= planeCount() ? 0 : planes_[i].rows;
}

void TPlanarBuffer::setPlane(int i, int lineBytes, int rows, int alignment) {
    if (i < 0 || i >= planeCount())
        return;
    Plane& p = planes_[i];
    if (alignment < 0)
        alignment = 0;
    // Computed before any field changes, so a refused size leaves the plane as it was.
    const size_t size = blockSize(lineBytes, rows, alignment);
    if (lineBytes == 0 || rows == 0) {
        std::free(p.memory);
        p.memory = nullptr;
        p.alignmentOffset = 0;
    } else {
        // When realloc fails the old block stays valid and p.memory still points to it, so the
        // throw neither leaks nor loses the plane.
        void* grown = std::realloc(p.memory, size);
        if (!grown)
            throw std::bad_alloc();
        p.memory = static_cast<uint8_t*>(grown);
        // The modulo equals the mask form for powers of two and stays inside the slack
        // for any other alignment.
        const auto address = reinterpret_cast<uintptr_t>(p.memory);
        const uintptr_t rest = alignment > 0 ? address % static_cast<uintptr_t>(alignment) : 0;
        // The block may have moved, so the offset is worked out anew. An address that leaves 16
        // modulo 32 gets offset 16; one already on the boundary gets 0.
        p.alignmentOffset = rest == 0 ? 0 : static_cast<int>(alignment - rest);
    }
    p.lineBytes = lineBytes;
    p.rows = rows;
    p.alignment = alignment;
}

std::shared_ptr<TPlanarBufferPool> TPlanarBufferPool::create(int keep) {
    return std::shared_ptr<TPlanarBufferPool>(new TPlanarBufferPool(keep));
}

std::shared_ptr<TPlanarBuffer> TPlanarBufferPool::take(int planeCount, const int* lineBytes,
                                                       const int* rows) {
    std::unique_ptr<TPlanarBuffer> buffer;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!idle_.empty()) {
            buffer = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    // An idle buffer with another plane count is dropped here and replaced. This and the resizing
    // below run outside the lock, so other threads do not wait for an allocation.
    if (!buffer || buffer->planeCount() != planeCount)
        buffer = std::make_unique<TPlanarBuffer>(planeCount);
    for (int i = 0; i < planeCount; ++i)
        if (buffer->lineBytes(i) != lineBytes[i] || buffer->rows(i) != rows[i])
            buffer->setPlane(i, lineBytes[i], rows[i], 32);
    // The deleter's copy of this reference keeps the pool alive until the buffer is back. It needs
    // a pool already owned by a shared_ptr, which create ensures.
    std::shared_ptr<TPlanarBufferPool> self = shared_from_this();
    // Should the reference itself fail, its deleter takes the buffer back.
    return std::shared_ptr<TPlanarBuffer>(buffer.release(),
                                          [self](TPlanarBuffer* b) { self->giveBack(b); });
}

int TPlanarBufferPool::idle() const {
    std::lock_guard<std::mutex> lock(lock_);
    return static_cast<int>(idle_.size());
}

void TPlanarBufferPool::giveBack(TPlanarBuffer* buffer) {
    // Declared before the lock, so it is destroyed after the unlock and a surplus buffer is freed
    // outside the mutex. With keep_ at 0 no buffer is retained.
    std::unique_ptr<TPlanarBuffer> owned(buffer);
    std::lock_guard<std::mutex> lock(lock_);
    // A few are kept for the next pictures; the rest go, so a burst does not stay.
    if (static_cast<int>(idle_.size()) < keep_) {
        try {
            idle_.push_back(std::move(owned));
        } catch (...) {
            // No room to keep it: it is freed instead.
        }
    }
}
