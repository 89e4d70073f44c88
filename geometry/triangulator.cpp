// The polygon triangulator: loops classified by their vertices, a left-to-right sweep that cuts
// the polygon into x-monotone pieces with diagonals, and a stack walk that sends each piece as
// strips, continuing a strip across fans where a fan starts from the strip's last edge.
// Failures inside the work raise TriFailure, caught at each protocol entry, which abandons the
// polygon through in_error.
#include "geometry/triangulator.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

struct TriRay;

// A node of a circular, doubly linked loop. Diagonal duplicates nodes, so two of them may carry
// the same data pointer and one input vertex can belong to several pieces.
struct TriVert {
    TriVert* next;
    TriVert* prev;
    TriRay* edge; // the sweep edge that ends here
    int32_t cls;
    float x, y;
    void* data;
};

// The edges that cross the sweep line, listed from top to bottom. The helper is used on edges
// whose inside is 1: it is the vertex a diagonal into the region above that edge goes to.
struct TriRay {
    TriRay* next; // towards the bottom of the list
    TriRay* prev;
    TriVert* helper;
    int32_t inside; // the region between this edge and the one above lies inside
    int32_t merge;  // the helper is a merge vertex
    float a, b, c;
};

// Vertex class codes: bit 1 a reflex extreme or bad vertex, 64 a duplicate, 128 invalid.
enum : int32_t {
    // EndPolygon tests the OR of a loop's codes. START, END, FORWARD and BACKWARD together give 10
    // | 6 | 18 | 34 = 62, with bit 1 clear, so such a loop is already x-monotone. One SPLIT (5) or
    // MERGE (9) sets the bit and sends the polygon to the sweep.
    CLS_NONE = 0,
    CLS_SPLIT = 5,
    CLS_END = 6,
    CLS_MERGE = 9,
    CLS_START = 10,
    CLS_FORWARD = 18,
    CLS_BACKWARD = 34,
    CLS_DUPLICATE = 65,
    CLS_INVALID = 129,
};

// A is the chain reached through prev from the first vertex, B the one reached through next. CLOSE
// is given to the last vertex only; it equals neither chain, so Process fans that vertex over the
// whole stack.
enum Side { SIDE_A, SIDE_B, SIDE_CLOSE };

struct TriFailure {
    const char* message;
};

[[noreturn]] void Fail(const char* message) {
    throw TriFailure{message};
}

// Fixed-size elements carved from blocks that double; given-back elements are reused first.
template <typename T>
class Pool {
public:
    ~Pool() { Clear(); }
    // The element comes back uninitialised, or with a stale link in its first bytes, and no
    // constructor runs. Callers therefore assign the whole struct before they use it.
    T* Get() {
        if (free_) {
            T* element = free_;
            free_ = *reinterpret_cast<T**>(free_);
            return element;
        }
        if (used_ == blockSize_) {
            if (blocks_.size() >= 32) Fail("out of memory");
            size_t size = planned_;
            T* block = static_cast<T*>(std::malloc(size * sizeof(T)));
            if (!block) Fail("out of memory");
            blocks_.push_back(block);
            blockSize_ = size;
            used_ = 0;
            planned_ = size * 2;
        }
        return &blocks_.back()[used_++];
    }
    // The free-list link overwrites the start of the element, so nothing may be read from it after
    // this call.
    void Give(T* element) {
        *reinterpret_cast<T**>(element) = free_;
        free_ = element;
    }
    // Releases every block; the next polygon starts with a block as large as the last used.
    void Clear() {
        for (T* block : blocks_)
            std::free(block);
        blocks_.clear();
        free_ = nullptr;
        used_ = blockSize_ = 0;
        // Blocks of 256, 512 and 1024 leave planned_ at 2048, and one Clear brings it to 1024.
        // Every further Clear halves it again, even if nothing was allocated in between, but not
        // below first_.
        if (planned_ >= 2 * first_ && planned_ >= 2) planned_ /= 2;
    }
    void SetFirst(size_t n) { first_ = planned_ = n; }

private:
    std::vector<T*> blocks_;
    T* free_ = nullptr;
    size_t used_ = 0, blockSize_ = 0;
    size_t first_ = 1, planned_ = 1;
};

// One for the whole program (see the header).
bool swapPending = false;

} // namespace

