// The text generator: layers, defaults, frames, scaling, drawing and key routing.
#include "text/txgen.h"

#include "chanedit/camera.h"
#include "chanedit/chdraw.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "text/txedit.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Keeps a stack of text layers in one shared generator object, linked so that next leads up
// towards the top and previous leads down towards the bottom. TxgMake has to run first; while the
// pointer is null, the functions that depend on it return without doing anything. New layers take
// the stored defaults, go on top and become current. A press is tried on the current layer's
// handle, then its characters, then the other layers, and may end in a new layer. Keys go to the
// current layer's text, except that arrows with Alt walk or reorder the stack.
TxGenRec* theGen = nullptr;

namespace {

void setGenRGBA(float out[4], float r, float g, float b, float a) {
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

// Closes the gap around a layer and clears its links, but leaves the layer alive and does not
// touch count or current. The ends move only if they point at this layer, so a layer that is in no
// list, with both links null, changes nothing.
void unlink(TxDocRec* doc) {
    TxGenRec* g = theGen;
    if (doc->previous)
        doc->previous->next = doc->next;
    else if (g->bottom == doc)
        g->bottom = doc->next;
    if (doc->next)
        doc->next->previous = doc->previous;
    else if (g->top == doc)
        g->top = doc->previous;
    doc->next = doc->previous = nullptr;
}

} // namespace

TxGenRec* TxgMake(int left, int right, int bottom, int top) {
    // Zeroed memory gives an empty layer list, no current layer, no callbacks, and the grid snap
    // and adding mode switched off, so only the other defaults are set below.
    TxGenRec* g = static_cast<TxGenRec*>(std::calloc(1, sizeof(TxGenRec)));
    if (!g) return nullptr;
    theGen = g;
    g->centring = 1;
    g->camera = ChCameraAllocate();
    const float eye[3] = {0, 0, 1}, poi[3] = {0, 0, -1};
    if (g->camera) {
        ChCameraSetLookat(g->camera, eye, poi, 0);
        ChCameraSetWorkingPlane(g->camera, 0, 0, 1, 0);
    }
    // Works through theGen and its camera, so both have to be in place by now.
    TxgSetViewport(left, right, bottom, top);
    // A heap copy, because TxgSetDefaultFont and TxgKill release the name with free.
    g->fontName = strdup("Helvetica");
    g->fontSize = 50;
    g->style = TX_FILL;
    setGenRGBA(g->fill, 0, 0, 0, 1);
    setGenRGBA(g->outline, 1, 1, 1, 1);
    setGenRGBA(g->drop, 0, 0, 0, 0.5f);
    TxRulerInit(&g->ruler);
    g->pool = TxAttMake();
    g->gridSize = 50;
    g->width = 1000;
    g->height = 50;
    return g;
}

// The order matters: the editor lets go of the current layer's channels while that layer still
// exists, the layers go before the attribute pool they were made with, and theGen is cleared last
// because the earlier steps work through it.
void TxgKill() {
    if (!theGen) return;
    TxgSetChannelEditor(nullptr);
    TxgDocWipeAll();
    TxClipRelease();
    TxRulerEmpty(&theGen->ruler);
    TxAttKill(theGen->pool);
    ChCameraDispose(&theGen->camera);
    std::free(theGen->fontName);
    std::free(theGen);
    theGen = nullptr;
}

void TxgSetViewport(int left, int right, int bottom, int top) {
    TxGenRec* g = theGen;
    if (!g) return;
    g->left = left;
    g->right = right;
    g->viewBottom = bottom;
    g->viewTop = top;
    if (!g->camera) return;
    ChCameraSetViewport(g->camera, left, right, bottom, top);
    // Half sizes put the world origin in the middle of the viewport at one unit a pixel: edges 0
    // and 720 give -360 to 360. The absolute value keeps the halves positive when the edges come
    // in reverse order.
    const float w = std::fabs(float(right - left)) / 2, h = std::fabs(float(top - bottom)) / 2;
    ChCameraSetOrtho(g->camera, 0, -w, w, -h, h, -100, 100);
}

// Without a generator the four outputs are left unwritten, so the caller should set them
// beforehand.
void TxgGetViewport(int* left, int* right, int* bottom, int* top) {
    if (!theGen) return;
    *left = theGen->left;
    *right = theGen->right;
    *bottom = theGen->viewBottom;
    *top = theGen->viewTop;
}

void TxgSetDefaultFont(const char* name, float size, float italic, int style, const float fill[4],
                       const float outline[4], const float drop[4]) {
    TxGenRec* g = theGen;
    if (!g) return;
    // The copy is made before the old name is freed, so a caller may pass the stored name itself.
    // If the copy fails, none of the defaults change.
    char* copy = strdup(name ? name : "");
    if (!copy) return;
    std::free(g->fontName);
    g->fontName = copy;
    g->fontSize = size;
    g->italic = italic;
    g->style = style;
    std::memcpy(g->fill, fill, sizeof g->fill);
    std::memcpy(g->outline, outline, sizeof g->outline);
    std::memcpy(g->drop, drop, sizeof g->drop);
}

void TxgSetDefaultDocWidth(float width) {
    if (theGen) theGen->width = width;
}
void TxgSetDefaultDocHeight(float height) {
    if (theGen) theGen->height = height;
}
void TxgSetDefaultKern(float kern) {
    if (theGen) theGen->kern = kern;
}
void TxgSetDefaultCentering(int on) {
    if (theGen) theGen->centring = on;
}
void TxgSetDefaultLeftIndent(float value) {
    if (theGen) theGen->ruler.leftIndent = value;
}
void TxgSetDefaultLeftMargin(float value) {
    if (theGen) theGen->ruler.leftMargin = value;
}
void TxgSetDefaultRightMargin(float value) {
    if (theGen) theGen->ruler.rightMargin = value;
}
void TxgSetDefaultJustification(int value) {
    if (theGen) theGen->ruler.justification = value;
}
void TxgSetDefaultSeparation(float value) {
    // Separation and leading are channels, unlike the plain numbers of the indent and margins, so
    // the value goes in through ChSetValue.
    if (theGen) ChSetValue(theGen->ruler.separation, value);
}
void TxgSetDefaultLeading(float value) {
    if (theGen) ChSetValue(theGen->ruler.leading, value);
}
void TxgSetPointerFunction(TxPointerFunction function) {
    if (theGen) theGen->pointer = function;
}
void TxgSetPickCallBack(TxPickCallBack callback) {
    if (theGen) theGen->pick = callback;
}
void TxgSetDisplayCallBack(TxDisplayCallBack callback, void* data) {
    if (!theGen) return;
    theGen->display = callback;
    theGen->displayData = data;
}
void TxgSetColours(unsigned a, unsigned b, unsigned c) {
    if (!theGen) return;
    theGen->colours[0] = a;
    theGen->colours[1] = b;
    theGen->colours[2] = c;
}
// Kept within the menu's 2 to 1,000, so drawing the grid never divides by zero.
void TxgSetGridSize(float size) {
    // The finite test comes first, since clamping alone would turn NaN into 2 and infinity into
    // 1000 instead of the default 50. A size of 0.5 becomes 2 and 5000 becomes 1000.
    if (theGen)
        theGen->gridSize = std::isfinite(size) ? std::fmin(std::fmax(size, 2.0f), 1000.0f) : 50.0f;
}
void TxgSetGridSnapMode(int on) {
    if (theGen) theGen->gridSnap = on;
}
void TxgSetTextAddingMode(int mode) {
    if (theGen) theGen->adding = mode;
}

void TxgResetCurrentDocPosXY() {
    if (!theGen || !theGen->current) return;
    ChReset(theGen->current->xfm.transX);
    ChReset(theGen->current->xfm.transY);
}
void TxgResetCurrentDocPosX() {
    if (theGen && theGen->current) ChReset(theGen->current->xfm.transX);
}
void TxgResetCurrentDocPosY() {
    if (theGen && theGen->current) ChReset(theGen->current->xfm.transY);
}

// The layer must not be linked already, or its old neighbours would go on pointing at it. Neither
// count nor current changes here; TxgAddNewDoc sees to those.
void TxgDocAddToTop(TxDocRec* doc) {
    TxGenRec* g = theGen;
    if (!g || !doc) return;
    doc->previous = g->top;
    doc->next = nullptr;
    if (g->top)
        g->top->next = doc;
    else
        g->bottom = doc;
    g->top = doc;
}

void TxgDocAddBefore(TxDocRec* doc, TxDocRec* other) {
    TxGenRec* g = theGen;
    if (!g || !doc) return;
    // No layer to go below means the top of the stack. TxgDocPop and TxgDocAddToBottom on an empty
    // list both rely on this.
    if (!other) {
        TxgDocAddToTop(doc);
        return;
    }
    doc->next = other;
    doc->previous = other->previous;
    if (other->previous)
        other->previous->next = doc;
    else
        g->bottom = doc;
    other->previous = doc;
}

void TxgDocAddToBottom(TxDocRec* doc) {
    if (theGen && doc) TxgDocAddBefore(doc, theGen->bottom);
}

// Takes the layer out without freeing it. It stays in count, and stays current if it was, which
// sets this apart from TxgDocDelete.
void TxgDocRemove(TxDocRec* doc) {
    if (theGen && doc) unlink(doc);
}

void TxgDocPushToBack(TxDocRec* doc) {
    if (!theGen || !doc || theGen->bottom == doc) return;
    unlink(doc);
    TxgDocAddToBottom(doc);
}

void TxgDocPopToFront(TxDocRec* doc) {
    if (!theGen || !doc || theGen->top == doc) return;
    unlink(doc);
    TxgDocAddToTop(doc);
}

void TxgDocPush(TxDocRec* doc) {
    if (!theGen || !doc || !doc->previous) return;
    // Read before unlink, which clears the links. With A, B, C from the bottom, pushing C
    // remembers B and gives A, C, B.
    TxDocRec* below = doc->previous;
    unlink(doc);
    TxgDocAddBefore(doc, below);
}

void TxgDocPop(TxDocRec* doc) {
    if (!theGen || !doc || !doc->next) return;
    // The layer goes in below the one two places up. With A, B, C from the bottom, popping B finds
    // nothing above C, so B goes on top: A, C, B.
    TxDocRec* above = doc->next->next;
    unlink(doc);
    TxgDocAddBefore(doc, above);
}

namespace {
// The channel editor shows the current layer's channels only; the layer keeps owning them.
void editorShow(TxDocRec* doc) {
    // A layer channel that already has a father is not shown again.
    if (theGen && theGen->editor && doc && !ChGetFather(doc->layer))
        CeShowChannel(theGen->editor, doc->layer);
}
void editorHide(TxDocRec* doc) {
    if (theGen && theGen->editor && doc) CeRemoveChannel(theGen->editor, doc->layer);
}
} // namespace

// Passing null does not clear the current layer, and choosing the layer that is already current
// does nothing, so the pick callback is not repeated. The old layer leaves the editor before the
// new one is shown, which keeps one layer's channels there at a time.
void TxgDocSetCur(TxDocRec* doc) {
    TxGenRec* g = theGen;
    if (!g || !doc || doc == g->current) return;
    if (g->current) {
        ChSetHidden(g->current->layer, 1);
        ChSetSelected(g->current->layer, 0);
        editorHide(g->current);
    }
    g->current = doc;
    ChSetHidden(doc->layer, 0);
    editorShow(doc);
    TxdCallPickCallBack(doc);
}

// Goes round from the top layer to the bottom one, and also starts at the bottom when no layer is
// current. The result is null for an empty list.
TxDocRec* TxgGetNextLayer() {
    if (!theGen) return nullptr;
    return theGen->current && theGen->current->next ? theGen->current->next : theGen->bottom;
}

TxDocRec* TxgGetPrevLayer() {
    if (!theGen) return nullptr;
    return theGen->current && theGen->current->previous ? theGen->current->previous : theGen->top;
}

void TxgAddNewDoc(TxDocRec* doc) {
    TxGenRec* g = theGen;
    if (!g || !doc) return;
    TxgDocAddToTop(doc);
    TxgDocSetCur(doc);
    g->count++;
    doc->pick = g->pick;
}

// The layer's channels are taken out of the editor and cut from their parent before TxDocKill, so
// neither is left holding them. Deleting the current layer leaves none current; no neighbour takes
// its place. The count falls by one, which matches layers that came in through TxgAddNewDoc.
void TxgDocDelete(TxDocRec* doc) {
    TxGenRec* g = theGen;
    if (!g || !doc) return;
    unlink(doc);
    editorHide(doc);
    if (g->current == doc) g->current = nullptr;
    ChCutChildFromParent(doc->layer);
    TxDocKill(doc);
    g->count--;
}

void TxgDocWipeAll() {
    if (!theGen) return;
    while (theGen->bottom)
        TxgDocDelete(theGen->bottom);
}

void TxgDocDeleteAbove(TxDocRec* doc) {
    if (!theGen) return;
    // A null layer never equals a live top, so the loop runs until the list is empty. The same
    // happens for a layer that is not in the list.
    while (theGen->top && theGen->top != doc)
        TxgDocDelete(theGen->top);
}

void TxgDocDeleteThrough(TxDocRec* doc) {
    if (!theGen || !doc) return;
    while (theGen->bottom) {
        // Compared before the deletion, because afterwards the bottom is already another layer.
        const bool last = theGen->bottom == doc;
        TxgDocDelete(theGen->bottom);
        if (last) break;
    }
}

void TxgGoFrame(float frame) {
    if (!theGen) return;
    for (TxDocRec* d = theGen->bottom; d; d = d->next)
        TxdGoFrame(d, frame);
}

void TxgScaleAll(const float factors[2]) {
    if (!theGen) return;
    for (TxDocRec* d = theGen->top; d; d = d->previous) {
        TxXfmScaleTranslation(&d->xfm, factors);
        d->extent[3] *= factors[1];
        d->extent[4] *= factors[1];
        TxDocScale(d, factors);
    }
}

void TxgDrawLayers(int noDecorations) {
    if (!theGen) return;
    // Bottom to top, so that upper layers are drawn over lower ones. Only the current layer gets
    // decorations.
    for (TxDocRec* d = theGen->bottom; d; d = d->next)
        TxDocDraw(d, !noDecorations && d == theGen->current, 0, 38);
}

void TxgDrawDecoration() {
    if (!theGen || !theGen->current) return;
    // Both bits of 6 must be set; one alone draws no handle. TxgHandlerPointer makes the same
    // test, so the handle can be grabbed only in the mode that draws it.
    if ((theGen->decoration & 6) == 6) TxXfmDrawAxis(&theGen->current->xfm, 40, 4);
}

void TxgRenderLayers(int mask) {
    if (!theGen) return;
    for (TxDocRec* d = theGen->top; d; d = d->previous)
        TxDocRender(d, mask);
}

void TxgDisplay() {
    if (theGen && theGen->display) theGen->display(theGen->displayData);
}

void TxgDrawGrid(int snapping) {
    if (!theGen) return;
    int step = 50, extent = 2000;
    if (snapping) {
        const int size = std::max(1, int(theGen->gridSize));
        step = size;
        // Rounded down to a whole number of steps: a size of 30 gives 66 steps and an extent of
        // 1980.
        extent = (2000 / size) * size;
    }
    glColor4ub(63, 63, 63, 255);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x3333);
    ChDrawGrid(extent, step, 'z');
    glDisable(GL_LINE_STIPPLE);
}

