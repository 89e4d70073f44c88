// The update entry: which strokes a setting reaches under its flags, the state saved before it,
// the repairs after it, and the geometry menu's update rows.
#include "frame/colordepth.h"
#include "menu/menu.h"
#include "paint/paintchannelpage.h"
#include "paint/paintpage.h"
#include "strokes/geomedittest.h"
#include "strokes/geomfilemenu.h"
#include "strokes/geommenu.h"
#include "strokes/paste.h"
#include "strokes/pastemenu.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"
#include "strokes/strokelibfiles.h"
#include "testsupport/testsupport.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using GeomUpdateTest = GeomTwoStrokesTest;

// Senders' flags: (only while editing, only the selected strokes).
TEST_F(GeomUpdateTest, FlagsChooseTheStrokesThatChange) {
    struct Case {
        int editType, onlyInEdit, onlySelected, selectedA;
        int wantA, wantB, wantRedraw;
    } cases[] = {
        {2, 1, 1, 1, 2, 0, 1}, // editing: the selection takes it
        {0, 1, 1, 1, 0, 0, 0}, // adding: a colour or draw change reaches no stroke
        {0, 0, 0, 0, 2, 2, 1}, // entering geometry: every stroke, selected or not
        {2, 1, 1, 0, 0, 0, 0}, // nothing selected
        {2, 1, 0, 0, 2, 2, 1},
    };
    for (const Case& c : cases) {
        a->drawType = b->drawType = 0;
        a->selected = int8_t(c.selectedA);
        paintGeometryEditType = c.editType;
        redraws = menus = 0;
        StrokeTableArgs.drawType = 2;
        p_updateStroke(37, c.onlyInEdit, c.onlySelected, 1);
        EXPECT_EQ(a->drawType, c.wantA) << c.editType << c.onlyInEdit << c.onlySelected;
        EXPECT_EQ(b->drawType, c.wantB);
        EXPECT_EQ(redraws, c.wantRedraw);
        EXPECT_EQ(menus, c.wantRedraw);
    }
}

// The strokes untouched still redraw when the other world's strokes are shown behind.
TEST_F(GeomUpdateTest, BackgroundStrokesStillRedraw) {
    paintGeometryEditType = 0;
    const int saved = paintGeometryPrefAllObjects;
    paintGeometryPrefAllObjects = 1;
    PaintStroke* other = nullptr;
    p_addStroke(&other, STROKE_CIRCLE, 0, 2, kWhite, kWhite, kWhite, nullptr, nullptr);
    paintCutPasteStrokes = other;
    p_updateStroke(38, 1, 1, 0);
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(menus, 0);
    paintCutPasteStrokes = nullptr;
    p_disposeAllStrokes(&other, 0);
    paintGeometryPrefAllObjects = saved;
}

// The state before the change is saved, so the geometry undo gives it back.
TEST_F(GeomUpdateTest, EarlierStateIsSavedForUndo) {
    a->maskmode = 0;
    StrokeTableArgs.maskmode = 2;
    p_updateStroke(20, 0, 0, 0);
    EXPECT_EQ(a->maskmode, 2);
    EXPECT_EQ(b->maskmode, 2);
    p_undoStroke(&paintStrokes);
    EXPECT_EQ(a->maskmode, 0);
    EXPECT_EQ(b->maskmode, 0);
}

// The draw type and the line draw type follow each other.
TEST_F(GeomUpdateTest, DrawTypePairs) {
    struct Case {
        bool line;
        int set, wantDraw, wantLine;
    } cases[] = {
        {false, 1, 1, 0}, {false, 2, 2, 1}, {false, 0, 0, 7},
        {false, 3, 3, 7}, {true, 0, 1, 0},  {true, 1, 2, 1},
    };
    for (const Case& c : cases) {
        paintGeometryDrawType = paintLineGeometryDrawType = 7;
        if (c.line) {
            paintLineGeometryDrawType = c.set;
            p_updateLineGeometryDrawType();
        } else {
            paintGeometryDrawType = c.set;
            p_updateGeometryDrawType();
        }
        EXPECT_EQ(paintGeometryDrawType, c.wantDraw) << c.line << c.set;
        EXPECT_EQ(paintLineGeometryDrawType, c.wantLine) << c.line << c.set;
    }
    // Outside the geometry menus nothing moves.
    PaintMenu = PAINT_MENU_RASTER;
    paintGeometryDrawType = 1, paintLineGeometryDrawType = 7;
    p_updateGeometryDrawType();
    EXPECT_EQ(paintLineGeometryDrawType, 7);
}

