/*
 * Presents several inner inputs to the host as one input with a single stream table. Parsing fills
 * inputs_ and sts_; rebuildStreamTable() then puts wrappers on the inner streams, numbers them and
 * records in streamInput_ which input serves which position. In sequential mode playback calls go
 * to current_, which selectInput() has to set first; in parallel mode they loop over the inputs,
 * and packets come from the input whose stream is furthest behind. getPacket() remembers the inner
 * stream number in lastInnerIndex_ so that pushPacket() can hand the packet back under it.
 */
#include "BaseInputProxy.h"

#include "MiLog.h"
#include "MiLogTags.h"
#include "NestedInputs.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
}

BaseInputProxy::BaseInputProxy(bool parallel) : parallel_(parallel ? 1 : 0) {
    // An item that cannot be opened leaves no slot, so later ones move up: if the second of three
    // fails, the third gets index 1. addInput() is virtual, so an override sees each input as it
    // is parsed.
    registerKey("fn", [this](const std::string& value) {
        MediaInputBase* input = nestedInputOpener().openDescription(value);
        if (!input) {
            miLog(mitag::kBase, MI_LOG_ERROR, "Can not create the input as a normal type");
            return;
        }
        addInput(input);
    });
    registerKey("sts", [this](const std::string& value) {
        std::vector<int> more;
        splitInts(value, &more);
        // Repeated keys add up instead of replacing: 2 and 0 followed by 1 give the list 2, 0, 1.
        // Order matters, as the place in the list is the position the host uses.
        sts_.insert(sts_.end(), more.begin(), more.end());
    });
}

BaseInputProxy::~BaseInputProxy() {
    deleteAllInputs();
}

MediaInputBase* BaseInputProxy::inputAt(int index) const {
    if (index < 0 || index >= inputCount())
        return nullptr;
    return inputs_[index].get();
}

MediaInputBase* BaseInputProxy::inputForPosition(int position) const {
    auto it = streamInput_.find(position);
    return it == streamInput_.end() ? nullptr : it->second;
}

void BaseInputProxy::addInput(MediaInputBase* input) {
    // The streams of the new input stay out of the table until rebuildStreamTable() runs, for
    // instance through onParsed().
    inputs_.emplace_back(input);
}

bool BaseInputProxy::open(const char* path, FnInputParams* options) {
    if (parallel_) {
        miLog(mitag::kBaseLower, MI_LOG_ERROR, "should not go here when open");
        return false;
    }
    return current_ && current_->open(path, options);
}

void BaseInputProxy::stop() {
    if (!parallel_) {
        if (current_)
            current_->stop();
        return;
    }
    for (auto& in : inputs_)
        if (in)
            in->stop();
}

bool BaseInputProxy::eof() {
    // Having no current input counts as ended. In parallel mode a single input with something left
    // keeps the whole from ending.
    if (!parallel_)
        return current_ ? current_->eof() : true;
    for (auto& in : inputs_)
        if (in && !in->eof())
            return false;
    return true;
}

int BaseInputProxy::flushStreams() {
    if (!parallel_) {
        if (current_) {
            int ret = current_->flushStreams();
            // Only -1 moves on to the base class's own flush; other results, 0 included, go
            // straight to the caller.
            if (ret != -1)
                return ret;
        }
        return MediaInputBase::flushStreams();
    }
    // The loop does not stop at the first 0, so every input is flushed in each round; the base
    // class gets its turn once none of them returns 0.
    bool allDrained = true;
    for (auto& in : inputs_)
        if (in && in->flushStreams() == 0)
            allDrained = false;
    return allDrained ? MediaInputBase::flushStreams() : 0;
}

int BaseInputProxy::programCount() {
    if (!current_) {
        miLog(mitag::kBaseProxy, MI_LOG_ERROR, "programCount while not select any input");
        return 0;
    }
    return current_->programCount();
}

int BaseInputProxy::streamCount() {
    if (sts_.empty())
        return streamCount_;
    // A list of 2 over a table of 5 streams gives 2; a list of 7 over the same table gives 5.
    return std::min(static_cast<int>(sts_.size()), streamCount_);
}

int BaseInputProxy::streamCountInProgram(int) {
    miLog(mitag::kBaseProxy, MI_LOG_ERROR, "streamCountInProgram not implemented");
    return 0;
}

