// The grain-synthesis node: construction, binding, frame loading, seeds, and the resets,
// backups and undo of its parameter groups.
#include "grain/regrain.h"

#include <algorithm>
#include <new>

#include "base/error.h"
#include "channel/channel.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "grain/filmstock.h"

namespace {

// The highest level of a depth. A lookup table holds Limit + 1 entries, 256 at 8 bits and 4096 at
// 12, and any depth other than 12 is taken as 8.
int Limit(int depth) {
    return depth == 12 ? 4095 : 255;
}

// Folds every depth but 12 to 8, so the constructor always has a table size to build for.
// regrainSetBuffers reads the depth unfolded, because it refuses the others.
int ProgramDepth() {
    return ClrGetBitPerChnl() == 12 ? 12 : 8;
}

// Three or six bytes a pixel, rounded up to a multiple of 4. For example 17 pixels at 8 bits are
// 51 bytes, and (51 + 3) & ~3 gives 52.
int ReGrainRowBytes(int width, int depth) {
    return (width * (depth == 12 ? 6 : 3) + 3) & ~3;
}

// A custom curve changed: the next render in custom mode rebuilds that channel's tables.
int CurveChanged(Channel* c, float) {
    // The client data is the node that NewCurve registered together with this callback.
    auto* node = static_cast<ReGrainNode*>(ChGetClientData(c));
    if (!node) return 0;
    if (c == node->redCurve) node->redCurveChanged.changed = -1;
    if (c == node->greenCurve) node->greenCurveChanged.changed = -1;
    if (c == node->blueCurve) node->blueCurveChanged.changed = -1;
    return 0;
}

// Makes one curve under the father, with the node as client data for CurveChanged. The curve is
// linked to its father first, and from then on the constructor's cleanup reaches it only through
// "curves".
Channel* NewCurve(const char* name, Channel* father, ReGrainNode* node, int r, int g, int b, int sr,
                  int sg, int sb) {
    Channel* c = ChAllocate(name);
    if (!c) Error(80);
    ChSetFather(c, father);
    ChSetUpdateCallback(c, CurveChanged, node);
    ChSetColour(c, (uint16_t)r, (uint16_t)g, (uint16_t)b);
    ChSetSelectedColour(c, (uint16_t)sr, (uint16_t)sg, (uint16_t)sb);
    return c;
}

// Six zeroed tables in one block: 1536 floats at 8 bits, 24576 at 12. A failed allocation gives
// null instead of an exception, and the callers turn that into error 80.
float* AllocReGrainLuts(int depth) {
    return new (std::nothrow) float[6 * (size_t)(Limit(depth) + 1)]();
}

} // namespace

