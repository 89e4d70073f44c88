// Fuzz target for the persistent record reader: any bytes are read as a stream of objects (the
// library's classes and a test class with pointer fields), every object read is written out
// again, and the graph is taken apart. Reading must report bad input, never crash or overrun.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "persist/PoMessage.h"
#include "persist/PoSearchTree.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"
#include "persist/potest.h"

namespace {
int quiet(const char*) {
    return 0;
}

// Holds every object the reader registered, breaks the links between them (hostile input can
// tie objects into cycles that counting alone never frees), then lets them go.
void TearDown(std::vector<PoBase*>& all, const std::vector<PoBase*>& roots) {
    for (PoBase* o : all) {
        if (auto* n = dynamic_cast<potest::Node*>(o)) n->clearLinks();
        if (auto* t = dynamic_cast<PoContainer*>(o)) t->clear();
    }
    for (PoBase* o : all)
        o->unref();
    for (PoBase* o : roots)
        if (o) o->unref();
}

void Collect(PoInput& in, std::vector<PoBase*>& all) {
    in.table()->forEach(
        [](PoBase* o, void* v) {
            o->ref();
            static_cast<std::vector<PoBase*>*>(v)->push_back(o);
        },
        &all);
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
        for (int i = 0; i < 64 && in.size() >= 8; ++i) {
            PoBase* o = nullptr;
            in >> o;
            roots.push_back(o);
        }
        Collect(in, all);
    }
    {
        // Reading into an existing object walks the base-class records instead.
        PoMemoryStream s(data, size);
        PoInput in(s);
        PoString target;
        in >> target;
        PoAvlTree tree;
        in >> tree;
        Collect(in, all);
        tree.clear();
    }
    PoDeviceMemory mem(256, 256);
    {
        PoOutput out(mem);
        for (PoBase* o : roots)
            out.put(o);
    }
    TearDown(all, roots);
    return 0;
}
