// How the file record is built from whatever input a description made, on fake inputs
// put in place of the plug-in input.
#include "FakeMedia.h"
#include "LogCapture.h"
#include "NormalInputFile.h"
#include "StreamEditor.h"
#include "avMediaInput.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using mp::test::FakeMediaInput;
using mp::test::FakeMediaStream;

namespace {

// A video stream with a codec and a width of its choosing.
struct CodecStream : FakeMediaStream {
    CodecStream(MediaInputBase* owner, int index, int codec, int width)
        : FakeMediaStream(owner, index, AVMEDIA_TYPE_VIDEO), width_(width) {
        codecId_ = codec;
    }
    // The base fills the record first, so the width written afterwards is the one that stays. The
    // counter lets a test see how often the record was refreshed.
    void fillStreamInfo(avMediaInputStream* info) override {
        FakeMediaStream::fillStreamInfo(info);
        info->width = width_;
        ++fills;
    }
    bool geometryChanged() override { return changed; }
    bool open() override { return true; }
    int width_;
    int fills = 0;
    bool changed = false;
};

constexpr int kCompanionCodec = 0x57415834;

struct Streams {
    int codec;
    int width;
};
// The factory lambda takes no arguments and captures nothing, so the wanted streams reach Input
// through g_streams. The streams it builds come back through g_made as plain pointers, usable only
// while that input lives.
std::vector<Streams> g_streams;
std::vector<CodecStream*> g_made;

struct Input : FakeMediaInput {
    std::vector<std::unique_ptr<CodecStream>> owned;
    Input() {
        for (const Streams& s : g_streams) {
            // streamCount_ is read before addStream, so it is the position the new stream is about
            // to take. The vector owns the streams; the table is given plain pointers.
            owned.push_back(std::make_unique<CodecStream>(this, streamCount_, s.codec, s.width));
            g_made.push_back(owned.back().get());
            addStream(owned.back().get());
        }
    }
};

struct FakeFile {
    explicit FakeFile(std::vector<Streams> streams) {
        // The list has to be in place before parsing, because parsing runs the factory and with it
        // the constructor that reads the list.
        g_streams = std::move(streams);
        g_made.clear();
        NormalInputFile::setPluginInputFactory([]() -> MediaInputBase* { return new Input(); });
        file = avMedia_ParseInputFile("normal=fn:fake", nullptr);
    }
    ~FakeFile() {
        avMedia_CloseInputFile(file);
        // Removes the fake factory again, so it can't leak into tests that run later.
        NormalInputFile::setPluginInputFactory(nullptr);
    }
    avMediainputfile* file = nullptr;
};

TEST(AvMediaRecordBuild, WidestH264StreamNamesTheStereoCompanion) {
    // In the first row stream 1 is the widest H264 stream (1920 against 1280), so it names stream
    // 2 and the others keep -1. The third row has no companion to name, the fourth no H264 stream
    // that could name one.
    const struct {
        std::vector<Streams> streams;
        std::vector<int> companion;
    } rows[] = {
        {{{AV_CODEC_ID_H264, 1280}, {AV_CODEC_ID_H264, 1920}, {kCompanionCodec, 1920}},
         {-1, 2, -1}},
        {{{AV_CODEC_ID_H264, 1920}, {AV_CODEC_ID_H264, 1920}, {kCompanionCodec, 0}},
         {2, -1, -1}}, // equal widths: the first keeps it
        {{{AV_CODEC_ID_H264, 1280}, {AV_CODEC_ID_H264, 1920}}, {-1, -1}},
        {{{AV_CODEC_ID_MPEG4, 1920}, {kCompanionCodec, 1920}}, {-1, -1}},
    };
    for (const auto& row : rows) {
        FakeFile fake(row.streams);
        ASSERT_NE(fake.file, nullptr);
        ASSERT_EQ(fake.file->streamCount, static_cast<int>(row.companion.size()));
        for (size_t i = 0; i < row.companion.size(); ++i) {
            EXPECT_EQ(fake.file->streams[i]->companionStream, row.companion[i]) << i;
            EXPECT_EQ(fake.file->streams[i]->index, static_cast<int>(i));
        }
    }
}

TEST(AvMediaRecordBuild, AFrameWithChangedGeometryRefreshesItsRecord) {
    FakeFile fake({{AV_CODEC_ID_H264, 320}});
    ASSERT_NE(fake.file, nullptr);
    avMedia_SetDiscardFlag(fake.file->streams[0], 1);
    CodecStream* st = g_made.at(0);
    // An editor already bound: start builds none over the fake's empty description.
    StreamEditor bound;
    st->setEditor(&bound, "i0");
    ASSERT_EQ(avMedia_StartInputFile(fake.file), 0);
    const int fillsAfterStart = st->fills;
    // Changed after the start, so the record still holds 320 until a frame is delivered. That
    // delivery must set the packet's flag and fill the record exactly once more.
    st->changed = true;
    st->width_ = 640;
    st->addReady(0);
    avMediaInputPacket pkt{};
    ASSERT_EQ(avMedia_GetInputPkt(fake.file, &pkt), 0);
    EXPECT_EQ(pkt.kind, AVMI_PACKET_FRAME);
    EXPECT_EQ(pkt.geometryChanged, 1);
    EXPECT_EQ(st->fills, fillsAfterStart + 1);
    EXPECT_EQ(fake.file->streams[0]->width, 640);
    EXPECT_EQ(avMedia_ReleaseInputPkt(fake.file, &pkt), 0);
    // The editor is declared after the file and so is destroyed before it. Detaching it keeps the
    // stream from holding a pointer to a dead editor while the file closes.
    st->setEditor(nullptr, "");
}

// Throws from open or from filling the file record.
struct Throwing : FakeMediaInput {
    // Static because the factory creates the object inside the parse call, where the test can't
    // reach it.
    static bool inOpen;
    Throwing() { addFakeStream(AVMEDIA_TYPE_VIDEO); }
    bool open(const char*, FnInputParams*) override {
        if (inOpen)
            throw std::runtime_error("no open");
        return true;
    }
    void fillFileInfo(avMediainputfile*) override { throw std::runtime_error("no info"); }
};
bool Throwing::inOpen = false;

TEST(AvMediaRecordBuild, AnInputThatThrowsWhileOpeningOrFillingTheRecordLeaksNothing) {
    NormalInputFile::setPluginInputFactory([]() -> MediaInputBase* { return new Throwing(); });
    // With true the parse ends in open; with false open succeeds and fillFileInfo throws. Both
    // must end in a null record, with no exception reaching the caller.
    for (bool inOpen : {true, false}) {
        SCOPED_TRACE(inOpen);
        Throwing::inOpen = inOpen;
        EXPECT_EQ(avMedia_ParseInputFile("normal=fn:fake", nullptr), nullptr);
    }
    NormalInputFile::setPluginInputFactory(nullptr);
}

} // namespace
