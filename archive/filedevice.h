// FileDevice: an archive in two Unix files. The named file holds area 1 (header, contents,
// slates), "<path>.seg" holds area 2 (segments), both in 512-byte blocks. Video segments are
// cached when the archive asks for them and moved in one pass, in position order, when the
// archive flushes or grabs the cache; a frame repeated within a segment is stored once.
//
// Area 1 is never rewritten in place: a new header and contents go to "<path>.new", which is
// synced and renamed over the archive once complete, so a crash leaves the previous archive.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/archivingdevice.h"

class DeviceData;
class Slate;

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

// The frame numbers a device may take from an archive: inside the partition, above the
// reserved frames.
bool archiveFrameNbValid(long frame);

// The file device's rules, which the tape device follows too:
// the device data of a slate segment (one reference);
DeviceData* archiveSlateDevData(Slate** slates, long n);
// the slates that device data describes (new); false when it is damaged;
bool archiveSlatesOfDevData(Slate** slates, long n, DeviceData* data);
// the device data of a video segment of the frames, repeats marked and identities recorded
// (one reference); null after error 11 for a frame outside the partition;
class DeviceDataVideo;
DeviceDataVideo* archiveVideoDevData(const long* frames, long n);
// the audio module's temporary AIFF file of a clip's audio, opened for reading (its path in
// *path), the progress line shown; -1 after the device error (11) and its console line;
int archiveOpenAiffExport(PoString audioFile, long* frames, long n, unsigned bytes,
                          const char* message, std::string* path);
// that file closed and removed; false, after its console line, when it cannot be removed;
bool archiveDropAiffExport(int fd, const std::string& path);
// whether a clip's audio has anything to store: samples in data frames (the local audio
// device), or a sound named by the clip that the audio module keeps elsewhere (the outside
// server's store: no frames, bytes and a name); and whether a segment's device data says that
// something was stored;
bool archiveAudioToWrite(const PoString& audioFile, long n, unsigned bytes);
bool archiveAudioToRead(long n, const DeviceData* data);
// the sound of an audio segment read back into new data frames and handed to the audio
// module's import for its encoding: next(buffer, k) reads the segment's next k bytes (an AIFF
// file is first read for `head` bytes, which must hold its FORM header, then chunk by chunk
// of the frame data size); the file may hold `limit` bytes at most. The segment keeps the
// frames of its n entries; a frame that only held the header's overflow (all of them when the
// module keeps the sound elsewhere, n 0) is given back, and on failure every frame taken.
// 0, or ARCH_FAIL after error 10.
class DeviceDataAudio;
long archiveImportAudioSeg(ArchivingDevice& device, const DeviceDataAudio& data, long n,
                           size_t head, unsigned long long limit,
                           const std::function<bool(uint8_t*, size_t)>& next, long* frames,
                           PoString& audioFile);
// the framestore frame that entry i of a restored segment finds (the frame-id map's, or the
// earlier entry of the same identity for a repeat), or -1.
long archiveRepeatedFrame(const DeviceDataVideo& v, long i, const long* frames);
