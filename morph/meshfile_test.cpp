// The mesh file: save and read back, the reader's tolerance of headers, indentation and
// colour forms, and every refusal with its message (one small change to a good file each),
// leaving no mesh behind.
#include "morph/meshfile.h"
#include "morph/meshkey.h"
#include "morph/meshtest.h"

#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"

#include <regex>

namespace {

// Reads one good mesh file from the test data, edits its text with Change and checks what the
// reader makes of it. Accepted texts are mostly checked by saving the mesh again and comparing
// whole texts with the date line taken out, which covers fields that no test names. Because a
// saved text carries the mesh's index, tests either free a mesh before reading the next, so the
// index comes round again, or change the Mesh line in the expected text. Debug is switched on
// where a refusal's message is wanted.
std::string Fixture() {
    return testsupport::ReadFile(testsupport::SourceDir() / "morph/testdata/grid2x1.mesh");
}

// The text with the n-th (from 1) occurrence of what replaced by with.
std::string Change(std::string text, const std::string& what, const std::string& with, int n = 1) {
    // Each search starts one character after the previous match, so the second "ChildPatchFlag
    // 0\n" is the one in patch 2.
    size_t at = 0;
    for (int i = 0; i < n; i++) {
        at = text.find(what, i ? at + 1 : 0);
        // A pattern that is not found fails the test; otherwise an edit that changed nothing could
        // pass as a tolerated variant.
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << n << "th \"" << what << "\"";
            return text;
        }
    }
    return text.replace(at, what.size(), with);
}

// Two saves may fall in different seconds, so the date must go before texts are compared. The
// blank line after it stays, in both texts alike.
std::string WithoutDate(const std::string& text) {
    return std::regex_replace(text, std::regex("CreationDate[^\n]*\n"), "");
}

// Gives each key's first two coordinates in list order, so comparing two results checks the order
// as well as the values.
std::vector<std::string> KeyTexts(const MeshKey* k) {
    std::vector<std::string> out;
    for (; k; k = k->next)
        out.push_back(std::to_string(k->Point[0]) + " " + std::to_string(k->Point[1]));
    return out;
}

