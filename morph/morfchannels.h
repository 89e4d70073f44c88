// The warp and morph page's channels: the tree "Warper" with a group per mesh (shape timing,
// rotation, translation, scale, axis), the dissolve and the interpolation; shape keys tied to the
// meshes' global keys; posing the meshes at a frame; the one edit mode the viewer and the
// channel editor share; the ramps and flat defaults.
#pragma once

#include "morph/morfrecord.h"

// Builds the tree of a record and gives it its defaults.
void MorfBuildChannels(MorfRecord* r);
// The defaults: the ramps and every scale at 100 (force, or only the selected channels).
void MorfResetChannelDefaults(MorfRecord* r, int force);
// The interpolation and dissolve from 0 at frame 1 to 100 at the last frame.
void MorfResetRamps(MorfRecord* r, int force);
void MorfRampChannel(int force, Channel* channel, float low, float high);
void MorfFlatChannel(int force, Channel* channel, float value);
// The current value; keyed at the current frame when auto key is on.
void MorfSetChannel(MorfRecord* r, Channel* channel, float value);

// The group (0 to 5) whose "shapes" channel this is, or -1.
int MorfShapesGroup(const MorfRecord* r, const Channel* channel);
// A shape key at the current frame: the mesh's positions become a global key at the place the
// frame takes among the channel's keys (replacing the one at that frame), and the channel's keys
// are renumbered 0, 1, 2... in frame order. 0 when the channel is not a shapes channel.
int MorfSetShapeKey(MorfRecord* r, Channel* channel, float frame);
// Removes the shape key at the frame and the global key it stands for; 0 when not a shapes
// channel.
int MorfRemoveShapeKey(MorfRecord* r, Channel* channel, float frame);
// Every shape key of the shapes channels under root (only selected ones when asked) with their
// global keys.
void MorfClearShapeKeys(MorfRecord* r, Channel* root, int selectedOnly);

// The auto mesh between the mesh of the front source map and that of the back source map at
// the interpolation / 100.
void MorfPoseAuto(MorfRecord* r);
// The editor's frame; with update mode on every keyed channel takes its value there, meshes 0
// to 3 their shapes, the auto mesh its pose, and the menu values follow.
void MorfSetFrame(float frame);

// The channel editor's mode for a page edit mode, and the cursor glyph for an editor mode.
int MorfEditorModeOf(int mode);
int MorfModeCursor(int editorMode);
void MorfSetEditMode(int mode);
// A mode letter typed on the viewer (either case); other keys do nothing.
void MorfKeyMode(int key);
// The slider record a dissolve or interpolation value is bound to (for the step of a drag).
float MorfChannelStep(const Channel* channel, int kind);
// Walks the tree for the channel bound to this value and sets it (auto-keyed).
void MorfSetBoundChannel(const void* value, int kind);

// The set-key and remove-key rows: every selected leaf under root at the frame, a shapes channel
// by its shape key, any other plainly; how many were selected.
int MorfSetKeysSelected(MorfRecord* r, Channel* root, float frame);
int MorfRemoveKeysSelected(MorfRecord* r, Channel* root, float frame);
// What a value typed on the keypad does to a channel in the editor's amount modes: 1 adds it to
// the values of the keys, 7 scales the key frames about the first key, 8 scales the values
// about 0 (value-locked shape keys keep their values); an amount of 0 changes nothing. 1 when
// the mode is one of these, else 0 (the value is then the channel's own).
int MorfApplyAmount(int mode, Channel* channel, float amount);
// Whether the pen at (x, y) window pixels picks the move centre at (cx, cy): only while the
// move mode is not translation, within the 6 x 6 region about the pointer of its circle of 3.
int MorfPicksMoveCentre(int moveMode, float x, float y, float cx, float cy);
