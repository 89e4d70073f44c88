// Seed and boundary fills against outside references (Pillow's 4-connected flood fill on
// fixtures drawn by ImageMagick, a numpy model of the soft edge) and on small fixtures that show
// the channel, colour-space and refusal rules.
#include "paint/paintfill.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "paint/paintbuf.h"
#include "paint/paintstrokehooks.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

using testsupport::RunProgram;
using testsupport::TempDir;

// A four-channel paint buffer over memory of its own.
struct Image {
    std::vector<unsigned char> memory;
    PaintBuffer pb{};
    Image(int w, int h, int depth, int fmt = CLR_FMT_RGBA) {
        const int inc = depth == 8 ? 4 : 8;
        memory.assign(size_t(w) * h * inc + 16, 0);
        FrameHeaderInit(&pb.Fh, memory.data(), fmt, depth, w, h);
    }
    int W() const { return pb.Fh.width; }
    int H() const { return pb.Fh.height; }
    // Channel c of (x, y) on the depth's own scale (12 bits: the container / 16).
    int Get(int x, int y, int c) const {
        const unsigned char* p = FrameHeaderPixel(&pb.Fh, x, y);
        if (pb.Fh.depth == 8) return p[c];
        return reinterpret_cast<const uint16_t*>(p)[c] >> 4;
    }
    uint16_t Raw(int x, int y, int c) const {
        const unsigned char* p = FrameHeaderPixel(&pb.Fh, x, y);
        if (pb.Fh.depth == 8) return p[c];
        return reinterpret_cast<const uint16_t*>(p)[c];
    }
    void Set(int x, int y, int c, int v) {
        unsigned char* p = FrameHeaderPixel(&pb.Fh, x, y);
        if (pb.Fh.depth == 8)
            p[c] = uint8_t(v);
        else
            reinterpret_cast<uint16_t*>(p)[c] = uint16_t(v << 4);
    }
    void SetRGB(int x, int y, int r, int g, int b, int a = 7) {
        Set(x, y, 0, r), Set(x, y, 1, g), Set(x, y, 2, b), Set(x, y, 3, a);
    }
    void Fill(int r, int g, int b, int a = 7) {
        for (int y = 0; y < H(); y++)
            for (int x = 0; x < W(); x++)
                SetRGB(x, y, r, g, b, a);
    }
    // From 8-bit RGB rows (top row first, as files store them); 12 bits take v x 16.
    void FromRGB8(const std::vector<unsigned char>& rgb) {
        const int s = pb.Fh.depth == 12 ? 16 : 1;
        for (int y = 0; y < H(); y++)
            for (int x = 0; x < W(); x++) {
                const unsigned char* p = &rgb[(size_t(y) * W() + x) * 3];
                SetRGB(x, y, p[0] * s, p[1] * s, p[2] * s, 9);
            }
    }
};

bool ReadPPM(const std::string& path, int* w, int* h, std::vector<unsigned char>* rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> *w >> *h >> max;
    in.get();
    if (magic != "P6" || max != 255) return false;
    rgb->resize(size_t(*w) * *h * 3);
    in.read(reinterpret_cast<char*>(rgb->data()), std::streamsize(rgb->size()));
    return bool(in);
}

bool HavePython(const char* modules) {
    return RunProgram({"/usr/bin/python3", "-c", std::string("import ") + modules}) == 0;
}

class FillTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClrSetDepth(8, 0);
        ErrorInit();
        MessageInit();
        PaintFillFailAllocationsAfter(-1);
    }
    void TearDown() override { PaintFillFailAllocationsAfter(-1); }
    TestHome home;
};

// ---- Against Pillow ----

struct PillowCase {
    const char* name;
    const char* draw; // ImageMagick -draw primitives over a grey ground, fill colours inline
    int x, y;
    bool boundary; // boundary fill with the colour below, else seed fill with range 0
    int br, bg, bb;
};

const PillowCase kPillowCases[] = {
    // A one-pixel diagonal line cuts the ground in two; the fill stays on its side.
    {"diagonal_seed", "fill rgb(20,40,60) line 0,0 47,47", 40, 5, false, 0, 0, 0},
    {"diagonal_boundary", "fill rgb(20,40,60) line 0,0 47,47", 5, 40, true, 20, 40, 60},
    // Two squares of the seed colour touching only at a corner: only the seeded one fills.
    {"corner_seed", "fill rgb(90,90,90) rectangle 10,10 19,19 rectangle 20,20 29,29", 12, 12, false,
     0, 0, 0},
    // A closed ring with a gap of one diagonal step: the boundary still holds.
    {"ring_boundary",
     "fill none stroke rgb(250,0,0) rectangle 8,8 40,30 fill rgb(250,0,0) stroke none "
     "rectangle 44,2 46,4",
     20, 20, true, 250, 0, 0},
    // Near colours count only with the range: range 0 stops at a one-level difference.
    {"near_colour_seed",
     "fill rgb(128,129,128) rectangle 0,20 63,23 fill rgb(128,128,128) "
     "rectangle 30,0 33,47",
     31, 2, false, 0, 0, 0},
    // A seed in a region reaching the edges: the fill ends at the image edge.
    {"edges_boundary", "fill rgb(0,0,255) line 63,0 0,47", 0, 0, true, 0, 0, 255},
};

