// Mounting and unmounting a data volume, the card lock, the data formats and the volume
// queries. The lock file lives in the user's private run directory (not a world-writable
// temporary directory), so no other user can hold or replace it.
#include "devices/davolume.h"

#include "devices/dablock.h"
#include "devices/daconfig.h"
#include "devices/daerror.h"
#include "devices/dalogic.h"
#include "devices/daopen.h"
#include "devices/dastate.h"
#include "platform/shared_arena_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/time.h>

#include <fcntl.h>
#include <unistd.h>

// Set by dvWriteTocFlag or by mounting with kMountTocOnTape. dvUnmount reads it but does not clear
// it, so it also applies to later mounts.
int writeTocOnUnmount = 0;

namespace {

constexpr const char* kMountModule = "dvMount";
bool firstMountDone = false;
// Each successful mount takes the next number, so a handle kept from an earlier mount does not
// match the current one. Handles start at 1, and -1 in dvState.deviceHandle means nothing is
// mounted.
int nextDeviceHandle = 1;
// The open descriptor is the lock: it is held exactly while this is not -1.
int lockFd = -1;
// Allocated by the first data mount that opens the card, then kept and used again by later mounts.
uint8_t* mountSwapBuffer = nullptr;
char repositoryPath[256];

// A name's position is its format number, so the order must match kFormatTcType and ParamTable.
// Format 7 has no name here; getDefaultFormat returns it directly for mode 2.
const char* const kFormatNames[7] = {"DATA_525_8BIT_1", "DATA_525_8BIT_2",  "DATA_525_8BIT_3",
                                     "DATA_625_8BIT_1", "VIDEO_525_8BIT_1", "VIDEO_525_8BIT_2",
                                     "VIDEO_625_8BIT_1"};
const int32_t kFormatTcType[8] = {11, 11, 11, 10, 11, 0, 10, 0}; // 0 leaves it unchanged

// InternalMount calls this before Create, whose timecode arithmetic depends on
// dvState.timecodeType. A format outside 0 to 7 changes nothing.
void SetTimecodeType(int format) {
    if (format >= 0 && format < 8 && kFormatTcType[format])
        dvState.timecodeType = kFormatTcType[format];
}

bool ReadTimecodeKey(const char* key, tcTimeCode_t* tc) {
    char line[256];
    // The %*s steps over the key at the start of the line, and all four numbers must be there:
    // "START_TIMECODE 1:0:0:0" is taken, "START_TIMECODE 1:0:0" is not.
    return readConfigFileEntry(key, line) == 0 &&
           std::sscanf(line, "%*s %d:%d:%d:%d", &tc->hours, &tc->minutes, &tc->seconds,
                       &tc->frames) == 4;
}

int TakeLock() {
    if (lockFd >= 0) return 0; // a second mount of this process keeps its lock
    const std::string path = dvLockPath();
    if (path.empty())
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "%s:%i: Can't open lock file.\n",
                        kMountModule, __LINE__);
    // O_NOFOLLOW makes the open fail if the path itself is a symbolic link. O_CLOEXEC keeps a
    // program started from this process from inheriting the descriptor, which would hold the lock
    // after this process closed its own.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "%s:%i: Can't open lock file.\n",
                        kMountModule, __LINE__);
    }
    // LOCK_NB returns at once instead of waiting for the holder to finish. The refusal has its own
    // code, kDvLocked, so a caller can tell a busy card from a broken set-up.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return dvReport(kDvLocked, 5, 5, kMountModule, __LINE__,
                        "Error: ZUZ is currently locked by another process\n");
    }
    lockFd = fd;
    return 0;
}

bool ValidFormat(int32_t format) {
    return format >= 0 && format <= 11;
}

