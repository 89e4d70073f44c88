// ClipLibDevice: the archiving device of the partition's own files (clip libraries and the
// desktop file). Area 1 lives in one ordinary file (header at byte 0, contents at 2048, in
// 512-byte units); no picture or sound is copied: a segment is the list of framestore frames
// that hold it, kept in its device data, and the device protects those frames in the
// partition's reference map instead (one reference each in library mode, a shield in desktop
// mode).
//
// Area 1 is written into "<path>.new", synced and renamed over the file; the references a wipe
// gives back are released only after that rename, so a crash never leaves a library listing
// frames that someone else may own by then. The references taken for new segments that never
// reached the file (a failed write) are given back when the device is closed.
#pragma once

#include <string>
#include <vector>

#include "archive/archivingdevice.h"

namespace libio {
class FrameRefMapSA;
}

class ClipLibDevice : public ArchivingDevice {
public:
    // Null on failure with the error set (ERROR_OPEN).
    static ClipLibDevice* open(const char* path, int create, libio::FrameRefMapSA* map,
                               int desktopMode);
    ClipLibDevice(const char* path, int file, libio::FrameRefMapSA* map, int desktopMode);
    ~ClipLibDevice() override;

    int getSpeed() const override { return 3; }
    unsigned long format(long size) override;
    unsigned long seek(Areas area, unsigned long position, IOTypes io) override;
    long getSlateSegSize(long) const override { return 0; }
    long getSlateSegDevData(Slate** slates, long n, DeviceData*& data) override;
    long writeSlateSeg(Slate**, long) override { return setError(ERROR_NONE); }
    long readSlateSeg(Slate** slates, long n, DeviceData* data) override;
    long getDataSegSize(unsigned bytes) const override { return long((bytes + 511) / 512); }
    long writeDataSeg(void* buffer, unsigned bytes) override;
    long readDataSeg(void* buffer, unsigned bytes) override;
    long getVideoSegSize(long, VideoEncodingTypes) const override { return 0; }
    long writeVideoSeg(long* frames, long n, VideoEncodingTypes encoding, Slate* slate,
                       DeviceData*& data) override;
    long readVideoSeg(long* frames, long n, DeviceData* data) override;
    long getAudioSegSize(long, unsigned, AudioEncodingTypes) const override { return 0; }
    long writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                       AudioEncodingTypes encoding, Slate* slate, DeviceData*& data) override;
    long readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) override;
    int flushSegCache() override { return setError(ERROR_NONE); }
    int grabSegCache() override { return setError(ERROR_NONE); }
    long wipeSeg(unsigned long blocks, DeviceData* data) override;
    long long bytesAvailable() const override;
    int commit() override;

    int isDesktopMode() const { return desktop_; }
    // References waiting for the next completed write of area 1.
    size_t pendingReleases() const { return pendingFrames_.size() + pendingAudio_.size(); }

private:
    bool framesValid(const long* frames, long n) const;
    void protect(const long* frames, long n);
    void dropNewFile();

    int file_;
    int newFile_ = -1;
    libio::FrameRefMapSA* map_;
    int desktop_;
    std::string path_;
    std::string newPath_;
    std::vector<int> pendingFrames_;
    std::vector<std::string> pendingAudio_;
    // References taken for segments written since the last commit (library mode); given back
    // when the device goes without committing them.
    std::vector<int> uncommitted_;
    std::vector<std::string> uncommittedAudio_;
};
