// N-trees: location codes, the sorted node array, the depth-first subdivision engine, children
// and leaves, and the file form (four header words, the node count, the nodes).
#include "tdi/ntree.h"

#include "tdi/darr.h"
#include "tdi/tdi.h"
#include "tdi/tdimsg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Layout of a location code for one dimension count: R coordinate bits per axis, L bits for each
// axis's level, and P, the lowest coordinate bit.
struct Dim {
    int R, L, P;
};
// Indexed by the dimension count, from 1. For 3 dimensions the split flags take bits 0 to 2, three
// 3-bit levels bits 3 to 11, and 6 * 3 coordinate bits start at 12, so 30 bits are used.
constexpr Dim kDims[5] = {{0, 0, 0}, {22, 5, 6}, {11, 4, 10}, {6, 3, 12}, {4, 3, 16}};

// Four words kept with the array: the dimension count less one plus the leaves-only flag, the
// words per node, the cursor of TDINtreeGetCurElem, and the number of leaves.
uint32_t* Header(TDINtree t) {
    return static_cast<uint32_t*>(TDIDarrGetHeader(t));
}
int DimOf(TDINtree t) {
    return int(Header(t)[0] & 3) + 1;
}
int WordsOf(TDINtree t) {
    return int(Header(t)[1]);
}
// Drops the split flags, so a node is found whether or not it is split. Coordinates stand above
// levels, which puts a node before its descendants in the sorted array.
uint32_t Key(uint32_t code, int D) {
    return code >> D;
}

void NoTreeMemory(int line) {
    TDIErrSetAll(
        TDI_ERR_KIND_FATAL, "src/ntree", line,
        TDINlsTranslateChk(TDI_CAT_TDI, 22, TDI_STAMP_TDI, "Allocation error in subdivision"));
}

int Level(int D, uint32_t code, int axis) {
    const Dim& d = kDims[D];
    return int((code >> (D + axis * d.L)) & ((1u << d.L) - 1));
}
uint32_t WithLevel(int D, uint32_t code, int axis, int level) {
    const Dim& d = kDims[D];
    const uint32_t mask = ((1u << d.L) - 1) << (D + axis * d.L);
    return (code & ~mask) | (uint32_t(level) << (D + axis * d.L));
}
// Coordinate bits of the axes are interleaved: bit e of neighbouring axes sits side by side. The
// bit is only ever set, so it must be clear in the code passed in.
uint32_t WithCoordBit(int D, uint32_t code, int axis, int e) {
    return code | (1u << (kDims[D].P + axis + e * D));
}

