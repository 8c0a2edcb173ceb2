// Sound-only previews of real and composite inputs through the entry and SDL's dummy
// device: each plays, survives a storm of seeks (before the start, past the end, during
// a seek) and pauses, and closes.

#include "IPlayController.h"
#include "MpPlayer.h"
#include "MpPlayerRecords.h"
#include "TestMedia.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace mp::test;
using namespace std::chrono_literals;

namespace {

// Remembers the userData pointer of each answered seek. Pointers are compared and never followed,
// so any distinct address can serve as a tag.
class SeekLog : public IPlayEventListener {
public:
    void onStateChanged(int) override {}
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void* userData) override {
        {
            std::lock_guard<std::mutex> lock(lock_);
            done_.push_back(userData);
        }
        changed_.notify_all();
    }
    // Also returns at once for a seek that was answered before the call, since the whole list is
    // searched.
    bool waitFor(void* userData, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, limit, [&] {
            return std::find(done_.begin(), done_.end(), userData) != done_.end();
        });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<void*> done_;
};

// Tests the condition before looking at the clock, so it is tried at least once even with a limit
// of zero. It polls every 2 ms on the calling thread.
template <class Cond> bool eventually(Cond cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

struct SoundRow {
    const char* name;
    // An empty string, not null, selects the description: the test looks at the first character.
    const char* sample;      // a real sample, or empty
    const char* description; // else a description over generated files ({a}, {w})
};

void PrintTo(const SoundRow& row, std::ostream* os) {
    *os << row.name;
}

// Both placeholders are three characters long, hence the 3 in replace. The search starts from the
// front again after each replacement, so repeated ones are found, as in the row that uses {w}
// twice; the paths put in must not contain a placeholder themselves.
std::string expand(std::string s) {
    const std::pair<const char*, const char*> files[] = {{"{a}", "h264_aac.mp4"},
                                                         {"{w}", "audio.wav"}};
    for (const auto& f : files)
        for (size_t p; (p = s.find(f.first)) != std::string::npos;)
            s.replace(p, 3, mediaPath(f.second));
    return s;
}

class SoundOnlyPreview : public ::testing::TestWithParam<SoundRow> {
protected:
    // Runs once for all rows. The application is created only if no earlier test in this process
    // has made one, and it is left alive on purpose, with static arguments because Qt keeps
    // referring to them.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "player_audio_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(MpPlayer::init());
    }
    static void TearDownTestSuite() { MpPlayer::uninit(); }
};

TEST_P(SoundOnlyPreview, playsSeeksPausesAndCloses) {
    const SoundRow& row = GetParam();
    std::string description;
    if (*row.sample) {
        MP_REQUIRE_SHARED_MEDIA(path, row.sample);
        description = path;
    } else {
        description = expand(row.description);
    }
    MpPlayer player(nullptr);
    AVPreviewContext ctx{};
    ctx.flags = kPreviewPlayAudio;
    ctx.videoIndex = ctx.audioIndex = ctx.subtitleIndex = kPreviewFirstStream;
    ctx.effectA.volume = 256;
    IPlayController* c = player.playFnInputEx(
        QStringList{"player", "-i", QString::fromStdString(description)}, &ctx);
    ASSERT_NE(c, nullptr);
    // A negative index would mean that no audio stream was chosen, and then the rest would test
    // nothing.
    ASSERT_GE(c->getAudioStream(), 0);
    SeekLog log;
    c->setEventListener(&log, false);
    ASSERT_TRUE(c->start(false, true));
    // Waits for real progress first, so the seeks below hit a preview that is already playing.
    EXPECT_TRUE(eventually([&] { return c->getProgress() > 0.2; }, 20s));

    // The addresses alone tell the seeks apart; the values are never set or read.
    int tags[6];
    // In order: before the start, far past the end, three ordinary places, and back to the
    // beginning. The seeks are issued without waiting for an answer, so one can arrive while
    // another is under way.
    const double targets[] = {-3.0, 1e6, 0.5, 0.6, 1.0, 0.0};
    for (int i = 0; i < 6; ++i) {
        c->seek(targets[i], &tags[i], 0);
        // Seeks 1 and 5 are followed by a pause and seek 3 by a resume; the even ones by neither.
        // The loop therefore ends paused, which the resume below undoes.
        if (i % 2)
            c->pause(i % 4 == 1, false);
    }
    c->pause(false, true);
    // Only the last seek has to be answered; nothing is demanded of the five before it.
    EXPECT_TRUE(log.waitFor(&tags[5], 20s)) << "the last seek is answered";
    EXPECT_TRUE(player.closePlayer(&c));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SoundOnlyPreview,
    ::testing::Values(SoundRow{"twoTracksOf51", "mp4_two_aac51_tracks.mp4", ""},
                      SoundRow{"opus51", "vp9_opus51_480p_bbb.webm", ""},
                      SoundRow{"eac3InATransportStream", "mpegts_h264i_3eac3_2dvbsub.ts", ""},
                      SoundRow{"flacWithCoverArt", "audio_flac_coverart.flac", ""},
                      SoundRow{"mp3WithTags", "audio_mp3_id3.mp3", ""},
                      SoundRow{"mixOfTwo", "", "mix=fn:normal=fn:{a},fn:normal=fn:{w}"},
                      SoundRow{"loopOverMerge", "",
                               "loop=duration:4000,fn:merge=fn:normal=fn:{w}\\,fn:normal=fn:{w}"}),
    [](const ::testing::TestParamInfo<SoundRow>& info) { return info.param.name; });

} // namespace
