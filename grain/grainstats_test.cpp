// The statistics of synthesised grain against the film stocks' own curves: on flat grey the
// deviation and mean of every channel follow the stock's granularity at the level's exposure
// position, at f-stops 0 and 3 and at both depths; the grain's spectrum follows the rounded
// 17-tap filter; the filtered noise equals a direct mirrored-edge correlation of the noise.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "dsp/ipnoise.h"
#include "grain/filmstock.h"
#include "grain/grainkernels.h"
#include "grain/graintest.h"
#include "grain/regrain.h"

namespace {

// A node bound to a frame of vertical strips, one flat grey level each.
struct StripFrame {
    GrainProgram program;
    GrainFrame front, grain, work;
    ReGrainNode node;
    int width, height, depth, strips;
    StripFrame(int depth, int w, int h, const std::vector<int>& levels)
        : program(depth, w, h), front(w, h, depth), grain(w, h, depth), work(w, h, depth), width(w),
          height(h), depth(depth), strips((int)levels.size()) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 3; c++)
                    front.set(x, y, c, levels[(size_t)x * strips / w]);
        EXPECT_EQ(regrainSetBuffers(&node, w, h, front.bytes.size(), front.data(), nullptr, nullptr,
                                    grain.data(), nullptr, work.data()),
                  1);
        node.redSeed = 1234;
        node.greenSeed = 5678;
        node.blueSeed = 91011;
    }
    int out(int x, int y, int c) const {
        const int stride = regrainAreaStride(width, depth);
        if (depth == 8) return work.bytes[(size_t)y * stride + (size_t)x * 3 + c];
        uint16_t w;
        std::memcpy(&w, &work.bytes[(size_t)y * stride + (size_t)x * 6 + 2 * c], 2);
        return w >> 4;
    }
    void setGrain(float gain, float rx, float ry, int stock, float fStop) {
        for (NodeFloatParam* g : {&node.redGain, &node.greenGain, &node.blueGain})
            g->value = gain;
        for (NodeFloatParam* r : {&node.redRadiusX, &node.greenRadiusX, &node.blueRadiusX})
            r->value = rx;
        for (NodeFloatParam* r : {&node.redRadiusY, &node.greenRadiusY, &node.blueRadiusY})
            r->value = ry;
        node.filmStock.value = stock;
        node.fStop.value = fStop;
    }
};

// The granularity component k of a stock at the exposure of a level: the position
// 0.666 log(level + 1) / log(limit + 1) + 0.333 + f-stop * 0.087890625 on the samples, linear
// between them and the end samples beyond the ends.
double Granularity(const FilmStock* s, int k, int level, int limit, double fStop) {
    const double x =
        0.666 * std::log10(level + 1.0) / std::log10(limit + 1.0) + 0.333 + fStop * 0.087890625;
    auto at = [&](int i) {
        const IpRGBfp_s& v = s->granularityCurve[i];
        return (double)(k == 0 ? v.r : k == 1 ? v.g : v.b);
    };
    if (x <= 0) return at(0);
    if (x >= 1) return at(s->samples - 1);
    const double t = x * (s->samples - 1);
    const int i = (int)t;
    return at(i) + (t - i) * (at(i + 1) - at(i));
}

// The noise n enters as a * sqrt(12) * (n / 126 - 1): with its mean 127.5 and deviation 36.95
// that is a deviation of 1.016 a about level + 0.041 a; the output's rounding adds 1/12 of a
// level squared. Each strip is compared with the mean and deviation of its own noise pixels,
// whose sampling error would otherwise be several tenths of a level at 12 bits.

