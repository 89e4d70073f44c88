// Screen tiling; see tiling.h.
#undef NDEBUG
#include "display/tiling.h"

#include "display/kqgl.h"
#include "display/pixtransfer.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// The layout as set, and the grid worked out from it.
struct Tiling : TileLayout {
    // Both are filled in by Recompute. Zero in both means no tiles: TileLast() is then -1, so a
    // loop from TileFirst() to TileLast() does nothing.
    int columns = 0, rows = 0;
};

// Setters prepare a separate Tiling and pass it to Recompute, which stores it here once the layout
// has been accepted.
Tiling state;
// Records lie row by row. The vector grows but is not shrunk for a smaller grid, so take the
// number of tiles from state and not from size().
std::vector<TileRecord> tiles;

// Symmetric sizes for one axis; false when a size would not fit the screen.
bool SymmetricSizes(unsigned avail, unsigned active, int count, std::vector<int>* sizes,
                    bool* overlap) {
    // The remainder r goes to the middle tiles, one pixel each. 10 pixels in 4 tiles give base 2
    // and r 2, so the sizes are 2, 3, 3, 2.
    int base = static_cast<int>(active / count), r = static_cast<int>(active % count);
    bool centre = false;
    *overlap = false;
    if ((r & 1) && !(count & 1)) {
        // An odd remainder cannot be mirrored over an even count, so one pixel too many is handed
        // out and Axis takes it back: 7 in 2 tiles gives 4 and 4.
        r++;
        *overlap = true;
    } else if (!(r & 1) && r != 0 && (count & 1)) {
        r--;
        // An even remainder over an odd count has no mirrored middle run, so r - 1 tiles get a
        // pixel and the middle tile takes the last: 8 in 3 tiles gives 2, 4, 2.
        centre = true;
    }
    sizes->assign(count, base);
    for (int i = count / 2 - r / 2; i <= count / 2 - r / 2 + r - 1; i++)
        (*sizes)[i]++;
    if (centre) (*sizes)[count / 2]++;
    for (int s : *sizes)
        if (static_cast<unsigned>(s) > avail) return false;
    return true;
}

// Tile boundaries along one axis: pos[0..count]. Returns the count, 0 when nothing fits.
int Axis(unsigned avail, unsigned active, int start, int mode, std::vector<int>* pos) {
    // Both branches divide by the room available, so it must be at least 1 here and at least 4 for
    // the word-aligned branch. Recompute checks that before calling.
    if (mode) {
        int count = static_cast<int>(std::ceil(static_cast<float>(active + 1) / avail));
        std::vector<int> sizes;
        bool overlap = false;
        // An active size far beyond the screen can give the middle tile two pixels more than
        // the screen holds; one more tile always brings every size within it.
        while (!SymmetricSizes(avail, active, count, &sizes, &overlap))
            count++;
        // With overlap the tile just past the middle gives up the extra pixel: sizes 4 and 4
        // become boundaries 0, 4, 7. The boundaries then add up to the active size although the
        // sizes stay mirrored.
        pos->assign(count + 1, start);
        for (int i = 0; i < count; i++)
            (*pos)[i + 1] = (*pos)[i] + sizes[i] - (overlap && i == count / 2 ? 1 : 0);
        for (int i = 0; i < count; i++) {
            // NDEBUG is undefined at the top of the file, so these checks also run in release
            // builds.
            assert(sizes[i] == sizes[count - 1 - i] && "xsizes[i] == xsizes[xtiles-1-i]");
            assert(static_cast<unsigned>(sizes[i]) <= avail && "xsizes[i] <= swidth");
        }
        assert(static_cast<unsigned>((*pos)[count] - (*pos)[0]) == active &&
               "xpos[xtiles]-xpos[0]==awidth");
        return count;
    }
    unsigned word = avail & ~3u;
    int count = static_cast<int>(std::ceil(static_cast<float>(active) / word));
    // An empty active region gives a count of 0, which must not become a divisor; the axis then
    // has no tiles.
    unsigned tdiv =
        count ? static_cast<unsigned>(std::ceil(static_cast<float>(active) / count)) : 0;
    // Rounding up cannot pass the screen, because the even share is at most word, itself a
    // multiple of 4. For 84 pixels on a screen of 64 the share of 42 becomes 44, and the last tile
    // gets 40.
    tdiv = (tdiv + 3) & ~3u;
    // From the region's corner: every tile but the last is a whole number of words wide, so
    // each tile's rows start a whole number of words from the corner.
    pos->assign(count + 1, start);
    unsigned left = active;
    for (int i = 0; i < count; i++) {
        unsigned w = tdiv < left ? tdiv : left;
        (*pos)[i + 1] = (*pos)[i] + static_cast<int>(w);
        left -= w;
    }
    for (int i = 0; i < count; i++)
        assert((((*pos)[i] - start) & ~3) == (*pos)[i] - start &&
               "FLOOR_WORD(xpos[i]-xpos[0]) == xpos[i]-xpos[0]");
    assert(static_cast<unsigned>((*pos)[count] - start) == active &&
           "xpos[xtiles]-xpos[0]==awidth");
    assert(tdiv <= avail && "tdiv <= swidth");
    return count;
}

