// Captures and golden comparisons for screen tests; see screencapture.h. The window is read with
// XGetImage as the X server shows it (the children and the shaped overlay included), and the
// pictures are written and read with libpng's simplified interface.
#include "testsupport/screencapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Windows come and go while the tree is walked: an error on one that vanished is not fatal.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

// The first window under w (w included, depth first) whose name is name, or None.
Window FindNamed(Display* dpy, Window w, const std::string& name) {
    char* title = nullptr;
    if (XFetchName(dpy, w, &title) && title) {
        const bool same = name == title;
        XFree(title);
        if (same) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return None;
    Window found = None;
    for (unsigned int i = 0; i < n && found == None; ++i)
        found = FindNamed(dpy, children[i], name);
    if (children) XFree(children);
    return found;
}

// A channel's bits spread over 0..255.
inline uint8_t Channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    const unsigned long v = (pixel & mask) >> shift;
    return max == 255 ? uint8_t(v) : uint8_t((v * 255 + max / 2) / max);
}

bool WritePng(const fs::path& file, const Picture& p, bool small) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = p.width;
    image.height = p.height;
    image.format = PNG_FORMAT_RGB;
    // Captures are written fast; a golden picture kept in the tree is written small.
    image.flags = small ? 0 : PNG_IMAGE_FLAG_FAST;
    const fs::path part = file.string() + ".part";
    const bool ok =
        png_image_write_to_file(&image, part.c_str(), 0, p.rgb.data(), p.width * 3, nullptr);
    png_image_free(&image);
    std::error_code ec;
    if (!ok) {
        fs::remove(part, ec);
        return false;
    }
    fs::rename(part, file, ec);
    return !ec;
}

// The pictures last read, kept while their files are unchanged: a test looks at one capture
// many times (every item drawn on a page).
struct Cached {
    fs::path file;
    fs::file_time_type time;
    uintmax_t size = 0;
    Picture picture;
};
std::mutex cacheLock;
std::vector<Cached> cache;

bool Read(const fs::path& file, Picture* out) {
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return false;
    const auto size = fs::file_size(file, ec);
    if (ec) return false;
    {
        std::lock_guard<std::mutex> hold(cacheLock);
        for (const Cached& c : cache)
            if (c.file == file && c.time == time && c.size == size) {
                *out = c.picture;
                return true;
            }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    Picture p;
    p.width = int(image.width);
    p.height = int(image.height);
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // Alpha, where a picture has it, is dropped over black.
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, p.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    std::lock_guard<std::mutex> hold(cacheLock);
    if (cache.size() >= 4) cache.erase(cache.begin());
    cache.push_back({file, time, size, p});
    *out = std::move(p);
    return true;
}

// The rectangle cut to the picture; false when nothing is left.
bool Clip(const Picture& p, int& x, int& y, int& width, int& height) {
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    width = std::min(width, p.width - x);
    height = std::min(height, p.height - y);
    return width > 0 && height > 0;
}

} // namespace

bool ReadPicture(const fs::path& png, Picture* picture) {
    return Read(png, picture);
}

bool CaptureWindow(const std::string& display, const fs::path& png, const std::string& name) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    bool ok = false;
    const Window w = FindNamed(dpy, DefaultRootWindow(dpy), name);
    XWindowAttributes a;
    if (w != None && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) {
        // Only the part of the window on the screen can be read, as xwd reads it.
        Window child;
        int ax = 0, ay = 0;
        XTranslateCoordinates(dpy, w, a.root, 0, 0, &ax, &ay, &child);
        int x = 0, y = 0, width = a.width, height = a.height;
        const int sw = WidthOfScreen(a.screen), sh = HeightOfScreen(a.screen);
        if (ax < 0) x = -ax, width += ax;
        if (ay < 0) y = -ay, height += ay;
        width = std::min(width, sw - std::max(ax, 0));
        height = std::min(height, sh - std::max(ay, 0));
        XImage* image = width > 0 && height > 0
                            ? XGetImage(dpy, w, x, y, width, height, AllPlanes, ZPixmap)
                            : nullptr;
        if (image) {
            Picture p;
            p.width = width;
            p.height = height;
            p.rgb.resize(size_t(width) * height * 3);
            const Visual* v = a.visual;
            uint8_t* out = p.rgb.data();
            const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                               v->red_mask == 0xff0000 && v->green_mask == 0xff00 &&
                               v->blue_mask == 0xff;
            for (int row = 0; row < height; ++row) {
                if (plain) {
                    const auto* in =
                        reinterpret_cast<const uint8_t*>(image->data + row * image->bytes_per_line);
                    for (int col = 0; col < width; ++col, in += 4, out += 3) {
                        out[0] = in[2];
                        out[1] = in[1];
                        out[2] = in[0];
                    }
                } else {
                    for (int col = 0; col < width; ++col, out += 3) {
                        const unsigned long pixel = XGetPixel(image, col, row);
                        out[0] = Channel(pixel, v->red_mask);
                        out[1] = Channel(pixel, v->green_mask);
                        out[2] = Channel(pixel, v->blue_mask);
                    }
                }
            }
            XDestroyImage(image);
            ok = WritePng(png, p, false);
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return ok;
}

// The count of pixels of have that differ from want by more than the fuzz in a channel.
static size_t Differing(const Picture& have, const Picture& want, double fuzzPercent) {
    // A pixel differs when one of its channels differs by more than the fuzz of the full range.
    const double limit = fuzzPercent * 255 / 100;
    size_t differing = 0;
    for (size_t i = 0; i < have.rgb.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(have.rgb[i + c]) - int(want.rgb[i + c])) > limit) {
                ++differing;
                break;
            }
    return differing;
}

