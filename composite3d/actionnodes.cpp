// The page's node kinds: the nine rows of the scene-file registry, the sub-trees the Add button
// builds with their program-long name counters, the current layer given to a new surface or
// texture, and the node of a type the selection designates, which every control acts on.
#include "composite3d/action.h"
#include "composite3d/icons.h"
#include "composite3d/layerprep.h"

#include "scene/coAxis.h"
#include "scene/coFaceList.h"
#include "scene/coLight.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coPHedraList.h"
#include "scene/coPointerList.h"
#include "scene/coShadow.h"
#include "scene/coSurface.h"
#include "scene/coTextureNode.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Never reset in a run: numbers are not reused, and a loaded scene's names are not looked at.
int16_t ActionNameCounters[7] = {1, 1, 1, 1, 1, 1, 1};

namespace {

enum { AXIS_NAME, IMAGE_NAME, BILINEAR_NAME, BICUBIC_NAME, LIGHT_NAME, SHADOW_NAME, TEXTURE_NAME };
const char* const NamePrefix[7] = {"axis",  "image",  "bilinear", "bicubic",
                                   "light", "shadow", "texture"};

void NextName(int counter, char (&name)[CO_NODE_NAME_SIZE]) {
    std::snprintf(name, sizeof name, "%s%d", NamePrefix[counter], ActionNameCounters[counter]);
    ActionNameCounters[counter] = int16_t(ActionNameCounters[counter] + 1);
}

int SurfaceKind(CoNode* node) {
    CoSurfaceData* s = CoNodeGetType(node) == CO_SURFACE ? CoSurfaceGet(node) : nullptr;
    return s ? CoSurfaceGetType(s) : -1;
}

CoNode* WithIcon(CoNode* node) {
    if (!node) return nullptr;
    CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
    return node;
}

CoNode* Surface(const char* name, int kind) {
    CoNode* n = CoSurfaceAllocate(ActionDatabase(), name);
    if (!n) return nullptr;
    if (CoSurfaceData* s = CoSurfaceGet(n)) CoSurfaceSetType(s, kind);
    return WithIcon(n);
}

// The registry's creators: an empty name (the reader gives the stored one) in the page's scene.
template <int KIND>
CoNode* CreateSurface() {
    CoNode* n = Surface("", KIND);
    if (n) ActionIconCreate(n);
    return n;
}

template <int KIND>
int IsSurface(CoNode* node) {
    return SurfaceKind(node) == KIND;
}

template <int TYPE>
int IsType(CoNode* node) {
    return CoNodeGetType(node) == TYPE;
}

} // namespace

void ActionRegisterNodeTypes() {
    CoNodeIOAddMethod("Axis", IsType<CO_AXIS>,
                      [] { return WithIcon(CoAxisAllocate(ActionDatabase(), "")); });
    CoNodeIOAddMethod("Light", IsType<CO_LIGHT>,
                      [] { return WithIcon(CoLightAllocate(ActionDatabase(), "")); });
    CoNodeIOAddMethod("Shadow", IsType<CO_SHADOW>,
                      [] { return WithIcon(CoShadowAllocate(ActionDatabase(), "")); });
    CoNodeIOAddMethod("Texture", IsType<CO_TEXTURE>, [] {
        CoNode* n = WithIcon(CoTextureAllocate(ActionDatabase(), ""));
        if (n) ActionIconCreate(n);
        return n;
    });
    CoNodeIOAddMethod("SurfaceSquare", IsSurface<0>, CreateSurface<0>);
    CoNodeIOAddMethod("SurfaceBilinear", IsSurface<1>, CreateSurface<1>);
    CoNodeIOAddMethod("SurfaceBicubic", IsSurface<2>, CreateSurface<2>);
    CoNodeIOAddMethod("Face", IsType<CO_FACE_LIST>,
                      [] { return WithIcon(CoFaceListAllocate(ActionDatabase(), "")); });
    CoNodeIOAddMethod("PolyMesh", IsType<CO_PHEDRA_LIST>,
                      [] { return WithIcon(CoPHListAllocate(ActionDatabase(), "")); });
}

