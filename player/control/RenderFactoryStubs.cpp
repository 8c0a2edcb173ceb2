// Stand-in renders until the audio and video parts provide theirs: they open nothing, so
// a preview that has only these reports an input error and stops.

#include "PlayInterfaces.h"

namespace {

class NullAudioOutput : public IAudioOutput {
public:
    bool openDevice(avMediaInputStream*) override { return false; }
    void closeDevice() override {}
    bool pushFrame(const AVFrame*) override { return true; }
    bool rebuildEditor(const AVEditConf*) override { return false; }
    void flushQueue(bool) override {}
    double audioClock() const override { return 0; }
    double storedClock() const override { return 0; }
    void setInputEnded(bool) override {}
    void clearEndMarks() override {}
};

} // namespace

std::unique_ptr<IAudioOutput> createAudioRender(IRenderHost&, QObject*) {
    return std::make_unique<NullAudioOutput>();
}
