// UnixTapeDevice: an archive on a tape drive in fixed-block mode, every transfer whole blocks
// of one size chosen at open (half a video frame, at most the drive's largest block). The tape
// holds the segments (area 2) from its beginning, addressed by block number, then after a file
// mark the header area (area 1): header, contents and slates. A tape is sequential: frames go
// at once instead of through the segment cache, and the tape is rewound whenever the direction
// of transfer changes. Writing the header after segments starts a new area-1 file after the
// recorded data, so the latest header is always the last file on the tape.
#pragma once

#include <cstdint>
#include <memory>

#include "archive/archivingdevice.h"

namespace platform {
class TapeDevice;
enum class ScsiWait : uint8_t;
} // namespace platform

class UnixTapeDevice : public ArchivingDevice {
public:
    // A device on the current partition, on the tape device file or simulated drive at path;
    // null after setting the error (6: cannot open, no block limits, no fixed-block mode, or a
    // block size the drive cannot take; 2: no memory).
    static UnixTapeDevice* open(const char* path);
    // The block size for a video frame of frameBytes on a drive whose largest block is
    // maxBlock (0: no limit).
    static unsigned long blockSizeFor(unsigned long frameBytes, unsigned long maxBlock);
    UnixTapeDevice(const char* name, libio::PartitionManager* partition, platform::TapeDevice* tape,
                   unsigned long blockSize);
    ~UnixTapeDevice() override;

    int getSpeed() const override { return 1; }
    unsigned long format(long megabytes) override;
    unsigned long seek(Areas area, unsigned long position, IOTypes io) override;
    long getSlateSegSize(long n) const override;
    long getSlateSegDevData(Slate** slates, long n, DeviceData*& data) override;
    long writeSlateSeg(Slate** slates, long n) override;
    long readSlateSeg(Slate** slates, long n, DeviceData* data) override;
    long getDataSegSize(unsigned bytes) const override;
    long writeDataSeg(void* buffer, unsigned bytes) override;
    long readDataSeg(void* buffer, unsigned bytes) override;
    long getVideoSegSize(long frames, VideoEncodingTypes encoding) const override;
    long writeVideoSeg(long* frames, long n, VideoEncodingTypes encoding, Slate* slate,
                       DeviceData*& data) override;
    long readVideoSeg(long* frames, long n, DeviceData* data) override;
    long getAudioSegSize(long frames, unsigned bytes, AudioEncodingTypes encoding) const override;
    long writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                       AudioEncodingTypes encoding, Slate* slate, DeviceData*& data) override;
    long readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) override;
    int flushSegCache() override { return setError(ERROR_NONE); }
    int grabSegCache() override { return setError(ERROR_NONE); }
    long wipeSeg(unsigned long, DeviceData*) override { return 0; }

    unsigned long blockSize() const { return blockSize_; }
    unsigned long blocksPerFrame() const;

    // Whole blocks from the buffer; a last partial block is padded with zeros. 0, or ARCH_FAIL
    // with error 11 (10 when reading).
    long write(const void* buffer, unsigned long bytes);
    long read(void* buffer, unsigned long bytes);

private:
    // A command the drive is slow to answer: how long it has been waited on, what the progress
    // line says, and whether the operator gave one up.
    struct Wait {
        uint32_t saidSecond = 0;
        bool givenUp = false;
    };
    static bool waiting(void* user, uint32_t waitedMs, platform::ScsiWait when);
    // The error of a format the operator stopped, saying what became of the tape.
    unsigned long formatStopped(bool written);

    long transfer(void* buffer, unsigned long blocks, bool writing);
    // Blocks of an audio segment's file of that many bytes: chunks of the frame data size,
    // each whole blocks.
    unsigned long audioBlocks(unsigned long long bytes) const;
    unsigned long slateBytes() const;

    std::unique_ptr<platform::TapeDevice> tape_;
    unsigned long blockSize_;
    std::unique_ptr<uint8_t[]> block_; // the last, partial block of a piece
    int lastTransfer_ = 0;             // 0 none, IO_READ, IO_WRITE
    bool lastWriteInSegments_ = false;
    void* ownProxy_ = nullptr;
    std::unique_ptr<Wait> wait_;
};
