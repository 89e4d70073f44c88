// The older video-tape archives' header: decoding, reading and checking. See oldtapeheader.h.
#include "clipmgt/oldtapeheader.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns the header's raw bytes into checked records. ocmDecodeHeaderBytes recovers the bytes from
// captured frames, ocmParseHeader reads the big-endian fields from them, and ocmCheckHeader
// compares the result with the framestore; they are meant to run in that order. Each reports
// failure by a text for the caller to print or raise.
int32_t Int32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// Record i starts at 44 + 140 * i, so the second one is at 184. Within a record the offset is at
// 0, the length at 4, the name at 8 and the timecode at 136.
constexpr size_t kRecordsAt = 44, kRecordBytes = 140;
static_assert(kRecordsAt + kOcmMaxClips * kRecordBytes == kOcmHeaderBytes,
              "the header is its fields and 8000 clip records");

// The format must hold exactly two %d, as the lines in ocmCheckHeader do.
std::string Printed(const char* format, int a, int b) {
    char line[128];
    std::snprintf(line, sizeof line, format, a, b);
    return line;
}

} // namespace

bool ocmParseHeader(const uint8_t* bytes, OcmArchiveHeader* header, std::string* why) {
    // Filled locally and moved out at the end, so a refusal leaves the caller's header as it was.
    OcmArchiveHeader h;
    h.version = Int32(bytes);
    h.width = Int32(bytes + 12);
    h.height = Int32(bytes + 16);
    h.depth = Int32(bytes + 20);
    h.count = Int32(bytes + 24);
    // Must come before the resize, where a negative count would become a huge size.
    if (h.count < 0 || h.count > kOcmMaxClips) {
        *why = "INVALID ARCHIVES CLIP COUNT.";
        return false;
    }
    h.clips.resize(size_t(h.count));
    for (int i = 0; i < h.count; ++i) {
        const uint8_t* r = bytes + kRecordsAt + size_t(i) * kRecordBytes;
        OcmClipRecord& c = h.clips[size_t(i)];
        c.offset = Int32(r);
        c.length = Int32(r + 4);
        if (c.offset < 0 || c.length < 0) {
            *why = "INVALID ARCHIVES CLIP RECORD.";
            return false;
        }
        std::memcpy(c.name, r + 8, 127);
        c.name[127] = 0;
        std::memcpy(c.tc, r + 136, 4);
    }
    *header = std::move(h);
    return true;
}

bool ocmDecodeHeaderBytes(int width, int height, const VideoTapeCoder::FrameSource& source,
                          std::vector<uint8_t>* bytes, std::string* log) {
    VideoTapeCoder coder(width, height, 3, VideoTapeLayout::Older);
    bytes->assign(kOcmHeaderBytes, 0);
    // Alignment consumes frames up to the sync mark, and decodeBuffer continues from the same
    // source.
    if (!coder.alignFrames(source)) {
        *log = "Cannot align archives header frames.";
        return false;
    }
    if (coder.decodeBuffer(bytes->data(), bytes->size(), source)) return true;
    // Sets count from 0: with three sets, a failure in set 2 is reported as the checksum, and one
    // in set 0 as a decoding failure.
    const long last = coder.setsFor(kOcmHeaderBytes) - 1;
    *log = coder.failedSet() >= 0 && coder.failedSet() == last ? "Invalid archives header checksum."
                                                               : "Cannot decode archives header.";
    return false;
}

std::string ocmCheckHeader(const OcmArchiveHeader& header, int width, int height, int depth,
                           std::string* log) {
    struct {
        int tape, ours;
        const char* line;
        const char* text;
    } checks[] = {
        {header.version, kOcmVersion, "Tape format version %d != Software format version %d",
         "INCOMPATIBLE ARCHIVES FORMAT VERSION."},
        {header.width, width, "Tape frame width %d != Framestore frame width %d",
         "INCOMPATIBLE FRAME WIDTH."},
        {header.height, height, "Tape frame height %d != Framestore frame height %d",
         "INCOMPATIBLE FRAME HEIGHT."},
        {header.depth, depth, "Tape frame depth %d != Framestore frame depth %d",
         "INCOMPATIBLE FRAME DEPTH."},
    };
    // The first difference in table order wins: a wrong version hides a wrong width.
    for (auto& c : checks)
        if (c.tape != c.ours) {
            *log = Printed(c.line, c.tape, c.ours);
            return c.text;
        }
    log->clear();
    return "";
}
