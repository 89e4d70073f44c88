// What the operator can do about a library, desktop or clip file that keeps its partition
// closed: put back its copy from one of the clip directory's backups ("<dir>.bak1.tar", the
// older "<dir>.bak2.tar"), or start without it. Either way the damaged file is kept, renamed
// aside, and the frames it may hold stay taken through a held-frames list beside it (see
// HELD_FRAMES_SUFFIX): those its backups' copies list, those a damaged clip file still lists,
// and every frame written since its newest copy was taken that no other file holds (its clips
// may have gained them since). Nothing here opens the partition.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The write time (seconds) of the identity in a frame's slot, -1 when the slot holds none.
using SlotWriteTime = std::function<int64_t(int frame)>;

// Whether backup 1 or 2 of the clip directory holds a copy of the file (a name in the clip
// directory, or a path in it).
bool partitionBackupHolds(const char* clipDirectory, const char* file, int backup);

// Renames the file aside ("<name>.aside-<date and time>") after writing its held-frames list.
// 0 with *said naming the new name and how many frames stay taken; -1 with *said saying why
// (the file is then where it was).
int setAsidePartitionFile(const char* clipDirectory, const char* file, int nbFrames,
                          const SlotWriteTime& slotTime, std::string* said);

// Sets the file aside as above, then puts its copy from the backup in its place. 0 or -1 with
// *said as above; a backup without a readable copy leaves everything as it was.
int restorePartitionFile(const char* clipDirectory, const char* file, int backup, int nbFrames,
                         const SlotWriteTime& slotTime, std::string* said);

// The frames the file may hold, as a set-aside keeps them; what it found out in *how.
std::vector<int> partitionFileMayHold(const char* clipDirectory, const char* file, int nbFrames,
                                      const SlotWriteTime& slotTime, std::string* how);
