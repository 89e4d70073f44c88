// The texture manager in a GL context: sizes within a bank, the tiling of large regions, slot
// matching and eviction, the image bracket, and loads of regions (unchanged reloads, forced
// reloads, tiling zoom and clearing, fields, mattes, zoom into a smaller texture, loading
// through the frame buffer) read back from the texture.
#include "coTexture.h"

#include "frame/colordepth.h"
#include "geometry/gltest.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <vector>

namespace {

struct TextureScreen : ::testing::Test {
    geometrytest::GLContext gl{256, 256};
    void SetUp() override {
        if (!gl.ok()) GTEST_SKIP() << "no GL context on the test display";
        ClrSetDepth(8, 0);
    }
    void TearDown() override {
        CoTextureUnInitialize();
        CoTextureNoFastDefine = 0;
    }
    // A board of one bank of width x height texels, with or without fast definition.
    static void Board(int width, int height, int fast = 1) {
        CoTextureBoard b{};
        b.fastDefine = fast;
        b.banks = 1;
        for (auto& row : b.maxSize)
            for (auto& size : row)
                size[0] = width, size[1] = height;
        b.maxSize[1][3][0] = width / 2;
        CoTextureInitializeBoard(&b, 720, 576, 0);
    }
};

TEST_F(TextureScreen, MeasuredBoardOffersFastDefinitionAndEmulatedColourTables) {
    CoTextureInitialize(720, 576, 0);
    EXPECT_EQ(CoTextureFastDefine, 1);
    EXPECT_EQ(texture_offset, 0.0f);
    EXPECT_EQ(CoTextureCapabilities(7), 1);
    EXPECT_EQ(CoTextureGetLUTSize(), 4096);
    EXPECT_EQ(CoTextureLookupTablesSupported, 1);
    EXPECT_EQ(CoTextureMemoryBanks(), 1);
    GLint glMax = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
    for (int depth : {8, 12})
        for (int c = 1; c <= 4; ++c) {
            int w = 0, h = 0;
            EXPECT_EQ(CoTextureGetMaxSize(c, depth, &w, &h), depth == 8 ? 0 : 1);
            EXPECT_GE(w, 256);
            EXPECT_LE(w, glMax);
            EXPECT_LE(h, glMax);
            EXPECT_EQ(w & (w - 1), 0) << w;
        }
    int w, h;
    CoTextureGetMaxSize(4, 8, &w, &h);
    EXPECT_EQ(CoTextureBankMemory(), int64_t(w) * h);
    // A second initialisation changes nothing.
    CoTextureInitialize(16, 16, 1);
    EXPECT_EQ(CoTextureBankMemory(), int64_t(w) * h);
}

TEST_F(TextureScreen, SizesStayWithinABank) {
    struct Case {
        int w, h, components, depth, preferWidth, tw, th;
    } cases[] = {
        {104, 54, 4, 8, 0, 128, 64}, // a 100 x 50 region with its border
        {14, 14, 4, 8, 0, 32, 32},   // never under 32
        {14, 14, 1, 8, 0, 32, 32},   // one channel counts as four
        // Over a bank: shrunk by the square root of the excess, then halved once.
        {4000, 500, 4, 8, 0, 2048, 512},
        {4000, 500, 4, 8, 1, 1024, 512},
    };
    Board(1024, 1024);
    for (const Case& c : cases) {
        int tw, th;
        coTextureFitSize(c.w, c.h, c.components, c.depth, 1, c.preferWidth, &tw, &th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h << " prefer " << c.preferWidth;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h << " prefer " << c.preferWidth;
    }
    CoTextureUnInitialize();
    // 16384 x 16384 texels of 12-bit RGBA cost 2^31 texel units: computed without overflow.
    Board(16384, 16384);
    int tw, th;
    coTextureFitSize(16384, 16384, 4, 12, 1, 0, &tw, &th);
    EXPECT_EQ(tw, 8192);
    EXPECT_EQ(th, 16384);
    CoTextureUnInitialize();
    Board(1024, 1024, 0);
    coTextureFitSize(104, 54, 4, 8, 1, 0, &tw, &th);
    EXPECT_EQ(tw, 104);
    EXPECT_EQ(th, 54);
    int w, h;
    EXPECT_EQ(CoTextureGetMaxSize(4, 12, &w, &h), 1);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(CoTextureGetMaxSize(4, 8, &w, &h), 0);
    EXPECT_EQ(w, 1024);
}

// Tiles cover the region row by row, neighbours sharing one column or row, each small enough
// for its texture with the border.
void ExpectTiling(int x1, int y1, int x2, int y2, int align) {
    int count = 0;
    CoTextureTile* tiles = CoTextureGetSubdiv(0, x1, y1, x2, y2, 1, align, 8, &count);
    ASSERT_NE(tiles, nullptr);
    ASSERT_GT(count, 1);
    int across = 0;
    while (!tiles[across].lastInRow)
        ++across;
    ++across;
    ASSERT_EQ(count % across, 0);
    const int down = count / across;
    for (int r = 0; r < down; ++r)
        for (int c = 0; c < across; ++c) {
            const CoTextureTile& t = tiles[r * across + c];
            SCOPED_TRACE(testing::Message() << "tile " << c << "," << r << " align " << align);
            EXPECT_EQ(t.lastInRow, c == across - 1);
            EXPECT_EQ(t.lastRow, r == down - 1);
            EXPECT_EQ(t.x1, c ? tiles[r * across + c - 1].x2 : x1);
            EXPECT_EQ(t.y1, r ? tiles[(r - 1) * across + c].y2 : y1);
            if (c == across - 1) {
                EXPECT_EQ(t.x2, x2);
            }
            if (r == down - 1) {
                EXPECT_EQ(t.y2, y2);
            }
            EXPECT_LT(t.x1, t.x2);
            EXPECT_LT(t.y1, t.y2);
            EXPECT_EQ(CoTextureRectFits(t.x1, t.y1, t.x2, t.y2, 1, 8), 1);
        }
    CoTextureDisposeSubdiv(&tiles);
    EXPECT_EQ(tiles, nullptr);
}

TEST_F(TextureScreen, LargeRegionsAreTiledWithSharedBorders) {
    Board(256, 256);
    EXPECT_EQ(CoTextureRectFits(0, 0, 99, 49, 1, 8), 1);
    EXPECT_EQ(CoTextureRectFits(0, 0, 999, 599, 1, 8), 0);
    ExpectTiling(0, 0, 999, 599, 1);
    ExpectTiling(5, 3, 1004, 700, 8);
    ExpectTiling(17, 0, 719, 575, 4);
    ExpectTiling(0, 0, 999, 599, 200); // no room in a tile: taken as 1
    ExpectTiling(0, 0, 999, 599, 0);
    int count = 0;
    CoTextureTile* one = CoTextureGetSubdiv(1, 3, 4, 999, 599, 1, 1, 8, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(one[0].x1, 3);
    EXPECT_EQ(one[0].y2, 599);
    EXPECT_EQ(one[0].lastInRow, 1);
    EXPECT_EQ(one[0].lastRow, 1);
    CoTextureDisposeSubdiv(&one);
    EXPECT_EQ(CoTextureGetSubdiv(0, 10, 0, 9, 5, 1, 1, 8, &count), nullptr);
    EXPECT_EQ(count, 0);
    CoTextureUnInitialize();
    Board(256, 256, 0); // without fast definition: the region whole
    one = CoTextureGetSubdiv(0, 0, 0, 999, 599, 1, 1, 8, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(one[0].x2, 999);
    EXPECT_EQ(one[0].lastRow, 1);
    CoTextureDisposeSubdiv(&one);
}

TEST_F(TextureScreen, SlotsMatchPerImageAndFieldAndEvictOldestFirst) {
    Board(256, 128); // 32768 texel units
    char image[8];
    auto find = [&](int i, int tw, int th, int field = -1, uint32_t flags = 0) {
        return CoTextureFindMatch(&image[i], 8, 4, flags, tw, th, field);
    };
    auto index = [](const CoTextureSlot* s) { return int(s - CoTextureSlotAt(0)); };
    EXPECT_EQ(index(find(0, 128, 128)), 0); // 16384
    EXPECT_EQ(index(find(1, 64, 64)), 1);   // 4096
    EXPECT_EQ(index(find(2, 128, 64)), 2);  // 8192
    EXPECT_EQ(index(find(3, 64, 64)), 3);   // 4096: the memory is full
    // The same image again is the same slot; as the other field it is another.
    EXPECT_EQ(index(find(1, 64, 64)), 1);
    const GLuint kept = CoTextureSlotAt(2)->name;
    // 8192 more: slot 2 has exactly that cost and is taken over with its texture object,
    // although slot 0 is older.
    CoTextureSlot* s = find(4, 128, 64);
    ASSERT_EQ(index(s), 2);
    EXPECT_EQ(s->name, kept);
    EXPECT_EQ(s->source, &image[4]);
    EXPECT_EQ(CoTextureSlotAt(0)->state, int(CO_TEXTURE_ALLOCATED));
    // 12288 more: no slot of that cost; the oldest (0) goes, and its place is taken again.
    s = find(5, 128, 96);
    EXPECT_EQ(index(s), 0);
    EXPECT_EQ(s->source, &image[5]);
    EXPECT_EQ(CoTextureSlotAt(1)->source, &image[1]);
    EXPECT_EQ(CoTextureSlotAt(2)->source, &image[4]);
    EXPECT_EQ(CoTextureSlotAt(3)->source, &image[3]);

    // A field of an image is a slot of its own; changing the tiling flag redefines.
    CoTextureSlot* f0 = find(6, 32, 32, 0);
    f0->needsDefinition = 0;
    const int i0 = index(f0);
    const int i1 = index(find(6, 32, 32, 1));
    EXPECT_NE(i0, i1);
    f0 = find(6, 32, 32, 0, CO_TEXTURE_REPEAT);
    EXPECT_EQ(index(f0), i0);
    EXPECT_EQ(f0->needsDefinition, 1);

    // More than all memory: reported, made anyway.
    testing::internal::CaptureStderr();
    s = find(7, 512, 512);
    EXPECT_NE(s, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CoTextureFindMatch: not enough space"),
              std::string::npos);
    EXPECT_EQ(CoTextureRelease(nullptr, 1), 0);
    EXPECT_EQ(CoTextureRelease(s, 1), int64_t(512) * 512);
    EXPECT_EQ(CoTextureRelease(s, 1), 0);
    CoTextureBind(nullptr);
    CoTextureUnBind(nullptr);
    CoTextureLoadMemory(nullptr, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    CoTextureGetMemory(nullptr, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

TEST_F(TextureScreen, EndOfImageReleasesTheSlotsNotBound) {
    Board(1024, 1024);
    char image[3];
    CoTextureSlot* slots[3];
    for (int i = 0; i < 3; ++i)
        slots[i] = CoTextureFindMatch(&image[i], 8, 4, 0, 64, 64, -1);
    CoTextureStartImage();
    CoTextureBind(slots[1]);
    CoTextureUnBind(slots[1]);
    CoTextureEndImage();
    EXPECT_EQ(slots[0]->state, int(CO_TEXTURE_FREE));
    EXPECT_EQ(slots[0]->name, 0u);
    EXPECT_NE(slots[1]->state, int(CO_TEXTURE_FREE));
    EXPECT_EQ(slots[2]->state, int(CO_TEXTURE_FREE));
    slots[0] = CoTextureFindMatch(&image[0], 8, 4, 0, 64, 64, -1);
    CoTextureStartImage();
    CoTextureTouchImage();
    CoTextureEndImage();
    EXPECT_NE(slots[0]->state, int(CO_TEXTURE_FREE));
    EXPECT_NE(slots[1]->state, int(CO_TEXTURE_FREE));
    CoTextureTouchDefinition();
    EXPECT_EQ(CoTextureSlotCount(), 0);
}

TEST_F(TextureScreen, ATraversalThatHadToEvictSchedulesReloads) {
    Board(64, 64); // 4096 texel units
    char image[2];
    CoTextureStartTraversal();
    CoTextureSlot* a = CoTextureFindMatch(&image[0], 8, 4, 0, 64, 64, -1);
    a->pendingLoads = 0;
    CoTextureEndTraversal();
    EXPECT_EQ(a->pendingLoads, 0); // nothing evicted, the sizes as before
    CoTextureStartTraversal();
    CoTextureSlot* b = CoTextureFindMatch(&image[1], 8, 4, 0, 32, 32, -1); // a goes
    EXPECT_EQ(CoTextureSlotAt(0)->source, &image[1]);
    b->pendingLoads = 0;
    CoTextureEndTraversal();
    EXPECT_EQ(b->pendingLoads, 1); // two more, at most one per bank
}

// RGBA 8-bit image whose pixel (x, y) is (x, y, x + y, 255).
std::vector<uint8_t> Ramp(int w, int h) {
    std::vector<uint8_t> p(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(size_t(y) * size_t(w) + size_t(x)) * 4];
            q[0] = uint8_t(x), q[1] = uint8_t(y), q[2] = uint8_t(x + y), q[3] = 255;
        }
    return p;
}

std::vector<uint8_t> Texels(CoTextureSlot* s) {
    std::vector<uint8_t> out(size_t(s->textureWidth) * size_t(s->textureHeight) * 4);
    CoTextureGetMemory(s, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

TEST_F(TextureScreen, UnchangedLoadsUploadNothingAndForcedOnesReload) {
    CoTextureInitialize(720, 576, 0);
    std::vector<uint8_t> image = Ramp(64, 48);
    CoTextureSlot* s =
        CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 64, 48, 0, 10, 10, 40, 30, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x1, 8);
    EXPECT_EQ(s->y2, 32);
    EXPECT_EQ(s->columns, 35);
    EXPECT_EQ(s->textureWidth, 64);
    uint64_t before = CoTextureUploadedTexels;
    EXPECT_EQ(CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 64, 48, 0, 10, 10, 40, 30, 0), s);
    EXPECT_EQ(CoTextureUploadedTexels, before);
    CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 64, 48, 0, 10, 10, 40, 30, 1);
    EXPECT_EQ(CoTextureUploadedTexels, before + 35 * 25);
    // Texel (i, j) holds pixel (x1 + i, y1 + j); the coordinates map pixels to texel centres.
    std::vector<uint8_t> t = Texels(s);
    const uint8_t* texel = &t[(size_t(5) * 64 + 7) * 4];
    EXPECT_EQ(texel[0], 15);
    EXPECT_EQ(texel[1], 13);
    float s0, ds, t0, dt;
    CoTextureGetCoords(s, &s0, &ds, &t0, &dt);
    EXPECT_FLOAT_EQ(s0 + (15 + 0.5f) * ds, 7.5f / 64);
    EXPECT_EQ(s->textureHeight, 32);
    EXPECT_FLOAT_EQ(t0 + (13 + 0.5f) * dt, 5.5f / 32);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint rowLength = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TextureScreen, TilingZoomsToFillAndOtherwiseTheRestIsCleared) {
    CoTextureInitialize(720, 576, 0);
    std::vector<uint8_t> image = Ramp(100, 20);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = std::max<uint8_t>(image[i], 1);
    CoTextureSlot* s = CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 100, 20,
                                        CO_TEXTURE_REPEAT, -1, -1, -1, -1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->textureWidth, 128);
    EXPECT_EQ(s->zoom, 1);
    EXPECT_FLOAT_EQ(s->zoomX, 1.28f);
    std::vector<uint8_t> t = Texels(s);
    for (int x : {0, 100, 127})
        EXPECT_NE(t[size_t(x) * 4 + 3], 0) << x;
    // Without the flag (the texture redefined): the region unzoomed, zero beyond it.
    s = CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 100, 20, 0, -1, -1, -1, -1, 0);
    EXPECT_EQ(s->zoom, 0);
    EXPECT_FLOAT_EQ(s->sExtent, 100.0f / 128);
    t = Texels(s);
    for (int y = 0; y < s->textureHeight; ++y)
        for (int x = 0; x < s->textureWidth; ++x) {
            const uint8_t* p = &t[(size_t(y) * 128 + size_t(x)) * 4];
            if (x < 100 && y < 20) {
                ASSERT_EQ(p[0], image[(size_t(y) * 100 + size_t(x)) * 4]) << x << "," << y;
            } else {
                ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << x << "," << y;
            }
        }
    // A narrower region of the same image in the same texture clears what the wider one left.
    s = CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 100, 20, 0, 0, 0, 79, 19, 0);
    EXPECT_EQ(s->columns, 82);
    EXPECT_EQ(s->textureWidth, 128);
    t = Texels(s);
    EXPECT_NE(t[81 * 4 + 3], 0);
    EXPECT_EQ(t[82 * 4 + 3], 0);
    EXPECT_EQ(t[99 * 4 + 3], 0);
}

TEST_F(TextureScreen, FieldLoadsTakeEverySecondRow) {
    CoTextureInitialize(720, 576, 0);
    std::vector<uint8_t> image = Ramp(8, 12);
    CoTextureSlot* s =
        CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 8, 12, CO_TEXTURE_FIELD, 0, 1, 7, 11, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->y1, 1); // the border cannot go below row 0 without leaving the field
    EXPECT_EQ(s->field, 1);
    EXPECT_EQ(s->rows, 6);
    std::vector<uint8_t> t = Texels(s);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(t[size_t(r) * size_t(s->textureWidth) * 4 + 1], 1 + 2 * r) << r;
    CoTextureSlot* even =
        CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 8, 12, CO_TEXTURE_FIELD, 0, 0, 7, 10, 0);
    ASSERT_NE(even, nullptr);
    EXPECT_NE(even, s);
    EXPECT_EQ(even->field, 0);
    t = Texels(even);
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(t[size_t(r) * size_t(even->textureWidth) * 4 + 1], 2 * r) << r;
}

