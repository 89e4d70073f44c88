// Grain measured from the picture (the statistics and their use by the synthesis node).
#include "grain/grainmeasure.h"

#include "channel/channel.h"
#include "grain/filmstock.h"
#include "grain/regrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Measures grain in a flat area and turns it into synthesis parameters. Pixels are reduced per
// channel to a mean, a deviation and two radii; regrainMeasure runs this on the displayed buffer
// and works back through the grain tables' arithmetic to gains for a stock, or to curve keys for
// custom curves. The checks that can fail come before the node is backed up or changed, so a
// return of 0 leaves it untouched.
int GrainMeasureArea(const unsigned char* buffer, int rowBytes, int depth, int x1, int y1, int x2,
                     int y2, GrainMeasurement* m) {
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    if (!buffer || w < 2 || h < 2) return 0;
    const double limit = depth == 12 ? 4095.0 : 255.0;
    // The area's values, channel by channel.
    std::vector<double> v[3];
    for (auto& p : v)
        p.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++) {
        const unsigned char* row = buffer + size_t(y1 + y) * size_t(rowBytes);
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) {
                double value;
                if (depth == 8) {
                    value = row[size_t(x1 + x) * 3 + size_t(c)];
                } else {
                    uint16_t word;
                    std::memcpy(&word, row + size_t(x1 + x) * 6 + size_t(c) * 2, 2);
                    // The shift drops the repeated top bits: level 1760 is stored as 1760 * 16 + 6
                    // = 28166, and 28166 >> 4 is 1760 again.
                    value = depth == 12 ? word >> 4 : word;
                }
                v[c][size_t(y) * size_t(w) + size_t(x)] = value;
            }
    }
    for (int c = 0; c < 3; c++) {
        const std::vector<double>& p = v[c];
        auto at = [&](int x, int y) { return p[size_t(y) * size_t(w) + size_t(x)]; };
        double hs = 0, vs = 0, sum = 0, dev = 0;
        for (int y = 0; y < h; y++) {
            double s = 0;
            for (int x = 0; x + 1 < w; x++)
                s += (at(x, y) - at(x + 1, y)) * (at(x, y) - at(x + 1, y));
            hs += std::sqrt(s / w);
        }
        for (int x = 0; x < w; x++) {
            double s = 0;
            for (int y = 0; y + 1 < h; y++)
                s += (at(x, y) - at(x, y + 1)) * (at(x, y) - at(x, y + 1));
            vs += std::sqrt(s / h);
        }
        for (double q : p)
            sum += q;
        const double mean = sum / (double(w) * h);
        for (double q : p)
            dev += (q - mean) * (q - mean);
        const double sd = std::sqrt(dev / (double(w) * h)) / limit;
        // The average neighbour difference of a row and of a column, as a share of the limit like
        // sd, so that their ratio to sd carries no depth scale.
        const double H = hs / (limit * h), V = vs / (limit * w);
        m->mean[c] = mean;
        m->sd[c] = sd;
        // Neighbours in uncorrelated noise differ by about sqrt(2) * sd, giving 2.2272 - 22.976 *
        // 1.4142 / 15 = 0.061; smoother grain has smaller differences and so a larger radius. A
        // flat area has sd 0 and would divide by zero.
        m->rx[c] = sd == 0 ? 0 : 2.2272 - 22.976 * H / (15 * sd);
        m->ry[c] = sd == 0 ? 0 : 2.2272 - 22.976 * V / (15 * sd);
    }
    return 1;
}

// The result can be null when the selected buffer is not bound; regrainMeasure tests for that.
const unsigned char* regrainMeasureSource(const ReGrainNode* n) {
    switch (n->state) {
    case 1:
        return n->back;
    case 2:
        return n->matte;
    case 3:
        return n->back ? n->back : n->front;
    default:
        return n->front;
    }
}

