// Polyhedra-list nodes: set-up, the polyhedra they own, drawing and rendering with an optional
// shadow colour in place of the material, generated texture coordinates per polyhedron, the
// bounding-box highlight, picking by index, scaling in place, copies, disposal and the
// "Specifics" of the scene file.
#include "coPHedraList.h"

#include "coNode.h"
#include "coShadow.h"
#include "coTextureNode.h"

#include "channel/channel.h"
#include "geometry/draw.h"
#include "geometry/phedron.h"
#include "geometry/phedronio.h"
#include "geometry/render.h"

#include <GL/gl.h>

#include <cstdlib>
#include <new>

namespace {

// How the list is drawn: the material, or a shadow's colour.
struct Look {
    const CoShadowParams* shadow; // null: the material
    float colour[4];              // the shadow's colour
    // Colour of the bounding box, and of the polygon outlines when Draw runs in mode 1.
    float highlight[4];
    bool outline; // the bounding box is due
};

// A shadow is judged by its opacity alone, a material by its current transparency: at 99 the list
// is still drawn, at 100 it is not. The list's own transparency plays no part in whether its
// shadow appears.
bool Visible(CoPHListData* d, const Look& look) {
    return look.shadow ? look.colour[3] > 0 : ChGetCurrentValue(d->transparency) < 100;
}

// Picks one of three looks: the lit material, the shadow's flat colour, or the list's plain colour
// for an unlit node. A shadow is never lit, even on a node with CO_LIT set. The shading switch is
// stored on each polyhedron, so Polyhedra turns it off again after drawing.
void PHListShadingSetUp(CoNode* node, CoPHListData* d, const Look& look) {
    glDisable(GL_COLOR_MATERIAL);
    const bool lit = !look.shadow && (node->flags & CO_LIT);
    if (lit) {
        coGeometryListDefineMaterial(d);
        // A scaled modelview matrix changes the length of the normals too. Without renormalising,
        // the lit brightness would vary with the size of the list.
        glEnable(GL_NORMALIZE);
        glEnable(GL_LIGHTING);
    } else if (look.shadow) {
        glColor4fv(look.colour);
    } else {
        coGeometryListColour(d);
    }
    for (int i = 0; i < d->count; ++i)
        gePHedronUseShading(d->polyhedra[i], lit ? 1 : 0);
}

// The common drawing core of Draw and Render. The texture slot, blending and shading are set up
// once around the loop and undone in the second half, so an early exit in between would leak GL
// state into the next node. Draw passes field -1, Render its image number.
void Polyhedra(CoNode* node, CoPHListData* d, const Look& look, int field, bool accurate) {
    CoTextureSlot* slot = CoTextureFindOne(node, field, 0, look.shadow ? 1 : 0,
                                           look.shadow ? look.shadow->layer : -1);
    int planes = 0, cylindrical = 0, sphere = 0;
    CoTextureSetCoordinates(slot, &planes, &cylindrical, &sphere);
    CoTextureBind(slot);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha 0 are discarded before they can write depth, so the fully clear parts
    // of a texture do not hide things drawn behind them later.
    glAlphaFunc(GL_GREATER, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    PHListShadingSetUp(node, d, look);
    for (int i = 0; i < d->count; ++i) {
        PHedronRecord* p = d->polyhedra[i];
        geVec3* vertices = nullptr;
        int nvertices = 0;
        gePHedronGetVertices(p, &vertices, &nvertices);
        geVec2** uvs = nullptr;
        int32_t *capacity = nullptr, *valid = nullptr;
        float* matrix = nullptr;
        // The generated coordinates are kept with the polyhedron, and the texture code receives
        // pointers to the buffers and their bookkeeping. This has to come before the render call
        // of the same polyhedron.
        gePHedronGetGenUvs(p, &uvs, &capacity, &valid, &matrix);
        CoTextureGenCoordinates(slot, reinterpret_cast<const float*>(vertices), nvertices,
                                reinterpret_cast<float**>(uvs), capacity, valid, matrix);
        if (accurate)
            gePHedronRenderAccurate(p, planes, cylindrical, sphere, d->materialLists,
                                    CO_MATERIAL_LISTS);
        else
            gePHedronRender(p, planes, cylindrical, sphere, d->materialLists, CO_MATERIAL_LISTS);
    }
    // The alpha and blend functions go back to GL's defaults as well as being disabled, so code
    // that merely enables the tests later does not inherit these settings.
    glAlphaFunc(GL_ALWAYS, 0);
    glDisable(GL_ALPHA_TEST);
    CoTextureUnBind(slot);
    CoTextureResetCoordinates(slot);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    for (int i = 0; i < d->count; ++i)
        gePHedronUseShading(d->polyhedra[i], 0);
}

// Gathers the colours and the box decision once, so that Draw and Render need not ask again
// whether they work for a shadow. For a shadow the node's selection flags are ignored.
Look Describe(CoNode* node, const CoShadowParams* shadow) {
    Look look{};
    look.shadow = shadow;
    if (shadow) {
        look.colour[0] = shadow->red, look.colour[1] = shadow->green;
        look.colour[2] = shadow->blue, look.colour[3] = shadow->opacity;
        for (int k = 0; k < 4; ++k)
            look.highlight[k] = shadow->outline[k] / 255.0f;
        const uint8_t* o = shadow->outline;
        // Opaque black stands for no box: {0, 0, 0, 255} gives false, while {255, 0, 0, 255} gives
        // a red box.
        look.outline = !(o[0] == 0 && o[1] == 0 && o[2] == 0 && o[3] == 255);
        return look;
    }
    const bool current = node->flags & CO_CURRENT, selected = node->flags & CO_SELECTED;
    // Current wins over selected: a current node gets (1, 1, 0), yellow, even when it is selected
    // too, and a node that is only selected gets (1, 1, 1), white. With neither flag the colour is
    // black, which still serves the outlines of mode 1.
    look.highlight[0] = look.highlight[1] = current || selected ? 1.0f : 0.0f;
    look.highlight[2] = selected && !current ? 1.0f : 0.0f;
    look.highlight[3] = 1;
    look.outline = current || selected;
    return look;
}

// Mode 1 draws polygon outlines whatever the transparency; other modes draw surfaces if they are
// visible. The box comes afterwards and does not depend on visibility, so a selected list at
// transparency 100 still shows where it is. The result is 1 even when nothing was visible, and 0
// only without list data.
int Draw(CoNode* node, float matrix[16], int mode, const CoShadowParams* shadow) {
    CoPHListData* d = CoPHListGet(node);
    if (!d) return 0;
    const Look look = Describe(node, shadow);
    coGeometryListPlace(d, matrix);
    if (mode == 1) {
        coGeometryListLines(look.highlight, [d] {
            for (int i = 0; i < d->count; ++i)
                gePHedronRenderOutline(d->polyhedra[i], 0, 0, 0, d->materialLists,
                                       CO_MATERIAL_LISTS);
        });
    } else if (Visible(d, look)) {
        Polyhedra(node, d, look, -1, false);
    }
    coGeometryListFinish();
    // An empty list has no extent to show, so the box needs at least one polyhedron.
    if (look.outline && !(node->flags & CO_ICONS_OFF) && d->count > 0) {
        coGeometryListLines(look.highlight, [d] {
            float min[3], max[3];
            gePHedronListBoundingBox(d->polyhedra, d->count, min, max);
            geDisplayBox(min, max, 0);
        });
    }
    // Takes off the matrix level that the list was placed on. It must stay after the box, which is
    // drawn in the same coordinates as the polyhedra.
    glPopMatrix();
    return 1;
}

int Render(CoNode* node, float matrix[16], int noSubdivision, int image,
           const CoShadowParams* shadow) {
    CoPHListData* d = CoPHListGet(node);
    if (!d) return 0;
    const Look look = Describe(node, shadow);
    // Tested before the list is placed, so this return leaves no matrix behind on the stack.
    if (!Visible(d, look)) return 0;
    coGeometryListPlace(d, matrix);
    // Subdivision to pixel accuracy needs the caller's consent (noSubdivision 0) and the list's
    // own switch. Shadows take the plain path, even when the list itself is rendered accurately.
    const bool accurate = noSubdivision == 0 && !shadow && d->renderScreenSubdiv;
    if (accurate) geRenderSetAccuracy(ChGetCurrentValue(d->pixelAccuracy));
    Polyhedra(node, d, look, image, accurate);
    glPopMatrix();
    coGeometryListFinish();
    return 1;
}

int PHListDrawSlot(ChCameraRecord*, CoNode* node, float matrix[16], int mode) {
    return Draw(node, matrix, mode, nullptr);
}
int PHListRenderSlot(ChCameraRecord*, CoNode* node, float matrix[16], int noSubdivision,
                     int image) {
    return Render(node, matrix, noSubdivision, image, nullptr);
}
int DrawShadowSlot(ChCameraRecord*, CoNode* node, float matrix[16], int mode, void* shadow) {
    return shadow ? Draw(node, matrix, mode, static_cast<const CoShadowParams*>(shadow)) : 0;
}
int RenderShadowSlot(ChCameraRecord*, CoNode* node, float matrix[16], int noSubdivision,
                     int image, void* shadow) {
    return shadow ? Render(node, matrix, noSubdivision, image,
                           static_cast<const CoShadowParams*>(shadow))
                  : 0;
}

// Draws the outline of one polyhedron per index and lets the shared picking code find which was
// hit. The part receives that index into the list, and it is left untouched on a miss.
int PHListPickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int, CoPickPart* part) {
    CoPHListData* d = CoPHListGet(node);
    if (!d) return 0;
    int32_t hit = 0;
    const int result = coGeometryListPick(
        camera, d, matrix, d->count,
        [d](int i) {
            gePHedronRenderOutline(d->polyhedra[i], 0, 0, 0, d->materialLists, CO_MATERIAL_LISTS);
        },
        &hit);
    if (result && part) part->word[0] = hit;
    return result;
}

int PHListGetLayersSlot(CoNode* node, int layers[2], int* used) {
    return coGeometryListGetLayers(node, CoPHListGet(node), layers, used);
}

// Single polyhedra can be picked but have no position of their own, so this slot and the next
// answer 0 and change nothing.
int PHListSetPositionPartSlot(CoNode*, float, float, float, CoPickPart*, int, float) {
    return 0;
}
int PHListGetPositionPartSlot(CoNode*, float*, float*, float*, CoPickPart*) {
    return 0;
}

// The geometry itself is scaled; nothing is keyed.
void PHListScaleAnimationSlot(CoNode* node, float factors[3]) {
    CoPHListData* d = CoPHListGet(node);
    if (!d || !factors) return;
    // A pure diagonal matrix, so each polyhedron is scaled about the origin of the list's
    // coordinates, not its own centre. Repeated calls multiply: a factor of 2 applied twice gives
    // 4.
    const float m[16] = {factors[0], 0, 0, 0, 0, factors[1], 0, 0, 0, 0, factors[2], 0, 0, 0, 0, 1};
    for (int i = 0; i < d->count; ++i)
        gePHedronTransform(d->polyhedra[i], m);
}

// Keeps the pointer array allocated and only empties it, so that a following add can resize the
// same block.
void DisposeAll(CoPHListData* d) {
    for (int i = 0; i < d->count; ++i)
        gePHedronDispose(d->polyhedra[i]);
    d->count = 0;
}

void DisposePHList(CoNode* node) {
    CoPHListData* d = CoPHListGet(node);
    if (!d) return;
    DisposeAll(d);
    // The array comes from realloc or calloc and therefore goes to free, while the data record
    // comes from new and goes to delete. The polyhedra must be disposed first, as the array is the
    // only way to reach them.
    std::free(d->polyhedra);
    coGeometryListRelease(d);
    delete d;
    node->typeData = nullptr;
}

int WritePHList(CoNode* node, FILE* file) {
    CoPHListData* d = CoPHListGet(node);
    if (!d) return 0;
    return coGeometryListWrite(node, file, d, "Polyhedron", d->count,
                               [d](FILE* f, int i) { gePHedronWrite(f, d->polyhedra[i]); });
}

int ReadPHList(CoNode* node, FILE* file) {
    return coGeometryListRead(node, file, CoPHListGet(node), "Polyhedron", [node](FILE* f) {
        PHedronRecord* p = gePHedronRead(f);
        if (!p) return 0;
        // The list owns the polyhedron only once the add succeeds. If it fails, the record is
        // still ours and has to be disposed here.
        if (CoPHListAddOnePolyhedron(node, p)) return 1;
        gePHedronDispose(p);
        return 0;
    });
}

void CopyPHList(CoNode* source, CoNode* copy);

// Turns a bare node into a polyhedra list, both for allocation and for copies. If memory runs out
// the callbacks are still installed but typeData is null, in which case drawing, rendering and
// picking return 0. The result tells whether the data exists.
bool SetUpPHList(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_PHEDRA_LIST;
    // The empty braces zero the record, giving count 0 and a null array, which realloc accepts as
    // a first allocation.
    auto* d = new (std::nothrow) CoPHListData{};
    if (d && !coGeometryListInit(d, node->channel)) {
        delete d;
        d = nullptr;
    }
    node->typeData = d;
    node->flags |= CO_SOLID;
    ChSetCollapsed(node->channel, 1);
    ChSetUpdateCallbackRec(node->channel, coGeometryListLeafUpdate, node);
    node->disposeFunction = DisposePHList;
    node->copyFunction = CopyPHList;
    node->readFunction = ReadPHList;
    node->writeFunction = WritePHList;
    node->updateFunction = nullptr;
    // Must precede the slot assignments below, or it would empty them again.
    CoNodeEmptyMethods(node);
    CoNodeMethods* m = node->methods;
    m->getLayers = PHListGetLayersSlot;
    m->draw = PHListDrawSlot;
    m->render = PHListRenderSlot;
    m->drawShadow = DrawShadowSlot;
    m->renderShadow = RenderShadowSlot;
    m->pick = PHListPickSlot;
    m->setPositionPart = PHListSetPositionPartSlot;
    m->getPositionPart = PHListGetPositionPartSlot;
    m->scaleAnimation = PHListScaleAnimationSlot;
    return d != nullptr;
}

// Gives the copy its own data record and its own polyhedra, so either node can be disposed alone.
// A polyhedron that cannot be copied is skipped and count advances only on success, which keeps
// the array free of null entries.
void CopyPHList(CoNode* source, CoNode* copy) {
    CoPHListData* s = CoPHListGet(source);
    if (!s || !copy || copy->type != CO_PHEDRA_LIST) return;
    copy->typeData = nullptr;
    if (!SetUpPHList(copy)) return;
    CoPHListData* d = CoPHListGet(copy);
    coGeometryListCopy(source, s, copy, d);
    if (s->count > 0) {
        d->polyhedra =
            static_cast<PHedronRecord**>(std::calloc(size_t(s->count), sizeof(PHedronRecord*)));
        if (d->polyhedra)
            for (int i = 0; i < s->count; ++i)
                if (PHedronRecord* p = gePHedronCopy(s->polyhedra[i]))
                    d->polyhedra[d->count++] = p;
    }
}

} // namespace

