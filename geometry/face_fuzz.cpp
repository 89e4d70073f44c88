// Fuzz target for the face text form: any input must end in a face that writes, copies and
// triangulates inside its lists, or in a refusal; never in a read or write outside a list, nor
// in a loop.
#include "geometry/face.h"

#include "channel/token.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Faces small enough to triangulate quickly in a fuzz run.
bool small(const FaceRecord* f) {
    long work = 0;
    for (int c = 0; c < f->noutlines + f->nholes; ++c)
        work += static_cast<long>(f->curves[c]->npoints) * (f->curves[c]->steps + 1);
    return work < 4000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    ChTokenBegin(in);
    ChTokenClearError();
    if (FaceRecord* f = geFaceRead(in)) {
        char* buffer = nullptr;
        size_t length = 0;
        FILE* out = open_memstream(&buffer, &length);
        geFaceWrite(out, f);
        fclose(out);
        free(buffer);
        FaceRecord* copy = geFaceCopy(f);
        if (small(f)) geTMeshDispose(geFaceGenerateTMesh(f));
        geFaceBeginEdit(f);
        if (f->noutlines + f->nholes > 0) geFaceDeleteCurve(f, f->ids[0]);
        geFaceDispose(copy);
        geFaceDispose(f);
    }
    fclose(in);
    return 0;
}
