// Geometry brush slots, the stroke strategy, the counts without and with strokes, the stroke
// in tile test, and the geometry icons with their refusals.
#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "paint/paintstrategy.h"
#include "paint/paintstroketest.h"

#include "base/error.h"
#include "base/testhome.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "display/xgraphics.h"
#include "paint/paintgl.h"
#include "paint/paintstate.h"
#include "testsupport/testsupport.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Drives the paint engine through its global settings and hook tables, then checks the values it
// leaves there. The tests set the globals they rely on before the call under test, since these
// outlive a single test. Captureless lambdas stand in for the hooks and return fixed numbers, so
// an expected value shows which call produced it. The icon test writes real files and uses
// RaisedFrom to turn an error jump into a number, with -1 for no error.
TEST(PaintStrategy, SlotsStartAtTheDefaultsAndKeepEachTypesBrush) {
    PaintSetDefaultSettings();
    // These three values differ from the defaults expected below, so the load has to overwrite
    // them.
    BrushSizeNumeric.value = 77;
    BrushRateSource = 4;
    PaintBrush = 5;
    // A slot never saved gives the defaults.
    ASSERT_EQ(PaintLoadGeometryBrushArg(3), 1);
    EXPECT_EQ(PaintBrush, 0);
    EXPECT_EQ(BrushSizeNumeric.value, 100);
    EXPECT_EQ(BrushRateNumeric.value, 90);
    EXPECT_EQ(BrushRateSource, 1);
    EXPECT_EQ(BrushPressureSource, 2);
    EXPECT_EQ(BrushDirectionSource, 3);
    EXPECT_EQ(BrushColorSource, 7);
    // Saved and loaded back after other settings came in between.
    BrushSizeNumeric.value = 12;
    BrushColorNumeric.value = 40;
    BrushJitterSource = 5;
    PaintBrush = 2;
    // The type and size of a slot come from this hook at save time. It is cleared before the slot
    // is read, so 4 and 64 can only come from the slot.
    PaintCurrentBrushTypeSize = [](int* type, int* size) { *type = 4, *size = 64; };
    ASSERT_EQ(PaintSaveGeometryBrushArg(7), 1);
    PaintCurrentBrushTypeSize = nullptr;
    // The defaults wipe out the live values, so 12, 40 and 5 must come back from slot 7.
    PaintSetDefaultSettings();
    PaintBrush = 0;
    ASSERT_EQ(PaintLoadGeometryBrushArg(7), 1);
    EXPECT_EQ(BrushSizeNumeric.value, 12);
    EXPECT_EQ(BrushColorNumeric.value, 40);
    EXPECT_EQ(BrushJitterSource, 5);
    EXPECT_EQ(PaintBrush, 2);
    PaintBrushArgs a;
    ASSERT_EQ(PaintGetGeometryBrushArg(7, &a), 1);
    EXPECT_EQ(a.type, 4);
    EXPECT_EQ(a.size, 64);
    // Slots outside 0..10 are named and change nothing.
    testing::internal::CaptureStdout();
    EXPECT_EQ(PaintSaveGeometryBrushArg(11), 0);
    EXPECT_EQ(PaintLoadGeometryBrushArg(-1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "saveGeometryBrushArg index not valid 11\nloadGeometryBrushArg index not valid -1\n");
    // Still the 12 loaded from slot 7: a refused load leaves the settings alone.
    EXPECT_EQ(BrushSizeNumeric.value, 12);
    EXPECT_EQ(PaintGetGeometryBrushArg(11, &a), 0);
    PaintSetDefaultSettings();
}

TEST(PaintStrategy, SwitchingTypeSavesTheLastAndLoadsTheNew) {
    PaintSetDefaultSettings();
    // The last type 8 differs from the new type 2, so the call stores the live settings in slot 8
    // and loads slot 2.
    paintGeometryLastType = 8, paintGeometryType = 2;
    // Both start nonzero so that the reset to 0 can be seen.
    paintGeometryEditType = 2, paintSubMenu = 1;
    BrushSizeNumeric.value = 33;
    p_initGeometryType();
    EXPECT_EQ(paintGeometryLastType, 2);
    EXPECT_EQ(paintGeometryEditType, 0);
    EXPECT_EQ(paintSubMenu, 0);
    PaintBrushArgs a;
    PaintGetGeometryBrushArg(8, &a);
    EXPECT_EQ(a.value[PAINT_ARG_SIZE], 33);
    // The tests above never save slot 2, so the first switch left the default size 100. Switching
    // back must therefore fetch 33 from slot 8.
    paintGeometryType = 8;
    p_initGeometryType();
    EXPECT_EQ(BrushSizeNumeric.value, 33);
    paintGeometryType = paintGeometryLastType = 8;
    PaintSetDefaultSettings();
}

TEST(PaintStrategy, StrategyByDisplayType) {
    const int saved = GraphicsAcbuf, savedAux = Graphics3Buffers;
    // With this value, types 2 and 3 expect 4 samples when GraphicsAcbuf is set, and type 2
    // expects 1 without it. Types 0 and 1 stay at 1 even with it set.
    paintGeometryAntialiasNumeric.value = 2;
    struct Case {
        int type, acbuf, aux;
        // An onScreen of -1 means neither a reveal target nor a coverage buffer, 0 a target in
        // PaintRevealPBuf, and 1 a target on GL_AUX0.
        int usesReveal, samples0, onScreen;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 1, -1}, {1, 1, 1, 0, 1, -1}, {2, 0, 0, 1, 1, 0},
        {2, 1, 0, 1, 4, 0},  {3, 0, 1, 1, 4, 1},
    };
    for (const Case& k : cases) {
        GraphicsAcbuf = k.acbuf;
        Graphics3Buffers = k.aux;
        PaintStrokeStrategy s;
        // The filler pattern makes a field that was left unset fail its check instead of passing
        // as a chance 0.
        memset(&s, 0x55, sizeof s);
        PaintDefineStrokeStrategy(k.type, &s);
        EXPECT_EQ(s.displayType, k.type);
        EXPECT_EQ(s.usesReveal, k.usesReveal) << k.type;
        EXPECT_EQ(s.drawBuffer, GLenum(GL_BACK));
        EXPECT_EQ(s.samples[0], k.samples0) << k.type << " acbuf " << k.acbuf;
        EXPECT_EQ(s.samples[1], k.samples0);
        EXPECT_EQ(s.samples[2], 1);
        EXPECT_EQ(s.samples[3], 1);
        if (k.onScreen < 0) {
            EXPECT_EQ(s.revealTarget, nullptr);
            EXPECT_EQ(s.coverageBuffer, nullptr);
            // Both pointers are null for these types, so the checks below must not follow them.
            continue;
        }
        ASSERT_NE(s.coverageBuffer, nullptr);
        EXPECT_EQ(s.coverageBuffer->buffer, GLenum(GL_BACK));
        EXPECT_EQ(s.coverageBuffer->alpha, 1);
        EXPECT_EQ(s.coverageBuffer->red, 0);
        EXPECT_EQ(s.revealTarget->onScreen, k.onScreen);
        if (k.onScreen) EXPECT_EQ(s.revealTarget->target->buffer, GLenum(GL_AUX0));
        else EXPECT_EQ(s.revealTarget->buffer, &PaintRevealPBuf);
    }
    PaintStrokeStrategy s;
    // Type 7 has no strategy: only displayType is written, and the marker 42 must survive. The
    // other fields are uninitialised here and are not read.
    s.usesReveal = 42;
    PaintDefineStrokeStrategy(7, &s);
    EXPECT_EQ(s.displayType, 7);
    EXPECT_EQ(s.usesReveal, 42); // untouched
    GraphicsAcbuf = saved, Graphics3Buffers = savedAux;
}

