// Extruded and bevelled text geometry of the 3D page.
#include "composite3d/actiontextgeom.h"
#include "base/log.h"
#include "channel/vmath.h"
#include "composite3d/action.h"
#include "composite3d/actiontext.h"
#include "composite3d/icons.h"
#include "fonts/gfpath.h"
#include "fonts/textindirect.h"
#include "geometry/edges.h"
#include "geometry/phedron.h"
#include "geometry/polygon.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"
#include "scene/coPHedraList.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The outline of the text at its own size as the screen size, the previous size restored.
TextIndirect* outlineOf(const char* text, int size, int kerning, int italic, int triangulate) {
    if (!text) return nullptr;
    const float previous = TextIndirectSetScreenSize(float(size));
    TextIndirect* t = TextIndirectGetSegments(text, size, kerning, italic, triangulate);
    TextIndirectSetScreenSize(previous);
    return t;
}

// Flattens each path of a character into x, y pairs, one vector per path. The walk starts at the
// vertex after the path's first, so the first vertex never appears in the result, and a path
// holding no other vertex is left out. A null segment gives an empty list.
std::vector<std::vector<float>> contoursOf(const TextSegment* segment) {
    std::vector<std::vector<float>> out;
    if (!segment) return out;
    for (const GfPath* p = segment->paths; p; p = p->next) {
        std::vector<float> c;
        for (const GfVertex* v = p->first ? p->first->next : nullptr; v; v = v->next)
            c.push_back(v->x), c.push_back(v->y);
        if (!c.empty()) out.push_back(std::move(c));
    }
    return out;
}

// Fills m with a pure translation, its offsets in elements 12 to 14.
void centring(float m[16], float x, float y, float z) {
    MathMatrixIdentity(m);
    m[12] = x, m[13] = y, m[14] = z;
}

// Builds the walls of an extrusion from two vertices per contour point, the even index at z 0 and
// the odd one after it at depth. For a first contour of three points the walls are 0 2 3 1 and 2 4
// 5 3, then the closing wall 4 0 1 5.
PHedronRecord* extrudeSides(const std::vector<std::vector<float>>& contours, float depth) {
    PHedronRecord* p = gePHedronBeginNew();
    if (!p) return nullptr;
    int base = 0;
    for (const std::vector<float>& c : contours) {
        const int n = int(c.size() / 2);
        if (!n) continue;
        std::vector<float> v;
        for (int i = 0; i < n; ++i)
            for (float z : {0.0f, depth})
                v.push_back(c[2 * i]), v.push_back(c[2 * i + 1]), v.push_back(z);
        gePHedronAddVertices(p, 2 * n, reinterpret_cast<const geVec3*>(v.data()));
        for (int i = 0; i + 1 < n; ++i) {
            const int32_t q[4] = {base + 2 * i, base + 2 * i + 2, base + 2 * i + 3,
                                  base + 2 * i + 1};
            gePHedronIndexAddPolygon(p, 4, q, nullptr, nullptr, -1, 1);
        }
        const int last = base + 2 * (n - 1);
        const int32_t q[4] = {last, base, base + 1, last + 1};
        gePHedronIndexAddPolygon(p, 4, q, nullptr, nullptr, -1, 1);
        // Indices count through the whole polyhedron, so the next contour starts after both
        // vertices of each point here. An empty contour adds no vertices and rightly leaves base
        // alone.
        base += 2 * n;
    }
    gePHedronEndNew(p);
    return p;
}

} // namespace

