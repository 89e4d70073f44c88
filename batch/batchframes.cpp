// The batch page's play of its inputs' pictures and its timeline (see batchframes.h).
#include "batch/batchframes.h"

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchpagemenu.h"
#include "batch/batchschematic.h"

#include <GL/gl.h>

#include "base/log.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "menu/menu.h"
#include "scene/coNode.h"

// Moves the page's frame, BatchFrame, by playing or by dragging, and keeps the frame row, timeline
// and viewer in step with it. Playing refreshes clip frames and redraws the viewer at each step,
// then propagates node states once at the end. Dragging redraws only the row and leaves clips,
// states and viewer until the pen lifts.
int (*BatchPenX)() = [] { return int(PointerX); };

namespace {

CoNode* FramesGraphRoot() {
    return CoDatabaseGetRoot(BatchDatabase());
}

// The frame row and the timeline drawn at the page's frame, on the screen at once (a drag or a
// play draws nothing else between its steps).
void FramesShowRow() {
    BatchFrameEntriesShow();
    for (const char* name : {"BatchFrame", "BatchTimeLine"}) {
        MenuItemRecord* item = MenuFindItemNamed(name);
        if (!item) continue;
        if (GraphicsInitFlag) glPushAttrib(GL_ALL_ATTRIB_BITS);
        MenuUpdateItem(item, 1);
        if (GraphicsInitFlag) glPopAttrib();
    }
}

} // namespace

void BatchPlayFrames(int direction) {
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    const int last = BatchFrames > 1 ? int(BatchFrames) : 1;
    const int from = BatchFrame;
    while (true) {
        const int next = BatchFrame + (direction < 0 ? -1 : 1);
        // Tested before BatchFrame changes, so a stop leaves the page on the last frame shown.
        if (next < 1 || next > last || BatchUserInterrupt()) break;
        BatchFrame = next;
        BatchRefreshClipFrames(FramesGraphRoot(), BatchFrame, 0);
        FramesShowRow();
        BatchViewerRedraw();
    }
    BatchWalk(FramesGraphRoot(), BatchPropagateState, 0);
    FramesShowRow();
    Log("BATCH : played from frame %d to %d\n", from, int(BatchFrame));
}

int BatchTimeLineFrame(int x, int left, int width, int frames) {
    if (frames < 1) frames = 1;
    if (x < left) return 1;
    if (width <= 0 || x >= left + width) return frames;
    // With left 100, width 200 and 11 frames, x 150 gives 10 * 50 / 200 + 1 = 3. The 64-bit
    // product cannot overflow, and truncation means the last frame is reached only at the right
    // edge.
    return int(int64_t(frames - 1) * (x - left) / width) + 1;
}

int BatchTimeLineMarkerX(int left, int width, int frame, int frames) {
    if (frames <= 1) return left;
    // Frame 1 sits at left and the last frame at left + width - 3; the early return above avoids
    // dividing by zero.
    return left + int(double(frame - 1) / double(frames - 1) * double(width - 3));
}

void BatchDrawTimeLine() {
    if (!MenuItem) return;
    const int left = ButtonCanvasLeft, width = ButtonCanvasRight - ButtonCanvasLeft;
    const int x = BatchTimeLineMarkerX(left, width, BatchFrame, BatchFrames);
    const uint32_t c =
        MenuColorDisplayed(MenuItem->lit ? MenuItem->activeColor : MenuItem->inactiveColor);
    // The colour is packed with red in the top byte; the lowest byte is unused.
    glColor3ub(GLubyte(c >> 24), GLubyte(c >> 16), GLubyte(c >> 8));
    glRecti(x, ButtonCanvasBottom, x + 5, ButtonCanvasTop + 1);
}

void BatchDragTimeLine() {
    const int before = BatchFrame;
    const int left = PickItem ? PickItem->x : 0;
    const int width = PickItem ? PickItem->width : 1;
    int lastX = -1;
    auto held = MenuDevice.penHeld ? MenuDevice.penHeld : MenuDevice.penRead;
    while (held && held() > 0) {
        const int x = BatchPenX();
        if (x == lastX) continue;
        lastX = x;
        const int frame = BatchTimeLineFrame(x, left, width, BatchFrames);
        // Neighbouring pixels can fall on one frame, which needs no redraw.
        if (frame == BatchFrame) continue;
        BatchFrame = frame;
        FramesShowRow();
    }
    // A drag that ends on its starting frame skips the graph refresh.
    if (BatchFrame != before) {
        BatchFrameChanged();
        BatchViewerRedraw();
    }
    FramesShowRow();
    Log("BATCH : frame %d of %d\n", int(BatchFrame), int(BatchFrames));
}
