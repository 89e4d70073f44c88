// Scan-line reading of version-4 files: each line is assembled from the tiles that cover it.
// Tiles are kept decoded in one ordered cache per request from the moment they are read until
// the reading has passed them; tiles further ahead than linesPerBlock lines are only indexed
// (file places of their bodies) and loaded when the reading reaches them. The file is read in
// its own order, one tile at a time and only while the current line still misses pixels.
#include "tdi/image3.h"

#include "platform/byteorder.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace {

const int32_t kTileRGBA = IffId("RGBA"), kTileRGB2 = IffId("RGB2"), kTileZBUF = IffId("ZBUF");
const int32_t kTileObjIds[7] = {IffId("AOBJ"), IffId("BORT"), IffId("CORT"), IffId("ENVI"),
                                IffId("SPWS"), IffId("DIWS"), IffId("SPDI")};

struct TypeInfo {
    int chunks;
    int pixelSize[7];
};
bool TypeOf(int type, TypeInfo* t) {
    switch (type) {
    case TDI_TILE_RGBA:
        *t = {1, {4}};
        return true;
    case TDI_TILE_ZBUF:
        *t = {1, {4}};
        return true;
    case TDI_TILE_16:
        *t = {2, {4, 4}};
        return true;
    case TDI_TILE_OBJ:
        *t = {7, {4, 1, 4, 3, 3, 3, 3}};
        return true;
    default:
        return false;
    }
}
int32_t ChunkId(int type, int k) {
    if (type == TDI_TILE_ZBUF) return kTileZBUF;
    if (type == TDI_TILE_16) return k == 0 ? kTileRGBA : kTileRGB2;
    if (type == TDI_TILE_OBJ) return kTileObjIds[k];
    return kTileRGBA;
}

bool TopDown(const Image3Record* rec) {
    return rec->state & TDI_ST_TOPDOWN;
}
std::pair<int32_t, int32_t> KeyOf(const Image3Record* rec, const TDITile& t) {
    return TopDown(rec) ? std::pair<int32_t, int32_t>{-int32_t(t.y2), t.x1}
                        : std::pair<int32_t, int32_t>{int32_t(t.y1), t.x1};
}
bool Beyond(const Image3Record* rec, const TDITile& t, int line) {
    return TopDown(rec) ? t.y2 < line : t.y1 > line;
}
bool Behind(const Image3Record* rec, const TDITile& t, int line) {
    return TopDown(rec) ? t.y1 > line : t.y2 < line;
}
size_t PlaneBytes(const TDITile& t, int pixelSize) {
    return size_t(t.x2 - t.x1 + 1) * size_t(t.y2 - t.y1 + 1) * size_t(pixelSize);
}

void Account(Image3Record* rec, const TDITile& t, bool add) {
    size_t bytes = 0;
    for (const auto& p : t.planes)
        bytes += p.size();
    if (add) {
        rec->cachedBytes += bytes;
        if (rec->cachedBytes > rec->cachedPeak) rec->cachedPeak = rec->cachedBytes;
    } else {
        rec->cachedBytes -= bytes;
    }
}

// Decodes a body into a plane of the tile: the decoder's 4-byte pixels, or the body itself
// for the chunks that are stored as they are; too short a plane is a corrupt tile.
int BodyToPlane(Image3Record* rec, TDITile* t, int k, int pixelSize,
                const std::vector<uint8_t>& body, uint32_t length) {
    const uint32_t n = uint32_t(t->x2 - t->x1 + 1) * uint32_t(t->y2 - t->y1 + 1);
    std::vector<uint8_t> out;
    int r = TDIUnpackBody(ChunkId(t->type, k), rec->format, rec->compress, rec->channels, n,
                          body.data(), length, &out);
    if (r < 0) return r;
    if (r == 0) out.assign(body.begin(), body.begin() + length);
    if (out.size() < PlaneBytes(*t, pixelSize)) return TDI_ERR_CORRUPT;
    t->planes[size_t(k)] = std::move(out);
    return 0;
}