bool LooksLike(const fs::path& shot, const fs::path& golden, double fuzzPercent,
               double maxFraction) {
    Picture have, want;
    if (!Read(shot, &have) || !Read(golden, &want) || have.width != want.width ||
        have.height != want.height)
        return false;
    return double(Differing(have, want, fuzzPercent)) <=
           maxFraction * double(want.width) * want.height;
}

testing::AssertionResult MatchesGolden(const fs::path& shot, const fs::path& golden,
                                       double fuzzPercent, double maxFraction) {
    Picture have, want;
    if (!Read(shot, &have)) return testing::AssertionFailure() << "no capture " << shot;
    if (std::getenv("ZINTH_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        if (!WritePng(golden, have, true))
            return testing::AssertionFailure() << "cannot write " << golden;
    }
    if (!fs::exists(golden))
        return testing::AssertionFailure()
               << golden << " is missing (ZINTH_WRITE_GOLDEN=1 writes it from " << shot << ")";
    if (!Read(golden, &want))
        return testing::AssertionFailure() << "cannot read the golden picture " << golden;
    if (have.width != want.width || have.height != want.height)
        return testing::AssertionFailure()
               << shot << " is " << have.width << "x" << have.height << ", the golden picture "
               << golden << " " << want.width << "x" << want.height;
    const size_t differing = Differing(have, want, fuzzPercent);
    const double pixels = double(want.width) * want.height;
    if (double(differing) <= maxFraction * pixels) return testing::AssertionSuccess();
    // The capture is kept where the build is, to be looked at after the run.
    const fs::path kept = fs::path(ZINTH_BINARY_DIR) / "failed-captures" / golden.filename();
    std::error_code ec;
    fs::create_directories(kept.parent_path(), ec);
    fs::copy_file(shot, kept, fs::copy_options::overwrite_existing, ec);
    std::ostringstream fuzz;
    fuzz << fuzzPercent << "%";
    return testing::AssertionFailure()
           << (ec ? "" : "kept as " + kept.string() + ": ") << shot << ": " << differing << " of "
           << pixels << " pixels differ from " << golden << " by more than " << fuzz.str()
           << " (at most " << maxFraction * pixels << " may)";
}

double RegionSpread(const fs::path& png, int x, int y, int width, int height) {
    Picture p;
    if (!Read(png, &p) || !Clip(p, x, y, width, height)) return 0;
    double sum[3] = {}, squares[3] = {};
    for (int row = y; row < y + height; ++row) {
        const uint8_t* s = p.At(x, row);
        for (int col = 0; col < width; ++col, s += 3)
            for (int c = 0; c < 3; ++c) {
                sum[c] += s[c];
                squares[c] += double(s[c]) * s[c];
            }
    }
    const double n = double(width) * height;
    double spread = 0;
    for (int c = 0; c < 3; ++c) {
        const double mean = sum[c] / n;
        spread += std::sqrt(std::max(0.0, squares[c] / n - mean * mean));
    }
    return spread / 3 / 255;
}

bool RegionsDiffer(const fs::path& a, const fs::path& b, int x, int y, int width, int height) {
    Picture pa, pb;
    if (!Read(a, &pa) || !Read(b, &pb)) return true;
    if (pa.width != pb.width || pa.height != pb.height) return true;
    if (!Clip(pa, x, y, width, height)) return false;
    for (int row = y; row < y + height; ++row)
        if (std::memcmp(pa.At(x, row), pb.At(x, row), size_t(width) * 3) != 0) return true;
    return false;
}

} // namespace testsupport