struct Triangulator {
    int16_t polyDepth = 0;
    int16_t loopDepth = 0;
    Pool<TriVert> vertices;
    Pool<TriRay> rays;
    int16_t loopMode = 0;
    int32_t loopCount = 0;
    int32_t classUnion = 0;
    std::vector<TriVert*> queue;
    std::vector<TriVert*> stack;
    int top = -1;
    Side lastSide = SIDE_A;
    TriVert* loopHead = nullptr;
    TriVert* loopTail = nullptr;
    TriRay* topRay = nullptr;
    TriRay* bottomRay = nullptr;
    TriVert* stripP = nullptr;
    TriVert* stripQ = nullptr;
    bool stripOpen = false;
    TriCallback beginPolygon, endPolygon, beginStrip, swap;
    TriVertexCallback vertex;
    TriCallback endStrip;
    TriErrorCallback error;
};

namespace {

// u precedes w: left of it, or at the same x and lower.
bool Precedes(const TriVert* u, const TriVert* w) {
    return u->x < w->x || (u->x == w->x && u->y < w->y);
}

// The loop's first and last vertex; among vertices at one point the first met walking forward.
void FirstLast(TriVert* start, TriVert** first, TriVert** last) {
    TriVert* f = start;
    TriVert* l = start;
    for (TriVert* v = start->next; v != start; v = v->next) {
        if (Precedes(v, f)) f = v;
        if (Precedes(l, v)) l = v;
    }
    *first = f;
    *last = l;
}

// Valid only for the first vertex of a loop, where the corner cannot be reflex, so its turn gives
// the direction of the whole loop. For f (0,0), n (2,0), p (0,2) the turn is 2 * 2 = 4,
// counterclockwise. With a turn of zero the lower neighbour decides.
bool CounterClockwiseAt(const TriVert* f) {
    const TriVert* p = f->prev;
    const TriVert* n = f->next;
    float turn = f->x * (n->y - p->y) + n->x * (p->y - f->y) + p->x * (f->y - n->y);
    return turn > 0 || (turn == 0 && n->y < p->y);
}

void Reverse(TriVert* start) {
    TriVert* v = start;
    do {
        std::swap(v->next, v->prev);
        v = v->prev; // the old next
    } while (v != start);
}

// Assumes that the inside lies to the left of the direction of travel. For v (2,1) with p (0,0)
// and n (0,2), both neighbours are to the left and the turn is 4, so v is an END; swapping p and n
// gives -4, a MERGE. A zero turn there is a spike folded back on itself and is INVALID.
int32_t ClassOf(const TriVert* v) {
    const TriVert* p = v->prev;
    const TriVert* n = v->next;
    float turn = (n->y - p->y) * v->x + n->x * (p->y - v->y) + p->x * (v->y - n->y);
    if (p->x < v->x && v->x < n->x) return CLS_FORWARD;
    if (n->x < v->x && v->x < p->x) return CLS_BACKWARD;
    if (p->x == v->x && v->x == n->x) {
        if (p->y < v->y) return CLS_FORWARD;
        if (p->y == v->y) return CLS_DUPLICATE;
        return CLS_BACKWARD;
    }
    if (p->x == v->x) {
        if (p->y < v->y) return n->x < v->x ? CLS_END : CLS_FORWARD;
        if (p->y > v->y) return n->x < v->x ? CLS_BACKWARD : CLS_START;
        return CLS_INVALID;
    }
    if (n->x == v->x) {
        if (n->y < v->y) return v->x < p->x ? CLS_BACKWARD : CLS_MERGE;
        if (n->y > v->y) return p->x < v->x ? CLS_FORWARD : CLS_SPLIT;
        return CLS_INVALID;
    }
    if (p->x < v->x && n->x < v->x) return turn < 0 ? CLS_MERGE : turn > 0 ? CLS_END : CLS_INVALID;
    if (v->x < p->x && v->x < n->x)
        return turn < 0 ? CLS_SPLIT : turn > 0 ? CLS_START : CLS_INVALID;
    return CLS_INVALID;
}

int32_t ClassifyLoop(TriVert* start) {
    int32_t all = 0;
    TriVert* v = start;
    do {
        v->cls = ClassOf(v);
        all |= v->cls;
        v = v->next;
    } while (v != start);
    return all;
}

// Orients a loop by its mode and classifies it; mode 4 leaves it for the sweep.
int32_t OrientLoop(TriVert* head, int16_t mode) {
    // The vertices keep CLS_NONE, which tells the sweep to choose the direction when it reaches
    // the loop.
    if (mode == IN_LOOP_BY_NESTING || mode < 0 || mode > 4) return 0;
    if (mode == IN_LOOP_CLOCKWISE || mode == IN_LOOP_COUNTERCLOCKWISE) {
        TriVert *f, *l;
        FirstLast(head, &f, &l);
        if (CounterClockwiseAt(f) != (mode == IN_LOOP_COUNTERCLOCKWISE)) Reverse(head);
    } else if (mode == IN_LOOP_REVERSED) {
        Reverse(head);
    }
    return ClassifyLoop(head);
}

// Position of p against an edge's line: positive above, negative below, zero on it.
float SideOf(const TriRay* e, const TriVert* p) {
    return e->c + (e->a * p->x + e->b * p->y);
}

// v has to precede w, or the sign that SideOf gives is reversed. For v (0,0) and w (2,0) the line
// is a = 0, b = 2, c = 0, and a point at (1,1) gives 2, above.
void Aim(TriRay* e, const TriVert* v, const TriVert* w) {
    e->a = v->y - w->y;
    e->b = w->x - v->x;
    e->c = -e->b * w->y - e->a * w->x;
}

// ---------------------------------------------------------------- sending strips

void SendVertex(Triangulator* t, TriVert* v) {
    // A swap goes out only together with the vertex it applies to, so two calls of Toggle with no
    // vertex between them cancel and nothing is sent.
    if (swapPending && t->swap) t->swap();
    swapPending = false;
    if (t->vertex) t->vertex(v->data);
}

void Toggle() {
    swapPending = !swapPending;
}

void Restart(Triangulator* t) {
    if (t->stripOpen && t->endStrip) t->endStrip();
    if (t->beginStrip) t->beginStrip();
    swapPending = false;
    t->stripOpen = true;
}

// The pair is ordered: stripP is the corner the next vertex would replace and stripQ the one it
// would keep, with any pending swap already counted in. Sending v from (P, Q) draws P, Q, v and
// leaves (v, Q); a Toggle first leaves (P, v) instead. A reversed pair does not match, because its
// triangles would be turned over.
bool StripIs(const Triangulator* t, const TriVert* p, const TriVert* q) {
    return t->stripP == p && t->stripQ == q;
}

void SetStrip(Triangulator* t, TriVert* p, TriVert* q) {
    t->stripP = p;
    t->stripQ = q;
}

// Triangles (S[j-1], S[j], v) for j from n-1 down to t, cut off the top on side A or B.
void SendSameSide(Triangulator* tr, Side side, TriVert* v, int n, int t) {
    std::vector<TriVert*>& S = tr->stack;
    if (side == SIDE_A) {
        // The fan around v can continue the open strip from the top of the stack downwards, or
        // from the far end of the cut upwards; failing both, it starts a new strip. With n = 4 and
        // t = 2 the first way sends v, S[1], the second v, S[3], and a new strip v, S[3], S[2],
        // S[1]: two triangles each time.
        if (StripIs(tr, S[n - 1], S[n - 2])) {
            SendVertex(tr, v);
            Toggle();
            for (int i = n - 3; i >= t - 1; --i)
                Toggle(), SendVertex(tr, S[i]);
            SetStrip(tr, v, S[t - 1]);
        } else if (StripIs(tr, S[t], S[t - 1])) {
            Toggle();
            SendVertex(tr, v);
            for (int i = t + 1; i <= n - 1; ++i)
                SendVertex(tr, S[i]), Toggle();
            SetStrip(tr, S[n - 1], v);
        } else {
            Restart(tr);
            SendVertex(tr, v);
            SendVertex(tr, S[n - 1]);
            for (int i = n - 2; i >= t - 1; --i)
                Toggle(), SendVertex(tr, S[i]);
            SetStrip(tr, v, S[t - 1]);
        }
    } else {
        // On side B the same edges are matched in the opposite order, which keeps the winding
        // equal to that of side A.
        if (StripIs(tr, S[n - 2], S[n - 1])) {
            Toggle();
            SendVertex(tr, v);
            for (int i = n - 3; i >= t - 1; --i)
                SendVertex(tr, S[i]), Toggle();
            SetStrip(tr, S[t - 1], v);
        } else if (StripIs(tr, S[t - 1], S[t])) {
            SendVertex(tr, v);
            Toggle();
            for (int i = t + 1; i <= n - 1; ++i)
                Toggle(), SendVertex(tr, S[i]);
            SetStrip(tr, v, S[n - 1]);
        } else {
            Restart(tr);
            SendVertex(tr, S[n - 1]);
            SendVertex(tr, v);
            for (int i = n - 2; i >= t - 1; --i)
                SendVertex(tr, S[i]), Toggle();
            SetStrip(tr, S[t - 1], v);
        }
    }
}

// Triangles (S[j-1], S[j], v) for j from 1 to n-1: v sees the whole stack.
void SendOtherSide(Triangulator* tr, Side last, TriVert* v, int n) {
    std::vector<TriVert*>& S = tr->stack;
    if (last == SIDE_A) {
        if (StripIs(tr, S[1], S[0])) {
            Toggle();
            SendVertex(tr, v);
            for (int i = 2; i <= n - 1; ++i)
                SendVertex(tr, S[i]), Toggle();
            SetStrip(tr, S[n - 1], v);
        } else if (StripIs(tr, S[n - 1], S[n - 2])) {
            SendVertex(tr, v);
            Toggle();
            for (int i = n - 3; i >= 0; --i)
                Toggle(), SendVertex(tr, S[i]);
            SetStrip(tr, v, S[0]);
        } else {
            // With n = 3 this sends S[0], v, S[1], then a swap and S[2]. The swap keeps v in the
            // strip, giving S[0] v S[1] and S[1] v S[2].
            Restart(tr);
            SendVertex(tr, S[0]);
            SendVertex(tr, v);
            for (int i = 1; i <= n - 1; ++i)
                SendVertex(tr, S[i]), Toggle();
            SetStrip(tr, S[n - 1], v);
        }
    } else {
        if (StripIs(tr, S[0], S[1])) {
            SendVertex(tr, v);
            Toggle();
            for (int i = 2; i <= n - 1; ++i)
                Toggle(), SendVertex(tr, S[i]);
            SetStrip(tr, v, S[n - 1]);
        } else if (StripIs(tr, S[n - 2], S[n - 1])) {
            Toggle();
            SendVertex(tr, v);
            for (int i = n - 3; i >= 0; --i)
                SendVertex(tr, S[i]), Toggle();
            SetStrip(tr, S[0], v);
        } else {
            Restart(tr);
            SendVertex(tr, v);
            SendVertex(tr, S[0]);
            for (int i = 1; i <= n - 1; ++i)
                Toggle(), SendVertex(tr, S[i]);
            SetStrip(tr, v, S[n - 1]);
        }
    }
}

// Tells whether the corner at A, between B and v, is convex for its side. On side A with B (0,0)
// and A (1,1), v (2,0) gives 2 and is cut, while v (2,3) gives -1 and A waits on the stack. Zero
// is allowed, so collinear vertices do not pile up.
bool CutAllowed(Side side, const TriVert* A, const TriVert* B, const TriVert* v) {
    float d = (A->y - B->y) * v->x - A->x * (v->y - B->y) + B->x * (v->y - A->y);
    return side == SIDE_A ? d >= 0 : d <= 0;
}

void Process(Triangulator* tr, TriVert* v, Side side) {
    std::vector<TriVert*>& S = tr->stack;
    int n = ++tr->top;
    if (static_cast<size_t>(n) >= S.size()) S.resize(2 * (static_cast<size_t>(n) + 1));
    S[n] = v;
    if (n <= 1) {
        tr->lastSide = side;
        return;
    }
    if (side == tr->lastSide) {
        // With n = 3 and both corners convex, k goes from 3 to 1 and two triangles are sent. v
        // then takes the place of S[1], and only the edge S[0], v stays open.
        int k = n;
        if (!CutAllowed(side, S[k - 1], S[k - 2], v)) return;
        do
            --k;
        while (k > 1 && CutAllowed(side, S[k - 1], S[k - 2], v));
        SendSameSide(tr, side, v, n, k);
        S[k] = v;
        tr->top = k;
        return;
    }
    SendOtherSide(tr, tr->lastSide, v, n);
    // The whole stack has been fanned, so what remains open is the edge from its former top to v.
    S[0] = S[n - 1];
    S[1] = v;
    tr->top = 1;
    tr->lastSide = side == SIDE_CLOSE ? (tr->lastSide == SIDE_A ? SIDE_B : SIDE_A) : side;
}

// Sends one x-monotone loop as strips.
void Triangulate(Triangulator* tr, TriVert* start) {
    if (!start || !start->next || start->next == start || start->next->next == start) return;
    size_t count = 0;
    TriVert* v = start;
    do
        ++count, v = v->next;
    while (v != start);
    TriVert *f, *l;
    FirstLast(start, &f, &l);
    // A null pair matches no edge, so the first fan of each piece begins a strip of its own.
    SetStrip(tr, nullptr, nullptr);
    if (tr->stack.size() < count) tr->stack.assign(2 * count, nullptr);
    tr->top = -1;
    Process(tr, f, SIDE_A);
    TriVert* a = f->prev == l ? nullptr : f->prev;
    TriVert* b = f->next == l || f->next == a ? nullptr : f->next;
    size_t guard = count;
    while (a && b && guard--) {
        // The smaller x goes first, which merges the two chains into left-to-right order. Process
        // depends on this order: it cuts triangles using only the vertices met so far.
        if (a->x < b->x) {
            Process(tr, a, SIDE_A);
            a = a->prev == l || a->prev == b ? nullptr : a->prev;
        } else {
            Process(tr, b, SIDE_B);
            b = b->next == l || b->next == a ? nullptr : b->next;
        }
    }
    // The other chain's rest, through L, which closes the piece.
    bool onA = a != nullptr;
    TriVert* c = onA ? a : b;
    while (c && c != l && guard--) {
        Process(tr, c, onA ? SIDE_A : SIDE_B);
        c = onA ? c->prev : c->next;
    }
    Process(tr, l, SIDE_CLOSE);
    if (tr->stripOpen) {
        if (tr->endStrip) tr->endStrip();
        tr->stripOpen = false;
    }
}

// Monotonicity of a single loop in x; a fold raises "intersecting edges".
void CheckMonotone(TriVert* head) {
    TriVert *f, *l;
    FirstLast(head, &f, &l);
    TriVert* p = f->next;
    TriVert* q = f->prev;
    if (p == q) return;
    auto s = [](const TriVert* A, const TriVert* B, const TriVert* C) {
        return A->x * (B->y - C->y) - B->x * (A->y - C->y) + C->x * (A->y - B->y);
    };
    while (p != l && q != l) {
        if (q->x < p->x) {
            if (s(q, p->prev, p) < 0) Fail("intersecting edges");
            q = q->prev;
        } else {
            if (s(p, q, q->next) < 0) Fail("intersecting edges");
            p = p->next;
        }
    }
    for (; p != l; p = p->next)
        if (s(p, l, l->next) < 0) Fail("intersecting edges");
    for (; q != l; q = q->prev)
        if (s(q, l->prev, l) < 0) Fail("intersecting edges");
}

// ---------------------------------------------------------------- the sweep

TriRay* NewRay(Triangulator* t, TriVert* v, TriVert* w, int inside) {
    TriRay* e = t->rays.Get();
    *e = TriRay{nullptr, nullptr, nullptr, inside, 0, 0, 0, 0};
    Aim(e, v, w);
    return e;
}

void InsertAbove(TriRay* r, TriRay* e) {
    e->next = r;
    e->prev = r->prev;
    if (r->prev) r->prev->next = e;
    r->prev = e;
}

void RemoveRay(Triangulator* t, TriRay* e) {
    if (e == t->topRay || e == t->bottomRay || !e->prev || !e->next) Fail("illegal data");
    e->prev->next = e->next;
    e->next->prev = e->prev;
    e->prev = e->next = nullptr;
    t->rays.Give(e);
}

// The first edge from the top that v does not lie below.
TriRay* EdgeBelow(Triangulator* t, const TriVert* v) {
    TriRay* e = t->topRay;
    while (e->next && SideOf(e, v) < 0)
        e = e->next;
    return e;
}

// Splits the loop along a to b; a's copy starts the other loop.
TriVert* Diagonal(Triangulator* t, TriVert* a, TriVert* b) {
    // Cutting the loop 0 1 2 3 4 from 1 to 3 leaves 0 1 3 4 with the originals and makes 1' 2 3'
    // from the copies, of which 1' is returned. If a and b are in different loops, the same
    // relinking joins them into one, which is how a hole becomes connected to its outline.
    if (!a || !b || !a->next || !b->next) Fail("misoriented or self-intersecting loops");
    TriVert* a2 = t->vertices.Get();
    TriVert* b2 = t->vertices.Get();
    *a2 = TriVert{nullptr, nullptr, a->edge, a->cls, a->x, a->y, a->data};
    *b2 = TriVert{nullptr, nullptr, b->edge, b->cls, b->x, b->y, b->data};
    TriVert* aNext = a->next;
    TriVert* bPrev = b->prev;
    b2->next = a2;
    a2->prev = b2;
    a2->next = aNext;
    aNext->prev = a2;
    bPrev->next = b2;
    b2->prev = bPrev;
    a->next = b;
    b->prev = a;
    return a2;
}

// END and MERGE vertices are reached by two edges. The exception leaves out the lower one, so
// w->edge holds the upper edge and its partner is found as e->next.
void RecordIncoming(TriVert* w, TriRay* e, int32_t except) {
    if (w->cls != except) w->edge = e;
}

// v must lie between the edge beneath and the edge above.
void CheckBetween(const TriRay* beneath, const TriRay* above, const TriVert* v) {
    if (!beneath || !above) Fail("intersecting edges");
    if (SideOf(beneath, v) < 0 || SideOf(above, v) > 0) Fail("intersecting edges");
}

TriRay* PairEdge(Triangulator* t, TriVert* v) {
    TriRay* e = v->edge;
    if (!e) Fail("vertex/edge intersection");
    if (!e->next || !e->prev || e->next == t->bottomRay) Fail("illegal data");
    return e;
}

void Sweep(Triangulator* t) {
    std::vector<TriVert*> order(t->queue);
    std::stable_sort(order.begin(), order.end(), Precedes);
    for (TriVert* v : order) {
        TriRay* r = nullptr;
        // In sorted order, the first unclassified vertex met is the first vertex of its loop, as
        // CounterClockwiseAt requires. Where the edge below reports outside (0), the loop has to
        // run counterclockwise as an outline; where it reports inside (1), clockwise as a hole.
        // The test is equal exactly when the direction is wrong.
        if (v->cls == CLS_NONE) {
            r = EdgeBelow(t, v);
            if (static_cast<int32_t>(CounterClockwiseAt(v)) == r->inside) Reverse(v);
            ClassifyLoop(v);
        }
        switch (v->cls) {
        case CLS_START: {
            if (!r) r = EdgeBelow(t, v);
            if (r->inside != 0) Fail("bad orientation or intersecting edges");
            TriRay* e1 = NewRay(t, v, v->prev, 0);
            TriRay* e2 = NewRay(t, v, v->next, 1);
            RecordIncoming(v->prev, e1, CLS_MERGE);
            RecordIncoming(v->next, e2, CLS_END);
            e2->helper = v;
            InsertAbove(r, e2);
            InsertAbove(e2, e1);
            break;
        }
        case CLS_SPLIT: {
            if (!r) r = EdgeBelow(t, v);
            if (r->inside != 1) Fail("bad orientation or intersecting edges");
            // Both edges are made and recorded before the diagonal, because Diagonal changes
            // v->next to the helper.
            TriRay* e1 = NewRay(t, v, v->next, 1);
            TriRay* e2 = NewRay(t, v, v->prev, 0);
            RecordIncoming(v->next, e1, CLS_END);
            RecordIncoming(v->prev, e2, CLS_MERGE);
            // The copy owns the edge to the old next vertex, so it becomes the helper of e1, while
            // v itself serves the region beneath.
            e1->helper = Diagonal(t, v, r->helper);
            r->merge = 0;
            r->helper = v;
            InsertAbove(r, e2);
            InsertAbove(e2, e1);
            break;
        }
        case CLS_END: {
            TriRay* e = PairEdge(t, v);
            TriRay* lower = e->next;
            CheckBetween(lower->next, e->prev, v);
            // A waiting merge vertex means that two pieces end at v. The diagonal separates them,
            // and both are sent before their edges go.
            if (lower->merge) Triangulate(t, Diagonal(t, v, lower->helper));
            Triangulate(t, v);
            RemoveRay(t, e);
            RemoveRay(t, lower);
            break;
        }
        case CLS_MERGE: {
            TriRay* e = PairEdge(t, v);
            TriRay* beneath = e->next->next;
            CheckBetween(beneath, e->prev, v);
            if (e->merge) {
                // The diagonal completes the piece above, which stays with v. The copy carries on
                // as the merge vertex for the region beneath.
                TriVert* copy = Diagonal(t, v, e->helper);
                Triangulate(t, v);
                v = copy;
            }
            if (beneath->merge) Triangulate(t, Diagonal(t, v, beneath->helper));
            // The diagonal from v to the right cannot be drawn yet. The flag leaves it to the next
            // vertex that closes, splits or extends this region.
            beneath->helper = v;
            beneath->merge = 1;
            // The lower edge has to go first, because RemoveRay clears e->next.
            RemoveRay(t, e->next);
            RemoveRay(t, e);
            break;
        }
        case CLS_FORWARD: {
            TriRay* e = v->edge;
            if (!e) Fail("vertex/edge intersection");
            CheckBetween(e->next, e->prev, v);
            // The edge is aimed again in place, so its position in the list holds. This has to
            // happen before Diagonal, which would make v->next the helper.
            Aim(e, v, v->next);
            RecordIncoming(v->next, e, CLS_END);
            if (e->merge) {
                e->helper = Diagonal(t, v, e->helper);
                e->merge = 0;
                Triangulate(t, v);
            } else {
                e->helper = v;
            }
            break;
        }
        case CLS_BACKWARD: {
            TriRay* e = v->edge;
            if (!e) Fail("vertex/edge intersection");
            CheckBetween(e->next, e->prev, v);
            Aim(e, v, v->prev);
            RecordIncoming(v->prev, e, CLS_MERGE);
            if (e->next->merge) {
                // The inside lies below a backward vertex, so here the copy's loop is the finished
                // piece and v goes on along prev, the opposite of the forward case.
                Triangulate(t, Diagonal(t, v, e->next->helper));
                e->next->merge = 0;
            }
            e->next->helper = v;
            break;
        }
        case CLS_INVALID:
            Fail("vertex/edge intersection");
        default: // duplicates and anything unknown
            break;
        }
    }
}

void ReleaseWork(Triangulator* t) {
    t->queue = std::vector<TriVert*>();
    t->vertices.Clear();
    t->rays.Clear();
    t->topRay = t->bottomRay = nullptr;
    t->loopHead = t->loopTail = nullptr;
    t->stripOpen = false;
    SetStrip(t, nullptr, nullptr);
}

void EndPolygon(Triangulator* t) {
    if (t->loopDepth != 0) Fail("missing in_endloop");
    if (t->polyDepth-- != 1) Fail("missing in_bgnpoly");
    // This callback runs before the geometry is checked. After a later failure the receiver has
    // seen beginPolygon, and perhaps some strips, but gets error instead of endPolygon.
    if (t->beginPolygon) t->beginPolygon();
    if (t->loopCount == 1) {
        TriVert* head = t->queue.front();
        // A single loop has nothing to nest in, so it is oriented at once, which also allows it to
        // take the shorter path without a sweep.
        if (t->loopMode == IN_LOOP_BY_NESTING) t->classUnion |= OrientLoop(head, 1);
        if (!(t->classUnion & (1 | 64 | 128))) {
            CheckMonotone(head);
            Triangulate(t, head);
        } else {
            Sweep(t);
        }
    } else if (t->loopCount > 1) {
        Sweep(t);
    }
    if (t->stripOpen && t->endStrip) t->endStrip();
    t->stripOpen = false;
    if (t->endPolygon) t->endPolygon();
    ReleaseWork(t);
}

template <typename F>
void Guarded(Triangulator* t, F&& work) {
    // Only these two kinds of failure are turned into the error callback; anything else thrown,
    // for instance by a callback, passes on to the caller.
    try {
        work();
    } catch (const TriFailure& failure) {
        in_error(t, failure.message);
    } catch (const std::bad_alloc&) {
        in_error(t, "out of memory");
    }
}

} // namespace

