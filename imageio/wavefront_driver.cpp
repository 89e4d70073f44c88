// The Wavefront RLA driver: a 740-byte header, a table of scanline offsets and run-length coded
// channel records, 1 to 16 bits per channel, with an active window that may be smaller than the
// picture (pixels outside it take their channel's background).
#include "imageio/imdriver.h"
#include "imageio/imfile.h"

#include "platform/byteorder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

// The scanline offset table begins right behind the header, so this size is also the base for the
// seeks to that table in the load and save code.
constexpr int kRlaHeader = 740;

// Window bounds are inclusive, hence the + 1: left 0 and right 52 make 53 columns. Nothing here
// orders the bounds, so reversed ones give a width or height below 1, which the loader refuses.
struct RlaHeader {
    int wl, wr, wb, wt; // window
    int al, ar, ab, at; // active window
    int storage, colour, matte, bits;
    int width() const { return wr - wl + 1; }
    int height() const { return wt - wb + 1; }
};

// Fills h from the big-endian fields at fixed byte offsets. The caller provides raw with room for
// the whole header; when the read fails, h is left unset and must not be used.
bool ReadRlaHeader(IMFileIn& in, RlaHeader* h, uint8_t* raw) {
    if (!in.read(raw, kRlaHeader)) return false;
    // The cast through int16_t keeps the sign, as window corners may be negative: bytes FF FE give
    // -2, not 65534. Widths are then computed in int, so even -32768 to 32767 does not overflow.
    auto s16 = [&](int at) { return int(int16_t(platform::GetBE16(raw + at))); };
    h->wl = s16(0);
    h->wr = s16(2);
    h->wb = s16(4);
    h->wt = s16(6);
    h->al = s16(8);
    h->ar = s16(10);
    h->ab = s16(12);
    h->at = s16(14);
    h->storage = s16(18);
    h->colour = s16(20);
    h->matte = s16(22);
    h->bits = s16(658);
    return true;
}

} // namespace

// Run-length coding of one byte stream: a count byte c (signed): 0 to 127 a run of c + 1 copies
// of the next byte, -1 to -127 a literal of -c bytes. Returns the bytes written to out.
size_t IM_WaveEncode(const uint8_t* v, int n, uint8_t* out) {
    // For example 5 5 5 5 7 8 becomes 3 5 (four copies of 5), then 254 7 8 (a literal of two), and
    // 5 is returned. The caller provides out: a lone byte costs two, so 2 * n bytes are enough. An
    // empty input writes nothing.
    size_t o = 0;
    int i = 0;
    // The bound is tested first so the lookahead stays inside v. Pairs are left in literals: as a
    // run they would save nothing and could cost another count byte for the literal they split.
    auto runOfThree = [&](int k) { return n - k >= 3 && v[k] == v[k + 1] && v[k + 1] == v[k + 2]; };
    while (i < n) {
        if (runOfThree(i)) {
            // A run stops at 128 copies because len - 1 has to fit the positive half of a signed
            // byte. A longer one continues as a new run or literal.
            int len = 1;
            while (i + len < n && len < 128 && v[i + len] == v[i])
                ++len;
            out[o++] = uint8_t(len - 1);
            out[o++] = v[i];
            i += len;
        } else {
            // The first byte is taken untested, since no run starts there, so each pass advances.
            // The literal ends where a run of three begins or at 127 bytes.
            int start = i, len = 1;
            ++i;
            while (len < 127 && i < n && !runOfThree(i)) {
                ++len;
                ++i;
            }
            out[o++] = uint8_t(-len);
            std::memcpy(out + o, v + start, size_t(len));
            o += size_t(len);
        }
    }
    return o;
}

