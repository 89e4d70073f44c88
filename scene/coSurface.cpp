// Surfaces: the program-wide settings and their callbacks, the surface data with its channel
// tree, the surface node's set-up, copy and layer methods, and the small setters and getters by
// which the pages drive a surface (type, modes, attributes by number, corner offsets).
#include "coSurface.h"

#include "coNode.h"
#include "coNodeIO.h"
#include "coPointerList.h"
#include "coTexture.h"

#include "channel/channel.h"
#include "channel/token.h"
#include "channel/vmath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// The numbers are the values kept in the surface data, the names their text form. InTable walks
// these tables up to the closing row, so that row must stay last and keep both its value and its
// name.
const ChMixRecord CoSurfaceShadingModeTable[] = {{0, "DIFFUSE"},
                                                 {1, "AMBIENT"},
                                                 {2, "DIFFUSE_TWO_SIDED"},
                                                 {3, "AMBIENT_TWO_SIDED"},
                                                 {-1, "END_OF_TABLE"}};
const ChMixRecord CoSurfaceDisplacementModeTable[] = {
    {0, "DISPL_OFF"}, {1, "DISPL_RED"}, {2, "DISPL_GREEN"},  {3, "DISPL_BLUE"},
    {4, "DISPL_YC"},  {5, "DISPL_R_Y"}, {6, "DISPL_B_Y"},    {-1, "END_OF_TABLE"}};
const ChMixRecord CoSurfaceDisplacementDirTable[] = {
    {0, "DISPL_ZD"}, {1, "DISPL_3D"}, {-1, "END_OF_TABLE"}};

