// The pop-up lists of the framestore depths the set-up pages offer: the draw functions of a
// frame-depth and a proxy-depth item, which fill the item's list with the configuration's labels
// and show the label of the index the item is bound to.
#pragma once

void FrameDepthPopupDraw();
void ProxyDepthPopupDraw();
