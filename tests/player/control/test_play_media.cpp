// Previews of generated files through the real engine with fake renders: stream
// choice and initial settings, the edit setters, preview ranges, seeks and the end.

#include "PlayTestKit.h"

#include <cmath>

using namespace playtest;

namespace {

const char* const kClip = "h264_aac.mp4"; // 320x240, 25 fps and AAC, 3 s
constexpr int kVideoOnly = kPreviewPlayVideo;

// Clears the struct before asking, so a field that getEditConf leaves alone reads as 0 and not as
// stack garbage. The result is a copy, so settings read at different moments can be compared.
AVEditConf editConf(MpPlayController* c) {
    AVEditConf conf;
    std::memset(&conf, 0, sizeof(conf));
    c->getEditConf(&conf);
    return conf;
}

// ---- stream choice and initial settings ----

TEST(StreamChoice, wantedIndicesKeepTheirStreamAndDiscardTheRest) {
    AVPreviewContext ctx = playContext(kPlayAll);
    ctx.audioIndex = 2; // the second audio stream of the file
    Preview p("two_audio_srt.mkv", ctx);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getVideoStream(), 0);
    EXPECT_EQ(p->getAudioStream(), 2);
    EXPECT_EQ(p->getSubtitleStream(), 3);
}

TEST(StreamChoice, aVideoIndexNamingAnAudioStreamPlaysNoVideo) {
    AVPreviewContext ctx = playContext(kPlayAll);
    // Stream 1 of this file is audio. A wanted index of the wrong kind gives -1 and does not fall
    // back to video stream 0, and the audio choice is not disturbed by it.
    ctx.videoIndex = 1;
    Preview p("two_audio_srt.mkv", ctx);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getVideoStream(), -1);
    EXPECT_EQ(p->getAudioStream(), 1);
}

TEST(StreamChoice, aClearPlayBitPlaysNoStreamOfThatKind) {
    // The file has all three kinds of stream, so each -1 below comes from the missing play bit and
    // not from a missing stream.
    Preview p("two_audio_srt.mkv", kPreviewPlayAudio);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getVideoStream(), -1);
    EXPECT_EQ(p->getAudioStream(), 1);
    EXPECT_EQ(p->getSubtitleStream(), -1);
}

TEST(InitialSettings, withoutTheCropBitAVideoGetsAWholePictureCropInKeepAspectMode) {
    AVPreviewContext ctx = playContext(kPlayAll);
    // An output size unlike the 320x240 source tells the two apart: the crop must take the source
    // size, and outWidth the 160 asked for here.
    ctx.outputWidth = 160;
    ctx.outputHeight = 120;
    Preview p(kClip, ctx);
    ASSERT_TRUE(p);
    const AVEditConf conf = editConf(p.controller);
    EXPECT_EQ(conf.enableCropZoom, 1);
    EXPECT_EQ(conf.cropZoom.width, 320);
    EXPECT_EQ(conf.cropZoom.height, 240);
    EXPECT_EQ(conf.cropZoom.mode, CROPZOOM_KEEP_ASPECT);
    EXPECT_EQ(conf.outWidth, 160);
}

TEST(InitialSettings, anEmptyWatermarkAndA2DLayoutAreNotAppliedEvenWithTheirBits) {
    AVPreviewContext ctx =
        playContext(kPlayAll | kPreviewWaterMark | kPreviewVideo3D | kPreviewEffectV);
    // The watermark gets a position but no path, and the 3D settings a depth but no stereo layout.
    // Both must be dropped whole, so x reads 0 and not 5, and depthPercent 0 and not 40. The
    // deinterlace setting shows that a bit with real content still counts.
    ctx.waterMark.x = 5;
    ctx.video3D.depthPercent = 40;
    ctx.effectV.deinterlace = 1;
    Preview p(kClip, ctx);
    ASSERT_TRUE(p);
    const AVEditConf conf = editConf(p.controller);
    EXPECT_EQ(conf.enableWaterMark, 0);
    EXPECT_EQ(conf.waterMark.x, 0);
    EXPECT_EQ(conf.enable3D, 0);
    EXPECT_EQ(conf.video3D.depthPercent, 0);
    EXPECT_EQ(conf.enableEffectV, 1);
}

