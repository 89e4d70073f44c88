// The settings record applied to a stroke (all settings, or the one the operator just changed),
// keyed at the geometry frame by the auto-key rule; and the saved state of a stroke that undo
// exchanges with the live one.
#include "channel/channel.h"
#include "paint/paintmem.h"
#include "strokes/stroke.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <cstring>
#include <utility>

namespace {

// Packs two channels into the word layout that p_setColourChannels unpacks: red in the high half,
// green in the low half. Red 255 and green 128 give 0x00ff0080. Each channel has to fit 16 bits,
// or green would spill into red.
uint32_t Word1(const StrokeColour& c) {
    return (static_cast<uint32_t>(c.r) << 16) | c.g;
}
// Blue goes high and alpha low; p_setColourChannels reads only the high half, so alpha passed this
// way sets no leaf.
uint32_t Word2(const StrokeColour& c) {
    return (static_cast<uint32_t>(c.b) << 16) | c.a;
}

// Cuts the text at size - 1 bytes and terminates it in every case, so size must be at least 1.
// With size 4, "abcdef" becomes "abc". Bytes after the terminator keep their old content.
void CopyText(char* dst, const char* src, size_t size) {
    const size_t n = strnlen(src, size - 1);
    memmove(dst, src, n);
    dst[n] = 0;
}

} // namespace

