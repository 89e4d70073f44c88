// Chroma and luma replacement on a real GL screen (private Xvfb) agree with the buffer forms
// within a few levels (the screen's clear and pixel-transfer scale round differently), and
// leave the screen outside the rectangle alone.
#include "ipscreen/ipwatermelon.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/displaytest.h"
#include "display/kqgl.h"
#include "frame/framehead.h"
#include "ip/ipchroma.h"

namespace {

// Draws a small random picture into the back buffer, replaces its chroma or luminance there, and
// applies the matching buffer function to the same bytes in memory. Compare takes the two forms as
// function pointers, so one body serves both replacements in both modes, and it holds the largest
// difference of a sample against a tolerance. A strip left of the rectangle is read before and
// after to show that it stays as it was.
const int MelonX = 200, MelonY = 120, MelonW = 24, MelonH = 8;

std::vector<uint8_t> ReadRgb(int x, int y, int w, int h) {
    std::vector<uint8_t> px((size_t)w * h * 3);
    // Alignment 1 makes GL pack the rows without padding, as the w * h * 3 vector expects for
    // every width; GL's default of 4 is put back after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return px;
}

using ScreenFn = void (*)(GLenum, const Rect*, IpColour16, int, void*);
using BufferFn = void (*)(const FrameHeader*, IpColour16, int);

void Compare(ScreenFn screen, BufferFn buffer, IpColour16 colour, int mode, int tolerance) {
    displaytest::StartGraphics();
    ClrSetDepth(8, 0);
    // glClear obeys the scissor test, so a scissor left on would keep the background colour out of
    // part of the buffer.
    glDisable(GL_SCISSOR_TEST);
    glDrawBuffer(GL_BACK);
    glClearColor(0.5f, 0.25f, 0.75f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    std::vector<uint8_t> px((size_t)MelonW * MelonH * 3);
    // The fixed seed gives every call the same picture, so a failure can be repeated.
    std::mt19937 rng(5);
    for (auto& b : px)
        b = (uint8_t)rng();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    kqDrawPixels(MelonX, MelonY, MelonX + MelonW - 1, MelonY + MelonH - 1, GL_RGB, GL_UNSIGNED_BYTE,
                 px.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const std::vector<uint8_t> before = ReadRgb(MelonX - 4, MelonY, 4, MelonH);
    Rect rect{MelonX, MelonY, MelonX + MelonW - 1, MelonY + MelonH - 1};
    std::vector<uint8_t> scratch((size_t)MelonW * MelonH * 3 + 64);
    screen(GL_BACK, &rect, colour, mode, scratch.data());
    // The replacement turns the scissor test on and does not turn it off.
    glDisable(GL_SCISSOR_TEST);
    const std::vector<uint8_t> got = ReadRgb(MelonX, MelonY, MelonW, MelonH);
    EXPECT_EQ(ReadRgb(MelonX - 4, MelonY, 4, MelonH), before); // left of the rectangle: untouched
    FrameHeader fh;
    FrameHeaderInit(&fh, px.data(), CLR_FMT_RGB, 8, MelonW, MelonH);
    fh.rowInc = MelonW * 3; // rows as read back, unpadded
    // Rewrites px in place: px had to be drawn on the screen before this, and from here on it
    // holds the expected picture.
    buffer(&fh, colour, mode);
    int worst = 0;
    for (size_t i = 0; i < px.size(); i++)
        worst = std::max(worst, std::abs(got[i] - px[i]));
    EXPECT_LE(worst, tolerance) << "mode " << mode;
}

TEST(Watermelon, ChromaAgreesWithTheBufferForm) {
    for (int mode : {0, 1})
        Compare(IP_ChromaWatermelon, IP_ChromaBuffer, {200, 40, 90, 0}, mode, 3);
}

TEST(Watermelon, LumaAgreesWithTheBufferForm) {
    // A grey is enough, since the screen form takes only the luminance of the colour.
    for (int mode : {0, 1})
        Compare(IP_LumaWatermelon, IP_LumaBuffer, {90, 90, 90, 0}, mode, 3);
}

} // namespace
