// Geometry brush slots, the stroke strategy, the transform handle, counts and icons.
#include "paint/paintstrategy.h"

#include "base/error.h"
#include "base/settings.h"
#include "display/graphics.h"
#include "display/tiling.h"
#include "paint/paintgl.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/painttransform.h"

#include <dirent.h>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Keeps separate brush settings for each geometry type, prepares the record that steers stroke
// drawing, and looks after the current stroke, the stroke counts and the icon images. When the
// geometry type changes, p_initGeometryType saves the brush globals into the old type's slot, then
// loads the new type's slot into the same globals. Selection, redraw, transform and tile tests go
// through PaintStrokeHook pointers, which are tested before use, so an unset hook skips its step.
// PaintDefineStrokeStrategy hands out pointers to targets held here, and p_loadGeometryIcons
// replaces the whole icon list on each call.
void (*PaintCurrentBrushTypeSize)(int* type, int* size) = nullptr;
PaintStroke* currentPaintStroke = nullptr;
float currentTransformX = 0, currentTransformY = 0;
PaintGeometryIcon* PaintGeometryIcons = nullptr;
int PaintGeometryIconCount = 0;
char PaintGeometryDirectory[1024] = "";
char PaintGeometryIconExtension[32] = "geomicon";

namespace {

PaintBrushArgs geometrySlots[PAINT_GEOMETRY_TYPES];
bool slotsReady = false;

// Runs once, on first use of any slot; slotsReady keeps later calls from wiping saved settings. By
// default size and rate are constant, pressure and direction follow their own sources, jitter and
// roll are off, and colour comes from the target.
void DefaultSlots() {
    if (slotsReady) return;
    for (PaintBrushArgs& s : geometrySlots) {
        s = PaintBrushArgs{0, 0, 128, {100, 90, 100, 100, 100, 100, 100}, {1, 1, 2, 0, 3, 0, 7}};
    }
    slotsReady = true;
}

// This table and the sources table below are indexed by the same PAINT_ARG codes, so both must
// keep the order of that enum; a swap would store one parameter under another's name.
PaintNumeric* const numerics[PAINT_ARG_COUNT] = {
    &BrushSizeNumeric,      &BrushRateNumeric, &BrushPressureNumeric, &BrushJitterNumeric,
    &BrushDirectionNumeric, &BrushRollNumeric, &BrushColorNumeric};
int* const sources[PAINT_ARG_COUNT] = {&BrushSizeSource,      &BrushRateSource,
                                       &BrushPressureSource,  &BrushJitterSource,
                                       &BrushDirectionSource, &BrushRollSource,
                                       &BrushColorSource};

const PaintDrawTarget alphaTarget = {GL_BACK, 0, 0, 0, 1};
// Not const, because PaintDefineStrokeStrategy chooses its buffer on each call; auxSource points
// here and sees the change.
PaintDrawTarget colourTarget = {GL_BACK, 1, 1, 1, 0};
PaintRevealSource auxSource = {1, &colourTarget, nullptr};
// Holds the address of the global pointer, not the buffer, so a reader gets whichever reveal
// buffer is current when it looks.
const PaintRevealSource revealBufferSource = {0, nullptr, &PaintRevealPBuf};

} // namespace

int PaintSaveGeometryBrushArg(int slot) {
    if (slot < 0 || slot >= PAINT_GEOMETRY_TYPES) {
        printf("saveGeometryBrushArg index not valid %d\n", slot);
        return 0;
    }
    DefaultSlots();
    PaintBrushArgs& s = geometrySlots[slot];
    s.brush = PaintBrush;
    // These values stand when no brush table has set the callback.
    s.type = 0;
    s.size = 128;
    if (PaintCurrentBrushTypeSize) PaintCurrentBrushTypeSize(&s.type, &s.size);
    for (int i = 0; i < PAINT_ARG_COUNT; i++) {
        s.value[i] = numerics[i]->value;
        s.source[i] = *sources[i];
    }
    return 1;
}

