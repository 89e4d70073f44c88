// The 3D page's node kinds: the sub-trees the Add button builds with their names, where shadows
// and textures go, the node each control acts on, and scene files read back through the
// page's registry rows.
#include "composite3d/action.h"
#include "composite3d/layertest.h"
#include "composite3d/pagetest.h"

#include "base/testhome.h"
#include "chanedit/editor.h"
#include "scene/coAxis.h"
#include "scene/coEditor.h"
#include "scene/coFaceList.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coPHedraList.h"
#include "scene/coSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using layertest::Pool;

class NodeKinds : public ::testing::Test {
protected:
    Pool pool{8, 4, 8};
    ActionTotalSetupRecord* setup = nullptr;
    CoEditor* savedEditor = ActionEditor;
    int16_t savedCounters[7];
    void SetUp() override {
        std::copy(std::begin(ActionNameCounters), std::end(ActionNameCounters), savedCounters);
        std::fill(std::begin(ActionNameCounters), std::end(ActionNameCounters), int16_t(1));
        setup = ActionTotalSetupAllocate(0);
        ASSERT_NE(setup, nullptr);
        ActionEditor = setup->Editor;
        ActionRegisterNodeTypes();
        ActionLayers->Current = 0;
    }
    void TearDown() override {
        ActionEditor = savedEditor;
        ActionTotalSetupDispose(&setup);
        std::copy(std::begin(savedCounters), std::end(savedCounters), ActionNameCounters);
    }
    CoDatabase* db() { return ActionDatabase(); }
    static CoNode* Named(const std::string& name) { return pagetest::Named(name); }
    std::string ParentName(CoNode* n) {
        return CoNodeGetNumParents(n) ? CoNodeGetName(CoNodeGetParent(n, 0)) : "";
    }
    void Select(CoNode* n) {
        pagetest::Select(n);
        ASSERT_EQ(CoSelectionGetCurrentNode(db()), n);
    }
};

TEST_F(NodeKinds, AddedSubTreesAreNamedInTheOrderTheyAreMade) {
    ActionCreateNode(ACTION_NODE_IMAGE);
    ActionCreateNode(ACTION_NODE_IMAGE);
    ActionCreateNode(ACTION_NODE_LIGHT);
    ActionCreateNode(ACTION_NODE_BICUBIC);
    ActionCreateNode(99); // no such kind: nothing
    const struct {
        const char* name;
        const char* parent;
        int type;
    } want[] = {
        {"axis1", "scene", CO_AXIS},       {"image1", "axis1", CO_SURFACE},
        {"axis2", "scene", CO_AXIS},       {"image2", "axis2", CO_SURFACE},
        {"light1", "scene", CO_LIGHT},     {"axis3", "scene", CO_AXIS},
        {"bicubic1", "axis3", CO_SURFACE},
    };
    EXPECT_EQ(CoDatabaseGetSize(db()), 1 + int(std::size(want)));
    for (const auto& w : want) {
        CoNode* n = Named(w.name);
        ASSERT_NE(n, nullptr) << w.name;
        EXPECT_EQ(ParentName(n), w.parent) << w.name;
        EXPECT_EQ(CoNodeGetType(n), w.type) << w.name;
    }
    EXPECT_EQ(CoSurfaceGetType(CoSurfaceGet(Named("bicubic1"))), 2);
    // The new surfaces show the current layer.
    int layers[2] = {-1, -1}, used = 0;
    CoNodeGetLayers(Named("image2"), layers, &used);
    EXPECT_EQ(layers[0], 0);
}

// The displacement button gives slot 1 the current layer and leaves slot 0 as it was (the
// surface reads slot 1 from the second place of what it is given).
TEST_F(NodeKinds, TheCurrentLayerGoesIntoTheSlotAskedForOnly) {
    ActionCreateNode(ACTION_NODE_IMAGE); // axis1 / image1, showing layer 0
    CoNode* image = Named("image1");
    ASSERT_NE(image, nullptr);
    for (int current : {3, 1}) {
        SCOPED_TRACE(current);
        ActionLayers->Current = current;
        ActionNodeSetCurrentLayer(image, 1, 0);
        int layers[2] = {-9, -9}, used = 0;
        ASSERT_EQ(CoNodeGetLayers(image, layers, &used), 2);
        EXPECT_EQ(layers[0], 0);
        EXPECT_EQ(layers[1], current);
    }
    ActionLayers->Current = 2;
    ActionNodeSetCurrentLayer(image, 0, 0);
    int layers[2] = {-9, -9}, used = 0;
    CoNodeGetLayers(image, layers, &used);
    EXPECT_EQ(layers[0], 2);
    EXPECT_EQ(layers[1], 1);
}