// Builds an empty table in the global header, map and entries, then stores it in the repository.
// The positions all count from the configured start timecode: the recorded area begins 120 seconds
// in, the table takes the first tocFrames of it, and data follows.
int Create(const dvMountParams_t& p) {
    tocHeader_t& h = dvVolumeHeader;
    tcTimeCode_t start;
    if (!ReadTimecodeKey("START_TIMECODE", &start))
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                        "%s:%i: Error getting start timecode\n", kMountModule, __LINE__);
    const int type = dvState.timecodeType;
    // At 30 frames a second this is 3600 frames. It is kept free at the start of the tape and
    // again at the end, so a length that does not exceed it is refused.
    const int minimum = tcSecondsToFrames(120, type);
    if (p.tapeLength <= minimum || p.tapeLength > kTocMaxFrames)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                        "Tape length of %d frames cannot be had.\n", p.tapeLength);
    // Clearing the header also supplies the terminator of volumeName, since at most 63 characters
    // are copied into it below.
    std::memset(&h, 0, sizeof h);
    h.tapeStartTC = start;
    tcAddFrames(&h.startTC, start.hours, start.minutes, start.seconds, start.frames, minimum, type);
    h.tapeFrames = p.tapeLength;
    std::memset(FrameMap, ' ', sizeof FrameMap);
    h.maxDataBlocks = kTocMaxEntries;
    h.marker = 6;
    h.spare = 0;
    timeval now;
    gettimeofday(&now, nullptr);
    h.created[0] = int32_t(now.tv_sec);
    h.created[1] = int32_t(now.tv_usec);
    std::memset(DataBlockEntries, 0, sizeof DataBlockEntries);
    // Lookups stop at a free or an end entry, so this mark closes the table even when all entries
    // before it are taken.
    DataBlockEntries[kTocMaxEntries - 1].state = kEntryEnd;
    // For 90000 frames at 30 a second this is 86400 frames after the tape's start, which leaves
    // the last 3600 unused.
    tcAddFrames(&h.endTC, start.hours, start.minutes, start.seconds, start.frames,
                p.tapeLength - minimum, type);
    std::memcpy(h.volumeName, p.volumeName, strnlen(p.volumeName, 63));
    // computeTOCSize reads tapeFrames and maxDataBlocks from the header, so both must be set by
    // now. With 90000 frames and 10000 entries it gives 264, which puts the first free frame at
    // 3600 + 264 = 3864 from the tape's start.
    h.tocFrames = computeTOCSize();
    tcAddFrames(&h.nextFreeTC, h.startTC.hours, h.startTC.minutes, h.startTC.seconds,
                h.startTC.frames, h.tocFrames, type);
    // Negative hours mark a timecode that could not be computed. All three are checked together
    // before anything is stored.
    if (h.startTC.hours < 0 || h.endTC.hours < 0 || h.nextFreeTC.hours < 0)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                        "%s:%i: Error getting start timecode\n", kMountModule, __LINE__);
    writeTOCToDisk(h.volumeName);
    return 0;
}