namespace {

// Null until CoSurfaceInitialize has run, so the functions below check it before use. One object
// serves the whole program.
CoSurfaceSettings* settings = nullptr;

// The base-2 logarithm of the width, rounded down and never less than 4. A width of 1920 gives 10
// (1024 fits, 2048 does not); a width of 8 gives 3 and is raised to 4, as is a width of zero or
// less.
int SubdivisionDepth(int width) {
    int depth = width > 0 ? int(std::log(double(width)) / std::log(2.0)) : 0;
    return depth < 4 ? 4 : depth;
}

// Optimisation is on unless the variable is exactly "1"; unset, empty or "0" all leave it on.
int OptimisationFromEnvironment() {
    const char* v = std::getenv("KQ_NO_SURFACE_OPTIMIZATION");
    return v && std::strcmp(v, "1") == 0 ? 0 : 1;
}

bool InTable(const ChMixRecord* table, int value) {
    // The end is recognised by value and name together, so a row with value -1 and another name
    // would still be searched. The closing row itself is not compared, which is why -1 is rejected
    // for the tables above.
    for (; table->value != -1 || std::strcmp(table->name, "END_OF_TABLE") != 0; ++table)
        if (table->value == value) return true;
    return false;
}

Channel* Child(Channel* father, const char* name) {
    Channel* c = ChAllocate(name);
    ChSetFather(c, father);
    return c;
}

// A group of three (r, g, b) or two (x, y) leaves.
Channel* Group(Channel* father, const char* name, const char* const* leaves, int n, float value) {
    // Created without a father, so that a failed allocation returns before anything is attached.
    Channel* g = Child(nullptr, name);
    if (!g) return nullptr;
    ChSetFather(g, father);
    for (int i = 0; i < n; ++i)
        Child(g, leaves[i]);
    ChSetDefaultValue(g, value);
    return g;
}

// SurfaceAttributeChannel finds these leaves by position and not by name, so the order here is
// part of the attribute numbering.
const char* const kRgb[3] = {"r", "g", "b"};
const char* const kXy[2] = {"x", "y"};

// Builds the whole tree and records the groups and single channels in d->channels; the r, g, b and
// corner x, y leaves are reached through their group. Five channels sit directly under parent:
// shape, material, offsets, offset and displacement. On failure nothing is undone here;
// CoSurfaceAllocateData disposes of what exists.
bool BuildChannels(CoSurfaceData* d, Channel* parent) {
    Channel** c = d->channels;
    c[CO_SURF_SHAPE] = Child(parent, "shape");
    c[CO_SURF_MATERIAL] = Child(parent, "material");
    Channel* m = c[CO_SURF_MATERIAL];
    c[CO_SURF_SHININESS] = Child(m, "shininess");
    c[CO_SURF_SPECULAR] = Group(m, "specular", kRgb, 3, 100);
    c[CO_SURF_DIFFUSE] = Group(m, "diffuse", kRgb, 3, 100);
    c[CO_SURF_AMBIENT] = Group(m, "ambient", kRgb, 3, 0);
    c[CO_SURF_TRANSPARENCY] = Child(m, "transparency");
    c[CO_SURF_FLIPN] = Child(m, "flipN");
    c[CO_SURF_OFFSETS] = Child(parent, "offsets");
    Channel* o = c[CO_SURF_OFFSETS];
    c[CO_SURF_UPPER_LEFT] = Group(o, "upper_left", kXy, 2, 0);
    c[CO_SURF_UPPER_RIGHT] = Group(o, "upper_right", kXy, 2, 0);
    c[CO_SURF_LOWER_LEFT] = Group(o, "lower_left", kXy, 2, 0);
    c[CO_SURF_LOWER_RIGHT] = Group(o, "lower_right", kXy, 2, 0);
    c[CO_SURF_OFFSET] = Group(parent, "offset", kXy, 2, 0);
    c[CO_SURF_DISPLACEMENT] = Child(parent, "displacement");
    Channel* dg = c[CO_SURF_DISPLACEMENT];
    c[CO_SURF_SOFTNESS] = Child(dg, "softness");
    c[CO_SURF_DISPL_X] = Child(dg, "x");
    c[CO_SURF_DISPL_Y] = Child(dg, "y");
    c[CO_SURF_DISPL_Z] = Child(dg, "z");
    c[CO_SURF_DISPL_OFFSET] = Child(dg, "offset");
    // One check after the building covers every recorded channel, and it comes before the clipping
    // and callbacks that use them.
    for (int i = 0; i < CO_SURF_CHANNELS; ++i)
        if (!c[i]) return false;
    for (int i : {CO_SURF_SHININESS, CO_SURF_SPECULAR, CO_SURF_DIFFUSE, CO_SURF_AMBIENT,
                  CO_SURF_TRANSPARENCY})
        ChSetValueClipping(c[i], 1, 0, 100);
    ChSetValueClipping(c[CO_SURF_FLIPN], 1, 0, 1);
    // A flip is either on or off, so a keyed change has to jump from one value to the other
    // instead of passing through fractions, which CoSurfaceGetFlipNormals would read as on.
    ChSetInterpType(c[CO_SURF_FLIPN], CH_INTERP_CONSTANT);
    ChSetValueClipping(c[CO_SURF_SOFTNESS], 1, 0, 200);
    ChSetPrivateCallback(c[CO_SURF_SHAPE], coSurfaceShapeEvent, d);
    // Relies on the four corner groups having consecutive numbers. The callback goes on the x and
    // y leaves, since those hold the values that move a corner.
    for (int i = CO_SURF_UPPER_LEFT; i <= CO_SURF_LOWER_RIGHT; ++i)
        for (Channel* k = ChGetChild(c[i]); k; k = ChGetBrother(k))
            ChSetPrivateCallback(k, coSurfaceCornerEvent, d);
    return true;
}

void DisposeChannels(CoSurfaceData* d) {
    // Just the five top channels are disposed of, because the other entries lie beneath them.
    // Disposing of those separately would free them twice.
    for (int i : {CO_SURF_SHAPE, CO_SURF_MATERIAL, CO_SURF_OFFSETS, CO_SURF_OFFSET,
                  CO_SURF_DISPLACEMENT})
        ChDispose(&d->channels[i]);
    // The entries below the five top channels still hold their old addresses at this point, so the
    // whole array is cleared.
    for (Channel*& c : d->channels)
        c = nullptr;
}

// The list holds plain pointers and the shapes belong to it, so they are deleted before the
// entries are dropped. The list itself survives and can be filled again, as CopySurface does.
void FreeSurfaceShapes(CoPointerList* list) {
    for (int i = 0; i < CoPointerListGetSize(list); ++i)
        delete static_cast<CoSurfaceShape*>(CoPointerListGet(list, i));
    CoPointerListClear(list);
}

// The leaf channel of an attribute number, or null.
Channel* SurfaceAttributeChannel(CoSurfaceData* d, int number) {
    Channel* const* c = d->channels;
    // Steps k brothers on from the first child and gives null if the group has fewer leaves.
    auto leaf = [](Channel* group, int k) {
        Channel* l = ChGetChild(group);
        while (l && k-- > 0)
            l = ChGetBrother(l);
        return l;
    };
    // The corners are numbered lower left, lower right, upper left, upper right, two numbers each
    // for x and y. Number 11 is therefore leaf 1 of the lower right group, its y.
    // CoSurfaceSetOffset and CoSurfaceGetOffset use the same numbers, so a change here must be
    // made there too.
    switch (number) {
    case 0: return c[CO_SURF_SHININESS];
    case 1: case 2: case 3: return leaf(c[CO_SURF_SPECULAR], number - 1);
    case 4: case 5: case 6: return leaf(c[CO_SURF_AMBIENT], number - 4);
    case 7: return c[CO_SURF_TRANSPARENCY];
    case 8: case 9: return leaf(c[CO_SURF_LOWER_LEFT], number - 8);
    case 10: case 11: return leaf(c[CO_SURF_LOWER_RIGHT], number - 10);
    case 12: case 13: return leaf(c[CO_SURF_UPPER_LEFT], number - 12);
    case 14: case 15: return leaf(c[CO_SURF_UPPER_RIGHT], number - 14);
    case 16: case 17: return leaf(c[CO_SURF_OFFSET], number - 16);
    case 18: return c[CO_SURF_SOFTNESS];
    case 19: return c[CO_SURF_DISPL_X];
    case 20: return c[CO_SURF_DISPL_Y];
    case 21: return c[CO_SURF_DISPL_Z];
    case 22: return c[CO_SURF_DISPL_OFFSET];
    default: return nullptr;
    }
}

// Node callbacks and methods.
void DisposeSurface(CoNode* node) {
    // CoSurfaceGet copes with a null node and CoSurfaceDisposeData with null data, so the node
    // needs checking only before typeData is cleared.
    CoSurfaceDisposeData(CoSurfaceGet(node));
    if (node) node->typeData = nullptr;
}

// Declared ahead because SetUpNode stores it as the copy function while its body calls SetUpNode.
void CopySurface(CoNode* source, CoNode* copy);

// Reports two layers, the image's and the displacement's, and either may be -1 for none.
int SurfaceGetLayersSlot(CoNode* node, int layers[2], int* used) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d) return 0;
    layers[0] = d->layer;
    layers[1] = d->displacementLayer;
    // A fully transparent surface needs no images, except in blend mode 1, where it counts as used
    // whatever its transparency.
    if (used)
        *used = ChGetCurrentValue(d->channels[CO_SURF_TRANSPARENCY]) < 100 || d->blendMode == 1;
    return 2;
}

