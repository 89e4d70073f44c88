// Colour conversions: the cases of the method's tables and edges, and the conversions against
// python3-colormath for a table of colours.
#include "calibration/colorconv.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TEST(ColorTemperature, RobertsonAgainstKnownPointsAndLimits) {
    double cct = -1, mk = -1;
    ASSERT_EQ(ColorConv::xy_to_CCT(0.3127, 0.3290, cct, mk), 0); // D65
    EXPECT_NEAR(cct, 6503.7, 0.1);
    EXPECT_NEAR(mk, 153.76, 0.01);
    ASSERT_EQ(ColorConv::xy_to_CCT(0.44757, 0.40745, cct, mk), 0); // illuminant A
    EXPECT_NEAR(cct, 2856, 3);
    // Outside the range (u' = 1.6), and a point no two neighbouring lines bracket: outputs kept.
    for (auto [x, y] : {std::pair{0.8, 0.05}, std::pair{0.7, 0.3}}) {
        cct = mk = -7;
        EXPECT_EQ(ColorConv::xy_to_CCT(x, y, cct, mk), -1) << x << "," << y;
        EXPECT_EQ(cct, -7);
        EXPECT_EQ(mk, -7);
    }

    // Back to the locus, and round trips on it.
    double x, y, lx, ly, x0, y0;
    EXPECT_EQ(ColorConv::CCT_to_xy(1000, x, y), -1); // colder than the last line: its point
    ColorConv::uvPrime_to_xy(ColorConv::uCCT[30], 1.5 * ColorConv::vCCT[30], lx, ly);
    EXPECT_DOUBLE_EQ(x, lx);
    EXPECT_DOUBLE_EQ(y, ly);
    EXPECT_EQ(ColorConv::CCT_to_xy(2e10, x, y), 0);
    ColorConv::uvPrime_to_xy(ColorConv::uCCT[0], 1.5 * ColorConv::vCCT[0], x0, y0);
    EXPECT_DOUBLE_EQ(x, x0);
    EXPECT_DOUBLE_EQ(y, y0);
    EXPECT_EQ(ColorConv::CCT_to_xy(1e6 / 600, x, y), 0); // exactly the last line
    EXPECT_NEAR(x, lx, 1e-12);
    for (double t : {2000.0, 3200.0, 5000.0, 6500.0, 9300.0, 20000.0}) {
        ASSERT_EQ(ColorConv::CCT_to_xy(t, x, y), 0);
        ASSERT_EQ(ColorConv::xy_to_CCT(x, y, cct, mk), 0);
        EXPECT_NEAR(cct, t, t * 1e-5) << t; // lines and locus interpolate apart
    }
}

TEST(ColorConversions, EdgesOfTheDivisionsAndCompanding) {
    double x = 9, y = 9, X = 9, Y = 9, Z = 9;
    ColorConv::XYZ_to_xyY(0, 0, 0, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ColorConv::xyY_to_XYZ(0.3, 0, 1, X, Z);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Z, 0);
    // The linear branch meets the cube root at the break point, and inverts.
    EXPECT_NEAR(ColorConv::Tovrane(0.008856397207), 0.07999983597, 1e-10);
    EXPECT_NEAR(ColorConv::InvTovrane(0.07999983597), 0.008856397207, 1e-12);
    EXPECT_EQ(ColorConv::Tovrane(-1), 0);
    EXPECT_EQ(ColorConv::Tovrane(3), 1);
    for (double t : {0.001, 0.2, 0.5, 0.99})
        EXPECT_NEAR(ColorConv::InvTovrane(ColorConv::Tovrane(t)), t, 1e-12) << t;

    // The white is L 100 a 0 b 0, and so is anything brighter.
    const double Xn = 0.95047, Yn = 1, Zn = 1.08883;
    double L, a, b;
    for (double k : {1.0, 2.0}) {
        ColorConv::XYZ_to_Lab(k * Xn, k * Yn, k * Zn, Xn, Yn, Zn, L, a, b);
        EXPECT_DOUBLE_EQ(L, 100);
        EXPECT_NEAR(a, 0, 1e-12);
        EXPECT_NEAR(b, 0, 1e-12);
    }
    // Black in CIELUV has no chromaticity: zeros, never numbers that are not numbers.
    for (double l : {0.0, -0.0, -5.0}) {
        ColorConv::Luv_to_XYZ(l, 12, -7, Xn, Yn, Zn, X, Y, Z);
        EXPECT_EQ(X, 0);
        EXPECT_EQ(Y, 0);
        EXPECT_EQ(Z, 0);
    }
    // Round trips through both spaces.
    for (auto c : {Vect3d(0.3, 0.4, 0.5), Vect3d(0.05, 0.02, 0.3), Vect3d(0.9, 0.8, 0.1)}) {
        ColorConv::XYZ_to_Luv(c[0], c[1], c[2], Xn, Yn, Zn, L, a, b);
        ColorConv::Luv_to_XYZ(L, a, b, Xn, Yn, Zn, X, Y, Z);
        EXPECT_NEAR(X, c[0], 1e-12);
        EXPECT_NEAR(Z, c[2], 1e-12);
        ColorConv::XYZ_to_Lab(c[0], c[1], c[2], Xn, Yn, Zn, L, a, b);
        ColorConv::Lab_to_XYZ(L, a, b, Xn, Yn, Zn, X, Y, Z);
        EXPECT_NEAR(X, c[0], 1e-12);
        EXPECT_NEAR(Y, c[1], 1e-12);
        EXPECT_NEAR(Z, c[2], 1e-12);
    }
}