class FillAgainstPillow : public FillTest, public ::testing::WithParamInterface<PillowCase> {};

TEST_P(FillAgainstPillow, RegionEqualsPillowFloodFill) {
    if (!HavePython("PIL")) GTEST_SKIP() << "python3-pil is not installed";
    const PillowCase& c = GetParam();
    TempDir dir;
    const std::string fixture = (dir / "fixture.ppm").string();
    const std::string expect = (dir / "expect.ppm").string();
    ASSERT_EQ(0, RunProgram({"/usr/bin/convert", "-size", "64x48", "xc:rgb(128,128,128)",
                             "+antialias", "-draw", c.draw, "-depth", "8", "ppm:" + fixture}));
    // The fill colour is absent from every fixture, so Pillow's border mode sees only the border.
    const char* script = R"(
import sys
from PIL import Image, ImageDraw
img = Image.open(sys.argv[1]).convert('RGB')
x, y, boundary = int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == '1'
fill = (7, 201, 99)
if boundary:
    ImageDraw.floodfill(img, (x, y), fill, border=tuple(int(v) for v in sys.argv[6:9]))
else:
    ImageDraw.floodfill(img, (x, y), fill, thresh=0)
img.save(sys.argv[2])
)";
    ASSERT_EQ(0, RunProgram({"/usr/bin/python3", "-c", script, fixture, expect, std::to_string(c.x),
                             std::to_string(c.y), c.boundary ? "1" : "0", std::to_string(c.br),
                             std::to_string(c.bg), std::to_string(c.bb)}));
    int w, h, w2, h2;
    std::vector<unsigned char> in, want;
    ASSERT_TRUE(ReadPPM(fixture, &w, &h, &in));
    ASSERT_TRUE(ReadPPM(expect, &w2, &h2, &want));
    ASSERT_EQ(w, w2);
    // The region Pillow filled, and its box.
    int bx0 = w, by0 = h, bx1 = -1, by1 = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (std::memcmp(&in[(size_t(y) * w + x) * 3], &want[(size_t(y) * w + x) * 3], 3)) {
                bx0 = std::min(bx0, x), by0 = std::min(by0, y);
                bx1 = std::max(bx1, x), by1 = std::max(by1, y);
            }
    ASSERT_GE(bx1, 0) << "the fixture gave Pillow nothing to fill";

    for (int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        const int s = depth == 12 ? 16 : 1;
        Image img(w, h, depth);
        img.FromRGB8(in);
        BFillPickRNumeric.value = c.br * s, BFillPickGNumeric.value = c.bg * s;
        BFillPickBNumeric.value = c.bb * s;
        int x0 = -5, y0 = -5, x1 = -5, y1 = -5;
        const int r = c.boundary
                          ? PaintBoundaryFillRGB(&img.pb, &img.pb, nullptr, c.x, c.y, 0, 0, 7 * s,
                                                 201 * s, 99 * s, &x0, &y0, &x1, &y1, 1.0f, 1, 1, 1)
                          : PaintSeedFillRGB(&img.pb, &img.pb, nullptr, c.x, c.y, 0, 0, 7 * s,
                                             201 * s, 99 * s, &x0, &y0, &x1, &y1, 1.0f, 1, 1, 1);
        EXPECT_EQ(r, PAINT_FILL_DONE);
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int ch = 0; ch < 3; ch++)
                    if (img.Get(x, y, ch) != want[(size_t(y) * w + x) * 3 + ch] * s) wrong++;
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(img.Get(c.x, c.y, 3), 9) << "alpha keeps the destination's";
        EXPECT_EQ(x0, bx0);
        EXPECT_EQ(y0, by0);
        EXPECT_EQ(x1, bx1);
        EXPECT_EQ(y1, by1);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FillAgainstPillow, ::testing::ValuesIn(kPillowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Soft edge against a numpy model of the coverage table ----

TEST_F(FillTest, SoftEdgeEqualsCoverageModel) {
    if (!HavePython("numpy, scipy.ndimage")) GTEST_SKIP() << "numpy or scipy is not installed";
    const int w = 96, h = 40;
    // A smooth field of many luma levels with a hard bar across it; the reveal is another field.
    auto source8 = [&](int x, int y, int c) {
        if (x >= 60 && x < 63) return 250;
        return (c == 0 ? 30 + x * 2 : c == 1 ? 80 + y : 100 + (x + y) % 50) & 255;
    };
    auto reveal8 = [&](int x, int y, int c) { return (c * 70 + x * 3 + y * 5) & 255; };
    struct Case {
        int depth, yuv, hard, soft, withReveal;
    };
    const Case cases[] = {{8, 0, 10, 30, 1},
                          {12, 0, 160, 480, 1},
                          {8, 0, 0, 40, 0},
                          {12, 1, 80, 400, 1},
                          {8, 1, 3, 25, 0}};
    TempDir dir;
    const int sx = 20, sy = 20;
    auto sample = [&](const Case& k, int x, int y, int c) {
        // 12 bits: the low levels between the 8-bit steps are used too.
        return k.depth == 12 ? source8(x, y, c) * 16 + (x * 7 + c) % 16 : source8(x, y, c);
    };
    // The model's inputs for every case, then one run of the model over them all.
    std::vector<std::string> args = {"/usr/bin/python3", "-c", "", dir.path().string()};
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& k = cases[i];
        const int s = k.depth == 12 ? 16 : 1;
        std::vector<int32_t> srcInts, revInts;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 3; c++) {
                    srcInts.push_back(sample(k, x, y, c));
                    revInts.push_back(reveal8(x, y, c) * s);
                }
        auto bytes = [](const std::vector<int32_t>& v) {
            return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 4);
        };
        testsupport::WriteFile(dir / ("src" + std::to_string(i)), bytes(srcInts));
        testsupport::WriteFile(dir / ("rev" + std::to_string(i)), bytes(revInts));
        args.push_back(std::to_string(i) + "," + std::to_string(k.depth) + "," +
                       std::to_string(k.yuv) + "," + std::to_string(k.hard) + "," +
                       std::to_string(k.soft) + "," + std::to_string(k.withReveal));
    }
    args[2] = R"(
