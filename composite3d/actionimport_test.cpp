// Geometry import on a page of its own: face and polyhedron files of our own writer, small OBJ
// models and paint geometry files made here. Each import is one new axis with one list; the
// block loop stops at a foreign, over-long or cut block; OBJ models are fitted and smoothed by
// the page's switches while polyhedron files keep theirs; paint files give one face per shape
// stroke, and the paint library's refusals and "no shapes" are numbered errors that change
// nothing in the scene.
#include "composite3d/action.h"
#include "composite3d/actionimport.h"
#include "composite3d/actiontextgeom.h"
#include "composite3d/pagetest.h"

#include "base/library.h"
#include "base/message.h"
#include "base/outsidefiletest.h"
#include "channel/curve.h"
#include "channel/token.h"
#include "frames/framesinit.h"
#include "geometry/edges.h"
#include "geometry/face.h"
#include "geometry/phedron.h"
#include "geometry/phedronio.h"
#include "geometry/wavefront.h"
#include "paint/paintconfig.h"
#include "scene/coFaceList.h"
#include "scene/coPHedraList.h"
#include "strokes/stroke.h"
#include "strokes/strokeio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A square face of side 2 about (x, 0), written as a face file block.
std::string FaceBlock(float x) {
    // The point serves as its own left and right tangent, which makes plain corners. For x = 5 the
    // square runs from 4 to 6 across and from -1 to 1 up.
    CrvRecord* c = CrvBeginClosed(BEZLIN, 2);
    for (auto [px, py] : {std::pair{x - 1, -1.0f}, {x + 1, -1.0f}, {x + 1, 1.0f}, {x - 1, 1.0f}}) {
        const float p[2] = {px, py};
        CrvAddPt(c, SEG_LINEAR, p, p, p);
    }
    CrvEnd(c);
    FaceRecord* face = geFaceBeginNew();
    // The curve now belongs to the face, so disposing of the face at the end is enough.
    geFaceAddCurve(face, c, 0, 0);
    geFaceEndNew(face);
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ChSetIndentLevel(0);
    // The keyword is written by hand because ActionGeomReadFace takes it off the file before it
    // calls geFaceRead.
    std::fputs("Face\n", f);
    geFaceWrite(f, face);
    // A memory stream's text and size are final once it is closed, so the string is built after
    // this. The buffer is malloc memory and is freed by hand.
    std::fclose(f);
    std::string s(text, size);
    std::free(text);
    geFaceDispose(face);
    return s;
}

// A box of half sizes (a, b, c) about the origin as OBJ text.
std::string BoxObj(float a, float b, float c, bool smoothGroup = false) {
    std::string s;
    // The three low bits of i choose the signs of x, y and z. i = 5 is binary 101 and gives (a,
    // -b, c), which is vertex 6 in the faces below because OBJ counts from 1.
    for (int i = 0; i < 8; ++i)
        s += "v " + std::to_string(i & 1 ? a : -a) + " " + std::to_string(i & 2 ? b : -b) + " " +
             std::to_string(i & 4 ? c : -c) + "\n";
    if (smoothGroup) s += "s 1\n";
    // Six quads, one for each side. The first joins vertices 1, 3, 4 and 2, the corners with z =
    // -c.
    s += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return s;
}

