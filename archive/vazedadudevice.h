// VazedaduDevice: an archive on a volume of the tape data repository, through the data-archive
// card's library (devices/). Every piece of the archive is one named data block: "H0" header,
// "H1" contents and "H2" slates in area 1, "S<n>" for the segment whose first block is n.
// Frames and audio are copied onto the tape and read back into new framestore frames; a frame
// whose identity is still on the framestore is reused, not rewritten.
#pragma once

#include <string>

#include "archive/archivingdevice.h"

class VazedaduDevice : public ArchivingDevice {
public:
    // Present when a repository is configured: the library's directory (ZUZ_HOME, set here to
    // the installation's) holds its configuration and the card answers on its bus, asked
    // without a reset (the pop-up asks each time it is built; another program may be using it).
    static int isPresent(char* = nullptr);
    // Mounts the named volume (creating it with the length in minutes when create is set);
    // null after setting the error.
    static VazedaduDevice* open(const char* name, int create, int minutes);
    // Whether the repository holds the named volume's table of contents (Format makes it).
    static bool volumeExists(const char* name);
    VazedaduDevice(const char* name, libio::PartitionManager* partition, int volume);
    ~VazedaduDevice() override;
    // 0 when the block size could not be had at construction (the open then fails).
    unsigned long blockSize() const { return blockSize_; }
    const char* getDataBlockName();

    int read(void* buffer, unsigned bytes);
    int write(const void* buffer, unsigned bytes);

    int getSpeed() const override { return 1; }
    unsigned long format(long size) override;
    unsigned long seek(Areas area, unsigned long position, IOTypes io) override;
    long getSlateSegSize(long) const override { return 1; }
    long getSlateSegDevData(Slate** slates, long n, DeviceData*& data) override;
    long writeSlateSeg(Slate** slates, long n) override;
    long readSlateSeg(Slate** slates, long n, DeviceData* data) override;
    long getDataSegSize(unsigned) const override { return 1; }
    long writeDataSeg(void* buffer, unsigned bytes) override;
    long readDataSeg(void* buffer, unsigned bytes) override;
    long getVideoSegSize(long, VideoEncodingTypes) const override { return 1; }
    long writeVideoSeg(long* frames, long n, VideoEncodingTypes encoding, Slate* slate,
                       DeviceData*& data) override;
    long readVideoSeg(long* frames, long n, DeviceData* data) override;
    long getAudioSegSize(long, unsigned, AudioEncodingTypes) const override { return 1; }
    long writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                       AudioEncodingTypes encoding, Slate* slate, DeviceData*& data) override;
    long readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) override;
    int flushSegCache() override { return setError(ERROR_NONE); }
    int grabSegCache() override { return setError(ERROR_NONE); }
    long wipeSeg(unsigned long blocks, DeviceData* data) override;

    // Repository blocks written and read since construction (for tests and the benchmark).
    long blocksWritten() const { return blocksWritten_; }
    long blocksRead() const { return blocksRead_; }

private:
    int openBlock(int flags, int count);
    int closeBlock();
    unsigned long slateBytes() const;

    int volume_;
    unsigned long blockSize_ = 0;
    uint8_t* bounce_ = nullptr; // the last partial block of a transfer
    long blocksPerFrame_ = 0;
    char blockName_[64] = {};
    int openBlock_ = -1;
    long blocksWritten_ = 0, blocksRead_ = 0;
};

// The library's directory of the installation: BaseDirectory + "/dataarchive".
std::string vazedaduHome();