CoNode* ActionNewAxis() {
    char name[CO_NODE_NAME_SIZE];
    NextName(AXIS_NAME, name);
    return WithIcon(CoAxisAllocate(ActionDatabase(), name));
}

void ActionNodeSetCurrentLayer(CoNode* node, int slot, int update) {
    if (!node || slot < 0 || slot > 1) return;
    const int layer = ActionLayerGetCurrent();
    if (layer >= 0 && ActionLayerLoadLayerIfNecessary) ActionLayerLoadLayerIfNecessary(layer);
    // The layers go by slot number: slot 1 is read from the second place, whatever the first.
    int layers[2] = {layer, layer};
    CoNodeSetLayers(node, slot, 1, layers);
    if (update) ActionLayerUpdateNode(node, -1);
}

namespace {

// The part of the schematic its view shows at its home place (the frame's 720 by 576 around the
// origin), kept clear of the edge by a node's picture and name.
constexpr int kSightX = 320, kSightTop = 250, kSightBottom = -230;
// Nodes nearer than this stand on one another (a picture some 64 wide, its name under it).
constexpr int kApartX = 100, kApartY = 70;

bool InSight(const CoNode* n) {
    return std::abs(n->schematicX) <= kSightX && n->schematicY <= kSightTop &&
           n->schematicY >= kSightBottom;
}

bool ClearAt(CoDatabase* db, const CoNode* node, int x, int y) {
    for (int i = 0; i < CoDatabaseGetSize(db); ++i) {
        const CoNode* n = CoDatabaseGetNode(db, i);
        if (n && n != node && n != CoDatabaseGetRoot(db) && std::abs(n->schematicX - x) < kApartX &&
            std::abs(n->schematicY - y) < kApartY)
            return false;
    }
    return true;
}

// The nodes a press on Add node made, each left where the schematic put it (under the node made
// before it) when that place is in sight and free, else moved to the first free place in sight:
// columns from the middle outwards, each from the top down, 86 apart as the schematic stacks
// them. A node put below the others' column ran off the view's foot, where no pan reached it.
void PlaceInSight(CoDatabase* db, int first) {
    for (int i = first; i < CoDatabaseGetSize(db); ++i) {
        CoNode* node = CoDatabaseGetNode(db, i);
        if (!node || (InSight(node) && ClearAt(db, node, node->schematicX, node->schematicY)))
            continue;
        bool placed = false;
        for (int column = 0; column < 7 && !placed; ++column) {
            const int x = (column % 2 ? 1 : -1) * 110 * ((column + 1) / 2);
            for (int y = kSightTop; y >= kSightBottom && !placed; y -= 86)
                if (ClearAt(db, node, x, y)) {
                    node->schematicX = int16_t(x);
                    node->schematicY = int16_t(y);
                    placed = true;
                }
        }
    }
}

} // namespace

void ActionCreateNode(int kind) {
    ActionResultInvalidate();
    if (!ActionDatabase()) return;
    struct Place {
        CoDatabase* db = ActionDatabase();
        int first = CoDatabaseGetSize(db);
        ~Place() { PlaceInSight(db, first); }
    } place;
    char name[CO_NODE_NAME_SIZE];
    CoNode* last = nullptr;
    switch (kind) {
    case ACTION_NODE_IMAGE:
    case ACTION_NODE_BILINEAR:
    case ACTION_NODE_BICUBIC: {
        // The axis first, so that axis1 goes with image1.
        CoNode* axis = ActionNewAxis();
        NextName(IMAGE_NAME + kind, name);
        last = Surface(name, kind);
        if (axis && last) CoNodeAddChild(axis, last);
        break;
    }
    case ACTION_NODE_AXIS:
        last = ActionNewAxis();
        break;
    case ACTION_NODE_LIGHT:
        NextName(LIGHT_NAME, name);
        last = WithIcon(CoLightAllocate(ActionDatabase(), name));
        break;
    case ACTION_NODE_SHADOW: {
        CoNode* surface = ActionCurrentSurfaceNode();
        CoNode* axis = ActionNewAxis();
        NextName(SHADOW_NAME, name);
        last = WithIcon(CoShadowAllocate(ActionDatabase(), name));
        if (axis && last) CoNodeAddChild(axis, last);
        if (axis) CoAxisSetDefaultPosition(axis, -50, -50, -50);
        if (axis && surface) CoNodeAddChild(surface, axis);
        break;
    }
    case ACTION_NODE_TEXTURE: {
        CoNode* geometry = ActionCurrentGeometryNode();
        CoNode* axis = ActionNewAxis();
        NextName(TEXTURE_NAME, name);
        last = CoTextureAllocate(ActionDatabase(), name);
        if (axis && last) CoNodeAddChild(axis, last);
        if (axis && geometry) CoNodeAddChild(geometry, axis);
        break;
    }
    default:
        return;
    }
    if (last && (CoNodeGetType(last) == CO_SURFACE || CoNodeGetType(last) == CO_TEXTURE)) {
        ActionNodeSetCurrentLayer(last, 0, 1);
        WithIcon(last);
        ActionIconCreate(last);
    }
    ActionBackupChannels();
}

