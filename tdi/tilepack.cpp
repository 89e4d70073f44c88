// Tile bodies: the byte-wise run-length code applied plane by plane (one plane per byte
// position of the file pixel), and the decoder that turns any body into 4-byte pixels A, B, G,
// R. The coder keeps a coded body only when it is strictly shorter than the raw one, so the
// decoder tells the two apart by length.
#include "tdi/image3.h"

#include <cstring>
#include <new>

namespace {

const int32_t kPackRGBA = IffId("RGBA"), kPackRGB2 = IffId("RGB2"), kPackZBUF = IffId("ZBUF");

// Codes one plane of n values (value k at src[offset(k)]) into out; false when the budget ran
// out (the tile is then stored raw).
struct PlaneCoder {
    uint8_t* out;
    int64_t budget;
    size_t pos = 0;

    // Nothing is written once the budget is spent: out holds only the raw length.
    bool repeat(int count, uint8_t v) {
        if (budget - 2 <= 0) return false;
        out[pos++] = uint8_t(0x80 + count - 1);
        out[pos++] = v;
        return (budget -= 2) > 0;
    }
    bool literal(const uint8_t* p, int count) {
        if (budget - (count + 1) <= 0) return false;
        out[pos++] = uint8_t(count - 1);
        std::memcpy(out + pos, p, size_t(count));
        pos += size_t(count);
        return (budget -= count + 1) > 0;
    }
};

template <class Next>
bool CodePlane(PlaneCoder& c, uint32_t n, Next next) {
    uint8_t P[130];
    int np = 1, m = 0;
    bool rep = false;
    P[0] = next();
    for (uint32_t k = 1; k < n; ++k) {
        uint8_t v = next();
        P[np++] = v;
        if (rep) {
            if (v == P[np - 2] && np <= 128) continue;
            if (!c.repeat(np - 1, P[0])) return false;
            P[0] = v;
            np = 1;
            rep = false;
            m = 0;
        } else if (np == 129) {
            if (!c.literal(P, 128)) return false;
            P[0] = v;
            np = 1;
            m = 0;
        } else if (v == P[np - 2]) {
            if (m == 0) {
                rep = true;
            } else if (np - m >= 3) {
                if (!c.literal(P, m)) return false;
                P[0] = P[1] = P[2] = v;
                np = 3;
                rep = true;
                m = 0;
            }
        } else {
            m = np - 1;
        }
    }
    return rep ? c.repeat(np, P[0]) : c.literal(P, np);
}

bool Grow(std::vector<uint8_t>* v, size_t n) {
    if (v->size() >= n) return true;
    try {
        v->resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

int _PackImg(Image3Record* rec, const uint8_t* data) {
    if (!(rec->state & TDI_ST_HEADER)) return TDI_ERR_NOHEADER;
    const int32_t id = rec->current ? rec->current->ckId : 0;
    int e;
    uint32_t compress;
    if (id == kPackRGBA || id == kPackRGB2) {
        e = rec->channels;
        compress = rec->compress;
    } else if (id == kPackZBUF) {
        e = 4;
        compress = 1;
    } else {
        return 0;
    }
    const uint32_t tw = uint32_t(rec->tileX2 - rec->tileX1 + 1);
    const uint32_t th = uint32_t(rec->tileY2 - rec->tileY1 + 1);
    if (rec->tileX2 < rec->tileX1 || rec->tileY2 < rec->tileY1 || e == 0) return 0;
    const uint32_t n = tw * th;
    if (!Grow(&rec->pixels, size_t(n) * 4)) return TDI_ERR_MEMORY;
    const size_t rowStride = size_t(tw + uint32_t(rec->rowSkip)) * size_t(e);
    if (compress == 1) {
        PlaneCoder c{rec->pixels.data(), int64_t(n) * e};
        bool ok = true;
        for (int p = 0; p < e && ok; ++p) {
            uint32_t x = 0;
            const uint8_t* row = data;
            ok = CodePlane(c, n, [&] {
                uint8_t v = row[size_t(x) * e + size_t(p)];
                if (++x == tw) {
                    x = 0;
                    row += rowStride;
                }
                return v;
            });
        }
        if (ok) return int(int64_t(n) * e - c.budget);
    }
    if (rec->rowSkip == 0) return 0;
    for (uint32_t y = 0; y < th; ++y)
        std::memcpy(rec->pixels.data() + size_t(y) * tw * e, data + y * rowStride, size_t(tw) * e);
    return int(n * uint32_t(e));
}

int TDIUnpackBody(int32_t id, uint32_t format, uint32_t compress, uint16_t channels, uint32_t n,
                  const uint8_t* body, uint32_t length, std::vector<uint8_t>* out) {
    int e;
    bool coded;
    if (id == kPackZBUF) {
        e = 4;
        coded = true;
    } else if (id == kPackRGBA || id == kPackRGB2) {
        e = channels;
        coded = compress == 1;
    } else {
        return 0;
    }
    if (e == 0) return TDI_ERR_CORRUPT;
    const uint64_t raw = uint64_t(n) * uint64_t(e);
    // Some writers count the padding of a raw body to four bytes in its size: that much more
    // is taken as a raw body; anything longer is corrupt.
    if (length > raw) {
        if (length > ((raw + 3) & ~uint64_t(3))) return TDI_ERR_CORRUPT;
        length = uint32_t(raw);
    }
    // A body shorter than the raw length can only be coded, whatever the header says. Each
    // two bytes of code give at most 128 values: a body too short for the tile is refused
    // before anything is allocated for it.
    if (length < raw) coded = true;
    if (length == raw) coded = false;
    if (coded && raw > uint64_t(length) * 64 + 128) return TDI_ERR_CORRUPT;
    if (!coded && e == 4) return 0;
    if (uint64_t(n) * 4 > 0x7fffffffu) return TDI_ERR_CORRUPT;
    if (!Grow(out, size_t(n) * 4)) return TDI_ERR_MEMORY;
    uint8_t* px = out->data();
    const bool alpha = format & TDI_FMT_ALPHA, colour = format & TDI_FMT_COLOUR,
               none = format & TDI_FMT_NOCOLOUR;
    if (coded) {
        int positions[4], np = 0;
        if (id == kPackZBUF) {
            for (int i = 0; i < 4; ++i)
                positions[np++] = i;
        } else {
            if (alpha) positions[np++] = 0;
            if (colour && !none) positions[np++] = 1, positions[np++] = 2;
            if (!none) positions[np++] = 3;
        }
        if (np != e) return TDI_ERR_CORRUPT;
        const uint8_t* p = body;
        const uint8_t* end = body + length;
        for (int k = 0; k < np; ++k) {
            uint8_t* dst = px + positions[k];
            uint32_t done = 0;
            while (done < n) {
                if (p >= end) return TDI_ERR_CORRUPT;
                uint8_t h = *p++;
                uint32_t run = (h & 0x7f) + 1u;
                if (run > n - done) return TDI_ERR_CORRUPT;
                if (h & 0x80) {
                    if (p >= end) return TDI_ERR_CORRUPT;
                    uint8_t v = *p++;
                    for (uint32_t i = 0; i < run; ++i)
                        dst[size_t(done + i) * 4] = v;
                } else {
                    if (uint32_t(end - p) < run) return TDI_ERR_CORRUPT;
                    for (uint32_t i = 0; i < run; ++i)
                        dst[size_t(done + i) * 4] = p[i];
                    p += run;
                }
                done += run;
            }
        }
    } else {
        const uint8_t* s = body;
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* d = px + size_t(i) * 4;
            if (alpha) d[0] = *s++;
            if (none) continue;
            if (colour) {
                d[1] = s[0];
                d[2] = s[1];
                d[3] = s[2];
                s += 3;
            } else {
                d[1] = d[2] = d[3] = *s++;
            }
        }
    }
    if (e < 4 && id != kPackZBUF) {
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* d = px + size_t(i) * 4;
            if (!alpha) d[0] = 255;
            if (none)
                d[1] = d[2] = d[3] = 0;
            else if (!colour)
                d[1] = d[2] = d[3];
        }
    }
    return int(n * 4);
}

int _UnPackImg(Image3Record* rec, const uint8_t* body, uint32_t length) {
    if (!(rec->state & TDI_ST_HEADER)) return TDI_ERR_NOHEADER;
    const int32_t id = rec->current ? rec->current->ckId : 0;
    if (rec->tileX2 < rec->tileX1 || rec->tileY2 < rec->tileY1) return TDI_ERR_CORRUPT;
    uint32_t n = uint32_t(rec->tileX2 - rec->tileX1 + 1) * uint32_t(rec->tileY2 - rec->tileY1 + 1);
    return TDIUnpackBody(id, rec->format, rec->compress, rec->channels, n, body, length,
                         &rec->pixels);
}
