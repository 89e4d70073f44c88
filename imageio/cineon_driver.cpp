// The Cineon driver: film-scan files of the Cineon 4.5 layout, a 2048-byte big-endian header and
// three 10-bit samples packed in each 32-bit word (packing 5 or 6), rows top to bottom or bottom
// to top.
#include "imageio/imdriver.h"
#include "imageio/imfile.h"

#include "platform/byteorder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Compared with the first four bytes read as big-endian, so a file in the opposite byte order is
// refused with IM_ERR_MAGIC.
constexpr uint32_t kMagic = 0x802A5FD7;
constexpr int kHeader = 2048;
// Extra messages on stderr and stdout, set by IM_CineonVerbose.
int g_switch = 0;
// The one header buffer that probing, loading and saving share. Each of them overwrites it, and
// FidoWidth and its neighbours read whatever was last put there, so two calls must not run at
// once.
uint8_t fidoheader[kHeader];

// Where red, green and blue sit in a 32-bit word, in that order; a sample is (v & mask) >> shift.
struct Packing {
    int shift[3];
    uint32_t mask[3];
};
// The two unused bits are at the bottom: white is 0xFFFFFFFC, and (v & 0xFFC00000) >> 22 gives
// 1023.
constexpr Packing kPacking5{{22, 12, 2}, {0xFFC00000u, 0x003FF000u, 0x00000FFCu}};
// The unused bits are at the top instead, so white is 0x3FFFFFFF.
constexpr Packing kPacking6{{20, 10, 0}, {0x3FF00000u, 0x000FFC00u, 0x000003FFu}};

// Entry 0 is empty because that orientation is supported and gets no message; values outside 0 to
// 7 also give an empty string, never null.
const char* OrientationName(int o) {
    static const char* const names[] = {"",
                                        "left to right; bottom to top",
                                        "right to left; top to bottom",
                                        "right to left; bottom to top",
                                        "top to bottom; left to right",
                                        "top to bottom; right to left",
                                        "bottom to top; left to right",
                                        "bottom to top; right to left"};
    return o >= 0 && o <= 7 ? names[o] : "";
}

const char* InterleaveName(int i) {
    return i == 0   ? "pixel interleave"
           : i == 1 ? "line interleave"
           : i == 2 ? "channel interleave"
                    : "unknown";
}

// Opens a Cineon file and reads its header into fidoheader; 0 or a code.
int OpenRead(IMFileIn& in, const char* file, const Packing** packing) {
    if (!in.open(file)) return IM_ERR_OPEN;
    if (!in.read(fidoheader, kHeader)) return IM_ERR_READ;
    // The magic is tested before the packing byte is believed. The packing pointer is set only on
    // success, while fidoheader has been overwritten even when the result is an error.
    if (platform::GetBE32(fidoheader) != kMagic) return IM_ERR_MAGIC;
    int p = fidoheader[681];
    if (p == 5)
        *packing = &kPacking5;
    else if (p == 6)
        *packing = &kPacking6;
    else
        return IM_ERR_CHANNELS;
    return 0;
}

// Copies at most room - 1 characters and adds no terminator to a long string, so the end of the
// field relies on the clearing in FidoFillHeader. A 100-byte name field holds 99 characters.
void Text(uint8_t* h, int at, const char* s, size_t room) {
    std::strncpy(reinterpret_cast<char*>(h + at), s, room - 1);
}

} // namespace

// Three channel records of 28 bytes start at 196; size is taken from the first, with width at 4
// and height at 8. The other two are not compared.
int FidoWidth() {
    return int(platform::GetBE32(fidoheader + 196 + 4));
}
int FidoHeight() {
    return int(platform::GetBE32(fidoheader + 196 + 8));
}
// The depth byte is at 2 within a record, and green and blue are 28 and 56 bytes further on,
// matching the loop in FidoFillHeader.
int numRedBits() {
    return fidoheader[196 + 2];
}
int numGreenBits() {
    return fidoheader[196 + 28 + 2];
}
int numBlueBits() {
    return fidoheader[196 + 56 + 2];
}

