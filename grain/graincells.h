// What the two grain pages do alike with their nodes' display cells (both nodes name them the
// same: crop, cropX1 ... cropY2, exclusive, showRed, showGreen, showBlue): the validity of the
// crop box, a new box from a drag, the channel switches pressed, the viewer's picture, and
// processing whole frames with the crop switch given back afterwards.
#pragma once

#include "base/log.h"
#include "edit/effect.h"
#include "grain/grainpage.h"
#include "grain/grainview.h"
#include "menu/menu.h"

#include <cstdint>
#include <utility>

// A box drawn since the node was sized: the preview renders that box only.
template <class Node>
bool GrainCropValid(const Node* n) {
    return n->crop.value == 1 && n->cropX1.changed != -1 && n->cropY1.changed != -1 &&
           n->cropX2.changed != -1 && n->cropY2.changed != -1;
}

// The crop box from a drag's image corners (at least `least` pixels square, inside the frame),
// logged under the page's name; 0 when the drag missed the frame.
template <class Node>
int GrainSetCrop(Node* n, const char* page, float fx1, float fy1, float fx2, float fy2,
                 int least) {
    int box[4];
    if (!n || !GrainCropFromDrag(fx1, fy1, fx2, fy2, n->frameWidth, n->frameHeight, least, box))
        return 0;
    int i = 0;
    for (auto* c : {&n->cropX1, &n->cropY1, &n->cropX2, &n->cropY2}) {
        c->value = GrainClamp(*c, box[i++]);
        c->changed = 0;
    }
    Log("%s : crop box %d,%d to %d,%d\n", page, n->cropX1.value, n->cropY1.value,
        n->cropX2.value, n->cropY2.value);
    return 1;
}

// The page's channel switches after a press, ruled (one channel when exclusive, the defaults
// back when it goes off) and given to the node; the page's values follow. Returns the channel
// that became current, or -1.
template <class Node>
int GrainSetChannels(Node* n, int32_t* exclusive, int32_t show[3]) {
    const int was[3] = {n->showRed.value, n->showGreen.value, n->showBlue.value};
    const int defaults[3] = {n->showRed.defaultValue, n->showGreen.defaultValue,
                             n->showBlue.defaultValue};
    int e = *exclusive, s[3] = {show[0], show[1], show[2]};
    const int current = GrainChannelsPressed(n->exclusive.value, was, &e, s, defaults);
    n->exclusive.value = e;
    n->showRed.value = s[0];
    n->showGreen.value = s[1];
    n->showBlue.value = s[2];
    int32_t* page[4] = {exclusive, &show[0], &show[1], &show[2]};
    const int node[4] = {e, s[0], s[1], s[2]};
    for (int k = 0; k < 4; k++)
        if (*page[k] != node[k]) {
            *page[k] = node[k];
            MenuUpdate(page[k], 0);
        }
    return current;
}

// The viewer: the front, or the whole result without the crop; a drawn box shows the result
// (packed at the start of `result`) inside it in either view, outlined; all under the channel
// switches. The page renders the box before.
template <class Node>
void GrainDrawPicture(const Node* n, void* front, void* result, bool showResult, int width,
                      int height) {
    const int show[3] = {n->showRed.value, n->showGreen.value, n->showBlue.value};
    void* whole = showResult && !n->crop.value ? result : front;
    GrainDrawBuffer(whole, width, height, n->exclusive.value, show);
    if (!GrainCropValid(n)) return;
    GrainDrawArea(result, n->cropX1.value, n->cropY1.value, n->cropX2.value, n->cropY2.value,
                  n->exclusive.value, show);
    GrainOutlineBox(n->cropX1.value, n->cropY1.value, n->cropX2.value, n->cropY2.value);
}

// From the current frame to the last into a new clip, whole frames whatever the crop switch
// says; the switch and the page's view are back afterwards, after a stop or an error too.
template <class Node>
void GrainProcessWhole(ModuleRecord* page, Node* n, int32_t* cropSwitch) {
    if (!n) {
        GrainPageProcess(page);
        return;
    }
    n->crop.backup = n->crop.value;
    n->crop.value = 0;
    n->crop.changed = 0;
    const int was = page->Show;
    auto restore = [&] {
        std::swap(n->crop.value, n->crop.backup);
        *cropSwitch = n->crop.value;
        page->Show = was;
        MenuUpdate(cropSwitch, 0);
    };
    try {
        GrainPageProcess(page);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}