// Setting 0 in the record applies every row below; any other number applies just the rows that
// list it, so one operator change leaves the rest of the stroke alone. Animated values go through
// leaf and follow the keying rule, while plain fields are overwritten for the whole stroke. Rows
// run top to bottom, and a later row may write a leaf that an earlier one has set.
void p_setStrokeArgs(PaintStroke* s, const StrokeArgsRecord* a) {
    if (!s || !a) return;
    const int n = a->setting;
    Channel* tracked = nullptr;
    auto on = [n](std::initializer_list<int> rows) {
        if (n == 0) return true;
        for (int r : rows)
            if (r == n) return true;
        return false;
    };
    // Remembers the last leaf written with track set, so a setting that writes several leaves
    // reports one: setting 46 ends with transformTy. Rows that pass false report nothing unless
    // they set tracked themselves.
    auto leaf = [&](Channel* c, float v, bool track) {
        p_setChannelAtGeometryFrame(c, v);
        if (track) tracked = c;
    };
    if (on({36})) s->type = static_cast<uint8_t>(a->type);
    if (on({37})) s->drawType = static_cast<uint8_t>(a->drawType);
    if (on({42})) s->auxDrawType = static_cast<uint8_t>(a->auxDrawType);
    if (on({70})) s->gradientType = a->gradientType;
    if (on({71})) {
        leaf(s->gradientStartX, a->gradientStartX, false);
        leaf(s->gradientStartY, a->gradientStartY, false);
        // x and y change together here, so the group above them is reported instead of either
        // leaf.
        tracked = s->gradientStartGroup;
    }
    if (on({72})) {
        leaf(s->gradientEndX, a->gradientEndX, false);
        leaf(s->gradientEndY, a->gradientEndY, false);
        tracked = s->gradientEndGroup;
    }
    if (on({73}))
        p_setColourChannels(s->gradientStartR, s->gradientStartG, s->gradientStartB,
                            Word1(a->gradientStartColour), Word2(a->gradientStartColour));
    if (on({74}))
        p_setColourChannels(s->gradientEndR, s->gradientEndG, s->gradientEndB,
                            Word1(a->gradientEndColour), Word2(a->gradientEndColour));
    if (on({75})) leaf(s->gradientStartA, static_cast<float>(a->gradientStartAlpha), false);
    if (on({76})) leaf(s->gradientEndA, static_cast<float>(a->gradientEndAlpha), false);
    if (on({48})) s->pasteBlendType = static_cast<uint8_t>(a->pasteBlendType);
    if (on({43})) s->pointInterp = static_cast<uint8_t>(a->pointInterp);
    if (on({45})) s->shapeInterp = static_cast<uint8_t>(a->shapeInterp);
    if (on({38}))
        p_setColourChannels(s->colour1R, s->colour1G, s->colour1B, Word1(a->colour1),
                            Word2(a->colour1));
    if (on({39})) {
        p_setColourChannels(s->colour2R, s->colour2G, s->colour2B, Word1(a->colour2),
                            Word2(a->colour2));
        // The second colour doubles as the start colour of the gradient, and the third below as
        // its end colour. On a full apply these rows come after 73 and 74, so the gradient ends up
        // with colour2 and colour3.
        p_setColourChannels(s->gradientStartR, s->gradientStartG, s->gradientStartB,
                            Word1(a->colour2), Word2(a->colour2));
    }
    if (on({40})) {
        p_setColourChannels(s->colour3R, s->colour3G, s->colour3B, Word1(a->colour3),
                            Word2(a->colour3));
        p_setColourChannels(s->gradientEndR, s->gradientEndG, s->gradientEndB, Word1(a->colour3),
                            Word2(a->colour3));
    }
    if (on({64})) leaf(s->maskColour, a->maskColour, false);
    if (on({65})) leaf(s->textSize, a->textSize, false);
    if (on({66})) leaf(s->textKern, a->textKern, false);
    if (on({67})) leaf(s->textItalic, a->textItalic, false);
    if (on({68})) CopyText(s->textString, a->textString, sizeof s->textString);
    if (on({69})) CopyText(s->textFont, a->textFont, sizeof s->textFont);
    // A text layout kept on the stroke was made for the earlier draw type, size, kerning, slant,
    // string or font, so a change to one of them drops it.
    if (on({37, 65, 66, 67, 68, 69})) p_freeTextLayout(s);
    if (on({2})) {
        float zoom = StrokeSettings.appliedZoom();
        // The negated test also catches NaN, which a plain zoom <= 0 check would let through. The
        // record's size is divided by the zoom, so 40 at zoom 2 is stored as 20.
        if (!(zoom > 0)) zoom = 1;
        leaf(s->brushSize, static_cast<float>(a->brushSize) / zoom, true);
    }
    if (on({3})) leaf(s->brushRate, static_cast<float>(a->brushRate), true);
    if (on({4})) leaf(s->brushPressure, static_cast<float>(a->brushPressure), true);
    if (on({9})) leaf(s->brushColour, static_cast<float>(a->brushColour), true);
    if (on({17})) s->brushColourSource = a->brushColourSource;
    if (on({1})) s->brushType = a->brushType;
    if (on({6})) leaf(s->brushJitter, static_cast<float>(a->brushJitter), true);
    if (on({7})) leaf(s->brushDirection, static_cast<float>(a->brushDirection), true);
    if (on({8})) leaf(s->brushRoll, static_cast<float>(a->brushRoll), true);
    if (on({10})) s->brushSizeSource = a->brushSizeSource;
    if (on({11})) s->brushRateSource = a->brushRateSource;
    if (on({12})) s->brushPressureSource = a->brushPressureSource;
    if (on({14})) s->brushJitterSource = a->brushJitterSource;
    if (on({15})) s->brushDirectionSource = a->brushDirectionSource;
    if (on({16})) s->brushRollSource = a->brushRollSource;
    if (on({19})) s->medium = static_cast<int16_t>(a->medium);
    if (on({44})) {
        s->filterOn = static_cast<int16_t>(a->filterOn);
        CopyText(s->filterName, a->filterName, sizeof s->filterName);
    }
    if (on({20})) s->maskmode = static_cast<int16_t>(a->maskmode);
    if (on({49})) s->fillColourSpace = static_cast<uint8_t>(a->fillColourSpace);
    // One bit per channel, from bit 0 to bit 5 in the order R, G, B, U, Y, V. Only the lowest bit
    // of each record field counts. R, B and Y on give 1 + 4 + 16 = 21.
    if (on({50}))
        s->fillChannelSelect = static_cast<uint8_t>(
            (a->fillChannelR & 1) | (a->fillChannelG & 1) << 1 | (a->fillChannelB & 1) << 2 |
            (a->fillChannelU & 1) << 3 | (a->fillChannelY & 1) << 4 | (a->fillChannelV & 1) << 5);
    // Several rows may name the same setting: 28 sets both scales, 32 both translations, 35 both
    // centre coordinates, and 46 rotation, scale and translation together but not the centre.
    if (on({23, 24, 46})) leaf(s->transformRz, a->rotateZ, true);
    if (on({25, 28, 46})) leaf(s->transformSx, a->scaleX, true);
    if (on({26, 28, 46})) leaf(s->transformSy, a->scaleY, true);
    if (on({29, 32, 46})) leaf(s->transformTx, a->translateX, true);
    if (on({30, 32, 46})) leaf(s->transformTy, a->translateY, true);
    if (on({33, 35})) leaf(s->transformCx, a->centreX, true);
    if (on({34, 35})) leaf(s->transformCy, a->centreY, true);
    if (on({41})) {
        s->clone[0] = static_cast<float>(a->cloneX);
        s->clone[1] = static_cast<float>(a->cloneY);
        s->clone[2] = static_cast<float>(a->cloneOriginX);
        s->clone[3] = static_cast<float>(a->cloneOriginY);
    }
    if (on({47})) {
        const char* name =
            StrokeSettings.correctPasteName ? StrokeSettings.correctPasteName() : nullptr;
        // The new name is copied before the old one is freed, so a hook that returns this stroke's
        // own string still gives a valid copy. With no hook or no name the stroke ends up without
        // a correction name.
        char* copy = name ? p_strdup(name) : nullptr;
        p_free(&s->colourCorrectName);
        s->colourCorrectName = copy;
    }
    if (on({51})) leaf(s->wireWidth, a->wireWidth, true);
    if (on({52})) leaf(s->shadowShearX, a->shadowShearX, true);
    if (on({53})) leaf(s->shadowShearY, a->shadowShearY, true);
    if (on({54})) leaf(s->shadowScaleX, a->shadowScaleX, true);
    if (on({55})) leaf(s->shadowScaleY, a->shadowScaleY, true);
    if (on({58})) leaf(s->shadowOpacity, a->shadowOpacity, true);
    if (on({59})) leaf(s->shadowSoftness, a->shadowSoftness, true);
    if (on({62})) leaf(s->embossOffset, a->embossOffset, true);
    if (on({63})) leaf(s->embossLightDir, a->embossLightDir, true);
    if (on({60})) leaf(s->fillRange, a->fillRange, true);
    if (on({61})) leaf(s->fillSoftness, a->fillSoftness, true);
    if (on({56})) s->startFrame = a->startFrame;
    if (on({57})) s->endFrame = a->endFrame;
    // A full apply has no single changed leaf to report, so the callback runs only for a single
    // setting, and only if a leaf or group was noted.
    if (n != 0 && tracked && StrokeSettings.trackChannel) StrokeSettings.trackChannel(tracked);
}