// The C library's additive feedback generator (degree 31, separation 3), seeded by the
// minimal standard generator and run 310 steps before its first output.
void GrainRandom::seed(unsigned int s) {
    // A zero state would stay zero through every multiplication below, so seed 0 gives the
    // sequence of seed 1.
    if (s == 0) s = 1;
    int32_t word = (int32_t)s;
    int32_t st[31];
    st[0] = word;
    for (int i = 1; i < 31; i++) {
        // Computes 16807 * word modulo 2147483647 without a product too large for 32 bits, by
        // splitting word at 127773. A negative result is brought back into range by adding the
        // modulus. Word 1 gives hi 0, lo 1 and the next word 16807.
        const long hi = word / 127773, lo = word % 127773;
        word = (int32_t)(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        st[i] = word;
    }
    for (int i = 0; i < 31; i++)
        r_[i] = st[i];
    // Entries 31 to 33 repeat entries 0 to 2, so the first sum, at index 34, adds entries 3 and
    // 31.
    for (int i = 31; i < 34; i++)
        r_[i] = st[i - 31];
    i_ = 34;
    for (int k = 0; k < 310; k++)
        next();
}

int GrainRandom::next() {
    // r[i] = r[i - 31] + r[i - 3], held in a ring of 34.
    const uint32_t v = (uint32_t)r_[(i_ - 31) % 34] + (uint32_t)r_[(i_ - 3) % 34];
    // The slot overwritten here held the term 34 steps back. Later sums reach back only 31 steps,
    // so nothing still needed is lost.
    r_[i_ % 34] = (int32_t)v;
    // Keeps the index within 34 to 67: subtracting a whole ring leaves every slot number the same,
    // and i_ - 31 never becomes negative.
    if (++i_ >= 68) i_ -= 34;
    // The lowest bit is dropped, which leaves 31 bits and a result that is never negative.
    return (int)(v >> 1);
}

ReGrainNode::ReGrainNode() {
    frameWidth = FrameWidth;
    frameHeight = FrameHeight;
    lutDepth = ProgramDepth();
    rowBytes = ReGrainRowBytes(frameWidth, lutDepth);
    lutBlock = AllocReGrainLuts(lutDepth);
    filterBlock = new (std::nothrow) int[18 * 256]();
    curves = ChAllocate("curves");
    // The destructor does not run for a constructor that throws, so whatever was obtained is
    // released here before the error is raised.
    if (!lutBlock || !filterBlock || !curves) {
        delete[] lutBlock;
        delete[] filterBlock;
        ChDispose(&curves);
        Error(80);
    }
    const int limit = Limit(lutDepth);
    // Cuts the two blocks into tables. At 8 bits the green gain table starts at 256 and the green
    // offset table at 1024. The green x filter starts at 3 * 256 and the green y filter at 12 *
    // 256.
    for (int c = 0; c < 3; c++) {
        lutGain[c] = lutBlock + (size_t)c * (limit + 1);
        lutOffset[c] = lutBlock + (size_t)(3 + c) * (limit + 1);
        filterX[c] = {0, filterBlock + (3 * c) * 256, filterBlock + (3 * c + 1) * 256,
                      filterBlock + (3 * c + 2) * 256};
        filterY[c] = {0, filterBlock + (9 + 3 * c) * 256, filterBlock + (9 + 3 * c + 1) * 256,
                      filterBlock + (9 + 3 * c + 2) * 256};
    }
    try {
        redCurve = NewCurve("red", curves, this, 255, 100, 100, 255, 0, 0);
        greenCurve = NewCurve("green", curves, this, 100, 255, 100, 0, 255, 0);
        blueCurve = NewCurve("blue", curves, this, 100, 100, 255, 0, 0, 255);
    } catch (...) {
        ChDispose(&curves);
        delete[] lutBlock;
        delete[] filterBlock;
        throw;
    }
    // A curve's frame axis is the pixel level, so it ends at 255 or 4095 with the depth, and curve
    // values end at 20.
    ChSetFrameClipping(curves, 1, 0, (float)limit);
    ChSetValueClipping(curves, 1, 0, 20);
    bits = lutDepth;
    // The backup has to follow the reset: it copies the defaults, so an undo before any edit
    // exchanges equal values. It also creates the first curveBackup.
    resetAll(1);
    backupAll(1);
    flush(63);
}

// Frees only what the node allocated. The bound frame buffers and the callback data stay with
// whoever bound them, and the three colour curves go with their father.
ReGrainNode::~ReGrainNode() {
    delete[] lutBlock;
    delete[] filterBlock;
    ChDispose(&curveBackup);
    ChDispose(&curves);
}

// Each bit of the mask works alone, and 63 sets them all. The crop corners are not in the lists
// because -1 in their cells means "not drawn": a flush must not lose a box the user has drawn.
void ReGrainNode::flush(int mask) {
    if (mask & 1) frontLoaded = -1;
    if (mask & 2) backLoaded = -1;
    if (mask & 4) matteLoaded = -1;
    if (mask & 8) readerFrame = -1;
    if (mask & 16) compositeFrame = compositeMatteMode = -1;
    if (mask & 32) {
        renderedFrame = -1;
        for (NodeIntParam* c : {&areaX1, &areaY1, &areaX2, &areaY2, &filmStock})
            c->changed = -1;
        for (NodeFlagParam* c : {&showRed, &showGreen, &showBlue, &exclusive, &redCurveChanged,
                                 &greenCurveChanged, &blueCurveChanged})
            c->changed = -1;
        for (NodeFloatParam* c :
             {&fStop, &redGain, &greenGain, &blueGain, &redRadiusX, &greenRadiusX, &blueRadiusX,
              &redRadiusY, &greenRadiusY, &blueRadiusY})
            c->changed = -1;
    }
}

// Every reader that applies is called, whatever the others returned, and the results are combined
// with OR. The back is read only in back mode 1 and the matte only in a mode other than 0.
int ReGrainNode::loadFrames(int f) {
    int loaded = 0;
    if (frontReader && front) loaded |= frontReader(this, f, front);
    if (backMode.value == 1 && backReader && back) loaded |= backReader(this, f, back);
    if (matteMode.value != 0 && matteReader && matte) loaded |= matteReader(this, f, matte);
    return loaded;
}

// Returns output f of the seed's sequence, counting from 0, so frame 0 takes the first output and
// frame 3 the fourth. The generator restarts on each call, so a frame's seed does not depend on
// the frames visited before, but the work grows with the frame number.
int ReGrainNode::channelSeed(unsigned int seed, int f) {
    random_.seed(seed);
    for (int i = 0; i < f; i++)
        random_.next();
    return random_.next();
}

int ReGrainNode::getRedSeed(int f) {
    return channelSeed(redSeed, f);
}

// Monochrome stocks take the red seed for green and blue too, so the three channels get the same
// noise and the grain has no colour.
int ReGrainNode::getGreenSeed(int f) {
    if (filmStock.value == FILM_STOCK_MONO || filmStock.value == GRAIN_STOCK_CUSTOM_MONO)
        return getRedSeed(f);
    return channelSeed(greenSeed, f);
}

int ReGrainNode::getBlueSeed(int f) {
    if (filmStock.value == FILM_STOCK_MONO || filmStock.value == GRAIN_STOCK_CUSTOM_MONO)
        return getRedSeed(f);
    return channelSeed(blueSeed, f);
}

// A hard reset also sets the ranges, which follow the frame size. A soft one leaves the crop
// corners, the show flags and the exclusive flag as they are.
void ReGrainNode::resetAll(int hard) {
    if (hard) {
        GrainHardReset(backMode, back ? 1 : 0, 0, 1, 1);
        GrainHardReset(matteMode, matte ? 1 : 0, 0, 2, 1);
        GrainHardReset(crop, 0);
        GrainHardReset(cropX1, 0, 0, frameWidth - 1, 1);
        GrainHardReset(cropY1, 0, 0, frameHeight - 1, 1);
        // Corners are inclusive, so the right edge of a frame 40 wide is 39.
        GrainHardReset(cropX2, frameWidth - 1, 0, frameWidth - 1, 1);
        GrainHardReset(cropY2, frameHeight - 1, 0, frameHeight - 1, 1);
        GrainHardReset(areaX1, 0, 0, frameWidth - 1, 1);
        GrainHardReset(areaY1, 0, 0, frameHeight - 1, 1);
        GrainHardReset(areaX2, frameWidth - 1, 0, frameWidth - 1, 1);
        GrainHardReset(areaY2, frameHeight - 1, 0, frameHeight - 1, 1);
        GrainHardReset(exclusive, 0);
        GrainHardReset(showRed, 1);
        GrainHardReset(showGreen, 1);
        GrainHardReset(showBlue, 1);
    } else {
        GrainSoftReset(backMode);
        GrainSoftReset(matteMode);
        GrainSoftReset(crop);
        for (NodeIntParam* c : {&areaX1, &areaY1, &areaX2, &areaY2})
            GrainSoftReset(*c);
    }
    // The radii belong to both groups, so they are reset twice here, to the same values.
    resetType(hard);
    resetCustom(hard);
}

namespace {

void ResetRadii(ReGrainNode& n, int hard) {
    for (NodeFloatParam* c : {&n.redRadiusX, &n.greenRadiusX, &n.blueRadiusX, &n.redRadiusY,
                              &n.greenRadiusY, &n.blueRadiusY}) {
        if (hard)
            GrainHardReset(*c, 0, 0, 100, 1);
        else
            GrainSoftReset(*c);
    }
}

} // namespace

void ReGrainNode::resetType(int hard) {
    if (hard) {
        // The range up to 8 takes in the two custom stocks, 7 and 8.
        GrainHardReset(filmStock, 0, 0, 8, 1);
        for (NodeFloatParam* c : {&redGain, &greenGain, &blueGain})
            GrainHardReset(*c, 0, 0, 10, 0.01f);
        GrainHardReset(fStop, 0, -3, 3, 1);
    } else {
        GrainSoftReset(filmStock);
        for (NodeFloatParam* c : {&redGain, &greenGain, &blueGain, &fStop})
            GrainSoftReset(*c);
    }
    ResetRadii(*this, hard);
}

// Clears the curves through their father and keys them at 0 on the last level of the table depth.
// The three marks are set after a soft reset too, so custom mode rebuilds its tables either way.
void ReGrainNode::resetCustom(int hard) {
    const float limit = (float)Limit(lutDepth);
    ChClear(curves);
    ChSetInterpType(curves, CH_INTERP_HERMITE);
    ChSetValue(curves, 0);
    ChKey(curves, limit, 1);
    for (NodeFlagParam* c : {&redCurveChanged, &greenCurveChanged, &blueCurveChanged}) {
        if (hard) GrainHardReset(*c, 0);
        c->changed = -1;
    }
    ResetRadii(*this, hard);
    plot = 0;
}

namespace {

void BackupRadii(ReGrainNode& n) {
    for (NodeFloatParam* c : {&n.redRadiusX, &n.greenRadiusX, &n.blueRadiusX, &n.redRadiusY,
                              &n.greenRadiusY, &n.blueRadiusY})
        GrainBackup(*c);
}

void UndoRadii(ReGrainNode& n) {
    for (NodeFloatParam* c : {&n.redRadiusX, &n.greenRadiusX, &n.blueRadiusX, &n.redRadiusY,
                              &n.greenRadiusY, &n.blueRadiusY})
        GrainUndo(*c);
}

// The custom curves' backup: a copy of "curves" that an undo exchanges with it.
void BackupCurves(ReGrainNode& n) {
    // The new copy is made before the old backup goes, so a failure leaves the earlier backup in
    // place.
    Channel* copy = ChCopy(n.curves);
    if (!copy) Error(80);
    ChDispose(&n.curveBackup);
    n.curveBackup = copy;
}

// Exchanges contents, not channels, so redCurve, greenCurve and blueCurve stay valid pointers. The
// temporary copy holds the live curves while the backup overwrites them.
void UndoCurves(ReGrainNode& n) {
    if (!n.curveBackup) return;
    Channel* copy = ChCopy(n.curves);
    if (!copy) Error(80);
    ChCopyInnarsNoCB(n.curveBackup, n.curves);
    ChCopyInnarsNoCB(copy, n.curveBackup);
    ChDispose(&copy);
    for (NodeFlagParam* c : {&n.redCurveChanged, &n.greenCurveChanged, &n.blueCurveChanged})
        c->changed = -1;
}

} // namespace

void ReGrainNode::backupType(int go) {
    if (!go) return;
    filmStock.backup = filmStock.value;
    for (NodeFloatParam* c : {&redGain, &greenGain, &blueGain, &fStop})
        GrainBackup(*c);
    BackupRadii(*this);
}

// The radii have one backup, shared with backupType, so this call replaces the radii saved there.
void ReGrainNode::backupCustom(int go) {
    if (!go) return;
    BackupCurves(*this);
    BackupRadii(*this);
}

void ReGrainNode::backupAll(int go) {
    if (!go) return;
    backupType(go);
    BackupCurves(*this);
}

// Swaps instead of restoring, so a second undo acts as a redo: value 5 with backup 3 becomes 3
// with 5, then 5 with 3 again.
void ReGrainNode::undoType() {
    std::swap(filmStock.value, filmStock.backup);
    for (NodeFloatParam* c : {&redGain, &greenGain, &blueGain, &fStop})
        GrainUndo(*c);
    UndoRadii(*this);
}

void ReGrainNode::undoCustom() {
    UndoCurves(*this);
    // UndoCurves returns early when there is no backup, so the marks are set here as well.
    for (NodeFlagParam* c : {&redCurveChanged, &greenCurveChanged, &blueCurveChanged})
        c->changed = -1;
    UndoRadii(*this);
}

// Does not go through undoCustom: undoType has already swapped the radii, and a second swap would
// put them back.
void ReGrainNode::undoAll() {
    undoType();
    for (NodeFlagParam* c : {&redCurveChanged, &greenCurveChanged, &blueCurveChanged})
        c->changed = -1;
    UndoCurves(*this);
}

int regrainAreaStride(int width, int depth) {
    return ReGrainRowBytes(width, depth);
}

int regrainSetBuffers(ReGrainNode* n, int width, int height, size_t bytes, unsigned char* front,
                      unsigned char* back, unsigned char* matte, unsigned char* grain,
                      unsigned char* spare, unsigned char* work) {
    const int depth = ClrGetBitPerChnl();
    // back, matte and spare are not tested, so they may be null.
    if (!n || (depth != 8 && depth != 12) || width < 17 || height < 17 || !front || !grain || !work)
        return 0;
    const size_t rb = (size_t)ReGrainRowBytes(width, depth);
    // One size is given for all buffers. A 64 x 64 frame at 8 bits needs 192 * 64 = 12288 bytes,
    // and 12287 are refused.
    if (bytes < rb * (size_t)height) return 0;
    if (depth != n->lutDepth) {
        // Tables for the new depth: allocated before anything changes.
        float* block = AllocReGrainLuts(depth);
        if (!block) Error(80);
        delete[] n->lutBlock;
        n->lutBlock = block;
        n->lutDepth = depth;
        const int limit = Limit(depth);
        // The old block is gone, so all six pointers must move to the new one. The filter tables
        // have the same size at both depths and stay.
        for (int c = 0; c < 3; c++) {
            n->lutGain[c] = block + (size_t)c * (limit + 1);
            n->lutOffset[c] = block + (size_t)(3 + c) * (limit + 1);
        }
        ChSetFrameClipping(n->curves, 1, 0, (float)limit);
        // The new tables are still zero, so the cells are marked for the next render to fill them.
        n->flush(32);
    }
    n->front = front;
    n->back = back;
    n->matte = matte;
    n->grain = grain;
    n->spare = spare;
    n->work = work;
    n->bufferBytes = bytes;
    n->rowBytes = (int)rb;
    // Rebinding buffers of the same size skips this and keeps the crop box and the area.
    if (width != n->frameWidth || height != n->frameHeight) {
        // A new size: the crop box and the area start again from the whole frame (the box
        // counts as not drawn).
        n->frameWidth = width;
        n->frameHeight = height;
        NodeIntParam* boxes[8] = {&n->cropX1, &n->cropY1, &n->cropX2, &n->cropY2,
                                  &n->areaX1, &n->areaY1, &n->areaX2, &n->areaY2};
        GrainResetBoxes(boxes, width, height);
    }
    // Only the defaults change; the current modes keep their values until a reset.
    n->backMode.defaultValue = back ? 1 : 0;
    n->matteMode.defaultValue = matte ? 1 : 0;
    return 1;
}

void regrainSetCallbacks(ReGrainNode* n, ReGrainReader front, void* frontData, ReGrainReader back,
                         void* backData, ReGrainReader matte, void* matteData, ReGrainWriter writer,
                         void* writerData, ReGrainFinish finish) {
    if (!n) return;
    n->frontReader = front;
    n->frontData = frontData;
    n->backReader = back;
    n->backData = backData;
    n->matteReader = matte;
    n->matteData = matteData;
    n->writer = writer;
    n->writerData = writerData;
    n->finish = finish;
    n->backMode.defaultValue = back ? 1 : 0;
    n->matteMode.defaultValue = matte ? 1 : 0;
}

// Loads first, then renders only in state 3 or with the crop on and all four corners drawn. The
// result is the render's when it ran, otherwise the combined result of the readers.
int loadAndRender(ReGrainNode* n, int frame, int flags) {
    const int loaded = n->loadFrames(frame);
    const bool cropDrawn = n->cropX1.changed != -1 && n->cropY1.changed != -1 &&
                           n->cropX2.changed != -1 && n->cropY2.changed != -1;
    if (n->state == 3 || (n->crop.value == 1 && cropDrawn)) return n->render(frame, flags);
    return loaded;
}
