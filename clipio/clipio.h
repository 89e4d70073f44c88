// Clip I/O for programs beside zinth: open a clip of the configured framestore partition for
// writing, write its frames one by one, and publish it as a clip file that the partition's
// library takes in. The volume is shared with a running zinth (as a slave) or opened alone; the
// partition's map is rebuilt by the same filler as zinth's, so frames of stored clips are never
// taken.
#pragma once

#include <cstddef>
#include <cstdint>

struct ClipIoState;

// The first four integers are the caller's view of the clip's frames.
struct ClipIoRecord {
    int32_t width;
    int32_t height;
    int32_t depth;     // 3, 128, 130 or 134
    int32_t frameSize; // bytes of one frame buffer: width × height × pixel bytes, bottom row first
    ClipIoState* state;
};
static_assert(sizeof(int32_t) * 4 == 16 && offsetof(ClipIoRecord, state) >= 16);

// name is "clip" (default library) or "library/clip" (an existing library); mode "w" only.
// 0, or -1 with a message on standard error.
int ClipOpen(ClipIoRecord* rec, const char* name, const char* mode);
// Writes the buffer as frame n of the clip (clips keep their frames in frame-number order). 0 when written; 1 while another
// process holds the volume lock (nothing done: try again later); -1 with a message on standard
// error when it cannot be written (no free frame, a storage failure).
int ClipWriteFrame(ClipIoRecord* rec, int n, const void* buffer);
// Publishes the frames written so far as a clip file and detaches. 0, or -1 with a message.
int ClipClose(ClipIoRecord* rec);
// The clip file ClipClose published last (empty before).
const char* ClipLastPublished();
