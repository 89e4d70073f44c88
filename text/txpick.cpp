// Picking a character of a layer with GL selection: every token's cell, named by paragraph,
// line and token, drawn under the layer and paragraph transforms through the camera's picking
// projection around the pointer.
#include "text/txedit.h"

#include "chanedit/camera.h"

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>

namespace {

// The names of the first hit record when there is one hit, else of the second.
TxTokRec* walk(TxDocRec* doc, const GLuint* buffer, int hits) {
    // Called after select mode has ended, so the buffer is complete. Zero hits means the buffer
    // holds no record to read.
    if (hits == 0) return nullptr;
    const GLuint* r = buffer;
    // A record is a name count, two depths, then the names, so with three names the second record
    // starts at word 6.
    if (hits > 1) r += 3 + r[0];
    // Cells are drawn with paragraph, line and token indices on the name stack, so a usable record
    // has exactly three names.
    if (r[0] != 3) return nullptr;
    const GLuint* name = r + 3;
    TxParaRec* p = doc->firstPara;
    for (GLuint i = 0; p && i < name[0]; ++i)
        p = p->next;
    if (!p) return nullptr;
    TxLineRec* l = p->firstLine;
    for (GLuint i = 0; l && i < name[1]; ++i)
        l = l->next;
    if (!l) return nullptr;
    TxTokRec* t = l->first;
    for (GLuint i = 0; t && i < name[2]; ++i) {
        // Tokens are chained past the end of their line, so an index beyond the last token must
        // stop here and not run on into the next line.
        if (t == l->last) return nullptr;
        t = t->next;
    }
    return t;
}

} // namespace

TxTokRec* TxdTokenPickAt(TxDocRec* doc, const float base[16], ChCameraRecord* camera, float x,
                         float y) {
    if (!doc || !camera) return nullptr;
    float layer[16];
    TxXfmCalcMat(layer, &doc->xfm);
    TxMatMul(layer, base, layer);
    // These matrices are stored on the paragraphs for the drawing loop below. Element 13 is the y
    // translation of a column-major matrix.
    for (TxParaRec* p = doc->firstPara; p; p = p->next) {
        float m[16];
        std::memcpy(m, txIdentMat, sizeof m);
        m[13] = p->pos[1];
        float px[16];
        TxXfmCalcMat(px, &p->xfm);
        TxMatMul(p->pickMatrix, m, px);
    }
    glPushAttrib(GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraViewport(camera);
    GLuint buffer[512];
    // GL needs the buffer before select mode is entered, and glInitNames has an effect only once
    // in that mode.
    glSelectBuffer(512, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    ChCameraDoSetup(camera, 1, x, y, 6, 6);
    glMultMatrixf(layer);
    GLuint pi = 0;
    for (TxParaRec* p = doc->firstPara; p; p = p->next, ++pi) {
        glPushName(pi);
        glPushMatrix();
        glMultMatrixf(p->pickMatrix);
        GLuint li = 0;
        for (TxLineRec* l = p->firstLine; l; l = l->next, ++li) {
            glPushName(li);
            glPushMatrix();
            glTranslatef(0, l->pos[1], 0);
            GLuint ti = 0;
            for (TxTokRec* t = l->first; t; t = t->next, ++ti) {
                glPushName(ti);
                glRectf(t->cell[0] + t->x, l->box[1], t->cell[3] + t->x, l->box[4]);
                glPopName();
                if (t == l->last) break;
            }
            glPopMatrix();
            glPopName();
        }
        glPopMatrix();
        glPopName();
    }
    // Leaving select mode returns the hit count, or a negative value if 512 words were too few. At
    // six words a record 85 fit, and -1 becomes 1, so the first record is used.
    const int hits = std::abs(glRenderMode(GL_RENDER));
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    return walk(doc, buffer, hits);
}