import sys, os, numpy as np, scipy.ndimage as nd
d = sys.argv[1]
w, h, sx, sy = %d, %d, %d, %d
for case in sys.argv[2:]:
    i, depth, yuv, hard, soft, rev_on = (int(v) for v in case.split(','))
    L = 4095 if depth == 12 else 255
    src = np.fromfile(os.path.join(d, 'src%%d' %% i), np.int32).reshape(h, w, 3).astype(np.int64)
    rev = np.fromfile(os.path.join(d, 'rev%%d' %% i), np.int32).reshape(h, w, 3).astype(np.int64)
    const = np.array([17, 33, 65]) * (16 if depth == 12 else 1)
    K = src[sy, sx]
    lo = np.clip(K - hard, 0, L); hi = np.clip(K + hard, 0, L)
    olo = np.clip(K - hard - soft, 0, L); ohi = np.clip(K + hard + soft, 0, L)
    luma = lambda r, g, b: (0.114 * b + 0.587 * g) + 0.299 * r
    if yuv:
        ll, lh = int(lo[1]), int(hi[1]); rl, rh = int(lo[1] - olo[1]), int(ohi[1] - hi[1])
    else:
        ll = int(luma(*lo)); lh = int(luma(*hi))
        rl = int(ll - luma(*olo)); rh = int(luma(*ohi) - lh)
    t = np.ones(L + 1, np.float32)
    for v in range(L + 1):
        if v < ll: a = np.float32(rl - (ll - v)) / np.float32(rl) if rl else np.float32(0)
        elif v > lh: a = np.float32(rh - (v - lh)) / np.float32(rh) if rh else np.float32(0)
        else: a = np.float32(1)
        t[v] = np.float32(min(max(a, np.float32(0)), np.float32(1)))
    inside = np.all((src >= olo) & (src <= ohi), axis=2)
    lab, _ = nd.label(inside, structure=[[0, 1, 0], [1, 1, 1], [0, 1, 0]])
    region = lab == lab[sy, sx]
    idx = src[..., 1] if yuv else luma(src[..., 0], src[..., 1], src[..., 2]).astype(np.int64)
    a = t[idx][..., None]
    b = np.float32(1) - a
    f = (rev if rev_on else np.broadcast_to(const, src.shape)).astype(np.float32)
    mixed = np.trunc(f * a + b * src.astype(np.float32)).astype(np.int64)
    out = np.where(region[..., None], mixed, src)
    out.astype(np.int32).tofile(os.path.join(d, 'out%%d' %% i))
)";
    char script[4096];
    std::snprintf(script, sizeof script, args[2].c_str(), w, h, sx, sy);
    args[2] = script;
    ASSERT_EQ(0, RunProgram(args));

    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& k = cases[i];
        SCOPED_TRACE(testing::Message() << "depth " << k.depth << " yuv " << k.yuv << " hard "
                                        << k.hard << " soft " << k.soft);
        const int s = k.depth == 12 ? 16 : 1;
        Image src(w, h, k.depth), rev(w, h, k.depth), dst(w, h, k.depth);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 3; c++) {
                    src.Set(x, y, c, sample(k, x, y, c));
                    rev.Set(x, y, c, reveal8(x, y, c) * s);
                }
        dst.memory = src.memory;
        int xa, ya, xb, yb;
        const int r = k.yuv ? PaintSeedFillYUV(&src.pb, &dst.pb, k.withReveal ? &rev.pb : nullptr,
                                               sx, sy, k.hard, k.soft, 65 * s, 33 * s, 17 * s, &xa,
                                               &ya, &xb, &yb, 1.0f, 1, 1, 1)
                            : PaintSeedFillRGB(&src.pb, &dst.pb, k.withReveal ? &rev.pb : nullptr,
                                               sx, sy, k.hard, k.soft, 17 * s, 33 * s, 65 * s, &xa,
                                               &ya, &xb, &yb, 1.0f, 1, 1, 1);
        ASSERT_EQ(r, PAINT_FILL_DONE);
        const std::string outBytes = testsupport::ReadFile(dir / ("out" + std::to_string(i)));
        ASSERT_EQ(outBytes.size(), size_t(w) * h * 3 * 4);
        const auto* out = reinterpret_cast<const int32_t*>(outBytes.data());
        int wrong = 0, changed = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < 3; c++) {
                    const int v = out[(size_t(y) * w + x) * 3 + c];
                    if (dst.Get(x, y, c) != v) wrong++;
                    if (dst.Get(x, y, c) != src.Get(x, y, c)) changed++;
                }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(changed, 100) << "the fixture must exercise the soft edge";
    }
}