TEST(GrainStatistics, DeviationAndMeanFollowTheStockCurves) {
    // 16 levels clear of clipping (40 to 220 at 8 bits), strips of 64 x 1280 pixels: each
    // deviation is measured on 81920 samples, about 0.25 % of error.
    std::vector<int> levels8, levels12;
    for (int i = 0; i < 16; i++) {
        levels8.push_back(40 + 12 * i);
        levels12.push_back((40 + 12 * i) * 16);
    }
    const int w = 1024, h = 1280;
    double worstDev = 0, worstMean = 0, noiseSum = 0, noiseSum2 = 0, noiseCount = 0;
    for (int depth : {8, 12}) {
        const int limit = depth == 8 ? 255 : 4095;
        const std::vector<int>& levels = depth == 8 ? levels8 : levels12;
        StripFrame f(depth, w, h, levels);
        for (int stock = 0; stock < FILM_STOCK_COUNT; stock++)
            for (float fStop : {0.0f, 3.0f}) {
                f.setGrain(1, 0, 0, stock, fStop);
                f.node.render(1, 0);
                for (int s = 0; s < 16; s++) {
                    const int level = levels[(size_t)s];
                    const int x0 = s * w / 16, x1 = (s + 1) * w / 16;
                    for (int c = 0; c < 3; c++) {
                        SCOPED_TRACE(testing::Message()
                                     << depth << " bits, stock " << stock << ", f-stop " << fStop
                                     << ", level " << level << ", channel " << c);
                        // The output against the noise of the same pixels (with radius 0
                        // the grain buffer holds it unfiltered), so the strip's own sampling
                        // error of the noise cancels.
                        double sum = 0, sum2 = 0, nSum = 0, nSum2 = 0;
                        for (int y = 0; y < h; y++)
                            for (int x = x0; x < x1; x++) {
                                const double d = f.out(x, y, c) - level;
                                sum += d;
                                sum2 += d * d;
                                const double v =
                                    f.grain.bytes[(size_t)y * f.grain.rowBytes + x * 3 + c];
                                nSum += v;
                                nSum2 += v * v;
                            }
                        const double n = (double)(x1 - x0) * h;
                        const double mean = sum / n, dev = std::sqrt(sum2 / n - mean * mean);
                        const double nMean = nSum / n;
                        const double nDev = std::sqrt(nSum2 / n - nMean * nMean);
                        noiseSum += nSum, noiseSum2 += nSum2, noiseCount += n;
                        const double g = Granularity(stocks[stock], c, level, limit, fStop);
                        if (fStop == 3) {
                            const IpRGBfp_s& last =
                                stocks[stock]->granularityCurve[stocks[stock]->samples - 1];
                            ASSERT_EQ(g, c == 0   ? last.r
                                         : c == 1 ? last.g
                                                  : last.b)
                                << "from level 28 (8 bits) every level reads the last row";
                        }
                        const double a = g * limit / 1.2;
                        const double k = 3.46410161514 / 126;
                        const double want = std::sqrt(std::pow(k * nDev * a, 2) + 1.0 / 12);
                        const double wantMean = a * (k * nMean - 3.46410161514);
                        EXPECT_NEAR(dev, want, 0.015 * want);
                        worstDev = std::max(worstDev, std::fabs(dev / want - 1));
                        worstMean = std::max(worstMean, std::fabs(mean - wantMean));
                    }
                }
            }
    }
    // Over everything, the noise has the mean and deviation behind 1.016 and 0.041.
    const double noiseMean = noiseSum / noiseCount;
    EXPECT_NEAR(noiseMean, 127.5, 0.05);
    EXPECT_NEAR(std::sqrt(noiseSum2 / noiseCount - noiseMean * noiseMean), 36.95, 0.1);
    RecordProperty("worst_deviation_error_percent", std::to_string(100 * worstDev));
    RecordProperty("worst_mean_error_levels", std::to_string(worstMean));
}

// The grain filter's taps as designed: the low-pass of the radius rounded to 1/1024 and
// normalised to sum 1.
std::vector<double> FilterTaps(float radius) {
    float taps[17];
    const float p = radius * 0.01f;
    ipLowPassFilter(0.5 * (1.0 - p), 0.5, taps, 1, 17);
    std::vector<double> t(17);
    double sum = 0;
    for (int i = 0; i < 17; i++)
        sum += t[(size_t)i] = std::round((double)taps[i] * 1024.0) / 1024.0;
    for (double& v : t)
        v /= sum;
    return t;
}

