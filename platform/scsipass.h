// SCSI pass-through: one command block at a time to a target, with its data, direction and
// time-out, and back the status byte, the sense, the residual count and a return code in the
// pass-through's own terms (the codes below). Two ends: a Linux generic SCSI or tape node
// through SG_IO, and a simulated target's link (a Unix socket in the run directory, data
// through a window shared with the target, see scsilink.h).
//
// Rules both ends keep: a request that failed in transport reports status 0xFF, never GOOD;
// the sense that came back with a CHECK CONDITION is kept and the next REQUEST SENSE is
// answered from it (the target has already delivered and cleared it); the flag word and the
// configuration record are the pass-through's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Return codes of a request, as the tape library's request record keeps them.
enum ScsiReturn : uint8_t {
    kScsiOk = 0x00,
    kScsiParity = 0x24,      // parity error on the bus
    kScsiBusyDropped = 0x26, // the target's busy was dropped by the host
    kScsiOverrun = 0x30,     // the target sent more than asked
    kScsiTimeout = 0x31,     // no answer within the time-out
    kScsiShort = 0x35,       // fewer bytes than asked moved
    kScsiNoSelect = 0x36,    // no response to selection: nothing there, or the link is gone
    kScsiHostFail = 0x37,    // the host adapter failed
    kScsiAgain = 0x43,       // transient, try again
    kScsiError = 0x47,       // the pass-through call itself failed
};

enum class ScsiDir : uint8_t { None = 0, In = 1, Out = 2 };

constexpr unsigned kScsiSenseMax = 32;
// How often a request with a waiting check asks it (device-clock milliseconds), and when: the
// first slice of a request waited on, each later one, and once after an answer that came when
// the check had been asked (what the check answers then is not read).
constexpr uint32_t kScsiWaitSliceMs = 250;
enum class ScsiWait : uint8_t { First, Again, Over };

// Where a request's In data go when they are rows of a picture rather than one piece: the
// request's byte k is byte offset + k of a run of rows of rowBytes each, placed stride bytes
// apart from the request's data (a field's part read straight into its frame's rows); bytes
// past limit of the run are dropped. rowBytes 0: the data in one piece, as usual.
struct ScsiRows {
    uint32_t rowBytes = 0;
    uint32_t stride = 0;
    uint32_t offset = 0;
    uint32_t limit = 0;
};

// Copies n bytes that came for a request with rows into their places from data.
void ScsiPlaceRows(const ScsiRows& rows, uint8_t* data, const uint8_t* from, uint32_t n);

struct ScsiRequest {
    uint8_t cdb[16] = {};
    uint8_t cdbLength = 6;
    ScsiDir dir = ScsiDir::None;
    void* data = nullptr;
    uint32_t length = 0;
    uint32_t timeoutMs = 10000;
    ScsiRows rows; // In data as rows (data is then the first row's place)
    // Asked about every kScsiWaitSliceMs of the device clock while the answer is awaited, with
    // the device-clock milliseconds waited so far; true gives the request up at once (ret
    // kScsiTimeout, givenUp set; a late answer is dropped). Only a simulated target's link
    // waits in slices: SG_IO on a node waits its whole time-out.
    bool (*waiting)(void* user, uint32_t waitedMs, ScsiWait when) = nullptr;
    void* waitingUser = nullptr;
    bool givenUp = false;
    // Outcome.
    uint8_t ret = kScsiOk;
    uint8_t status = 0;
    uint8_t sense[kScsiSenseMax] = {};
    uint8_t senseLength = 0; // bytes of sense the target sent
    uint32_t transferred = 0;
};

// The configuration record: the pass-through's own limits (20 bytes, big-endian).
struct ScsiConfig {
    uint32_t maxTransfer = 0; // bytes one command may move
    uint32_t flags = 0;       // the flag word
    uint32_t timeoutMs = 0;   // the longest time-out honoured
    uint32_t senseMax = kScsiSenseMax;
    uint32_t reserved = 0;
};
static_assert(sizeof(ScsiConfig) == 20);

class ScsiPass {
public:
    virtual ~ScsiPass() = default;
    // Issues the request and fills its outcome. Returns 0 when the request went through (the
    // status byte is then the target's), -1 when the call itself failed (ret = kScsiError).
    int Issue(ScsiRequest& r);
    void SetFlags(uint32_t f) { flags_ |= f; }
    void ClearFlags(uint32_t f) { flags_ &= ~f; }
    uint32_t flags() const { return flags_; }
    virtual ScsiConfig Config() const = 0;
    // The descriptor the end holds (the node, or the link's socket).
    virtual int fd() const = 0;
    // The whole device for this handle alone, taken without waiting: a write lock on a real
    // node, a reservation (RESERVE(6)) that a simulated target grants to one connection at a
    // time. 0, or -1 with errno (EBUSY: another holds it).
    // An end that cannot lock says so (ENOTSUP).
    virtual int Lock();
    virtual void Unlock() {}

protected:
    // Sends the request to the target; same contract as Issue.
    virtual int Transport(ScsiRequest& r) = 0;
    // Whether Transport places In data as rows itself; else Issue reads them into a buffer of
    // its own and places them.
    virtual bool PlacesRows() const { return false; }

private:
    std::vector<uint8_t> bounce_;
    uint32_t flags_ = 0;
    uint8_t kept_[kScsiSenseMax] = {};
    uint8_t keptLength_ = 0;
};

// Opens path: a simulated target's link (a Unix socket) or a Linux SCSI node (SG_IO). Null with
// errno when it is neither or cannot be opened.
ScsiPass* ScsiPassOpen(const char* path);
// SG_IO on a node the caller holds open (an st node answers it as well); the descriptor stays
// the caller's.
ScsiPass* ScsiPassOnNode(int fd);

} // namespace platform
