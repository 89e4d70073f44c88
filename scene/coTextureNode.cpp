// Texture nodes: set-up, the search below a geometry node, loading the node's image (or its
// layer's shadow image) through the texture manager with the layer's crop and the field being
// drawn, the coordinate matrices and generation, and the "Specifics" of the scene file.
#include "coTextureNode.h"

#include "coDraw.h"
#include "coNode.h"
#include "coSurface.h"

#include "channel/channel.h"
#include "channel/token.h"
#include "channel/vmath.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Scene files carry the name, not the number. Writing and reading share this table, so a type has
// to be listed here to survive a save and a load. The row with -1 ends the list and is no type;
// WriteTexture skips it by testing for values of 0 or more.
const ChMixRecord kCoordTypes[] = {
    {0, "PLANE"}, {1, "REFLECTION"}, {2, "UV"}, {3, "CYLINDER"}, {-1, "END_OF_TABLE"}};

int TextureUpdate(Channel* channel, float frame) {
    if (!ChIsGroup(channel)) ChUpdateMotion(channel, frame);
    return 0;
}

// Fills layers[0] and leaves layers[1] as the caller had it. When used is given, neither entry is
// touched.
int GetLayersSlot(CoNode* node, int layers[2], int* used) {
    CoTextureData* t = CoTextureGet(node);
    if (!t || used) return 0; // a texture node adds no visible layer of its own
    layers[0] = t->layer;
    return 1;
}

// A texture node has a single layer, so a call for another index than 0 changes nothing and
// further values are ignored.
void SetLayersSlot(CoNode* node, int which, int count, int values[]) {
    CoTextureData* t = CoTextureGet(node);
    if (t && values && which == 0 && count > 0) t->layer = values[0];
}

// Takes the first image by pointer, without copying the pixels, so the buffer must outlive its use
// by the node. A missing array or a count of 0 keeps the former image, depth and format together.
void SetImagesSlot(CoNode* node, int, int count, void* images[], int depths[], int formats[],
                   int[]) {
    CoTextureData* t = CoTextureGet(node);
    if (!t || count <= 0 || !images || !depths || !formats) return;
    t->image = images[0];
    t->depth = depths[0];
    t->format = formats[0];
}

// The node draws and picks nothing itself. Its effect comes from the geometry above it, which asks
// CoTextureFindOne for a slot.
int DrawSlot(ChCameraRecord*, CoNode*, float[16], int) { return 0; }
int PickSlot(ChCameraRecord*, CoNode*, float[16], int, CoPickPart*) { return 0; }
int SetPositionPartSlot(CoNode*, float, float, float, CoPickPart*, int, float) { return 0; }
int GetPositionPartSlot(CoNode*, float*, float*, float*, CoPickPart*) { return 0; }
void ScaleAnimationSlot(CoNode*, float*) {}

// Clearing typeData makes a later CoTextureGet on the node return null instead of the deleted
// record.
void DisposeTexture(CoNode* node) {
    delete CoTextureGet(node);
    if (node) node->typeData = nullptr;
}

// A node without a channel writes nothing and still counts as written.
int WriteTexture(CoNode* node, FILE* file) {
    CoTextureData* t = CoTextureGet(node);
    if (!t || !file) return 0;
    if (!node->channel) return 1;
    ChCNumbers numbers;
    // Layers are stored one higher than in memory, so -1 (none) becomes 0 and layer 2 is written
    // as "Layer 3". ReadTexture takes the 1 off again.
    ChPutIntToken(file, "Layer", t->layer + 1);
    bool known = false;
    for (const ChMixRecord& r : kCoordTypes)
        if (r.value >= 0 && r.value == t->coordType) known = true;
    if (known)
        ChPutMixToken(file, "CoordType", t->coordType, kCoordTypes);
    else
        ChPutStringToken(file, "CoordType", "UNKNOWN");
    return 1;
}

// The case numbers are positions in keywords, so the two must be changed together. A value that
// cannot be read gives -1 and fails the block; the closing brace gives 1 and ends it.
int ReadTexture(CoNode* node, FILE* file) {
    CoTextureData* t = CoTextureGet(node);
    if (!t || !file) return 0;
    ChCNumbers numbers;
    static const char* const keywords[] = {"Layer", "CoordType", "}", nullptr};
    return ChTokenParseFile(file, keywords, [&](FILE* f, int keyword) -> int {
        int n = 0;
        switch (keyword) {
        case 0:
            if (!ChGetInt(f, &n)) return -1;
            t->layer = n - 1;
            return 0;
        case 1:
            if (!ChGetMix(f, &n, kCoordTypes)) return -1;
            t->coordType = n;
            return 0;
        default: return 1;
        }
    });
}