// Entries of values are indexed by layer slot and not counted from first: a call with first 1 and
// count 1 reads values[1].
void SurfaceSetLayersSlot(CoNode* node, int first, int count, int values[]) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d || !values) return;
    if (first == 0 && count > 0) d->layer = values[0];
    if (first >= 0 && first + count > 1) d->displacementLayer = values[1];
}

// Stores the image pointers without taking ownership; CoSurfaceDisposeData does not free them. The
// arrays are indexed by slot, as in SurfaceSetLayersSlot, and each array other than images may be
// null.
void SurfaceSetImagesSlot(CoNode* node, int first, int count, void* images[], int depths[],
                          int formats[], int matteFlags[]) {
    CoSurfaceData* d = CoSurfaceGet(node);
    if (!d || !images) return;
    if (first == 0 && count > 0) {
        d->image = images[0];
        if (depths) d->depth = depths[0];
        if (formats) d->format = formats[0];
        // Without a displacement layer of its own, the surface takes the displacement matte flag
        // from its main image. With one, the flag comes from slot 1 below, so exactly one of the
        // two branches can apply.
        if (d->displacementLayer < 0 && matteFlags) {
            d->displacementMatteFlag = matteFlags[0];
            coSurfaceTouchDisplaced(d);
        }
    }
    if (first >= 0 && first + count > 1) {
        d->displacementImage = images[1];
        if (formats) d->displacementFormat = formats[1];
        if (d->displacementLayer >= 0 && matteFlags) {
            d->displacementMatteFlag = matteFlags[1];
            coSurfaceTouchDisplaced(d);
        }
    }
}

} // namespace

