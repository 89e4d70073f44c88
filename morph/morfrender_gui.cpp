// The warp renderer on a screen: output frames of the front layer warped through meshes read
// from files. An identity mesh gives the picture back; a curved mesh gives the picture that
// scipy's bilinear sampling makes of the same decimated grids (morph/tests/warpref.py), whether
// the frame is drawn in one tile or several, and a pen press during the first sample ends the
// frame before its first tile is written.
#include "morph/meshdecimate.h"
#include "morph/meshdrawtest.h"
#include "morph/morfrender.h"
#include "morph/morftest.h"
#include "morph/morfview.h"

#include "chanedit/screentest.h"
#include "composite/subpixel.h"
#include "frame/colordepth.h"
#include "testsupport/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int W = 96, H = 72;

class WarpScreen : public MorfTest {
protected:
    void SetUp() override {
        chanedittest::ClearScreen();
        SubPixelInit(); // the jitter tables, as the page's start-up fills them
        MorfTest::SetUp();
        FrameWidth = W;
        FrameHeight = H;
        MorfCurrent = r;
        r->ClipSelect = 0;
        r->FrontLayerMode = MorfLayerWarped;
        r->Samples = 1;
        r->KernelWidth = 0;
        r->TextureRender = 1;
        MorfForgetTextures();
        std::string out;
        if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import numpy, scipy"}, &out))
            GTEST_SKIP() << "python3 with numpy and scipy is not installed";
        ASSERT_EQ(Python("write"), "");
        std::ifstream in(dir / "front.rgb", std::ios::binary);
        front.resize(size_t(W) * H * 3);
        in.read(reinterpret_cast<char*>(front.data()), std::streamsize(front.size()));
        ASSERT_TRUE(in);
    }
    void TearDown() override {
        MorfOutputInterrupted = nullptr;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        MorfTest::TearDown();
    }
    std::string Python(const char* mode) {
        std::string out;
        const int rc = testsupport::RunProgram(
            {"/usr/bin/python3", (testsupport::SourceDir() / "morph/tests/warpref.py"), mode,
             dir.path(), std::to_string(W), std::to_string(H)},
            &out);
        return rc == 0 ? (std::string(mode) == "write" ? "" : out) : "failed: " + out;
    }
    // The front source and destination meshes from the files.
    void UseMeshes(const char* source, const char* destination) {
        for (int i : {int(MorfFrontSrc), int(MorfFrontDst)}) {
            MeshFreeMesh(&r->Meshes[i]);
            r->Meshes[i] = ReadTestMesh(dir / (std::string(i ? destination : source) + ".mesh"));
            ASSERT_NE(r->Meshes[i], nullptr);
            MeshDecimateAllPatches(r->Meshes[i]);
        }
    }
    // The destination grid's cells with their source points, as the renderer drew them.
    void DumpGrids() {
        std::ofstream out(dir / "grids.txt");
        MeshRecord* d = r->Meshes[MorfFrontDst];
        MeshRecord* s = r->Meshes[MorfFrontSrc];
        const int S = d->PatchStepS, T = d->PatchStepT;
        for (MeshElement* e = d->patches.first; e; e = e->next) {
            auto* p = static_cast<MeshPatchRecord*>(e);
            auto* q = static_cast<MeshPatchRecord*>(MeshGetLockedGeneric(d, s, p));
            ASSERT_TRUE(q && p->grid && q->grid);
            for (int j = 0; j + 1 < T; ++j)
                for (int i = 0; i + 1 < S; ++i) {
                    out << "cell";
                    for (const MeshPatchRecord* g : {p, q})
                        for (auto [c, row] :
                             {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                            const float* v = g->grid + (size_t(row) * size_t(S) + size_t(c)) * 3;
                            out << ' ' << v[0] << ' ' << v[1];
                        }
                    out << '\n';
                }
        }
    }
    std::vector<uint8_t> Render(int tile) {
        std::vector<uint8_t> out(size_t(W) * H * 3, 7);
        EXPECT_EQ(
            MorfRenderFrame(r, 0, front.data(), nullptr, nullptr, out.data(), W, H, 8, tile, tile),
            1);
        return out;
    }
    void Save(const std::vector<uint8_t>& picture) {
        std::ofstream(dir / "out.rgb", std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    }
    testsupport::TempDir dir;
    std::vector<uint8_t> front;
};

TEST_F(WarpScreen, AnIdentityMeshGivesThePictureBack) {
    UseMeshes("identity", "identity");
    for (int tile : {W, 40}) {
        const std::vector<uint8_t> out = Render(tile);
        int worst = 0;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max(worst, std::abs(int(out[i]) - int(front[i])));
        EXPECT_LE(worst, 1) << "tiles of " << tile;
    }
}

TEST_F(WarpScreen, ACurvedMeshWarpsAsBilinearSamplingOfItsGrids) {
    UseMeshes("identity", "curved");
    DumpGrids();
    // Textured in one tile and in several (measured: every pixel within one level); patch-
    // rendered, whose fans take the nearest pixel's colour at their corners, looser (measured:
    // 51 % within one level, none off by more than 17).
    struct Case {
        int textured, tile;
        double within;
        int worst;
    };
    for (const Case& c : {Case{1, W, 0.99, 2}, Case{1, 40, 0.99, 2}, Case{0, 40, 0.45, 20}}) {
        r->TextureRender = c.textured;
        Save(Render(c.tile));
        std::istringstream report(Python("check"));
        std::string word;
        int inside = 0, worst = 255;
        double within = 0;
        report >> word >> inside >> word >> within >> word >> worst;
        ASSERT_EQ(word, "worst") << report.str();
        const std::string name = (c.textured ? "textured" : "patches") + std::to_string(c.tile);
        RecordProperty(name, report.str());
        if (std::getenv("ZINTH_MEASURE")) std::printf("%s: %s", name.c_str(), report.str().c_str());
        EXPECT_GT(inside, W * H / 2);
        EXPECT_GE(within, c.within) << name;
        EXPECT_LE(worst, c.worst) << name;
    }
}

// GL is left as the page's other drawing expects it: blending, depth test and texturing off,
// the colour mask on red, green and blue only.
void ExpectGLLeftPlain() {
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && !mask[3]);
}

TEST_F(WarpScreen, JitteredSamplesAverageOnlyWhenTheKernelHasAWidth) {
    UseMeshes("identity", "identity");
    // A sharp vertical edge: left half dark, right half light.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c)
                front[(size_t(y) * W + size_t(x)) * 3 + size_t(c)] = x < W / 2 ? 20 : 230;
    const std::vector<uint8_t> one = Render(40);
    ExpectGLLeftPlain();
    r->Samples = 15;
    r->KernelWidth = 0;
    const std::vector<uint8_t> still = Render(40);
    int worst = 0;
    for (size_t i = 0; i < one.size(); ++i)
        worst = std::max(worst, std::abs(int(one[i]) - int(still[i])));
    EXPECT_LE(worst, 1) << "fifteen samples without jitter";
    r->KernelWidth = 1;
    const std::vector<uint8_t> soft = Render(40);
    ExpectGLLeftPlain();
    int between = 0;
    for (uint8_t v : soft)
        between += v > 25 && v < 225;
    EXPECT_GT(between, 0) << "the jittered edge gains intermediate levels";
    int before = 0;
    for (uint8_t v : one)
        before += v > 25 && v < 225;
    EXPECT_EQ(before, 0);
}

TEST_F(WarpScreen, TwelveBitFramesKeepTheirLevels) {
    UseMeshes("identity", "identity");
    const int saved = _ClrBitPerChnl;
    _ClrBitPerChnl = 12;
    // A ramp over all 4096 levels along the rows.
    std::vector<uint16_t> ramp(size_t(W) * H * 3), out(ramp.size());
    for (size_t p = 0; p < size_t(W) * H; ++p)
        for (int c = 0; c < 3; ++c)
            ramp[p * 3 + size_t(c)] = uint16_t((p * 4095 / (size_t(W) * H - 1)) << 4);
    EXPECT_EQ(MorfRenderFrame(r, 0, ramp.data(), nullptr, nullptr, out.data(), W, H, 12, 40, 40),
              1);
    _ClrBitPerChnl = saved;
    std::set<int> levels;
    int worst = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        levels.insert(out[i] >> 4);
        worst = std::max(worst, std::abs(int(out[i] >> 4) - int(ramp[i] >> 4)));
    }
    EXPECT_GT(levels.size(), 256u);
    EXPECT_LE(worst, 16) << "within one 8-bit level";
    ExpectGLLeftPlain();
}

TEST_F(WarpScreen, APenPressDuringTheFirstSampleLeavesTheOutputUntouched) {
    UseMeshes("identity", "curved");
    r->Samples = 4;
    MorfOutputInterrupted = [] { return 1; };
    std::vector<uint8_t> out(size_t(W) * H * 3, 7);
    EXPECT_EQ(MorfRenderFrame(r, 0, front.data(), nullptr, nullptr, out.data(), W, H, 8, 40, 40),
              0);
    EXPECT_EQ(std::count(out.begin(), out.end(), 7), std::ptrdiff_t(out.size()));
}

} // namespace