// Builds a complete header in the shared buffer but writes no file. Clearing it first gives zero
// to the fields not set below and ends the text fields.
void FidoFillHeader(const char* file, int width, int height, int userLength) {
    uint8_t* h = fidoheader;
    std::memset(h, 0, kHeader);
    auto u32 = [&](int at, uint32_t v) { platform::PutBE32(h + at, v); };
    auto f32 = [&](int at, float v) { platform::PutBEFloat(h + at, v); };
    u32(0, kMagic);
    // Where the pixels begin, after the header and the user data; IM_CineonLoad seeks from this
    // field.
    u32(4, uint32_t(kHeader + userLength));
    u32(8, 1024);
    u32(12, 1024);
    u32(16, uint32_t(userLength));
    // Total file length at four bytes per pixel: 100 by 50 without user data is 2048 + 20000 =
    // 22048.
    u32(20, uint32_t(kHeader + userLength) + uint32_t(width) * uint32_t(height) * 4);
    Text(h, 24, "V4.5", 8);
    Text(h, 32, file, 100);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(reinterpret_cast<char*>(h + 132), 12, "%Y:%m:%d", &local);
    // Twelve bytes hold the eight characters of the time, a three-letter zone and the terminator.
    std::strftime(reinterpret_cast<char*>(h + 144), 12, "%H:%M:%S%Z", &local);
    // Orientation 0 means rows run from top to bottom, so the save must write the frame's highest
    // row first.
    h[192] = 0;
    h[193] = 3;
    h[194] = h[195] = 0xFF;
    for (int c = 0; c < 3; ++c) {
        uint8_t* d = h + 196 + 28 * c;
        d[0] = 0;
        d[1] = uint8_t(c + 1);
        d[2] = 10;
        platform::PutBE32(d + 4, uint32_t(width));
        platform::PutBE32(d + 8, uint32_t(height));
        platform::PutBEFloat(d + 12, 0.0f);
        platform::PutBEFloat(d + 16, 0.0f);
        platform::PutBEFloat(d + 20, 1023.0f);
        platform::PutBEFloat(d + 24, 2.0f);
    }
    for (int k = 0; k < 8; ++k)
        f32(420 + 4 * k, 2139095040.0f);
    // Pixel interleave and packing 5; the latter must stay in step with the kPacking5 used in
    // IM_CineonSave.
    h[680] = 0;
    h[681] = 5;
    Text(h, 720, file, 100);
    Text(h, 844, "Vantrel libimageio", 64);
    Text(h, 908, "Revision 1.0", 32);
    Text(h, 940, "0000", 32);
    f32(972, 166.67f);
    f32(976, 166.67f);
    f32(980, 1.0f);
    h[1024] = h[1025] = h[1026] = h[1027] = 0xFF;
    u32(1028, 0xFFFFFFFFu);
    u32(1032, 0xFFFFFFFFu);
    Text(h, 1036, "CINEMASCOPE", 32);
    u32(1068, 1);
    f32(1072, 2139095040.0f);
    Text(h, 1076, "none", 32);
    Text(h, 1108, "No slate", 200);
}

// Exactly 1 turns messages on; other values turn them off.
int IM_CineonVerbose(int flag) {
    g_switch = flag == 1;
    return 1;
}

int IM_CineonCompress(int) {
    return IM_COMPRESS_NONE;
}

// Probes a file from its header alone. On a failure to open or recognise it, compress is -2 and
// the other outputs are unchanged. An unsupported channel count or interleave still returns 0,
// shown by -1 in channels or -2 in compress.
int IM_CineonInfo(const char* file, int* width, int* height, int* channels, int* compress,
                  int* orientation, int verbose) {
    *compress = -2;
    IMFileIn in;
    const Packing* packing;
    if (int r = OpenRead(in, file, &packing)) {
        if (g_switch) std::fprintf(stderr, "Cineon open: %s\n", IM_ErrorStr(r));
        return r;
    }
    bool talk = verbose || g_switch;
    *width = FidoWidth();
    *height = FidoHeight();
    int o = fidoheader[192];
    // Values above 1 leave the caller's orientation as it was, and the pointer may be null.
    if (o == 0) {
        if (orientation) *orientation = IM_ORIENT_TOPDOWN;
    } else if (o == 1) {
        // Bottom to top, which the load reads: reported as such, so probing takes the file.
        if (orientation) *orientation = 0;
    } else if (talk) {
        if (o <= 7)
            std::printf("Unsupported Cineon orientation:\t%s\n", OrientationName(o));
        else
            std::printf("Unknown Cineon orientation (%d)\n", o);
    }
    int n = fidoheader[193];
    *channels = n == 3 ? IM_CHAN_RGB : -1;
    if (n != 3) {
        if (talk) std::fprintf(stderr, "Cineon number of channels = %d not supported.\n", n);
    } else if (numRedBits() != 10 || numGreenBits() != 10 || numBlueBits() != 10) {
        if (talk)
            std::fprintf(stderr, "Cineon unsupported bits per channel:\tR%d,G%d,B%d\n",
                         numRedBits(), numGreenBits(), numBlueBits());
    } else if (talk) {
        std::printf("Cineon bits per channel:\t%d\n", 10);
    }
    int il = fidoheader[680];
    *compress = il == 0 ? IM_COMPRESS_NONE : -2;
    if (il == 0) {
        if (talk) std::printf("Cineon interleave format:\t%s\n", InterleaveName(il));
    } else {
        std::printf("Cineon unsupported interleave format: %s\n", InterleaveName(il));
    }
    if (verbose) {
        char text[101];
        if (g_switch)
            std::printf("Cineon version:\t\t\t%.8s\n", reinterpret_cast<char*>(fidoheader + 24));
        // The field may fill its space with no terminator, so the precision bounds the read and
        // the copy is always terminated.
        std::snprintf(text, sizeof text, "%.99s", reinterpret_cast<char*>(fidoheader + 32));
        std::printf("Cineon filename:\t\t\"%s\"\n", text);
        std::printf("Cineon creation date:\t\t\"%.12s\"\n",
                    reinterpret_cast<char*>(fidoheader + 132));
        std::printf("Cineon creation time:\t\t\"%.12s\"\n",
                    reinterpret_cast<char*>(fidoheader + 144));
    }
    return 0;
}

