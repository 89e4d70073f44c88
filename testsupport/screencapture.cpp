// Captures and golden comparisons for screen tests; see screencapture.h. The X tools (xwininfo,
// xwd) and ImageMagick do the work, run with argument vectors or fixed command lines.
#include "testsupport/screencapture.h"

#include "testsupport/testsupport.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Run(const std::vector<std::string>& argv, int* status = nullptr) {
    std::string out;
    const int s = RunProgram(argv, &out);
    if (status) *status = s;
    return out;
}

// The window id of the mapped top-level window called name, or "".
std::string WindowId(const std::string& display, const std::string& name) {
    int status = 0;
    const std::string info =
        Run({"/usr/bin/xwininfo", "-display", display, "-name", name}, &status);
    if (status != 0) return "";
    const std::string key = "Window id: ";
    const size_t at = info.find(key);
    if (at == std::string::npos) return "";
    std::istringstream in(info.substr(at + key.size()));
    std::string id;
    in >> id;
    return id;
}

std::string Size(const fs::path& png) {
    return Run({"/usr/bin/identify", "-format", "%wx%h", png.string()});
}

} // namespace

bool CaptureWindow(const std::string& display, const fs::path& png, const std::string& name) {
    const std::string id = WindowId(display, name);
    if (id.empty()) return false;
    // xwd reads the window as it shows, inferiors included; the shaped overlay window shows
    // only where something is drawn in it, as on the operator's screen.
    const std::string line = "/usr/bin/xwd -silent -display " + Quoted(display) + " -id " +
                             Quoted(id) + " | /usr/bin/convert xwd:- " + Quoted(png.string());
    int status = 0;
    Run({"/bin/sh", "-c", line}, &status);
    return status == 0 && fs::exists(png) && fs::file_size(png) > 0;
}

testing::AssertionResult MatchesGolden(const fs::path& shot, const fs::path& golden,
                                       double fuzzPercent, double maxFraction) {
    if (!fs::exists(shot)) return testing::AssertionFailure() << "no capture " << shot;
    if (std::getenv("ZINTH_WRITE_GOLDEN")) {
        fs::create_directories(golden.parent_path());
        fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    }
    if (!fs::exists(golden))
        return testing::AssertionFailure()
               << golden << " is missing (ZINTH_WRITE_GOLDEN=1 writes it from " << shot << ")";
    const std::string have = Size(shot), want = Size(golden);
    if (have != want)
        return testing::AssertionFailure()
               << shot << " is " << have << ", the golden picture " << golden << " " << want;
    std::ostringstream fuzz;
    fuzz << fuzzPercent << "%";
    // compare prints the count of differing pixels on standard error and exits 1 when they
    // differ at all; the count is what matters here.
    const std::string out = Run({"/usr/bin/compare", "-metric", "AE", "-fuzz", fuzz.str(),
                                 golden.string(), shot.string(), "null:"});
    const double differing = std::atof(out.c_str());
    const size_t x = want.find('x');
    const double pixels =
        std::atof(want.substr(0, x).c_str()) * std::atof(want.substr(x + 1).c_str());
    if (differing <= maxFraction * pixels) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << shot << ": " << differing << " of " << pixels << " pixels differ from " << golden
           << " by more than " << fuzz.str() << " (at most " << maxFraction * pixels << " may)";
}

double RegionSpread(const fs::path& png, int x, int y, int width, int height) {
    std::ostringstream crop;
    crop << width << "x" << height << "+" << x << "+" << y;
    const std::string out = Run({"/usr/bin/convert", png.string(), "-crop", crop.str(), "+repage",
                                 "-format", "%[fx:standard_deviation]", "info:"});
    // ImageMagick answers "nan" rather than 0 for some flat areas (rounding below zero).
    const double v = std::atof(out.c_str());
    return std::isnan(v) || v < 0 ? 0 : v;
}

} // namespace testsupport
