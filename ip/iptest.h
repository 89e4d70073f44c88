// Small helpers shared by the operator tests: frames of random samples and descriptors.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "ip/ipsplit.h"
#include "libsource/display/framehead.h"

struct TestFrame {
  std::vector<uint8_t> bytes;
  FrameHeader fh{};
  TestFrame(int fmt, int depth, int width, int height, long extra = 0) {
    FrameHeaderInit(&fh, nullptr, fmt, depth, width, height);
    bytes.assign(fh.size + extra, 0);
    fh.buffer = bytes.data();
  }
  // A frame whose rows are rowBytes long (Gl frames use 8 x width).
  TestFrame(int fmt, int depth, int width, int height, int rowBytes, int inc) {
    FrameHeaderInit(&fh, nullptr, fmt, depth, width, height);
    fh.rowInc = rowBytes;
    fh.inc = inc;
    fh.size = rowBytes * height;
    bytes.assign(fh.size, 0);
    fh.buffer = bytes.data();
  }
  uint16_t* Words() { return reinterpret_cast<uint16_t*>(bytes.data()); }
};

inline void FillRandom(std::vector<uint8_t>& v, unsigned seed) {
  std::mt19937 rng(seed);
  for (auto& b : v) b = (uint8_t)rng();
}

// Restores one slice per processor when a test ends.
struct SplitProcs {
  explicit SplitProcs(int n) { IpSplitSetProcs(n); }
  ~SplitProcs() { IpSplitSetProcs(1); }
};
