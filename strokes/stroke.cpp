// Stroke records and lists: allocation, creation from the page's settings, disposal, linking,
// renaming and the list queries; and the table-filled settings provider the model starts with.
#include "strokes/stroke.h"
#include "strokes/strokedraw.h"

#include "channel/channel.h"
#include "frames/framesinit.h"
#include "paint/paintcanvas.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeshape.h"

#include <cstring>

// Static storage makes these null, which the list functions below read as an empty list. Those
// functions take the address of the head because prepending, unlinking or disposing can move it.
PaintStroke *paintGeometryStrokes, *paintCutPasteStrokes, *savePaintGeometryStrokes,
    *savePaintCutPasteStrokes, *paintAutoStrokePtr;
int paintGeometryMenu;
int gGradientMaskDraw;

// ---- The table provider ----

StrokeArgsRecord StrokeTableArgs = [] {
    // The braces zero the whole record, so a setting not listed here, such as a rotation, an
    // offset or a text string, is 0 or empty. Scales have to be named because 0 would collapse the
    // outline.
    StrokeArgsRecord a{};
    // A provider call does not return this value: loadStrokeArgs replaces it with
    // StrokeTableBrushSize, so that variable is the one to change.
    a.brushSize = 100;
    a.brushRate = 90;
    a.brushPressure = 100;
    a.brushColour = 100;
    a.brushJitter = 100;
    a.brushDirection = 100;
    a.brushRoll = 100;
    a.brushColourSource = 7;
    a.maskColour = 100;
    a.scaleX = a.scaleY = a.scaleZ = 1;
    a.startFrame = 1;
    a.endFrame = 10000;
    a.wireWidth = 2;
    a.shadowScaleX = a.shadowScaleY = 1;
    a.shadowOpacity = 100;
    a.fillRange = 50;
    a.fillSoftness = 100;
    a.embossLightDir = 1;
    a.embossOffset = 2;
    a.textSize = 50;
    return a;
}();
int StrokeTableBrushSize = 100, StrokeTableAutoKey = 0, StrokeTableBrushRate = 90;
float StrokeTableFrame = 1, StrokeTableZoom = 1;

namespace {

const char* TableCorrectName() {
    return "Linear";
}

// Zero and negative sizes give 0; a positive size gives one more than itself, held at 512. So 40
// gives 41 and 600 gives 512.
int TableBrushSizeInPixels(int size) {
    if (size <= 0) return 0;
    int d = size + 1;
    return d < 1 ? 1 : (d > 512 ? 512 : d);
}

} // namespace

void StrokeSettingsUseTable() {
    StrokeSettings.loadStrokeArgs = [](StrokeArgsRecord* a) {
        // The record assignment below overwrites every field, so the caller's setting number is
        // carried across it.
        const int setting = a->setting;
        *a = StrokeTableArgs;
        a->setting = setting;
        a->brushSize = StrokeTableBrushSize; // the brush size numeric, in screen units
    };
    // The entries are plain function pointers, so the lambdas capture nothing and read the table
    // variables at each call. A changed table value therefore shows at once, without installing
    // the provider again.
    StrokeSettings.getBrushSizeNumeric = [] { return StrokeTableBrushSize; };
    StrokeSettings.setBrushSizeNumeric = [](int v) { StrokeTableBrushSize = v; };
    StrokeSettings.geometryFrame = [] { return StrokeTableFrame; };
    StrokeSettings.appliedZoom = [] { return StrokeTableZoom; };
    StrokeSettings.autoKey = [] { return StrokeTableAutoKey; };
    StrokeSettings.brushSizeInPixels = TableBrushSizeInPixels;
    StrokeSettings.brushRate = [] { return StrokeTableBrushRate; };
    StrokeSettings.correctPasteName = TableCorrectName;
    StrokeSettings.trackChannel = nullptr;
}

StrokeSettingsProvider StrokeSettings = [] {
    StrokeSettingsUseTable();
    return StrokeSettings;
}();

// ---- Creation ----

size_t p_strokeDataBytes(int count, int valuesPerPoint, int pointType) {
    // 0 stands for a refusal: nothing to store, or more points than one array may have. The signed
    // values are tested before the casts, as a negative count would turn into a huge size. Ten
    // points of four values take 160 bytes as floats and 80 as 16-bit values.
    if (count <= 0 || valuesPerPoint <= 0 || count > STROKE_MAX_POINTS) return 0;
    return static_cast<size_t>(count) * static_cast<size_t>(valuesPerPoint) *
           (pointType == 1 ? 2u : 4u);
}