// ---- The designated node -----------------------------------------------------------------------

CoNode* ActionFindNodeOfType(int type, int searchChildren, int* code) {
    int dummy;
    int& c = code ? *code : dummy;
    c = 4;
    CoDatabase* db = ActionDatabase();
    if (!db) return nullptr;
    CoNode* current = CoSelectionGetCurrentNode(db);
    if (current && CoNodeGetType(current) == type) {
        c = 0;
        return current;
    }
    if (CoDatabaseCountNodes(db, type) == 1) {
        for (int i = 0; i < CoDatabaseGetSize(db); ++i) {
            CoNode* n = CoDatabaseGetNode(db, i);
            if (n && CoNodeGetType(n) == type) {
                c = 3;
                return n;
            }
        }
    }
    if (!current) return nullptr;
    if (searchChildren) {
        for (int k = 0; k < CoNodeGetNumChildren(current); ++k) {
            CoNode* child = CoNodeGetChild(current, k);
            if (child && CoNodeGetType(child) == type) {
                c = 1;
                return child;
            }
        }
        return nullptr;
    }
    // Up the selection path from the current node's parent towards the root.
    CoSelectionPath* path = CoSelectionGetCurrentPath(db);
    const int n = path && path->nodes ? CoPointerListGetSize(path->nodes) : 0;
    for (int k = n - 2; k >= 0; --k) {
        auto* node = static_cast<CoNode*>(CoPointerListGet(path->nodes, k));
        if (node && CoNodeGetType(node) == type) {
            c = 2;
            return node;
        }
    }
    return nullptr;
}

CoNode* ActionCurrentAxisNode() {
    return ActionFindNodeOfType(CO_AXIS, 0, nullptr);
}
CoNode* ActionCurrentLightNode() {
    return ActionFindNodeOfType(CO_LIGHT, 1, nullptr);
}
CoNode* ActionCurrentSurfaceNode() {
    return ActionFindNodeOfType(CO_SURFACE, 1, nullptr);
}
CoNode* ActionCurrentShadowNode() {
    return ActionFindNodeOfType(CO_SHADOW, 1, nullptr);
}
CoNode* ActionCurrentTextureNode() {
    return ActionFindNodeOfType(CO_TEXTURE, 1, nullptr);
}

CoNode* ActionCurrentGeometryNode() {
    int poly = 4, faces = 4;
    CoNode* p = ActionFindNodeOfType(CO_PHEDRA_LIST, 1, &poly);
    CoNode* f = ActionFindNodeOfType(CO_FACE_LIST, 1, &faces);
    // A tie goes to the polyhedra list.
    return faces < poly ? f : p;
}

int ActionSceneHasGeometry() {
    CoDatabase* db = ActionDatabase();
    if (!db) return 0;
    return CoDatabaseCountNodes(db, CO_SURFACE) + CoDatabaseCountNodes(db, CO_FACE_LIST) +
               CoDatabaseCountNodes(db, CO_PHEDRA_LIST) >
           0;
}