// Checks and measures everything on next before touching state, so a return of 0 changes nothing.
// On success the grid and its records are rebuilt together.
int Recompute(const Tiling& next) {
    long swidth = getRectWidth(&next.screen) - static_cast<long>(next.left + next.right);
    long sheight = getRectHeight(&next.screen) - static_cast<long>(next.bottom + next.top);
    // Word alignment rounds the room down to a multiple of 4, so fewer than 4 pixels would leave a
    // divisor of zero in Axis.
    long minimum = next.mode ? 1 : 4;
    if (swidth < minimum || sheight < minimum) {
        std::fprintf(stderr,
                     "Error: tiling: screen region %dx%d leaves no room for margins %d,%d,%d,%d\n",
                     getRectWidth(&next.screen), getRectHeight(&next.screen), next.left, next.right,
                     next.top, next.bottom);
        return 0;
    }
    unsigned awidth = static_cast<unsigned>(std::max(0, getRectWidth(&next.active)));
    unsigned aheight = static_cast<unsigned>(std::max(0, getRectHeight(&next.active)));
    std::vector<int> xpos, ypos;
    int columns = Axis(static_cast<unsigned>(swidth), awidth, next.active.x1, next.mode, &xpos);
    int rows = Axis(static_cast<unsigned>(sheight), aheight, next.active.y1, next.mode, &ypos);
    size_t count = static_cast<size_t>(columns) * rows;
    try {
        if (tiles.size() < count) tiles.resize(count);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Error: out of memory\n");
        std::exit(1);
    }
    // Stored only after the resize, and before the loop, which reads the margins and the screen
    // region from state.
    state = next;
    state.columns = columns;
    state.rows = rows;
    for (int m = 0; m < rows; m++) {
        for (int v = 0; v < columns; v++) {
            TileRecord& t = tiles[static_cast<size_t>(m) * columns + v];
            // Boundaries are shared between neighbours while a Rect includes its last pixel, hence
            // the - 1: boundaries 0, 360, 720 give 0..359 and 360..719.
            setRect(&t.image, xpos[v], ypos[m], xpos[v + 1] - 1, ypos[m + 1] - 1);
            centerRect(&t.image, &t.viewport, &state.screen);
            // The write rectangle and the mask are widened by the same margins, so they keep equal
            // sizes and match pixel for pixel. The write rectangle may reach outside the image;
            // TileGetWriteRegions cuts it.
            setRect(&t.write, t.image.x1 - state.left, t.image.y1 - state.bottom,
                    t.image.x2 + state.right, t.image.y2 + state.top);
            setRect(&t.scrMask, t.viewport.x1 - state.left, t.viewport.y1 - state.bottom,
                    t.viewport.x2 + state.right, t.viewport.y2 + state.top);
        }
    }
    return 1;
}

// The index must lie between TileFirst() and TileLast().
TileRecord& Tile(int index) {
    return tiles[static_cast<size_t>(index)];
}

