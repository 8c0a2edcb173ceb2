// The player driven as a careless host and a hostile environment would: sources that
// never answer or stall, previews closing each other, a widget shared by two previews,
// listeners swapped while called, signals, huge sizes. Each case runs in a child process
// of its own (this executable again, told the row by the environment) under a time limit,
// so that a hang or a crash fails its row and nothing else.
#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "MpVideoWidget.h"
#include "TestMedia.h"

#include "EditConf.h"
#include "MediaInputRecords.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kRowVariable = "MP_ROBUST_ROW";
constexpr const char* kMediaVariable = "MP_ROBUST_MEDIA";

// ---- what a row may use ------------------------------------------------------------

std::string media(const std::string& name) {
    const char* dir = std::getenv(kMediaVariable);
    return std::string(dir ? dir : ".") + "/" + name;
}

// Runs body on a thread of its own and waits for it to return, at most ms. A body that
// does not return ends the child with a message: a hung thread cannot be joined.
bool returnsWithin(int ms, const char* what, std::function<void()> body) {
    struct Done {
        std::mutex lock;
        std::condition_variable changed;
        bool value = false;
    };
    auto done = std::make_shared<Done>();
    std::thread([done, body = std::move(body)] {
        body();
        std::lock_guard<std::mutex> lock(done->lock);
        done->value = true;
        done->changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(done->lock);
    if (done->changed.wait_for(lock, milliseconds(ms), [&] { return done->value; }))
        return true;
    std::fprintf(stderr, "%s did not return within %d ms\n", what, ms);
    std::fflush(stderr);
    _exit(3);
}

// Looks at a state that only polling shows (a controller's progress) until it holds or
// ms have passed.
bool holdsWithin(int ms, const std::function<bool()>& condition) {
    const auto deadline = Clock::now() + milliseconds(ms);
    while (!condition()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// Waits for a condition that other threads make true, at most ms.
class Flag {
public:
    void set() {
        std::lock_guard<std::mutex> lock(lock_);
        value_ = true;
        changed_.notify_all();
    }
    bool waitFor(int ms) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, milliseconds(ms), [&] { return value_; });
    }
    bool isSet() {
        std::lock_guard<std::mutex> lock(lock_);
        return value_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool value_ = false;
};

// Counts the pictures and states a preview reports; one optional hook per callback.
class CountingListener : public IPlayEventListener {
public:
    void onStateChanged(int state) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            last_ = state;
        }
        changed_.notify_all();
        if (onState)
            onState(state);
    }
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            ++snapshots_;
        }
        changed_.notify_all();
    }
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            ++frames_;
        }
        changed_.notify_all();
        if (onFrame)
            onFrame();
    }
    void onSeekDone(void*) override {}

    bool waitForFrames(int count, int ms) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, milliseconds(ms), [&] { return frames_ >= count; });
    }
    bool waitForState(int state, int ms) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, milliseconds(ms), [&] { return last_ == state; });
    }
    int frames() {
        std::lock_guard<std::mutex> lock(lock_);
        return frames_;
    }
    bool waitForSnapshot(int ms) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, milliseconds(ms), [&] { return snapshots_ > 0; });
    }

    std::function<void(int)> onState;
    std::function<void()> onFrame;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int frames_ = 0;
    int snapshots_ = 0;
    int last_ = -1;
};

AVPreviewContext previewContext(bool video, bool audio) {
    AVPreviewContext c{};
    c.flags = (video ? kPreviewPlayVideo : 0) | (audio ? kPreviewPlayAudio : 0);
    c.videoIndex = kPreviewFirstStream;
    c.audioIndex = kPreviewFirstStream;
    c.renderViewWidth = 64;
    c.renderViewHeight = 48;
    return c;
}

QString inputOf(const std::string& source) {
    return QString::fromStdString("player -i " + source);
}

