// How a display turns drive values into light: the chromaticity and luminance of its white and
// of its three primaries, and each primary's tonal transfer, a fraction
//     offset + (1 - offset) * v^gamma
// of its full luminance at drive v (0..1). The monitor classes fill one from probe readings and
// the calibration page reads its eighteen numbers; it is kept in a small "RGBCOLR" text file.
#pragma once

#include "calibration/colorconv.h"

#include <string>

class DisplayDevColorProfile {
public:
    enum phosphor { white = 0, red = 1, green = 2, blue = 3 };

    // The identity device: the CIE XYZ primaries with the equal-energy white, gammas 1, offsets 0.
    explicit DisplayDevColorProfile(const char* name);
    DisplayDevColorProfile(const DisplayDevColorProfile& other) = default;
    DisplayDevColorProfile& operator=(const DisplayDevColorProfile& other) = default;
    // A new profile with the same numbers and name; the caller owns it.
    DisplayDevColorProfile* copy() const { return new DisplayDevColorProfile(*this); }

    const std::string& name() const { return name_; }

    // x, y and Y of white or a primary; another p does nothing (outputs untouched).
    void set_chromaticity(phosphor p, double x, double y, double Y);
    void inq_chromaticity(phosphor p, double& x, double& y, double& Y) const;
    // Gamma and offset of red, green or blue; for another p the setters do nothing and the
    // queries answer 1 and 0.
    void set_gamma(phosphor p, double gamma);
    double inq_gamma(phosphor p) const;
    void set_offset(phosphor p, double offset);
    double inq_offset(phosphor p) const;
    // Gamma and offset of a primary from its luminances at drive 0.5 and 0.25, each divided by
    // the primary's full luminance. 1, or 0 (nothing stored) when the fit has no finite answer
    // (a luminance of 0, readings that no such curve passes through).
    int set_tonal_transfer(phosphor p, double half, double quarter);
    // Solves offset + (1 - offset) 0.5^gamma = h and offset + (1 - offset) 0.25^gamma = q:
    //     offset = (q - h^2) / (1 + q - 2h),  gamma = (ln(h - offset) - ln(q - offset)) / ln 2.
    // The results may be NaN or infinite; the caller checks them.
    static void calc_gamma(double h, double q, double* gamma, double* offset);

    // The display's RGB (linear drive, 0..1) to XYZ: column k is primary k's X = xY/y, Y,
    // Z = (1 - x - y)Y/y. And its inverse (unchecked: a profile with coincident primaries has
    // none).
    Matrix3d inq_to_XYZ_matrix() const;
    Matrix3d inq_to_RGB_matrix() const;

    // The text profile ("RGBCOLR", version "1.3", name, four chromaticity lines, gammas,
    // offsets). 1 on success, 0 on failure. A failed read keeps what was stored before the
    // failing line (a bad magic or version: the numbers untouched; a wrong version also empties
    // the name). A write replaces the file whole or leaves it as it was.
    int read_ascii(const char* path);
    int write_ascii(const char* path) const;

    static const char* const status_string[6];

private:
    static constexpr int MaxName = 255;
    double xyY_[4][3];
    double gamma_[3], offset_[3];
    std::string name_;
};
