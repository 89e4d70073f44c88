// The audio reference map and its references (see audiorefmap.h).
#include "audio/audiorefmap.h"

#include "audio/sozuvtimeline.h"
#include "audio/zozuvclient.h"
#include "audio/zozuvinit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

// Keeps one map of sound names, each with a use count and a source opened on demand, beside the
// list of the sound server's volumes. initAudioRefMap fills both from the server, and the free
// functions forward to refMap, answering AUREF_NO_MAP while there is none. Names and counts work
// without the server; deleting, importing, exporting and volume operations need RefMapServer to
// hold. Each volume operation that reaches the server is followed by a rebuild of the volume list.
// Library counts that come before the map wait in PendingLibraryCounts until initAudioRefMap
// applies them.
audioRefMap* refMap = nullptr;
void AudioApplyPendingLibraryCounts();

namespace {

// Both are needed: audio set to the server, and a manager object to send the requests through.
bool RefMapServer() {
    return getAudioHardware() == AUDIO_HARDWARE_SERVER && zozuvAudioManager;
}

// A name from the server or a caller, kept to what the map holds.
std::string Bounded(const char* text) {
    if (!text) return {};
    // strnlen stops at the limit, so a text with no terminator within AUREF_NAME_MAX is not read
    // any further.
    return std::string(text, strnlen(text, AUREF_NAME_MAX));
}

// Allocated with malloc because AudioFreeNames releases it with free; null when memory runs out.
char* CopyOf(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

char** NameArray(const std::vector<const char*>& names) {
    // One slot more than there are names, zeroed by calloc, gives the null that ends the list.
    auto** array = static_cast<char**>(std::calloc(names.size() + 1, sizeof(char*)));
    if (!array) {
        static char* none[1] = {nullptr};
        // An empty array the caller may free: made again so that free() is always right.
        array = static_cast<char**>(std::calloc(1, sizeof(char*)));
        return array ? array : none;
    }
    for (size_t i = 0; i < names.size(); ++i)
        array[i] = CopyOf(names[i]);
    return array;
}

} // namespace

audioRef::audioRef(const char* name, const char* path, audioFileId id)
    : name_(Bounded(name)), path_(Bounded(path)), id_(id) {}

audioRef::~audioRef() = default;

void audioRef::setName(const char* name) {
    name_ = Bounded(name);
}
void audioRef::setPath(const char* path) {
    path_ = Bounded(path);
}

// Answers the count before the call: 1 tells that the last use has just gone, 0 that there was
// none. The count never drops below 0.
int audioRef::dec() {
    int was = count_;
    if (count_ > 0) --count_;
    return was;
}

int audioRef::open() {
    // All opens of a reference share one source, made by the first of them.
    if (!source_) source_.reset(newAuSource(name_.c_str()));
    if (!source_) return AUREF_REFUSED;
    // Counted before the error is looked at, so an open that answers a file error still holds the
    // source and needs its close.
    ++openCount_;
    // A source over the server's file knows whether the file is there; the base's code is
    // always 0, which would report a missing file as opened.
    if (auto* server = dynamic_cast<SoZozuvSource*>(source_.get()))
        return int(server->getZozuvError());
    return int(source_->getError());
}

void audioRef::close() {
    if (!source_) return;
    // The source goes with the last close: after two opens the first close leaves it in place and
    // the second frees it.
    if (--openCount_ <= 0) {
        source_.reset();
        openCount_ = 0;
    }
}

int audioRef::deleteFile() {
    // A lost server keeps the sound (clips going after an error must not ask it again).
    if (count_ > 0 || !RefMapServer() || zozuvServerLost()) return AUREF_IN_USE;
    // Deletes the server's file only; the reference itself is dropped by audioRefMap::remove.
    return zozuvAudioManager->delete_sound(name_.c_str(), 0) != 0 ? AUREF_REFUSED : 0;
}

int audioRef::import(const char* volume, const char* file) {
    if (!RefMapServer()) return AUREF_REFUSED;
    return int(zozuvAudioManager->import_sound(volume, file, path_.c_str(), name_.c_str()));
}

int audioRef::exportTo(const char* volume, const char* file) {
    if (!RefMapServer()) return AUREF_REFUSED;
    return int(zozuvAudioManager->export_sound(name_.c_str(), volume, file));
}

volumeRef::volumeRef(const char* name, short type, const char* hostName)
    : type_(type), name_(Bounded(name)), host_(Bounded(hostName)) {}

audioRefMap::audioRefMap(const char* mountDirectory) {
    // Without the server the map starts empty and is filled through add.
    if (RefMapServer()) {
        // Mounted before the file and volume lists are read, so both are taken with the directory
        // in place.
        if (mountDirectory) zozuvAudioManager->unix_mount_volume(mountDirectory);
        sound_file_list files;
        long n = files.get_nb_of_entry();
        for (long i = 0; i < n; ++i) {
            std::string name = Bounded(files.get_entry());
            const char* path = files.get_path_entry();
            refs_.push_back(std::make_unique<audioRef>(name.c_str(), path, audioFileId{}));
        }
    }
    buildVolumeList();
}

audioRefMap::~audioRefMap() {
    destroyVolumeList();
    while (!refs_.empty())
        refs_.pop_back();
}

void audioRefMap::buildVolumeList() {
    if (!RefMapServer()) return;
    // Kept for as long as the entries built from it, because mounting, formatting and the rest are
    // asked of this object. It stays null without a server, which volumeOp checks.
    volumeList_ = new sound_volume_list;
    long n = volumeList_->get_nb_of_entries();
    for (long i = 0; i < n; ++i)
        volumes_.push_back(std::make_unique<volumeRef>(volumeList_->get_entry(i),
                                                       volumeList_->get_mount_status(i), nullptr));
}

void audioRefMap::destroyVolumeList() {
    delete volumeList_;
    volumeList_ = nullptr;
    while (!volumes_.empty())
        volumes_.pop_back();
}

void audioRefMap::updateVolumeList() {
    destroyVolumeList();
    buildVolumeList();
}

// Compares whole names exactly, while the map's own are cut to AUREF_NAME_MAX, so a longer name is
// found only if the caller cuts it first. The index holds until an entry is removed.
int audioRefMap::find(const char* name) const {
    if (!name) return AUREF_NOT_FOUND;
    for (size_t i = 0; i < refs_.size(); ++i)
        if (std::strcmp(refs_[i]->getName(), name) == 0) return int(i);
    return AUREF_NOT_FOUND;
}

// The map keeps ownership, and the pointer is good until the entry is removed or the map is
// deleted.
audioRef* audioRefMap::findRef(const char* name) {
    int i = find(name);
    return i < 0 ? nullptr : refs_[size_t(i)].get();
}

int audioRefMap::add(const char* name, const char* volume, audioFileId id) {
    // Cut before the search, so two long names that differ only past the limit count as the same
    // one.
    if (find(Bounded(name).c_str()) >= 0) return AUREF_EXISTS;
    // With no volume given, the reference takes the first data volume as its path.
    refs_.push_back(std::make_unique<audioRef>(name, volume ? volume : getFirstDataVolume(), id));
    return int(refs_.size()) - 1;
}

int audioRefMap::inc(const char* name) {
    audioRef* ref = findRef(name);
    if (!ref) return AUREF_NOT_FOUND;
    ref->inc();
    return 0;
}

int audioRefMap::dec(const char* name) {
    audioRef* ref = findRef(name);
    if (!ref) return AUREF_NOT_FOUND;
    // Passes on the count before the decrement, whereas inc answers a plain 0 on success.
    return ref->dec();
}

const char* audioRefMap::getEntry(long index) const {
    return index < 0 || index >= getNumEntries() ? nullptr : refs_[size_t(index)]->getName();
}

int audioRefMap::remove(const char* name) {
    int i = find(name);
    return i < 0 ? AUREF_NOT_FOUND : remove(long(i));
}

int audioRefMap::remove(long index) {
    if (index < 0 || index >= getNumEntries()) return AUREF_NOT_FOUND;
    int answer = refs_[size_t(index)]->deleteFile();
    // The entry goes whatever deleteFile answered. Pointers to this reference end here, and each
    // later index moves down by one.
    refs_.erase(refs_.begin() + index);
    return answer;
}

const char* audioRefMap::getVolumeName(long index) const {
    // An index out of range gives an empty string, where getEntry gives null.
    return index < 0 || index >= getNumVolumes() ? "" : volumes_[size_t(index)]->getName();
}

short audioRefMap::getVolumeType(long index) const {
    return index < 0 || index >= getNumVolumes() ? short(-1) : volumes_[size_t(index)]->getType();
}

int audioRefMap::findVolume(const char* name) const {
    if (!name) return AUREF_NOT_FOUND;
    for (size_t i = 0; i < volumes_.size(); ++i)
        if (std::strcmp(volumes_[i]->getName(), name) == 0) return int(i);
    return AUREF_NOT_FOUND;
}

const char* audioRefMap::getFirstVolume(short type) const {
    for (const auto& v : volumes_)
        if (v->getType() == type) return v->getName();
    // No volume of that type gives an empty string, so callers can pass the result on without a
    // null check.
    return "";
}

int audioRefMap::getMountStatus(const char* name) const {
    int i = findVolume(name);
    if (i < 0) return AUREF_NOT_FOUND;
    // Each known state answers a bit of its own instead of the stored type.
    switch (volumes_[size_t(i)]->getType()) {
    case AUVOLUME_UNMOUNTED:
        return 1;
    case AUVOLUME_DATA:
        return 2;
    case AUVOLUME_HOST:
        return 4;
    default:
        return AUREF_BAD_TYPE;
    }
}

template <class Op>
int audioRefMap::volumeOp(const char* name, short wanted, int wrongState, short after, Op op) {
    int i = findVolume(name);
    if (i < 0) return AUREF_NOT_FOUND;
    // The state is checked before the server is asked, so a volume in the wrong state answers
    // wrongState even when there is no server.
    if (volumes_[size_t(i)]->getType() != wanted) return wrongState;
    if (!RefMapServer() || !volumeList_) return AUREF_REFUSED;
    std::string volume = name; // the entry goes with the rebuild
    int answer = int(op(volume.c_str()));
    if (after >= 0) volumes_[size_t(i)]->setType(after);
    // Rebuilt even when the operation failed, so the entries follow what the server now lists.
    // Volume names and indexes obtained earlier are no longer valid.
    updateVolumeList();
    return answer;
}

// The lambda reads volumeList_ while volumeOp runs it, which is before the rebuild replaces that
// list.
int audioRefMap::mountVolume(const char* name) {
    return volumeOp(name, AUVOLUME_UNMOUNTED, AUREF_NOT_UNMOUNTED_OR_MOUNTED, AUVOLUME_DATA,
                    [this](const char* v) { return volumeList_->mount(v); });
}

int audioRefMap::unmountVolume(const char* name) {
    return volumeOp(name, AUVOLUME_DATA, AUREF_NOT_UNMOUNTED_OR_MOUNTED, AUVOLUME_UNMOUNTED,
                    [this](const char* v) { return volumeList_->unmount(v); });
}

// Takes an unmounted volume, unlike repairVolume, which wants a mounted data volume.
int audioRefMap::formatVolume(const char* name) {
    return volumeOp(name, AUVOLUME_UNMOUNTED, AUREF_FORMAT_NOT_UNMOUNTED, -1,
                    [this](const char* v) { return volumeList_->format(v); });
}

int audioRefMap::repairVolume(const char* name) {
    return volumeOp(name, AUVOLUME_DATA, AUREF_REPAIR_NOT_MOUNTED, -1,
                    [this](const char* v) { return volumeList_->repair(v); });
}

int audioRefMap::import(const char* name, const char* hostFile) {
    return import(name, nullptr, getFirstHostVolume(), hostFile);
}

int audioRefMap::import(const char* name, const char* volume, const char* hostVolume,
                        const char* hostFile) {
    if (!RefMapServer()) return AUREF_REFUSED;
    // The name enters the map first, because the import uses the path and bounded name of the new
    // reference. A name already there stops the import before the server is asked.
    int added = add(name, volume, audioFileId{});
    if (added < 0) return added;
    const int answer = refs_[size_t(added)]->import(hostVolume, hostFile);
    // A file the server did not take is not in the store: the map forgets its name.
    if (answer < 0) refs_.erase(refs_.begin() + added);
    return answer;
}

int audioRefMap::exportTo(const char* name, const char* hostFile) {
    return exportTo(name, getFirstHostVolume(), hostFile);
}

int audioRefMap::exportTo(const char* name, const char* hostVolume, const char* hostFile) {
    if (!RefMapServer()) return AUREF_REFUSED;
    audioRef* ref = findRef(name);
    // A take or a clip's sound the store holds without a reference of its own (a recording not
    // yet given to a clip, a clip's sound whose channel files hold the references) is asked of
    // the store by its name: the store refuses what it does not hold.
    if (!ref) {
        // An empty or null name is turned away here, before it can reach the store.
        if (!name || !*name || !zozuvAudioManager) return AUREF_NOT_FOUND;
        return int(zozuvAudioManager->export_sound(Bounded(name).c_str(), hostVolume, hostFile));
    }
    return ref->exportTo(hostVolume, hostFile);
}

audioRefMap* initAudioRefMap(const char* mountDirectory) {
    // The old map is deleted with its counts, so pointers from findAudioRef do not survive this
    // call.
    delete refMap;
    refMap = new audioRefMap(mountDirectory);
    // Must follow the assignment: the counts are applied through refMap and would find no map
    // before it.
    AudioApplyPendingLibraryCounts();
    return refMap;
}

void unInitAudioRefMap() {
    delete refMap;
    refMap = nullptr;
}

audioRef* findAudioRef(const char* name) {
    return refMap ? refMap->findRef(name) : nullptr;
}
int addAudioRef(const char* name) {
    return refMap ? refMap->add(name, nullptr, {}) : AUREF_NO_MAP;
}
int incAudioRef(const char* name) {
    return refMap ? refMap->inc(name) : AUREF_NO_MAP;
}
int decAudioRef(const char* name) {
    return refMap ? refMap->dec(name) : AUREF_NO_MAP;
}

// The names are copies, so the list outlives changes to the map. The caller releases it with
// AudioFreeNames, and without a map it holds no names.
char** AudioGetSoundFilesNames() {
    std::vector<const char*> names;
    if (refMap)
        for (long i = 0; i < refMap->getNumEntries(); ++i)
            names.push_back(refMap->getEntry(i));
    return NameArray(names);
}

char** AudioGetVolumeNames(int mask) {
    std::vector<const char*> names;
    if (refMap)
        for (long i = 0; i < refMap->getNumVolumes(); ++i) {
            short type = refMap->getVolumeType(i);
            // Bit n of the mask selects type n, so a mask of 5 lists types 0 and 2. The range is
            // tested first because a negative type cannot be used as a shift.
            if (type >= 0 && type <= 2 && (mask & (1 << type)))
                names.push_back(refMap->getVolumeName(i));
        }
    return NameArray(names);
}

void AudioFreeNames(char** names) {
    if (!names) return;
    // Stops at the null that ends the array, so the list must be passed on unaltered.
    for (char** n = names; *n; ++n)
        std::free(*n);
    std::free(names);
}

int AudioDeleteSoundFile(const char* name) {
    return refMap ? refMap->remove(name) : AUREF_NO_MAP;
}

int AudioDeleteAllSoundFilesNames() {
    // Goes from the last entry to the first, so an erased entry does not shift those still to be
    // visited.
    if (refMap)
        for (long i = refMap->getNumEntries() - 1; i >= 0; --i)
            refMap->remove(i);
    return AUREF_NO_MAP;
}

int AudioImportFile(const char* name, const char* hostFile) {
    return refMap ? refMap->import(name, hostFile) : AUREF_NO_MAP;
}
int AudioExportFile(const char* name, const char* hostFile) {
    return refMap ? refMap->exportTo(name, hostFile) : AUREF_NO_MAP;
}
int AudioGetMountStatus(const char* v) {
    return refMap ? refMap->getMountStatus(v) : AUREF_NO_MAP;
}
int AudioMountVolume(const char* v) {
    return refMap ? refMap->mountVolume(v) : AUREF_NO_MAP;
}
int AudioUnmountVolume(const char* v) {
    return refMap ? refMap->unmountVolume(v) : AUREF_NO_MAP;
}
int AudioFormatVolume(const char* v) {
    return refMap ? refMap->formatVolume(v) : AUREF_NO_MAP;
}
int AudioRepairVolume(const char* v) {
    return refMap ? refMap->repairVolume(v) : AUREF_NO_MAP;
}

namespace {

// A clip library's name: the map's own, or both channel files of a clip's audio.
template <class Count>
int LibraryCount(const char* name, Count count) {
    if (!refMap) return AUREF_NO_MAP;
    // A name the map holds is counted directly. A null name also goes straight to count, which
    // answers that it was not found, and so never reaches the formatting below.
    if (!name || refMap->find(name) >= 0) return count(name);
    int answer = AUREF_NOT_FOUND;
    char channel[AUREF_NAME_MAX + 3];
    for (int i = 1; i <= 2; ++i) {
        // The clip's name is cut two short of the limit so the suffix still fits in a name the map
        // can hold: clip becomes clip.1 and then clip.2.
        std::snprintf(channel, sizeof channel, "%.*s.%d", int(AUREF_NAME_MAX - 2), name, i);
        int r = count(channel);
        // One channel file is enough for success. When both answer, the larger wins: counts of 2
        // and 1 before a decrement give 2.
        if (r >= 0) answer = std::max(answer, r);
    }
    return answer;
}

} // namespace

// Counts the libraries gave before the map was made (the frame map is rebuilt when the
// framestore opens, before audio starts), applied when it is made.
std::map<std::string, int> PendingLibraryCounts;

int AudioLibraryIncRef(const char* name) {
    if (!refMap) {
        // A name seen for the first time starts from 0. The caller is still told that there is no
        // map, although the count is kept.
        if (name && *name) ++PendingLibraryCounts[Bounded(name)];
        return AUREF_NO_MAP;
    }
    return LibraryCount(name, incAudioRef);
}

void AudioApplyPendingLibraryCounts() {
    // Each count is replayed as that many single increments; a name the new map does not know,
    // alone or by its channel files, has no effect.
    for (const auto& [name, n] : PendingLibraryCounts)
        for (int i = 0; i < n; ++i)
            LibraryCount(name.c_str(), incAudioRef);
    // Emptied so that a map made later does not receive the same counts again.
    PendingLibraryCounts.clear();
}
int AudioLibraryDecRef(const char* name) {
    return LibraryCount(name, decAudioRef);
}

int AudioDeleteUnusedSoundFiles() {
    if (!refMap) return AUREF_NO_MAP;
    int deleted = 0;
    // Walks backwards because remove erases the entry at i; the lower indexes still to come stay
    // valid.
    for (long i = refMap->getNumEntries() - 1; i >= 0; --i) {
        audioRef* ref = refMap->findRef(refMap->getEntry(i));
        // The count is tested before remove is called, so sounds in use keep their entries. Only a
        // removal that answers 0 adds to the total; an unused sound whose file was not deleted
        // leaves the map uncounted.
        if (ref && ref->getCount() == 0 && refMap->remove(i) == 0) ++deleted;
    }
    return deleted;
}
