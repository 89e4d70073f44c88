// The users of one framestore volume, known from the volume itself. Every process that has the
// volume open holds an open-file-description lock on the volume file or block device, whatever
// run directory its shared arena lies in; the kernel drops it when the process dies. So a
// process about to lay out a fresh arena (and with it a fresh frame map and master check) can
// tell whether anybody else already uses the volume through another arena: only a process
// that may hold the volume alone may make one. The master holds a second lock whose place
// says its process id, so that a refusal can name it.
//
// The locks lie far past any data of the volume and never stop a read or a write: they are
// advisory, between this program's processes.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

class VolumeLock {
public:
    VolumeLock() = default;
    ~VolumeLock() { Close(); }
    VolumeLock(const VolumeLock&) = delete;
    VolumeLock& operator=(const VolumeLock&) = delete;

    // Opens the volume for its locks (read and write, as the volume is used). False with *why.
    bool Open(const std::string& devicePath, std::string* why);
    bool IsOpen() const { return fd_ >= 0; }
    // Lets every lock go.
    void Close();

    // Holds the volume as its only user: true once no other process has it open. It waits at
    // most waitMs while another process holds it alone (laying its arena out), and at most
    // usersWaitMs while others use it (a last user leaving lets go at once; users that stay
    // are another arena's). stillWanted is asked between tries and ends the wait early when it
    // answers false.
    bool HoldAlone(int waitMs, int usersWaitMs, bool (*stillWanted)(void*) = nullptr,
                   void* context = nullptr);
    // Holds the volume as one of its users (turning a sole hold into a shared one at once), for
    // at most waitMs: false while another process holds it alone.
    bool HoldShared(int waitMs);

    // Holds the master's lock: false when another process (through any arena) holds one.
    bool HoldMaster();
    void ReleaseMaster();
    // The process id of the master holding the volume, when it is not this hold's; 0 when none.
    pid_t RunningMaster() const;

private:
    int fd_ = -1;
    pid_t masterPid_ = 0;
};

} // namespace platform
