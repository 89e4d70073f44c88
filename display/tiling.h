// Screen tiling: splits the active region of an image into a grid of tiles that each fit the
// screen area above the menu band with a margin on every side, for operators that process
// images through the graphics pipeline. One program-wide tiling, re-targeted by operators.
#pragma once

#include "frame/framehead.h"

// Four rectangles per tile, in this order.
struct TileRecord {
    Rect scrMask;  // the viewport widened by the margins
    Rect viewport; // the tile's screen rectangle, centred in the screen region
    Rect write;    // the image rectangle widened by the margins
    Rect image;    // the tile's own part of the active region
};
static_assert(sizeof(TileRecord) == 16 * 4, "a tile record is sixteen 32-bit words");

// Set-up. Each setter recomputes the tiles and returns 1; a layout that cannot fit the screen
// (margins that leave no room, an empty screen region) is refused with a message on the error
// stream, returns 0 and leaves the previous tiles in force.
int TileInitScreen(const Rect* screen, int width, int height, int mode);
// The whole layout as set (screen region, image size, mode, active region, margins), for a page
// that re-targets the tiling for its own canvas and gives the next page the tiling it found. A
// layout never set (the empty screen region) puts back no tiles at all.
struct TileLayout {
    Rect screen{0, 0, -1, -1};
    int width = 0, height = 0;
    Rect active{0, 0, -1, -1};
    int left = 0, right = 0, top = 0, bottom = 0;
    int mode = 0;
};
TileLayout TileGetLayout();
int TileSetLayout(const TileLayout& layout);
const Rect* TileGetScreenRegion();
int TileSetActiveRegion(const Rect* active);
const Rect* TileGetActiveRegion();
int TileSetMargin(int left, int right, int top, int bottom);
void TileGetMargin(int* left, int* right, int* top, int* bottom);
void TileGetCoord(int index, int* column, int* row);
int TileGetIdx(int column, int row);
int TileFirst();
int TileLast();
int TileGetNbXTiles();
int TileGetNbYTiles();
int TileGetNbTiles();
int TileGetParityMatch(int index);
TileRecord* TileGetScrMask(int index);
Rect* TileGetViewport(int index);
Rect* TileGetOrthoCoord(int index);

// Per-tile GL set-up.
void TileSetScrMask(int index);
void TileSetViewport(int index);
void TileSetOrtho2(int index);
void TileGetTilePostMatrix(int index, float out[16]);
int TileGetWriteRegions(int index, int dx, int dy, Rect* screen, Rect* image);

// Pixel transfers of whole images of the stored size in format fmt, at the program-wide depth.
void lrectwriteTilePosFlip(void* buffer, int index, int fmt, int dx, int dy, int flipX, int flipY);
void lrectwriteTile(void* buffer, int index, int fmt);
void lrectwriteTileAt(void* buffer, int index, int fmt, int dx, int dy);
void lrectwriteTileFlip(void* buffer, int index, int fmt, int flipX, int flipY);
void lrectwriteTileField(void* buffer, int index, int fmt, int field, int mode);
void lrectreadTile(void* buffer, int index, int fmt);
void rectcopyTile(int index, int dx, int dy);
void rectfTile(int index);
