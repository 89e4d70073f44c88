// Device data records: what a device hands back for a written segment or slate segment, kept
// inside the archive's table of contents so that the same kind of device can find and rebuild
// the data later. Base 250, slates 251, video 253 (frame table and identities), audio 254.
#pragma once

#include <vector>

#include "archive/archiveclasses.h"
#include "framestore/frameid.h"
#include "persist/PoStream.h"
#include "persist/PoString.h"

class DeviceData : public PoBase {
public:
    DeviceData() = default;
    int whatIs() const override { return CM_CLASS_DEVICE_DATA; }
    int isA(int id) const override { return id == CM_CLASS_DEVICE_DATA || PoBase::isA(id); }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    virtual long getNbFrames() const { return 0; }
    virtual const long* getNbTable() const { return nullptr; }
    static PoClass ignitor;
};

class DeviceDataSlate : public DeviceData {
public:
    DeviceDataSlate() = default;
    ~DeviceDataSlate() override;
    int whatIs() const override { return CM_CLASS_DEVICE_DATA_SLATE; }
    int isA(int id) const override {
        return id == CM_CLASS_DEVICE_DATA_SLATE || DeviceData::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    long getCount() const { return long(entries_.size()); }
    DeviceData* getEntry(long i) const { return entries_[size_t(i)]; }
    // Takes over the caller's reference (null allowed).
    void append(DeviceData* entry) { entries_.push_back(entry); }
    static PoClass ignitor;

private:
    void clear();
    std::vector<DeviceData*> entries_; // one reference each
};

// The frame and identity tables shared by the video and audio records.
class DeviceDataFrames : public DeviceData {
public:
    long getNbFrames() const override { return count_; }
    const long* getNbTable() const override { return nbTable_.empty() ? nullptr : nbTable_.data(); }
    void setNbTable(const long* table, long count);
    void getNbTable(long* out) const;
    long nbAt(long i) const { return size_t(i) < nbTable_.size() ? nbTable_[size_t(i)] : -1; }
    bool hasIdTable() const { return !idTable_.empty(); }
    const libio::FrameId& idAt(long i) const { return idTable_[size_t(i)]; }
    void setIdentities(std::vector<libio::FrameId> ids) { idTable_ = std::move(ids); }
    int encoding() const { return encoding_; }
    void setEncoding(int e) { encoding_ = e; }

protected:
    void writeTables(PoOutput& out);
    bool readTables(PoInput& in);
    int encoding_ = 0;
    long count_ = 0;
    std::vector<long> nbTable_;
    std::vector<libio::FrameId> idTable_;
};

class DeviceDataVideo : public DeviceDataFrames {
public:
    DeviceDataVideo() = default;
    int whatIs() const override { return CM_CLASS_DEVICE_DATA_VIDEO; }
    int isA(int id) const override {
        return id == CM_CLASS_DEVICE_DATA_VIDEO || DeviceData::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    // Records every entry's identity (from the frame-id map when the program has one, else
    // from the frame's slot); with 0 it also marks each repeated frame number with -1.
    void setIdTable(int keepRepeats);
    // The framestore frame now carrying entry i's identity, or -1.
    long getTaggedFrameNb(long index) const;
    // Gives frame frameNb entry i's identity.
    void tagFrameNb(long frameNb, long index) const;
    long getSlateIndex() const { return slateIndex_; }
    void setSlateIndex(long i) { slateIndex_ = i; }
    void setFrameCount(long n) { count_ = n; }
    static PoClass ignitor;

private:
    long slateIndex_ = 0;
};

class DeviceDataAudio : public DeviceDataFrames {
public:
    DeviceDataAudio() = default;
    int whatIs() const override { return CM_CLASS_DEVICE_DATA_AUDIO; }
    int isA(int id) const override {
        return id == CM_CLASS_DEVICE_DATA_AUDIO || DeviceData::isA(id);
    }
    PbError read(PoInput& in) override;
    PbError write(PoOutput& out) override;
    virtual PoString getAudioFile() const { return PoString(audioFile_.text()); }
    virtual void setAudioFile(const char* name) { audioFile_ = name ? name : ""; }
    unsigned getByteSize() const { return byteSize_; }
    void setByteSize(unsigned n) { byteSize_ = n; }
    static PoClass ignitor;

private:
    unsigned byteSize_ = 0;
    PoString audioFile_{""};
};

PoBase* createDeviceData();
PoBase* createDeviceDataSlate();
PoBase* createDeviceDataVideo();
PoBase* createDeviceDataAudio();
PbError readDeviceData(PoInput& in, PoBase* object);
PbError readDeviceDataSlate(PoInput& in, PoBase* object);
PbError readDeviceDataVideo(PoInput& in, PoBase* object);
PbError readDeviceDataAudio(PoInput& in, PoBase* object);

// The frame identity of a framestore frame: the frame-id map's when the program has one, else
// the identity stamped in the frame's slot.
libio::FrameId archiveFrameId(long frame);