// Decodes n samples; the bytes consumed, or -1 when the data end early or would pass n.
long IM_WaveDecode(const uint8_t* in, size_t len, uint8_t* v, int n) {
    size_t p = 0;
    int filled = 0;
    while (filled < n) {
        if (p >= len) return -1;
        // The signed cast tells the two kinds apart: 3 is a run of four, while 254 becomes -2, a
        // literal of two.
        int c = int8_t(in[p++]);
        if (c >= 0) {
            int count = c + 1;
            // Room in v and data in the input are both checked before copying, so a damaged count
            // cannot write past n. With n 5 and 3 samples filled, a run of 3 is refused, not
            // trimmed.
            if (count > n - filled || p >= len) return -1;
            std::memset(v + filled, in[p++], size_t(count));
            filled += count;
        } else {
            int count = -c;
            if (count > n - filled || len - p < size_t(count)) return -1;
            std::memcpy(v + filled, in + p, size_t(count));
            p += size_t(count);
            filled += count;
        }
    }
    // Bytes after the last sample are left alone. The count lets the loader find the second byte
    // plane of 16-bit records and notice leftover data.
    return long(p);
}

int IM_WaveCompress(int) {
    return IM_COMPRESS_RLE;
}

int IM_WaveInfo(const char* file, int* width, int* height, int* channels, int* compress,
                int* orientation, int verbose) {
    IMFileIn in;
    if (!in.open(file)) return IM_ERR_OPEN;
    RlaHeader h;
    uint8_t raw[kRlaHeader];
    if (!ReadRlaHeader(in, &h, raw)) return IM_ERR_READ;
    *width = h.width();
    *height = h.height();
    // Only the sum picks the channel code: 1 gives 0, 3 gives 1, 4 gives 2. Any other sum gives -1
    // while the call still returns 0, so the caller has to look at the value.
    int n = h.colour + h.matte;
    *channels = n == 1 ? 0 : n == 3 ? 1 : n == 4 ? 2 : -1;
    *compress = IM_COMPRESS_RLE;
    if (orientation) *orientation = 0;
    if (verbose && *width > 0 && *height > 0 && *channels >= 0) {
        std::printf("Wavefront number of mattes:\t\t%d\n", h.matte);
        std::printf("Wavefront number of channels:\t\t%d\n", h.colour);
        std::printf("Wavefront storage type:\t\t\t%d\n", h.storage);
        std::printf("Wavefront window (left,right):\t\t(%d,%d)\n", h.wl, h.wr);
        std::printf("Wavefront window (top,bottom):\t\t(%d,%d)\n", h.wt, h.wb);
        std::printf("Wavefront active window (left,right):\t(%d,%d)\n", h.al, h.ar);
        std::printf("Wavefront active window (top,bottom):\t(%d,%d)\n", h.at, h.ab);
        std::printf("Wavefront bits per channel:          \t(%d)\n", h.bits);
    }
    return 0;
}

