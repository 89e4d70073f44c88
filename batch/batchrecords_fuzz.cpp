// Fuzz target for the batch node records, read through the scene reader with the batch kinds
// registered: any text must end in a consistent graph (every link on both sides, no cycle) whose
// name fields are terminated within their size and which writes back; never in an overrun.
#include "batch/batchnode.h"
#include "batch/batchrecords.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channel/token.h"
#include "frame/colordepth.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"

namespace {

void Check(CoDatabase* db) {
    const int size = CoDatabaseGetSize(db);
    for (int i = 0; i < size; ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        for (int k = 0; k < CoNodeGetNumChildren(n); ++k)
            if (CoNodeFindParent(CoNodeGetChild(n, k), n) < 0) std::abort();
        CoNode* up = n;
        for (int step = 0; up != db->root; ++step) {
            if (step > size) std::abort();
            up = CoNodeGetParent(up, 0);
        }
        if (const BNode* b = BatchRecord(n)) {
            if (strnlen(b->setupName, BATCH_SETUP_NAME_SIZE) == BATCH_SETUP_NAME_SIZE) std::abort();
            if (b->kind >= BATCH_FRONT_CLIP &&
                strnlen(b->u.clip.clipName, BATCH_CLIP_NAME_SIZE) == BATCH_CLIP_NAME_SIZE)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = false;
    if (!registered) {
        CoDatabaseInit();
        ClrSetDepth(8, 0);
        BatchRegisterKinds();
        registered = true;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    CoDatabase* db = CoDatabaseAllocate();
    CoDatabase* kept = BatchSwapDatabase(db);
    ChTokenBegin(in);
    float version = 0;
    if (CoNodeReadHeader(in, &version)) CoNodeReadFileOne(in, db);
    std::fclose(in);
    Check(db);
    char* out = nullptr;
    size_t length = 0;
    if (FILE* f = open_memstream(&out, &length)) {
        CoNodeSaveFileOne(f, CoDatabaseGetRoot(db));
        std::fclose(f);
    }
    std::free(out);
    BatchSwapDatabase(kept);
    CoDatabaseDispose(&db);
    return 0;
}