// Defined with the drawing and the scene-file block.
int coSurfaceDrawSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int level);
int coSurfaceRenderSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int quick,
                        int parity);
int coSurfaceDrawShadowSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int level,
                            void* params);
int coSurfaceRenderShadowSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int quick,
                              int parity, void* params);
int coSurfacePickSlot(ChCameraRecord* camera, CoNode* node, float matrix[16], int pickHandles,
                      CoPickPart* part);
int coSurfaceReadSpecifics(CoNode* node, FILE* file);
int coSurfaceWriteSpecifics(CoNode* node, FILE* file);
int coSurfaceSetPositionPart(CoNode* node, float x, float y, float z, CoPickPart* part, int key,
                             float frame);
int coSurfaceGetPositionPart(CoNode* node, float* x, float* y, float* z, CoPickPart* part);
void coSurfaceScaleAnimation(CoNode* node, float factors[3]);

namespace {

// Makes the node a surface. When the data cannot be allocated, the type and methods are set all
// the same and false is returned; CoSurfaceGet then gives null, which the functions here accept.
bool SetUpNode(CoNode* node) {
    if (!node || !node->methods) return false;
    node->type = CO_SURFACE;
    node->typeData = CoSurfaceAllocateData(node->channel, 0, 0);
    node->flags |= CO_SOLID;
    ChSetCollapsed(node->channel, 1);
    // Has to follow CoSurfaceAllocateData, which hangs the surface's channels under the node's
    // channel; a recursive call made earlier would miss them.
    ChSetUpdateCallbackRec(node->channel, coSurfaceChannelUpdate, node);
    node->disposeFunction = DisposeSurface;
    node->copyFunction = CopySurface;
    node->readFunction = coSurfaceReadSpecifics;
    node->writeFunction = coSurfaceWriteSpecifics;
    node->updateFunction = nullptr;
    CoNodeMethods* m = node->methods;
    // Clears the slots before they are filled; moved further down, it would undo the assignments.
    CoNodeEmptyMethods(node);
    m->getLayers = SurfaceGetLayersSlot;
    m->setLayers = SurfaceSetLayersSlot;
    m->setImages = SurfaceSetImagesSlot;
    m->draw = coSurfaceDrawSlot;
    m->render = coSurfaceRenderSlot;
    m->drawShadow = coSurfaceDrawShadowSlot;
    m->renderShadow = coSurfaceRenderShadowSlot;
    m->pick = coSurfacePickSlot;
    m->setPositionPart = coSurfaceSetPositionPart;
    m->getPositionPart = coSurfaceGetPositionPart;
    m->scaleAnimation = coSurfaceScaleAnimation;
    return node->typeData != nullptr;
}

CoSurfaceShape* CopyShape(const CoSurfaceShape* s) {
    // The caller owns the result. In CopySurface it goes into the shape list, where
    // FreeSurfaceShapes later deletes it.
    return new (std::nothrow) CoSurfaceShape(*s);
}

// The copy gets channels and shapes of its own but shares the image pointers. Its backup shapes,
// extra matrix and square offset are not taken from the source and keep the values a new surface
// has.
void CopySurface(CoNode* source, CoNode* copy) {
    CoSurfaceData* s = CoSurfaceGet(source);
    if (!s || !copy || copy->type != CO_SURFACE) return;
    if (!SetUpNode(copy)) return;
    CoSurfaceData* d = CoSurfaceGet(copy);
    ChCopyInnarsNoCB(source->channel, copy->channel);
    // The list must be empty before the source's shapes are added, so that their positions agree
    // with the current index copied below.
    FreeSurfaceShapes(d->shapeSet.shapes);
    d->shapeSet.current = s->shapeSet.current;
    for (int i = 0; i < CoPointerListGetSize(s->shapeSet.shapes); ++i)
        if (CoSurfaceShape* c =
                CopyShape(static_cast<CoSurfaceShape*>(CoPointerListGet(s->shapeSet.shapes, i))))
            CoPointerListAdd(d->shapeSet.shapes, c);
    // Goes through the setter and not a plain assignment, because the setter also shows or hides
    // the shape and offsets channels.
    CoSurfaceSetType(d, s->type);
    d->layer = s->layer;
    d->image = s->image;
    d->format = s->format;
    d->depth = s->depth;
    d->blendMode = s->blendMode;
    d->shadingMode = s->shadingMode;
    d->displacementLayer = s->displacementLayer;
    d->displacementImage = s->displacementImage;
    d->displacementFormat = s->displacementFormat;
    d->displacementMatteFlag = s->displacementMatteFlag;
    d->displacementMode = s->displacementMode;
    d->displacementDir = s->displacementDir;
    // The fields above were written directly, past the setters that would have touched the
    // surface, so it is touched once at the end.
    coSurfaceTouch(d);
}

} // namespace

