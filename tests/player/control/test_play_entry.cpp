// A host's preview through the entry class: parse, play, command, close.

#include "MpPlayer.h"
#include "PlayTestKit.h"

using namespace playtest;

namespace {

QString clipPath() {
    return QString::fromStdString(mp::test::mediaPath("h264_aac.mp4"));
}

// Each way of getting no player is tried on its own: a null context with a good input string,
// blanks only, a lone program word with no input, and a null struct. closePlayer then answers
// false both for a pointer that holds null and for a null address.
TEST(EntryPlay, aStringWithoutInputOrAContextGivesNoController) {
    ensureApp();
    MpPlayer player(nullptr);
    AVPreviewContext ctx = playContext(kPlayAll);
    EXPECT_EQ(player.playFnInput("player -i " + clipPath(), nullptr), nullptr);
    EXPECT_EQ(player.playFnInput("   ", &ctx), nullptr);
    EXPECT_EQ(player.playFnInputEx({"player"}, &ctx), nullptr);
    EXPECT_EQ(player.playFnStruct(nullptr, &ctx), nullptr);
    IPlayController* none = nullptr;
    EXPECT_FALSE(player.closePlayer(&none));
    EXPECT_FALSE(player.closePlayer(nullptr));
}

TEST(EntryPlay, aHostStartsAndEndsAPreviewOfAnInputString) {
    ensureApp();
    MpPlayer player(nullptr);
    AVPreviewContext ctx = playContext(kPlayAll);
    IPlayController* c = player.playFnInput("player -i " + clipPath(), &ctx);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getVideoStream(), 0);
    EXPECT_EQ(c->getAudioStream(), 1);
    avMediainputfile* input = nullptr;
    ASSERT_TRUE(c->getInputFile(&input));
    EXPECT_NE(input, nullptr);
    Recorder listener;
    c->setEventListener(&listener, true);
    // The listener is attached first, and states() is read right after start with no wait, so the
    // playing state has to be reported before start returns.
    c->start(false, true);
    EXPECT_EQ(listener.states().front(), PLAY_STATE_PLAYING);
    EXPECT_TRUE(player.closePlayer(&c));
    EXPECT_EQ(c, nullptr);
}

TEST(EntryPlay, aWordListPlaysTheSameWay) {
    ensureApp();
    MpPlayer player(nullptr);
    AVPreviewContext ctx = playContext(kPreviewPlayAudio);
    IPlayController* c = player.playFnInputEx({"player", "-i", clipPath()}, &ctx);
    ASSERT_NE(c, nullptr);
    // Only the audio bit is set, so video reads -1, while audio keeps its index in the file, 1,
    // and is not renumbered to 0.
    EXPECT_EQ(c->getVideoStream(), -1);
    EXPECT_EQ(c->getAudioStream(), 1);
    EXPECT_TRUE(player.closePlayer(&c));
}

} // namespace