// ---- The rules, one small fixture each ----

TEST_F(FillTest, SeedFillRules) {
    // 8 x 6 ground of (100, 100, 100); a lone seed pixel; a luma step.
    struct Case {
        const char* name;
        int depth, hard, soft;
        int enables[3];
        bool yuv;
        void (*paint)(Image&);
        int sx, sy;
        // The pixel looked at and what it must hold afterwards (channels 0..3, the depth's scale).
        int px, py;
        int want[4];
    };
    const Case cases[] = {
        {"lone pixel fills itself only",
         8,
         5,
         5,
         {1, 1, 1},
         false,
         [](Image& i) { i.SetRGB(3, 3, 10, 10, 10); },
         3,
         3,
         4,
         3,
         {100, 100, 100, 7}},
        {"lone pixel itself",
         8,
         5,
         5,
         {1, 1, 1},
         false,
         [](Image& i) { i.SetRGB(3, 3, 10, 10, 10); },
         3,
         3,
         3,
         3,
         {200, 10, 50, 7}},
        {"softness 0 is hard",
         8,
         30,
         0,
         {1, 1, 1},
         false,
         [](Image& i) { i.SetRGB(5, 0, 120, 120, 120); },
         0,
         0,
         5,
         0,
         {200, 10, 50, 7}},
        // Softness 100: a pixel 10 levels off the seed's luma on a ramp of 40 gets 3/4.
        {"softness 100 ramps",
         8,
         0,
         40,
         {1, 1, 1},
         false,
         [](Image& i) { i.SetRGB(5, 0, 110, 110, 110); },
         0,
         0,
         5,
         0,
         {int(200 * 0.75f + 0.25f * 110), int(10 * 0.75f + 0.25f * 110),
          int(50 * 0.75f + 0.25f * 110), 7}},
        {"red only keeps green, blue and alpha",
         8,
         0,
         0,
         {1, 0, 0},
         false,
         [](Image&) {},
         0,
         0,
         7,
         5,
         {200, 100, 100, 7}},
        // Channels 0..2 are V, Y, U: a U far off but within the range is filled fully since Y
        // matches.
        {"yuv follows y",
         8,
         2,
         60,
         {1, 1, 1},
         true,
         [](Image& i) { i.SetRGB(6, 2, 100, 100, 150); },
         0,
         0,
         6,
         2,
         {50, 10, 200, 7}},
        // Out of the luma ramp yet inside the channel range: kept, and the flood passes on.
        {"coverage 0 passes the flood",
         8,
         0,
         20,
         {1, 1, 1},
         false,
         [](Image& i) {
             for (int y = 0; y < 6; y++)
                 i.SetRGB(4, y, 80, 80, 80);
         },
         0,
         0,
         7,
         5,
         {200, 10, 50, 7}},
        {"12 bits", 12, 0, 0, {1, 1, 1}, false, [](Image&) {}, 2, 2, 6, 1, {200, 10, 50, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image img(8, 6, c.depth);
        img.Fill(100, 100, 100);
        c.paint(img);
        int b[4];
        const int r = c.yuv ? PaintSeedFillYUV(&img.pb, &img.pb, nullptr, c.sx, c.sy, c.hard,
                                               c.soft, 200, 10, 50, &b[0], &b[1], &b[2], &b[3],
                                               1.0f, c.enables[2], c.enables[1], c.enables[0])
                            : PaintSeedFillRGB(&img.pb, &img.pb, nullptr, c.sx, c.sy, c.hard,
                                               c.soft, 200, 10, 50, &b[0], &b[1], &b[2], &b[3],
                                               1.0f, c.enables[0], c.enables[1], c.enables[2]);
        EXPECT_EQ(r, PAINT_FILL_DONE);
        for (int ch = 0; ch < 4; ch++)
            EXPECT_EQ(img.Get(c.px, c.py, ch), c.want[ch]) << "channel " << ch;
        if (c.depth == 12) {
            for (int ch = 0; ch < 4; ch++)
                EXPECT_EQ(img.Raw(c.px, c.py, ch) & 15, 0);
        }
    }
}

TEST_F(FillTest, SameBufferEqualsFillingFromACopy) {
    // A fill whose own painted pixels would fall back into the range if read again.
    Image src(40, 30, 8), same(40, 30, 8), dst(40, 30, 8);
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++)
            src.SetRGB(x, y, 90 + (x % 9), 100 + (y % 7), 95);
    same.memory = src.memory;
    dst.memory = src.memory;
    int b[4];
    PaintSeedFillRGB(&src.pb, &dst.pb, nullptr, 10, 10, 4, 6, 96, 103, 95, &b[0], &b[1], &b[2],
                     &b[3], 1.0f, 1, 1, 1);
    PaintSeedFillRGB(&same.pb, &same.pb, nullptr, 10, 10, 4, 6, 96, 103, 95, &b[0], &b[1], &b[2],
                     &b[3], 1.0f, 1, 1, 1);
    EXPECT_EQ(same.memory, dst.memory);
    EXPECT_NE(same.memory, src.memory);
}

TEST_F(FillTest, BoundaryFillRules) {
    Image img(10, 8, 8);
    img.Fill(50, 50, 50);
    for (int y = 0; y < 8; y++)
        img.SetRGB(5, y, 200, 0, 0); // the wall
    img.SetRGB(5, 3, 200, 0, 9);     // two channels match, the third is out of the range
    BFillPickRNumeric.value = 200, BFillPickGNumeric.value = 0, BFillPickBNumeric.value = 0;
    int b[4] = {-1, -1, -1, -1};

    // A pick on the wall itself fills nothing and leaves the box alone.
    const auto before = img.memory;
    EXPECT_EQ(PaintBoundaryFillRGB(&img.pb, &img.pb, nullptr, 5, 0, 1, 2, 9, 9, 9, &b[0], &b[1],
                                   &b[2], &b[3], 1.0f, 1, 1, 1),
              PAINT_FILL_NOTHING);
    EXPECT_EQ(img.memory, before);
    EXPECT_EQ(b[0], -1);

    // Range 0: the gap in the wall lets the fill through to the right half.
    EXPECT_EQ(PaintBoundaryFillRGB(&img.pb, &img.pb, nullptr, 0, 0, 0, 0, 9, 8, 7, &b[0], &b[1],
                                   &b[2], &b[3], 1.0f, 1, 1, 1),
              PAINT_FILL_DONE);
    EXPECT_EQ(img.Get(9, 7, 0), 9);
    EXPECT_EQ(img.Get(5, 3, 2), 7);
    EXPECT_EQ(img.Get(5, 0, 0), 200) << "boundary pixels keep their colour";
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 9);

    // A range of 9 takes the gap into the wall: the right half stays.
    Image again(10, 8, 8);
    again.memory = before;
    EXPECT_EQ(PaintBoundaryFillRGB(&again.pb, &again.pb, nullptr, 0, 0, 4, 5, 9, 8, 7, &b[0], &b[1],
                                   &b[2], &b[3], 1.0f, 1, 1, 1),
              PAINT_FILL_DONE);
    EXPECT_EQ(again.Get(9, 7, 0), 50);
    EXPECT_EQ(again.Get(4, 7, 0), 9);

    // YUV: the settings hold Y, U, V and map onto the channels V, Y, U.
    Image yuv(6, 1, 8, CLR_FMT_YUVA);
    yuv.Fill(10, 20, 30);         // V 10, Y 20, U 30
    yuv.SetRGB(3, 0, 70, 50, 60); // the boundary: Y 50, U 60, V 70
    BFillPickRNumeric.value = 50, BFillPickGNumeric.value = 60, BFillPickBNumeric.value = 70;
    EXPECT_EQ(PaintBoundaryFillYUV(&yuv.pb, &yuv.pb, nullptr, 0, 0, 0, 0, 1, 2, 3, &b[0], &b[1],
                                   &b[2], &b[3], 1.0f, 1, 1, 1),
              PAINT_FILL_DONE);
    EXPECT_EQ(yuv.Get(2, 0, 0), 3);
    EXPECT_EQ(yuv.Get(2, 0, 1), 2);
    EXPECT_EQ(yuv.Get(2, 0, 2), 1);
    EXPECT_EQ(yuv.Get(4, 0, 1), 20) << "beyond the boundary";
}

