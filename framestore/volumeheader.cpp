// The shared volume header: registration, guarded changes, reading and writing the stored
// header, partition layout and opening partitions.
#include "framestore/volumeheader.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unistd.h>

#include "frame/framesdepth.h"
#include "framestore/framerefmap.h"
#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "framestore/partitionmanager.h"
#include "platform/process_probe.h"

namespace libio {

namespace {

// Belongs to the process, not to the shared arena, so each process that opens partitions sets its
// own. It is atomic because OpenPartition may load it while another thread stores it.
std::atomic<PartitionMapFiller> gFiller{nullptr};
// Kept per thread: the texts of a failed open must be fetched on the thread that made the call.
thread_local std::string tMapFailure, tMapAdvice;

// Memory from std::aligned_alloc goes back through std::free, not through delete, hence the custom
// deleter.
struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<uint8_t, AlignedFree>;

// Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 19860 bytes at
// alignment 4096 become 20480. The result is null when memory runs out, and callers must test it.
AlignedBuffer AllocAligned(size_t alignment, size_t bytes) {
    size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    return AlignedBuffer(static_cast<uint8_t*>(std::aligned_alloc(alignment, rounded)));
}

// Fills the whole field, so no bytes of an earlier, longer text remain. A null source gives an
// empty text. A source of dstSize bytes or more fills the field without a terminating zero, so
// readers must bound their length or the caller must pass one byte less.
void CopyText(char* dst, size_t dstSize, const char* src) {
    std::memset(dst, 0, dstSize);
    if (src) std::memcpy(dst, src, strnlen(src, dstSize));
}

// Tests at width 1 because there every listed code gives a nonzero line size, while an unlisted
// one gives 0.
bool KnownDepth(int depth) {
    return DepthBytesPerLine(1, depth) != 0;
}

// The largest frame a partition may hold: its slot size, identity included, must fit the
// 32-bit byte counts of the library.
constexpr uint64_t kMaxFrameBytes = 0xFFFFFFFFull - (1u << 20);

// The start time goes with the pid so that a later process given the same pid is not taken for the
// one recorded.
bool Alive(int32_t pid, uint64_t start) {
    return platform::ProbeProcess(pid, start) == platform::ProbeResult::Alive;
}

} // namespace

void SetPartitionMapFiller(PartitionMapFiller filler) {
    gFiller.store(filler);
}

// Meant for the filler to explain a refusal; OpenPartition blanks both texts before it calls the
// filler, so what is read after a failed fill is not left over from an earlier one.
void SetPartitionMapFailure(const char* text, const char* advice) {
    tMapFailure = text ? text : "";
    tMapAdvice = advice ? advice : "";
}

// The pointer stays valid until the next SetPartitionMapFailure on this thread, which an
// OpenPartition that builds a map also calls. Copy the text to keep it longer.
const char* PartitionMapFailure() {
    return tMapFailure.c_str();
}

const char* PartitionMapAdvice() {
    return tMapAdvice.c_str();
}

// A nonzero init lays out a new header and stores it; otherwise the stored one is read. No result
// can be returned, so after a failed _Create or _Read the object exists with image_ null, and the
// methods that need the image report failure. If just the write fails, the new image stays in
// memory.
VolumeHeader::VolumeHeader(FSDevice* device, SharedArena* arena, int init) : lock_(arena) {
    if (init)
        _Create(device, arena) == 0 && _Write(device) == 0;
    else
        _Read(device, arena);
}

// Gives back all the object holds in the arena. The maps were built in arena memory, so each needs
// three steps in this order: release what it owns, run its destructor, free its block. The lock
// goes last, and nothing that takes it may be called afterwards.
void VolumeHeader::FreeArena(SharedArena* arena) {
    for (auto& m : maps_) {
        if (FrameRefMapSA* map = m.get()) {
            map->freeArena(arena);
            map->~FrameRefMapSA();
            arena->Free(map);
            m.set(nullptr);
        }
    }
    _FreeVH(arena);
    lock_.FreeArena(arena);
}

// Checks a header found in shared memory whose contents may be damaged. It therefore works from
// the outside in: a block is first shown to lie in the arena, then its contents are read. On
// failure *why holds a phrase that names the first damage met; on success it is not set here.
bool VolumeHeader::IsSound(const SharedArena& arena, const ProcessRegistry& registry,
                           FSDevice* device, std::string* why) const {
    if (!arena.HoldsBlock(this, sizeof *this)) {
        *why = "its volume header lies outside the arena";
        return false;
    }
    std::string lockWhy;
    if (!lock_.LooksSound(registry, &lockWhy)) {
        *why = "its volume header lock " + lockWhy;
        return false;
    }
    const int users = nbUsers_.load();
    // The count of users can't exceed the registry's capacity, and the stored registry pointer
    // must lead to the very registry passed in.
    if (masterPid_ < 0 || lockPid_ < 0 || users < 0 || unsigned(users) > registry.Capacity() ||
        registry_.get() != &registry) {
        *why = "its registration of master and users is damaged";
        return false;
    }
    const KQVolumeHeader* h = image_.get();
    // Without a device there is nothing to compute the expected size from, so the stored size is
    // compared with itself and passes.
    const uint32_t diskBytes =
        device ? uint32_t(device->RoundUpToStripe(KQ_VOLUME_HEADER_BYTES)) : diskByteSize_;
    // Image and size go together: with an image the size must be the stripe-rounded one, without
    // an image it must be 0, as _FreeVH leaves it.
    if (h ? (!arena.HoldsBlock(h, sizeof *h) || h->magic != KQ_VOLUME_MAGIC ||
             diskByteSize_ != diskBytes)
          : diskByteSize_ != 0) {
        *why = "its volume header image is damaged";
        return false;
    }
    for (int i = 0; i < KQ_NPARTAB; ++i) {
        if (mapStale_[i] != 0 && mapStale_[i] != 1) {
            *why = "its reference map list is damaged";
            return false;
        }
        const FrameRefMapSA* map = maps_[i].get();
        // This test must come before map->IsSound, which would otherwise be called through a
        // pointer to unknown memory.
        if (map && !arena.HoldsBlock(map, sizeof *map)) {
            *why = "the reference map of partition " + std::to_string(i) + " lies outside it";
            return false;
        }
        // The map writes its own finding into *why, and the partition number is then put in front
        // of it.
        if (map && !map->IsSound(arena, registry, why)) {
            *why = "the reference map of partition " + std::to_string(i) + " " + *why;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Image

int VolumeHeader::_ReAllocVH(FSDevice* device, SharedArena* arena) {
    diskByteSize_ = uint32_t(device->RoundUpToStripe(KQ_VOLUME_HEADER_BYTES));
    _FreeVH(arena);
    // Set again because _FreeVH has just zeroed it. The size is that of the stored form, rounded
    // to whole stripes; the image itself takes sizeof(KQVolumeHeader).
    diskByteSize_ = uint32_t(device->RoundUpToStripe(KQ_VOLUME_HEADER_BYTES));
    void* p = arena->Malloc(sizeof(KQVolumeHeader));
    if (!p) {
        diskByteSize_ = 0;
        IO_SET_ERROR(IO_ERR_REALLOC_HEADER, ENOMEM);
        return -1;
    }
    image_.set(static_cast<KQVolumeHeader*>(p));
    return 0;
}

// Leaves pointer and size both empty, the pair IsSound expects when there is no image. Calling it
// again does no harm, as a null image is not freed.
void VolumeHeader::_FreeVH(SharedArena* arena) {
    if (image_) arena->Free(image_.get());
    image_.set(nullptr);
    diskByteSize_ = 0;
}

// Builds a fresh header in memory without storing it; the constructor calls _Write for that. A
// failure after the allocation for lack of room frees the image again, so no half-made header is
// left.
int VolumeHeader::_Create(FSDevice* device, SharedArena* arena) {
    if (_ReAllocVH(device, arena) != 0) return -1;
    const unsigned long headerBlocks = diskByteSize_ / device->GetBlockSize();
    // Equality is refused too: at least one data block must remain behind the header.
    if (device->GetCapacity() <= headerBlocks) {
        std::fprintf(stderr, "Libio : %s has no room beyond its volume header\n",
                     device->GetDeviceName());
        IO_SET_ERROR(IO_ERR_CREATE_HEADER, 0);
        _FreeVH(arena);
        return -1;
    }
    KQVolumeHeader* h = image();
    if (!h) return -1;
    std::memset(h, 0, sizeof *h);
    h->magic = KQ_VOLUME_MAGIC;
    h->version = 1.1f;
    CopyText(h->device, sizeof h->device, device->GetDeviceName());
    CopyText(h->name, sizeof h->name, "Untitled");
    uint64_t data = device->GetCapacity() - headerBlocks;
    // The field has 32 bits, so a larger device is recorded as 0xFFFFFFFF blocks instead of a
    // wrapped, much smaller number. Range checks elsewhere use the device's own capacity.
    h->datablks = data > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(data);
    for (auto& e : h->partitions)
        SetUnusedEntry(&e);
    return 0;
}

// Replaces the image with the stored header. The old image is gone before the transfer starts, so
// any failure leaves no image at all, not the previous one. Success returns the nonnegative result
// of BlockRead.
int VolumeHeader::_Read(FSDevice* device, SharedArena* arena) {
    if (_ReAllocVH(device, arena) != 0) return -1;
    const unsigned long bs = device->GetBlockSize();
    const unsigned long blocks = diskByteSize_ / bs;
    if (device->GetCapacity() < blocks) {
        std::fprintf(stderr, "Libio : %s is shorter than a volume header\n",
                     device->GetDeviceName());
        IO_SET_ERROR(IO_ERR_READ_HEADER, 0);
        _FreeVH(arena);
        return -1;
    }
    AlignedBuffer buf = AllocAligned(bs, diskByteSize_);
    if (!buf) {
        IO_SET_ERROR(IO_ERR_REALLOC_HEADER, ENOMEM);
        _FreeVH(arena);
        return -1;
    }
    // The transfer covers whole stripes, and the last argument is the number of blocks per disk.
    // With 4 disks, 4096-byte blocks and a 16384-byte stripe, 19860 bytes round up to 32768: 8
    // blocks, 2 on each disk.
    int rc = device->BlockRead(buf.get(), 0, blocks, diskByteSize_ / (bs * device->GetNbDisk()));
    if (rc < 0) {
        _FreeVH(arena);
        return -1;
    }
    DecodeVolumeHeader(buf.get(), image());
    // The magic is compared after decoding, in host order. A device without a volume header ends
    // here, and the decoded content is discarded with the image.
    if (image()->magic != KQ_VOLUME_MAGIC) {
        IO_SET_ERROR(IO_ERR_HEADER_MAGIC, 0);
        _FreeVH(arena);
        return -1;
    }
    // Texts read from the device always end inside their fields.
    image()->device[sizeof image()->device - 1] = 0;
    image()->name[sizeof image()->name - 1] = 0;
    for (auto& e : image()->partitions) {
        e.name[sizeof e.name - 1] = 0;
        e.path[sizeof e.path - 1] = 0;
    }
    return rc;
}

// Encodes into a separate aligned buffer, so the shared image stays in host order for the other
// processes while the big-endian form goes out.
int VolumeHeader::_Write(FSDevice* device) {
    if (!image_) return -1;
    const unsigned long bs = device->GetBlockSize();
    AlignedBuffer buf = AllocAligned(bs, diskByteSize_);
    if (!buf) {
        IO_SET_ERROR(IO_ERR_WRITE_HEADER, ENOMEM);
        return -1;
    }
    // EncodeVolumeHeader fills 19860 bytes, but the transfer writes diskByteSize_. Without this
    // the rest of the last stripe would carry whatever the heap held.
    std::memset(buf.get(), 0, diskByteSize_);
    EncodeVolumeHeader(*image(), buf.get());
    return device->BlockWrite(buf.get(), 0, diskByteSize_ / bs,
                              diskByteSize_ / (bs * device->GetNbDisk()));
}

// ---------------------------------------------------------------------------------------------
// Registration

bool VolumeHeader::_IsAlone() {
    ProcessRegistry* r = registry_.get();
    return r ? r->CountLive() == 1 : nbUsers_.load() == 1;
}

bool VolumeHeader::_IsMasterAndAlone() {
    return masterPid_ == getpid() && _IsAlone();
}

// Returns 0 when the caller has become master and -1 when a living master holds the place, even if
// that is the caller itself.
int VolumeHeader::RegisterMasterPid() {
    lock_.Lock();
    int result = 0;
    if (masterPid_ == 0) {
        masterPid_ = getpid();
        masterStart_ = platform::SelfStartTime();
        nbUsers_++;
    } else if (Alive(masterPid_, masterStart_)) {
        // A master that exists, even one we may not signal, keeps its place: two masters would
        // hand out the same frames.
        result = -1;
    } else {
        std::fprintf(stderr, "Libio : Process Framestore Master, PID %d died unexpectedly\n",
                     int(masterPid_));
        // The user count is left alone: the dead master never took its own registration back, so
        // the new one inherits it. Adding one here would count a single master twice.
        masterPid_ = getpid();
        masterStart_ = platform::SelfStartTime();
    }
    lock_.Unlock();
    return result;
}

// Pid, start time and user count are changed under one hold of lock_, so RegisterMasterPid never
// sees a master half removed.
void VolumeHeader::UnregisterMasterPid() {
    lock_.Lock();
    if (masterPid_ != getpid()) {
        // The lock is released before the assertion, so a failed one does not leave the shared
        // lock held.
        lock_.Unlock();
        IO_ASSERT(masterPid_ == getpid());
    }
    masterPid_ = 0;
    masterStart_ = 0;
    nbUsers_--;
    lock_.Unlock();
}

void VolumeHeader::RegisterSlavePid() {
    lock_.Lock();
    nbUsers_++;
    lock_.Unlock();
}

void VolumeHeader::UnregisterSlavePid() {
    lock_.Lock();
    // Tested before the decrement, since IsSound treats a negative count as damage.
    if (nbUsers_.load() <= 0) {
        lock_.Unlock();
        IO_ASSERT(nbUsers_.load() > 0);
    }
    nbUsers_--;
    lock_.Unlock();
}

// ---------------------------------------------------------------------------------------------
// Names

int VolumeHeader::UnixValidName(char* destination, const char* source, int length) {
    int n = 0;
    if (length <= 0) return 0;
    for (; n < length - 1 && source[n]; ++n) {
        unsigned char c = static_cast<unsigned char>(source[n]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            destination[n] = char(c);
        else if (c == ' ' || c == '_')
            destination[n] = '_';
        else
            destination[n] = '#';
    }
    destination[n] = 0;
    return n;
}

// Matches the name as stored or in its UnixValidName form, so "My Clip" is also found as
// "My_Clip". Different names can share one cleaned form; the lowest index wins. Unused entries are
// skipped, so their placeholder name is never found.
int VolumeHeader::GetPartitionIndex(const char* name) {
    if (image_ && name) {
        for (int i = 0; i < KQ_NPARTAB; ++i) {
            const KQPartitionTable& e = image()->partitions[i];
            if (e.type == KQ_PTYPE_UNUSED) continue;
            // Room for all 128 bytes of a name plus the terminating zero.
            char valid[129];
            UnixValidName(valid, e.name, 129);
            if (std::strncmp(e.name, name, 128) == 0 || std::strncmp(valid, name, 128) == 0)
                return i;
        }
    }
    IO_SET_ERROR(IO_ERR_PARTITION_INDEX, 0);
    return -1;
}

// Copies the whole field, so the buffer must hold 128 bytes however short the name is.
int VolumeHeader::GetPartitionName(int index, char* buffer) {
    if (index < 0 || index >= KQ_NPARTAB || !image_) {
        IO_SET_ERROR(IO_ERR_PARTITION_INDEX, 0);
        return -1;
    }
    std::memcpy(buffer, image()->partitions[index].name, 128);
    return 0;
}

// Returns a comma-separated list from calloc that the caller must release with free. It is null
// when memory runs out and empty when there is no image. Sixteen names of 128 bytes and 15 commas
// make 2063 bytes, which fit in the 2080 with the final zero.
char* VolumeHeader::GetPartitionNameList() {
    constexpr size_t kSize = 2080;
    char* list = static_cast<char*>(std::calloc(kSize, 1));
    if (!list || !image_) return list;
    size_t used = 0;
    for (const auto& e : image()->partitions) {
        if (e.type == KQ_PTYPE_UNUSED) continue;
        size_t len = strnlen(e.name, 128);
        if (used && used + 1 < kSize) list[used++] = ',';
        if (used + len >= kSize) len = kSize - 1 - used;
        std::memcpy(list + used, e.name, len);
        used += len;
    }
    list[used] = 0;
    return list;
}

// ---------------------------------------------------------------------------------------------
// Partition layout

void VolumeHeader::SetUnusedEntry(KQPartitionTable* e) {
    std::memset(e, 0, sizeof *e);
    e->type = KQ_PTYPE_UNUSED;
    CopyText(e->name, sizeof e->name, "--------");
}

// Size of the picture alone, without the frame identity: 1920 by 1080 at depth 3 gives 5760 * 1080
// = 6220800 bytes. The product is taken in 32 bits, so frame sizes must first be held to
// kMaxFrameBytes, as ComputePartition does.
uint32_t VolumeHeader::ComputeFrameDataSize(int width, int height, int depth) {
    uint32_t line = DepthBytesPerLine(width, depth);
    IO_ASSERT(line != 0 || width == 0);
    return uint32_t(height) * line;
}

// Derives a full entry from the format, the block range and the device. Both CreatePartition and
// CheckPartitionEntry use it, so a change to this arithmetic makes entries stored earlier fail the
// check when opened. An unused type or a zero width, height or depth yields an unused entry and 0;
// impossible input yields an unused entry and -1.
int VolumeHeader::ComputePartition(KQPartitionTable* e, int type, const char* name,
                                   const char* path, uint32_t nblks, uint32_t firstlbn, int width,
                                   int height, int depth, float aspect, float proxyratio,
                                   int16_t proxydepth, int proxyregen, FSDevice* device) {
    if (type == KQ_PTYPE_UNUSED || width == 0 || height == 0 || depth == 0) {
        SetUnusedEntry(e);
        return 0;
    }
    // A proxy larger than its frame, or a ratio that is no number, has no layout; nor has a
    // frame whose slot would not fit the 32-bit sizes of the format.
    if (!path || path[0] != '/' || !KnownDepth(depth) || !KnownDepth(proxydepth) || width < 0 ||
        height < 0 || !(proxyratio > 0.0f && proxyratio <= 1.0f) ||
        uint64_t(DepthBytesPerLine(width, depth)) * uint64_t(height) > kMaxFrameBytes) {
        SetUnusedEntry(e);
        return -1;
    }
    const unsigned long bs = device->GetBlockSize();
    KQPartitionTable t;
    std::memset(&t, 0, sizeof t);
    int16_t proxies;
    int proxywidth, proxyheight;
    uint32_t proxyblocksize = 0;
    // At full size and with equal results from FramesDepthToClrDepth, the frame serves as its own
    // proxy: no proxy blocks are set aside, and the regeneration flag is forced to 0.
    if (proxyratio == 1.0f && FramesDepthToClrDepth(proxydepth) == FramesDepthToClrDepth(depth)) {
        switch (depth) {
        case 128:
        case 129:
            proxydepth = 8;
            break;
        case 133:
            proxydepth = 134;
            break;
        default:
            proxydepth = int16_t(depth);
            break;
        }
        proxyregen = 0;
        proxies = 0;
        proxywidth = width;
        proxyheight = height;
    } else {
        proxies = 1;
        proxyheight = int(float(height) * proxyratio);
        proxywidth = int(float(width) * proxyratio);
        // Proxy widths are rounded up to a multiple of 4: a width of 1998 at ratio 0.5 gives 999
        // and then 1000. The height is cut to a whole number and not rounded up.
        proxywidth = (proxywidth + 3) / 4 * 4;
        proxyblocksize = uint32_t(
            device->RoundUpToStripe(ComputeFrameDataSize(proxywidth, proxyheight, proxydepth)) /
            bs);
    }
    // The frame identity is stored in the frame's slot, so its 16 bytes are added before rounding
    // to stripes and can push a frame that exactly fills its stripes into one more. Proxies carry
    // no such addition.
    const uint32_t frameblocksize = uint32_t(
        device->RoundUpToStripe(ComputeFrameDataSize(width, height, depth) + KQ_FRAME_ID_BYTES) /
        bs);
    const uint32_t perFrame = proxies ? frameblocksize + proxyblocksize : frameblocksize;
    // Blocks left after the last whole frame stay unused. With 1000 blocks, 100 per frame and 25
    // per proxy, 1000 / 125 gives 8 frames.
    const uint32_t frames = perFrame ? nblks / perFrame : 0;
    // Done after perFrame is computed, because the proxy then shares the frame's blocks and must
    // not be counted a second time.
    if (!proxies) proxyblocksize = frameblocksize;

    CopyText(t.name, sizeof t.name, name);
    CopyText(t.path, sizeof t.path, path);
    t.firstlbn = firstlbn;
    t.nblks = nblks;
    t.frames = frames;
    t.type = int16_t(type);
    t.width = int16_t(width);
    t.height = int16_t(height);
    t.depth = int16_t(depth);
    t.framestart = firstlbn;
    t.frameblocksize = frameblocksize;
    t.aspect = aspect;
    t.framestepsize = uint32_t(device->ComputeStepSize(frameblocksize));
    t.proxies = proxies;
    t.proxyregen = proxyregen;
    t.proxyratio = proxyratio;
    t.proxywidth = int16_t(proxywidth);
    t.proxyheight = int16_t(proxyheight);
    t.proxydepth = proxydepth;
    // The proxies lie together behind all the frames: with 8 frames of 100 blocks from block 500,
    // they start at block 1300. Without separate proxies both areas start at the same block.
    t.proxystart = proxies ? firstlbn + frames * frameblocksize : firstlbn;
    t.proxyblocksize = proxyblocksize;
    t.proxystepsize = uint32_t(device->ComputeStepSize(proxyblocksize));
    *e = t;
    return 0;
}

// Changes the image in memory alone; Write must follow for the device to have it. The tests form
// one chain, and the entry is used just when ComputePartition has filled it. Passing the unused
// type clears the entry and skips the range, frame count and overlap tests.
int VolumeHeader::CreatePartition(int index, int type, const char* name, const char* path,
                                  uint32_t nblks, uint32_t firstlbn, int width, int height,
                                  int depth, float aspect, float proxyratio, int proxydepth,
                                  int proxyregen, FSDevice* device) {
    if (index < 0 || index >= KQ_NPARTAB) {
        IO_SET_ERROR(IO_ERR_PARTITION_INDEX, 0);
        return -1;
    }
    lock_.Lock();
    int result = -1;
    const char* why = nullptr;
    KQPartitionTable entry;
    if (!image_ || !_IsMasterAndAlone()) {
        why = "only the master alone on the volume may change its partitions";
    } else if (type != KQ_PTYPE_UNUSED && (uint64_t(firstlbn) + nblks > device->GetCapacity() ||
                                           firstlbn < diskByteSize_ / device->GetBlockSize())) {
        why = "the partition does not lie between the volume header and the end of the device";
    } else if (ComputePartition(&entry, type, name, path, nblks, firstlbn, width, height, depth,
                                aspect, proxyratio, int16_t(proxydepth), proxyregen, device) != 0) {
        why = "the partition needs an absolute directory, known depth codes, a proxy ratio "
              "above 0 and at most 1, and frames of less than 4 GB";
    } else if (entry.type != KQ_PTYPE_UNUSED && entry.frames <= uint32_t(NB_RESERVED_FRAMES)) {
        why = "the partition must hold more than the ten reserved frames";
    } else {
        for (int i = 0; i < KQ_NPARTAB && entry.type != KQ_PTYPE_UNUSED; ++i) {
            const KQPartitionTable& o = image()->partitions[i];
            if (i == index || o.type == KQ_PTYPE_UNUSED) continue;
            // Ranges include their first block and exclude their end, so blocks 1000 to 1499 and a
            // partition starting at 1500 do not overlap. The sums are taken in 64 bits, as a
            // 32-bit end could wrap to a small number.
            if (uint64_t(entry.firstlbn) < uint64_t(o.firstlbn) + o.nblks &&
                uint64_t(o.firstlbn) < uint64_t(entry.firstlbn) + entry.nblks) {
                why = "the partition overlaps another partition of the volume";
                break;
            }
        }
        if (!why) {
            const KQPartitionTable& was = image()->partitions[index];
            // A map of the old layout must not serve the new one: the next open builds it. An
            // entry rewritten with the same frame slots (a new name, path or proxy flag) keeps
            // its frames and their references.
            const bool sameSlots = was.type == entry.type && was.firstlbn == entry.firstlbn &&
                                   was.frames == entry.frames &&
                                   was.frameblocksize == entry.frameblocksize;
            // The map is marked here and freed by the next OpenPartition, which has the arena at
            // hand.
            if (maps_[index] && !sameSlots) mapStale_[index] = 1;
            image()->partitions[index] = entry;
            result = 0;
        }
    }
    lock_.Unlock();
    if (result != 0) {
        // Reported after the lock is released, so other processes do not wait on the output.
        std::fprintf(stderr, "Libio : partition %d not created: %s\n", index, why);
        IO_SET_ERROR(IO_ERR_CREATE_PARTITION, 0);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Queries and guarded changes

int VolumeHeader::GetVolumeParameters(KQVolumeHeader* copy) {
    if (!image_) return -1;
    std::memcpy(copy, image(), sizeof *copy);
    return 0;
}

int VolumeHeader::GetPartitionParameters(int index, KQPartitionTable* copy) {
    IO_ASSERT(index >= 0 && index < KQ_NPARTAB);
    if (!image_) return -1;
    std::memcpy(copy, &image()->partitions[index], sizeof *copy);
    return 0;
}

// Returns 0 without an image or for a depth outside the table. That test also keeps unused
// entries, whose depth is 0, away from the assertion in ComputeFrameDataSize.
uint32_t VolumeHeader::GetPartitionFrameDataSize(int index) {
    IO_ASSERT(index >= 0 && index < KQ_NPARTAB);
    if (!image_) return 0;
    const KQPartitionTable& e = image()->partitions[index];
    if (!KnownDepth(e.depth)) return 0;
    return ComputeFrameDataSize(e.width, e.height, e.depth);
}

int VolumeHeader::SetVolumeName(const char* name) {
    lock_.Lock();
    int result = -1;
    if (KQVolumeHeader* h = image(); h && _IsAlone()) {
        std::memset(h->name, 0, sizeof h->name);
        // Passing one byte less than the field keeps the last byte zero, so a longer name is cut
        // to 127 bytes and still ends inside the field. The change stays in memory until Write.
        CopyText(h->name, sizeof h->name - 1, name ? name : "");
        result = 0;
    }
    lock_.Unlock();
    if (result != 0) IO_SET_ERROR(IO_ERR_READ_HEADER, 0);
    return result;
}

// Refused while others use the volume, because reading frees the image and puts a new one in its
// place.
int VolumeHeader::Read(FSDevice* device, SharedArena* arena) {
    lock_.Lock();
    int result = -1;
    if (_IsAlone())
        result = _Read(device, arena);
    else
        IO_SET_ERROR(IO_ERR_READ_HEADER, 0);
    lock_.Unlock();
    return result;
}

// Asks for more than Read does: the caller must be the registered master as well as alone.
int VolumeHeader::Write(FSDevice* device) {
    lock_.Lock();
    int result = -1;
    if (_IsMasterAndAlone())
        result = _Write(device);
    else
        IO_SET_ERROR(IO_ERR_WRITE_HEADER, 0);
    lock_.Unlock();
    return result;
}

// lock_ is held just while the two fields are set; the mark itself stays after the call until
// UnlockVolume or until IsVolumeLock finds its owner dead.
void VolumeHeader::LockVolume() {
    lock_.Lock();
    lockPid_ = getpid();
    lockStart_ = platform::SelfStartTime();
    lock_.Unlock();
}

void VolumeHeader::UnlockVolume() {
    lock_.Lock();
    lockPid_ = 0;
    lockStart_ = 0;
    lock_.Unlock();
}

// Returns the pid of the living process that marked the volume, or 0. A mark left by a dead
// process is removed on the way, so a crash does not keep the volume marked for good.
int VolumeHeader::IsVolumeLock() {
    lock_.Lock();
    int result = 0;
    if (lockPid_ != 0) {
        if (Alive(lockPid_, lockStart_)) {
            result = lockPid_;
        } else {
            lockPid_ = 0;
            lockStart_ = 0;
        }
    }
    lock_.Unlock();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Opening partitions

bool VolumeHeader::CheckPartitionEntry(const KQPartitionTable& e, FSDevice* device,
                                       uint32_t headerBlocks, std::string* why) {
    auto refuse = [&](const char* field, long long have, const char* want) {
        *why = std::string("field ") + field + " holds " + std::to_string(have) + ", " + want;
        return false;
    };
    if (e.type != KQ_PTYPE_FRAMES) return refuse("type", e.type, "not a frame partition");
    if (e.path[0] != '/') return refuse("path", 0, "not an absolute directory");
    if (!KnownDepth(e.depth)) return refuse("depth", e.depth, "no depth code");
    if (!KnownDepth(e.proxydepth)) return refuse("proxydepth", e.proxydepth, "no depth code");
    if (e.width <= 0) return refuse("width", e.width, "no frame width");
    if (e.height <= 0) return refuse("height", e.height, "no frame height");
    // The message takes whole numbers, so the ratio is reported in thousandths: 1.5 appears as
    // 1500.
    if (!(e.proxyratio > 0.0f && e.proxyratio <= 1.0f))
        return refuse("proxyratio", (long long)(double(e.proxyratio) * 1000),
                      "thousandths; a ratio above 0 and at most 1 is needed");
    if (uint64_t(DepthBytesPerLine(e.width, e.depth)) * uint64_t(e.height) > kMaxFrameBytes)
        return refuse("width", e.width, "too wide for the frame's height and depth");
    if (e.firstlbn < headerBlocks)
        return refuse("firstlbn", e.firstlbn, "inside the volume header");
    if (uint64_t(e.firstlbn) + e.nblks > device->GetCapacity())
        return refuse("nblks", e.nblks, "past the end of the device");
    // Every size the transfers use follows from the frame format and the device: the stored
    // fields must be those.
    KQPartitionTable want;
    // One byte longer than the field, so the text ends in a zero even if the field is full, as
    // ComputePartition expects plain C strings.
    char path[sizeof e.path + 1] = {};
    std::memcpy(path, e.path, sizeof e.path);
    char name[sizeof e.name + 1] = {};
    std::memcpy(name, e.name, sizeof e.name);
    if (ComputePartition(&want, e.type, name, path, e.nblks, e.firstlbn, e.width, e.height, e.depth,
                         e.aspect, e.proxyratio, e.proxydepth, e.proxyregen, device) != 0)
        return refuse("depth", e.depth, "no layout for this frame format");
    struct Field {
        const char* name;
        long long have, want;
    } fields[] = {
        {"frameblocksize", e.frameblocksize, want.frameblocksize},
        {"frames", e.frames, want.frames},
        {"framestart", e.framestart, want.framestart},
        {"proxies", e.proxies, want.proxies},
        {"proxywidth", e.proxywidth, want.proxywidth},
        {"proxyheight", e.proxyheight, want.proxyheight},
        {"proxydepth", e.proxydepth, want.proxydepth},
        {"proxyblocksize", e.proxyblocksize, want.proxyblocksize},
        {"proxystart", e.proxystart, want.proxystart},
    };
    // The first field that differs is reported with both values. A header made for a device with
    // another stripe size typically stops here, since the block sizes follow from the stripe.
    for (const Field& f : fields) {
        if (f.have != f.want) {
            const std::string layout =
                "where the partition's layout gives " + std::to_string(f.want);
            return refuse(f.name, f.have, layout.c_str());
        }
    }
    if (e.frames <= uint32_t(NB_RESERVED_FRAMES))
        return refuse("frames", e.frames, "no frame beyond the ten reserved ones");
    return true;
}

// Returns a manager for the partition, or null with the error set. The whole sequence runs under
// lock_, so two processes opening the same partition can't both build its map: the first fills it
// and the second finds it in maps_.
PartitionManager* VolumeHeader::OpenPartition(int index, FSDevice* device, SharedArena* arena) {
    if (index < 0 || index >= KQ_NPARTAB) {
        IO_SET_ERROR(IO_ERR_PARTITION_INDEX, 0);
        return nullptr;
    }
    lock_.Lock();
    IoClearError();
    std::string why = "the volume header is not read";
    if (!image_ || !CheckPartitionEntry(image()->partitions[index], device,
                                        uint32_t(diskByteSize_ / device->GetBlockSize()), &why)) {
        lock_.Unlock();
        std::fprintf(stderr,
                     "Libio : partition %d of %s is not a usable frame partition: %s; the volume "
                     "header is damaged or was made for another device\n",
                     index, device->GetDeviceName(), why.c_str());
        IO_SET_ERROR(IO_ERR_PARTITION_INDEX, 0);
        return nullptr;
    }
    KQPartitionTable* entry = &image()->partitions[index];
    // A map's size is compared just when it is not stale; a stale one may rightly differ, as it
    // belongs to the former layout and is replaced below.
    if (maps_[index] && !mapStale_[index] && maps_[index]->getRefMapSize() != int(entry->frames)) {
        lock_.Unlock();
        std::fprintf(stderr,
                     "Libio : the reference map of partition %d holds %d frames, the partition "
                     "%u; the shared arena is damaged\n",
                     index, maps_[index]->getRefMapSize(), entry->frames);
        IO_SET_ERROR(IO_ERR_REFMAP, 0);
        return nullptr;
    }
    // Same order as in FreeArena. The slot is then emptied, so the block below builds a map for
    // the new layout.
    if (mapStale_[index] && maps_[index]) {
        FrameRefMapSA* old = maps_[index].get();
        old->freeArena(arena);
        old->~FrameRefMapSA();
        arena->Free(old);
        maps_[index].set(nullptr);
    }
    // Cleared before the new map is built. If that fails, maps_[index] is still null, which is
    // enough to make the next open try again.
    mapStale_[index] = 0;
    if (!maps_[index]) {
        FrameRefMapSA* map = FrameRefMapSA::initMap(int(entry->frames), arena);
        if (!map) {
            lock_.Unlock();
            IO_SET_ERROR(IO_ERR_REFMAP, ENOMEM);
            return nullptr;
        }
        PartitionMapFiller filler = gFiller.load();
        SetPartitionMapFailure("", "");
        // Without a filler the map is kept just as initMap made it. A nonzero result from the
        // filler means failure.
        if (filler && filler(map, entry->path) != 0) {
            // A half-filled map would hand out frames that clips still use: discard it, so the
            // next open fills a fresh one.
            map->freeArena(arena);
            map->~FrameRefMapSA();
            arena->Free(map);
            lock_.Unlock();
            IO_SET_ERROR(IO_ERR_REFMAP, 0);
            return nullptr;
        }
        // Published after filling has succeeded, so maps_ never points to a map that is still
        // being filled.
        maps_[index].set(map);
    }
    // Nothing here keeps the manager, so it belongs to the caller. The map stays owned by this
    // header and is shared by all managers of the partition.
    auto* pm = new PartitionManager(device, entry, maps_[index].get());
    lock_.Unlock();
    return pm;
}

// Null for an index out of range and for a partition whose map has not been built by
// OpenPartition.
FrameRefMapSA* VolumeHeader::GetFrameRefMap(int index) {
    if (index < 0 || index >= KQ_NPARTAB) return nullptr;
    return maps_[index].get();
}

} // namespace libio
