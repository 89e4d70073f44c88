// Corner handles of a bilinear surface: while corner editing is on over the surface group's
// sub-page, the viewer shows the designated surface's image flat with four coloured cross-hairs
// on its pinned corners, and the pen drags one of them, keying the corner offsets.
#pragma once

struct CoSurfaceData;

// The designated surface when it is bilinear, else null.
CoSurfaceData* ActionCurrentBilinearSurface();
// Corner editing on, the surface group's sub-page shown and a bilinear surface designated.
bool ActionSurfaceOffsetsActive();
// The arms of every cross-hair run from inner to outer pixels off its corner at the zoom.
void ActionSurfaceHandleArms(float zoom, int* inner, int* outer);
// The handles in the current viewer, each under its corner number (0 upper left, 1 upper right,
// 2 lower left, 3 lower right) as its selection name.
void ActionSurfaceOffsetsDraw();
// The corner put at an image position at the frame; with auto key the surface's whole offsets
// group is keyed there, so the four corners keep their places together.
void ActionSurfaceOffsetsMove(CoSurfaceData* surface, int corner, float x, float y, float frame);
// A pen press on the viewer: the handle under the pen (none: nothing changes) dragged while the
// pen stays down, as one undo step.
void ActionSurfaceOffsetsPress();
// The image the handles are drawn on: the designated surface's layer in slot 0, in the viewer.
void ActionSurfaceOffsetsShowImage();
