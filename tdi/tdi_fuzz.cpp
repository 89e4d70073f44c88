// Fuzz target of the TDI readers: the input is read through the front by scan lines (top
// first, with and without Z and whole 16-bit samples), then bottom line first straight from
// the version-4 layer, then as whole images, then record by record through the old stream
// layer whatever its slices declare; tiled files also tile by tile (components, the colour
// buffer, extern data, global buffers), through the three zone readers and through the pixel
// reader. Damaged files must answer codes and never read or write outside their buffers.
#include "tdi/darr.h"
#include "tdi/gstream.h"
#include "tdi/image3.h"
#include "tdi/oldapi.h"
#include "tdi/tdi.h"
#include "tdi/tiled.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* file = testsupport::FuzzScratchFile();
    FILE* f = std::fopen(file, "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    const uint8_t pick = size ? data[size / 2] : 0;
    NoImageMessages();

    int w, h, c;
    ZIsImage(file, &w, &h, &c);
    int handle = ZOpenImageRead(file, &w, &h, &c, TDI_PATH_FILE);
    if (handle >= 0) {
        if (pick & 1) SetReadFullBytes(handle, 1);
        std::vector<uint16_t> planes(size_t(w) * 4 + 4);
        std::vector<uint32_t> z(size_t(w) + 1);
        uint16_t* p = planes.data();
        for (int y = 0; y < h; ++y)
            if (ZReadScanLine(handle, p, p + w, p + 2 * w, p + 3 * w,
                              pick & 2 ? z.data() : nullptr))
                break;
        CloseImage(handle);
    }
    if (Image3Record* r = TDIImage3OpenRead(file)) {
        int32_t lines = pick & 4 ? 0 : 3;
        TDIImage3Set(r, 11, &lines);
        std::vector<uint8_t> line(size_t(r->width) * 4);
        for (uint32_t y = 0; y < r->height; ++y)
            if (TDIImage3ReadScanLine(r, line.data(), nullptr)) break;
        TDIImage3CloseRead(r);
    }
    if (size < 65536 && (pick & 8)) {
        uint8_t *p1, *p2, *p3, *p4;
        uint32_t* zp = nullptr;
        if (ZGetImage(file, &w, &h, &c, &p1, &p2, &p3, &p4, &zp) == 0) {
            std::free(p1), std::free(p2), std::free(p3), std::free(p4), std::free(zp);
        }
    }
    ImaFile* t = TDIImaOpenRead(file, &w, &h, &c);
    if (t && t != TDI_IMA_NOT_TILED) {
        // Tile by tile: every component of the union in its own buffer, or the colour buffer.
        std::vector<int> codes;
        for (int i = 0; i < 30 && t->codes[i]; ++i)
            if (t->unionMask & (1u << i)) codes.push_back(t->codes[i]);
        if (pick & 16) codes = {30};
        if (TDIImaSetWantedComp(codes.data(), int(codes.size()), t) == 0) {
            for (int n = 0; n < int(t->tileNode.size()) && n < 256; ++n) {
                int x, y, tw, th;
                if (TDIImaGotoTileN(n, t) != 0 || TDIImaGetTileCoords(&x, &y, &tw, &th, t) != 0)
                    continue;
                std::vector<std::vector<uint8_t>> store(codes.size(),
                                                        std::vector<uint8_t>(size_t(tw) * th * 4));
                std::vector<void*> buffers;
                for (auto& b : store)
                    buffers.push_back(b.data());
                TDIImaReadTileComp(buffers.data(), t);
                for (int slot = 0; slot < 32; ++slot) {
                    FILE* s;
                    int bytes;
                    if (TDIImaBeginReadExternBuffer(&s, &bytes, 1u << slot, t) == 0 &&
                        bytes < 65536) {
                        std::vector<uint8_t> data(size_t(bytes) + 1);
                        if (std::fread(data.data(), 1, size_t(bytes), s)) {
                        }
                    }
                }
            }
        }
        int32_t* keys = nullptr;
        int count = 0;
        if (TDIImaGetGlobalBuffersId(&keys, &count, t) == 0)
            for (int i = 0; keys && i < count && i < TDIDarrGetSize(keys); ++i) {
                FILE* s;
                int bytes;
                TDIImaBeginReadGlobalBuffer(&s, &bytes, keys[i], t);
            }
        TDIDarrFree(keys);
        if (size_t(w) * h <= (1u << 20)) {
            std::vector<uint8_t> zone(size_t(w) * h * 4);
            TDIImaSetCacheSize(pick & 32 ? -1 : 0, t);
            if (pick & 64)
                TDIImaReadZone(t, 0, 0, w - 1, h - 1, zone.data(), zone.data() + size_t(w) * h,
                               zone.data() + 2 * size_t(w) * h, zone.data() + 3 * size_t(w) * h);
            else
                for (int y = 0; y < h; ++y)
                    if (TDIImaReadZoneRGBA(t, 0, y, w - 1, y, zone.data()) != 0) break;
            int32_t* list = nullptr;
            TDIImaGetListNoTiles(&list, &count, 0, 0, w - 1, h - 1, t);
            TDIDarrFree(list);
        }
        TDIImaClose(t);
        const int pixel[3] = {1, 4, 6};
        if (ImaFile* p = TDIPixelImageOpenRead(file, pixel, pick & 128 ? 3 : 2, &w, &h)) {
            uint8_t out[16];
            uint32_t r = pick;
            for (int i = 0; i < 500; ++i) {
                r = r * 1103515245u + 12345u;
                TDIPixelImageGetPixel(p, int((r >> 8) % unsigned(w)), int((r >> 4) % unsigned(h)),
                                      out);
            }
            TDIPixelImageClose(p);
        }
    }
    if (GStream* s = gopen(file, "r", nullptr, G_PATH_PLAIN)) {
        // Room for four records of every slice; a null entry skips a slice's values.
        std::vector<std::vector<uint8_t>> store(size_t(s->header.count));
        std::vector<void*> values(size_t(s->header.count) + 1, nullptr);
        for (int i = 0; i < s->header.count; ++i) {
            store[size_t(i)].resize(size_t(s->header.slices[i].count) * 4 * 4);
            if ((pick >> (i % 8)) & 1 || i == 0) values[size_t(i)] = store[size_t(i)].data();
        }
        gpeek(values.data(), s);
        for (int n = 0; n < 10000 && gread(values.data(), 1 + (n % 4), s) > 0; ++n) {
        }
        gclose(s);
    }
    return 0;
}
