// Partition manager: frame, proxy, list and raw block transfers of one open partition.
#include "framestore/partitionmanager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "framestore/framerefmap.h"
#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "ip/ippack.h"
#include "ip/ipproxy.h"

namespace libio {

PartitionManager::PartitionManager(FSDevice* device, KQPartitionTable* entry, FrameRefMapSA* map)
    : fsd_(device), pt_(entry), frm_(map) {
    IO_ASSERT(fsd_);
    IO_ASSERT(pt_);
    IO_ASSERT(frm_);
}

int PartitionManager::getFrameWidth() const {
    return pt_->width;
}
int PartitionManager::getFrameHeight() const {
    return pt_->height;
}
int PartitionManager::getFrameDepth() const {
    return pt_->depth;
}

bool PartitionManager::isPacked() const {
    return FramesDepthIsPacked(pt_->depth) != 0;
}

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
    uint32_t bytes = getPackProxyByteSize();
    if (isPacked()) {
        bytes = std::max(bytes, getPackFrameByteSize());
        // WritePackFrame unpacks the stored frame into the proxy buffer to make its proxy.
        if (hasProxySlots()) bytes = std::max(bytes, getUnpackFrameByteSize());
    }
    return bytes;
}
uint32_t PartitionManager::getFrameBufferByteSize() const {
    return std::max(getPackFrameByteSize(), getUnpackFrameByteSize());
}
unsigned long PartitionManager::GetBlockSize() const {
    return fsd_->GetBlockSize();
}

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

