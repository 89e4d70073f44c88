// Test helpers of the grain nodes: the program depth and frame size, and frame buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/colordepth.h"
#include "frames/framesinit.h"

// Sets the program depth and frame size for the life of the object.
struct GrainProgram {
    GrainProgram(int depth, int width, int height) {
        ClrSetDepth(depth, 0);
        FrameWidth = (int16_t)width;
        FrameHeight = (int16_t)height;
    }
};

inline int GrainRowBytes(int width, int depth) {
    return (width * (depth == 12 ? 6 : 3) + 3) & ~3;
}

// A frame buffer of the program layout.
struct GrainFrame {
    int width, height, depth, rowBytes;
    std::vector<uint8_t> bytes;
    GrainFrame(int w, int h, int d)
        : width(w), height(h), depth(d), rowBytes(GrainRowBytes(w, d)),
          bytes((size_t)GrainRowBytes(w, d) * h, 0) {}
    uint8_t* data() { return bytes.data(); }
    // Channel c of pixel (x, y) as a level (12 bits: the word's top 12 bits).
    int level(int x, int y, int c) const {
        const size_t at = (size_t)y * rowBytes;
        if (depth == 8) return bytes[at + (size_t)x * 3 + c];
        uint16_t w;
        std::memcpy(&w, &bytes[at + (size_t)x * 6 + 2 * c], 2);
        return w >> 4;
    }
    void set(int x, int y, int c, int v) {
        const size_t at = (size_t)y * rowBytes;
        if (depth == 8) {
            bytes[at + (size_t)x * 3 + c] = (uint8_t)v;
        } else {
            const uint16_t w = (uint16_t)(v * 16 + v / 256);
            std::memcpy(&bytes[at + (size_t)x * 6 + 2 * c], &w, 2);
        }
    }
    void fill(int v) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                for (int c = 0; c < 3; c++)
                    set(x, y, c, v);
    }
};

// A temporary file holding a text, removed with the object.
struct GrainTempFile {
    std::string path;
    explicit GrainTempFile(const std::string& text) {
        char name[] = "/tmp/grainXXXXXX";
        const int fd = mkstemp(name);
        path = name;
        FILE* f = fdopen(fd, "w");
        fputs(text.c_str(), f);
        fclose(f);
    }
    ~GrainTempFile() { std::remove(path.c_str()); }
};