// The first index whose key is not below key.
int LowerBound(TDINtree t, uint32_t key) {
    const int D = DimOf(t), N = WordsOf(t);
    int lo = 0, hi = TDIDarrGetSize(t);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (Key(t[size_t(mid) * size_t(N)], D) < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The code of child k of a node whose split flags are s.
uint32_t ChildCode(int D, uint32_t code, uint32_t s, int k) {
    uint32_t c = code & ~((1u << D) - 1);
    // The bits of k count split axes only. With s = 5, axes 0 and 2 are split, and k = 2 means the
    // lower half on axis 0 and the upper half on axis 2.
    int j = 0;
    for (int axis = 0; axis < D; ++axis) {
        if (!(s & (1u << axis))) continue;
        const int level = Level(D, code, axis) + 1;
        c = WithLevel(D, c, axis, level);
        // The upper half sets the coordinate bit that the new level opens. For a 2D root split on
        // both axes, k = 1 sets bit 11 - 1 = 10 of axis 0, so that child starts at 1024 of 2048.
        if (k & (1 << j)) c = WithCoordBit(D, c, axis, kDims[D].R - level);
        ++j;
    }
    return c;
}

// State shared by the whole recursion. Both stop and failed end it, but only failed makes
// TDINtreeSubdiv return 0. One payload buffer serves all nodes.
struct Walk {
    TDINtree* tree;
    int D, N, maxLevel;
    TDINtreeDecide decide;
    TDINtreeRelease release;
    bool leavesOnly;
    bool stop = false, failed = false;
    std::vector<uint32_t> payload;
};

// Asks the callback about one node, stores it, then goes down to its children. An answer of zero
// or more is a set of axes to split, -1 drops the node and all below it, -2 reports failure, and
// -3 ends the walk.
void Visit(Walk& w, uint32_t code, int childNumber, void* parentUser) {
    uint32_t allowed = 0;
    for (int axis = 0; axis < w.D; ++axis)
        if (Level(w.D, code, axis) < w.maxLevel) allowed |= 1u << axis;
    // The question carries the flags the node's level still allows.
    code = (code & ~((1u << w.D) - 1)) | allowed;
    void* user = nullptr;
    std::fill(w.payload.begin(), w.payload.end(), 0u);
    int answer = w.decide(code, childNumber, parentUser, &user, w.payload.data());
    code &= ~((1u << w.D) - 1);
    uint32_t flags = 0;
    bool store = true;
    if (answer == -3) {
        w.stop = true;
        store = false;
    } else if (answer == -2) {
        w.failed = true;
        store = false;
    } else if (answer == -1) {
        store = false;
    } else {
        // Axes already at the deepest level are masked out, so the recursion ends even if the
        // callback asks for a split each time.
        flags = allowed & uint32_t(answer);
    }
    if (store) {
        if (flags == 0) ++Header(*w.tree)[3];
        if (flags == 0 || !w.leavesOnly) {
            // Inserting at the lower bound keeps the array sorted for the binary searches. A node
            // with the same key is not replaced; the new one goes in front of it.
            const int at = LowerBound(*w.tree, Key(code, w.D));
            void* h = *w.tree;
            // The insertion may replace the array, so the new address is stored back before
            // anything else uses the tree.
            uint32_t* node = static_cast<uint32_t*>(TDIDarrInsElem(&h, at, 1));
            *w.tree = static_cast<uint32_t*>(h);
            if (!node) {
                NoTreeMemory(500);
                w.failed = true;
            } else {
                node[0] = code | flags;
                // Copied before the recursion, because the children clear and refill the same
                // payload buffer.
                std::memcpy(node + 1, w.payload.data(), w.payload.size() * 4);
            }
        }
    }
    if (flags && !w.stop && !w.failed) {
        const int children = 1 << __builtin_popcount(flags);
        for (int k = 0; k < children && !w.stop && !w.failed; ++k)
            Visit(w, ChildCode(w.D, code, flags, k), k, user);
    }
    // The user pointer is handed to the children as parentUser, so it is released only after they
    // are done. It ends in free, so the callback must have allocated it with malloc.
    if (user) {
        if (w.release) w.release(user);
        std::free(user);
    }
}

} // namespace

// The low two bits of dimensions give the count, with zero taken as one, and the header keeps it
// less one for DimOf. Nodes have at least one word, the location code.
TDINtree TDINtreeCreate(uint32_t dimensions, int wordsPerNode) {
    int D = int(dimensions & 3);
    if (D == 0) D = 1;
    if (wordsPerNode < 1) wordsPerNode = 1;
    void* a = TDIDarrCreate(uint32_t(wordsPerNode) * 4, 16);
    if (!a) {
        NoTreeMemory(247);
        return nullptr;
    }
    uint32_t* h = static_cast<uint32_t*>(TDIDarrGetHeader(a));
    h[0] = (dimensions & TDI_NTREE_LEAVES_ONLY) | uint32_t(D - 1);
    h[1] = uint32_t(wordsPerNode);
    // The cursor stands before the first node, as TDINtreeResetElem leaves it.
    h[2] = uint32_t(-1);
    h[3] = 0;
    return static_cast<uint32_t*>(a);
}

void TDINtreeFree(TDINtree tree) {
    TDIDarrFree(tree);
}

// Reads the form that TDINtreeWrite makes. Nodes are taken in file order without sorting, so the
// lookups depend on the file having them in key order.
TDINtree TDINtreeRead(FILE* f) {
    int32_t head[4], count;
    if (TDIReadI(f, head, 4) != 0 || TDIReadI(f, &count, 1) != 0) return nullptr;
    const int N = head[1];
    // Node sizes and counts beyond what a dynamic array can hold are damage, not trees.
    if (N < 1 || N > 64 || count < 0 || count > (1 << 22)) return nullptr;
    TDINtree t = TDINtreeCreate(uint32_t(head[0]) | 0u, N);
    if (!t) return nullptr;
    uint32_t* h = Header(t);
    // The header word holds the dimension count less one, while TDINtreeCreate expects the count
    // itself, so its version is overwritten with the stored word.
    h[0] = uint32_t(head[0]);
    h[2] = uint32_t(head[2]);
    h[3] = uint32_t(head[3]);
    for (int i = 0; i < count; ++i) {
        std::vector<int32_t> words(static_cast<size_t>(N));
        if (TDIReadI(f, words.data(), N) != 0) {
            TDINtreeFree(t);
            return nullptr;
        }
        void* a = t;
        uint32_t* node = static_cast<uint32_t*>(TDIDarrInsElem(&a, -1, 1));
        t = static_cast<uint32_t*>(a);
        if (!node) {
            NoTreeMemory(280);
            TDINtreeFree(t);
            return nullptr;
        }
        std::memcpy(node, words.data(), size_t(N) * 4);
    }
    return t;
}

int TDINtreeWrite(FILE* f, TDINtree tree) {
    const uint32_t* h = Header(tree);
    // The order is fixed by TDINtreeRead: the four header words, the count, then the nodes as
    // plain words.
    int32_t head[5] = {int32_t(h[0]), int32_t(h[1]), int32_t(h[2]), int32_t(h[3]),
                       TDIDarrGetSize(tree)};
    if (TDIWriteI(f, head, 5) != 0) return -1;
    const size_t words = size_t(head[4]) * h[1];
    return TDIWriteI(f, reinterpret_cast<const int32_t*>(tree), int(words)) == 0 ? 0 : -1;
}

int TDINtreeGetDim(TDINtree tree) {
    return DimOf(tree);
}
int TDINtreeGetSize(TDINtree tree) {
    return WordsOf(tree);
}
int TDINtreeCount(TDINtree tree) {
    return tree ? TDIDarrGetSize(tree) : 0;
}
int TDINtreeGetResolution(int D) {
    return D >= 1 && D <= 4 ? 1 << kDims[D].R : 0;
}
// Points into the array itself and checks no range; do not keep the pointer across an insertion,
// which may move the array.
uint32_t* TDINtreeGetNode(TDINtree tree, int index) {
    return tree + size_t(index) * size_t(WordsOf(tree));
}
uint32_t* TDIGetLc(uint32_t* code, TDINtree tree, int index) {
    *code = TDINtreeGetNode(tree, index)[0];
    return code;
}

// Gathers every D-th bit from P upward into the start of the node on one axis, in cells of the
// finest grid. Note that it takes the dimension count less one.
int TDIIntCoord(int dimMinusOne, uint32_t code, int axis) {
    const int D = dimMinusOne + 1;
    int c = 0;
    for (int e = 0; e < kDims[D].R; ++e)
        if (code & (1u << (kDims[D].P + axis + e * D))) c |= 1 << e;
    return c;
}

int TDINtreeGetLevel(int D, uint32_t code, int axis) {
    return Level(D, code, axis);
}

// Writes start, end and extent for each axis, with the end exclusive, and returns the split flags.
// A 2D node at level 3 has an extent of 1 << (11 - 3) = 256 cells.
int TDINtreeGetCoords(int D, const uint32_t* node, int* ranges) {
    const uint32_t code = node[0];
    for (int axis = 0; axis < D; ++axis) {
        const int start = TDIIntCoord(D - 1, code, axis);
        const int extent = 1 << (kDims[D].R - Level(D, code, axis));
        ranges[3 * axis] = start;
        ranges[3 * axis + 1] = start + extent;
        ranges[3 * axis + 2] = extent;
    }
    return int(code & ((1u << D) - 1));
}

// Returns the size of the whole tree, not the number of nodes added, or 0 on failure, when nodes
// already stored stay in it. A maxLevel outside the grid's range becomes the deepest level.
int TDINtreeSubdiv(TDINtree* tree, uint32_t root, void* data, TDINtreeDecide decide,
                   TDINtreeRelease release, int maxLevel) {
    const int D = DimOf(*tree);
    if (maxLevel < 1 || maxLevel > kDims[D].R) maxLevel = kDims[D].R;
    Walk w{tree,
           D,
           WordsOf(*tree),
           maxLevel,
           decide,
           release,
           (Header(*tree)[0] & TDI_NTREE_LEAVES_ONLY) != 0,
           false,
           false,
           {}};
    // The code takes the first word of a node, so the payload has one word fewer and is empty for
    // one-word nodes.
    w.payload.assign(size_t(w.N - 1), 0u);
    Visit(w, root, 0, data);
    return w.failed ? 0 : TDIDarrGetSize(*tree);
}

// Split flags in code are ignored, since only keys are compared; the result is -1 when no such
// node is stored.
int TDINtreeFind(TDINtree tree, uint32_t code) {
    const int D = DimOf(tree);
    const uint32_t key = Key(code, D);
    int at = LowerBound(tree, key);
    if (at < TDIDarrGetSize(tree) && Key(TDINtreeGetNode(tree, at)[0], D) == key) return at;
    return -1;
}

// Returns the split flags, not a count: flags of 3 mean four entries in indices. Children that
// were never stored come back as -1.
int TDINtreeGetChilds(TDINtree tree, int index, int* indices) {
    const int D = DimOf(tree);
    const uint32_t code = TDINtreeGetNode(tree, index)[0];
    const uint32_t s = code & ((1u << D) - 1);
    if (!s) return 0;
    const int children = 1 << __builtin_popcount(s);
    for (int k = 0; k < children; ++k)
        indices[k] = TDINtreeFind(tree, ChildCode(D, code, s, k));
    return int(s);
}

// Replaces the tree by one with its leaves only, in the same order. The old array is freed only
// after the last merge, so on -2 the caller's tree is still whole.
int TDINtreeCrunch(TDINtree* tree) {
    void* c = TDIDarrClone(*tree, 0, 0);
    if (!c) return -2;
    const int D = DimOf(*tree), n = TDIDarrGetSize(*tree);
    for (int i = 0; i < n; ++i) {
        if (TDINtreeGetNode(*tree, i)[0] & ((1u << D) - 1)) continue;
        if (!TDIDarrMerge(*tree, i, 1, &c, -1)) {
            TDIDarrFree(c);
            return -2;
        }
    }
    TDIDarrFree(*tree);
    *tree = static_cast<uint32_t*>(c);
    return 0;
}

int TDINtreeResetElem(TDINtree tree) {
    Header(tree)[2] = uint32_t(-1);
    return int(Header(tree)[3]);
}

// Returns the first payload word of the next leaf, or 0 for one-word nodes. The cursor lives in
// the tree, so two walks over one tree disturb each other; after the end it starts over.
int TDINtreeGetCurElem(TDINtree tree, uint32_t* code) {
    uint32_t* h = Header(tree);
    const int D = DimOf(tree), n = TDIDarrGetSize(tree);
    for (int i = int(h[2]) + 1; i < n; ++i) {
        const uint32_t* node = TDINtreeGetNode(tree, i);
        if (node[0] & ((1u << D) - 1)) continue;
        h[2] = uint32_t(i);
        if (code) *code = node[0];
        return WordsOf(tree) > 1 ? int(node[1]) : 0;
    }
    h[2] = uint32_t(-1);
    return -1;
}

// Gives each axis's range as fractions of the whole. In 3D, start 16 at level 2 ends at 16 + (64
// >> 2) = 32, giving 0.25 and 0.5. The low D result bits mark sides at 0, the next D sides at the
// far end.
int TDINtreeGetCorners(int D, uint32_t code, float* pairs) {
    const int R = 1 << kDims[D].R;
    int flags = 0;
    for (int axis = 0; axis < D; ++axis) {
        const int start = TDIIntCoord(D - 1, code, axis);
        const int end = start + (R >> Level(D, code, axis));
        pairs[2 * axis] = float(start) / float(R);
        pairs[2 * axis + 1] = float(end) / float(R);
        if (start == 0) flags |= 1 << axis;
        if (end == R) flags |= 1 << (D + axis);
    }
    return flags;
}

namespace {

// The start and extent of a node on one axis, in grid cells.
int Start(int D, uint32_t code, int axis) {
    return TDIIntCoord(D - 1, code, axis);
}
int Extent(int D, uint32_t code, int axis) {
    return 1 << (kDims[D].R - Level(D, code, axis));
}

// The stored leaves below node (a child of the crossed node) that lie against the face of the
// leaf on axis a: along a only the half next to the face, along the other axes only the
// children that share some of the leaf's extent.
bool Gather(TDINtree t, int index, uint32_t leaf, int a, bool low, TDINtree* out) {
    const int D = DimOf(t), N = WordsOf(t);
    const uint32_t* node = TDINtreeGetNode(t, index);
    const uint32_t code = node[0];
    for (int axis = 0; axis < D; ++axis) {
        if (axis == a) continue;
        const int s = Start(D, code, axis), e = s + Extent(D, code, axis);
        const int ls = Start(D, leaf, axis), le = ls + Extent(D, leaf, axis);
        // Ranges are half open, so a node ending where the leaf begins shares nothing: 256 to 512
        // is passed over for a leaf starting at 512.
        if (e <= ls || s >= le) return true;
    }
    const uint32_t flags = code & ((1u << D) - 1);
    if (!flags) {
        if (!*out) *out = TDINtreeCreate(Header(t)[0] & ~TDI_NTREE_LEAVES_ONLY, N);
        if (!*out) return false;
        void* h = *out;
        uint32_t* copy = static_cast<uint32_t*>(TDIDarrInsElem(&h, -1, 1));
        *out = static_cast<uint32_t*>(h);
        if (!copy) return NoTreeMemory(500), false;
        std::memcpy(copy, node, size_t(N) * 4);
        return true;
    }
    // The position of axis a among the split axes, to pick the half next to the face.
    int bitA = -1, j = 0;
    for (int axis = 0; axis < D; ++axis)
        if (flags & (1u << axis)) {
            if (axis == a) bitA = j;
            ++j;
        }
    const int children = 1 << __builtin_popcount(flags);
    for (int k = 0; k < children; ++k) {
        // Against a face on the node's low side only low halves, on its high side high ones.
        if (bitA >= 0 && bool(k & (1 << bitA)) == low) continue;
        const int c = TDINtreeFind(t, ChildCode(D, code, flags, k));
        if (c >= 0 && !Gather(t, c, leaf, a, low, out)) return false;
    }
    return true;
}

} // namespace

// The side is twice the axis plus one for the high end, so 3 is the high side of axis 1. Split
// nodes must be stored, because the search goes down from the root with code 0. The caller owns
// the returned tree.
TDINtree TDINtreeGetNeighbours(TDINtree tree, uint32_t code, int side) {
    if (!tree || TDIDarrGetSize(tree) == 0) return nullptr;
    const int D = DimOf(tree);
    const int a = side / 2;
    const bool high = side & 1;
    if (side < 0 || a >= D) return nullptr;
    const int self = TDINtreeFind(tree, code);
    if (self < 0 || (TDINtreeGetNode(tree, self)[0] & ((1u << D) - 1))) return nullptr;
    const uint32_t leaf = TDINtreeGetNode(tree, self)[0];
    // Down from the root toward the leaf, remembering each split node and the child taken.
    struct Step {
        uint32_t code;
        uint32_t flags;
        int child;
    };
    std::vector<Step> path;
    int at = TDINtreeFind(tree, 0);
    while (true) {
        if (at < 0) return nullptr;
        const uint32_t c = TDINtreeGetNode(tree, at)[0];
        const uint32_t flags = c & ((1u << D) - 1);
        if (!flags) break;
        int k = 0, j = 0;
        for (int axis = 0; axis < D; ++axis) {
            if (!(flags & (1u << axis))) continue;
            const int half = Extent(D, c, axis) / 2;
            // A 2D root has a half of 1024, so a leaf starting at 1536 on this axis lies in the
            // upper child and sets its bit.
            if (Start(D, leaf, axis) >= Start(D, c, axis) + half) k |= 1 << j;
            ++j;
        }
        path.push_back(Step{c, flags, k});
        at = TDINtreeFind(tree, ChildCode(D, c, flags, k));
    }
    // The walk may end at another leaf; only the one asked for may go on.
    if (Key(TDINtreeGetNode(tree, at)[0], D) != Key(leaf, D)) return nullptr;
    // Up to the deepest node split along a where the path took the half away from the side.
    for (size_t i = path.size(); i-- > 0;) {
        const Step& s = path[i];
        if (!(s.flags & (1u << a))) continue;
        int bitA = 0;
        for (int axis = 0; axis < a; ++axis)
            if (s.flags & (1u << axis)) ++bitA;
        const bool tookHigh = s.child & (1 << bitA);
        if (tookHigh == high) continue;
        // Flipping the bit of axis a gives the sibling across the face: child 1 of a node split on
        // both axes becomes 1 ^ 2 = 3 for axis 1.
        const int other = TDINtreeFind(tree, ChildCode(D, s.code, s.flags, s.child ^ (1 << bitA)));
        if (other < 0) return nullptr;
        TDINtree out = nullptr;
        // The neighbour's face toward the leaf is its low side when the side asked is high.
        if (!Gather(tree, other, leaf, a, high, &out)) {
            TDINtreeFree(out);
            return nullptr;
        }
        return out;
    }
    // No split along a lies toward that side, so the leaf touches the outer border and has no
    // neighbour there.
    return nullptr;
}

// Prints one digit group per level, highest axis first, with a dash where an axis is not split so
// deep, then the flags. The 2D root's child 1, unsplit, prints as 01.--:0 after the tab.
void TDIPrintLc(int dimMinusOne, uint32_t code) {
    std::printf("\t");
    if (code == 0xFFFFFFFFu) {
        std::printf("-1");
        return;
    }
    const int D = (dimMinusOne & 3) + 1;
    for (int s = 0; s < kDims[D].R; ++s) {
        bool digit = false;
        for (int axis = D - 1; axis >= 0; --axis) {
            if (Level(D, code, axis) > s) {
                std::printf("%d", (TDIIntCoord(D - 1, code, axis) >> (kDims[D].R - 1 - s)) & 1);
                digit = true;
            } else {
                std::printf("-");
            }
        }
        if (!digit) break;
        std::printf(".");
    }
    std::printf(":%d", int(code & ((1u << D) - 1)));
}
