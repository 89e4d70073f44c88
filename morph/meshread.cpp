// Reading a mesh file. Each field is found by scanning lines forward for its keyword, so
// indentation, blank lines and the header mean nothing; elements are re-created in file order
// and each must receive the index written for it. Every reference is checked (it names an
// element that exists and that nobody owns yet) before it is linked, counts are never used to
// size an allocation, and a failed read frees all it built.
#include "morph/meshfile.h"
#include "morph/meshgeom.h"
#include "morph/meshkey.h"

#include "channel/token.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// The largest grid side, spline step and global key count a file may ask for: beyond them a
// file is damaged, not fine.
constexpr int MaxGridSide = 1001;
constexpr int MaxSplineStep = 100000;
constexpr int MaxGlobalKeys = 100000;

// The longest record used here is a keyword with four reals, five words, so eight leaves room.
// Split drops the words past the eighth.
constexpr size_t MaxWords = 8;

// Holds one line at a time and only moves forward. A keyword that is not found costs the rest of
// the stream, so each later search fails too, and callers must ask for keywords in the order the
// file has them.
class Scanner {
public:
    explicit Scanner(FILE* in) : in_(in) {}

    // Reads lines until one whose first word is the keyword; false at the end of the stream.
    bool Scan(const char* keyword) {
        // fgets leaves the newline on the last word of the line. That does no harm to numbers,
        // since strtol and strtod stop at the first character they can not use.
        while (fgets(line_, sizeof line_, in_)) {
            Split();
            if (count_ > 0 && strcmp(word_[0], keyword) == 0) return true;
        }
        end_ = true;
        return false;
    }
    bool AtEnd() const { return end_; }

    // On failure *v keeps its old value, which lets a caller set a default first. A word with no
    // digits reads as 0, not as a failure.
    bool Int(const char* keyword, int* v) {
        if (!Scan(keyword) || count_ < 2) return false;
        *v = ToInt(word_[1]);
        return true;
    }
    // The keyword takes the first word, so n values need n + 1 words, and n can be 7 at most
    // because of MaxWords.
    bool Ints(const char* keyword, int* v, int n) {
        if (!Scan(keyword) || count_ < static_cast<size_t>(n) + 1) return false;
        for (int i = 0; i < n; i++)
            v[i] = ToInt(word_[i + 1]);
        return true;
    }
    // Reals that are not finite count as missing.
    bool Reals(const char* keyword, float* v, int n) {
        // Words past the n wanted are ignored. When a later value is not finite, the values before
        // it have already been stored, so v counts only if the result is true.
        if (!Scan(keyword) || count_ < static_cast<size_t>(n) + 1) return false;
        return Convert(v, n);
    }
    // Four reals, or one hexadecimal word of red, green, blue and alpha bytes.
    bool Colour(const char* keyword, float* c) {
        if (!Scan(keyword) || count_ < 2) return false;
        // Each byte is shifted down from the top and scaled to 0..1: 0xFF8000FF gives 255, 128, 0
        // and 255, which become 1, about 0.502, 0 and 1.
        if (strncmp(word_[1], "0x", 2) == 0) {
            unsigned long v = strtoul(word_[1], nullptr, 16);
            for (int i = 0; i < 4; i++)
                c[i] = static_cast<float>((v >> (24 - 8 * i)) & 0xFF) / 255.f;
            return true;
        }
        return count_ >= 5 && Convert(c, 4);
    }

private:
    // Cuts the line in place: blanks after words become terminators and word_ points into line_.
    // The words are therefore good only until the next Scan overwrites the line.
    void Split() {
        count_ = 0;
        char* p = line_;
        while (*p && count_ < MaxWords) {
            while (*p == ' ' || *p == '\t')
                p++;
            if (!*p) break;
            word_[count_++] = p;
            while (*p && *p != ' ' && *p != '\t')
                p++;
            // The step past the terminator is taken only when a blank ended the word. At the end
            // of the line it would carry p beyond the string.
            if (*p) *p++ = '\0';
        }
    }
    static int ToInt(const char* w) {
        // Where long is wider than int the value is clamped, not cut: 5000000000 becomes INT_MAX.
        // Beyond the range of long, strtol itself stops at the nearest limit.
        long v = strtol(w, nullptr, 10);
        return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
    }
    bool Convert(float* v, int n) {
        for (int i = 0; i < n; i++) {
            // The test comes after narrowing to float, since 1e300 is a finite double but has no
            // finite float.
            float f = static_cast<float>(strtod(word_[i + 1], nullptr));
            if (!std::isfinite(f)) return false;
            v[i] = f;
        }
        return true;
    }