// Null means an empty or refused count as well as exhausted memory, so a caller for whom zero
// points are legal must test the count itself, as p_newStroke does.
void* p_newStrokeData(int count, int valuesPerPoint, int pointType) {
    const size_t bytes = p_strokeDataBytes(count, valuesPerPoint, pointType);
    if (!bytes) return nullptr;
    return p_calloc(1, bytes);
}

// Gives a bare record: no channels, names or point arrays. That is enough for recorded points,
// while the channel tree comes only with p_newStroke. Both layout values are stored in eight bits.
PaintStroke* p_allocateStroke(int valuesPerPoint, int pointType) {
    auto* s = static_cast<PaintStroke*>(p_calloc(1, sizeof(PaintStroke)));
    if (!s) return nullptr;
    s->dataPointsSize = static_cast<uint8_t>(valuesPerPoint);
    s->dataPointsType = static_cast<uint8_t>(pointType);
    // The frame size and centre are copied at creation, so a later change of the page's frame does
    // not reach the stroke through these fields.
    s->framebufferSize[0] = FrameWidth;
    s->framebufferSize[1] = FrameHeight;
    p_getImageCenter(&s->framebufferCenter[0], &s->framebufferCenter[1]);
    s->brushColourSource = 7;
    s->savedBrushColourSource = 7;
    return s;
}

// A missing text is no failure and stays null. The flag is only ever raised, so several calls can
// share one and be checked once at the end.
static char* DupOrNull(const char* text, bool* failed) {
    if (!text) return nullptr;
    char* copy = p_strdup(text);
    if (!copy) *failed = true;
    return copy;
}

// Builds in the order names, arrays, channels, settings. Until the channels exist any failure
// disposes the partial stroke and returns null, so the caller never gets a half-made one. The
// stroke is not linked into a list, and its coordinates are left for the caller to fill.
PaintStroke* p_newStroke(int type, int drawType, int count, StrokeColour c1, StrokeColour c2,
                         StrokeColour c3, const char* name, const char* pasteName,
                         const char* correctName, const char* prefixName, int valuesPerPoint,
                         int pointType) {
    PaintStroke* s = p_allocateStroke(valuesPerPoint, pointType);
    if (!s) return nullptr;
    bool failed = false;
    if (name) {
        s->name = DupOrNull(name, &failed);
    } else {
        // The name counter is moved before it is read, so that a generated name does not repeat
        // one in use.
        p_setUniqueStrokeNameCount(nullptr);
        char generated[32];
        snprintf(generated, sizeof generated, "%s%d", "stroke", p_getStrokeNameCount());
        s->name = DupOrNull(generated, &failed);
    }
    s->pasteName = DupOrNull(pasteName, &failed);
    s->colourCorrectName = DupOrNull(correctName, &failed);
    s->pastePrefixName = DupOrNull(prefixName, &failed);
    // A count of zero or less skips the arrays and still succeeds. A count above STROKE_MAX_POINTS
    // gets null arrays and fails below.
    if (count >= 1 && !failed) {
        s->dataPoints = p_newStrokeData(count, s->dataPointsSize, s->dataPointsType);
        // The tangent arrays hold floats whatever the point type.
        s->leftTangentDataPoints =
            static_cast<float*>(p_newStrokeData(count, s->dataPointsSize, 0));
        s->rightTangentDataPoints =
            static_cast<float*>(p_newStrokeData(count, s->dataPointsSize, 0));
        s->autoContinuityTangentDataPoints =
            static_cast<float*>(p_newStrokeData(count, s->dataPointsSize, 0));
        // One missing array fails the whole stroke, as the four are indexed by the same point
        // number.
        failed = !s->dataPoints || !s->leftTangentDataPoints || !s->rightTangentDataPoints ||
                 !s->autoContinuityTangentDataPoints;
    }
    if (failed) {
        p_disposeStroke(&s);
        return nullptr;
    }
    s->type = static_cast<uint8_t>(type);
    p_makeStrokeChannels(s);
    if (!s->rootChannel) {
        p_disposeStroke(&s);
        return nullptr;
    }
    p_setStrokeChannelDefaults(s);
    p_setStrokeChannelClipping(s);

    // The page's settings are loaded first and then overridden, so the caller's type and colours
    // win, and a new stroke starts without the page's transform or frame range. Setting 0 makes
    // p_setStrokeArgs apply the whole record.
    StrokeArgsRecord args{};
    StrokeSettings.loadStrokeArgs(&args);
    args.setting = 0;
    args.type = type;
    args.drawType = drawType;
    args.colour1 = c1;
    args.colour2 = c2;
    args.colour3 = c3;
    args.gradientType = 0;
    args.gradientStartX = args.gradientStartY = args.gradientEndX = args.gradientEndY = 0;
    args.gradientStartColour = c1;
    args.gradientEndColour = c2;
    args.gradientStartAlpha = args.gradientEndAlpha = 100;
    args.startFrame = 1;
    args.endFrame = 10000;
    args.rotateZ = 0;
    args.scaleX = args.scaleY = 1;
    args.translateX = args.translateY = 0;
    args.centreX = args.centreY = 0;
    p_setStrokeArgs(s, &args);
    // A negative count is stored as 0, so loops over the points need no test of their own.
    s->dataPointsCount = count > 0 ? count : 0;
    s->shapeCount = 0;
    s->alternateDefine = 0;
    return s;
}