// Drop shadows for pastes: the aux draw type by choice, the blend reset on the selected strokes
// even outside the edit mode; the aux draw type itself reaches them only in the edit mode.
TEST_F(GeomUpdateTest, DropShadowChoices) {
    const int savedType = paintGeometryType;
    paintGeometryType = STROKE_PASTE;
    struct Case {
        int shadow, extrude, wantAux;
    } cases[] = {{1, 0, 1}, {2, 0, 3}, {3, 0, 5}, {3, 1, 6}, {4, 0, 7}, {0, 0, 0}, {5, 0, 0}};
    for (const Case& c : cases) {
        paintGeometryEditType = 0;
        paintGeometryDropShadow = c.shadow, paintGeometryExtrudeColour = c.extrude;
        paintGeometryPasteBlendType = 4;
        a->pasteBlendType = b->pasteBlendType = 4;
        a->auxDrawType = 9;
        StrokeTableArgs.pasteBlendType = 0;
        StrokeTableArgs.auxDrawType = c.wantAux;
        p_updateGeometryAuxDrawType();
        EXPECT_EQ(paintGeometryAuxDrawType, c.wantAux) << c.shadow;
        const bool shadow = c.shadow >= 1 && c.shadow <= 4;
        EXPECT_EQ(paintGeometryPasteBlendType, shadow ? 0 : 4);
        EXPECT_EQ(a->pasteBlendType, shadow ? 0 : 4);
        EXPECT_EQ(b->pasteBlendType, 4);
        EXPECT_EQ(a->auxDrawType, 9); // add mode
        paintGeometryEditType = 2;
        p_updateGeometryAuxDrawType();
        EXPECT_EQ(a->auxDrawType, c.wantAux);
    }
    paintGeometryType = STROKE_POLYGON;
    for (int open : {0, 1}) {
        paintGeometryOpenPoly = open;
        p_updateGeometryAuxDrawType();
        EXPECT_EQ(paintGeometryAuxDrawType, open ? 2 : 0);
    }
    paintGeometryType = savedType;
}

// The silhouette has no drop-shadow value of its own: it is how a paste embossed from the menu
// is drawn into the mask while Paint Both is on, and the emboss comes back after the pass.
TEST_F(GeomUpdateTest, AnEmbossedPasteIsASilhouetteInTheMaskPass) {
    const int savedType = paintGeometryType;
    paintGeometryType = STROKE_PASTE;
    paintGeometryEditType = 2;
    a->type = STROKE_PASTE;
    a->gradientType = 0;
    paintGeometryDropShadow = 2; // "Emboss"
    StrokeTableArgs.auxDrawType = 3;
    p_updateGeometryAuxDrawType();
    ASSERT_EQ(a->auxDrawType, 3);
    ASSERT_EQ(p_setPaintBothParameters(paintStrokes, 0, 0, 5), 1);
    EXPECT_EQ(a->auxDrawType, 4);
    p_unsetPaintBothParameters(paintStrokes);
    EXPECT_EQ(a->auxDrawType, 3);
    paintGeometryType = savedType;
}

// The primitive chosen on the page is what the next press creates, even while a stroke of another
// kind is current (the edit-type update loads that stroke's settings into the menus).
TEST_F(GeomUpdateTest, TheChosenPrimitiveWinsOverTheCurrentStrokesType) {
    const PaintStrokeHooks savedHooks = PaintStrokeHook;
    PaintStrokeHook.updateGeometryEditType = p_updateGeometryEditType;
    const int savedType = paintGeometryType, savedIcon = paintGeometryIconType;
    a->type = STROKE_RECTANGLE;
    currentPaintStroke = a;
    paintGeometryEditType = 0;
    // Icons in order: line, rectangle, circle, ellipse, triangle, polygon, fill, text; anything
    // else (8, the page's start) stands for the line.
    const int types[] = {STROKE_LINE,     STROKE_RECTANGLE, STROKE_CIRCLE, STROKE_ELLIPSE,
                         STROKE_TRIANGLE, STROKE_POLYGON,   STROKE_FILL,   STROKE_TEXT};
    for (int icon = 0; icon <= 9; ++icon) {
        p_chooseGeometryIcon(icon);
        const int want = icon < 8 ? icon : 0;
        EXPECT_EQ(paintGeometryIconType, want) << icon;
        EXPECT_EQ(paintGeometryType, types[want]) << icon;
    }
    currentPaintStroke = nullptr;
    paintGeometryType = savedType, paintGeometryIconType = savedIcon;
    PaintStrokeHook = savedHooks;
}