// A preview of a source, playing, its listener counting; closed at the end of the row.
struct Preview {
    MpPlayer player{nullptr};
    CountingListener listener;
    IPlayController* controller = nullptr;

    bool open(const std::string& source, AVPreviewContext context) {
        controller = player.playFnInput(inputOf(source), &context);
        if (!controller)
            return false;
        controller->setEventListener(&listener, true);
        controller->start(false, true);
        return true;
    }
    bool close(int ms = 3000) {
        bool closed = false;
        returnsWithin(ms, "closePlayer", [&] { closed = player.closePlayer(&controller); });
        return closed;
    }
    ~Preview() {
        if (controller)
            player.closePlayer(&controller);
    }
};

bool infoOf(const QString& input) {
    avMediainputfile* info = nullptr;
    AVFileThumbnail* thumb = nullptr;
    const bool ok = MpPlayer::getFileInfoAndThumbnail(input, &info, &thumb);
    MpPlayer::freeFileInfo(&info);
    MpPlayer::freeThumbnail(&thumb);
    return ok;
}

bool infoExOf(const std::string& source) {
    avMediainputfile* info = nullptr;
    AVFileThumbnail* thumb = nullptr;
    const bool ok = MpPlayer::getFileInfoAndThumbnailEx(
        QStringList{"player", "-i", QString::fromStdString(source)}, &info, &thumb);
    MpPlayer::freeFileInfo(&info);
    MpPlayer::freeThumbnail(&thumb);
    return ok;
}

// ---- local sources that do not answer ------------------------------------------------

int loopbackSocket(int type, uint16_t* port) {
    const int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -1;
    *port = ntohs(a.sin_port);
    return fd;
}