// ---- edit setters ----

TEST(EditSetters, answerAsTheirTableSays) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    const CIEffectA volume{100};
    // setEffectA answers false for a new value as well as for a repeated one, so its answer says
    // nothing about whether the value was taken. The stored settings show that it was.
    EXPECT_FALSE(p->setEffectA(&volume));
    EXPECT_FALSE(p->setEffectA(&volume));
    EXPECT_EQ(editConf(p.controller).enableEffectA, 1);
    // Sends back the crop that the preview set up for itself. This setter answers true even with
    // nothing changed, unlike setEffectV below, which answers true only for a change.
    const CICropAndZoom crop = editConf(p.controller).cropZoom;
    EXPECT_TRUE(p->setCropAndZoom(&crop)) << "unchanged still answers true";
    const CIEffectV effect{10, 0, 0, 0, 0};
    EXPECT_TRUE(p->setEffectV(&effect));
    EXPECT_FALSE(p->setEffectV(&effect));
    // A NaN is unequal to itself under ==, so a plain comparison of the fields would see a change
    // on every call. The second call must answer false.
    const CIEffectV noNumber{0, 0, 0, std::nan(""), 0};
    EXPECT_TRUE(p->setEffectV(&noNumber));
    EXPECT_FALSE(p->setEffectV(&noNumber)) << "a NaN is the same setting as itself";
    AVWaterMark mark{};
    // No such file is needed for the setter to answer true and switch the watermark on.
    std::strcpy(mark.path, "/nonexistent/mark.png");
    EXPECT_TRUE(p->setWaterMark(&mark));
    EXPECT_EQ(editConf(p.controller).enableWaterMark, 1);
    const AVVideo3D none{};
    EXPECT_FALSE(p->setV3D(&none));
    // As with the volume, false is the answer although the setting is stored: forcedOnly reads 1
    // afterwards.
    const CIEffectS subtitles{0, 1};
    EXPECT_FALSE(p->setEffectS(&subtitles));
    EXPECT_EQ(editConf(p.controller).effectS.forcedOnly, 1);
    EXPECT_FALSE(p->setEffectV(nullptr));
}

TEST(EditSetters, anAudioOnlyInputTakesNoVideoGeometryButKeepsTheEffect) {
    Preview p("audio.wav");
    ASSERT_TRUE(p);
    AVWaterMark mark{};
    std::strcpy(mark.path, "/nonexistent/mark.png");
    EXPECT_FALSE(p->setWaterMark(&mark));
    // The crop, and the side-by-side layout below, hold real values, so they are refused for want
    // of a video stream and not for being empty.
    const CICropAndZoom crop{0, 0, 10, 10, 1};
    EXPECT_FALSE(p->setCropAndZoom(&crop));
    const AVVideo3D sbs{STEREO_IN_SBS, 0, 0, STEREO_OUT_LEFT, 0, 0};
    EXPECT_FALSE(p->setV3D(&sbs));
    const CIEffectV effect{0, 0, 0, 5, 0};
    EXPECT_TRUE(p->setEffectV(&effect));
    EXPECT_EQ(editConf(p.controller).enableEffectV, 1);
}

TEST(EditSetters, aChangeWhilePlayingOrPausedReachesTheEditors) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    p->start(false, true);
    // Waits for the build that starting brings, so that the higher count expected below comes from
    // the setter.
    ASSERT_TRUE(eventually([&] { return p.renders.video->rebuilds.load() >= 1; }));
    const int videoBefore = p.renders.video->rebuilds.load();
    const CIEffectV effect{0, 20, 0, 0, 0};
    p->setEffectV(&effect);
    EXPECT_TRUE(eventually([&] { return p.renders.video->rebuilds.load() > videoBefore; }));
    p->pause(true, true);
    // Read after the pause, so the rebuild that is waited for has to happen while the preview is
    // paused.
    const int audioBefore = p.renders.audio->rebuilds.load();
    const CIEffectA volume{64};
    p->setEffectA(&volume);
    EXPECT_TRUE(eventually([&] { return p.renders.audio->rebuilds.load() > audioBefore; }));
}

