// The display colour profile and its text file (see profile.h).
#include "calibration/profile.h"

#include "base/savefile.h"
#include "channel/token.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Holds a display's colour numbers in three small arrays, fills them from setters, a tonal fit or
// a text file, and derives matrices from them on request. Row 0 of xyY_ is white and rows 1 to 3
// are the primaries, while gamma_ and offset_ have no white entry and so are indexed by p - 1. The
// tonal fit divides by a primary's stored Y, so the chromaticity has to be set before it. The
// matrices are computed afresh at each call, so they follow the latest setter.
const char* const DisplayDevColorProfile::status_string[6] = {
    "No errors.",
    "Cannot open input file.",
    "Error reading input file.",
    "Cannot create output file.",
    "Error writing output file.",
    "Specified file is of incorrect type."};

namespace {

// Guards the p - 1 index into gamma_ and offset_: white would give -1, and a number cast to
// phosphor can be out of range.
bool IsPrimary(int p) {
    return p >= DisplayDevColorProfile::red && p <= DisplayDevColorProfile::blue;
}

bool IsPhosphor(int p) {
    return p >= DisplayDevColorProfile::white && p <= DisplayDevColorProfile::blue;
}

} // namespace

// A null name becomes empty. A longer one is cut to 255 characters, the most that read_ascii()
// takes back for a line.
DisplayDevColorProfile::DisplayDevColorProfile(const char* name)
    : xyY_{{1.0 / 3, 1.0 / 3, 1}, {1, 0, 0}, {0, 1, 1}, {0, 0, 0}}, gamma_{1, 1, 1}, offset_{0, 0,
                                                                                             0},
      name_(name ? std::string(name).substr(0, MaxName) : std::string()) {}

void DisplayDevColorProfile::set_chromaticity(phosphor p, double x, double y, double Y) {
    if (!IsPhosphor(p)) return;
    xyY_[p][0] = x, xyY_[p][1] = y, xyY_[p][2] = Y;
}

void DisplayDevColorProfile::inq_chromaticity(phosphor p, double& x, double& y, double& Y) const {
    if (!IsPhosphor(p)) return;
    x = xyY_[p][0], y = xyY_[p][1], Y = xyY_[p][2];
}

void DisplayDevColorProfile::set_gamma(phosphor p, double gamma) {
    if (IsPrimary(p)) gamma_[p - 1] = gamma;
}

double DisplayDevColorProfile::inq_gamma(phosphor p) const {
    return IsPrimary(p) ? gamma_[p - 1] : 1;
}

void DisplayDevColorProfile::set_offset(phosphor p, double offset) {
    if (IsPrimary(p)) offset_[p - 1] = offset;
}

double DisplayDevColorProfile::inq_offset(phosphor p) const {
    return IsPrimary(p) ? offset_[p - 1] : 0;
}

// With h = 0.25 and q = 0.0625 the offset is 0 / 0.5625 = 0 and gamma is log2(0.25 / 0.0625) = 2,
// a plain square curve.
void DisplayDevColorProfile::calc_gamma(double h, double q, double* gamma, double* offset) {
    *offset = (q - h * h) / (1 + q - 2 * h);
    *gamma = (std::log(h - *offset) - std::log(q - *offset)) / std::log(2.0);
}

int DisplayDevColorProfile::set_tonal_transfer(phosphor p, double half, double quarter) {
    if (!IsPrimary(p)) return 0;
    // The readings are scaled by the Y stored now; changing Y later does not refit the curve.
    const double Y = xyY_[p][2];
    double gamma, offset;
    calc_gamma(half / Y, quarter / Y, &gamma, &offset);
    // A curve that is not a number would reach the ramps: keep the last good one.
    if (!std::isfinite(gamma) || !std::isfinite(offset)) return 0;
    gamma_[p - 1] = gamma;
    offset_[p - 1] = offset;
    return 1;
}

Matrix3d DisplayDevColorProfile::inq_to_XYZ_matrix() const {
    Matrix3d m;
    for (int k = 0; k < 3; ++k) {
        // Row k + 1 skips white, which plays no part in the matrix: full drive gives the sum of
        // the primaries, whatever white is stored.
        const double x = xyY_[k + 1][0], y = xyY_[k + 1][1], Y = xyY_[k + 1][2];
        double X, Z;
        ColorConv::xyY_to_XYZ(x, y, Y, X, Z);
        m(0, k) = X, m(1, k) = Y, m(2, k) = Z;
    }
    return m;
}

Matrix3d DisplayDevColorProfile::inq_to_RGB_matrix() const {
    return inq_to_XYZ_matrix().inverse();
}

int DisplayDevColorProfile::write_ascii(const char* path) const {
    ChCNumbers cNumbers;
    char text[2048];
    const int n = std::snprintf(text, sizeof text,
                                "RGBCOLR\n1.3\n%s\n"
                                "Chromaticities (x,y,Y)   White:   %6.4lf   %6.4lf   %6.4lf\n"
                                "                       Red:     %6.4lf   %6.4lf   %6.4lf\n"
                                "                       Green:   %6.4lf   %6.4lf   %6.4lf\n"
                                "                       Blue:    %6.4lf   %6.4lf   %6.4lf\n"
                                "Tonal Transfer Gammas  (R,G,B):   %6.4lf   %6.4lf   %6.4lf\n"
                                "Tonal Transfer Offsets (R,G,B):   %11.4lE   %11.4lE   %11.4lE\n",
                                name_.c_str(), xyY_[0][0], xyY_[0][1], xyY_[0][2], xyY_[1][0],
                                xyY_[1][1], xyY_[1][2], xyY_[2][0], xyY_[2][1], xyY_[2][2],
                                xyY_[3][0], xyY_[3][1], xyY_[3][2], gamma_[0], gamma_[1], gamma_[2],
                                offset_[0], offset_[1], offset_[2]);
    // snprintf returns the length it needed, so a result of 2048 or more means cut text. Very
    // large values can cause that, since %6.4lf sets no upper width, and then no file is touched.
    if (n < 0 || n >= int(sizeof text)) return 0;
    return SaveFileWhole(path, text, size_t(n), 0644) == 0 ? 1 : 0;
}

int DisplayDevColorProfile::read_ascii(const char* path) {
    ChCNumbers cNumbers;
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char magic[9] = {};
    // Eight bytes are read but seven compared; the eighth is normally the newline.
    bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, "RGBCOLR", 7) == 0;
    if (!ok) {
        std::fclose(f);
        return 0;
    }
    char line[MaxName + 1];
    // The width 255 leaves room for the terminator in line. The closing \n in the format skips any
    // run of white space, not just one line end.
    ok = std::fscanf(f, "%255[^\n]\n", line) == 1 && std::strcmp(line, "1.3") == 0;
    if (ok && std::fscanf(f, "%255[^\n]\n", line) == 1)
        name_ = line;
    else {
        name_.clear();
        ok = false;
    }
    double* rows[6] = {xyY_[0], xyY_[1], xyY_[2], xyY_[3], gamma_, offset_};
    for (double* row : rows) {
        if (!ok) break;
        double a, b, c;
        // Skips to the next colon, across line ends if need be, so the labels are not checked and
        // only the order of the rows counts. Parsing into a, b and c first keeps a half-read row
        // from being stored.
        ok = std::fscanf(f, "%*[^:]: %lf %lf %lf", &a, &b, &c) == 3;
        if (ok) row[0] = a, row[1] = b, row[2] = c;
    }
    std::fclose(f);
    return ok ? 1 : 0;
}