// |H(k)|^2 of the taps at bin k of an n-point transform.
double Power(const std::vector<double>& taps, int k, int n) {
    std::complex<double> h = 0;
    for (int i = 0; i < 17; i++)
        h += taps[(size_t)i] * std::polar(1.0, -2 * M_PI * k * (i - 8) / n);
    return std::norm(h);
}

// The 64-point transforms of a block's rows, then of its columns.
void Transform64(std::vector<std::complex<double>>& block) {
    static std::vector<std::complex<double>> twiddle = [] {
        std::vector<std::complex<double>> t(64);
        for (int i = 0; i < 64; i++)
            t[(size_t)i] = std::polar(1.0, -2 * M_PI * i / 64);
        return t;
    }();
    std::vector<std::complex<double>> line(64);
    for (int pass = 0; pass < 2; pass++)
        for (int r = 0; r < 64; r++) {
            auto at = [&](int i) -> std::complex<double>& {
                return pass == 0 ? block[(size_t)r * 64 + i] : block[(size_t)i * 64 + r];
            };
            for (int k = 0; k < 64; k++) {
                std::complex<double> s = 0;
                for (int i = 0; i < 64; i++)
                    s += at(i) * twiddle[(size_t)(k * i % 64)];
                line[(size_t)k] = s;
            }
            for (int k = 0; k < 64; k++)
                at(k) = line[(size_t)k];
        }
}

TEST(GrainStatistics, SpectrumFollowsTheRoundedFilterAndRadiusZeroIsWhite) {
    // 12 bits, so the output's rounding stays far below the grain. The 2-D periodogram of
    // output minus level over 64 x 64 blocks is summed along each axis: with a separable filter
    // the sum along y is |Hx|^2 times a constant, and the other way round.
    const int w = 1024, h = 1024, level = 2048;
    StripFrame f(12, w, h, {level});
    struct {
        float rx, ry;
    } cases[] = {{0, 0}, {50, 100}, {100, 50}};
    for (const auto& r : cases) {
        SCOPED_TRACE(testing::Message() << "radii " << r.rx << ", " << r.ry);
        f.setGrain(1, r.rx, r.ry, 0, 0);
        f.node.render(1, 0);
        const int c = 1;
        double mean = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                mean += f.out(x, y, c);
        mean /= (double)w * h;
        std::vector<double> alongX(64, 0), alongY(64, 0);
        std::vector<std::complex<double>> block(64 * 64);
        for (int by = 0; by < h; by += 64)
            for (int bx = 0; bx < w; bx += 64) {
                for (int y = 0; y < 64; y++)
                    for (int x = 0; x < 64; x++)
                        block[(size_t)y * 64 + x] = f.out(bx + x, by + y, c) - mean;
                Transform64(block);
                for (int ky = 0; ky < 64; ky++)
                    for (int kx = 0; kx < 64; kx++) {
                        const double p = std::norm(block[(size_t)ky * 64 + kx]);
                        alongX[(size_t)kx] += p;
                        alongY[(size_t)ky] += p;
                    }
            }
        for (int axis = 0; axis < 2; axis++) {
            const std::vector<double> taps = FilterTaps(axis == 0 ? r.rx : r.ry);
            const std::vector<double>& measured = axis == 0 ? alongX : alongY;
            // The scale: the ratio over the pass band (|H|^2 at least half its peak), the mean
            // bin left out.
            double peak = 0;
            for (int k = 1; k < 64; k++)
                peak = std::max(peak, Power(taps, k, 64));
            double ratioSum = 0;
            int bins = 0;
            for (int k = 1; k < 64; k++)
                if (Power(taps, k, 64) >= 0.5 * peak) {
                    ratioSum += measured[(size_t)k] / Power(taps, k, 64);
                    bins++;
                }
            ASSERT_GT(bins, 10);
            const double scale = ratioSum / bins;
            for (int k = 1; k < 64; k++) {
                if (Power(taps, k, 64) < 0.5 * peak) continue;
                EXPECT_NEAR(measured[(size_t)k] / (scale * Power(taps, k, 64)), 1, 0.05)
                    << "axis " << axis << " bin " << k;
            }
        }
        if (r.rx == 0 && r.ry == 0) {
            double v = 0, cx = 0, cy = 0;
            for (int y = 0; y + 1 < h; y++)
                for (int x = 0; x + 1 < w; x++) {
                    const double d = f.out(x, y, c) - mean;
                    v += d * d;
                    cx += d * (f.out(x + 1, y, c) - mean);
                    cy += d * (f.out(x, y + 1, c) - mean);
                }
            EXPECT_LT(std::fabs(cx / v), 0.01) << "lag-1 correlation along rows";
            EXPECT_LT(std::fabs(cy / v), 0.01) << "lag-1 correlation along columns";
        }
    }
}