// Settings.

void CoSurfaceInitialize(int width, int height, int frameBufferStaging, float* vertices,
                         float* normals) {
    // A second call reuses the object, so pointers from CoSurfaceGetSettings stay valid, but its
    // contents start over. Callbacks are lost with them and have to be registered again after each
    // call.
    if (!settings) settings = new (std::nothrow) CoSurfaceSettings;
    if (settings) {
        CoSurfaceSettings& s = *settings;
        s = CoSurfaceSettings{};
        s.width = width;
        s.height = height;
        // The arrays stay the caller's; just the pointers are kept, so they must outlive their use
        // through the settings.
        s.vertices = vertices;
        s.normals = normals;
        s.updateVertices = s.updateNormals = 1;
        s.verticesTouched = s.normalsTouched = 1;
        s.quickStep = 10;
        s.pixelAspect = s.screenAspect = 1.0f;
        s.optimisation = OptimisationFromEnvironment();
        s.subdivisionDepth = SubdivisionDepth(width);
    }
    CoTextureInitialize(width, height, frameBufferStaging);
}

CoSurfaceSettings* CoSurfaceGetSettings() { return settings; }

void CoSurfaceUpdateVertices(int on) {
    if (settings) settings->updateVertices = on;
}
void CoSurfaceUpdateNormals(int on) {
    if (settings) settings->updateNormals = on;
}
void CoSurfaceTouchVertices() {
    if (settings) settings->verticesTouched = 1;
}
void CoSurfaceTouchNormals() {
    if (settings) settings->normalsTouched = 1;
}
void CoSurfaceSetQuickStep(int step) {
    if (!settings) return;
    // The step is cut to 16 bits before it is limited to 1..100. So 250 becomes 100 and 0 becomes
    // 1, while 40000 turns into -25536 and also ends as 1.
    int s = int16_t(step);
    settings->quickStep = s <= 0 ? 1 : s > 100 ? 100 : s;
}
void CoSurfaceSetLineStyle(int pattern) {
    // Keeps the low 16 bits of the pattern and drops the rest.
    if (settings) settings->lineStyle = uint16_t(pattern);
}
void CoSurfaceSetAspectRatio(float screenAspect, float pixelAspect) {
    if (!settings) return;
    settings->screenAspect = screenAspect;
    settings->pixelAspect = pixelAspect;
}
void CoSurfaceSetShadowBufferCallback(CoSurfaceShadowBufferFunction fn) {
    if (settings) settings->shadowBuffer = fn;
}
void CoSurfaceSetLayerMatteCurvesCallback(CoSurfaceMatteCurvesFunction fn) {
    if (settings) settings->matteCurves = fn;
}
void CoSurfaceSetDisplaceCallback(CoSurfaceDisplaceFunction fn) {
    if (settings) settings->displace = fn;
}
void CoSurfaceSetBilinearCallback(CoSurfaceEvaluatorFunction fn) {
    if (settings) settings->bilinearEvaluator = fn;
}
void CoSurfaceSetBicubicCallback(CoSurfaceEvaluatorFunction fn) {
    if (settings) settings->bicubicEvaluator = fn;
}
// Registers two functions and returns nothing: the first answers CoSurfaceGetCropLayer, the second
// is called by CoSurfaceLayerSetLoaded.
void CoSurfaceGetCropLayerCallback(CoSurfaceCropFunction cropFn, CoSurfaceLoadedFunction loadedFn) {
    if (!settings) return;
    settings->crop = cropFn;
    settings->loaded = loadedFn;
}

