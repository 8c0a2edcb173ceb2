// Previews of generated clips through the entry, with the library's renders and SDL's
// dummy sound, watched by a listener that notes every picture, snapshot and seek answer
// with the wall time it came at: each seek shows first the picture that covers its
// target, a pause holds the position, the position moves at wall speed while playing,
// and a paused snapshot is the picture on screen.

#include "LoadKit.h"
#include "MpPlayer.h"
#include "PlayTestKit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace playtest;

namespace {

const ::testing::Environment* const kLoad = ::testing::AddGlobalTestEnvironment(new CpuLoad);

using WallClock = std::chrono::steady_clock;

class ClockedListener : public IPlayEventListener {
public:
    struct Picture {
        WallClock::time_point at;
        double position;
    };
    struct Shot {
        int which;
        double position;
    };

    void onStateChanged(int state) override {
        std::lock_guard<std::mutex> g(lock_);
        states_.push_back(state);
        changed_.notify_all();
    }
    void onSnapshot(const unsigned char*, int, int, int, int which, double position) override {
        std::lock_guard<std::mutex> g(lock_);
        shots_.push_back({which, position});
        changed_.notify_all();
    }
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double position) override {
        std::lock_guard<std::mutex> g(lock_);
        pictures_.push_back({WallClock::now(), position});
        changed_.notify_all();
    }
    void onSeekDone(void* userData) override {
        std::lock_guard<std::mutex> g(lock_);
        answers_.push_back({userData, pictures_.size()});
        changed_.notify_all();
    }

    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 20s) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, deadline, condition);
    }
    // Under waitFor's lock or after waiting.
    size_t pictureCount() const { return pictures_.size(); }
    const std::vector<Picture>& pictures() const { return pictures_; }
    const std::vector<Shot>& shots() const { return shots_; }
    int lastState() const { return states_.empty() ? -1 : states_.back(); }
    // How many answers carried userData, and the index of the first picture after the
    // first of them (-1 when none).
    int answersFor(void* userData, size_t* firstPicture) const {
        int n = 0;
        for (const auto& a : answers_)
            if (a.first == userData && n++ == 0 && firstPicture)
                *firstPicture = a.second;
        return n;
    }
    std::mutex& lock() { return lock_; }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<int> states_;
    std::vector<Picture> pictures_;
    std::vector<Shot> shots_;
    std::vector<std::pair<void*, size_t>> answers_;
};

struct ClipRow {
    const char* name;
    const char* media;
    double fps;
    double duration;   // of the video, seconds
    double steadyFrom; // where the position runs at wall speed with the final master clock
};

void PrintTo(const ClipRow& row, std::ostream* os) {
    *os << row.name;
}

const ClipRow kClips[] = {
    {"eightFpsWithSurroundSound", "land_8fps_51.mkv", 8, 6, 0.5},
    {"twentyFiveFpsWithSound", "land_25fps.mp4", 25, 8, 0.5},
    {"fourSecondsBetweenKeyFrames", "long_gop.mp4", 25, 8, 0.5},
    {"thirtyFpsWithSound", "land_30fps.mp4", 30, 4, 0.5},
    {"twentyFiveFpsWithoutSound", "land_25fps_silent.mp4", 25, 4, 0.5},
    {"soundInOneSecondChunks", "land_chunked.avi", 15, 5, 0.5},
    {"soundShorterThanTheVideo", "land_short_sound.vob", 25, 3, 0.6},
    {"soundStartingAfterTheVideo", "land_late_sound.mkv", 25, 4, 1.3},
};

class LandingPreview : public ::testing::TestWithParam<ClipRow> {
protected:
    void SetUp() override {
        ensureApp();
        ASSERT_TRUE(MpPlayer::init());
        AVPreviewContext ctx = playContext(kPreviewPlayVideo | kPreviewPlayAudio);
        ctx.renderViewWidth = 32;
        ctx.renderViewHeight = 24;
        controller = player.playFnInput(
            QString::fromStdString("player -i " + mp::test::mediaPath(GetParam().media)), &ctx);
        ASSERT_NE(controller, nullptr);
        controller->setEventListener(&seen, true);
    }
    void TearDown() override {
        if (controller) {
            EXPECT_TRUE(player.closePlayer(&controller));
        }
        MpPlayer::uninit();
    }

