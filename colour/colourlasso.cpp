// The colour pages' sampling box through the lasso hooks.
#include "colour/colourlasso.h"

#include "base/message.h"

ColourLassoHookTable ColourLassoHooks = {};

int ColourLassoSampleBox(float box[4]) {
    static void* lasso = nullptr;
    const ColourLassoHookTable& h = ColourLassoHooks;
    if (!h.allocate || !h.set || !h.setActive || !h.handle || !h.getBox || !h.clear) {
        MessageDisplay(0, "COLOUR : Sampling box not available");
        return 0;
    }
    // Made on the first call and kept for later ones; after a failed allocation it stays null and
    // the next call tries again.
    if (!lasso && !(lasso = h.allocate(0))) return 0;
    h.set(lasso);
    h.setActive(1);
    // The box is read only when the pen made or edited a shape.
    const int made = h.handle(lasso) && h.getBox(box);
    h.setActive(0);
    h.clear();
    return made;
}