// Accepts connections (the kernel does, from the backlog) and never answers.
struct SilentServer {
    int fd = -1;
    uint16_t port = 0;
    SilentServer() {
        fd = loopbackSocket(SOCK_STREAM, &port);
        if (fd >= 0)
            listen(fd, 16);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/clip.mp4"; }
};

// Answers the first request with the length of the whole file and its first half, then
// sends nothing more; later requests get nothing at all.
struct StallingServer {
    int fd = -1;
    uint16_t port = 0;
    std::string body;
    std::vector<int> clients;
    explicit StallingServer(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fd = loopbackSocket(SOCK_STREAM, &port);
        if (fd < 0 || listen(fd, 16) != 0)
            return;
        std::thread([this] { serve(); }).detach();
    }
    void serve() {
        for (bool first = true;; first = false) {
            const int c = accept(fd, nullptr, nullptr);
            if (c < 0)
                return;
            clients.push_back(c);
            if (!first)
                continue;
            std::string request;
            char buf[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
            }
            const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\n"
                                     "Content-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n";
            const std::string out = head + body.substr(0, body.size() / 2);
            for (size_t sent = 0; sent < out.size();) {
                const ssize_t n = write(c, out.data() + sent, out.size() - sent);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
        }
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/clip.ts"; }
};

std::string fifoPath() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path =
        std::string(tmp ? tmp : "/tmp") + "/robust-" + std::to_string(getpid()) + ".fifo";
    unlink(path.c_str());
    return mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

// ---- the rows ------------------------------------------------------------------------

// Outcome of a row's child: an exit code of 0, or death by that signal.
struct Row {
    const char* name;
    int limitMs;            // the whole child, start-up included
    void (*body)();         // gtest assertions inside
    int expectedSignal = 0; // the child must die by this signal
    // Qt's library is in the stack of every QThread, so the suites' suppression of races
    // inside Qt also hides every race between a preview's threads and the host's: such a
    // row runs without it.
    bool racesWithPreviewThreads = false;
};

void silentServerGivesUp() {
    SilentServer server;
    ASSERT_GE(server.fd, 0);
    bool ok = true;
    returnsWithin(15000, "getFileInfoAndThumbnailEx of a silent server",
                  [&] { ok = infoExOf(server.url()); });
    EXPECT_FALSE(ok);
}

void hostTimeLimitIsTheRwTimeoutOption() {
    SilentServer server;
    ASSERT_GE(server.fd, 0);
    bool ok = true;
    returnsWithin(4000, "a parse with -rw_timeout 500000", [&] {
        ok = infoOf(QString::fromStdString("player -rw_timeout 500000 -i " + server.url()));
    });
    EXPECT_FALSE(ok);
}

void silentUdpPortGivesUp() {
    uint16_t port = 0;
    const int probe = loopbackSocket(SOCK_DGRAM, &port);
    ASSERT_GE(probe, 0);
    close(probe); // the input binds the port itself; nobody sends to it
    bool ok = true;
    returnsWithin(15000, "getFileInfoAndThumbnail of a silent UDP port",
                  [&] { ok = infoOf(inputOf("udp://127.0.0.1:" + std::to_string(port))); });
    EXPECT_FALSE(ok);
}

void fifoWithoutWriterIsRefused() {
    const std::string fifo = fifoPath();
    ASSERT_FALSE(fifo.empty());
    bool ok = true;
    returnsWithin(3000, "getFileInfoAndThumbnail of a FIFO", [&] { ok = infoOf(inputOf(fifo)); });
    EXPECT_FALSE(ok);
    unlink(fifo.c_str());
}

void otherPreviewsGoOnWhileAnOpenWaits() {
    SilentServer server;
    ASSERT_GE(server.fd, 0);
    Preview other;
    ASSERT_TRUE(other.open(mp::test::mediaPath("h264_aac.mp4"), previewContext(true, true)));
    const std::string url = server.url();
    std::thread([url] { infoExOf(url); }).detach();
    // The slow open is under way once its connection waits to be accepted.
    pollfd pending{server.fd, POLLIN, 0};
    ASSERT_EQ(poll(&pending, 1, 5000), 1);
    bool parsed = false;
    returnsWithin(3000, "a parse of a local file while an open waits",
                  [&] { parsed = infoOf(inputOf(mp::test::mediaPath("h264_aac.mp4"))); });
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(other.close());
}

void closeAfterSeekOnStalledStream() {
    StallingServer server(media("stream.ts"));
    ASSERT_GE(server.fd, 0);
    Preview p;
    ASSERT_TRUE(p.open(server.url(), previewContext(true, false)));
    ASSERT_TRUE(p.listener.waitForFrames(20, 10000));
    // Wait until the pictures stop coming: the stream has stalled.
    for (int last = -1; last != p.listener.frames();) {
        last = p.listener.frames();
        p.listener.waitForFrames(last + 1, 1000);
    }
    p.controller->seek(0.5, nullptr, 0);
    // The dispatcher has taken the seek up once the progress reads its target.
    ASSERT_TRUE(holdsWithin(3000, [&] { return p.controller->getProgress() == 0.5; }));
    EXPECT_TRUE(p.close(2000));
}

void watermarkFifoBlocksNothing() {
    const std::string fifo = fifoPath();
    ASSERT_FALSE(fifo.empty());
    Preview p;
    ASSERT_TRUE(p.open(mp::test::mediaPath("h264_aac.mp4"), previewContext(true, true)));
    ASSERT_TRUE(p.listener.waitForFrames(2, 10000));
    AVWaterMark mark{};
    std::snprintf(mark.path, sizeof mark.path, "%s", fifo.c_str());
    mark.width = 16;
    mark.height = 16;
    p.controller->setWaterMark(&mark);
    // The editors take a change up within 10 ms; pictures go on meanwhile.
    p.listener.waitForFrames(p.listener.frames() + 10, 3000);
    bool parsed = false;
    returnsWithin(3000, "a parse while the watermark is a FIFO",
                  [&] { parsed = infoOf(inputOf(mp::test::mediaPath("h264_aac.mp4"))); });
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(p.close());
    unlink(fifo.c_str());
}

void lowRateSoundCloses(const char* file) {
    Preview p;
    ASSERT_TRUE(p.open(media(file), previewContext(false, true)));
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_PLAYING, 3000));
    EXPECT_TRUE(p.close(2000));
}
void sound10HzCloses() {
    lowRateSoundCloses("tone10.wav");
}
void sound100HzCloses() {
    lowRateSoundCloses("tone100.wav");
}

void previewsClosingEachOtherFromCallbacks() {
    // Both listeners are inside their callbacks before either closes the other.
    std::atomic<int> inside{0};
    Flag bothInside, aDone, bDone;
    Preview a, b;
    MpPlayer host(nullptr);
    auto closer = [&](IPlayController** other, Flag* done) {
        return [&, other, done](int state) {
            if (state != PLAY_STATE_PLAYING || done->isSet())
                return;
            if (++inside == 2)
                bothInside.set();
            bothInside.waitFor(3000);
            host.closePlayer(other);
            done->set();
        };
    };
    a.listener.onState = closer(&b.controller, &aDone);
    b.listener.onState = closer(&a.controller, &bDone);
    AVPreviewContext context = previewContext(true, true);
    a.controller = a.player.playFnInput(inputOf(mp::test::mediaPath("h264_aac.mp4")), &context);
    b.controller = b.player.playFnInput(inputOf(mp::test::mediaPath("h264_aac.mp4")), &context);
    ASSERT_TRUE(a.controller && b.controller);
    a.controller->setEventListener(&a.listener, false);
    b.controller->setEventListener(&b.listener, false);
    IPlayController* first = a.controller;
    IPlayController* second = b.controller;
    first->start(false, false);
    second->start(false, false);
    EXPECT_TRUE(aDone.waitFor(8000));
    EXPECT_TRUE(bDone.waitFor(8000));
    // Whichever close was refused leaves its preview to the host.
    EXPECT_TRUE(a.controller == nullptr || b.controller == nullptr);
}

// The widget ends while preview A still draws into it.
enum class WidgetEnd { AfterBClosed, AfterRemovedFromB, WhileBothList };

void widgetOfTwoPreviews(WidgetEnd end) {
    Preview a, b;
    ASSERT_TRUE(a.open(mp::test::mediaPath("h264_aac.mp4"), previewContext(true, false)));
    ASSERT_TRUE(b.open(mp::test::mediaPath("h264_aac.mp4"), previewContext(true, false)));
    auto* widget = new MpVideoWidget();
    ASSERT_TRUE(a.controller->addPreviewWidget(widget));
    ASSERT_TRUE(b.controller->addPreviewWidget(widget));
    ASSERT_TRUE(a.listener.waitForFrames(3, 10000));
    if (end == WidgetEnd::AfterBClosed) {
        EXPECT_TRUE(b.close());
    } else if (end == WidgetEnd::AfterRemovedFromB) {
        EXPECT_TRUE(b.controller->removePreviewWidget(widget));
    }
    delete widget;
    // A goes on drawing; it must no longer reach the widget.
    EXPECT_TRUE(a.listener.waitForFrames(a.listener.frames() + 10, 10000));
    EXPECT_TRUE(a.close());
}
void widgetEndsAfterTheOtherPreviewClosed() {
    widgetOfTwoPreviews(WidgetEnd::AfterBClosed);
}
void widgetEndsAfterItLeftTheOtherPreview() {
    widgetOfTwoPreviews(WidgetEnd::AfterRemovedFromB);
}
void widgetEndsWhileTwoPreviewsListIt() {
    widgetOfTwoPreviews(WidgetEnd::WhileBothList);
}

void replacedListenerIsNoLongerCalled() {
    Flag inside, release, replaced;
    std::atomic<bool> callEnded{false};
    std::atomic<bool> endedBeforeReturn{false};
    Preview p;
    p.listener.onFrame = [&] {
        if (inside.isSet())
            return;
        inside.set();
        release.waitFor(5000);
        callEnded = true;
    };
    ASSERT_TRUE(p.open(mp::test::mediaPath("h264_aac.mp4"), previewContext(true, false)));
    ASSERT_TRUE(inside.waitFor(10000));
    std::thread host([&] {
        p.controller->setEventListener(nullptr, false);
        endedBeforeReturn = callEnded.load();
        replaced.set();
    });
    // The replacement must still be waiting while the old listener's call runs.
    EXPECT_FALSE(replaced.waitFor(500));
    release.set();
    EXPECT_TRUE(replaced.waitFor(3000));
    host.join();
    EXPECT_TRUE(endedBeforeReturn.load());
}

void listenerMayReplaceItself() {
    Flag replaced;
    Preview p;
    p.listener.onFrame = [&] {
        if (replaced.isSet())
            return;
        p.controller->setEventListener(nullptr, false);
        replaced.set();
    };
    ASSERT_TRUE(p.open(mp::test::mediaPath("h264_aac.mp4"), previewContext(true, false)));
    EXPECT_TRUE(replaced.waitFor(10000));
    EXPECT_TRUE(p.close());
}

void initLeavesEverySignalAlone() {
    MpPlayer::uninit();
    struct sigaction before[NSIG] = {};
    for (int s = 1; s < NSIG; ++s)
        sigaction(s, nullptr, &before[s]);
    ASSERT_TRUE(MpPlayer::init());
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction now = {};
        sigaction(s, nullptr, &now);
        EXPECT_EQ(reinterpret_cast<void*>(now.sa_handler),
                  reinterpret_cast<void*>(before[s].sa_handler))
            << "signal " << s;
    }
}