TEST_F(TextureScreen, MattesAndOneChannelImagesBecomeWhiteWithAlpha) {
    for (int depth : {8, 12}) {
        CoTextureUnInitialize();
        ClrSetDepth(depth, 0);
        CoTextureInitialize(720, 576, 0);
        const int w = 16, h = 4, sample = depth == 8 ? 1 : 2;
        std::vector<uint8_t> rgb(size_t(w) * h * 3 * size_t(sample));
        std::vector<uint8_t> mono(size_t(w) * h * size_t(sample));
        for (int i = 0; i < w * h; ++i) {
            const int v = (i * 16) & 0xff;
            if (depth == 8) {
                rgb[size_t(i) * 3 + 0] = 7, rgb[size_t(i) * 3 + 2] = uint8_t(v);
                mono[size_t(i)] = uint8_t(v);
            } else {
                auto* p = reinterpret_cast<uint16_t*>(rgb.data());
                p[i * 3 + 0] = 7 << 8, p[i * 3 + 2] = uint16_t(v << 8 | v);
                reinterpret_cast<uint16_t*>(mono.data())[i] = uint16_t(v << 8 | v);
            }
        }
        for (int invert : {0, 1}) {
            uint32_t flags = invert ? uint32_t(CO_TEXTURE_INVERT_MATTE) : 0u;
            CoTextureSlot* s =
                CoTextureLoadOne(rgb.data(), depth, CLR_FMT_RGB, 2, w, h, flags, -1, -1, -1, -1, 0);
            ASSERT_NE(s, nullptr);
            std::vector<uint8_t> t = Texels(s);
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &t[size_t(x) * 4];
                const int v = (x * 16) & 0xff;
                EXPECT_EQ(p[0], 255) << depth << " " << x; // luminance reads back as red
                EXPECT_NEAR(p[3], invert ? 255 - v : v, 1) << depth << " " << x;
            }
        }
        CoTextureSlot* s =
            CoTextureLoadOne(mono.data(), depth, CLR_FMT_MONO, 1, w, h, 0, -1, -1, -1, -1, 0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->components, 4);
        std::vector<uint8_t> t = Texels(s);
        EXPECT_EQ(t[5 * 4 + 1], 255);
        EXPECT_NEAR(t[5 * 4 + 3], 80, 1);
    }
    ClrSetDepth(8, 0);
}