// The import works on globals: two directories, two name counters, the format, the switches and
// the frame height. The fixture points them at a temporary home and starts both counters at 1, so
// a test can predict names such as "face1" and "poly2".
class GeometryImport : public ::testing::Test {
protected:
    // Must stay ahead of the two paths below, which are built from it, since members are
    // initialised in the order they are declared.
    pagetest::SetupHome home;
    pagetest::Page page;
    fs::path models = home.home / "models";
    fs::path paint = home.home / "geometry";
    // Taken by the initialisers, before SetUp overwrites the globals, so TearDown has the real
    // values to put back.
    int16_t savedFace = ActionFaceCounter, savedPoly = ActionPolyCounter;
    int16_t savedHeight = FrameHeight;
    char savedImport[sizeof ActionImportDirectory] = {};
    char savedGeometry[sizeof GeometryDirectory] = {};
    void SetUp() override {
        ASSERT_NE(page.setup, nullptr);
        fs::create_directories(models);
        fs::create_directories(paint);
        std::memcpy(savedImport, ActionImportDirectory, sizeof savedImport);
        std::memcpy(savedGeometry, GeometryDirectory, sizeof savedGeometry);
        // Written into the existing arrays because the library records refer to them by address.
        std::snprintf(ActionImportDirectory, sizeof ActionImportDirectory, "%s", models.c_str());
        std::snprintf(GeometryDirectory, sizeof GeometryDirectory, "%s", paint.c_str());
        ActionFaceCounter = ActionPolyCounter = 1;
        ActionPolySmoothMode = ActionPolyFitMode = 1;
        ActionGeomFormat = 1;
        // Setting the number alone would leave the old extension in the row's record; this call
        // brings the two into step.
        ActionGeomFormatAction();
        // Fixes the fitted size the OBJ test expects: 0.45 * 486 = 218.7.
        FrameHeight = 486;
    }
    void TearDown() override {
        std::memcpy(ActionImportDirectory, savedImport, sizeof savedImport);
        std::memcpy(GeometryDirectory, savedGeometry, sizeof savedGeometry);
        ActionFaceCounter = savedFace, ActionPolyCounter = savedPoly;
        FrameHeight = savedHeight;
        ActionGeomFormat = 1;
        ActionGeomFormatAction();
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Counts the axis as well as the list, so an unchanged size after a refusal shows that neither
    // was left behind.
    static int Nodes() { return CoDatabaseGetSize(ActionDatabase()); }
    struct Refusal {
        const char* name;
        int number;
        const char* said;
    };
    // Each import refused at once with its numbered error and words, and no node made.
    static void ExpectRefused(const std::vector<Refusal>& cases) {
        // Taken once for all the cases, so a node left by an early case also fails the later ones.
        // The cases go through ActionImportPoly, so the caller sets the format first.
        const int before = Nodes();
        for (const Refusal& c : cases) {
            const OutsideOutcome out = OutsideRun([&] { ActionImportPoly(c.name); }, c.name);
            EXPECT_EQ(out.raised, c.number) << c.name << ": " << out.text;
            EXPECT_NE(out.text.find(c.said), std::string::npos) << out.text;
            EXPECT_LT(out.seconds, 1.0) << c.name;
            EXPECT_EQ(Nodes(), before) << c.name;
        }
    }
    // The list's count under its axis, -1 without the list.
    static int Faces(const char* name) {
        CoNode* n = pagetest::Named(name);
        if (!n) return -1;
        EXPECT_EQ(CoNodeGetNumParents(n), 1) << name;
        // The expectation above doesn't stop the test, so the count is checked again before parent
        // 0 is asked for.
        if (CoNodeGetNumParents(n) == 1) {
            EXPECT_EQ(CoNodeGetType(CoNodeGetParent(n, 0)), CO_AXIS) << name;
        }
        return CoFaceListGet(n)->count;
    }
    static CoPHListData* Polyhedra(const char* name) {
        CoNode* n = pagetest::Named(name);
        return n ? CoPHListGet(n) : nullptr;
    }
    // A paint geometry file: its header line, then strokes of the given types (shapes are
    // triangles about x).
    void PaintFile(const char* name, const char* header, std::initializer_list<int> types) {
        // Strokes of all types get three points with the same kind of triangle, so the type is
        // what decides whether a stroke becomes a face.
        PaintStroke* list = nullptr;
        const StrokeColour c{200, 100, 50, 0};
        float x = 0;
        for (int type : types) {
            PaintStroke* s = p_addStroke(&list, type, 0, 3, c, c, c, nullptr, nullptr);
            const float corners[6] = {x, 0, x + 10, 0, x + 5, 8};
            for (int k = 0; k < 6; ++k) {
                // Six floats are three points of two: k = 4 and 5 are the tip at (x + 5, 8). The
                // tangents repeat the points, which keeps the sides straight.
                static_cast<float*>(s->dataPoints)[k] = corners[k];
                s->leftTangentDataPoints[k] = s->rightTangentDataPoints[k] = corners[k];
            }
            s->pointInterp = 0;
            // A triangle is 10 wide, so a step of 20 leaves a gap between neighbours.
            x += 20;
        }
        p_setStrokeNames(list);
        FILE* f = std::fopen((paint / (std::string(name) + ".geom")).c_str(), "w");
        // The header goes in as given, so a test can pair a wrong magic or version with strokes
        // that are sound.
        std::fputs(header, f);
        p_writeStrokes(f, list);
        std::fclose(f);
        p_disposeAllStrokes(&list, 0);
    }
};

TEST_F(GeometryImport, EachFaceImportIsANewAxisWithTheNextFaceList) {
    // Two blocks in one file become two faces of one list, while importing the same file twice
    // gives two lists.
    Write(models / "squares.face", FaceBlock(0) + FaceBlock(5));
    ActionImportFace("squares");
    ActionImportFace("squares");
    EXPECT_EQ(Faces("face1"), 2);
    EXPECT_EQ(Faces("face2"), 2);
    FaceRecord* f = CoFaceListGet(pagetest::Named("face1"))->faces[0];
    EXPECT_EQ(f->material, 1);
}

// The block loop reads as far as the blocks are whole and of its keyword.
TEST_F(GeometryImport, TheBlockLoopStopsAtAForeignLongOrCutBlock) {
    const std::string block = FaceBlock(0);
    // "cut" keeps its first face because the loop adds a face before it reads on. "malformed" has
    // a whole block after the bad one and still gives 0, since the loop doesn't look for the next
    // keyword. "long" has a word of 1000 letters where at most 79 fit.
    const struct {
        const char* name;
        std::string text;
        int faces;
    } cases[] = {
        {"empty", "", 0},
        {"foreign", "Polyhedron\n" + block, 0},
        {"long", std::string(1000, 'F') + "\n" + block, 0},
        {"cut", block + block.substr(0, block.size() / 2), 1},
        {"then foreign", block + "Junk\n" + block, 1},
        {"malformed", "Face\nNumOutlines -3\n" + block, 0},
    };
    // Counts along with ActionFaceCounter: a case that expects no faces still makes a list and
    // uses up a number.
    int list = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write(models / "case.face", c.text);
        ActionImportFace("case");
        const std::string name = "face" + std::to_string(list++);
        EXPECT_EQ(Faces(name.c_str()), c.faces);
    }
}