TEST_F(FillTest, MaskFormsUseRedAndTheRevealsGreen) {
    for (int depth : {8, 12}) {
        SCOPED_TRACE(depth);
        Image mask(6, 4, depth), reveal(6, 4, depth);
        mask.Fill(40, 1, 2);
        for (int y = 0; y < 4; y++)
            mask.SetRGB(3, y, 200, 1, 2);
        reveal.Fill(9, 150, 8);
        EXPECT_EQ(PaintSeedFillMaskDrawRGB(&mask.pb, &mask.pb, &reveal.pb, 0, 0, 0, 0, 0, 1.0f),
                  PAINT_FILL_DONE);
        EXPECT_EQ(mask.Get(2, 3, 0), 150);
        EXPECT_EQ(mask.Get(4, 3, 0), 40);
        EXPECT_EQ(mask.Get(2, 3, 1), 1) << "only red is written";
        BFillPickRNumeric.value = 200;
        EXPECT_EQ(PaintBoundaryFillMaskDrawRGB(&mask.pb, &mask.pb, &reveal.pb, 5, 0, 0, 0),
                  PAINT_FILL_DONE);
        EXPECT_EQ(mask.Get(4, 2, 0), 150);
        EXPECT_EQ(mask.Get(3, 2, 0), 200);
        EXPECT_EQ(PaintSeedFillMaskDrawRGB(&mask.pb, &mask.pb, nullptr, 0, 0, 0, 0, 0, 1.0f),
                  PAINT_FILL_NOTHING)
            << "the reveal is required";
    }
}