// Shape interpolation reaches both worlds' strokes, hidden or not, selected or not.
TEST_F(GeomUpdateTest, ShapeInterpolationReachesBothWorlds) {
    PaintStroke* other = nullptr;
    PaintStroke* c =
        p_addStroke(&other, STROKE_CIRCLE, 0, 2, kWhite, kWhite, kWhite, nullptr, nullptr);
    c->hide = 1;
    paintCutPasteStrokes = other;
    PaintMenu = PAINT_MENU_RASTER; // runs whatever the menus show
    StrokeTableArgs.shapeInterp = 2;
    p_updateGeometryShapeInterpType();
    EXPECT_EQ(a->shapeInterp, 2);
    EXPECT_EQ(b->shapeInterp, 2);
    EXPECT_EQ(c->shapeInterp, 2);
    EXPECT_EQ(redraws, 0);
    paintCutPasteStrokes = nullptr;
    p_disposeAllStrokes(&other, 0);
}

// The reset of transform and frames: numerics back, selected strokes take them, end 90000.
TEST_F(GeomUpdateTest, ResetTransformAndFrames) {
    paintGeometryTransformTXNumeric.value = 30;
    paintGeometryTransformRZNumeric.value = 45;
    paintGeometryEndFrameNumeric.value = 20;
    a->endFrame = b->endFrame = 20;
    p_setChannelAtGeometryFrame(a->transformTx, 30);
    p_setChannelAtGeometryFrame(b->transformTx, 30);
    // The fixture's settings stand for the numerics the reset wrote.
    StrokeTableArgs.translateX = 0, StrokeTableArgs.rotateZ = 0;
    StrokeTableArgs.scaleX = StrokeTableArgs.scaleY = 1;
    StrokeTableArgs.startFrame = 1, StrokeTableArgs.endFrame = 90000;
    p_resetTransformSEFrameGeometry();
    EXPECT_EQ(paintGeometryTransformTXNumeric.value, 0);
    EXPECT_EQ(paintGeometryTransformRZNumeric.value, 0);
    EXPECT_EQ(paintGeometryEndFrameNumeric.value, 90000);
    EXPECT_EQ(paintGeometryStartFrameNumeric.value, 1);
    EXPECT_EQ(a->endFrame, 90000);
    EXPECT_EQ(b->endFrame, 20);
    float tx, ty, tz;
    p_getTransTXYZ(a, &tx, &ty, &tz);
    EXPECT_EQ(tx, 0);
    p_getTransTXYZ(b, &tx, &ty, &tz);
    EXPECT_EQ(tx, 30);
    EXPECT_EQ(redraws, 1);
}

// The reset puts a selected paste stroke back on its paste, centred on it.
TEST_F(GeomUpdateTest, ResetPutsPasteStrokesBackOnTheirPastes) {
    ASSERT_NE(PaintCreatePaste(100, 40, 20, 10, CLR_FMT_RGBA, 0, "logo"), nullptr);
    PaintStroke* p = nullptr;
    PaintStroke* moved = nullptr;
    for (int selected : {1, 0}) {
        PaintStroke* s =
            p_addStroke(&paintStrokes, STROKE_PASTE, 0, 2, kWhite, kWhite, kWhite, "logo", nullptr);
        auto* v = static_cast<float*>(s->dataPoints);
        v[0] = 5, v[1] = 5, v[s->dataPointsSize] = 15, v[s->dataPointsSize + 1] = 10;
        s->selected = int8_t(selected);
        (selected ? p : moved) = s;
    }
    p_resetTransformSEFrameGeometry();
    EXPECT_FLOAT_EQ(p_strokePoint(p, 0)[0], 110);
    EXPECT_FLOAT_EQ(p_strokePoint(p, 0)[1], 45);
    EXPECT_FLOAT_EQ(p_strokePoint(moved, 0)[0], 5);
    p_deleteAllPaste();
}