TEST_F(GeometryImport, ObjModelsAreFittedAndSmoothedByTheSwitchesPolyhedronFilesKeepTheirs) {
    // The largest half size is 4, so the fit scales by 218.7 / 4 = 54.675. The half size 2 becomes
    // 109.35, half of 218.7, which is the ratio checked below. The negative third size just swaps
    // the signs of z.
    Write(models / "box.obj", BoxObj(2, 1, -4));
    ActionImportPoly("box");
    CoPHListData* fitted = Polyhedra("poly1");
    ASSERT_NE(fitted, nullptr);
    ASSERT_GT(fitted->count, 0);
    float lo[3], hi[3];
    gePHedronListBoundingBox(fitted->polyhedra, fitted->count, lo, hi);
    // The fit is measured from the origin, so both ends of the box count, by absolute value.
    float largest = 0;
    for (int i = 0; i < 3; ++i)
        largest = std::max({largest, std::fabs(lo[i]), std::fabs(hi[i])});
    EXPECT_NEAR(largest, 218.7f, 1e-3f);
    EXPECT_NEAR(hi[0] / hi[2], 0.5f, 1e-5f) << "the fit is uniform";
    EXPECT_NEAR(fitted->polyhedra[0]->smoothAngle, 0.712389f, 1e-6f);
    EXPECT_EQ(fitted->polyhedra[0]->singleMaterial, 1);

    // The switches are read during an import, so they are changed before the second one. The
    // counter has moved on and the same file becomes "poly2".
    ActionPolySmoothMode = ActionPolyFitMode = 0;
    ActionImportPoly("box");
    CoPHListData* plain = Polyhedra("poly2");
    ASSERT_NE(plain, nullptr);
    gePHedronListBoundingBox(plain->polyhedra, plain->count, lo, hi);
    EXPECT_NEAR(hi[2], 4, 1e-5f) << "not fitted";
    EXPECT_EQ(plain->polyhedra[0]->smoothAngle, 0) << "faceted";

    // Our own format, whatever the switches say: read as written.
    ActionPolySmoothMode = ActionPolyFitMode = 1;
    // An angle that is neither 0.712389 nor 0, so it would show if the import applied the
    // smoothing switch either way.
    gePHedronSetSmoothAngle(plain->polyhedra[0], 0.25f);
    FILE* f = std::fopen((models / "box.poly").c_str(), "w");
    ChSetIndentLevel(0);
    // The same polyhedron written twice, so the count of 2 and the check of the second one's angle
    // show that the loop goes past the first block.
    for (int i = 0; i < 2; ++i) {
        std::fputs("Polyhedron\n", f);
        gePHedronWrite(f, plain->polyhedra[0]);
    }
    std::fclose(f);
    ActionGeomFormat = 0;
    ActionGeomFormatAction();
    // The record was filled in before the format changed; it shows "poly" because it points at the
    // rewritten buffer.
    EXPECT_STREQ(ActionImportPolyRecord.extension, "poly");
    ActionImportPoly("box");
    CoPHListData* own = Polyhedra("poly3");
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->count, 2);
    gePHedronListBoundingBox(own->polyhedra, own->count, lo, hi);
    EXPECT_NEAR(hi[2], 4, 1e-5f);
    EXPECT_NEAR(own->polyhedra[1]->smoothAngle, 0.25f, 1e-6f);
}