int PaintLoadGeometryBrushArg(int slot) {
    if (slot < 0 || slot >= PAINT_GEOMETRY_TYPES) {
        printf("loadGeometryBrushArg index not valid %d\n", slot);
        return 0;
    }
    DefaultSlots();
    const PaintBrushArgs& s = geometrySlots[slot];
    // Only the brush, values and sources are restored. The slot's type and size stay in the slot,
    // and the numerics keep their minimum, maximum and step, with no clamping of the loaded value.
    PaintBrush = int16_t(s.brush);
    for (int i = 0; i < PAINT_ARG_COUNT; i++) {
        numerics[i]->value = s.value[i];
        *sources[i] = s.source[i];
    }
    return 1;
}

int PaintGetGeometryBrushArg(int slot, PaintBrushArgs* out) {
    if (slot < 0 || slot >= PAINT_GEOMETRY_TYPES) return 0;
    DefaultSlots();
    *out = geometrySlots[slot];
    return 1;
}

void p_initGeometryType() {
    // Saving must come before loading, since the globals still hold the last type's settings.
    // Going from type 3 to type 5 fills slot 3, then reads slot 5; loading first would write type
    // 5's settings into slot 3.
    PaintSaveGeometryBrushArg(paintGeometryLastType);
    PaintLoadGeometryBrushArg(paintGeometryType);
    if (PaintStrokeHook.selectNoneStroke) PaintStrokeHook.selectNoneStroke(paintStrokes);
    currentPaintStroke = nullptr;
    paintGeometryEditType = 0;
    paintSubMenu = 0;
    paintGeometryLastType = paintGeometryType;
    // The point display is switched off once, and the geometry is redrawn only if it was on. A
    // regen setting of 1 forces display type 2 for that redraw.
    if (currentShowPoint) {
        currentShowPoint = 0;
        if (PaintStrokeHook.displayGeometry)
            PaintStrokeHook.displayGeometry(paintGeometryRegen == 1 ? 2 : paintGeometryDisplayType,
                                            TILE_DUMMY, 1);
    }
}

void PaintDefineStrokeStrategy(int type, PaintStrokeStrategy* s) {
    colourTarget.buffer = Graphics3Buffers ? GL_AUX0 : GL_BACK;
    s->displayType = type;
    // For an unknown type the other fields keep whatever the caller's record held, so it should be
    // initialised beforehand.
    if (type < 0 || type > 3) return;
    s->drawBuffer = GL_BACK;
    for (int& n : s->samples)
        n = 1;
    if (type <= 1) {
        s->usesReveal = 0;
        s->revealTarget = nullptr;
        s->coverageBuffer = nullptr;
        return;
    }
    s->usesReveal = 1;
    // With three buffers the reveal is read from the auxiliary buffer on screen, otherwise from
    // the paint buffer. These pointers lead to data shared by every strategy record, so a record
    // does not own them.
    s->revealTarget = Graphics3Buffers ? &auxSource : &revealBufferSource;
    s->coverageBuffer = &alphaTarget;
    if (type == 3 || GraphicsAcbuf) {
        // An antialias value of 4 gives 16 passes for draw types 0 and 1; draw types 2 and 3 stay
        // at the single pass set above.
        const int n = paintGeometryAntialiasNumeric.value;
        s->samples[0] = s->samples[1] = n * n;
    }
}

void p_setCurrentTransform(PaintStroke* stroke) {
    currentPaintStroke = stroke;
    // A null stroke clears the current stroke but leaves the handle at its last position.
    if (!stroke || !PaintStrokeHook.getOneStrokeTransformPosition) return;
    float x, y, sx, sy;
    PaintStrokeHook.getOneStrokeTransformPosition(stroke, &x, &y);
    // The handles stand on the stroke's transform centre, so that they sit on the shape they
    // move, and a rotation or a scale turns about the point the shape turns about.
    p_worldToScreen(TILE_DUMMY, x, y, &sx, &sy);
    currentTransformX = sx;
    currentTransformY = sy;
}

int PaintIsStrokeInTile(PaintStroke* strokes, int tile, int selectedOnly) {
    // The tile is checked before its rectangle is fetched, so TileGetOrthoCoord is asked only
    // about tiles in the current range.
    if (!PaintStrokeHook.strokeInBox || TileGetNbTiles() <= 0 || tile < TileFirst() ||
        tile > TileLast())
        return 0;
    const Rect* o = TileGetOrthoCoord(tile);
    return PaintStrokeHook.strokeInBox(strokes, float(o->x1), float(o->y1), float(o->x2),
                                       float(o->y2), selectedOnly);
}

