// An edit chain over the wrapper of a real file stream, as the 3D, subtitle and watermark
// inputs stack them: the inner stream's own editor output goes through a second editor.
#include "EditChainStream.h"
#include "MediaInputBase.h"
#include "StreamEditor.h"
#include "TestMedia.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace {

// Packets are pushed into the file, its stream decodes them, and the frames are then pulled
// through the chain, whose editor crops them to 160x120.
TEST(EditChainOnFile, FramesComeOutOfTheChainsEditorAndTheRecordSaysSo) {
    const std::string clip = mp::test::mediaPath("h264_aac.mp4");
    avMediainputfile* file = avMedia_ParseInputFile(clip.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->streamCount, 2);
    avMedia_SetDiscardFlag(file->streams[0], 1);
    ASSERT_EQ(avMedia_StartInputFileEx(file, AV_APP_TYPE_INFO), 0);

    {
        // The chain wraps a stream owned by the file, so the inner scope destroys the chain and
        // its editor before the file is closed.
        EditChainStream chain(file->streams[0]->stream);
        ASSERT_TRUE(chain.open());
        // This is the chain's own configuration, changed in place. It is completed before init,
        // which receives the same pointer.
        EditConf* conf = chain.editConf();
        conf->cropOn = true;
        conf->cropZoom = CICropAndZoom{0, 0, 160, 120, 0};
        conf->outWidth = 160;
        conf->outHeight = 120;
        conf->aspectNum = 160;
        conf->aspectDen = 120;
        StreamEditor editor;
        // The label "i0" must match the name in the list given to init, which pairs names, streams
        // and configurations by position.
        chain.addEditor(&editor, "i0");
        ASSERT_EQ(editor.init("", {"i0"}, {&chain}, {conf}), 0);

        int frames = 0;
        int64_t lastPts = -1;
        // The deadline turns a stalled pipeline into a failed frame count instead of a test that
        // hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (frames < 10 && std::chrono::steady_clock::now() < deadline) {
            // Packets are pushed only while the chain has nothing ready. EAGAIN means the input
            // cannot go on yet, so the thread yields and asks again.
            if (!chain.hasOutput(true)) {
                const int ret = file->input->pushPacket();
                ASSERT_NE(ret, AVERROR_EOF);
                if (ret == AVERROR(EAGAIN))
                    std::this_thread::yield();
                continue;
            }
            AVFrame* frame = nullptr;
            ASSERT_TRUE(chain.getVideoFrame(&frame));
            EXPECT_EQ(frame->width, 160);
            EXPECT_EQ(frame->height, 120);
            // Starting from -1 lets a first timestamp of 0 pass; after that each must be strictly
            // greater.
            EXPECT_GT(frame->pts, lastPts);
            lastPts = frame->pts;
            // After a frame is taken, nextTimestamp reports that frame's own time.
            EXPECT_EQ(chain.nextTimestamp(), frame->pts);
            av_frame_free(&frame);
            ++frames;
        }
        EXPECT_EQ(frames, 10);

        avMediaInputStream record{};
        chain.fillStreamInfo(&record);
        EXPECT_EQ(record.width, 160);
        EXPECT_EQ(record.height, 120);
        EXPECT_EQ(record.timeBase.den, 1000000);
        EXPECT_EQ(record.mediaType, AVMEDIA_TYPE_VIDEO);
        // Filling a record may allocate these two buffers, and the caller releases them; av_free
        // accepts null.
        av_free(record.extradata);
        av_free(record.subtitleHeader);
        SRC_ST_PROP out{};
        chain.getOutProp(&out);
        EXPECT_EQ(out.video.width, 160);
        EXPECT_EQ(out.video.timeBaseDen, 1000000);
    }
    avMedia_CloseInputFile(file);
}

} // namespace
