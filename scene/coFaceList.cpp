// Face-list nodes: set-up with the material channels, the faces they own, the compiled
// material, drawing with outlines and highlights, final renders with adaptive subdivision,
// picking by face index, copies, disposal and the "Specifics" of the scene file.
#include "coFaceList.h"

#include "coNode.h"
#include "coTextureNode.h"

#include "chanedit/camera.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "channel/vectorchannel.h"
#include "geometry/face.h"
#include "geometry/render.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

int LeafUpdate(Channel* channel, float frame) {
    if (!ChIsGroup(channel)) ChUpdateMotion(channel, frame);
    return 0;
}

Channel* Leaf(CoFaceListData* d, int attribute) {
    auto rgb = [](Channel* v, int k) {
        return k == 0 ? ChVectorGetX(v) : k == 1 ? ChVectorGetY(v) : ChVectorGetZ(v);
    };
    if (attribute == CO_ATTR_SHININESS) return d->shininess;
    if (attribute >= 1 && attribute <= 3) return rgb(d->diffuse, attribute - 1);
    if (attribute >= 4 && attribute <= 6) return rgb(d->specular, attribute - 4);
    if (attribute >= 7 && attribute <= 9) return rgb(d->ambient, attribute - 7);
    if (attribute == CO_ATTR_TRANSPARENCY) return d->transparency;
    if (attribute == CO_ATTR_PIXEL_ACCURACY) return d->pixelAccuracy;
    return nullptr;
}

Channel* Colour(const char* name, float value, Channel* father) {
    Channel* v = ChVectorAllocate(name);
    if (!v) return nullptr;
    ChSetName(ChVectorGetX(v), "r");
    ChSetName(ChVectorGetY(v), "g");
    ChSetName(ChVectorGetZ(v), "b");
    const float defaults[3] = {value, value, value};
    ChVectorSetDefaultValue(v, defaults);
    ChSetValueClipping(v, 1, 0, 100);
    ChSetFather(v, father);
    ChSetCollapsed(v, 1);
    return v;
}

Channel* Scalar(const char* name, float value, Channel* father) {
    Channel* c = ChAllocate(name);
    if (!c) return nullptr;
    ChSetDefaultValue(c, value);
    ChSetFather(c, father);
    return c;
}

void DisposeData(CoFaceListData* d) {
    for (int i = 0; i < d->count; ++i)
        geFaceDispose(d->faces[i]);
    std::free(d->faces);
    // The leaves go before the group that holds them.
    for (Channel** c : {&d->scaling, &d->shininess, &d->specular, &d->ambient, &d->diffuse,
                        &d->transparency, &d->pixelAccuracy})
        ChDispose(c);
    for (GLuint& list : d->materialLists)
        if (list) glDeleteLists(list, 1), list = 0;
    delete d;
}

CoFaceListData* NewData(Channel* parent) {
    auto* d = new (std::nothrow) CoFaceListData{};
    if (!d) return nullptr;
    d->layer = -1;
    d->scaling = Scalar("scaling", 100, parent);
    d->pixelAccuracy = Scalar("pixel accuracy", 5, parent);
    d->material = ChAllocate("material");
    if (d->material) {
        ChSetFather(d->material, parent);
        ChSetCollapsed(d->material, 1);
    }
    d->diffuse = Colour("diffuse", 100, d->material);
    d->ambient = Colour("ambient", 0, d->material);
    d->specular = Colour("specular", 100, d->material);
    d->shininess = Scalar("shininess", 0, d->material);
    d->transparency = Scalar("transparency", 0, d->material);
    if (!d->scaling || !d->pixelAccuracy || !d->material || !d->diffuse || !d->ambient ||
        !d->specular || !d->shininess || !d->transparency) {
        DisposeData(d);
        return nullptr;
    }
    ChSetValueClipping(d->pixelAccuracy, 1, 0.5f, 1000);
    ChSetValueClipping(d->shininess, 1, 0, 100);
    ChSetValueClipping(d->transparency, 1, 0, 100);
    for (Channel* c : {d->scaling, d->pixelAccuracy, d->diffuse, d->ambient, d->specular,
                       d->shininess, d->transparency})
        ChResetToDefault(c);
    return d;
}

