// The screen tests' capture and golden comparison: a named top-level window with a child of
// another colour is captured as shown (the child composited in, the rest of the screen left out),
// and captures are matched against golden pictures within the tolerance and refused outside it.
#include "testsupport/screencapture.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Channels run from 0 to 65535, X's 16-bit scale, not 0 to 255. The pixel value comes from the
// default colormap of the default screen, which suits windows made under the root with
// XCreateSimpleWindow, as they inherit its colormap.
unsigned long Pixel(Display* dpy, unsigned short r, unsigned short g, unsigned short b) {
    XColor c{};
    c.red = r;
    c.green = g;
    c.blue = b;
    XAllocColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), &c);
    return c.pixel;
}

// The mean of one channel (0 to 1) of a rectangle of a capture.
double Mean(const fs::path& png, const std::string& crop, const std::string& channel) {
    // The crop is ImageMagick's WxH+X+Y, and the channel is the letter put after "mean.", such as
    // r or b. +repage drops the offset the crop leaves behind. The number is printed by info: and
    // parsed from the text; text without a number parses as 0, so the callers' checks for more
    // than 0.99 fail on it.
    std::string out;
    testsupport::RunProgram({"/usr/bin/convert", png.string(), "-crop", crop, "+repage", "-format",
                             "%[fx:mean." + channel + "]", "info:"},
                            &out);
    return std::atof(out.c_str());
}

TEST(ScreenCapture, TheTopLevelWindowIsCapturedWithItsChildren) {
    Display* dpy = testsupport::OpenTestDisplay();
    ASSERT_NE(dpy, nullptr);
    const int screen = DefaultScreen(dpy);
    Window top = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 120, 80, 0, 0,
                                     Pixel(dpy, 0, 0, 65535)); // blue
    XStoreName(dpy, top, "CaptureProbe");
    Window child = XCreateSimpleWindow(dpy, top, 60, 0, 60, 80, 0, 0,
                                       Pixel(dpy, 65535, 0, 0)); // red, the right half
    // The child is mapped first but becomes viewable only with its parent, so mapping the parent
    // shows both together.
    XMapWindow(dpy, child);
    XMapWindow(dpy, top);
    // Xlib buffers requests. The capture is given the display's name and not this connection, so
    // the windows must have reached the server before it looks for them.
    XSync(dpy, False);

    testsupport::TempDir dir;
    const fs::path shot = dir / "probe.png";
    // The server maps and paints the windows on its own time: wait for the picture.
    bool red = false;
    // Up to 100 tries with 20 ms between them, so about two seconds of waiting plus the time of
    // the captures. A capture that succeeds is not enough to stop: its right half must also be
    // red.
    for (int i = 0; i < 100 && !red; ++i) {
        if (testsupport::CaptureWindow(testsupport::TestDisplay(), shot, "CaptureProbe"))
            red = Mean(shot, "60x80+60+0", "r") > 0.99;
        if (!red) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(red) << "the child does not show in the capture";
    std::string size;
    testsupport::RunProgram({"/usr/bin/identify", "-format", "%wx%h", shot.string()}, &size);
    // The windows have no border, so the capture is exactly the size the top-level window was
    // created with.
    EXPECT_EQ(size, "120x80");
    EXPECT_GT(Mean(shot, "60x80+0+0", "b"), 0.99);
    EXPECT_EQ(testsupport::RegionSpread(shot, 0, 0, 60, 80), 0);
    // This rectangle covers columns 30 to 89, half blue and half red. Red and blue each are 0 on
    // one half and 1 on the other, a deviation of 0.5, and green is flat, so the average is about
    // 0.33.
    EXPECT_GT(testsupport::RegionSpread(shot, 30, 0, 60, 80), 0.1);

    EXPECT_FALSE(testsupport::CaptureWindow(testsupport::TestDisplay(), dir / "none.png",
                                            "NoSuchWindowHere"));
    // Destroying the top-level window destroys its child as well.
    XDestroyWindow(dpy, top);
    XCloseDisplay(dpy);
}