    FILE* in_;
    char line_[512]; // a longer line is read in pieces, each taken as a line
    char* word_[MaxWords];
    size_t count_ = 0;
    // Set once a search runs off the end and never cleared. Keys uses it to leave its loop.
    bool end_ = false;
};

// Packs an ordered pair into one map key: Pair(1, 2) is 0x100000002 and differs from Pair(2, 1).
// Going through uint32_t keeps a negative b from spreading its sign over the half that holds a.
uint64_t Pair(int a, int b) {
    return static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32 | static_cast<uint32_t>(b);
}

// State of one read. The vectors hold each kind of element in creation order, so the element with
// index i is at place i - 1. The pointers are borrowed: the elements belong to the mesh m, and
// freeing the mesh is what cleans up after a failure.
struct Reader {
    explicit Reader(FILE* in) : scan(in) {}

    Scanner scan;
    MeshRecord* m = nullptr;
    int want[5]; // the counts of the mesh block: patches, edges, splines, vertices, tangents
    std::vector<MeshTangentRecord*> tangents;
    std::vector<MeshVertexRecord*> vertices;
    std::vector<MeshSplineRecord*> splines;
    std::vector<MeshEdgeRecord*> edges;
    std::vector<MeshPatchRecord*> patches;
    // These three maps find an element that was already created for the same grid cell or the same
    // begin and end vertices, so a repeat gives the known element and not a second one.
    std::unordered_map<uint64_t, MeshVertexRecord*> grid;
    std::unordered_map<uint64_t, MeshSplineRecord*> splineByEnds;
    std::unordered_map<uint64_t, MeshEdgeRecord*> edgeByEnds;
    std::vector<int> sidePatch, sideEdge; // two per spline, resolved once patches are read

    // Turns an index from the file, counted from 1, into an element. With three elements read, 3
    // gives list[2], while 0, -1 and 4 give null. An element further on in the file is not in the
    // list yet and gives null too.
    template <typename T>
    static T* At(const std::vector<T*>& list, int index) {
        return index >= 1 && static_cast<size_t>(index) <= list.size() ? list[index - 1] : nullptr;
    }

    // Returns false so that a check can report and give up in a single statement.
    bool Fail(const char* message) {
        MeshReport(message);
        return false;
    }

    // The list keyword and its count against the mesh block's.
    bool ListHeader(const char* keyword, int wanted, const char* mismatch, int* count) {
        // A missing keyword fails without a message; only a count that differs from the mesh
        // block's is reported.
        if (!scan.Int(keyword, count)) return false;
        if (*count != wanted) return Fail(mismatch);
        return true;
    }

    // Reads a key list into *list with n coordinates a key; the ones not read stay 0, so a
    // tangent's keys, read with n = 2, get a third coordinate of 0. A key without a position or a
    // full point is left out and does not fail the read.
    void Keys(MeshKey** list, int n) {
        int count;
        if (!scan.Int("KeyList", &count)) return;
        // The count comes straight from the file. Without the AtEnd test a damaged count of
        // 2000000000 would go on looping long after the stream had ended.
        for (int i = 0; i < count && !scan.AtEnd(); i++) {
            int position;
            float p[3] = {0, 0, 0};
            if (scan.Int("Key", &position) && scan.Reals("Point", p, n))
                MeshKeyInsertBefore(list, p[0], p[1], p[2], position);
        }
    }