// Declared ahead because SetUp installs CopyTexture and CopyTexture in turn calls SetUp.
void CopyTexture(CoNode* source, CoNode* copy);

// Shared by new nodes and copies. The type is set first because CoTextureGet checks it. The
// callbacks are installed even when the record could not be allocated; typeData is then null,
// which DisposeTexture accepts, and the false result tells the caller to give up.
bool SetUp(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_TEXTURE;
    auto* t = new (std::nothrow) CoTextureData{};
    if (t) {
        t->layer = -1;
        t->coordType = CO_TEXTURE_REFLECTION;
    }
    node->typeData = t;
    node->flags |= CO_SOLID;
    ChSetCollapsed(node->channel, 1);
    ChSetUpdateCallbackRec(node->channel, TextureUpdate, node);
    node->disposeFunction = DisposeTexture;
    node->copyFunction = CopyTexture;
    node->readFunction = ReadTexture;
    node->writeFunction = WriteTexture;
    node->updateFunction = nullptr;
    // The slots are assigned after this call, so that they replace whatever it leaves in the
    // method table.
    CoNodeEmptyMethods(node);
    CoNodeMethods* m = node->methods;
    m->getLayers = GetLayersSlot;
    m->setLayers = SetLayersSlot;
    m->setImages = SetImagesSlot;
    m->draw = DrawSlot;
    m->pick = PickSlot;
    m->setPositionPart = SetPositionPartSlot;
    m->getPositionPart = GetPositionPartSlot;
    m->scaleAnimation = ScaleAnimationSlot;
    return t != nullptr;
}

// Carries over the layer and the coordinate type. The image, its depth and format and both reload
// masks start at zero, so a copy must be given its image before it can texture anything.
void CopyTexture(CoNode* source, CoNode* copy) {
    CoTextureData* s = CoTextureGet(source);
    if (!s || !copy || copy->type != CO_TEXTURE) return;
    // The copy's type data is still the source's (a shallow copy): set it up afresh.
    copy->typeData = nullptr;
    if (!SetUp(copy)) return;
    CoTextureGet(copy)->layer = s->layer;
    CoTextureGet(copy)->coordType = s->coordType;
}

} // namespace

// Depth first, children in order; node itself is not tested. With skipHidden, a hidden node of the
// wanted type is passed over but its children are still searched: below geometry > hidden texture
// > visible texture the result is the visible one. Hidden nodes of other types do not stop the
// search either.
CoNode* coTextureFindPath(CoSelectionPath* path, CoNode* node, int type, int skipHidden) {
    if (!node) return nullptr;
    const int n = CoNodeGetNumChildren(node);
    for (int i = 0; i < n; ++i) {
        CoNode* child = CoNodeGetChild(node, i);
        if (!child) continue;
        CoNode* found = nullptr;
        if (child->type == type && !(skipHidden && (child->flags & CO_HIDDEN)))
            found = child;
        else
            found = coTextureFindPath(path, child, type, skipHidden);
        if (found) {
            // Edges are added while the recursion returns, so the deepest comes first. The
            // finished path still reads from the top down and begins with the child of the node
            // the search started at.
            if (path) CoSelectionAddEdgeToPath(path, node, child, 0);
            return found;
        }
    }
    return nullptr;
}

CoNode* coTextureFindNode(CoNode* node, int type, int skipHidden) {
    return coTextureFindPath(nullptr, node, type, skipHidden);
}

CoNode* CoTextureAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_TEXTURE, 1);
    if (node && !SetUp(node)) CoNodeDispose(&node);
    return node;
}

// The type check is what makes the cast valid. Null stands for a null node, another type or a
// record that was never allocated, so callers need just this one test.
CoTextureData* CoTextureGet(CoNode* node) {
    return node && node->type == CO_TEXTURE ? static_cast<CoTextureData*>(node->typeData)
                                            : nullptr;
}

// Takes numbers outside the enum as they are. Such a type, 7 for example, is saved as UNKNOWN, and
// CoTextureSetCoordinates sets up no generation for it.
void CoTextureSetCtype(CoTextureData* data, int type) {
    if (data) data->coordType = type;
}

int CoTextureGetCtype(CoTextureData* data) { return data ? data->coordType : CO_TEXTURE_UV; }

void CoTextureDefineMaterial(CoTextureData*) {}
void CoTextureUndefineMaterial(CoTextureData*) {}
void CoTextureSetAttribute(CoTextureData*, int, float, int, float) {}
float CoTextureGetAttribute(CoTextureData*, int) { return 0.0f; }

// A result of 1 means a visible texture node was found; its layer can still be -1.
int CoTextureFindOneGetLayers(CoNode* node, int* layer) {
    CoTextureData* t = CoTextureGet(coTextureFindNode(node, CO_TEXTURE, 1));
    if (!t) return 0;
    if (layer) *layer = t->layer;
    return 1;
}