void terminatedAfterInit(int signal) {
    kill(getpid(), signal);
    // Still here: something took the signal. The parent sees a plain exit.
}
void sigtermEndsTheHostAfterInit() {
    terminatedAfterInit(SIGTERM);
}
void sigintEndsTheHostAfterInit() {
    terminatedAfterInit(SIGINT);
}

void doubled3DRenderView(int outputLayout, bool wide) {
    Preview p;
    AVPreviewContext c = previewContext(true, false);
    c.flags |= kPreviewVideo3D;
    c.video3D.inputLayout = 1;
    c.video3D.outputLayout = outputLayout;
    c.renderViewWidth = wide ? INT_MAX : 64;
    c.renderViewHeight = wide ? 48 : INT_MAX;
    ASSERT_TRUE(p.open(mp::test::mediaPath("h264_aac.mp4"), c));
    // No render frame comes at that size; an edited snapshot shows a picture went through.
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_PLAYING, 5000));
    p.controller->takeSnapshot(2);
    EXPECT_TRUE(p.listener.waitForSnapshot(10000));
    EXPECT_TRUE(p.close());
}
void sideBySideDoubleOfHugeWidth() {
    doubled3DRenderView(STEREO_OUT_SBS_DOUBLE, true);
}
void topAndBottomDoubleOfHugeHeight() {
    doubled3DRenderView(STEREO_OUT_TB_DOUBLE, false);
}

