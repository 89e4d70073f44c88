// Archive segments: one per archived clip, a run of blocks in the segments area. The base 210,
// video 211 (framestore frames) and audio 213 (data frames holding samples). The descriptors
// live in the table of contents; the frames go to the device through flush and come back
// through load.
#pragma once

#include <ctime>

#include "archive/archiveclasses.h"
#include "archive/archivingdevice.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"

class Archive;
class DeviceData;
class Slate;

class ArchiveSeg : public PoBase {
public:
    ArchiveSeg();
    ArchiveSeg(PbUId id, const char* name, const char* comment, const char* description,
               long creationDate);
    ~ArchiveSeg() override;
    int whatIs() const override { return CM_CLASS_ARCHIVE_SEG; }
    int isA(int id) const override { return id == CM_CLASS_ARCHIVE_SEG || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;

    virtual int unrefArchive();
    virtual int load();
    virtual void unload() {}
    virtual int flush(Archive& archive);
    virtual unsigned long getMaxBlocks(const ArchivingDevice& device) const;

    static int compareId(const PoBase& a, const PoBase& b);
    static int deviceError(int deviceCode);
    int save(Archive& archive, unsigned long location);
    int wipe();
    void setSlate(Slate* slate);
    Slate* getSlate() const { return slate_; }

    const PbUId& getId() const { return id_; }
    const char* getName() const { return name_.text(); }
    const char* getComment() const { return comment_.text(); }
    const char* getDescription() const { return description_.text(); }
    long getCreationDate() const { return creationDate_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    unsigned long getLocation() const { return location_; }
    unsigned long getBlocks() const { return blocks_; }
    DeviceData* getDeviceData() const { return deviceData_; }
    Archive* getArchive() const { return savedOnArchive_; }
    void setArchive(Archive* a) { savedOnArchive_ = a; }

    static int error;
    static PoClass ignitor;
    static PoFunction compareIdFunction;

protected:
    // The shared halves of the subclasses' load and flush: read frames through the device into
    // a new array (kept only on success), and take the device's answer to a write.
    template <class Read>
    int loadFrames(long*& frames, long count, Read read);
    int written(long blocks, DeviceData* data);

    Archive* savedOnArchive_ = nullptr;
    PbUId id_{0L};
    PoString name_{""};
    PoString comment_{""};
    PoString description_{""};
    long creationDate_ = long(time(nullptr));
    unsigned long location_ = ARCH_NO_POSITION;
    unsigned long blocks_ = 0;
    Slate* slate_ = nullptr;
    DeviceData* deviceData_ = nullptr;
};

class VideoArchiveSeg : public ArchiveSeg {
public:
    enum FrameSeqType { SEQ_PLAIN = 1, SEQ_CLIP = 2 };
    VideoArchiveSeg() = default;
    VideoArchiveSeg(PbUId id, const char* name, const char* comment, const char* description,
                    long creationDate)
        : ArchiveSeg(id, name, comment, description, creationDate) {}
    ~VideoArchiveSeg() override;
    int whatIs() const override { return CM_CLASS_VIDEO_ARCHIVE_SEG; }
    int isA(int id) const override {
        return id == CM_CLASS_VIDEO_ARCHIVE_SEG || ArchiveSeg::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    int load() override;
    void unload() override;
    int flush(Archive& archive) override;
    unsigned long getMaxBlocks(const ArchivingDevice& device) const override;

    // Takes the array (owned from now on) and one reference on each frame.
    int setFrames(long* frames, long count, FrameSeqType type);
    // One more reference on each frame for the caller; the array stays the segment's.
    long* getFrames(long& count, FrameSeqType& type);
    long getFrameCount() const { return count_; }
    const long* frames() const { return frames_; }

    static PoClass ignitor;

private:
    VideoEncodingTypes encoding_ = VIDEO_ENCODING_RAW;
    long count_ = 0;
    long* frames_ = nullptr;
    FrameSeqType seqType_ = SEQ_PLAIN;
};

class AudioArchiveSeg : public ArchiveSeg {
public:
    AudioArchiveSeg() = default;
    AudioArchiveSeg(PbUId id, const char* name, const char* comment, const char* description,
                    long creationDate)
        : ArchiveSeg(id, name, comment, description, creationDate) {}
    ~AudioArchiveSeg() override;
    int whatIs() const override { return CM_CLASS_AUDIO_ARCHIVE_SEG; }
    int isA(int id) const override {
        return id == CM_CLASS_AUDIO_ARCHIVE_SEG || ArchiveSeg::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    int load() override;
    void unload() override;
    int flush(Archive& archive) override;
    unsigned long getMaxBlocks(const ArchivingDevice& device) const override;

    int setFrames(long* frames, long count, unsigned byteSize);
    long* getFrames(long& count, unsigned& byteSize);
    PoString getAudioFile() const { return PoString(audioFile_.text()); }
    void setAudioFile(const char* name) { audioFile_ = name ? name : ""; }
    long getFrameCount() const { return count_; }
    unsigned getByteSize() const { return byteSize_; }

    static PoClass ignitor;

private:
    AudioEncodingTypes encoding_ = AUDIO_ENCODING_RAW;
    unsigned byteSize_ = 0;
    long count_ = 0;
    long* frames_ = nullptr;
    PoString audioFile_{""};
};

PoBase* createArchiveSeg();
PoBase* createVideoArchiveSeg();
PoBase* createAudioArchiveSeg();
PbError readArchiveSeg(PoInput& in, PoBase* object);
PbError readVideoArchiveSeg(PoInput& in, PoBase* object);
PbError readAudioArchiveSeg(PoInput& in, PoBase* object);
