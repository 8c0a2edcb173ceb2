#include <IPlayController.h>
#include <MpPlayer.h>

#include <cstdio>

namespace {

// A host's listener: its type information and that of the interface are the host's own,
// so casting it back needs nothing more from the library.
class Listener : public IPlayEventListener {
public:
    void onStateChanged(int) override {}
    void onSnapshot(const unsigned char*, int, int, int, int, double) override {}
    void onOriginalFrame(const unsigned char*, int, int, int, double) override {}
    void onRenderFrame(const unsigned char*, int, int, int, double) override {}
    void onSeekDone(void*) override {}
};

} // namespace

int main() {
    Listener listener;
    IPlayEventListener* volatile given = &listener;
    const bool castBack = dynamic_cast<Listener*>(given) == &listener;
    const bool layout = MpPlayer::get_default_channel_layout(2) != 0;
    std::printf("host %s\n", castBack && layout ? "ok" : "failed");
    return 0;
}