TEST_F(NodeKinds, AShadowGoesUnderTheDesignatedSurface) {
    ActionCreateNode(ACTION_NODE_AXIS);
    ActionCreateNode(ACTION_NODE_SHADOW); // no surface: under the root
    EXPECT_EQ(ParentName(Named("axis2")), "scene");
    EXPECT_EQ(ParentName(Named("shadow1")), "axis2");
    ActionCreateNode(ACTION_NODE_IMAGE); // axis3 / image1, the only surface
    ActionCreateNode(ACTION_NODE_SHADOW);
    EXPECT_EQ(ParentName(Named("axis4")), "image1");
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(CoNodeGetPosition(Named("axis4"), &x, &y, &z));
    EXPECT_FLOAT_EQ(x, -50);
    EXPECT_FLOAT_EQ(y, -50);
    EXPECT_FLOAT_EQ(z, -50);
}

TEST_F(NodeKinds, TheDesignatedNodeAndItsCode) {
    ActionCreateNode(ACTION_NODE_IMAGE); // axis1 / image1
    ActionCreateNode(ACTION_NODE_IMAGE); // axis2 / image2
    ActionCreateNode(ACTION_NODE_LIGHT); // light1
    int code = -1;
    // With no node selected, the only light is designated wherever the selection is.
    EXPECT_EQ(ActionFindNodeOfType(CO_LIGHT, 1, &code), Named("light1"));
    EXPECT_EQ(code, 3);
    Select(Named("axis2"));
    EXPECT_EQ(ActionFindNodeOfType(CO_SURFACE, 1, &code), Named("image2"));
    EXPECT_EQ(code, 1); // a child of the current node
    EXPECT_EQ(ActionFindNodeOfType(CO_AXIS, 0, &code), Named("axis2"));
    EXPECT_EQ(code, 0); // the current node itself
    Select(Named("image1"));
    EXPECT_EQ(ActionCurrentAxisNode(), Named("axis1")); // axes: up the selection path
    EXPECT_EQ(ActionFindNodeOfType(CO_AXIS, 0, &code), Named("axis1"));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(ActionFindNodeOfType(CO_SHADOW, 1, &code), nullptr);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(ActionFindNodeOfType(CO_SHADOW, 1, nullptr), nullptr); // the code may be omitted
}

TEST_F(NodeKinds, ATieBetweenGeometriesGoesToThePolyhedraList) {
    CoNode* axis = ActionNewAxis();
    CoNode* faces = CoFaceListAllocate(db(), "faces");
    CoNode* poly = CoPHListAllocate(db(), "poly");
    ASSERT_TRUE(CoNodeAddChild(axis, faces));
    ASSERT_TRUE(CoNodeAddChild(axis, poly));
    Select(axis);
    EXPECT_EQ(ActionCurrentGeometryNode(), poly); // both children: code 1 each
    Select(faces);
    EXPECT_EQ(ActionCurrentGeometryNode(), faces); // code 0 beats the only polyhedra list's 3
}

TEST_F(NodeKinds, CountersKeepCountingAndScenesReadBackTheirKinds) {
    TestHome home;
    ActionCreateNode(ACTION_NODE_IMAGE);
    ActionCreateNode(ACTION_NODE_BILINEAR);
    ActionCreateNode(ACTION_NODE_TEXTURE);
    ActionCreateNode(ACTION_NODE_LIGHT);
    const std::string path = (home.path() / "scene.nodes").string();
    ASSERT_TRUE(CoNodeSaveFile(path.c_str(), CoDatabaseGetRoot(db())));
    const int before = CoDatabaseGetSize(db());

    // Into a second page setup: the registry's creators make their nodes in its scene.
    ActionTotalSetupRecord* other = ActionTotalSetupAllocate(0);
    ASSERT_NE(other, nullptr);
    // Read while another scene is the page's: refused, nothing made there.
    EXPECT_FALSE(CoNodeReadFile(path.c_str(), CoEditorGetDatabase(other->Editor)));
    CoEditor* mine = ActionEditor;
    ActionEditor = other->Editor;
    EXPECT_TRUE(CoNodeReadFile(path.c_str(), ActionDatabase()));
    EXPECT_EQ(CoDatabaseGetSize(ActionDatabase()), before);
    const struct {
        const char* name;
        int type, kind;
    } read[] = {{"image1", CO_SURFACE, 0},
                {"bilinear1", CO_SURFACE, 1},
                {"texture1", CO_TEXTURE, -1},
                {"light1", CO_LIGHT, -1},
                {"axis3", CO_AXIS, -1}};
    for (const auto& r : read) {
        CoNode* n = Named(r.name);
        ASSERT_NE(n, nullptr) << r.name;
        EXPECT_EQ(CoNodeGetType(n), r.type) << r.name;
        if (r.kind >= 0) {
            EXPECT_EQ(CoSurfaceGetType(CoSurfaceGet(n)), r.kind) << r.name;
        }
    }
    // The counters went on: the next light of the run is light2 although the scene was read.
    ActionCreateNode(ACTION_NODE_LIGHT);
    EXPECT_NE(Named("light2"), nullptr);
    ActionEditor = mine;
    ActionTotalSetupDispose(&other);
}

} // namespace
