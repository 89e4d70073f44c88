// The matte pipeline: crop, key-in blur and conversion, the key pass, shrink or grow, erode,
// matte blur, the garbage mask and the matte curves into the front and back outputs, and the
// views (grey matte, result and comp) in software. Lazy: the recompute marks say what to redo.
#pragma once

#include <cstdint>

enum { KEY_SIDE_FRONT = 0, KEY_SIDE_BACK = 1 };

void KeyComputeMatte();
void KeyRefreshMatte();
void KeyRenderFrame();
// One matte output: curve (may be null), mask, cut or add by mode and inversion. destination
// is one channel when step is 1, else the alpha of a four-channel buffer.
void KeyApplyMatte(int side, const void* source, void* destination, int step, const void* mask,
                   const uint16_t* curve);
void KeyOutputMattes();
void KeyGreyExpand();
void KeyResultView();
void KeyCompView();
void KeyExpandToRGBA(void* destination, const void* source, int alphaFlag, int alphaValue);
void KeyFilterKeyIn();
void KeyConvertKeyIn();
void KeyBoxFilter(const void* source, int width, int height, void* destination);

// Mask and crop.
void KeyMaskRender();
void KeyMaskSetShapeIndex();
void KeyMaskKeyShape();
void KeyMaskUnkeyShape();
void KeyCropBoxChanged();
void KeyLassosActivate();
void KeyLassosDraw();
// What KeyLassosDraw draws with: the page's overlay drawing of both lassos (none without a page).
extern void (*KeyLassosDrawFunction)();

// Menu actions.
void KeyErodeAction(int on);
void KeyShrinkAction(int on);
void KeyErodeWidthAction(int phase);
void KeyShrinkWidthAction(int phase);
void KeyInvertAction(int on);
void KeySetMenuAction(int value);
void KeyMatteMenuAction(int value);
