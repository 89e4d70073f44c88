// The frame-id map: process-local identities of the current partition's frames, saved whole as
// ".frameidmap" (big-endian: magic, count, then 16 bytes per frame). A save goes to a temporary
// file renamed over the old one, so a failed save keeps the last good map.
#include "frames/frameidmap.h"

#include "base/savefile.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include <endian.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using libio::FrameId;

namespace {

// Keeps one identity per frame of the current partition in memory, indexed by frame number, and
// mirrors it to a file. initFrameIdMap must come first: it sizes the map, loads the file, drops
// identities of unreferenced frames and saves. After that, lookups and edits work on Map and set
// Dirty when they change an entry, and saveFrameIdMap writes only if Dirty is set. freeFrameIdMap
// is needed before another initialisation. Frames 0 to 9 are exempt from the reference checks and
// left out of scans.
std::vector<FrameId> Map;
// Separate from Map being empty, because a map of size 0 also counts as built.
bool MapBuilt = false;
bool Dirty = false;
std::string MapPath;

[[noreturn]] void Contract(const char* condition) {
    std::fprintf(stderr, "Assertion failed: %s, frameidmap\n", condition);
    std::abort();
}

// Without a map the size is 0, so every frame number aborts here.
void CheckFrame(int frame) {
    if (!(0 <= frame && frame < int(Map.size())))
        Contract("0 <= frameNb && frameNb < frameIdMapSize");
}

void ClearAll() {
    std::fill(Map.begin(), Map.end(), libio::NULL_FRAME_ID);
    Dirty = true;
}

// Loops because read may deliver fewer bytes than asked; reaching the end of the file early counts
// as failure.
bool ReadAll(int fd, void* p, size_t n) {
    auto* c = static_cast<char*>(p);
    while (n) {
        ssize_t r = read(fd, c, n);
        if (r <= 0) return false;
        c += r;
        n -= size_t(r);
    }
    return true;
}

int Load() {
    int fd = open(MapPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ClearAll();
        // A partition without a map file is a normal start, not an error; other open failures are
        // reported. Either way the map is all null.
        return errno == ENOENT ? 0 : -1;
    }
    uint8_t head[8];
    if (!ReadAll(fd, head, sizeof head)) {
        close(fd);
        ClearAll();
        return -1;
    }
    uint32_t magic, count;
    std::memcpy(&magic, head, 4);
    std::memcpy(&count, head + 4, 4);
    magic = be32toh(magic);
    // Read as signed, so a count of 2^31 or more turns negative and is rejected with a bad magic.
    const int32_t n = int32_t(be32toh(count));
    if (magic != FRAME_ID_MAP_MAGIC || n < 0) {
        close(fd);
        unlink(MapPath.c_str());
        ClearAll();
        return -1;
    }
    // The file may come from a different size. With 100 entries in the file and 80 frames only 80
    // are read; with 50 entries the other 30 frames become null and the map dirty.
    const size_t take = std::min<size_t>(size_t(n), Map.size());
    std::vector<uint8_t> bytes(take * 16);
    // The entries go through a separate buffer, so a truncated file leaves a cleared map rather
    // than a half-filled one.
    if (!ReadAll(fd, bytes.data(), bytes.size())) {
        close(fd);
        ClearAll();
        return -1;
    }
    for (size_t i = 0; i < take; ++i)
        Map[i] = FrameId(bytes.data() + i * 16);
    if (take < Map.size()) {
        std::fill(Map.begin() + long(take), Map.end(), libio::NULL_FRAME_ID);
        Dirty = true;
    }
    return close(fd) == 0 ? 0 : -1;
}

int Save() {
    std::vector<uint8_t> bytes(8 + 16 * Map.size());
    const uint32_t magic = htobe32(FRAME_ID_MAP_MAGIC), count = htobe32(uint32_t(Map.size()));
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &count, 4);
    for (size_t i = 0; i < Map.size(); ++i)
        Map[i].Store(bytes.data() + 8 + 16 * i);
    // Replaced whole: a full disk leaves the last map, a link at its name is refused.
    if (SaveFileWhole(MapPath.c_str(), bytes.data(), bytes.size(), 0600) != 0) return -1;
    // Reached only after a successful write; a failed one leaves Dirty as it was, so changes still
    // pending are tried again by the next saveFrameIdMap.
    Dirty = false;
    return 0;
}

} // namespace

