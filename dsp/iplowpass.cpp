// Low-pass kernel design by the windowed-sinc method: Kaiser's empirical formulas turn the
// attenuation that the tap count and the transition band allow into the window's shape.
#include <cmath>
#include <cstddef>
#include <numbers>

#include "dsp/dspcheck.h"
#include "dsp/dspmath.h"
#include "dsp/ipnoise.h"

double ipKaiserBeta(double attenuation) {
    if (attenuation <= 21.0) return 0.0;
    if (attenuation <= 50.0)
        return 0.5842 * std::pow(attenuation - 21.0, 0.4) + 0.07886 * (attenuation - 21.0);
    return 0.1102 * (attenuation - 8.7);
}

double ipLowPassFilter(double pass, double stop, float* taps, int stride, int count) {
    // A count below 2 puts the window position at 0/0.
    DSP_REQUIRE(count >= 2 && taps != nullptr, 0.0);
    const double e = count * (stop - pass);
    const double attenuation = e <= 0.9222 ? 21.0 : 14.36 * e + 7.95;
    const float beta = (float)ipKaiserBeta(attenuation);
    const double w = pass + stop;
    const int h = count / 2;
    double sum = 0.0;
    for (int i = 0; i <= h; i++) {
        const float s = sinc((float)(std::numbers::pi * i * w));
        const float k = kaiser((float)((double)i / (count - 1)), beta);
        const float tap = (float)((double)k * w * s);
        taps[(std::ptrdiff_t)(h - i) * stride] = tap;
        taps[(std::ptrdiff_t)(h + i) * stride] = tap;
        sum += tap;
    }
    return 2.0 * sum - taps[(std::ptrdiff_t)h * stride];
}
