#include "audio/resampler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace audio {

namespace {

constexpr double Pi = 3.141592653589793;

typedef double Doubles2 __attribute__((vector_size(16)));

int16_t Clamp16(double v) {
    if (v > 32767.0) return 32767;
    if (v < -32768.0) return -32768;
    return int16_t(v);
}

// sin(pi f) for f in [0, 1), two at a time: from the nearer end, the sine's series to its 21st
// power, whose next term is below 3e-16 of the result there, so it agrees with the library's
// sine but for the last bit or so. The polynomial in t^2 is summed by pairs of terms, then pairs
// of those (Estrin's order), so that its steps wait on four before them rather than on ten.
Doubles2 SinPi(Doubles2 f) {
    const Doubles2 near = f <= 0.5 ? f : 1.0 - f;
    const Doubles2 t = Pi * near, u = t * t;
    const Doubles2 u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
    const Doubles2 q0 = 1.0 - u * (1.0 / 6.0), q1 = 1.0 / 120.0 - u * (1.0 / 5040.0),
                   q2 = 1.0 / 362880.0 - u * (1.0 / 39916800.0),
                   q3 = 1.0 / 6227020800.0 - u * (1.0 / 1307674368000.0),
                   q4 = 1.0 / 355687428096000.0 - u * (1.0 / 121645100408832000.0);
    const double q5 = 1.0 / 51090942171709440000.0;
    const Doubles2 r0 = q0 + q1 * u2, r1 = q2 + q3 * u2, r2 = q4 + q5 * u2;
    return (r0 + r1 * u4 + r2 * u8) * t;
}

} // namespace

void Resampler::reset() {
    std::memset(w_, 0, sizeof w_);
    base_ = 0;
    x_ = 4.0;
    prepare(0);
}

void Resampler::load(const int32_t* window, int64_t base, double x) {
    std::memcpy(w_, window, sizeof w_);
    base_ = base;
    x_ = x;
    prepare(0);
}

void Resampler::prepare(int from) {
    for (int j = from; j < 32; ++j)
        wd_[j] = double(w_[j]);
    // The mean of the eight taps from each frame i (0 to 7) of the window, shifted right by 3
    // bits: what every position between frames i + 4 and i + 5 subtracts.
    for (int ch = 0; ch < 2; ++ch) {
        int32_t sum = 0;
        for (int k = 0; k < 8; ++k)
            sum += w_[2 * k + ch];
        for (int i = 0; i < 8; ++i) {
            mean_[2 * i + ch] = sum >> 3;
            sum += w_[2 * (i + 8) + ch] - w_[2 * i + ch];
        }
    }
}

Resampler::Place Resampler::place(double x) {
    // x less the multiple of 8 below it: exact, as fmod is, for every position play reaches.
    const double b = x - 8.0 * std::floor(x * 0.125);
    Place p;
    p.frame = int(b);
    p.fraction = b - p.frame;
    p.whole = p.fraction + 4.0 == 4.0;
    return p;
}

void Resampler::wholePair(const Place& p, int16_t* pair) const {
    pair[0] = Clamp16(w_[2 * p.frame + 8]);
    pair[1] = Clamp16(w_[2 * p.frame + 9]);
}

void Resampler::interpolate(double x, int16_t* pair) const {
    const Place p = place(x);
    if (p.whole)
        wholePair(p, pair);
    else
        interpolateTwo(p, pair, p, pair);
}

