// How far an input's reading thread may read ahead: by packets always, and by the time the
// queued packets reach only for a preview of a local file.
#include "ReadAhead.h"

#include <gtest/gtest.h>

namespace {

struct ReachRow {
    const char* name;
    bool preview;
    bool localFile;
    size_t queued;
    int64_t reachMicros;
    bool room;
};

class ReadAheadRule : public ::testing::TestWithParam<ReachRow> {};

TEST_P(ReadAheadRule, TakesAnotherPacketOnlyWhileBelowItsLimits) {
    const ReachRow& row = GetParam();
    const ReadAhead r = ReadAhead::forInput(row.preview, row.localFile, 80);
    EXPECT_EQ(r.hasRoom(row.queued, row.reachMicros), row.room);
}

constexpr int64_t kHalf = ReadAhead::kPreviewReachMicros;
constexpr size_t kFew = ReadAhead::kMinPackets;

const ReachRow kReachRows[] = {
    {"APreviewBelowItsReachTakesMore", true, true, 20, kHalf - 1, true},
    {"APreviewAtItsReachStops", true, true, 20, kHalf, false},
    {"APreviewFarPastItsReachStops", true, true, 20, 30 * kHalf, false},
    // A jump in the timestamps must not stop a queue that holds next to nothing.
    {"AFewPacketsAreReadWhateverTheirReach", true, true, kFew - 1, 30 * kHalf, true},
    {"UnknownTimesLeaveOnlyTheCount", true, true, 40, 0, true},
    {"APreviewStopsAtTheCountWithinItsReach", true, true, 80, 0, false},
    {"ANetworkPreviewKeepsTheWholeQueue", true, false, 79, 30 * kHalf, true},
    {"InformationKeepsTheWholeQueue", false, true, 79, 30 * kHalf, true},
    {"InformationStopsAtTheCount", false, true, 80, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReadAheadRule, ::testing::ValuesIn(kReachRows),
                         [](const ::testing::TestParamInfo<ReachRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
