// Storage devices: the file kind (direct I/O with buffered fallback) and the block device kind.
#include "framestore/fsdevice.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "framestore/ioerror.h"
#include "framestore/tunables.h"

#include <sys/sysmacros.h>

namespace libio {

// Chooses, opens and drives the storage under a volume. createFSDevice tests the path against each
// kind, constructs the match and reads the thread's recorded error to learn whether construction
// worked, since the constructors return early instead of throwing. Both kinds share one transfer
// loop, Transfer, which works on a buffered descriptor and, where it could be opened, a direct one
// for the same path. The block kind differs only in how it opens, measures itself and sets the
// largest call. The static switches are read while opening, so they must be set before a device is
// created.
FSDevice::FSDevice(const char* name) : name_(name ? name : "") {}
FSDevice::~FSDevice() = default;

bool FSDeviceFile::Preallocate = false;
bool FSDeviceFile::DirectIO = true;
bool FSDeviceBlock::BlockDevicesEnabled = false;

namespace {

// Gives "/" for "/vol", "/a" for "/a/b" and "." for a name without a slash. Callers ask about the
// directory because the volume file may not exist yet.
std::string DirectoryOf(const char* path) {
    std::string p(path);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool BlockDevicesAllowed() {
    if (FSDeviceBlock::BlockDevicesEnabled) return true;
    const char* e = std::getenv("ZINTH_BLOCK_DEVICES");
    return e && std::strcmp(e, "1") == 0;
}

bool Aligned(const void* p, unsigned long a) {
    return reinterpret_cast<uintptr_t>(p) % a == 0;
}

void NoteBufferedFallback(const char* path, int error) {
    std::fprintf(stderr, "Libio : direct I/O refused on %s (%s), using buffered I/O\n", path,
                 std::strerror(error));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// File kind

bool FSDeviceFile::IsRemoteFileSystemType(long type) {
    // The type may arrive sign-extended: 0xFF534D42 held in a signed 32-bit field becomes
    // 0xFFFFFFFFFF534D42 as a long. The mask brings it back to the value in the case labels.
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFUL) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C:     // NCP
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x6B414653: // kAFS
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
    case 0x0BD00BD0: // Lustre
    case 0x47504653: // GPFS
        return true;
    default:
        return false;
    }
}

bool FSDeviceFile::IsOnRemoteFileSystem(const char* path) {
    struct statfs fs;
    if (statfs(DirectoryOf(path).c_str(), &fs) != 0) return false;
    return IsRemoteFileSystemType(long(fs.f_type));
}

bool FSDeviceFile::IsOfType(const char* path) {
    if (!path || path[0] != '/' || std::strncmp(path, "/dev/", 5) == 0) return false;
    struct statfs fs;
    // A directory that cannot be examined counts as no match, so a path with a missing parent is
    // refused before any open.
    if (statfs(DirectoryOf(path).c_str(), &fs) != 0) return false;
    return !IsRemoteFileSystemType(long(fs.f_type));
}

FSDeviceFile::FSDeviceFile(const char* path, int sizeMegabytes)
    : FSDevice(path), connectionError_(IO_ERR_XFS_CONNECTION) {
    if (sizeMegabytes < 0) {
        IO_SET_ERROR(IO_ERR_XFS_CONNECTION, EINVAL);
        return;
    }
    bool created = false;
    if (sizeMegabytes > 0) {
        // O_EXCL makes this open succeed only if it creates the file, which is how the cleanup
        // below knows whether it may remove it. An existing file fails here and is opened by the
        // next call.
        fd_ = open(path, O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0660);
        created = fd_ >= 0;
    }
    if (fd_ < 0) fd_ = open(path, O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        IO_SET_ERROR(IO_ERR_XFS_CONNECTION, errno);
        return;
    }
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        IO_SET_ERROR(IO_ERR_XFS_CONNECTION, S_ISREG(st.st_mode) ? errno : EINVAL);
        return;
    }
    if (sizeMegabytes > 0) {
        // One megabyte is 256 blocks, so 64 MB give 16,384. A longer existing file is not cut, but
        // its capacity is still the requested size.
        capacity_ = static_cast<unsigned long>(sizeMegabytes) * (1048576 / kBlockSize);
        off_t bytes = off_t(capacity_ * kBlockSize);
        if (st.st_size < bytes) {
            // What is sure to fail is refused before the file is touched: a size beyond the
            // process's file-size limit, or blocks to reserve that the file system lacks.
            struct rlimit limit;
            struct statvfs fs;
            // st_blocks counts 512-byte units really allocated, so holes count as missing: a
            // sparse 64 MB file with 16 MB allocated still needs 48 MB. The comparison on the next
            // line keeps the unsigned subtraction from wrapping.
            const uint64_t allocated = uint64_t(st.st_blocks) * 512u;
            const uint64_t missing = uint64_t(bytes) > allocated ? uint64_t(bytes) - allocated : 0;
            int rc = 0;
            // Growing a file past this limit would also raise SIGXFSZ, which by default ends the
            // process; testing first turns that into an ordinary error.
            if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                rlim_t(bytes) > limit.rlim_cur)
                rc = EFBIG;
            else if (Preallocate && fstatvfs(fd_, &fs) == 0 &&
                     uint64_t(fs.f_bavail) * fs.f_frsize < missing)
                rc = ENOSPC;
            else
                rc = Preallocate ? posix_fallocate(fd_, 0, bytes)
                                 : (ftruncate(fd_, bytes) == 0 ? 0 : errno);
            if (rc != 0) {
                // Nothing of a refused open stays on disk.
                struct stat now;
                // A reservation can fail after the file has already grown, so the size is compared
                // again and restored.
                if (fstat(fd_, &now) == 0 && now.st_size != st.st_size) {
                    const bool cutBack = ftruncate(fd_, st.st_size) == 0;
                    (void)cutBack; // a file this open made is removed below anyway
                }
                if (created) {
                    // Device and inode are compared so that a different file now found under this
                    // name is left alone.
                    if (stat(path, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
                        unlink(path);
                }
                std::fprintf(stderr, "Libio : %s cannot be given %d MB: %s\n", path, sizeMegabytes,
                             std::strerror(rc));
                IO_SET_ERROR(IO_ERR_XFS_CONNECTION, rc);
                return;
            }
        }
    } else {
        // Only whole blocks count: a file of 10,000 bytes has a capacity of 2.
        capacity_ = static_cast<unsigned long>(st.st_size) / kBlockSize;
    }
    if (!DirectIO) return;
    // The buffered descriptor stays open beside this one, because unaligned buffers and refused
    // direct calls need it. A failure here records no error, so the device remains usable.
    directFd_ = open(path, O_RDWR | O_CLOEXEC | O_DIRECT);
    if (directFd_ < 0) NoteBufferedFallback(path, errno);
}

bool FSDeviceFile::GetIdentity(uint64_t* device, uint64_t* inode) const {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
    // For a device node st_dev would name the file system holding the node, so the device's own
    // number is taken instead.
    if (S_ISBLK(st.st_mode)) {
        *device = uint64_t(st.st_rdev);
        *inode = 0;
    } else {
        *device = uint64_t(st.st_dev);
        *inode = uint64_t(st.st_ino);
    }
    return true;
}

FSDeviceFile::FSDeviceFile(const char* path, int bufferedFd, int directFd, unsigned long capacity,
                           int connectionError)
    : FSDevice(path), fd_(bufferedFd), directFd_(directFd), capacity_(capacity),
      connectionError_(connectionError) {}

// Also runs for a device whose constructor gave up halfway, hence the test of each descriptor.
FSDeviceFile::~FSDeviceFile() {
    if (directFd_ >= 0) close(directFd_);
    if (fd_ >= 0) close(fd_);
}

// Rounds up to whole blocks: 0 stays 0, 1 gives 4,096 and 4,097 gives 8,192.
unsigned long FSDeviceFile::RoundUpToStripe(unsigned long bytes) {
    return (bytes + kBlockSize - 1) / kBlockSize * kBlockSize;
}

int FSDeviceFile::Transfer(bool write, void* buffer, unsigned long firstBlock,
                           unsigned long blockCount) {
    const int code = write ? IO_ERR_BLOCK_WRITE : IO_ERR_BLOCK_READ;
    if (fd_ < 0) {
        IO_SET_ERROR(code, EBADF);
        return -1;
    }
    // Written as a subtraction because firstBlock + blockCount could wrap around. With a capacity
    // of 16,384, four blocks from 16,380 pass and five are refused.
    if (firstBlock > capacity_ || blockCount > capacity_ - firstBlock) {
        std::fprintf(stderr, "Libio : blocks %lu to %lu lie beyond the end of %s (%lu blocks)\n",
                     firstBlock, firstBlock + blockCount - 1, GetDeviceName(), capacity_);
        IO_SET_ERROR(code, 0);
        return -1;
    }
    const bool direct = directFd_ >= 0 && Aligned(buffer, kBlockSize);
    char* p = static_cast<char*>(buffer);
    unsigned long block = firstBlock;
    unsigned long left = blockCount;
    while (left > 0) {
        // With the default limit, 40,000 blocks go as 16,384, 16,384 and 7,232.
        unsigned long n = left < maxTransfer_ ? left : maxTransfer_;
        size_t bytes = n * kBlockSize;
        off_t offset = off_t(block) * off_t(kBlockSize);
        size_t done = 0;
        // Reset for each chunk, so a refused direct call sends only the rest of its own chunk
        // through the cache.
        bool useDirect = direct;
        while (done < bytes) {
            int fd = useDirect ? directFd_ : fd_;
            const ssize_t r = Move(write, fd, p + done, bytes - done, offset + off_t(done));
            if (r > 0) {
                done += size_t(r);
                // Direct I/O continues only on whole blocks.
                if (useDirect && done % kBlockSize != 0) useDirect = false;
                continue;
            }
            // Tested before the fallback, so an interrupted direct call is repeated as a direct
            // one.
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && useDirect) {
                // The file system refused this direct transfer: retry it through the cache.
                useDirect = false;
                continue;
            }
            // Zero bytes means the end of the file, for instance when it was shortened after
            // opening. errno says nothing then, so 0 is recorded.
            if (r == 0) {
                std::fprintf(stderr, "Libio : %s ends before block %lu\n", GetDeviceName(),
                             block + (done / kBlockSize));
                IO_SET_ERROR(code, 0);
            } else {
                IO_SET_ERROR(code, errno);
            }
            // Chunks already moved are not undone: after a failed write the range may hold part of
            // the new data.
            return -1;
        }
        p += bytes;
        block += n;
        left -= n;
    }
    return 0;
}

// An override must keep what Transfer relies on: the bytes moved, 0 at the end, or a negative
// result with errno set.
long FSDeviceFile::Move(bool write, int fd, char* p, size_t bytes, long long offset) {
    return write ? pwrite(fd, p, bytes, off_t(offset)) : pread(fd, p, bytes, off_t(offset));
}

int FSDeviceFile::BlockRead(void* buffer, unsigned long firstBlock, unsigned long blockCount,
                            unsigned long) {
    return Transfer(false, buffer, firstBlock, blockCount);
}

int FSDeviceFile::BlockWrite(const void* buffer, unsigned long firstBlock, unsigned long blockCount,
                             unsigned long) {
    // The cast only fits the shared signature; a write passes the buffer to pwrite, which reads
    // from it.
    return Transfer(true, const_cast<void*>(buffer), firstBlock, blockCount);
}

// ---------------------------------------------------------------------------------------------
// Block device kind

bool FSDeviceBlock::IsOfType(const char* path) {
    if (!path || std::strncmp(path, "/dev/", 5) != 0 || !BlockDevicesAllowed()) return false;
    struct stat st;
    return stat(path, &st) == 0 && S_ISBLK(st.st_mode);
}

// Uses the protected base constructor with empty descriptors, since the public one accepts regular
// files only.
FSDeviceBlock::FSDeviceBlock(const char* path)
    : FSDeviceFile(path, -1, -1, 0, IO_ERR_RAW_CONNECTION) {
    fd_ = open(path, O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        IO_SET_ERROR(IO_ERR_RAW_CONNECTION, errno);
        return;
    }
    uint64_t bytes = 0;
    // fstat gives no useful size for a block device, so the driver is asked for its length in
    // bytes.
    if (ioctl(fd_, BLKGETSIZE64, &bytes) != 0) {
        IO_SET_ERROR(IO_ERR_RAW_CONNECTION, errno);
        return;
    }
    capacity_ = static_cast<unsigned long>(bytes / kBlockSize);
    struct stat st;
    if (fstat(fd_, &st) == 0 && S_ISBLK(st.st_mode)) {
        const unsigned long pages = TunableMaxTransferPages(major(st.st_rdev), minor(st.st_rdev));
        const unsigned long blocks =
            pages * (static_cast<unsigned long>(sysconf(_SC_PAGESIZE))) / kBlockSize;
        // At least one block, because a limit of 0 would keep the loop in Transfer from ever
        // advancing.
        maxTransfer_ = blocks ? blocks : 1;
    }
    directFd_ = open(path, O_RDWR | O_CLOEXEC | O_DIRECT);
    if (directFd_ < 0) NoteBufferedFallback(path, errno);
}

// ---------------------------------------------------------------------------------------------

FSDevice* createFSDevice(const char* path, int sizeMegabytes, SharedArena*) {
    // Needed because the test after construction takes any recorded error as this device's
    // failure; a stale one would discard a good device.
    IoClearError();
    FSDevice* device = nullptr;
    if (FSDeviceBlock::IsOfType(path)) {
        device = new FSDeviceBlock(path);
    } else if (FSDeviceFile::IsOfType(path)) {
        device = new FSDeviceFile(path, sizeMegabytes);
    } else {
        // These branches only choose the explanation printed; each refusal records the same code.
        if (path && *path && path[0] != '/')
            std::fprintf(stderr,
                         "Libio : the volume path %s is relative; give it from the root "
                         "(an absolute path beginning with /)\n",
                         path);
        else if (path && path[0] == '/' && std::strncmp(path, "/dev/", 5) != 0 &&
                 FSDeviceFile::IsOnRemoteFileSystem(path))
            std::fprintf(stderr, "Libio : %s lies on a remote file system\n", path);
        else if (path && std::strncmp(path, "/dev/", 5) == 0 && !BlockDevicesAllowed())
            std::fprintf(stderr, "Libio : block devices are not enabled for the framestore\n");
        IO_SET_ERROR(IO_ERR_DEVICE_NAME, 0);
        return nullptr;
    }
    if (IoGetError() != 0) {
        // The recorded error outlives the object, so the caller can still read the cause.
        delete device;
        return nullptr;
    }
    return device;
}

} // namespace libio
