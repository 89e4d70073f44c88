// The film-stock table: end rows and middle samples as given, the lookup at and beyond the
// ends and between samples, the black-and-white stock's equal components, monotone density and
// the name limit.
#include "grain/filmstock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the global stock table against a second copy of selected values, then the shapes of whole
// curves, then a record built by hand. Each Row is paired with a stock by index alone, so kRows
// must keep the order of stocks. The lookups are tested on those same records, with positions
// chosen to fall exactly on a sample, between two samples or beyond the ends.
struct Row {
    const char* name;
    int samples, middle, channels;
    IpRGBfp_s gFirst, gMiddle, gLast, dFirst, dMiddle, dLast;
};

// middle is half of samples - 1 (20 of 41, 15 of 31), so a lookup at 0.5 lands exactly on that
// sample.
const Row kRows[] = {
    {"5245",
     41,
     20,
     3,
     {0.007986f, 0.006938f, 0.00836f},
     {0.005395f, 0.00482f, 0.012348f},
     {0.003486f, 0.004335f, 0.011613f},
     {0.215943f, 0.569951f, 0.985211f},
     {0.685347f, 1.17443f, 1.62583f},
     {1.42461f, 2.08739f, 2.56002f}},
    {"5248",
     31,
     15,
     3,
     {0.007387f, 0.00833f, 0.011037f},
     {0.005647f, 0.006124f, 0.013264f},
     {0.004433f, 0.006189f, 0.011254f},
     {0.213041f, 0.605407f, 1.02238f},
     {0.644583f, 1.14981f, 1.59134f},
     {1.37892f, 2.07778f, 2.54672f}},
    {"5287",
     31,
     15,
     3,
     {0.002939f, 0.003874f, 0.006307f},
     {0.003192f, 0.003407f, 0.006587f},
     {0.003077f, 0.003442f, 0.005299f},
     {0.154403f, 0.542037f, 0.946199f},
     {0.641078f, 1.04849f, 1.50569f},
     {1.36129f, 1.88219f, 2.29881f}},
    {"5293",
     31,
     15,
     3,
     {0.007722f, 0.012497f, 0.030869f},
     {0.00596f, 0.00944f, 0.017998f},
     {0.006444f, 0.008073f, 0.007893f},
     {0.15306f, 0.624027f, 0.989382f},
     {0.806878f, 1.24976f, 1.65851f},
     {1.54619f, 2.0861f, 2.48746f}},
    {"5296",
     41,
     20,
     3,
     {0.010403f, 0.015721f, 0.033339f},
     {0.007877f, 0.009589f, 0.028962f},
     {0.005301f, 0.006774f, 0.028975f},
     {0.221241f, 0.60221f, 0.967422f},
     {0.724527f, 1.20666f, 1.62374f},
     {1.33639f, 2.06487f, 2.54454f}},
    {"5298",
     31,
     15,
     3,
     {0.002377f, 0.002735f, 0.003989f},
     {0.002501f, 0.002555f, 0.00417f},
     {0.002405f, 0.002418f, 0.002967f},
     {0.153715f, 0.568268f, 0.937352f},
     {0.773623f, 1.2921f, 1.65922f},
     {1.50084f, 2.14428f, 2.4894f}},
    {"B/W",
     31,
     15,
     1,
     {0.009f, 0.009f, 0.009f},
     {0.013f, 0.013f, 0.013f},
     {0.016f, 0.016f, 0.016f},
     {0.15306f, 0.15306f, 0.15306f},
     {0.806878f, 0.806878f, 0.806878f},
     {1.54619f, 1.54619f, 1.54619f}},
};

// The checks are non-fatal, so one wrong component does not hide the others; the text tells which
// of the many calls failed.
void ExpectRgb(const IpRGBfp_s& a, const IpRGBfp_s& b, const std::string& what) {
    EXPECT_FLOAT_EQ(a.r, b.r) << what;
    EXPECT_FLOAT_EQ(a.g, b.g) << what;
    EXPECT_FLOAT_EQ(a.b, b.b) << what;
}