// Turns a stream of triangle strips into one polyhedron at height z. The count is of records, not
// bytes: a vertex record is a code byte followed by two floats, the others are the code byte
// alone, so count and stream must agree. A null stream gives a polyhedron without faces.
PHedronRecord* ActionGeomCapFromStrips(const unsigned char* stream, int records, float z,
                                       int winding) {
    PHedronRecord* p = gePHedronBeginNew();
    if (!p) return nullptr;
    // The last three vertex indices slide through a, b and c. The vertex number runs on across
    // strips, because all strips share one vertex list.
    int a = -1, b = -1, c = -1, countdown = 0, flag = winding, vertices = 0;
    const unsigned char* s = stream;
    for (int r = 0; s && r < records; ++r) {
        const unsigned char code = *s++;
        if (code == GF_MESH_STRIP_BEGIN) {
            // The first two vertices of a strip only fill the window. By the third, a, b and c all
            // belong to the new strip, so no triangle joins two strips.
            countdown = 2, flag = winding;
        } else if (code == GF_MESH_SWAP) {
            // The swap and the flipped flag cancel out for the next triangle. With winding 1 and
            // 0, 1, 2 in the window, vertex 3 gives 3 1 2, which turns the same way as the 1 2 3
            // of a strip without the swap. The vertex after it then builds on 1 and 3 instead of 2
            // and 3.
            std::swap(b, c);
            flag = !flag;
        } else if (code == GF_MESH_VERTEX) {
            float xy[2];
            // The floats follow a single code byte and may be unaligned, so they are copied out
            // rather than read through a float pointer.
            std::memcpy(xy, s, sizeof xy);
            s += sizeof xy;
            const float v[3] = {xy[0], xy[1], z};
            gePHedronAddVertices(p, 1, reinterpret_cast<const geVec3*>(v));
            a = b, b = c, c = vertices++;
            if (countdown > 0) {
                --countdown;
            } else {
                // Neighbouring triangles of a strip turn opposite ways in stream order, so every
                // second one is listed backwards. A nonzero winding reverses the first triangle of
                // each strip, and with it the way the whole cap faces.
                const int32_t t[3] = {flag ? c : a, b, flag ? a : c};
                gePHedronIndexAddPolygon(p, 3, t, nullptr, nullptr, -1, 1);
                flag = !flag;
            }
        }
    }
    gePHedronEndNew(p);
    return p;
}

// Returns an array from calloc that the caller releases with free, along with the polyhedra in it.
// Null comes back when there is no outline or nothing to build, with the count at 0.
PHedronRecord** ActionGeomExtrudeText(const char* text, int size, int kerning, int italic,
                                      float depth, int* count) {
    *count = 0;
    TextIndirect* t = outlineOf(text, size, kerning, italic, 1);
    if (!t) return nullptr;
    const bool flat = depth < 0.000001f;
    // The most pieces one character can give: a single face when flat, two caps and the walls when
    // deep, and the walls alone when the outline was not triangulated. This sizes the array that
    // append fills.
    const int per = flat ? (t->triangulated ? 1 : 0) : (t->triangulated ? 3 : 1);
    PHedronRecord** out =
        per && t->count > 0
            ? static_cast<PHedronRecord**>(std::calloc(size_t(per) * size_t(t->count), sizeof *out))
            : nullptr;
    if (!out) {
        TextIndirectFreeSegments(t);
        return nullptr;
    }
    float m[16];
    // Moves the middle of the text's box to the origin. At depth 100 the solid, built from z 0 to
    // 100, ends up between -50 and 50.
    centring(m, -(t->xmin + t->xmax) / 2, -(t->ymin + t->ymax) / 2, -depth / 2);
    // Null pieces are skipped without leaving a gap, so the count may end below the size
    // allocated.
    auto append = [&](PHedronRecord* p) {
        if (!p) return;
        gePHedronTransform(p, m);
        out[(*count)++] = p;
    };
    for (int i = 0; i < t->count; ++i) {
        const TextSegment* seg = t->segments[i];
        if (!seg) continue;
        if (t->triangulated && seg->mesh) {
            // The caps of a deep text get opposite windings so that they face away from each
            // other. A flat text has one face, wound like the cap at depth.
            append(ActionGeomCapFromStrips(seg->mesh, seg->meshRecords, 0, !flat));
            if (!flat) append(ActionGeomCapFromStrips(seg->mesh, seg->meshRecords, depth, 0));
        }
        if (!flat) append(extrudeSides(contoursOf(seg), depth));
    }
    TextIndirectFreeSegments(t);
    return out;
}

// ---- Bevelling ---------------------------------------------------------------------------------

namespace {

// Tests a point by counting how often a long slanted line from it crosses the contour: an odd
// count means inside. Crossings flagged as a touch are not counted. A closed contour repeats its
// first point, so it has one segment fewer than points; an open one gets its last edge through the
// modulo.
bool inside(const std::vector<float>& c, bool closed, float px, float py) {
    const int n = int(c.size() / 2);
    const float p1[2] = {px, py}, p2[2] = {px + 10000.1f, py + 10000.0f};
    int crossings = 0;
    const int segments = closed ? n - 1 : n;
    for (int i = 0; i < segments; ++i) {
        const int j = (i + 1) % n;
        const float q1[2] = {c[2 * i], c[2 * i + 1]}, q2[2] = {c[2 * j], c[2 * j + 1]};
        int32_t touch = 0;
        if (intersectLine(p1, p2, q1, q2, &touch) && !touch) ++crossings;
    }
    return crossings % 2 == 1;
}

// Looks for a node anywhere below another. The depth limit ends the recursion even if the child
// lists form a loop.
bool reaches(const std::vector<ActionContourNode>& t, int from, int to, int depth) {
    if (depth > int(t.size())) return false;
    for (int c : t[from].children)
        if (c == to || reaches(t, c, to, depth + 1)) return true;
    return false;
}

} // namespace