// Paused, the dispatcher applies a change; undone as the preview resumes, the pusher takes
// over and must still see the undoing as a change.
TEST(EditSetters, aChangeUndoneAsThePreviewResumesReachesTheEditors) {
    FakeRenders renders;
    renders.audioRealTime = true; // reading keeps pace with the sound: the input never ends
    MpPlayController* c =
        startFaked(mp::test::mediaPath("av_12s.mp4"), renders, playContext(kPlayAll));
    ASSERT_NE(c, nullptr);
    c->start(false, true);
    const CIEffectV plain = editConf(c).effectV;
    bool reached = true;
    // Whether the undoing falls into the handover is a matter of timing, so ten rounds are tried.
    // The loop ends at the first round whose undoing never arrives.
    for (int i = 0; i < 10 && reached; ++i) {
        c->pause(true, true);
        CIEffectV contrast = plain;
        // Each round has a value of its own, 20, 21 and so on up to 29, so a match in lastBuilt
        // cannot stem from an earlier round.
        contrast.contrast = 20 + i;
        c->setEffectV(&contrast);
        // The contrast must have been built before it is undone. Otherwise the editors could go
        // from plain to plain, and there would be no change to miss.
        ASSERT_TRUE(eventually(
            [&] { return renders.video->lastBuilt().effectV.contrast == contrast.contrast; }));
        // Nothing may wait between the resume and the undoing: the setter has to run while the
        // work passes from one thread to the other.
        c->pause(false, true);
        c->setEffectV(&plain);
        reached = eventually(
            [&] {
                // One copy serves both checks, so the contrast and the enable flag come from the
                // same build. The plain effect must also read as switched off, not as an enabled
                // effect with zero values.
                const AVEditConf built = renders.video->lastBuilt();
                return built.effectV.contrast == plain.contrast && built.enableEffectV == 0;
            },
            2s);
        EXPECT_TRUE(reached) << "round " << i;
    }
    // closePreview takes the address of an IPlayController pointer. The address of c has another
    // type and does not convert, hence the second variable.
    IPlayController* host = c;
    EXPECT_TRUE(MpPlayCtrlThread::closePreview(&host));
}

// ---- the end, ranges and seeks ----

TEST(EndOfFile, soundAndPictureEndingTogetherStopThePreviewOnce) {
    Preview p(kClip);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_STOPPED, 30s));
    // One start and one stop: both renders report an end of their own, yet the listener may hear
    // of a single stop.
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 0}));
    EXPECT_EQ(p.renders.video->endReports.load(), 1);
    EXPECT_EQ(p.renders.audio->endReports.load(), 1);
    const std::vector<double> shown = p.renders.video->shown();
    ASSERT_FALSE(shown.empty());
    // Three seconds at 25 fps are 75 pictures, the last of them at 74 / 25 = 2.96, so this shows
    // that the tail is played out before the stop.
    EXPECT_NEAR(shown.back(), 2.96, 0.05);
}

TEST(EndOfFile, aSeekAfterTheEndReadsAndPlaysAgain) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_STOPPED, 30s));
    // Counted once the preview has stopped, so shown()[before] is the first picture that the seek
    // brings.
    const size_t before = p.renders.video->shownCount();
    int tag = 0;
    // The seek, the start and the resume are sent back to back from the stopped state, with no
    // wait for the seek to land in between.
    p->seek(1.0, &tag, 0);
    p->start(false, true);
    p->pause(false, true);
    ASSERT_TRUE(p.listener.waitForSeekDone(&tag));
    // More than five new pictures show that playback goes on after the landing picture.
    ASSERT_TRUE(eventually([&] { return p.renders.video->shownCount() > before + 5; }));
    EXPECT_GE(p.renders.video->shown()[before], 0.9);
}

