// The 3D page's renders in a GL window of their own: a full-frame image node at the camera's
// distance gives its layer back, the anti-aliased render is the mean of its jittered passes,
// the same bytes on any number of workers, the pen ends a tile after its current pass, motion
// blur takes its sub-frame passes, a front over the back through its matte is netpbm's
// composite, and with the back off the background is black.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "chanedit/camera.h"
#include "composite3d/action.h"
#include "composite3d/actionindirect.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "composite3d/layerprep.h"
#include "composite3d/layertest.h"
#include "composite3d/rendertest.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "geometry/gltest.h"
#include "ip/ipinit.h"
#include "scene/coEditor.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "tasks/mptest.h"
#include "testsupport/testsupport.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRenderW = 96, kRenderH = 72, kRenderWin = 256;

template <int DEPTH>
struct ActionRenderAt : ::testing::Test {
    geometrytest::GLContext gl{kRenderWin, kRenderWin};
    layertest::Pool pool{kRenderW, kRenderH, DEPTH};
    std::optional<layertest::RenderScene> scene;
    std::vector<uint8_t> accum, scratch, result;
    ActionTotalSetupRecord* setup = nullptr;
    CoEditor* savedEditor = ActionEditor;
    int savedInit = 0;

    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        // The camera's aspect is the frame's; the passes are summed in memory the page's way.
        scene.emplace(kRenderW, kRenderH, kRenderWin);
        ASSERT_TRUE(scene->tiled);
        setup = ActionTotalSetupAllocate(0);
        ASSERT_NE(setup, nullptr);
        ActionEditor = setup->Editor;
        ActionChannelEditor = setup->ChannelEditor;
        ActionRegisterNodeTypes();
        // The 16-bit off-screen buffer is the display's: the test's window stands in for it.
        savedInit = GraphicsInitFlag;
        if (DEPTH == 12) GraphicsInitFlag = 1;
        result.assign(FrameBufferSize, 0);
        scratch.assign(FrameBufferSize, 0);
        ActionResultBuffer = result.data();
        ActionScratchBuffer = scratch.data();
        ActionSettings = ActionSettingsRecord{};
        ActionSettingsReset(&ActionSettings);
        ActionSoftnessLevel.value = 1;
        // Layer 0: a front of sharp stripes (at 12 bits a ramp), an opaque matte; the back grey.
        layertest::MakeValid(0);
        LayerRecord& l = ActionLayers->Layers[0];
        if (DEPTH == 8) {
            auto* front = static_cast<uint8_t*>(l.Front.Buffer);
            for (int y = 0; y < kRenderH; ++y)
                for (int x = 0; x < kRenderW; ++x) {
                    uint8_t* p = front + 3 * (y * kRenderW + x);
                    p[0] = uint8_t((x / 8) % 2 ? 230 : 20), p[1] = uint8_t(y * 3),
                    p[2] = uint8_t(x * 2);
                }
            std::memset(l.Matte.Buffer, 255, size_t(kRenderW) * kRenderH * 3);
            std::memset(ActionLayers->Back.Buffer, 90, size_t(kRenderW) * kRenderH * 3);
        } else {
            // A smooth ramp through all 4096 levels, row after row; samples in the high bits.
            auto* front = static_cast<uint16_t*>(l.Front.Buffer);
            auto* matte = static_cast<uint16_t*>(l.Matte.Buffer);
            auto* back = static_cast<uint16_t*>(ActionLayers->Back.Buffer);
            const int n = kRenderW * kRenderH;
            for (int i = 0; i < n; ++i) {
                const uint16_t v = uint16_t((i * 4095 / (n - 1)) << 4);
                for (int c = 0; c < 3; ++c)
                    front[3 * i + c] = v, matte[3 * i + c] = 0xfff0, back[3 * i + c] = 90 << 4;
            }
        }
        ActionLayers->BackMode = 1;
        ActionLayers->Current = 0;
        ActionCreateNode(ACTION_NODE_IMAGE);
        ActionLayerCombineBuffers(ActionDatabase(), 0);
        ActionSetFrame(1, 1);
    }
    void TearDown() override {
        if (!gl.ok()) return;
        ActionInterruptAsked = nullptr;
        ActionEditor = savedEditor;
        ActionChannelEditor = nullptr;
        ActionTotalSetupDispose(&setup);
        scene.reset();
        GraphicsInitFlag = savedInit;
    }
    CoNode* Axis() {
        for (int i = 0; i < CoDatabaseGetSize(ActionDatabase()); ++i) {
            CoNode* n = CoDatabaseGetNode(ActionDatabase(), i);
            if (CoNodeGetType(n) == CO_AXIS) return n;
        }
        return nullptr;
    }
    std::vector<uint8_t> Render() {
        ActionInterruptAsked = nullptr;
        EXPECT_TRUE(ActionRenderFrame(ActionResultBuffer, 0, -1, 0, 1, 1));
        return {result.begin(), result.begin() + size_t(kRenderW) * kRenderH * 3 * (DEPTH / 8)};
    }
    const uint8_t* Front() const {
        return static_cast<const uint8_t*>(ActionLayers->Layers[0].Front.Buffer);
    }
};
using ActionRenderScreen = ActionRenderAt<8>;
using DeepActionRenderScreen = ActionRenderAt<12>;