void cropAndZoomRightAfterStart() {
    Preview p;
    AVPreviewContext context = previewContext(true, true);
    p.controller = p.player.playFnInput(inputOf(mp::test::mediaPath("h264_aac.mp4")), &context);
    ASSERT_TRUE(p.controller);
    p.controller->setEventListener(&p.listener, true);
    p.controller->start(false, false);
    // Until the first picture the dispatcher is starting the input and rewriting its
    // stream records; the host's changes meet that window.
    for (int i = 0; p.listener.frames() == 0 && i < 200000; ++i) {
        const CICropAndZoom crop{0, 0, 160 + i % 2, 120, 1};
        EXPECT_TRUE(p.controller->setCropAndZoom(&crop));
    }
    EXPECT_TRUE(p.listener.waitForFrames(2, 10000));
    // The child ends here, the preview still playing: the teardown's joins happen inside
    // Qt, where ThreadSanitizer does not see them, and this row runs without the
    // suppression that hides that.
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

void infoOfMissingFileIsFalse() {
    avMediainputfile* info = nullptr;
    EXPECT_FALSE(MpPlayer::getFileInfoAndThumbnail(inputOf("/no/such/clip.mp4"), &info, nullptr));
    EXPECT_EQ(info, nullptr);
    MpPlayer::freeFileInfo(&info);
}

const Row kRows[] = {
    {"SilentServerOpenGivesUp", 25000, &silentServerGivesUp},
    {"HostTimeLimitIsTheRwTimeoutOption", 10000, &hostTimeLimitIsTheRwTimeoutOption},
    {"SilentUdpPortOpenGivesUp", 25000, &silentUdpPortGivesUp},
    {"FifoWithoutWriterIsRefused", 10000, &fifoWithoutWriterIsRefused},
    {"OtherPreviewsGoOnWhileAnOpenWaits", 30000, &otherPreviewsGoOnWhileAnOpenWaits},
    {"CloseAfterSeekOnStalledStream", 30000, &closeAfterSeekOnStalledStream},
    {"WatermarkFifoBlocksNothing", 20000, &watermarkFifoBlocksNothing},
    {"Sound10HzCloses", 15000, &sound10HzCloses},
    {"Sound100HzCloses", 15000, &sound100HzCloses},
    {"PreviewsClosingEachOtherFromCallbacks", 20000, &previewsClosingEachOtherFromCallbacks},
    {"WidgetEndsAfterTheOtherPreviewClosed", 20000, &widgetEndsAfterTheOtherPreviewClosed},
    {"WidgetEndsAfterItLeftTheOtherPreview", 20000, &widgetEndsAfterItLeftTheOtherPreview},
    {"WidgetEndsWhileTwoPreviewsListIt", 20000, &widgetEndsWhileTwoPreviewsListIt},
    {"ReplacedListenerIsNoLongerCalled", 20000, &replacedListenerIsNoLongerCalled},
    {"ListenerMayReplaceItself", 20000, &listenerMayReplaceItself},
    {"InitLeavesEverySignalAlone", 10000, &initLeavesEverySignalAlone},
    {"SigtermEndsTheHostAfterInit", 10000, &sigtermEndsTheHostAfterInit, SIGTERM},
    {"SigintEndsTheHostAfterInit", 10000, &sigintEndsTheHostAfterInit, SIGINT},
    {"SideBySideDoubleOfHugeWidth", 20000, &sideBySideDoubleOfHugeWidth},
    {"TopAndBottomDoubleOfHugeHeight", 20000, &topAndBottomDoubleOfHugeHeight},
    {"CropAndZoomRightAfterStart", 20000, &cropAndZoomRightAfterStart, 0, true},
    {"InfoOfMissingFileIsFalse", 10000, &infoOfMissingFileIsFalse},
};

const Row* rowNamed(const char* name) {
    for (const Row& r : kRows)
        if (name && !std::strcmp(r.name, name))
            return &r;
    return nullptr;
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// ---- the parent: media once, one child per row ----------------------------------------

std::string mediaDir() {
    const char* tmp = std::getenv("MP_TEST_TMP");
    return std::string(tmp ? tmp : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp")) +
           "/robust-media";
}

bool makeMedia(const std::string& dir) {
    mkdir(dir.c_str(), 0700);
    const std::string ff = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    const std::string commands[] = {
        ff +
            "-f lavfi -i testsrc2=size=320x240:rate=25:duration=10 -c:v libx264 -preset "
            "ultrafast -g 25 -pix_fmt yuv420p -f mpegts " +
            dir + "/stream.ts",
        ff + "-f lavfi -i sine=frequency=2:sample_rate=10:duration=20 -c:a pcm_s16le -f wav " +
            dir + "/tone10.wav",
        ff + "-f lavfi -i sine=frequency=20:sample_rate=100:duration=20 -c:a pcm_s16le -f wav " +
            dir + "/tone100.wav",
    };
    for (const std::string& c : commands)
        if (std::system(c.c_str()) != 0)
            return false;
    return true;
}

// The ThreadSanitizer options with a copy of their suppressions that leaves Qt's library
// out; the options as they are when there is nothing to leave out.
std::string withoutQtSuppression(const std::string& options, const std::string& dir) {
    const std::string key = "suppressions=";
    const size_t at = options.find(key);
    if (at == std::string::npos)
        return options;
    const size_t end = options.find(':', at);
    const std::string file = options.substr(at + key.size(), end - at - key.size());
    std::ifstream in(file);
    const std::string copy = dir + "/tsan-without-qt.supp";
    std::ofstream out(copy);
    for (std::string line; std::getline(in, line);)
        if (line.find("libQt5Core") == std::string::npos)
            out << line << "\n";
    // What happens inside Qt itself stays suppressed: races whose access is Qt's, and the
    // memory and wait calls Qt makes.
    out << "race_top:libQt5Core\ncalled_from_lib:libQt5Core.so.5\n";
    return options.substr(0, at) + key + copy +
           (end == std::string::npos ? std::string() : options.substr(end));
}

// Ends with the child's wait status, or -1 after killing it when the time ran out.
int runChild(const Row& row, const std::string& dir) {
    std::vector<std::string> env;
    const std::string tsan = "TSAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        if (!std::strncmp(*e, kRowVariable, std::strlen(kRowVariable)) ||
            !std::strncmp(*e, kMediaVariable, std::strlen(kMediaVariable)))
            continue;
        if (row.racesWithPreviewThreads && !std::strncmp(*e, tsan.c_str(), tsan.size()))
            env.push_back(tsan + withoutQtSuppression(*e + tsan.size(), dir));
        else
            env.emplace_back(*e);
    }
    env.push_back(std::string(kRowVariable) + "=" + row.name);
    env.push_back(std::string(kMediaVariable) + "=" + dir);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=CarelessHostChild.RunsTheRowNamedInItsEnvironment";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return -2;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    pollfd p{pidfd, POLLIN, 0};
    const bool ended = pidfd >= 0 && poll(&p, 1, row.limitMs) == 1;
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (pidfd >= 0)
        close(pidfd);
    return ended ? status : -1;
}

class CarelessHost : public ::testing::TestWithParam<Row> {
public:
    static void SetUpTestSuite() { mediaReady_ = makeMedia(mediaDir()); }

protected:
    static bool mediaReady_;
};
bool CarelessHost::mediaReady_ = false;

TEST_P(CarelessHost, NeitherHangsNorCrashes) {
    const Row& row = GetParam();
    ASSERT_TRUE(mediaReady_) << "the ffmpeg tool could not make the media";
    const int status = runChild(row, mediaDir());
    ASSERT_NE(status, -1) << row.name << " did not end within " << row.limitMs << " ms";
    ASSERT_NE(status, -2) << "the child could not be started";
    if (row.expectedSignal) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.expectedSignal)
            << "the signal did not end the process";
        return;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)));
}

INSTANTIATE_TEST_SUITE_P(Rows, CarelessHost, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

// The child's side: runs the row the parent named, then leaves without the exit handlers
// of a process whose previews may still hold threads (a failed row may leave some).
TEST(CarelessHostChild, RunsTheRowNamedInItsEnvironment) {
    const Row* row = rowNamed(std::getenv(kRowVariable));
    if (!row)
        GTEST_SKIP() << "only run as a row's child process";
    int argc = 1;
    char name[] = "robust";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ASSERT_TRUE(MpPlayer::init());
    row->body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
}

} // namespace
