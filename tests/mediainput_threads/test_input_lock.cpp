// Two host threads on one input: one reads through the exported functions while the other
// seeks it, round after round.
#include "TestMedia.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// Keeps a reader thread pulling and releasing packets while the main thread seeks the same input,
// so both work on one file without any lock of the test's own around the calls. The mutex and
// condition variable guard only the packet count, which tells the main thread that reading went on
// after a seek. Any failed read or release counts as a failure.
TEST(InputLock, ReadingOnOneThreadWhileAnotherSeeksIsSafe) {
    const std::string path = mp::test::mediaPath("h264_aac.mp4");
    avMediainputfile* file = avMedia_ParseInputFile(path.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->streamCount, 2);
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i], 1);
    ASSERT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_PLAYBACK), 0);

    std::mutex mutex;
    std::condition_variable frameRead;
    long frames = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::thread reader([&] {
        while (!stop) {
            avMediaInputPacket pkt{};
            const int ret = avMedia_GetInputPkt(file, &pkt);
            // Neither answer ends the reader: a later seek can bring packets again.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
                std::this_thread::yield();
                continue;
            }
            if (ret < 0) {
                ++failures;
                break;
            }
            if (avMedia_ReleaseInputPkt(file, &pkt) != 0)
                ++failures;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++frames;
            }
            frameRead.notify_all();
        }
    });

    const int64_t targets[] = {2000000, 0, 1500000, 500000, 2500000};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(avMedia_SeekInputFile(file, targets[round % 5], -1), 0);
        // Each round waits until the reader got something after the seek.
        std::unique_lock<std::mutex> lock(mutex);
        const long seen = frames;
        // Packets counted before the lock was taken do not help. At least three more must follow,
        // so one already in hand during the seek is not enough.
        EXPECT_TRUE(
            frameRead.wait_for(lock, std::chrono::seconds(20), [&] { return frames > seen + 2; }));
    }
    stop = true;
    // The reader uses file until it ends, so the join has to come before the close.
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    avMedia_CloseInputFile(file);
}

} // namespace