// ---- Saved state ----

namespace {

// The four arrays describe the same points and are released together, so a saved set is either
// whole or empty.
void FreeSavedPoints(PaintStroke* s) {
    p_free(&s->savedDataPoints);
    p_free(&s->savedLeftTangentDataPoints);
    p_free(&s->savedRightTangentDataPoints);
    p_free(&s->savedAutoContinuityTangentDataPoints);
}

} // namespace

// Plain fields are copied by value; the name, channels, points and shapes get copies of their own,
// so later edits cannot reach them. Each earlier copy is released first, which allows repeated
// saves but requires the saved pointers to be null or valid on entry, as p_resetStrokeSaveArea
// leaves them.
void p_saveStrokeState(PaintStroke* s) {
    if (!s) return;
    s->savedValid = 1;
    p_free(&s->savedColourCorrectName);
    if (s->colourCorrectName) s->savedColourCorrectName = p_strdup(s->colourCorrectName);
    s->savedPasteBlendType = s->pasteBlendType;
    s->savedFillChannelSelect = s->fillChannelSelect;
    s->savedFillColourSpace = s->fillColourSpace;
    s->savedDrawType = s->drawType;
    s->savedAuxDrawType = s->auxDrawType;
    s->savedPointInterp = s->pointInterp;
    s->savedMedium = s->medium;
    s->savedMaskmode = s->maskmode;
    s->savedFilterOn = s->filterOn;
    memcpy(s->savedFilterName, s->filterName, sizeof s->filterName);
    memcpy(s->savedTextString, s->textString, sizeof s->textString);
    memcpy(s->savedTextFont, s->textFont, sizeof s->textFont);
    s->savedStartFrame = s->startFrame;
    s->savedEndFrame = s->endFrame;
    s->savedBrushType = s->brushType;
    s->savedBrushSizeSource = s->brushSizeSource;
    s->savedBrushRateSource = s->brushRateSource;
    s->savedBrushPressureSource = s->brushPressureSource;
    s->savedBrushJitterSource = s->brushJitterSource;
    s->savedBrushDirectionSource = s->brushDirectionSource;
    s->savedBrushRollSource = s->brushRollSource;
    s->savedBrushColourSource = s->brushColourSource;
    s->savedGradientType = s->gradientType;
    ChDispose(&s->savedChannels);
    if (s->rootChannel) s->savedChannels = ChCopy(s->rootChannel);
    FreeSavedPoints(s);
    const int n = s->dataPointsCount, size = s->dataPointsSize, type = s->dataPointsType;
    p_copyDataPoints(s->dataPoints, &s->savedDataPoints, n, size, type, 1);
    // The tangent arrays hold floats whatever the point type.
    p_copyDataPoints(s->leftTangentDataPoints,
                     reinterpret_cast<void**>(&s->savedLeftTangentDataPoints), n, size, 0, 1);
    p_copyDataPoints(s->rightTangentDataPoints,
                     reinterpret_cast<void**>(&s->savedRightTangentDataPoints), n, size, 0, 1);
    p_copyDataPoints(s->autoContinuityTangentDataPoints,
                     reinterpret_cast<void**>(&s->savedAutoContinuityTangentDataPoints), n, size, 0,
                     1);
    // If one of the four copies is missing, the others go too and the count becomes 0, so the
    // count never promises points that are not there.
    if (s->savedDataPoints && s->savedLeftTangentDataPoints && s->savedRightTangentDataPoints &&
        s->savedAutoContinuityTangentDataPoints) {
        s->savedDataPointsCount = n;
    } else {
        FreeSavedPoints(s);
        s->savedDataPointsCount = 0;
    }
    p_disposeAllShapes(&s->savedShapes);
    s->savedShapes = p_copyAllShapes(s->shapes);
    s->savedShapeCount = s->shapeCount;
    s->savedShapeInterp = s->shapeInterp;
    strokeUndoStateSaved = 1;
}

