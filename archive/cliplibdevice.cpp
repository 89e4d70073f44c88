// The clip-library device: area 1 in one file, segments as reference-protected frame lists.
#include "archive/cliplibdevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/archivehooks.h"
#include "archive/devicedata.h"
#include "archive/fileio.h"
#include "archive/slate.h"
#include "framestore/framerefmap.h"

namespace {
// The frames a list holds references on: the reserved frames (the placeholder of a frame not
// rendered yet, black) stand in clips as they are and are always held.
std::vector<int> Ints(const long* frames, long n) {
    std::vector<int> list;
    list.reserve(size_t(n > 0 ? n : 0));
    for (long i = 0; i < n; ++i)
        if (frames[i] >= libio::NB_RESERVED_FRAMES) list.push_back(int(frames[i]));
    return list;
}
} // namespace

ClipLibDevice* ClipLibDevice::open(const char* path, int create, libio::FrameRefMapSA* map,
                                   int desktopMode) {
    // Libraries and the desktop live in the clip directory: a link planted there is refused,
    // never written through.
    const int fd =
        path ? ::open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600) : -1;
    if (fd < 0) {
        if (errno == ELOOP)
            setError(ERROR_OPEN, "CANNOT OPEN %s: IT IS A SYMBOLIC LINK.", path);
        else
            setError(ERROR_OPEN, "CANNOT OPEN %s.", path ? path : "");
        return nullptr;
    }
    auto* d = new ClipLibDevice(path, fd, map, desktopMode);
    setError(ERROR_NONE);
    return d;
}

ClipLibDevice::ClipLibDevice(const char* path, int file, libio::FrameRefMapSA* map, int desktopMode)
    : ArchivingDevice(path, nullptr, 0, nullptr), file_(file), map_(map), desktop_(desktopMode),
      path_(path ? path : ""), newPath_(path_ + ".new") {}

ClipLibDevice::~ClipLibDevice() {
    setError(ERROR_NONE);
    // References waiting for a write that never completed stay taken: the library on disk
    // still lists their frames. Those taken for segments it never came to list go back.
    dropNewFile();
    if (map_ && !uncommitted_.empty()) map_->decRef(uncommitted_.data(), int(uncommitted_.size()));
    for (const std::string& f : uncommittedAudio_)
        if (archiveHooks.decAudioRef) archiveHooks.decAudioRef(f.c_str());
    if (close(file_) != 0) setError(ERROR_CLOSE);
}

void ClipLibDevice::dropNewFile() {
    if (newFile_ < 0) return;
    close(newFile_);
    newFile_ = -1;
    unlink(newPath_.c_str());
}

unsigned long ClipLibDevice::format(long) {
    return setError(ERROR_NONE);
}

unsigned long ClipLibDevice::seek(Areas area, unsigned long position, IOTypes io) {
    setError(ERROR_NONE);
    if (position == ARCH_NO_POSITION || area == AREA_SEGMENTS) return 0;
    if (area == AREA_HEADER && io == IO_WRITE && position == 0) {
        dropNewFile();
        // A copy left by a save that died goes first (a link planted there goes with it, its
        // target untouched); the new copy is always a file of its own.
        unlink(newPath_.c_str());
        newFile_ =
            ::open(newPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (newFile_ < 0)
            return setError(ERROR_SEEK, "CANNOT CREATE %s: %s.", newPath_.c_str(),
                            std::strerror(errno));
    }
    curArea_ = area;
    curPos_ = position;
    return position;
}

long ClipLibDevice::writeDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    // Area 1 is only ever written into the new copy: a write in place that a crash cuts short
    // would leave a library that lists neither the old nor the new clips.
    if (newFile_ < 0)
        return setError(ERROR_WRITE, "CANNOT WRITE %s: NO NEW COPY WAS STARTED.", path_.c_str());
    addDataSegTrail(buffer, bytes);
    errno = 0;
    if (!archiveWriteAll(newFile_, buffer, bytes, off_t(curPos_ * 512)))
        return setError(ERROR_WRITE, "CANNOT WRITE %s: %s.", newPath_.c_str(),
                        std::strerror(errno ? errno : ENOSPC));
    const long blocks = getDataSegSize(bytes);
    curPos_ += (unsigned long)blocks;
    setError(ERROR_NONE);
    return blocks;
}

