// The surface's "Specifics" block of the scene file: blend, shading and displacement settings,
// the two layers, the channel tree, the current control grid and the shape keys. Only the
// boundary points of a grid are stored; the inner points follow from the inner-point rule.
#include "coNode.h"
#include "coPointerList.h"
#include "coSurface.h"

#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"

#include <new>

namespace {

// Writes and reads a surface's settings, layers, channel tree, current grid and shape keys as a
// block of tokens. The writer emits the fields in a fixed order; the reader dispatches on
// keywords, so it takes them in whatever order they come. Both sides pick grid points through the
// same order tables, and the reader then rebuilds the points that were not stored. When a shape
// list was read, the shapes are matched to the keys of the shape channel after the whole block is
// in.
const char* const kKeywords[] = {"Layer",     "Blending",     "AmbientOn",         "ShadingMode",
                                 "CurrentShape", "Shapes",    "Shape",             "Frame",
                                 "LockedIndex", "DisplacementLayer", "DisplacementMode",
                                 "DisplacementDir", "Channel", "}", nullptr};
// The values index kKeywords, so both lists must keep the same order: K_CURRENT is 4, the place of
// "CurrentShape". The null pointer ends the table and has no enumerator.
enum {
    K_LAYER, K_BLENDING, K_AMBIENT_ON, K_SHADING, K_CURRENT, K_SHAPES, K_SHAPE, K_FRAME,
    K_LOCKED, K_DISPL_LAYER, K_DISPL_MODE, K_DISPL_DIR, K_CHANNEL, K_END
};

// The stored points of a grid by type: four corners, or the twelve boundary points.
const int kCorners[4] = {0, 12, 3, 15}; // P(0,0), P(3,0), P(0,3), P(3,3)
// An index is 4 * i + j, so 4 is P(1,0) and 13 is P(3,1). The inner points 5, 6, 9 and 10 are left
// out. Changing this order changes the file format.
const int kBoundary[12] = {0, 4, 8, 12, 1, 13, 2, 14, 3, 7, 11, 15};

// The choice rests on d->type, which this block does not store, so the type must be set before the
// surface is read.
int StoredPoints(const CoSurfaceData* d, const int** order) {
    if (d->type == CO_SURFACE_BICUBIC) {
        *order = kBoundary;
        return 12;
    }
    *order = kCorners;
    return 4;
}

void WritePoints(FILE* file, const CoSurfaceData* d, const CoPatchGrid& grid) {
    const int* order;
    const int n = StoredPoints(d, &order);
    for (int k = 0; k < n; ++k)
        ChPutVectorToken(file, "Point", grid.point[order[k]]);
}

bool ReadPoints(FILE* file, const CoSurfaceData* d, CoPatchGrid* grid) {
    const int* order;
    const int n = StoredPoints(d, &order);
    for (int k = 0; k < n; ++k)
        if (!ChGetVectorToken(file, "Point", grid->point[order[k]])) return false;
    return true;
}

// Square and bilinear grids are stored by their corners: the edge points lie a third of the
// way along, so that the grid reads back as it was drawn.
void CompleteEdges(const CoSurfaceData* d, CoPatchGrid* g) {
    if (d->type == CO_SURFACE_BICUBIC) {
        coSurfaceCompleteGrid(g);
        return;
    }
    auto at = [g](int i, int j) { return g->point[4 * i + j]; };
    for (int c = 0; c < 3; ++c)
        for (int k = 1; k <= 2; ++k) {
            const float f = float(k) / 3;
            // With corner values 0 and 300 the two points between them get 100 and 200. The
            // corners themselves are not written, so the loop can run in place.
            at(k, 0)[c] = at(0, 0)[c] + (at(3, 0)[c] - at(0, 0)[c]) * f;
            at(k, 3)[c] = at(0, 3)[c] + (at(3, 3)[c] - at(0, 3)[c]) * f;
            at(0, k)[c] = at(0, 0)[c] + (at(0, 3)[c] - at(0, 0)[c]) * f;
            at(3, k)[c] = at(3, 0)[c] + (at(3, 3)[c] - at(3, 0)[c]) * f;
        }
    coSurfaceCompleteGrid(g);
}

bool ReadShapes(FILE* file, CoSurfaceData* d) {
    int n = 0;
    if (!ChGetInt(file, &n)) return false;
    for (int i = 0; i < n; ++i) {
        int number = -1, locked = 0;
        float frame = 0;
        if (!ChGetIntToken(file, "Shape", &number)) return false;
        // Shapes must be numbered 0, 1, 2 and so on without gaps, because a shape's position is
        // also the value of its key in the shape channel.
        if (number != i) {
            ChTokenFail(file, "shape %d where shape %d was expected", number, i);
            return false;
        }
        // The copy gives the grid defined contents; reading the stored points and completing the
        // rest then replaces all sixteen.
        CoPatchGrid grid = d->shapeSet.current.grid;
        if (!ChGetFloatToken(file, "Frame", &frame) || !ChGetIntToken(file, "LockedIndex", &locked) ||
            !ReadPoints(file, d, &grid))
            return false;
        CompleteEdges(d, &grid);
        // The index read as "LockedIndex" is provisional: coSurfaceRenumberShapes looks it up
        // again from the frame once the block is parsed.
        auto* shape = new (std::nothrow) CoSurfaceShape{locked, frame, grid};
        if (!shape) return false;
        CoPointerListAdd(d->shapeSet.shapes, shape);
        CompleteEdges(d, &d->shapeSet.current.grid);
    }
    return true;
}

} // namespace