    double frame() const { return 1.0 / GetParam().fps; }
    // The time of the picture that covers target, on the grid of the first picture.
    double covering(double target) const {
        const double k = std::floor((target - origin) / frame() + 0.02);
        return origin + std::max(k, 0.0) * frame();
    }
    // Starts playing and notes where the pictures' grid starts.
    void startPlaying() {
        controller->start(false, true);
        ASSERT_TRUE(seen.waitFor([&] { return seen.pictureCount() >= 2; }));
        std::lock_guard<std::mutex> g(seen.lock());
        origin = std::fmod(seen.pictures().front().position, frame());
    }
    // Seeks with a tag of its own and checks the first picture after the answer.
    // then runs right after the seek is sent.
    void seekAndCheck(double target, const char* what, const std::function<void()>& then = {}) {
        SCOPED_TRACE(testing::Message() << what << " to " << target);
        void* tag = &tags[tagCount++ % 64];
        controller->seek(target, tag, 0);
        if (then)
            then();
        size_t first = 0;
        ASSERT_TRUE(seen.waitFor([&] {
            return seen.answersFor(tag, &first) > 0 && seen.pictureCount() > first;
        })) << "no answer and picture";
        std::lock_guard<std::mutex> g(seen.lock());
        // It starts at the target or covers it, by the input's own timestamps (a program
        // stream's move by a few milliseconds after a seek).
        const double shown = seen.pictures()[first].position;
        EXPECT_LE(shown, target + 0.002) << "the first picture after the answer is late";
        EXPECT_GT(shown, target - frame() - 0.002) << "the first picture after the answer is early";
        pending.push_back(tag);
    }
    // Every seek was answered once; called once the last of them has been shown.
    void expectAnsweredOnce() {
        std::lock_guard<std::mutex> g(seen.lock());
        for (void* tag : pending)
            EXPECT_EQ(seen.answersFor(tag, nullptr), 1);
    }
    bool waitUntilPosition(double position) {
        return eventually([&] { return controller->getProgress() >= position; }, 20s);
    }

    MpPlayer player{nullptr};
    IPlayController* controller = nullptr;
    ClockedListener seen;
    double origin = 0;
    int tags[64];
    int tagCount = 0;
    std::vector<void*> pending;
};

TEST_P(LandingPreview, eachSeekShowsFirstThePictureCoveringItsTarget) {
    const ClipRow& row = GetParam();
    startPlaying();
    const double f = frame();
    const double d = row.duration;
    // Between frames and on them, forward and back, playing and paused.
    seekAndCheck(covering(d * 0.6) + 0.5 * f, "playing forward between frames");
    seekAndCheck(covering(d * 0.2), "playing back onto a frame");
    seekAndCheck(covering(d * 0.2) + 0.1 * f, "playing a little forward");
    controller->pause(true, true);
    seekAndCheck(covering(d * 0.7), "paused forward onto a frame");
    seekAndCheck(covering(d * 0.1) + 0.9 * f, "paused back between frames");
    seekAndCheck(covering(d * 0.45) + 0.5 * f, "paused forward between frames");
    controller->pause(false, true);
    seekAndCheck(covering(d * 0.3) + 0.75 * f, "resumed, back between frames");
    expectAnsweredOnce();
}

TEST_P(LandingPreview, aSeekAfterTheEndAndFromTheStoppedStateShowsNoOlderPicture) {
    const ClipRow& row = GetParam();
    startPlaying();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        seekAndCheck(covering(row.duration - 0.4) + 0.5 * frame(), "near the end");
        ASSERT_TRUE(seen.waitFor([&] { return seen.lastState() == PLAY_STATE_STOPPED; }));
        seekAndCheck(covering(row.duration - 0.2), "while stopped");
        controller->start(false, true);
        const double target = covering(row.duration * 0.3) + 0.5 * frame();
        size_t before;
        {
            std::lock_guard<std::mutex> g(seen.lock());
            before = seen.pictureCount();
        }
        // Sent together, as a host does.
        seekAndCheck(target, "after a start", [&] { controller->pause(false, true); });
        ASSERT_TRUE(seen.waitFor([&] { return seen.pictureCount() >= before + 4; }));
        std::lock_guard<std::mutex> g(seen.lock());
        size_t first = 0;
        seen.answersFor(pending.back(), &first);
        for (size_t i = first; i < seen.pictureCount(); ++i)
            EXPECT_GE(seen.pictures()[i].position, target - frame() - 0.002)
                << "picture " << i - first << " after the answer";
    }
    expectAnsweredOnce();
}