TEST_F(MeshTest, SavedMeshReadsBackTheSame) {
    MeshRecord* m = ReadMeshText(Fixture());
    ASSERT_NE(m, nullptr);
    // Flags and settings of our own, to see them come back.
    auto* t = Element<MeshTangentRecord>(m, MeshTypeTangent, 3);
    // The two tangent flags go on different tangents, so a reader or writer that mixed them up
    // would be caught below.
    t->flags |= AutoTangentFlag;
    Element<MeshTangentRecord>(m, MeshTypeTangent, 4)->flags |= BrokenTangentFlag;
    Element<MeshSplineRecord>(m, MeshTypeSpline, 2)->flags |= InteriorFlag;
    MeshKeyInsertBefore(&t->KeyList, 7, 8, 0, 0); // key order is kept
    // The values are picked for the rounding: 0.123 loses a digit and 0.996 goes up to 1.00. The
    // pick colour's alpha of 0.25 differs from its other parts, so a shifted component would show.
    MeshSetColor(m, MeshTypeVertex, 0.123f, 0.5f, 0.996f, 1, 0.3f, 0.3f, 0.3f, 0.25f);
    // Not 0 on purpose: the 0 expected in the mesh read back then proves that the file does not
    // carry this colour.
    MeshSetSpecialColor(m, MeshTypePatch, 0.5f, 0.5f, 0.5f, 1);
    MeshSetSplineDrawing(m, 7);
    // Different numbers for the two directions, as for width and height below, so that a swap
    // cannot go unnoticed.
    MeshSetPatchDecimation(m, 5, 9);
    MeshSetPointDimension(m, 2, 3);
    std::string saved = SaveMeshText(m);
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(saved.rfind("\nModule    Morf\nProgram    zinth\nVersion    ", 0), 0u);
    EXPECT_NE(saved.find("\nMeshVersion    1.1\n\n\nMesh    1\n  NumPatches    2\n"),
              std::string::npos);
    EXPECT_NE(saved.find("  VertexColor\t\t0.12    0.50    1.00    1.00\n"), std::string::npos);
    // The first newline ends the last line of the mesh block; the other three are the blank lines
    // before a list.
    EXPECT_NE(saved.find("\n\n\n\nTangentList    14\n\tTangent    1\n\t  Point    "),
              std::string::npos);
    // Keys count from 0, so this is a third key. It is indented by a tab and two units, its point
    // by a tab and three.
    EXPECT_NE(saved.find("\t    Key    2\n\t      Point    "), std::string::npos);
    // The day of the month is padded with a space below 10, hence the [ 0-9] before its last
    // digit. The pattern ends in two newlines, one from the date text and one from the line
    // writer.
    EXPECT_TRUE(std::regex_search(saved, std::regex("CreationDate    \\w{3} \\w{3} [ 0-9]\\d "
                                                    "\\d\\d:\\d\\d:\\d\\d \\d{4}\n\n")));

    MeshRecord* back = ReadMeshText(saved);
    ASSERT_NE(back, nullptr);
    // The first mesh is still alive with index 1, so the number in the file is not taken over.
    EXPECT_EQ(back->index, 2);
    EXPECT_EQ(MeshLockNext(back), nullptr);
    // Read meshes are locked into a ring after reading.
    MeshRecord* ring = MeshCreateMesh();
    EXPECT_EQ(MeshLockMesh(ring, back), 0);
    // Saved after locking, so this also shows that being in a ring leaves the text as it was. The
    // Mesh line is the only one expected to differ.
    EXPECT_EQ(WithoutDate(SaveMeshText(back)),
              WithoutDate(Change(saved, "Mesh    1", "Mesh    2")));
    // Relies on the element types being consecutive numbers from patch to tangent.
    for (int kind = MeshTypePatch; kind <= MeshTypeTangent; kind++)
        EXPECT_EQ(MeshListOf(back, kind)->count, MeshListOf(m, kind)->count);
    auto* t2 = Element<MeshTangentRecord>(back, MeshTypeTangent, 3);
    EXPECT_EQ(KeyTexts(t2->KeyList), KeyTexts(t->KeyList));
    EXPECT_EQ(t2->flags & (AutoTangentFlag | BrokenTangentFlag), AutoTangentFlag);
    EXPECT_TRUE(Element<MeshTangentRecord>(back, MeshTypeTangent, 4)->flags & BrokenTangentFlag);
    EXPECT_TRUE(Element<MeshSplineRecord>(back, MeshTypeSpline, 2)->flags & InteriorFlag);
    // Colours come back rounded to two decimals; special colours other than the splines' are
    // not stored.
    EXPECT_FLOAT_EQ(back->VertexColor[0], 0.12f);
    EXPECT_FLOAT_EQ(back->VertexColor[2], 1.0f);
    EXPECT_FLOAT_EQ(back->VertexPickColor[3], 0.25f);
    EXPECT_FLOAT_EQ(back->PatchSpecialColor[0], 0);
    EXPECT_FLOAT_EQ(back->SplineSpecialColor[0], 0.73f);
    EXPECT_EQ(back->SplineStep, 7);
    EXPECT_EQ(back->PatchStepS, 5);
    EXPECT_EQ(back->PatchStepT, 9);
    EXPECT_FLOAT_EQ(back->DrawPointWidth, 2);
    EXPECT_FLOAT_EQ(back->DrawPointHeight, 3);
    EXPECT_EQ(back->NumGlobalVertexKeys, 2);
    // A read mesh is marked for drawing and decimation and links its elements.
    for (MeshElement* e = back->splines.first; e; e = e->next)
        EXPECT_TRUE(static_cast<MeshSplineRecord*>(e)->flags & MeshSplineRedraw);
    auto* p = Element<MeshPatchRecord>(back, MeshTypePatch, 1);
    EXPECT_TRUE(p->flags & MeshPatchDecimate);
    // The links checked from here on, such as a vertex's splines, a patch's edges and a tangent's
    // far vertex and opposite, have no line in the file. The reader has to rebuild them from the
    // indices, so a plain text comparison would not notice if they were wrong.
    auto* v1 = Element<MeshVertexRecord>(back, MeshTypeVertex, 1);
    auto* s1 = Element<MeshSplineRecord>(back, MeshTypeSpline, 1);
    EXPECT_EQ(v1->Spline[MeshRight], s1);
    EXPECT_EQ(s1->LeftSideSegment.patch, p);
    // The border of the mesh: no patch on this side, which the file holds as -1.
    EXPECT_EQ(s1->RightSideSegment.patch, nullptr);
    EXPECT_EQ(s1->LeftSideSegment.edge, Element<MeshEdgeRecord>(back, MeshTypeEdge, 1));
    // Side 2 runs between corners 0 and 1, the bottom of the patch, where spline 1 lies.
    EXPECT_EQ(p->Edge[2], s1->LeftSideSegment.edge);
    EXPECT_EQ(v1->Tangent[MeshRight]->FarVertex,
              Element<MeshVertexRecord>(back, MeshTypeVertex, 2));
    // Vertex 1 is the grid's first corner, with nothing to its left to face this tangent. Vertex 2
    // sits between two splines and has both.
    EXPECT_EQ(v1->Tangent[MeshRight]->Opposite, nullptr);
    auto* v2 = Element<MeshVertexRecord>(back, MeshTypeVertex, 2);
    EXPECT_EQ(v2->Tangent[MeshLeft]->Opposite, v2->Tangent[MeshRight]);
}