// Every pixel of the frame, its last column and row too, is the layer's: a surface that left
// them uncovered would keep the back there.
TEST_F(ActionRenderScreen, AFullFrameImageNodeGivesItsLayerBack) {
    const std::vector<uint8_t> out = Render();
    int far = 0;
    for (size_t i = 0; i < size_t(kRenderW) * kRenderH * 3; ++i)
        far += std::abs(int(out[i]) - int(Front()[i])) > 1;
    EXPECT_EQ(far, 0) << "samples more than one level off";
    for (int corner : {0, kRenderW - 1, (kRenderH - 1) * kRenderW, kRenderH * kRenderW - 1})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out[size_t(3 * corner + c)], Front()[3 * corner + c], 1) << corner;
}

TEST_F(ActionRenderScreen, AnAntiAliasedRenderIsTheMeanOfItsJitteredPasses) {
    CoNodeSetRotation(Axis(), 0, 0, 17, 0, 1); // edges across the pixels
    ActionSetFrame(1, 1);
    ActionSettings.AntiAliasingLevel = 4;
    const std::vector<uint8_t> level4 = Render();
    EXPECT_EQ(ActionLastTilePasses, 8);
    // The eight passes one by one: level 0 with the camera jittered as each sample is.
    std::vector<double> sum(level4.size(), 0);
    ChCameraRecord* cam = CoEditorGetCurrentCamera(ActionEditor);
    for (int i = 0; i < 8; ++i) {
        float dx = 0, dy = 0;
        ActionSettings.AntiAliasingLevel = 4;
        ASSERT_TRUE(ActionSampleOffset(i, &dx, &dy));
        ActionSettings.AntiAliasingLevel = 0;
        ChCameraSetJitter(cam, dx, dy);
        const std::vector<uint8_t> pass = Render();
        for (size_t k = 0; k < pass.size(); ++k)
            sum[k] += pass[k];
    }
    int off = 0, edge = 0;
    for (size_t k = 0; k < sum.size(); ++k) {
        const double mean = sum[k] / 8;
        off += std::abs(mean - level4[k]) > 1.0;
        edge += std::fabs(mean - std::round(mean)) > 0.01; // a pixel the passes disagree on
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(edge, 0) << "the jitter moved nothing";
}

TEST_F(ActionRenderScreen, TheSameBytesOnOneTwoAndAllWorkers) {
    CoNodeSetRotation(Axis(), 0, 0, 17, 0, 1);
    ActionSetFrame(1, 1);
    ActionSettings.AntiAliasingLevel = 2;
    std::vector<std::vector<uint8_t>> renders;
    for (int workers : {1, 2, 0}) {
        MpSession pool(workers);
        renders.push_back(Render());
    }
    EXPECT_EQ(renders[0], renders[1]);
    EXPECT_EQ(renders[0], renders[2]);
}

TEST_F(ActionRenderScreen, PassesAntiAliasingTimesMotionSamplesAndThePenStopsAfterOne) {
    const struct {
        int level, blur, samples, pressAt, passes, complete;
    } cases[] = {
        {2, 0, 5, 0, 4, 1},  // four samples
        {2, 1, 5, 0, 20, 1}, // each repeats the five motion samples
        {6, 0, 5, 2, 2, 0},  // the pen pressed during the second pass: the tile ends after it
        {7, 0, 5, 0, 1, 1},  // a level outside 0 to 6: one pass
    };
    static int asked, pressAt;
    for (const auto& c : cases) {
        ActionSettings.AntiAliasingLevel = c.level;
        ActionSettings.MotionBlurMode = c.blur;
        ActionMotionBlurStep.value = c.samples;
        asked = 0, pressAt = c.pressAt;
        ActionInterruptAsked = [] { return ++asked == pressAt ? 1 : 0; };
        EXPECT_EQ(ActionRenderFrame(ActionResultBuffer, 0, -1, 1, 1, 1), c.complete) << c.level;
        EXPECT_EQ(ActionLastTilePasses, c.passes) << "level " << c.level << " blur " << c.blur;
    }
    ActionSettings.MotionBlurMode = 0;
}

TEST_F(ActionRenderScreen, WithTheBackOffTheBackgroundIsBlack) {
    CoNode* axis = Axis();
    CoNodeDisposeBranch(&axis, 0); // an empty scene
    ActionLayers->BackMode = 0;
    const std::vector<uint8_t> out = Render();
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), long(out.size()));
    ActionLayers->BackMode = 1;
    const std::vector<uint8_t> grey = Render();
    EXPECT_EQ(std::count(grey.begin(), grey.end(), 90), long(grey.size()));
}