    // Reads the tangents first of all elements, since vertices and splines name them by index.
    // Their Vertex, Opposite and FarVertex links are filled in later by Vertices and Splines.
    bool Tangents() {
        int count;
        if (!ListHeader("TangentList", want[4],
                        "List of tangents does not match number of tangents given.", &count))
            return false;
        for (int i = 0; i < count; i++) {
            int index;
            if (!scan.Int("Tangent", &index)) return false;
            MeshTangentRecord* t = MeshNewTangent(m);
            tangents.push_back(t);
            if (t->index != index)
                return Fail("Tangent Index read and index created do not match.");
            float p[2];
            // A tangent's point is written with two coordinates; the third is set to 0 here.
            if (scan.Reals("Point", p, 2)) {
                t->Point[0] = p[0];
                t->Point[1] = p[1];
                t->Point[2] = 0;
            }
            int flag;
            // Only the lowest bit of the number counts, and the other flags of the tangent are
            // kept. The same holds for the broken flag below and for a spline's interior flag.
            if (scan.Int("AutoTangentFlag", &flag))
                t->flags = (t->flags & ~AutoTangentFlag) | ((flag & 1) ? AutoTangentFlag : 0);
            if (scan.Int("BrokenTangentFlag", &flag))
                t->flags = (t->flags & ~BrokenTangentFlag) | ((flag & 1) ? BrokenTangentFlag : 0);
            Keys(&t->KeyList, 2);
        }
        if (m->tangents.count != count)
            return Fail("Number of tangents created does not correspond to stored number");
        return true;
    }

    // Reads the vertices, attaches each one's tangents and pairs those that lie opposite each
    // other. The position of a name in slots is also the index into Tangent, so the order left,
    // right, down, up must stay as it is.
    bool Vertices() {
        static const char* const slots[4] = {"LeftTangent", "RightTangent", "DownTangent",
                                             "UpTangent"};
        int count;
        if (!ListHeader("VertexList", want[3],
                        "List of vertices does not match number of vertices given.", &count))
            return false;
        for (int i = 0; i < count; i++) {
            int index, flag;
            float point[3];
            if (!scan.Int("Vertex", &index) || !scan.Reals("Point", point, 3)) return false;
            // Stays null when the kind of vertex, its parameter or its grid cell can not be read;
            // the index check below then fails the read for those cases as well.
            MeshVertexRecord* v = nullptr;
            float u;
            int cell[2];
            if (scan.Int("ParametricFlag", &flag)) {
                if (flag != 0) {
                    if (scan.Reals("UParameter", &u, 1)) {
                        v = MeshNewParametricVertex(m, nullptr, 0);
                        vertices.push_back(v);
                    }
                } else if (scan.Ints("GridIndex", cell, 2)) {
                    // A cell seen before gives its first vertex, which passes the index check only
                    // if the same index is written again. Nothing new is created then, so the
                    // count check after the loop fails.
                    auto found = grid.find(Pair(cell[0], cell[1]));
                    if (found != grid.end()) {
                        v = found->second;
                    } else {
                        v = MeshNewGridVertex(m, cell[0], cell[1]);
                        grid.emplace(Pair(cell[0], cell[1]), v);
                        vertices.push_back(v);
                    }
                }
            }
            if (!v || v->index != index)
                return Fail("Vertex Index read and index created do not match.");
            MeshPlaceVertex(v, point);
            for (int d = 0; d < 4; d++) {
                int ti;
                if (!scan.Int(slots[d], &ti)) continue;
                v->Tangent[d] = nullptr;
                // A negative index means an empty slot and passes without a word. Zero or an index
                // past the list is reported and also leaves the slot empty, but the read goes on.
                if (ti < 0) continue;
                MeshTangentRecord* t = At(tangents, ti);
                if (!t) {
                    MeshReport("Can not find tangent read.");
                    continue;
                }
                // Vertex is the tangent's one owner, still null until a vertex claims it. The test
                // also stops one tangent from filling two slots of the same vertex.
                if (t->Vertex) return Fail("Tangent read belongs to another vertex already.");
                t->Vertex = v;
                v->Tangent[d] = t;
            }
            // Slots go in pairs, left with right and down with up, so d + 1 is the partner. A
            // tangent whose partner slot is empty gets a null Opposite.
            for (int d : {MeshLeft, MeshDown}) {
                MeshTangentRecord* a = v->Tangent[d];
                MeshTangentRecord* b = v->Tangent[d + 1];
                if (a) a->Opposite = b;
                if (b) b->Opposite = a;
            }
            Keys(&v->KeyList, 3);
        }
        if (m->vertices.count != count)
            return Fail("Number of vertices created does not correspond to stored number");
        return true;
    }

