// ArchivingDevice: the storage under every archive. Two areas (header and contents, then the
// segments), positions in the device's own blocks, four kinds of segment, a class-wide error
// code and text, the check trail of data segments, the segment cache of deferred transfers, and
// the writing of restored frames into the current partition with their depth conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "persist/PoString.h"

namespace libio {
class PartitionManager;
}
class DeviceData;
class Slate;

enum Areas { AREA_NONE = 0, AREA_HEADER = 1, AREA_SEGMENTS = 2 };
enum IOTypes { IO_READ = 1, IO_WRITE = 2, IO_WIPE = 3 };
enum CompatibilityModes { COMPATIBILITY_OFF = 0, COMPATIBILITY_ON = 1 };
enum VideoEncodingTypes { VIDEO_ENCODING_NONE = 0, VIDEO_ENCODING_RAW = 2 };
enum AudioEncodingTypes {
    AUDIO_ENCODING_RAW0 = 0,
    AUDIO_ENCODING_RAW = 1,
    AUDIO_ENCODING_AIFF = 3,
};

// Device error codes.
enum {
    ERROR_NONE = 0,
    ERROR_GENERIC = 1,
    ERROR_NO_MEMORY = 2,
    ERROR_NO_DEVICE = 3,
    ERROR_NO_SPACE = 5,
    ERROR_OPEN = 6,
    ERROR_CLOSE = 7,
    ERROR_FORMAT = 8,
    ERROR_SEEK = 9,
    ERROR_READ = 10,
    ERROR_WRITE = 11,
    ERROR_DELETE = 12,
    ERROR_CHECKSUM = 13,
    ERROR_ABORTED = 14,
};

// A failed block count, and "no position".
constexpr unsigned long ARCH_FAIL = 0x7FFFFFFF;
constexpr unsigned long ARCH_NO_POSITION = 0x7FFFFFFF;
// Bytes of the data-segment trail.
constexpr unsigned ARCH_TRAIL_BYTES = 4;
// Deferred transfers one pass may hold.
constexpr int ARCH_SEG_CACHE_SIZE = 10000;

struct SegCacheEntry {
    unsigned long pos = 0;
    unsigned long blocks = 0;
    DeviceData* data = nullptr; // one reference
};

class ArchivingDevice {
public:
    ArchivingDevice(const char* name, libio::PartitionManager* partition, int proxyType,
                    void* proxyBuffer);
    ArchivingDevice(const ArchivingDevice&) = delete;
    ArchivingDevice& operator=(const ArchivingDevice&) = delete;

    // The operations, in slot order.
    virtual ~ArchivingDevice();
    virtual int getSpeed() const { return 0; }
    virtual unsigned long format(long size);
    virtual unsigned long seek(Areas area, unsigned long position, IOTypes io);
    virtual long getSlateSegSize(long n) const;
    virtual long getSlateSegDevData(Slate** slates, long n, DeviceData*& data);
    virtual long writeSlateSeg(Slate** slates, long n);
    virtual long readSlateSeg(Slate** slates, long n, DeviceData* data);
    virtual long getDataSegSize(unsigned bytes) const;
    virtual long writeDataSeg(void* buffer, unsigned bytes);
    virtual long readDataSeg(void* buffer, unsigned bytes);
    virtual long getVideoSegSize(long frames, VideoEncodingTypes encoding) const;
    virtual long writeVideoSeg(long* frames, long n, VideoEncodingTypes encoding, Slate* slate,
                               DeviceData*& data);
    virtual long readVideoSeg(long* frames, long n, DeviceData* data);
    virtual long getAudioSegSize(long frames, unsigned bytes, AudioEncodingTypes encoding) const;
    virtual long writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                               AudioEncodingTypes encoding, Slate* slate, DeviceData*& data);
    virtual long readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data);
    virtual int flushSegCache();
    virtual int grabSegCache();
    virtual long wipeSeg(unsigned long blocks, DeviceData* data);
    virtual PoString getSegLocation(unsigned long firstBlock, unsigned long blocks) const;
    // Bytes stored in the area from the current position on, or -1 when the device cannot
    // tell; readers check the sizes an archive claims against it before allocating.
    virtual long long bytesAvailable() const { return -1; }
    // Called once an archive's header and contents are complete on the device (files are
    // synced and put in place here); 0 or a device error.
    virtual int commit() { return 0; }

    void setFrameFormat(int width, int height, int depth);
    void setCompatibilityMode(CompatibilityModes mode);
    int isWritable() const { return writable_; }
    int isAudioLoadable() const { return audioLoadable_; }
    long getFrameWidth() const { return frameWidth_; }
    long getFrameHeight() const { return frameHeight_; }
    long getFrameDepth() const { return frameDepth_; }
    unsigned long getFrameDataSize() const { return frameDataSize_; }
    CompatibilityModes getCompatibilityMode() const { return cmode_; }
    const char* getName() const { return name_; }
    libio::PartitionManager* getPartition() const { return partition_; }
    Areas getCurArea() const { return curArea_; }
    unsigned long getCurPos() const { return curPos_; }
    short getTrailVersion() const { return trailVersion_; }

    static int setError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The code with an empty text.
    static int setError(int code);
    static uint16_t computeCrc16(const void* data, unsigned bytes);
    static int compareSegCacheEntries(const void* a, const void* b);

    void addDataSegTrail(void* buffer, unsigned bytes);
    unsigned long getDataSegTrail(const void* buffer, unsigned bytes);
    // 0, or ARCH_FAIL when the cache is full (the entry is not taken).
    unsigned long addSegCacheEntry(unsigned long blocks, DeviceData* data);
    void resetSegCache();
    int segCacheCount() const { return int(cache_.size()); }

    // Writes one archived frame (device format) to a framestore frame; 0 or non-zero.
    int writeVideoFrame(void* buffer, long frame);
    // A new frame holding the picture; -1 when none is free.
    long writeSlateFrame(void* buffer, int width, int height);
    unsigned long getSlateByteSize(int width, int height) const;
    // The device's one-frame work buffer (its own, so that every program can use the layer).
    uint8_t* workBuffer();
    size_t workBufferBytes() const { return workBytes_; }

    static int error;
    static char errorStr[256];
    static CompatibilityModes defaultCMode;
    static const char* const MSG_ERR_READ_ONLY;
    static const char* const MSG_ERR_CANT_LOAD_AUDIO;

protected:
    void frameFormatChanged();
    // Restored frames get their proxies through the program's proxy setting, or, when the
    // program lends none, through a buffer of the device's own: returned, for the device to
    // free (std::free) when it goes; null when the program's is used or there is no partition.
    void* useProgramProxy();
    int writeConverted(void* buffer, long frame, int width, int height);

    std::vector<SegCacheEntry> cache_;
    Areas curArea_ = AREA_NONE;
    unsigned long curPos_ = ARCH_NO_POSITION;
    unsigned long frameDataSize_ = 0;
    long frameHeight_ = 0, frameWidth_ = 0;
    long frameDepth_ = 0;
    libio::PartitionManager* partition_ = nullptr;
    char* name_ = nullptr;
    short trailVersion_ = -1;
    CompatibilityModes cmode_ = COMPATIBILITY_OFF;
    int writable_ = 1;
    int audioLoadable_ = 1;
    int proxyType_ = 0;
    void* proxyBuffer_ = nullptr;

private:
    uint8_t* work_ = nullptr;
    size_t workBytes_ = 0;
};