// Does the mount work that needs no tape read: set-up, lock, log, format, table and card, in that
// order. The result is a new handle or a negative value. A table that is to come from tape is left
// to dvMount, because the card must be open first.
int InternalMount(const dvMountParams_t& p) {
    dvLogf(8, 8, "internalDvMount called\n");
    if (!firstMountDone) {
        dvState.deviceHandle = -1;
        dvState.dmaWord.store(-1);
        dvState.dmaChild.store(-1);
        dvState.hardwareOpen = dvState.dmaAllocated = dvState.blockOpen = 0;
        dvState.busAdapter = 0;
        clearErrorInfo();
        // Kept apart from firstMountDone, which dvVolumeResetForTest clears: the exit handler must
        // not be registered a second time when the set-up runs again.
        static bool registered = false;
        if (!registered && std::atexit([] { dvCleanup1(); }) != 0) {
            std::fputs("Exit function registration failed\n", stderr);
            return dvSetErrorCode(kDvFailed), -1;
        }
        registered = true;
        firstMountDone = true;
    }
    std::string home;
    if (dvHomeDirectory(&home) != 0) {
        std::fputs("\aEnvironment variable ZUZ_HOME not set.\n", stderr);
        return -1;
    }
    // Only mode 1 uses the name, to find the repository file. The check comes before the lock, so
    // a refusal here has nothing to release.
    if (!dvVolumeNameValid(p.volumeName) && p.mode == 1)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Invalid volume name.\n");
    if (TakeLock() != 0) return -1;
    // Everything after the lock releases it on failure: no volume is left half mounted.
    auto fail = [](int r) {
        dvReleaseLock();
        return r;
    };
    if (openErrorLog() != 0) return fail(-1);
    char line[256];
    // These levels stand when the configuration has no LOG_REPORT_LEVEL line, and a line with one
    // number changes only the file level.
    int fileLevel = 5, consoleLevel = 5;
    if (readConfigFileEntry("LOG_REPORT_LEVEL", line) == 0)
        std::sscanf(line, "%*s %d %d", &fileLevel, &consoleLevel);
    dvLogLimit(fileLevel, consoleLevel);
    dvVolumeHeader.frameMapAddress = dvVolumeHeader.entriesAddress = 0;
    // The flags and the mode are kept in dvState because dvUnmount decides from them whether to
    // store the table. The mode must also be set before getDefaultFormat below, which picks its
    // configuration key by it.
    dvState.mountFlags = p.flags;
    dvState.mountMode = p.mode;
    dvState.format = p.format;
    // Both 8 and 9 ask for the configured default, and the mount mode decides which one that is.
    // Formats 10 and 11 are meaningful only to dvGetFrameSize and are refused here.
    if (p.format == 8 || p.format == 9) {
        dvState.format = getDefaultFormat();
        if (dvState.format < 0)
            return fail(dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                                 "Error getting default format.\n"));
    } else if (p.format < 0 || p.format > 7) {
        return fail(
            dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Invalid format in mount.\n"));
    }
    SetTimecodeType(dvState.format);
    if (p.mode == 1) {
        // The table has three sources: a new one from Create, the repository's file, or the tape.
        // With kMountTocFromTape nothing is loaded yet.
        if (p.flags & kMountCreate) {
            if (Create(p) != 0) return fail(-1);
        } else if (!(p.flags & kMountTocFromTape)) {
            if (readTOCFromDisk(p.volumeName) != 0)
                return fail(dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                                     "%s:%i: Error reading volume TOC from repository.\n",
                                     kMountModule, __LINE__));
        }
        if (p.flags & kMountNoCard) {
            hlXlxInitTables(0);
        } else {
            if (const int r = host_To_Card_Open_Hardware(1, 0); r != 0) {
                dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "%s:%i: Error mounting device.\n",
                         kMountModule, __LINE__);
                return fail(r);
            }
            dvState.hardwareOpen = 1;
            if (!mountSwapBuffer) {
                // aligned_alloc needs a size that is a multiple of the alignment; 1 MiB is 256
                // blocks of 4096 bytes.
                mountSwapBuffer = static_cast<uint8_t*>(aligned_alloc(4096, 1 << 20));
                if (!mountSwapBuffer) return dvSetErrorCode(kDvFailed), fail(-1);
                if (mlock(mountSwapBuffer, 1 << 20) != 0) {
                } // pinning is a privilege; its refusal costs only speed
            }
            dwnldBitmap();
        }
    } else if (p.mode == 0 || p.mode == 2) {
        // These modes open the card without loading a table, and dvUnmount accordingly stores none
        // for them.
        if (const int r = host_To_Card_Open_Hardware(p.mode, 0); r != 0) {
            dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Error opening Vazedadu\n");
            return fail(r);
        }
        dvState.hardwareOpen = 1;
    } else {
        dvLogf(8, 8, "dvMount  Warning unknown mode for open(%d)", p.mode);
        return fail(-1);
    }
    // The handle is taken only once everything has succeeded, so a failed mount uses up no number.
    dvState.deviceHandle = nextDeviceHandle++;
    return dvState.deviceHandle;
}