TEST(PreviewRange, playsOnlyItsWindowCountedFromTheOrigin) {
    AVPreviewContext ctx = playContext(kVideoOnly | kPreviewRange);
    // Counted from the origin, the window runs from 1.0 to 1.0 + 1.0 = 2.0. The clip lasts 3 s, so
    // a last picture near 2.0 comes from the range and not from the end of the file.
    ctx.rangeOrigin = 0.5;
    ctx.rangeStart = 1.0;
    ctx.rangeLength = 1.0;
    Preview p(kClip, ctx);
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_STOPPED, 30s));
    EXPECT_EQ(p.listener.states(), (std::vector<int>{2, 0}));
    const std::vector<double> shown = p.renders.video->shown();
    ASSERT_FALSE(shown.empty());
    // Positions count from the origin: the first picture is the one at the range start.
    EXPECT_GE(shown.front(), 1.0 - 1.0 - 0.01) << "playback seeks may land a second early";
    // The slack of 0.04 is one picture at 25 fps.
    EXPECT_LE(shown.front(), 1.0 + 0.04);
    EXPECT_NEAR(shown.back(), 2.0, 0.05) << "the range ends at start plus length";
}

// The sound render keeps the frames it is handed: the range end is read before that.
TEST(PreviewRange, aSoundOnlyRangeEndsAtStartPlusLength) {
    AVPreviewContext ctx = playContext(kPreviewPlayAudio | kPreviewRange);
    ctx.rangeStart = 0.5;
    ctx.rangeLength = 0.8;
    Preview p("audio.wav", ctx); // 2 s
    ASSERT_TRUE(p);
    p->start(false, true);
    ASSERT_TRUE(p.listener.waitForState(PLAY_STATE_STOPPED, 30s));
    const std::vector<double> played = p.renders.audio->played();
    ASSERT_FALSE(played.empty());
    // The range ends at 0.5 + 0.8 = 1.3, well before the end of the 2 s file, so sound that
    // ignored the range would go past this bound.
    EXPECT_LE(played.back(), 1.3 + 0.05) << "nothing after the range end is played";
}

TEST(Seeking, videoSeeksLandAtTheirTargetsAndReportTheirUserData) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    p->start(false, true);
    // Paused, the preview shows no run of pictures of its own, so a new one after a seek can be
    // taken as the landing picture.
    p->pause(true, true);
    const double targets[] = {2.0, 0.6, 1.4};
    int tags[3];
    for (int i = 0; i < 3; ++i) {
        // Taken before the seek is sent: the picture at this index is the first one shown for it.
        const size_t before = p.renders.video->shownCount();
        p->seek(targets[i], &tags[i], 0);
        ASSERT_TRUE(p.listener.waitForSeekDone(&tags[i])) << targets[i];
        ASSERT_TRUE(eventually([&] { return p.renders.video->shownCount() > before; }));
        const double landed = p.renders.video->shown()[before];
        // For the target 2.0 the two bounds accept a picture from 1.9 up to just under 2.2.
        EXPECT_GE(landed, targets[i] - 0.1) << targets[i];
        EXPECT_LT(landed, targets[i] + 0.2) << targets[i];
        // Once landed, the progress is the time of the picture shown, which may differ a little
        // from the target.
        EXPECT_NEAR(p->getProgress(), landed, 0.001);
    }
    EXPECT_EQ(p.listener.seeksDone().size(), 3u);
    EXPECT_EQ(p->getState(), PLAY_STATE_PAUSED);
}

TEST(Seeking, aPausedSeekWithSoundLandsWhenTheQueuedPictureMeetsTheSoundNotByATimeLimit) {
    // On a clock that stands still no time limit inside the preview can run out, so only a real
    // landing can answer the seek. It is declared before the preview, which holds its address, and
    // so outlives it.
    FrozenClock frozen;
    Preview p(kClip, kPlayAll, true, true, &frozen);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, true);
    int tags[3];
    const double targets[] = {2.5, 1.2, 0.3};
    for (int i = 0; i < 3; ++i) {
        p->seek(targets[i], &tags[i], 0);
        ASSERT_TRUE(p.listener.waitForSeekDone(&tags[i], 20s)) << targets[i];
    }
}

