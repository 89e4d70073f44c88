// The text form of polyhedra and polygons: writer, reader and the reader's refusals.
#include "geometry/phedronio.h"

#include "channel/token.h"
#include "geometry/edges.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The "Info" names, in the order the writer joins them.
const ChMixRecord flagTable[] = {
    {BASIC_DATA, "BASIC_DATA"},
    {HAS_SUB_MATERIALS, "HAS_SUB_MATERIALS"},
    {HAS_SHAPE_HINTS, "HAS_SHAPE_HINTS"},
    {HAS_EDGE_FLAGS, "HAS_EDGE_FLAGS"},
    {HAS_EXPLICIT_VNORMALS, "HAS_EXPLICIT_VNORMALS"},
    {HAS_EXPLICIT_UVS, "HAS_EXPLICIT_UVS"},
    {USE_VERTEX_NORMALS, "USE_VERTEX_NORMALS"},
    {USE_POLYG_NORMALS, "USE_POLYG_NORMALS"},
    {USE_DISTINCT_EDGES, "USE_DISTINCT_EDGES"},
    {-1, "END_OF_TABLE"},
};

// Numbers are whole words: a word that is no number (a keyword met because a list was shorter
// than its count, "nan", "inf") fails the block instead of reading as 0 and swallowing the
// keyword.
bool readInt(FILE* file, int32_t* value) {
    char word[CH_WORD_SIZE];
    // The word buffer has a fixed size, so both number readers get their input through ChGetString
    // and never touch the stream directly.
    if (!ChGetString(file, word)) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value left here
    // would refuse a good number.
    errno = 0;
    long v = strtol(word, &end, 10);
    // The tests catch, in order, a word with no leading digits, a word with a tail such as "3x", a
    // value too big for long, and one that fits a 64-bit long but not an int. Without the last,
    // 4294967296 would be cut down to 0. *value stays untouched on any refusal.
    if (end == word || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
    *value = static_cast<int32_t>(v);
    return true;
}

// Stops at the first bad word and leaves the earlier entries filled in. The caller must provide
// room for n values; n of 0 reads nothing and succeeds.
bool readInts(FILE* file, int n, int32_t* values) {
    for (int k = 0; k < n; ++k)
        if (!readInt(file, &values[k])) return false;
    return true;
}

// strtof takes its decimal mark from the current locale, so this must run under the ChCNumbers its
// callers declare.
bool readFloat(FILE* file, float* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word)) return false;
    char* end = nullptr;
    float v = strtof(word, &end);
    // The finite test also refuses overflow: "1e50" is no "inf" in the text, but strtof returns
    // infinity for it. That is why errno is not consulted here.
    if (end == word || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool readFloats(FILE* file, int n, float* values) {
    for (int k = 0; k < n; ++k)
        if (!readFloat(file, &values[k])) return false;
    return true;
}

// On a value out of range *count has already been overwritten, so a caller must give up on false
// and not use the count.
bool readCount(FILE* file, int32_t* count) {
    return readInt(file, count) && *count >= 0 && *count <= GE_MAX_LIST;
}

// The position of a word here is the number the parse callback receives, so this list and the enum
// below must keep the same order. The null entry ends the list.
const char* const polygonKeywords[] = {"Pgn", "N", "Vi", "Ei", "Ni", "Uvi", "Par", "End", nullptr};
enum { kPgn, kN, kVi, kEi, kNi, kUvi, kPar, kEnd };

// Same pairing with the enum that follows: a word added or moved here needs the same change there.
const char* const polyhedronKeywords[] = {
    "NumPolygons", "NumVertices",    "NumVertexNormals", "NumVertexUvs",  "NumEdges",  "Info",
    "SmoothAngle", "SingleMaterial", "Vertices",         "VertexNormals", "VertexUvs", "Edges",
    "Polygons",    "MinBound",       "MaxBound",         "PolyhedronEnd", nullptr};
// The five counts must stay first and in this order, because gePHedronRead treats every keyword up
// to kNumEdges as a count and uses its number as the index into counts. For example kNumVertexUvs
// is 3 and fills counts[3].
enum {
    kNumPolygons,
    kNumVertices,
    kNumVertexNormals,
    kNumVertexUvs,
    kNumEdges,
    kInfo,
    kSmoothAngle,
    kSingleMaterial,
    kVertices,
    kVertexNormals,
    kVertexUvs,
    kEdges,
    kPolygons,
    kMinBound,
    kMaxBound,
    kPolyhedronEnd,
};

// With a count of 0 every index is outside, so an index into an empty list is refused too.
bool inRange(int32_t v, int32_t count) {
    return v >= 0 && v < count;
}

// The vertex entries of a polygon name vertices of the list, or separate holes.
bool verticesInList(const PolygonRecord* pg, int32_t nvertices) {
    // With 3 vertices, the entries 0 to 2 pass and 3 fails. A negative entry passes only down to
    // GE_LOWEST_SEPARATOR.
    for (int k = 0; k < pg->nvert; ++k)
        if (!inRange(pg->vi[k], nvertices) && !(pg->vi[k] < 0 && pg->vi[k] >= GE_LOWEST_SEPARATOR))
            return false;
    return true;
}

// Every index the drawing, the edge list and the writer will follow lies inside its list.
bool indicesInLists(const PHedronRecord* p) {
    // Normal indices matter only if the normals were given or are up to date. Otherwise they
    // belong to normals still to be computed, and checking them would refuse blocks the writer
    // itself produces.
    bool normalsUsed = (p->info & HAS_EXPLICIT_VNORMALS) || !p->normalsDirty;
    for (int j = 0; j < p->npolygons; ++j) {
        const PolygonRecord* pg = p->polygons[j];
        if (!verticesInList(pg, p->nvertices)) return false;
        for (int k = 0; k < pg->nvert; ++k) {
            // A separator is no corner, so the normal and texture entries beside it are not
            // checked.
            if (pg->vi[k] < 0) continue;
            if (normalsUsed && !inRange(pg->ni[k], p->nvnormals)) return false;
            if (pg->uvi && !inRange(pg->uvi[k], p->nuvs)) return false;
        }
        // Edge numbers are checked for the outer outline alone, and -1 stands for no edge.
        // Out-of-date edge rows are left out here and below, since their numbers may no longer
        // fit.
        if (!p->edgesDirty)
            for (int k = 0; k < pg->outNvert; ++k)
                if (pg->ei[k] != -1 && !inRange(pg->ei[k], p->nedges)) return false;
    }
    if (!p->edgesDirty)
        for (int k = 0; k < p->nedges; ++k) {
            // An edge needs two vertices and a first polygon; pgn1 may be -1 when no second
            // polygon shares it.
            const PHedronEdge& e = p->edges[k];
            if (!inRange(e.vmin, p->nvertices) || !inRange(e.vmax, p->nvertices) ||
                !inRange(e.pgn0, p->npolygons) || (e.pgn1 != -1 && !inRange(e.pgn1, p->npolygons)))
                return false;
        }
    return true;
}

} // namespace

