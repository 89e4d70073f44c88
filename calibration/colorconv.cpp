// Colour conversions and the 3x3 matrix of monitor calibration (see colorconv.h).
#include "calibration/colorconv.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr double Eps = DBL_EPSILON; // 2^-52

// The test is absolute, not scaled to the operands, and a NaN fails it, so a NaN divisor goes on
// to the division and spreads into the results.
bool Tiny(double d) {
    return std::fabs(d) < Eps;
}

} // namespace

// Robertson (1968), as tabulated by Wyszecki and Stiles, with the corrected u of 325 MK^-1.
const double ColorConv::RMKCCT[nCCT] = {0,   10,  20,  30,  40,  50,  60,  70,  80,  90,  100,
                                        125, 150, 175, 200, 225, 250, 275, 300, 325, 350, 375,
                                        400, 425, 450, 475, 500, 525, 550, 575, 600};
// The four tables are read in parallel: entry i of each belongs to the same isotemperature line,
// so a row must be changed in all of them together. These two hold 1960 coordinates, hence the
// factor 1.5 on v wherever they meet u'v'.
const double ColorConv::uCCT[nCCT] = {0.18006, 0.18066, 0.18133, 0.18208, 0.18293, 0.18388, 0.18494,
                                      0.18611, 0.18740, 0.18880, 0.19032, 0.19462, 0.19962, 0.20525,
                                      0.21142, 0.21807, 0.22511, 0.23247, 0.24010, 0.24792, 0.25591,
                                      0.26400, 0.27218, 0.28039, 0.28863, 0.29685, 0.30505, 0.31320,
                                      0.32129, 0.32931, 0.33724};
const double ColorConv::vCCT[nCCT] = {0.26352, 0.26589, 0.26846, 0.27119, 0.27407, 0.27709, 0.28021,
                                      0.28342, 0.28668, 0.28997, 0.29326, 0.30141, 0.30921, 0.31647,
                                      0.32312, 0.32909, 0.33439, 0.33904, 0.34308, 0.34655, 0.34951,
                                      0.35200, 0.35407, 0.35577, 0.35714, 0.35823, 0.35907, 0.35968,
                                      0.36011, 0.36038, 0.36051};
const double ColorConv::slopeCCT[nCCT] = {
    -0.24341, -0.25479, -0.26876, -0.28539, -0.30470, -0.32675, -0.35156, -0.37915,
    -0.40955, -0.44278, -0.47888, -0.58204, -0.70471, -0.84901, -1.0182,  -1.2168,
    -1.4512,  -1.7298,  -2.0637,  -2.4681,  -2.9641,  -3.5814,  -4.3633,  -5.3762,
    -6.7262,  -8.5955,  -11.324,  -15.628,  -23.325,  -40.770,  -116.45};

// Walks the lines from hot to cold until the point's offset from them changes sign, then
// interpolates in reciprocal megakelvin between the two lines around it. For x = 0.3127, y =
// 0.3290, u is about 0.1978 and v 0.3122; the offset is positive at 150 and negative at 175,
// giving mk of about 153.8 and cct near 6500 K.
int ColorConv::xy_to_CCT(double x, double y, double& cct, double& mk) {
    double up, vp;
    xy_to_uvPrime(x, y, up, vp);
    const double u = up, v = vp / 1.5; // CIE 1960
    // Also catches the zeros xy_to_uvPrime gives for a vanishing divisor.
    if (u <= 0 || u >= 0.65 || v <= 0 || v >= 0.4) return -1;
    double dPrev = (v - vCCT[0]) - slopeCCT[0] * (u - uCCT[0]);
    for (int i = 1; i < nCCT; ++i) {
        const double d = (v - vCCT[i]) - slopeCCT[i] * (u - uCCT[i]);
        // Zero counts as a crossing, so a point exactly on line i ends the search there with b = 0
        // and mk = RMKCCT[i].
        if (d * dPrev <= 0) {
            // The offsets are measured along v; dividing by the root turns them into perpendicular
            // distances, which matters as the slopes run from -0.24 to -116. a and b have opposite
            // signs, so a - b is the full distance between the lines.
            const double a = dPrev / std::sqrt(1 + slopeCCT[i - 1] * slopeCCT[i - 1]);
            const double b = d / std::sqrt(1 + slopeCCT[i] * slopeCCT[i]);
            mk = RMKCCT[i - 1] + a * (RMKCCT[i] - RMKCCT[i - 1]) / (a - b);
            cct = 1000000.0 / mk;
            return 0;
        }
        dPrev = d;
    }
    return -1;
}