    // Reads one side of a spline. Edges and patches come later in the file, so their indices are
    // put aside for Link. They are pushed only once all four fields have been read, which keeps
    // both vectors at two entries per spline, left and then right.
    bool Side(const char* keyword, MeshSplineSide* side) {
        float t[2];
        int patch, edge, tag;
        if (!scan.Reals(keyword, t, 2) || !scan.Int("Patch", &patch) || !scan.Int("Edge", &edge) ||
            !scan.Int("EdgeTag", &tag))
            return false;
        side->t0 = t[0];
        side->t1 = t[1];
        // The tag is one of the four sides of a patch, so only the values 0 to 3 are kept.
        side->EdgeTag = static_cast<uint8_t>(tag & 3);
        sidePatch.push_back(patch);
        sideEdge.push_back(edge);
        return true;
    }

    // Reads the splines and hooks them into the vertices and tangents read before. Spans needs the
    // vertex slots filled here, and Link needs the side entries gathered by Side.
    bool Splines() {
        int count;
        if (!ListHeader("SplineList", want[2],
                        "List of splines does not match number of splines given.", &count))
            return false;
        for (int i = 0; i < count; i++) {
            int index, bv, ev, bt, et, flag;
            if (!scan.Int("Spline", &index) || !scan.Int("BgnVertex", &bv) ||
                !scan.Int("EndVertex", &ev))
                return false;
            MeshVertexRecord* bgn = At(vertices, bv);
            MeshVertexRecord* end = At(vertices, ev);
            if (!bgn || !end) return Fail("Can not find vertex read.");
            if (!scan.Int("BgnTangent", &bt) || !scan.Int("EndTangent", &et)) return false;
            MeshTangentRecord* t0 = At(tangents, bt);
            MeshTangentRecord* t1 = At(tangents, et);
            if (!t0 || !t1) return Fail("Can not find tangent read.");
            // The lookup adds a null entry for a new pair of ends, and the reference lets the new
            // spline be stored in it. A repeated pair finds the earlier spline, creates nothing
            // and so fails the count check after the loop, before Link could pair side entries
            // with the wrong spline.
            MeshSplineRecord*& known = splineByEnds[Pair(bv, ev)];
            MeshSplineRecord* s = known;
            if (!s) {
                s = known = MeshNewSpline(m);
                splines.push_back(s);
            }
            if (s->index != index) return Fail("Spline Index read and index created do not match.");
            if (!scan.Int("InteriorFlag", &flag)) return false;
            s->flags = (s->flags & ~InteriorFlag) | ((flag & 1) ? InteriorFlag : 0);
            if (!Side("LeftSideSegment", &s->LeftSideSegment) ||
                !Side("RightSideSegment", &s->RightSideSegment))
                return false;
            s->BgnVertex = bgn;
            s->EndVertex = end;
            s->BgnTangent = t0;
            s->EndTangent = t1;
            // The tangent at one end looks towards the vertex at the other end.
            t0->FarVertex = end;
            t1->FarVertex = bgn;
            // The slot numbers serve twice: they index the vertex's Spline array and are stored as
            // the direction bits in the tangent's flags.
            auto orient = [&](int out, int in) {
                bgn->Spline[out] = s;
                end->Spline[in] = s;
                t0->flags = (t0->flags & ~MeshTangentDirection) | out;
                t1->flags = (t1->flags & ~MeshTangentDirection) | in;
            };
            // The file holds no orientation; it follows from the slots the two tangents fill.
            // Right at the begin and left at the end is horizontal, up and down is vertical. When
            // neither fits, the vertex slots are left alone.
            if (bgn->Tangent[MeshRight] == t0 && end->Tangent[MeshLeft] == t1) {
                s->flags |= MeshSplineHorizontal;
                orient(MeshRight, MeshLeft);
            } else if (bgn->Tangent[MeshUp] == t0 && end->Tangent[MeshDown] == t1) {
                s->flags &= ~MeshSplineHorizontal;
                orient(MeshUp, MeshDown);
            }
            s->flags &= ~MeshSplineNew;
        }
        if (m->splines.count != count)
            return Fail("Number of splines created does not correspond to stored number");
        return true;
    }