// Starts reading the table from tape: 0, or -1 with the transfer ended.
int OpenTapeToc() {
    // 0x10000 opens the table for reading; dvUnmount passes 0x20000 to write it.
    if (openTOC(0x10000) == 0) return 0;
    dvReport(kDvFailed, 5, 4, kMountModule, __LINE__, "Error opening tape TOC\n");
    closeTOC();
    return -1;
}

} // namespace

bool dvVolumeNameValid(const char* name) {
    if (!name) return false;
    // Looking at 64 bytes at most keeps the scan inside a volumeName field that has no terminator;
    // such a name gives n = 64 and is refused.
    const size_t n = strnlen(name, 64);
    if (n == 0 || n > 63) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        // Without the unsigned cast, bytes from 0x80 up could be negative and fail the test
        // against 0x20. As it is, UTF-8 names pass.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f || c == '/') return false;
    }
    return true;
}

std::string dvLockPath() {
    std::string why;
    const std::string dir = platform::PrivateRunDirectory(&why);
    return dir.empty() ? "" : dir + "/.deviceLock_unit0";
}

int dvReleaseLock() {
    if (lockFd < 0) return 0;
    // Closing the only descriptor releases the lock; an unlock would also release it for a
    // forked child's copy, which is not ours to give up.
    const int r = close(lockFd);
    // The number is forgotten even when close fails, because a second close could hit an unrelated
    // file that has since been given the same number.
    lockFd = -1;
    return r == 0 ? 0 : -1;
}

void dvWriteTocFlag(int value) {
    writeTocOnUnmount = value;
}

const char* getRepositoryPath() {
    std::string home;
    if (dvHomeDirectory(&home) != 0) {
        // A missing installation directory is refused, not the end of the program.
        dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                 "\aEnvironment variable ZUZ_HOME not set.\n");
        repositoryPath[0] = 0;
        return repositoryPath;
    }
    std::snprintf(repositoryPath, sizeof repositoryPath, "%s/repository", home.c_str());
    return repositoryPath;
}

