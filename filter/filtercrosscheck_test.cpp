// The filter engine against outside references: direct convolution against OpenCV's filter2D
// and ImageMagick's convolution morphology with replicated borders (8 bits) and a numpy
// convolution (12 bits), the median against
// medianBlur, the edge detectors against their two-pass definition in numpy, the software
// accumulation path against the direct one, and the direct path on one, two and all
// processors.
#include <gtest/gtest.h>

#include <sstream>

#include "filter/filterint.h"
#include "filter/filtertest.h"
#include "testsupport/testsupport.h"

namespace {

const int W = 61, H = 37;

struct Reference {
    enum Kind { CONV8, CONV12, MEDIAN, SOBEL, PREWITT };
    Kind kind;
    FilterStage stage;
    std::vector<float> kernel;
    int size;
};

// Random cells in -range ... range, a third of them 0.
std::vector<float> Kernel(int size, std::mt19937& rng, bool fractional, int range = 4) {
    std::vector<float> k((size_t)size * size);
    for (float& v : k) {
        const int r = (int)(rng() % (2 * range + 1)) - range;
        v = rng() % 3 == 0 ? 0.0f : (float)r;
        if (fractional) v = v * 0.37f + 0.125f;
    }
    return k;
}

bool HaveOpenCv() {
    return testsupport::RunProgram({"/usr/bin/python3", "-c", "import cv2, numpy"}) == 0;
}

// Runs the reference script over the cases; their outputs in case order.
std::vector<std::string> RunReference(const testsupport::TempDir& dir,
                                      const std::vector<Reference>& cases, const Picture& s8,
                                      const std::vector<uint16_t>& s12) {
    testsupport::WriteFile(dir / "src8.raw", std::string(s8.bytes.begin(), s8.bytes.end()));
    testsupport::WriteFile(dir / "src12.raw",
                           std::string((const char*)s12.data(), s12.size() * 2));
    std::ostringstream text;
    text << W << " " << H << "\n";
    for (const Reference& c : cases) {
        static const char* names[] = {"conv8", "conv12", "median", "sobel", "prewitt"};
        text << names[c.kind] << " " << c.size;
        for (float v : c.kernel)
            text << " " << v;
        text << "\n";
    }
    testsupport::WriteFile(dir / "cases.txt", text.str());
    std::string out;
    const auto script = testsupport::SourceDir() / "filter/testdata/filterref.py";
    EXPECT_EQ(0, testsupport::RunProgram({"/usr/bin/python3", script.string(), dir.path().string()},
                                         &out))
        << out;
    std::vector<std::string> refs;
    for (size_t i = 0; i < cases.size(); i++)
        refs.push_back(testsupport::ReadFile(dir / ("out" + std::to_string(i) + ".raw")));
    return refs;
}

// The filtered frame of one stage over the whole frame.
Picture Filtered(const Picture& src, const FilterStage& stage) {
    Buffers b(src.fmt);
    b.src = src;
    FilterRecord f = EmptyFilter();
    f.stages[0] = stage;
    b.run(f);
    return b.fil;
}

TEST(FilterCrossCheck, AgainstOutsideReferences) {
    if (!HaveOpenCv()) GTEST_SKIP() << "python3-opencv is not installed";
    FilterFrameSize size(W, H, 8);
    std::mt19937 rng(71);
    std::vector<Reference> cases;
    for (int size = 3; size <= 11; size += 2) {
        const std::vector<float> k = Kernel(size, rng, false);
        cases.push_back({Reference::CONV8, MatrixStage(size, k), k, size});
        cases.push_back({Reference::CONV12, MatrixStage(size, k), k, size});
        const std::vector<float> frac = Kernel(size, rng, true);
        cases.push_back({Reference::CONV8, MatrixStage(size, frac), frac, size});
    }
    for (int size : {3, 5, 7})
        cases.push_back({Reference::MEDIAN, ProcessStage(FILTER_PROC_MEDIAN, size, size), {}, size});
    for (int type = 0; type < 3; type++) {
        cases.push_back({Reference::SOBEL, ProcessStage(FILTER_PROC_SOBEL, 1, 1, type), {}, type});
        cases.push_back(
            {Reference::PREWITT, ProcessStage(FILTER_PROC_PREWITT, 1, 1, type), {}, type});
    }

    Picture s8;
    s8.random(1);
    // Some structure beside the noise, so edges and medians have something to find.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if ((x / 8 + y / 6) % 2) s8.set(x, y, 1, 230);
    std::vector<uint16_t> s12((size_t)W * H * 3);
    for (size_t i = 0; i < s12.size(); i++)
        s12[i] = (uint16_t)((s8.bytes[i] * 16 + i * 7) % 4096);
    testsupport::TempDir dir;
    const std::vector<std::string> refs = RunReference(dir, cases, s8, s12);

    for (size_t n = 0; n < cases.size(); n++) {
        const Reference& c = cases[n];
        if (c.kind == Reference::CONV12) {
            FilterFrameSize twelve(W, H, 12);
            Picture p;
            for (size_t i = 0; i < s12.size(); i++)
                reinterpret_cast<uint16_t*>(p.data())[i] = (uint16_t)(s12[i] << 4);
            const Picture out = Filtered(p, c.stage);
            const uint16_t* ref = reinterpret_cast<const uint16_t*>(refs[n].data());
            ASSERT_EQ(refs[n].size(), s12.size() * 2);
            for (size_t i = 0; i < s12.size(); i++)
                ASSERT_EQ(reinterpret_cast<const uint16_t*>(out.bytes.data())[i] >> 4, ref[i])
                    << "12 bits size " << c.size << " sample " << i;
            continue;
        }
        const Picture out = Filtered(s8, c.stage);
        ASSERT_EQ(refs[n].size(), out.bytes.size());
        int cells = 0;
        bool fractional = false;
        for (float v : c.kernel) {
            cells += v != 0.0f;
            fractional |= v != (float)(int)v;
        }
        // Per-cell truncation against one rounding: one level per cell at most.
        const int tolerance = fractional ? cells : 0;
        if (c.kind == Reference::CONV8 && !fractional) {
            const std::string im =
                testsupport::ReadFile(dir / ("out" + std::to_string(n) + "_im.raw"));
            EXPECT_TRUE(im == std::string(out.bytes.begin(), out.bytes.end()))
                << "ImageMagick, size " << c.size;
        }
        for (size_t i = 0; i < out.bytes.size(); i++)
            ASSERT_NEAR(out.bytes[i], (uint8_t)refs[n][i], tolerance)
                << "case " << n << " kind " << c.kind << " size " << c.size << " pixel "
                << (i / 3) % W << "," << i / 3 / W;
    }
}

// Both software paths agree inside the frame where every cell reads a real pixel; the direct
// path gives the same bytes on any number of processors.
TEST(FilterCrossCheck, PathsAndProcessors) {
    std::mt19937 rng(5);
    for (int bits : {8, 12}) {
        FilterFrameSize size(W, H, bits);
        Picture src;
        src.random(bits);
        for (int s = 3; s <= 11; s += 4) {
            // Small weights: the 8-bit accumulator holds at most 128 full-scale pixels.
            const std::vector<float> k = Kernel(s, rng, false, 1);
            const FilterStage stage = MatrixStage(s, k);
            Picture direct;
            {
                UsePath use(3);
                MpSession one(1);
                direct = Filtered(src, stage);
            }
            for (int procs : {2, 0}) {
                UsePath use(3);
                MpSession many(procs);
                EXPECT_TRUE(Filtered(src, stage) == direct) << procs << " processors, size " << s;
            }
            UsePath use(2);
            const Picture soft = Filtered(src, stage);
            const int h = s / 2;
            for (int y = h; y < H - h; y++)
                for (int x = h; x < W - h; x++)
                    for (int c = 0; c < 3; c++)
                        ASSERT_NEAR(soft.at(x, y, c), direct.at(x, y, c), 1)
                            << bits << " bits size " << s << " at " << x << "," << y;
        }
    }
}

} // namespace
