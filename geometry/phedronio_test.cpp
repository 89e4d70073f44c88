// The polyhedron text form: the written lines, byte-identical round trips (also under a
// comma-decimal locale) and the reader's refusals.
#include "geometry/edges.h"
#include "geometry/geometrytest.h"
#include "geometry/phedronio.h"

#include "channel/token.h"
#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

using geometrytest::Stderr;

namespace {

// Parses a text held in memory. A test that passes said also gets what the reader printed to
// stderr. The caller disposes of the result, which is null for a refused block.
PHedronRecord* ReadPHedron(const std::string& text, std::string* said = nullptr) {
    // fmemopen takes a pointer to writable memory, so the stream runs over a copy that lives until
    // fclose.
    std::string copy = text;
    FILE* in = fmemopen(copy.data(), copy.size(), "r");
    // Token reading is started on the stream before the reader sees it, as in the polygon test at
    // the end.
    ChTokenBegin(in);
    PHedronRecord* p = nullptr;
    std::string err = Stderr([&] { p = gePHedronRead(in); });
    if (said) *said = err;
    fclose(in);
    return p;
}

// Leaves out normals and texture coordinates and passes -1 for both closing arguments. The
// expected text still has "Par -1 0", so the concave entry is settled while building.
PHedronRecord* MakeTriangle() {
    PHedronRecord* p = gePHedronBeginNew();
    geVec3 v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    gePHedronAddVertices(p, 3, v);
    int32_t t[3] = {0, 1, 2};
    gePHedronIndexAddPolygon(p, 3, t, nullptr, nullptr, -1, -1);
    gePHedronEndNew(p);
    return p;
}

// The base text that the tests below alter piece by piece. The blank at the end of the Vi and Par
// lines belongs to the format, as the comparison is byte for byte.
const char kTriangle[] = "NumPolygons 1\n"
                         "NumVertices 3\n"
                         "NumVertexNormals 0\n"
                         "NumVertexUvs 0\n"
                         "NumEdges 0\n"
                         "Info BASIC_DATA&USE_POLYG_NORMALS\n"
                         "SmoothAngle 0.712389\n"
                         "SingleMaterial 0\n"
                         "Vertices\n"
                         "0 0 0\n"
                         "1 0 0\n"
                         "0 1 0\n"
                         "Polygons\n"
                         "Pgn\n"
                         "N 3\n"
                         "Vi 0 1 2 \n"
                         "Par -1 0 \n"
                         "End\n"
                         "MinBound 0 0 0\n"
                         "MaxBound 1 1 0\n"
                         "PolyhedronEnd\n";

TEST(PHedronText, ATriangleIsWrittenAsItsTwentyOneLines) {
    PHedronRecord* p = MakeTriangle();
    EXPECT_EQ(geometrytest::Written(p), kTriangle);
    PHedronRecord* q = ReadPHedron(kTriangle);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->nvertices, 3);
    EXPECT_EQ(q->npolygons, 1);
    EXPECT_EQ(q->vertices[1][0], 1);
    // The reader marks both corners of the box as valid when it meets them, so those two bits are
    // masked out before the comparison.
    EXPECT_EQ(q->info & ~(MIN_BOUND_VALID | MAX_BOUND_VALID), 0x141);
    // The normal is not in the text. It is computed from the corners: (1,0,0) cross (0,1,0) gives
    // (0,0,1).
    EXPECT_FLOAT_EQ(q->polygons[0]->normal[2], 1);
    EXPECT_EQ(q->polygons[0]->concave, 0);
    // With no Edges and no VertexNormals section, both kinds of derived data must stay marked out
    // of date.
    EXPECT_EQ(q->edgesDirty, 1);
    EXPECT_EQ(q->normalsDirty, 1);
    EXPECT_EQ(geometrytest::Written(q), kTriangle);
    gePHedronDispose(p);
    gePHedronDispose(q);
}

// Changes the first match only, so the search text must be picked to hit the right line:
// "Vertices\n" skips "NumVertices 3" because a blank follows the word there. A search text that is
// not found fails the test instead of quietly leaving the block unaltered.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Unknown words are passed over only where a keyword is expected. Inside a list of numbers the
// same word would fail the block.
TEST(PHedronText, StrayWordsAreSkipped) {
    std::string text = Replace(kTriangle, "Vertices\n", "comment words\nVertices\n");
    // The second stray word sits inside the polygon block, which has its own keyword list and its
    // own parse.
    text = Replace(text, "Par -1 0 \n", "note Par -1 0 \n");
    PHedronRecord* p = ReadPHedron(text);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->npolygons, 1);
    gePHedronDispose(p);
}