// Gives each contour a node at the same index, with its direction and the contours directly inside
// it. Containment is judged by the first point of the inner contour alone, and only between
// contours of opposite direction.
std::vector<ActionContourNode>
ActionGeomContourTree(const std::vector<std::vector<float>>& contours) {
    const int n = int(contours.size());
    std::vector<ActionContourNode> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::vector<float>& c = contours[i];
        const int m = int(c.size() / 2);
        if (!m) continue;
        t[i].closed =
            std::fabs(c[0] - c[2 * m - 2]) < 0.0001f && std::fabs(c[1] - c[2 * m - 1]) < 0.0001f;
        // Twice the signed area. The unit square run counter-clockwise sums to 2 and gets
        // orientation 2; run clockwise it sums to -2 and gets 1. An open contour needs its closing
        // edge added separately.
        double sum = 0;
        for (int k = 0; k + 1 < m; ++k)
            sum += double(c[2 * k]) * c[2 * k + 3] - double(c[2 * k + 2]) * c[2 * k + 1];
        if (!t[i].closed) sum += double(c[2 * m - 2]) * c[1] - double(c[0]) * c[2 * m - 1];
        t[i].orientation = sum >= 0 ? 2 : 1;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j && t[i].orientation != t[j].orientation && contours[j].size() >= 2 &&
                inside(contours[i], t[i].closed, contours[j][0], contours[j][1]))
                t[i].children.push_back(j);
    // Only direct nesting: a child also reached through another child is a grandchild.
    for (int i = 0; i < n; ++i) {
        // With an outline A, a hole B in it, an island C in B and a hole D in C, A first lists
        // both B and D. D is also reached through B and C, so A keeps only B.
        std::vector<int> direct;
        for (int c : t[i].children) {
            bool through = false;
            for (int o : t[i].children)
                if (o != c && reaches(t, o, c, 0)) through = true;
            if (!through) direct.push_back(c);
        }
        t[i].children = direct;
    }
    return t;
}

// Sweeps each outer contour and its holes along the profile. The first contour must be an outer
// one, otherwise the result is empty. Contours come without a repeated closing point, since the
// last point is joined to the first here. The caller owns the polyhedra returned.
std::vector<PHedronRecord*> ActionGeomBevelGroup(const std::vector<std::vector<float>>& contours,
                                                 const std::vector<bool>& holes,
                                                 const float (*profile)[2], int profileCount,
                                                 bool front, bool back) {
    std::vector<PHedronRecord*> made;
    if (contours.empty() || holes.empty() || holes[0] || profileCount < 1) return made;
    // Groups: each outer contour with the holes after it.
    size_t g = 0;
    while (g < contours.size()) {
        size_t end = g + 1;
        while (end < contours.size() && holes[end])
            ++end;
        std::vector<int> sizes;
        int u = 0;
        for (size_t c = g; c < end; ++c)
            sizes.push_back(int(contours[c].size() / 2)), u += sizes.back();
        const int R = profileCount;
        // One ring of u points per profile sample, ring after ring, so point k of ring j is vertex
        // j * u + k and the same point on the ring before is u lower.
        std::vector<float> v(size_t(R) * size_t(u) * 3);
        for (int j = 0; j < R; ++j) {
            int slot = j * u;
            for (size_t c = g; c < end; ++c) {
                const int n = sizes[c - g];
                // Depth runs towards negative z. Holes run clockwise, so a positive offset that
                // widens the outer contour narrows them.
                ActionGeomOffsetContour(contours[c].data(), n, 2, &v[size_t(slot) * 3],
                                        profile[j][1], -profile[j][0]);
                slot += n;
            }
        }
        PHedronRecord* side = gePHedronBeginNew();
        if (!side) break;
        gePHedronAddVertices(side, R * u, reinterpret_cast<const geVec3*>(v.data()));
        for (int j = 1; j < R; ++j) {
            int s = j * u;
            for (int n : sizes) {
                for (int k = 0; k < n; ++k) {
                    // The modulo closes the ring: with four points, the last wall between rings 0
                    // and 1 is 7 4 0 3.
                    const int32_t q[4] = {s + k, s + (k + 1) % n, s + (k + 1) % n - u, s + k - u};
                    gePHedronIndexAddPolygon(side, 4, q, nullptr, nullptr, -1, 0);
                }
                s += n;
            }
        }
        gePHedronEndNew(side);
        made.push_back(side);
        for (int cap = 0; cap < 2; ++cap) {
            if (cap == 0 ? !front : !back) continue;
            const int ring = cap == 0 ? 0 : R - 1;
            PHedronRecord* p = gePHedronBeginNew();
            if (!p) break;
            gePHedronAddVertices(p, u, reinterpret_cast<const geVec3*>(&v[size_t(ring) * u * 3]));
            // The cap is a single polygon with -1 between its contours. For an outline of four
            // points and a hole of three the front list is 0 1 2 3 -1 4 5 6, and the back one is 3
            // 2 1 0 -1 6 5 4 so that it faces the other way.
            std::vector<int32_t> list;
            int s = 0;
            for (int n : sizes) {
                if (!list.empty()) list.push_back(-1);
                for (int k = 0; k < n; ++k)
                    list.push_back(cap == 0 ? s + k : s + n - 1 - k);
                s += n;
            }
            gePHedronIndexAddPolygon(p, int(list.size()), list.data(), nullptr, nullptr, -1, 0);
            gePHedronEndNew(p);
            made.push_back(p);
        }
        g = end;
    }
    return made;
}