TEST(PaintStrategy, CountsAndTileTestWithoutAndWithStrokes) {
    PaintStrokeHooks saved = PaintStrokeHook;
    PaintStrokeHook = {};
    paintGeometrySelectionNumeric = {1, 1, 10000, 1};
    p_setStrokeCount();
    EXPECT_EQ(paintGeometryCountNumeric.value, 0);
    EXPECT_EQ(paintGeometryCountNumeric.minimum, 0);
    // With no strokes the count drops to 0, but the selection keeps 1 as its maximum and its
    // value.
    EXPECT_EQ(paintGeometrySelectionNumeric.maximum, 1);
    EXPECT_EQ(paintGeometrySelectionNumeric.value, 1);
    EXPECT_EQ(PaintStrokesAvailable(), 0);
    EXPECT_EQ(PaintIsStrokeInTile(nullptr, 0, 0), 0);

    // The two answers differ to show which call feeds which numeric: 3 goes to the count, 5 to the
    // selection's maximum.
    PaintStrokeHook.countStrokes = [](PaintStroke*, int all) { return all ? 3 : 5; };
    // A hit depends only on the left edge of the box, so the result reveals where the tile's image
    // starts.
    PaintStrokeHook.strokeInBox = [](PaintStroke*, float x1, float, float, float, int) {
        return x1 > 0 ? 1 : 0;
    };
    // 9 lies above the new maximum 5, so it must be pulled down to 5.
    paintGeometrySelectionNumeric.value = 9;
    p_setStrokeCount();
    EXPECT_EQ(paintGeometryCountNumeric.value, 3);
    EXPECT_EQ(paintGeometryCountNumeric.minimum, 1);
    EXPECT_EQ(paintGeometryCountNumeric.maximum, 3);
    EXPECT_EQ(paintGeometrySelectionNumeric.maximum, 5);
    EXPECT_EQ(paintGeometrySelectionNumeric.value, 5);
    GraphicsMaxX = 1279, GraphicsMaxY = 1022;
    Rect screen = {0, 78, 1279, 1022};
    ASSERT_EQ(TileInitScreen(&screen, 2048, 1556, 1), 1);
    EXPECT_EQ(PaintIsStrokeInTile(nullptr, TileFirst(), 0), 0); // its image starts at x 0
    EXPECT_EQ(PaintIsStrokeInTile(nullptr, TileFirst() + 1, 0), 1);
    EXPECT_EQ(PaintIsStrokeInTile(nullptr, TileLast() + 1, 0), 0);
    PaintStrokeHook = saved;
    int hard, soft;
    PaintFillRanges(50, 100, &hard, &soft);
    // Packs both results into one number: 50 means hard 0 and soft 50, while 5000 below means hard
    // 50 and soft 0.
    EXPECT_EQ(hard * 100 + soft, 50);
    PaintFillRanges(50, 0, &hard, &soft);
    EXPECT_EQ(hard * 100 + soft, 5000);
    PaintFillRanges(-5, 30, &hard, &soft);
    EXPECT_EQ(hard + soft, 0);
}