int initFrameIdMap(int size) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    if (!pm) Contract("current partition manager");
    if (MapBuilt) Contract("! frameIdMap");
    if (size < 0) return -1;
    Map.assign(size_t(size), libio::NULL_FRAME_ID);
    MapBuilt = true;
    Dirty = false;
    MapPath = std::string(pm->getPartitionTable()->path) + "/.frameidmap";
    int result = Load();
    // A frame nobody references must not keep an old identity, or setFrameId would abort when the
    // frame is used again.
    for (int f = 10; f < size; ++f)
        if (getFrameRef(f) == 0 && !Map[size_t(f)].IsNull()) {
            Map[size_t(f)] = libio::NULL_FRAME_ID;
            Dirty = true;
        }
    const int saved = Save();
    // A failed load is reported even when the save worked. The map is built all the same, so a
    // second call without freeFrameIdMap aborts.
    return result != 0 ? -1 : saved;
}

int getFrameIdMapSize() {
    return int(Map.size());
}

// Answers from the map if it can, then from the frame's slot on disk, and finally with a
// default-constructed FrameId, which must differ from NULL_FRAME_ID. Whatever is found stays in
// the map, so later calls return the same identity.
FrameId getFrameId(int frame) {
    CheckFrame(frame);
    if (frame >= 10 && !getFrameRef(frame)) Contract("getFrameRef( frameNb )");
    FrameId& e = Map[size_t(frame)];
    if (e.IsNull()) {
        if (libio::PartitionManager* pm = getCurrentPartitionManager()) e = pm->readFrameId(frame);
        Dirty = true;
    }
    if (e.IsNull()) {
        e = FrameId();
        Dirty = true;
    }
    if (e.IsNull()) Contract("! frameId.IsNull()");
    return e;
}

int getFrameNb(const FrameId& id) {
    if (id.IsNull()) Contract("! frameId.IsNull()");
    // A linear search; if two frames share an identity, the lowest number wins.
    for (size_t i = 0; i < Map.size(); ++i)
        if (Map[i] == id) return int(i);
    return -1;
}

void setFrameId(int frame, const FrameId& id) {
    CheckFrame(frame);
    if (frame >= 10 && !getFrameRef(frame)) Contract("getFrameRef( frameNb )");
    // Only an empty entry can be filled, and not with a null identity; replacing one needs
    // resetFrameId first.
    if (!Map[size_t(frame)].IsNull() || id.IsNull()) Contract("frameIdMap[ frameNb ].IsNull()");
    Map[size_t(frame)] = id;
    Dirty = true;
}

void resetFrameId(int frame) {
    if (frame < 0 || frame >= int(Map.size())) return; // no map yet: nothing to forget
    if (Map[size_t(frame)].IsNull()) return;
    Map[size_t(frame)] = libio::NULL_FRAME_ID;
    Dirty = true;
}

int saveFrameIdMap() {
    if (!MapBuilt || !Dirty) return 0;
    return Save();
}

int deleteFrameIdMap(const char* directory) {
    std::string path = std::string(directory) + "/.frameidmap";
    return unlink(path.c_str());
}

void recoverFrameId(int frame) {
    CheckFrame(frame);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    // Overwrites the entry with what the slot holds, even if that is null, and unlike getFrameId
    // does not require the frame to be referenced.
    Map[size_t(frame)] = pm ? pm->readFrameId(frame) : libio::NULL_FRAME_ID;
    Dirty = true;
}

int scanFrameIdMap(int* out, int tableSize, int sort) {
    // The caller's array is written without further checks, so its size has to match the map.
    if (tableSize != int(Map.size())) Contract("tableSize == frameIdMapSize");
    std::vector<std::pair<int, FrameId>> list;
    for (int f = 10; f < int(Map.size()); ++f)
        if (!Map[size_t(f)].IsNull()) list.emplace_back(f, Map[size_t(f)]);
    // Sorting puts equal identities next to each other, and the stable sort keeps them in
    // ascending frame order.
    if (sort)
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return libio::compareFrameId(&a.second, &b.second) < 0;
        });
    for (size_t i = 0; i < list.size(); ++i)
        out[i] = list[i].first;
    return int(list.size());
}

bool frameIdMapDirty() {
    return Dirty;
}

// Changes not yet saved are lost, so saveFrameIdMap has to come before this.
void freeFrameIdMap() {
    Map.clear();
    MapBuilt = false;
    Dirty = false;
    MapPath.clear();
}