// The registered function decides if there is one; otherwise the crop is the full frame with
// inclusive corners, so a width of 1920 gives x2 = 1919. Before initialisation the four outputs
// are left as they were.
int CoSurfaceGetCropLayer(int layer, int shadow, int load, int* x1, int* y1, int* x2, int* y2) {
    if (!settings) return 1;
    if (settings->crop) return settings->crop(layer, shadow, load, x1, y1, x2, y2);
    *x1 = 0;
    *y1 = 0;
    *x2 = settings->width - 1;
    *y2 = settings->height - 1;
    return 1;
}

void CoSurfaceLayerSetLoaded(int layer, int shadow) {
    if (settings && settings->loaded) settings->loaded(layer, shadow);
}

// Without a registered function the result is null and depth and channels are not written, so
// callers test the pointer first.
void* CoSurfaceGetShadowBuffer(int layer, int* depth, int* channels) {
    return settings && settings->shadowBuffer ? settings->shadowBuffer(layer, depth, channels)
                                              : nullptr;
}

void CoSurfaceGetLayerMatteCurves(int layer, uint16_t** addCurve, uint16_t** cutCurve,
                                  float transparency) {
    *addCurve = *cutCurve = nullptr;
    // Both outputs were set to null just above, so without a callback the caller sees no curves
    // instead of stale pointers.
    if (settings && settings->matteCurves)
        settings->matteCurves(layer, addCurve, cutCurve, transparency);
}

// Surface data.

CoSurfaceData* CoSurfaceAllocateData(Channel* parent, int, int) {
    // The braces zero every field without a default, so the lines below set just what must start
    // as something else. It also lets CoSurfaceDisposeData run on a half-built surface.
    auto* d = new (std::nothrow) CoSurfaceData{};
    if (!d) return nullptr;
    d->layer = d->shadowLayer = -1;
    // A new surface counts as changed throughout, so nothing is taken for already computed.
    d->quickVerticesChanged = d->quickNormalsChanged = 1;
    d->verticesChanged = d->normalsChanged = 1;
    d->shapeSet.shapes = CoPointerListAllocate(5);
    d->backup.shapes = CoPointerListAllocate(5);
    d->imageReloadMask = d->shadowReloadMask = ~0u;
    d->rowStep = 1;
    d->displacementLayer = -1;
    MathMatrixIdentity(d->extraMatrix);
    d->squareOffset[0] = d->squareOffset[1] = 1.0f;
    // If the settings do not exist yet, width and height are 0 and the crop ends at -1, an empty
    // area. CoSurfaceInitialize therefore belongs before the first surface.
    const int w = settings ? settings->width : 0, h = settings ? settings->height : 0;
    d->crop[0] = d->crop[1] = 0;
    d->crop[2] = w - 1;
    d->crop[3] = h - 1;
    if (!d->shapeSet.shapes || !d->backup.shapes || !BuildChannels(d, parent)) {
        CoSurfaceDisposeData(d);
        return nullptr;
    }
    coSurfaceFlatGrid(d);
    if (parent) {
        ChSetCollapsedRec(parent, 1);
        // Resetting comes last, when the channels and their default values are in place.
        ChResetToDefault(parent);
    } else {
        for (Channel* c : d->channels)
            if (!ChGetFather(c)) ChResetToDefault(c);
    }
    return d;
}

