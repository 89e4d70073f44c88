// Test helper: a stand-in stroke record (kind, box and transform) served through the strokes
// hook table for the life of the object, as the strokes module will serve its own.
#pragma once

#include "paint/paintstrokehooks.h"

struct PaintStroke {
    int kind = 1;
    float box[4] = {0, 0, 0, 0};
    PaintStrokeTransform t{0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
};

struct FakeStrokeHooks {
    PaintStrokeHooks saved = PaintStrokeHook;
    FakeStrokeHooks() {
        PaintStrokeHook.strokeKind = [](const PaintStroke* s) { return s->kind; };
        PaintStrokeHook.strokeBox = [](const PaintStroke* s, float b[4]) {
            for (int i = 0; i < 4; i++)
                b[i] = s->box[i];
        };
        PaintStrokeHook.getTrans = [](const PaintStroke* s, PaintStrokeTransform* t) { *t = s->t; };
    }
    ~FakeStrokeHooks() { PaintStrokeHook = saved; }
};
