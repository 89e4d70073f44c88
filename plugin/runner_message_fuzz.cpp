// Fuzz target for what a plug-in runner sends, read as the program reads it: a packet unpacked
// into a message and judged against the call the program waits for. The first byte picks that
// call, the second the number the program gave it; the rest is the packet. A message let
// through must be one the program can serve or use: its text ends inside it, and a result in
// the mapping lies whole inside the frame buffers, which is checked here by reading all of it
// from a mapping of the program's own layout (the address sanitizer sees any byte outside).
#include "plugin/sprelwire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const int32_t calls[] = {SPREL_CALL_LOAD,    SPREL_CALL_INIT,    SPREL_CALL_CLIPS,
                                    SPREL_CALL_START,   SPREL_CALL_PROCESS, SPREL_CALL_INTERACT,
                                    SPREL_CALL_OVERLAY, SPREL_CALL_UNINIT,  SPREL_CALL_CALLBACK};
    const int32_t op = calls[data[0] % (sizeof calls / sizeof calls[0])];
    const int32_t serial = data[1] % 4;
    // A small frame, two inputs, the result, the scratch and the spare.
    constexpr size_t frameBytes = 48, stride = 64;
    const size_t shared = SprelSharedHeadSize() + 5 * stride;
    static std::vector<uint8_t> mapping;
    mapping.assign(shared, 1);
    std::memset(mapping.data(), 0, SprelSharedHeadSize()); // the head: no frame's bytes
    SprelWire m;
    if (!SprelUnpack(data + 2, size - 2, &m)) return 0;
    if (std::strlen(m.text) >= SPREL_WIRE_TEXT) std::abort();
    const SprelExpected expected{op, serial, shared, SprelSharedHeadSize(), frameBytes};
    char why[160];
    if (const char* fault = SprelRunnerMessageFault(m, expected, why, sizeof why)) {
        if (std::strlen(fault) >= sizeof why) std::abort();
        return 0;
    }
    if (m.op == SPREL_REQ_CONTROL_UPDATE && (m.a < 0 || m.a >= SPREL_MAX_CONTROLS)) std::abort();
    if (m.op != SPREL_DONE) return 0;
    if (m.serial != serial) std::abort();
    if (m.status == SPREL_RESULT_SHARED) {
        // Read where the program would read the result from.
        const uint8_t* result = mapping.data() + m.offset;
        unsigned sum = 0;
        for (size_t i = 0; i < frameBytes; i++)
            sum += result[i];
        if (sum != frameBytes) std::abort(); // only the frame buffers' bytes
    }
    return 0;
}