TEST_F(FillTest, BadInputIsRefusedAndTouchesNothing) {
    Image img(12, 9, 8), small(5, 5, 8), deep(12, 9, 16);
    img.Fill(60, 60, 60);
    deep.Fill(1, 1, 1);
    struct Case {
        const char* name;
        PaintBuffer *src, *reveal;
        int x, y, hard, soft, on;
    };
    const Case cases[] = {
        {"negative hard range", &img.pb, nullptr, 1, 1, -1, 0, 1},
        {"negative soft range", &img.pb, nullptr, 1, 1, 0, -3, 1},
        {"seed left of the source", &img.pb, nullptr, -1, 1, 0, 0, 1},
        {"seed below the source", &img.pb, nullptr, 1, 9, 0, 0, 1},
        {"no channel enabled", &img.pb, nullptr, 1, 1, 0, 0, 0},
        {"depth 16", &deep.pb, nullptr, 1, 1, 0, 0, 1},
        {"reveal smaller than the source", &img.pb, &small.pb, 1, 1, 0, 0, 1},
        {"no source", nullptr, nullptr, 1, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = img.memory;
        const auto beforeDeep = deep.memory;
        int b[4] = {-7, -7, -7, -7};
        PaintBuffer* dst = c.src ? c.src : &img.pb;
        EXPECT_EQ(PaintSeedFillRGB(c.src, dst, c.reveal, c.x, c.y, c.hard, c.soft, 1, 2, 3, &b[0],
                                   &b[1], &b[2], &b[3], 1.0f, c.on, c.on, c.on),
                  PAINT_FILL_NOTHING);
        EXPECT_EQ(PaintBoundaryFillYUV(c.src, dst, c.reveal, c.x, c.y, c.hard, c.soft, 1, 2, 3,
                                       &b[0], &b[1], &b[2], &b[3], 1.0f, c.on, c.on, c.on),
                  PAINT_FILL_NOTHING);
        EXPECT_EQ(img.memory, before);
        EXPECT_EQ(deep.memory, beforeDeep);
        EXPECT_EQ(b[0], -7);
    }
}

TEST_F(FillTest, NoMemoryIsSaidAndNeverSilent) {
    Image img(640, 16, 8);
    // A comb of 320 teeth joined at the foot: hundreds of pending spans, so their store grows.
    img.Fill(10, 10, 10);
    for (int x = 1; x < 640; x += 2)
        for (int y = 0; y < 15; y++)
            img.SetRGB(x, y, 250, 250, 250);
    const auto before = img.memory;
    int b[4] = {-7, -7, -7, -7};

    // No visited map: nothing painted, the box untouched, a message.
    MessageBuffer[0] = 0;
    PaintFillFailAllocationsAfter(0);
    EXPECT_EQ(PaintSeedFillRGB(&img.pb, &img.pb, nullptr, 0, 0, 0, 0, 90, 90, 90, &b[0], &b[1],
                               &b[2], &b[3], 1.0f, 1, 1, 1),
              PAINT_FILL_NO_MEMORY);
    EXPECT_EQ(img.memory, before);
    EXPECT_EQ(b[0], -7);
    EXPECT_NE(std::strstr(MessageBuffer, "no memory"), nullptr) << MessageBuffer;

    // The pending spans cannot be stored: the fill ends and says so.
    MessageBuffer[0] = 0;
    PaintFillFailAllocationsAfter(2);
    EXPECT_EQ(PaintSeedFillRGB(&img.pb, &img.pb, nullptr, 0, 0, 0, 0, 90, 90, 90, &b[0], &b[1],
                               &b[2], &b[3], 1.0f, 1, 1, 1),
              PAINT_FILL_NO_MEMORY);
    EXPECT_NE(std::strstr(MessageBuffer, "unfilled"), nullptr) << MessageBuffer;

    // With memory the store grows as far as the region needs.
    img.memory = before;
    PaintFillFailAllocationsAfter(-1);
    EXPECT_EQ(PaintSeedFillRGB(&img.pb, &img.pb, nullptr, 0, 0, 0, 0, 90, 90, 90, &b[0], &b[1],
                               &b[2], &b[3], 1.0f, 1, 1, 1),
              PAINT_FILL_DONE);
    for (int x = 0; x < 640; x += 2)
        EXPECT_EQ(img.Get(x, 0, 0), 90) << x;
}

TEST_F(FillTest, RangesFromRangeAndSoftness) {
    struct Case {
        int range, softness, hard, soft;
    } const cases[] = {{50, 100, 0, 50}, {50, 0, 50, 0}, {-4, 50, 0, 0}, {33, 50, 16, 16}};
    for (const Case& c : cases) {
        int h = -1, s = -1;
        PaintFillRanges(c.range, c.softness, &h, &s);
        EXPECT_EQ(h, c.hard) << c.range << " " << c.softness;
        EXPECT_EQ(s, c.soft) << c.range << " " << c.softness;
    }
}

// ---- Against a plain flood fill ----

// Wide pictures (the fills scan runs many pixels at a time): a ground of two near colours in
// bands, boxes of a third colour, a one-pixel diagonal and a ring; hard fills of every form (seed
// and boundary, 8 and 12 bits, in place or into another buffer, a reveal or the constant colour,
// colours inside and outside the range, some channels only) equal a breadth-first flood fill.
TEST_F(FillTest, WideFillsEqualAPlainFloodFill) {
    constexpr int W = 301, H = 97;
    for (int depth : {8, 12}) {
        ClrSetDepth(depth, 0);
        const int s = depth == 12 ? 16 : 1;
        Image ground(W, H, depth), reveal(W, H, depth);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                int r = 60 + (y / 5 + x / 37) % 2 * 3, g = 70, b = 80;
                if ((x % 50 > 20 && x % 50 < 38 && y % 30 > 8 && y % 30 < 20) || x == y + 100 ||
                    (std::abs(x - 240) + std::abs(y - 50) == 30))
                    r = 200, g = 20, b = 30;
                ground.SetRGB(x, y, r * s + (x & 15) % s, g * s, b * s, 5 * s);
                reveal.SetRGB(x, y, (x * 7) % 256 * s, (y * 5) % 256 * s, 11 * s, 3 * s);
            }
        struct Case {
            bool boundary, inPlace, useReveal;
            int range, colour[3], on[3];
        } const cases[] = {
            {false, true, false, 0, {9, 9, 9}, {1, 1, 1}},     // paints out of its range
            {false, true, false, 3, {61, 70, 80}, {1, 1, 1}},  // paints within it
            {false, true, false, 3, {250, 70, 80}, {1, 0, 0}}, // red only, out of range
            {false, false, false, 3, {9, 9, 9}, {0, 1, 1}},    // into another buffer
            {false, true, true, 3, {0, 0, 0}, {1, 1, 1}},      // the reveal's colour
            {true, true, false, 0, {200, 20, 30}, {1, 1, 1}},  // the boundary's own colour
            {true, true, false, 0, {1, 2, 3}, {1, 1, 1}},      // another colour
            {true, false, true, 10, {0, 0, 0}, {1, 0, 1}},     // reveal, some channels
        };
        for (const Case& c : cases)
            for (auto [sx, sy] : {std::pair{0, 0}, std::pair{W - 1, H - 1}, std::pair{150, 40}}) {
                SCOPED_TRACE(testing::Message()
                             << depth << " bits, boundary " << c.boundary << " range " << c.range
                             << " colour " << c.colour[0] << " seed " << sx << "," << sy);
                Image src = ground, dst = ground;
                FrameHeaderInit(&src.pb.Fh, src.memory.data(), CLR_FMT_RGBA, depth, W, H);
                FrameHeaderInit(&dst.pb.Fh, dst.memory.data(), CLR_FMT_RGBA, depth, W, H);
                Image& out = c.inPlace ? src : dst;
                BFillPickRNumeric.value = 200, BFillPickGNumeric.value = 20;
                BFillPickBNumeric.value = 30;
                int key[3];
                for (int k = 0; k < 3; k++)
                    key[k] = c.boundary ? (k == 0 ? 200 : k == 1 ? 20 : 30) : ground.Get(sx, sy, k);
                auto inRange = [&](int x, int y) {
                    for (int k = 0; k < 3; k++)
                        if (std::abs(ground.Get(x, y, k) - key[k]) > c.range) return false;
                    return true;
                };
                auto member = [&](int x, int y) { return inRange(x, y) != c.boundary; };
                // The model: breadth first over the four neighbours.
                Image want = ground;
                FrameHeaderInit(&want.pb.Fh, want.memory.data(), CLR_FMT_RGBA, depth, W, H);
                std::vector<char> seen(size_t(W) * H, 0);
                std::deque<std::pair<int, int>> todo;
                if (member(sx, sy)) todo.push_back({sx, sy}), seen[size_t(sy) * W + sx] = 1;
                while (!todo.empty()) {
                    auto [x, y] = todo.front();
                    todo.pop_front();
                    for (int k = 0; k < 3; k++) {
                        const int v = c.useReveal ? reveal.Get(x, y, k) : c.colour[k];
                        want.Set(x, y, k, c.on[k] ? v : ground.Get(x, y, k));
                    }
                    want.Set(x, y, 3, ground.Get(x, y, 3));
                    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                        char& v = seen[size_t(ny) * W + nx];
                        if (!v && member(nx, ny)) v = 1, todo.push_back({nx, ny});
                    }
                }
                int b[4];
                PaintBuffer* rev = c.useReveal ? &reveal.pb : nullptr;
                const int result =
                    c.boundary
                        ? PaintBoundaryFillRGB(&src.pb, &out.pb, rev, sx, sy, c.range, 0,
                                               c.colour[0], c.colour[1], c.colour[2], &b[0], &b[1],
                                               &b[2], &b[3], 1.0f, c.on[0], c.on[1], c.on[2])
                        : PaintSeedFillRGB(&src.pb, &out.pb, rev, sx, sy, c.range, 0, c.colour[0],
                                           c.colour[1], c.colour[2], &b[0], &b[1], &b[2], &b[3],
                                           1.0f, c.on[0], c.on[1], c.on[2]);
                EXPECT_EQ(result, member(sx, sy) ? PAINT_FILL_DONE : PAINT_FILL_NOTHING);
                if (!member(sx, sy)) continue;
                int wrong = 0;
                for (int y = 0; y < H; y++)
                    for (int x = 0; x < W; x++)
                        for (int k = 0; k < 4; k++)
                            wrong += out.Raw(x, y, k) != want.Raw(x, y, k);
                EXPECT_EQ(wrong, 0);
            }
    }
    ClrSetDepth(8, 0);
}

