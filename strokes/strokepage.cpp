// The stroke model's settings provider read from the paint page's globals: the settings that
// reach a new or edited stroke, the brush size numeric, the geometry frame, the viewer's zoom,
// auto key, brush sizes in pixels, the brush rate and the paste correction name.
#include "menu/viewing.h"
#include "paint/paintbrush.h"
#include "paint/paintpalettemem.h"
#include "paint/paintraster.h"
#include "paint/paintstate.h"
#include "strokes/geomstate.h"
#include "strokes/strokedraw.h"

#include <cstring>

namespace {

// Connects the stroke model to the paint page through a table of callbacks. StrokeSettingsUsePage
// fills the table, and from then on the callbacks read the page's globals at the moment they are
// called, so later changes on the page are seen without installing them again. LoadFromPage takes
// a whole snapshot of the settings for one stroke. The geometry frame is the one value kept here,
// and its setter also tells the handles about the change.
float paintGeometryFrameNumber = 1;

StrokeColour PageLevels(PaintColour c) {
    return StrokeColour{c.r, c.g, c.b, c.a};
}

// A colour box of the palette; the paint colour while the page has no palette memory.
StrokeColour Cell(int n) {
    // Without a palette each box gives the paint colour, so a gradient's two ends come out the
    // same.
    if (!Palette) return PageLevels(PaintColor);
    uint16_t c[4];
    PaletteGetCell(Palette, n, c);
    return StrokeColour{c[0], c[1], c[2], c[3]};
}

void CopyPageText(char* to, const char* from, size_t size) {
    // size must be at least 1. Longer text is cut to leave room for the terminator: a size of 4
    // turns "abcdef" into "abc".
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

void LoadFromPage(StrokeArgsRecord* a) {
    // The caller's choice of setting has to survive the reset on the next line. Fields not
    // assigned below keep the record's defaults.
    const int setting = a->setting;
    *a = StrokeArgsRecord{};
    a->setting = setting;
    a->type = paintGeometryType;
    // Lines have a draw type global of their own, counted one lower than the stroke's: a page
    // value of 0 reaches the stroke as 1.
    a->drawType =
        paintGeometryType == STROKE_LINE ? paintLineGeometryDrawType + 1 : paintGeometryDrawType;
    a->auxDrawType = paintGeometryAuxDrawType;
    a->gradientType = paintGeometryGradient;
    a->pasteBlendType = paintGeometryPasteBlendType;
    a->pointInterp = paintGeometryInterpType;
    a->shapeInterp = paintGeometryShapeInterpType;
    a->brushSize = BrushSizeNumeric.value;
    a->brushRate = BrushRateNumeric.value;
    a->brushPressure = BrushPressureNumeric.value;
    a->brushColour = BrushColorNumeric.value;
    a->brushJitter = BrushJitterNumeric.value;
    a->brushDirection = BrushDirectionNumeric.value;
    a->brushRoll = BrushRollNumeric.value;
    a->brushSizeSource = BrushSizeSource;
    a->brushRateSource = BrushRateSource;
    a->brushPressureSource = BrushPressureSource;
    a->brushColourSource = BrushColorSource;
    a->brushJitterSource = BrushJitterSource;
    a->brushDirectionSource = BrushDirectionSource;
    a->brushRollSource = BrushRollSource;
    a->medium = PaintMedium;
    a->filterOn = PaintFilter;
    // The limit is the size of the destination array, so a longer page name is cut rather than
    // written past its end.
    CopyPageText(a->filterName, PaintFilterName, sizeof a->filterName);
    a->fillColourSpace = PaintFillColourSpace;
    a->fillChannelR = PaintFillChannelR, a->fillChannelG = PaintFillChannelG;
    a->fillChannelB = PaintFillChannelB, a->fillChannelY = PaintFillChannelY;
    a->fillChannelU = PaintFillChannelU, a->fillChannelV = PaintFillChannelV;
    // The second and third colours (and so the gradient's ends) are the colour boxes the paint
    // colour is dropped on: box 1 and box 0, the graduated box's bottom and top.
    a->colour1 = PageLevels(PaintColor);
    // The numbering is crossed: the second colour comes from box 1 and the third from box 0.
    a->colour2 = Cell(1);
    a->colour3 = Cell(0);
    a->maskColour = float(PaintMaskNumeric.value);
    a->rotateZ = paintGeometryTransformRZNumeric.value;
    a->scaleX = paintGeometryTransformSXNumeric.value;
    a->scaleY = paintGeometryTransformSYNumeric.value;
    // Constant, as only the x and y scales are read from the page.
    a->scaleZ = 1;
    a->translateX = paintGeometryTransformTXNumeric.value;
    a->translateY = paintGeometryTransformTYNumeric.value;
    a->startFrame = paintGeometryStartFrameNumeric.value;
    a->endFrame = paintGeometryEndFrameNumeric.value;
    a->wireWidth = float(paintGeometryWireWidthNumeric.value);
    a->shadowShearX = float(paintGeometryShadShearXNumeric.value);
    a->shadowShearY = float(paintGeometryShadShearYNumeric.value);
    a->shadowScaleX = paintGeometryShadScaleXNumeric.value;
    a->shadowScaleY = paintGeometryShadScaleYNumeric.value;
    a->shadowOpacity = float(paintGeometryShadColourNumeric.value);
    a->shadowSoftness = float(paintGeometryShadSoftnessNumeric.value);
    a->fillRange = float(FillRangeNumeric.value);
    a->fillSoftness = float(FillSoftnessNumeric.value);
    a->embossLightDir = float(paintGeometryEmbossLdirNumeric.value);
    a->embossOffset = float(paintGeometryEmbossOffsetNumeric.value);
    // Copied as they stand when the arguments are loaded, so moving the clone offset later doesn't
    // change this record.
    a->cloneX = CloneX, a->cloneY = CloneY;
    a->brushType = PaintBrush;
    a->maskmode = MaskMode;
    a->textSize = float(paintGeometryTextSizeNumeric.value);
    a->textKern = float(paintGeometryTextKernNumeric.value);
    a->textItalic = float(paintGeometryTextItalizeNumeric.value);
    CopyPageText(a->textString, paintGeometryTextString, sizeof a->textString);
    CopyPageText(a->textFont, paintGeometryTextFont, sizeof a->textFont);
}

} // namespace

float p_getGeometryFrameNumber() {
    return paintGeometryFrameNumber;
}

void p_setGeometryFrameNumber(float frame) {
    // The old frame is read before it is overwritten, because the handles need both. The new one
    // is stored first, so code reached from p_handlesFollowFrame already gets it from the getter.
    const float was = paintGeometryFrameNumber;
    paintGeometryFrameNumber = frame;
    p_handlesFollowFrame(was, frame); // the handles stay on their strokes
}

// The lambdas capture nothing and so work as plain functions; they hold no state from the time of
// installation.
void StrokeSettingsUsePage() {
    StrokeSettings.loadStrokeArgs = LoadFromPage;
    StrokeSettings.getBrushSizeNumeric = [] { return BrushSizeNumeric.value; };
    StrokeSettings.setBrushSizeNumeric = [](int v) { BrushSizeNumeric.value = v; };
    StrokeSettings.geometryFrame = p_getGeometryFrameNumber;
    // With no current viewer the zoom counts as 1, and ViewingGetAppliedZoom isn't called.
    StrokeSettings.appliedZoom = [] {
        return ViewingGetCurrentViewer() ? ViewingGetAppliedZoom() : 1.0f;
    };
    StrokeSettings.autoKey = [] { return paintGeometryAutoKey; };
    StrokeSettings.brushSizeInPixels = PaintGetBrushSizeInPixels;
    // Once set, this replaces the rate of 90 that the ellipse sampler uses when there is no
    // callback.
    StrokeSettings.brushRate = [] { return BrushRateNumeric.value; };
    // Returns the page's own text, not a copy, so the caller sees later edits and must not free
    // it.
    StrokeSettings.correctPasteName = [] {
        return static_cast<const char*>(paintCorrectPasteName);
    };
    // The page supplies no track channel, and clearing the entry also drops one set by an earlier
    // provider.
    StrokeSettings.trackChannel = nullptr;
}
