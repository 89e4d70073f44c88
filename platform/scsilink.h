// The wire of a simulated SCSI target's link: a Unix sequenced-packet socket in the run
// directory. Each request is one packet; the data go through a window (a shared memory file the
// initiator hands over with the first request that needs it, and again whenever it grows), so
// they are copied once on each side and never through the socket. The target answers each
// request it takes with one reply carrying the same sequence number; a reply to a request the
// initiator gave up on (time-out) is recognised by its number and dropped.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kScsiLinkMagic = 0x5a534c31; // "ZSL1"

struct ScsiLinkRequest {
    uint32_t magic;
    uint32_t seq;
    uint8_t cdb[16];
    uint8_t cdbLength;
    uint8_t dir;       // ScsiDir
    uint8_t newWindow; // 1: a window descriptor rides with this packet
    uint8_t pad;
    uint32_t length;      // data bytes, at the window's start
    uint64_t windowBytes; // size of the current window
};
static_assert(sizeof(ScsiLinkRequest) == 40);

struct ScsiLinkReply {
    uint32_t magic;
    uint32_t seq;
    uint8_t ret;    // ScsiReturn: what the transport did
    uint8_t status; // the target's status byte (0xFF after a transport failure)
    uint8_t senseLength;
    uint8_t pad;
    uint32_t transferred;
    uint8_t sense[32];
};
static_assert(sizeof(ScsiLinkReply) == 48);

} // namespace platform
