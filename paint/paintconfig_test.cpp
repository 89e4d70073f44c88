// The paint page's configuration lines: every keyword sets its pair, over-long values are
// refused whole.
#include "paint/paintconfig.h"

#include "base/message.h"

#include <gtest/gtest.h>

#include <string>

// Feeds literal configuration lines to PaintConfig and reads the global arrays back. The rows hold
// pointers to those arrays, so each comparison sees what the call just before it stored. Nothing
// resets the arrays between tests.
TEST(PaintConfig, KeywordsSetTheirDirectoryAndExtension) {
    struct {
        const char* line;
        const char* directory;
        const char* extension;
    } rows[] = {
        {R"(Brush "~/paint/brush", "brush")", BrushDirectory, BrushExtension},
        {R"(AutoPaint "/tmp/auto", "au")", AutoPaintDirectory, AutoPaintExtension},
        {R"(Sequence "/s", "sq")", SequenceDirectory, SequenceExtension},
        {R"(geometry "/g", "gm")", GeometryDirectory, GeometryExtension},
    };
    const char* want[][2] = {
        {"~/paint/brush", "brush"}, {"/tmp/auto", "au"}, {"/s", "sq"}, {"/g", "gm"}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(PaintConfig(rows[i].line), 1) << rows[i].line;
        EXPECT_STREQ(rows[i].directory, want[i][0]);
        EXPECT_STREQ(rows[i].extension, want[i][1]);
    }
    EXPECT_EQ(PaintConfig("Paint 1"), 1);
    // A longer word that merely begins with a keyword must not match.
    EXPECT_EQ(PaintConfig("Painter 1"), 0);
}

TEST(PaintConfig, OverLongValuesAreRefusedWhole) {
    ASSERT_EQ(PaintConfig(R"(Palette "/pal", "pal")"), 1);
    // Twenty characters are one over the 19 that fit. The directory alone would fit, so its
    // staying "/pal" shows that neither half is stored, though the line still counts as matched.
    const std::string longExt = "Palette \"/other\", \"" + std::string(20, 'x') + "\"";
    EXPECT_EQ(PaintConfig(longExt.c_str()), 1);
    EXPECT_STREQ(PaletteDirectory, "/pal");
    EXPECT_STREQ(PaletteExtension, "pal");
    // The longest values a line can carry fit.
    const std::string fits =
        "Palette \"/" + std::string(900, 'd') + "\", \"" + std::string(19, 'e') + "\"";
    PaintConfig(fits.c_str());
    EXPECT_EQ(std::string(PaletteDirectory).size(), 901u);
    EXPECT_EQ(std::string(PaletteExtension).size(), 19u);
}
