// Test fixture of the geometry worlds: the stroke drawing fixture (a 160 x 120 frame on the
// off-screen canvas, 8 bits) with the page's buffers taken (destination, mask, undo copies,
// refresh), the stroke model reading the page's settings, the graphics world active, and the pen
// and keys played from a script: each sample is a screen position in image pixels from the
// image's corner and the button state; past the end of the script the pen presses outside the
// display and lifts, which ends any placement or entry.
#pragma once

#include "strokes/strokedrawtest.h" // first: GoogleTest before the X headers

#include "channel/channel.h"
#include "display/pointer.h"
#include "paint/paintchannelpage.h"
#include "strokes/geomcreate.h"
#include "strokes/geominput.h"
#include "strokes/strokeshape.h"

#include <cstdio>
#include <vector>

struct GeomPenSample {
    float x, y; // image pixels
    int button;
};

class GeomTest : public StrokeDrawTest {
protected:
    static inline std::vector<GeomPenSample> script;
    static inline size_t next = 0;
    static inline int keys = 0;
    static inline int overrun = 0; // reads past the end of the script
    static inline float originX = 0, originY = 0;
    GeomInput savedInput = GeomPointer;
    GeomFrameHooks savedFrames = GeomFrames;
    PaintBuffer* taken[5] = {};

    static int Read() {
        short x, y;
        int button;
        if (next < script.size()) {
            const GeomPenSample& s = script[next++];
            x = short(originX + s.x), y = short(originY + s.y), button = s.button;
        } else {
            // Outside the display: pressed once, then up.
            x = -1000, y = -1000;
            button = overrun++ % 2 == 0;
        }
        PointerDeltaX = short(x - PointerX), PointerDeltaY = short(y - PointerY);
        PointerX = x, PointerY = y;
        return button;
    }

    void SetUp() override {
        StrokeDrawTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_GE(PaintAllocateBuffers(PAINT_BUF_FRAME, 6), 5);
        PaintBuffer** roles[5] = {&PaintDestinationPBuf, &PaintMaskPBuf, &PaintUndoPBuf,
                                  &PaintUndoMaskPBuf, &PaintGeometryRefreshPBuf};
        for (int i = 0; i < 5; i++) {
            taken[i] = PaintGetLockedBuffer(PAINT_BUF_FRAME);
            ASSERT_NE(taken[i], nullptr);
            PaintClearBuffer(&taken[i]->Fh, PaintColour{0, 0, 0, 0});
            *roles[i] = taken[i];
        }
        StrokeSettingsUsePage();
        p_setGeometryFrameNumber(1);
        paintGeometryAutoKey = 0;
        PaintColor = PaintColour{255, 0, 0, 255};
        PaintMedium = 0;
        PaintFilter = 0;
        PaintShow = 0;
        PaintBoth = 0;
        MaskMode = 0;
        paintGeometryType = 0;
        paintGeometryDrawType = 0;
        paintGeometryDisplayType = 0;
        paintGeometryRegen = 0;
        paintGeometryField = 0;
        paintGeometryTackType = 0;
        paintGeometryEditType = 0;
        paintAutoGotoEdit = 0;
        paintGeometryAll = 0;
        paintGeometryGradient = 0;
        paintGeometryPrefPointInk = 0;
        paintMultiLineGeometry = 0;
        paintGeometryTransformSXNumeric.value = paintGeometryTransformSYNumeric.value = 1;
        paintGeometryTransformTXNumeric.value = paintGeometryTransformTYNumeric.value = 0;
        paintGeometryTransformRZNumeric.value = 0;
        paintGeometryStartFrameNumeric.value = 1;
        paintGeometryEndFrameNumeric.value = 100000;
        PaintFrameNumeric = {1, 1, 100000, 1};
        PaintFramesNumeric = {1, 1, 100000, 1};
        paintGeometryMenu = 1;
        // The paste correction a new paste takes, as the page starts with it (a reset makes it
        // "Linear").
        std::snprintf(paintCorrectPasteName, PAINT_NAME_SIZE, "%s", "Paste");
        paintGeometryStrokes = paintCutPasteStrokes = nullptr;
        currentPaintStroke = nullptr;
        script.clear();
        next = 0, keys = 0, overrun = 0;
        p_worldToScreen(TILE_DUMMY, 0, 0, &originX, &originY);
        PointerX = short(originX), PointerY = short(originY);
        GeomPointer.read = Read;
        GeomPointer.keys = [] { return keys; };
        GeomPointer.waitOff = [] {
            while (Read()) {
            }
        };
        GeomPointer.zoomPan = nullptr; // no view keys unless a test gives some
    }
    void TearDown() override {
        if (!IsSkipped()) {
            GeomPointer = savedInput;
            GeomFrames = savedFrames;
            p_freeAnimHier(&geometryChannel);
            p_disposeAllStrokes(&paintGeometryStrokes, 0);
            p_disposeAllStrokes(&paintCutPasteStrokes, 0);
            currentPaintStroke = nullptr;
            paintGeometryMenu = 0;
            PaintDestinationPBuf = PaintMaskPBuf = PaintUndoPBuf = PaintUndoMaskPBuf =
                PaintGeometryRefreshPBuf = nullptr;
            for (PaintBuffer* b : taken)
                if (b) PaintReleaseBuffer(b);
        }
        StrokeSettingsUseTable();
        StrokeDrawTest::TearDown();
    }

    // The script from here on.
    static void Pen(std::vector<GeomPenSample> samples) {
        script = std::move(samples);
        next = 0, overrun = 0;
    }
    // The fixture's list becomes the page's.
    void Seed(PaintStroke*) {
        paintStrokes = list;
        list = nullptr;
    }
    // A red rectangle 20 x 20 at (10, 50), moved right by 80 between frames 1 and 5 (keyed with
    // auto key), left in the fixture's list; the geometry frame back on 1.
    PaintStroke* KeyedRectangle() {
        PaintStroke* s = Make(STROKE_RECTANGLE, {10, 50, 30, 70});
        paintGeometryAutoKey = 1;
        p_setGeometryFrameNumber(1);
        p_setChannelAtGeometryFrame(s->transformTx, 0);
        p_setGeometryFrameNumber(5);
        p_setChannelAtGeometryFrame(s->transformTx, 80);
        paintGeometryAutoKey = 0;
        p_setGeometryFrameNumber(1);
        return s;
    }
    static const float* P(const PaintStroke* s, int k) { return p_strokePoint(s, k); }
    // Pixels of a buffer whose red is above a level (half by default), and their centre.
    int RedPixels(const PaintBuffer* b, float* cx = nullptr, float* cy = nullptr, int row = -1,
                  int above = 128) const {
        const auto* px = static_cast<const uint8_t*>(b->Fh.buffer);
        int n = 0;
        double sx = 0, sy = 0;
        for (int y = 0; y < painttest::FH; y++) {
            if (row >= 0 && y != row) continue;
            for (int x = 0; x < painttest::FW; x++)
                if (px[(size_t(y) * painttest::FW + x) * 4] > above) n++, sx += x, sy += y;
        }
        if (cx) *cx = n ? float(sx / n) : -1;
        if (cy) *cy = n ? float(sy / n) : -1;
        return n;
    }
};