TEST(PHedronText, ACollapsingPolygonIsDroppedAndItsVerticesRemoved) {
    // Polygon 3 4 4 3 has four entries but only two different points, so it encloses nothing and
    // is dropped. Vertices 3 and 4 are used by no other polygon and go with it, which takes the
    // count from 5 back to 3.
    std::string text =
        Replace(kTriangle, "NumPolygons 1\nNumVertices 3\n", "NumPolygons 2\nNumVertices 5\n");
    text = Replace(text, "0 1 0\n", "0 1 0\n5 5 5\n6 6 6\n");
    // "End\nMinBound" matches the end of the last polygon, so the new block lands inside the
    // Polygons section.
    text = Replace(text, "End\nMinBound", "End\nPgn\nN 4\nVi 3 4 4 3 \nPar -1 0 \nEnd\nMinBound");
    PHedronRecord* p = ReadPHedron(text);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->npolygons, 1);
    EXPECT_EQ(p->nvertices, 3);
    gePHedronDispose(p);
}

TEST(PHedronText, RefusedBlocks) {
    // Each text breaks one rule and keeps the rest valid. 16777217 is 2^24 + 1, the first count
    // refused. The edge cases need an Edges section, because edge numbers are checked only once
    // rows have been read. With "too few vertices" the word Polygons turns up where a number is
    // due.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"unknown flag name", Replace(kTriangle, "USE_POLYG_NORMALS", "USE_POLYG_NORMALS&SHINY")},
        {"N after Vi", Replace(kTriangle, "N 3\nVi 0 1 2 \n", "Vi 0 1 2 \nN 3\n")},
        {"late count", Replace(kTriangle, "Vertices\n", "NumVertices 9\nVertices\n")},
        {"late polygon count", Replace(kTriangle, "Par -1 0 \n", "Par -1 0 \nN 9\n")},
        {"negative count", Replace(kTriangle, "NumVertexUvs 0", "NumVertexUvs -1")},
        {"count above 2^24", Replace(kTriangle, "NumEdges 0", "NumEdges 16777217")},
        {"polygon count above 2^24", Replace(kTriangle, "N 3\n", "N 16777217\n")},
        {"vertex index outside", Replace(kTriangle, "Vi 0 1 2", "Vi 0 1 3")},
        {"negative vertex index", Replace(kTriangle, "Vi 0 1 2", "Vi 0 1 -7")},
        {"texture index outside",
         Replace(Replace(kTriangle, "NumVertexUvs 0", "NumVertexUvs 1"), "Par", "Uvi 0 0 1 \nPar")},
        {"texture indices without coordinates", Replace(kTriangle, "Par", "Uvi 0 0 0 \nPar")},
        {"edge index outside", Replace(Replace(Replace(Replace(kTriangle, "Par", "Ei 0 0 9 \nPar"),
                                                       "NumEdges 0", "NumEdges 1"),
                                               "BASIC_DATA&", "BASIC_DATA&HAS_EDGE_FLAGS&"),
                                       "Polygons\n", "Edges\n0 1 0 -1 1\nPolygons\n")},
        {"edge row naming a missing polygon",
         Replace(Replace(Replace(kTriangle, "NumEdges 0", "NumEdges 1"), "BASIC_DATA&",
                         "BASIC_DATA&HAS_EDGE_FLAGS&"),
                 "Polygons\n", "Edges\n0 1 3 -1 1\nPolygons\n")},
        {"edge row naming a missing vertex",
         Replace(Replace(Replace(kTriangle, "NumEdges 0", "NumEdges 1"), "BASIC_DATA&",
                         "BASIC_DATA&HAS_EDGE_FLAGS&"),
                 "Polygons\n", "Edges\n0 4 0 -1 1\nPolygons\n")},
        {"edge row of four numbers", Replace(Replace(Replace(kTriangle, "NumEdges 0", "NumEdges 1"),
                                                     "BASIC_DATA&", "BASIC_DATA&HAS_EDGE_FLAGS&"),
                                             "Polygons\n", "Edges\n0 1 0 -1 soft\nPolygons\n")},
        {"nan vertex", Replace(kTriangle, "1 0 0\n", "1 nan 0\n")},
        {"inf bound", Replace(kTriangle, "MaxBound 1 1 0", "MaxBound 1 inf 0")},
        {"nan index", Replace(kTriangle, "Vi 0 1 2", "Vi 0 nan 2")},
        {"inf material", Replace(kTriangle, "SingleMaterial 0", "SingleMaterial inf")},
        {"no PolyhedronEnd", Replace(kTriangle, "PolyhedronEnd\n", "")},
        {"no End", std::string(kTriangle).substr(0, std::string(kTriangle).find("End\n"))},
        {"a second polygon section",
         Replace(kTriangle, "MinBound", "Polygons\nPgn\nN 3\nVi 0 1 2 \nEnd\nMinBound")},
        {"too few vertices", Replace(kTriangle, "0 1 0\nPolygons", "Polygons")},
    };
    // The name and the full text are printed on failure, as all cases share this one expectation.
    for (const Case& c : cases) {
        PHedronRecord* p = ReadPHedron(c.text);
        EXPECT_EQ(p, nullptr) << c.what << "\n" << c.text;
        // Normally p is null here; a block wrongly accepted is still freed.
        gePHedronDispose(p);
    }
}

