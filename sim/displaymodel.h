// The display a simulated probe measures: the pixel at the centre of the X screen, passed
// through the gamma ramp the server holds for its first CRTC (what another client set), then
// through the model's tonal curve and primaries. Rec.709 primaries, D65 white, gamma 2.2 with
// a small offset and 100 cd/m^2 white unless the options say otherwise. Without a display the
// drive is a fixed patch.
#pragma once

#include <string>

namespace sim {

struct DisplayModel {
    double gamma[3] = {2.2, 2.2, 2.2};
    double offset = 0.002;
    double whiteNits = 100;
    double patch[3] = {1, 1, 1}; // the drive when no display is named
    std::string display;         // X display to look at, or empty
    int point[2] = {-1, -1};     // the screen position looked at (X's, from the top left);
                                 // the centre unless set

    // Sets a model option ("gamma=2.4", "offset=0.01", "white=120", "patch=1,0,0",
    // "display=:5", "point=330,313"); false for one it does not know.
    bool Option(const std::string& option);
    // X, Y, Z in cd/m^2 of what the probe sees now; false when the screen cannot be read.
    bool Measure(double* X, double* Y, double* Z, std::string* why) const;
    // The luminance of each primary in it, cd/m^2.
    bool Primaries(double Y[3], std::string* why) const;
    // Each primary's luminance at full drive, cd/m^2 (Rec.709 weights of the white).
    static constexpr double Weight[3] = {0.212639, 0.715169, 0.072192};
};

} // namespace sim