TEST_F(MeshTest, TheReaderIgnoresHeadersAndIndentation) {
    std::string good = Fixture();
    MeshRecord* m = ReadMeshText(good);
    ASSERT_NE(m, nullptr);
    std::string expected = WithoutDate(SaveMeshText(m));
    // Freed before the variants are read, as each of them is in the loop, so every mesh here gets
    // index 1 again and the texts can be compared without touching the Mesh line.
    MeshFreeMesh(&m);
    std::string flat = std::regex_replace(good, std::regex("\n[\t ]+"), "\n");
    // The search text has spaces after Mesh, so it skips the MeshVersion line and the whole header
    // is cut off.
    std::string bare = good.substr(good.find("Mesh    1"));
    // In turn: no header, an unknown version, no indentation, and a mix of spaces and a tab
    // wherever four spaces stood, both between words and in deeper indentation.
    const std::string variants[] = {
        bare,
        Change(good, "MeshVersion    1.1", "MeshVersion    7.3"),
        flat,
        std::regex_replace(good, std::regex("    "), " \t "),
    };
    for (const std::string& text : variants) {
        MeshRecord* r = ReadMeshText(text);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(WithoutDate(SaveMeshText(r)), expected);
        MeshFreeMesh(&r);
    }
}

TEST_F(MeshTest, ChildPatchesNameTheirParent) {
    // The inner change makes patch 1 a parent. The outer one takes the second ChildPatchFlag line,
    // that of patch 2, and adds the ParentPatch line which the flag calls for. Patch 1 is read
    // before patch 2, so the parent exists when it is named.
    std::string text =
        Change(Change(Fixture(), "ParentPatchFlag    0", "ParentPatchFlag    1"),
               "ChildPatchFlag    0\n", "ChildPatchFlag    1\n\t  ParentPatch    1\n", 2);
    MeshRecord* m = ReadMeshText(text);
    ASSERT_NE(m, nullptr);
    auto* parent = Element<MeshPatchRecord>(m, MeshTypePatch, 1);
    auto* child = Element<MeshPatchRecord>(m, MeshTypePatch, 2);
    EXPECT_EQ(parent->flags & (ParentPatchFlag | ChildPatchFlag), ParentPatchFlag);
    EXPECT_EQ(child->flags & (ParentPatchFlag | ChildPatchFlag), ChildPatchFlag);
    EXPECT_EQ(child->ParentPatch, parent);
    EXPECT_EQ(parent->ParentPatch, nullptr);
    std::string saved = SaveMeshText(m);
    EXPECT_NE(saved.find("\t  ChildPatchFlag    1\n\t  ParentPatch    1\n"), std::string::npos);
    // First and last match coincide, so the line occurs once: patch 1, which is no child, has
    // none. The spaces keep ParentPatchFlag from matching.
    EXPECT_EQ(saved.find("ParentPatch    "), saved.rfind("ParentPatch    "));
}

