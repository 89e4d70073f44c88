// What the operator sees, for screen tests: a capture of a program's top-level window with its
// children and overlay composited as the X server shows them, its comparison with a golden
// picture at a small tolerance, and looks at parts of captures (is something drawn there, did it
// change). Everything runs in the test's own process (Xlib and libpng): a screen test makes
// hundreds of captures and looks, and a program started for each cost seconds on a busy machine.
// The looks take a picture in memory (ScreenSession's, or one read from a file) as well as a
// file: a capture only looked at in the test needs no file at all.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Writes the top-level window called name on display (":N") as a PNG file: the window with its
// children (the GL window, the overlay) as they show on the screen, the part off the screen left
// out. False when no such window is mapped or the capture fails.
bool CaptureWindow(const std::string& display, const std::filesystem::path& png,
                   const std::string& name = "Zinth");

// A picture read from a file as 8-bit RGB rows, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
};
// A capture held in memory; empty when there was nothing to capture. Shared: looks that found
// the window unchanged hold one picture.
using Shot = std::shared_ptr<const Picture>;

// Reads a PNG file of any colour type and depth (palette, grey, alpha dropped, 16 bits cut to 8);
// false when it cannot be read.
bool ReadPicture(const std::filesystem::path& png, Picture* picture);

// Writes a picture as a PNG file, fast unless small is asked (a golden picture kept in the tree);
// false when it cannot be written.
bool WritePicture(const Picture& picture, const std::filesystem::path& png, bool small = false);

// A capture matches its golden picture when both have the same size and at most maxFraction of
// the pixels differ by more than fuzzPercent in a channel (X bitmap fonts may differ a little
// between machines). With ZINTH_WRITE_GOLDEN set in the environment the capture first becomes the
// golden picture (to be checked by eye before it is committed).
// A capture that does not match is kept in FailedCapturesDir(), with its difference.
testing::AssertionResult MatchesGolden(const std::filesystem::path& shot,
                                       const std::filesystem::path& golden, double fuzzPercent = 10,
                                       double maxFraction = 0.005);
testing::AssertionResult MatchesGolden(const Shot& shot, const std::filesystem::path& golden,
                                       double fuzzPercent = 10, double maxFraction = 0.005);

// Where a capture that does not match its golden picture is kept, under the golden's name, and
// the picture of its difference beside it (the golden dimmed, the pixels that differ in red).
std::filesystem::path FailedCapturesDir();
std::filesystem::path DifferencePath(const std::filesystem::path& kept);

// The same look without a word about it: no golden written, no capture kept (for a test that
// waits until the screen shows the page).
bool LooksLike(const std::filesystem::path& shot, const std::filesystem::path& golden,
               double fuzzPercent = 10, double maxFraction = 0.005);
bool LooksLike(const Shot& shot, const std::filesystem::path& golden, double fuzzPercent = 10,
               double maxFraction = 0.005);

// The standard deviation (0 to 1) of a rectangle of a capture, in window pixels with the origin
// at the top left, averaged over the three channels: 0 for one flat colour, above 0 where
// something is drawn. The rectangle is cut to the picture; 0 when nothing of it is left.
double RegionSpread(const std::filesystem::path& png, int x, int y, int width, int height);
double RegionSpread(const Picture& picture, int x, int y, int width, int height);

// True when two pictures of one size differ anywhere inside the rectangle (origin top left);
// true too when they are not of one size or one cannot be read.
bool RegionsDiffer(const std::filesystem::path& a, const std::filesystem::path& b, int x, int y,
                   int width, int height);
bool RegionsDiffer(const Picture& a, const Picture& b, int x, int y, int width, int height);

} // namespace testsupport
