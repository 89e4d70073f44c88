// Scroll strips: offsets kept within the tiles, taps against drags (the 11-pixel threshold), a
// tap past the last tile, the arrow's direction.
#include "menu/menuscroll.h"

#include "display/pointer.h"
#include "menu/menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Runs the strip functions without a screen by replacing the pen reader with one that plays back a
// list of samples. Each test lays out a canvas, which displays the strip and so sets its geometry,
// then loads samples and calls a pick or scroll function, which reads until the list is used up.
// The playback list and the callback counter are globals because the functions that use them are
// plain function pointers and cannot capture the fixture.
struct Sample {
    short x, y;
    int pressure;
};
std::vector<Sample> Pen;
size_t PenAt = 0;

// Moves the pointer globals along with the pressure, since the pick loop takes positions from
// those. The 0 at the end of the list acts as the pen lift and ends the loop.
int FakePen() {
    if (PenAt >= Pen.size()) return 0;
    const Sample& s = Pen[PenAt++];
    PointerX = s.x;
    PointerY = s.y;
    PointerPressure = short(s.pressure);
    return s.pressure;
}

int Chosen = 0;

class Strip : public testing::Test {
protected:
    void SetUp() override {
        // The device table is shared by the whole program, so it is saved here and put back in
        // TearDown.
        saved = MenuDevice;
        MenuDevice.penRead = FakePen;
        Chosen = 0;
        // No entry has the number -1, so a choice of entry 0 can be told from no choice.
        selection = -1;
        entries.assign(20, ScrollButtonEntry{});
        strip = ScrollButtonRecord{&selection, [] { ++Chosen; }, 20, 0, 0, 0, 0, 0, 0, 0,
                                   0,          entries.data()};
    }
    void TearDown() override {
        MenuDevice = saved;
        // PickItem may point at an item local to the test body, which is gone by now.
        PickItem = nullptr;
    }
    // A canvas at (100, 50), w by h, displayed once (which clamps the offset).
    void Canvas(int w, int h, int count) {
        strip.count = int16_t(count);
        ButtonCanvasLeft = 100;
        ButtonCanvasBottom = 50;
        // Right and top are inclusive: a width of 300 from 100 ends at 399.
        ButtonCanvasRight = int16_t(100 + w - 1);
        ButtonCanvasTop = int16_t(50 + h - 1);
        MenuDisplayScrollButton(&strip);
    }
    void Drive(std::vector<Sample> samples) {
        Pen = std::move(samples);
        PenAt = 0;
        // The pick function notes its starting point before its first read, so the pointer must
        // already be at the first sample. The list must not be empty.
        PointerX = Pen.front().x;
        PointerY = Pen.front().y;
    }
    MenuDeviceTable saved;
    int16_t selection;
    std::vector<ScrollButtonEntry> entries;
    ScrollButtonRecord strip;
};

TEST_F(Strip, OffsetsStayWithinTheTiles) {
    struct {
        int w, h, count, offset, shown;
    } cases[] = {
        {300, 40, 5, -30, 0},                                 // all fit: always 0
        {300, 40, 20, -1000, -500},                           // 800 wide in 300: at most 500 back
        {300, 40, 20, 25, 0},       {40, 300, 20, 1000, 500}, // vertical: 0 .. 500
        {40, 300, 20, -5, 0},
    };
    for (const auto& c : cases) {
        strip.offset = c.offset;
        Canvas(c.w, c.h, c.count);
        EXPECT_EQ(strip.offset, c.shown) << c.w << "x" << c.h << " " << c.offset;
        EXPECT_EQ(strip.horizontal, c.w > c.h ? 1 : 0);
    }
}

TEST_F(Strip, TenPixelsIsATapElevenADrag) {
    Canvas(300, 40, 20);
    Drive({{130, 60, 10}, {140, 60, 10}, {140, 60, 10}});
    EXPECT_EQ(MenuPickScrollButton(&strip), 1);
    EXPECT_EQ(selection, 1); // (140 - 0 - 100) / 40
    EXPECT_EQ(Chosen, 1);

    // 130 to 119 is exactly 11, so that step already scrolls: -11, then -19 more.
    Drive({{130, 60, 10}, {119, 60, 10}, {100, 60, 10}});
    EXPECT_EQ(MenuPickScrollButton(&strip), 0);
    EXPECT_EQ(strip.offset, -30); // the movement once the drag began
    EXPECT_EQ(Chosen, 1);
    EXPECT_EQ(selection, 1);
}

TEST_F(Strip, ATapPastTheLastTileChoosesTheLast) {
    Canvas(300, 40, 3);
    // Three tiles of 40 end at 219. The tap gives 290 / 40 = 7, which is brought down to 2.
    Drive({{390, 60, 10}});
    EXPECT_EQ(MenuPickScrollButton(&strip), 1);
    EXPECT_EQ(selection, 2);
    Canvas(40, 300, 20); // vertical: entry 0 at the top
    // 349 is the canvas's top row, so the distance from the top is 0.
    Drive({{110, 349, 10}});
    MenuPickScrollButton(&strip);
    EXPECT_EQ(selection, 0);
}

TEST_F(Strip, TheArrowScrollsByPressure) {
    Canvas(300, 40, 20);
    MenuItemRecord arrow{};
    PickItem = &arrow;
    // 40 / 4 and 20 / 4 add up to 15 pixels.
    Drive({{0, 0, 40}, {0, 0, 20}});
    MenuScrollScrollButton(&strip);
    EXPECT_EQ(strip.offset, -15); // own value 0: towards negative offsets
    arrow.ownValue = 1;
    // 8 / 4 moves 2 pixels back from -15, which shows that the offset carries over between
    // presses.
    Drive({{0, 0, 8}});
    MenuScrollScrollButton(&strip);
    EXPECT_EQ(strip.offset, -13);
}

} // namespace
