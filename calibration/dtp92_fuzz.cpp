// Fuzz target for what the DTP92 colorimeter sends back: the reply's status field, then the
// text before it read as every kind of reading. A reply must end in a code and readings that
// the probe can give (finite, never negative where light cannot be), or in a refusal; never in
// a read past the reply.
#include "calibration/dtp92.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As the port stores it: at most 255 characters, ended by a NUL.
    std::string reply(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
    reply.resize(std::strlen(reply.c_str()));
    unsigned code = 0;
    char* field = nullptr;
    char* text = reply.data();
    if (DTP92::StatusField(text, &code, &field)) {
        if (field < text || field >= text + reply.size() || *field != '<') std::abort();
        *field = '\0';
    }
    // Quantities that may be negative: CIELUV u* v* and CIELAB a* b*, the distance from the
    // locus, the raw diodes.
    const unsigned mayBeNegative[DTP92::Readings] = {0, 0, 0,      0, 0b110, 0b110, 0,
                                                     0, 0, 0b1111, 0, 0b10,  0b10};
    for (int k = 0; k < DTP92::Readings; ++k) {
        double v[4] = {1, 1, 1, 1};
        if (!DTP92::ScanReading(DTP92::Reading(k), text, v)) continue;
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(v[i]) || (std::signbit(v[i]) && !(mayBeNegative[k] & (1u << i))))
                std::abort();
    }
    return 0;
}