int ColorConv::CCT_to_xy(double cct, double& x, double& y) {
    // The coldest line is 600 MK^-1, about 1667 K. Zero and negative temperatures end here too,
    // and x and y are set in spite of the -1.
    if (cct < 1000000.0 / RMKCCT[nCCT - 1]) {
        uvPrime_to_xy(uCCT[nCCT - 1], 1.5 * vCCT[nCCT - 1], x, y);
        return -1;
    }
    if (cct > 1e10) {
        uvPrime_to_xy(uCCT[0], 1.5 * vCCT[0], x, y);
        return 0;
    }
    const double m = 1000000.0 / cct;
    // Finds the first entry above m, but stops at the last interval, so m = 600 gives f = 1 and
    // the last point instead of an index past the end. At 5000 K, m = 200, i = 15 and f = 0, which
    // is the table's own point for 200.
    int i = 1;
    while (i < nCCT - 1 && !(RMKCCT[i] > m))
        ++i;
    const double f = (m - RMKCCT[i - 1]) / (RMKCCT[i] - RMKCCT[i - 1]);
    const double u = uCCT[i - 1] + (uCCT[i] - uCCT[i - 1]) * f;
    const double v = vCCT[i - 1] + (vCCT[i] - vCCT[i - 1]) * f;
    uvPrime_to_xy(u, 1.5 * v, x, y);
    return 0;
}

void ColorConv::xy_to_uvPrime(double x, double y, double& u, double& v) {
    const double d = -2 * x + 12 * y + 3;
    if (Tiny(d)) {
        u = v = 0;
        return;
    }
    u = 4 * x / d;
    v = 9 * y / d;
}

void ColorConv::uvPrime_to_xy(double u, double v, double& x, double& y) {
    const double d = 6 * u - 16 * v + 12;
    if (Tiny(d)) {
        x = y = 0;
        return;
    }
    x = 9 * u / d;
    y = 4 * v / d;
}

double ColorConv::Tovrane(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // The linear and cube-root pieces meet near 0.08. InvTovrane switches at 9.033 times this
    // limit, 0.07999983597, so the two limits have to change together.
    if (t <= 0.008856397207) return 9.033 * t;
    return 1.16 * std::pow(t, 1.0 / 3.0) - 0.16;
}

double ColorConv::InvTovrane(double l) {
    if (l <= 0) return 0;
    if (l >= 1) return 1;
    if (l <= 0.07999983597) return l / 9.033;
    const double c = (l + 0.16) / 1.16;
    return c * c * c;
}

void ColorConv::XYZ_to_xyY(double X, double Y, double Z, double& x, double& y) {
    const double s = X + Y + Z;
    if (Tiny(s)) {
        x = y = 0;
        return;
    }
    x = X / s;
    y = Y / s;
}

void ColorConv::xyY_to_XYZ(double x, double y, double Y, double& X, double& Z) {
    if (Tiny(y)) {
        X = Z = 0;
        return;
    }
    const double k = Y / y;
    X = x * k;
    Z = (1 - x - y) * k;
}

void ColorConv::XYZ_to_uvPrime(double X, double Y, double Z, double& u, double& v) {
    const double d = X + 15 * Y + 3 * Z;
    if (Tiny(d)) {
        u = v = 0;
        return;
    }
    u = 4 * X / d;
    v = 9 * Y / d;
}

void ColorConv::XYZ_to_Luv(double X, double Y, double Z, double Xn, double Yn, double Zn, double& L,
                           double& u, double& v) {
    // L multiplies both differences below, so black, whose u' and v' come back as 0, still ends
    // with u = v = 0. Yn must not be zero, as this ratio is not guarded.
    L = 100 * Tovrane(Y / Yn);
    double un, vn, up, vp;
    XYZ_to_uvPrime(Xn, Yn, Zn, un, vn);
    XYZ_to_uvPrime(X, Y, Z, up, vp);
    u = 13 * L * (up - un);
    v = 13 * L * (vp - vn);
}