void CoSurfaceDisposeData(CoSurfaceData* d) {
    if (!d) return;
    // The settings may still point at this surface. Left in place, the pointer would dangle, and a
    // new surface at the same address could pass for the cached one.
    if (settings && settings->cachedSurface == d) settings->cachedSurface = nullptr;
    delete[] d->quickVertices;
    delete[] d->quickNormals;
    // Shapes go before their lists, because the lists are the only way to reach them.
    FreeSurfaceShapes(d->shapeSet.shapes);
    FreeSurfaceShapes(d->backup.shapes);
    CoPointerListDispose(&d->shapeSet.shapes);
    CoPointerListDispose(&d->backup.shapes);
    DisposeChannels(d);
    delete d;
}

void CoSurfaceSetSquareOffset(CoSurfaceData* d, float x, float y) {
    if (!d) return;
    d->squareOffset[0] = x;
    d->squareOffset[1] = y;
}

void CoSurfaceGetSquareOffset(CoSurfaceData* d, float* x, float* y) {
    if (!d) return;
    *x = d->squareOffset[0];
    *y = d->squareOffset[1];
}

// Switching off keeps the stored matrix. Switching on with a null matrix brings the stored one
// back, which is the identity if none was ever set.
void CoSurfaceSetMatrix(CoSurfaceData* d, int on, const float matrix[16]) {
    if (!d) return;
    d->extraMatrixOn = on;
    if (on && matrix) MathMatrixCopy(matrix, d->extraMatrix);
}

// Surface node.

CoNode* CoSurfaceAllocate(CoDatabase* database, const char* name) {
    CoNode* node = CoNodeAllocate(database, name, CO_SURFACE, 1);
    if (!node) return nullptr;
    SetUpNode(node);
    // Needed on a new node as well, because it hides the shape and offsets channels, which a
    // square does not show.
    CoSurfaceSetType(CoSurfaceGet(node), CO_SURFACE_SQUARE);
    return node;
}

CoSurfaceData* CoSurfaceGet(CoNode* node) {
    return node && node->type == CO_SURFACE ? static_cast<CoSurfaceData*>(node->typeData)
                                            : nullptr;
}

// Type and modes.

void CoSurfaceSetType(CoSurfaceData* d, int type) {
    if (!d) return;
    // Compared before the field is overwritten, so that setting the same type again does not touch
    // the surface. The hidden states below are set in either case.
    if (type != d->type) coSurfaceTouch(d);
    d->type = type;
    ChSetHidden(d->channels[CO_SURF_SHAPE], type == CO_SURFACE_SQUARE);
    ChSetHidden(d->channels[CO_SURF_OFFSETS], type != CO_SURFACE_BILINEAR);
}
int CoSurfaceGetType(CoSurfaceData* d) { return d ? d->type : 0; }

// Any number is accepted here, while the shading and displacement setters ignore values missing
// from their tables.
void CoSurfaceSetBlendMode(CoSurfaceData* d, int mode) {
    if (d) d->blendMode = mode;
}
int CoSurfaceGetBlendMode(CoSurfaceData* d) { return d ? d->blendMode : 0; }

void CoSurfaceSetShadingMode(CoSurfaceData* d, int mode) {
    if (d && InTable(CoSurfaceShadingModeTable, mode)) d->shadingMode = mode;
}
int CoSurfaceGetShadingMode(CoSurfaceData* d) { return d ? d->shadingMode : 0; }

void CoSurfaceSetDisplacementMode(CoSurfaceData* d, int mode) {
    // An unchanged or unknown mode returns early and keeps the surface untouched; 7, for example,
    // is not in the table.
    if (!d || mode == d->displacementMode || !InTable(CoSurfaceDisplacementModeTable, mode)) return;
    d->displacementMode = mode;
    coSurfaceTouch(d);
}
int CoSurfaceGetDisplacementMode(CoSurfaceData* d) { return d ? d->displacementMode : 0; }