// Mounts in two stages: InternalMount takes the lock and prepares the volume, then the tape is
// read if the flags ask for it. A failure in the first stage releases the lock itself, while one
// in the second goes through undo, which needs the handle to unmount.
int dvMount(dvMountParams_t p) {
    if (p.unit != 0) return -1;
    dvLogf(8, 8, "dvMount called\n");
    gp = &dvState;
    // A name of 64 characters has no terminator: it is refused, not cut.
    if (p.mode == 1 && strnlen(p.volumeName, sizeof p.volumeName) > 63)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Invalid volume name.\n");
    // The request moves to the global flag and leaves p.flags, because dvUnmount skips the
    // repository file while kMountTocOnTape is in mountFlags. This way the table is written to
    // both tape and repository.
    if (p.flags & kMountTocOnTape) {
        writeTocOnUnmount = 1;
        p.flags &= ~kMountTocOnTape;
    }
    const int handle = InternalMount(p);
    // A volume just created has no table on tape yet, so neither tape read below applies to it.
    if (handle < 0 || (p.flags & kMountCreate)) return handle;
    // A failure after the mount work unmounts: no handle is left that the caller never gets.
    auto undo = [handle] {
        // The unmount may report errors of its own, so the code of the first failure is saved and
        // put back. If none was recorded, kDvFailed makes sure the caller does not find a zero.
        const int saved = dvErrorInfo.code;
        const int tocFlag = writeTocOnUnmount;
        // dvUnmount would otherwise write the table in memory over the one on tape. The caller's
        // setting returns once the unmount is done.
        writeTocOnUnmount = 0;
        dvState.mountFlags |= kMountReadOnly; // the failed read is not stored
        dvUnmount(handle);
        writeTocOnUnmount = tocFlag;
        dvSetErrorCode(saved ? saved : kDvFailed);
        return -1;
    };
    if (p.flags & kMountTocFromTape) {
        if (OpenTapeToc() != 0) return undo();
        // The table goes to the repository only once it was read whole.
        const int keptFlags = dvState.mountFlags;
        dvState.mountFlags |= kMountReadOnly;
        if (readTOC(0) != 0) {
            dvReport(kDvFailed, 5, 4, kMountModule, __LINE__, "Error reading TOC from tape\n");
            closeTOC();
            return undo();
        }
        dvState.mountFlags = keptFlags;
        if (closeTOC() != 0) {
            dvReport(kDvFailed, 5, 4, kMountModule, __LINE__, "Error Closing Tape TOC\n");
            return undo();
        }
        // With the label check, the table taken from tape must be the named volume's: another
        // volume's tape never mounts under this name (its table would go to this name's file).
        if ((p.flags & kMountCheckLabel) &&
            std::strncmp(dvVolumeHeader.volumeName, p.volumeName, 63) != 0) {
            // The array starts as zeros and takes at most 63 characters, so the name is terminated
            // for the message even if the one from tape fills its field.
            char onTape[64] = {};
            std::memcpy(onTape, dvVolumeHeader.volumeName, strnlen(dvVolumeHeader.volumeName, 63));
            dvReport(kDvFailed, 5, 4, kMountModule, __LINE__,
                     "Error: Volume label does not match...  %s(tape) %s (mount)\n", onTape,
                     p.volumeName);
            return undo();
        }
    } else if (p.flags & kMountCheckLabel) {
        if (OpenTapeToc() != 0) return undo();
        const int keptFlags = dvState.mountFlags;
        dvState.mountFlags |= kMountReadOnly;
        // An argument of 1 reads only as far as the first root and leaves it in tempTOC, so the
        // table loaded from the repository stays as it is.
        const int read = readTOC(1);
        const bool differs = read == 0 && std::strncmp(tempTOC.volumeName, p.volumeName, 63) != 0;
        // Closes the transfer whatever the outcome, before either result is judged, so the failure
        // paths below need not close it again.
        closeTOC();
        dvState.mountFlags = keptFlags;
        if (read != 0) {
            dvReport(kDvFailed, 5, 4, kMountModule, __LINE__, "Error reading TOC from tape\n");
            return undo();
        }
        if (differs) {
            dvReport(kDvFailed, 5, 4, kMountModule, __LINE__,
                     "Error: Volume label does not match...  %s(tape) %s (mount)\n",
                     tempTOC.volumeName, p.volumeName);
            return undo();
        }
        dwnldBitmap();
    }
    return handle;
}

int dvUnmount(int handle, int, int, int) {
    dvLogf(8, 8, "dvUnmount Called\n");
    // A table that cannot go on tape (a card that stopped answering) is reported, but the
    // volume is still unmounted and its lock released: the repository file keeps the table,
    // and a lock kept by a volume nobody can use again would shut every program out.
    int failed = 0;
    // The handle is compared here as well as below, so that an outdated handle cannot cause a
    // write to tape before it is refused.
    if (writeTocOnUnmount && handle == dvState.deviceHandle) {
        if (openTOC(0x20000) != 0) {
            closeTOC();
            failed = dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                              "%s:, %i: Error opening TOC on tape.\n", kMountModule, __LINE__);
        } else if (writeTOC() != 0) {
            closeTOC();
            failed = dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                              "%s:, %i: Error writing TOC on tape.\n", kMountModule, __LINE__);
        } else {
            dvLogf(5, 5, "Table of Contents written to volume %s\n", dvVolumeHeader.volumeName);
            closeTOC();
        }
    }
    dvLogf(8, 8, "internalDvUnmount called\n");
    // With nothing mounted deviceHandle is -1, so a caller passing -1 would match; the test for
    // negative handles refuses it.
    if (handle != dvState.deviceHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Error: invalid device handle\n");
    if (dvState.mountMode != 0 && dvState.mountMode != 2) {
        // The read-only flag is also how a failed mount keeps its incomplete table out of the
        // repository.
        if (!(dvState.mountFlags & (kMountTocOnTape | kMountReadOnly)) &&
            writeTOCToDisk(dvVolumeHeader.volumeName) != 0)
            failed =
                dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Error writing TOC to disk\n");
        if (dvReleaseLock() != 0) dvLog(5, 5, "Error while removing file lock\n");
    }
    // Reached after a failed write too: the handle is no longer valid even when this function
    // reports an error, so calling again with it cannot retry the write.
    dvState.deviceHandle = -1;
    closeErrorLog();
    return failed;
}