float TxgSnap(float value, float grid) {
    // Written this way round so that a NaN grid, like zero or a negative one, returns the value
    // unchanged.
    if (!(grid > 0)) return value;
    const float e = value / grid + 0.5f;
    // Truncation goes towards zero, so negative values need one more step down. On a grid of 50,
    // 130 gives 3.1, then 3, then 150; -130 gives -2.1, then -3, then -150.
    const float k = e >= 0 ? std::trunc(e) : std::trunc(e - 1);
    return k * grid;
}

TxDocRec* TxgNewLayerAt(float x, float y) {
    TxGenRec* g = theGen;
    if (!g) return nullptr;
    TxDocRec* doc = TxdDocMake(g->pool, &g->ruler, g->fontName, g->fontSize, g->style, g->fill,
                               g->outline, g->drop);
    if (!doc) return nullptr;
    doc->curKern = g->kern;
    doc->curItalic = g->italic;
    doc->extent[3] = g->width;
    // Negative because the box reaches downwards from the layer's origin. With a first corner at 0
    // and a height of 50, the centre computed below is at -25.
    doc->extent[4] = -g->height;
    for (int i = 0; i < 3; ++i)
        doc->centre[i] = (doc->extent[i + 3] - doc->extent[i]) / 2 + doc->extent[i];
    if (g->gridSnap) {
        x = TxgSnap(x, g->gridSize);
        y = TxgSnap(y, g->gridSize);
    }
    doc->interpType = 0;
    const float at[2] = {x, y};
    TxXfmSetPos(&doc->xfm, at);
    TxgAddNewDoc(doc);
    TxdDocSetCentred(doc, g->centring);
    TxDocPaginateAll(doc);
    return doc;
}

