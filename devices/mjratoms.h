// The recorder client's own shorthand for queuing atoms: a command (code, value), a query whose
// answer lands in the caller's word, the handle's check, and the early return of a failed step.
#pragma once

#include "devices/mjrec.h"

namespace mjr {

inline int CheckHandle(Handle* h) {
    if (!h) return kNullHandle;
    if (h->magic != kMagic) return kBadMagic;
    if (h->dead) return kTransfer;
    return 0;
}

inline int Cmd(Handle* h, uint32_t code, uint32_t v = 0) {
    return isp_command(h, code, v);
}
inline int Ask(Handle* h, uint32_t code, uint32_t* answer) {
    return isp_command(h, code | 0x80000000u, 0, answer);
}
inline int Ask(Handle* h, uint32_t code, int32_t* answer) {
    return Ask(h, code, reinterpret_cast<uint32_t*>(answer));
}

} // namespace mjr

// Returns the first failure of a step.
#define MJR_TRY(x)                                                                                 \
    do {                                                                                           \
        if (const int e_ = (x)) return e_;                                                         \
    } while (0)