// Netpbm files of a buffer's rows, as the buffer holds them: the comparison needs no turn.
void WritePnm(const std::filesystem::path& file, const uint8_t* rgb, bool grey) {
    std::ofstream out(file, std::ios::binary);
    out << (grey ? "P5\n" : "P6\n") << kRenderW << " " << kRenderH << "\n255\n";
    for (int i = 0; i < kRenderW * kRenderH; ++i)
        out.write(reinterpret_cast<const char*>(rgb + 3 * i), grey ? 1 : 3);
}

// A front over a back through a soft matte (a ramp across, clear and opaque at the ends, a
// clear hole) is netpbm's composite of the three within one level, away from the frame's edges.
TEST_F(ActionRenderScreen, AFrontOverTheBackThroughItsMatteIsPamcompsComposite) {
    LayerRecord& l = ActionLayers->Layers[0];
    auto* matte = static_cast<uint8_t*>(l.Matte.Buffer);
    auto* back = static_cast<uint8_t*>(ActionLayers->Back.Buffer);
    for (int y = 0; y < kRenderH; ++y)
        for (int x = 0; x < kRenderW; ++x) {
            const int i = 3 * (y * kRenderW + x);
            const bool hole = std::hypot(x - 60, y - 36) < 9;
            const uint8_t m = hole ? 0 : uint8_t(std::clamp((x - 8) * 255 / 79, 0, 255));
            matte[i] = matte[i + 1] = matte[i + 2] = m;
            back[i] = uint8_t(40 + y), back[i + 1] = uint8_t(200 - x), back[i + 2] = 120;
        }
    l.MatteMode = 1;
    l.Matte.Dirty = 1; // the layer's image made again with the new matte
    ActionLayerCombineBuffers(ActionDatabase(), 0);
    const std::vector<uint8_t> out = Render();
    testsupport::TempDir dir;
    const auto at = [&](const char* name) { return dir.path() / name; };
    WritePnm(at("front.ppm"), Front(), false);
    WritePnm(at("back.ppm"), back, false);
    WritePnm(at("matte.pgm"), matte, true);
    // The page mixes the samples as they stand: pamcomp does so with -linear (without it, it
    // mixes them in decoded light).
    const std::string command = "/usr/bin/pamcomp -linear -alpha=" + at("matte.pgm").string() +
                                " " + at("front.ppm").string() + " " + at("back.ppm").string() +
                                " > " + at("want.ppm").string() + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(at("want.ppm"), std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    in.get();
    ASSERT_EQ(magic, "P6");
    ASSERT_EQ(w, kRenderW);
    ASSERT_EQ(h, kRenderH);
    std::vector<uint8_t> want(size_t(w) * h * 3);
    in.read(reinterpret_cast<char*>(want.data()), std::streamsize(want.size()));
    ASSERT_TRUE(in);
    int off = 0, mixed = 0;
    for (int y = 1; y < kRenderH - 1; ++y)
        for (int x = 1; x < kRenderW - 1; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t i = size_t(3 * (y * kRenderW + x) + c);
                if (std::abs(int(out[i]) - int(want[i])) > 1 && ++off <= 5)
                    ADD_FAILURE() << x << "," << y << " channel " << c << ": " << int(out[i])
                                  << " against " << int(want[i]);
                mixed += out[i] != Front()[i] && out[i] != back[i];
            }
    EXPECT_EQ(off, 0);
    EXPECT_GT(mixed, 0) << "nothing of the front and back blended";
}

// At 12 bits the tiles are drawn into the 16-bit off-screen buffer: a smooth ramp keeps far
// more than the 256 levels of the window.
TEST_F(DeepActionRenderScreen, ARampKeepsMoreThan256Levels) {
    ActionRenderFrame(ActionResultBuffer, 0, -1, 0, 1, 1);
    const auto* out = reinterpret_cast<const uint16_t*>(result.data());
    std::vector<bool> seen(4096, false);
    int levels = 0;
    for (int y = 0; y < kRenderH - 1; ++y)
        for (int x = 0; x < kRenderW - 1; ++x) {
            const int v = out[3 * (y * kRenderW + x)] >> 4;
            if (!seen[size_t(v)]) seen[size_t(v)] = true, ++levels;
        }
    EXPECT_GT(levels, 256);
}

// The back every read of this test gives: a ramp across the frame.
void RampBack(int, void* buffer) {
    auto* p = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < kRenderW * kRenderH; ++i)
        for (int c = 0; c < 3; ++c)
            p[3 * i + c] = uint8_t((i % kRenderW) * 2 + c * 40);
}