int IM_WaveLoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    IMFileIn in;
    if (!in.open(file)) return IM_ERR_OPEN;
    RlaHeader h;
    uint8_t raw[kRlaHeader];
    if (!ReadRlaHeader(in, &h, raw)) return IM_ERR_READ;
    // A depth of 0 in the header is taken as 8 bits.
    int bits = h.bits == 0 ? 8 : h.bits;
    if (bits < 1 || bits > 16) return IM_ERR_BITS;
    // Storage type 0 is integer samples; writers of 16-bit files (OpenImageIO among them) mark
    // them with type 1, 16-bit words, which is the same layout. Wider and float types are not read.
    if (h.storage != 0 && !(h.storage == 1 && bits > 8)) return IM_ERR_COMPRESS;
    const bool words = bits > 8;
    // The record's depth, format and compression are set before the remaining checks, so they may
    // have changed even when the load fails further down.
    image->fileBits = bits;
    uint32_t w = IM_BufFmtDefine(image, words ? IM_BUF_WORDS_PLANAR : IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    image->compress = IM_COMPRESS_RLE;
    int fw = h.width(), fh = h.height();
    if (fw < 1 || fh < 1) return IM_ERR_READ;
    IMRect dest = *destIn;
    if (int r = IM_FileClip(&dest, fw, fh, &sx, &sy)) return r;
    int nchan = h.colour + h.matte;
    if (nchan != 1 && nchan != 3 && nchan != 4) return IM_ERR_CHANNELS;
    // The sum alone is not enough: 4 colour channels without a matte also add up to 4, and are
    // refused here.
    if (h.colour != 1 && h.colour != 3) return IM_ERR_CHANNELS;
    // Active columns must lie in the window; active rows outside it are simply never reached.
    if (h.al < h.wl || h.ar > h.wr || h.al > h.ar || h.ab > h.at) return IM_ERR_FEATURE;
    // A channel layout the caller asked for stands; only IM_CHAN_ASFILE is replaced by what the
    // file holds.
    if (image->channels == IM_CHAN_ASFILE)
        image->channels = int16_t(nchan == 1   ? IM_CHAN_BW
                                  : nchan == 3 ? IM_CHAN_RGB
                                               : IM_CHAN_RGBA);

    // Tables are requested for the larger of the two channel counts, because the file's channels
    // are mapped through luts[c] even when the frame wants fewer. The result is kept and returned
    // at the end; it does not stop the load.
    const uint16_t* luts[4];
    int lutResult =
        IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), nchan), bits, luts);
    IMRowStore store{image, dest, nchan, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    // Rows are handed to the store as one 16-bit array per channel, even for 8-bit files, so these
    // formats use the planar word layout whatever w says.
    for (int c = 0; c < 4; ++c)
        store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR)
                                 : IM_BufFmtWithLayout(w, IM_BUF_WORDS_PLANAR);
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], bits);
    if (SetBackground) IM_FrameBackConst(image, dest);

    // The active window's width and its first column within a full row. With a window from 0 to 9
    // and active columns 2 to 6, aw is 5 and col0 is 2. The column check above keeps col0 + aw
    // within the row.
    const int aw = h.ar - h.al + 1, col0 = h.al - h.wl;
    // The longest record that can decode: every sample coded alone takes two bytes, and 16-bit
    // samples have two planes, so 4 * aw.
    const size_t cap = size_t(aw) * 4;
    std::vector<uint8_t> record(cap), plane(size_t(aw) * 2);
    std::vector<uint16_t> rows[4];
    uint16_t bg[4] = {};
    void* rowPtrs[4] = {};
    // Rows start out as background, already mapped through the LUT because decoded samples are
    // mapped before storing too. Columns outside the active window are not written later and keep
    // this value.
    for (int c = 0; c < nchan; ++c) {
        bg[c] = luts[c] ? luts[c][0] : 0;
        rows[c].assign(size_t(fw), bg[c]);
        rowPtrs[c] = rows[c].data();
    }
    // The matte record is read only when alpha is wanted.
    int needed = image->channels == IM_CHAN_RGBA ? nchan : std::min(nchan, 3);

    int result = 0;
    for (int i = 0; i < dest.height && !result; ++i) {
        int windowRow = h.wb + sy + i;
        // The buffers may still hold the previous active row, so the background has to be put
        // back.
        if (windowRow < h.ab || windowRow > h.at) {
            for (int c = 0; c < nchan; ++c)
                std::fill(rows[c].begin(), rows[c].end(), bg[c]);
        } else {
            // The offset table counts from the bottom active row, not from the window's: with ab
            // 2, window row 5 has its entry at 740 + 4 * 3 = 752.
            uint8_t off[4];
            if (!in.seek(kRlaHeader + 4 * uint64_t(windowRow - h.ab))) {
                result = IM_ERR_SEEK;
                break;
            }
            if (!in.read(off, 4)) {
                result = IM_ERR_READ;
                break;
            }
            if (!in.seek(platform::GetBE32(off))) {
                result = IM_ERR_SEEK;
                break;
            }
            // Channel records follow one another, each behind a 2-byte length, so they must be
            // read in order. The matte can be skipped only because it comes last.
            for (int c = 0; c < needed; ++c) {
                uint8_t lb[2];
                if (!in.read(lb, 2)) {
                    result = IM_ERR_READ;
                    break;
                }
                size_t len = platform::GetBE16(lb);
                if (len > cap || !in.read(record.data(), len)) {
                    result = IM_ERR_READ;
                    break;
                }
                uint16_t* out = rows[c].data();
                long used = IM_WaveDecode(record.data(), len, plane.data(), aw);
                // A 16-bit record holds all the high bytes, then all the low bytes, coded
                // separately; the second decode starts where the first stopped.
                if (used >= 0 && words) {
                    long more = IM_WaveDecode(record.data() + used, len - size_t(used),
                                              plane.data() + aw, aw);
                    used = more < 0 ? -1 : used + more;
                }
                // The record must be used up exactly. This catches a failed decode (-1) as well as
                // bytes left over.
                if (used != long(len)) {
                    result = IM_ERR_READ;
                    break;
                }
                uint16_t* a = out + col0;
                if (words) {
                    for (int k = 0; k < aw; ++k)
                        a[k] = uint16_t(plane[size_t(k)] << 8 | plane[size_t(aw + k)]);
                    IM_MapBufferWords(a, aw, luts[c]);
                } else {
                    IM_MapBufferWiden(plane.data(), 0, 1, a, aw, luts[c]);
                }
            }
            // The breaks above leave only the channel loop, so the row loop is ended here, before
            // a partly decoded row is stored.
            if (result) {
                IM_ErrorSupplementalSet("Could not read line %d.", sy + i);
                break;
            }
        }
        if (int r = IM_StoreRow(store, i, rowPtrs, sx)) result = r;
    }
    // A read or store error takes precedence over the LUT result.
    return result ? result : lutResult;
}

