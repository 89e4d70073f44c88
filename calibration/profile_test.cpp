// The display colour profile: its text file byte for byte and its reader's partial failures,
// the tonal fit, the RGB-to-XYZ matrix, and the profile's prediction against an ICC profile
// built by Little CMS from the same numbers and evaluated by its transicc.
#include "calibration/profile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <memory>
#include <sstream>

namespace {

using P = DisplayDevColorProfile;

const char* const DefaultText = "RGBCOLR\n"
                                "1.3\n"
                                "Monitor Profile\n"
                                "Chromaticities (x,y,Y)   White:   0.3333   0.3333   1.0000\n"
                                "                       Red:     1.0000   0.0000   0.0000\n"
                                "                       Green:   0.0000   1.0000   1.0000\n"
                                "                       Blue:    0.0000   0.0000   0.0000\n"
                                "Tonal Transfer Gammas  (R,G,B):   1.0000   1.0000   1.0000\n"
                                "Tonal Transfer Offsets (R,G,B):    0.0000E+00    0.0000E+00"
                                "    0.0000E+00\n";

// Rec.709 primaries on a white of the chromaticity given, each primary's luminance chosen so
// that the three add up to the white (Y 1).
P Display(double wx, double wy) {
    P p("Display");
    const double xy[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    Matrix3d m;
    for (int k = 0; k < 3; ++k) {
        m(0, k) = xy[k][0] / xy[k][1];
        m(1, k) = 1;
        m(2, k) = (1 - xy[k][0] - xy[k][1]) / xy[k][1];
    }
    const Vect3d s = m.inverse() * Vect3d(wx / wy, 1, (1 - wx - wy) / wy);
    p.set_chromaticity(P::white, wx, wy, 1);
    for (int k = 0; k < 3; ++k)
        p.set_chromaticity(P::phosphor(k + 1), xy[k][0], xy[k][1], s[k]);
    return p;
}

TEST(DisplayProfile, TextFileWrittenAsTheFormatSays) {
    testsupport::TempDir dir;
    P p("Monitor Profile");
    ASSERT_EQ(p.write_ascii((dir / "a").c_str()), 1);
    EXPECT_EQ(testsupport::ReadFile(dir / "a"), DefaultText);

    p.set_offset(P::red, 0.012345);
    ASSERT_EQ(p.write_ascii((dir / "a").c_str()), 1);
    EXPECT_NE(testsupport::ReadFile(dir / "a").find(":    1.2345E-02    0.0000E+00"),
              std::string::npos);

    // Read back into another profile: the same numbers, to the four decimals written.
    P q = Display(0.3127, 0.3290);
    q.set_gamma(P::green, 2.2);
    q.set_offset(P::blue, -0.0025);
    ASSERT_EQ(q.write_ascii((dir / "b").c_str()), 1);
    P r("other");
    ASSERT_EQ(r.read_ascii((dir / "b").c_str()), 1);
    EXPECT_EQ(r.name(), "Display");
    for (int k = 0; k < 4; ++k) {
        double a[3], b[3];
        q.inq_chromaticity(P::phosphor(k), a[0], a[1], a[2]);
        r.inq_chromaticity(P::phosphor(k), b[0], b[1], b[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 5e-5) << k << " " << i;
    }
    EXPECT_DOUBLE_EQ(r.inq_gamma(P::green), 2.2);
    EXPECT_DOUBLE_EQ(r.inq_offset(P::blue), -0.0025);

    // A directory where the file goes: refused, nothing half written.
    EXPECT_EQ(p.write_ascii(dir.path().c_str()), 0);
}

TEST(DisplayProfile, ReadFailuresKeepWhatWasStoredBefore) {
    testsupport::TempDir dir;
    const std::string good = DefaultText;
    struct Case {
        const char* what;
        std::string text;
        const char* name; // the name after the read
        double whiteY;    // white Y after the read (the profile held 7 before)
        double redY;
    };
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const Case cases[] = {
        {"bad magic", replace("RGBCOLR", "RGBCOLD"), "kept", 7, 9},
        {"eighth character is not looked at, version then empty",
         replace("RGBCOLR\n", "RGBCOLRX\n"), "", 7, 9},
        {"version 1.30", replace("1.3\n", "1.30\n"), "", 7, 9},
        {"bad red line", replace("Red:     1.0000", "Red:     x.0000"), "Monitor Profile", 1, 9},
        {"ends after white", good.substr(0, good.find("      Red")), "Monitor Profile", 1, 9},
        {"empty", "", "kept", 7, 9},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(dir / "p", c.text);
        P p("kept");
        p.set_chromaticity(P::white, 0.3, 0.3, 7);
        p.set_chromaticity(P::red, 0.6, 0.3, 9);
        EXPECT_EQ(p.read_ascii((dir / "p").c_str()), 0) << c.what;
        double x, y, Y;
        p.inq_chromaticity(P::white, x, y, Y);
        EXPECT_EQ(Y, c.whiteY) << c.what;
        p.inq_chromaticity(P::red, x, y, Y);
        EXPECT_EQ(Y, c.redY) << c.what;
        EXPECT_EQ(p.name(), c.name) << c.what;
    }
    P p("kept");
    EXPECT_EQ(p.read_ascii((dir / "missing").c_str()), 0);
}

TEST(DisplayProfile, TonalFitAndPrimaryOnlyFields) {
    P p("fit");
    p.set_chromaticity(P::red, 0.64, 0.33, 20);
    ASSERT_EQ(p.set_tonal_transfer(P::red, 4.6, 1.1), 1);
    EXPECT_NEAR(p.inq_offset(P::red), 0.003529, 1e-6);
    EXPECT_NEAR(p.inq_gamma(P::red), 2.1375, 1e-4);
    // The fitted curve passes through both readings.
    for (auto [v, want] : {std::pair{0.5, 0.23}, std::pair{0.25, 0.055}}) {
        const double o = p.inq_offset(P::red), g = p.inq_gamma(P::red);
        EXPECT_NEAR(o + (1 - o) * std::pow(v, g), want, 1e-12);
    }
    // No finite fit (a primary of luminance 0, readings no such curve passes through): the
    // curve stays as it was.
    p.set_chromaticity(P::green, 0.3, 0.6, 0);
    p.set_gamma(P::green, 2.4);
    EXPECT_EQ(p.set_tonal_transfer(P::green, 0.1, 0.05), 0);
    p.set_chromaticity(P::blue, 0.15, 0.06, 1);
    EXPECT_EQ(p.set_tonal_transfer(P::blue, 0.1, 0.4), 0);
    EXPECT_EQ(p.inq_gamma(P::green), 2.4);
    EXPECT_EQ(p.inq_gamma(P::blue), 1);
    EXPECT_EQ(p.inq_offset(P::blue), 0);

    // White has neither gamma nor offset.
    p.set_gamma(P::white, 2.2);
    p.set_offset(P::white, 0.5);
    EXPECT_EQ(p.inq_gamma(P::white), 1);
    EXPECT_EQ(p.inq_offset(P::white), 0);

    // A copy is its own.
    std::unique_ptr<P> c(p.copy());
    p.set_gamma(P::red, 1.5);
    EXPECT_NEAR(c->inq_gamma(P::red), 2.1375, 1e-4);
    EXPECT_EQ(c->name(), "fit");
}

TEST(DisplayProfile, MatrixTakesFullDriveToTheWhite) {
    const P p = Display(0.3127, 0.3290);
    const Matrix3d m = p.inq_to_XYZ_matrix();
    const Vect3d w = m * Vect3d(1, 1, 1);
    EXPECT_NEAR(w[0], 0.3127 / 0.3290, 1e-12);
    EXPECT_NEAR(w[1], 1, 1e-12);
    EXPECT_NEAR(w[2], (1 - 0.3127 - 0.3290) / 0.3290, 1e-12);
    EXPECT_NEAR(m(1, 0), 0.2126, 1e-4); // Rec.709's luminance weights
    EXPECT_NEAR(m(1, 1), 0.7152, 1e-4);
    const Vect3d back = p.inq_to_RGB_matrix() * w;
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], 1, 1e-12);
}

// Little CMS builds an RGB profile from the numbers our file holds (white and primaries as xyY,
// each channel's curve Y = offset + (1 - offset) v^gamma as its parametric type 5, whose offset
// holds at drive 0 where type 3 gives 0) and transicc converts drive values to XYZ. The white is
// D50, the profile connection space's own, so no chromatic adaptation stands between the two.
TEST(DisplayProfile, PredictionAgreesWithLittleCms) {
    testsupport::TempDir dir;
    P made = Display(0.3457, 0.3585);
    const double gammas[3] = {2.2, 2.4, 1.9}, offsets[3] = {0.003529, 0.01, 0};
    for (int k = 0; k < 3; ++k) {
        made.set_gamma(P::phosphor(k + 1), gammas[k]);
        made.set_offset(P::phosphor(k + 1), offsets[k]);
    }
    const std::string file = (dir / "display.rgbcolr").string();
    ASSERT_EQ(made.write_ascii(file.c_str()), 1);
    P p("read");
    ASSERT_EQ(p.read_ascii(file.c_str()), 1);

    cmsCIExyY white;
    cmsCIExyYTRIPLE primaries;
    cmsCIExyY* prim[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    p.inq_chromaticity(P::white, white.x, white.y, white.Y);
    cmsToneCurve* curves[3];
    for (int k = 0; k < 3; ++k) {
        p.inq_chromaticity(P::phosphor(k + 1), prim[k]->x, prim[k]->y, prim[k]->Y);
        const double g = p.inq_gamma(P::phosphor(k + 1)), o = p.inq_offset(P::phosphor(k + 1));
        const double params[7] = {g, std::pow(1 - o, 1 / g), 0, 0, 0, o, o};
        curves[k] = cmsBuildParametricToneCurve(nullptr, 5, params);
        ASSERT_NE(curves[k], nullptr);
    }
    cmsHPROFILE icc = cmsCreateRGBProfile(&white, &primaries, curves);
    ASSERT_NE(icc, nullptr);
    const std::string iccFile = (dir / "display.icc").string();
    ASSERT_TRUE(cmsSaveProfileToFile(icc, iccFile.c_str()));
    cmsCloseProfile(icc);
    for (cmsToneCurve* c : curves)
        cmsFreeToneCurve(c);

    const Vect3d drives[] = {{1, 1, 1}, {1, 0, 0}, {0.5, 0, 0}, {0, 0.25, 0}};
    std::ostringstream in;
    for (const Vect3d& d : drives)
        in << d[0] * 255 << " " << d[1] * 255 << " " << d[2] * 255 << "\n";
    testsupport::WriteFile(dir / "in", in.str());
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({"/bin/sh", "-c",
                                       "transicc -i" + iccFile + " -o*XYZ -t3 -n -c0 < " +
                                           (dir / "in").string() + " 2>/dev/null"},
                                      &out),
              0)
        << out;
    std::istringstream got(out);
    const Matrix3d m = p.inq_to_XYZ_matrix();
    for (const Vect3d& d : drives) {
        Vect3d lin;
        for (int k = 0; k < 3; ++k) {
            const double g = p.inq_gamma(P::phosphor(k + 1)), o = p.inq_offset(P::phosphor(k + 1));
            lin[k] = o + (1 - o) * std::pow(d[k], g);
        }
        const Vect3d want = m * lin;
        for (int i = 0; i < 3; ++i) {
            double v;
            ASSERT_TRUE(got >> v) << out;
            EXPECT_NEAR(v / 100, want[i], 1e-3 * std::fabs(want[i]) + 2e-6)
                << "drive " << d[0] << " " << d[1] << " " << d[2] << " component " << i;
        }
    }
}

} // namespace