TEST_F(MeshTest, SpansOfSplinesAtParametricVerticesComeFromTheirSide) {
    // Vertex 2 made parametric; patch 1 covers s 0..0.5 of its top-level patch; spline 1 (from
    // vertex 1 to vertex 2) covers 0.2..0.6 of patch 1's bottom side.
    std::string text = Change(Fixture(), "ParametricFlag    0\n\t  GridIndex    1  0",
                              "ParametricFlag    1\n\t  UParameter    0");
    text = Change(text, "LeftSideSegment    0.000000  1.000000",
                  "LeftSideSegment    0.200000  0.600000");
    // These two points are corners 1 and 2 of patch 1, its right side, moved from s = 1 to s =
    // 0.5.
    text = Change(text, "Point    1.000000  0.000000\n\t  Point    1.000000  1.000000",
                  "Point    0.500000  0.000000\n\t  Point    0.500000  1.000000");
    MeshRecord* m = ReadMeshText(text);
    ASSERT_NE(m, nullptr);
    auto* s = Element<MeshSplineRecord>(m, MeshTypeSpline, 1);
    ASSERT_EQ(s->EndVertex, Element<MeshVertexRecord>(m, MeshTypeVertex, 2));
    // Taken from the side, the start would be 0.2 * 0.5 = 0.1, so the 0 shows that a grid vertex
    // does not use the segment. The end at the parametric vertex does: 0 + 0.6 * (0.5 - 0) = 0.3.
    EXPECT_FLOAT_EQ(s->span[0], 0);           // a grid vertex keeps the corner's s
    EXPECT_FLOAT_EQ(s->span[1], 0.6f * 0.5f); // a + t1 (b - a) with (a, b) = (0, 0.5)
    // The up spline of the parametric vertex starts at its corner's t.
    EXPECT_FLOAT_EQ(s->EndVertex->Spline[MeshUp]->span[0], 0);
}

TEST_F(MeshTest, ColourForms) {
    std::string good = Fixture();
    struct {
        // Put in place of the PatchColor line alone; the lines after it stay as they were.
        std::string line;
        // The word 0x00FF0080 splits into 00, FF, 00 and 80, which gives 0, 1, 0 and 128 / 255,
        // about 0.502.
        float patch[4];
        // This and the spline colour are the same in each case: they show that an odd colour line
        // does not put the reader out of step with the lines that follow.
        float patchPick[4];
        float spline[4];
    } cases[] = {
        // One hexadecimal word of red, green, blue and alpha bytes.
        {"PatchColor\t\t0x00FF0080",
         {0, 1, 0, 128 / 255.f},
         {1, 0, 0, 1},
         {0.33f, 0.33f, 0.33f, 1}},
        // Three reals leave that pair at its defaults; the next pair is read as usual.
        {"PatchColor\t\t0.5    0.5    0.5",
         {0.2f, 0.73f, 0, 1},
         {1, 0, 0, 1},
         {0.33f, 0.33f, 0.33f, 1}},
        {"PatchColor\t\t0.25    0.5    0.75    0.125",
         {0.25f, 0.5f, 0.75f, 0.125f},
         {1, 0, 0, 1},
         {0.33f, 0.33f, 0.33f, 1}},
    };
    for (const auto& c : cases) {
        MeshRecord* m =
            ReadMeshText(Change(good, "PatchColor\t\t0.20    0.73    0.00    1.00", c.line));
        ASSERT_NE(m, nullptr) << c.line;
        for (int i = 0; i < 4; i++) {
            EXPECT_FLOAT_EQ(m->PatchColor[i], c.patch[i]) << c.line;
            EXPECT_FLOAT_EQ(m->PatchPickColor[i], c.patchPick[i]) << c.line;
            EXPECT_FLOAT_EQ(m->SplineColor[i], c.spline[i]) << c.line;
        }
        MeshFreeMesh(&m);
    }
}