// The path is recorded during the search because the node's placement is worked out from it
// further down. It belongs to this function and has to be disposed of on both ways out.
CoTextureSlot* CoTextureFindOne(CoNode* node, int field, int, int shadow, int layerOverride) {
    if (!node) return nullptr;
    CoSelectionPath* path = CoSelectionAllocatePath();
    CoNode* found = coTextureFindPath(path, node, CO_TEXTURE, 1);
    CoTextureData* t = CoTextureGet(found);
    if (!t) {
        CoSelectionDisposePath(&path);
        return nullptr;
    }
    void* image = t->image;
    int depth = t->depth, format = t->format, components = 4, layer = t->layer;
    // Image and shadow keep separate masks, so loading one does not cancel a reload the other
    // still needs.
    uint32_t* mask = &t->imageReloadMask;
    if (shadow) {
        if (layerOverride >= 0) layer = layerOverride;
        image = CoSurfaceGetShadowBuffer(layer, &depth, &format);
        components = 1;
        mask = &t->shadowReloadMask;
    }
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // A changed crop makes the frame and both fields stale at once, but a call loads just one of
    // them. Setting all bits remembers the change for the others, even if the crop callback
    // reports it a single time.
    if (CoSurfaceGetCropLayer(layer, shadow, 1, &x1, &y1, &x2, &y2)) *mask = ~0u;
    int rowStep = 1;
    const uint32_t flags = field != -1 ? uint32_t(CO_TEXTURE_FIELD) : 0u;
    CoDrawApplyFieldParity(field, &y1, &y2, &rowStep);
    // Field -1 (whole frame) gives bit value 1, field 0 gives 2 and field 1 gives 4.
    const uint32_t bit = 1u << (field + 1);
    CoTextureSlot* slot = CoTextureLoadOne(image, depth, format, components, -1, -1, flags, x1, y1,
                                           x2, y2, int((*mask & bit) != 0));
    // The bit is cleared only after a successful load, so a failed one is tried again on the next
    // call.
    if (slot) {
        slot->rowStep = int16_t(rowStep);
        *mask &= ~bit;
        CoSurfaceLayerSetLoaded(layer, shadow);

        float m[16], inverse[16];
        // The path starts below the geometry node, so the geometry's own placement is left out:
        // with a mover at x = 10 between the two, inverse[12] is -10. A matrix that cannot be
        // inverted is replaced by the identity.
        CoNodeGetWorldMatrixIndex(node->database, path, CoSelectionGetPathSize(path) - 1, m);
        if (!MathMatrixInvert(m, inverse)) MathMatrixIdentity(inverse);
        std::memcpy(slot->inverseWorld, inverse, sizeof inverse);
        // The modelview stack serves as a calculator for scale times inverse, and the caller's
        // matrix is popped back. A field holds fewer rows, hence t is divided by the row step. The
        // matrix mode stays at GL_MODELVIEW.
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glScalef(slot->sPerPixel, slot->tPerPixel / float(rowStep > 0 ? rowStep : 1), 1);
        glMultMatrixf(inverse);
        glGetFloatv(GL_MODELVIEW_MATRIX, slot->generation);
        glPopMatrix();
        slot->textureMatrixPresent = 1;
        slot->axisMatrixPresent = 0;
        slot->coordinateMode = t->coordType;
        // The axis is looked for below the texture node. Without a visible one, the cylinder
        // stands in the geometry's own coordinates.
        if (t->coordType == CO_TEXTURE_CYLINDER) {
            if (CoNode* axis = coTextureFindNode(found, CO_AXIS, 1)) {
                CoNodeGetMatrix(axis, slot->axisMatrix);
                slot->axisMatrixPresent = 1;
            }
        }
    }
    CoSelectionDisposePath(&path);
    return slot;
}