// Interpolation changes recompute the continuity of the affected strokes.
TEST_F(GeomUpdateTest, InterpolationRepairsContinuity) {
    PaintStroke* p = nullptr;
    p_addStroke(&p, STROKE_POLYGON, 0, 4, kWhite, kWhite, kWhite, nullptr, nullptr);
    float* pts = static_cast<float*>(p->dataPoints);
    const float xy[] = {0, 0, 10, 0, 10, 10, 0, 10};
    for (int i = 0; i < 4; i++)
        pts[i * p->dataPointsSize] = xy[2 * i], pts[i * p->dataPointsSize + 1] = xy[2 * i + 1];
    p->autoContinuityTangentDataPoints[0] = 0;
    p->selected = 1;
    p_appendStroke(&paintStrokes, p);
    StrokeTableArgs.pointInterp = 3;
    p_updateGeometryInterpType();
    EXPECT_EQ(p->pointInterp, 3);
    EXPECT_EQ(p->autoContinuityTangentDataPoints[0], 1);
}

// The labels the shipped paint menu gives the item bound to a row: one label is a plain row that
// can only ever choose its first value; more make a list the operator picks from.
std::vector<std::string> ShippedLabels(const std::string& row) {
    std::ifstream in(testsupport::HomeSourceDir() / "menu" / "default.paint");
    std::vector<std::string> labels;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "Title") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            labels.push_back(rest);
        } else if (first == row) {
            return labels;
        } else if (first == "Size" || first.empty()) {
            labels.clear(); // the next item begins
        }
    }
    ADD_FAILURE() << row << " is not placed";
    return {};
}

// Each int row of the Graphics pages offers as many labels as its value has meanings, bound to
// the value its operation reads (a row of one label could only ever set 0: no wireframe, no
// tacking, no full display, no linear keys).
TEST(GeomMenuRows, IntRowsOfferEveryValue) {
    struct Case {
        const char* row;
        const void* value;
        size_t values;
    } cases[] = {
        {"paintGeometryDrawType", &paintGeometryDrawType, 4},
        {"paintLineGeometryDrawType", &paintLineGeometryDrawType, 2},
        {"paintGeometryTackType", &paintGeometryTackType, 3},
        {"paintGeometryDisplayType", &paintGeometryDisplayType, 4},
        {"paintGeometryInterpType", &paintGeometryInterpType, 4},
        {"paintGeometryShapeInterpType", &paintGeometryShapeInterpType, 3},
        {"paintGeometryAnimInterp", &PaintChannelInterp, 3},
        {"paintGeometryAnimExtrap", &PaintChannelExtrap, 3},
        {"paintGeometryGradient", &paintGeometryGradient, 3},
        {"paintGeometryPasteBlendType", &paintGeometryPasteBlendType, 10},
        {"paintGeometryDropShadow", &paintGeometryDropShadow, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(ShippedLabels(c.row).size(), c.values);
        const MenuFunctionRecord* found = nullptr;
        for (MenuFunctionRecord* table : {GeomEditMenuFunctions(), GeomMenuFunctions()})
            for (const MenuFunctionRecord* f = table; f->name && f->name[0]; ++f)
                if (!std::strcmp(f->name, c.row)) found = f;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->value, c.value);
        EXPECT_EQ(found->type, MENU_TYPE_INT);
        EXPECT_TRUE(found->flags & MENU_FN_SET) << "the entry picked is not stored";
    }
}

// One item of the shipped paint menu: its labels, the row it is bound to, and whether the item
// carries its own value (", n") as the radio rows do.
struct ShippedItem {
    std::vector<std::string> labels;
    std::string row;
    bool ownValue = false;
    int line = 0;
};

std::vector<ShippedItem> ShippedItems() {
    static const char* const kAttributes[] = {"Title",  "Size", "Location", "Button", "InActive",
                                              "Active", "Menu", "end",      "#",      "Icon"};
    std::ifstream in(testsupport::HomeSourceDir() / "menu" / "default.paint");
    std::vector<ShippedItem> items;
    ShippedItem item;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "Title") {
            std::string rest;
            std::getline(words >> std::ws, rest);
            item.labels.push_back(rest);
            continue;
        }
        bool attribute = first[0] == '#' || first == "PushMenu";
        for (const char* a : kAttributes)
            attribute = attribute || first == a;
        if (attribute) continue;
        item.row = first;
        item.ownValue = line.find(',') != std::string::npos;
        item.line = number;
        items.push_back(item);
        item = {};
    }
    return items;
}