TEST_F(MeshTest, ParametricVerticesIgnoreTheirParameter) {
    std::string good = Fixture();
    std::string texts[2];
    for (int i = 0; i < 2; i++) {
        // The same vertex is read with parameter 0 and with 0.5; nothing in the result may tell
        // the two apart.
        std::string u = i ? "0.5" : "0";
        MeshRecord* m = ReadMeshText(Change(good, "ParametricFlag    0\n\t  GridIndex    2  0",
                                            "ParametricFlag    1\n\t  UParameter    " + u));
        ASSERT_NE(m, nullptr);
        auto* v = Element<MeshVertexRecord>(m, MeshTypeVertex, 3);
        EXPECT_TRUE(v->flags & ParametricFlag);
        EXPECT_FALSE(v->flags & MeshVertexUnplaced);
        // The position comes from the vertex's own Point line, not from the parameter.
        EXPECT_FLOAT_EQ(v->Point[0], 20);
        texts[i] = WithoutDate(SaveMeshText(m));
        // Also holds for the run that read 0.5, since the writer puts a fixed 0 there.
        EXPECT_NE(texts[i].find("ParametricFlag    1\n\t  UParameter    0.000000\n"),
                  std::string::npos);
        // The spline ending there takes its span end from the side's segment and the patch.
        auto* s = v->Spline[MeshLeft];
        ASSERT_NE(s, nullptr);
        EXPECT_FLOAT_EQ(s->span[1], 1);
        // Freed inside the loop so that the second mesh gets the same index and the two texts can
        // match in full.
        MeshFreeMesh(&m);
    }
    EXPECT_EQ(texts[0], texts[1]);
}

TEST_F(MeshTest, FilesAreTheSameUnderACommaLocale) {
    std::string good = Fixture();
    MeshRecord* m = ReadMeshText(good);
    ASSERT_NE(m, nullptr);
    // Must be taken before the locale changes, as it is the reference for what follows.
    std::string plain = WithoutDate(SaveMeshText(m));
    testsupport::CommaLocale comma;
    // If the comma locale could not be set, the comparisons below would pass without proving
    // anything.
    ASSERT_TRUE(comma.Active());
    EXPECT_EQ(WithoutDate(SaveMeshText(m)), plain);
    MeshRecord* r = ReadMeshText(good);
    ASSERT_NE(r, nullptr);
    // Checks the reading direction: a parser following the locale would stop at the decimal point
    // and lose the fraction.
    EXPECT_FLOAT_EQ(Element<MeshTangentRecord>(r, MeshTypeTangent, 1)->Point[0],
                    Element<MeshTangentRecord>(m, MeshTypeTangent, 1)->Point[0]);
    // m is still alive, so r has index 2.
    EXPECT_EQ(WithoutDate(SaveMeshText(r)), Change(plain, "Mesh    1", "Mesh    2"));
}

// Each change to the good file, the message it must give under the debug switch.
struct Refusal {
    // Printed when a check fails. The name "truncated" is also compared in the loop below, so
    // renaming that case would turn off its cut.
    const char* name;
    // Handed to Change, so what must occur in the good file at least n times.
    std::string what, with;
    int n;
    const char* message; // "" when the refusal is silent
};

