#include <MpPlayer.h>

#include <cstdio>

int main() {
    std::printf("host %s\n", MpPlayer::get_default_channel_layout(2) != 0 ? "ok" : "failed");
    return 0;
}