MediaStream* BaseInputProxy::streamAt(int position) {
    // Replacements are keyed by host position and looked up first, so they win over the table and
    // stay in force when it is rebuilt.
    auto replaced = replaced_.find(position);
    if (replaced != replaced_.end())
        return replaced->second;
    // With sts 2, 0 position 0 gives streams_[2] and position 1 gives streams_[0]. A position past
    // the list is taken as a table index. The bounds are checked after the mapping because a
    // listed number may itself lie outside the table.
    int index = position;
    if (position >= 0 && position < static_cast<int>(sts_.size()))
        index = sts_[position];
    if (index < 0 || index >= streamCount_)
        return nullptr;
    return streams_[index];
}

MediaStream* BaseInputProxy::streamInProgramAt(int, int) {
    miLog(mitag::kBaseProxy, MI_LOG_ERROR, "streamInProgramAt not implemented");
    return nullptr;
}

bool BaseInputProxy::seekable() {
    if (!parallel_)
        return current_ ? current_->seekable() : true;
    for (auto& in : inputs_)
        if (in && !in->seekable())
            return false;
    return true;
}

int64_t BaseInputProxy::duration() {
    // Lengths of 10 s, 0 and 4 s give 14 s in sequence and 4 s in parallel. A result of 0 means
    // that no length has been taken yet.
    int64_t result = 0;
    for (auto& in : inputs_) {
        if (!in)
            continue;
        int64_t d = in->duration();
        if (!parallel_)
            result += d;
        else if (d > 0 && (result == 0 || d < result))
            result = d; // the shortest known length bounds the mix; unknown ones do not
    }
    return result;
}

int64_t BaseInputProxy::getConvertedDuration() {
    int64_t result = 0;
    for (auto& in : inputs_) {
        if (!in)
            continue;
        // Parallel inputs yield the longest length here, unlike in duration(): 10 s and 4 s give
        // 10 s.
        int64_t d = in->getConvertedDuration();
        result = parallel_ ? std::max(result, d) : result + d;
    }
    return result;
}

bool BaseInputProxy::start() {
    if (!parallel_)
        return current_ ? current_->start() : true;
    for (auto& in : inputs_)
        if (in && !in->start())
            return false;
    return true;
}

int64_t BaseInputProxy::seekPoint() const {
    if (!parallel_)
        return current_ ? current_->seekPoint() : 0;
    return !inputs_.empty() && inputs_[0] ? inputs_[0]->seekPoint() : 0;
}

bool BaseInputProxy::seekTo(int64_t microseconds, int stream) {
    if (!parallel_) {
        if (!current_ || !current_->seekTo(microseconds, stream))
            return false;
    } else {
        // The first refusal ends the loop: inputs before it have already moved, later ones have
        // not, and the base class's seek is not run.
        for (auto& in : inputs_)
            if (in && !in->seekTo(microseconds, stream))
                return false;
    }
    return MediaInputBase::seekTo(microseconds, stream);
}

bool BaseInputProxy::seekCurrent(int64_t microseconds, int stream) {
    if (!current_ || !current_->seekTo(microseconds, stream))
        return false;
    seekStream_ = stream;
    clearCurPacket();
    return true;
}

int BaseInputProxy::getPacket(AVPacket* packet) {
    if (!parallel_) {
        if (!current_)
            return -1;
        int ret = current_->getPacket(packet);
        if (ret >= 0)
            translatePacketStream(packet);
        return ret;
    }
    // Chosen anew for each packet, since reading moves the timestamps. pushPacket() relies on
    // slowest_ still naming the same input afterwards.
    findSlowestStream();
    if (slowest_ < 0) {
        miLog(mitag::kBase, MI_LOG_ERROR, "Why slowest st is NULL");
        return AVERROR_EOF;
    }
    MediaInputBase* source = inputForPosition(slowest_);
    if (!source)
        return -1;
    int ret = source->getPacket(packet);
    if (ret >= 0) {
        // The packet is the source's next one, of whichever of its streams: its place in the
        // flat table is the source's first place plus its own index, not the slowest one.
        lastInnerIndex_ = packet->stream_index;
        // With inputs of 2 and 3 streams, stream 1 of the second has flat index 2 + 1 = 3. If sts
        // is 3, 0 that is position 0, and the packet leaves with the index of the stream there.
        const int flat = flatPosition(source, packet->stream_index);
        const int position = flat < 0 ? -1 : findListedStream(flat);
        if (MediaStream* st = position >= 0 ? streamAt(position) : nullptr)
            packet->stream_index = st->index();
    }
    return ret;
}

