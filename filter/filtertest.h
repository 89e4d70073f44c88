// What the filter tests share: whole frames of the operators' frame size with the scratch
// buffers the engine uses, and a filter with one stage set.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "filter/filter.h"
#include "frame/colordepth.h"
#include "ip/ipinit.h"
#include "tasks/mptest.h"

// The frame size of the whole-frame operators with their table and accumulation buffers, and
// the program-wide depth, for the life of the object.
// The previous size, buffers and depth come back afterwards.
struct FilterFrameSize {
    std::vector<uint64_t> intern, acc;
    void *oldIntern = IP_InternBuf, *oldAcc = IP_InternAcBuf;
    int oldW = IP_FrameWidth, oldH = IP_FrameHeight, oldBits = ClrGetBitPerChnl();
    FilterFrameSize(int w, int h, int bits = 8) {
        ClrSetDepth(bits, 0);
        intern.assign((size_t)w * h + 16, 0);
        acc.assign((size_t)w * h * 2 + 16, 0);
        IP_Init(intern.data(), acc.data(), w, h, w * h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0);
        FilterEngineInit();
    }
    ~FilterFrameSize() {
        IP_Init(oldIntern, oldAcc, oldW, oldH, oldW * oldH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                0, 0, 0, 0);
        ClrSetDepth(oldBits == 12 ? 12 : 8, 0);
        FilterEngineInit();
    }
};

// One whole frame at the program-wide depth.
struct Picture {
    int fmt;
    std::vector<uint8_t> bytes;
    explicit Picture(int format = CLR_FMT_RGB)
        : fmt(format), bytes((size_t)ClrGetBytePerPixel(format) * IP_FramePixelSize, 0) {}
    void* data() { return bytes.data(); }
    int el() const { return ClrGetNbOfElements(fmt); }
    // Channel value (not the stored word) of pixel (x, y).
    int at(int x, int y, int c) const {
        const long i = ((long)y * IP_FrameWidth + x) * el() + c;
        if (ClrGetBitPerChnl() == 12) return reinterpret_cast<const uint16_t*>(bytes.data())[i] >> 4;
        return bytes[i];
    }
    void set(int x, int y, int c, int v) {
        const long i = ((long)y * IP_FrameWidth + x) * el() + c;
        if (ClrGetBitPerChnl() == 12)
            reinterpret_cast<uint16_t*>(bytes.data())[i] = (uint16_t)(v << 4);
        else
            bytes[i] = (uint8_t)v;
    }
    void random(unsigned seed) {
        std::mt19937 rng(seed);
        const int lmt = ClrGetLmt();
        for (int y = 0; y < IP_FrameHeight; y++)
            for (int x = 0; x < IP_FrameWidth; x++)
                for (int c = 0; c < el(); c++)
                    set(x, y, c, (int)(rng() % (lmt + 1)));
    }
    bool operator==(const Picture& o) const { return bytes == o.bytes; }
};

// The five buffers of one FilterRegion call.
struct Buffers {
    Picture src, res, fil, w1, w2;
    explicit Buffers(int fmt = CLR_FMT_RGB) : src(fmt), res(fmt), fil(fmt), w1(fmt), w2(fmt) {}
    void run(const FilterRecord& f) {
        Rect r{0, 0, IP_FrameWidth - 1, IP_FrameHeight - 1};
        FilterRegion(src.data(), res.data(), fil.data(), w1.data(), w2.data(), &r, src.fmt, &f);
    }
};

// A filter of default stages, all off.
inline FilterRecord EmptyFilter() {
    FilterRecord f;
    FilterRecordDefaults(&f);
    return f;
}

// A matrix stage of the given size whose window holds kernel k (rows top to bottom: b, then
// columns: a).
inline FilterStage MatrixStage(int size, const std::vector<float>& k) {
    FilterStage s = FilterDefaultStage;
    s.MatrixInfo.Enable = 1;
    s.MatrixInfo.Size = size;
    s.MatrixInfo.Matrix[5][5] = 0;
    const int h = size / 2;
    for (int b = 0; b < size; b++)
        for (int a = 0; a < size; a++)
            s.MatrixInfo.Matrix[5 - h + a][5 - h + b] = k[(size_t)b * size + a];
    return s;
}

inline FilterStage ProcessStage(int process, int rw = 1, int rh = 1, int edge = 0) {
    FilterStage s = FilterDefaultStage;
    s.MatrixInfo.Enable = 1;
    s.ProcessInfo.Type = 1;
    s.ProcessInfo.Process = process;
    s.ProcessInfo.RectWidth = rw;
    s.ProcessInfo.RectHeight = rh;
    s.ProcessInfo.SobelEdgeType = s.ProcessInfo.PrewittEdgeType = edge;
    return s;
}

// The path for the life of the object.
struct UsePath {
    int old;
    explicit UsePath(int p) : old(FilterPath) { FilterPath = p; }
    ~UsePath() { FilterPath = old; }
};
