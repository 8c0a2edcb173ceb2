// Starting and ending a preview from the entry class.

#include "MpPlayer.h"

#include "IPlayController.h"
#include "control/MpPlayCtrlThread.h"

IPlayController* MpPlayer::playFnStruct(avMediainputfile* input, AVPreviewContext* context) {
    try {
        return MpPlayCtrlThread::startPreview(input, context);
    } catch (...) {
        return nullptr;
    }
}

bool MpPlayer::closePlayer(IPlayController** controller) {
    try {
        return MpPlayCtrlThread::closePreview(controller);
    } catch (...) {
        return false;
    }
}
