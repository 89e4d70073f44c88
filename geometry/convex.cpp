// Concave polygon decomposition: projection into the polygon's plane, hole bridging, turn runs
// and the recursive cuts along legal split lines.
#include "geometry/convex.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Tolerance for repeated points, colinear runs and near-zero edges, in the units of the vertices.
// findClosest compares it with a squared distance, where it stands for a distance of 0.001.
constexpr float kTol = 0.000001f;
// Limits nested decomposeSimplePolygon calls: levels 0 to 64 run, and a call at level 65 gives up.
constexpr int kMaxLevel = 64;

using Outline = std::vector<PolyPoint>; // n points and the closing copy of the first

// One decomposition at a time: its source, the pieces made so far and whether a branch failed.
struct Decomposition {
    const PolygonRecord* source = nullptr;
    std::vector<PolygonRecord*> pieces;
    // Stays set until the next polygon. Other branches run on after a failure, and
    // gePolygonToConvex reads the flag once, at the end.
    bool lost = false;
    int level = 0;
} state;

// Passes the point to the line tests as a pair of floats, which relies on y lying directly after x
// in PolyPoint.
const float* xy(const PolyPoint& p) {
    return &p.x;
}

bool colinear(const PolyPoint& a, const PolyPoint& b, const PolyPoint& c) {
    return gePolygonColinear(xy(a), xy(b), xy(c), kTol);
}

// Appends a point, dropping one that repeats the last and straightening colinear runs.
void addClean(Outline& o, PolyPoint p) {
    if (!o.empty() && std::fabs(p.x - o.back().x) <= kTol && std::fabs(p.y - o.back().y) <= kTol)
        return;
    // The middle point is overwritten, so (0,0), (1,0), (2,0) leaves (0,0), (2,0). A straight
    // corner left in would be marked turn 0 and could break a clockwise run in two.
    if (o.size() >= 2 && colinear(o[o.size() - 2], o.back(), p)) {
        o.back() = p;
        return;
    }
    p.turn = 0;
    o.push_back(p);
}

// Straightens across the seam, where addClean cannot look, then appends the closing copy that
// markTurns and crossesPolygon read at P[n]. Callers take size() - 1 as the point count; an empty
// outline stays empty and gives -1, which their tests for fewer than three points catch.
void finishClean(Outline& o) {
    size_t n = o.size();
    if (n >= 3 && colinear(o[n - 2], o[n - 1], o[0])) o.pop_back();
    n = o.size();
    if (n >= 3 && colinear(o[n - 1], o[0], o[1])) o.erase(o.begin());
    if (!o.empty()) o.push_back(o[0]);
}

// Finds the start of a clockwise run, counting n - 1 as the point before 0. Turns 1 0 0 1 1 give
// 3, because index 0 continues the run that began there. -1 means that all turns agree.
int findFirstChange(const PolyPoint* P, int n) {
    for (int k = 0; k < n; ++k)
        if (P[k].turn == 1 && P[k == 0 ? n - 1 : k - 1].turn == 0) return k;
    return -1;
}

int nextTurn(const PolyPoint* P, int n, int k) {
    if (k < 0) return -1;
    for (int j = k + 1; j < n; ++j)
        if (P[j].turn == 1) return j;
    return -1;
}

// Follows the outline cyclically while the turn stays that of point k. Turns 1 0 0 1 1 with k = 3
// pass through 4 and 0, giving end 0, length 3 and wrapped true. Meeting k again ends the walk
// when all turns agree.
int runEnd(const PolyPoint* P, int n, int k, int* length, bool* wrapped) {
    *length = 0;
    *wrapped = false;
    if (k < 0) return -1;
    int end = k;
    *length = 1;
    for (;;) {
        int next = end + 1 == n ? 0 : end + 1;
        if (next == k || P[next].turn != P[k].turn) break;
        if (next == 0) *wrapped = true;
        end = next;
        ++*length;
    }
    return end;
}

struct Run {
    int start, end, length;
};

// The clockwise runs of an outline, in a list kept from call to call: a caller reads it before
// it cuts, so the cut's own calls may fill it again.
const std::vector<Run>& clockwiseRuns(const PolyPoint* P, int n) {
    static std::vector<Run> runs;
    runs.clear();
    int k = findFirstChange(P, n);
    while (k >= 0) {
        Run r{k, 0, 0};
        bool wrapped;
        r.end = runEnd(P, n, k, &r.length, &wrapped);
        runs.push_back(r);
        // A run that wraps is the last one. Its end is a low index, and searching on from there
        // would find the earlier runs again.
        if (wrapped) break;
        k = nextTurn(P, n, r.end);
    }
    return runs;
}