TEST_F(MeshTest, DamagedFilesAreRefusedWithTheirMessage) {
    std::string good = Fixture();
    // Many cases work because the file says things twice. NumTangents and the TangentList header
    // both give 14, so altering either makes them disagree, and a huge count is refused the same
    // way. Each element's number must equal the index it gets when created: with "Tangent    2"
    // changed to 3, the second tangent still gets 2. Turning spline 1 to 4 into 1 to 2 repeats the
    // first spline, so no new one appears under the expected index. Silent cases are those where
    // an expected line is absent or a coordinate is not finite.
    const Refusal cases[] = {
        {"no mesh", "Mesh    1", "MeshRecord    1", 1, ""},
        {"missing optional line", "SplineStep    10", "SplineSteps    10", 1, ""},
        {"tangent list count", "TangentList    14", "TangentList    13", 1,
         "List of tangents does not match number of tangents given."},
        {"tangent order", "Tangent    2", "Tangent    3", 1,
         "Tangent Index read and index created do not match."},
        {"tangents created", "TangentList    14", "TangentList    15", 1,
         "List of tangents does not match number of tangents given."},
        {"vertex list count", "VertexList    6", "VertexList    5", 1,
         "List of vertices does not match number of vertices given."},
        {"vertices listed 1, 3, 2", "Vertex    2", "Vertex    3", 1,
         "Vertex Index read and index created do not match."},
        {"duplicate grid index", "GridIndex    1  0", "GridIndex    0  0", 1,
         "Vertex Index read and index created do not match."},
        {"no vertex made", "ParametricFlag    0\n\t  GridIndex    1  0", "ParametricFlag    0", 1,
         "Vertex Index read and index created do not match."},
        {"spline list count", "SplineList    7", "SplineList    8", 1,
         "List of splines does not match number of splines given."},
        {"spline missing vertex", "EndVertex    2", "EndVertex    9", 1,
         "Can not find vertex read."},
        {"spline missing tangent", "EndTangent    3", "EndTangent    99", 1,
         "Can not find tangent read."},
        {"spline order", "Spline    2\n", "Spline    3\n", 1,
         "Spline Index read and index created do not match."},
        {"same spline twice", "BgnVertex    1\n\t  EndVertex    4",
         "BgnVertex    1\n\t  EndVertex    2", 1,
         "Spline Index read and index created do not match."},
        {"edge list count", "EdgeList    7", "EdgeList    6", 1,
         "List of edges does not match number of edges given."},
        {"edge missing vertex", "Edge    1\n\t  BgnVertex    1", "Edge    1\n\t  BgnVertex    0", 1,
         "Can not find vertex read."},
        {"edge order", "Edge    2\n\t  BgnVertex", "Edge    1\n\t  BgnVertex", 1,
         "Edge Index read and index created do not match."},
        {"edge missing spline", "SplineList    1\n\t    Spline    1",
         "SplineList    1\n\t    Spline    8", 1, "Can not find spline read."},
        {"spline twice in one edge", "SplineList    1\n\t    Spline    1",
         "SplineList    2\n\t    Spline    1\n\t    Spline    1", 1,
         "Spline read twice in one edge."},
        {"patch list count", "PatchList    2", "PatchList    3", 1,
         "List of patches does not match number of patches given."},
        {"patch order", "Patch    1\n\t  Vertex", "Patch    2\n\t  Vertex", 1,
         "Patch Index read and index created do not match."},
        {"patch missing vertex", "Vertex    5\n\t  Vertex    4", "Vertex    50\n\t  Vertex    4", 1,
         "Can not find vertex read."},
        {"patch corners repeat", "Vertex    5\n\t  Vertex    4", "Vertex    1\n\t  Vertex    4", 1,
         "Patch read has the same vertex at two corners."},
        {"parent not read before", "ChildPatchFlag    0\n",
         "ChildPatchFlag    1\n\t  ParentPatch    2\n", 2, "Can not find patch read."},
        {"parent missing", "ChildPatchFlag    0\n", "ChildPatchFlag    1\n", 2, ""},
        {"tangent of two vertices", "LeftTangent    3", "LeftTangent    1", 1,
         "Tangent read belongs to another vertex already."},
        {"spline step 0", "SplineStep    10", "SplineStep    0", 1,
         "Spline step read is out of range."},
        {"spline step absurd", "SplineStep    10", "SplineStep    2000000000", 1,
         "Spline step read is out of range."},
        {"grid size 1", "PatchStepS    11", "PatchStepS    1", 1,
         "Patch grid size read is out of range."},
        {"grid size negative", "PatchStepT    11", "PatchStepT    -4", 1,
         "Patch grid size read is out of range."},
        {"grid size absurd", "PatchStepT    11", "PatchStepT    99999999", 1,
         "Patch grid size read is out of range."},
        {"global keys absurd", "NumGlobalVertexKeys    2", "NumGlobalVertexKeys    2147483647", 1,
         "Key count read is out of range."},
        {"huge counts", "NumTangents    14", "NumTangents    2147483647", 1,
         "List of tangents does not match number of tangents given."},
        {"huge list", "TangentList    14", "TangentList    999999999", 1,
         "List of tangents does not match number of tangents given."},
        {"vertex point NaN", "Point    10.000000  0.000000  0.250000", "Point    nan  0  0.25", 1,
         ""},
        {"vertex point infinite", "Point    10.000000  0.000000  0.250000",
         "Point    1e999  0  0.25", 1, ""},
        {"truncated", "\tEdge    5", "\tEd", 1, ""},
    };
    for (const Refusal& c : cases) {
        std::string text = Change(good, c.what, c.with, c.n);
        // Keeps the text up to and including the first "\tEd", three characters, so the file ends
        // in the middle of a keyword.
        if (std::string(c.name) == "truncated") text = text.substr(0, text.find("\tEd") + 3);
        int before = MeshList()->count;
        Debug = 1;
        std::string messages;
        EXPECT_EQ(ReadMeshText(text, &messages), nullptr) << c.name;
        // The whole output is compared, so a second message after the right one would fail too.
        EXPECT_EQ(messages, *c.message ? std::string(c.message) + "\n" : "") << c.name;
        // A refused mesh must have been taken off the program-wide list again, however far the
        // reading had got.
        EXPECT_EQ(MeshList()->count, before) << c.name;
        // Without the debug switch the refusal is silent.
        Debug = 0;
        // Gets the same string as the first read, which must come back empty and not still hold
        // the earlier message.
        EXPECT_EQ(ReadMeshText(text, &messages), nullptr) << c.name;
        EXPECT_EQ(messages, "") << c.name;
    }
}