// An icon file: the 76-byte header with the size (big-endian) at offset 10, then pixels of
// three bytes whose first is (x + y) & 255.
void WriteIcon(const std::filesystem::path& p, int size, long pixelBytes = -1) {
    std::vector<unsigned char> b(76, 0);
    // High byte first: 40000 is stored as 156, 64.
    b[10] = (unsigned char)(size >> 8);
    b[11] = (unsigned char)size;
    // A pixelBytes of 0 or more overrides the full length, so the header can promise more data
    // than the file holds.
    long n = pixelBytes >= 0 ? pixelBytes : long(size) * size * 3;
    // For size 4, byte 15 starts pixel 5, at x 1 and y 1, and gets 2. The other two bytes of a
    // pixel are 7.
    for (long i = 0; i < n; i++)
        b.push_back(i % 3 == 0 ? (unsigned char)((i / 3) % size + (i / 3) / size) : 7);
    std::ofstream(p, std::ios::binary).write((const char*)b.data(), long(b.size()));
}

int RaisedFrom(void (*f)()) {
    try {
        f();
    } catch (const ErrorJump& j) {
        return j.number;
    }
    return -1;
}

TEST(PaintStrategy, GeometryIconsLoadAndBadFilesAreNamedNotReadPast) {
    TestHome home;
    ErrorInit();
    testsupport::TempDir dir;
    snprintf(PaintGeometryDirectory, sizeof PaintGeometryDirectory, "%s", dir.path().c_str());
    // The directory exists but holds no icon yet, which is an error that names the directory.
    EXPECT_EQ(RaisedFrom(p_loadGeometryIcons), 380);
    EXPECT_NE(std::string(ErrorLastText()).find(dir.path().string()), std::string::npos);

    // Written out of alphabetical order to show that the loader sorts by name. The .txt file must
    // not be counted.
    WriteIcon(dir / "b_circle.geomicon", 4);
    WriteIcon(dir / "a_line.geomicon", 2);
    WriteIcon(dir / "notes.txt", 2);
    ASSERT_EQ(RaisedFrom(p_loadGeometryIcons), -1);
    ASSERT_EQ(PaintGeometryIconCount, 2);
    EXPECT_STREQ(PaintGeometryIcons[0].label, "a_line.geomicon");
    EXPECT_EQ(PaintGeometryIcons[1].size, 4);
    // One byte is kept per pixel, the first of its three, so none of the filler 7s appear.
    const unsigned char want[16] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6};
    EXPECT_EQ(memcmp(PaintGeometryIcons[1].pixels, want, 16), 0);

    struct Case {
        const char* what;
        int size;
        long pixelBytes;
        int error;
    };
    // Too little data gives 387 and a size out of range 388. The 40000 row also lacks pixels yet
    // expects 388, so the size is judged first.
    const Case cases[] = {
        {"short pixels", 8, 8 * 8 * 3 - 1, 387},
        {"header only", 8, 0, 387},
        {"size 0", 0, 0, 388},
        {"oversized", 40000, 12, 388},
    };
    for (const Case& k : cases) {
        WriteIcon(dir / "z_bad.geomicon", k.size, k.pixelBytes);
        EXPECT_EQ(RaisedFrom(p_loadGeometryIcons), k.error) << k.what;
        EXPECT_NE(std::string(ErrorLastText()).find("z_bad.geomicon"), std::string::npos)
            << k.what << ": " << ErrorLastText();
    }
    std::ofstream(dir / "z_bad.geomicon", std::ios::binary).write("abc", 3); // shorter than a header
    EXPECT_EQ(RaisedFrom(p_loadGeometryIcons), 387);
    std::filesystem::remove(dir / "z_bad.geomicon");
    // A failed load does not block the next one, and the count is 2 again, not added to the
    // earlier icons.
    ASSERT_EQ(RaisedFrom(p_loadGeometryIcons), -1);
    EXPECT_EQ(PaintGeometryIconCount, 2);
    PaintFreeGeometryIcons();
    EXPECT_EQ(PaintGeometryIcons, nullptr);
    PaintGeometryDirectory[0] = 0;
}

} // namespace