// The caller decides on Ni and Ei, because only the polyhedron's flags tell whether those lists
// mean anything. Uvi depends on the polygon alone and is written whenever the list exists.
void gePolygonWrite(FILE* file, const PolygonRecord* pg, int normals, int edges) {
    ChCNumbers numbers;
    ChPutString(file, "Pgn");
    ChPutIntToken(file, "N", pg->nvert);
    ChPutIntVectorToken(file, "Vi", pg->nvert, pg->vi);
    if (normals) ChPutIntVectorToken(file, "Ni", pg->nvert, pg->ni);
    if (edges) ChPutIntVectorToken(file, "Ei", pg->nvert, pg->ei);
    if (pg->uvi) ChPutIntVectorToken(file, "Uvi", pg->nvert, pg->uvi);
    // The reader takes these two back by position, material first.
    int32_t par[2] = {pg->material, pg->concave};
    ChPutIntVectorToken(file, "Par", 2, par);
    ChPutString(file, "End");
}

// The record is not const because the edge update may change it. The counts go out before
// everything else, since the reader makes its lists at the first keyword that is no count and
// refuses counts after that.
void gePHedronWrite(FILE* file, PHedronRecord* p) {
    ChCNumbers numbers;
    // The edge rows written must be the ones the polygons' Ei name.
    gePHedronUpdateEdgeFlags(p);
    ChPutIntToken(file, "NumPolygons", p->npolygons);
    ChPutIntToken(file, "NumVertices", p->nvertices);
    ChPutIntToken(file, "NumVertexNormals", p->nvnormals);
    ChPutIntToken(file, "NumVertexUvs", p->nuvs);
    ChPutIntToken(file, "NumEdges", p->nedges);
    ChPutFlagsToken(file, "Info", p->info, flagTable);
    ChPutFloatToken(file, "SmoothAngle", p->smoothAngle);
    ChPutIntToken(file, "SingleMaterial", p->singleMaterial);
    ChPutString(file, "Vertices");
    for (int v = 0; v < p->nvertices; ++v)
        ChPutVector(file, p->vertices[v]);
    // Computed normals appear only in the count above. The same flag decides on the polygons' Ni
    // lists further down, so indices and normals are written or left out together.
    if (p->nvnormals > 0 && (p->info & HAS_EXPLICIT_VNORMALS)) {
        ChPutString(file, "VertexNormals");
        for (int v = 0; v < p->nvnormals; ++v)
            ChPutVector(file, p->vnormals[v]);
    }
    if (p->uvs && (p->info & HAS_EXPLICIT_UVS)) {
        ChPutString(file, "VertexUvs");
        for (int v = 0; v < p->nuvs; ++v)
            ChPutGenVector(file, 2, p->uvs[v]);
    }
    // The rows depend on the same flag as the polygons' Ei lists, which name these rows by
    // position.
    if (p->info & HAS_EDGE_FLAGS) {
        ChPutString(file, "Edges");
        for (int k = 0; k < p->nedges; ++k) {
            const PHedronEdge& e = p->edges[k];
            ChIOIndent(file);
            fprintf(file, "%d %d %d %d %d\n", e.vmin, e.vmax, e.pgn0, e.pgn1, e.smooth);
        }
    }
    ChPutString(file, "Polygons");
    for (int j = 0; j < p->npolygons; ++j)
        gePolygonWrite(file, p->polygons[j], (p->info & HAS_EXPLICIT_VNORMALS) != 0,
                       (p->info & HAS_EDGE_FLAGS) != 0);
    // A polyhedron without vertices has no box: its block carries zero corners.
    float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (!gePHedronBoundingBox(p, lo, hi)) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    ChPutVectorToken(file, "MinBound", lo);
    ChPutVectorToken(file, "MaxBound", hi);
    ChPutString(file, "PolyhedronEnd");
}

