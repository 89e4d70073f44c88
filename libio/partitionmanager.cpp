// Partition manager: frame, proxy, list and raw block transfers of one open partition.
#include "libio/partitionmanager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "libio/framerefmap.h"
#include "libio/fsdevice.h"
#include "libio/ioerror.h"
#include "libsource/display/framesdepth.h"

namespace libio {

// The three pointers are kept as given and later used without another null check, so all must stay
// valid for as long as transfers are made here.
PartitionManager::PartitionManager(FSDevice* device, KQPartitionTable* entry, FrameRefMapSA* map)
    : fsd_(device), pt_(entry), frm_(map) {
    IO_ASSERT(fsd_);
    IO_ASSERT(pt_);
    IO_ASSERT(frm_);
}

int PartitionManager::getFrameWidth() const { return pt_->width; }
int PartitionManager::getFrameHeight() const { return pt_->height; }
int PartitionManager::getFrameDepth() const { return pt_->depth; }

bool PartitionManager::isPacked() const { return FramesDepthIsPacked(pt_->depth) != 0; }

// Bytes of the image itself, from its line stride and height. Transfers move whole slots, so a
// buffer for ReadVideoFrame is sized by getPackFrameByteSize() instead.
uint32_t PartitionManager::getUnpackFrameByteSize() const {
    return uint32_t(FramesDepthToStride(pt_->width, pt_->depth)) * uint32_t(pt_->height);
}
uint32_t PartitionManager::getPackFrameByteSize() const {
    return uint32_t(fsd_->GetBlockSize() * pt_->frameblocksize);
}
uint32_t PartitionManager::getUnpackProxyByteSize() const {
    return uint32_t(FramesDepthToStride(pt_->proxywidth, pt_->proxydepth)) *
           uint32_t(pt_->proxyheight);
}
uint32_t PartitionManager::getPackProxyByteSize() const {
    return uint32_t(fsd_->GetBlockSize() * pt_->proxyblocksize);
}
// On a packed partition the buffer must be able to hold either slot, so the larger size wins: a
// frame slot of 8192 bytes and a proxy slot of 2048 give 8192. Unpacked, the same slots give 2048.
uint32_t PartitionManager::getProxyBufferByteSize() const {
    if (isPacked() && getPackFrameByteSize() > getPackProxyByteSize())
        return getPackFrameByteSize();
    return getPackProxyByteSize();
}
unsigned long PartitionManager::GetBlockSize() const { return fsd_->GetBlockSize(); }

// Slots lie back to back: with framestart 100 and frameblocksize 16, frame 3 starts at block 148.
// A negative frame would wrap to a huge block number, so the index has to be checked by the
// caller.
unsigned long PartitionManager::frameBlock(int frame) const {
    return pt_->framestart + (unsigned long)frame * pt_->frameblocksize;
}
unsigned long PartitionManager::proxyBlock(int frame) const {
    return pt_->proxystart + (unsigned long)frame * pt_->proxyblocksize;
}

void PartitionManager::checkFrame(int frame, bool proxy) const {
    IO_ASSERT((frame >= 0) && (frame < int(pt_->frames)));
    const unsigned long startblk = proxy ? proxyBlock(frame) : frameBlock(frame);
    const unsigned long size = proxy ? pt_->proxyblocksize : pt_->frameblocksize;
    // The end is exclusive: with firstlbn 100 and nblks 50, a slot of 10 blocks may start at 140
    // but not at 141.
    IO_ASSERT((startblk >= pt_->firstlbn) &&
              (startblk + size <= (unsigned long)pt_->firstlbn + pt_->nblks));
    // Writes go through this check too, so a frame needs its reference in the map before its first
    // write.
    IO_ASSERT(frm_->getRef(frame) > 0);
}

// The result is -1 in every case, which lets callers return it directly as their own failure.
int PartitionManager::refuseUnavailable(const char* what) const {
    std::fprintf(stderr, "Libio : %s of depth code %d need the image operators\n", what,
                 int(pt_->depth));
    IO_SET_ERROR(IO_ERR_PACKING_UNAVAILABLE, 0);
    return -1;
}

// The identity takes the last KQ_FRAME_ID_BYTES of the slot, so the buffer must be writable and a
// whole slot long, and whatever the caller had in those bytes is lost.
int PartitionManager::writeSlotStamped(void* slot, int frame) {
    uint8_t* idPos = static_cast<uint8_t*>(slot) + getPackFrameByteSize() - KQ_FRAME_ID_BYTES;
    FrameId().Store(idPos);
    int rc = fsd_->BlockWrite(slot, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
    // The tail is reset whether or not the write succeeded. Otherwise the identity just written
    // would stay in the caller's buffer, and passing that buffer to WriteDataFrame would give a
    // second slot the same one.
    NULL_FRAME_ID.Store(idPos);
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Frames

int PartitionManager::ReadVideoFrame(void* buffer, int frame, void*) {
    checkFrame(frame, false);
    if (isPacked()) return refuseUnavailable("packed frames");
    return fsd_->BlockRead(buffer, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
}

// The slot is delivered as stored, so this works on packed partitions too, where ReadVideoFrame
// refuses.
int PartitionManager::ReadDataFrame(void* buffer, int frame) {
    checkFrame(frame, false);
    return fsd_->BlockRead(buffer, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
}

int PartitionManager::ReadProxy(void* buffer, int frame, void* packBuffer) {
    // Without proxy slots the frame itself is read, so the buffer must then hold a full frame
    // slot.
    if (!hasProxySlots()) return ReadVideoFrame(buffer, frame, packBuffer);
    checkFrame(frame, true);
    return fsd_->BlockRead(buffer, proxyBlock(frame), pt_->proxyblocksize, pt_->proxystepsize);
}

int PartitionManager::WriteVideoFrame(void* buffer, int frame, int proxyMode, void*) {
    checkFrame(frame, false);
    // Refuse before anything reaches the device, so that a refused write changes nothing.
    if (isPacked()) return refuseUnavailable("packed frames");
    // With FS_PROXY_NONE the frame is written alone and its proxy slot keeps its old content.
    if (hasProxySlots() && proxyMode != FS_PROXY_NONE) return refuseUnavailable("proxies");
    return writeSlotStamped(buffer, frame);
}

// The buffer already has the slot's form, so a packed depth is no reason to refuse here.
int PartitionManager::WritePackFrame(void* buffer, int frame, int proxyMode, void*) {
    checkFrame(frame, false);
    if (hasProxySlots() && proxyMode != FS_PROXY_NONE) return refuseUnavailable("proxies");
    return writeSlotStamped(buffer, frame);
}

int PartitionManager::WriteVideoFrameOnly(void* buffer, int frame) {
    checkFrame(frame, false);
    IO_ASSERT(!isPacked());
    return writeSlotStamped(buffer, frame);
}

// Nothing is stamped: the last bytes of the buffer go to the slot as they are and become what
// readFrameId finds there.
int PartitionManager::WriteDataFrame(void* buffer, int frame) {
    checkFrame(frame, false);
    return fsd_->BlockWrite(buffer, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
}

// ---------------------------------------------------------------------------------------------
// Proxies

int PartitionManager::GenerateProxyOnly(void*, void*, int) {
    return refuseUnavailable("proxies made from frames");
}

int PartitionManager::WriteProxy(void*, int frame, int proxyMode, void*) {
    checkFrame(frame, true);
    // Having no proxy to make counts as success.
    if (!hasProxySlots() || proxyMode == FS_PROXY_NONE) return 0;
    return refuseUnavailable("proxies made from frames");
}

int PartitionManager::WriteProxyOnly(void* proxy, int frame) {
    checkFrame(frame, true);
    return fsd_->BlockWrite(proxy, proxyBlock(frame), pt_->proxyblocksize, pt_->proxystepsize);
}

// ---------------------------------------------------------------------------------------------
// Lists and raw blocks

int PartitionManager::ReadFrameList(FS_FrameList* list, int count, void* packBuffer, int stride) {
    int result = 0;
    // Packed frames go one by one, stride bytes apart in memory. Otherwise each element is a
    // single transfer that ignores stride and lands slot after slot.
    if (isPacked()) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < list[i].nbFrames; ++k) {
                int rc = ReadVideoFrame(static_cast<char*>(list[i].buffer) + size_t(k) * stride,
                                        list[i].firstFrameId + k, packBuffer);
                // Since -1 has every bit set, a failure survives the OR, while other codes
                // accumulate (1 and 2 give 3) and the loop carries on.
                result |= rc;
                if (result == -1) return -1;
            }
        }
        return result;
    }
    for (int i = 0; i < count; ++i) {
        result |= readListElement(list[i], false);
        if (result == -1) return -1;
    }
    return result;
}

// One list element in one transfer: its frames' (or proxies') slots one after the other.
int PartitionManager::readListElement(const FS_FrameList& e, bool proxy) {
    if (e.nbFrames <= 0) return 0;
    // The element may end exactly at the last frame: of 10 frames, 2 starting from 8 pass, 3 do
    // not.
    IO_ASSERT((e.firstFrameId >= 0) && (e.firstFrameId + e.nbFrames <= int(pt_->frames)));
    const unsigned long start = proxy ? proxyBlock(e.firstFrameId) : frameBlock(e.firstFrameId);
    const unsigned long blocks =
        (unsigned long)e.nbFrames * (proxy ? pt_->proxyblocksize : pt_->frameblocksize);
    IO_ASSERT(start + blocks <= (unsigned long)pt_->firstlbn + pt_->nblks);
    return fsd_->BlockRead(e.buffer, start, blocks, proxy ? pt_->proxystepsize : pt_->framestepsize);
}

int PartitionManager::ReadProxyList(FS_FrameList* list, int count) {
    for (int i = 0; i < count; ++i)
        if (readListElement(list[i], true) == -1) return -1;
    return 0;
}

// startblk counts in the device's own numbering, not from the start of the partition.
int PartitionManager::BlockRead(void* buffer, unsigned long startblk, unsigned long blks,
                                unsigned long stepsize) {
    IO_ASSERT((startblk >= pt_->firstlbn) &&
              (startblk + blks <= (unsigned long)pt_->firstlbn + pt_->nblks));
    IO_ASSERT(stepsize == pt_->framestepsize || stepsize == pt_->proxystepsize);
    return fsd_->BlockRead(buffer, startblk, blks, stepsize);
}

// The blocks are written as given, so a range covering the end of a frame's slot replaces its
// identity as well.
int PartitionManager::BlockWrite(const void* buffer, unsigned long startblk, unsigned long blks,
                                 unsigned long stepsize) {
    IO_ASSERT((startblk >= pt_->firstlbn) &&
              (startblk + blks <= (unsigned long)pt_->firstlbn + pt_->nblks));
    IO_ASSERT(stepsize == pt_->framestepsize || stepsize == pt_->proxystepsize);
    return fsd_->BlockWrite(buffer, startblk, blks, stepsize);
}

// ---------------------------------------------------------------------------------------------
// Identities in the slots

// The last GetMinIOSize() blocks of a frame's slot, which end with its identity.
PartitionManager::IdBlocks PartitionManager::idBlocks(int frame) {
    IO_ASSERT(frame >= 0 && frame < int(pt_->frames));
    IdBlocks r;
    r.count = fsd_->GetMinIOSize();
    r.bytes = r.count * fsd_->GetBlockSize();
    // Counted back from the end of the slot: with framestart 100, frameblocksize 16 and count 2,
    // frame 2 fills blocks 132 to 147 and first is 146.
    r.first = pt_->framestart + (unsigned long)(frame + 1) * pt_->frameblocksize - r.count;
    IO_ASSERT(r.first >= pt_->firstlbn && r.first < (unsigned long)pt_->firstlbn + pt_->nblks);
    r.buffer.reset(static_cast<uint8_t*>(std::aligned_alloc(fsd_->GetBlockSize(), r.bytes)));
    // A failed allocation and a failed read both leave the buffer null, the one sign callers test.
    if (r.buffer && fsd_->BlockRead(r.buffer.get(), r.first, r.count, 1) != 0) r.buffer.reset();
    return r;
}

FrameId PartitionManager::readFrameId(int frame) {
    IdBlocks b = idBlocks(frame);
    // A slot that can't be read gives the same answer as one holding the null identity.
    if (!b.buffer) return NULL_FRAME_ID;
    return FrameId(b.buffer.get() + b.bytes - KQ_FRAME_ID_BYTES);
}

// The blocks are read first because they also hold the end of the frame's data, which must go back
// unchanged around the new identity.
int PartitionManager::updateFrameId(int frame, const FrameId& id) {
    IdBlocks b = idBlocks(frame);
    if (!b.buffer) return -1;
    id.Store(b.buffer.get() + b.bytes - KQ_FRAME_ID_BYTES);
    return fsd_->BlockWrite(b.buffer.get(), b.first, b.count, 1);
}

} // namespace libio
