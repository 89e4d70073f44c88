// Fuzz target for the layers section reader: any input reads as far as it goes into a table of
// four layers and saves again; never an overrun, a name without its end, a count changed by
// the file, a leak or a hang.
#include "channel/token.h"
#include "composite3d/layerfile.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static layertest::Pool pool(4, 2, 8, 23);
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) std::abort();
    ChTokenBegin(f);
    ActionLayerRead(f);
    std::fclose(f);
    const LayerTableRecord* t = ActionLayers;
    if (t->Count != 4) std::abort();
    for (const LayerRecord& l : t->Layers)
        for (const LayerClipRecord* c : {&l.Front, &l.Matte})
            if (!std::memchr(c->ClipName, 0, sizeof c->ClipName)) std::abort();
    // Every slot saves, whatever was read into it.
    for (int i = 0; i < t->Count; ++i)
        layertest::MakeValid(i);
    FILE* out = std::fopen("/dev/null", "w");
    ActionLayerSave(out);
    std::fclose(out);
    for (int i = 0; i < t->Count; ++i)
        ActionLayers->Layers[i].Front.ClipPtr = ActionLayers->Layers[i].Matte.ClipPtr = nullptr;
    return 0;
}
