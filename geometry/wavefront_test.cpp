// Wavefront OBJ import: logical lines and words, face corners, polyhedra per smoothing group
// and per run of unsmoothed faces, materials by first use, shared lists cleaned per
// polyhedron, normals given, completed or left to smoothing, and the faces the reader skips.
#include "channel/token.h"
#include "geometry/geometrytest.h"
#include "geometry/phedronio.h"
#include "geometry/wavefront.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using geometrytest::Stderr;

namespace {

// Owns the polyhedra of one read and disposes of them when it goes out of scope, also when an
// ASSERT leaves the test early. Copying is deleted because two owners would dispose of the same
// records twice.
struct Model {
    std::vector<PHedronRecord*> list;
    std::string messages;
    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model() {
        for (PHedronRecord* p : list)
            gePHedronDispose(p);
    }
    // at() throws on a bad index, so a missing polyhedron fails the test instead of reading past
    // the list.
    PHedronRecord* operator[](size_t i) const { return list.at(i); }
    size_t size() const { return list.size(); }
};

// Runs the text through the whole reader by way of a temporary file and keeps what it wrote to
// stderr in model.messages. A read that gives nothing leaves the model empty.
void ReadObjText(const std::string& text, Model& model) {
    FILE* file = tmpfile();
    fwrite(text.data(), 1, text.size(), file);
    rewind(file);
    // Starts at a value the reader never returns, so the check for 0 below proves that it was
    // written.
    int count = -1;
    PHedronRecord** array = nullptr;
    model.messages = Stderr([&] { array = gePHedronReadWavefront(file, &count); });
    fclose(file);
    if (!array) {
        EXPECT_EQ(count, 0);
        return;
    }
    // The model takes over the polyhedra; the malloc'd array that carried them is freed on its
    // own.
    model.list.assign(array, array + count);
    free(array);
}

// The positions at a polygon's corners, so checks survive the clean-up's renumbering.
std::vector<std::array<float, 3>> Corners(const PHedronRecord* p, int polygon) {
    std::vector<std::array<float, 3>> out;
    const PolygonRecord* pg = p->polygons[polygon];
    for (int k = 0; k < pg->nvert; ++k) {
        const float* v = p->vertices[pg->vi[k]];
        out.push_back({v[0], v[1], v[2]});
    }
    return out;
}

// The raw indices, for checks where the numbering left by the clean-up is itself the point.
std::vector<int32_t> FaceIndices(const PolygonRecord* p) {
    return std::vector<int32_t>(p->vi, p->vi + p->nvert);
}

const char* kSquareObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

TEST(Wavefront, WordsAndLogicalLines) {
    FILE* file = tmpfile();
    // Holds a tab, trailing blanks, an indented line, a continuation and a last line without a
    // newline. The escape \xe9 ends before the t, which is no hex digit.
    const char text[] = "v 1 2\t3  \n  f 1\nf 1 2 \\ dropped\n3\nlast \xe9t\xe9";
    fwrite(text, 1, sizeof text - 1, file);
    // These tests call geGetLine directly, so the stream must be moved back from the end of the
    // written text first.
    rewind(file);
    geWFReader r;
    r.file = file;
    ASSERT_TRUE(geGetLine(&r));
    EXPECT_EQ(r.line, "v 1 2\t3  \n");
    EXPECT_EQ(geGetNextToken(&r), "v");
    // Each call takes the next word whatever its type, so the order of these calls follows the
    // words 1, 2 and 3; after them the line gives empty words.
    EXPECT_EQ(geGetInt(&r), 1);
    EXPECT_EQ(geGetFloat(&r), 2.f);
    EXPECT_EQ(geGetString(&r), "3");
    EXPECT_EQ(geGetString(&r), "");
    ASSERT_TRUE(geGetLine(&r));
    EXPECT_EQ(geGetNextToken(&r), ""); // an indented line has an empty first word
    ASSERT_TRUE(geGetLine(&r));
    // The backslash and " dropped" are gone along with the newline, while the blank before the
    // backslash stays and separates 2 from 3.
    EXPECT_EQ(r.line, "f 1 2 3\n");
    EXPECT_EQ(r.firstLine, 3);
    ASSERT_TRUE(geGetLine(&r));
    EXPECT_EQ(r.firstLine, 5);
    EXPECT_EQ(geGetNextToken(&r), "last");
    EXPECT_EQ(geGetNextToken(&r), "\xe9t\xe9"); // bytes above 127 belong to words
    EXPECT_EQ(geGetFloat(&r), 0.f);             // no word, no number
    EXPECT_FALSE(geGetLine(&r));
    fclose(file);
}

TEST(Wavefront, FaceCorners) {
    // Words with the result expected of them. For refused words the three numbers are placeholders
    // and are not compared.
    struct Case {
        const char* word;
        bool ok;
        int32_t v, t, n;
    } cases[] = {
        {"7", true, 7, 0, 0},    {"7/3", true, 7, 3, 0},          {"7/3/2", true, 7, 3, 2},
        {"7//2", true, 7, 0, 2}, {"-1/-2/-3", true, -1, -2, -3},  {"+4", true, 4, 0, 0},
        {"7/", true, 7, 0, 0},   {"1/2/3/4", false, 0, 0, 0},     {"x", false, 0, 0, 0},
        {"1x", false, 0, 0, 0},  {"99999999999", false, 0, 0, 0}, {"1/y/2", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Preset to a value no case expects, so a missing part has to be written as 0 and not
        // merely left alone.
        int32_t v = -9, t = -9, n = -9;
        bool ok = geParseFaceToken(c.word, &v, &t, &n);
        EXPECT_EQ(ok, c.ok) << c.word;
        if (ok && c.ok) {
            EXPECT_EQ(v, c.v) << c.word;
            EXPECT_EQ(t, c.t) << c.word;
            EXPECT_EQ(n, c.n) << c.word;
        }
    }
}

TEST(Wavefront, MaterialTable) {
    // The tables belong to the module and outlive a read, so names from an earlier test would
    // shift the numbers expected here.
    geInitWavefrontUtil();
    EXPECT_EQ(geGetMaterialId("_default"), 1);
    EXPECT_EQ(geGetMaterialId("red"), 2);
    EXPECT_EQ(geGetMaterialId("green"), 3);
    EXPECT_EQ(geGetMaterialId("red"), 2);
    // Renames number 1 instead of adding an entry. With red and green on 2 and 3, the next unknown
    // name gets 4.
    EXPECT_EQ(geSetDefaultMaterialName("wood"), 1);
    EXPECT_EQ(geGetMaterialId("wood"), 1);
    EXPECT_EQ(geGetMaterialName(1), "wood");
    EXPECT_EQ(geGetMaterialId("_default"), 4); // the old name is gone
}

// Polyhedra and materials by what the file's "s" and "usemtl" lines say.
TEST(Wavefront, PolyhedraAndMaterials) {
    // Each body follows the square's four positions. In "usemtl one face", a comes before any
    // polyhedron and renames material 1; b becomes 2 but no face uses it, and a gives 1 again, so
    // the polyhedron keeps a single material. In "off after smoothing", "s off" starts a new
    // polyhedron, but "s 0" finds smoothing already off and the third face joins the second: 1 and
    // 2 polygons.
    struct Case {
        const char* name;
        std::string body;
        std::vector<int> polygons;  // per polyhedron
        std::vector<int> materials; // single material per polyhedron, -99 for per polygon
        const char* material1;
    } cases[] = {
        {"plain", "f 1 2 3\nf 1 3 4\n", {2}, {1}, "_default"},
        {"usemtl before", "usemtl red\nf 1 2 3\nf 1 3 4\n", {2}, {1}, "red"},
        {"usemtl after", "f 1 2 3\nusemtl blue\nf 1 3 4\n", {2}, {-99}, "_default"},
        {"usemtl one face", "usemtl a\nf 1 2 3\nusemtl b\nusemtl a\nf 1 3 4\n", {2}, {1}, "a"},
        {"groups 1 2 1", "s 1\nf 1 2 3\ns 2\nf 1 3 4\ns 1\nf 2 3 4\n", {2, 1}, {1, 1}, "_default"},
        {"off twice", "f 1 2 3\ns off\nf 1 3 4\ns off\nf 2 3 4\n", {3}, {1}, "_default"},
        {"off after smoothing",
         "s 1\nf 1 2 3\ns off\nf 1 3 4\ns 0\nf 2 3 4\n",
         {1, 2},
         {1, 1},
         "_default"},
        {"group after run",
         "f 1 2 3\ns 4\nf 1 3 4\ns off\nf 2 3 4\n",
         {1, 1, 1},
         {1, 1, 1},
         "_default"},
        {"no faces", "s 1\nusemtl x\n", {}, {}, "x"},
    };
    for (const Case& c : cases) {
        Model m;
        ReadObjText(std::string(kSquareObj) + c.body, m);
        // Must stop the test on a mismatch, since the loop indexes the expected lists by
        // polyhedron.
        ASSERT_EQ(m.size(), c.polygons.size()) << c.name;
        for (size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(m[i]->npolygons, c.polygons[i]) << c.name << " " << i;
            // Faces of differing materials keep their own numbers: the first face has the default
            // 1, and blue, first named after it, has 2.
            if (c.materials[i] == -99) {
                EXPECT_TRUE(m[i]->info & HAS_SUB_MATERIALS) << c.name;
                EXPECT_EQ(m[i]->polygons[0]->material, 1) << c.name;
                EXPECT_EQ(m[i]->polygons[1]->material, 2) << c.name;
            } else {
                EXPECT_FALSE(m[i]->info & HAS_SUB_MATERIALS) << c.name;
                EXPECT_EQ(gePHedronGetSingleMaterial(m[i]), c.materials[i]) << c.name;
            }
        }
        // The name table is still filled after the read, even one without faces: "usemtl x" has
        // renamed number 1 by then.
        EXPECT_EQ(geGetMaterialName(1), c.material1) << c.name;
    }
}

TEST(Wavefront, GroupsComeBackToTheirPolyhedron) {
    Model m;
    // The second "s 1" finds the group's entry in the module table, so the third face goes back to
    // polyhedron 0 instead of opening a third one.
    ReadObjText(std::string(kSquareObj) + "s 1\nf 1 2 3\ns 2\nf 1 3 4\ns 1\nf 2 3 4\n", m);
    ASSERT_EQ(m.size(), 2u);
    using C = std::vector<std::array<float, 3>>;
    EXPECT_EQ(Corners(m[0], 0), (C{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(Corners(m[0], 1), (C{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(Corners(m[1], 0), (C{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    // Smoothing groups without normals in the file: normals from the smoothing.
    EXPECT_TRUE(m[0]->info & USE_VERTEX_NORMALS);
    // Faces 1 2 3 and 2 3 4 together use all four positions; face 1 3 4 alone uses three.
    EXPECT_EQ(m[0]->nvertices, 4);
    EXPECT_EQ(m[1]->nvertices, 3); // the clean-up keeps what the polyhedron uses
}

TEST(Wavefront, CornersAndLists) {
    using C = std::vector<std::array<float, 3>>;
    {
        Model m; // negative corners count back from what was read so far
        // Four positions are known at the face, so -3 becomes 4-3 = 1, the second entry, and -2
        // and -1 become 2 and 3. The position after the face must not change that, and 9 9 9 at
        // the front would show up if the count were off by one.
        ReadObjText("v 9 9 9\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf -3 -2 -1\nv 5 5 5\n", m);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(Corners(m[0], 0), (C{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    }
    {
        Model m; // normal and texture indices from 1
        ReadObjText(std::string(kSquareObj) +
                        "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                        "f 1/1/1 2/2/2 3/3/3\n",
                    m);
        ASSERT_EQ(m.size(), 1u);
        const PolygonRecord* pg = m[0]->polygons[0];
        // Asserted because the lines below read through uvi.
        ASSERT_TRUE(pg->uvi);
        EXPECT_EQ(std::vector<int32_t>(pg->ni, pg->ni + 3), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(std::vector<int32_t>(pg->uvi, pg->uvi + 3), (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(pg->hasNormals, 1);
        EXPECT_EQ(m[0]->nvnormals, 3);
        EXPECT_EQ(m[0]->nuvs, 3);
    }
    {
        Model m; // too few numbers fill with 0; an indented face and a joined one
        // The indented face is skipped, because the reader looks at the first character of the
        // line and finds a blank; the one polygon comes from the joined face.
        ReadObjText("v 1 2\nv 3\nv 4 4 4\n  f 1 2 3\nf 1 \\ comment\n 2 3\n", m);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0]->npolygons, 1);
        EXPECT_EQ(Corners(m[0], 0), (C{{1, 2, 0}, {3, 0, 0}, {4, 4, 4}}));
    }
}

TEST(Wavefront, LongLinesAreReadWhole) {
    std::string text;
    // Enough corners to pass the 4000 characters of GE_WF_LINE_ROOM: the numbers 1 to 1500 take
    // 4893 digits and 1500 blanks. That is still far below GE_WF_LINE_BOUND, where a file is
    // refused.
    const int n = 1500;
    for (int k = 0; k < n; ++k) {
        double a = 2 * 3.14159265358979 * k / n;
        text += "v " + std::to_string(cos(a)) + " " + std::to_string(sin(a)) + " 0\n";
    }
    text += "f";
    for (int k = 1; k <= n; ++k)
        text += " " + std::to_string(k);
    // A short face after the long line shows that reading resumes at the right place.
    text += "\nf 1 2 3\n";
    Model m;
    ReadObjText(text, m);
    // The text is matched letter for letter, spelling included, so it has to change together with
    // the reader's message. The line draws a warning but is kept whole.
    EXPECT_NE(m.messages.find("Warning: max line length (4000) mave have been exceeded."),
              std::string::npos);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0]->npolygons, 2);
    EXPECT_EQ(m[0]->polygons[0]->nvert, n);
    EXPECT_EQ(m[0]->polygons[1]->nvert, 3);
}

TEST(Wavefront, NormalsGivenCompletedOrLeftOut) {
    {
        Model m; // some faces with normals: the others completed
        // One face of two has normals, which is the case where build completes the rest. Face 1 3
        // 4 lies in z = 0 and runs counterclockwise, so its normal is 0 0 1 as well.
        ReadObjText(std::string(kSquareObj) + "vn 0 0 1\nf 1//1 2//1 3//1\nf 1 3 4\n", m);
        ASSERT_EQ(m.size(), 1u);
        ASSERT_EQ(m[0]->npolygons, 2);
        const PolygonRecord* done = m[0]->polygons[1];
        EXPECT_EQ(done->hasNormals, 1);
        for (int k = 0; k < 3; ++k) {
            // Checked before the index is used on the next line.
            ASSERT_LT(done->ni[k], m[0]->nvnormals);
            EXPECT_NEAR(m[0]->vnormals[done->ni[k]][2], 1.f, 1e-6);
        }
    }
    {
        Model m; // normal and texture indices in a file without such lists
        // With both lists empty, build passes null for the normal and texture indices and reports
        // the face's line; the positions alone make the polygon.
        ReadObjText(std::string(kSquareObj) + "f 1/1/1 2/2/2 3/3/3\n", m);
        ASSERT_EQ(m.size(), 1u);
        ASSERT_EQ(m[0]->npolygons, 1);
        EXPECT_EQ(m[0]->polygons[0]->hasNormals, 0);
        EXPECT_EQ(m[0]->polygons[0]->uvi, nullptr);
        EXPECT_FALSE(m[0]->info & (HAS_EXPLICIT_VNORMALS | HAS_EXPLICIT_UVS));
        EXPECT_EQ(m[0]->nvnormals, 0);
        EXPECT_NE(m.messages.find("line 5"), std::string::npos) << m.messages;
    }
}

// Faces the reader skips, each with a message naming its line; the others are kept.
TEST(Wavefront, BadCornersSkipTheFace) {
    // In order: a vertex 0, a word that is no number, a number too large for an int, and a
    // negative index before the start of the list (4-9 = -5). Then the same for texture
    // coordinates and normals, whose lists are empty here, and a corner with four parts.
    const char* bad[] = {"f 1 0 3",    "f 1 x 3",     "f 1 2 99999999999", "f -9 1 2",
                         "f 1/-7 2 3", "f 1//-7 2 3", "f 1/2/3/4 2 3"};
    for (const char* face : bad) {
        Model m;
        ReadObjText(std::string(kSquareObj) + face + "\nf 1 2 3\n", m);
        ASSERT_EQ(m.size(), 1u) << face;
        EXPECT_EQ(m[0]->npolygons, 1) << face;
        EXPECT_NE(m.messages.find("line 5"), std::string::npos) << face << m.messages;
    }
    Model m; // an index past the end of its list is reset by the clean-up
    // Positive indices are not checked while reading. Here 9 becomes list position 8 of four and
    // is reset to 0; the corners 0 1 2 0 then lose the repeated one and end as 1 2 0.
    ReadObjText(std::string(kSquareObj) + "f 1 2 3 9\n", m);
    ASSERT_EQ(m.size(), 1u);
    ASSERT_EQ(m[0]->npolygons, 1);
    EXPECT_EQ(FaceIndices(m[0]->polygons[0]), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(m[0]->nvertices, 3);
    Model empty; // faces but no positions at all: every corner reset, every face dropped
    ReadObjText("f 1 2 3\n", empty);
    // The face line was read without error, so the result is a polyhedron without polygons, unlike
    // a file with no face lines, which gives none.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0]->npolygons, 0);
}

TEST(Wavefront, MessagesOfTheLines) {
    Model m;
    ReadObjText(std::string(kSquareObj) + "s\nusemtl\nf 1 2 3\n", m);
    // Both lines lack their word: the reader reports them and leaves its state alone, so the face
    // after them is read as usual.
    EXPECT_NE(m.messages.find("s must be followed by 0/1 on/off\n"), std::string::npos);
    EXPECT_NE(m.messages.find("usemtl must be folw. by mater. #\n"), std::string::npos);
    ASSERT_EQ(m.size(), 1u);
    Model none;
    ReadObjText("# nothing but a comment\nv 1 2 3\n", none);
    EXPECT_EQ(none.size(), 0u);
    // A nonzero start shows that the count is cleared even when there is no file.
    int count = 5;
    EXPECT_EQ(gePHedronReadWavefront(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(Wavefront, TextFormRoundTrip) {
    Model m;
    // Gives two unlike polyhedra: a smoothed one with normals and texture coordinates, and an
    // unsmoothed one in another material with positions alone.
    ReadObjText(std::string(kSquareObj) +
                    "v 0 0 1\nvn 0 0 1\nvt 0 0\nvt 1 1\ns 1\nf 1/1/1 2/2/1 3/2/1 4/1/1\n"
                    "s off\nusemtl b\nf 1 2 5\nf 2 3 5\n",
                m);
    ASSERT_EQ(m.size(), 2u);
    for (PHedronRecord* p : m.list) {
        char* first = nullptr;
        size_t firstSize = 0;
        // The buffer and its size are settled once the stream is closed, and the buffer is then
        // the caller's to free.
        FILE* out = open_memstream(&first, &firstSize);
        gePHedronWrite(out, p);
        fclose(out);
        // Reads straight from the first buffer, which is compared again below and so is freed
        // after that.
        FILE* in = fmemopen(first, firstSize, "r");
        ChTokenBegin(in);
        PHedronRecord* back = gePHedronRead(in);
        fclose(in);
        ASSERT_NE(back, nullptr) << first;
        char* second = nullptr;
        size_t secondSize = 0;
        out = open_memstream(&second, &secondSize);
        gePHedronWrite(out, back);
        fclose(out);
        EXPECT_EQ(std::string(first, firstSize), std::string(second, secondSize));
        free(first);
        free(second);
        // The copy is not in the model's list, so it is disposed of here; p stays with the model.
        gePHedronDispose(back);
    }
}

TEST(Wavefront, ProgressReachesTheFileSize) {
    std::vector<std::pair<int64_t, int64_t>> calls;
    // The callback is a plain function pointer, so the lambda cannot capture and gets the vector
    // through data.
    geSetImportProgress(
        [](void* data, int64_t done, int64_t total) {
            static_cast<std::vector<std::pair<int64_t, int64_t>>*>(data)->emplace_back(done, total);
        },
        &calls);
    std::string text = std::string(kSquareObj) + "f 1 2 3\n";
    Model m;
    ReadObjText(text, m);
    // The callback stays set in the module, and a later read would write to a vector that no
    // longer exists. It is cleared before the ASSERT, which could leave the test early.
    geSetImportProgress(nullptr, nullptr);
    // The text is far shorter than the 1 << 20 bytes between reports, so this depends on the
    // report made at the end of the read.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, static_cast<int64_t>(text.size()));
    EXPECT_EQ(calls.back().second, static_cast<int64_t>(text.size()));
}

} // namespace
