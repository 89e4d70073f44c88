// Open-file-description locks on the volume: one byte shared by its users, and for the master
// one byte at an offset that carries its process id.
#include "platform/volume_lock.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Far past the data of any volume (files and devices alike), never read or written.
constexpr off_t kUsersByte = off_t(0x7000000000000000LL);
constexpr off_t kMasterBase = kUsersByte + 0x1000;
constexpr off_t kPidLimit = off_t(1) << 22; // the kernel's largest process id

bool Lock(int fd, short type, off_t start, off_t length) {
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    int rc;
    do {
        rc = fcntl(fd, F_OFD_SETLK, &fl);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void LockSleepMs(int ms) {
    struct timespec ts = {0, long(ms) * 1000000L};
    nanosleep(&ts, nullptr);
}

} // namespace

bool VolumeLock::Open(const std::string& devicePath, std::string* why) {
    Close();
    fd_ = open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        *why = "volume " + devicePath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void VolumeLock::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    masterPid_ = 0;
}

bool VolumeLock::HoldAlone(int waitMs, int usersWaitMs, bool (*stillWanted)(void*), void* context) {
    if (fd_ < 0) return false;
    for (int waited = 0, usersWaited = 0;; ++waited) {
        if (Lock(fd_, F_WRLCK, kUsersByte, 1)) return true;
        if (errno != EAGAIN && errno != EACCES) return false;
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = kUsersByte;
        fl.l_len = 1;
        if (fcntl(fd_, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_RDLCK) ++usersWaited;
        if (waited >= waitMs || usersWaited > usersWaitMs || (stillWanted && !stillWanted(context)))
            return false;
        LockSleepMs(1);
    }
}

bool VolumeLock::HoldShared(int waitMs) {
    if (fd_ < 0) return false;
    for (int waited = 0;; ++waited) {
        if (Lock(fd_, F_RDLCK, kUsersByte, 1)) return true;
        if ((errno != EAGAIN && errno != EACCES) || waited >= waitMs) return false;
        LockSleepMs(1);
    }
}

bool VolumeLock::HoldMaster() {
    if (fd_ < 0) return false;
    if (masterPid_ != 0) return true;
    if (RunningMaster() != 0) return false;
    const pid_t me = getpid();
    if (!Lock(fd_, F_WRLCK, kMasterBase + me, 1)) return false;
    // Two masters taking their bytes at the same moment each see the other's and both give way:
    // both are refused, never both kept.
    if (RunningMaster() != 0) {
        Lock(fd_, F_UNLCK, kMasterBase + me, 1);
        return false;
    }
    masterPid_ = me;
    return true;
}

void VolumeLock::ReleaseMaster() {
    if (fd_ >= 0 && masterPid_ != 0) Lock(fd_, F_UNLCK, kMasterBase + masterPid_, 1);
    masterPid_ = 0;
}

pid_t VolumeLock::RunningMaster() const {
    if (fd_ < 0) return 0;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kMasterBase;
    fl.l_len = kPidLimit + 1;
    // This hold's own lock never conflicts with itself, so what is found is another's.
    if (fcntl(fd_, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return 0;
    const off_t pid = fl.l_start - kMasterBase;
    return pid > 0 && pid <= kPidLimit ? pid_t(pid) : pid_t(-1);
}

} // namespace platform
