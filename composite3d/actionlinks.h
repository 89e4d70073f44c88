// The 3D compositing page's links to the keyer page and the colour page on the current layer,
// and the reset of layer settings by mode. The pages opened return to this page at the frame
// they ended on (ActionReturnToPage).
#pragma once

#include <cstdint>

// The reset item's mode (0 keyer, 1 front correction, 2 back correction, 3 matte correction,
// 4 crop, 5 blur, 6 slips, 7 back slip, 8 everything, 9 the layers given to nodes) and whether
// it resets all layers.
extern int32_t ActionResetLayerMode;
extern int32_t ActionResetLayerAll;

// Errors: no current layer (or its image buffer), and Correct Back with the back off.
void ActionCorrectFront();
void ActionCorrectMatte();
void ActionCorrectBack();
void ActionKeyer();
// Asks for confirmation, then resets by the item's mode.
void ActionResetLayer();
void ActionResetLayerBy(int mode, int all);
// Back on the page at a frame (at least 1): viewer, surfaces and the layers' frames again.
void ActionReturnToPage(int frame);
