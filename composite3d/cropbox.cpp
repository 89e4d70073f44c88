// The current layer's crop box in the current viewer: its red outline and the four corner
// handles, drawn in window coordinates, and the pick of the handle under the pen.
#include "composite3d/layerprep.h"
#include "composite3d/layers.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "frames/framesinit.h"
#include "menu/viewing.h"

#include <GL/gl.h>

void ActionLayerCropDisplay(int pick) {
    LayerRecord* l = ActionLayerGetCurrentPointer();
    if (!l || !l->CropMode) return;
    int left, right, bottom, top;
    ActionLayerGetCrop(ActionLayerGetCurrent(), &left, &right, &bottom, &top, nullptr);
    short x1, y1, x2, y2;
    ViewingImageToWindow(float(left), float(bottom), &x1, &y1);
    ViewingImageToWindow(float(FrameWidth - right), float(FrameHeight - top), &x2, &y2);
    glColor3ub(255, 0, 0);
    if (!pick) kqOutRecti(x1, y1, x2, y2);
    const short corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};
    for (GLuint name = 0; name < 4; ++name) {
        if (pick) glLoadName(name);
        const int x = corners[name][0], y = corners[name][1];
        // Pixels x - 2 to x + 2: the rectangle's far edges lie one pixel beyond them.
        glRecti(x - 2, y - 2, x + 3, y + 3);
    }
}

int ActionLayerCropPick() {
    GLuint hits[400];
    glSelectBuffer(400, hits);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(~0u);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    GraphicsPickSetup(5.0, 5.0);
    ActionLayerCropDisplay(1);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    const GLint found = glRenderMode(GL_RENDER);
    // Each record: name count, depth minimum, depth maximum, the names.
    return found > 0 && hits[0] > 0 ? int(hits[3]) : -1;
}
