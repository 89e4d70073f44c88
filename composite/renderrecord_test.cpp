// The render record: defaults, which dirty flags each setter raises, null records, and the
// stored-value rules (resolution, inverted crops, anti-aliasing levels, the vertex pool check).
#include "composite/render.h"
#include "composite/rendertest.h"

#include "base/error.h"
#include "scene/coSurface.h"
#include "scene/coTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the render record without generating any pixels, by calling setters and reading back its
// fields and flags. The fixture installs a 32 x 24 frame pool before it allocates a record, as
// allocation needs the frame size and the vertex grid. Clean lowers the flags that a new record
// starts with, and Flags turns those raised afterwards into a string, so one table can state the
// exact effect of each setter. Further tests cover adjusted values, null records and the refusal
// of a pool that is too small.
struct RecordTest : ::testing::Test {
    rendertest::Pool pool{32, 24, 8};
    RenderRecord* r = nullptr;
    void SetUp() override { r = RenderAllocate(); }
    void TearDown() override { RenderDispose(&r); }
    void Clean() {
        r->frontDirty = r->matteDirty = r->shadowDirty = r->shadowMatteDirty = 0;
        r->autoCropDirty = r->polygonsDirty = 0;
        // Any value other than -1 counts as no reload pending for Flags.
        r->frontReload = r->shadowReload = 0;
    }
    // Names appear in this fixed order, each with a trailing space, and the expected strings in
    // the table must follow both. Comparing the whole string also catches flags raised in excess.
    std::string Flags() const {
        std::string s;
        if (r->frontDirty) s += "front ";
        if (r->matteDirty) s += "matte ";
        if (r->shadowDirty) s += "shadow ";
        if (r->shadowMatteDirty) s += "shadowMatte ";
        if (r->autoCropDirty) s += "autoCrop ";
        if (r->polygonsDirty) s += "polygons ";
        // Reported only if both textures are marked, so a setter that marked just one would show
        // up as a mismatch.
        if (r->frontReload == -1 && r->shadowReload == -1) s += "reload ";
        return s;
    }
};

TEST_F(RecordTest, AllocationSetsTheDefaultsAndAFlatGrid) {
    EXPECT_EQ(r->cropX2, 31);
    EXPECT_EQ(r->autoX2, 31);
    EXPECT_EQ(r->cropY2, 23);
    EXPECT_EQ(r->autoY2, 23);
    EXPECT_EQ(r->aaLevel, 1);
    EXPECT_EQ(r->aaScale, 1.0f);
    EXPECT_EQ(r->resolution, 8);
    // Each of these switches defaults to 1, so the sum is 4 only when they are all on.
    EXPECT_EQ(r->frontOn + r->backOn + r->matteOn + r->clipping, 4);
    EXPECT_EQ(
        r->frontDirty + r->matteDirty + r->shadowDirty + r->shadowMatteDirty + r->autoCropDirty, 5);
    EXPECT_EQ(r->polygonsDirty, 0); // the flat grid was computed
    EXPECT_EQ(r->frontReload, -1);
    ASSERT_NE(r->surface, nullptr);
    // The samples include the first and last row and column, where a wrong stride or a grid that
    // is one short would show. On a flat grid each vertex equals its pixel position.
    for (int y : {0, 7, 23})
        for (int x : {0, 13, 31}) {
            EXPECT_EQ(pool.Vertex(x, y)[0], float(x));
            EXPECT_EQ(pool.Vertex(x, y)[1], float(y));
        }
}