void p_setStrokeCount() {
    const int n = PaintCountStrokes(paintStrokes, 1);
    paintGeometryCountNumeric.value = n;
    paintGeometryCountNumeric.maximum = n;
    paintGeometryCountNumeric.minimum = n ? 1 : 0;
    const int m = PaintCountStrokes(paintStrokes, 0);
    PaintNumeric& sel = paintGeometrySelectionNumeric;
    sel.maximum = std::max(m, 1);
    // The upper bound is raised to the minimum if needed, because std::clamp is undefined when its
    // bounds are reversed. With three strokes and a minimum of 1, a selection of 5 becomes 3.
    sel.value = std::clamp(sel.value, sel.minimum, std::max(sel.minimum, sel.maximum));
}

// The pixels go first, as their pointers live in the array freed after them. The zero count makes
// a second call skip the loop.
void PaintFreeGeometryIcons() {
    for (int i = 0; i < PaintGeometryIconCount; i++)
        p_free(&PaintGeometryIcons[i].pixels);
    p_free(&PaintGeometryIcons);
    PaintGeometryIconCount = 0;
}

namespace {

// Reads exactly n bytes; false at an early end of the file.
bool ReadAll(int fd, void* into, size_t n) {
    auto* p = static_cast<unsigned char*>(into);
    while (n) {
        // A read may deliver fewer bytes than asked, so the loop goes on from where it stopped; an
        // interrupted read is retried, any other error returns false.
        ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

} // namespace

void p_loadGeometryIcons() {
    PaintFreeGeometryIcons();
    const std::string suffix = std::string(".") + PaintGeometryIconExtension;
    std::vector<std::string> names;
    if (DIR* d = opendir(PaintGeometryDirectory)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The name must be longer than the suffix, so a file called just ".geomicon" is passed
            // over.
            if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(),
                                                      suffix) == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    // Directory order is unspecified; sorting gives each icon the same index on every load. A
    // directory that cannot be opened leaves the list empty and ends in the same fatal error as
    // one without icons.
    std::sort(names.begin(), names.end());
    if (names.empty()) ErrorFatal(380, PaintGeometryDirectory);
    PaintGeometryIcons =
        static_cast<PaintGeometryIcon*>(p_calloc(names.size(), sizeof(PaintGeometryIcon)));
    if (!PaintGeometryIcons) ErrorFatal(381);
    PaintGeometryIconCount = int(names.size());
    double bytes = 0;
    std::vector<unsigned char> rgb;
    for (size_t i = 0; i < names.size(); i++) {
        PaintGeometryIcon& icon = PaintGeometryIcons[i];
        const std::string path = std::string(PaintGeometryDirectory) + "/" + names[i];
        snprintf(icon.label, sizeof icon.label, "%s", names[i].c_str());
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) ErrorUnixFatal("Cannot open the geometry icon %s", path.c_str());
        unsigned char header[PAINT_GEOMETRY_ICON_HEADER];
        if (!ReadAll(fd, header, sizeof header)) {
            close(fd);
            ErrorFatal(387, path.c_str());
        }
        // The size is checked before it sizes anything: a wild header must not drive a read.
        const int s = header[10] << 8 | header[11];
        if (s < 1 || s > PAINT_GEOMETRY_ICON_MAX) {
            close(fd);
            ErrorFatal(388, path.c_str(), s, PAINT_GEOMETRY_ICON_MAX);
        }
        icon.size = s;
        icon.pixels = static_cast<unsigned char*>(p_malloc(size_t(s) * s));
        if (!icon.pixels) {
            close(fd);
            ErrorFatal(386, path.c_str());
        }
        rgb.resize(size_t(s) * s * 3);
        if (!ReadAll(fd, rgb.data(), rgb.size())) {
            close(fd);
            ErrorFatal(387, path.c_str());
        }
        close(fd);
        // Pixels are stored as three bytes each and only the first is kept, so a 64 by 64 icon
        // reads 12288 bytes and keeps 4096.
        for (size_t p = 0; p < size_t(s) * s; p++)
            icon.pixels[p] = rgb[p * 3];
        bytes += double(s) * s;
    }
    if (Debug) printf("Paint Geometry Icon Memory %.2f MB\n", bytes / 1048576.0);
}
