// The film-stock table: the density and granularity curves of the seven stocks the grain-synthesis
// page offers, sampled at equal exposure steps. The granularity curve drives the synthesised grain.
// The records and their samples are constant data, built once before any page starts.
#pragma once

struct IpRGBfp_s {
    float r, g, b;
};

class FilmStock {
public:
    FilmStock(const char* name, const IpRGBfp_s* densityCurve, const IpRGBfp_s* granularityCurve,
              int samples, float exposureMin, float exposureMax, int channels);

    // The curves at a normalised position x (0 the first sample, 1 the last): linear between
    // samples, the end samples beyond the ends.
    IpRGBfp_s density(double x) const;
    IpRGBfp_s granularity(double x) const;

    char name[32];
    const IpRGBfp_s* densityCurve;
    const IpRGBfp_s* granularityCurve;
    int samples;
    float exposureMin;
    float exposureMax;
    int channels;
};

// One component (0 red, 1 green, 2 blue) of a curve at a normalised position, the same lookup
// as the members.
float FilmStockLookup(const IpRGBfp_s* curve, int samples, int component, double x);

constexpr int FILM_STOCK_COUNT = 7;
constexpr int FILM_STOCK_MONO = 6; // the black-and-white stock

// The seven stocks in the order of the page's stock buttons, then a null pointer. Filled before
// main() runs.
extern FilmStock* stocks[FILM_STOCK_COUNT + 1];
