/*
 * Puts a watermark on the inner input's videos in two phases. Once the keys are parsed, onParsed()
 * opens the watermark file separately for each video and swaps an edit chain in for that stream;
 * start() then builds the overlay editors on those chains. While playing, getPacket() asks the
 * editors which picture they lack and reads from the watermark file or the main input accordingly.
 * It records the choice in readingWatermark_ and watermarkIndex_, and pushPacket() relies on both,
 * so a packet has to be pushed before the next one is fetched.
 */
#include "WaterMarkInput.h"

#include "CLocale.h"
#include "EditChainStream.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "MiUtil.h"
#include "NestedInputs.h"
#include "StreamEditor.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

WaterMStream::WaterMStream(const WaterMarkPlacement& placement) : placement_(placement) {
    ownGeometry_ = false;
}

WaterMStream::~WaterMStream() {
    dropInput();
}

// inner_ points at a stream obtained from input_, so it is cleared before the input is released
// and never dangles.
void WaterMStream::dropInput() {
    inner_ = nullptr;
    input_.reset();
}

// With a width of 64, a height of 32 and the file logo.png the text is
// "normal=raw:ffmpeg,crop:0:0:0:0:64:32:64:32:0,fn:file:logo.png". A width of 0 leaves the crop
// part out, whatever the height.
std::string WaterMStream::watermarkDescription(const std::string& fileName,
                                               const WaterMarkPlacement& placement) {
    std::string text = "normal=raw:ffmpeg";
    if (placement.width != 0)
        text += formatC(",crop:0:0:0:0:%d:%d:%d:%d:0", placement.width, placement.height,
                        placement.width, placement.height);
    // Stock FFmpeg has no separate Unicode file protocol; paths here are UTF-8 already.
    text += ",fn:file:";
    // A comma separates the items of a description, so one inside the file name gets a backslash:
    // "a,b.png" becomes "a\,b.png".
    for (char c : fileName) {
        if (c == ',')
            text += '\\';
        text += c;
    }
    return text;
}

// Also serves to rewind: the old input is dropped and the ended mark cleared before the file is
// opened again from its beginning.
bool WaterMStream::openWatermark(const std::string& fileName) {
    fileName_ = fileName;
    dropInput();
    watermarkEnded_ = false;
    input_.reset(nestedInputOpener().openDescription(watermarkDescription(fileName, placement_)));
    if (!input_)
        return false;
    const int count = input_->streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = input_->streamAt(i);
        if (!st || st->mediaType() != AVMEDIA_TYPE_VIDEO)
            continue;
        st->setUsed(true);
        if (!st->open()) {
            miLog(mitag::kWaterMarkStream, MI_LOG_ERROR, "Can not init the water mark stream");
            return false;
        }
        // Set only after open() succeeded; a file without any video stream leaves it null and is
        // refused below.
        inner_ = st;
        break;
    }
    if (!inner_) {
        miLog(mitag::kWaterMarkStream, MI_LOG_ERROR, "Can not init the water mark stream");
        return false;
    }
    if (!input_->start()) {
        miLog(mitag::kWaterMarkStream, MI_LOG_ERROR, "Can not open water mark input at %s",
              maskCredentials(fileName).c_str());
        return false;
    }
    return true;
}

int WaterMStream::getWatermarkPacket(AVPacket* packet) {
    if (!input_) {
        miLog(mitag::kWaterMarkStream, MI_LOG_ERROR, "Why no input when getting packet");
        return AVERROR_EOF;
    }
    const int ret = input_->getPacket(packet);
    if (ret >= 0)
        return ret;
    // An error that arrives once the stream is at its end counts as the end, so getPacket() drains
    // the decoder instead of passing the error up.
    if (inner_ && inner_->isEOF())
        return AVERROR_EOF;
    return ret;
}

// Reopens the file only if the watermark has run out; one that is still delivering frames is left
// alone. A failed reopening is logged and still answered with 0.
int WaterMStream::onEditorChanged(StreamEditor* editor, const std::string&, SRC_ST_PROP*) {
    if (!watermarkEnded_ && !(inner_ && inner_->isEOF()))
        return 0;
    // A still image gave its only frame; the rebuilt graph needs it again.
    const std::string name = editorInputName();
    if (!openWatermark(fileName_)) {
        miLog(mitag::kWaterMarkStream, MI_LOG_ERROR,
              "Can not start the input while receiving editor stream changed msg");
        return 0;
    }
    setEditor(editor, name);
    return 0;
}

WaterMarkInput::WaterMarkInput() {
    registerKey("wf", [this](const std::string& value) { file_ = value; });
    // "10:20:64:32:50" means x 10, y 20, width 64, height 32 and transparency 50. Any other number
    // of values is logged and the earlier placement stays.
    registerKey("wopt", [this](const std::string& value) {
        std::vector<int> v;
        splitInts(value, &v);
        if (v.size() != 5) {
            miLog(mitag::kWaterMark, MI_LOG_ERROR, "the params number is not correct for WM");
            return;
        }
        placement_ = WaterMarkPlacement{v[0], v[1], v[2], v[3], v[4]};
    });
}

WaterMarkInput::~WaterMarkInput() = default;

std::string WaterMarkInput::overlayGraph(const WaterMarkPlacement& p) {
    if (p.transparency < 1)
        return formatC("[i0] [i1] overlay=%d:%d ", p.x, p.y);
    // Above 100 the divisor would reach zero or turn negative.
    const int transparency = std::min(p.transparency, 100);
    // The alpha of the watermark is divided before it is laid over the picture. Transparency 1
    // gives 100/100, a divisor of 1.0 that changes nothing; 51 gives 100/50 = 2.0, half the alpha;
    // 100 gives 100/1 = 100.0, nearly invisible.
    return formatC("[i1] format=rgba,lutrgb=a=val/%1.1f [over_o]; [i0] [over_o] overlay=%d:%d ",
                   100.0 / (101 - transparency), p.x, p.y);
}