CoNode* CoPHListAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_PHEDRA_LIST, 1);
    if (node) SetUpPHList(node);
    return node;
}

// The type check guards the cast: a null node or one of another type yields null, and the
// functions here that take a node rely on that.
CoPHListData* CoPHListGet(CoNode* node) {
    return node && node->type == CO_PHEDRA_LIST ? static_cast<CoPHListData*>(node->typeData)
                                                : nullptr;
}

// Grows the array to the exact new size: 2 held and 3 given makes room for 5. If realloc fails,
// the old array and count stand and the caller still owns the given polyhedra.
int CoPHListAddListPolyhedra(CoNode* node, PHedronRecord* polyhedra[], int n) {
    CoPHListData* d = CoPHListGet(node);
    if (!d || n < 0 || (n > 0 && !polyhedra)) return 0;
    // Returns before realloc, which could otherwise be asked for zero bytes on an empty list.
    if (n == 0) return 1;
    void* grown = std::realloc(d->polyhedra, sizeof(PHedronRecord*) * size_t(d->count + n));
    if (!grown) return 0;
    d->polyhedra = static_cast<PHedronRecord**>(grown);
    for (int i = 0; i < n; ++i)
        d->polyhedra[d->count++] = polyhedra[i];
    return 1;
}

int CoPHListAddOnePolyhedron(CoNode* node, PHedronRecord* polyhedron) {
    if (!polyhedron) return 0;
    PHedronRecord* one[1] = {polyhedron};
    return CoPHListAddListPolyhedra(node, one, 1);
}

