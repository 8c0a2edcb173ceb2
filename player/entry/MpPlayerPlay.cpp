// Starting and ending a preview from the entry class.

#include "MpPlayer.h"

#include "IPlayController.h"
#include "avMediaInput.h"
#include "control/MpPlayCtrlThread.h"
#include "options/FnOptions.h"

namespace {

// Plays what a parse opened; on failure the input and the parse state go.
IPlayController* playParsed(MpPlayer& player, avMediainputfile* input, AVPreviewContext* context) {
    if (!input)
        return nullptr;
    // On success the preview goes on using the input, so it is left open. An exception while
    // starting also arrives here as null, since playFnStruct catches it, and so reaches the same
    // clean-up.
    IPlayController* controller = player.playFnStruct(input, context);
    if (!controller) {
        avMedia_CloseInputFile(input);
        fnopt_ReleaseLocked();
    }
    return controller;
}

} // namespace

IPlayController* MpPlayer::playFnInput(const QString& input, AVPreviewContext* context) {
    // Checked before the parse, so no input is opened that nothing could play.
    if (!context)
        return nullptr;
    try {
        return playParsed(*this, parseFnInput(input), context);
    } catch (...) {
        return nullptr;
    }
}

IPlayController* MpPlayer::playFnInputEx(const QStringList& words, AVPreviewContext* context) {
    if (!context)
        return nullptr;
    try {
        return playParsed(*this, parseFnInputEx(words), context);
    } catch (...) {
        return nullptr;
    }
}

// On null the input is still the caller's to close, as playParsed does.
IPlayController* MpPlayer::playFnStruct(avMediainputfile* input, AVPreviewContext* context) {
    try {
        return MpPlayCtrlThread::startPreview(input, context);
    } catch (...) {
        return nullptr;
    }
}

bool MpPlayer::closePlayer(IPlayController** controller) {
    try {
        if (!MpPlayCtrlThread::closePreview(controller))
            return false;
        // Released only after the preview has really closed; a refused close, such as one from
        // inside a listener callback, leaves the parse state alone.
        fnopt_ReleaseLocked();
        return true;
    } catch (...) {
        return false;
    }
}