// Counts streams in the order of inputs_, skipping null slots, exactly as syncStreamWrappers()
// fills the table. The two must stay in step, or packets would get another stream's number.
int BaseInputProxy::flatPosition(const MediaInputBase* source, int innerIndex) const {
    int first = 0;
    for (const auto& in : inputs_) {
        if (!in)
            continue;
        if (in.get() == source)
            return innerIndex >= 0 && innerIndex < in->streamCount() ? first + innerIndex : -1;
        first += in->streamCount();
    }
    return -1;
}

int BaseInputProxy::pushPacket(AVPacket* packet) {
    // No new choice is made here: the packet goes back to the input it was read from. A call
    // therefore belongs to the latest getPacket(), whose stream number lastInnerIndex_ still
    // holds.
    MediaInputBase* target = parallel_ ? inputForPosition(slowest_) : current_;
    if (!target)
        return -1;
    // The inner input sees its own numbering again.
    if (packet)
        packet->stream_index = lastInnerIndex_;
    int ret = target->pushPacket(packet);
    if (ret < 0 && packet)
        translatePacketStream(packet);
    return ret;
}

// The caller speaks in host positions, the inner input in its own indexes: with sts 2, 0 the pair
// 0, 1 is handed on as 2, 0. Numbers outside the list pass unchanged.
void BaseInputProxy::pairStreams(int companionIndex, int baseIndex) {
    const int listed = static_cast<int>(sts_.size());
    if (companionIndex >= 0 && companionIndex < listed)
        companionIndex = sts_[companionIndex];
    if (baseIndex >= 0 && baseIndex < listed)
        baseIndex = sts_[baseIndex];
    if (current_)
        current_->pairStreams(companionIndex, baseIndex);
}

void BaseInputProxy::fillFileInfo(avMediainputfile* info) {
    if (current_)
        current_->fillFileInfo(info);
}

int BaseInputProxy::getSpecInfo(int what, int argument) {
    return current_ ? current_->getSpecInfo(what, argument) : -1;
}

void BaseInputProxy::setAppType(AVAppType type) {
    MediaInputBase::setAppType(type);
    for (auto& in : inputs_)
        if (in)
            in->setAppType(type);
}

void BaseInputProxy::replaceStream(int position, MediaStream* stream) {
    MediaStream* old = streamAt(position);
    if (!old || !stream)
        return;
    // The index is read before the swap, as streamAt() would return the new stream afterwards. The
    // old one may itself be an earlier replacement.
    int index = old->index();
    replaced_[position] = stream;
    stream->setIndex(index);
}

void BaseInputProxy::findSlowestStream() {
    int64_t smallest = INT64_MAX;
    const int count = streamCount();
    for (int p = 0; p < count; ++p) {
        MediaStream* st = streamAt(p);
        if (!st || !st->isUsed())
            continue;
        int64_t ts = st->nextTimestamp();
        // The strict comparison lets the lowest position win a tie. AV_NOPTS_VALUE is the smallest
        // int64_t, so a used stream without a known time is served first.
        if (ts < smallest) {
            smallest = ts;
            slowest_ = p;
        }
    }
}

bool BaseInputProxy::selectInput(int index) {
    if (index < 0 || index >= inputCount()) {
        current_ = nullptr;
        return false;
    }
    MediaInputBase* previous = current_;
    streamInput_.clear();
    current_ = inputs_[index].get();
    bool ok = true;
    if (current_) {
        const int count = current_->streamCount();
        for (int p = 0; p < count; ++p) {
            MediaStream* st = current_->streamAt(p);
            // A failed open does not stop the loop: the remaining streams are still opened and the
            // input still becomes current, though the result is false.
            if (st && st->isUsed() && !st->open())
                ok = false;
            streamInput_[p] = current_;
        }
    }
    // Also needed when the chosen slot is null but an input was current before, so that the
    // wrappers let go of the previous streams.
    if (previous || current_)
        rebuildStreamTable();
    return ok;
}