void ColorConv::Luv_to_XYZ(double L, double u, double v, double Xn, double Yn, double Zn, double& X,
                           double& Y, double& Z) {
    // Black has no chromaticity: u*/(13 L*) would divide by zero.
    if (Tiny(13 * L) || L < 0) {
        X = Y = Z = 0;
        return;
    }
    double un, vn;
    XYZ_to_uvPrime(Xn, Yn, Zn, un, vn);
    Y = InvTovrane(L / 100) * Yn;
    double x, y;
    uvPrime_to_xy(u / (13 * L) + un, v / (13 * L) + vn, x, y);
    // xyY_to_XYZ would clear only X and Z here, so Y is cleared as well to keep the result a
    // consistent black.
    if (Tiny(y)) {
        X = Y = Z = 0;
        return;
    }
    xyY_to_XYZ(x, y, Y, X, Z);
}

void ColorConv::XYZ_to_Lab(double X, double Y, double Z, double Xn, double Yn, double Zn, double& L,
                           double& a, double& b) {
    // Each ratio is clamped on its own, so a component above the white's counts as equal to it and
    // Lab_to_XYZ can't bring it back. Tovrane's offset of 0.16 cancels in the differences, leaving
    // its factor 1.16 to divide out.
    const double fx = Tovrane(X / Xn), fy = Tovrane(Y / Yn), fz = Tovrane(Z / Zn);
    L = 100 * fy;
    a = 431.0344827586207 * (fx - fy);  // 500 / 1.16
    b = 172.41379310344828 * (fy - fz); // 200 / 1.16
}

void ColorConv::Lab_to_XYZ(double L, double a, double b, double Xn, double Yn, double Zn, double& X,
                           double& Y, double& Z) {
    // 0.00232 is 1.16 / 500 and 0.0058 is 1.16 / 200, the inverses of the factors in XYZ_to_Lab.
    // The clamp in InvTovrane keeps each result between 0 and the white's component.
    X = InvTovrane(L / 100 + 0.00232 * a) * Xn;
    Y = InvTovrane(L / 100) * Yn;
    Z = InvTovrane(L / 100 - 0.0058 * b) * Zn;
}

void ColorConv::rgb_to_hsv(double r, double g, double b, double& h, double& s, double& v) {
    const double mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    v = mx;
    s = mx != 0 ? (mx - mn) / mx : 0;
    // Greys and black have no hue and get 0; leaving here also keeps d below from being zero.
    if (s == 0) {
        h = 0;
        return;
    }
    const double d = mx - mn;
    if (r == mx)
        h = (g - b) / d;
    else if (g == mx)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h *= 60;
    // Only the red sector can go negative: (1, 0, 0.5) gives -0.5, then -30, then 330 degrees.
    if (h < 0) h += 360;
}

void ColorConv::hsv_to_rgb(double h, double s, double v, double& r, double& g, double& b) {
    // Tested before the hue is looked at, so a grey is set even when h is negative.
    if (s == 0) {
        r = g = b = v;
        return;
    }
    while (h >= 360)
        h -= 360;
    h /= 60;
    // The whole part picks one of six 60 degree sectors and f is the place within it. For h = 330,
    // s = v = 1: fl = 5, f = 0.5, p = 0, q = 0.5, so case 5 gives (1, 0, 0.5).
    const double fl = std::floor(h);
    const double f = h - fl;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (static_cast<int>(fl)) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    case 5:
        r = v, g = p, b = q;
        break;
    default:
        break; // a negative hue: nothing
    }
}

const Matrix3d Matrix3d::Id_;

Matrix3d::Matrix3d() : m_{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}