TEST_F(RecordTest, EachSetterRaisesOnlyTheFlagsOfTheWorkItFeeds) {
    // Differs from the default black in the first component only, which is enough to mark the
    // shadow layer.
    const uint16_t red[3] = {255, 0, 0};
    struct Case {
        const char* name;
        std::function<void(RenderRecord*)> set;
        const char* flags;
    };
    // Each call repeats the defaults except for the value under test. For RenderSetModes these are
    // 1, 1, 1, 0, 0, 0, and for the crop mode 0 with corners 0, 0, 31, 23. The textured case
    // passes 5, which is stored as type 1 and so differs from the initial 0.
    const std::vector<Case> cases = {
        {"buffers", [](RenderRecord* r) { RenderSetBuffers(r, 0, 0, 0, 0, 0, 0, 0); },
         "front matte "},
        {"front off", [](RenderRecord* r) { RenderSetModes(r, 0, 1, 1, 0, 0, 0); }, "front "},
        {"back off", [](RenderRecord* r) { RenderSetModes(r, 1, 0, 1, 0, 0, 0); }, ""},
        {"matte off", [](RenderRecord* r) { RenderSetModes(r, 1, 1, 0, 0, 0, 0); }, "matte "},
        {"negative", [](RenderRecord* r) { RenderSetModes(r, 1, 1, 1, 1, 0, 0); }, "matte "},
        {"shadow on", [](RenderRecord* r) { RenderSetModes(r, 1, 1, 1, 0, 1, 0); },
         "shadow shadowMatte autoCrop reload "},
        {"textured", [](RenderRecord* r) { RenderSetModes(r, 1, 1, 1, 0, 0, 5); }, "front "},
        {"same type", [](RenderRecord* r) { RenderSetRenderType(r, 0); }, ""},
        {"transforms",
         [](RenderRecord* r) {
             // All of these change the stored values, so the empty result shows that they raise
             // nothing, not that the change was missed.
             RenderSetParentTransform(r, 1, 2, 3, 4, 5);
             RenderSetTranslation(r, 1, 2);
             RenderSetRotation(r, 3);
             RenderSetScaling(r, 2, 2);
             RenderSetAxisOffset(r, 1, 1);
             RenderSetShear(r, 0.5f, 0);
             RenderSetShadowTranslation(r, 1, 1);
             RenderSetShadowRotation(r, 9);
             RenderSetShadowScaling(r, 2, 2);
             RenderSetShadowShear(r, 0, 1);
             RenderSetBlendingMode(r, 1);
             RenderSetWireframeMode(r, 1);
         },
         ""},
        {"blur", [](RenderRecord* r) { RenderSetBlur(r, 3); }, "front "},
        {"same blur", [](RenderRecord* r) { RenderSetBlur(r, 0); }, ""},
        {"transparency", [](RenderRecord* r) { RenderSetTransparency(r, 1e-3f); }, "front "},
        {"transparency within 1e-4", [](RenderRecord* r) { RenderSetTransparency(r, 5e-5f); }, ""},
        {"textured transparency",
         [](RenderRecord* r) {
             // Assigned directly because RenderSetRenderType would raise the front flag and hide
             // the result of the next call.
             r->renderType = 1;
             RenderSetTransparency(r, 50);
         },
         ""},
        {"shadow transparency", [](RenderRecord* r) { RenderSetShadowTransparency(r, 1e-6f); },
         "shadow "},
        {"shadow softness", [](RenderRecord* r) { RenderSetShadowSoftness(r, 4); },
         "shadow shadowMatte autoCrop "},
        {"shadow colour", [red](RenderRecord* r) { RenderSetShadowColour(r, red); }, "shadow "},
        {"crop corners, hard flat", [](RenderRecord* r) { RenderSetCrop(r, 1, 0, 2, 2, 9, 9); },
         ""},
        {"crop softness", [](RenderRecord* r) { RenderSetCrop(r, 0, 2, 0, 0, 31, 23); }, "matte "},
        {"crop corners under softness",
         [](RenderRecord* r) {
             // With the softness already at 2, the call changes only x1, from 0 to 1, so the matte
             // flag can come only from the corner rule.
             r->cropSoftness = 2;
             RenderSetCrop(r, 0, 2, 1, 0, 31, 23);
         },
         "matte "},
        {"crop on a disc",
         [](RenderRecord* r) {
             // The corners stay at the whole frame and the mode goes from 0 to 1, so this covers
             // the mode half of the polygon condition.
             r->shape = 1;
             RenderSetCrop(r, 1, 0, 0, 0, 31, 23);
         },
         "polygons "},
        {"leaving the automatic crop",
         [](RenderRecord* r) {
             // Setting the mode directly avoids an earlier RenderSetCrop call; the step from 2 to
             // 1 alone has to raise the flag.
             r->cropMode = 2;
             RenderSetCrop(r, 1, 0, 0, 0, 31, 23);
         },
         "autoCrop "},
        {"shape from flat", [](RenderRecord* r) { RenderSetShape(r, 1, 100); }, ""},
        {"shape amount on a disc",
         [](RenderRecord* r) {
             // The first call starts from shape 0 and raises nothing, so the flag comes from the
             // change of amount from 100 to 50.
             RenderSetShape(r, 1, 100);
             RenderSetShape(r, 1, 50);
         },
         "polygons "},
        {"same disc",
         [](RenderRecord* r) {
             // The first call starts from shape 0 and the second changes nothing, so neither marks
             // the polygons.
             RenderSetShape(r, 2, 100);
             RenderSetShape(r, 2, 100);
         },
         ""},
        {"touch front", RenderTouchFront, "front "},
        {"touch matte", RenderTouchMatte, "matte "},
        {"touch polygons", RenderTouchPolygons, "polygons "},
        {"touch texture", [](RenderRecord* r) { EXPECT_EQ(RenderTouchTexture(r), -1); }, "reload "},
        {"aa, resolution",
         [](RenderRecord* r) {
             RenderSetAA(r, 3, 0.5f);
             RenderSetResolution(r, 4);
         },
         ""},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps values set by one from becoming the starting point of
        // the next. Clean must follow the allocation, which leaves all flags but the polygon one
        // raised.
        RenderDispose(&r);
        r = RenderAllocate();
        Clean();
        c.set(r);
        EXPECT_EQ(Flags(), c.flags) << c.name;
    }
}

