#include "audio/resampler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

namespace audio {

namespace {

constexpr double Pi = 3.141592653589793;
constexpr int kPhases = 256;
constexpr double kBeta = 10.0;
constexpr int kTaps = Resampler::kTaps;

typedef float Floats4 __attribute__((vector_size(16)));

// The modified Bessel function of order 0, by its series (its terms fall below 1e-17 of the
// sum well before the 60th at the arguments the window takes).
double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 60; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

// sinc(d) under the Kaiser window of half-width 8, in doubles.
double Kernel(double d) {
    const double u = d / 8.0;
    if (u <= -1.0 || u >= 1.0) return 0.0;
    const double window = BesselI0(kBeta * std::sqrt(1.0 - u * u)) / BesselI0(kBeta);
    const double sinc = d == 0.0 ? 1.0 : std::sin(Pi * d) / (Pi * d);
    return sinc * window;
}

// The taps of each phase p / 256 beyond a frame (tap k at distance k - 7 - p / 256), one
// phase past the last so that the step between neighbours needs no test; 16 KB.
struct Table {
    alignas(32) float w[kPhases + 1][kTaps];
    Table() {
        for (int p = 0; p <= kPhases; ++p)
            for (int k = 0; k < kTaps; ++k)
                w[p][k] = float(Kernel(double(k - 7) - double(p) / kPhases));
    }
};

const Table& Weights() {
    static const Table t;
    return t;
}

Floats4 Load4(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int16_t Round16(float v) {
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return int16_t(std::lrintf(v));
}

float Sum4(Floats4 v) {
    return (v[0] + v[2]) + (v[1] + v[3]);
}

} // namespace

void Resampler::taps(double fraction, float* weights) {
    const Table& t = Weights();
    const double at = fraction * kPhases;
    int p = int(at);
    if (p >= kPhases) p = kPhases - 1;
    const float r = float(at - p);
    for (int k = 0; k < kTaps; ++k)
        weights[k] = t.w[p][k] + r * (t.w[p + 1][k] - t.w[p][k]);
}

void Resampler::reset() {
    std::memset(w_, 0, sizeof w_);
    base_ = 0;
    x_ = kDelay;
    convert(0);
}

void Resampler::load(const int32_t* window, int64_t base, double x) {
    std::memcpy(w_, window, sizeof w_);
    base_ = base;
    x_ = x;
    convert(0);
}

void Resampler::convert(int fromFrame) {
    for (int j = fromFrame; j < kFrames; ++j) {
        left_[j] = float(w_[2 * j]);
        right_[j] = float(w_[2 * j + 1]);
    }
}

void Resampler::interpolate(double x, int16_t* pair) const {
    // The first tap's window frame: position x is source frame x - 8, which lies at window
    // frame x - base + 16; its taps start 7 frames before.
    const double whole = std::floor(x);
    const int j = int(whole - double(base_)) + 9;
    const double fraction = x - whole;
    if (fraction == 0.0) {
        pair[0] = int16_t(std::clamp<int32_t>(w_[2 * (j + 7)], -32768, 32767));
        pair[1] = int16_t(std::clamp<int32_t>(w_[2 * (j + 7) + 1], -32768, 32767));
        return;
    }
    const Table& t = Weights();
    const double at = fraction * kPhases;
    const int p = int(at);
    const float r = float(at - p);
    const float* a = t.w[p];
    const float* b = t.w[p + 1];
    // Four lanes of four taps: the weights between the two phases, then both channels' sums.
    Floats4 l = {0, 0, 0, 0}, rr = {0, 0, 0, 0};
    for (int q = 0; q < kTaps; q += 4) {
        const Floats4 lo = Load4(a + q), h = lo + r * (Load4(b + q) - lo);
        l += h * Load4(left_ + j + q);
        rr += h * Load4(right_ + j + q);
    }
    pair[0] = Round16(Sum4(l));
    pair[1] = Round16(Sum4(rr));
}

void Resampler::shift(const int16_t* source, double speed) {
    std::memmove(w_, w_ + 16, (2 * kFrames - 16) * sizeof(int32_t));
    std::memmove(left_, left_ + 8, (kFrames - 8) * sizeof(float));
    std::memmove(right_, right_ + 8, (kFrames - 8) * sizeof(float));
    int32_t* fresh = w_ + 2 * kFrames - 16;
    if (!source) {
        std::memset(fresh, 0, 16 * sizeof(int32_t));
    } else if (speed > 0) {
        for (int j = 0; j < 16; ++j)
            fresh[j] = source[j];
    } else {
        for (int f = 0; f < 8; ++f) {
            fresh[2 * f] = source[2 * (7 - f)];
            fresh[2 * f + 1] = source[2 * (7 - f) + 1];
        }
    }
    base_ += 8;
    convert(kFrames - 8);
}

int Resampler::run(const int16_t* source, int16_t* out, double speed, int* consumed, int n) {
    if (!out) {
        reset();
        return 0;
    }
    const double step = std::fabs(speed);
    int made = 0;
    auto fill = [&] {
        const double limit = double(base_);
        while (n > 1 && x_ < limit) {
            interpolate(x_, out + made);
            made += 2;
            x_ += step;
            n -= 2;
        }
    };
    fill();
    if (x_ < double(base_)) {
        *consumed = 0;
        return made;
    }
    shift(source, speed);
    fill();
    const int dir = speed < 0 ? -1 : 1;
    if (x_ < double(base_)) {
        *consumed = 8 * dir;
        return made;
    }
    // The position ran past the window (speeds above 8): whole blocks of 8 frames are skipped
    // so that the position's frame comes in with the block after next, the one after it with
    // the last, and its taps are the frames they should be but for the oldest block's.
    const int64_t beyond = int64_t(std::floor(x_)) - base_;
    const int64_t blocks = beyond >= 8 ? (beyond - 8) / 8 : 0;
    base_ += 8 * blocks;
    *consumed = int(8 * (blocks + 1)) * dir;
    return made;
}

int repairGlitch(int16_t* s, int n, int p) {
    if (p < 0 || 2 * (p + 3) > n) return 0;
    auto left = [s](int q) -> int16_t& { return s[2 * q]; };
    auto right = [s](int q) -> int16_t& { return s[2 * q + 1]; };
    if (!(left(p) < -10000 && left(p + 1) > 10000)) return 0;
    left(p) = p > 0 ? int16_t((int(left(p - 1)) + int(left(p + 2))) / 2) : left(p + 2);
    if (std::abs(right(p + 1) - right(p)) < std::abs(right(p + 2) - right(p)))
        right(p + 2) = right(p + 1);
    return 1;
}

int skipGlitches(int16_t* s, int n, int p) {
    if (p < 0 || !s) return n;
    int found = 0;
    int from = 0; // first sample not yet moved into place
    int to = 0;   // where it goes
    for (int q = p; 2 * q + 6 <= n; ++q) {
        if (!repairGlitch(s, n, q)) continue;
        std::printf("AUDIO      : Glitch found: (%d,%d) (%d,%d) (%d,%d) \n", s[2 * q], s[2 * q + 1],
                    s[2 * q + 2], s[2 * q + 3], s[2 * q + 4], s[2 * q + 5]);
        // Samples up to the glitch pair's left stay (moved down by the glitches before); its
        // right sample drops out.
        const int keep = 2 * q + 1;
        if (found) std::memmove(s + to, s + from, size_t(keep - from) * sizeof(int16_t));
        to += keep - from;
        from = keep + 1;
        ++found;
    }
    if (found) std::memmove(s + to, s + from, size_t(n - from) * sizeof(int16_t));
    return n - found;
}

} // namespace audio
