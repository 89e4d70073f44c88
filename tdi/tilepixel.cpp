// The pixel reader of tiled files: random access to single pixels through a directly indexed
// table of tiles and a cache of decoded tiles, padded to power-of-two sizes, whose budget is a
// share of a process-wide memory pool with room for at least four tiles.
#include "tdi/oldapi.h"
#include "tdi/tiled.h"
#include "tdi/tiledint.h"

#include <algorithm>
#include <cstring>

using namespace tdiint;

namespace {

long g_pixelMemory = 4200000;
long g_given = 0;
int g_readers = 1;

int Bits(long v) {
    return v <= 0 ? 0 : 64 - __builtin_clzl(uint64_t(v));
}

} // namespace

struct TDIPixelState {
    std::vector<int> slots, bpp;
    int total = 0;
    long tw = 0, th = 0; // tile pitch in pixels
    int logTW = 0, logTH = 0;
    long TW = 0, TH = 0;
    int cb = 0, rb = 0;
    bool shifts = false; // the pitch is a power of two
    std::vector<int32_t> table;
    long bytesPerTile = 0, budget = 0, inUse = 0;
    long reads = 0, loads = 0, evictions = 0;
    uint64_t clock = 0;
    std::vector<ImaFile::Cached> cache;
    std::vector<int> where; // tile -> its place in cache, or -1
};