TEST(ColorConversions, HsvCases) {
    struct Case {
        double r, g, b, h, s, v;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},
        {1, 0, 0.5, 330, 1, 1},
        {0.5, 0.5, 0.5, 0, 0, 0.5},
        {0, 1, 0, 120, 1, 1},
        {0, 0, 1, 240, 1, 1},
        {1, 1, 0, 60, 1, 1},
        {0.2, 0.4, 0.8, 220, 0.75, 0.8},
    };
    for (const Case& c : cases) {
        double h, s, v, r, g, b;
        ColorConv::rgb_to_hsv(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(v, c.v, 1e-12);
        ColorConv::hsv_to_rgb(h, s, v, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }
    double r = 7, g = 7, b = 7;
    ColorConv::hsv_to_rgb(720, 1, 1, r, g, b);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
    r = g = b = 7;
    ColorConv::hsv_to_rgb(-30, 1, 1, r, g, b); // no sector: untouched
    EXPECT_EQ(r, 7);
    EXPECT_EQ(g, 7);
    EXPECT_EQ(b, 7);
}

TEST(Matrix3d, DeterminantSingularityRotationAndChangeOfBasis) {
    EXPECT_EQ(Matrix3d::Id_.det(), 1);
    EXPECT_EQ(Matrix3d::Id_.is_singular(), 0);
    Matrix3d twoRows;
    for (int j = 0; j < 3; ++j)
        twoRows(0, j) = twoRows(1, j) = 0.1 * (j + 1) + 1.0 / 3;
    EXPECT_EQ(twoRows.is_singular(), 1);
    Matrix3d big; // large terms that cancel: negligible against their size
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            big(i, j) = 1e6 * (i * 3 + j + 1);
    EXPECT_EQ(big.is_singular(), 1);

    // A quarter turn about z (the axis is negated first): x goes to -y.
    const Matrix3d rot(M_PI / 2, Vect3d(0, 0, 1));
    const Vect3d xr = rot * Vect3d(1, 0, 0);
    EXPECT_NEAR(xr[0], 0, 1e-15);
    EXPECT_NEAR(xr[1], -1, 1e-15);
    EXPECT_NEAR(rot.det(), 1, 1e-15);

    // The row vector qk times the change of basis gives pk.
    const Vect3d p[3] = {{1, 2, 3}, {0, 1, 4}, {5, 6, 0}};
    const Vect3d q[3] = {{2, 0, 1}, {1, 3, 0}, {0, 1, 1}};
    const Matrix3d m(p[0], p[1], p[2], q[0], q[1], q[2]);
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int i = 0; i < 3; ++i)
                sum += q[k][i] * m(i, j);
            EXPECT_NEAR(sum, p[k][j], 1e-12) << k << "," << j;
        }
}

// colormath (CIE constants 216/24389 and 24389/27) against ours (0.008856397207 and 9.033): the
// same above the break point, where the table's colours lie; a dark colour agrees to the
// difference of the two linear slopes (2e-5 relative).
TEST(ColorConversions, AgreeWithColormath) {
    const double Xn = 0.95047, Yn = 1.0, Zn = 1.08883; // colormath's D65, 2 degrees
    const Vect3d colours[] = {{0.3, 0.4, 0.5},    {0.95047, 1, 1.08883}, {0.41, 0.21, 0.02},
                              {0.18, 0.07, 0.95}, {0.05, 0.02, 0.3},     {0.6, 0.8, 0.15},
                              {0.2, 0.2, 0.2},    {1.2, 0.9, 0.4},       {0.004, 0.003, 0.006}};
    std::ostringstream script;
    script << "from colormath.color_objects import XYZColor, xyYColor, LuvColor, LabColor\n"
              "from colormath.color_conversions import convert_color\n"
              "for X, Y, Z in [";
    for (const Vect3d& c : colours)
        script << "(" << c[0] << "," << c[1] << "," << c[2] << "),";
    script << "]:\n"
              "    c = XYZColor(X, Y, Z, illuminant='d65')\n"
              "    v = convert_color(c, xyYColor).get_value_tuple()[:2] + "
              "convert_color(c, LuvColor).get_value_tuple() + "
              "convert_color(c, LabColor).get_value_tuple()\n"
              "    print(' '.join('%.17g' % t for t in v))\n";
    testsupport::TempDir dir;
    const auto py = dir / "cm.py";
    testsupport::WriteFile(py, script.str());
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/python3", py.string()}, &out), 0) << out;
    std::istringstream in(out);
    for (const Vect3d& c : colours) {
        double want[8];
        for (double& w : want)
            ASSERT_TRUE(in >> w) << out;
        double got[8];
        ColorConv::XYZ_to_xyY(c[0], c[1], c[2], got[0], got[1]);
        ColorConv::XYZ_to_Luv(c[0], c[1], c[2], Xn, Yn, Zn, got[2], got[3], got[4]);
        ColorConv::XYZ_to_Lab(c[0], c[1], c[2], Xn, Yn, Zn, got[5], got[6], got[7]);
        const bool dark = c[1] / Yn < 0.0088;
        for (int i = 0; i < 8; ++i) {
            // colormath goes on above the white; ours clamps each ratio to 1.
            if ((c[0] > Xn || c[1] > Yn || c[2] > Zn) && i >= 2) continue;
            const double tol = dark && i >= 2 ? 2e-5 * std::fabs(want[i]) : 1e-6;
            EXPECT_NEAR(got[i], want[i], tol)
                << "colour " << c[0] << " " << c[1] << " " << c[2] << " value " << i;
        }
    }
}

} // namespace
