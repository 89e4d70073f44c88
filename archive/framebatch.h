// Frames moved between the framestore and a file in batches, the reading side on a helper
// thread while the caller writes the batch before: a run of frames that lie end to end in the
// file goes in one transfer, from buffers aligned for the device, and the framestore and the
// file are busy at the same time instead of in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One frame of a move: its framestore frame (or -1: its place in the file is skipped) and its
// byte offset in the file.
struct FrameBatchItem {
    long frame;
    unsigned long long offset;
};

// Items cut into batches: consecutive items that lie end to end in the file, at most
// maxBytes together (one item at least). Returns the index of each batch's first item, and the
// item count as the last entry.
std::vector<size_t> frameBatchCut(const std::vector<FrameBatchItem>& items, size_t frameBytes,
                                  size_t maxBytes);

// The bytes a batch holds at most: a few megabytes, whole frames.
size_t frameBatchBytes(size_t frameBytes);

// Writes count frames of frameBytes each, end to end in the file from offset at, from
// buffer's slots slotBytes apart, in as few calls as the system allows.
bool frameBatchWrite(int fd, const uint8_t* buffer, size_t slotBytes, size_t frameBytes,
                     size_t count, unsigned long long at);

// Runs fill(first, count, buffer) for each batch on a helper thread, up to two batches ahead,
// and drain(first, count, buffer) for each on the calling thread, in order. Frame k of a batch
// is at buffer + k x slotBytes (at least the frame's bytes: room for what the framestore
// reads, whole blocks). A fill that fails
// (false) or a drain that stops (false) ends the move: no later drain runs. An exception thrown
// by fill is thrown again in the caller. Returns whether every batch was filled and drained.
bool frameBatchMove(const std::vector<size_t>& cuts, size_t slotBytes,
                    const std::function<bool(size_t, size_t, uint8_t*)>& fill,
                    const std::function<bool(size_t, size_t, uint8_t*)>& drain);