void printPoints(int level, const PolyPoint* P, int n) {
    for (int k = 0; k < n; ++k)
        geDebugPrint(level, "%3d %3d %d %6.4f %6.4f\n", k, P[k].i, P[k].turn,
                     static_cast<double>(P[k].x), static_cast<double>(P[k].y));
}

// Expects a line already known to cross no side. Such a line lies wholly inside or wholly outside,
// so testing its midpoint is enough.
bool legalSplitLine(const PolyPoint* P, int n, int s, int e) {
    if (s == e) {
        geDebugPrint(-1, "legalSplitLine: start %d == end %d\n", s, e);
        return false;
    }
    int d = std::abs(s - e);
    if (d <= 1 || n - d <= 1) return false;
    // Bridging a hole puts two points into the outline twice with the same i, and a line between
    // such copies would join a vertex to itself.
    if (P[s].i == P[e].i) {
        geDebugPrint(1, "legalSplitLine: start.i %d == end.i %d\n", P[s].i, P[e].i);
        return false;
    }
    float m[2] = {(P[s].x + P[e].x) * 0.5f, (P[s].y + P[e].y) * 0.5f};
    return pointInPolygon(P, n, m);
}

// bothNeighbourTests only turns down neighbours across the seam before the costlier crossing test;
// legalSplitLine refuses them in either case.
bool usable(const PolyPoint* P, int n, int g, int h, bool bothNeighbourTests) {
    int d = std::abs(g - h);
    if (d <= 1 || (bothNeighbourTests && n - d <= 1)) return false;
    if (crossesPolygon(P, n, xy(P[g]), xy(P[h]), true)) return false;
    return legalSplitLine(P, n, g, h);
}

// Indices are copied from the source through P[k].i, so projected and nudged coordinates never
// reach a piece. state.pieces holds the piece until it is handed to the callback or disposed of.
void emitConvexPiece(const PolyPoint* P, int n) {
    if (n < 3) return;
    const PolygonRecord* s = state.source;
    PolygonRecord* piece = gePolygonCreate(n);
    if (!piece) return;
    if (s->uvi && !gePolygonCreateUvlist(piece)) {
        gePolygonDispose(piece);
        return;
    }
    for (int k = 0; k < n; ++k) {
        int32_t at = P[k].i;
        piece->vi[k] = s->vi[at];
        piece->ni[k] = s->ni[at];
        if (s->uvi) piece->uvi[k] = s->uvi[at];
    }
    // The pieces stand for the source: they keep its material and its explicit normals.
    piece->material = s->material;
    piece->hasNormals = s->hasNormals;
    state.pieces.push_back(piece);
}

// The outlines of cuts, one per depth of the recursion: a cut's outline lives while the cut
// is decomposed, and its room is kept for the next cut at that depth.
std::vector<Outline> cutOutlines;
int cutDepth = 0;

// The points s .. e (cyclic) as a cleaned outline of its own, released by CutScope.
Outline& cutOut(const PolyPoint* P, int n, int s, int e) {
    if (cutOutlines.size() <= static_cast<size_t>(cutDepth)) cutOutlines.resize(cutDepth + 1);
    Outline& piece = cutOutlines[static_cast<size_t>(cutDepth)];
    piece.clear();
    // Both ends are counted, and the range goes round when e is before s: with n = 8, s = 6 and e
    // = 1 it has 4 points, 6, 7, 0, 1. The opposite side, 1 to 6, has 6, sharing both ends.
    int count = e - s + 1 + (e < s ? n : 0);
    piece.reserve(static_cast<size_t>(count) + 1);
    for (int j = 0; j < count; ++j)
        addClean(piece, P[(s + j) % n]);
    finishClean(piece);
    return piece;
}

// Gives deeper cuts the next slot. They may make cutOutlines grow and move its Outline objects;
// the point buffers stay put, so piece.data() remains valid, but the reference piece must not be
// used after the recursive call.
struct CutScope {
    CutScope() { ++cutDepth; }
    ~CutScope() { --cutDepth; }
};

int decomposeSimplePolygon(PolyPoint* P, int n, int changes, int first);
int decomposePolygon(PolyPoint* P, int n);