// The old polyhedra go before the new ones are taken, so the given ones must not already belong to
// this list. With n 0 the list ends up empty and the result is 1.
int CoPHListSetListPolyhedra(CoNode* node, PHedronRecord* polyhedra[], int n) {
    CoPHListData* d = CoPHListGet(node);
    if (!d) return 0;
    DisposeAll(d);
    return CoPHListAddListPolyhedra(node, polyhedra, n);
}

void CoPHListSetAttribute(CoPHListData* d, int attribute, float value, int setKey, float frame) {
    coGeometryListSetAttribute(d, attribute, value, setKey, frame);
}
float CoPHListGetAttribute(CoPHListData* d, int attribute) {
    return coGeometryListGetAttribute(d, attribute);
}
int CoPHListGetRenderScreenSubdiv(CoPHListData* d) { return d ? d->renderScreenSubdiv : 0; }
void CoPHListSetRenderScreenSubdiv(CoPHListData* d, int on) {
    if (d) d->renderScreenSubdiv = on;
}
void CoPHListSetImage(CoPHListData* d, int image) {
    if (d) d->image = image;
}
void CoPHListSetLayer(CoPHListData* d, int layer) {
    if (d) d->layer = layer;
}
// Null gives -1 rather than 0, since 0 can be a list's own layer.
int CoPHListGetLayer(CoPHListData* d) { return d ? d->layer : -1; }
void CoPHListDefineMaterial(CoPHListData* d) { coGeometryListDefineMaterial(d); }