float Value(Channel* c) { return ChGetCurrentValue(c); }

void ShadingSetUp(CoNode* node, CoFaceListData* d) {
    glDisable(GL_COLOR_MATERIAL);
    const bool lit = node->flags & CO_LIT;
    if (lit) {
        CoFaceListDefineMaterial(d);
        glEnable(GL_NORMALIZE);
        glEnable(GL_LIGHTING);
    } else {
        glColor4f(Value(ChVectorGetX(d->diffuse)) / 100, Value(ChVectorGetY(d->diffuse)) / 100,
                  Value(ChVectorGetZ(d->diffuse)) / 100, 1 - Value(d->transparency) / 100);
    }
    for (int i = 0; i < d->count; ++i)
        geFaceUseShading(d->faces[i], lit ? 1 : 0);
}

void Place(CoFaceListData* d, const float* matrix) {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    if (matrix) glMultMatrixf(matrix);
    const float s = Value(d->scaling) / 100;
    glScalef(s, s, s);
}

void Outlines(CoFaceListData* d, const float colour[4]) {
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4fv(colour);
    for (int i = 0; i < d->count; ++i)
        geFaceRenderOutline(d->faces[i], d->materialLists, CO_MATERIAL_LISTS);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
}

// The faces shaded and textured; accurate selects the adaptive renderer of final renders.
void Faces(CoNode* node, CoFaceListData* d, int field, bool accurate) {
    CoTextureSlot* slot = CoTextureFindOne(node, field, 0, 0, -1);
    int planes = 0, cylindrical = 0, sphere = 0;
    CoTextureSetCoordinates(slot, &planes, &cylindrical, &sphere);
    CoTextureBind(slot);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ShadingSetUp(node, d);
    for (int i = 0; i < d->count; ++i) {
        if (accurate)
            geFaceRenderAccurate(d->faces[i], planes, sphere, d->materialLists, CO_MATERIAL_LISTS);
        else
            geFaceRender(d->faces[i], planes, sphere, d->materialLists, CO_MATERIAL_LISTS);
    }
    glAlphaFunc(GL_ALWAYS, 0);
    glDisable(GL_ALPHA_TEST);
    CoTextureUnBind(slot);
    CoTextureResetCoordinates(slot);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    for (int i = 0; i < d->count; ++i)
        geFaceUseShading(d->faces[i], 0);
}

void Finish() {
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
}

int DrawSlot(ChCameraRecord*, CoNode* node, float matrix[16], int mode) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return 0;
    Place(d, matrix);
    static const float yellow[4] = {1, 1, 0, 1}, white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
    const float* highlight = node->flags & CO_CURRENT    ? yellow
                             : node->flags & CO_SELECTED ? white
                                                         : nullptr;
    if (mode == 1) {
        Outlines(d, highlight ? highlight : black);
    } else {
        Faces(node, d, -1, false);
    }
    Finish();
    if (highlight && mode != 1) Outlines(d, highlight);
    glPopMatrix();
    return 1;
}

int RenderSlot(ChCameraRecord*, CoNode* node, float matrix[16], int noSubdivision, int image) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return 0;
    Place(d, matrix);
    const bool accurate = noSubdivision == 0 && d->renderScreenSubdiv;
    if (accurate) geRenderSetAccuracy(Value(d->pixelAccuracy));
    Faces(node, d, image, accurate);
    glPopMatrix();
    Finish();
    return 1;
}

int PickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int, CoPickPart* part) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!camera || !d) return 0;
    GLuint buffer[200];
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    ChCameraViewport(camera);
    glSelectBuffer(200, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    // The camera's set-up loads both matrices: keep the caller's.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    ChCameraSetupPicking(camera, 10, 10);
    if (matrix) glMultMatrixf(matrix);
    const float s = Value(d->scaling) / 100;
    glScalef(s, s, s);
    for (int i = 0; i < d->count; ++i) {
        glLoadName(GLuint(i));
        geFaceRenderOutline(d->faces[i], d->materialLists, CO_MATERIAL_LISTS);
    }
    const GLint hits = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    if (hits <= 0) return 0;
    // The first hit record: names count, z min, z max, then the names.
    if (part) part->word[0] = int32_t(buffer[3]);
    return 1;
}

int GetLayersSlot(CoNode* node, int layers[2], int* used) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return 0;
    const bool visible = Value(d->transparency) < 100;
    if (used) *used = visible ? 1 : 0;
    return visible ? CoTextureFindOneGetLayers(node, layers) : 0;
}

int SetPositionPartSlot(CoNode*, float, float, float, CoPickPart*, int, float) { return 0; }
int GetPositionPartSlot(CoNode*, float*, float*, float*, CoPickPart*) { return 0; }
void ScaleAnimationSlot(CoNode*, float*) {}

void DisposeFaceList(CoNode* node) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d) return;
    DisposeData(d);
    node->typeData = nullptr;
}

int WriteFaceList(CoNode* node, FILE* file) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d || !file) return 0;
    ChCNumbers numbers;
    const int base = ChGetIndentLevel();
    ChPutIntToken(file, "Layer", d->layer + 1);
    ChPutStringToken(file, "ScreenSubdiv", d->renderScreenSubdiv ? "yes" : "no");
    ChPutString(file, "Geometry");
    ChSetIndentLevel(base + 1);
    for (int i = 0; i < d->count; ++i) {
        ChPutString(file, "Face");
        geFaceWrite(file, d->faces[i]);
    }
    ChSetIndentLevel(base);
    ChPutString(file, "GeometryEnd");
    int ok = 1;
    if (node->channel) {
        ChPutString(file, "Animation");
        ChSetIndentLevel(base + 1);
        ok = ChSaveGroupAscii(file, node->channel);
        ChSetIndentLevel(base);
    }
    return ok ? 1 : 0;
}

int ReadGeometry(CoNode* node, FILE* file) {
    static const char* const keywords[] = {"Face", "GeometryEnd", nullptr};
    return ChTokenParseFile(file, keywords, [&](FILE* f, int keyword) -> int {
        if (keyword == 1) return 1;
        if (keyword != 0) return 0;
        FaceRecord* face = geFaceRead(f);
        if (!face) return -1;
        if (!CoFaceListAddOneFace(node, face)) {
            geFaceDispose(face);
            return -1;
        }
        return 0;
    });
}

int ReadFaceList(CoNode* node, FILE* file) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d || !file) return 0;
    ChCNumbers numbers;
    static const char* const keywords[] = {"Layer", "ScreenSubdiv", "Geometry", "Animation", "}",
                                           nullptr};
    return ChTokenParseFile(file, keywords, [&](FILE* f, int keyword) -> int {
        int n = 0;
        char word[CH_WORD_SIZE];
        switch (keyword) {
        case 0:
            if (!ChGetInt(f, &n)) {
                d->layer = -1;
                return -1;
            }
            d->layer = n - 1;
            return 0;
        case 1:
            if (!ChGetString(f, word)) return -1;
            d->renderScreenSubdiv = std::strcmp(word, "yes") == 0;
            return 0;
        case 2: return ReadGeometry(node, f) ? 0 : -1;
        case 3: return node->channel && ChReadGroupAscii(f, node->channel) ? 0 : -1;
        default: return 1;
        }
    });
}

void CopyFaceList(CoNode* source, CoNode* copy);