PaintStroke* p_addStroke(PaintStroke** head, int type, int drawType, int count, StrokeColour c1,
                         StrokeColour c2, StrokeColour c3, const char* pasteName,
                         const char* correctName) {
    // The numeric is scaled only while the stroke is made, because p_newStroke reads it through
    // loadStrokeArgs. With 40 at zoom 2 it holds 80 meanwhile. The cast drops fractions: 33 at
    // zoom 1.5 gives 49.
    const int saved = StrokeSettings.getBrushSizeNumeric();
    const float zoom = StrokeSettings.appliedZoom();
    StrokeSettings.setBrushSizeNumeric(static_cast<int>(static_cast<float>(saved) * zoom));
    PaintStroke* s = p_newStroke(type, drawType, count, c1, c2, c3, nullptr, pasteName, correctName,
                                 nullptr, 2, 0);
    // Restored before the null test, so a failed creation leaves the page's numeric as it was too.
    StrokeSettings.setBrushSizeNumeric(saved);
    if (!s) return nullptr;
    p_initStrokeAutoContinuity(s, s->dataPointsCount);
    p_appendStroke(head, s);
    return s;
}

// ---- Disposal ----

void p_disposeStrokeChannels(PaintStroke* s) {
    if (!s) return;
    // During a pass the fields hold temporary channels outside the tree and the parking slots
    // the tree's own: the temporaries go, the tree's come back, then the tree goes whole.
    Channel** fields[9] = {&s->colour1R, &s->colour1G, &s->colour1B, &s->colour2R, &s->colour2G,
                           &s->colour2B, &s->colour3R, &s->colour3G, &s->colour3B};
    // Slot i belongs to field i, so this order must match the one used when parking. An empty slot
    // means the field still points into the tree; it is left alone, because disposing of the root
    // takes it and a second disposal would free it twice.
    for (int i = 0; i < 9; i++)
        if (s->parkedColourChannels[i]) {
            ChDispose(fields[i]);
            *fields[i] = s->parkedColourChannels[i];
            s->parkedColourChannels[i] = nullptr;
        }
    if (s->parkedBrushColour) {
        ChDispose(&s->brushColour);
        s->brushColour = s->parkedBrushColour;
        s->parkedBrushColour = nullptr;
    }
    s->passActive = 0;
    // The leaf fields are not reset here, so they must not be read again until new channels are
    // made.
    ChDispose(&s->rootChannel);
    ChDispose(&s->savedChannels);
}

// Does not touch the neighbours' links: unlink the stroke first, unless the whole list is going. A
// null address or a null stroke is ignored.
void p_disposeStroke(PaintStroke** address) {
    if (!address || !*address) return;
    PaintStroke* s = *address;
    p_free(&s->dataPoints);
    p_free(&s->leftTangentDataPoints);
    p_free(&s->rightTangentDataPoints);
    p_free(&s->autoContinuityTangentDataPoints);
    p_free(&s->name);
    p_free(&s->pastePrefixName);
    p_free(&s->pasteName);
    p_free(&s->colourCorrectName);
    p_disposeStrokeChannels(s);
    p_disposeAllShapes(&s->shapes);
    p_free(&s->savedDataPoints);
    p_free(&s->savedLeftTangentDataPoints);
    p_free(&s->savedRightTangentDataPoints);
    p_free(&s->savedAutoContinuityTangentDataPoints);
    p_disposeAllShapes(&s->savedShapes);
    p_free(&s->savedColourCorrectName);
    // The layout hangs off the record, so it must go before the record itself.
    p_freeTextLayout(s);
    p_free(address);
}

