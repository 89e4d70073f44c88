// Playing a stereo 16-bit track at any speed but ±1, and mending the left-channel glitches of
// recorded stereo: the 16-tap windowed-sinc resampler of the play task, with its 24-frame
// window kept between calls so every source frame is read once, and the glitch repair of a
// buffer of pairs.
#pragma once

#include <cstdint>

namespace audio {

// 16-tap interpolation of a stereo stream: a sinc under a Kaiser window (beta 10), its taps
// taken from a table of 256 phases between two frames, linearly between neighbouring phases,
// summed in floats and rounded to 16 bits. Tones up to 10 kHz at 48 kHz come out some 90 dB
// above the error, where 16-bit samples stop them. The window holds 24 stereo frames in three
// blocks of 8, the newest last. The read position X counts frames with eight frames of delay,
// so whole positions give the source frame X - 8 itself and the first output pair after a
// reset is source frame 0.
class Resampler {
public:
    static constexpr int kTaps = 16;
    static constexpr int kFrames = 24;
    static constexpr double kDelay = 8.0;

    Resampler() { reset(); }
    void reset();

    // Produces up to n output samples (n even) at the increment |speed| frames per pair and
    // returns the samples produced. The window takes 8 more frames when it needs them: from
    // `source` frames 0 to 7 forward (speed > 0), frames 7 down to 0 backward, zeros when
    // source is null (the flush at the end of play). `consumed` says by how many frames the
    // caller moves its source on (0 when the output was full before the window moved,
    // negative going backward; beyond 8 when the speed runs past whole blocks).
    int run(const int16_t* source, int16_t* out, double speed, int* consumed, int n);

    // One output pair at position x (within the current window: base - 8 <= x < base); whole
    // positions give the window's own sample. Results beyond 16 bits are clamped.
    void interpolate(double x, int16_t* pair) const;

    // The 16 weights for a position `fraction` (0 to 1) beyond a frame, as interpolate takes
    // them from the table: tap k lies k - 7 frames from that frame.
    static void taps(double fraction, float* weights);

    int64_t base() const { return base_; }
    double position() const { return x_; }
    // The window as stored: frame j's left at 2j, right at 2j + 1.
    const int32_t* window() const { return w_; }
    // Sets the window (kFrames stereo frames, interleaved) and position directly (tests).
    void load(const int32_t* window, int64_t base, double x);

private:
    void shift(const int16_t* source, double speed);
    void convert(int fromFrame);

    int32_t w_[2 * kFrames];
    float left_[kFrames];
    float right_[kFrames];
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
