// A magnetic tape device: block reads and writes (fixed blocks once fixed-block mode is set,
// else one variable block a call), rewind, file marks, spacing by files, the end of the
// recorded data, seeking to a block, the drive's block limits. Two ends: a Linux st node with
// its own requests (sys/mtio.h), and a SCSI target reached through the pass-through, issuing
// the commands Linux's st driver issues and keeping its rules:
//   - a read that meets a file mark returns the bytes before it, and the next read 0 (the tape
//     is then past the mark); a read at the end of the data returns 0;
//   - a write past the early warning completes and says so (earlyWarning()), and the next one
//     is refused with ENOSPC; a write at the end of the medium fails with ENOSPC;
//   - other failures are EIO; reads and writes in fixed-block mode must be whole blocks
//     (EINVAL).
// Each call returns 0 (reads and writes: the byte count) or -1 with errno (ECANCELED: given up
// while waiting, see SetWaitCheck).
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "platform/scsipass.h"

namespace platform {

class TapeDevice {
public:
    // Opens path: a simulated target's link or a SCSI node through the pass-through, else a
    // Linux st node. Null with errno when it is none of them.
    static TapeDevice* Open(const char* path);
    virtual ~TapeDevice() = default;

    virtual int Rewind() = 0;
    virtual int WriteFilemarks(int count) = 0;
    // Forward over count file marks (after the last), or back over -count (before it).
    virtual int SpaceFiles(int count) = 0;
    virtual int SpaceToEnd() = 0;
    virtual int Seek(uint32_t block) = 0;
    virtual int BlockLimits(uint32_t* maxBytes, uint32_t* minBytes) = 0;
    virtual int SetFixed(uint32_t blockBytes) = 0;
    virtual ssize_t Read(void* buffer, size_t bytes) = 0;
    virtual ssize_t Write(const void* buffer, size_t bytes) = 0;
    bool earlyWarning() const { return earlyWarning_; }
    // Asked while a command waits for the drive, about every quarter second of the device clock,
    // with the device-clock milliseconds waited (and once more when a command waited on is
    // answered, ScsiRequest::waiting): true gives the command up, and the call returns -1 with
    // ECANCELED (the drive may still be busy with it). Only the pass-through's end to a simulated
    // target waits in slices; a Linux st node waits its whole time-out.
    using WaitCheck = bool (*)(void* user, uint32_t waitedMs, ScsiWait when);
    void SetWaitCheck(WaitCheck check, void* user) {
        waitCheck_ = check;
        waitUser_ = user;
    }

protected:
    bool earlyWarning_ = false;
    WaitCheck waitCheck_ = nullptr;
    void* waitUser_ = nullptr;
};

} // namespace platform