    bool Edges() {
        int count;
        if (!ListHeader("EdgeList", want[1], "List of edges does not match number of edges given.",
                        &count))
            return false;
        // Entries start at 0, which is no edge's index, as indices count from 1. One entry per
        // spline finds a repeat without walking the chain again, and still lets two different
        // edges list the same spline.
        std::vector<int> lastEdge(splines.size(), 0); // the edge that last listed each spline
        for (int i = 0; i < count; i++) {
            int index, bv, ev, n;
            if (!scan.Int("Edge", &index) || !scan.Int("BgnVertex", &bv) ||
                !scan.Int("EndVertex", &ev))
                return false;
            MeshVertexRecord* bgn = At(vertices, bv);
            MeshVertexRecord* end = At(vertices, ev);
            if (!bgn || !end) return Fail("Can not find vertex read.");
            // Edges are kept by begin and end vertex, in that order. Patches uses the same keys to
            // find the sides of a patch.
            MeshEdgeRecord*& known = edgeByEnds[Pair(bv, ev)];
            MeshEdgeRecord* d = known;
            if (!d) {
                d = known = MeshNewEdge(m);
                edges.push_back(d);
            }
            if (d->index != index) return Fail("Edge Index read and index created do not match.");
            d->BgnVertex = bgn;
            d->EndVertex = end;
            if (!scan.Int("SplineList", &n)) return false;
            // New nodes go after whatever the chain already holds, so the splines keep the order
            // of the file. Pointing at the link itself makes the first node no special case.
            MeshEdgeSplineNode** tail = &d->splines;
            while (*tail)
                tail = &(*tail)->next;
            for (int k = 0; k < n; k++) {
                int si;
                if (!scan.Int("Spline", &si)) return false;
                MeshSplineRecord* s = At(splines, si);
                if (!s) return Fail("Can not find spline read.");
                if (lastEdge[si - 1] == index) return Fail("Spline read twice in one edge.");
                lastEdge[si - 1] = index;
                // calloc leaves next null, which ends the chain at this node. Chain nodes are
                // released with free elsewhere, so they must not come from new.
                auto* node =
                    static_cast<MeshEdgeSplineNode*>(calloc(1, sizeof(MeshEdgeSplineNode)));
                node->spline = s;
                *tail = node;
                tail = &node->next;
            }
            // Left set, this flag would make a later merge or division of edges take the edge for
            // an empty one and build its chain again.
            d->flags &= ~MeshEdgeNotSetUp;
        }
        if (m->edges.count != count)
            return Fail("Number of edges created does not correspond to stored number");
        return true;
    }

    // Reads the patches last, when vertices and edges can be looked up. The sides are not in the
    // file as edges; they are found from the corners.
    bool Patches() {
        int count;
        if (!ListHeader("PatchList", want[0],
                        "List of patches does not match number of patches given.", &count))
            return false;
        for (int i = 0; i < count; i++) {
            int index;
            if (!scan.Int("Patch", &index)) return false;
            MeshPatchRecord* p = MeshNewPatchRecord(m);
            patches.push_back(p);
            if (p->index != index) return Fail("Patch Index read and index created do not match.");
            for (int c = 0; c < 4; c++) {
                int vi;
                if (!scan.Int("Vertex", &vi)) return false;
                p->Corner[c] = At(vertices, vi);
                if (!p->Corner[c]) return Fail("Can not find vertex read.");
                for (int o = 0; o < c; o++)
                    if (p->Corner[o] == p->Corner[c])
                        return Fail("Patch read has the same vertex at two corners.");
            }
            // The begin and end corner of each side, by tag: 0 is left, 1 right, 2 lower and 3
            // upper, with the corners running 0 lower left, 1 lower right, 2 upper right, 3 upper
            // left. Edges run rightwards or upwards, so the order within a pair matters.
            static const int sides[4][2] = {{0, 3}, {1, 2}, {0, 1}, {3, 2}};
            for (int tag = 0; tag < 4; tag++) {
                auto found = edgeByEnds.find(
                    Pair(p->Corner[sides[tag][0]]->index, p->Corner[sides[tag][1]]->index));
                // A side with no edge between its corners stays null and does not fail the read.
                p->Edge[tag] = found != edgeByEnds.end() ? found->second : nullptr;
            }
            for (float* q : p->CornerParam)
                if (!scan.Reals("Point", q, 2)) return false;
            int parent, child;
            if (!scan.Int("ParentPatchFlag", &parent) || !scan.Int("ChildPatchFlag", &child))
                return false;
            if (parent) p->flags |= ParentPatchFlag;
            if (child) {
                p->flags |= ChildPatchFlag;
                int pi;
                if (!scan.Int("ParentPatch", &pi)) return false;
                // The patch itself is already in the list, so At alone would accept patch 3 as its
                // own parent. Asking for a smaller index rules that out, and with it a loop of
                // parents.
                p->ParentPatch = pi < index ? At(patches, pi) : nullptr;
                if (!p->ParentPatch) return Fail("Can not find patch read.");
            }
            float corners[4][2];
            // CornerParam has rows of three and the map takes rows of two, hence the copy.
            for (int c = 0; c < 4; c++) {
                corners[c][0] = p->CornerParam[c][0];
                corners[c][1] = p->CornerParam[c][1];
            }
            MeshPatchMapSetup(corners, &p->map);
            Spans(p);
        }
        if (m->patches.count != count)
            return Fail("Number of patches created does not correspond to stored number");
        return true;
    }

