// Icons without a display: icon files written by netpbm and ImageMagick read to their size and
// format and refused when damaged, the sampling of frames at 8 and 12 bits, the node icons of
// surfaces and textures made from their layer, and the schematic labels.
#include "composite3d/icons.h"
#include "composite3d/layerprep.h"
#include "composite3d/layertest.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/menu.h"
#include "scene/coAxis.h"
#include "scene/coNodeTestSupport.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"
#include "scene/coTextureNode.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// An icons folder of its own as the menu directory's.
struct IconHome {
    testsupport::TempDir dir;
    char saved[sizeof MenuDirectory];
    IconHome() {
        std::memcpy(saved, MenuDirectory, sizeof saved);
        std::filesystem::create_directories(dir.path() / "icons");
        std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s", dir.path().c_str());
    }
    ~IconHome() { std::memcpy(MenuDirectory, saved, sizeof saved); }
    std::filesystem::path Icon(const std::string& name) const {
        return dir.path() / "icons" / (name + ".sgi");
    }
};

bool Have(const char* tool) {
    return testsupport::RunProgram({"/bin/sh", "-c", std::string("command -v ") + tool}) == 0;
}

TEST(IconFiles, ReadToTheirSizeAndFormat) {
    if (!Have("pnmtosgi") || !Have("convert")) GTEST_SKIP() << "netpbm or ImageMagick missing";
    IconHome home;
    // Three channels from netpbm: a 5 x 3 picture whose top row is red.
    std::string ppm = "P6\n5 3\n255\n";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ppm += y == 0 ? std::string("\xff\x00\x00", 3) : std::string("\x10\x20\x30", 3);
    testsupport::WriteFile(home.dir.path() / "three.ppm", ppm);
    ASSERT_EQ(testsupport::RunProgram({"/bin/sh", "-c",
                                       "pnmtosgi '" + (home.dir.path() / "three.ppm").string() +
                                           "' > '" + home.Icon("Three").string() + "'"}),
              0);
    // Four channels from ImageMagick: 4 x 2, 40 % opaque.
    ASSERT_EQ(testsupport::RunProgram({"convert", "-size", "4x2", "xc:rgba(10,20,30,0.4)", "-depth",
                                       "8", "sgi:" + home.Icon("Four").string()}),
              0);
    IconRecord* three = IconRead("Three");
    ASSERT_NE(three, nullptr);
    EXPECT_STREQ(three->Name, "Three");
    EXPECT_EQ(three->Width, 5);
    EXPECT_EQ(three->Height, 3);
    EXPECT_EQ(three->Format, ICON_FORMAT_RGB);
    // Rows from the bottom up: the red row is the last; alpha is full everywhere.
    const uint8_t* top = three->Pixels + 2 * 5 * 4;
    EXPECT_EQ(std::vector<int>(top, top + 4), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(std::vector<int>(three->Pixels, three->Pixels + 4),
              (std::vector<int>{0x10, 0x20, 0x30, 255}));
    IconRecord* four = IconRead("Four");
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->Width, 4);
    EXPECT_EQ(four->Height, 2);
    EXPECT_EQ(four->Format, ICON_FORMAT_RGBA);
    EXPECT_EQ(std::vector<int>(four->Pixels, four->Pixels + 4),
              (std::vector<int>{10, 20, 30, 102}));
    IconDispose(&three);
    IconDispose(&four);
    EXPECT_EQ(three, nullptr);
    IconDispose(&three); // nothing for a null icon
    IconDispose(nullptr);
}

