// Stand-in renders until the audio and video parts provide theirs: they open nothing, so
// a preview that has only these reports an input error and stops.

#include "PlayInterfaces.h"

namespace {

class NullVideoOutput : public IVideoOutput {
public:
    bool openStreams(avMediaInputStream*, avMediaInputStream*) override { return false; }
    bool onVideoFrame(const AVFrame*) override { return true; }
    bool enqueueSubtitle(AVSubtitle*) override { return false; }
    void flushForSeek() override {}
    void refreshTick() override {}
    double videoClock() const override { return 0; }
    double storedClock() const override { return 0; }
    void togglePauseClock() override {}
    bool rebuildEditor(const AVEditConf&) override { return false; }
    void releaseEditors() override {}
    void setOriginalViewSize(int, int) override {}
    void setRenderViewSize(int, int) override {}
    void setSnapshotBits(int) override {}
    void setInputEnded(bool) override {}
    void clearEndMarks() override {}
    bool addWidget(IVideoSink*) override { return false; }
    bool removeWidget(IVideoSink*) override { return false; }
    void abortWait() override {}
    void closeOutputs() override {}
};

} // namespace

std::unique_ptr<IVideoOutput> createVideoRender(IRenderHost&, QObject*) {
    return std::make_unique<NullVideoOutput>();
}