    // The corner parameters become the span ends of the splines leaving the corners along the
    // patch's sides.
    static void Spans(MeshPatchRecord* p) {
        // Horizontal splines take the first parameter and vertical ones the second. The span end
        // is 0 where the spline begins at the corner and 1 where it ends: corner 1 ends the lower
        // side, so its left spline gets span[1] = q[1][0]. Empty slots are skipped.
        const float(*q)[3] = p->CornerParam;
        auto set = [](MeshSplineRecord* s, int end, float value) {
            if (s) s->span[end] = value;
        };
        set(p->Corner[0]->Spline[MeshRight], 0, q[0][0]);
        set(p->Corner[0]->Spline[MeshUp], 0, q[0][1]);
        set(p->Corner[1]->Spline[MeshLeft], 1, q[1][0]);
        set(p->Corner[1]->Spline[MeshUp], 0, q[1][1]);
        set(p->Corner[2]->Spline[MeshLeft], 1, q[2][0]);
        set(p->Corner[2]->Spline[MeshDown], 1, q[2][1]);
        set(p->Corner[3]->Spline[MeshRight], 0, q[3][0]);
        set(p->Corner[3]->Spline[MeshDown], 1, q[3][1]);
    }

    // Runs after all lists are read: it turns the stored side indices into pointers, then works
    // out the span ends that lie on parametric vertices, which Spans can not take from a corner.
    void Link() {
        for (size_t i = 0; i < splines.size(); i++) {
            MeshSplineSide* side[2] = {&splines[i]->LeftSideSegment, &splines[i]->RightSideSegment};
            for (int k = 0; k < 2; k++) {
                // -1 stands for a side without a patch and leaves the pointer alone; any other
                // index that names no patch gives null.
                if (sidePatch[2 * i + k] != -1) side[k]->patch = At(patches, sidePatch[2 * i + k]);
                side[k]->edge = At(edges, sideEdge[2 * i + k]);
            }
        }
        for (MeshSplineRecord* s : splines) {
            // Either side can give the span, and the right one is preferred. A spline with no
            // patch on either side is reported and keeps the span it has.
            MeshSplineSide* side = s->RightSideSegment.patch  ? &s->RightSideSegment
                                   : s->LeftSideSegment.patch ? &s->LeftSideSegment
                                                              : nullptr;
            if (!side) {
                fputs("Mesh: INTERNAL ERROR: Spline with no patch.\n", stderr);
                continue;
            }
            float a = 0, b = 1;
            MeshSideSpan(side->patch, side->EdgeTag, &a, &b);
            // t0 and t1 run from 0 to 1 along the patch side, which covers a to b in the
            // parameters. On a side from 0.5 to 1, a t0 of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Ends
            // on grid vertices keep the value from Spans.
            if (s->BgnVertex->flags & ParametricFlag) s->span[0] = a + side->t0 * (b - a);
            if (s->EndVertex->flags & ParametricFlag) s->span[1] = a + side->t1 * (b - a);
        }
    }

