// Fuzz target for the scene reader: any text must end in a consistent graph (every link on
// both sides once, every node but the root under a parent, no cycle) that writes back, or in a
// refusal; never in an overrun or a loop. Registers rows of its own, as the tests do.
#include "coNode.h"
#include "coFaceList.h"
#include "coNodeIO.h"
#include "coPHedraList.h"
#include "coShadow.h"
#include "coSurface.h"
#include "coTexture.h"
#include "coTextureNode.h"

#include "channel/token.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The functions registered below that make nodes take no arguments, so this global tells them
// which database to allocate into. Each run points it at a new database before reading.
CoDatabase* target = nullptr;

// Succeeds only if "}" is among the 64 words after the opening "{". "{ a b }" returns 1 on the
// third pass, while end of text or a longer block returns 0. Blocks don't nest: an inner "{" is
// just a word, and the first "}" ends the read.
int ReadBraces(CoNode*, FILE* file) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(file, word) || std::strcmp(word, "{") != 0)
        return 0;
    for (int i = 0; i < 64; ++i) {
        if (!ChGetString(file, word))
            return 0;
        if (std::strcmp(word, "}") == 0)
            return 1;
    }
    return 0;
}

CoNode* MakeAxis() {
    CoNode* n = CoNodeAllocate(target, "", CO_AXIS, 1);
    if (n)
        n->readFunction = ReadBraces;
    return n;
}

CoNode* MakeLight() { return CoNodeAllocate(target, "", CO_LIGHT, 0); }

// Aborts on the first broken rule, which the fuzzer records as a crash on that input.
void Check(CoDatabase* db) {
    int size = CoDatabaseGetSize(db);
    for (int i = 0; i < size; ++i) {
        CoNode* n = CoDatabaseGetNode(db, i);
        for (int k = 0; k < CoNodeGetNumChildren(n); ++k) {
            CoNode* c = CoNodeGetChild(n, k);
            int count = 0;
            for (int j = 0; j < CoNodeGetNumParents(c); ++j)
                count += CoNodeGetParent(c, j) == n;
            // A child listed twice under one parent fails here too: with the same node at 0 and 2,
            // CoNodeFindChild can't equal both indices.
            if (count != 1 || CoNodeFindChild(n, c) != k)
                std::abort();
        }
        if ((n == db->root) != (CoNodeGetNumParents(n) == 0))
            std::abort();
        CoNode* up = n;
        // Climbs by first parents. A climb without repeats takes fewer steps than there are nodes,
        // so passing size proves a loop; with 3 nodes, step 4 aborts.
        for (int step = 0; up != db->root; ++step) {
            if (step > size)
                std::abort();
            up = CoNodeGetParent(up, 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The fuzzer calls this function many times in one process, so the rows are added on the first
    // call only.
    static bool registered = false;
    if (!registered) {
        CoDatabaseInit();
        CoNodeIOAddMethod("Axis", [](CoNode* n) { return int(n->type == CO_AXIS); }, MakeAxis);
        CoNodeIOAddMethod("Light", [](CoNode* n) { return int(n->type == CO_LIGHT); },
                          MakeLight);
        // Surfaces and shadow nodes read their own blocks; no GL here, so a described board.
        CoTextureBoard board{};
        CoTextureInitializeBoard(&board, 64, 48, 0);
        CoSurfaceInitialize(64, 48, 0, nullptr, nullptr);
        CoNodeIOAddMethod("SurfaceBilinear", [](CoNode* n) { return int(CoSurfaceGet(n) != nullptr); },
                          [] {
                              CoNode* n = CoSurfaceAllocate(target, "");
                              CoSurfaceSetType(CoSurfaceGet(n), CO_SURFACE_BILINEAR);
                              return n;
                          });
        // No predicate here; the SurfaceBilinear one tests only for surface data, so it accepts
        // bicubic surfaces too.
        CoNodeIOAddMethod("SurfaceBicubic", nullptr, [] {
            CoNode* n = CoSurfaceAllocate(target, "");
            CoSurfaceSetType(CoSurfaceGet(n), CO_SURFACE_BICUBIC);
            return n;
        });
        CoNodeIOAddMethod("Shadow", [](CoNode* n) { return int(CoShadowGet(n) != nullptr); },
                          [] { return CoShadowAllocate(target, ""); });
        CoNodeIOAddMethod("Texture", [](CoNode* n) { return int(CoTextureGet(n) != nullptr); },
                          [] { return CoTextureAllocate(target, ""); });
        CoNodeIOAddMethod("FaceList", [](CoNode* n) { return int(CoFaceListGet(n) != nullptr); },
                          [] { return CoFaceListAllocate(target, ""); });
        CoNodeIOAddMethod("PHedraList", [](CoNode* n) { return int(CoPHListGet(n) != nullptr); },
                          [] { return CoPHListAllocate(target, ""); });
        registered = true;
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    // Empty input is opened with length 1, which covers the string's own terminating zero and
    // stays in bounds.
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in)
        return 0;
    target = CoDatabaseAllocate();
    ChTokenBegin(in);
    float version = 0;
    CoNodeReadHeader(in, &version);
    // The header read has consumed text, so the full read starts again from the first byte with
    // the tokenizer restarted.
    std::rewind(in);
    ChTokenBegin(in);
    // The result is ignored: a refused text must also leave a graph that passes Check and can be
    // saved.
    CoNodeReadFileOne(in, target);
    std::fclose(in);
    Check(target);
    char* buffer = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buffer, &length);
    CoNodeSaveFileOne(out, CoDatabaseGetRoot(target));
    // Closing the stream settles buffer and length; the buffer is then the caller's to free.
    std::fclose(out);
    std::free(buffer);
    CoDatabaseDispose(&target);
    return 0;
}