long ClipLibDevice::readDataSeg(void* buffer, unsigned bytes) {
    if (bytes == 0) return setError(ERROR_NONE);
    struct stat st = {};
    const unsigned long long at = (unsigned long long)curPos_ * 512;
    if (fstat(file_, &st) != 0 || (unsigned long long)st.st_size < at + bytes ||
        !archiveReadAll(file_, buffer, bytes, off_t(at)))
        return setError(ERROR_READ, "CANNOT READ %s.", path_.c_str());
    if (getDataSegTrail(buffer, bytes) == ARCH_FAIL) return long(ARCH_FAIL);
    const long blocks = getDataSegSize(bytes);
    curPos_ += (unsigned long)blocks;
    setError(ERROR_NONE);
    return blocks;
}

long long ClipLibDevice::bytesAvailable() const {
    struct stat st = {};
    if (fstat(file_, &st) != 0) return 0;
    const long long at = (long long)(curPos_ * 512);
    return st.st_size > at ? st.st_size - at : 0;
}

int ClipLibDevice::commit() {
    if (newFile_ >= 0) {
        if (!archiveReplaceFile(newFile_, newPath_, path_, desktop_ ? nullptr : "library")) {
            const int err = errno;
            dropNewFile();
            return setError(ERROR_WRITE, "CANNOT WRITE %s: %s.", path_.c_str(), std::strerror(err));
        }
        close(file_);
        file_ = newFile_;
        newFile_ = -1;
        if (!desktop_) archiveCrashPoint("library-release");
    }
    // The library on disk lists the segments written since the last commit and no longer the
    // wiped ones: the references of the former are its own now, those of the latter go.
    uncommitted_.clear();
    uncommittedAudio_.clear();
    if (map_ && !pendingFrames_.empty())
        map_->decRef(pendingFrames_.data(), int(pendingFrames_.size()));
    pendingFrames_.clear();
    for (const std::string& f : pendingAudio_)
        if (archiveHooks.decAudioRef) archiveHooks.decAudioRef(f.c_str());
    pendingAudio_.clear();
    return setError(ERROR_NONE);
}

bool ClipLibDevice::framesValid(const long* frames, long n) const {
    if (!map_) return false;
    for (long i = 0; i < n; ++i)
        if (frames[i] < 0 || frames[i] >= map_->getRefMapSize()) return false;
    return true;
}

void ClipLibDevice::protect(const long* frames, long n) {
    if (n <= 0) return;
    std::vector<int> list = Ints(frames, n);
    if (desktop_) {
        map_->shield(list.data(), int(list.size()));
        return;
    }
    map_->incRef(list.data(), int(list.size()));
    uncommitted_.insert(uncommitted_.end(), list.begin(), list.end());
}

long ClipLibDevice::getSlateSegDevData(Slate** slates, long n, DeviceData*& data) {
    auto* d = new DeviceDataSlate();
    d->ref();
    for (long i = 0; i < n; ++i) {
        if (slates[i] && slates[i]->getType() == Slate::TYPE_FRAMES) {
            auto* v = new DeviceDataVideo();
            v->ref();
            const std::vector<long>& f = slates[i]->getFrameNbs();
            v->setNbTable(f.data(), long(f.size()));
            v->setSlateIndex(slates[i]->getShownIndex());
            d->append(v);
        } else {
            d->append(nullptr);
        }
    }
    data = d;
    return setError(ERROR_NONE);
}