Matrix3d::Matrix3d(double angle, Vect3d axis) {
    // With the axis negated, the matrix turns row vectors by +angle and column vectors by -angle.
    // For 90 degrees about (0, 0, 1), m_[0][1] is 1 and m_[1][0] is -1: the row vector (1, 0, 0)
    // becomes (0, 1, 0), while operator* gives (0, -1, 0).
    double x = -axis[0], y = -axis[1], z = -axis[2];
    const double n = std::sqrt(x * x + y * y + z * z);
    // A zero axis stays zero, and the result is then cos(angle) on the diagonal rather than a
    // rotation.
    if (n > 0) x /= n, y /= n, z /= n;
    const double c = std::cos(angle), s = std::sin(angle), w = 1 - c;
    m_[0][0] = x * x * w + c, m_[0][1] = x * y * w - z * s, m_[0][2] = x * z * w + y * s;
    m_[1][0] = x * y * w + z * s, m_[1][1] = y * y * w + c, m_[1][2] = y * z * w - x * s;
    m_[2][0] = x * z * w - y * s, m_[2][1] = y * z * w + x * s, m_[2][2] = z * z * w + c;
}

Matrix3d::Matrix3d(const Vect3d& p1, const Vect3d& p2, const Vect3d& p3, const Vect3d& q1,
                   const Vect3d& q2, const Vect3d& q3) {
    Matrix3d w;
    const Vect3d* q[3] = {&q1, &q2, &q3};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            w.m_[i][k] = (*q[k])[i]; // qk as column k
    const Matrix3d wi = w.inverse();
    const Vect3d* p[3] = {&p1, &p2, &p3};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The index order [k][i] reads the inverse transposed, which is what makes the result
            // act on row vectors. With q1, q2, q3 twice the unit axes, wi is half the identity,
            // row k of the result is pk / 2, and qk times it is pk.
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += wi.m_[k][i] * (*p[k])[j];
            m_[i][j] = sum;
        }
}

namespace {

// The six products of the determinant, the first three positive terms of the rule.
void DetTerms(const double (&m)[3][3], double (&t)[6]) {
    t[0] = m[0][0] * m[1][1] * m[2][2];
    t[1] = m[0][1] * m[1][2] * m[2][0];
    t[2] = m[0][2] * m[1][0] * m[2][1];
    t[3] = -m[0][2] * m[1][1] * m[2][0];
    t[4] = -m[0][1] * m[1][0] * m[2][2];
    t[5] = -m[0][0] * m[1][2] * m[2][1];
}

} // namespace

double Matrix3d::det() const {
    double t[6];
    DetTerms(m_, t);
    return t[0] + t[1] + t[2] + t[3] + t[4] + t[5];
}

int Matrix3d::is_singular() const {
    double t[6], pos = 0, neg = 0;
    DetTerms(m_, t);
    // Sorted by actual sign, not by place in the rule, since negative elements can turn any term's
    // sign. pos - neg is therefore the sum of the magnitudes.
    for (double x : t)
        (x >= 0 ? pos : neg) += x;
    const double d = pos + neg;
    // Being absolute, this also reports small but regular matrices: 1e-5 on the diagonal has a
    // determinant of 1e-15. It leaves no zero divisor for the relative test, which catches
    // cancellation among large terms, such as 1e-9 left over from products of 1e6.
    if (std::fabs(d) <= 5e-15) return 1;
    return std::fabs(d / (pos - neg)) < 5e-15 ? 1 : 0;
}

Matrix3d Matrix3d::inverse() const {
    const double d = det();
    Matrix3d r;
    const auto& m = m_;
    // The cofactors are written already transposed, into r and not in place, because each one
    // needs the original elements. A zero determinant raises no error and yields infinities or
    // NaNs.
    r.m_[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
    r.m_[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
    r.m_[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
    r.m_[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
    r.m_[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
    r.m_[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
    r.m_[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
    r.m_[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
    r.m_[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
    return r;
}

// For a matrix built from p and q vectors this does not take qk to pk, as that mapping holds for
// row vectors; transpose first.
Vect3d Matrix3d::operator*(const Vect3d& c) const {
    Vect3d r;
    for (int i = 0; i < 3; ++i)
        r[i] = m_[i][0] * c[0] + m_[i][1] * c[1] + m_[i][2] * c[2];
    return r;
}