TEST(PHedronText, NormalIndicesMustNameGivenNormals) {
    // The VertexNormals section is what makes the Ni entries count. With a single normal, 0 is the
    // only valid index, so "Ni 0 0 0" is read and "Ni 0 1 0" is refused.
    std::string text =
        Replace(Replace(Replace(kTriangle, "NumVertexNormals 0", "NumVertexNormals 1"),
                        "BASIC_DATA&", "BASIC_DATA&HAS_EXPLICIT_VNORMALS&"),
                "Polygons\n", "VertexNormals\n0 0 1\nPolygons\n");
    PHedronRecord* ok = ReadPHedron(Replace(text, "Par", "Ni 0 0 0 \nPar"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->nvnormals, 1);
    EXPECT_EQ(ok->normalsDirty, 0);
    gePHedronDispose(ok);
    EXPECT_EQ(ReadPHedron(Replace(text, "Par", "Ni 0 1 0 \nPar")), nullptr);
}

// The count line and the edge rows must agree after polygons were added to a finished polyhedron.
// A count from before the edit would leave the reader with too few or too many rows.
TEST(PHedronText, EdgesAsManyAsTheirCountRightAfterAnEdit) {
    PHedronRecord* p = geometrytest::Cube();
    gePHedronSetSmoothAngle(p, GE_DEFAULT_SMOOTH_ANGLE);
    gePHedronBeginEdit(p);
    geVec3 extra[3] = {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}};
    // The new vertices are numbered from first on, after the cube's own, so the triangle shares no
    // edge with the cube.
    int first = gePHedronAddVertices(p, 3, extra);
    int32_t t[3] = {first, first + 1, first + 2};
    gePHedronIndexAddPolygon(p, 3, t, nullptr, nullptr, -1, -1);
    gePHedronEndEdit(p);
    std::string text = geometrytest::Written(p);
    size_t at = text.find("NumEdges ");
    // 9 is the length of "NumEdges "; atoi stops at the end of the line.
    int count = atoi(text.c_str() + at + 9);
    // 12 edges of the cube and 3 of the separate triangle.
    EXPECT_EQ(count, 15);
    // "Edges\n" cannot match the count line, where a blank and a number follow the word.
    size_t edges = text.find("Edges\n"), polygons = text.find("Polygons\n");
    int lines = 0;
    // Starts 6 characters on, just past "Edges\n". Each row ends in one newline, so newlines up to
    // the Polygons line are rows.
    for (size_t k = edges + 6; k < polygons; ++k)
        lines += text[k] == '\n';
    EXPECT_EQ(lines, count);
    PHedronRecord* q = ReadPHedron(text);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(geometrytest::Written(q), text);
    gePHedronDispose(p);
    gePHedronDispose(q);
}

TEST(PHedronText, AnEmptyPolyhedronRoundTrips) {
    PHedronRecord* p = gePHedronBeginNew();
    std::string text = geometrytest::Written(p);
    // Both section words are written even with nothing under them, and the box falls back to zero
    // corners.
    EXPECT_NE(text.find("Vertices\nPolygons\nMinBound 0 0 0\nMaxBound 0 0 0\nPolyhedronEnd\n"),
              std::string::npos)
        << text;
    PHedronRecord* q = ReadPHedron(text);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->npolygons, 0);
    EXPECT_EQ(q->nvertices, 0);
    EXPECT_EQ(geometrytest::Written(q), text);
    gePHedronDispose(p);
    gePHedronDispose(q);
}

