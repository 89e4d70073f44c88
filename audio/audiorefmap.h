// The audio reference map: the program's list of the audio server's sound files, each with a
// count of the clip-library segments that use it, and of the server's volumes with their mount
// states. It guards deletion (a file still used is not deleted), moves files between the host
// volume and the store, and mounts, unmounts, formats and repairs volumes.
//
// The map is built from the server's lists each time it is made, every count 0; the clip
// libraries' rebuild raises the counts. With the local device it holds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class sound_volume_list;
class AuSource;

// Result codes of the map and its free functions (0 or more: success or an index).
enum : int {
    AUREF_NOT_FOUND = -1,
    AUREF_EXISTS = -2,
    AUREF_NO_MAP = -3,
    AUREF_IN_USE = -4, // still referred to, or the device is not the server (deletion)
    AUREF_NOT_UNMOUNTED_OR_MOUNTED = -5,
    AUREF_REPAIR_NOT_MOUNTED = -6,
    AUREF_FORMAT_NOT_UNMOUNTED = -7,
    AUREF_BAD_TYPE = -8,
    AUREF_REFUSED = -99, // the device is not the server, or the server refused
};
// Volume types: what the server's mount status says.
enum : short { AUVOLUME_UNMOUNTED = 0, AUVOLUME_DATA = 1, AUVOLUME_HOST = 2 };
constexpr size_t AUREF_NAME_MAX = 255; // names from the server are cut to this

struct audioFileId {
    int32_t a = 0, b = 0;
};

// One sound file of the store.
class audioRef {
public:
    audioRef(const char* name, const char* path, audioFileId id);
    ~audioRef();
    audioRef(const audioRef&) = delete;
    audioRef& operator=(const audioRef&) = delete;
    const char* getName() const { return name_.c_str(); }
    const char* getPath() const { return path_.c_str(); }
    audioFileId getFileId() const { return id_; }
    void setId(const audioFileId& id) { id_ = id; }
    void setName(const char* name);
    void setPath(const char* path);
    int getCount() const { return count_; }
    void inc() { ++count_; }
    int dec(); // the count as it was; lowered only above 0
    // A source over the file, made at the first open and destroyed at the last close; open
    // answers the source's error code (-99 when the device makes no sources).
    int open();
    void close();
    AuSource* getSource() const { return source_.get(); }
    int getOpenCount() const { return openCount_; }
    int deleteFile();
    int import(const char* volume, const char* file);
    int exportTo(const char* volume, const char* file);

private:
    std::string name_, path_;
    audioFileId id_;
    int count_ = 0;
    std::unique_ptr<AuSource> source_;
    int openCount_ = 0;
};

// One volume of the server.
class volumeRef {
public:
    volumeRef(const char* name, short type, const char* hostName);
    virtual ~volumeRef() = default;
    virtual const char* getName() const { return name_.c_str(); }
    virtual short getType() const { return type_; }
    virtual void setType(short type) { type_ = type; }
    virtual const char* getHostName() const { return host_.c_str(); }

private:
    short type_;
    std::string name_, host_;
};

class audioRefMap {
public:
    explicit audioRefMap(const char* mountDirectory);
    ~audioRefMap();
    audioRefMap(const audioRefMap&) = delete;
    audioRefMap& operator=(const audioRefMap&) = delete;

    int find(const char* name) const;
    audioRef* findRef(const char* name);
    int add(const char* name, const char* volume, audioFileId id);
    int inc(const char* name);
    int dec(const char* name);
    long getNumEntries() const { return long(refs_.size()); }
    const char* getEntry(long index) const;
    int remove(const char* name);
    int remove(long index);

    long getNumVolumes() const { return long(volumes_.size()); }
    const char* getVolumeName(long index) const;
    short getVolumeType(long index) const;
    int findVolume(const char* name) const;
    const char* getFirstVolume(short type) const;
    const char* getFirstDataVolume() const { return getFirstVolume(AUVOLUME_DATA); }
    const char* getFirstHostVolume() const { return getFirstVolume(AUVOLUME_HOST); }
    int getMountStatus(const char* name) const;
    int mountVolume(const char* name);
    int unmountVolume(const char* name);
    int formatVolume(const char* name);
    int repairVolume(const char* name);
    void updateVolumeList();

    int import(const char* name, const char* hostFile);
    int import(const char* name, const char* volume, const char* hostVolume, const char* hostFile);
    int exportTo(const char* name, const char* hostFile);
    int exportTo(const char* name, const char* hostVolume, const char* hostFile);

private:
    void buildVolumeList();
    void destroyVolumeList();
    // The shared steps of the four volume operations: the volume's state checked, the server
    // asked, the list rebuilt.
    template <class Op>
    int volumeOp(const char* name, short wanted, int wrongState, short after, Op op);

    std::vector<std::unique_ptr<audioRef>> refs_;
    std::vector<std::unique_ptr<volumeRef>> volumes_;
    sound_volume_list* volumeList_ = nullptr;
};

extern audioRefMap* refMap;

audioRefMap* initAudioRefMap(const char* mountDirectory);
void unInitAudioRefMap();
audioRef* findAudioRef(const char* name);
int addAudioRef(const char* name);
int incAudioRef(const char* name);
int decAudioRef(const char* name);
// Null-ended arrays of new copies; the caller frees them (AudioFreeNames).
char** AudioGetSoundFilesNames();
char** AudioGetVolumeNames(int mask); // bit 1: unmounted, 2: mounted, 4: host volumes
void AudioFreeNames(char** names);
int AudioDeleteSoundFile(const char* name);
int AudioDeleteAllSoundFilesNames();
int AudioImportFile(const char* name, const char* hostFile);
int AudioExportFile(const char* name, const char* hostFile);
int AudioGetMountStatus(const char* volume);
int AudioMountVolume(const char* volume);
int AudioUnmountVolume(const char* volume);
int AudioFormatVolume(const char* volume);
int AudioRepairVolume(const char* volume);

// What the clip libraries count: a library names a clip's audio by the clip's name while the
// store holds its two channel files ("name.1", "name.2"), so a name the map does not hold
// itself counts both channel files. Answers as incAudioRef and decAudioRef. Counts given
// before the map exists are kept and applied when it is made.
int AudioLibraryIncRef(const char* name);
int AudioLibraryDecRef(const char* name);
// Deletes every sound file no clip library counts (the -a clean-up, after the rebuild).
int AudioDeleteUnusedSoundFiles();
