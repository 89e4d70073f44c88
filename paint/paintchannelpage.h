// The paint page's channels: the root channel "Paint" every stroke channel hangs under, and the
// channel editor embedded in the page that shows and edits them (menu rows, pen press and hover,
// drag and typed editing of the current channel with auto key, resets, keys, copy and paste,
// curve or track view, the current frame).
#pragma once

#include "paint/paintstate.h"

#include <cstdint>

struct Channel;
struct ChannelEditorRecord;

extern ChannelEditorRecord* PaintChe; // null until PaintChannelEditorInit
extern Channel* PaintChn;             // the root "Paint"; null until PaintChannelEditorInit

// Menu values of the editor rows.
extern int PaintChannelEditMode, PaintChannelInterp, PaintChannelExtrap, PaintChannelTrack;
// The editor is drawn only while the palette's swipe is 0.
extern int SwipeY;
// The value typed on the keypad for the current channel.
extern PaintFloatNumeric PaintChannelNumericValue;

// Called after the page's geometry changed: redraws the strokes with the standard redraw (set
// by the strokes module; empty without it).
extern void (*PaintChannelRedrawGeometry)(int swap);
// The strokes evaluated and drawn again at the frame the page stepped to (set by the strokes
// module; empty without it).
extern void (*PaintGeometryFrameHook)(float frame);
// The strokes' transform handles follow what an edit in the editor does to the strokes'
// translation: begin remembers every stroke's translation, follow moves each stroke's handle by
// the change since then and remembers anew, end follows and forgets (begin and end nest). Set
// by the strokes module; empty without it.
struct PaintChannelHandleHooks {
    void (*begin)();
    void (*follow)();
    void (*end)();
};
extern PaintChannelHandleHooks PaintChannelHandles;
// After every step to another frame: the editor's frame and every channel's value, then the
// geometry.
void PaintFrameStepped();
// The pen as a value drag reads it: nonzero while held, its x and pressure (0..255); the pointer
// layer's when empty (the tests play a script).
extern int (*PaintChannelPenRead)(int* x, int* pressure);

// The update callback of every paint channel: a leaf takes its value interpolated at the frame.
int Paint_UpdateCallback(Channel* channel, float frame);

void PaintChannelEditorInit();
void PaintChannelEditorUnInit();
void PaintChannelDisplay();
void PaintChannelHandler();
int PaintChannelHandlerGhost(int notify);
void PaintChannelSetEditMode();
void PaintChannelSetInterp();
void PaintChannelSetExtrap();
void PaintChannelResetSelect();
void PaintChannelResetAll();
void PaintChannelFrameSelect();
void PaintChannelFrameAll();
void PaintChannelUndo();
void PaintCopyChannel();
void PaintPasteChannel();
void PaintChannelRemoveKey();
void PaintChannelSetKey();
void PaintChannelNext();
void PaintChannelPrevious();
void PaintChannelTrackSplineToggle();

// The edit mode a held key (exactly one) asks for, -1 for none: A 1, B 4, C 11, D 2, M 0, P or
// Space 9, S 3, U 5, Z 10. The cursor glyph of an edit mode, -1 for none.
int p_paintChannelModeForKeys(int keys);
int p_paintChannelGlyphForMode(int mode);
// One drag sample: the pen's move times the smoothed pressure, to 16 bits, halved toward zero.
int p_paintChannelDragDelta(int dx, float pressure);
// A value given to a channel at the current frame: keyed with auto key, else moving a key that is
// already there.
void p_paintChannelApply(Channel* channel, float value);
// A drag step of d: a hundredth of d for scale channels, d for the others. 0 when nothing moved.
int p_paintChannelDragStep(Channel* channel, int d);
void p_paintChannelValue(ChannelEditorRecord* editor);
// The hold of the value callback: the current channel's value dragged with the pen from x at the
// pressure (0..255) until it is lifted; 1 when the value moved.
int p_paintChannelDrag(ChannelEditorRecord* editor, int x, int pressure);
void p_paintChannelNumeric(int16_t phase);
void p_paintChannelExpose(ChannelEditorRecord* editor, int swap, int redrawGeometry);
void p_redrawPaintChannels(ChannelEditorRecord* editor, int redrawGeometry);
int p_channelChangedSinceLast(ChannelEditorRecord* editor, Channel** last, float* value,
                              int* repeat);
void p_setPaintChannelFrame(float frame, int updateValues);
