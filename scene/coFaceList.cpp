// Face-list nodes: set-up, the faces they own, drawing with outlines and highlights, final
// renders with adaptive subdivision, picking by face index, copies, disposal and the
// "Specifics" of the scene file. Material and channels are shared with polyhedra lists.
#include "coFaceList.h"

#include "coNode.h"
#include "coTextureNode.h"

#include "channel/channel.h"
#include "geometry/face.h"
#include "geometry/render.h"

#include <GL/gl.h>

#include <cstdlib>
#include <new>

namespace {

// Gives a scene node the behaviour of a face list and keeps the array of faces it owns; material,
// channels, placement and the common file format are left to the coGeometryList functions.
// SetUpFaceList installs the hooks and method slots for new nodes and copies alike. The slots that
// need the list's record fetch it through CoFaceListGet. Drawing and rendering place the matrix,
// run the faces through the texture and shading set-up, then undo that state. A face accepted by
// an add function belongs to the list until DisposeData frees it.
void FaceListShadingSetUp(CoNode* node, CoFaceListData* d) {
    // With colour material on, a glColor call would overwrite the material that the lit branch
    // defines.
    glDisable(GL_COLOR_MATERIAL);
    const bool lit = node->flags & CO_LIT;
    if (lit) {
        coGeometryListDefineMaterial(d);
        // A scaling in the matrix changes the length of the normals, and with it the brightness,
        // unless GL normalises them again.
        glEnable(GL_NORMALIZE);
        glEnable(GL_LIGHTING);
    } else {
        coGeometryListColour(d);
    }
    // The shading switch is kept per face, so it is set on the whole list here and cleared again
    // at the end of Faces.
    for (int i = 0; i < d->count; ++i)
        geFaceUseShading(d->faces[i], lit ? 1 : 0);
}

void Outlines(CoFaceListData* d, const float colour[4]) {
    coGeometryListLines(colour, [d] {
        for (int i = 0; i < d->count; ++i)
            geFaceRenderOutline(d->faces[i], d->materialLists, CO_MATERIAL_LISTS);
    });
}

// The faces shaded and textured; accurate selects the adaptive renderer of final renders.
void Faces(CoNode* node, CoFaceListData* d, int field, bool accurate) {
    CoTextureSlot* slot = CoTextureFindOne(node, field, 0, 0, -1);
    int planes = 0, cylindrical = 0, sphere = 0;
    CoTextureSetCoordinates(slot, &planes, &cylindrical, &sphere);
    CoTextureBind(slot);
    // Fragments with alpha 0 are dropped before they write depth, so fully transparent texels do
    // not hide what is drawn later behind them.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_BLEND);
    // With a transparency of 25 the alpha is 0.75, giving 0.75 of the face plus 0.25 of what lies
    // behind it.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    FaceListShadingSetUp(node, d);
    for (int i = 0; i < d->count; ++i) {
        if (accurate)
            geFaceRenderAccurate(d->faces[i], planes, sphere, d->materialLists, CO_MATERIAL_LISTS);
        else
            geFaceRender(d->faces[i], planes, sphere, d->materialLists, CO_MATERIAL_LISTS);
    }
    // The functions here and below go back to GL's initial values, not to values saved on entry: a
    // caller that had blending or the alpha test on finds them off.
    glAlphaFunc(GL_ALWAYS, 0);
    glDisable(GL_ALPHA_TEST);
    CoTextureUnBind(slot);
    CoTextureResetCoordinates(slot);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    for (int i = 0; i < d->count; ++i)
        geFaceUseShading(d->faces[i], 0);
}

int FaceListDrawSlot(ChCameraRecord*, CoNode* node, float matrix[16], int mode) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return 0;
    // The glPopMatrix at the end undoes this placement. The test for missing data comes first so
    // that the early return has nothing to pop.
    coGeometryListPlace(d, matrix);
    static const float yellow[4] = {1, 1, 0, 1}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    // The current node wins over a selected one: with both flags set the outline is yellow.
    const float* highlight = node->flags & CO_CURRENT    ? yellow
                             : node->flags & CO_SELECTED ? white
                                                         : nullptr;
    if (mode == 1)
        Outlines(d, highlight ? highlight : black);
    else
        Faces(node, d, -1, false);
    coGeometryListFinish();
    // Drawn before the matrix is popped, so the highlight lies in the same place as the faces.
    if (highlight) Outlines(d, highlight); // on top of what was drawn
    glPopMatrix();
    return 1;
}

