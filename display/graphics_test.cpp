// Graphics start-up without a display: board detection, the background grey, the "Lut" keyword
// and the editing of GLX attribute requests.
#include <gtest/gtest.h>

#include "display/gammaramps.h"
#include "display/graphics.h"
#include "display/xgraphics.h"

#include <GL/glx.h>

#include <string>

namespace {

// Calls the start-up helpers with fixed inputs and compares the results, so each case can be read
// as a small specification of one helper. Two cases touch shared state: the keyword case
// overwrites the global LutDirectory and LutExtension, and the gamma case reads the global ramps,
// which must still hold their initial identity when it runs.
TEST(XGraphics, AttributeEditingSkipsStandAloneCodesAndNeverAdds) {
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 5, GLX_DEPTH_SIZE, 15, None};
    XGraphicsSetAttribute(attrs, GLX_DEPTH_SIZE, 24);
    // The list has no alpha entry, so this request must change nothing; the None still found at
    // index 6 shows that the array was not extended.
    XGraphicsSetAttribute(attrs, GLX_ALPHA_SIZE, 8);
    // GLX_RGBA stands alone with no value after it. Treating it as a pair would write 7 over
    // GLX_DOUBLEBUFFER at index 1.
    XGraphicsSetAttribute(attrs, GLX_RGBA, 7);
    EXPECT_EQ(attrs[0], GLX_RGBA);
    EXPECT_EQ(attrs[1], GLX_DOUBLEBUFFER);
    EXPECT_EQ(attrs[3], 5);
    EXPECT_EQ(attrs[5], 24);
    EXPECT_EQ(attrs[6], None);
}

TEST(Graphics, BoardTable) {
    struct Case {
        const char* renderer;
        int board;
    } cases[] = {
        {"IMPACT/2/1/4", GRAPHICS_IMPACT},
        {"impact/2/1/4", GRAPHICS_IMPACT},
        {"GR2", GRAPHICS_GR},
        {"GU1-Extreme", GRAPHICS_GU},
        {"IR/4/2", GRAPHICS_IR},
        {"REV", GRAPHICS_REV},
        {"NEWPORT", GRAPHICS_NEWPORT},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", GRAPHICS_LLVMPIPE},
        {"softpipe", GRAPHICS_SOFTPIPE},
        {"llvmpipeX", GRAPHICS_BOARDS}, // the family name, not a loose prefix
        {"Mesa llvmpipe", GRAPHICS_BOARDS},
        {"AMD Radeon", GRAPHICS_BOARDS},
        {"", GRAPHICS_BOARDS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GraphicsBoardOf(c.renderer), c.board) << c.renderer;
}

TEST(Graphics, BackgroundGrey) {
    EXPECT_EQ(GraphicsBackgroundLevel(58.82353f, 0), 149);
    EXPECT_EQ(GraphicsBackgroundLevel(58.82353f, 1), 148);
    EXPECT_EQ(GraphicsBackgroundLevel(100, 0), 255);
    // Full intensity stays at 255 with the reduced flag set, although the flag lowers the middle
    // grey above from 149 to 148.
    EXPECT_EQ(GraphicsBackgroundLevel(100, 1), 255);
    EXPECT_EQ(GraphicsBackgroundLevel(0, 0), 0);
}

TEST(Graphics, GammaRampInverseTakesTheClosestLowestInput) {
    uint16_t identity[256], flat[256], step[256], inverse[256];
    for (int i = 0; i < 256; i++) {
        identity[i] = static_cast<uint16_t>(i);
        flat[i] = 128;
        step[i] = i < 128 ? 0 : 255;
    }
    GraphicsGammaRampInvert(identity, inverse);
    for (int v = 0; v < 256; v++)
        ASSERT_EQ(inverse[v], v);
    // With a constant ramp every input is equally close to any wanted output, so the tie goes to
    // input 0.
    GraphicsGammaRampInvert(flat, inverse);
    EXPECT_EQ(inverse[0], 0);
    EXPECT_EQ(inverse[255], 0);
    GraphicsGammaRampInvert(step, inverse);
    EXPECT_EQ(inverse[127], 0);   // 127 from 0, 128 from 255
    EXPECT_EQ(inverse[128], 128); // the first input showing 255
    EXPECT_EQ(inverse[255], 128);
    // Until something fills them the ramps are the identity; without a display nothing is read.
    EXPECT_EQ(GraphicsGammaRampInverseG[77], 77);
    EXPECT_EQ(GraphicsGammaRampB[200], 200);
    EXPECT_EQ(GraphicsGammaRampsFromDisplay(), 0);
}

TEST(Graphics, LutKeyword) {
    EXPECT_EQ(GraphicsConfig("Lut /data/luts, cube"), 1);
    EXPECT_STREQ(LutDirectory, "/data/luts");
    EXPECT_STREQ(LutExtension, "cube");
    // LutExtension holds 20 bytes, so a 50-letter extension is cut to 19 letters and the
    // terminator.
    std::string longExt(50, 'e');
    EXPECT_EQ(GraphicsConfig(("Lut d, " + longExt).c_str()), 1);
    EXPECT_EQ(std::string(LutExtension), longExt.substr(0, 19));
    // The keyword must match as a whole word: "Lutx" is refused with 0.
    EXPECT_EQ(GraphicsConfig("Lutx a, b"), 0);
}

} // namespace