// A model that yields nothing makes no node; a missing file is the system's error.
TEST_F(GeometryImport, ModelsThatYieldNothingAddNoNodeAndSaySo) {
    // Vertices without faces count as nothing, like an empty file or a lone comment. 1e308 is an
    // ordinary double but far above the largest float, about 3.4e38, so it is refused along with
    // nan and inf.
    const int before = Nodes();
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"", "the file holds no faces"},
        {"v 1 2 3\nv 4 5 6\n", "the file holds no faces"},
        {"# nothing\n", "the file holds no faces"},
        {"v 1 2 nan\nv 0 1 0\nv 1 0 0\nf 1 2 3\n", "line 1: nan is not a finite number"},
        {"v 1 2 3\nv 0 inf 0\nv 1 0 0\nf 1 2 3\n", "line 2: inf is not a finite number"},
        {"v 1e308 2 3\nv 0 1 0\nv 1 0 0\nf 1 2 3\n", "line 1: 1e308 is not a finite number"},
    };
    for (const auto& c : cases) {
        Write(models / "none.obj", c.text);
        EXPECT_EQ(pagetest::Raised([] { ActionImportPoly("none"); }), 366) << c.text;
        EXPECT_NE(std::string(ERROR_Buffer).find(c.said), std::string::npos) << ERROR_Buffer;
        EXPECT_EQ(Nodes(), before) << c.text;
    }
    EXPECT_EQ(Nodes(), before);
    // The number depends on the system's error, so it is enough that one is raised.
    EXPECT_NE(pagetest::Raised([] { ActionImportPoly("missing"); }), 0);
    EXPECT_EQ(Nodes(), before);
}

// An OBJ that never ends (a link to a device, a line with no end) is refused at once or read to
// a bound, never into all the memory there is.
TEST_F(GeometryImport, ObjModelsThatNeverEndAreRefusedWithinASecond) {
    fs::create_symlink("/dev/zero", models / "zero.obj");
    // Three times the 1 MB line bound, with no newline to end it. The next model puts its 2 MB in
    // a comment after a complete triangle, which shows that the bound covers comments too and that
    // a good face earlier on doesn't save the model.
    Write(models / "oneline.obj", "o " + std::string(size_t(3) << 20, 'x'));
    Write(models / "tail.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n# " +
                                   std::string(size_t(2) << 20, 'x') + "\n");
    // 365 differs from the 366 that ActionImportPoly raises when a reader returns nothing, so the
    // two kinds of refusal can be told apart.
    ExpectRefused({
        {"zero", 365, "it is a device, not a file"},
        {"oneline", 366, "line 1 is longer than 1 MB: not an OBJ file"},
        {"tail", 366, "line 5 is longer than 1 MB: not an OBJ file"},
    });
}