bool SetUp(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_FACE_LIST;
    CoFaceListData* d = NewData(node->channel);
    node->typeData = d;
    node->flags |= CO_SOLID;
    ChSetCollapsed(node->channel, 1);
    ChSetUpdateCallbackRec(node->channel, LeafUpdate, node);
    node->disposeFunction = DisposeFaceList;
    node->copyFunction = CopyFaceList;
    node->readFunction = ReadFaceList;
    node->writeFunction = WriteFaceList;
    node->updateFunction = nullptr;
    CoNodeEmptyMethods(node);
    CoNodeMethods* m = node->methods;
    m->getLayers = GetLayersSlot;
    m->draw = DrawSlot;
    m->render = RenderSlot;
    m->pick = PickSlot;
    m->setPositionPart = SetPositionPartSlot;
    m->getPositionPart = GetPositionPartSlot;
    m->scaleAnimation = ScaleAnimationSlot;
    return d != nullptr;
}

void CopyFaceList(CoNode* source, CoNode* copy) {
    CoFaceListData* s = CoFaceListGet(source);
    if (!s || !copy || copy->type != CO_FACE_LIST) return;
    copy->typeData = nullptr;
    if (!SetUp(copy)) return;
    CoFaceListData* d = CoFaceListGet(copy);
    ChCopyInnarsNoCB(source->channel, copy->channel);
    if (s->count > 0) {
        d->faces = static_cast<FaceRecord**>(std::calloc(size_t(s->count), sizeof(FaceRecord*)));
        if (d->faces) {
            for (int i = 0; i < s->count; ++i)
                if (FaceRecord* f = geFaceCopy(s->faces[i])) d->faces[d->count++] = f;
        }
    }
    d->image = s->image;
    d->layer = s->layer;
    d->renderScreenSubdiv = s->renderScreenSubdiv;
}

} // namespace

CoNode* CoFaceListAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_FACE_LIST, 1);
    if (node) SetUp(node);
    return node;
}

CoFaceListData* CoFaceListGet(CoNode* node) {
    return node && node->type == CO_FACE_LIST ? static_cast<CoFaceListData*>(node->typeData)
                                              : nullptr;
}

int CoFaceListAddListFaces(CoNode* node, FaceRecord* faces[], int n) {
    CoFaceListData* d = CoFaceListGet(node);
    if (!d || n < 0 || (n > 0 && !faces)) return 0;
    if (n == 0) return 1;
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
    Channel* c = d ? Leaf(d, attribute) : nullptr;
    if (!c) return;
    ChSetValue(c, value);
    if (setKey) ChKey(c, frame, 1);
}

float CoFaceListGetAttribute(CoFaceListData* d, int attribute) {
    Channel* c = d ? Leaf(d, attribute) : nullptr;
    return c ? ChGetCurrentValue(c) : 0.0f;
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
int CoFaceListGetLayer(CoFaceListData* d) { return d ? d->layer : -1; }

void CoFaceListDefineMaterial(CoFaceListData* d) {
    if (!d) return;
    if (!d->materialLists[1]) d->materialLists[1] = glGenLists(1);
    if (!d->materialLists[1]) return;
    const float s = Value(d->shininess) * 1.28f;
    float specular[4] = {0, 0, 0, 0};
    if (std::fabs(s) >= 0.0001f)
        for (int k = 0; k < 3; ++k)
            specular[k] = CoFaceListGetAttribute(d, CO_ATTR_SPECULAR + k) / 100, specular[3] = 1;
    float ambient[4] = {0, 0, 0, 1}, diffuse[4] = {0, 0, 0, 1};
    for (int k = 0; k < 3; ++k) {
        ambient[k] = CoFaceListGetAttribute(d, CO_ATTR_AMBIENT + k) / 100;
        diffuse[k] = CoFaceListGetAttribute(d, CO_ATTR_DIFFUSE + k) / 100;
    }
    diffuse[3] = 1 - Value(d->transparency) / 100;
    glNewList(d->materialLists[1], GL_COMPILE);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, s);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glEndList();
}
