// The paint page's channels: the root channel "Paint" every stroke channel hangs under, and the
// channel editor embedded in the page that shows and edits them (menu rows, pen press and hover,
// drag and typed editing of the current channel with auto key, resets, keys, copy and paste,
// curve or track view, the current frame).
#pragma once

struct Channel;
struct ChannelEditorRecord;

extern ChannelEditorRecord* PaintChe; // null until PaintChannelEditorInit
extern Channel* PaintChn;             // the root "Paint"; null until PaintChannelEditorInit

// Menu values of the editor rows.
extern int PaintChannelEditMode, PaintChannelInterp, PaintChannelExtrap, PaintChannelTrack;

// The update callback of every paint channel: a leaf takes its value interpolated at the frame.
int Paint_UpdateCallback(Channel* channel, float frame);

// Called after the page's geometry changed: redraws the strokes with the standard redraw (set
// by the strokes module; empty without it).
extern void (*PaintChannelRedrawGeometry)(int swap);
