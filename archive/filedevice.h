// FileDevice: an archive in two Unix files. The named file holds area 1 (header, contents,
// slates), "<path>.seg" holds area 2 (segments), both in 512-byte blocks. Video segments are
// cached when the archive asks for them and moved in one pass, in position order, when the
// archive flushes or grabs the cache; a frame repeated within a segment is stored once.
//
// Area 1 is never rewritten in place: a new header and contents go to "<path>.new", which is
// synced and renamed over the archive once complete, so a crash leaves the previous archive.
#pragma once

#include <string>

#include "archive/archivingdevice.h"

class FileDevice : public ArchivingDevice {
public:
    // A device on the current partition; null after setting the error (6 or 2).
    static FileDevice* open(const char* path);
    FileDevice(const char* name, libio::PartitionManager* partition, int headerFd, int segFd);
    ~FileDevice() override;

    int getSpeed() const override { return 2; }
    unsigned long format(long size) override;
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
    int flushSegCache() override;
    int grabSegCache() override;
    long wipeSeg(unsigned long blocks, DeviceData* data) override;
    long long bytesAvailable() const override;
    int commit() override;

private:
    unsigned long notEnoughSpace(unsigned long blocks);
    unsigned long slateBytes() const;
    int fd() const;
    void dropNewFile();

    int headerFd_;
    int segFd_;
    int newFd_ = -1; // area 1 being written
    std::string path_;
    std::string newPath_;
    void* ownProxy_ = nullptr;
};

// The slate table of a device that stores slate pictures: for each slate of frames a video
// entry of at most 2 frames, else a null entry; one reference for the caller.
DeviceData* archiveSlateDeviceData(Slate** slates, long n);

// A video segment's device data: its frame table and identities, each repeat marked -1; one
// reference for the caller. Null after setting the error when a frame lies outside the
// partition.
class DeviceDataVideo;
DeviceDataVideo* archiveVideoDeviceData(const long* frames, long n);

// The frame numbers a device may take from an archive: inside the partition, above the
// reserved frames.
bool archiveFrameNbValid(long frame);