// A result of 0 means that the key was not taken, because adding mode is off or no layer is
// current.
int TxgHandleKeyboard(int code) {
    if (!theGen || !theGen->adding || !theGen->current) return 0;
    return TxdHandleKeyboard(theGen->current, code);
}

int TxgHandleArrowKeys(int code) {
    TxGenRec* g = theGen;
    if (!g || !g->current || !TxIsArrowKey(code)) return 1;
    if (!TxAltDown()) return TxdHandleArrowKeys(g->current, code);
    // When the key hook is set and says the arrow is not down, nothing moves.
    if (txKeys.keyDown && !txKeys.keyDown(code)) return 1;
    const bool shift = TxShiftDown();
    switch (code) {
    case TX_KEY_LEFT:
        if (g->current != g->bottom) TxgDocSetCur(shift ? g->bottom : g->current->previous);
        break;
    case TX_KEY_RIGHT:
        // On the top layer this passes the current layer itself, which TxgDocSetCur ignores.
        TxgDocSetCur(shift ? g->top : (g->current->next ? g->current->next : g->current));
        break;
    case TX_KEY_DOWN:
        // Down and Up move the layer within the stack and leave it current, while Left and Right
        // choose another layer. At the ends of the stack these calls change nothing.
        shift ? TxgDocPushToBack(g->current) : TxgDocPush(g->current);
        break;
    case TX_KEY_UP:
        shift ? TxgDocPopToFront(g->current) : TxgDocPop(g->current);
        break;
    default:
        break;
    }
    return 1;
}