TEST_F(GeometryImport, InventorScenesThatRecurseOrReachOutAreRefusedAtOnce) {
    ActionGeomFormat = 2;
    ActionGeomFormatAction();
    const std::string head = "#Inventor V2.1 ascii\n";
    // One valid triangle, used for the files inside and outside the folder alike, so that a
    // refusal can't come from the contents.
    const std::string face = "Separator { Coordinate3 { point [0 0 0, 1 0 0, 0 1 0] } "
                             "FaceSet { numVertices 3 } }\n";
    fs::create_directories(models / "parts");
    Write(models / "parts/face.iv", head + face);
    // Exists and is readable, so "up" and "linked" are refused for where it lies and not because
    // it can't be found.
    Write(models.parent_path() / "outside.iv", head + face);
    Write(models / "self.iv", head + "Separator { File { name \"self.iv\" } }\n");
    Write(models / "loop.iv", head + "DEF A Separator { USE A }\n");
    Write(models / "absolute.iv", head + "Separator { File { name \"/etc/passwd\" } }\n");
    Write(models / "up.iv", head + "Separator { File { name \"../outside.iv\" } }\n");
    // The link's own name lies in the folder; what is tested is where it leads.
    std::filesystem::create_symlink(models.parent_path() / "outside.iv", models / "link.iv");
    Write(models / "linked.iv", head + "Separator { File { name \"link.iv\" } }\n");
    Write(models / "fifo.iv", head + "Separator { File { name \"pipe\" } }\n");
    // Opening a FIFO for reading normally waits until a writer comes, and there is none here, so
    // an import that simply opened it would hang instead of meeting the one second limit.
    mkfifo((models / "pipe").c_str(), 0600);
    std::string deep = head;
    // 300 levels against a limit of 200. The matching 300 braces close them again, which leaves
    // the depth as the one thing wrong with the scene.
    for (int i = 0; i < 300; ++i)
        deep += "Separator {\n";
    deep += face + std::string(300, '}') + "\n";
    Write(models / "deep.iv", deep);
    const int before = Nodes();
    ExpectRefused({
        {"self", 366, "nests deeper than 8 (a file that includes itself)"},
        {"loop", 366, "holds itself (a USE of a node inside its own definition)"},
        {"absolute", 366, "names a file outside the model's folder"},
        {"up", 366, "it leads out of the folder"},
        {"linked", 366, "it leads out of the folder"},
        {"fifo", 366, "it is a FIFO, not a file"},
        {"deep", 366, "the scene nests deeper than 200 nodes"},
    });
    // A file of the model's folder is read, and the import says what it made.
    Write(models / "whole.iv", head + "Separator { File { name \"parts/face.iv\" } }\n");
    std::vector<std::string> said;
    MessageInit();
    const MessageDrawHooks kept = MessageHooks;
    // The hook is a lambda without captures, so it reaches the test's vector through a static
    // pointer, set just before the import.
    static std::vector<std::string>* shown = nullptr;
    shown = &said;
    MessageHooks.draw = [](const MessageArea&, const char* text, int) { shown->push_back(text); };
    EXPECT_EQ(pagetest::Raised([] { ActionImportPoly("whole"); }), 0) << ERROR_Buffer;
    // Put back before the checks, so that a failing one can't leave the hook pointing at a vector
    // that is gone.
    MessageHooks = kept;
    EXPECT_GT(Nodes(), before);
    ASSERT_FALSE(said.empty());
    // The loading message and any progress come earlier; the import's own words are the last thing
    // shown.
    EXPECT_NE(said.back().find("whole.iv imported as poly"), std::string::npos) << said.back();
}

TEST_F(GeometryImport, PaintShapeStrokesBecomeOneListOfFaces) {
    // Six strokes, three of them polygons, mixed with other types, so a count of 3 shows that the
    // rest were passed over.
    PaintFile("shapes", "64255 4\n", {0, STROKE_POLYGON, 2, STROKE_POLYGON, 3, STROKE_POLYGON});
    ActionImportPaint("shapes");
    ASSERT_EQ(Faces("face1"), 3);
    const FaceRecord* f = CoFaceListGet(pagetest::Named("face1"))->faces[2];
    // One closed curve for a stroke: a single outline and no hole.
    ASSERT_EQ(f->noutlines, 1);
    EXPECT_EQ(f->nholes, 0);
    EXPECT_EQ(f->material, 1);
}

// The four files fail at two points. "lines" and "empty" pass the header check and then yield no
// faces, which is 460; "magic" and "newer" hold a good polygon but stop at the header, one number
// off in the magic or the version.
TEST_F(GeometryImport, PaintFilesWithoutShapesOrOfAnotherKindAreRefusedAndChangeNothing) {
    PaintFile("lines", "64255 4\n", {0, 2, 3});
    PaintFile("magic", "64256 4\n", {STROKE_POLYGON});
    PaintFile("newer", "64255 5\n", {STROKE_POLYGON});
    PaintFile("empty", "64255 4\n", {});
    const int before = Nodes();
    const struct {
        const char* name;
        int error;
    } cases[] = {{"lines", 460}, {"empty", 460}, {"magic", 400}, {"newer", 401}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pagetest::Raised([&] { ActionImportPaint(c.name); }), c.error);
        EXPECT_EQ(Nodes(), before);
    }
    // The counter is advanced in NewList, so its still being 1 shows that the errors left the
    // import before that call.
    EXPECT_EQ(ActionFaceCounter, 1) << "no name was taken";
}

} // namespace