TEST(IconFiles, DamagedOrMissingFilesGiveNone) {
    if (!Have("pnmtosgi")) GTEST_SKIP() << "netpbm missing";
    IconHome home;
    const std::string ppm = "P6\n4 4\n255\n" + std::string(48, '\x80');
    testsupport::WriteFile(home.dir.path() / "good.ppm", ppm);
    ASSERT_EQ(
        testsupport::RunProgram({"/bin/sh", "-c",
                                 "pnmtosgi -verbatim '" + (home.dir.path() / "good.ppm").string() +
                                     "' > '" + home.Icon("Good").string() + "'"}),
        0);
    const std::string good = testsupport::ReadFile(home.Icon("Good"));
    ASSERT_EQ(good.size(), 512u + 48);
    std::string huge = good;
    huge[6] = char(0x04), huge[7] = char(0x01); // 1025 pixels wide: beyond the loader's limit
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"Empty", ""},
                 {"Header", good.substr(0, 100)},
                 {"Truncated", good.substr(0, 512 + 20)},
                 {"Huge", huge},
                 {"Text", "P6\n4 4\n255\n"}};
    for (const auto& c : cases) {
        testsupport::WriteFile(home.Icon(c.name), c.bytes);
        IconRecord* icon = IconRead(c.name);
        EXPECT_EQ(icon, nullptr) << c.name;
        IconDispose(&icon);
    }
    IconRecord* icon = IconRead("Good");
    EXPECT_NE(icon, nullptr);
    IconDispose(&icon);
    EXPECT_EQ(IconRead("Missing"), nullptr);
    EXPECT_EQ(IconRead(std::string(2000, 'n').c_str()), nullptr);
    EXPECT_EQ(IconRead(nullptr), nullptr);
}

// The shipped icons: five, the shadow's with four channels.
TEST(IconFiles, TheShippedIconsOfThePage) {
    char saved[sizeof MenuDirectory];
    std::memcpy(saved, MenuDirectory, sizeof saved);
    std::snprintf(MenuDirectory, sizeof MenuDirectory, "%s/home/menu",
                  testsupport::SourceDir().c_str());
    ActionLoadIcons();
    for (int i = 0; i < ACTION_ICONS; ++i) {
        ASSERT_NE(ActionIcons[i], nullptr) << i;
        EXPECT_EQ(ActionIcons[i]->Format,
                  i == ACTION_ICON_SHADOW ? ICON_FORMAT_RGBA : ICON_FORMAT_RGB)
            << ActionIcons[i]->Name;
    }
    EXPECT_STREQ(ActionIcons[ACTION_ICON_POLY]->Name, "ActionPoly");
    ActionDisposeIcons();
    EXPECT_EQ(ActionIcons[0], nullptr);
    std::memcpy(MenuDirectory, saved, sizeof saved);
}

// A frame of w x h of the layout at the depth whose channels hold their column (red), row
// (green), 200 (blue) and 100 (alpha); at 12 bits as the frames hold values (value x 16).
std::vector<uint8_t> Frame(int w, int h, int layout, int depth) {
    const int channels = layout == CLR_FMT_RGB ? 3 : 4, bytes = depth == 8 ? 1 : 2;
    std::vector<uint8_t> f(size_t(w) * h * channels * bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v[4] = {x % 256, y % 256, 200, 100};
                const size_t i = (size_t(y) * w + x) * channels + c;
                if (depth == 8)
                    f[i] = uint8_t(v[c]);
                else
                    reinterpret_cast<uint16_t*>(f.data())[i] = uint16_t(v[c] * 16 * 4095 / 255);
            }
    return f;
}