int coSurfaceWriteSpecifics(CoNode* node, FILE* file) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d || !file) return 0;
    ChCNumbers numbers;
    const int base = ChGetIndentLevel();
    ChSetIndentLevel(base);
    ChPutIntToken(file, "Blending", d->blendMode);
    ChPutMixToken(file, "ShadingMode", d->shadingMode, CoSurfaceShadingModeTable);
    // Layers count from 0 in memory and from 1 in the file, so layer 0 is written as 1; the reader
    // subtracts the 1 again.
    ChPutIntToken(file, "DisplacementLayer", d->displacementLayer + 1);
    ChPutMixToken(file, "DisplacementMode", d->displacementMode, CoSurfaceDisplacementModeTable);
    ChPutMixToken(file, "DisplacementDir", d->displacementDir, CoSurfaceDisplacementDirTable);
    ChPutIntToken(file, "Layer", d->layer + 1);
    if (node->channel && !ChSaveGroupAscii(file, node->channel)) {
        // The indent level is shared by the writing functions, so it is put back on this early
        // exit too.
        ChSetIndentLevel(base);
        return 0;
    }
    ChSetIndentLevel(base);
    ChPutString(file, "CurrentShape");
    ChSetIndentLevel(base + 1);
    WritePoints(file, d, d->shapeSet.current.grid);
    ChSetIndentLevel(base);
    const int n = CoPointerListGetSize(d->shapeSet.shapes);
    ChPutIntToken(file, "Shapes", n);
    for (int i = 0; i < n; ++i) {
        auto* s = static_cast<CoSurfaceShape*>(CoPointerListGet(d->shapeSet.shapes, i));
        ChSetIndentLevel(base + 1);
        ChPutIntToken(file, "Shape", i);
        ChSetIndentLevel(base + 2);
        ChPutFloatToken(file, "Frame", s->frame);
        ChPutIntToken(file, "LockedIndex", s->keyIndex);
        WritePoints(file, d, s->grid);
    }
    ChSetIndentLevel(base);
    // The results of the single writes are not looked at; the stream's error flag reports a failed
    // one here.
    return std::ferror(file) ? 0 : 1;
}

int coSurfaceReadSpecifics(CoNode* node, FILE* file) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d || !file) return 0;
    ChCNumbers numbers;
    // The check against the channel waits until the parse is over, so "Shapes" may come before or
    // after "Channel".
    bool shapesRead = false;
    const int result = ChTokenParseFile(file, kKeywords, [&](FILE* f, int keyword) -> int {
        int n = 0;
        switch (keyword) {
        case K_LAYER:
            if (!ChGetInt(f, &n)) return -1;
            d->layer = n - 1;
            return 0;
        case K_DISPL_LAYER:
            if (!ChGetInt(f, &n)) return -1;
            d->displacementLayer = n - 1;
            return 0;
        case K_BLENDING:
            if (!ChGetInt(f, &n)) return -1;
            d->blendMode = n;
            return 0;
        // The value must parse as a boolean but is then dropped; the writer does not emit this
        // keyword.
        case K_AMBIENT_ON: return ChGetBoolean(f, &n) ? 0 : -1;
        case K_SHADING:
            if (!ChGetMix(f, &n, CoSurfaceShadingModeTable)) return -1;
            d->shadingMode = n;
            return 0;
        case K_DISPL_MODE:
            if (!ChGetMix(f, &n, CoSurfaceDisplacementModeTable)) return -1;
            d->displacementMode = n;
            return 0;
        case K_DISPL_DIR:
            if (!ChGetMix(f, &n, CoSurfaceDisplacementDirTable)) return -1;
            d->displacementDir = n;
            return 0;
        case K_CURRENT:
            if (!ReadPoints(f, d, &d->shapeSet.current.grid)) return -1;
            CompleteEdges(d, &d->shapeSet.current.grid);
            return 0;
        case K_SHAPES:
            shapesRead = true;
            return ReadShapes(f, d) ? 0 : -1;
        case K_CHANNEL:
            // The parser has already consumed the word, so it is pushed back for the group reader
            // to find.
            ChPushString("Channel");
            return node->channel && ChReadGroupAscii(f, node->channel) ? 0 : -1;
        case K_END: return 1;
        default: return 0; // "Shape", "Frame" and "LockedIndex" outside a list
        }
    });
    // Done before the result is tested, because a block that fails halfway may already have
    // changed settings or the grid.
    coSurfaceTouch(d);
    if (!result) return 0;
    // The shape keys refer to the keys of the "shape" channel as read: a shape whose frame has
    // no key there cannot be animated and fails the block.
    if (shapesRead && !coSurfaceRenumberShapes(d)) {
        ChTokenFail(file, "a shape has no key in the shape channel");
        return 0;
    }
    return 1;
}