int splitSimplePolygon(const PolyPoint* P, int n, int s, int e) {
    geDebugPrint(1, "splitSimplePolygon: n %2d start %2d end %2d\n", n, s, e);
    Outline& piece = cutOut(P, n, s, e);
    CutScope scope;
    int m = static_cast<int>(piece.size()) - 1;
    // A side that cleaning leaves with fewer than three points has no area and counts as done.
    if (m < 3) return 1;
    markTurns(piece.data(), m);
    int first;
    int changes = countChanges(piece.data(), m, &first);
    return decomposeSimplePolygon(piece.data(), m, changes, first);
}

// Goes back to decomposePolygon, which marks the turns itself and accepts a side that still has
// three or more clockwise runs.
int splitPolygon(const PolyPoint* P, int n, int s, int e) {
    geDebugPrint(1, "splitPolygon: n %2d start %2d end %2d\n", n, s, e);
    Outline& piece = cutOut(P, n, s, e);
    CutScope scope;
    int m = static_cast<int>(piece.size()) - 1;
    if (m < 3) return 1;
    return decomposePolygon(piece.data(), m);
}

// Both sides of a cut are always decomposed, whatever the first gives.
int cutSimple(const PolyPoint* P, int n, int g, int h) {
    int a = splitSimplePolygon(P, n, g, h);
    int b = splitSimplePolygon(P, n, h, g);
    return a | b;
}

// The first usable pair inside one run, g before h along it.
bool pairInsideRun(const PolyPoint* P, int n, Run r, int* g, int* h) {
    for (int a = 0; a < r.length; ++a)
        for (int b = 0; a < r.length - 1 - b; ++b) {
            *g = (r.start + a) % n;
            *h = (r.end - b + n) % n;
            if (usable(P, n, *g, *h, true)) return true;
        }
    return false;
}

// Searches the points outside the run from their middle, first back towards end and then on
// towards first. With n = 8, first = 2 and end = 4, c is 7 and the order is 7, 6, 5, 0, 1.
int findPartner(const PolyPoint* P, int n, int k, int first, int end) {
    int c = end < first ? (end + first) / 2 : ((end + first + n) / 2) % n;
    auto good = [&](int i) {
        return !crossesPolygon(P, n, xy(P[k]), xy(P[i]), true) && legalSplitLine(P, n, k, i);
    };
    for (int i = c, steps = 0; i != end && steps < n; i = (i + n - 1) % n, ++steps)
        if (good(i)) return i;
    for (int i = (c + 1) % n, steps = 0; i != first && steps < n; i = (i + 1) % n, ++steps)
        if (good(i)) return i;
    return -1;
}

int decomposeOneChange(PolyPoint* P, int n, int first) {
    int len;
    bool wrapped;
    int end = runEnd(P, n, first, &len, &wrapped);
    int middle, partner = -1;
    if (len < 2) {
        // A run of one point is paired with the point half-way round: n = 7 and first = 5 give
        // partner 1.
        partner = n > 4 ? (first + n / 2) % n : (first + 2) % n;
        middle = first;
    } else {
        middle = end < first ? ((first + end + n) / 2) % n : (first + end) / 2;
        // Each point of the run gets one try, from the middle on and then from its start: a run 3
        // to 6 is tried as 4, 5, 6, 3.
        for (int attempt = 0; attempt < len; ++attempt) {
            partner = findPartner(P, n, middle, first, end);
            if (partner >= 0) break;
            middle = middle == end ? first : (middle + 1) % n;
        }
    }
    int d = std::abs(partner - middle);
    // A cut needs at least one point on either side of the line, hence two steps both ways.
    // Without that the outline is kept as one piece and state.lost is not set.
    if (partner < 0 || partner >= n || d < 2 || n - d < 2) {
        geDebugPrint(-1, "decomposeSimplePolygon: n %d opposite %d and middle %d too close\n", n,
                     partner, middle);
        geDebugPrint(-1, "n %3d firstChange %3d endFirstChange %3d\n", n, first, end);
        printPoints(-1, P, n);
        emitConvexPiece(P, n);
        return 1;
    }
    return cutSimple(P, n, partner, middle);
}

