// Helpers of the kernel tests: seeded random complex RGB vectors, the direct transform in double
// precision, relative RMS errors, and the numbers of a short Python/scipy script (the filter
// design's outside reference; the tests that need it skip when it is missing).
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/rgbcomplex.h"
#include "testsupport/testsupport.h"

namespace dsptest {

using cd = std::complex<double>;

inline std::vector<rgbcomplex_t> Random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<rgbcomplex_t> v(n);
    for (auto& e : v)
        e = {{d(gen), d(gen)}, {d(gen), d(gen)}, {d(gen), d(gen)}};
    return v;
}

inline complex_t& Chan(rgbcomplex_t& e, int c) {
    return c == 0 ? e.r : c == 1 ? e.g : e.b;
}
inline cd ChanD(const rgbcomplex_t& e, int c) {
    const complex_t& z = c == 0 ? e.r : c == 1 ? e.g : e.b;
    return {z.re, z.im};
}

// The direct 1-D transform of one channel, natural order; sign +1 is the forward transform.
inline std::vector<cd> Dft(const std::vector<cd>& x, int sign) {
    const std::size_t n = x.size();
    std::vector<cd> y(n);
    for (std::size_t k = 0; k < n; k++) {
        cd s = 0;
        for (std::size_t j = 0; j < n; j++)
            s += x[j] * std::polar(1.0, sign * 2.0 * std::numbers::pi * double((j * k) % n) / n);
        y[k] = s;
    }
    return y;
}

// sqrt(sum |a - b|^2 / sum |b|^2) over all channels of two equally long vectors.
inline double RelRms(const std::vector<rgbcomplex_t>& a, const std::vector<cd>& ref3) {
    double num = 0, den = 0;
    for (std::size_t i = 0; i < a.size(); i++)
        for (int c = 0; c < 3; c++) {
            num += std::norm(ChanD(a[i], c) - ref3[3 * i + c]);
            den += std::norm(ref3[3 * i + c]);
        }
    return std::sqrt(num / den);
}

// Runs the script with a Python that has scipy and returns the whitespace-separated numbers it
// prints. False, with the reason, when there is none.
inline bool ScipyNumbers(const std::string& script, std::vector<double>* out, std::string* why) {
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        std::string text;
        if (testsupport::RunProgram({python, "-c", "import scipy"}, &text) != 0) continue;
        if (testsupport::RunProgram({python, "-c", script}, &text) != 0) {
            *why = "the reference script failed: " + text;
            return false;
        }
        std::istringstream in(text);
        out->clear();
        for (double v; in >> v;)
            out->push_back(v);
        return true;
    }
    *why = "no python3 with scipy (install python3-scipy)";
    return false;
}

} // namespace dsptest