// Loads the part of the file at sx, sy into destIn, both measured from the bottom row. The checks
// come before any pixel is stored. It returns 0, an error, or a table warning after a full load.
int IM_CineonLoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    if (image->fileBits == 0) image->fileBits = 10;
    if (image->fileBits != 10) return IM_ERR_BITS;
    // The layout is left at 0 because it depends on the path taken: planar words for grey or
    // mapped rows, interleaved words otherwise.
    uint32_t w = IM_BufFmtDefine(image, 0);
    image->bufFmt = w;
    IMFileIn in;
    const Packing* packing;
    if (int r = OpenRead(in, file, &packing)) {
        if (g_switch) std::fprintf(stderr, "Cannot access Cineon file: %s\n", IM_ErrorStr(r));
        return r;
    }
    // Cutting to 16 bits keeps the sizes between 0 and 65535, so a line buffer is at most 262140
    // bytes.
    int fw = int(uint16_t(FidoWidth())), fh = int(uint16_t(FidoHeight()));
    IMRect dest = *destIn;
    if (int r = IM_FileClip(&dest, fw, fh, &sx, &sy)) return r;
    if (fidoheader[193] != 3) {
        if (g_switch) std::fprintf(stderr, "Unsupported: %d samples per pixel!\n", fidoheader[193]);
        return IM_ERR_CHANNELS;
    }
    // Settled before the background fill and the table choice, which both go by the image's
    // channels.
    if (image->channels == IM_CHAN_ASFILE) image->channels = IM_CHAN_RGB;
    if (numRedBits() != 10 || numGreenBits() != 10 || numBlueBits() != 10) return IM_ERR_BITS;
    int o = fidoheader[192];
    if (o > 1) {
        if (g_switch)
            std::fprintf(stderr, "Unsupported Cineon orientation:\t%s\n", OrientationName(o));
        return IM_ERR_ORIENT;
    }
    image->compress = IM_COMPRESS_NONE;
    if (fidoheader[680] != 0) {
        if (g_switch)
            std::fprintf(stderr, "Cineon unsupported interleave format: %s\n",
                         InterleaveName(fidoheader[680]));
        return IM_ERR_CHANNELS;
    }
    if (SetBackground) IM_FrameBackConst(image, dest);
    std::vector<uint16_t> row(size_t(fw) * 3);
    std::vector<uint8_t> line(size_t(fw) * 4);
    const uint16_t* luts[4];
    // Asks for at least three channels, since the file has three even when the image is grey. A
    // warning is held back and returned after the pixels are in.
    int lutResult = IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), 3), 10, luts);
    const bool topDown = o == 0;
    const int first = topDown ? fh - sy - dest.height : sy;
    uint64_t offset = platform::GetBE32(fidoheader + 4);
    if (!in.seek(offset + uint64_t(fw) * uint64_t(first) * 4)) return IM_ERR_SEEK;

    IMRowStore store{image, dest, 3, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 10);
    const bool mapped = luts[0] || luts[1] || luts[2];
    std::vector<uint16_t> planes[3];
    void* rows[4] = {};
    // Grey output and table lookups need separate channels. Otherwise rows[0] stays null, and that
    // is what the loop tests to choose its path.
    if (image->channels == IM_CHAN_BW || mapped)
        for (int c = 0; c < 3; ++c) {
            planes[c].resize(size_t(fw));
            rows[c] = planes[c].data();
            store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR)
                                     : IM_BufFmtWithLayout(w, IM_BUF_WORDS_PLANAR);
        }
    const uint32_t wi = IM_BufFmtWithLayout(w, IM_BUF_WORDS_INTERLEAVED);
    int result = 0;
    // Whole lines are read in file order, even for a narrow rectangle, so one seek is enough.
    for (int i = 0; i < dest.height; ++i) {
        if (!in.read(line.data(), line.size())) {
            IM_ErrorSupplementalSet("Could not read line %d.", first + i);
            return IM_ERR_READ;
        }
        // Frame rows run upwards, so a top-down file fills dest from its top row to row 0.
        int j = topDown ? dest.height - 1 - i : i;
        const uint8_t* p = line.data();
        if (rows[0]) {
            for (int x = 0; x < fw; ++x) {
                uint32_t v = platform::GetBE32(p + 4 * size_t(x));
                for (int c = 0; c < 3; ++c) {
                    uint16_t s = uint16_t((v & packing->mask[c]) >> packing->shift[c]);
                    // The mask limits s to 1023, within the 1024 entries that IM_MapBufsInit
                    // demanded for 10 bits.
                    planes[c][size_t(x)] = luts[c] ? luts[c][s] : s;
                }
            }
            // The planes hold the full line, so sx is passed on as the start.
            if (int r = IM_StoreRow(store, j, rows, sx)) result = r;
            continue;
        }
        for (int x = 0; x < fw; ++x) {
            uint32_t v = platform::GetBE32(p + 4 * size_t(x));
            row[3 * size_t(x)] = uint16_t((v & packing->mask[0]) >> packing->shift[0]);
            row[3 * size_t(x) + 1] = uint16_t((v & packing->mask[1]) >> packing->shift[1]);
            row[3 * size_t(x) + 2] = uint16_t((v & packing->mask[2]) >> packing->shift[2]);
        }
        if (image->channels != IM_CHAN_RGB && image->channels != IM_CHAN_RGBA) {
            result = IM_ERR_INTERNAL;
            continue;
        }
        for (int c = 0; c < 3; ++c)
            IM_FileToFrame(wi, store.rights[c], store.lefts[c], j, image->colour, image->width, c,
                           dest, 3, row.data(), sx, c, 3, SetBackground, BackClr[c]);
        if (image->channels == IM_CHAN_RGBA && image->alpha)
            IM_ConstToFrame(w, j, image->alpha, image->width, 0, dest, 3, store.opaque,
                            SetBackground, BackClr[3]);
    }
    // An error from storing takes precedence over the table warning.
    return result ? result : lutResult;
}