// Only the marks are cleared; the copies stay allocated, and the next p_saveStrokeState on the
// stroke releases them.
void p_clearSaveStrokeState(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next)
        s->savedValid = 0;
}

// Exchanges rather than restores, so a second call brings back the state before the first: the
// same step serves undo and redo. savedValid is not looked at here, so the caller must know that a
// state was saved.
void p_swapStrokeState(PaintStroke* s) {
    if (!s) return;
    using std::swap;
    swap(s->pasteBlendType, s->savedPasteBlendType);
    swap(s->fillChannelSelect, s->savedFillChannelSelect);
    swap(s->fillColourSpace, s->savedFillColourSpace);
    swap(s->drawType, s->savedDrawType);
    swap(s->medium, s->savedMedium);
    swap(s->maskmode, s->savedMaskmode);
    swap(s->auxDrawType, s->savedAuxDrawType);
    swap(s->colourCorrectName, s->savedColourCorrectName);
    swap(s->pointInterp, s->savedPointInterp);
    swap(s->filterOn, s->savedFilterOn);
    swap(s->filterName, s->savedFilterName);
    swap(s->textString, s->savedTextString);
    swap(s->textFont, s->savedTextFont);
    swap(s->startFrame, s->savedStartFrame);
    swap(s->endFrame, s->savedEndFrame);
    swap(s->brushType, s->savedBrushType);
    swap(s->brushSizeSource, s->savedBrushSizeSource);
    swap(s->brushRateSource, s->savedBrushRateSource);
    swap(s->brushPressureSource, s->savedBrushPressureSource);
    swap(s->brushJitterSource, s->savedBrushJitterSource);
    swap(s->brushDirectionSource, s->savedBrushDirectionSource);
    swap(s->brushRollSource, s->savedBrushRollSource);
    swap(s->brushColourSource, s->savedBrushColourSource);
    swap(s->gradientType, s->savedGradientType);
    // The leaf fields of the stroke point into the tree under rootChannel, so the contents are
    // exchanged and both trees stay where they are; swapping the roots would leave those fields
    // pointing into the saved tree. If the temporary copy fails, both sets of channels remain as
    // they were.
    if (s->rootChannel && s->savedChannels) {
        Channel* live = ChCopy(s->rootChannel);
        if (live) {
            ChCopyInnars(s->savedChannels, s->rootChannel);
            ChCopyInnars(live, s->savedChannels);
            ChDispose(&live);
        }
    }
    // Ownership moves with the pointers, so nothing is copied or freed and each array still has
    // one owner.
    swap(s->dataPointsCount, s->savedDataPointsCount);
    swap(s->dataPoints, s->savedDataPoints);
    swap(s->leftTangentDataPoints, s->savedLeftTangentDataPoints);
    swap(s->rightTangentDataPoints, s->savedRightTangentDataPoints);
    swap(s->autoContinuityTangentDataPoints, s->savedAutoContinuityTangentDataPoints);
    swap(s->shapes, s->savedShapes);
    swap(s->shapeCount, s->savedShapeCount);
    swap(s->shapeInterp, s->savedShapeInterp);
    p_freeTextLayout(s);
}

