// Fuzz target of the saved user state's reader as the start-up loads ".status" from the
// partition's clip directory: any bytes there are taken, or ignored with the reason (short, bad
// magic, bad version), never raising; the state taken saves again and reads back the same.
#include "base/status.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The clip directory of the run, made once and removed at exit.
const char* Directory() {
    static char dir[32] = "";
    if (!dir[0]) {
        std::snprintf(dir, sizeof dir, "/tmp/zinth-fuzz-XXXXXX");
        if (!mkdtemp(dir)) std::abort();
        std::atexit([] {
            unlink((std::string(dir) + "/" + StatusFileName).c_str());
            rmdir(dir);
        });
    }
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StatusClipDirectory = [] { return Directory(); };
    const std::string file = std::string(Directory()) + "/" + StatusFileName;
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 0;
    const bool whole = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !whole) return 0;
    StatusLoad();
    StatusValues v = StatusDefaults();
    const StatusDecode d = StatusDecodeBytes(data, size, &v);
    if (d != StatusDecode::Ok && d != StatusDecode::NoBackground) return 0;
    uint8_t bytes[STATUS_FILE_SIZE];
    StatusEncode(v, bytes);
    StatusValues back = StatusDefaults();
    if (StatusDecodeBytes(bytes, sizeof bytes, &back) != StatusDecode::Ok) std::abort();
    if (std::memcmp(back.field, v.field, sizeof v.field) != 0) std::abort();
    return 0;
}
