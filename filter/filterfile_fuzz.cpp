// Fuzz target for both filter-file readers: any bytes are read as a text filter or refused,
// then read as a binary filter or refused with 420 or 421, never past their end, and whatever
// is taken stays within the engine's ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "filter/filterfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read one byte too far is caught.
    std::vector<uint8_t> bytes(data, data + size);
    FilterRecord f;
    FilterRecordDefaults(&f);
    float effect = 100;
    FilterParseText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &f, &effect);
    const int r = FilterParseBinary(bytes.data(), bytes.size(), &f);
    if (r != 0 && r != 420 && r != 421) std::abort();
    if (!(effect >= -100 && effect <= 200)) std::abort();
    for (const FilterStage& s : f.stages) {
        const int size = s.MatrixInfo.Size;
        if (size < 3 || size > 11 || size % 2 == 0) std::abort();
        if (s.ProcessInfo.Type != 0 && s.ProcessInfo.Type != 1) std::abort();
        if (s.ProcessInfo.Process < 0 || s.ProcessInfo.Process > 5) std::abort();
        if (!std::isfinite(s.MatrixInfo.Gain)) std::abort();
        for (const auto& row : s.MatrixInfo.Matrix)
            for (float v : row)
                if (!std::isfinite(v)) std::abort();
    }
    return 0;
}