// Direct correlation of one line with the taps, mirrored about the end samples, rounded.
std::vector<int> Correlate(const std::vector<int>& line, const std::vector<double>& taps) {
    const int n = (int)line.size();
    std::vector<int> out((size_t)n);
    for (int i = 0; i < n; i++) {
        double s = 0;
        for (int j = -8; j <= 8; j++) {
            int at = i + j;
            while (at < 0 || at >= n)
                at = at < 0 ? -at : 2 * (n - 1) - at;
            s += taps[(size_t)(j + 8)] * line[(size_t)at];
        }
        out[(size_t)i] = std::clamp((int)std::lround(s), 0, 255);
    }
    return out;
}

TEST(GrainStatistics, FilteredNoiseEqualsADirectMirroredCorrelation) {
    // The node's grain buffer after a render: the noise of each channel's seed filtered down the
    // columns, then along the rows. The reference rounds between the passes as the node does.
    const int w = 203, h = 157;
    StripFrame f(8, w, h, {128});
    f.setGrain(1, 60, 30, 0, 0);
    f.node.render(5, 0);
    const std::vector<double> tx = FilterTaps(60), ty = FilterTaps(30);
    const unsigned seeds[3] = {(unsigned)f.node.getRedSeed(5), (unsigned)f.node.getGreenSeed(5),
                               (unsigned)f.node.getBlueSeed(5)};
    std::vector<uint8_t> noise((size_t)w * h);
    int worst = 0;
    double within1 = 0, bias = 0, count = 0;
    for (int c = 0; c < 3; c++) {
        pipNoise(noise.data(), 1, w, 0, 0, w - 1, h - 1, seeds[c]);
        std::vector<int> mid((size_t)w * h);
        for (int x = 0; x < w; x++) {
            std::vector<int> col((size_t)h);
            for (int y = 0; y < h; y++)
                col[(size_t)y] = noise[(size_t)y * w + x];
            const std::vector<int> o = Correlate(col, ty);
            for (int y = 0; y < h; y++)
                mid[(size_t)y * w + x] = o[(size_t)y];
        }
        for (int y = 0; y < h; y++) {
            const std::vector<int> row(mid.begin() + (ptrdiff_t)y * w,
                                       mid.begin() + (ptrdiff_t)(y + 1) * w);
            const std::vector<int> o = Correlate(row, tx);
            for (int x = 0; x < w; x++) {
                const int got = f.grain.bytes[(size_t)y * f.grain.rowBytes + (size_t)x * 3 + c];
                worst = std::max(worst, std::abs(got - o[(size_t)x]));
                ASSERT_LE(std::abs(got - o[(size_t)x]), 2) << c << " " << x << " " << y;
                within1 += std::abs(got - o[(size_t)x]) <= 1;
                bias += got - o[(size_t)x];
                count++;
            }
        }
    }
    // The packed tables round each group of three products, so a few pixels in a hundred land
    // two levels off after both passes, and the mean sits about 0.2 of a level high.
    EXPECT_GE(within1 / count, 0.97);
    EXPECT_LT(std::fabs(bias / count), 0.3);
    RecordProperty("worst_difference_levels", worst);
    RecordProperty("mean_difference_levels", std::to_string(bias / count));
}

} // namespace