// Corridors one pixel wide that make the fill turn back up and down the frame many times: a
// serpentine of columns joined alternately at the top and the bottom, and a square spiral, each
// seeded in its middle. Every form that keeps no visited map, keeps one, or works at 12 bits
// reaches exactly the ground a breadth-first flood fill reaches.
TEST_F(FillTest, CorridorsThatTurnTheFillBackEqualAPlainFloodFill) {
    constexpr int W = 61, H = 41;
    auto serpentine = [](int x, int y) {
        if (x % 2 == 0) return false;
        const bool openAtTop = x % 4 == 1;
        return !(openAtTop ? y == 0 : y == H - 1);
    };
    auto spiral = [](int x, int y) {
        // Rings of wall every other pixel around the centre, each cut once, the cuts turning
        // round the rings so the way in winds.
        const int cx = 20, cy = 20, dx = x - cx, dy = y - cy;
        const int ring = std::max(std::abs(dx), std::abs(dy));
        if (x > 40 || ring % 2 == 1 || ring == 0) return false;
        const int turn = ring / 2 % 4;
        const bool cut =
            (turn == 0 && dy == -ring && dx == 0) || (turn == 1 && dx == ring && dy == 0) ||
            (turn == 2 && dy == ring && dx == 0) || (turn == 3 && dx == -ring && dy == 0);
        return !cut;
    };
    struct Maze {
        const char* name;
        bool (*wall)(int, int);
        int sx, sy;
    } const mazes[] = {{"serpentine", +serpentine, 30, 20}, {"spiral", +spiral, 21, 20}};
    for (const Maze& m : mazes)
        for (int form = 0; form < 3; form++) {
            SCOPED_TRACE(testing::Message() << m.name << " form " << form);
            const int depth = form == 2 ? 12 : 8, s = depth == 12 ? 16 : 1;
            ClrSetDepth(depth, 0);
            Image ground(W, H, depth);
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    m.wall(x, y) ? ground.SetRGB(x, y, 200 * s, 20 * s, 30 * s)
                                 : ground.SetRGB(x, y, 60 * s, 70 * s, 80 * s);
            // The model: breadth first over the four neighbours.
            std::vector<char> reached(size_t(W) * H, 0);
            std::deque<std::pair<int, int>> todo{{m.sx, m.sy}};
            reached[size_t(m.sy) * W + m.sx] = 1;
            while (!todo.empty()) {
                auto [x, y] = todo.front();
                todo.pop_front();
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H || m.wall(nx, ny)) continue;
                    char& v = reached[size_t(ny) * W + nx];
                    if (!v) v = 1, todo.push_back({nx, ny});
                }
            }
            Image src = ground, dst = ground;
            FrameHeaderInit(&src.pb.Fh, src.memory.data(), CLR_FMT_RGBA, depth, W, H);
            FrameHeaderInit(&dst.pb.Fh, dst.memory.data(), CLR_FMT_RGBA, depth, W, H);
            // In place with a colour out of the range the fill keeps no visited map; into another
            // buffer it keeps one; the boundary form runs at 12 bits.
            int b[4], result;
            Image& out = form == 0 ? src : dst;
            if (form < 2) {
                result = PaintSeedFillRGB(&src.pb, &out.pb, nullptr, m.sx, m.sy, 0, 0, 9, 9, 9,
                                          &b[0], &b[1], &b[2], &b[3], 1.0f, 1, 1, 1);
            } else {
                BFillPickRNumeric.value = 200 * s, BFillPickGNumeric.value = 20 * s;
                BFillPickBNumeric.value = 30 * s;
                result = PaintBoundaryFillRGB(&src.pb, &out.pb, nullptr, m.sx, m.sy, 0, 0, 9, 9, 9,
                                              &b[0], &b[1], &b[2], &b[3], 1.0f, 1, 1, 1);
            }
            EXPECT_EQ(result, PAINT_FILL_DONE);
            int wrong = 0, filled = 0;
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++) {
                    const bool r = reached[size_t(y) * W + x];
                    filled += r;
                    for (int k = 0; k < 4; k++)
                        wrong += out.Get(x, y, k) != (r && k < 3 ? 9 : ground.Get(x, y, k));
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(filled, W * H / 4); // the way winds through much of the picture
        }
    ClrSetDepth(8, 0);
}

} // namespace
