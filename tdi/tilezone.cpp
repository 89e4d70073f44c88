// Zone reading of tiled files: a rectangle assembled from the tiles that meet it, as one
// buffer per wanted component, as the colour components interleaved (4 bytes a pixel), or as
// four colour planes. Decoded tiles stay in a cache ordered from least to most recently used,
// bounded by the file's budget but never giving up a tile of the zone being read.
#include "tdi/oldapi.h"
#include "tdi/tiled.h"
#include "tdi/tiledint.h"

#include <algorithm>
#include <cstring>

using namespace tdiint;

namespace {

// The written tiles that meet the zone, in list order.
std::vector<int> ZoneTiles(const ImaFile* f, int x0, int y0, int x1, int y1) {
    std::vector<int> zone;
    size_t firstTile = 0, endTile = f->tileNode.size();
    if ((f->flags & 15) == 3 && f->perRow > 0) {
        // Grid files: only the tile rows that the zone crosses.
        const long th = long(f->tileUnits) * f->sy;
        firstTile = size_t(std::min<long>(y0 / th * f->perRow, long(endTile)));
        endTile = size_t(std::min<long>((y1 / th + 1) * f->perRow, long(endTile)));
    }
    for (size_t t = firstTile; t < endTile; ++t) {
        if (f->tileNode[t] < 0) continue;
        const uint32_t* node = TDINtreeGetNode(f->tree, f->tileNode[t]);
        if (node[2] == 0 || node[3] == 0 || node[4] == 0) continue;
        const Rect r = NodeRect(f, node);
        if (r.x > x1 || r.x + r.w - 1 < x0 || r.y > y1 || r.y + r.h - 1 < y0) continue;
        zone.push_back(int(t));
    }
    return zone;
}

long CachedSize(const ImaFile::Cached& c) {
    long n = 0;
    for (const auto& b : c.comp)
        n += long(b.size());
    return n;
}

// Gives up least recently used tiles outside the zone until need more bytes fit the budget.
void Evict(ImaFile* f, const std::vector<int>& zone, long need) {
    const long budget = std::max(f->cacheBudget, 0L);
    for (size_t i = 0; i < f->cache.size() && f->cachedBytes + need > budget;) {
        if (std::find(zone.begin(), zone.end(), f->cache[i].tile) != zone.end()) {
            ++i;
            continue;
        }
        f->cachedBytes -= CachedSize(f->cache[i]);
        f->cache.erase(f->cache.begin() + long(i));
    }
}

// Reads slice slot of tile node into out (pixels elements at a stride), or zeros when the
// tile lacks it. False for a damaged slice.
bool LoadSlice(ImaFile* f, const uint32_t* node, int slot, long pixels, uint8_t* out, int stride,
               TDIScratch* data) {
    const int bpp = TDIImaBytesPerPixel(f->formats[slot]);
    if (!(node[8] & (1u << slot)) || bpp == 0) return true;
    TDISlice s;
    return ReadSlice(f, node, slot, &s) && ReadSliceBytes(f, s, data) &&
           DecodeSlice(s, *data, stride == 1 ? bpp : 1, pixels, out, stride, true);
}

// The slot holding a colour code (the last one, when several do), or -1.
int ColourSlot(const ImaFile* f, int code) {
    int slot = -1;
    for (int i = 0; i < 32 && f->codes[i]; ++i)
        if (f->codes[i] == code) slot = i;
    return slot;
}

// Decodes tile t in the reader's layout. Throws std::bad_alloc when memory is refused.
bool Load(ImaFile* f, int t, ImaFile::Layout layout, ImaFile::Cached* c) {
    const uint32_t* node = TileNode(f, t);
    const long pixels = long(node[2]) * long(node[3]);
    c->tile = t;
    c->layout = layout;
    c->comp.clear();
    TDIScratch data;
    ++f->decodes;
    switch (layout) {
    case ImaFile::COMPONENTS:
        for (int slot : f->wantedOrder) {
            c->comp.emplace_back(size_t(pixels) * size_t(TDIImaBytesPerPixel(f->formats[slot])), 0);
            if (!LoadSlice(f, node, slot, pixels, c->comp.back().data(), 1, &data)) return false;
        }
        return true;
    case ImaFile::RGBA:
        c->comp.emplace_back(size_t(pixels) * 4, 0);
        for (int ch = 0; ch < 4; ++ch)
            if (!LoadSlice(f, node, ColourSlot(f, ch + 1), pixels, c->comp[0].data() + ch, 4,
                           &data))
                return false;
        return true;
    case ImaFile::PLANES:
        for (int code = 4; code >= 1; --code) {
            c->comp.emplace_back(size_t(pixels), 0);
            if (!LoadSlice(f, node, ColourSlot(f, code), pixels, c->comp.back().data(), 1, &data))
                return false;
        }
        return true;
    case ImaFile::PIXELS:
        break;
    }
    return false;
}

// Brings the zone's tiles into the cache in the reader's layout and hands each to copy
// (tile rectangle, its buffers). 0, or -1 after a damaged tile or refused memory.
template <class Copy>
int ReadZone(ImaFile* f, int x0, int y0, int x1, int y1, ImaFile::Layout layout,
             TDIProgress* progress, Copy copy) {
    try {
        const std::vector<int> zone = ZoneTiles(f, x0, y0, x1, y1);
        int done = 0;
        for (int t : zone) {
            auto it = std::find_if(f->cache.begin(), f->cache.end(),
                                   [t](const ImaFile::Cached& c) { return c.tile == t; });
            if (it != f->cache.end() && it->layout != layout) {
                f->cachedBytes -= CachedSize(*it);
                f->cache.erase(it);
                it = f->cache.end();
            }
            if (it == f->cache.end()) {
                const uint32_t* node = TileNode(f, t);
                long need = long(node[2]) * long(node[3]);
                need *= layout == ImaFile::COMPONENTS ? 0 : 4;
                for (int slot : f->wantedOrder)
                    if (layout == ImaFile::COMPONENTS)
                        need +=
                            long(node[2]) * long(node[3]) * TDIImaBytesPerPixel(f->formats[slot]);
                Evict(f, zone, need);
                ImaFile::Cached c;
                if (!Load(f, t, layout, &c)) {
                    Corrupt(f, "damaged tile");
                    return -1;
                }
                f->cachedBytes += CachedSize(c);
                f->cache.push_back(std::move(c));
            } else {
                std::rotate(it, it + 1, f->cache.end()); // most recently used last
            }
            f->cachedPeak = std::max(f->cachedPeak, f->cachedBytes);
            const ImaFile::Cached& c = f->cache.back();
            const Rect r = NodeRect(f, TileNode(f, t));
            const long cx0 = std::max<long>(x0, r.x), cx1 = std::min<long>(x1, r.x + r.w - 1);
            for (long y = std::max<long>(y0, r.y); y <= std::min<long>(y1, r.y + r.h - 1); ++y)
                copy(c, r, y, cx0, cx1);
            TDIWaitUpdate(progress, int(++done * 100L / long(zone.size())));
        }
        Evict(f, zone, 0);
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    return 0;
}

bool Outside(const ImaFile* f, int x0, int y0, int x1, int y1) {
    return !f || f == TDI_IMA_NOT_TILED || f->writing || x0 < 0 || y0 < 0 || x1 >= f->width ||
           y1 >= f->height || x0 > x1 || y0 > y1;
}

// The file holds every colour code, each as one byte a pixel.
bool HasColour(const ImaFile* f) {
    for (int code = 1; code <= 4; ++code) {
        const int slot = ColourSlot(f, code);
        if (slot < 0 || f->formats[slot] != 1) return false;
    }
    return true;
}

} // namespace

void tdiint::DropCache(ImaFile* f) {
    f->cache.clear();
    f->cachedBytes = 0;
    TDIPixelDropTiles(f);
}

int TDIImaReadZoneComp(ImaFile* f, int x0, int y0, int x1, int y1,
                       std::vector<std::vector<uint8_t>>* buffers) {
    if (Outside(f, x0, y0, x1, y1) || !buffers) return -1;
    const long zw = x1 - x0 + 1, zh = y1 - y0 + 1;
    try {
        buffers->clear();
        for (int slot : f->wantedOrder)
            buffers->emplace_back(size_t(zw * zh) * size_t(TDIImaBytesPerPixel(f->formats[slot])),
                                  0);
    } catch (const std::bad_alloc&) {
        NoMemory(int(std::min<long>(zw * zh * 4, 0x7FFFFFFF)));
        return -1;
    }
    return ReadZone(f, x0, y0, x1, y1, ImaFile::COMPONENTS, nullptr,
                    [&](const ImaFile::Cached& c, const Rect& r, long y, long cx0, long cx1) {
                        for (size_t k = 0; k < f->wantedOrder.size(); ++k) {
                            const int bpp = TDIImaBytesPerPixel(f->formats[f->wantedOrder[k]]);
                            std::memcpy(
                                (*buffers)[k].data() + size_t(((y - y0) * zw + cx0 - x0) * bpp),
                                c.comp[k].data() + size_t(((y - r.y) * r.w + cx0 - r.x) * bpp),
                                size_t((cx1 - cx0 + 1) * bpp));
                        }
                    });
}

int TDIImaFreeBuff(std::vector<std::vector<uint8_t>>* buffers, ImaFile*) {
    if (buffers) {
        buffers->clear();
        buffers->shrink_to_fit();
    }
    return 0;
}

int TDIImaReadRGBA_GW(ImaFile* f, int x0, int y0, int x1, int y1, uint8_t* buffer,
                      TDIProgress* progress) {
    if (Outside(f, x0, y0, x1, y1) || !buffer || !HasColour(f)) return -1;
    const long zw = x1 - x0 + 1, zh = y1 - y0 + 1;
    std::memset(buffer, 0, size_t(zw * zh) * 4);
    const int r =
        ReadZone(f, x0, y0, x1, y1, ImaFile::RGBA, progress,
                 [&](const ImaFile::Cached& c, const Rect& t, long y, long cx0, long cx1) {
                     std::memcpy(buffer + size_t(((y - y0) * zw + cx0 - x0) * 4),
                                 c.comp[0].data() + size_t(((y - t.y) * t.w + cx0 - t.x) * 4),
                                 size_t(cx1 - cx0 + 1) * 4);
                 });
    if (f->cacheBudget == -1) DropCache(f);
    return r;
}

int TDIImaReadZoneRGBA(ImaFile* f, int x0, int y0, int x1, int y1, uint8_t* buffer) {
    return TDIImaReadRGBA_GW(f, x0, y0, x1, y1, buffer, nullptr);
}

int TDIImaReadZone(ImaFile* f, int x0, int y0, int x1, int y1, uint8_t* p1, uint8_t* p2,
                   uint8_t* p3, uint8_t* p4) {
    if (Outside(f, x0, y0, x1, y1) || !p1 || !p2 || !p3 || !p4 || !HasColour(f)) return -1;
    const long zw = x1 - x0 + 1, zh = y1 - y0 + 1;
    uint8_t* planes[4] = {p1, p2, p3, p4};
    for (uint8_t* p : planes)
        std::memset(p, 0, size_t(zw * zh));
    return ReadZone(f, x0, y0, x1, y1, ImaFile::PLANES, nullptr,
                    [&](const ImaFile::Cached& c, const Rect& t, long y, long cx0, long cx1) {
                        for (int k = 0; k < 4; ++k)
                            std::memcpy(planes[k] + size_t((y - y0) * zw + cx0 - x0),
                                        c.comp[size_t(k)].data() +
                                            size_t((y - t.y) * t.w + cx0 - t.x),
                                        size_t(cx1 - cx0 + 1));
                    });
}

long TDIImaGetDecodeCount(const ImaFile* f) {
    return f && f != TDI_IMA_NOT_TILED ? f->decodes : 0;
}
