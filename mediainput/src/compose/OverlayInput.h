// The part of a composite input that lays overlay streams (burnt-in subtitles, a
// watermark) over its videos. By stream position it owns the overlay streams, the edit
// chains that stand in for the videos and the overlay editors that join the two, and it
// releases them in the order the pointers between them need.
#pragma once

#include "BaseInputProxy.h"
#include "BaseStreamProxy.h"
#include "EditChainStream.h"
#include "MiUtil.h"
#include "StreamEditor.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <map>
#include <memory>

template <class Overlay> class OverlayInput : public BaseInputProxy {
public:
    ~OverlayInput() override { releaseParts(); }

    // Each null when the position has none.
    EditChainStream* editChain(int position) const { return findOwned(chains_, position); }
    StreamEditor* overlayEditor(int position) const { return findOwned(editors_, position); }

protected:
    Overlay* overlayAt(int position) const { return findOwned(overlays_, position); }
    // The stream at position when it is a used video of the inner input, else null.
    MediaStream* usedVideoAt(int position) {
        MediaStream* st = streamAt(position);
        if (!dynamic_cast<BaseStreamProxy*>(st) || !st->isUsed() ||
            st->mediaType() != AVMEDIA_TYPE_VIDEO)
            return nullptr;
        return st;
    }
    // The overlay streams go first: they point at the editors and at the inner streams.
    void releaseParts() {
        overlays_.clear();
        replaced_.clear();
        chains_.clear();
        editors_.clear();
    }

    std::map<int, std::unique_ptr<Overlay>> overlays_;
    std::map<int, std::unique_ptr<EditChainStream>> chains_;
    std::map<int, std::unique_ptr<StreamEditor>> editors_;
};
