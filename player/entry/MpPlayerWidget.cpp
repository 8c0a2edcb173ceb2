/*
 * Both calls hand the host widget to the widget code and turn an exception into null or false.
 */
#include "MpPlayer.h"

#include "widget/VideoWidgetHost.h"

MpVideoWidget* MpPlayer::createVideoWidget(QWidget* host) {
    try {
        return attachVideoWidget(host);
    } catch (...) {
        return nullptr;
    }
}

bool MpPlayer::destroyVideoWidget(QWidget* host) {
    try {
        return detachVideoWidget(host);
    } catch (...) {
        return false;
    }
}
