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
uint32_t PartitionManager::getProxyBufferByteSize() const {
    if (isPacked() && getPackFrameByteSize() > getPackProxyByteSize())
        return getPackFrameByteSize();
    return getPackProxyByteSize();
}
unsigned long PartitionManager::GetBlockSize() const { return fsd_->GetBlockSize(); }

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
    IO_ASSERT((startblk >= pt_->firstlbn) &&
              (startblk + size <= (unsigned long)pt_->firstlbn + pt_->nblks));
    IO_ASSERT(frm_->getRef(frame) > 0);
}

int PartitionManager::refuseUnavailable(const char* what) const {
    std::fprintf(stderr, "Libio : %s of depth code %d need the image operators\n", what,
                 int(pt_->depth));
    IO_SET_ERROR(IO_ERR_PACKING_UNAVAILABLE, 0);
    return -1;
}

int PartitionManager::writeSlotStamped(void* slot, int frame) {
    uint8_t* idPos = static_cast<uint8_t*>(slot) + getPackFrameByteSize() - KQ_FRAME_ID_BYTES;
    FrameId().Store(idPos);
    int rc = fsd_->BlockWrite(slot, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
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

int PartitionManager::ReadDataFrame(void* buffer, int frame) {
    checkFrame(frame, false);
    return fsd_->BlockRead(buffer, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
}

int PartitionManager::ReadProxy(void* buffer, int frame, void* packBuffer) {
    if (!hasProxySlots()) return ReadVideoFrame(buffer, frame, packBuffer);
    checkFrame(frame, true);
    return fsd_->BlockRead(buffer, proxyBlock(frame), pt_->proxyblocksize, pt_->proxystepsize);
}

int PartitionManager::WriteVideoFrame(void* buffer, int frame, int proxyMode, void*) {
    checkFrame(frame, false);
    // Refuse before anything reaches the device, so that a refused write changes nothing.
    if (isPacked()) return refuseUnavailable("packed frames");
    if (hasProxySlots() && proxyMode != FS_PROXY_NONE) return refuseUnavailable("proxies");
    return writeSlotStamped(buffer, frame);
}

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
    if (isPacked()) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < list[i].nbFrames; ++k) {
                int rc = ReadVideoFrame(static_cast<char*>(list[i].buffer) + size_t(k) * stride,
                                        list[i].firstFrameId + k, packBuffer);
                result |= rc;
                if (result == -1) return -1;
            }
        }
        return result;
    }
    for (int i = 0; i < count; ++i) {
        if (list[i].nbFrames <= 0) continue;
        IO_ASSERT((list[i].firstFrameId >= 0) &&
                  (list[i].firstFrameId + list[i].nbFrames <= int(pt_->frames)));
        const unsigned long start = frameBlock(list[i].firstFrameId);
        const unsigned long blocks = (unsigned long)list[i].nbFrames * pt_->frameblocksize;
        IO_ASSERT(start + blocks <= (unsigned long)pt_->firstlbn + pt_->nblks);
        result |= fsd_->BlockRead(list[i].buffer, start, blocks, pt_->framestepsize);
        if (result == -1) return -1;
    }
    return result;
}

int PartitionManager::ReadProxyList(FS_FrameList* list, int count) {
    for (int i = 0; i < count; ++i) {
        if (list[i].nbFrames <= 0) continue;
        IO_ASSERT((list[i].firstFrameId >= 0) &&
                  (list[i].firstFrameId + list[i].nbFrames <= int(pt_->frames)));
        const unsigned long start = proxyBlock(list[i].firstFrameId);
        const unsigned long blocks = (unsigned long)list[i].nbFrames * pt_->proxyblocksize;
        IO_ASSERT(start + blocks <= (unsigned long)pt_->firstlbn + pt_->nblks);
        if (fsd_->BlockRead(list[i].buffer, start, blocks, pt_->proxystepsize) == -1) return -1;
    }
    return 0;
}

int PartitionManager::BlockRead(void* buffer, unsigned long startblk, unsigned long blks,
                                unsigned long stepsize) {
    IO_ASSERT((startblk >= pt_->firstlbn) &&
              (startblk + blks <= (unsigned long)pt_->firstlbn + pt_->nblks));
    IO_ASSERT(stepsize == pt_->framestepsize || stepsize == pt_->proxystepsize);
    return fsd_->BlockRead(buffer, startblk, blks, stepsize);
}

int PartitionManager::BlockWrite(const void* buffer, unsigned long startblk, unsigned long blks,
                                 unsigned long stepsize) {
    IO_ASSERT((startblk >= pt_->firstlbn) &&
              (startblk + blks <= (unsigned long)pt_->firstlbn + pt_->nblks));
    IO_ASSERT(stepsize == pt_->framestepsize || stepsize == pt_->proxystepsize);
    return fsd_->BlockWrite(buffer, startblk, blks, stepsize);
}

// ---------------------------------------------------------------------------------------------
// Identities in the slots

FrameId PartitionManager::readFrameId(int frame) {
    IO_ASSERT(frame >= 0 && frame < int(pt_->frames));
    const unsigned long m = fsd_->GetMinIOSize();
    const unsigned long bs = fsd_->GetBlockSize();
    const unsigned long blk = pt_->framestart + (unsigned long)(frame + 1) * pt_->frameblocksize - m;
    IO_ASSERT(blk >= pt_->firstlbn && blk < (unsigned long)pt_->firstlbn + pt_->nblks);
    std::unique_ptr<uint8_t, decltype(&std::free)> buf(
        static_cast<uint8_t*>(std::aligned_alloc(bs, m * bs)), &std::free);
    if (!buf || fsd_->BlockRead(buf.get(), blk, m, 1) != 0) return NULL_FRAME_ID;
    return FrameId(buf.get() + m * bs - KQ_FRAME_ID_BYTES);
}

int PartitionManager::updateFrameId(int frame, const FrameId& id) {
    IO_ASSERT(frame >= 0 && frame < int(pt_->frames));
    const unsigned long m = fsd_->GetMinIOSize();
    const unsigned long bs = fsd_->GetBlockSize();
    const unsigned long blk = pt_->framestart + (unsigned long)(frame + 1) * pt_->frameblocksize - m;
    IO_ASSERT(blk >= pt_->firstlbn && blk < (unsigned long)pt_->firstlbn + pt_->nblks);
    std::unique_ptr<uint8_t, decltype(&std::free)> buf(
        static_cast<uint8_t*>(std::aligned_alloc(bs, m * bs)), &std::free);
    if (!buf || fsd_->BlockRead(buf.get(), blk, m, 1) != 0) return -1;
    id.Store(buf.get() + m * bs - KQ_FRAME_ID_BYTES);
    return fsd_->BlockWrite(buf.get(), blk, m, 1);
}

} // namespace libio