TEST(ScreenCapture, GoldenPicturesMatchWithinTheTolerance) {
    testsupport::TempDir dir;
    // The arguments go through a shell so that the quoted -draw commands stay one word each. A
    // failed convert is reported with EXPECT, since ASSERT cannot be used in a lambda that returns
    // a value.
    auto make = [&](const std::string& name, const std::string& args) {
        const fs::path p = dir / name;
        std::string line = "/usr/bin/convert -size 100x100 xc:gray50 " + args + " " + p.string();
        EXPECT_EQ(testsupport::RunProgram({"/bin/sh", "-c", line}), 0) << line;
        return p;
    };
    const fs::path golden = make("golden.png", "");
    // The default tolerance lets 0.5% of the pixels differ, 50 of these 10000. The lighter grey is
    // only about 2% away, below the 10% fuzz, so none of its pixels count; two white points do
    // count but stay under 50; the rectangle changes 31 x 21 = 651. The last case fails on its
    // size alone.
    struct {
        const char* what;
        fs::path shot;
        bool matches;
    } cases[] = {
        {"the same picture", make("same.png", ""), true},
        {"every pixel a little lighter", make("light.png", "-fill gray52 -draw 'color 0,0 reset'"),
         true},
        {"a few pixels changed", make("few.png", "-fill white -draw 'point 1,1' -draw 'point 5,5'"),
         true},
        {"a button's worth changed", make("box.png", "-fill white -draw 'rectangle 10,10 40,30'"),
         false},
        {"another size", make("size.png", "-resize 100x99!"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool(testsupport::MatchesGolden(c.shot, golden)), c.matches) << c.what;
    // A golden picture that cannot be read is a mismatch, not a pass.
    EXPECT_FALSE(testsupport::MatchesGolden(golden, dir / "missing.png"));
}

// A capture that does not match is kept for the reader of the failure, with a picture of where
// it differs: red exactly on the changed pixels, the rest the golden picture dimmed.
TEST(ScreenCapture, AMismatchIsKeptWithAPictureOfWhereItDiffers) {
    testsupport::TempDir dir;
    // The kept capture takes the golden picture's file name, so a name of its own keeps this
    // test's files apart from those of other comparisons.
    const fs::path golden = dir / "capture-mismatch.png", shot = dir / "shot.png";
    ASSERT_EQ(testsupport::RunProgram(
                  {"/usr/bin/convert", "-size", "100x100", "xc:gray60", golden.string()}),
              0);
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/convert", "-size", "100x100", "xc:gray60", "-fill",
                                       "white", "-draw", "rectangle 10,10 40,30", shot.string()}),
              0);
    testsupport::Picture have;
    ASSERT_TRUE(testsupport::ReadPicture(shot, &have));
    const fs::path kept = testsupport::FailedCapturesDir() / golden.filename();
    const fs::path difference = testsupport::DifferencePath(kept);
    // Leftovers of an earlier run go first, so that the files read below can only come from this
    // comparison. The error_code overload keeps a failed removal from throwing.
    std::error_code ec;
    fs::remove(kept, ec);
    fs::remove(difference, ec);
    // From memory, as the screen tests compare.
    const auto result =
        testsupport::MatchesGolden(std::make_shared<const testsupport::Picture>(have), golden);
    ASSERT_FALSE(result);
    EXPECT_NE(std::string(result.message()).find(difference.string()), std::string::npos)
        << result.message();
    testsupport::Picture keptPicture, diff;
    ASSERT_TRUE(testsupport::ReadPicture(kept, &keptPicture));
    EXPECT_EQ(keptPicture.rgb, have.rgb) << "the capture kept is not the one compared";
    ASSERT_TRUE(testsupport::ReadPicture(difference, &diff));
    ASSERT_EQ(diff.width, 100);
    ASSERT_EQ(diff.height, 100);
    // gray60 is 153 in 8 bits, and the difference picture shows the golden at a quarter of its
    // brightness: 153 / 4 cuts to 38.
    const uint8_t dim = uint8_t(153 / 4);
    int red = 0, wrong = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const uint8_t* p = diff.At(x, y);
            // ImageMagick's rectangle includes both corners, hence 31 columns and 21 rows.
            const bool changed = x >= 10 && x <= 40 && y >= 10 && y <= 30;
            if (changed && p[0] == 255 && p[1] == 0 && p[2] == 0)
                ++red;
            else if (changed || p[0] != dim || p[1] != dim || p[2] != dim)
                ++wrong;
        }
    EXPECT_EQ(red, 31 * 21);
    EXPECT_EQ(wrong, 0);
    fs::remove(kept, ec);
    fs::remove(difference, ec);
}

} // namespace

