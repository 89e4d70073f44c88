// Packed 36- and 48-bit pixel groups (see ippack_kernels.h).
//
// A 36-bit group is eighteen big-endian words for eight pixels: bits 15-4 of each word are one
// whole ("direct") sample; bits 3-0 of the words carry the nibbles of six "spread" samples,
// three words each. A 48-bit group is two Gl pixels as six whole words.
#include "ip/ippack_kernels.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "ip/ipassert.h"
#include "ip/ipsplit.h"
#include "ip/ipframe.h"
#include "platform/byteorder.h"

namespace {

// A sample place of a group: pixel within the group and channel (0 red, 1 green, 2 blue).
struct Place {
  uint8_t pixel, channel;
};

struct Layout36 {
  Place direct[18];
  Place spread[6];
};

constexpr Layout36 MakeGl36() {
  Layout36 l{};
  for (int p = 0; p < 8; p++) {
    l.direct[2 * p] = {(uint8_t)p, 1};
    l.direct[2 * p + 1] = {(uint8_t)p, 0};
  }
  l.direct[16] = {6, 2};
  l.direct[17] = {7, 2};
  for (int k = 0; k < 6; k++) l.spread[k] = {(uint8_t)k, 2};
  return l;
}

constexpr Layout36 MakeOgl36() {
  Layout36 l{};
  for (int i = 0; i < 18; i++) l.direct[i] = {(uint8_t)(i / 3), (uint8_t)(i % 3)};
  for (int k = 0; k < 6; k++) l.spread[k] = {(uint8_t)(6 + k / 3), (uint8_t)(k % 3)};
  return l;
}

constexpr Layout36 kGl36 = MakeGl36();
constexpr Layout36 kOgl36 = MakeOgl36();

// Word i of a group carries nibble (i % 6) / 2 of spread sample 2 * (i / 6) + i % 2.
constexpr int SpreadOf(int i) { return 2 * (i / 6) + (i % 2); }
constexpr int NibbleOf(int i) { return (i % 6) / 2; }
// The first word of spread sample k.
constexpr int SpreadBase(int k) { return (k / 2) * 6 + (k % 2); }

// Word offsets of red, green, blue within an unpacked pixel, and the pixel's word count.
template <IpOrder O>
struct Pix;
template <>
struct Pix<IpOrder::Gl> {
  static constexpr int words = 4, red = 3, green = 2, blue = 1;
};
template <>
struct Pix<IpOrder::Ogl> {
  static constexpr int words = 3, red = 0, green = 1, blue = 2;
};
template <IpOrder O>
constexpr int ChannelWord(int c) {
  return c == 0 ? Pix<O>::red : (c == 1 ? Pix<O>::green : Pix<O>::blue);
}

inline uint16_t Load(const uint8_t* p) { return platform::GetBE16(p); }
inline void Store(uint8_t* p, uint16_t v) { platform::PutBE16(p, v); }
inline uint16_t LoadN(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void StoreN(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// One 36-bit group from n valid pixels at px (order O) to 36 bytes at out. Missing pixels
// pack as zero.
template <IpOrder O>
inline void Pack36(const Layout36& l, const uint8_t* px, int n, uint8_t* out) {
  uint16_t s[8][3] = {};
  for (int p = 0; p < n; p++)
    for (int c = 0; c < 3; c++) s[p][c] = LoadN(px + 2 * (p * Pix<O>::words + ChannelWord<O>(c)));
  uint16_t w[18];
  for (int i = 0; i < 18; i++) {
    Place d = l.direct[i], sp = l.spread[SpreadOf(i)];
    w[i] = (uint16_t)((s[d.pixel][d.channel] & 0xFFF0) |
                      ((s[sp.pixel][sp.channel] >> (4 + 4 * NibbleOf(i))) & 0xF));
  }
  for (int i = 0; i < 18; i++) Store(out + 2 * i, w[i]);
}

// One 36-bit group at in to n pixels of order O at px. The group is read whole before any
// pixel is written, so the pixels may overlay the group.
template <IpOrder O>
inline void Unpack36(const Layout36& l, const uint8_t* in, int n, uint8_t* px) {
  uint16_t w[18];
  for (int i = 0; i < 18; i++) w[i] = Load(in + 2 * i);
  uint16_t s[8][3] = {};
  for (int i = 0; i < 18; i++) s[l.direct[i].pixel][l.direct[i].channel] = w[i];
  for (int k = 0; k < 6; k++) {
    int b = SpreadBase(k);
    s[l.spread[k].pixel][l.spread[k].channel] =
        (uint16_t)(((w[b] & 0xF) << 4) | ((w[b + 2] & 0xF) << 8) | ((w[b + 4] & 0xF) << 12));
  }
  for (int p = 0; p < n; p++) {
    uint8_t* o = px + 2 * p * Pix<O>::words;
    if constexpr (O == IpOrder::Gl) StoreN(o, 0);
    for (int c = 0; c < 3; c++) StoreN(o + 2 * ChannelWord<O>(c), s[p][c]);
  }
}

// 48-bit group: green, red of pixel 0, green, red of pixel 1, blue 0, blue 1; a lone last
// pixel is stored whole (pad, blue, green, red) and four unused zero bytes.
inline void Pack48(const uint8_t* px, int n, uint8_t* out) {
  if (n == 2) {
    uint16_t g0 = LoadN(px + 4), r0 = LoadN(px + 6), b0 = LoadN(px + 2);
    uint16_t g1 = LoadN(px + 12), r1 = LoadN(px + 14), b1 = LoadN(px + 10);
    Store(out, g0); Store(out + 2, r0); Store(out + 4, g1);
    Store(out + 6, r1); Store(out + 8, b0); Store(out + 10, b1);
  } else {
    uint16_t w[4];
    for (int i = 0; i < 4; i++) w[i] = LoadN(px + 2 * i);
    for (int i = 0; i < 4; i++) Store(out + 2 * i, w[i]);
    Store(out + 8, 0); Store(out + 10, 0);
  }
}

inline void Unpack48(const uint8_t* in, int n, uint8_t* px) {
  if (n == 2) {
    uint16_t g0 = Load(in), r0 = Load(in + 2), g1 = Load(in + 4);
    uint16_t r1 = Load(in + 6), b0 = Load(in + 8), b1 = Load(in + 10);
    StoreN(px, 0); StoreN(px + 2, b0); StoreN(px + 4, g0); StoreN(px + 6, r0);
    StoreN(px + 8, 0); StoreN(px + 10, b1); StoreN(px + 12, g1); StoreN(px + 14, r1);
  } else {
    uint16_t w[4];
    for (int i = 0; i < 4; i++) w[i] = Load(in + 2 * i);
    for (int i = 0; i < 4; i++) StoreN(px + 2 * i, w[i]);
  }
}

int GroupPixels(IpPacked l) { return l == IpPacked::Gl48 ? 2 : 8; }
int GroupBytes(IpPacked l) { return l == IpPacked::Gl48 ? 12 : 36; }
int FramePixelBytes(IpPacked l) { return l == IpPacked::Ogl36 ? 6 : 8; }

void PackRows(IpPacked layout, const IpRows& f, uint8_t* image, long first, long count) {
  const long pr = IpPackedRowBytes(layout, f.width);
  const int gp = GroupPixels(layout), gb = GroupBytes(layout), pb = FramePixelBytes(layout);
  const int groups = (f.width + gp - 1) / gp;
  for (long r = first; r < first + count; r++) {
    const uint8_t* in = f.buffer + r * f.rowBytes;
    uint8_t* out = image + r * pr;
    for (int g = 0; g < groups; g++) {
      int n = f.width - g * gp < gp ? f.width - g * gp : gp;
      const uint8_t* px = in + (long)g * gp * pb;
      uint8_t* o = out + (long)g * gb;
      switch (layout) {
        case IpPacked::Gl36: Pack36<IpOrder::Gl>(kGl36, px, n, o); break;
        case IpPacked::Ogl36: Pack36<IpOrder::Ogl>(kOgl36, px, n, o); break;
        case IpPacked::Gl48: Pack48(px, n, o); break;
      }
    }
  }
}

// Last row first and, within a row, last group first, so a frame can grow over its image.
void UnpackRows(IpPacked layout, const uint8_t* image, const IpRows& f, IpOrder order,
                long first, long count) {
  const long pr = IpPackedRowBytes(layout, f.width);
  const int gp = GroupPixels(layout), gb = GroupBytes(layout);
  const int pb = order == IpOrder::Ogl ? 6 : 8;
  const int groups = (f.width + gp - 1) / gp;
  for (long r = first + count - 1; r >= first; r--) {
    const uint8_t* in = image + r * pr;
    uint8_t* out = f.buffer + r * f.rowBytes;
    for (int g = groups - 1; g >= 0; g--) {
      int n = f.width - g * gp < gp ? f.width - g * gp : gp;
      const uint8_t* i = in + (long)g * gb;
      uint8_t* px = out + (long)g * gp * pb;
      switch (layout) {
        case IpPacked::Gl36:
          if (order == IpOrder::Gl) Unpack36<IpOrder::Gl>(kGl36, i, n, px);
          else Unpack36<IpOrder::Ogl>(kGl36, i, n, px);
          break;
        case IpPacked::Ogl36: Unpack36<IpOrder::Ogl>(kOgl36, i, n, px); break;
        case IpPacked::Gl48: Unpack48(i, n, px); break;
      }
    }
  }
}

bool Overlap(const uint8_t* a, long an, const uint8_t* b, long bn) {
  return a < b + bn && b < a + an;
}

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

}  // namespace

long IpPackedRowBytes(IpPacked layout, int width) {
  const int gp = GroupPixels(layout);
  return (long)((width + gp - 1) / gp) * GroupBytes(layout);
}

void IpPackFrame(IpPacked layout, const IpRows& frame, uint8_t* image) {
  IP_ASSERT(frame.width >= 0 && frame.height >= 0);
  const long pr = IpPackedRowBytes(layout, frame.width);
  IP_ASSERT(frame.rowBytes >= (long)frame.width * FramePixelBytes(layout));
  const long frameBytes = frame.rowBytes * frame.height, imageBytes = pr * frame.height;
  if (!Overlap(frame.buffer, frameBytes, image, imageBytes)) {
    IpSplit(frame.height, true, [&](long first, long count) {
      PackRows(layout, frame, image, first, count);
    });
  } else if (image == frame.buffer && pr <= frame.rowBytes) {
    // Each packed row ends before the next frame row starts: pack front to back over itself.
    PackRows(layout, frame, image, 0, frame.height);
  } else {
    // Rows too narrow to pack over themselves: pack from a copy of the frame.
    std::unique_ptr<uint8_t[], FreeDeleter> copy(static_cast<uint8_t*>(IpAllocate(frameBytes)));
    std::memcpy(copy.get(), frame.buffer, frameBytes);
    IpRows from = frame;
    from.buffer = copy.get();
    PackRows(layout, from, image, 0, frame.height);
  }
}

void IpUnpackFrame(IpPacked layout, const uint8_t* image, const IpRows& frame, IpOrder order) {
  IP_ASSERT(frame.width >= 0 && frame.height >= 0);
  IP_ASSERT(layout == IpPacked::Gl36 || order == (layout == IpPacked::Ogl36 ? IpOrder::Ogl : IpOrder::Gl));
  const long pr = IpPackedRowBytes(layout, frame.width);
  IP_ASSERT(frame.rowBytes >= (long)frame.width * (order == IpOrder::Ogl ? 6 : 8));
  const long frameBytes = frame.rowBytes * frame.height, imageBytes = pr * frame.height;
  if (!Overlap(frame.buffer, frameBytes, image, imageBytes)) {
    IpSplit(frame.height, true, [&](long first, long count) {
      UnpackRows(layout, image, frame, order, first, count);
    });
  } else if (image == frame.buffer && pr <= frame.rowBytes) {
    UnpackRows(layout, image, frame, order, 0, frame.height);
  } else {
    std::unique_ptr<uint8_t[], FreeDeleter> copy(static_cast<uint8_t*>(IpAllocate(imageBytes)));
    std::memcpy(copy.get(), image, imageBytes);
    UnpackRows(layout, copy.get(), frame, order, 0, frame.height);
  }
}
