// Fuzz target for the clip model's records: any bytes are read as a stream of clip objects,
// every object read is written out again, and the graph is taken apart. Reading must report
// bad input, never crash or read outside a record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clip/MoAudio.h"
#include "clip/MoEdit.h"
#include "persist/PoMessage.h"
#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"

namespace {
int quiet(const char*) {
    return 0;
}

// Hostile input can tie clips into cycles (a montage whose shot shows the montage) that
// counting alone never frees: every link is broken before the objects are let go.
void Unlink(PoBase* o) {
    if (auto* m = dynamic_cast<MoMontage*>(o)) m->clear();
    if (auto* c = dynamic_cast<MoClip*>(o)) {
        c->removeInputClips();
        while (c->getNumberTracks())
            c->removeTrack(0);
    }
    if (auto* s = dynamic_cast<MoShot*>(o)) s->clip() = static_cast<MoClip*>(nullptr);
    if (auto* t = dynamic_cast<MoTrack*>(o)) t->clip() = static_cast<MoClip*>(nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        poSetMessageHandler(quiet);
        poSetWarningHandler(quiet);
        poSetErrorHandler(quiet);
        return true;
    }();
    (void)once;

    std::vector<PoBase*> roots, all;
    {
        PoMemoryStream s(data, size);
        PoInput in(s);
        for (int i = 0; i < 32 && in.size() >= 8; ++i) {
            PoBase* o = nullptr;
            in >> o;
            roots.push_back(o);
        }
        in.table()->forEach(
            [](PoBase* o, void* v) {
                o->ref();
                static_cast<std::vector<PoBase*>*>(v)->push_back(o);
            },
            &all);
    }
    PoDeviceMemory mem(256, 256);
    {
        PoOutput out(mem);
        for (PoBase* o : roots)
            out.put(o);
    }
    for (PoBase* o : all)
        Unlink(o);
    for (PoBase* o : all)
        o->unref();
    for (PoBase* o : roots)
        if (o) o->unref();
    return 0;
}