TEST_F(TextureScreen, RegionsLargerThanTheirTextureAreZoomedIntoIt) {
    CoTextureBoard b;
    coTextureMeasure(&b);
    b.maxSize[0][3][0] = b.maxSize[0][3][1] = 64; // a bank of 4096 texels
    CoTextureInitializeBoard(&b, 720, 576, 0);
    std::vector<uint8_t> image = Ramp(200, 20);
    CoTextureSlot* s =
        CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 200, 20, 0, -1, -1, -1, -1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->textureWidth, 256);
    EXPECT_EQ(s->textureHeight, 16);
    EXPECT_EQ(s->zoom, 1);
    EXPECT_FLOAT_EQ(s->zoomY, 0.8f);
    EXPECT_FLOAT_EQ(s->tExtent, 1.0f);
    std::vector<uint8_t> t = Texels(s);
    // Point sampling: every texture row is an image row, in order, the last near the top.
    int previous = -1;
    for (int r = 0; r < 16; ++r) {
        int row = t[size_t(r) * 256 * 4 + 1];
        EXPECT_GT(row, previous);
        previous = row;
    }
    EXPECT_GE(previous, 17);
}

TEST_F(TextureScreen, LoadingThroughTheFrameBufferGivesTheDrawBufferBack) {
    CoTextureInitialize(720, 576, 1);
    glDrawBuffer(GL_FRONT);
    std::vector<uint8_t> image = Ramp(40, 30);
    CoTextureSlot* s =
        CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 40, 30, 0, -1, -1, -1, -1, 0);
    ASSERT_NE(s, nullptr);
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &draw);
    EXPECT_EQ(draw, GL_FRONT);
    glDrawBuffer(GL_BACK);
    std::vector<uint8_t> t = Texels(s);
    for (int y : {0, 17, 29})
        for (int x : {0, 21, 39}) {
            const uint8_t* p = &t[(size_t(y) * size_t(s->textureWidth) + size_t(x)) * 4];
            EXPECT_EQ(p[0], x) << x << "," << y;
            EXPECT_EQ(p[1], y) << x << "," << y;
        }
    // The last row and column repeated once beyond the image.
    EXPECT_EQ(t[(size_t(30) * size_t(s->textureWidth) + 5) * 4 + 1], 29);
    EXPECT_EQ(t[(size_t(3) * size_t(s->textureWidth) + 40) * 4 + 0], 39);
}

