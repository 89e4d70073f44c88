// One open framestore partition: turns frame numbers into block ranges of the partition and
// moves frames, proxies, runs of frames and raw blocks between memory and the device, stamping
// every written frame with a new FrameId in the last 16 bytes of its slot. It checks that every
// frame it moves is referenced in the partition's reference map.
//
// Frames of the packed depth codes (128, 129, 133) and proxies made from frames need the image
// operators; until those are part of the build, such transfers fail with error 26 and nothing is
// written. Frames of unpacked codes, ready proxies, frame lists and raw blocks work throughout.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "libio/frameid.h"
#include "libio/volumeformat.h"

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
    uint32_t getProxyBufferByteSize() const;
    unsigned long GetBlockSize() const;

    // Transfers: 0 on success, -1 on failure (recorded in the error registry), or a positive
    // disk number passed up from a striped device whose disk reports hard errors.
    // A frame buffer holds a whole slot (getPackFrameByteSize): its last 16 bytes carry the
    // identity while the frame is written and hold the null identity again afterwards.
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
    int BlockRead(void* buffer, unsigned long startBlock, unsigned long blocks,
                  unsigned long stepSize);
    int BlockWrite(const void* buffer, unsigned long startBlock, unsigned long blocks,
                   unsigned long stepSize);

    FrameId readFrameId(int frame);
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
    int refuseUnavailable(const char* what) const;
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
    IdBlocks idBlocks(int frame);

    FSDevice* fsd_;
    KQPartitionTable* pt_;
    FrameRefMapSA* frm_;
};

} // namespace libio
