// The status word of the current VTR: one bit per state the deck reports, in the order in which
// PrintStatus names them. The serial deck driver fills it from the deck's status bytes (the
// drop-frame bit from its time reply); the transport wrappers refuse to move a deck that is
// local (or unreachable) or has no cassette.
#pragma once

#include <cstdint>

enum VtrStatusBits : uint32_t {
    VTR_LOCAL = 0x1,
    VTR_NO_CASSETTE = 0x2,
    VTR_PLAY = 0x4,
    VTR_REC = 0x8,
    VTR_FASTFORWARD = 0x10,
    VTR_REWIND = 0x20,
    VTR_EJECT = 0x40,
    VTR_STOP = 0x80,
    VTR_STANDBY_ON = 0x100,
    VTR_CUEUP_COMPLETE = 0x200,
    VTR_STILL = 0x400,
    VTR_DIRECTION_POS = 0x800,
    VTR_DIRECTION_NEG = 0x1000,
    VTR_VARISPEED = 0x2000,
    VTR_JOG = 0x4000,
    VTR_SHUTTLE = 0x8000,
    VTR_PREROLL = 0x10000,
    VTR_PREVIEW = 0x20000,
    VTR_AUTOEDIT = 0x40000,
    VTR_REVIEW = 0x80000,
    VTR_EDIT = 0x100000,
    VTR_EE = 0x200000,
    VTR_INSERT = 0x400000,
    VTR_ASSEMBLE = 0x800000,
    VTR_VIDEO = 0x1000000,
    VTR_REC_INHIBIT = 0x2000000,
    VTR_EOT = 0x4000000,
    VTR_AUTO_MODE = 0x8000000, // the deck's automatic edit mode; printed by no name
    VTR_DROP_FRAME = 0x10000000,
};

// " LOCAL PLAY ..." for every set bit; a static buffer the next call overwrites.
const char* PrintStatus(uint32_t status);