// Must be paired with CoTextureResetCoordinates: a second call on the slot before that would save
// the already altered texture matrix over the original.
void CoTextureSetCoordinates(CoTextureSlot* slot, int* planes, int* cylindrical, int* sphere) {
    if (planes) *planes = 0;
    if (cylindrical) *cylindrical = 0;
    if (sphere) *sphere = 0;
    if (!slot) return;
    const float* g = slot->generation;
    switch (slot->coordinateMode) {
    case CO_TEXTURE_PLANE: {
        // The matrix is stored by columns, so these are its first two rows. The placement thus
        // goes into the planes themselves.
        const float s[4] = {g[0], g[4], g[8], g[12]};
        const float t[4] = {g[1], g[5], g[9], g[13]};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        break;
    }
    case CO_TEXTURE_REFLECTION:
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        if (sphere) *sphere = 1;
        break;
    case CO_TEXTURE_UV:
    case CO_TEXTURE_CYLINDER: {
        // With sPerPixel 0.001 and sExtent 0.5 the factor is 0.002, so x = 500 gives s = 1.
        // Generation is prepared but not enabled; planes tells the caller. A zero extent gives a
        // zero plane instead of a division by zero.
        const float s[4] = {slot->sExtent != 0 ? slot->sPerPixel / slot->sExtent : 0, 0, 0, 0};
        const float t[4] = {0, slot->tExtent != 0 ? slot->tPerPixel / slot->tExtent : 0, 0, 0};
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGenfv(GL_S, GL_OBJECT_PLANE, s);
        glTexGenfv(GL_T, GL_OBJECT_PLANE, t);
        if (planes) *planes = 1;
        if (cylindrical && slot->coordinateMode == CO_TEXTURE_CYLINDER) *cylindrical = 1;
        break;
    }
    default: break;
    }
    if (!slot->textureMatrixPresent) return;
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_TEXTURE);
    glGetFloatv(GL_TEXTURE_MATRIX, slot->savedTextureMatrix);
    const float rowStep = float(slot->rowStep > 0 ? slot->rowStep : 1);
    glTranslatef(slot->sOffset, slot->tOffset / rowStep, 0);
    // GL applies the last factor first: scale, placement, then offset. The scale undoes the extent
    // factor above: s = 1 becomes 500, and the 0.001 in generation makes it 0.5, the extent. PLANE
    // (0) is left out because its planes already contain the placement.
    if (slot->coordinateMode >= 1 && slot->coordinateMode <= 3) {
        glMultMatrixf(slot->generation);
        glScalef(slot->sPerPixel != 0 ? slot->sExtent / slot->sPerPixel : 1,
                 slot->tPerPixel != 0 ? rowStep * slot->tExtent / slot->tPerPixel : 1, 1);
    }
    glMatrixMode(GLenum(mode));
}

// Decides by the slot's present coordinateMode, which therefore must not change between set-up and
// reset.
void CoTextureResetCoordinates(CoTextureSlot* slot) {
    if (!slot) return;
    if (slot->coordinateMode == CO_TEXTURE_PLANE || slot->coordinateMode == CO_TEXTURE_REFLECTION) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    if (!slot->textureMatrixPresent) return;
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(slot->savedTextureMatrix);
    glMatrixMode(GLenum(mode));
}

// The vertices are not compared with those of the last call, so the caller has to clear *valid
// when they change.
void CoTextureGenCoordinates(CoTextureSlot* slot, const float* vertices, int count,
                             float** coords, int* capacity, int* valid, float* lastAxisMatrix) {
    if (!slot || slot->coordinateMode != CO_TEXTURE_CYLINDER || !vertices || count <= 0 ||
        !coords || !capacity || !valid)
        return;
    if (*capacity < count) {
        *valid = 0;
        void* grown = std::realloc(*coords, sizeof(float) * 2 * size_t(count));
        if (grown) {
            *coords = static_cast<float*>(grown);
            *capacity = count;
        } else {
            // The old array stays the caller's to free; nothing is computed into it.
            *capacity = 0;
            return;
        }
    }
    const bool axis = slot->axisMatrixPresent != 0;
    // A bytewise comparison suffices, as a needless difference merely costs a recomputation.
    if (axis && lastAxisMatrix && *valid)
        *valid = std::memcmp(slot->axisMatrix, lastAxisMatrix, sizeof slot->axisMatrix) == 0;
    if (!*coords || *valid) return;
    const float* m = slot->axisMatrix;
    // s is the angle around the y axis in turns plus 0.5, with the seam on the negative x side; t
    // is the height scaled. Vertex (0, 5, 1) with tPerPixel 0.25 gives s = 0.25 + 0.5 = 0.75 and t
    // = 1.25.
    for (int i = 0; i < count; ++i) {
        const float* v = vertices + 3 * i;
        float p[3] = {v[0], v[1], v[2]};
        if (axis)
            for (int k = 0; k < 3; ++k)
                p[k] = m[k] * v[0] + m[4 + k] * v[1] + m[8 + k] * v[2] + m[12 + k];
        (*coords)[2 * i] = float(std::atan2(p[2], p[0]) * 0.15915494 + 0.5);
        (*coords)[2 * i + 1] = p[1] * slot->tPerPixel;
    }
    // Stored after the computation, so the next call compares with the axis these coordinates were
    // made for.
    if (axis && lastAxisMatrix) std::memcpy(lastAxisMatrix, m, sizeof slot->axisMatrix);
    *valid = 1;
}