TEST(FilmStock, EveryStockHoldsItsEndRowsAndMiddleSampleAndLooksThemUp) {
    // Fatal, unlike the checks below: with a wrong end marker the table cannot be walked by
    // FILM_STOCK_COUNT.
    ASSERT_EQ(stocks[FILM_STOCK_COUNT], nullptr);
    for (int i = 0; i < FILM_STOCK_COUNT; i++) {
        const Row& r = kRows[i];
        const FilmStock& s = *stocks[i];
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(s.name, r.name);
        EXPECT_EQ(s.samples, r.samples);
        EXPECT_EQ(s.channels, r.channels);
        ExpectRgb(s.granularityCurve[0], r.gFirst, "first granularity");
        ExpectRgb(s.granularityCurve[r.middle], r.gMiddle, "middle granularity");
        ExpectRgb(s.granularityCurve[r.samples - 1], r.gLast, "last granularity");
        ExpectRgb(s.densityCurve[0], r.dFirst, "first density");
        ExpectRgb(s.densityCurve[r.middle], r.dMiddle, "middle density");
        ExpectRgb(s.densityCurve[r.samples - 1], r.dLast, "last density");
        // Lookups: the ends, beyond them, the middle exactly.
        ExpectRgb(s.granularity(0.0), r.gFirst, "at 0");
        ExpectRgb(s.granularity(-0.25), r.gFirst, "below 0");
        ExpectRgb(s.granularity(1.0), r.gLast, "at 1");
        ExpectRgb(s.granularity(7.5), r.gLast, "above 1");
        ExpectRgb(s.granularity(0.5), r.gMiddle, "at 0.5");
        ExpectRgb(s.density(0.5), r.dMiddle, "density at 0.5");
        // Between two samples: the straight line.
        const double x = 2.25 / (r.samples - 1);
        const IpRGBfp_s g = s.granularity(x);
        EXPECT_NEAR(g.r, 0.75 * s.granularityCurve[2].r + 0.25 * s.granularityCurve[3].r, 1e-8);
        // Component 2 is blue; the single-component lookup must agree with the member on the same
        // position.
        EXPECT_FLOAT_EQ(FilmStockLookup(s.granularityCurve, s.samples, 2, x), g.b);
    }
}

TEST(FilmStock, CurvesKeepTheirShapes) {
    for (int i = 0; i < FILM_STOCK_COUNT; i++) {
        const FilmStock& s = *stocks[i];
        SCOPED_TRACE(s.name);
        // Starts at 1 because each sample is compared with the one before; sample 0 therefore also
        // misses the granularity range check and is covered by kRows instead.
        for (int k = 1; k < s.samples; k++) {
            const IpRGBfp_s &a = s.densityCurve[k - 1], &b = s.densityCurve[k];
            // Leaves out the steps from sample 0 to 1 and from 1 to 2 of stocks[1], for red as
            // well as for green and blue.
            const bool start5248 = i == 1 && k <= 2; // its green and blue dip at the start
            if (!start5248) {
                EXPECT_GT(b.r, a.r) << k;
                EXPECT_GT(b.g, a.g) << k;
                EXPECT_GT(b.b, a.b) << k;
            }
            for (float g :
                 {s.granularityCurve[k].r, s.granularityCurve[k].g, s.granularityCurve[k].b}) {
                EXPECT_GE(g, 0.0023f);
                EXPECT_LE(g, 0.0405f);
            }
        }
    }
    // The dips skipped above are pinned here: green goes from 0.605407 at sample 0 to 0.602984 at
    // sample 2, blue from 1.02238 to 1.0212 at sample 1.
    EXPECT_FLOAT_EQ(stocks[1]->densityCurve[2].g, 0.602984f);
    EXPECT_FLOAT_EQ(stocks[1]->densityCurve[1].b, 1.0212f);
    EXPECT_FLOAT_EQ(stocks[0]->granularityCurve[9].r, 0.009285f);
    EXPECT_FLOAT_EQ(stocks[0]->granularityCurve[13].b, 0.014651f);
    const FilmStock& bw = *stocks[FILM_STOCK_MONO];
    const float bwStart[] = {0.009f,  0.0094f, 0.0096f, 0.0099f, 0.0104f,
                             0.0107f, 0.011f,  0.0113f, 0.0116f, 0.0118f};
    for (int k = 0; k < 10; k++)
        EXPECT_NEAR(bw.granularityCurve[k].r, bwStart[k], 1e-7) << k;
    for (int k = 0; k < bw.samples; k++) {
        // The black-and-white density is the red density curve of stocks[3], compared exactly and
        // not within a tolerance.
        EXPECT_EQ(bw.densityCurve[k].r, stocks[3]->densityCurve[k].r) << k;
        // With 31 samples, k / 30 sits on sample k and the added 0.013 moves 0.39 of a step
        // further. At k = 30 that is 1.013, so the clamp at the end is covered too.
        for (double x : {k / 30.0, k / 30.0 + 0.013})
            for (const IpRGBfp_s& v : {bw.granularity(x), bw.density(x)}) {
                // Exact equality holds because equal components go through the same arithmetic
                // with the same weights.
                EXPECT_EQ(v.r, v.g);
                EXPECT_EQ(v.g, v.b);
            }
    }
}

TEST(FilmStock, NamesAreCutTo31Characters) {
    const IpRGBfp_s one[2] = {{1, 1, 1}, {2, 2, 2}};
    FilmStock s("a-very-long-stock-name-that-goes-on-and-on", one, one, 2, -3, 0, 3);
    // The given name has 42 characters. Building a string from s.name reads up to the terminator,
    // so this also shows that one follows the 31st character.
    EXPECT_EQ(std::string(s.name), std::string("a-very-long-stock-name-that-goes-on-and-on", 31));
    FilmStock shortName("7222", one, one, 2, -3, 0, 1);
    EXPECT_STREQ(shortName.name, "7222");
}

} // namespace
