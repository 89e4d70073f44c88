// Fuzz target of the saved user state's reader as the start-up loads ".status" from the
// partition's clip directory: any bytes there are taken, or ignored with the reason (short, bad
// magic, bad version), never raising; the state taken saves again and reads back the same.
#include "base/status.h"
#include "testsupport/fuzzscratch.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StatusClipDirectory = [] { return testsupport::FuzzScratchDirectory(); };
    const std::string file =
        std::string(testsupport::FuzzScratchDirectory()) + "/" + StatusFileName;
    if (!testsupport::FuzzWriteFile(file, data, size)) return 0;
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