// The answer depends on dvState.mountMode, which must be set before the call. A line
// "DEFAULT_DATA_FORMAT DATA_625_8BIT_1" gives 3 in mode 1; mode 2 is always 7 and needs no
// configuration.
int getDefaultFormat() {
    const char* key = nullptr;
    if (dvState.mountMode == 1)
        key = "DEFAULT_DATA_FORMAT";
    else if (dvState.mountMode == 0)
        key = "DEFAULT_VIDEO_FORMAT";
    else if (dvState.mountMode == 2)
        return 7;
    else
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                        "Invalid DEFAULT_DATA_FORMAT or DEFAULT_VIDEO_FORMAT in zuzConfigFile.\n");
    // The width of 255 in the scan leaves room for the terminator in value.
    char line[256], value[256];
    if (readConfigFileEntry(key, line) != 0 || std::sscanf(line, "%*s %255s", value) != 1)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Invalid %s in zuzConfigFile.\n",
                        key);
    for (int i = 0; i < 7; ++i)
        if (std::strcmp(value, kFormatNames[i]) == 0) return i;
    return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                    "Invalid DEFAULT_DATA_FORMAT or DEFAULT_VIDEO_FORMAT in zuzConfigFile.\n");
}

int dvGetFrameSize(int format, int32_t* size) {
    clearErrorInfo();
    if (format == 8 || format == 9) {
        // Passes the choice to getDefaultFormat through the mount mode: 8 looks up the data key
        // and 9 the video key.
        dvState.mountMode = format == 8 ? 1 : 0;
        format = getDefaultFormat();
        if (format < 0) return -1;
    } else if (format == 10 || format == 11) {
        format = dvState.format;
    }
    // Formats 8 to 11 have been replaced by real ones at this point, so only 0 to 7 may index
    // ParamTable.
    if (!ValidFormat(format) || format >= 8 || !size)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__,
                        "Invalid format in dvGetFrameSize.\n");
    // A zero in the first column means the tables have not been set up yet, as when the size is
    // asked for before any mount.
    if (ParamTable[format][0] == 0) hlXlxInitTables(dvState.cardRevision);
    *size = ParamTable[format][0] * ParamTable[format][1];
    return 0;
}

int dvGetFree(int handle, dvFreeInfo_t* info) {
    if (handle != dvState.deviceHandle || handle < 0 || !info)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "Error: invalid device handle\n");
    const tocHeader_t& h = dvVolumeHeader;
    const int type = dvState.timecodeType;
    // Counts the frames from the next free position to the end of the recorded area. A new volume
    // of 90000 frames at 30 a second has 86400 - 3864 = 82536.
    info->freeFrames =
        tcToFrames(h.endTC.hours, h.endTC.minutes, h.endTC.seconds, h.endTC.frames, type) -
        tcToFrames(h.nextFreeTC.hours, h.nextFreeTC.minutes, h.nextFreeTC.seconds,
                   h.nextFreeTC.frames, type);
    info->format = dvState.format;
    if (dvGetFrameSize(dvState.format, &info->frameSize) != 0) return -1;
    // Widening before the multiplication matters: 82536 frames of 100000 bytes would make
    // 8253600000, far beyond 32 bits.
    info->freeBytes = int64_t(info->freeFrames) * info->frameSize;
    return 0;
}