TEST(Seeking, aVideoOnlySeekLandsAtItsFirstPictureNotByATimeLimit) {
    FrozenClock frozen;
    Preview p(kClip, kVideoOnly, true, true, &frozen);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, true);
    int tags[3];
    const double targets[] = {2.5, 1.2, 0.3};
    for (int i = 0; i < 3; ++i) {
        const size_t before = p.renders.video->shownCount();
        p->seek(targets[i], &tags[i], 0);
        ASSERT_TRUE(p.listener.waitForSeekDone(&tags[i], 20s)) << targets[i];
        ASSERT_TRUE(eventually([&] { return p.renders.video->shownCount() > before; }));
        // Each target lies before the last one, so a leftover picture is caught: one from near 2.5
        // breaks the bound of 1.4 that goes with the target 1.2.
        EXPECT_LT(p.renders.video->shown()[before], targets[i] + 0.2) << targets[i];
    }
}

// The next seek repositions between the landing of one and the end of its display; the
// display's end must not take the refresh the next seek asked for, or a paused preview
// never ticks again and stops answering seeks.
TEST(Seeking, aPausedSeekTakenWhileTheOneBeforeLandsStillLands) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, true);
    int first = 0;
    int second = 0;
    bool raced = false;
    FakeVideoOutput& video = *p.renders.video;
    // Set before the first seek is sent, so that its landing cannot slip by unseen.
    video.beforeRefreshDone = [&] {
        // Lets only the display that follows the first reposition through. Pictures of the start
        // come with a flush count of 0, and raced keeps later displays from sending the second
        // seek again.
        if (raced || video.flushes.load() != 1)
            return;
        raced = true;
        p->seek(0.4, &second, 0);
        // Holds the end of the first display back until the second seek has repositioned, which
        // fixes the order under test and leaves nothing to chance.
        EXPECT_TRUE(eventually([&] { return video.flushes.load() == 2; }));
    };
    p->seek(2.0, &first, 0);
    ASSERT_TRUE(p.listener.waitForSeekDone(&first));
    EXPECT_TRUE(p.listener.waitForSeekDone(&second));
    // Without this check the test could pass with the two seeks never having overlapped.
    EXPECT_TRUE(raced);
    // The hook refers to locals declared after the preview, which are gone by the time the preview
    // is destroyed, so it is taken out first.
    video.beforeRefreshDone = nullptr;
}

TEST(Seeking, progressReadsTheTargetWhileASeekIsInProgress) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, true);
    int tag = 0;
    p->seek(2.2, &tag, 0);
    // Without sound a landed seek waits a second for the clocks, long enough to look.
    ASSERT_TRUE(eventually([&] { return p->needProcSeekRequest(); }));
    // Compared exactly, since the target is to be handed back as it was given and not worked out
    // from a clock.
    EXPECT_TRUE(eventually([&] { return p->getProgress() == 2.2; }));
    ASSERT_TRUE(p.listener.waitForSeekDone(&tag));
}

TEST(Seeking, anAudioOnlySeekEndsOnTheAudioClock) {
    Preview p("audio.wav");
    ASSERT_TRUE(p);
    p->start(false, true);
    int tag = 0;
    p->seek(1.2, &tag, 0);
    ASSERT_TRUE(p.listener.waitForSeekDone(&tag));
    const double clock = p.renders.audio->audioClock();
    // The preview is playing, so the clock may have moved on from 1.2 by the time it is read. That
    // is why there is more room above the target than below it.
    EXPECT_GE(clock, 1.1);
    EXPECT_LT(clock, 1.6);
}