// The in-process reading and looking agree with ImageMagick's on pictures of every PNG colour
// type ImageMagick writes (palette, grey, RGB, with alpha, 16 bits): the same pixels, and the
// spread of a part within a thousandth of its standard deviation.
TEST(ScreenCapture, PicturesAndSpreadsAgreeWithImageMagick) {
    testsupport::TempDir dir;
    const std::string source = (dir / "source.png").string();
    // The fixed seed makes the random plasma the same on each run.
    ASSERT_EQ(testsupport::RunProgram({"/usr/bin/convert", "-size", "64x48", "-seed", "3",
                                       "plasma:", "-depth", "8", source}),
              0);
    const struct {
        const char* name;
        std::vector<std::string> args;
    } kinds[] = {
        {"rgb.png", {"-depth", "8", "-type", "TrueColor"}},
        {"palette.png", {"-colors", "16", "PNG8:"}},
        {"grey.png", {"-colorspace", "Gray", "-depth", "8"}},
        {"alpha.png", {"-alpha", "on", "-type", "TrueColorAlpha"}},
        {"deep.png", {"-depth", "16"}},
    };
    for (const auto& k : kinds) {
        const fs::path file = dir / k.name;
        std::vector<std::string> argv{"/usr/bin/convert", source};
        // An argument ending in a colon is a format prefix for the output name, not an option:
        // "PNG8:" is held back here and joined to the path below.
        for (const std::string& a : k.args)
            if (a.back() != ':') argv.push_back(a);
        const std::string prefix = k.args.back().back() == ':' ? k.args.back() : "";
        argv.push_back(prefix + file.string());
        ASSERT_EQ(testsupport::RunProgram(argv), 0) << k.name;
        // Headerless RGB bytes, top row first, the layout of Picture::rgb: 64 x 48 x 3 = 9216
        // bytes.
        std::string rgb;
        testsupport::RunProgram(
            {"/usr/bin/convert", file.string(), "-depth", "8", "-alpha", "off", "rgb:-"}, &rgb);
        testsupport::Picture p;
        ASSERT_TRUE(testsupport::ReadPicture(file, &p)) << k.name;
        ASSERT_EQ(p.width, 64);
        ASSERT_EQ(p.height, 48);
        EXPECT_EQ(std::string(p.rgb.begin(), p.rgb.end()), rgb) << k.name;
        for (const char* crop : {"10x10+0+0", "30x20+20+15", "64x48+0+0"}) {
            int w, h, x, y;
            // The geometry gives the size before the offset, while RegionSpread takes the offset
            // first.
            std::sscanf(crop, "%dx%d+%d+%d", &w, &h, &x, &y);
            std::string im;
            testsupport::RunProgram({"/usr/bin/convert", file.string(), "-alpha", "off", "-crop",
                                     crop, "+repage", "-format", "%[fx:standard_deviation]",
                                     "info:"},
                                    &im);
            EXPECT_NEAR(testsupport::RegionSpread(file, x, y, w, h), std::atof(im.c_str()), 1e-3)
                << k.name << " " << crop;
        }
    }
    // The two pictures have one size, so an empty rectangle leaves nothing that could differ.
    EXPECT_FALSE(testsupport::RegionsDiffer(dir / "rgb.png", dir / "palette.png", 0, 0, 0, 0));
    EXPECT_TRUE(testsupport::RegionsDiffer(dir / "rgb.png", dir / "grey.png", 0, 0, 64, 48));
    // Widening 8 bits to 16 multiplies by 257, and the high byte gives the old value back, so the
    // deep picture reads the same as the 8-bit one.
    EXPECT_FALSE(testsupport::RegionsDiffer(dir / "rgb.png", dir / "deep.png", 0, 0, 64, 48));
}