// Describes the buffer as the whole image and not as one tile, so a tile's image rectangle
// addresses its pixels directly.
FrameHeader Header(void* buffer, int fmt) {
    FrameHeader fh;
    FrameHeaderInit(&fh, buffer, fmt, ClrGetBitPerChnl(), state.width, state.height);
    return fh;
}

} // namespace

// Starts a fresh layout: the active region becomes the whole image and the margins go back to
// zero, so call TileSetActiveRegion and TileSetMargin after this.
int TileInitScreen(const Rect* screen, int width, int height, int mode) {
    Tiling next = state;
    next.screen = *screen;
    next.width = width;
    next.height = height;
    next.mode = mode;
    setRect(&next.active, 0, 0, width - 1, height - 1);
    next.left = next.right = next.top = next.bottom = 0;
    return Recompute(next);
}

TileLayout TileGetLayout() {
    return state;
}

int TileSetLayout(const TileLayout& l) {
    if (l.screen.x2 < l.screen.x1 || l.screen.y2 < l.screen.y1) {
        state = Tiling{}; // as before any set-up: no tiles
        return 1;
    }
    Tiling next;
    // Copies only the layout part; the grid size stays zero until Recompute works it out.
    static_cast<TileLayout&>(next) = l;
    return Recompute(next);
}

// The pointer leads into the current state, so what it shows changes with the next accepted
// set-up.
const Rect* TileGetScreenRegion() {
    return &state.screen;
}

int TileSetActiveRegion(const Rect* active) {
    Tiling next = state;
    next.active = *active;
    return Recompute(next);
}

const Rect* TileGetActiveRegion() {
    return &state.active;
}

int TileSetMargin(int left, int right, int top, int bottom) {
    Tiling next = state;
    next.left = left;
    next.right = right;
    next.top = top;
    next.bottom = bottom;
    return Recompute(next);
}

void TileGetMargin(int* left, int* right, int* top, int* bottom) {
    *left = state.left;
    *right = state.right;
    *top = state.top;
    *bottom = state.bottom;
}

void TileGetCoord(int index, int* column, int* row) {
    *column = state.columns ? index % state.columns : 0;
    *row = state.columns ? index / state.columns : 0;
}

// Inverse of TileGetCoord: with 3 columns, column 2 of row 1 is index 5, and index 5 gives back 2
// and 1.
int TileGetIdx(int column, int row) {
    return column + row * state.columns;
}

int TileFirst() {
    return 0;
}

int TileLast() {
    return state.columns * state.rows - 1;
}

int TileGetNbXTiles() {
    return state.columns;
}

int TileGetNbYTiles() {
    return state.rows;
}

int TileGetNbTiles() {
    return state.columns * state.rows;
}

// Returns 1 when the tile's first image row and the screen row it lands on are both even or both
// odd. Image row 0 on screen row 427 gives 0.
int TileGetParityMatch(int index) {
    return (Tile(index).viewport.y1 & 1) == (Tile(index).image.y1 & 1);
}

// Returns the whole record, which begins with the mask. Records of following tiles lie directly
// behind it; a later set-up rewrites them and may move them.
TileRecord* TileGetScrMask(int index) {
    return &Tile(index);
}

Rect* TileGetViewport(int index) {
    return &Tile(index).viewport;
}

Rect* TileGetOrthoCoord(int index) {
    return &Tile(index).image;
}

void TileSetScrMask(int index) {
    const Rect& m = Tile(index).scrMask;
    glScissor(m.x1, m.y1, getRectWidth(&m), getRectHeight(&m));
    // The scissor test stays enabled on return, so later drawing outside the mask is cut until the
    // caller changes it.
    glEnable(GL_SCISSOR_TEST);
}

// The viewport covers the tile alone while the scissor also lets the margins through.
void TileSetViewport(int index) {
    const Rect& v = Tile(index).viewport;
    glViewport(v.x1, v.y1, getRectWidth(&v), getRectHeight(&v));
    TileSetScrMask(index);
}