// Loads a tile whose bodies were passed over, reading them where they lie in the file without
// moving the descriptor.
int LoadTile(Image3Record* rec, TDITile* t) {
    TypeInfo info;
    if (!TypeOf(t->type, &info)) return -1;
    try {
        t->planes.assign(size_t(info.chunks), {});
        std::vector<uint8_t> body;
        for (int k = 0; k < info.chunks; ++k) {
            // Bodies are bounded by the file: a size past its end fails the read below.
            body.resize(t->bodySize[k]);
            size_t done = 0;
            while (done < body.size()) {
                ssize_t n = ::pread(rec->top.fd, body.data() + done, body.size() - done,
                                    off_t(t->bodyOffset[k] + int64_t(done)));
                if (n <= 0) {
                    t->planes.clear();
                    return -1;
                }
                done += size_t(n);
            }
            if (BodyToPlane(rec, t, k, info.pixelSize[k], body, t->bodySize[k]) != 0) {
                t->planes.clear();
                return -1;
            }
        }
    } catch (const std::bad_alloc&) {
        t->planes.clear();
        return -1;
    }
    Account(rec, *t, true);
    return 0;
}

struct Request {
    TDILineRequest* r;
    int64_t missing;
    TypeInfo info;
};

void CopyTileLine(Image3Record* rec, TDITile* t, Request* q) {
    const int line = rec->currentLine;
    if (line < t->y1 || line > t->y2) return;
    if (t->planes.empty() && LoadTile(rec, t) != 0) return;
    const size_t w = size_t(t->x2 - t->x1 + 1);
    const size_t row = size_t(line - t->y1);
    q->missing -= int64_t(w);
    for (int k = 0; k < q->info.chunks; ++k) {
        uint8_t* d = q->r->dest[k];
        if (!d) continue;
        const int ps = q->info.pixelSize[k];
        std::memcpy(d + size_t(t->x1) * ps, t->planes[size_t(k)].data() + row * w * ps, w * ps);
    }
}

void DropTile(Image3Record* rec, TDITileTree& tree, TDITileTree::iterator it) {
    Account(rec, *it->second, false);
    tree.erase(it);
}

// Reads the chunks of one tile after its first header: bodies decoded now, or only indexed.
int ReadTileChunks(Image3Record* rec, TDITile* t, bool now, int64_t base) {
    TypeInfo info;
    TypeOf(t->type, &info);
    t->chunks = info.chunks;
    if (now) t->planes.assign(size_t(info.chunks), {});
    for (int k = 0; k < info.chunks; ++k) {
        if (k > 0) {
            int rect[4];
            int r = TDIImage3GetTileType(rec, rect);
            if (r < 0) return r == -2 ? -2 : -1;
            // The chunks of one tile share its rectangle and come in their fixed order.
            if (rect[0] != t->x1 || rect[1] != t->y1 || rect[2] != t->x2 || rect[3] != t->y2)
                return -1;
        }
        if (rec->current->ckId != ChunkId(t->type, k)) return -1;
        IffContext* c = rec->current;
        t->bodyOffset[k] = base + int64_t(c->position);
        t->bodySize[k] = TDIBodyLeft(c);
        if (!now) continue;
        if (int r = _GetTileBody(rec)) return Image3ErrorCode(r);
        const size_t need = PlaneBytes(*t, info.pixelSize[k]);
        if (rec->pixels.size() < need) return -1;
        t->planes[size_t(k)].assign(rec->pixels.begin(), rec->pixels.begin() + ptrdiff_t(need));
    }
    if (now) Account(rec, *t, true);
    return 0;
}

} // namespace

int TDIFreeTile(TDITile* tile) {
    delete tile;
    return 0;
}

