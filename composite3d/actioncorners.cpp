// The corner handles of bilinear surfaces on the 3D page's viewer.
#include "composite3d/actioncorners.h"
#include "composite3d/action.h"
#include "composite3d/actionattrs.h"
#include "composite3d/layers.h"

#include "base/log.h"
#include "channel/channel.h"
#include "composite3d/layerprep.h"
#include "display/graphics.h"
#include "display/pointer.h"
#include "frame/colordepth.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coNode.h"
#include "scene/coSurface.h"

#include <GL/gl.h>

namespace {

// Indexed by corner number, the same number DrawHandles loads as the selection name, so reordering
// rows recolours the handles without changing which corner is picked.
constexpr unsigned char HandleColours[4][3] = {
    {255, 0, 0}, {0, 255, 0}, {131, 175, 255}, {0, 255, 255}};

// The four arms about (x, y), the centre left open.
void Arms(int x, int y, int inner, int outer) {
    glBegin(GL_LINES);
    glVertex2i(x - outer, y), glVertex2i(x - inner, y);
    glVertex2i(x + outer, y), glVertex2i(x + inner, y);
    glVertex2i(x, y + outer), glVertex2i(x, y + inner);
    glVertex2i(x, y - outer), glVertex2i(x, y - inner);
    glEnd();
}

// Serves both the visible drawing and the pick, so what can be hit is exactly what is shown.
// Outside GL_SELECT mode glLoadName is ignored, so the names cost a normal draw nothing.
void DrawHandles(CoSurfaceData* s) {
    int inner = 0, outer = 0;
    ActionSurfaceHandleArms(ViewingGetAppliedZoom(), &inner, &outer);
    for (int corner = 0; corner < 4; ++corner) {
        glLoadName(GLuint(corner));
        float ix = 0, iy = 0;
        CoSurfaceGetOffset(s, corner, &ix, &iy);
        short x = 0, y = 0;
        ViewingImageToWindow(ix, iy, &x, &y);
        // The black copy, one pixel off in x and y, goes first so that the coloured arms lie over
        // it and stand out on any image.
        glColor4ub(0, 0, 0, 255);
        Arms(x - 1, y - 1, inner, outer);
        glColor4ub(HandleColours[corner][0], HandleColours[corner][1], HandleColours[corner][2],
                   255);
        Arms(x, y, inner, outer);
    }
}

// Draws the handles again in selection mode within the area GraphicsPickSetup sets up, and returns
// the corner hit or -1. Matrices and attributes are pushed first and popped after, so the viewer's
// state survives. Only the first record is read, and records come in drawing order, so where
// handles overlap the lowest corner number wins.
int Pick(CoSurfaceData* s) {
    GLuint hits[400];
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    GraphicsPickSetup(8.0, 8.0);
    glSelectBuffer(400, hits);
    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName needs a name on the stack to replace. This filler is no valid corner, and the
    // test against 4 below would refuse it.
    glPushName(~0u);
    DrawHandles(s);
    const GLint found = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // Each record: name count, depth minimum, depth maximum, the names.
    return found > 0 && hits[0] > 0 && hits[3] < 4 ? int(hits[3]) : -1;
}

bool CornerPenHeld() {
    return MenuDevice.penHeld && MenuDevice.penHeld() > 0;
}

} // namespace

CoSurfaceData* ActionCurrentBilinearSurface() {
    CoNode* n = ActionCurrentSurfaceNode();
    CoSurfaceData* s = n ? CoSurfaceGet(n) : nullptr;
    return s && CoSurfaceGetType(s) == CO_SURFACE_BILINEAR ? s : nullptr;
}

bool ActionSurfaceOffsetsActive() {
    return ActionSurfaceOffsetsEditMode && ActionSetMenu == ACTION_MENU_SURFACE &&
           ActionCurrentBilinearSurface();
}

// Both casts cut the fraction off: zoom 1.5 gives 22.5 and 4.5, hence arms from 4 to 22 pixels.
void ActionSurfaceHandleArms(float zoom, int* inner, int* outer) {
    *outer = int(15.0f * zoom);
    *inner = int(3.0f * zoom);
}

void ActionSurfaceOffsetsDraw() {
    if (CoSurfaceData* s = ActionCurrentBilinearSurface()) DrawHandles(s);
}

void ActionSurfaceOffsetsMove(CoSurfaceData* s, int corner, float x, float y, float frame) {
    if (!s || corner < 0 || corner > 3) return;
    // The offset is set before ChKey runs, so the group's key takes in the corner's new place.
    CoSurfaceSetOffset(s, corner, x, y, ActionAutoKeyMode, frame);
    if (ActionAutoKeyMode) ChKey(s->channels[CO_SURF_OFFSETS], frame, 1);
    ActionResultInvalidate();
}

void ActionSurfaceOffsetsPress() {
    CoSurfaceData* s = ActionCurrentBilinearSurface();
    if (!s || !GraphicsInitFlag) return;
    const int corner = Pick(s);
    if (corner < 0) return;
    // Read once, so the whole drag writes to the frame it began on.
    const float frame = float(ActionFrame.value);
    ActionBackupChannels();
    // Starting from -1 lets the first pass through the loop move the corner, so a press without
    // any movement already brings it to the pen.
    int lastX = -1, lastY = -1;
    while (CornerPenHeld()) {
        if (PointerX == lastX && PointerY == lastY) continue;
        lastX = PointerX, lastY = PointerY;
        float x = 0, y = 0;
        ViewingWindowToImageFloat(float(PointerX), float(PointerY), &x, &y);
        ActionSurfaceOffsetsMove(s, corner, x, y, frame);
        ViewingDraw(1);
    }
    float x = 0, y = 0;
    CoSurfaceGetOffset(s, corner, &x, &y);
    Log("3D : corner %d at %.1f %.1f, frame %d%s\n", corner, x, y, ActionFrame.value,
        ActionAutoKeyMode ? ", keyed" : "");
    MenuReDraw = 1;
}

void ActionSurfaceOffsetsShowImage() {
    CoNode* n = ActionCurrentSurfaceNode();
    int layers[2] = {-1, -1}, used = 0;
    if (!n || !CoNodeGetLayers(n, layers, &used) || layers[0] < 0) return;
    LayerRecord* l = ActionLayerGetFromIndex(layers[0]);
    if (!l || !l->FrontMode) return;
    // The loader is an optional hook and runs before Front.Buffer is read for the viewer.
    if (ActionLayerLoadLayerIfNecessary) ActionLayerLoadLayerIfNecessary(layers[0]);
    ViewingRectWriteBuffer(l->Front.Buffer, CLR_FMT_RGB);
}