// With a name, finds that one data block; without, returns the whole list. Either way the pointer
// leads into the live table, not to a copy, so later changes show through it.
int dvGetDBInfo(int handle, const char* name, dvDataBlockEntry_t** entries, int32_t* count) {
    dvLogf(8, 8, "dvGetTOCInfo called\n");
    if (handle != dvState.deviceHandle || handle < 0 || !entries || !count)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "%s:%i: invalid device handle\n",
                        kMountModule, __LINE__);
    // The header's count may come from a file or a tape, so it is capped at the size of the array.
    const int limit = std::min(dvVolumeHeader.maxDataBlocks, kTocMaxEntries);
    int i = 0;
    for (; i < limit; ++i) {
        const dvDataBlockEntry_t& e = DataBlockEntries[i];
        // Entries are filled from the front, so the first free one ends the list. Removed entries
        // do not stop the scan: they are passed over in a search but included in the count, and a
        // caller listing them must look at state.
        if (e.state == kEntryFree || e.state == kEntryEnd) break;
        if (name && e.state == kEntryInUse && std::strncmp(e.name, name, 63) == 0) {
            *entries = &DataBlockEntries[i];
            *count = 1;
            return 0;
        }
    }
    // A name that is not found gives -1 without a report, so a caller may use this to ask whether
    // a block exists.
    if (name) {
        *entries = nullptr;
        *count = 0;
        return -1;
    }
    *entries = DataBlockEntries;
    *count = i;
    return 0;
}

int dvRemoveDataBlock(int handle, const char* name) {
    dvLogf(8, 8, "dvRemoveDataBlock\n");
    if (handle != dvState.deviceHandle || handle < 0)
        return dvReport(kDvFailed, 5, 5, kMountModule, __LINE__, "invalid device handle\n");
    if (!name) {
        dvSetErrorCode(kDvFailed);
        dvLog(5, 5, "null name pointer in dvRemoveDataBlock\n");
        return -1;
    }
    const int limit = std::min(dvVolumeHeader.maxDataBlocks, kTocMaxEntries);
    for (int i = 0; i < limit; ++i) {
        dvDataBlockEntry_t& e = DataBlockEntries[i];
        if (e.state == kEntryFree || e.state == kEntryEnd) break;
        if (e.state == kEntryInUse && std::strncmp(e.name, name, 63) == 0) {
            // Marking the entry free instead would hide those behind it, since lookups stop at a
            // free entry: with S0, S1 and S2, freeing S1 would lose S2. The block's frames are not
            // given back, as nextFreeTC stays where it is, and the change is only in memory until
            // the table is next stored.
            e.state = kEntryRemoved;
            return 0;
        }
    }
    return -1;
}

char* dvGetVolumeName(int handle) {
    // An empty name means that no table has been loaded, and the caller gets null instead of an
    // empty string.
    if (handle < 0 || dvVolumeHeader.volumeName[0] == 0) return nullptr;
    return strndup(dvVolumeHeader.volumeName, 63);
}

// Accepts whatever arguments it is given, ignores them and reports failure; dvSetParam does the
// same.
int dvGetParam(...) {
    return -1;
}
int dvSetParam(...) {
    return -1;
}

void dvVolumeResetForTest() {
    dvReleaseLock();
    // Makes the next mount run the first-time set-up again. The swap buffer and the exit handler
    // stay as they are, since both are made once and kept.
    firstMountDone = false;
    nextDeviceHandle = 1;
    writeTocOnUnmount = 0;
    std::memset(&dvVolumeHeader, 0, sizeof dvVolumeHeader);
    dvBlockResetForTest();
}