// The polyhedra the tests build, with edge flags, given normals and texture coordinates.
std::vector<PHedronRecord*> Collection() {
    // The caller owns every polyhedron returned and must dispose of each.
    std::vector<PHedronRecord*> all;
    all.push_back(geometrytest::Cube(2.5f));
    PHedronRecord* smooth = geometrytest::Cylinder(64);
    gePHedronSetSmoothAngle(smooth, GE_DEFAULT_SMOOTH_ANGLE);
    gePHedronSetVertexNormals(smooth); // computed normals are counted, not written
    all.push_back(smooth);
    // The fixed seed makes every call build the same stars in the same order. The locale test
    // relies on this when it compares two separate collections by position.
    std::mt19937 rng(50);
    // Twenty stars of growing size, with a last argument from 0 to 4.75 in steps of 0.25.
    for (int i = 0; i < 20; ++i)
        all.push_back(geometrytest::ExtrudedStar(geometrytest::StarOutline(rng, 5 + i, 0.3f, 3.f),
                                                 0.25f * static_cast<float>(i)));
    // Given normals and texture coordinates, one material per polygon.
    PHedronRecord* given = gePHedronBeginNew();
    for (int f = 0; f < 4; ++f) {
        // The third corner is raised by 0.125, so these quads are not quite flat.
        geVec3 pts[4] = {{0, 0, static_cast<float>(f)},
                         {1.5f, 0, static_cast<float>(f)},
                         {1.5f, 1.25f, static_cast<float>(f) + 0.125f},
                         {0, 1.25f, static_cast<float>(f)}};
        geVec3 nrm[4] = {{0, 0, 1}, {0, 0.1f, 1}, {0.1f, 0, 1}, {0, 0, 1}};
        // 0.333333 has no exact binary form, so it tests whether a rounded number is written the
        // same way again.
        geVec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0.333333f, 1}};
        gePHedronCoordAddPolygon(given, 4, pts, nrm, uv, f + 1, 1);
    }
    gePHedronEndNew(given);
    all.push_back(given);
    return all;
}

// Texts are compared, not records: the first writing may round a float, but reading that text and
// writing it again must not change a byte.
TEST(PHedronText, BuiltPolyhedraRoundTripByteForByte) {
    for (PHedronRecord* p : Collection()) {
        std::string first = geometrytest::Written(p);
        PHedronRecord* q = ReadPHedron(first);
        ASSERT_NE(q, nullptr) << first;
        EXPECT_EQ(q->npolygons, p->npolygons);
        EXPECT_EQ(geometrytest::Written(q), first);
        gePHedronDispose(p);
        gePHedronDispose(q);
    }
}

using testsupport::CommaLocale;

TEST(PHedronText, ACommaDecimalLocaleChangesNothing) {
    // Written before the locale is switched, as the reference for the second half.
    std::vector<std::string> plain;
    for (PHedronRecord* p : Collection()) {
        plain.push_back(geometrytest::Written(p));
        gePHedronDispose(p);
    }
    CommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no comma-decimal locale could be made (localedef)";
    // Shows that the locale really affects printf. Otherwise the comparisons below would pass
    // without testing anything.
    char check[16];
    snprintf(check, sizeof check, "%g", 0.5);
    ASSERT_STREQ(check, "0,5");
    size_t i = 0;
    for (PHedronRecord* p : Collection()) {
        std::string text = geometrytest::Written(p);
        // The file must not pick up the comma, so the text equals the one written under the plain
        // locale.
        EXPECT_EQ(text, plain[i++]);
        // Reading happens under the comma locale too, where a bare strtof would stop at the point
        // in "1.5".
        PHedronRecord* q = ReadPHedron(text);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(geometrytest::Written(q), text);
        gePHedronDispose(p);
        gePHedronDispose(q);
    }
}

TEST(PolygonText, APolygonBlockOnItsOwn) {
    PolygonRecord* pg = gePolygonCreate(4);
    // The -1 is a separator: the outline is 3 1, and 2 belongs to a hole. No vertex list exists
    // here, so gePolygonRead takes the indices as they are; gePHedronRead does the range check.
    int32_t vi[4] = {3, 1, -1, 2};
    std::copy(vi, vi + 4, pg->vi);
    // Makes the list without filling it, and the expected Uvi line shows zeros.
    gePolygonCreateUvlist(pg);
    pg->material = 2;
    pg->concave = 0;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    // Normals are asked for and edges are not, so the text has an Ni line and no Ei line.
    gePolygonWrite(out, pg, 1, 0);
    // open_memstream guarantees buffer and size only after a flush or close, so the stream is
    // closed before they are read. The buffer is then the caller's to free.
    fclose(out);
    std::string text(buffer, size);
    free(buffer);
    EXPECT_EQ(text, "Pgn\nN 4\nVi 3 1 -1 2 \nNi 0 0 0 0 \nUvi 0 0 0 0 \nPar 2 0 \nEnd\n");
    FILE* in = fmemopen(text.data(), text.size(), "r");
    ChTokenBegin(in);
    PolygonRecord* back = gePolygonRead(in);
    fclose(in);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->outNvert, 2); // the outline stops at the separator
    EXPECT_NE(back->uvi, nullptr);
    EXPECT_EQ(back->material, 2);
    gePolygonDispose(pg);
    gePolygonDispose(back);
}

} // namespace