namespace {

TxTokRec* pickLayer(TxDocRec* doc, float x, float y) {
    return TxdTokenPickAt(doc, txIdentMat, theGen->camera, x, y);
}

// Follows the pointer while the button is held; the first token under each new position.
TxTokRec* dragPick(void*) {
    TxGenRec* g = theGen;
    if (!g || !g->pointer || !g->current) return nullptr;
    // Polls without pausing, so the pointer function has to report the release at some point.
    // Positions with no token under them are passed over, because null tells the caller that the
    // drag has ended.
    for (;;) {
        int x = 0, y = 0, buttons = 0;
        g->pointer(&x, &y, &buttons);
        if (buttons <= 0) return nullptr;
        if (x == g->lastX && y == g->lastY) continue;
        g->lastX = x;
        g->lastY = y;
        TxTokRec* t = pickLayer(g->current, float(x), float(y));
        if (t) return t;
    }
}

void redraw(void*) {
    TxgDisplay();
}

// Draws the handle in OpenGL's selection mode, with the same sizes as TxgDrawDecoration, so what
// can be hit is what is seen. The matrices and the viewport are saved around it because the camera
// setup replaces them.
bool handleHit(TxDocRec* doc, float x, float y) {
    GLuint buffer[512];
    glPushAttrib(GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraViewport(theGen->camera);
    glSelectBuffer(512, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(1);
    ChCameraDoSetup(theGen->camera, 1, x, y, 6, 6);
    TxXfmDrawAxis(&doc->xfm, 40, 4);
    const int hits = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    // OpenGL returns a negative count when the selection buffer overflows; that also means
    // something was hit.
    return hits != 0;
}

// The layer's position follows the pointer on the working plane until the button lifts; keyed at
// the editor's frame when asked.
void dragHandle(TxDocRec* doc) {
    TxGenRec* g = theGen;
    float inverse[16];
    // An identity matrix, so the world position passes through unchanged.
    std::memcpy(inverse, txIdentMat, sizeof inverse);
    const float frame = g->editor ? CeGetCurrentFrame(g->editor) : 0;
    // Taken once before the loop, so the backup holds the state before the whole drag, not before
    // its last step. The frame is also read once, so every key of the drag lands on the same
    // frame.
    if (g->editor) CeBackupChannel(g->editor);
    while (g->pointer) {
        int x = 0, y = 0, buttons = 0;
        g->pointer(&x, &y, &buttons);
        if (buttons <= 0) break;
        float w[3];
        if (!ChCameraScreenToWorld(g->camera, float(x), float(y), w)) break;
        if (g->gridSnap) {
            w[0] = TxgSnap(w[0], g->gridSize);
            w[1] = TxgSnap(w[1], g->gridSize);
        }
        float p[2];
        TxMatApply(inverse, w[0], w[1], p);
        ChSetValue(doc->xfm.transX, p[0]);
        ChSetValue(doc->xfm.transY, p[1]);
        if (g->keyFlags & 1) {
            ChKey(doc->xfm.transX, frame, 1);
            ChKey(doc->xfm.transY, frame, 1);
        }
        TxgDisplay();
    }
}

} // namespace

void TxgSetChannelEditor(ChannelEditorRecord* editor) {
    if (!theGen) return;
    // The helpers use the stored editor, so the layer is hidden from the old one before the
    // pointer changes and shown in the new one after. A null editor simply detaches, as TxgKill
    // does.
    editorHide(theGen->current);
    theGen->editor = editor;
    editorShow(theGen->current);
}

int TxgHandlerPointer(int x, int y, int buttons) {
    TxGenRec* g = theGen;
    if (!g || buttons <= 0) return 0;
    if (x < g->left || x > g->right || y < g->viewBottom || y > g->viewTop) return 0;
    const float fx = float(x), fy = float(y);
    // Kept aside because TxgDocSetCur changes the generator's current layer, while the layer being
    // left is still needed below.
    TxDocRec* current = g->current;
    if (current && (g->decoration & 6) == 6 && handleHit(current, fx, fy)) {
        dragHandle(current);
        return 2;
    }
    if (current) {
        if (TxTokRec* t = pickLayer(current, fx, fy)) {
            // The press position counts as already seen, so dragPick reports nothing until the
            // pointer moves.
            g->lastX = x;
            g->lastY = y;
            TxdHandlePointer(current, t, dragPick, redraw, g);
            return 2;
        }
    }
    // From the top down, so that where layers overlap the uppermost takes the press. The current
    // layer was tried above and is skipped.
    for (TxDocRec* d = g->top; d; d = d->previous) {
        if (d == current || !pickLayer(d, fx, fy)) continue;
        TxgDocSetCur(d);
        // An empty layer is dropped once another is current, so the deletion does not leave the
        // generator without a current layer.
        if (current && TxdDocIsEmpty(current)) TxgDocDelete(current);
        return 2;
    }
    // A press on nothing also drops an empty current layer, so repeated clicks in adding mode do
    // not pile up empty layers. Outside adding mode this can leave no layer current.
    if (current && TxdDocIsEmpty(current)) TxgDocDelete(current);
    float w[3];
    if (g->adding && ChCameraScreenToWorld(g->camera, fx, fy, w)) TxgNewLayerAt(w[0], w[1]);
    return 2;
}
