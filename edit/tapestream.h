// The tape stream of frames: a 512-byte big-endian header in one of three layouts, then one
// fixed-size record per frame, moved in calls of a block size. Pure functions over bytes and
// descriptors, shared by the tape page and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TAPE_HEADER_SIZE = 512;
constexpr uint16_t TAPE_MAGIC_OLD = 42422;    // 0xA5B6: 8-bit RGB, no version, format 0
constexpr uint16_t TAPE_MAGIC_COMPAT = 42423; // 0xA5B7: depth code 3
constexpr uint16_t TAPE_MAGIC = 42424;        // 0xA5B8: with the framestore depth code

struct TapeHeader {
    uint16_t magic = TAPE_MAGIC;
    float version = 1.1f;
    int32_t frames = 0; // 32 bits, as the header holds it
    int16_t width = 0, height = 0;
    int32_t recordSize = 0;
    char name[64] = {};
    int32_t format = 0, fileFormat = 0;
    int16_t depth = 3;
};

void TapeHeaderWrite(const TapeHeader& h, uint8_t out[TAPE_HEADER_SIZE]);
// 0 when the header is one of the three layouts with version 1.1 (within 0.0001) and a geometry
// whose record holds one frame; else 635 (a bad magic, version or geometry), with the header as
// far as it was read.
int TapeHeaderRead(const uint8_t in[TAPE_HEADER_SIZE], TapeHeader* h);

// Bytes of one frame of a geometry at a framestore depth code, as its slot holds it: rows of
// 3 and 130 three bytes a pixel and of 134 six, padded to 4 bytes; 4 and 131 four bytes a pixel,
// 8 and 132 eight; 128 and 133 groups of eight pixels in 36 bytes, 129 of two in 12; 0 for a
// code not known.
uint64_t TapeFrameBytes(int width, int height, int depth);

// Moves length bytes in calls of blockSize bytes (the last call the remainder). A call that
// moves part of its bytes, or is interrupted by a signal, is continued; 1 at the first call that
// fails or moves nothing, with errno kept; else 0.
// Called when a call was interrupted, before it is continued: a task being stopped leaves there.
extern void (*TapeInterrupted)();
int TapeWriteBlocks(int fd, const void* data, size_t length, size_t blockSize);
int TapeReadBlocks(int fd, void* data, size_t length, size_t blockSize);
