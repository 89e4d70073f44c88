// Setting the colour-range keys from the picture: the key colour averaged under the pen, the
// tolerances and softnesses fitted to colours sampled with the pen or inside a sample box, the
// per-component numerics and the relative global offsets. Components are in letter order
// (R G B, Y U V, H L S); the key source holds them in buffer order (R G B, V Y U, S L H).
#pragma once

#include <cstdint>

struct NumericRecord;

// The pen as the sampling tools see it: -1 lifted, 0 pressed without a valid sample (not moved,
// outside the viewer or the image), 1 a sample at image position (ix, iy). force makes the
// first read count as a move.
struct KeySamplePenHooks {
    int (*sample)(float* ix, float* iy, int force);
    void (*waitOn)();
};
extern KeySamplePenHooks KeySamplePen;

void KeyFitTolerance(int mode, int low, int high, int key, NumericRecord* lowSoft,
                     NumericRecord* lowTol, NumericRecord* highTol, NumericRecord* highSoft);
void KeyFitSoftness(int mode, int sample, int key, NumericRecord* lowTol, NumericRecord* lowSoft,
                    NumericRecord* highSoft, NumericRecord* highTol);
// A sampled hue unwrapped around the key hue (HLS only).
int KeyUnwrapHue(int hue, int key);

void KeyPickTolerance(int mode);
void KeyPickSoftness(int mode);
// The minimum and maximum of the three components inside the sample box: 0 without a box.
int KeyBoxRange(int16_t range[6]);
void KeyRectSample();
void KeySampleChannelTolerance(int letter);
// The key colour of the current space averaged from the key-in image under the pen.
void KeyPickKeyColor();
void KeySetRGBKeyColor(int r, int g, int b);
void KeySetYUVKeyColor(int r, int g, int b);
void KeySetHLSKeyColor(int r, int g, int b);
void KeyPlotColor();
void KeySetTolColor();
void KeySetSoftColor();
// The global offsets: a drag, a typed value or a step moves every switched-on tolerance
// (softness) of the current space by the control's value from the ranges it was opened on.
void KeyGlobalTolerance(int phase);
void KeyGlobalSoftness(int phase);
// The offsets read 0 again once the ranges are no longer those they made (called whenever the
// page values are reloaded from the record).
void KeyGlobalOffsetsCheck();
// The numerics of one component of the current space: side is KEY_LOW_SOFT .. KEY_HIGH_SOFT.
void KeyRangeValueChanged(int phase, int letter, int side);