int PartitionManager::writeSlotStamped(void* slot, int frame) {
    uint8_t* idPos = static_cast<uint8_t*>(slot) + getPackFrameByteSize() - KQ_FRAME_ID_BYTES;
    FrameId().Store(idPos);
    int rc = fsd_->BlockWrite(slot, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
    NULL_FRAME_ID.Store(idPos);
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Packing

namespace {

// The unpacked frame of a packed depth code as the packers see it: Gl pixels of 8 bytes
// (128, 129) or Ogl pixels of 6 (133), at 12 bits.
FrameHeader UnpackedFrame(void* buffer, const KQPartitionTable* pt) {
    FrameHeader fh;
    FrameHeaderInit(&fh, buffer, pt->depth == 133 ? CLR_FMT_RGB : CLR_FMT_RGBA, CLR_12_BITS,
                    pt->width, pt->height);
    return fh;
}

} // namespace

void PartitionManager::pack(void* frame, void* image) const {
    const FrameHeader fh = UnpackedFrame(frame, pt_);
    switch (pt_->depth) {
    case 128:
        IP_Pack36Gl(&fh, image);
        break;
    case 129:
        IP_Pack48Gl(&fh, image);
        break;
    case 133:
        IP_Pack36Ogl(&fh, image);
        break;
    default:
        IO_ASSERT(FramesDepthIsPacked(pt_->depth) && !"packing layout");
    }
}

void PartitionManager::unpack(const void* image, void* frame) const {
    const FrameHeader fh = UnpackedFrame(frame, pt_);
    switch (pt_->depth) {
    case 128:
        IP_Unpack36Gl(image, &fh);
        break;
    case 129:
        IP_Unpack48Gl(image, &fh);
        break;
    case 133:
        IP_Unpack36Ogl(image, &fh);
        break;
    default:
        IO_ASSERT(FramesDepthIsPacked(pt_->depth) && !"packing layout");
    }
}

// Unpacks a slot image into red, green, blue order (Ogl), the order the proxy maker reads.
void PartitionManager::unpackToRgb(const void* image, void* frame) const {
    FrameHeader rgb;
    FrameHeaderInit(&rgb, frame, CLR_FMT_RGB, CLR_12_BITS, pt_->width, pt_->height);
    switch (pt_->depth) {
    case 128:
        IP_Unpack36GlToOgl(image, &rgb);
        break;
    case 129:
        unpack(image, frame);
        IP_ConvertGlOgl_Soft(&rgb, frame, 1);
        break;
    case 133:
        IP_Unpack36Ogl(image, &rgb);
        break;
    default:
        IO_ASSERT(FramesDepthIsPacked(pt_->depth) && !"packing layout");
    }
}

// ---------------------------------------------------------------------------------------------
// Proxies

namespace {

// How the frames of a depth code lie in memory, as the proxy maker reads them: bits per
// channel (0: not known), bytes per pixel, and whether the samples run blue, green, red after
// a pad word (Gl order: 128 and 129, and 8, which is what they are unpacked).
struct SourceLayout {
    int depth, inc;
    bool gl;
};

SourceLayout SourceLayoutOf(int code) {
    switch (code) {
    case 3:
    case 130:
        return {8, 3, false};
    case 131:
        return {8, 4, false};
    case 133:
    case 134:
        return {12, 6, false};
    case 132:
        return {12, 8, false};
    case 8:
    case 128:
    case 129:
        return {12, 8, true};
    default:
        return {0, 0, false}; // 4: the order of its four bytes is not settled
    }
}

// Proxy depth codes the proxy maker writes from frames of that many bits per channel: RGB at
// 8 bits from any frame, RGBA at 8 bits (fourth byte left) from 8-bit frames, RGB at 12 bits
// from 12-bit frames.
bool ProxyDepthMade(int frameBits, int proxyCode) {
    switch (proxyCode) {
    case 3:
    case 130:
        return true;
    case 131:
        return frameBits == 8;
    case 134:
        return frameBits == 12;
    default:
        return false;
    }
}

// Red and blue of every proxy pixel exchanged: a proxy made from a Gl frame read as three
// samples from its blue one.
void SwapRedBlue(const FrameHeader& fh) {
    for (int y = 0; y < fh.height; ++y) {
        uint8_t* p = FrameHeaderRow(&fh, y);
        for (int x = 0; x < fh.width; ++x, p += fh.inc) {
            if (fh.depth == CLR_8_BITS) {
                std::swap(p[0], p[2]);
            } else {
                uint8_t t[2];
                std::memcpy(t, p, 2);
                std::memcpy(p, p + 4, 2);
                std::memcpy(p + 4, t, 2);
            }
        }
    }
}

} // namespace

bool PartitionManager::makesProxy(int proxyMode) const {
    if (!hasProxySlots() || proxyMode == FS_PROXY_NONE) return false;
    IO_ASSERT(proxyMode >= 0 && proxyMode < FS_PROXY_NONE);
    return true;
}

bool PartitionManager::proxyFormatRefused() const {
    const SourceLayout l = SourceLayoutOf(pt_->depth);
    if (l.depth && ProxyDepthMade(l.depth, pt_->proxydepth)) return false;
    std::fprintf(stderr, "Libio : no proxy of depth code %d from frames of depth code %d\n",
                 int(pt_->proxydepth), int(pt_->depth));
    IO_SET_ERROR(IO_ERR_PROXY_FORMAT, 0);
    return true;
}

bool PartitionManager::bufferRefused(size_t have, size_t need, const char* what) const {
    if (have >= need) return false;
    std::fprintf(stderr, "Libio : %s of %zu bytes, the partition needs %zu\n", what, have, need);
    IO_SET_ERROR(IO_ERR_BUFFER_SIZE, 0);
    return true;
}

// Makes the proxy of the unpacked frame in source into proxy (which may be source itself).
// rgbOrder: a frame of a Gl code has already been turned into red, green, blue order.
void PartitionManager::makeProxy(void* source, void* proxy, int proxyMode, bool rgbOrder) const {
    const SourceLayout l = SourceLayoutOf(pt_->depth);
    const int w = pt_->width, h = pt_->height;
    FrameHeader dst;
    FrameHeaderInit(&dst, proxy, FramesDepthToClrFormat(pt_->proxydepth),
                    FramesDepthToClrDepth(pt_->proxydepth), pt_->proxywidth, pt_->proxyheight);
    FrameHeader src;
    bool swap = false;
    if (l.gl && !rgbOrder && source == proxy) {
        // Over its own frame the proxy maker must read from the buffer's start: turn the frame
        // into red, green, blue order first (the buffer is the proxy's now anyway).
        FrameHeaderInit(&src, source, CLR_FMT_RGB, CLR_12_BITS, w, h);
        IP_ConvertGlOgl_Soft(&src, source, 1);
        rgbOrder = true;
    }
    if (l.gl && rgbOrder) {
        FrameHeaderInit(&src, source, CLR_FMT_RGB, CLR_12_BITS, w, h);
    } else {
        // Gl frames are read from their blue sample on, and the proxy's red and blue exchanged
        // afterwards.
        swap = l.gl;
        FrameHeaderInit(&src, static_cast<uint8_t*>(source) + (swap ? 2 : 0), CLR_FMT_RGB, l.depth,
                        w, h);
        src.inc = l.inc;
        src.rowInc = FramesDepthToStride(w, pt_->depth);
        src.size = src.rowInc * h;
    }
    if (src.buffer == dst.buffer && (dst.inc > src.inc || dst.rowInc > src.rowInc)) {
        // A proxy whose pixels or rows are wider than the frame's would overtake the rows it
        // still has to read: make it aside, then put it in place.
        std::unique_ptr<uint8_t[]> aside(new uint8_t[size_t(dst.size)]);
        FrameHeader tmp = dst;
        tmp.buffer = aside.get();
        std::memcpy(aside.get(), proxy, size_t(dst.size)); // bytes the proxy leaves as they were
        IP_GenerateProxy(&src, &tmp, proxyMode, 0);
        std::memcpy(proxy, aside.get(), size_t(dst.size));
    } else {
        IP_GenerateProxy(&src, &dst, proxyMode, 0);
    }
    if (swap) SwapRedBlue(dst);
}

int PartitionManager::writeProxySlot(const void* proxy, int frame) {
    return fsd_->BlockWrite(proxy, proxyBlock(frame), pt_->proxyblocksize, pt_->proxystepsize);
}

// ---------------------------------------------------------------------------------------------
// Frames

int PartitionManager::ReadVideoFrame(void* buffer, int frame, void* packBuffer) {
    checkFrame(frame, false);
    if (!isPacked())
        return fsd_->BlockRead(buffer, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
    if (!packBuffer) packBuffer = buffer;
    int rc =
        fsd_->BlockRead(packBuffer, frameBlock(frame), pt_->frameblocksize, pt_->framestepsize);
    // A failed read, or a disk with hard errors: the frame stays packed in the pack buffer.
    if (rc != 0) return rc;
    unpack(packBuffer, buffer);
    return 0;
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

int PartitionManager::WriteVideoFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer) {
    checkFrame(frame, false);
    const bool proxy = makesProxy(proxyMode);
    // Refused before anything reaches the device, so that a refused write changes nothing.
    if (proxy && proxyFormatRefused()) return -1;
    const bool packed = isPacked();
    if (buffer == proxyBuffer) {
        if (packed) pack(buffer, buffer);
        int rc = writeSlotStamped(buffer, frame);
        if (rc != 0 || !proxy) return rc;
        if (packed) unpackToRgb(buffer, buffer);
        makeProxy(buffer, buffer, proxyMode, packed);
        return writeProxySlot(buffer, frame);
    }
    IO_ASSERT(proxyBuffer || (!proxy && !packed));
    int proxyRc = 0;
    if (proxy) {
        makeProxy(buffer, proxyBuffer, proxyMode, false);
        proxyRc = writeProxySlot(proxyBuffer, frame);
        if (proxyRc == -1) return -1;
    }
    void* slot = buffer;
    if (packed) {
        pack(buffer, proxyBuffer);
        slot = proxyBuffer;
    }
    int rc = writeSlotStamped(slot, frame);
    return rc != 0 ? rc : proxyRc;
}

int PartitionManager::WritePackFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer) {
    checkFrame(frame, false);
    const bool proxy = makesProxy(proxyMode);
    if (proxy && proxyFormatRefused()) return -1;
    IO_ASSERT(proxyBuffer || !proxy);
    int rc = writeSlotStamped(buffer, frame);
    if (rc != 0 || !proxy) return rc;
    void* source = buffer;
    if (isPacked()) {
        unpackToRgb(buffer, proxyBuffer);
        source = proxyBuffer;
    }
    makeProxy(source, proxyBuffer, proxyMode, isPacked());
    return writeProxySlot(proxyBuffer, frame);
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

int PartitionManager::GenerateProxyOnly(void* source, void* proxyBuffer, int proxyMode) {
    if (proxyMode == FS_PROXY_NONE) return 0;
    IO_ASSERT(proxyMode >= 0 && proxyMode < FS_PROXY_NONE);
    if (proxyFormatRefused()) return -1;
    makeProxy(source, proxyBuffer, proxyMode, false);
    return 0;
}

bool PartitionManager::writesProxyApart(int proxyMode) const {
    if (!makesProxy(proxyMode) || isPacked()) return false;
    const SourceLayout l = SourceLayoutOf(pt_->depth);
    return l.depth && ProxyDepthMade(l.depth, pt_->proxydepth);
}

int PartitionManager::WriteProxy(void* source, int frame, int proxyMode, void* proxyBuffer) {
    checkFrame(frame, true);
    if (!makesProxy(proxyMode)) return 0;
    if (proxyFormatRefused()) return -1;
    makeProxy(source, proxyBuffer, proxyMode, false);
    return writeProxySlot(proxyBuffer, frame);
}

int PartitionManager::WriteProxyOnly(void* proxy, int frame) {
    checkFrame(frame, true);
    return writeProxySlot(proxy, frame);
}

// ---------------------------------------------------------------------------------------------
// Transfers with the sizes of their buffers

int PartitionManager::ReadVideoFrame(void* buffer, size_t bufferBytes, int frame, void* packBuffer,
                                     size_t packBufferBytes) {
    if (bufferRefused(bufferBytes, getFrameBufferByteSize(), "frame buffer")) return -1;
    if (isPacked() && packBuffer && packBuffer != buffer &&
        bufferRefused(packBufferBytes, getPackFrameByteSize(), "pack buffer"))
        return -1;
    return ReadVideoFrame(buffer, frame, packBuffer);
}

int PartitionManager::WriteVideoFrame(void* buffer, size_t bufferBytes, int frame, int proxyMode,
                                      void* proxyBuffer, size_t proxyBufferBytes) {
    const bool proxy = makesProxy(proxyMode);
    size_t need = getFrameBufferByteSize();
    // Over its own buffer the proxy slot is written from the frame buffer too.
    if (proxyBuffer == buffer && proxy) need = std::max<size_t>(need, getPackProxyByteSize());
    if (bufferRefused(bufferBytes, need, "frame buffer")) return -1;
    if (proxyBuffer != buffer && (isPacked() || proxy) &&
        bufferRefused(proxyBuffer ? proxyBufferBytes : 0, getProxyBufferByteSize(), "proxy buffer"))
        return -1;
    return WriteVideoFrame(buffer, frame, proxyMode, proxyBuffer);
}

int PartitionManager::WritePackFrame(void* buffer, size_t bufferBytes, int frame, int proxyMode,
                                     void* proxyBuffer, size_t proxyBufferBytes) {
    if (bufferRefused(bufferBytes, getPackFrameByteSize(), "frame buffer")) return -1;
    if (makesProxy(proxyMode)) {
        if (proxyBuffer == buffer) proxyBufferBytes = bufferBytes;
        if (bufferRefused(proxyBuffer ? proxyBufferBytes : 0, getProxyBufferByteSize(),
                          "proxy buffer"))
            return -1;
    }
    return WritePackFrame(buffer, frame, proxyMode, proxyBuffer);
}

int PartitionManager::WriteProxy(void* source, size_t sourceBytes, int frame, int proxyMode,
                                 void* proxyBuffer, size_t proxyBufferBytes) {
    if (makesProxy(proxyMode)) {
        if (bufferRefused(sourceBytes, getUnpackFrameByteSize(), "frame buffer")) return -1;
        if (proxyBuffer == source) proxyBufferBytes = sourceBytes;
        // The whole proxy slot is written from the proxy buffer.
        if (bufferRefused(proxyBuffer ? proxyBufferBytes : 0, getPackProxyByteSize(),
                          "proxy buffer"))
            return -1;
    }
    return WriteProxy(source, frame, proxyMode, proxyBuffer);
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
        result |= readListElement(list[i], false);
        if (result == -1) return -1;
    }
    return result;
}

// One list element in one transfer: its frames' (or proxies') slots one after the other.
int PartitionManager::readListElement(const FS_FrameList& e, bool proxy) {
    if (e.nbFrames <= 0) return 0;
    IO_ASSERT((e.firstFrameId >= 0) && (e.firstFrameId + e.nbFrames <= int(pt_->frames)));
    const unsigned long start = proxy ? proxyBlock(e.firstFrameId) : frameBlock(e.firstFrameId);
    const unsigned long blocks =
        (unsigned long)e.nbFrames * (proxy ? pt_->proxyblocksize : pt_->frameblocksize);
    IO_ASSERT(start + blocks <= (unsigned long)pt_->firstlbn + pt_->nblks);
    return fsd_->BlockRead(e.buffer, start, blocks,
                           proxy ? pt_->proxystepsize : pt_->framestepsize);
}

int PartitionManager::ReadProxyList(FS_FrameList* list, int count) {
    for (int i = 0; i < count; ++i)
        if (readListElement(list[i], true) == -1) return -1;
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

// The last GetMinIOSize() blocks of a frame's slot, which end with its identity.
PartitionManager::IdBlocks PartitionManager::idBlocks(FSDevice* fsd, KQPartitionTable* pt,
                                                      int frame) {
    IO_ASSERT(frame >= 0 && frame < int(pt->frames));
    IdBlocks r;
    r.count = fsd->GetMinIOSize();
    r.bytes = r.count * fsd->GetBlockSize();
    r.first = pt->framestart + (unsigned long)(frame + 1) * pt->frameblocksize - r.count;
    IO_ASSERT(r.first >= pt->firstlbn && r.first < (unsigned long)pt->firstlbn + pt->nblks);
    r.buffer.reset(static_cast<uint8_t*>(std::aligned_alloc(fsd->GetBlockSize(), r.bytes)));
    if (r.buffer && fsd->BlockRead(r.buffer.get(), r.first, r.count, 1) != 0) r.buffer.reset();
    return r;
}

FrameId PartitionManager::readFrameId(int frame) {
    return readFrameId(fsd_, pt_, frame);
}

FrameId PartitionManager::readFrameId(FSDevice* device, KQPartitionTable* entry, int frame) {
    IdBlocks b = idBlocks(device, entry, frame);
    if (!b.buffer) return NULL_FRAME_ID;
    return FrameId(b.buffer.get() + b.bytes - KQ_FRAME_ID_BYTES);
}

int PartitionManager::updateFrameId(int frame, const FrameId& id) {
    IdBlocks b = idBlocks(frame);
    if (!b.buffer) return -1;
    id.Store(b.buffer.get() + b.bytes - KQ_FRAME_ID_BYTES);
    return fsd_->BlockWrite(b.buffer.get(), b.first, b.count, 1);
}

} // namespace libio
