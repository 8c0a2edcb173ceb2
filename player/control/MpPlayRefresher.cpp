/*
 * Runs the controller's refresh_thread on its own thread, which ends when that call returns.
 */
#include "MpPlayRefresher.h"

#include "MpPlayController.h"

MpPlayRefresher::MpPlayRefresher(MpPlayController* controller)
    : QThread(controller), controller_(controller) {}

void MpPlayRefresher::run() {
    controller_->refresh_thread();
}