TEST(IconMaking, SamplesFramesAtEitherDepth) {
    for (int depth : {8, 12}) {
        ClrSetDepth(depth, 0);
        for (int layout : {CLR_FMT_RGB, CLR_FMT_RGBA}) {
            const std::vector<uint8_t> f = Frame(94, 64, layout, depth);
            IconRecord* icon = IconAllocate("i");
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->Format, ICON_FORMAT_RGB);
            EXPECT_EQ(icon->OutOfDate, 1);
            // Halving 94 x 64 samples columns and rows 0, 2, ..., never 94.
            IconMakeVarSize(icon, f.data(), 94, 64, layout, 47, 32);
            ASSERT_EQ(icon->Width, 47);
            ASSERT_EQ(icon->Height, 32);
            EXPECT_EQ(icon->Format, ICON_FORMAT_RGBA);
            EXPECT_EQ(icon->OutOfDate, 1);
            for (int i = 0; i < 32; ++i)
                for (int j = 0; j < 47; ++j) {
                    const uint8_t* p = icon->Pixels + (size_t(i) * 47 + j) * 4;
                    // 12-bit values keep their top eight bits: v x 4095 / 255 >> 4.
                    auto want = [&](int v) { return depth == 8 ? v : (v * 4095 / 255) >> 4; };
                    ASSERT_EQ(p[0], want(2 * j)) << depth << " " << layout << " " << j;
                    ASSERT_EQ(p[1], want(2 * i));
                    ASSERT_EQ(p[2], want(200));
                    ASSERT_EQ(p[3], layout == CLR_FMT_RGB ? 255 : want(100));
                }
            IconDispose(&icon);
        }
    }
    // A 12-bit white frame gives white, not a byte that overflowed.
    const uint16_t white[4] = {4095 * 16, 4095 * 16, 4095 * 16, 4095 * 16};
    IconRecord* icon = IconAllocate("white");
    IconMakeVarSize(icon, white, 1, 1, CLR_FMT_RGBA, 3, 2);
    for (int k = 0; k < 3 * 2 * 4; ++k)
        EXPECT_EQ(icon->Pixels[k], 255) << k;
    // Without an image: opaque black.
    IconMakeVarSize(icon, nullptr, 0, 0, CLR_FMT_RGB, 5, 4);
    ASSERT_EQ(icon->Width, 5);
    for (int k = 0; k < 5 * 4; ++k)
        EXPECT_EQ(std::vector<int>(icon->Pixels + 4 * k, icon->Pixels + 4 * k + 4),
                  (std::vector<int>{0, 0, 0, 255}));
    // Another layout or a size it cannot hold leaves the icon as it was.
    for (int bad : {1, 5, 9}) {
        IconMakeVarSize(icon, white, 1, 1, bad, 7, 7);
        EXPECT_EQ(icon->Width, 5) << bad;
    }
    IconMakeVarSize(icon, white, 1, 1, CLR_FMT_RGBA, 0, 7);
    IconMakeVarSize(icon, white, 1, 1, CLR_FMT_RGBA, 40000, 7);
    EXPECT_EQ(icon->Width, 5);
    IconMakeVarSize(nullptr, white, 1, 1, CLR_FMT_RGBA, 3, 3);
    IconDispose(&icon);
    ClrSetDepth(8, 0);
}

struct NodeIcons : cotest::SceneTest {
    void SetUp() override {
        cotest::SceneTest::SetUp();
        CoTextureBoard board{};
        CoTextureInitializeBoard(&board, 64, 40, 0);
        CoSurfaceInitialize(64, 40, 0, nullptr, nullptr);
    }
    void TearDown() override {
        CoTextureUnInitialize();
        cotest::SceneTest::TearDown();
    }
    static IconRecord* IconOf(CoNode* n) { return static_cast<IconRecord*>(CoNodeGetAppData(n)); }
};

