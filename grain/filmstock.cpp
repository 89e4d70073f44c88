// The film-stock records and their curve lookup.
#include "grain/filmstock.h"

#include <cstring>

namespace {

// Reads a curve at a normalised position by weighting the two samples around it. Lookup gives all
// three components and serves density and granularity, while FilmStockLookup gives one through
// Component; their branches and weights must stay alike so that both agree. A FilmStock keeps only
// pointers to its curves, so the arrays must outlive it.
double Component(const IpRGBfp_s& s, int k) {
    return k == 0 ? s.r : k == 1 ? s.g : s.b;
}

IpRGBfp_s Lookup(const IpRGBfp_s* curve, int samples, double x) {
    if (x < 0) return curve[0];
    // The 1 itself belongs here: it would make i the last sample, and curve[i + 1] would lie past
    // the end.
    if (x >= 1) return curve[samples - 1];
    const double t = x * (samples - 1);
    const int i = (int)t;
    const IpRGBfp_s& a = curve[i];
    const IpRGBfp_s& b = curve[i + 1];
    const double wa = i + 1 - t, wb = t - i;
    return {(float)(wa * a.r + wb * b.r), (float)(wa * a.g + wb * b.g),
            (float)(wa * a.b + wb * b.b)};
}

} // namespace

FilmStock::FilmStock(const char* n, const IpRGBfp_s* d, const IpRGBfp_s* g, int count, float eMin,
                     float eMax, int chans)
    : name{}, densityCurve(d), granularityCurve(g), samples(count), exposureMin(eMin),
      exposureMax(eMax), channels(chans) {
    // name starts zeroed and takes 31 characters at most, so it stays terminated.
    if (n) std::strncpy(name, n, sizeof name - 1);
}

IpRGBfp_s FilmStock::density(double x) const {
    return Lookup(densityCurve, samples, x);
}

IpRGBfp_s FilmStock::granularity(double x) const {
    return Lookup(granularityCurve, samples, x);
}

float FilmStockLookup(const IpRGBfp_s* curve, int samples, int k, double x) {
    if (x < 0) return (float)Component(curve[0], k);
    if (x >= 1) return (float)Component(curve[samples - 1], k);
    const double t = x * (samples - 1);
    const int i = (int)t;
    return (float)((i + 1 - t) * Component(curve[i], k) + (t - i) * Component(curve[i + 1], k));
}
