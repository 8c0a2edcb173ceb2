#pragma once

// The control thread of a preview: creates its controller, runs the event loop that
// carries the commands, and deletes the controller when the loop ends.

#include "MpPlayController.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

struct avMediainputfile;
struct AVPreviewContext;

class MpPlayCtrlThread : public QThread {
    Q_OBJECT
public:
    explicit MpPlayCtrlThread(avMediainputfile* input,
                              MpPlayController::Options options = MpPlayController::Options());

    MpPlayController* controller() const { return controller_.load(); }
    // Blocks until the controller is there or the thread has ended without one.
    MpPlayController* waitForController();

    // Starts a preview of the input with the host's settings; null when either is null
    // or no controller could be made (the input then stays the caller's).
    static MpPlayController*
    startPreview(avMediainputfile* input, const AVPreviewContext* context,
                 const MpPlayController::Options& options = MpPlayController::Options());
    // Ends a preview: false for a null or foreign controller, and on the preview's own
    // control thread, which cannot wait for itself.
    static bool closePreview(IPlayController** controller);

protected:
    void run() override;

private:
    avMediainputfile* input_;
    MpPlayController::Options options_;
    std::atomic<MpPlayController*> controller_{nullptr};
    std::mutex lock_;
    std::condition_variable published_;
    bool done_ = false;
};
