// Captures and golden comparisons for screen tests; see screencapture.h. The window is read by a
// ScreenSession as the X server shows it (the children and the shaped overlay included), and the
// pictures are written and read with libpng's simplified interface.
#include "testsupport/screencapture.h"

#include "testsupport/screensession.h"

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

// The pictures last read or written, kept while their files are unchanged: a test looks at one
// capture many times (every item drawn on a page), and at a golden picture on every look while it
// waits for the page.
struct Cached {
    fs::path file;
    fs::file_time_type time;
    uintmax_t size = 0;
    Shot picture;
};
std::mutex cacheLock;
std::vector<Cached> cache;

void Keep(const fs::path& file, const Shot& picture) {
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return;
    const auto size = fs::file_size(file, ec);
    if (ec) return;
    std::lock_guard<std::mutex> hold(cacheLock);
    std::erase_if(cache, [&](const Cached& c) { return c.file == file; });
    if (cache.size() >= 4) cache.erase(cache.begin());
    cache.push_back({file, time, size, picture});
}

// A picture read from a file (through the cache); empty when it cannot be read.
Shot Load(const fs::path& file) {
    std::error_code ec;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return {};
    const auto size = fs::file_size(file, ec);
    if (ec) return {};
    {
        std::lock_guard<std::mutex> hold(cacheLock);
        for (const Cached& c : cache)
            if (c.file == file && c.time == time && c.size == size) return c.picture;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    auto p = std::make_shared<Picture>();
    p->width = int(image.width);
    p->height = int(image.height);
    p->rgb.resize(PNG_IMAGE_SIZE(image));
    // Alpha, where a picture has it, is dropped over black.
    png_color black{0, 0, 0};
    if (!png_image_finish_read(&image, &black, p->rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    Keep(file, p);
    return p;
}

// The rectangle cut to the picture; false when nothing is left.
bool Clip(const Picture& p, int& x, int& y, int& width, int& height) {
    if (x < 0) width += x, x = 0;
    if (y < 0) height += y, y = 0;
    width = std::min(width, p.width - x);
    height = std::min(height, p.height - y);
    return width > 0 && height > 0;
}

// The count of pixels of have that differ from want by more than the fuzz in a channel.
size_t Differing(const Picture& have, const Picture& want, double fuzzPercent) {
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

// The difference of two pictures of one size, to be looked at: the golden picture dimmed to a
// quarter, and each pixel that differs by more than the fuzz in pure red.
Picture Difference(const Picture& have, const Picture& want, double fuzzPercent) {
    const double limit = fuzzPercent * 255 / 100;
    Picture d = want;
    for (size_t i = 0; i < d.rgb.size(); i += 3) {
        bool differs = false;
        for (size_t c = 0; c < 3; ++c)
            differs = differs || std::abs(int(have.rgb[i + c]) - int(want.rgb[i + c])) > limit;
        if (differs) {
            d.rgb[i] = 255;
            d.rgb[i + 1] = d.rgb[i + 2] = 0;
        } else {
            for (size_t c = 0; c < 3; ++c)
                d.rgb[i + c] = uint8_t(want.rgb[i + c] / 4);
        }
    }
    return d;
}

bool Alike(const Picture& have, const Picture& want, double fuzzPercent, double maxFraction) {
    return have.width == want.width && have.height == want.height &&
           double(Differing(have, want, fuzzPercent)) <=
               maxFraction * double(want.width) * want.height;
}

// The golden comparison of a picture; what names it in a message; the file it came from, if any
// (copied when it does not match, else the picture is written).
testing::AssertionResult Match(const Shot& have, const std::string& what, const fs::path* file,
                               const fs::path& golden, double fuzzPercent, double maxFraction) {
    if (!have) return testing::AssertionFailure() << "no capture " << what;
    if (std::getenv("ZINTH_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        if (!WritePng(golden, *have, true))
            return testing::AssertionFailure() << "cannot write " << golden;
    }
    if (!fs::exists(golden))
        return testing::AssertionFailure()
               << golden << " is missing (ZINTH_WRITE_GOLDEN=1 writes it from " << what << ")";
    const Shot want = Load(golden);
    if (!want) return testing::AssertionFailure() << "cannot read the golden picture " << golden;
    if (have->width != want->width || have->height != want->height)
        return testing::AssertionFailure()
               << what << " is " << have->width << "x" << have->height << ", the golden picture "
               << golden << " " << want->width << "x" << want->height;
    const size_t differing = Differing(*have, *want, fuzzPercent);
    const double pixels = double(want->width) * want->height;
    if (double(differing) <= maxFraction * pixels) return testing::AssertionSuccess();
    // The capture is kept where the build is, to be looked at after the run, with a picture of
    // where it differs beside it.
    const fs::path kept = FailedCapturesDir() / golden.filename();
    std::error_code ec;
    fs::create_directories(kept.parent_path(), ec);
    if (file)
        fs::copy_file(*file, kept, fs::copy_options::overwrite_existing, ec);
    else if (!WritePng(kept, *have, false))
        ec = std::make_error_code(std::errc::io_error);
    const fs::path difference = DifferencePath(kept);
    const bool differenceKept = WritePng(difference, Difference(*have, *want, fuzzPercent), false);
    std::ostringstream fuzz;
    fuzz << fuzzPercent << "%";
    return testing::AssertionFailure()
           << (ec ? "" : "kept as " + kept.string() + ": ")
           << (differenceKept ? "the pixels that differ in red in " + difference.string() + ": "
                              : "")
           << what << ": " << differing << " of " << pixels << " pixels differ from " << golden
           << " by more than " << fuzz.str() << " (at most " << maxFraction * pixels << " may)";
}

} // namespace

fs::path FailedCapturesDir() {
    return fs::path(ZINTH_BINARY_DIR) / "failed-captures";
}

fs::path DifferencePath(const fs::path& kept) {
    return kept.parent_path() / (kept.stem().string() + "-difference" + kept.extension().string());
}

bool ReadPicture(const fs::path& png, Picture* picture) {
    const Shot p = Load(png);
    if (p) *picture = *p;
    return bool(p);
}

bool WritePicture(const Picture& picture, const fs::path& png, bool small) {
    if (!WritePng(png, picture, small)) return false;
    Keep(png, std::make_shared<Picture>(picture));
    return true;
}

bool CaptureWindow(const std::string& display, const fs::path& png, const std::string& name) {
    ScreenSession session(display);
    const Shot shot = session.Look(name);
    return shot && WritePicture(*shot, png);
}

bool LooksLike(const fs::path& shot, const fs::path& golden, double fuzzPercent,
               double maxFraction) {
    return LooksLike(Load(shot), golden, fuzzPercent, maxFraction);
}

bool LooksLike(const Shot& shot, const fs::path& golden, double fuzzPercent, double maxFraction) {
    const Shot want = Load(golden);
    return shot && want && Alike(*shot, *want, fuzzPercent, maxFraction);
}

testing::AssertionResult MatchesGolden(const fs::path& shot, const fs::path& golden,
                                       double fuzzPercent, double maxFraction) {
    std::ostringstream what;
    what << shot;
    return Match(Load(shot), what.str(), &shot, golden, fuzzPercent, maxFraction);
}

testing::AssertionResult MatchesGolden(const Shot& shot, const fs::path& golden, double fuzzPercent,
                                       double maxFraction) {
    return Match(shot, "the capture", nullptr, golden, fuzzPercent, maxFraction);
}

double RegionSpread(const fs::path& png, int x, int y, int width, int height) {
    const Shot p = Load(png);
    return p ? RegionSpread(*p, x, y, width, height) : 0;
}

double RegionSpread(const Picture& p, int x, int y, int width, int height) {
    if (!Clip(p, x, y, width, height)) return 0;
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
    const Shot pa = Load(a), pb = Load(b);
    return !pa || !pb || RegionsDiffer(*pa, *pb, x, y, width, height);
}

bool RegionsDiffer(const Picture& pa, const Picture& pb, int x, int y, int width, int height) {
    if (pa.width != pb.width || pa.height != pb.height) return true;
    if (&pa == &pb || !Clip(pa, x, y, width, height)) return false;
    for (int row = y; row < y + height; ++row)
        if (std::memcmp(pa.At(x, row), pb.At(x, row), size_t(width) * 3) != 0) return true;
    return false;
}

} // namespace testsupport