// The callback returns 0 to go on, 1 when the block is complete and -1 to refuse it. The polygon
// is made at the first keyword after N, as its lists need the count. The caller owns the result.
PolygonRecord* gePolygonRead(FILE* file) {
    ChCNumbers numbers;
    PolygonRecord* pg = nullptr;
    int32_t n = 0;
    int ok = ChTokenParseFile(file, polygonKeywords, [&](FILE* f, int keyword) -> int {
        switch (keyword) {
        case kPgn:
            return 0;
        case kN:
            if (pg) return -1; // the lists are made: a late count would not fit them
            return readInt(f, &n) ? 0 : -1;
        case kEnd:
            // An End before any list keyword is refused, because no polygon was made.
            return pg ? 1 : -1;
        default:
            break;
        }
        if (!pg) {
            // The size is tested before the lists are made, so a huge N costs no memory.
            if (n > GE_MAX_LIST) return -1;
            pg = gePolygonCreate(n);
            if (!pg) return -1;
        }
        switch (keyword) {
        case kVi:
            if (!readInts(f, n, pg->vi)) return -1;
            // The outline length is not in the text; it follows from the first separator in Vi.
            // Entries 3 1 -1 2 give 2.
            gePolygonSetOutNvert(pg);
            return 0;
        case kEi:
            return readInts(f, n, pg->ei) ? 0 : -1;
        case kNi:
            return readInts(f, n, pg->ni) ? 0 : -1;
        case kUvi:
            // The texture list is made only when the keyword appears, since its mere presence
            // makes gePolygonWrite put out a Uvi line.
            return gePolygonCreateUvlist(pg) && readInts(f, n, pg->uvi) ? 0 : -1;
        case kPar:
            return readInt(f, &pg->material) && readInt(f, &pg->concave) ? 0 : -1;
        }
        return -1;
    });
    if (!ok) {
        // pg is still null here if the block failed before its first list.
        gePolygonDispose(pg);
        return nullptr;
    }
    return pg;
}

