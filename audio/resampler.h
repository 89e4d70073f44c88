// Playing a stereo 16-bit track at any speed but ±1, and mending the left-channel glitches of
// recorded stereo: the 8-tap sinc resampler of the play task, with its 16-frame window kept
// between calls so every source frame is read once, and the glitch repair of a buffer of pairs.
#pragma once

#include <cstdint>

namespace audio {

// 8-tap interpolation of a stereo stream. The window holds 16 stereo frames as 32-bit values:
// entries 0 to 7 the older half, 8 to 15 the newer. The read position X counts frames with
// four frames of delay, so after a reset the first output pair is source frame 0 itself.
class Resampler {
public:
    Resampler() { reset(); }
    void reset();

    // Produces up to n output samples (n even) at the increment |speed| frames per pair and
    // returns the samples produced. The window takes 8 more frames when it needs them: from
    // `source` frames 0 to 7 forward (speed > 0), frames 7 down to 0 backward, zeros when
    // source is null (the flush at the end of play). `consumed` says by how many frames the
    // caller moves its source on (0 when the output was full before the window moved,
    // negative going backward).
    int run(const int16_t* source, int16_t* out, double speed, int* consumed, int n);

    // One output pair at position x over the current window; whole positions give the
    // window's own sample. Results beyond 16 bits are clamped, never wrapped.
    void interpolate(double x, int16_t* pair) const;

    int64_t base() const { return base_; }
    double position() const { return x_; }
    // The window as stored: frame j's left at 2j, right at 2j + 1.
    const int32_t* window() const { return w_; }
    // Sets the window and position directly (tests and the reference comparison).
    void load(const int32_t* window, int64_t base, double x);

private:
    void shift(const int16_t* source, double speed);
    // The window's values as doubles from entry `from` on, and its taps' means, made again
    // whenever the window changes.
    void prepare(int from);
    // Where a position falls: the window frame its taps start from and the fraction beyond the
    // frame; whole, the window's own sample.
    struct Place {
        int frame = 0;
        double fraction = 0;
        bool whole = false;
    };
    static Place place(double x);
    void wholePair(const Place& p, int16_t* pair) const;
    // Output pairs at two positions between frames over the current window (the same position
    // twice for one).
    void interpolateTwo(const Place& p0, int16_t* out0, const Place& p1, int16_t* out1) const;

    int32_t w_[32];
    double wd_[32];
    int32_t mean_[16];
    int64_t base_;
    double x_;
};

// A glitch is a pair whose left sample is below -10000 followed by a pair whose left is above
// 10000. repairGlitch checks pair p of `samples` (n samples, interleaved left, right) and, when
// it is a glitch, mends it: left(p) becomes the mean of left(p-1) and left(p+2), toward zero
// (left(p+2) alone at the buffer's first pair, which has nothing before it); right(p+2) takes
// right(p+1) when that lies nearer right(p). Needs pairs p to p+2; returns 1 for a glitch.
int repairGlitch(int16_t* samples, int n, int p);

// Mends every glitch from pair p on (each pair from which at least six samples remain) and
// removes one sample per glitch, the right sample of its pair, by moving everything after it
// down, so the channels fall back into place. Returns n less the glitches found. Each glitch
// is logged on the console with its three pairs after repair.
int skipGlitches(int16_t* samples, int n, int p);

} // namespace audio
