// Colour-space arithmetic of monitor calibration, as static operations: chromaticity and
// correlated colour temperature (Robertson's isotemperature lines), CIE 1976 u'v', XYZ and xyY,
// CIELUV and CIELAB against a white the caller gives, RGB and HSV; and the small 3x3 matrix the
// display profile builds.
//
// Conventions: a divisor whose magnitude is below the machine epsilon (2^-52) gives zeros
// instead of a division; the two temperature operations answer 0 or -1, everything else returns
// through references. Lightness companding clamps the luminance ratio to 0..1, so a colour
// brighter than the white has L* = 100.
#pragma once

struct Vect3d {
    double v[3] = {0, 0, 0};
    Vect3d() = default;
    Vect3d(double a, double b, double c) : v{a, b, c} {}
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

// Nine doubles row by row; (i, j) is row i, column j.
class Matrix3d {
public:
    Matrix3d(); // the identity
    // A rotation by angle (radians) about axis (negated and normalised first).
    Matrix3d(double angle, Vect3d axis);
    // The change of basis whose transpose takes q1, q2, q3 to p1, p2, p3: the row vector qk
    // times the result is pk. W (q1, q2, q3 as columns) is inverted by its adjugate over its
    // determinant, unchecked: callers test is_singular first.
    Matrix3d(const Vect3d& p1, const Vect3d& p2, const Vect3d& p3, const Vect3d& q1,
             const Vect3d& q2, const Vect3d& q3);
    double det() const;
    // 1 when the determinant is negligible: |det| <= 5e-15, or small against the size of the
    // six products it sums (|(P + N) / (P - N)| < 5e-15, P the positive and N the negative ones).
    int is_singular() const;
    // The inverse by adjugate over determinant, unchecked.
    Matrix3d inverse() const;
    // Matrix times column vector.
    Vect3d operator*(const Vect3d& c) const;
    double& operator()(int i, int j) { return m_[i][j]; }
    double operator()(int i, int j) const { return m_[i][j]; }

    static const Matrix3d Id_;

private:
    double m_[3][3];
};

class ColorConv {
public:
    // Robertson's table: 31 isotemperature lines, temperature in reciprocal megakelvin, the
    // Planckian locus point on each line (CIE 1960 u, v) and the line's slope.
    static constexpr int nCCT = 31;
    static const double RMKCCT[nCCT];
    static const double uCCT[nCCT];
    static const double vCCT[nCCT];
    static const double slopeCCT[nCCT];

    // Correlated colour temperature of a chromaticity (kelvin and reciprocal megakelvin): 0, or
    // -1 outside the table's range (outputs untouched).
    static int xy_to_CCT(double x, double y, double& cct, double& mk);
    // The Planckian locus point of a temperature: 0, or -1 below the table's coldest line (whose
    // point is given).
    static int CCT_to_xy(double cct, double& x, double& y);
    static void xy_to_uvPrime(double x, double y, double& u, double& v);
    static void uvPrime_to_xy(double u, double v, double& x, double& y);
    // Luminance ratio to lightness / 100 and back (the CIE companding, clamped to 0..1).
    static double Tovrane(double t);
    static double InvTovrane(double l);
    static void XYZ_to_xyY(double X, double Y, double Z, double& x, double& y);
    static void xyY_to_XYZ(double x, double y, double Y, double& X, double& Z);
    static void XYZ_to_uvPrime(double X, double Y, double Z, double& u, double& v);
    static void XYZ_to_Luv(double X, double Y, double Z, double Xn, double Yn, double Zn, double& L,
                           double& u, double& v);
    // L* = 0 is black: (0, 0, 0).
    static void Luv_to_XYZ(double L, double u, double v, double Xn, double Yn, double Zn, double& X,
                           double& Y, double& Z);
    static void XYZ_to_Lab(double X, double Y, double Z, double Xn, double Yn, double Zn, double& L,
                           double& a, double& b);
    static void Lab_to_XYZ(double L, double a, double b, double Xn, double Yn, double Zn, double& X,
                           double& Y, double& Z);
    // Hue in degrees, saturation and value in 0..1. A hue below 0 leaves r, g, b untouched.
    static void rgb_to_hsv(double r, double g, double b, double& h, double& s, double& v);
    static void hsv_to_rgb(double h, double s, double v, double& r, double& g, double& b);
};