TEST_F(MeshTest, NamelessTangentsAndLoneSplinesAreNoRefusal) {
    std::string good = Fixture();
    Debug = 1;
    std::string messages;
    // There are 14 tangents, so 77 names none. A vertex is then left without that tangent and
    // reading goes on, whereas a spline naming a missing tangent has the file refused.
    MeshRecord* m = ReadMeshText(Change(good, "UpTangent    2", "UpTangent    77"), &messages);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(messages, "Can not find tangent read.\n");
    EXPECT_EQ(Element<MeshVertexRecord>(m, MeshTypeVertex, 1)->Tangent[MeshUp], nullptr);
    MeshFreeMesh(&m);
    // A spline with a patch on neither side: written whatever the debug switch, read on.
    Debug = 0;
    // The first match is the left side of spline 1. Its right side has no patch to begin with, so
    // -1 here leaves it with none at all.
    std::string lone =
        Change(Change(good, "Patch    1\n\t    Edge    1", "Patch    -1\n\t    Edge    1"),
               "LeftSideSegment", "LeftSideSegment", 1);
    m = ReadMeshText(lone, &messages);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(messages, "Mesh: INTERNAL ERROR: Spline with no patch.\n");
}

TEST_F(MeshTest, LongLinesAndBinaryBytesDoNotConfuseTheReader) {
    std::string good = Fixture();
    // A line of megabytes is read in pieces; none of them is a keyword line.
    std::string huge =
        Change(good, "\nVertexList", "\n" + std::string(3 << 20, 'x') + "\nVertexList");
    // 3 << 20 is 3,145,728 characters, placed between the last tangent and the VertexList header.
    MeshRecord* m = ReadMeshText(huge);
    EXPECT_NE(m, nullptr);
    MeshFreeMesh(&m);
    // A keyword that ends its line (no value word) is never matched.
    EXPECT_EQ(ReadMeshText("Mesh\nNumPatches 0\n"), nullptr);
    // The length 13 has to be given, since the text starts with a zero byte and would otherwise
    // count as empty. It goes in 400 bytes from the start, wherever in a line that falls.
    std::string binary =
        good.substr(0, 400) + std::string("\0\xff\x01Tangent\t\0\n", 13) + good.substr(400);
    int before = MeshList()->count;
    m = ReadMeshText(binary);
    // Either outcome is accepted for these bytes; a refusal just has to leave the mesh list as it
    // was.
    if (!m) {
        EXPECT_EQ(MeshList()->count, before);
    }
    // Also reached after a refusal, so the test counts on MeshFreeMesh accepting a null mesh.
    MeshFreeMesh(&m);
    EXPECT_EQ(ReadMeshText(""), nullptr);
    // By now each mesh read in this test has been freed, so anything still listed was left behind
    // by a refusal.
    EXPECT_EQ(MeshList()->count, 0);
}

} // namespace
