// The frame and slice threads of the preview video decoders in one process. Each of them
// keeps pictures of its own, and ten previews of a plain clip need about a core in all, so
// the decoders that decode at once split one budget: alone a decoder takes a thread a core
// up to the budget, the second one half of it, and so on down to its own thread.
#pragma once

class DecoderThreadShare {
public:
    static constexpr int kBudget = 4;

    // The threads of a decoder opening on cores while open others hold shares.
    static int countFor(int cores, int open);
    // The shares held in the process now.
    static int sharesHeld();

    DecoderThreadShare() = default;
    ~DecoderThreadShare() { reset(); }
    DecoderThreadShare(const DecoderThreadShare&) = delete;
    DecoderThreadShare& operator=(const DecoderThreadShare&) = delete;

    // Takes this decoder's share as it opens and answers its thread count, which stays the
    // same for the decoder's life.
    int take();
    // A decoder at its end decodes nothing: it gives the share back (a merge's part that
    // played must not keep the next part to fewer threads), and takes it again for a seek.
    void release();
    void resume();
    // The decoder is closed: the next one counts afresh.
    void reset();

private:
    void count(bool on);

    int threads_ = 0;
    bool counted_ = false;
};