void TileSetOrtho2(int index) {
    const Rect& r = Tile(index).image;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(r.x1 - 0.5, r.x2 - 0.5, r.y1 - 0.5, r.y2 - 0.5);
    // Leaves the modelview matrix current, which TileGetTilePostMatrix relies on.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Builds a matrix that takes normalized coordinates of the whole image to those of one tile. For
// image width 720 and a tile over 0..359, the scale is 2 and the shift 1, so -1 stays -1 and 0
// becomes 1. GL does the multiplication on a pushed matrix, so the modelview matrix must be
// current and comes back unchanged.
void TileGetTilePostMatrix(int index, float out[16]) {
    const Rect& r = Tile(index).image;
    float w = static_cast<float>(getRectWidth(&r)), h = static_cast<float>(getRectHeight(&r));
    float cx = getRectCenterX(&r), cy = getRectCenterY(&r);
    float W = static_cast<float>(state.width), H = static_cast<float>(state.height);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(2 * (W * 0.5f - (cx + 0.5f)) / w, 2 * (H * 0.5f - (cy + 0.5f)) / h, 0);
    glScalef(W / w, H / h, 1);
    glGetFloatv(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
}

int TileGetWriteRegions(int index, int dx, int dy, Rect* screen, Rect* image) {
    // Moving the image rectangle by -dx, -dy shows the image shifted by dx, dy. The cut at the
    // image edges then trims the screen rectangle alike: with a margin of 4, the first tile starts
    // at -4 and both rectangles lose 4 pixels.
    translateRect(&Tile(index).write, image, -dx, -dy);
    *screen = Tile(index).scrMask;
    Rect whole{0, 0, state.width - 1, state.height - 1};
    return clip3Rect(image, screen, &whole);
}

void lrectwriteTilePosFlip(void* buffer, int index, int fmt, int dx, int dy, int flipX, int flipY) {
    Rect screen, image;
    if (!TileGetWriteRegions(index, dx, dy, &screen, &image)) {
        std::fprintf(stderr, "Internal Error : Tiling : Tiles do not fit on screen !\n");
        return;
    }
    FrameHeader fh = Header(buffer, fmt);
    if (flipX || flipY)
        lrectwriteFHFlip(&fh, &image, &screen, flipX, flipY);
    else
        lrectwriteFH(&fh, &image, &screen);
}

void lrectwriteTile(void* buffer, int index, int fmt) {
    lrectwriteTilePosFlip(buffer, index, fmt, 0, 0, 0, 0);
}

void lrectwriteTileAt(void* buffer, int index, int fmt, int dx, int dy) {
    lrectwriteTilePosFlip(buffer, index, fmt, dx, dy, 0, 0);
}

void lrectwriteTileFlip(void* buffer, int index, int fmt, int flipX, int flipY) {
    lrectwriteTilePosFlip(buffer, index, fmt, 0, 0, flipX, flipY);
}

void lrectwriteTileField(void* buffer, int index, int fmt, int field, int mode) {
    FrameHeader fh = Header(buffer, fmt);
    lrectwriteFHField(&fh, &Tile(index).write, &Tile(index).scrMask, field, mode);
}

// Reads the viewport without its margins, so each tile fills only its own part of the image and
// leaves its neighbours' pixels alone.
void lrectreadTile(void* buffer, int index, int fmt) {
    FrameHeader fh = Header(buffer, fmt);
    lrectreadFH(&fh, &Tile(index).image, &Tile(index).viewport);
}

void rectcopyTile(int index, int dx, int dy) {
    const Rect& m = Tile(index).scrMask;
    kqCopyPixels(m.x1, m.y1, m.x2, m.y2, m.x1 + dx, m.y1 + dy, GL_COLOR);
}

void rectfTile(int index) {
    const Rect& m = Tile(index).scrMask;
    // The far corner of a GL rectangle is exclusive, so 1 is added to fill the last column and
    // row. The corners pass through the current matrices, which must map units to screen pixels.
    glRects(static_cast<short>(m.x1), static_cast<short>(m.y1), static_cast<short>(m.x2 + 1),
            static_cast<short>(m.y2 + 1));
}
