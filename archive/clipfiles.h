// Clip files (".clipseg"): a clip whose frames are already in the framestore, handed to a
// library by another program and absorbed when the library is next opened; the video segments
// of the partition's libraries as records; and the rebuild of a partition's frame reference
// map from its libraries, desktop and clip files, which every program that opens a partition
// installs with SetPartitionMapFiller. Functions return 0 or one of the codes below, whose
// texts getClipLibMgtError gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace libio {
class FrameRefMapSA;
}

enum ClipLibMgtCode {
    CLIPLIB_OK = 0,
    CLIPLIB_SCAN = 1,
    CLIPLIB_OPEN_LIBRARY = 2,
    CLIPLIB_READ_TOC = 3,
    CLIPLIB_BAD_SEG_PATH = 4,
    CLIPLIB_NO_SEGMENT = 5,
    CLIPLIB_NO_MEMORY = 6,
    CLIPLIB_CREATE_CLIP_FILE = 7,
    CLIPLIB_OPEN_CLIP_FILE = 8,
    CLIPLIB_CLOSE_CLIP_FILE = 9,
    CLIPLIB_BAD_MAGIC = 10,
    CLIPLIB_READ_HEADER = 11,
    CLIPLIB_READ_FRAMES = 12,
    CLIPLIB_WRITE_HEADER = 13,
    CLIPLIB_WRITE_FRAMES = 14,
};

constexpr uint32_t CLIP_FILE_MAGIC = 0xAC1DC0DE;
constexpr int CLIP_FILE_NAME_BYTES = 1024;
constexpr int CLIP_FILE_HEADER_BYTES = 1036;

struct VideoSegInfo {
    char libraryPath[1024];
    char name[1024];
    char* description; // owned, may be null
    char* comment;     // owned, may be null
    int32_t creationTime;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t nbFrames;
    int32_t* frames; // owned, nbFrames entries
};

// Reads a whole clip file. The count must be 0 or more and match what the file holds; a file
// that fails any check is refused whole (info stays null).
int readClipFile(const char* path, VideoSegInfo*& info);
// Writes "<library path>@<name>@<creation time>.clipseg" as given, mode 0600; a failed write
// leaves no file behind.
int writeClipFile(const VideoSegInfo& info);
// Publishes the record for other processes: written whole under a temporary name in the
// library's directory, synced, then linked to its name without replacing a file already there
// (a clip of the same name made in the same second takes the next second, which is then
// stored in info.creationTime). Readers never see a partial file. 0 or a code as above.
int publishClipFile(VideoSegInfo& info);
// Forms the clip file name of the record into out (at most size bytes); false when too long.
bool clipFileName(const VideoSegInfo& info, char* out, size_t size);
// Whether the record's frames can be trusted on their own: each within 10 .. nbFrames - 1 of a
// partition of nbFrames, none listed twice. False with *why naming the first wrong frame.
bool clipFileFramesSound(const VideoSegInfo& info, int nbFrames, std::string* why);
// The clip files of a clip directory that the rebuild of its partition's map refuses (frames
// outside the partition, repeated, or held by a library, the desktop or an earlier clip file),
// and those that cannot be read, each with why, as {path, why}. 0, or the code of a library
// or desktop that cannot be read (nothing can then be checked).
int clipFilesRefused(const char* clipDirectory, int nbFrames,
                     std::vector<std::pair<std::string, std::string>>* refused);
// As clipFilesRefused, and every library or desktop that cannot be read besides (the check
// goes on past it, its frames then unknown to it), so that one look names every file that
// keeps the partition closed. 0, or the code of a directory that cannot be scanned.
int partitionFilesRefused(const char* clipDirectory, int nbFrames,
                          std::vector<std::pair<std::string, std::string>>* refused);
// What the operator can do about a file that keeps the partition closed: the clip directory's
// backups, or moving the file away.
std::string partitionFilesAdvice(const char* clipDirectory);
// The file at which the last rebuild of a partition's map (in this thread) stopped: its full
// path, empty when none did.
const char* partitionRefusedFile();
// Files ending so hold the frames that a file set aside may hold, in the clip file's layout
// (magic, the set-aside file's name, the time written, the count, the frames). The rebuild of
// the partition's map holds each of their frames, whatever else holds it.
constexpr const char* HELD_FRAMES_SUFFIX = ".heldset";
// Which frames the readable libraries, desktop, clip files and held frames of a clip directory
// hold (nbFrames flags), and which files cannot be read, as partitionFilesRefused says.
int framesHeldByPartitionFiles(const char* clipDirectory, int nbFrames, std::vector<uint8_t>* held,
                               std::vector<std::pair<std::string, std::string>>* refused);
// Writes a list of held frames at path, whole or not at all; path must not exist yet.
int writeHeldFrames(const char* path, const char* name, const std::vector<int>& frames);
// Removes the temporaries ".clipseg-<pid>.tmp" of clip-file writers that no longer run;
// answers how many went.
int removeDeadClipFileTemporaries(const char* clipDirectory);
// Whether the library already holds the clip of a clip file: a video segment named `name` (the
// clip's name as a clip keeps it) with the record's creation time and the same frames in the
// same order. An absorption cut short between writing the library and deleting the clip file
// leaves such a pair behind. 0 with *held set (a library not created yet holds nothing), or 2
// or 3 when the library cannot be read.
int clipFileHeldByLibrary(const char* libraryPath, const char* name, const VideoSegInfo& info,
                          bool* held);
int getVideoSegInfo(const char* segPath, VideoSegInfo*& info);
void deleteVideoSegInfo(VideoSegInfo*& info);
// Library path, segment name and date of "lib@name[@date]"; each buffer holds 1024 bytes.
int chopSegPath(const char* segPath, char* library, char* name, char* date);
int listPartitionVideoSeg(const char* clipDirectory);
const char* getClipLibMgtError(int code);

// The partition map filler: libraries add one reference per frame, the desktop shields its
// frames, then clip files (in name order) add one reference per frame. Non-zero (and a message
// on standard error naming the file) when a file cannot be read; the partition then stays
// closed. A clip file whose frames cannot be trusted (see clipFilesRefused) is refused alone:
// named on standard error, none of its frames counted. Temporaries of dead writers go first.
int initPartitionFrameRefMap(libio::FrameRefMapSA* map, const char* clipDirectory);
