// The brush strip of the paint page: the loaded brushes' icons in a scrolling strip (a drag
// scrolls it, a tap makes the brush under the pen current, a tap on the current brush opens or
// closes the brush editor), its arrow, the row that picks a brush by number and the brush's name.
#include "display/graphics.h"
#include "menu/menu.h"
#include "menu/menuscroll.h"
#include "paint/paintbrush.h"
#include "paint/paintbrushe.h"
#include "paint/paintsettings.h"
#include "paint/paintstate.h"
#include "paint/paintview.h"

#include <GL/gl.h>

#include <vector>

int PaintBrushChoice = 0;

namespace {

std::vector<ScrollButtonEntry> entries;

// The strip's tiles follow the brush table, which the brush editor may grow.
void TakeBrushes() {
    entries.resize(size_t(BrushItems && BrushItemCount > 0 ? BrushItemCount : 0));
    for (size_t i = 0; i < entries.size(); i++)
        entries[i] = {BrushItems[i].width, GL_LUMINANCE, 0, BrushItems[i].icon};
    BrushesButton.entries = entries.data();
    BrushesButton.count = int16_t(entries.size());
}

} // namespace

ScrollButtonRecord BrushesButton = {&PaintBrush, InitBrushMenu, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr};

void InitBrushMenu() {
    if (PaintBrush < 0 || PaintBrush >= BrushItemCount) PaintBrush = 0;
    PaintBrushChoice = PaintBrush;
    InitBrush();
    // The editor open on the brush being left follows the new one.
    if (BrushMenu == 1 && SwipeY == 0) BrushEditInit();
    if (GraphicsInitFlag) MenuDisplay();
}

void PaintBrushes() {
    TakeBrushes();
    const int16_t before = PaintBrush;
    const int tapped = MenuPickScrollButton(&BrushesButton);
    if (tapped && PaintBrush == before && PaintMenu == PAINT_MENU_RASTER) {
        BrushMenu = BrushMenu == 1 ? 0 : 1;
        BrushEditInit();
        if (GraphicsInitFlag) MenuDisplay();
    }
}

void DisplayPaintBrushes() {
    TakeBrushes();
    MenuDisplayScrollButton(&BrushesButton);
}

void PaintBrushesScroll() {
    TakeBrushes();
    MenuScrollScrollButton(&BrushesButton);
    if (GraphicsInitFlag) PaintSetupFrameBuffer();
}

void PaintBrushPicked() {
    if (PaintBrushChoice < 0 || PaintBrushChoice >= BrushItemCount) {
        PaintBrushChoice = PaintBrush; // no such brush: the current one stays
        return;
    }
    PaintBrush = int16_t(PaintBrushChoice);
    InitBrushMenu();
}