// The row the program binds a name to: the paint page's tables in the order start-up registers
// them (the first that names it wins).
const MenuFunctionRecord* PaintRow(const std::string& name) {
    for (MenuFunctionRecord* table :
         {PaintMenuFunctions(), GeomMenuFunctions(), GeomEditMenuFunctions(), PasteMenuFunctions(),
          GeomFileMenuFunctions(), PaintSettingsMenuFunctions()})
        for (const MenuFunctionRecord* f = table; f->name && f->name[0]; ++f)
            if (name == f->name) return f;
    return nullptr;
}

// Every int value row of the paint page (a row the menu sets or whose title shows the value,
// not typed on the keypad, not a radio item with its own value) offers one label per meaning of
// its value: a row with fewer could never choose, or show, the values past its last label.
TEST(GeomMenuRows, EveryPaintValueRowOffersEachMeaning) {
    const std::map<std::string, size_t> meanings = {
        {"paintGeometryDrawType", 4},
        {"paintLineGeometryDrawType", 2},
        {"paintGeometryTackType", 3},
        {"paintGeometryDisplayType", 4},
        {"paintGeometryInterpType", 4},
        {"paintGeometryShapeInterpType", 3},
        {"paintGeometryAnimInterp", 3},
        {"paintGeometryAnimExtrap", 3},
        {"paintGeometryGradient", 3},
        {"paintGeometryPasteBlendType", 10},
        {"paintGeometryTypeStatus", 9},
        {"PaintGeometryType", 9},
        {"PaintAutoType", 4},
        {"PaintAutoDirection", 3},
        {"PaintAutoUser", 2},
        {"PaintGridLockType", 4},
        {"PaintGridLockTypeStatus", 4},
        {"PaintGuideType", 8},
        {"PaintShowSource", 10},
        {"PaintFlipType", 3},
        {"PaintCustomMediumType", 8},
        {"PaintWashShadeType", 2},
        {"BrushSizeSource", 10},
        {"BrushRateSource", 10},
        {"BrushPressureSource", 10},
        {"BrushNoiseSource", 10},
        {"BrushJitterSource", 10},
        {"BrushDirectionSource", 10},
        {"BrushRollSource", 10},
        {"BrushColorSource", 4},
        {"PaintFillColourSpace", 2},
        {"PaintCanvasGeomMode", 5},
        {"BrushEditIOType", 3},
        {"BrushEditType", 2},
        {"BrushEditChannelEditMode", 12},
        {"paintGeometryAnimEditMode", 12},
        {"paintGeometryDropShadow", 5},
        {"paintGeometryPixelRatio", 2},
        {"paintGeometryEditType", 11}, // by value, 0 to 10: six modes and the places between
    };
    // Rows whose value another control chooses: the brush and paper by their pictures; and two
    // whose values nothing reads yet (the auto image choice, the key source).
    const std::set<std::string> chosenElsewhere = {"PaintBrush", "PaintPaper", "PaintAutoImage",
                                                   "PaintKeySource"};
    std::set<std::string> seen;
    for (const ShippedItem& item : ShippedItems()) {
        const MenuFunctionRecord* f = PaintRow(item.row);
        if (!f || f->type != MENU_TYPE_INT || item.ownValue) continue;
        // A status row shows its value by title and takes no press.
        const bool status = (f->flags & MENU_FN_TITLE) && !f->pick;
        if ((f->flags & MENU_FN_EDIT) || !((f->flags & MENU_FN_SET) || status)) continue;
        if (chosenElsewhere.count(item.row)) continue;
        SCOPED_TRACE(item.row + " at line " + std::to_string(item.line));
        seen.insert(item.row);
        auto known = meanings.find(item.row);
        if (known == meanings.end()) {
            ADD_FAILURE() << "a value row whose meanings this test does not know ("
                          << item.labels.size() << " labels, flags " << std::hex << f->flags << ")";
            continue;
        }
        EXPECT_EQ(item.labels.size(), known->second);
    }
    for (const auto& [row, count] : meanings)
        EXPECT_TRUE(seen.count(row)) << row << " is not a value row of the shipped menu";
}

