// The frame and slice threads of the preview video decoders in one process. Each of them
// keeps pictures of its own, and ten previews of a plain clip need about a core in all, so
// the decoders that open beside others split one budget: alone a decoder takes a thread a
// core up to the budget, the second one half of it, and so on down to its own thread.
#pragma once

class DecoderThreadShare {
public:
    static constexpr int kBudget = 4;

    // The threads of a decoder opening on cores while open others hold shares.
    static int countFor(int cores, int open);
    // The shares held in the process now.
    static int sharesHeld();

    DecoderThreadShare() = default;
    ~DecoderThreadShare() { release(); }
    DecoderThreadShare(const DecoderThreadShare&) = delete;
    DecoderThreadShare& operator=(const DecoderThreadShare&) = delete;

    // Takes this decoder's share (once; a second call answers the same count).
    int take();
    // Gives it back once the decoder is closed.
    void release();
    bool held() const { return threads_ > 0; }

private:
    int threads_ = 0;
};
