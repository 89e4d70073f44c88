// Test fixture of the stroke model: 8 bits per channel, the table-filled page settings at their
// defaults, frame 1, auto key off, empty lists, an empty undo buffer and the name counter at 1.
#pragma once

#include "frame/colordepth.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "strokes/stroke.h"
#include "strokes/strokeedit.h"

#include <gtest/gtest.h>

#include <vector>

class StrokeTest : public ::testing::Test {
protected:
    StrokeArgsRecord savedArgs = StrokeTableArgs;
    PaintStrokeHooks savedHooks = PaintStrokeHook;

    void SetUp() override {
        ClrSetDepth(8, 0);
        StrokeSettingsUseTable();
        StrokesInstallHooks(); // the paint engine's matrices read strokes through them
        StrokeTableFrame = 1;
        StrokeTableAutoKey = 0;
        StrokeTableZoom = 1;
        StrokeTableBrushSize = 100;
        StrokeTableBrushRate = 90;
        MaskMode = 0;
        gGradientMaskDraw = 0;
        paintGeometryMenu = 0;
        paintStrokes = nullptr;
        p_clearUndoBuffer();
        p_resetStrokeNameCount();
    }
    void TearDown() override {
        p_disposeAllStrokes(&paintStrokes, 0);
        p_disposeAllStrokes(&list, 0);
        p_clearUndoBuffer();
        StrokeTableArgs = savedArgs;
        PaintStrokeHook = savedHooks;
    }

    PaintStroke* list = nullptr;
    static constexpr StrokeColour kWhite{255, 255, 255, 255};

    // A float stroke of the given type appended to list, with its points set.
    PaintStroke* Add(int type, std::vector<float> xy, int drawType = 0) {
        PaintStroke* s = p_addStroke(&list, type, drawType, static_cast<int>(xy.size() / 2), kWhite,
                                     kWhite, kWhite, nullptr, nullptr);
        if (s)
            for (size_t i = 0; i < xy.size(); i++)
                static_cast<float*>(s->dataPoints)[i] = xy[i];
        return s;
    }
    // The names of a list in order, joined.
    static std::string Names(const PaintStroke* l) {
        std::string out;
        for (; l; l = l->next)
            out += std::string(l->name) + (l->next ? " " : "");
        return out;
    }
};