// The cover picture of a sound file comes once, at the start: the sound lands a seek there.
// On a clock that never moves, a seek that waited for a picture would only end with the
// input, the paused preview having played the sound to its end.
TEST(Seeking, aPausedSeekInASoundFileWithACoverPictureLandsAtItsTargetAndStaysPaused) {
    FrozenClock frozen;
    Preview p("info_cover.m4a", kPlayAll, true, true, &frozen);
    ASSERT_TRUE(p);
    ASSERT_GE(p->getVideoStream(), 0) << "the cover is played as video";
    p->start(false, true);
    // Plays past the start first, so the seek to 0.0 really goes back and the cover picture has
    // had its turn.
    ASSERT_TRUE(eventually([&] { return p.renders.audio->audioClock() > 0.5; }));
    p->pause(true, true);
    int tags[2];
    const double targets[] = {0.0, 1.0};
    for (int i = 0; i < 2; ++i) {
        p->seek(targets[i], &tags[i], 0);
        ASSERT_TRUE(p.listener.waitForSeekDone(&tags[i])) << targets[i];
        EXPECT_NEAR(p.renders.audio->audioClock(), targets[i], 0.3) << targets[i];
        EXPECT_NEAR(p->getProgress(), targets[i], 0.3) << targets[i];
    }
    // Each seek is answered once and in the order sent. Together with the state checks below, this
    // rules out a preview that resumed or stopped by itself to finish a seek.
    EXPECT_EQ(p.listener.seeksDone(), (std::vector<void*>{&tags[0], &tags[1]}));
    EXPECT_EQ(p->getState(), PLAY_STATE_PAUSED);
    EXPECT_EQ(p.listener.states().back(), PLAY_STATE_PAUSED);
}

TEST(Seeking, aNearSeekWithoutUserDataWhileIdleDoesNothing) {
    Preview p(kClip, kVideoOnly);
    ASSERT_TRUE(p);
    p->start(false, true);
    p->pause(true, true);
    // The rule under test holds for an idle preview, so no seek may be in progress when the near
    // one is sent.
    ASSERT_TRUE(eventually([&] { return !p->needProcSeekRequest(); }));
    p->seek(p->getProgress() + 0.1, nullptr, 0);
    int tag = 0;
    // The near seek has no answer to wait for. This one carries a tag, and its answer marks the
    // point at which flushes and answers can be counted.
    p->seek(0.0, &tag, 0);
    ASSERT_TRUE(p.listener.waitForSeekDone(&tag));
    EXPECT_EQ(p.renders.video->flushes.load(), 1) << "only the far seek repositioned";
    EXPECT_EQ(p.listener.seeksDone(), (std::vector<void*>{&tag}));
}

// ---- the tick that shows a picture ----

// The refresher steps once an hour here: only the picture itself can bring the tick that
// shows it, so a start or a seek whose first picture waits for the refresher never shows
// it, and a close that waits for the refresher's step never returns.
TEST(PictureTicks, theFirstPictureOfAStartOrASeekIsShownWithoutTheRefreshersStep) {
    struct Row {
        const char* name;
        int flags;
        double pausedSeek; // below 0: none, the start's first picture
    };
    const Row rows[] = {
        {"start, video only", kVideoOnly, -1},
        {"start with sound", kPlayAll, -1},
        {"paused seek, video only", kVideoOnly, 2.0},
        {"paused seek with sound", kPlayAll, 1.2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new preview for each row, so leaving the round also tries the close while the
        // refresher is still in its hour-long step.
        Preview p(kClip, row.flags, std::chrono::hours(1));
        ASSERT_TRUE(p);
        p->start(false, true);
        ASSERT_TRUE(eventually([&] { return p.renders.video->shownCount() > 0; }));
        EXPECT_NEAR(p.renders.video->shown().front(), 0.0, 0.05);
        if (row.pausedSeek < 0)
            continue;
        p->pause(true, true);
        int tag = 0;
        p->seek(row.pausedSeek, &tag, 0);
        ASSERT_TRUE(p.listener.waitForSeekDone(&tag));
        // The answer to a seek may come before its picture is drawn, so the last picture is polled
        // until it fits: from 1.9 to just under 2.2 for the seek to 2.0.
        EXPECT_TRUE(eventually([&] {
            const double shown = p.renders.video->shown().back();
            return shown >= row.pausedSeek - 0.1 && shown < row.pausedSeek + 0.2;
        })) << "last shown "
            << p.renders.video->shown().back();
        EXPECT_EQ(p->getState(), PLAY_STATE_PAUSED);
    }
}

} // namespace
