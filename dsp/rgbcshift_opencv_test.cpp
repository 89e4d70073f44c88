// The fractional shift against an outside reference: OpenCV's affine warp with its 8-tap Lanczos
// interpolation (python3-opencv) on photographs (the ones python3-skimage ships), at 8 and 12
// bits. Two different 8-tap windowed sincs agree closely away from the borders, where each fills
// the uncovered edge its own way. A whole-pixel roll equals numpy's roll exactly. Skipped, with
// the reason, when the Python packages are missing.
#include "dsp/rgbcshift.h"

#include "frame/colordepth.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes each photograph as raw 8-bit BGR, and OpenCV's shifts of it at 8 bits and of its 12-bit
// form (words of value x 16, the value being the byte x 16) by each amount, one raw file each.
// Prints "PHOTO name width height" per photograph, or SKIP and the reason.
const char* kScript = R"(
import sys, os, importlib.util
try:
    import numpy as np, cv2
except ImportError as e:
    print('SKIP no python3-opencv with numpy (' + str(e) + ')'); sys.exit(0)
skimage = importlib.util.find_spec('skimage')
if skimage is None:
    print('SKIP no photographs (install python3-skimage)'); sys.exit(0)
cv2.setNumThreads(1)
out = sys.argv[1]
shifts = [float(v) for v in sys.argv[2:]]
data = os.path.join(list(skimage.submodule_search_locations)[0], 'data')
for name in ['astronaut', 'coffee', 'chelsea']:
    img = cv2.imread(os.path.join(data, name + '.png'), cv2.IMREAD_COLOR)
    if img is None:
        continue
    h, w = img.shape[:2]
    img.tofile(os.path.join(out, name + '.raw'))
    for bits, src in ((8, img), (12, img.astype(np.uint16) << 8)):
        for i in range(0, len(shifts), 2):
            m = np.float32([[1, 0, shifts[i]], [0, 1, shifts[i + 1]]])
            r = cv2.warpAffine(src, m, (w, h), flags=cv2.INTER_LANCZOS4,
                               borderMode=cv2.BORDER_CONSTANT, borderValue=0)
            r.tofile(os.path.join(out, '%s-%d-%d.raw' % (name, bits, i // 2)))
    print('PHOTO', name, w, h)
)";

// Runs the script text through the interpreter's -c option, so args arrive in the script from
// sys.argv[1] on. True means exit status 0. A script that finds a package missing also exits with
// 0, so callers look for SKIP in the output after this succeeds.
bool RunScript(const std::string& script, const std::vector<std::string>& args, std::string* out) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::RunProgram(argv, out) == 0;
}

// Peak signal-to-noise ratio in decibels over the three channels of two packed images whose stride
// is w, leaving out margin pixels on each side. Both w and h must exceed twice the margin, or
// there is no sample to average.
template <typename T>
double Psnr(const std::vector<T>& a, const std::vector<T>& b, int w, int h, int margin,
            double peak) {
    double sum = 0;
    long n = 0;
    for (int y = margin; y < h - margin; ++y)
        for (int x = margin; x < w - margin; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c);
                // Converting before subtracting keeps a negative difference from wrapping in the
                // unsigned sample type.
                const double d = double(a[i]) - double(b[i]);
                sum += d * d;
                ++n;
            }
    const double mse = sum / double(n);
    // Identical images have no error and would divide by zero, so they score a fixed 200, far
    // above the limit the test asks for.
    return mse == 0 ? 200 : 10 * std::log10(peak * peak / mse);
}

