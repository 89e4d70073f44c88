// Fuzz target for the binary text files: any input read as a "TEXT PLAIN" record (with its own
// bytes as the animation file) and as a "TEXT GENERATOR" file gives whole documents or none,
// never an overrun, a leak or a hang.
#include "text/txfile.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    txtest::Install();
    if (!theGen && !TxgMake(0, 800, 0, 600)) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    FILE* a = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f || !a) std::abort();
    TxDocRec* d = TxReadF(f, a, theGen->pool);
    if (d && d->lastTok->code != 10) std::abort();
    TxDocKill(d);
    std::rewind(f);
    TxgReadF(f, nullptr);
    TxgDocWipeAll();
    std::fclose(f);
    std::fclose(a);
    if (txtest::LiveInstances() != 0 || theGen->pool->fontHead) std::abort();
    return 0;
}
