// Test helper: a brush of the table made in memory (no file): slot 0, current, its texture
// bound, the brush settings at their defaults and the evaluators chosen.
#pragma once

#include "frame/colordepth.h"
#include "paint/paintbrush.h"
#include "paint/paintdab.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"

#include <cstring>
#include <vector>

namespace painttest {

// values: size x size brush values 0..255 (scaled to the program depth); map: opacity 0..255 by
// pressure percent.
inline void MakeTableBrush(int size, const std::vector<int>& values, const std::vector<int>& map,
                           int type = 0) {
    PaintFreeBrushes();
    PaintReserveBrushes(1);
    BrushRecord& b = Brushes[0];
    std::memset(&b, 0, sizeof b);
    b.type = type;
    b.size = int16_t(size);
    for (int i = 0; i < BRUSH_PRESSURE_MAP_SIZE; i++)
        b.pressureMap[i] = uint32_t(map[size_t(i)]) << 24;
    const int n = size * size;
    auto* icon = static_cast<unsigned char*>(p_malloc(size_t(n)));
    for (int i = 0; i < n; i++)
        icon[i] = uint8_t(values[size_t(i)]);
    if (ClrGetBitPerChnl() == 8) {
        b.pixels = icon;
        b.bitsPerChannel = 8;
    } else {
        auto* w = static_cast<uint16_t*>(p_malloc(size_t(n) * 2));
        for (int i = 0; i < n; i++)
            w[i] = uint16_t((values[size_t(i)] * 4095 / 255) << 4);
        b.pixels = w;
        b.bitsPerChannel = 12;
    }
    b.colourFormat = 1;
    BrushItems[0].icon = icon;
    BrushItems[0].width = BrushItems[0].height = int16_t(size);
    BrushItems[0].format = GL_LUMINANCE;
    BrushItemCount = 1;
    PaintBrush = 0;
    PreviousPaintBrush = -1;
    PaintSetDefaultSettings();
    p_resetBrushParameters();
    std::memcpy(BrushPressureMap, b.pressureMap, sizeof BrushPressureMap);
    PaintSetupBrushTexture();
    PaintDabResetRateCache();
}

inline std::vector<int> FullMap() {
    return std::vector<int>(BRUSH_PRESSURE_MAP_SIZE, 255);
}

// A solid opaque square brush of the size, spaced one, in the raster menu with nothing masked
// or shown: the painting a test drives paints red at the program depth.
inline void SolidRedBrushOnTheRasterMenu(int tableSize, int size) {
    MakeTableBrush(tableSize, std::vector<int>(size_t(tableSize * tableSize), 255), FullMap());
    BrushSizeNumeric.value = size;
    BrushRateNumeric.value = 1;
    BrushDirectionSource = PAINT_SOURCE_OFF;
    SetDrawBrushFunctions();
    PaintContAirbrush = 0;
    PaintMenu = PAINT_MENU_RASTER;
    PaintBoth = PaintShow = 0;
    MaskMode = PAINT_MASK_OFF;
    PaintMedium = PAINT_MEDIUM_SOLID;
    PaintColor = {uint16_t(ClrGetLmt()), 0, 0, uint16_t(ClrGetLmt())};
}

} // namespace painttest