// Prefers a line from one clockwise run to the other, then a line inside a run of three or more
// points, then any usable pair.
int decomposeTwoChanges(PolyPoint* P, int n, int first) {
    int len1, len2;
    bool wrapped;
    int end1 = runEnd(P, n, first, &len1, &wrapped);
    int second = nextTurn(P, n, end1);
    int end2 = runEnd(P, n, second, &len2, &wrapped);
    int g, h;
    for (int a = 0; a < len1; ++a)
        for (int b = 0; b < len2; ++b) {
            g = (first + a) % n, h = (end2 - b + n) % n;
            if (usable(P, n, g, h, false)) return cutSimple(P, n, g, h);
        }
    if (len1 > 2 && pairInsideRun(P, n, {first, end1, len1}, &g, &h)) return cutSimple(P, n, g, h);
    if (len2 > 2 && pairInsideRun(P, n, {second, end2, len2}, &g, &h)) return cutSimple(P, n, g, h);
    // Starting half-way round from g tries evenly sized cuts first: with n = 8 and g = 0, h goes
    // 4, 5, 6, 7, 0, 1, 2, 3.
    for (g = 0; g < n; ++g)
        for (int j = 0; j < n; ++j) {
            h = (n / 2 + j) % n;
            if (usable(P, n, g, h, true)) return cutSimple(P, n, g, h);
        }
    geDebugPrint(-1, "decomposeSimplePolygon: no split\n");
    state.lost = true;
    return 0;
}

// changes and first must come from countChanges on this same outline. The refusal at the limit
// returns before level is raised, and the other paths all reach the decrement, so level equals the
// calls in progress.
int decomposeSimplePolygon(PolyPoint* P, int n, int changes, int first) {
    if (state.level > kMaxLevel) {
        geDebugPrint(-1, "decomposeSimplePolygon: level %3d truncating\n", state.level);
        state.lost = true;
        return 0;
    }
    ++state.level;
    geDebugPrint(0, "decomposeSimplePolygon: n %2d changes %d\n", n, changes);
    printPoints(2, P, n);
    int result;
    if (changes == 0) {
        emitConvexPiece(P, n);
        result = 1;
    } else if (changes == 1) {
        result = decomposeOneChange(P, n, first);
    } else if (changes == 2) {
        result = decomposeTwoChanges(P, n, first);
    } else {
        geDebugPrint(-1, "decomposeSimplePolygon: changes %d > 2\n", changes);
        state.lost = true;
        result = 0;
    }
    --state.level;
    return result;
}

int cutGeneral(const PolyPoint* P, int n, int g, int h) {
    int a = splitPolygon(P, n, g, h);
    int b = splitPolygon(P, n, h, g);
    return a | b;
}

// Cuts until a part has at most two clockwise runs, which is what decomposeSimplePolygon can
// handle. Lines from the first run to another are tried before lines inside a run.
int decomposePolygon(PolyPoint* P, int n) {
    markTurns(P, n);
    int first;
    int changes = countChanges(P, n, &first);
    geDebugPrint(0, "decomposePolygon: n %2d numChanges %d\n", n, changes);
    if (changes < 3) return decomposeSimplePolygon(P, n, changes, first);
    printPoints(2, P, n);
    // This list is gathered by the same walk as countChanges uses, so it has at least three
    // entries here and runs[0] exists.
    const std::vector<Run>& runs = clockwiseRuns(P, n);
    const Run& A = runs[0];
    for (size_t r = 1; r < runs.size(); ++r)
        for (int a = 0; a < A.length; ++a)
            for (int b = 0; b < runs[r].length; ++b) {
                int g = (A.start + a) % n, h = (runs[r].end - b + n) % n;
                if (usable(P, n, g, h, false)) return cutGeneral(P, n, g, h);
            }
    int g, h;
    for (const Run& R : runs)
        if (pairInsideRun(P, n, R, &g, &h)) return cutGeneral(P, n, g, h);
    // h stays above g because cutGeneral takes both sides of the line, so the reversed pair would
    // be the same cut.
    for (g = 0; g < n; ++g)
        for (h = n - 1; h > g; --h)
            if (usable(P, n, g, h, true)) return cutGeneral(P, n, g, h);
    geDebugPrint(-1, "decomposePolygon: no split\n");
    state.lost = true;
    return 0;
}

