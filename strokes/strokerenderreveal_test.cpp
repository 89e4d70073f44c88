// A stroke drawn through the reveal shows the reveal's own pixels where it covers the frame, at
// their place in the frame, and nothing of it elsewhere: with one pass and with summed jittered
// passes, for a stroke inside the frame and for one that runs off its corner.
#include "strokes/strokedrawtest.h"

#include <cmath>

namespace {

class RevealPlaceTest : public StrokeDrawTest {
protected:
    // Green counts x and red twice y across the frame: a pixel shown from the wrong place in the
    // reveal has the wrong colour.
    void PatternReveal() {
        auto* base = static_cast<uint8_t*>(reveal->Fh.buffer);
        for (int y = 0; y < painttest::FH; y++)
            for (int x = 0; x < painttest::FW; x++) {
                uint8_t* p = base + size_t(y) * reveal->Fh.rowInc + size_t(x) * 4;
                p[0] = uint8_t(2 * y), p[1] = uint8_t(x), p[2] = 0, p[3] = 255;
            }
    }
};

TEST_P(RevealPlaceTest, CoveredPixelsShowTheRevealFromTheirOwnPlace) {
    PatternReveal();
    struct Case {
        int passes;
        std::vector<float> xy;
    } cases[] = {
        {1, {30, 20, 110, 30, 90, 90, 40, 70}},
        {2, {30, 20, 110, 30, 90, 90, 40, 70}},
        {1, {120, 80, 200, 90, 190, 160, 130, 150}}, // past the top right corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        ClearBack();
        Strategy(c.passes);
        PaintStroke* s = Make(STROKE_POLYGON, c.xy);
        Draw(s);
        const std::vector<float> red = Channel(0), green = Channel(1);
        int covered = 0;
        for (int y = 0; y < painttest::FH; y++)
            for (int x = 0; x < painttest::FW; x++) {
                const float g = At(green, x, y), r = At(red, x, y);
                if (g == 0 && r == 0) continue;
                // Inside, the reveal's pixel of the same place (edge pixels are partly covered:
                // never brighter than it).
                ASSERT_LE(g, x / 255.0f + Level()) << x << "," << y;
                ASSERT_LE(r, 2 * y / 255.0f + Level()) << x << "," << y;
                if (std::fabs(g - x / 255.0f) <= Level() &&
                    std::fabs(r - 2 * y / 255.0f) <= Level())
                    covered++;
            }
        // The polygon's inside is shown whole (its area less its edges).
        EXPECT_GT(covered, c.xy[0] < 100 ? 3000 : 900);
        p_disposeAllStrokes(&list, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bits8, RevealPlaceTest, ::testing::Values(8));

} // namespace
