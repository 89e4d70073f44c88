// Fuzz target for the layer section of the setup file: any input loads as far as it goes, with
// every layer whole (its last token an end of paragraph), and saves again; never an overrun, a
// leak or a hang.
#include "text/txfile.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    txtest::Install();
    if (!theGen && !TxgMake(0, 800, 0, 600)) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) std::abort();
    TxgLoad(f);
    std::fclose(f);
    for (TxDocRec* d = theGen->bottom; d; d = d->next)
        if (!d->lastTok || d->lastTok->code != 10) std::abort();
    FILE* out = std::fopen("/dev/null", "w");
    TxgSave(out);
    std::fclose(out);
    TxgDocWipeAll();
    if (txtest::LiveInstances() != 0 || theGen->pool->fontHead) std::abort();
    return 0;
}