// The squared distance from point k of the outline to h is the best so far and the bridge
// crosses neither the outline nor the hole.
int findClosest(const Outline& O, const float h[2], const Outline& H) {
    int n = static_cast<int>(O.size()) - 1, m = static_cast<int>(H.size()) - 1;
    float best = FLT_MAX;
    int answer = -1;
    for (int k = 0; k < n; ++k) {
        float dx = O[k].x - h[0], dy = O[k].y - h[1];
        float d2 = dx * dx + dy * dy;
        // A hole point that practically coincides with an outline point needs no crossing test, as
        // the bridge has almost no length.
        if (d2 < best && (d2 < kTol || (!crossesPolygon(O.data(), n, xy(O[k]), h, true) &&
                                        !crossesPolygon(H.data(), m, xy(O[k]), h, true)))) {
            best = d2;
            answer = k;
        }
    }
    return answer;
}

// Moves point p by a thousandth of a side, towards the next point when a is positive and otherwise
// towards the previous: 0.01 on a side 10 long. The closing copy is refreshed because p may be 0.
void nudgePoint(PolyPoint* P, int n, int p, int a) {
    p %= n;
    int next = (p + 1) % n, previous = (p + n - 1) % n;
    if (a > 0) {
        P[p].x += 0.001f * (P[next].x - P[p].x);
        P[p].y += 0.001f * (P[next].y - P[p].y);
    } else {
        P[p].x -= 0.001f * (P[p].x - P[previous].x);
        P[p].y -= 0.001f * (P[p].y - P[previous].y);
    }
    P[n] = P[0];
}

// Success leaves both points moved; failure restores them and the closing copy, so the next
// combination starts from the same outline. The crossing test is not strict because the two lines
// tested are sides of the outline itself.
bool tryNudge(PolyPoint* P, int n, int c, int c2, int a, int b, int k, int l) {
    int p = (c + k) % n, q = (c2 + l) % n;
    PolyPoint savedP = P[p], savedQ = P[q];
    nudgePoint(P, n, p, a);
    nudgePoint(P, n, q, b);
    if (!crossesPolygon(P, n, xy(P[c % n]), xy(P[(c + 1) % n]), false) &&
        !crossesPolygon(P, n, xy(P[c2 % n]), xy(P[(c2 + 1) % n]), false))
        return true;
    P[q] = savedQ;
    P[p] = savedP;
    P[n] = P[0];
    return false;
}

// Moves the two copies of a bridge apart so the joined outline does not run over itself.
void perturbConnection(PolyPoint* P, int n, int c, int c2) {
    for (int a : {-1, 1})
        for (int b : {-1, 1})
            for (int k : {0, 1})
                for (int l : {0, 1})
                    if (tryNudge(P, n, c, c2, a, b, k, l)) return;
    geDebugPrint(-1, "gePolygonToConvex: perturbConnection %d - %d failed!\n", c, c2);
}

// The projection axes: each with a negative component is turned round, and the pair swapped
// when the first runs along y and the second along x.
void fixDirections(float u[3], float v[3]) {
    for (float* w : {u, v})
        if (w[0] < 0 || w[1] < 0 || w[2] < 0)
            for (int c = 0; c < 3; ++c)
                w[c] = -w[c];
    if (std::fabs(u[1] - 1) < 0.0001f && std::fabs(v[0] - 1) < 0.0001f)
        for (int c = 0; c < 3; ++c)
            std::swap(u[c], v[c]);
    geDebugPrint(2, "fixDirections: 1 %6.4f %6.4f %6.4f\n", static_cast<double>(u[0]),
                 static_cast<double>(u[1]), static_cast<double>(u[2]));
    geDebugPrint(2, "fixDirections: 2 %6.4f %6.4f %6.4f\n", static_cast<double>(v[0]),
                 static_cast<double>(v[1]), static_cast<double>(v[2]));
}

void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float length(const float a[3]) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// Releases pieces that were never handed over: leftovers when a new polygon starts, and those of a
// polygon that lost a branch.
void disposePieces() {
    for (PolygonRecord* p : state.pieces)
        gePolygonDispose(p);
    state.pieces.clear();
}

} // namespace

// 1 marks a clockwise corner, 0 a counter-clockwise or straight one. Arriving along (1,0) and
// leaving along (0,-1) gives 0*0 - 1*(-1) = 1, so turn is 1. The closing copy must already be in
// place, since the last corner reads P[n].
void markTurns(PolyPoint* P, int n) {
    for (int k = 0; k < n; ++k) {
        const PolyPoint& previous = P[k == 0 ? n - 1 : k - 1];
        float inX = P[k].x - previous.x, inY = P[k].y - previous.y;
        float outX = P[k + 1].x - P[k].x, outY = P[k + 1].y - P[k].y;
        P[k].turn = outX * inY - inX * outY > 0 ? 1 : 0;
    }
}

