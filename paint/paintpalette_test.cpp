// Strokes straight on a screen area: solid without the M key whatever the medium, the clone
// medium copying the area's own pixels from the clone offset, and a colour amount of 0 leaving
// the area as it was.
#include "paint/paintgltest.h"

#include "base/error.h"
#include "base/message.h"
#include "base/testhome.h"
#include "display/pointer.h"
#include "menu/keyboard.h"
#include "paint/paintbrushtest.h"
#include "paint/paintflow.h"
#include "paint/paintgl.h"
#include "paint/paintpalette.h"
#include "paint/paintraster.h"

namespace {

using namespace painttest;

// Checks area strokes by filling a screen area with known noise, painting one horizontal line over
// it and comparing the pixels read back with the noise or the paint colour. Each test makes a
// canvas at the depth given by its parameter, calls Ready to set the brush and the noise, picks a
// medium and key state, and then calls Stroke. Ready must come first because it sets lim, which At
// uses to choose the sample size.
class RevealPalette : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ErrorInit();
        MessageInit();
    }
    // The stroke settings are globals, so a held M key or a clone offset left behind would change
    // the next test.
    void TearDown() override {
        KeyboardStatus = 0;
        PaintMedium = PAINT_MEDIUM_SOLID;
        BrushColorNumeric.value = 100;
        CloneX = CloneY = 0;
        PaintFreeBrushes();
    }
    // Leaves full colour amount, a fully opaque 8 by 8 brush and noise over the 160 by 60 area.
    // The channel limit is read here, once the canvas has set the depth.
    bool Ready(Canvas& canvas) {
        if (!canvas.ok) return false;
        PaintScreen(0, 0);
        MakeTableBrush(8, std::vector<int>(64, 255), FullMap());
        BrushSizeNumeric.value = 6;
        BrushRateNumeric.value = 1;
        BrushDirectionSource = PAINT_SOURCE_OFF;
        SetDrawBrushFunctions();
        PaintContAirbrush = 0;
        PaintMenu = PAINT_MENU_RASTER;
        lim = ClrGetLmt();
        PaintColor = {uint16_t(lim), 0, uint16_t(lim / 2), uint16_t(lim)};
        BrushColorNumeric.value = 100;
        noise = Canvas::Noise(area.x2 - area.x1 + 1, area.y2 - area.y1 + 1, 21);
        Canvas::Write(GL_FRONT, area, noise);
        return true;
    }
    // One horizontal stroke across the middle of the area.
    void Stroke() {
        PaintLineOnCanvas(int16_t(area.x1 + 10), int16_t(mid), int16_t(area.x2 - 10), int16_t(mid),
                          50);
        PaintAreaNow(int16_t(area.x1), int16_t(area.x2), int16_t(area.y1), int16_t(area.y2));
    }
    // Works on an image that starts at the area's lower left corner, four channels a pixel. For x
    // 100, y 50, channel 1 the index is (30 * 160 + 60) * 4 + 1 = 19441. Deeper samples sit in the
    // upper 12 bits of a word, hence the shift.
    int At(const std::vector<uint8_t>& img, int x, int y, int c) const {
        const int w = area.x2 - area.x1 + 1;
        const size_t i = (size_t(y - area.y1) * w + (x - area.x1)) * 4 + c;
        return lim == 255 ? img[i] : reinterpret_cast<const uint16_t*>(img.data())[i] >> 4;
    }
    Rect area = {40, 20, 199, 79};
    int mid = 50;
    int lim = 255;
    std::vector<uint8_t> noise;
    TestHome home;
};

// The clone medium is set on purpose: with M up, the context must ignore it and paint solid.
TEST_P(RevealPalette, WithoutMTheStrokeIsSolid) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    PaintMedium = PAINT_MEDIUM_CLONE;
    KeyboardStatus = 0;
    Stroke();
    const auto after = Canvas::Read(GL_FRONT, area);
    // Blending through a full alpha may lose a level at 16 bits.
    EXPECT_NEAR(At(after, 100, mid, 0), lim, 1);
    EXPECT_NEAR(At(after, 100, mid, 1), 0, 1);
    EXPECT_NEAR(At(after, 100, mid, 2), lim / 2, 1);
    EXPECT_EQ(At(after, 100, area.y1 + 2, 0), At(noise, 100, area.y1 + 2, 0)) << "off the stroke";
}

TEST_P(RevealPalette, CloneCopiesTheAreaFromTheOffsetAndAmountZeroChangesNothing) {
    Canvas canvas(GetParam());
    ASSERT_TRUE(Ready(canvas));
    KeyboardStatus = PAINT_KEY_M;
    PaintMedium = PAINT_MEDIUM_CLONE;
    CloneX = 7, CloneY = 3;
    Stroke();
    const auto after = Canvas::Read(GL_FRONT, area);
    for (int x : {80, 100, 120})
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(At(after, x, mid, c), At(noise, x + 7, mid + 3, c), 1) << x << " " << c;

    // The noise is written again because the clone stroke changed it. M is still held, so restore
    // really applies: its reveal starts as plain paint colour, and amount 0 must bring the
    // original back completely.
    Canvas::Write(GL_FRONT, area, noise);
    PaintMedium = PAINT_MEDIUM_RESTORE;
    BrushColorNumeric.value = 0;
    Stroke();
    const auto same = Canvas::Read(GL_FRONT, area);
    int differ = 0;
    for (int y = area.y1; y <= area.y2; y++)
        for (int x = area.x1; x <= area.x2; x++)
            for (int c = 0; c < 3; c++)
                differ += std::abs(At(same, x, y, c) - At(noise, x, y, c)) > 1;
    EXPECT_EQ(differ, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, RevealPalette, ::testing::Values(8, 16));

} // namespace
