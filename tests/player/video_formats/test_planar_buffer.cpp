/*
 * Exercises TPlanarBuffer through its public calls: a plane gets a line size, a row count and an
 * alignment, is written from end to end and then read back. The fill helper trusts the geometry
 * the buffer reports, so it must only be given planes that hold memory. An alignment of 0 is used
 * where a test makes no demand on the start address.
 */
#include "video/TPlanarBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

bool alignedTo(const void* p, uintptr_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// Fills every usable byte, so that a plane shorter than it claims shows under ASan.
void fill(TPlanarBuffer& b, int plane, uint8_t seed) {
    uint8_t* data = b.planeData(plane);
    const size_t n = static_cast<size_t>(b.lineBytes(plane)) * b.rows(plane);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<uint8_t>(seed + i * 7);
}

TEST(PlanarBuffer, AnAlignedPlaneStartsOnItsAlignmentAndHoldsAllItsBytes) {
    for (int alignment : {16, 32, 64, 4096}) {
        TPlanarBuffer b(1);
        b.setPlane(0, 640, 480, alignment);
        // Asserted rather than expected, because fill would write through a null pointer next.
        ASSERT_NE(b.planeData(0), nullptr);
        EXPECT_TRUE(alignedTo(b.planeData(0), alignment)) << alignment;
        EXPECT_EQ(b.lineBytes(0), 640);
        EXPECT_EQ(b.rows(0), 480);
        fill(b, 0, 1);
        // The last index is 307199, and 1 + 307199 * 7 = 2150394, which the cast reduces to 250.
        EXPECT_EQ(b.planeData(0)[640 * 480 - 1], static_cast<uint8_t>(1 + (640 * 480 - 1) * 7));
    }
}

TEST(PlanarBuffer, AnAlignmentThatIsNoPowerOfTwoStillFitsTheBlock) {
    TPlanarBuffer b(1);
    // 99 bytes at alignment 24: rounding an address up with a mask of alignment - 1 works only for
    // powers of two, so the remainder is checked here.
    b.setPlane(0, 33, 3, 24);
    EXPECT_TRUE(alignedTo(b.planeData(0), 24));
    fill(b, 0, 3);
}

TEST(PlanarBuffer, ZeroRowsOrZeroLineBytesFreeThePlane) {
    TPlanarBuffer b(2);
    b.setPlane(0, 640, 480, 32);
    b.setPlane(1, 64, 4, 0);
    // Plane 0 loses its rows and plane 1 its line bytes, so either zero alone must empty a plane.
    b.setPlane(0, 640, 0, 32);
    b.setPlane(1, 0, 4, 0);
    EXPECT_EQ(b.planeData(0), nullptr);
    EXPECT_EQ(b.planeData(1), nullptr);
    EXPECT_EQ(b.rows(0), 0);
    EXPECT_EQ(b.lineBytes(1), 0);
}

TEST(PlanarBuffer, IndicesOutOfRangeGiveNothingAndChangeNothing) {
    TPlanarBuffer b(3);
    EXPECT_EQ(b.planeCount(), 3);
    b.setPlane(3, 16, 16, 0);
    b.setPlane(-1, 16, 16, 0);
    for (int i : {-1, 3, 100}) {
        EXPECT_EQ(b.planeData(i), nullptr);
        EXPECT_EQ(b.lineBytes(i), 0);
        EXPECT_EQ(b.rows(i), 0);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.planeData(i), nullptr) << "a new plane is empty";
    EXPECT_EQ(TPlanarBuffer(0).planeCount(), 0);
}

TEST(PlanarBuffer, ARegrownUnalignedPlaneKeepsItsOldBytes) {
    TPlanarBuffer b(1);
    b.setPlane(0, 16, 2, 0);
    fill(b, 0, 9);
    // Grows from 32 to 1024 bytes. The line size stays 16, so the old bytes keep their offsets.
    b.setPlane(0, 16, 64, 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(b.planeData(0)[i], static_cast<uint8_t>(9 + i * 7)) << i;
    fill(b, 0, 0);
}

TEST(PlanarBuffer, ACopyOwnsAlignedPlanesWithTheSameGeometryAndBytes) {
    TPlanarBuffer a(3);
    a.setPlane(0, 64, 16, 32);
    a.setPlane(1, 32, 8, 32);
    a.setPlane(2, 0, 0, 0);
    fill(a, 0, 5);
    fill(a, 1, 6);

    TPlanarBuffer copy(a);
    TPlanarBuffer assigned(1);
    // The target starts with another plane count and a plane of its own, so assignment has to
    // replace both.
    assigned.setPlane(0, 8, 8, 0);
    assigned = a;
    for (TPlanarBuffer* b : {&copy, &assigned}) {
        ASSERT_EQ(b->planeCount(), 3);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(b->lineBytes(i), a.lineBytes(i));
            EXPECT_EQ(b->rows(i), a.rows(i));
            EXPECT_NE(b->planeData(i), a.planeData(i));
            EXPECT_TRUE(alignedTo(b->planeData(i), 32));
            EXPECT_EQ(std::memcmp(b->planeData(i), a.planeData(i),
                                  static_cast<size_t>(a.lineBytes(i)) * a.rows(i)),
                      0);
        }
        EXPECT_EQ(b->planeData(2), nullptr);
    }
    // Flipping all bits guarantees a different value, so a copy sharing this memory would compare
    // equal.
    a.planeData(0)[0] ^= 0xff;
    EXPECT_NE(copy.planeData(0)[0], a.planeData(0)[0]);
}

TEST(PlanarBuffer, NegativeSizesAndCountsAreRefused) {
    EXPECT_THROW(TPlanarBuffer(-1), std::length_error);
    TPlanarBuffer b(1);
    EXPECT_THROW(b.setPlane(0, -4, 4, 0), std::length_error);
    EXPECT_THROW(b.setPlane(0, 4, -4, 0), std::length_error);
    EXPECT_EQ(b.planeData(0), nullptr);
}

} // namespace