// Every callback may be null and is then skipped. Allocating the object itself is not guarded, so
// a failure there throws to the caller.
Triangulator* newTriangulator(TriCallback beginPolygon, TriCallback endPolygon,
                              TriCallback beginStrip, TriCallback swap, TriVertexCallback vertex,
                              TriCallback endStrip, TriErrorCallback error) {
    Triangulator* t = new Triangulator;
    t->beginPolygon = beginPolygon;
    t->endPolygon = endPolygon;
    t->beginStrip = beginStrip;
    t->swap = swap;
    t->vertex = vertex;
    t->endStrip = endStrip;
    t->error = error;
    t->vertices.SetFirst(256);
    t->rays.SetFirst(32);
    return t;
}

void freeTriangulator(Triangulator* triangulator) {
    delete triangulator;
}

void in_bgnpoly(Triangulator* t, int expectedCount) {
    Guarded(t, [&] {
        if (t->loopDepth != 0) Fail("missing in_endloop/in_endpoly");
        if (t->polyDepth++ != 0) Fail("missing in_endpoly");
        t->queue.clear();
        // The count is only a hint for the reservation: zero or a negative value becomes 1, and
        // the queue grows beyond it as needed.
        t->queue.reserve(static_cast<size_t>(std::max(expectedCount, 1)));
        t->vertices.Clear();
        t->rays.Clear();
        // Two sentinel edges whose a and b are zero, so SideOf gives their c for any finite
        // vertex: -1 at the top, 1 at the bottom. The inside value 0 of the bottom one makes the
        // space around the outermost loops count as outside.
        t->topRay = t->rays.Get();
        t->bottomRay = t->rays.Get();
        *t->topRay = TriRay{t->bottomRay, nullptr, nullptr, 1, 0, 0, 0, -1};
        *t->bottomRay = TriRay{nullptr, t->topRay, nullptr, 0, 0, 0, 0, 1};
        t->loopCount = 0;
        t->classUnion = 0;
        t->stripOpen = false;
    });
}