// Nulls the pointers without freeing them, for a stroke whose saved fields hold nothing it owns,
// such as fresh memory or a bytewise copy of another stroke. Used on a stroke with live saved
// copies, it would lose them.
void p_resetStrokeSaveArea(PaintStroke* s) {
    if (!s) return;
    s->savedValid = 0;
    s->savedColourCorrectName = nullptr;
    s->savedPasteBlendType = s->savedFillChannelSelect = s->savedFillColourSpace = 0;
    s->savedDrawType = s->savedAuxDrawType = s->savedPointInterp = 0;
    s->savedMedium = s->savedMaskmode = s->savedFilterOn = 0;
    s->savedStartFrame = s->savedEndFrame = s->savedBrushType = 0;
    s->savedBrushSizeSource = s->savedBrushRateSource = s->savedBrushPressureSource = 0;
    s->savedBrushJitterSource = s->savedBrushDirectionSource = s->savedBrushRollSource = 0;
    s->savedBrushColourSource = 7;
    s->savedChannels = nullptr;
    s->savedDataPointsCount = 0;
    s->savedDataPoints = nullptr;
    s->savedLeftTangentDataPoints = s->savedRightTangentDataPoints = nullptr;
    s->savedAutoContinuityTangentDataPoints = nullptr;
    s->savedShapes = nullptr;
    s->savedShapeInterp = 0;
    s->savedShapeCount = 0;
    s->passActive = 0;
    s->passChangeDrawTypes = 0;
    for (auto& c : s->parkedColourChannels)
        c = nullptr;
    s->parkedBrushColour = nullptr;
}