// Counts clockwise runs. A mixed outline has as many of them as of the other kind, so the count
// does not depend on which way the outline winds. Turns 0 1 1 0 1 0 give first = 1 and a count of
// 2.
int countChanges(const PolyPoint* P, int n, int* first) {
    *first = findFirstChange(P, n);
    int changes = 0;
    for (int k = *first; k >= 0;) {
        ++changes;
        int length;
        bool wrapped;
        int end = runEnd(P, n, k, &length, &wrapped);
        if (wrapped) break;
        k = nextTurn(P, n, end);
    }
    return changes;
}

bool pointInPolygon(const PolyPoint* P, int n, const float m[2]) {
    // The probe runs to beyond the outline's box, at a slant that rarely meets a point exactly.
    float lo[2] = {FLT_MAX, FLT_MAX}, hi[2] = {-FLT_MAX, -FLT_MAX};
    for (int k = 0; k < n; ++k) {
        lo[0] = std::fmin(lo[0], P[k].x);
        lo[1] = std::fmin(lo[1], P[k].y);
        hi[0] = std::fmax(hi[0], P[k].x);
        hi[1] = std::fmax(hi[1], P[k].y);
    }
    // The reach exceeds the box's width and height, so a probe from inside the box ends outside
    // it: a box of 300 by 400 gives 1401. An odd number of sides hit then means that m is inside.
    float reach = std::fmax(1000.f, 2 * ((hi[0] - lo[0]) + (hi[1] - lo[1])) + 1);
    float end[2] = {m[0] + reach * 1.0001f, m[1] + reach};
    int count = 0;
    int32_t touch;
    for (int k = 0; k < n; ++k)
        if (intersectLine(xy(P[k == 0 ? n - 1 : k - 1]), xy(P[k]), m, end, &touch)) ++count;
    return count % 2 == 1;
}

bool crossesPolygon(const PolyPoint* P, int n, const float a[2], const float b[2], bool strict) {
    int touches = 0;
    for (int k = 1; k <= n; ++k) {
        int32_t touch;
        bool hit = intersectLine(xy(P[k - 1]), xy(P[k]), a, b, &touch);
        // A strict test takes every hit as a crossing; the other passes over a hit that is
        // reported together with a touch.
        if (hit && (strict || !touch)) return true;
        // A split line touches up to four sides at its two ends; a fifth is a crossing.
        if (!hit && touch && ++touches >= 5) return true;
    }
    return false;
}

