// One open framestore partition: turns frame numbers into block ranges of the partition and
// moves frames, proxies, runs of frames and raw blocks between memory and the device, stamping
// every written frame with a new FrameId in the last 16 bytes of its slot. It checks that every
// frame it moves is referenced in the partition's reference map.
//
// Frames of the packed depth codes (128, 129, 133) are packed on the way to the device and
// unpacked on the way back through the image operators (ippack.h); proxies are made from the
// written frames with IP_GenerateProxy (ipproxy.h). The unpacked frames of codes 128 and 129 are
// in Gl order (16-bit words pad, blue, green, red), those of 133 in Ogl order (red, green, blue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framestore/frameid.h"
#include "framestore/volumeformat.h"

namespace libio {

class FSDevice;
class FrameRefMapSA;

struct FS_FrameList {
    int32_t firstFrameId;
    int32_t nbFrames;
    void* buffer;
};

// Proxy mode that makes and writes no proxy.
constexpr int FS_PROXY_NONE = 4;

class PartitionManager {
public:
    PartitionManager(FSDevice* device, KQPartitionTable* entry, FrameRefMapSA* map);
    virtual ~PartitionManager() = default;

    virtual int getFrameWidth() const;
    virtual int getFrameHeight() const;
    virtual int getFrameDepth() const;

    uint32_t getUnpackFrameByteSize() const;
    uint32_t getPackFrameByteSize() const;
    uint32_t getUnpackProxyByteSize() const;
    uint32_t getPackProxyByteSize() const;
    // The proxy buffer of the writes: a proxy slot, and on packed partitions also the packed
    // slot image; with proxy slots also the unpacked frame, which WritePackFrame makes a proxy
    // from.
    uint32_t getProxyBufferByteSize() const;
    // A frame buffer of ReadVideoFrame and WriteVideoFrame: the larger of the slot and the
    // unpacked frame (a packed frame is bigger in memory than in its slot).
    uint32_t getFrameBufferByteSize() const;
    unsigned long GetBlockSize() const;

    // Transfers: 0 on success, -1 on failure (recorded in the error registry), or a positive
    // disk number passed up from a striped device whose disk reports hard errors.
    // A frame buffer holds getFrameBufferByteSize() bytes; the slot image's last 16 bytes (at
    // getPackFrameByteSize() - 16) carry the identity while the frame is written and hold the
    // null identity again afterwards.
    // Packed partitions: a read takes the slot into packBuffer (null: into buffer itself) and
    // unpacks it into buffer. A write with buffer == proxyBuffer (workers, which have no proxy
    // buffer) packs the frame over itself and leaves it packed unless it also makes a proxy,
    // which then lies at the start of the buffer; with a proxy buffer of its own, the slot image
    // is made there and the caller's frame is left as it was.
    // Proxy modes 0 to 3 are those of IP_GenerateProxy, FS_PROXY_NONE makes none; proxies are
    // made on partitions with proxy slots only. A proxy depth the operators cannot make from the
    // partition's frames is refused (IO_ERR_PROXY_FORMAT) before anything is written.
    int ReadVideoFrame(void* buffer, int frame, void* packBuffer);
    int ReadDataFrame(void* buffer, int frame);
    int ReadProxy(void* buffer, int frame, void* packBuffer);
    int ReadFrameList(FS_FrameList* list, int count, void* packBuffer, int stride);
    int ReadProxyList(FS_FrameList* list, int count);
    int WriteVideoFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer);
    int WritePackFrame(void* buffer, int frame, int proxyMode, void* proxyBuffer);
    int WriteVideoFrameOnly(void* buffer, int frame);
    int WriteDataFrame(void* buffer, int frame);
    int WriteProxy(void* source, int frame, int proxyMode, void* proxyBuffer);
    int WriteProxyOnly(void* proxy, int frame);
    int GenerateProxyOnly(void* source, void* proxyBuffer, int proxyMode);
    // Whether a WriteVideoFrame in proxyMode may be made as its three parts, each on a thread
    // of its own: GenerateProxyOnly, WriteProxyOnly and WriteVideoFrameOnly give the same slots
    // (an unpacked partition with proxy slots, whose proxy depth is made from its frames).
    bool writesProxyApart(int proxyMode) const;

    // The same transfers for callers that know the sizes of their buffers (tools, archives):
    // a buffer too small for what the transfer puts in or takes from it is refused with
    // IO_ERR_BUFFER_SIZE before anything moves.
    int ReadVideoFrame(void* buffer, size_t bufferBytes, int frame, void* packBuffer,
                       size_t packBufferBytes);
    int WriteVideoFrame(void* buffer, size_t bufferBytes, int frame, int proxyMode,
                        void* proxyBuffer, size_t proxyBufferBytes);
    int WritePackFrame(void* buffer, size_t bufferBytes, int frame, int proxyMode,
                       void* proxyBuffer, size_t proxyBufferBytes);
    int WriteProxy(void* source, size_t sourceBytes, int frame, int proxyMode, void* proxyBuffer,
                   size_t proxyBufferBytes);

    int BlockRead(void* buffer, unsigned long startBlock, unsigned long blocks,
                  unsigned long stepSize);
    int BlockWrite(const void* buffer, unsigned long startBlock, unsigned long blocks,
                   unsigned long stepSize);

    FrameId readFrameId(int frame);
    // The identity in a frame's slot of a partition that is not open (its map may not be
    // built): what the clip-directory repairs read to tell recent frames from old ones.
    static FrameId readFrameId(FSDevice* device, KQPartitionTable* entry, int frame);
    int updateFrameId(int frame, const FrameId& id);

    KQPartitionTable* getPartitionTable() const { return pt_; }
    FrameRefMapSA* getFrameRefMapSA() const { return frm_; }

private:
    bool isPacked() const;
    bool hasProxySlots() const { return pt_->proxies == 1; }
    unsigned long frameBlock(int frame) const;
    unsigned long proxyBlock(int frame) const;
    void checkFrame(int frame, bool proxy) const;
    int writeSlotStamped(void* slot, int frame);
    bool makesProxy(int proxyMode) const;
    bool proxyFormatRefused() const;
    bool bufferRefused(size_t have, size_t need, const char* what) const;
    void pack(void* frame, void* image) const;
    void unpack(const void* image, void* frame) const;
    void unpackToRgb(const void* image, void* frame) const;
    void makeProxy(void* source, void* proxy, int proxyMode, bool rgbOrder) const;
    int writeProxySlot(const void* proxy, int frame);
    int readListElement(const FS_FrameList& element, bool proxy);
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    // The blocks at the end of a slot that hold its identity, read into buffer (null when the
    // read failed).
    struct IdBlocks {
        unsigned long first = 0, count = 0, bytes = 0;
        std::unique_ptr<uint8_t, FreeDeleter> buffer;
    };
    IdBlocks idBlocks(int frame) { return idBlocks(fsd_, pt_, frame); }
    static IdBlocks idBlocks(FSDevice* device, KQPartitionTable* entry, int frame);

    FSDevice* fsd_;
    KQPartitionTable* pt_;
    FrameRefMapSA* frm_;
};

} // namespace libio