// A caller building a picture in the back buffer (blending on, as the paint page draws its
// pastes) asks for it back: the staged load leaves the picture, and the texels are the image's
// own, half-covered ones too (not blended with the staging's clear).
TEST_F(TextureScreen, AStagedLoadCanPutTheBackBufferBack) {
    CoTextureInitialize(720, 576, 1);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> image = Ramp(40, 30);
    for (size_t i = 3; i < image.size(); i += 4)
        image[i] = 128;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    CoTextureSlot* s = CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 40, 30,
                                        CO_TEXTURE_KEEP_BACK, -1, -1, -1, -1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    for (int at : {0, 20, 39}) {
        uint8_t px[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(at, at / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        EXPECT_NEAR(px[0], 64, 1) << at;
        EXPECT_NEAR(px[1], 128, 1) << at;
        EXPECT_NEAR(px[2], 191, 1) << at;
    }
    std::vector<uint8_t> t = Texels(s);
    const uint8_t* p = &t[(size_t(17) * size_t(s->textureWidth) + 21) * 4];
    EXPECT_EQ(p[0], 21);
    EXPECT_EQ(p[1], 17);
}

TEST_F(TextureScreen, WithoutFastDefinitionWholeRowsMakeATextureOfTheirOwnSize) {
    CoTextureNoFastDefine = 1;
    CoTextureInitialize(720, 576, 0);
    EXPECT_EQ(CoTextureFastDefine, 0);
    EXPECT_EQ(CoTextureCapabilities(1), 0);
    std::vector<uint8_t> image = Ramp(50, 30), scratch(50 * 30 * 4);
    CoTextureSetTmpBuffer(scratch.data());
    EXPECT_EQ(CoTextureCapabilities(3), 1);
    EXPECT_EQ(CoTextureCapabilities(4), 0);
    CoTextureSlot* s =
        CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 50, 30, 0, 10, 10, 20, 20, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x1, 0);
    EXPECT_EQ(s->x2, 49);
    EXPECT_EQ(s->textureWidth, 50);
    EXPECT_EQ(s->textureHeight, 15);
    std::vector<uint8_t> t = Texels(s);
    EXPECT_EQ(t[(size_t(2) * 50 + 33) * 4], 33);
    EXPECT_EQ(t[(size_t(2) * 50 + 33) * 4 + 1], 10);
    const uint64_t before = CoTextureUploadedTexels;
    CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 50, 30, 0, 10, 10, 20, 20, 0);
    EXPECT_EQ(CoTextureUploadedTexels, before);
    CoTextureSetTmpBuffer(nullptr);
    EXPECT_EQ(CoTextureCapabilities(1), 0);
}

