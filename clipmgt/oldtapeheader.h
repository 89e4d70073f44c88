// The header of the older video-tape archives: 1,120,044 bytes (big-endian integers) carried by
// the video-tape coder's older layout, recorded three times at the archive's start, listing up
// to 8000 clips by their place on the tape, name and start timecode. Decoding and checking are
// headless, on frames the caller captured, so that the page only captures and loads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/videotapecode.h"

constexpr size_t kOcmHeaderBytes = 1120044;
constexpr int kOcmMaxClips = 8000;
constexpr int kOcmVersion = 3;
// Frame offsets from the archive position, and the frames captured of a header copy.
constexpr int kOcmCopyStride = 385, kOcmCopyFrames = 85, kOcmContentsOffset = 1155;

struct OcmClipRecord {
    int32_t offset = 0;  // of the clip's first frame from the archive position
    int32_t length = 0;  // frames
    char name[128] = {}; // at most 127 characters, always terminated
    uint8_t tc[4] = {};  // start timecode: hours, minutes, seconds, frames
};

struct OcmArchiveHeader {
    int32_t version = 0; // 0: not read
    int32_t width = 0, height = 0, depth = 0;
    int32_t count = 0;
    std::vector<OcmClipRecord> clips; // the first `count` records
};

// Reads the fields out of the decoded bytes (kOcmHeaderBytes of them). A clip count above
// 8000 or below 0, or a record with a negative offset or length, is refused (false, *why the
// text): the records are never read past the 8000 the header holds.
bool ocmParseHeader(const uint8_t* bytes, OcmArchiveHeader* header, std::string* why);

// Decodes one captured header copy (frames from the source, at most 61 searched for the sync
// mark) into bytes; false with *log the console line when it fails ("Cannot align archives
// header frames.", "Cannot decode archives header." for a group before the last, "Invalid
// archives header checksum." for the last).
bool ocmDecodeHeaderBytes(int width, int height, const VideoTapeCoder::FrameSource& source,
                          std::vector<uint8_t>* bytes, std::string* log);

// The header against the framestore: empty when it matches, else the text to raise, with *log
// the console line that says what differed.
std::string ocmCheckHeader(const OcmArchiveHeader& header, int width, int height, int depth,
                           std::string* log);