// The edit type row's list names each mode at its value, as the mode's own button does; a pick
// of a place between the modes leaves the page in the mode it was in, and a pick of a mode
// enters it.
TEST_F(GeomUpdateTest, TheEditTypeListNamesEachModeAtItsValue) {
    const std::vector<std::string> labels = ShippedLabels("paintGeometryEditType");
    ASSERT_EQ(labels.size(), 11u);
    for (const auto& [button, mode] : std::map<std::string, int>{{"paintGeometryAdd", 0},
                                                                 {"paintGeometryEdit", 2},
                                                                 {"paintGeometrySelect", 3},
                                                                 {"paintGeometryCopy", 8},
                                                                 {"paintGeometryPop", 9},
                                                                 {"paintGeometryPush", 10}}) {
        const MenuFunctionRecord* f = PaintRow(button);
        ASSERT_NE(f, nullptr) << button;
        EXPECT_EQ(f->matchValue, mode) << button;
        EXPECT_EQ(ShippedLabels(button), std::vector<std::string>{labels[size_t(mode)]}) << button;
    }
    const MenuFunctionRecord* row = PaintRow("paintGeometryEditType");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->value, &paintGeometryEditType);
    ASSERT_TRUE(row->notify && row->postAction);
    struct Case {
        int before, picked, after, showPoint;
    } cases[] = {{2, 5, 2, 3}, {3, 1, 3, 4}, {2, 3, 3, 4}, {3, 0, 0, 0}, {0, 10, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " then " + std::to_string(c.picked));
        paintGeometryEditType = c.before;
        row->notify(1);                   // the press, before the list is shown
        paintGeometryEditType = c.picked; // what the engine stores from the entry picked
        row->postAction();
        EXPECT_EQ(paintGeometryEditType, c.after);
        EXPECT_EQ(currentShowPoint, c.showPoint);
    }
}

// The interpolation rows offer every kind the strokes know, and each entry picked reaches the
// selected polygon in edit mode through the page's own settings: Bezier gives it handles, the
// others none.
TEST_F(GeomUpdateTest, InterpolationRowsChooseEveryKind) {
    EXPECT_EQ(ShippedLabels("paintGeometryInterpType"),
              (std::vector<std::string>{"Linear", "Catmull-Rom", "B-spline", "Bezier"}));
    EXPECT_EQ(ShippedLabels("paintGeometryShapeInterpType").size(), 3u);

    StrokeSettingsUsePage(); // the rows' values, not the table's
    const int savedPoint = paintGeometryInterpType, savedShape = paintGeometryShapeInterpType;
    a->selected = 0;
    PaintStroke* p = nullptr;
    p_addStroke(&p, STROKE_POLYGON, 0, 4, kWhite, kWhite, kWhite, nullptr, nullptr);
    const float xy[] = {0, 0, 40, 0, 40, 40, 0, 40};
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 2; c++)
            static_cast<float*>(p->dataPoints)[i * p->dataPointsSize + c] = xy[2 * i + c];
    p->selected = 1;
    p_appendStroke(&paintStrokes, p);
    const MenuFunctionRecord* row = nullptr;
    for (const MenuFunctionRecord* f = GeomEditMenuFunctions(); f->name && f->name[0]; ++f)
        if (!std::strcmp(f->name, "paintGeometryInterpType")) row = f;
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->value, &paintGeometryInterpType);
    for (int kind : {3, 1, 2, 0, 3}) {
        SCOPED_TRACE(kind);
        *static_cast<int32_t*>(row->value) = kind; // what the engine sets from the entry picked
        row->postAction();
        EXPECT_EQ(p->pointInterp, kind);
        EXPECT_EQ(a->pointInterp, 0) << "an unselected stroke changed";
        float handles = 0;
        for (int i = 0; i < p->dataPointsCount * p->dataPointsSize; ++i)
            handles +=
                std::abs(p->leftTangentDataPoints[i]) + std::abs(p->rightTangentDataPoints[i]);
        EXPECT_EQ(handles > 0, kind == 3);
    }
    paintGeometryShapeInterpType = 2;
    p_updateGeometryShapeInterpType();
    EXPECT_EQ(p->shapeInterp, 2);
    paintGeometryInterpType = savedPoint, paintGeometryShapeInterpType = savedShape;
}

} // namespace