void in_bgnloop(Triangulator* t, int16_t mode) {
    Guarded(t, [&] {
        if (t->polyDepth == 0) Fail("missing in_bgnpoly");
        if (t->loopDepth++ != 0) Fail("missing in_endloop");
        t->loopHead = t->loopTail = nullptr;
        t->loopMode = mode;
    });
}

void in_vertex(Triangulator* t, float x, float y, void* data) {
    Guarded(t, [&] {
        if (t->loopDepth != 1) Fail("missing in_bgnloop");
        // The new vertex starts out linked to itself, so the loop is closed after every insertion.
        // The data pointer is kept as given and handed back during in_endpoly, possibly several
        // times, so it must stay valid until then.
        TriVert* v = t->vertices.Get();
        *v = TriVert{v, v, nullptr, CLS_NONE, x, y, data};
        if (t->loopHead) {
            v->prev = t->loopTail;
            v->next = t->loopHead;
            t->loopTail->next = v;
            t->loopHead->prev = v;
        } else {
            t->loopHead = v;
        }
        t->loopTail = v;
        t->queue.push_back(v);
    });
}

void in_endloop(Triangulator* t) {
    Guarded(t, [&] {
        if (t->polyDepth == 0) Fail("missing in_bgnpoly");
        if (t->loopDepth-- != 1) Fail("missing in_bgnloop");
        TriVert* head = t->loopHead;
        if (!head || head->next == head || head->next->next == head)
            Fail("loop of fewer than three vertices");
        ++t->loopCount;
        t->classUnion |= OrientLoop(head, t->loopMode);
        t->loopHead = t->loopTail = nullptr;
    });
}

void in_endpoly(Triangulator* t) {
    Guarded(t, [&] { EndPolygon(t); });
}

// The state is reset before the callback runs, so even one that throws leaves the triangulator
// ready for in_bgnpoly. Further in_vertex or in_endloop calls for the abandoned polygon find the
// depths at zero, and each of them reports an error again.
void in_error(Triangulator* t, const char* message) {
    t->stack = std::vector<TriVert*>();
    t->top = -1;
    ReleaseWork(t);
    t->polyDepth = 0;
    t->loopDepth = 0;
    swapPending = false;
    if (t->error) t->error(message);
}