// A setup saved by the page, loaded and rendered frame by frame for a caller over the same back,
// gives the bytes of the page's own process of those frames, and leaves the page's state alone.
TEST_F(ActionRenderScreen, ASetupRenderedForACallerIsThePagesOwnProcessOfTheFrames) {
    testsupport::TempDir dir;
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", dir.path().c_str());
    // The layer opaque (no matte) on an axis turning from frame 1 to 3, anti-aliased.
    ActionLayers->Layers[0].MatteMode = 0;
    ActionAutoKeyMode = 1;
    CoNodeSetRotation(Axis(), 0, 0, 0, 1, 1);
    CoNodeSetRotation(Axis(), 0, 0, 40, 1, 3);
    ActionSettings.AntiAliasingLevel = 2;
    ActionLayers->Back.External = 1;
    ActionIndirectInput = RampBack;
    ActionFrames.value = 3;
    ActionSaveAll("scene1", 0);
    std::vector<uint8_t> back(FrameBufferSize);
    RampBack(1, back.data());

    const size_t bytes = size_t(kRenderW) * kRenderH * 3;
    std::vector<std::vector<uint8_t>> own;
    for (int n = 1; n <= 3; ++n) {
        ActionFrame.value = ActionFrames.value = n;
        const auto* r = static_cast<const uint8_t*>(ActionProcessRange(0, 1));
        ASSERT_NE(r, nullptr) << n;
        own.emplace_back(r, r + bytes);
    }
    EXPECT_NE(own[0], own[2]) << "the axis turned: the frames differ";

    ActionIndirectInput = nullptr;
    LayerTableRecord* layers = ActionLayers;
    CoEditor* editor = ActionEditor;
    for (int n = 1; n <= 3; ++n) {
        ActionTotalSetupOwner caller(ActionTotalSetupAllocate(0));
        ASSERT_EQ(ActionIndirectLoadSetup("scene1", caller.get()), 1);
        // Its clips as the reels would give them back.
        ActionLayers = caller->Layers;
        layertest::MakeValid(0);
        ActionLayers = layers;
        std::vector<uint8_t> out(FrameBufferSize, 0);
        ASSERT_EQ(ActionIndirectProcessBuffer(caller, out.data(), back.data(), nullptr, n), 1);
        EXPECT_FALSE(caller) << "the page disposed of the setup";
        EXPECT_TRUE(std::equal(own[size_t(n - 1)].begin(), own[size_t(n - 1)].end(), out.begin()))
            << "frame " << n;
        EXPECT_EQ(ActionLayers, layers);
        EXPECT_EQ(ActionEditor, editor);
        EXPECT_EQ(ActionIndirectDepth(), -1);
    }
    ActionDirectory[0] = '\0';
}

} // namespace