int FaceListRenderSlot(ChCameraRecord*, CoNode* node, float matrix[16], int noSubdivision,
                       int image) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return 0;
    coGeometryListPlace(d, matrix);
    // Adaptive rendering needs both the list's own switch and a caller that has not turned
    // subdivision off.
    const bool accurate = noSubdivision == 0 && d->renderScreenSubdiv;
    // geFaceRenderAccurate takes no accuracy argument, so the value has to be set before the faces
    // are rendered.
    if (accurate) geRenderSetAccuracy(ChGetCurrentValue(d->pixelAccuracy));
    Faces(node, d, image, accurate);
    glPopMatrix();
    coGeometryListFinish();
    return 1;
}

int FaceListPickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int,
                     CoPickPart* part) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return 0;
    int32_t hit = 0;
    // The callback draws the outline of one face by its index, which is how a hit can be told as a
    // face number.
    const int result = coGeometryListPick(
        camera, d, matrix, d->count,
        [d](int i) { geFaceRenderOutline(d->faces[i], d->materialLists, CO_MATERIAL_LISTS); },
        &hit);
    // The caller's part is written only on a hit, and may be null when just the result matters.
    if (result && part) part->word[0] = hit;
    return result;
}

int FaceListGetLayersSlot(CoNode* node, int layers[2], int* used) {
    return coGeometryListGetLayers(node, CoFaceListGet(node), layers, used);
}

int FaceListSetPositionPartSlot(CoNode*, float, float, float, CoPickPart*, int, float) {
    return 0;
}
int FaceListGetPositionPartSlot(CoNode*, float*, float*, float*, CoPickPart*) {
    return 0;
}
// Left empty on purpose of the slot: scaling a node's animation does not touch the list's own
// scaling channel.
void FaceListScaleAnimationSlot(CoNode*, float*) {}

void DisposeData(CoFaceListData* d) {
    // The faces go before the array that points to them. The array comes from realloc or calloc
    // and needs free, while the record comes from new and needs delete.
    for (int i = 0; i < d->count; ++i)
        geFaceDispose(d->faces[i]);
    std::free(d->faces);
    coGeometryListRelease(d);
    delete d;
}

void DisposeFaceList(CoNode* node) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return;
    DisposeData(d);
    // CoFaceListGet returns null from here on, so a second disposal or a late draw stops at its
    // first test.
    node->typeData = nullptr;
}

int WriteFaceList(CoNode* node, FILE* file) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return 0;
    return coGeometryListWrite(node, file, d, "Face", d->count,
                               [d](FILE* f, int i) { geFaceWrite(f, d->faces[i]); });
}

int ReadFaceList(CoNode* node, FILE* file) {
    return coGeometryListRead(node, file, CoFaceListGet(node), "Face", [node](FILE* f) {
        FaceRecord* face = geFaceRead(f);
        if (!face) return 0;
        // Ownership passes only when the add succeeds; otherwise the face is still held here and
        // must be disposed of. Returning 0 reports the failure, and faces added earlier stay in
        // the list.
        if (CoFaceListAddOneFace(node, face)) return 1;
        geFaceDispose(face);
        return 0;
    });
}

// Declared ahead because SetUpFaceList installs this function, which in turn calls SetUpFaceList.
void CopyFaceList(CoNode* source, CoNode* copy);