namespace {

// A measured value: the running averages start again.
void SetMeasured(NodeFloatParam& c, double v) {
    // A zero count makes the next Average start from its own measurement instead of adding to an
    // old sum.
    c.auxFloat = 0;
    c.auxInt = 0;
    c.changed = 0;
    c.value = GrainClamp(c, float(v));
}

// One more measurement of a radius with custom curves: the mean of those since it was last set
// another way.
void Average(NodeFloatParam& c, double v) {
    // Clamped before summing, so an extreme measurement weighs no more than the range allows.
    // auxInt counts and auxFloat sums; the first call ignores the value already set, and radii of
    // 0 then 6 give 3.
    const float x = GrainClamp(c, float(v));
    if (c.auxInt == 0) {
        c.auxInt = 1;
        c.auxFloat = x;
    } else {
        c.auxInt += 1;
        c.auxFloat += x;
    }
    c.value = c.auxFloat / float(c.auxInt);
}

} // namespace

int regrainMeasure(ReGrainNode* n, int x1, int y1, int x2, int y2) {
    const unsigned char* source = regrainMeasureSource(n);
    if (!source || x1 < 0 || y1 < 0 || x2 >= n->frameWidth || y2 >= n->frameHeight) return 0;
    const int depth = n->lutDepth == 12 ? 12 : 8;
    GrainMeasurement m;
    if (!GrainMeasureArea(source, n->rowBytes, depth, x1, y1, x2, y2, &m)) return 0;
    const int shown[3] = {n->showRed.value, n->showGreen.value, n->showBlue.value};
    NodeFloatParam* gains[3] = {&n->redGain, &n->greenGain, &n->blueGain};
    NodeFloatParam* rx[3] = {&n->redRadiusX, &n->greenRadiusX, &n->blueRadiusX};
    NodeFloatParam* ry[3] = {&n->redRadiusY, &n->greenRadiusY, &n->blueRadiusY};
    if (n->filmStock.value < GRAIN_STOCK_CUSTOM) {
        // Must precede the first write, so that one undo brings back the old gains and radii.
        n->backupType(1);
        const double limit = depth == 12 ? 4095.0 : 255.0, d = std::log10(limit + 1);
        const FilmStock* stock = stocks[std::clamp(n->filmStock.value, 0, FILM_STOCK_COUNT - 1)];
        for (int c = 0; c < 3; c++) {
            if (!shown[c]) continue;
            // The same curve position as GrainPosition with fStop 0, taken at the unrounded mean.
            const double x = 0.666 * std::log10(m.mean[c] + 1) / d + 0.333;
            const double g = FilmStockLookup(stock->granularityCurve, stock->samples, c, x);
            double gain = g > 0 ? 1.18 * m.sd[c] / g : 0;
            gain = gain >= 10 ? 10 : gain <= 0 ? 0 : gain;
            SetMeasured(*gains[c], gain);
            SetMeasured(*rx[c], m.rx[c] * 100);
            SetMeasured(*ry[c], m.ry[c] * 100);
        }
        return 1;
    }
    n->backupCustom(1);
    NodeFlagParam* changed[3] = {&n->redCurveChanged, &n->greenCurveChanged, &n->blueCurveChanged};
    Channel* curves[3] = {n->redCurve, n->greenCurve, n->blueCurve};
    for (int c = 0; c < 3; c++) {
        if (!shown[c]) continue;
        changed[c]->changed = -1;
        if (curves[c]) {
            // ChKey is given no value of its own, so the curve's value has to be set first.
            ChSetValue(curves[c], float(1180 * m.sd[c] / 5));
            // Rounding to a whole level lets a repeat measurement replace its key instead of
            // adding one beside it: means of 1233.7 and 1234.2 both key 1234.
            ChKey(curves[c], float(int(m.mean[c] + 0.5)), 1);
        }
        Average(*rx[c], m.rx[c] * 100);
        Average(*ry[c], m.ry[c] * 100);
    }
    return 1;
}