// Writes rect as a 10-bit file with packing 5. A file depth of 0 is taken as 10, and both it and
// the format word are left in the image record.
int IM_CineonSave(const char* file, IMImageRecord* image, const IMRect* rect) {
    if (image->fileBits == 0) image->fileBits = 10;
    if (image->fileBits != 10) return IM_ERR_BITS;
    uint32_t w = IM_BufFmtDefine(image, IM_BUF_WORDS_INTERLEAVED);
    image->bufFmt = w;
    if (image->channels != IM_CHAN_RGB) return IM_ERR_CHANNELS;
    if (image->compress != IM_COMPRESS_DEF && image->compress != IM_COMPRESS_NONE)
        return IM_ERR_COMPRESS;
    IMFileOut out;
    if (!out.create(file)) return IM_ERR_OPEN;
    // The header records the save target's name when one is set, otherwise the path being written.
    FidoFillHeader(IM_SaveTargetName()[0] ? IM_SaveTargetName() : file, rect->width, rect->height,
                   0);
    if (!out.write(fidoheader, kHeader)) return IM_ERR_WRITE;
    std::vector<uint16_t> row(size_t(rect->width) * 3);
    std::vector<uint8_t> line(size_t(rect->width) * 4);
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, 3, IM_OutLutBits(w), luts);
    int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
    const Packing& p = kPacking5;
    // Highest frame row first, to agree with the orientation written in the header.
    for (int j = rect->height - 1; j >= 0; --j) {
        // Each call fills one sample of every pixel, so the row is complete only after the third.
        for (int c = 0; c < 3; ++c)
            IM_FrameToFile(w, right, left, j, image->colour, image->width, *rect, c, 3, row.data(),
                           c, 3, luts[c]);
        for (int x = 0; x < rect->width; ++x) {
            const uint16_t* s = row.data() + 3 * size_t(x);
            // The masks keep a table entry above 1023 from spilling into the neighbouring sample's
            // bits.
            uint32_t v = uint32_t(s[0] & 0x3ff) << p.shift[0] |
                         uint32_t(s[1] & 0x3ff) << p.shift[1] |
                         uint32_t(s[2] & 0x3ff) << p.shift[2];
            platform::PutBE32(line.data() + 4 * size_t(x), v);
        }
        if (!out.write(line.data(), line.size())) return IM_ERR_WRITE;
    }
    // Buffered data may fail to reach the disk only at closing, so the result counts as part of
    // the save.
    if (!out.close()) return IM_ERR_CLOSE;
    return lutResult;
}