TEST(SubPixelShiftAgainstOpenCV, PhotographsAgreeAwayFromTheBorders) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    testsupport::TempDir dir;
    // Flat list of dx, dy pairs: entries 2i and 2i+1 form shift i. The script numbers its output
    // files the same way, so -0.375, 3.75 is shift 2 and its 12-bit result ends in "-12-2.raw".
    const std::vector<float> shifts = {0.5f, 0.0f, 2.25f, -1.5f, -0.375f, 3.75f, -6.5f, 0.125f};
    std::vector<std::string> args = {dir.path().string()};
    // These amounts are short binary fractions that six decimals print exactly, so both sides
    // shift by the same value.
    for (float s : shifts)
        args.push_back(std::to_string(s));
    std::string text;
    ASSERT_TRUE(RunScript(kScript, args, &text)) << text;
    if (text.find("SKIP") != std::string::npos) GTEST_SKIP() << text;
    std::istringstream lines(text);
    int photographs = 0;
    for (std::string line; std::getline(lines, line);) {
        // Lines of the libraries' warnings come in between.
        std::istringstream in(line);
        std::string mark, name;
        int w = 0, h = 0;
        // A line counts only if two words and two integers can be read and the first word is
        // PHOTO.
        if (!(in >> mark >> name >> w >> h) || mark != "PHOTO") continue;
        ++photographs;
        const std::string bytes = testsupport::ReadFile(dir.path() / (name + ".raw"));
        ASSERT_EQ(bytes.size(), size_t(w) * size_t(h) * 3);
        for (int bits : {8, 12}) {
            // rgbcshift2d takes untyped pointers and learns the sample size from the program-wide
            // depth, so this must match the element type of the buffers below: bytes at 8, 16-bit
            // words at 12.
            ClrSetDepth(bits, 0);
            for (size_t i = 0; i < shifts.size() / 2; ++i) {
                const float dx = shifts[2 * i], dy = shifts[2 * i + 1];
                const std::string want = testsupport::ReadFile(
                    dir.path() / (name + "-" + std::to_string(bits) + "-" + std::to_string(i) +
                                  ".raw"));
                // The uncovered band is as wide as the shift, and 16 more pixels keep the 8-tap
                // filters clear of it and of the image edges. For -6.5, 0.125 the margin is 16 + 7
                // = 23.
                const int margin = 16 + int(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
                double psnr;
                if (bits == 8) {
                    std::vector<uint8_t> src(bytes.begin(), bytes.end()), work(src.size()),
                        out(src.size()), ref(want.begin(), want.end());
                    // The samples are in BGR order, as in the reference, and the fill is zero in
                    // each channel, so no channel swap is needed.
                    rgbcshift2d(src.data(), w, w, h, dx, dy, {0, 0, 0, 0}, work.data(), w,
                                out.data(), w, CLR_FMT_RGB);
                    psnr = Psnr(out, ref, w, h, margin, 255);
                } else {
                    std::vector<uint16_t> src(bytes.size()), work(src.size()), out(src.size()),
                        ref(src.size());
                    // The inner cast stops bytes above 127 from turning negative where char is
                    // signed. A byte of 200 becomes 51200, which is 12-bit value 3200 times 16,
                    // the same word the script gives OpenCV.
                    for (size_t k = 0; k < bytes.size(); ++k)
                        src[k] = uint16_t(uint8_t(bytes[k]) << 8);
                    ASSERT_EQ(want.size(), ref.size() * 2);
                    std::memcpy(ref.data(), want.data(), want.size());
                    rgbcshift2d(src.data(), w, w, h, dx, dy, {0, 0, 0, 0}, work.data(), w,
                                out.data(), w, CLR_FMT_RGB);
                    psnr = Psnr(out, ref, w, h, margin, 65535);
                }
                // 35 dB allows a root-mean-square difference of about 4.5 levels out of 255, or
                // the same fraction of 65535 for the words.
                EXPECT_GE(psnr, 35.0) << name << " at " << bits << " bits by " << dx << ", " << dy;
                RecordProperty(name + "_" + std::to_string(bits) + "_" + std::to_string(i),
                               std::to_string(psnr));
            }
        }
    }
    // The script passes over photographs it cannot read, so without this check a run that compared
    // nothing would succeed.
    EXPECT_GT(photographs, 0) << text;
    // The depth is program-wide and outlasts this test, so it goes back to 8.
    ClrSetDepth(8, 0);
}

TEST(SubPixelRollAgainstNumpy, WholePixelRollsEqualNumpyRoll) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    testsupport::TempDir dir;
    const int w = 37, h = 23;
    std::vector<uint16_t> src(size_t(w) * h * 4);
    // Scatters the values over all 16 bits, so neighbours differ and misplaced pixels show up.
    // Element 1 is 28403, which is not a multiple of 16: the roll has to carry the low four bits
    // through unchanged too.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint16_t(i * 2654435761u >> 7);
    testsupport::WriteFile(dir.path() / "in.raw",
                           std::string(reinterpret_cast<const char*>(src.data()), src.size() * 2));
    // Axis 1 is the column and axis 0 the row, and numpy also moves content toward higher indices
    // for positive amounts, so dx and dy pass over without a change of sign.
    const char* script = R"(
import sys
try:
    import numpy as np
except ImportError:
    print('SKIP no numpy'); sys.exit(0)
d, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
a = np.fromfile(d + '/in.raw', dtype=np.uint16).reshape(h, w, 4)
moves = [int(v) for v in sys.argv[4:]]
for i in range(0, len(moves), 2):
    np.roll(np.roll(a, moves[i], axis=1), moves[i + 1], axis=0).tofile('%s/out%d.raw' % (d, i // 2))
print('ok')
)";
    // The second pair goes beyond the image both ways: in 37 columns -40 equals -3, and in 23 rows
    // 24 equals 1. The third leaves the columns where they are.
    const std::vector<std::pair<int, int>> moves = {{5, -3}, {-40, 24}, {0, 7}};
    std::vector<std::string> args = {dir.path().string(), std::to_string(w), std::to_string(h)};
    for (auto [dx, dy] : moves) {
        args.push_back(std::to_string(dx));
        args.push_back(std::to_string(dy));
    }
    std::string text;
    ASSERT_TRUE(RunScript(script, args, &text)) << text;
    if (text.find("SKIP") != std::string::npos) GTEST_SKIP() << text;
    // Depth 12 makes the roll treat the buffers as 16-bit words.
    ClrSetDepth(12, 0);
    for (size_t i = 0; i < moves.size(); ++i) {
        const auto [dx, dy] = moves[i];
        const std::string want =
            testsupport::ReadFile(dir.path() / ("out" + std::to_string(i) + ".raw"));
        std::vector<uint16_t> work(src.size()), out(src.size());
        rgbcroll2d(src.data(), w, w, h, float(dx), float(dy), work.data(), w, out.data(), w,
                   CLR_FMT_RGBA);
        // The sizes must agree first, since the comparison reads want.size() bytes from both
        // buffers.
        ASSERT_EQ(want.size(), out.size() * 2);
        EXPECT_EQ(std::memcmp(want.data(), out.data(), want.size()), 0) << dx << " " << dy;
    }
    ClrSetDepth(8, 0);
}

} // namespace