void p_disposeAllStrokes(PaintStroke** head, int toUndo) {
    if (!head) return;
    // Ownership moves to the undo buffer and nothing in the list is freed. The buffer is cleared
    // first because the assignments replace its list pointer. The saved flag drops to 0, as the
    // undo now holds whole strokes and not a saved state.
    if (toUndo == 1) {
        p_clearUndoBuffer();
        strokeUndoList = *head;
        strokeUndoMark = *head;
        strokeUndoStateSaved = 0;
        *head = nullptr;
        return;
    }
    PaintStroke* s = *head;
    while (s) {
        // The link is read before the record holding it is freed.
        PaintStroke* next = s->next;
        p_disposeStroke(&s);
        s = next;
    }
    *head = nullptr;
}

// ---- Linking ----

PaintStroke* p_tailStroke(PaintStroke* s) {
    if (!s) return nullptr;
    while (s->next)
        s = s->next;
    return s;
}

// Walks to the tail, so the cost grows with the list. The stroke's own next link is kept: pass an
// unlinked stroke, or those behind it come along.
void p_appendStroke(PaintStroke** head, PaintStroke* stroke) {
    if (!head || !stroke) return;
    if (!*head) {
        *head = stroke;
        stroke->prev = nullptr;
        return;
    }
    PaintStroke* last = p_tailStroke(*head);
    last->next = stroke;
    stroke->prev = last;
}

void p_prependStroke(PaintStroke** head, PaintStroke* stroke) {
    if (!head || !stroke) return;
    stroke->prev = nullptr;
    stroke->next = *head;
    if (*head) (*head)->prev = stroke;
    *head = stroke;
}

// The stroke must belong to this list, which is not checked. It is not freed; the caller owns it
// afterwards.
void p_unlinkStroke(PaintStroke** head, PaintStroke* stroke) {
    if (!head || !*head || !stroke) return;
    if (stroke == *head) {
        *head = stroke->next;
        if (*head) (*head)->prev = nullptr;
    } else {
        if (stroke->next) stroke->next->prev = stroke->prev;
        if (stroke->prev) stroke->prev->next = stroke->next;
    }
    stroke->next = stroke->prev = nullptr;
}

// ---- Names and queries ----

void p_setStrokeNames(PaintStroke* list) {
    p_resetStrokeNameCount();
    for (PaintStroke* s = list; s; s = s->next) {
        char name[32];
        snprintf(name, sizeof name, "%s%d", "stroke", p_getStrokeNameCount());
        // The copy is made before the old name goes, so a failed copy leaves the stroke its old
        // name. The number is used up either way, and the strokes after it keep numbers that match
        // their places.
        if (char* copy = p_strdup(name)) {
            p_free(&s->name);
            s->name = copy;
            ChSetName(s->rootChannel, name);
        }
        p_nextStrokeNameCount();
    }
}

int p_countStrokes(const PaintStroke* list, int all) {
    int n = 0;
    for (const PaintStroke* s = list; s; s = s->next)
        if (all == 1 || !s->hide) n++;
    return n;
}

// Numbers start at 1, and 0 means not in the list. The stroke asked for counts even when hidden:
// with the second of three hidden and all at 0, both the second and the third are number 2.
int p_getStrokeNumber(const PaintStroke* list, const PaintStroke* stroke, int all) {
    if (!list || !stroke) return 0;
    int n = 0;
    for (const PaintStroke* s = list; s; s = s->next) {
        if (all == 1 || !s->hide || s == stroke) n++;
        if (s == stroke) return n;
    }
    return 0;
}

// Compares addresses and never reads through the stroke, so a pointer to one already disposed of
// may be asked about.
int p_strokeInList(const PaintStroke* list, const PaintStroke* stroke) {
    if (!stroke) return 0;
    for (const PaintStroke* s = list; s; s = s->next)
        if (s == stroke) return 1;
    return 0;
}

int p_strokePasteNameInList(const PaintStroke* list, const char* name) {
    if (!name) return 0;
    // The undo list is searched as well, since its strokes can come back and would still need
    // their paste image. The cast gives both entries the one type the braces require.
    for (const PaintStroke* l : {static_cast<const PaintStroke*>(strokeUndoList), list})
        for (const PaintStroke* s = l; s; s = s->next)
            if (s->pasteName && strcmp(s->pasteName, name) == 0) return 1;
    return 0;
}

int p_countStrokePoints(const PaintStroke* list) {
    int n = 0;
    for (const PaintStroke* s = list; s; s = s->next)
        n += s->dataPointsCount;
    return n;
}

void p_printStroke(const PaintStroke*, const char*) {}