namespace {

void DropTiles(TDIPixelState* p) {
    p->cache.clear();
    std::fill(p->where.begin(), p->where.end(), -1);
    p->inUse = 0;
}

// Loads tile t into the cache, giving up the least recently used tile when one more would
// pass the budget. The tile's place in the cache, or -1.
int GetPixelMiss(ImaFile* f, int t) {
    TDIPixelState& p = *f->pixel;
    try {
        if (p.inUse + p.bytesPerTile > p.budget && !p.cache.empty()) {
            size_t old = 0;
            for (size_t i = 1; i < p.cache.size(); ++i)
                if (p.cache[i].used < p.cache[old].used) old = i;
            p.where[size_t(p.cache[old].tile)] = -1;
            if (old + 1 != p.cache.size()) {
                p.cache[old] = std::move(p.cache.back());
                p.where[size_t(p.cache[old].tile)] = int(old);
            }
            p.cache.pop_back();
            p.inUse -= p.bytesPerTile;
            ++p.evictions;
        }
        const uint32_t* node = TileNode(f, t);
        const long w = long(node[2]), h = long(node[3]), pixels = w * h;
        ImaFile::Cached c{t, ImaFile::PIXELS, {}, 0};
        TDIScratch data, plain;
        for (size_t k = 0; k < p.slots.size(); ++k) {
            const int slot = p.slots[k], bpp = p.bpp[k];
            c.comp.emplace_back(size_t(p.TW * p.TH * bpp), 0);
            if (!(node[8] & (1u << slot)) || bpp == 0) continue;
            TDISlice s;
            plain.assign(size_t(pixels * bpp), 0);
            if (!ReadSlice(f, node, slot, &s) || !ReadSliceBytes(f, s, &data) ||
                !DecodeSlice(s, data, bpp, pixels, plain.data(), 1, true)) {
                Corrupt(f, "damaged tile");
                return -1;
            }
            // Rows laid out at the padded pitch, so that a pixel's place is found by masks.
            for (long y = 0; y < h; ++y)
                std::memcpy(c.comp.back().data() + size_t(y * p.TW * bpp),
                            plain.data() + size_t(y * w * bpp), size_t(w * bpp));
        }
        p.cache.push_back(std::move(c));
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    p.inUse += p.bytesPerTile;
    ++p.loads;
    ++f->decodes;
    p.where[size_t(t)] = int(p.cache.size() - 1);
    return int(p.cache.size() - 1);
}

ImaFile* CloseAndFail(ImaFile* f) {
    TDIImaClose(f);
    return nullptr;
}
ImaFile* Refuse(ImaFile* f, const char* what) {
    Corrupt(f, what);
    return CloseAndFail(f);
}

} // namespace

void tdiint::TDIPixelDropTiles(ImaFile* f) {
    if (f->pixel) DropTiles(f->pixel);
}

void tdiint::TDIPixelRelease(ImaFile* f) {
    if (!f->pixel) return;
    g_given = std::max(0L, g_given - f->pixel->budget);
    delete f->pixel;
    f->pixel = nullptr;
}

void TDIImaSetMemForPixelIO(long bytes) {
    g_pixelMemory = bytes > 0 ? bytes : 0;
}
void TDIImaSetNbrOfText(int n) {
    if (n > 0) g_readers = n;
}

ImaFile* TDIPixelImageOpenRead(const char* path, const int* codes, int count, int* width,
                               int* height) {
    int w = 0, h = 0, written = 0;
    if (width) *width = 0;
    if (height) *height = 0;
    ImaFile* f = TDIImaOpenRead(path, &w, &h, &written);
    if (!f || f == TDI_IMA_NOT_TILED) return nullptr;
    if (count < 1 || !codes || TDIImaSetWantedComp(codes, count, f) != 0 || f->wantedOrder.empty())
        return CloseAndFail(f);
    TDIPixelState* p = new (std::nothrow) TDIPixelState;
    if (!p) return NoMemory(int(sizeof(TDIPixelState))), CloseAndFail(f);
    f->pixel = p;
    for (int slot : f->wantedOrder) {
        p->slots.push_back(slot);
        p->bpp.push_back(TDIImaBytesPerPixel(f->formats[slot]));
        p->total += p->bpp.back();
    }
    // The tile size: from the tile-size word, else from the written tile at (0, 0).
    long tw = long(f->tileSizeWord & 0xFFFF) * f->sx, th = long(f->tileSizeWord >> 16) * f->sy;
    if (tw == 0 || th == 0) {
        tw = th = 0;
        for (size_t t = 0; t < f->tileNode.size() && tw == 0; ++t) {
            const uint32_t* node = TileNode(f, int(t));
            if (!node || node[4] == 0 || node[2] == 0 || node[3] == 0) continue;
            const Rect r = NodeRect(f, node);
            if (r.x == 0 && r.y == 0) tw = r.w, th = r.h;
        }
    }
    if (tw < 1 || th < 1) return CloseAndFail(f);
    // What the header claims is checked before anything is sized from it: a tile no larger
    // than the tile tree, a grid of no more cells than the tree has nodes, written tiles that
    // fit their cells, and a tile of the grid that the file's bytes could hold.
    if (tw > long(TDI_TREE_RESOLUTION) * f->sx || th > long(TDI_TREE_RESOLUTION) * f->sy)
        return Refuse(f, "tile size beyond the tile tree");
    const long cols = (w + tw - 1) / tw, rows = (h + th - 1) / th;
    if (cols * rows > TDINtreeCount(f->tree)) return Refuse(f, "tile grid beyond the tile tree");
    // A tile is padded to powers of two of its size, or of the image's where the image is
    // smaller than one tile.
    const long padW = std::min<long>(tw, w), padH = std::min<long>(th, h);
    p->tw = tw;
    p->th = th;
    p->logTW = Bits(padW - 1);
    p->logTH = Bits(padH - 1);
    p->TW = 1L << p->logTW;
    p->TH = 1L << p->logTH;
    p->shifts = p->TW == tw && p->TH == th;
    p->cb = Bits((w - 1) / tw);
    p->rb = Bits((h - 1) / th);
    if (p->cb + p->rb > 22) return CloseAndFail(f); // no real image needs a larger table
    p->bytesPerTile = 16L * count + p->TW * p->TH * p->total;
    // The budget: this reader's share of what is left, room for four tiles at least, no more
    // than all the written tiles take.
    long budget = (g_pixelMemory - g_given) / g_readers;
    if (g_readers > 1) --g_readers;
    if (budget < 4 * p->bytesPerTile) budget = 4 * p->bytesPerTile;
    if (budget > p->bytesPerTile * written) budget = p->bytesPerTile * written;
    try {
        p->table.assign(size_t(1) << (p->cb + p->rb), -1);
        p->where.assign(f->tileNode.size(), -1);
    } catch (const std::bad_alloc&) {
        NoMemory(int(sizeof(int32_t) << (p->cb + p->rb)));
        return CloseAndFail(f);
    }
    bool inTable = false;
    for (size_t t = 0; t < f->tileNode.size(); ++t) {
        const uint32_t* node = TileNode(f, int(t));
        if (!node || node[4] == 0 || node[2] == 0 || node[3] == 0) continue;
        const Rect r = NodeRect(f, node);
        if (r.x % tw || r.y % th) continue; // off the grid: no place in the table
        // Its rows are laid out at the padded pitch of one cell: a larger tile would not fit.
        if (r.w > tw || r.h > th) return Refuse(f, "tile larger than the tile grid");
        const long index = (r.x / tw) | ((r.y / th) << p->cb);
        if (index < long(p->table.size())) p->table[size_t(index)] = int32_t(t), inTable = true;
    }
    if (inTable && !TileFitsFile(f, padW, padH)) return Refuse(f, "tile larger than the file");
    p->budget = budget;
    f->cacheBudget = budget;
    g_given += budget;
    if (width) *width = w;
    if (height) *height = h;
    return f;
}

int TDIPixelImageGetPixel(ImaFile* f, int x, int y, uint8_t* out) {
    if (!f || f == TDI_IMA_NOT_TILED || !f->pixel || !out || x < 0 || y < 0 || x >= f->width ||
        y >= f->height)
        return -1;
    TDIPixelState& p = *f->pixel;
    ++p.reads;
    const long col = p.shifts ? x >> p.logTW : x / p.tw, row = p.shifts ? y >> p.logTH : y / p.th;
    const int t = p.table[size_t(col | (row << p.cb))];
    const long px = x - col * p.tw, py = y - row * p.th;
    const uint32_t* node = t >= 0 ? TileNode(f, t) : nullptr;
    if (!node || px >= long(node[2]) || py >= long(node[3])) {
        std::memset(out, 0, size_t(p.total));
        return 0;
    }
    int at = p.where[size_t(t)];
    if (at < 0 && (at = GetPixelMiss(f, t)) < 0) return -1;
    ImaFile::Cached& c = p.cache[size_t(at)];
    c.used = ++p.clock;
    const long place = py * p.TW + px;
    for (size_t k = 0; k < p.slots.size(); ++k) {
        std::memcpy(out, c.comp[k].data() + place * p.bpp[k], size_t(p.bpp[k]));
        out += p.bpp[k];
    }
    return 0;
}

int TDIPixelImageClose(ImaFile* f) {
    return TDIImaClose(f);
}

int TDIImaGetPixelStat(const ImaFile* f, long* reads, long* loads, long* evictions) {
    if (!f || f == TDI_IMA_NOT_TILED || !f->pixel) return -1;
    if (reads) *reads = f->pixel->reads;
    if (loads) *loads = f->pixel->loads;
    if (evictions) *evictions = f->pixel->evictions;
    return 0;
}

long TDIPixelImageBudget(const ImaFile* f, long* bytesPerTile, int* cb, int* rb) {
    if (!f || f == TDI_IMA_NOT_TILED || !f->pixel) return -1;
    if (bytesPerTile) *bytesPerTile = f->pixel->bytesPerTile;
    if (cb) *cb = f->pixel->cb;
    if (rb) *rb = f->pixel->rb;
    return f->pixel->budget;
}