void Resampler::interpolateTwo(const Place& p0, int16_t* out0, const Place& p1,
                               int16_t* out1) const {
    const Doubles2 f = {p0.fraction, p1.fraction}, c = f + 4.0;
    // One sine and one division a pair, shared by both channels: 1 / (c - k) is the product of
    // the other seven distances over the product of all eight, the products taken from both
    // ends. Both positions' at once, a lane each.
    const Doubles2 g = SinPi(f) / Pi; // sin(pi c), c = 4 + the fraction
    Doubles2 d[8], before[8], after[8];
    for (int k = 0; k < 8; ++k)
        d[k] = c - double(k);
    // By pairs of distances, so that no product waits on more than three before it.
    const Doubles2 p01 = d[0] * d[1], p23 = d[2] * d[3], p45 = d[4] * d[5], p67 = d[6] * d[7];
    const Doubles2 p03 = p01 * p23, p47 = p45 * p67;
    before[0] = Doubles2{1.0, 1.0};
    before[1] = d[0];
    before[2] = p01;
    before[3] = p01 * d[2];
    before[4] = p03;
    before[5] = p03 * d[4];
    before[6] = p03 * p45;
    before[7] = before[6] * d[6];
    after[7] = Doubles2{1.0, 1.0};
    after[6] = d[7];
    after[5] = p67;
    after[4] = p67 * d[5];
    after[3] = p47;
    after[2] = p47 * d[3];
    after[1] = p47 * p23;
    after[0] = after[1] * d[1];
    // A whole position divides by zero here; its lane is not used.
    const Doubles2 inverse = 1.0 / (before[7] * d[7]);
    Doubles2 r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = (k & 1 ? -inverse : inverse) * before[k] * after[k];
    const int at[2] = {p0.frame, p1.frame};
    int16_t* const outs[2] = {out0, out1};
    for (int j = 0; j < 2; ++j) {
        const int i = at[j];
        int16_t* pair = outs[j];
        // Both channels at once, a pair of doubles a tap; each channel's sum is as it was
        // alone. The taps less their mean are exact in doubles, as the integers were.
        const int32_t* m = mean_ + 2 * i;
        const Doubles2 mean = {double(m[0]), double(m[1])};
        const double* s = wd_ + 2 * i;
        // Two sums, the even taps and the odd, so that the additions need not wait on each
        // other all the way along.
        Doubles2 even = {0.0, 0.0}, odd = {0.0, 0.0};
        for (int k = 0; k < 8; k += 2) {
            Doubles2 a, z;
            std::memcpy(&a, s + 2 * k, sizeof a);
            std::memcpy(&z, s + 2 * k + 2, sizeof z);
            even += (a - mean) * r[k][j];
            odd += (z - mean) * r[k + 1][j];
        }
        const Doubles2 total = even + odd;
        pair[0] = Clamp16(double(m[0]) + std::trunc(g[j] * total[0]));
        pair[1] = Clamp16(double(m[1]) + std::trunc(g[j] * total[1]));
    }
}

void Resampler::shift(const int16_t* source, double speed) {
    std::memmove(w_, w_ + 16, 16 * sizeof(int32_t));
    int32_t* fresh = w_ + 16;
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
    // The older half moved down as doubles too; only the frames that came in are converted.
    std::memmove(wd_, wd_ + 16, 16 * sizeof(double));
    prepare(16);
}

int Resampler::run(const int16_t* source, int16_t* out, double speed, int* consumed, int n) {
    if (!out) {
        reset();
        return 0;
    }
    const double step = std::fabs(speed);
    int made = 0;
    // Positions between frames are interpolated two at a time (a lane each); a whole position
    // is the window's sample and goes out at once. A position left without a partner when the
    // window is about to move goes alone.
    auto fill = [&] {
        Place waiting{};
        int16_t* waitingOut = nullptr;
        while (n > 1 && x_ < double(base_)) {
            const Place p = place(x_);
            int16_t* to = out + made;
            if (p.whole) {
                wholePair(p, to);
            } else if (waitingOut) {
                interpolateTwo(waiting, waitingOut, p, to);
                waitingOut = nullptr;
            } else {
                waiting = p;
                waitingOut = to;
            }
            made += 2;
            x_ += step;
            n -= 2;
        }
        if (waitingOut) interpolateTwo(waiting, waitingOut, waiting, waitingOut);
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
    // The position ran past the window (speeds above 8): skip whole blocks of 8 frames.
    const int64_t d = int64_t(x_) - base_;
    if (d < (dir > 0 ? 17 : 16)) {
        *consumed = 8 * dir;
    } else {
        const int64_t k = (d - 8) / 8;
        *consumed = int(8 * k) * dir;
        base_ += 8 * k - 8;
    }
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