// Pieces are handed out only after the whole decomposition has succeeded, so a return of 0 means
// that callback was not called. The working state is shared by all calls, so two threads must not
// be in here at once.
int gePolygonToConvex(PolygonRecord* polygon, const geVec3* vertices, gePieceCallback callback,
                      void* data) {
    if (!polygon || !vertices || !callback) return 0;
    if (polygon->outNvert < 3) return 0;
    state.source = polygon;
    state.lost = false;
    state.level = 0;
    cutDepth = 0;
    cutOutlines.reserve(128);
    disposePieces();

    int separators = 0;
    for (int k = 0; k < polygon->nvert; ++k)
        if (polygon->vi[k] < 0) ++separators;
    Outline outline;
    try {
        // A square with a square hole has nvert 9 and one separator, giving 11: ten points once
        // the hole is joined, and the closing copy.
        outline.reserve(static_cast<size_t>(polygon->nvert + separators + 1));
    } catch (const std::bad_alloc&) {
        geDebugPrint(-1, "gePolygonToConvex: Couldnot allocate %d PolyPoints\n",
                     polygon->nvert + separators + 1);
        return 0;
    }

    const int32_t* vi = polygon->vi;
    const float* o = vertices[vi[0]];
    float u[3], v[3];
    // Absolute differences may tilt this axis out of the polygon's plane. Unless it runs along the
    // normal, the projection then merely stretches or mirrors the outline, which leaves its
    // crossings and its runs of equal turns intact.
    for (int c = 0; c < 3; ++c)
        u[c] = std::fabs(vertices[vi[1]][c] - o[c]);
    auto tiny = [&] { return u[0] < kTol && u[1] < kTol && u[2] < kTol; };
    // If the first points coincide, the edges after them are added until the axis has some length.
    for (int s = 1; tiny() && s + 1 < polygon->outNvert; ++s)
        for (int c = 0; c < 3; ++c)
            u[c] += std::fabs(vertices[vi[s + 1]][c] - vertices[vi[s]][c]);
    float len = length(u);
    if (len > 0.0001f)
        for (float& c : u)
            c /= len;
    cross(u, polygon->normal, v);
    if (length(v) < 0.0001f) {
        // The first axis runs along the normal: take one in the plane instead.
        const float* nrm = polygon->normal;
        // The coordinate axis least aligned with the normal keeps the cross product away from
        // zero. Normal (0,0,1) picks x, giving u = (0,1,0) and v = (1,0,0), which fixDirections
        // then swaps.
        int least = 0;
        for (int c = 1; c < 3; ++c)
            if (std::fabs(nrm[c]) < std::fabs(nrm[least])) least = c;
        float axis[3] = {0, 0, 0};
        axis[least] = 1;
        cross(nrm, axis, u);
        len = length(u);
        if (len < 0.0001f) return 0; // no plane: the polygon has no normal
        for (float& c : u)
            c /= len;
        cross(u, nrm, v);
    }
    fixDirections(u, v);
    // Coordinates are taken relative to the first vertex. The index stored is the position k in
    // vi, not the vertex number, so that a piece can look up ni and uvi with it too.
    auto project = [&](int k) {
        const float* p = vertices[vi[k]];
        float d[3] = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
        return PolyPoint{d[0] * u[0] + d[1] * u[1] + d[2] * u[2],
                         d[0] * v[0] + d[1] * v[1] + d[2] * v[2], k, 0};
    };
    for (int k = 0; k < polygon->outNvert; ++k)
        addClean(outline, project(k));
    finishClean(outline);

    // Holes, each bridged to the outline joined so far.
    for (int start = polygon->outNvert; start < polygon->nvert;) {
        // start stands on a negative separator, and the hole runs from the entry after it to the
        // next separator or the end.
        int begin = start + 1, end = begin;
        while (end < polygon->nvert && vi[end] >= 0)
            ++end;
        start = end;
        if (end - begin < 3) continue;
        Outline hole;
        for (int k = begin; k < end; ++k)
            addClean(hole, project(k));
        finishClean(hole);
        int m = static_cast<int>(hole.size()) - 1;
        int n = static_cast<int>(outline.size()) - 1;
        if (m < 3 || n < 3) continue;
        int c = -1, s = 0;
        // The hole's points are tried in order until one has an outline point it can be bridged
        // to; s and c then name the two ends of the bridge.
        for (; s < m; ++s) {
            c = findClosest(outline, xy(hole[static_cast<size_t>(s)]), hole);
            if (c >= 0) break;
            geDebugPrint(1, "findClosest: startIdx %d not valid\n", s);
        }
        geDebugPrint(0, "gePolygonToConvex: insertPos %d\n", c);
        if (c < 0) continue;
        Outline joined;
        joined.reserve(static_cast<size_t>(n + m + 3));
        // The walk goes to point c, round the hole from s back to s, and on from c again. With n =
        // 4, m = 4 and c = 1 that is 2 + 5 + 3 = 10 points. The hole keeps its stored order, so it
        // has to wind against the outline.
        for (int k = 0; k <= c; ++k)
            joined.push_back(outline[static_cast<size_t>(k)]);
        for (int k = 0; k <= m; ++k)
            joined.push_back(hole[static_cast<size_t>((s + k) % m)]);
        for (int k = c; k < n; ++k)
            joined.push_back(outline[static_cast<size_t>(k)]);
        joined.push_back(joined[0]);
        outline.swap(joined);
        // The bridge runs out from c to c + 1 and back from c + m + 1 to c + m + 2, which lie on
        // top of each other until they are nudged apart.
        perturbConnection(outline.data(), n + m + 2, c, c + m + 1);
    }

    int n = static_cast<int>(outline.size()) - 1;
    int result = n >= 3 ? decomposePolygon(outline.data(), n) : 0;
    if (state.lost) { // part of the outline found no split: keep the polygon whole
        disposePieces();
        return 0;
    }
    // The pieces leave the shared state before the first callback, so a callback may itself
    // decompose another polygon. Nothing here disposes of them afterwards; they are the callback's
    // to release.
    std::vector<PolygonRecord*> pieces;
    pieces.swap(state.pieces);
    for (PolygonRecord* piece : pieces)
        callback(data, piece);
    return result;
}
