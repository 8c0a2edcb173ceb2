// A source that fails while it is read ends with its error, not with the end of file.
#include "TestMedia.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// Reads every usable stream to the end, as an information host does; the last result.
int readToTheEnd(avMediainputfile* file, int* frames) {
    for (int i = 0; i < file->streamCount; ++i)
        avMedia_SetDiscardFlag(file->streams[i], avMedia_IsUsableInputStream(file->streams[i]));
    if (avMedia_StartInputFileEx(file, AV_APP_TYPE_INFO) < 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        avMediaInputPacket pkt{};
        const int ret = avMedia_GetInputPkt(file, &pkt);
        if (ret == AVERROR(EAGAIN)) {
            if (std::chrono::steady_clock::now() > deadline)
                return ret;
            std::this_thread::yield();
            continue;
        }
        if (ret < 0)
            return ret;
        *frames += pkt.kind == AVMI_PACKET_FRAME;
        avMedia_ReleaseInputPkt(file, &pkt);
    }
}

// An mp4 whose index comes last cannot be read from a pipe: the demuxer needs to go back.
TEST(ReadErrors, AFileThatFailsThroughAPipeEndsWithItsErrorNotTheEnd) {
    std::ifstream src(mp::test::mediaPath("h264_aac.mp4"), std::ios::binary);
    const std::vector<char> data((std::istreambuf_iterator<char>(src)),
                                 std::istreambuf_iterator<char>());
    ASSERT_FALSE(data.empty());
    char folder[] = "/tmp/mp-fifo.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/clip.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader may close its end early; the writer then gets EPIPE instead of a signal.
    auto* oldPipe = std::signal(SIGPIPE, SIG_IGN);
    // The writer waits for a reader without blocking in open(2), so that it also ends when
    // the engine never opens the pipe.
    std::atomic<bool> giveUp{false};
    std::thread writer([&] {
        int fd = -1;
        while (fd < 0 && !giveUp) {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (fd < 0)
            return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fd);
    });

    avMediainputfile* file = avMedia_ParseInputFile(fifo.c_str(), nullptr);
    int frames = 0;
    int result = 0;
    if (file) {
        result = readToTheEnd(file, &frames);
        avMedia_CloseInputFile(file);
    }
    giveUp = true;
    writer.join();
    std::signal(SIGPIPE, oldPipe);
    ::unlink(fifo.c_str());
    ::rmdir(folder);

    ASSERT_NE(file, nullptr);
    EXPECT_EQ(frames, 0);
    EXPECT_LT(result, 0);
    EXPECT_NE(result, AVERROR(EAGAIN));
    EXPECT_NE(result, AVERROR_EOF);
}

} // namespace
