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

// sin(pi f) for f in [0, 1): from the nearer end, the sine's series to its 21st power, whose
// next term is below 3e-16 of the result there, so it agrees with the library's sine but for
// the last bit or so. The polynomial in t^2 is summed by pairs of terms, then pairs of those
// (Estrin's order), so that its steps wait on four before them rather than on ten.
double SinPi(double f) {
    const double t = Pi * (f <= 0.5 ? f : 1.0 - f), u = t * t;
    const double u2 = u * u, u4 = u2 * u2, u8 = u4 * u4;
    const double q0 = 1.0 - u * (1.0 / 6.0), q1 = 1.0 / 120.0 - u * (1.0 / 5040.0),
                 q2 = 1.0 / 362880.0 - u * (1.0 / 39916800.0),
                 q3 = 1.0 / 6227020800.0 - u * (1.0 / 1307674368000.0),
                 q4 = 1.0 / 355687428096000.0 - u * (1.0 / 121645100408832000.0),
                 q5 = 1.0 / 51090942171709440000.0;
    const double r0 = q0 + q1 * u2, r1 = q2 + q3 * u2, r2 = q4 + q5 * u2;
    return (r0 + r1 * u4 + r2 * u8) * t;
}

} // namespace

void Resampler::reset() {
    std::memset(w_, 0, sizeof w_);
    base_ = 0;
    x_ = 4.0;
}

void Resampler::load(const int32_t* window, int64_t base, double x) {
    std::memcpy(w_, window, sizeof w_);
    base_ = base;
    x_ = x;
}

void Resampler::interpolate(double x, int16_t* pair) const {
    // x less the multiple of 8 below it: exact, as fmod is, for every position play reaches.
    const double b = x - 8.0 * std::floor(x * 0.125);
    const int i = int(b);
    const double c = b - i + 4.0;
    const int32_t* s = w_ + 2 * i;
    if (c == 4.0) {
        pair[0] = Clamp16(s[8]);
        pair[1] = Clamp16(s[9]);
        return;
    }
    // One sine and one division a pair, shared by both channels: 1 / (c - k) is the product of
    // the other seven distances over the product of all eight, the products taken from both
    // ends.
    const double g = SinPi(b - i) / Pi; // sin(pi c), c = 4 + the fraction
    double d[8], before[8], after[8];
    for (int k = 0; k < 8; ++k)
        d[k] = c - k;
    // By pairs of distances, so that no product waits on more than three before it.
    const double p01 = d[0] * d[1], p23 = d[2] * d[3], p45 = d[4] * d[5], p67 = d[6] * d[7];
    const double p03 = p01 * p23, p47 = p45 * p67;
    before[0] = 1.0;
    before[1] = d[0];
    before[2] = p01;
    before[3] = p01 * d[2];
    before[4] = p03;
    before[5] = p03 * d[4];
    before[6] = p03 * p45;
    before[7] = before[6] * d[6];
    after[7] = 1.0;
    after[6] = d[7];
    after[5] = p67;
    after[4] = p67 * d[5];
    after[3] = p47;
    after[2] = p47 * d[3];
    after[1] = p47 * p23;
    after[0] = after[1] * d[1];
    const double inverse = 1.0 / (before[7] * d[7]);
    double r[8];
    for (int k = 0; k < 8; ++k)
        r[k] = (k & 1 ? -inverse : inverse) * before[k] * after[k];
    // Both channels at once, a pair of doubles a tap; each channel's sum is as it was alone.
    int32_t sum[2] = {0, 0};
    for (int k = 0; k < 8; ++k) {
        sum[0] += s[2 * k];
        sum[1] += s[2 * k + 1];
    }
    const int32_t m[2] = {sum[0] >> 3, sum[1] >> 3};
    // Two sums, the even taps and the odd, so that the additions need not wait on each other
    // all the way along.
    Doubles2 even = {0.0, 0.0}, odd = {0.0, 0.0};
    for (int k = 0; k < 8; k += 2) {
        const Doubles2 a = {double(s[2 * k] - m[0]), double(s[2 * k + 1] - m[1])};
        const Doubles2 z = {double(s[2 * k + 2] - m[0]), double(s[2 * k + 3] - m[1])};
        even += a * r[k];
        odd += z * r[k + 1];
    }
    const Doubles2 total = even + odd;
    pair[0] = Clamp16(double(m[0]) + std::trunc(g * total[0]));
    pair[1] = Clamp16(double(m[1]) + std::trunc(g * total[1]));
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
}

int Resampler::run(const int16_t* source, int16_t* out, double speed, int* consumed, int n) {
    if (!out) {
        reset();
        return 0;
    }
    const double step = std::fabs(speed);
    int made = 0;
    auto fill = [&] {
        while (n > 1 && x_ < double(base_)) {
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