long ClipLibDevice::readSlateSeg(Slate** slates, long n, DeviceData* data) {
    auto* table = dynamic_cast<DeviceDataSlate*>(data);
    if (!table || table->getCount() < n) return setError(ERROR_READ, "SLATE TABLE DAMAGED.");
    for (long i = 0; i < n; ++i) {
        auto* v = dynamic_cast<DeviceDataVideo*>(table->getEntry(i));
        slates[i] = new Slate(v ? Slate::TYPE_FRAMES : Slate::TYPE_NONE);
        if (v && v->getNbTable()) {
            slates[i]->setFrameNbs(v->getNbTable(), v->getNbFrames());
            slates[i]->setShownIndex(v->getSlateIndex());
        }
    }
    return setError(ERROR_NONE);
}

long ClipLibDevice::writeVideoSeg(long* frames, long n, VideoEncodingTypes, Slate*,
                                  DeviceData*& data) {
    data = nullptr;
    if (n > 0 && !framesValid(frames, n))
        return setError(ERROR_WRITE, "FRAME OUTSIDE THE PARTITION.");
    auto* d = new DeviceDataVideo();
    d->ref();
    if (n > 0) d->setNbTable(frames, n);
    data = d;
    protect(frames, n);
    return setError(ERROR_NONE);
}

long ClipLibDevice::readVideoSeg(long* frames, long n, DeviceData* data) {
    auto* d = dynamic_cast<DeviceDataFrames*>(data);
    // One bad number refuses the whole segment before any reference is taken.
    if (n < 0 || (n > 0 && (!d || d->getNbFrames() < n || !d->getNbTable() ||
                            !framesValid(d->getNbTable(), n))))
        return setError(ERROR_READ, "SEGMENT DATA DAMAGED.");
    if (n == 0) return setError(ERROR_NONE);
    d->getNbTable(frames);
    std::vector<int> list = Ints(frames, n);
    map_->incRef(list.data(), int(list.size()));
    return setError(ERROR_NONE);
}

long ClipLibDevice::writeAudioSeg(PoString audioFile, long* frames, long n, unsigned bytes,
                                  AudioEncodingTypes, Slate*, DeviceData*& data) {
    data = nullptr;
    if (n > 0 && !framesValid(frames, n))
        return setError(ERROR_WRITE, "FRAME OUTSIDE THE PARTITION.");
    if (audioFile.text()[0] && !archiveHooks.incAudioRef)
        return setError(ERROR_WRITE, "AUDIO IS NOT AVAILABLE: NO AUDIO MODULE.");
    auto* d = new DeviceDataAudio();
    d->ref();
    if (n > 0) d->setNbTable(frames, n);
    d->setByteSize(bytes);
    data = d;
    protect(frames, n);
    if (audioFile.text()[0]) {
        d->setAudioFile(audioFile.text());
        archiveHooks.incAudioRef(audioFile.text());
        if (!desktop_) uncommittedAudio_.push_back(audioFile.text());
    }
    return setError(ERROR_NONE);
}

long ClipLibDevice::readAudioSeg(PoString& audioFile, long* frames, long n, DeviceData* data) {
    if (readVideoSeg(frames, n, data) == long(ARCH_FAIL)) return long(ARCH_FAIL);
    if (auto* a = dynamic_cast<DeviceDataAudio*>(data))
        if (a->getAudioFile().text()[0]) audioFile = a->getAudioFile().text();
    return setError(ERROR_NONE);
}

long ClipLibDevice::wipeSeg(unsigned long, DeviceData* data) {
    if (desktop_ || !data) return setError(ERROR_NONE);
    const long n = data->getNbFrames();
    const long* t = data->getNbTable();
    if (t && n > 0 && framesValid(t, n)) {
        const std::vector<int> list = Ints(t, n);
        pendingFrames_.insert(pendingFrames_.end(), list.begin(), list.end());
    }
    if (auto* a = dynamic_cast<DeviceDataAudio*>(data))
        if (a->getAudioFile().text()[0]) pendingAudio_.push_back(a->getAudioFile().text());
    return setError(ERROR_NONE);
}