// Counts are gathered first, the polyhedron is made at the first other keyword, and the sections
// then fill it. Indices are checked as a whole at PolyhedronEnd, when every list has been read.
PHedronRecord* gePHedronRead(FILE* file) {
    ChCNumbers numbers;
    PHedronRecord* p = nullptr;
    int32_t counts[5] = {0, 0, 0, 0, 0}; // polygons, vertices, normals, uvs, edges
    bool dropped = false;
    int32_t polygonsRead = 0;
    int ok = ChTokenParseFile(file, polyhedronKeywords, [&](FILE* f, int keyword) -> int {
        if (keyword <= kNumEdges) {
            if (p) return -1; // the lists are made: a late count would not fit them
            return readCount(f, &counts[keyword]) ? 0 : -1;
        }
        if (!p) {
            p = gePHedronCreate(counts[0], counts[1], counts[2], counts[3], counts[4]);
            if (!p) return -1;
        }
        switch (keyword) {
        case kInfo: {
            int32_t named = 0;
            if (!ChGetFlagsToken(f, nullptr, &named, flagTable)) return -1;
            // A block that names its normal usage has that usage, not the creation's default
            // next to it, so it writes back as it was read.
            if (named & (USE_VERTEX_NORMALS | USE_POLYG_NORMALS))
                p->info &= ~(USE_VERTEX_NORMALS | USE_POLYG_NORMALS);
            // The flags are added to those the creation set, not put in their place.
            p->info |= named;
            return 0;
        }
        case kSmoothAngle:
            return readFloat(f, &p->smoothAngle) ? 0 : -1;
        case kSingleMaterial:
            return readInt(f, &p->singleMaterial) ? 0 : -1;
        case kVertices:
            if (p->maxVertices < counts[1]) return -1;
            // The length grows with each complete row, so after a bad number it covers only
            // vertices really read. A repeated section starts over instead of appending.
            p->nvertices = 0;
            for (; p->nvertices < counts[1]; ++p->nvertices)
                if (!readFloats(f, 3, p->vertices[p->nvertices])) return -1;
            return 0;
        case kVertexNormals:
            if (p->maxVnormals < counts[2]) return -1;
            p->nvnormals = 0;
            for (; p->nvnormals < counts[2]; ++p->nvnormals)
                if (!readFloats(f, 3, p->vnormals[p->nvnormals])) return -1;
            // Given normals count as up to date, which makes indicesInLists check the polygons' Ni
            // entries against them.
            p->normalsDirty = 0;
            return 0;
        case kVertexUvs:
            if (p->maxUvs < counts[3]) return -1;
            p->nuvs = 0;
            for (; p->nuvs < counts[3]; ++p->nuvs)
                if (!readFloats(f, 2, p->uvs[p->nuvs])) return -1;
            return 0;
        case kEdges:
            if (p->maxEdges < counts[4]) return -1;
            p->nedges = 0;
            for (; p->nedges < counts[4]; ++p->nedges) {
                PHedronEdge& e = p->edges[p->nedges];
                if (!readInt(f, &e.vmin) || !readInt(f, &e.vmax) || !readInt(f, &e.pgn0) ||
                    !readInt(f, &e.pgn1) || !readInt(f, &e.smooth))
                    return -1;
            }
            gePHedronSetNormalUsage(p, USE_VERTEX_NORMALS);
            // The rows read now count as current, so the end check follows both them and the Ei
            // entries.
            p->edgesDirty = 0;
            return 0;
        case kPolygons:
            // One section fills the room the count made; a second would run past it.
            if (polygonsRead > 0 || p->npolygons + counts[0] > p->maxPolygons) return -1;
            for (int j = 0; j < counts[0]; ++j) {
                PolygonRecord* pg = gePolygonRead(f);
                if (!pg) return -1;
                // Counted before the polygon can be dropped, so a section whose polygons all
                // collapse still bars a second one.
                ++polygonsRead;
                // This check comes before the two calls below, which are handed the vertices along
                // with the polygon's indices.
                if (!verticesInList(pg, p->nvertices)) {
                    gePolygonDispose(pg);
                    return -1;
                }
                // A collapsed polygon is no error: it is left out and reading goes on.
                if (!gePolygonCleanDegenerate(pg, p->nvertices, p->vertices)) {
                    gePolygonDispose(pg);
                    dropped = true;
                    continue;
                }
                gePolygonCompNormal(pg, p->vertices);
                // From here the polyhedron owns the polygon. Until this line each way out has to
                // dispose of it.
                p->polygons[p->npolygons++] = pg;
            }
            if (dropped) {
                // The clean-up waits until the loop is over, because polygons still to be read
                // name vertices by their numbers in the file.
                gePHedronCleanUp(p);
                // The edge rows name polygons and vertices by their numbers before the drop.
                p->edgesDirty = 1;
            }
            return 0;
        case kMinBound:
            if (!readFloats(f, 3, p->minBound)) return -1;
            p->info |= MIN_BOUND_VALID;
            return 0;
        case kMaxBound:
            if (!readFloats(f, 3, p->maxBound)) return -1;
            p->info |= MAX_BOUND_VALID;
            return 0;
        case kPolyhedronEnd:
            // Computed normals and edge rows are counted but not written: the lists read back
            // with as many (empty) entries, still out of date, so the block writes again as it
            // was read.
            if (p->normalsDirty && p->nvnormals == 0) p->nvnormals = counts[2];
            if (p->edgesDirty && p->nedges == 0) p->nedges = counts[4];
            // Last of the checks, since sections may add lists late, and after the counts above
            // are restored, since it compares indices with them.
            if (!indicesInLists(p)) return -1;
            if (!(p->info & USE_VERTEX_NORMALS)) gePHedronSetNormalUsage(p, USE_POLYG_NORMALS);
            return 1;
        }
        return -1;
    });
    if (!ok) {
        // Also frees a half-read polyhedron with the polygons it already took over; p is null if a
        // count was refused.
        gePHedronDispose(p);
        return nullptr;
    }
    return p;
}