void BaseInputProxy::rebuildStreamTable() {
    // Has to come first: the numbering below goes through streams_ and streamCount_, which this
    // call refreshes.
    syncStreamWrappers();
    if (!parallel_) {
        if (!current_)
            return;
        const int count = streamCount();
        for (int p = 0; p < count; ++p) {
            if (MediaStream* st = streamAt(p))
                st->setIndex(p);
            streamInput_[p] = current_;
        }
        return;
    }
    // p runs on across the inputs: with 2 and 3 streams the first gets places 0 and 1, the second
    // 2 to 4.
    int p = 0;
    for (auto& in : inputs_) {
        if (!in)
            continue;
        const int count = in->streamCount();
        for (int i = 0; i < count; ++i, ++p) {
            // The flat table by itself: an sts list renumbers what it exposes below.
            if (p < streamCount_ && streams_[p])
                streams_[p]->setIndex(p);
            streamInput_[p] = in.get();
        }
    }
    if (sts_.empty())
        return;
    const int count = streamCount();
    for (int pos = 0; pos < count; ++pos) {
        // A stream carries the position the host sees it at.
        if (MediaStream* st = streamAt(pos))
            st->setIndex(pos);
        // Turns the flat index into an index within one input by taking off the stream counts
        // passed on the way. With inputs of 2 and 3 streams, 3 becomes 1 in the second input. A
        // negative number finds no holder and leaves a null route.
        int s = pos < static_cast<int>(sts_.size()) ? sts_[pos] : pos;
        MediaInputBase* holder = nullptr;
        for (auto& in : inputs_) {
            if (!in || s < 0)
                continue;
            const int n = in->streamCount();
            if (s < n) {
                holder = in.get();
                break;
            }
            s -= n;
        }
        streamInput_[pos] = holder;
        if (!holder)
            miLog(mitag::kBase, MI_LOG_ERROR, "can not locate input for stream %d", pos);
    }
}

std::unique_ptr<BaseStreamProxy> BaseInputProxy::makeWrapper() {
    return std::make_unique<BaseStreamProxy>();
}

void BaseInputProxy::syncStreamWrappers() {
    std::vector<MediaStream*> inner;
    auto collect = [&inner](MediaInputBase* in) {
        const int count = in->streamCount();
        for (int i = 0; i < count; ++i)
            inner.push_back(in->streamAt(i));
    };
    if (!parallel_) {
        if (current_)
            collect(current_);
    } else {
        for (auto& in : inputs_)
            if (in)
                collect(in.get());
    }
    size_t p = 0;
    for (MediaStream* st : inner) {
        if (p >= static_cast<size_t>(kMaxStreams))
            break;
        // Wrappers are reused by place and never freed on a switch, so a stream pointer the host
        // got earlier stays valid and simply shows the new inner stream.
        if (p >= wrappers_.size())
            wrappers_.push_back(makeWrapper());
        wrappers_[p]->setInnerStream(st);
        streams_[p] = wrappers_[p].get();
        ++p;
    }
    // Going from 3 streams to 2 leaves the third wrapper empty rather than pointing into the
    // former input; it is filled again when a third stream appears.
    for (size_t q = p; q < wrappers_.size(); ++q)
        wrappers_[q]->setInnerStream(nullptr);
    streamCount_ = static_cast<int>(p);
}

void BaseInputProxy::translatePacketStream(AVPacket* packet) {
    // Recorded before the early returns, because pushPacket() needs the number even when nothing
    // is translated.
    lastInnerIndex_ = packet->stream_index;
    const int index = packet->stream_index;
    if (sts_.empty() || index < 0 || !current_ || index >= current_->streamCount())
        return;
    int position = findListedStream(index);
    if (position < 0)
        return;
    if (MediaStream* st = streamAt(position))
        packet->stream_index = st->index();
}

int BaseInputProxy::findListedStream(int innerIndex) const {
    if (sts_.empty())
        return innerIndex;
    // A stream listed twice is found at its first place.
    auto it = std::find(sts_.begin(), sts_.end(), innerIndex);
    return it == sts_.end() ? -1 : static_cast<int>(it - sts_.begin());
}

void BaseInputProxy::deleteInput(int index) {
    MediaInputBase* victim = inputAt(index);
    if (!victim)
        return;
    // Nothing may keep pointing into the streams that go with it.
    std::vector<MediaStream*> gone;
    // The stream pointers have to be collected while the input is alive, as they are compared with
    // those in the wrappers.
    const int count = victim->streamCount();
    for (int i = 0; i < count; ++i)
        gone.push_back(victim->streamAt(i));
    for (auto& w : wrappers_)
        if (std::find(gone.begin(), gone.end(), w->innerStream()) != gone.end())
            w->setInnerStream(nullptr);
    for (auto& route : streamInput_)
        if (route.second == victim)
            route.second = nullptr;
    if (current_ == victim)
        current_ = nullptr;
    // The slot itself stays, so the indexes of the other inputs do not shift. Freeing comes last,
    // after wrappers, routes and current_ have let go.
    inputs_[index].reset();
}

void BaseInputProxy::deleteAllInputs() {
    for (int i = 0; i < inputCount(); ++i)
        deleteInput(i);
}