// The position over wall time while playing, fitted by least squares.
double progressSlope(IPlayController* c, std::chrono::milliseconds span) {
    std::vector<std::pair<double, double>> samples;
    const auto start = WallClock::now();
    while (WallClock::now() - start < span) {
        // Timed at both ends, so a sampler put off between the two does not count.
        const auto before = WallClock::now();
        const double position = c->getProgress();
        const auto after = WallClock::now();
        const double wall = std::chrono::duration<double>(before - start).count() +
                            0.5 * std::chrono::duration<double>(after - before).count();
        samples.push_back({wall, position});
        std::this_thread::sleep_for(10ms);
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = static_cast<double>(samples.size());
    for (const auto& s : samples) {
        sx += s.first;
        sy += s.second;
        sxx += s.first * s.first;
        sxy += s.first * s.second;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

TEST_P(LandingPreview, aPauseHoldsThePositionAndPlayingMovesItAtWallSpeed) {
    const ClipRow& row = GetParam();
    startPlaying();
    ASSERT_TRUE(waitUntilPosition(row.steadyFrom));
    // Two seconds, so that one late callback of a loaded machine's sound device does not
    // tilt the line.
    EXPECT_NEAR(progressSlope(controller, 2000ms), 1.0, 0.02);

    controller->pause(true, true);
    size_t shown;
    {
        std::lock_guard<std::mutex> g(seen.lock());
        shown = seen.pictureCount();
    }
    const double held = controller->getProgress();
    double furthest = 0;
    const auto start = WallClock::now();
    while (WallClock::now() - start < 1s) {
        furthest = std::max(furthest, std::fabs(controller->getProgress() - held));
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_LE(furthest, 0.001) << "paused at " << held;
    std::lock_guard<std::mutex> g(seen.lock());
    // A refresh queued before the pause may draw the picture on screen once more.
    for (size_t i = shown; i < seen.pictureCount(); ++i)
        EXPECT_DOUBLE_EQ(seen.pictures()[i].position, seen.pictures()[shown - 1].position)
            << "the screen moved while paused";
}

TEST_P(LandingPreview, aPausedSnapshotIsThePictureOnScreenAndAStepShowsTheNext) {
    const ClipRow& row = GetParam();
    startPlaying();
    ASSERT_TRUE(waitUntilPosition(std::min(1.0, row.duration / 3)));
    controller->pause(true, true);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        double onScreen;
        size_t shots, shown;
        {
            std::lock_guard<std::mutex> g(seen.lock());
            onScreen = seen.pictures().back().position;
            shots = seen.shots().size();
            shown = seen.pictureCount();
        }
        ASSERT_TRUE(controller->takeSnapshot(3));
        ASSERT_TRUE(seen.waitFor([&] { return seen.shots().size() >= shots + 2; }));
        {
            std::lock_guard<std::mutex> g(seen.lock());
            for (size_t i = shots; i < seen.shots().size(); ++i)
                EXPECT_DOUBLE_EQ(seen.shots()[i].position, onScreen)
                    << "snapshot of kind " << seen.shots()[i].which;
            for (size_t i = shown; i < seen.pictureCount(); ++i)
                EXPECT_DOUBLE_EQ(seen.pictures()[i].position, onScreen) << "the screen moved";
        }
        ASSERT_TRUE(controller->stepFrame());
        ASSERT_TRUE(seen.waitFor([&] {
            const auto& p = seen.pictures();
            return std::any_of(
                p.begin() + static_cast<ptrdiff_t>(shown), p.end(),
                [&](const ClockedListener::Picture& x) { return x.position != onScreen; });
        })) << "the step showed nothing";
        std::lock_guard<std::mutex> g(seen.lock());
        const auto& p = seen.pictures();
        const auto next =
            std::find_if(p.begin() + static_cast<ptrdiff_t>(shown), p.end(),
                         [&](const ClockedListener::Picture& x) { return x.position != onScreen; });
        EXPECT_NEAR(next->position, onScreen + frame(), 0.002) << "the step's picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, LandingPreview, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<ClipRow>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// Regression: a paused seek to 0 in a sound file with a cover picture landed at 0.3 s,
// the sound having gone on muted until the clocks agreed.
TEST(SoundFileLanding, aPausedSeekInAFlacWithCoverArtLandsOnItsTarget) {
    MP_REQUIRE_SHARED_MEDIA(sample, "audio_flac_coverart.flac");
    ensureApp();
    ASSERT_TRUE(MpPlayer::init());
    MpPlayer player(nullptr);
    AVPreviewContext ctx = playContext(kPreviewPlayVideo | kPreviewPlayAudio);
    IPlayController* c = player.playFnInput(QString::fromStdString("player -i " + sample), &ctx);
    ASSERT_NE(c, nullptr);
    ClockedListener seen;
    c->setEventListener(&seen, false);
    c->start(false, true);
    ASSERT_TRUE(eventually([&] { return c->getProgress() > 0.5; }));
    c->pause(true, true);
    int tags[3];
    const double targets[] = {0.0, 1.5, 0.75};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "seek to " << targets[i]);
        c->seek(targets[i], &tags[i], 0);
        ASSERT_TRUE(seen.waitFor([&] { return seen.answersFor(&tags[i], nullptr) > 0; }));
        EXPECT_NEAR(c->getProgress(), targets[i], 0.001);
    }
    EXPECT_EQ(c->getState(), PLAY_STATE_PAUSED);
    EXPECT_TRUE(player.closePlayer(&c));
    MpPlayer::uninit();
}

} // namespace
