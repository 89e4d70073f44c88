// Fuzz target of the TDI readers: the input is read through the front by scan lines (top
// first, with and without Z and whole 16-bit samples), then bottom line first straight from
// the version-4 layer, then as whole images, then record by record through the old stream
// layer whatever its slices declare. Damaged files must answer codes and never read
// or write outside their buffers.
#include "tdi/gstream.h"
#include "tdi/image3.h"
#include "tdi/oldapi.h"
#include "tdi/tdi.h"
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
