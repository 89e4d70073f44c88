// What the operator sees, for screen tests: a capture of a program's top-level window with its
// children and overlay composited as the X server shows them, its comparison with a golden
// picture at a small tolerance, and the spread of a part of a capture (is something drawn there).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport {

// Writes the top-level window called name on display (":N") as a PNG file: the window with its
// children (the GL window, the overlay) as they show on the screen. False when no such window is
// mapped or the capture fails.
bool CaptureWindow(const std::string& display, const std::filesystem::path& png,
                   const std::string& name = "Zinth");

// A capture matches its golden picture when both have the same size and at most maxFraction of
// the pixels differ by more than fuzzPercent in a channel (X bitmap fonts may differ a little
// between machines). With ZINTH_WRITE_GOLDEN set in the environment the capture first becomes the
// golden picture (to be checked by eye before it is committed).
testing::AssertionResult MatchesGolden(const std::filesystem::path& shot,
                                       const std::filesystem::path& golden, double fuzzPercent = 10,
                                       double maxFraction = 0.005);

// The standard deviation (0 to 1) of a rectangle of a capture, in window pixels with the origin
// at the top left: 0 for one flat colour, above 0 where something is drawn.
double RegionSpread(const std::filesystem::path& png, int x, int y, int width, int height);

} // namespace testsupport