TEST_F(NodeIcons, SizeOfTheFrame) {
    const int16_t saved[2] = {FrameWidth, FrameHeight};
    const struct {
        int16_t w, h;
        int width;
    } cases[] = {{720, 486, 94}, {1828, 1332, 87}, {720, 576, 80}, {2048, 1556, 84}};
    for (const auto& c : cases) {
        FrameWidth = c.w, FrameHeight = c.h;
        CoNode* s = CoSurfaceAllocate(db, "S");
        ActionIconCreate(s);
        ASSERT_NE(IconOf(s), nullptr);
        EXPECT_EQ(IconOf(s)->Width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(IconOf(s)->Height, 64);
        EXPECT_EQ(IconOf(s)->Pixels[3], 255); // no layer: opaque black
        EXPECT_EQ(IconOf(s)->Pixels[0], 0);
    }
    FrameWidth = saved[0], FrameHeight = saved[1];
}

TEST_F(NodeIcons, MadeFromTheLayerAndRemadeWhenOutOfDate) {
    layertest::Pool pool(64, 40, 8);
    layertest::MakeValid(1);
    auto* image = static_cast<uint8_t*>(ActionLayers->Layers[1].FrontBuffer32);
    ASSERT_NE(image, nullptr);
    std::memset(image, 90, size_t(64) * 40 * 4);
    CoNode* surface = CoSurfaceAllocate(db, "Surface");
    CoNode* texture = CoTextureAllocate(db, "Texture");
    CoNode* axis = CoAxisAllocate(db, "Axis");
    int layers[2] = {1, -1};
    CoNodeSetLayers(surface, 0, 2, layers);
    CoNodeSetLayers(texture, 0, 1, layers);
    for (CoNode* n : {surface, texture}) {
        ActionIconCreate(n);
        IconRecord* icon = IconOf(n);
        ASSERT_NE(icon, nullptr);
        EXPECT_STREQ(icon->Name, CoNodeGetName(n));
        EXPECT_EQ(icon->OutOfDate, 0);
        EXPECT_EQ(icon->Width, 102); // 64 x 64 / 40
        EXPECT_EQ(icon->Pixels[0], 90) << icon->Name;
        // A new image is shown once the icon was marked out of date, not before.
        std::memset(image, 170, size_t(64) * 40 * 4);
        ActionIconUpdate(n);
        EXPECT_EQ(icon->Pixels[0], 90);
        ActionIconInvalidate(n);
        EXPECT_EQ(icon->OutOfDate, 1);
        ActionIconUpdate(n);
        EXPECT_EQ(icon->Pixels[0], 170);
        EXPECT_EQ(icon->OutOfDate, 0);
        std::memset(image, 90, size_t(64) * 40 * 4);
    }
    // Once the page's icons are loaded, a node handed its layer's new image is marked.
    ActionLoadIcons();
    EXPECT_EQ(ActionLayerUpdateNode(surface, 1), 1);
    EXPECT_EQ(IconOf(surface)->OutOfDate, 1);
    // A texture answers its layer when asked without a flag, so it is handed its image too.
    EXPECT_EQ(ActionLayerUpdateNode(texture, 1), 1);
    EXPECT_EQ(CoTextureGet(texture)->image, image);
    EXPECT_EQ(IconOf(texture)->OutOfDate, 1);
    ActionDisposeIcons();
    EXPECT_EQ(ActionLayerNodeImagesChanged, nullptr);
    // Nodes of the fixed icons get none; none of these touch a null node.
    ActionIconCreate(axis);
    EXPECT_EQ(CoNodeGetAppData(axis), nullptr);
    ActionIconCreate(nullptr);
    ActionIconUpdate(nullptr);
    ActionIconInvalidate(nullptr);
    ActionIconInvalidate(axis);
    // The icons go with their nodes (the leak checker of the sanitizer builds sees the rest).
}

TEST_F(NodeIcons, LabelsNameTheLayersAndHiddenNodes) {
    layertest::Pool pool(8, 4, 8);
    CoNode* surface = CoSurfaceAllocate(db, "Wall");
    CoNode* texture = CoTextureAllocate(db, "Skin");
    CoNode* axis = CoAxisAllocate(db, "Axis");
    int layers[2] = {0, -1};
    CoNodeSetLayers(surface, 0, 2, layers);
    char label[160];
    EXPECT_STREQ(ActionIconLabel(surface, label, sizeof label), "Wall (1)(-)");
    layers[0] = 11, layers[1] = 2;
    CoNodeSetLayers(surface, 0, 2, layers);
    EXPECT_STREQ(ActionIconLabel(surface, label, sizeof label), "Wall (12)(3)");
    EXPECT_STREQ(ActionIconLabel(texture, label, sizeof label), "Skin (-)");
    CoNodeSetLayers(texture, 0, 1, layers);
    EXPECT_STREQ(ActionIconLabel(texture, label, sizeof label), "Skin (12)");
    EXPECT_STREQ(ActionIconLabel(axis, label, sizeof label), "Axis");
    axis->flags |= 4;
    EXPECT_STREQ(ActionIconLabel(axis, label, sizeof label), "Axis (hidden)");
    // A name too long for the label is cut; the layers and the mark stay.
    surface->flags |= 4;
    CoNodeSetName(surface, const_cast<char*>("AVeryLongSurfaceName"), 0);
    char mid[32];
    EXPECT_STREQ(ActionIconLabel(surface, mid, sizeof mid), "AVeryLongSurfa (12)(3) (hidden)");
    EXPECT_STREQ(ActionIconLabel(nullptr, label, sizeof label), "");
    // The label state of the slot's layer.
    layertest::MakeValid(0);
    const struct {
        int layer, state;
    } states[] = {{-1, 0}, {0, 1}, {1, 2}, {ActionLayers->Count, 2}};
    for (const auto& s : states)
        EXPECT_EQ(ActionLayerIconState(s.layer), s.state) << s.layer;
    ActionLayers->Layers[0].Loaded = 1;
    EXPECT_EQ(ActionLayerIconState(0), 0);
}

} // namespace