void CoSurfaceSetDisplacementDir(CoSurfaceData* d, int dir) {
    if (!d || !InTable(CoSurfaceDisplacementDirTable, dir)) return;
    d->displacementDir = dir;
    // A new direction touches the displaced state alone, whereas a new mode goes through
    // coSurfaceTouch.
    coSurfaceTouchDisplaced(d);
}
int CoSurfaceGetDisplacementDir(CoSurfaceData* d) { return d ? d->displacementDir : 0; }

int CoSurfaceGetFlipNormals(CoSurfaceData* d) {
    return d && ChGetCurrentValue(d->channels[CO_SURF_FLIPN]) > 0;
}

void CoSurfaceSetFlipNormals(CoSurfaceData* d, int on, int key, float frame) {
    if (!d) return;
    // Must come before ChSetValue, after which old and new would always agree. Both sides are
    // reduced to true or false, so an on of 5 equals a flip already set to 1.
    if ((on != 0) != (CoSurfaceGetFlipNormals(d) != 0)) coSurfaceTouch(d);
    Channel* c = d->channels[CO_SURF_FLIPN];
    ChSetValue(c, on ? 1.0f : 0.0f);
    if (key) ChKey(c, frame, 1);
}

int CoSurfaceSetAttribute(CoSurfaceData* d, int number, float value, int key, float frame) {
    if (!d) return 0;
    Channel* c = SurfaceAttributeChannel(d, number);
    if (!c) return 0;
    ChSetValue(c, value);
    if (key) ChKey(c, frame, 1);
    // Numbers 8 to 15 are the corner offsets and touch the surface; 18 and up are softness and
    // displacement and touch the displaced state. Material values and the offset pair 16 and 17
    // touch neither.
    if (number >= 8 && number <= 15) coSurfaceTouch(d);
    if (number >= 18) coSurfaceTouchDisplaced(d);
    return 1;
}

// An unknown number gives 0, which cannot be told from a channel whose value is 0.
float CoSurfaceGetAttribute(CoSurfaceData* d, int number) {
    Channel* c = d ? SurfaceAttributeChannel(d, number) : nullptr;
    return c ? ChGetCurrentValue(c) : 0.0f;
}

// Takes a corner position in pixels, measured from the lower left of the frame, and stores it as
// percentages inward from that corner. Corners 0 to 3 are upper left, upper right, lower left and
// lower right. The settings' width and height must not be zero.
void CoSurfaceSetOffset(CoSurfaceData* d, int corner, float x, float y, int key, float frame) {
    if (!d || !settings || corner < 0 || corner > 3) return;
    const float w = float(settings->width), h = float(settings->height);
    const float px = x / w * 100.0f, py = y / h * 100.0f;
    static const int kAttributes[4][2] = {{12, 13}, {14, 15}, {8, 9}, {10, 11}};
    // In a 1000 by 500 frame, corner 1 at (900, 450) lies at 90 percent both ways. It is a right
    // and an upper corner, so both are turned round and attributes 14 and 15 become 10.
    const float ax = corner == 0 || corner == 2 ? px : 100.0f - px;
    const float ay = corner == 0 || corner == 1 ? 100.0f - py : py;
    CoSurfaceSetAttribute(d, kAttributes[corner][0], ax, key, frame);
    CoSurfaceSetAttribute(d, kAttributes[corner][1], ay, key, frame);
}

// The inverse of CoSurfaceSetOffset: values of 10 for corner 1 in a 1000 by 500 frame give (0.9 *
// 1000, 0.9 * 500) = (900, 450). For a bad corner, or without data or settings, x and y are not
// written.
void CoSurfaceGetOffset(CoSurfaceData* d, int corner, float* x, float* y) {
    if (!d || !settings || corner < 0 || corner > 3) return;
    const float w = float(settings->width), h = float(settings->height);
    auto a = [d](int n) { return CoSurfaceGetAttribute(d, n) / 100.0f; };
    switch (corner) {
    case 0: *x = a(12) * w, *y = (1 - a(13)) * h; break;
    case 1: *x = (1 - a(14)) * w, *y = (1 - a(15)) * h; break;
    case 2: *x = a(8) * w, *y = a(9) * h; break;
    default: *x = (1 - a(10)) * w, *y = a(11) * h; break;
    }
}