namespace {

// The bevel builder's polyhedra for one character: a group per outer contour with its holes.
std::vector<PHedronRecord*> bevelChar(const std::vector<std::vector<float>>& contours,
                                      const float (*profile)[2], int profileCount) {
    std::vector<PHedronRecord*> made;
    if (contours.empty()) return made;
    const std::vector<ActionContourNode> tree = ActionGeomContourTree(contours);
    // Roots in tree order: the reverse of the contour order.
    for (int r = int(tree.size()) - 1; r >= 0; --r) {
        // Every counter-clockwise contour starts a group, including an island inside a hole, which
        // is why only direct children are taken as holes.
        if (tree[r].orientation != 2) continue;
        std::vector<std::vector<float>> group;
        std::vector<bool> holes;
        auto add = [&](int i) {
            std::vector<float> c = contours[i];
            // The offsetting closes the contour itself, so a repeated end point would add an edge
            // of no length.
            if (tree[i].closed && c.size() >= 2) c.resize(c.size() - 2);
            group.push_back(std::move(c));
            holes.push_back(group.size() > 1); // every contour after the root is a hole
        };
        add(r);
        for (int c : tree[r].children)
            add(c);
        std::vector<PHedronRecord*> g =
            ActionGeomBevelGroup(group, holes, profile, profileCount, true, true);
        // A group that yields nothing drops the whole character: the pieces already made for it
        // are disposed of here, as no caller will see them.
        if (g.empty()) {
            for (PHedronRecord* p : made)
                gePHedronDispose(p);
            return {};
        }
        made.insert(made.end(), g.begin(), g.end());
    }
    return made;
}

} // namespace

// Scales the offsets in the caller's profile in place, so the same array must not be passed twice.
// Array and polyhedra belong to the caller, as with the plain extrusion.
PHedronRecord** ActionGeomBeveledText(const char* text, int size, int kerning, int italic,
                                      float (*profile)[2], int profileCount, int* count) {
    *count = 0;
    if (!profile || profileCount < 1) return nullptr;
    TextIndirect* t = outlineOf(text, size, kerning, italic, 0);
    if (!t) return nullptr;
    const float D = profile[profileCount - 1][0];
    // Offsets are percentages of the text's height: for a text 200 high, a curve value of 5 moves
    // the outline by 10.
    const float scale = (t->ymax - t->ymin) * 0.01f;
    for (int j = 0; j < profileCount; ++j)
        profile[j][1] *= scale;
    float m[16];
    // The rings run from z 0 down to -D, hence the shift upwards: a depth of 40 ends up between 20
    // and -20.
    centring(m, -(t->xmin + t->xmax) / 2, -(t->ymin + t->ymax) / 2, D / 2);
    std::vector<PHedronRecord*> all;
    for (int i = 0; i < t->count; ++i)
        for (PHedronRecord* p : bevelChar(contoursOf(t->segments[i]), profile, profileCount)) {
            gePHedronTransform(p, m);
            all.push_back(p);
        }
    TextIndirectFreeSegments(t);
    if (all.empty()) return nullptr;
    PHedronRecord** out = static_cast<PHedronRecord**>(std::calloc(all.size(), sizeof *out));
    if (!out) {
        for (PHedronRecord* p : all)
            gePHedronDispose(p);
        return nullptr;
    }
    for (PHedronRecord* p : all)
        out[(*count)++] = p;
    return out;
}

