// Fuzz target for the stroke-block reader: any input ends in a list that evaluates, bounds,
// samples and writes back, or in a refusal that leaves the caller's list as it was; never in an
// overrun or a loop.
#include "paint/paintmem.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeio.h"
#include "strokes/strokeoutline.h"
#include "strokes/strokeshape.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    if (text.empty()) fgetc(in);
    PaintStroke* list = nullptr;
    if (p_readStrokes(in, &list) == 1) {
        PaintEvalShape(list, 2.5f);
        p_findAllStrokeBBox(list);
        for (PaintStroke* s = list; s; s = s->next) {
            float* out = nullptr;
            p_getPolygonPoints(s, &out, 0.25f, 1);
            p_free(&out);
        }
        char* buffer = nullptr;
        size_t length = 0;
        FILE* back = open_memstream(&buffer, &length);
        p_writeStrokes(back, list);
        fclose(back);
        free(buffer);
    } else if (list) {
        abort(); // a refused section must leave the list as it was
    }
    p_disposeAllStrokes(&list, 0);
    fclose(in);
    return 0;
}