int TDIImage3ReadScanLineBloc(Image3Record* rec, int count, TDILineRequest* requests) {
    if (count > 32) count = 32;
    if (count < 0) count = 0;
    Request q[32];
    int active = 0;
    for (int i = 0; i < count; ++i) {
        q[i].r = &requests[i];
        q[i].info = {0, {}};
        bool known = TypeOf(requests[i].type, &q[i].info);
        q[i].missing = known && requests[i].dest[0] ? int64_t(rec->width) : 0;
        if (q[i].missing) ++active;
    }
    const int line = rec->currentLine;
    for (int i = 0; i < count; ++i) {
        if (!q[i].missing) continue;
        TDITileTree& tree = rec->tileTrees[i];
        // Passed tiles go first, so that a band is freed before the next one is loaded.
        while (!tree.empty() && Behind(rec, *tree.begin()->second, line))
            DropTile(rec, tree, tree.begin());
        for (auto& [key, tile] : tree) {
            if (Beyond(rec, *tile, line)) break;
            CopyTileLine(rec, tile.get(), &q[i]);
        }
    }
    // Where the descriptor stands relative to the container's positions, for deferred loads.
    const bool stream = rec->top.flags & IFF_STREAM;
    int64_t base = 0;
    if (!stream) {
        off_t at = ::lseek(rec->top.fd, 0, SEEK_CUR);
        base = int64_t(at) - int64_t(rec->current->position);
    }
    auto missing = [&] {
        for (int i = 0; i < count; ++i)
            if (q[i].missing > 0) return true;
        return false;
    };
    while (missing()) {
        auto tile = std::make_unique<TDITile>();
        int rect[4];
        int type = TDIImage3GetTileType(rec, rect);
        // A file that ends before the line is complete is a failure, not a short line.
        if (type < 0) return type == -2 ? -2 : -1;
        if (type == TDI_TILE_RGBA && (rec->format & TDI_FMT_16BIT)) type = TDI_TILE_16;
        int i = 0;
        while (i < count && !(requests[i].type == type && requests[i].dest[0]))
            ++i;
        if (i == count) {
            std::puts("continue");
            continue;
        }
        tile->x1 = uint16_t(rect[0]);
        tile->y1 = uint16_t(rect[1]);
        tile->x2 = uint16_t(rect[2]);
        tile->y2 = uint16_t(rect[3]);
        tile->type = type;
        const int lpb = rec->linesPerBlock;
        const bool now =
            lpb == 0 || stream || (TopDown(rec) ? line < tile->y2 + lpb : tile->y1 < line + lpb);
        int r;
        try {
            r = ReadTileChunks(rec, tile.get(), now, base);
        } catch (const std::bad_alloc&) {
            r = -1;
        }
        if (r != 0) return r;
        TDITileTree& tree = rec->tileTrees[i];
        auto [it, inserted] = tree.emplace(KeyOf(rec, *tile), nullptr);
        if (!inserted) {
            // A second tile at a place already held: the first one stands.
            if (!tile->planes.empty()) Account(rec, *tile, false);
            continue;
        }
        it->second = std::move(tile);
        CopyTileLine(rec, it->second.get(), &q[i]);
        if (Behind(rec, *it->second, line)) DropTile(rec, tree, it);
    }
    rec->currentLine += TopDown(rec) ? -1 : 1;
    return 0;
}

namespace {

// One line of 4-byte pixels into line8 (8-bit samples) or line16 (whole samples), whichever is
// given, and its depth values into zLine. A 16-bit file comes as its high- and low-byte tiles.
int ReadPackedLine(Image3Record* rec, uint8_t* line8, uint16_t* line16, uint32_t* zLine) {
    const bool wide = rec->format & TDI_FMT_16BIT, want = line8 || line16;
    const size_t n = size_t(rec->width) * 4;
    std::vector<uint8_t> zBytes;
    TDILineRequest req[2];
    try {
        if (zLine && (rec->format & TDI_FMT_DEPTH)) zBytes.resize(n);
        if ((wide || line16) && rec->highIn.size() != n) rec->highIn.assign(n, 0);
        if (wide && rec->lowIn.size() != n) rec->lowIn.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    req[0].type = wide ? TDI_TILE_16 : TDI_TILE_RGBA;
    req[0].dest[0] = !want ? nullptr : (wide || line16) ? rec->highIn.data() : line8;
    req[0].dest[1] = wide ? rec->lowIn.data() : nullptr;
    req[1].type = TDI_TILE_ZBUF;
    req[1].dest[0] = zBytes.empty() ? nullptr : zBytes.data();
    int r = TDIImage3ReadScanLineBloc(rec, 2, req);
    if (r < 0) return r;
    for (size_t i = 0; want && (wide || line16) && i < n; ++i) {
        const unsigned v = wide ? rec->highIn[i] * 256u + rec->lowIn[i] : rec->highIn[i];
        if (line16)
            line16[i] = uint16_t(v);
        else
            line8[i] = uint8_t(v / 16u);
    }
    if (zLine)
        for (uint32_t i = 0; i < rec->width; ++i)
            zLine[i] = zBytes.empty() ? 0 : platform::GetBE32(&zBytes[size_t(i) * 4]);
    return r;
}

} // namespace

int TDIImage3ReadScanLine(Image3Record* rec, uint8_t* line, uint32_t* zLine) {
    return ReadPackedLine(rec, line, nullptr, zLine);
}

int TDIImage3ReadScanLine16(Image3Record* rec, uint16_t* line, uint32_t* zLine) {
    return ReadPackedLine(rec, nullptr, line, zLine);
}