PHedronRecord** ActionTextMakeGeometry(int* count) {
    *count = 0;
    ActionTextKeepInRange();
    float profile[ACTION_TEXT_PROFILE_SAMPLES][2];
    const int n = ActionTextBevelProfile(profile);
    PHedronRecord** out;
    const float depth = float(ActionTextSetDepth);
    // A depth of 0 gives flat text whatever the curve. A constant curve needs no bevel and takes
    // the plain extrusion. Two points alone do not prove that, as a straight slope from 0 to 5
    // also keeps two, so their offsets are compared.
    if (depth < 0.01f)
        out = ActionGeomExtrudeText(ActionTextSetString, ActionTextSetSize, ActionTextSetKerning,
                                    ActionTextSetItalic, 0, count);
    else if (n == 2 && std::fabs(profile[0][1] - profile[1][1]) < 0.0001f)
        out = ActionGeomExtrudeText(ActionTextSetString, ActionTextSetSize, ActionTextSetKerning,
                                    ActionTextSetItalic, depth, count);
    else
        out = ActionGeomBeveledText(ActionTextSetString, ActionTextSetSize, ActionTextSetKerning,
                                    ActionTextSetItalic, profile, n, count);
    for (int i = 0; out && i < *count; ++i) {
        gePHedronSetSingleMaterial(out[i], 1);
        gePHedronSetSmoothAngle(out[i], GE_DEFAULT_SMOOTH_ANGLE);
    }
    return out;
}

// ---- Scene nodes -------------------------------------------------------------------------------

int16_t ActionPolyCounter = 1;

namespace {

void disposeAll(PHedronRecord** list, int count) {
    for (int i = 0; i < count; ++i)
        gePHedronDispose(list[i]);
}

// What the text made, in the log: a check that two makings gave the same solids.
void logMade(const char* what, PHedronRecord** list, int count) {
    long vertices = 0, faces = 0;
    for (int i = 0; i < count; ++i)
        if (list[i]) vertices += list[i]->nvertices, faces += list[i]->npolygons;
    Log("3D : %s %d polyhedra, %ld vertices, %ld faces\n", what, count, vertices, faces);
}

} // namespace

void ActionTextCreate() {
    int count = 0;
    PHedronRecord** list = ActionTextMakeGeometry(&count);
    if (!list) return;
    logMade("text created", list, count);
    // Set only once the node has accepted the polyhedra. Until then they are still owned here and
    // are disposed of below; the array itself is freed either way.
    bool taken = false;
    if (count > 0 && ActionDatabase()) {
        CoNode* axis = ActionNewAxis();
        char name[CO_NODE_NAME_SIZE];
        std::snprintf(name, sizeof name, "poly%d", ActionPolyCounter);
        ActionPolyCounter = int16_t(ActionPolyCounter + 1);
        if (CoNode* node = CoPHListAllocate(ActionDatabase(), name)) {
            taken = CoPHListAddListPolyhedra(node, list, count) != 0;
            CoNodeSetDrawSchematicCallback(node, ActionDrawIcon);
            if (axis) CoNodeAddChild(axis, node);
        }
    }
    if (!taken) disposeAll(list, count);
    std::free(list);
    ActionResultInvalidate();
}

void ActionTextReplace() {
    // Looked up before any geometry is made, so without a polyhedra node nothing is built.
    CoNode* node = ActionFindNodeOfType(CO_PHEDRA_LIST, 1, nullptr);
    if (!node) return;
    int count = 0;
    PHedronRecord** list = ActionTextMakeGeometry(&count);
    if (list) logMade("text replaced by", list, count);
    // Polyhedra the node refuses are still owned here. An empty result is not passed on, so the
    // node keeps what it had.
    if (list && count > 0 && !CoPHListSetListPolyhedra(node, list, count)) disposeAll(list, count);
    std::free(list);
    ActionResultInvalidate();
}
