// Fuzz target for the persistent record reader: any bytes are read as a stream of objects (the
// library's classes and a test class with pointer fields), every object read is written out
// again, and the graph is taken apart. Reading must report bad input, never crash or overrun.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "libobject/PoMessage.h"
#include "libobject/PoSearchTree.h"
#include "libobject/PoStream.h"
#include "libobject/PoString.h"
#include "libobject/potest.h"

namespace {
int quiet(const char*) { return 0; }

// Holds every object reachable from the roots, breaks the links between them (hostile input
// can tie objects into cycles that counting alone never frees), then lets them go.
void TearDown(const std::vector<PoBase*>& roots) {
    std::set<PoBase*> seen;
    std::vector<PoBase*> todo(roots.begin(), roots.end());
    while (!todo.empty()) {
        PoBase* o = todo.back();
        todo.pop_back();
        if (!o || !seen.insert(o).second) continue;
        o->ref();
        if (auto* n = dynamic_cast<potest::Node*>(o)) todo.insert(todo.end(), n->links.begin(), n->links.end());
        if (auto* t = dynamic_cast<PoContainer*>(o))
            t->forEach([](PoBase* m, void* v) { static_cast<std::vector<PoBase*>*>(v)->push_back(m); }, &todo);
    }
    for (PoBase* o : seen) {
        if (auto* n = dynamic_cast<potest::Node*>(o)) n->clearLinks();
        if (auto* t = dynamic_cast<PoContainer*>(o)) t->clear();
    }
    for (PoBase* o : seen) o->unref();
    for (PoBase* o : roots)
        if (o) o->unref();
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

    std::vector<PoBase*> roots;
    {
        PoMemoryStream s(data, size);
        PoInput in(s);
        for (int i = 0; i < 64 && !in.eof(); ++i) {
            PoBase* o = nullptr;
            in >> o;
            roots.push_back(o);
        }
    }
    {
        // Reading into an existing object walks the base-class records instead.
        PoMemoryStream s(data, size);
        PoInput in(s);
        PoString target;
        in >> target;
        PoAvlTree tree;
        in >> tree;
    }
    PoDeviceMemory mem(256, 256);
    {
        PoOutput out(mem);
        for (PoBase* o : roots) out.put(o);
    }
    TearDown(roots);
    return 0;
}