    // Reads the mesh block and then the element lists. Missing drawing settings are passed over,
    // but a number out of range or a failed list ends the read.
    bool Read() {
        static const char* const counts[5] = {"NumPatches", "NumEdges", "NumSplines", "NumVertices",
                                              "NumTangents"};
        for (int i = 0; i < 5; i++) {
            // A count that is missing stays 0, and then only an empty list matches it.
            want[i] = 0;
            scan.Int(counts[i], &want[i]);
        }
        int globalVertex = 0, globalTangent = 0;
        scan.Int("NumGlobalVertexKeys", &globalVertex);
        scan.Int("NumGlobalTangentKeys", &globalTangent);
        // Both limits are allowed values: a grid side may be 2 or 1001.
        auto outside = [](int v, int lo, int hi) { return v < lo || v > hi; };
        if (outside(globalVertex, 0, MaxGlobalKeys) || outside(globalTangent, 0, MaxGlobalKeys))
            return Fail("Key count read is out of range.");
        int step, s, t;
        if (scan.Int("SplineStep", &step)) {
            if (outside(step, 1, MaxSplineStep)) return Fail("Spline step read is out of range.");
            MeshSetSplineDrawing(m, step);
        }
        if (scan.Int("PatchStepS", &s) && scan.Int("PatchStepT", &t)) {
            if (outside(s, 2, MaxGridSide) || outside(t, 2, MaxGridSide))
                return Fail("Patch grid size read is out of range.");
            MeshSetPatchDecimation(m, s, t);
        }
        struct ColourPair {
            const char *normal, *picked;
            int kind;
        };
        // The scanner can not go back, so the rows and the two names in each must follow the order
        // of the file.
        static const ColourPair pairs[] = {{"PatchColor", "PatchPickColor", MeshTypePatch},
                                           {"SplineColor", "SplinePickColor", MeshTypeSpline},
                                           {"SplineInteriorColor", nullptr, MeshTypeSpline},
                                           {"VertexColor", "VertexPickColor", MeshTypeVertex},
                                           {"TangentColor", "TangentPickColor", MeshTypeTangent}};
        for (const ColourPair& pair : pairs) {
            float c[4], p[4];
            bool normal = scan.Colour(pair.normal, c);
            // A null second name marks a colour that stands alone. For the others both colours
            // must be read, or neither is set.
            if (!pair.picked) {
                if (normal) MeshSetSpecialColor(m, pair.kind, c[0], c[1], c[2], c[3]);
            } else if (scan.Colour(pair.picked, p) && normal) {
                MeshSetColor(m, pair.kind, c[0], c[1], c[2], c[3], p[0], p[1], p[2], p[3]);
            }
        }
        // The height comes before the width in the file, while the setter takes the width first.
        float height = 0, width = 0;
        bool h = scan.Reals("DrawPointHeight", &height, 1);
        if (scan.Reals("DrawPointWidth", &width, 1) && h) MeshSetPointDimension(m, width, height);
        // The order follows the references: vertices name tangents, splines name both, edges name
        // splines, and patches need vertices and edges. The first failure stops the rest.
        if (!Tangents() || !Vertices() || !Splines() || !Edges() || !Patches()) return false;
        Link();
        MeshMarkAll(m);
        m->NumGlobalVertexKeys = globalVertex;
        m->NumGlobalTangentKeys = globalTangent;
        return true;
    }
};

} // namespace

MeshRecord* MeshRetrieveMesh(FILE* in) {
    // Lives until the read is over. strtod takes its decimal point from the current C locale, so
    // each real in the file depends on that setting.
    const ChCNumbers numbers;
    Reader reader(in);
    int number; // informative only: the mesh gets the next program-wide number
    MeshRecord* m = nullptr;
    // Without a Mesh line nothing is created and the result is null.
    if (reader.scan.Int("Mesh", &number)) {
        m = reader.m = MeshCreateMesh();
        if (!reader.Read()) MeshFreeMesh(&m);
    }
    return m;
}
