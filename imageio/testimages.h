// Test helpers for the image-file library: deterministic pictures, PPM/PGM/PAM files (the
// neutral format the outside tools read and write), and frame-buffer access.
#pragma once

#include "imageio/imageio.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testimages {

// A picture with its rows from the top, as PNM files hold them.
struct Picture {
    int width = 0, height = 0, channels = 0; // 1, 3 or 4
    int maxval = 255;
    std::vector<uint16_t> samples; // width * height * channels, top row first
    uint16_t at(int x, int y, int c) const {
        return samples[(size_t(y) * width + x) * channels + c];
    }
};

// Noise with runs and flat areas, so run-length coders meet both literals and runs.
inline Picture Pattern(int width, int height, int channels, int maxval = 255, uint32_t seed = 1) {
    Picture p{width, height, channels, maxval, {}};
    p.samples.resize(size_t(width) * height * channels);
    uint32_t s = seed * 2654435761u + 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                s = s * 1103515245u + 12345u;
                uint32_t v;
                if (y % 4 == 1)
                    v = uint32_t(x / 7 * 37 + c * 50); // runs
                else if (y % 4 == 3)
                    v = uint32_t(c * 90 + 20); // flat rows
                else
                    v = (s >> 8); // noise
                p.samples[(size_t(y) * width + x) * channels + c] =
                    uint16_t(v % (uint32_t(maxval) + 1));
            }
    return p;
}

inline void WritePnm(const std::filesystem::path& file, const Picture& p) {
    std::ostringstream h;
    if (p.channels == 4 || (p.channels == 1 && false)) {
        h << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height << "\nDEPTH " << p.channels
          << "\nMAXVAL " << p.maxval << "\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    } else {
        h << (p.channels == 1 ? "P5" : "P6") << "\n"
          << p.width << " " << p.height << "\n"
          << p.maxval << "\n";
    }
    std::string out = h.str();
    for (uint16_t v : p.samples) {
        if (p.maxval > 255) out.push_back(char(v >> 8));
        out.push_back(char(v));
    }
    std::ofstream(file, std::ios::binary) << out;
}

// Reads P5, P6 and P7 files (8 or 16 bits).
inline bool ReadPnm(const std::filesystem::path& file, Picture* p) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic == "P7") {
        std::string key;
        p->channels = 0;
        while (in >> key && key != "ENDHDR") {
            if (key == "WIDTH")
                in >> p->width;
            else if (key == "HEIGHT")
                in >> p->height;
            else if (key == "DEPTH")
                in >> p->channels;
            else if (key == "MAXVAL")
                in >> p->maxval;
            else
                std::getline(in, key);
        }
    } else if (magic == "P5" || magic == "P6") {
        in >> p->width >> p->height >> p->maxval;
        p->channels = magic == "P5" ? 1 : 3;
    } else {
        return false;
    }
    in.get();
    size_t n = size_t(p->width) * p->height * p->channels;
    p->samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        int hi = p->maxval > 255 ? in.get() : 0;
        int lo = in.get();
        if (lo < 0 || hi < 0) return false;
        p->samples[i] = uint16_t(hi << 8 | lo);
    }
    return true;
}

// A frame buffer pair of the library's layout, at 8 or 12 bits.
struct Frame {
    IMImageRecord rec;
    std::vector<uint16_t> colour, alpha;
    Frame(int width, int height, int frameBits, int channels) {
        colour.assign(size_t(width) * height * 3, 0);
        alpha.assign(size_t(width) * height * 3, 0);
        rec.colour = colour.data();
        rec.alpha = alpha.data();
        rec.width = int16_t(width);
        rec.height = int16_t(height);
        rec.frameBits = frameBits;
        rec.channels = int16_t(channels);
    }
    // Sample c of pixel (x, y), y counted from the bottom; c 3 is alpha.
    unsigned get(int x, int y, int c) const {
        size_t i = (size_t(y) * rec.width + x) * 3 + (c == 3 ? 0 : c);
        const void* buf = c == 3 ? alpha.data() : colour.data();
        return rec.frameBits == 8 ? static_cast<const uint8_t*>(buf)[i]
                                  : static_cast<const uint16_t*>(buf)[i];
    }
    void set(int x, int y, int c, unsigned v) {
        size_t i = (size_t(y) * rec.width + x) * 3 + (c == 3 ? 0 : c);
        void* buf = c == 3 ? alpha.data() : colour.data();
        if (rec.frameBits == 8)
            static_cast<uint8_t*>(buf)[i] = uint8_t(v);
        else
            static_cast<uint16_t*>(buf)[i] = uint16_t(v);
    }
    // Loads a picture (top row first) into the frame; 8-bit samples at 8 bits, else words.
    void put(const Picture& p) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                for (int c = 0; c < p.channels; ++c)
                    set(x, p.height - 1 - y, c, p.at(x, y, c));
    }
};

} // namespace testimages