TEST_F(RecordTest, StoredValueRules) {
    // Steps below 2 are stored as 2, including zero and negative ones.
    for (int16_t step : {1, 0, -3}) {
        RenderSetResolution(r, step);
        EXPECT_EQ(r->resolution, 2) << step;
    }
    RenderSetResolution(r, 5);
    EXPECT_EQ(r->resolution, 5);
    // The second corner lies left of and above the first, so each far edge is pulled up to the
    // near one and a single pixel remains.
    RenderSetCrop(r, 1, 0, 20, 15, 4, 3);
    EXPECT_EQ(r->cropX1, 20);
    EXPECT_EQ(r->cropX2, 20);
    EXPECT_EQ(r->cropY1, 15);
    EXPECT_EQ(r->cropY2, 15);
    // Pairs of input and stored level: values below 1 end at 1 and values above 4 at 4, with both
    // limits included. The scale is not adjusted.
    for (auto [in, out] : {std::pair<int16_t, int16_t>{0, 1}, {-2, 1}, {1, 1}, {4, 4}, {5, 4}}) {
        RenderSetAA(r, in, 0.75f);
        EXPECT_EQ(r->aaLevel, out) << in;
        EXPECT_EQ(r->aaScale, 0.75f);
    }
    RenderSetModes(r, 0, 1, 1, 0, 0, 0);
    // Raised by hand so that the 0 below can come only from the front being off.
    r->frontDirty = 1;
    EXPECT_EQ(RenderIsFrontDirty(r), 0);
    // Turning the front back on makes its flag visible. The matte goes off in the same call, which
    // raises its flag, yet the query reports 0 because the matte is not in use.
    RenderSetModes(r, 1, 1, 0, 0, 0, 0);
    EXPECT_EQ(RenderIsFrontDirty(r), 1);
    EXPECT_EQ(RenderIsMatteDirty(r), 0);
}

TEST_F(RecordTest, NullRecordsChangeNothingAndStillTellTheTextureManager) {
    const uint16_t c[3] = {1, 2, 3};
    // The calls without a return value pass if they come back without touching the record.
    RenderSetBuffers(nullptr, 0, 0, 0, 0, 0, 0, 0);
    RenderSetModes(nullptr, 1, 1, 1, 1, 1, 1);
    RenderSetBlendingMode(nullptr, 1);
    RenderSetWireframeMode(nullptr, 1);
    RenderSetParentTransform(nullptr, 1, 1, 1, 1, 1);
    RenderSetTranslation(nullptr, 1, 1);
    RenderSetBlur(nullptr, 1);
    RenderSetTransparency(nullptr, 1);
    RenderSetShadowTransparency(nullptr, 1);
    RenderSetShadowSoftness(nullptr, 1);
    RenderSetShadowColour(nullptr, c);
    RenderSetCrop(nullptr, 1, 1, 1, 1, 1, 1);
    RenderSetAA(nullptr, 2, 1);
    RenderSetResolution(nullptr, 4);
    RenderSetShape(nullptr, 1, 1);
    RenderTouchFront(nullptr);
    RenderTouchMatte(nullptr);
    RenderTouchPolygons(nullptr);
    // The result is 0 and not the requested type, since nothing was stored.
    EXPECT_EQ(RenderSetRenderType(nullptr, 1), 0);
    EXPECT_EQ(RenderGetRenderType(nullptr), 0);
    EXPECT_EQ(RenderIsFrontDirty(nullptr), 0);
    EXPECT_EQ(RenderIsMatteDirty(nullptr), 0);
    EXPECT_EQ(RenderIsPolygonsDirty(nullptr), 0);
    EXPECT_EQ(RenderTouchTexture(nullptr), -1);
    // This one still notifies the texture code before it reaches the null record; the count below
    // shows that no slot was created by it.
    EXPECT_EQ(RenderTouchTextureDefinition(nullptr), -1);
    EXPECT_EQ(CoTextureSlotCount(), 0);
    // Two different nulls: a valid address holding a null record, and no address at all.
    RenderRecord* none = nullptr;
    RenderDispose(&none);
    RenderDispose(nullptr);
}

TEST(RenderAllocate, APoolTooSmallForTheVertexGridIsANumberedError) {
    // Twelve buffers of a 4-byte-per-pixel frame: from FrameVertice only one buffer remains.
    rendertest::Pool pool(16, 16, 8, 12, 16 * 16 * 4);
    // The grid needs 16 * 16 * 12 = 3072 bytes, while the one remaining buffer has 16 * 16 * 4 =
    // 1024. The error arrives as an exception, and because the check comes before the allocation
    // there is no record to release.
    try {
        RenderRecord* r = RenderAllocate();
        // Reached only if the allocation wrongly succeeds; it frees the record before the failure
        // is reported.
        RenderDispose(&r);
        FAIL() << "allocated without room for the grid";
    } catch (const ErrorJump& e) {
        EXPECT_EQ(e.number, 809);
    }
}

} // namespace