int IM_WaveSave(const char* file, IMImageRecord* image, const IMRect* rect) {
    if (image->fileBits == 0) image->fileBits = image->frameBits;
    if (image->fileBits < 1 || image->fileBits > 16) return IM_ERR_BITS;
    const bool words = image->fileBits > 8;
    uint32_t w = IM_BufFmtDefine(image, words ? IM_BUF_WORDS_PLANAR : IM_BUF_BYTES_PLANAR);
    image->bufFmt = w;
    int colour, matte;
    switch (image->channels) {
    case IM_CHAN_BW:
        colour = 1;
        matte = 0;
        break;
    case IM_CHAN_RGB:
        colour = 3;
        matte = 0;
        break;
    case IM_CHAN_RGBA:
        colour = 3;
        matte = 1;
        break;
    default:
        return IM_ERR_CHANNELS;
    }
    // A range test, so it depends on the numeric order of the compression constants.
    if (image->compress < IM_COMPRESS_DEF || image->compress > IM_COMPRESS_RLE)
        return IM_ERR_COMPRESS;
    IMFileOut out;
    if (!out.create(file)) return IM_ERR_OPEN;

    // Fields not set below stay zero, which puts the left and bottom corners of both windows at 0
    // and the storage type at 0, integer samples.
    uint8_t hdr[kRlaHeader] = {};
    auto p16 = [&](int at, int v) { platform::PutBE16(hdr + at, uint16_t(v)); };
    // Copies at most size - 1 characters, so the zeroed header leaves each text terminated.
    auto text = [&](int at, int size, const char* s) {
        std::memcpy(hdr + at, s, std::min(std::strlen(s), size_t(size - 1)));
    };
    p16(2, rect->width - 1);
    p16(6, rect->height - 1);
    p16(10, rect->width - 1);
    p16(14, rect->height - 1);
    p16(16, 1);
    p16(20, colour);
    p16(22, matte);
    p16(26, -2);
    const char* gamma = std::getenv("WF_GAMMA");
    text(28, 16, gamma ? gamma : "2.2");
    text(44, 24, "0.670 0.330");
    text(68, 24, "0.210 0.710");
    text(92, 24, "0.140 0.080");
    text(116, 24, "0.310 0.316");
    const char* job = std::getenv("WF_JOB_NUM");
    platform::PutBE32(hdr + 140, uint32_t(job ? std::atoi(job) : -1));
    text(400, 64, "Zinth/Pyrel/Brazent/Scorv");
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    text(464, 32, host);
    const char* user = std::getenv("USER");
    text(496, 32, user ? user : "");
    std::time_t now = std::time(nullptr);
    if (const char* t = std::ctime(&now)) {
        std::string s(t);
        // ctime's layout is fixed: characters 4 to 15 are month, day, hour and minute, 19 to 23 a
        // space and the year. The 17 characters joined fit the field of 20.
        if (s.size() >= 24) text(528, 20, (s.substr(4, 12) + s.substr(19, 5)).c_str());
    }
    text(548, 24, "user defined");
    text(572, 8, "1.33");
    text(580, 32, "rgb");
    text(626, 32, "unknown");
    p16(658, image->fileBits);
    p16(662, matte ? image->fileBits : 0);
    text(668, 32, "unknown");
    if (!out.write(hdr, sizeof hdr)) return IM_ERR_WRITE;
    // Zeros hold the table's place so that the records land behind it; the real offsets are known
    // only after the rows are written. With 10 rows the first record starts at 740 + 40 = 780.
    std::vector<uint8_t> offsets(size_t(rect->height) * 4);
    if (!out.write(offsets.data(), offsets.size())) return IM_ERR_WRITE;

    const int n = rect->width;
    std::vector<uint16_t> row16(static_cast<size_t>(n));
    // row8 has room for both byte planes of a row, and coded for their worst case of two bytes per
    // input byte.
    std::vector<uint8_t> row8(size_t(n) * 2), coded(size_t(n) * 4 + 8);
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(OutLut, colour + matte, IM_OutLutBits(w), luts);
    int right = IM_BufFmtToFileShiftRight(w), left = IM_BufFmtToFileShiftLeft(w);
    for (int i = 0; i < rect->height; ++i) {
        platform::PutBE32(offsets.data() + 4 * size_t(i), uint32_t(out.tell()));
        for (int c = 0; c < colour + matte; ++c) {
            const void* buf = c == 3 ? image->alpha : image->colour;
            int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
            size_t len;
            if (words) {
                IM_FrameToFile(w, right, left, i, buf, image->width, *rect, sample, 3, row16.data(),
                               0, 1, luts[c]);
                // Splits the samples into a plane of high bytes and one of low bytes: 0x1234 puts
                // 0x12 at k and 0x34 at n + k. Each plane is coded by itself, so no run crosses
                // from one to the other, which the loader's decode would refuse.
                for (int k = 0; k < n; ++k) {
                    row8[size_t(k)] = uint8_t(row16[size_t(k)] >> 8);
                    row8[size_t(n + k)] = uint8_t(row16[size_t(k)]);
                }
                len = IM_WaveEncode(row8.data(), n, coded.data());
                len += IM_WaveEncode(row8.data() + n, n, coded.data() + len);
            } else {
                IM_FrameToFile(w, right, left, i, buf, image->width, *rect, sample, 3, row8.data(),
                               0, 1, luts[c]);
                len = IM_WaveEncode(row8.data(), n, coded.data());
            }
            // The length field has 16 bits, so a row that codes longer fails the save. A 16-bit
            // row of 32700 samples without runs needs 65400 bytes plus 516 counts, 65916 in all.
            if (len > 0xffff) return IM_ERR_WRITE;
            uint8_t lb[2];
            platform::PutBE16(lb, uint16_t(len));
            if (!out.write(lb, 2) || !out.write(coded.data(), len)) return IM_ERR_WRITE;
        }
    }
    // Goes back over the placeholder table now that all offsets are filled in.
    if (!out.seek(kRlaHeader)) return IM_ERR_SEEK;
    if (!out.write(offsets.data(), offsets.size())) return IM_ERR_WRITE;
    if (!out.close()) return IM_ERR_CLOSE;
    // By now the file is written and closed, so a nonzero value here reports the LUT setup and not
    // a failed write.
    return lutResult;
}