TEST_F(TextureScreen, BadRegionsAndComponentCountsAreRefused) {
    CoTextureInitialize(720, 576, 0);
    std::vector<uint8_t> image = Ramp(32, 16);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CoTextureLoadOne(nullptr, 8, CLR_FMT_RGBA, 4, 32, 16, 0, 0, 0, 9, 9, 0), nullptr);
    for (int components : {0, 5})
        EXPECT_EQ(
            CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, components, 32, 16, 0, 0, 0, 9, 9, 0),
            nullptr);
    struct Region {
        int x1, y1, x2, y2;
    } refused[] = {{40, 0, 50, 9}, {0, 20, 9, 30}, {10, 5, 9, 9}, {-20, -20, -5, -5}};
    for (const Region& r : refused)
        EXPECT_EQ(CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 32, 16, 0, r.x1, r.y1, r.x2,
                                   r.y2, 0),
                  nullptr)
            << r.x1 << "," << r.y1;
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("CoTextureLoadOne: component = 5, not supported"), std::string::npos);
    EXPECT_NE(messages.find("CoTextureLoadOne: component = 0, not supported"), std::string::npos);
    // Partly outside: clamped to the image.
    CoTextureSlot* s =
        CoTextureLoadOne(image.data(), 8, CLR_FMT_RGBA, 4, 32, 16, 0, -10, 10, 40, 30, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x1, 0);
    EXPECT_EQ(s->x2, 31);
    EXPECT_EQ(s->y1, 8);
    EXPECT_EQ(s->y2, 15);
    // An RGB image of odd width: rows padded to four bytes are read as such.
    std::vector<uint8_t> rgb(size_t(4 * 3) * 3, 0); // 3 x 3 pixels, rows of 12 bytes
    rgb[12 + 3 + 0] = 200;                          // pixel (1, 1)
    s = CoTextureLoadOne(rgb.data(), 8, CLR_FMT_RGB, 3, 3, 3, 0, -1, -1, -1, -1, 0);
    ASSERT_NE(s, nullptr);
    std::vector<uint8_t> t = Texels(s);
    EXPECT_EQ(t[(size_t(s->textureWidth) + 1) * 4], 200);
}

} // namespace