// Runs after all keys were handled, so the file and the placement may come in either order.
void WaterMarkInput::onParsed() {
    selectInput(0);
    rebuildStreamTable();
    const int count = streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = streamAt(i);
        if (!dynamic_cast<BaseStreamProxy*>(st))
            continue;
        MediaStream* innermost = BaseStreamProxy::innermostStream(st);
        if (!innermost || innermost->mediaType() != AVMEDIA_TYPE_VIDEO)
            continue;
        std::unique_ptr<WaterMStream> mark(new WaterMStream(placement_));
        // The file is opened before the stream is replaced, so on failure this video and the later
        // ones keep their plain streams, while earlier ones keep their watermark.
        if (!mark->openWatermark(file_)) {
            miLog(mitag::kWaterMarkInput, MI_LOG_ERROR, "can not start wm file for vid %d", i);
            break;
        }
        overlays_[i] = std::move(mark);
        std::unique_ptr<EditChainStream> chain(new EditChainStream(st));
        chain->setLabel(formatC("Watermark for vid %d", i));
        // The stream table gets a bare pointer; chains_ holds the ownership and must outlive the
        // table's use of it.
        replaceStream(i, chain.get());
        chains_[i] = std::move(chain);
    }
}

bool WaterMarkInput::start() {
    if (!BaseInputProxy::start())
        return false;
    const std::string graph = overlayGraph(placement_);
    const int count = streamCount();
    for (int i = 0; i < count; ++i) {
        MediaStream* st = usedVideoAt(i);
        if (!st)
            continue;
        auto chainIt = chains_.find(i);
        WaterMStream* mark = watermarkStream(i);
        // A video after the first one whose watermark failed plays unmarked.
        if (chainIt == chains_.end() && !mark)
            continue;
        // The chain made in onParsed() must still be the stream in the table, and its watermark
        // must exist; otherwise the editor would be attached to a chain that nobody reads.
        if (chainIt == chains_.end() || chainIt->second.get() != st || !mark) {
            miLog(mitag::kWaterMarkLong, MI_LOG_ERROR,
                  "Can not get the replaced stream while starting");
            return false;
        }
        // Built once: the chain reads the first editor it was given.
        if (overlayEditor(i))
            continue;
        EditChainStream* chain = chainIt->second.get();
        chain->setUsed(true);
        StreamEditor* editor = OverlayEditor::create(
            editors_[i], chain,
            [mark](StreamEditor* e, const std::string& n) { mark->setEditor(e, n); });
        if (OverlayEditor::init(editor, graph, chain, mark, mark->editConf()) < 0) {
            miLog(mitag::kWaterMarkLong, MI_LOG_ERROR,
                  "Can not open stream editor for water mark input");
            return false;
        }
    }
    return true;
}

int WaterMarkInput::getPacket(AVPacket* packet) {
    // Without a watermark anywhere the main input plays as it is.
    if (editors_.empty())
        return BaseInputProxy::getPacket(packet);
    int result = AVERROR_EOF;
    bool mainNeeded = false;
    // An editor that wants the main picture does not end the search, because a later editor may be
    // waiting for its watermark, and that is read first.
    for (auto& [index, editor] : editors_) {
        const std::string wanted = editor->chooseInput();
        if (wanted == "i0") {
            mainNeeded = true;
            continue;
        }
        if (wanted != "i1")
            continue;
        readingWatermark_ = true;
        watermarkIndex_ = index;
        WaterMStream* mark = watermarkStream(index);
        // The decoder still had frames to give, so no new watermark packet is needed and this call
        // reads the main input instead.
        if (mark->hasOutput(true)) {
            result = AVERROR(EAGAIN);
            mainNeeded = true;
            break;
        }
        const int ret = mark->getWatermarkPacket(packet);
        if (ret >= 0)
            return ret;
        if (ret == AVERROR_EOF) {
            // Drain what the decoder still holds; that also ends the editor's input.
            mark->flushOutput(true);
            // If the flush did not bring the stream to its end, a null frame tells the editor that
            // "i1" is finished, so it stops waiting for watermark pictures.
            if (!mark->isEOF())
                editor->pushFrame("i1", nullptr);
            // Remembered so that onEditorChanged() reopens the file when the graph is rebuilt.
            mark->setWatermarkEnded();
            result = AVERROR(EAGAIN);
            mainNeeded = true;
            break;
        }
        result = ret;
        break;
    }
    // An editor that asks for nothing more has its video done; the main input's other
    // streams still play to their own end.
    if (!mainNeeded && result != AVERROR_EOF)
        return result;
    readingWatermark_ = false;
    return BaseInputProxy::getPacket(packet);
}

int WaterMarkInput::pushPacket(AVPacket* packet) {
    // A watermark packet belongs to the nested input it was read from, so it goes back there and
    // not to the main input.
    if (!readingWatermark_)
        return BaseInputProxy::pushPacket(packet);
    WaterMStream* mark = watermarkStream(watermarkIndex_);
    MediaInputBase* input = mark ? mark->watermarkInput() : nullptr;
    if (!input) {
        miLog(mitag::kWaterMarkStream, MI_LOG_ERROR, "Why no input when pushing packet");
        return AVERROR_EOF;
    }
    return input->pushPacket(packet);
}