bool SetUpFaceList(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_FACE_LIST;
    auto* d = new (std::nothrow) CoFaceListData{};
    if (d && !coGeometryListInit(d, node->channel)) {
        delete d;
        d = nullptr;
    }
    // Stored even when null: the hooks below are still installed, and CoFaceListGet then reports
    // that there is no data. The old pointer is overwritten without being freed.
    node->typeData = d;
    node->flags |= CO_SOLID;
    ChSetCollapsed(node->channel, 1);
    ChSetUpdateCallbackRec(node->channel, coGeometryListLeafUpdate, node);
    node->disposeFunction = DisposeFaceList;
    node->copyFunction = CopyFaceList;
    node->readFunction = ReadFaceList;
    node->writeFunction = WriteFaceList;
    node->updateFunction = nullptr;
    // Has to come before the slots are filled, since emptying the table afterwards would drop
    // them.
    CoNodeEmptyMethods(node);
    CoNodeMethods* m = node->methods;
    m->getLayers = FaceListGetLayersSlot;
    m->draw = FaceListDrawSlot;
    m->render = FaceListRenderSlot;
    m->pick = FaceListPickSlot;
    m->setPositionPart = FaceListSetPositionPartSlot;
    m->getPositionPart = FaceListGetPositionPartSlot;
    m->scaleAnimation = FaceListScaleAnimationSlot;
    return d != nullptr;
}

void CopyFaceList(CoNode* source, CoNode* copy) {
    CoFaceListData* s = CoFaceListGet(source);
    if (!s || !copy || copy->type != CO_FACE_LIST) return;
    // SetUpFaceList can return before it sets typeData. A pointer carried over from the source
    // would then be disposed of by both nodes.
    copy->typeData = nullptr;
    if (!SetUpFaceList(copy)) return;
    CoFaceListData* d = CoFaceListGet(copy);
    coGeometryListCopy(source, s, copy, d);
    // An empty source leaves faces null and count 0, which both realloc and free accept.
    if (s->count > 0) {
        d->faces = static_cast<FaceRecord**>(std::calloc(size_t(s->count), sizeof(FaceRecord*)));
        if (d->faces)
            for (int i = 0; i < s->count; ++i)
                if (FaceRecord* f = geFaceCopy(s->faces[i])) d->faces[d->count++] = f;
    }
}

} // namespace

CoNode* CoFaceListAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_FACE_LIST, 1);
    // The node is returned even if its data could not be set up; CoFaceListGet gives null for it.
    if (node) SetUpFaceList(node);
    return node;
}

CoFaceListData* CoFaceListGet(CoNode* node) {
    return node && node->type == CO_FACE_LIST ? static_cast<CoFaceListData*>(node->typeData)
                                              : nullptr;
}

// All or nothing: on 0 the list is unchanged and the caller still owns the faces. An empty batch
// counts as success and returns before realloc could be asked for zero bytes.
int CoFaceListAddListFaces(CoNode* node, FaceRecord* faces[], int n) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d || n < 0 || (n > 0 && !faces)) return 0;
    if (n == 0) return 1;
    // Grows to the exact size, so 2 faces plus 3 new ones ask for 5 pointers. The result is held
    // apart because a failed realloc leaves the old array valid.
    void* grown = std::realloc(d->faces, sizeof(FaceRecord*) * size_t(d->count + n));
    if (!grown) return 0;
    d->faces = static_cast<FaceRecord**>(grown);
    for (int i = 0; i < n; ++i)
        d->faces[d->count++] = faces[i];
    return 1;
}

int CoFaceListAddOneFace(CoNode* node, FaceRecord* face) {
    if (!face) return 0;
    FaceRecord* one[1] = {face};
    return CoFaceListAddListFaces(node, one, 1);
}

void CoFaceListSetAttribute(CoFaceListData* d, int attribute, float value, int setKey,
                            float frame) {
    coGeometryListSetAttribute(d, attribute, value, setKey, frame);
}
float CoFaceListGetAttribute(CoFaceListData* d, int attribute) {
    return coGeometryListGetAttribute(d, attribute);
}
int CoFaceListGetRenderScreenSubdiv(CoFaceListData* d) { return d ? d->renderScreenSubdiv : 0; }
void CoFaceListSetRenderScreenSubdiv(CoFaceListData* d, int on) {
    if (d) d->renderScreenSubdiv = on;
}
void CoFaceListSetImage(CoFaceListData* d, int image) {
    if (d) d->image = image;
}
void CoFaceListSetLayer(CoFaceListData* d, int layer) {
    if (d) d->layer = layer;
}
// Without data the answer is -1, the same as for a new list with no layer set.
int CoFaceListGetLayer(CoFaceListData* d) { return d ? d->layer : -1; }
void CoFaceListDefineMaterial(CoFaceListData* d) { coGeometryListDefineMaterial(d); }
