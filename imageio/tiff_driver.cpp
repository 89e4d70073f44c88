// The TIFF driver: 8-bit contiguous TIFF files of one, three or four samples per pixel,
// uncompressed, PackBits or LZW, stored top-down or bottom-up, through libtiff. libtiff's own
// messages go through this driver's handlers and reach the standard error only while the
// diagnostics switch is on.
#include "imageio/imdriver.h"

#include "platform/freshfile.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

// A file to read, opened only when it is a regular file (judged from what was opened) and
// handed to libtiff, which closes it with the TIFF.
TIFF* TiffOpenRead(const char* file) {
    const int fd = platform::OpenRegularFile(file);
    if (fd < 0) return nullptr;
    TIFF* t = TIFFFdOpen(fd, file, "r");
    if (!t) ::close(fd);
    return t;
}

// The photometric interpretation as the first directory of the file states it, read without
// libtiff: libtiff turns a palette file whose colour map is missing (a truncated file) into a
// grey one, and its indices would then be read as grey levels. -1 when the tag is not found.
int StoredPhotometric(const char* file) {
    FILE* f = platform::OpenRegularStream(file);
    if (!f) return -1;
    auto get = [&](long at, void* buf, size_t n) {
        return std::fseek(f, at, SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
    };
    uint8_t h[16];
    int result = -1;
    if (get(0, h, 16) || get(0, h, 8)) {
        const bool le = h[0] == 'I' && h[1] == 'I';
        auto u16 = [&](const uint8_t* b) {
            return le ? unsigned(b[0] | b[1] << 8) : unsigned(b[0] << 8 | b[1]);
        };
        auto u32 = [&](const uint8_t* b) {
            return le ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                            uint32_t(b[3]) << 24
                      : uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 |
                            uint32_t(b[3]);
        };
        const unsigned version = u16(h + 2);
        const bool big = version == 43;
        if ((le || (h[0] == 'M' && h[1] == 'M')) && (version == 42 || big)) {
            uint64_t ifd = big ? (le ? uint64_t(u32(h + 12)) << 32 | u32(h + 8)
                                     : uint64_t(u32(h + 8)) << 32 | u32(h + 12))
                               : u32(h + 4);
            uint8_t c[8];
            if (ifd < 0x7fffffff && get(long(ifd), c, big ? 8 : 2)) {
                uint64_t n = big ? (le ? u32(c) : u32(c + 4)) : u16(c);
                const size_t entry = big ? 20 : 12;
                long at = long(ifd) + (big ? 8 : 2);
                for (uint64_t i = 0; i < n && i < 4096; ++i, at += long(entry)) {
                    uint8_t e[20];
                    if (!get(at, e, entry)) break;
                    if (u16(e) == TIFFTAG_PHOTOMETRIC) {
                        result = int(u16(e + (big ? 12 : 8)));
                        break;
                    }
                }
            }
        }
    }
    std::fclose(f);
    return result;
}
int g_verbose = 0;

void TIFFError(const char* module, const char* fmt, va_list ap) {
    if (!g_verbose) return;
    if (module) std::fprintf(stderr, "%s: ", module);
    std::vfprintf(stderr, fmt, ap);
    std::fprintf(stderr, ".\n");
}

void TIFFWarning(const char* module, const char* fmt, va_list ap) {
    if (!g_verbose) return;
    if (module) std::fprintf(stderr, "%s: ", module);
    std::fprintf(stderr, "Warning, ");
    std::vfprintf(stderr, fmt, ap);
    std::fprintf(stderr, ".\n");
}

void InstallHandlers() {
    static bool done = false;
    if (done) return;
    TIFFSetErrorHandler(TIFFError);
    TIFFSetWarningHandler(TIFFWarning);
    done = true;
}

int CompressFromTiff(int c) {
    switch (c) {
    case COMPRESSION_NONE:
        return IM_COMPRESS_NONE;
    case COMPRESSION_LZW:
        return IM_COMPRESS_LZW;
    case COMPRESSION_PACKBITS:
        return IM_COMPRESS_RLE;
    default:
        return IM_COMPRESS_DEF;
    }
}

const char* CompressText(int c) {
    switch (c) {
    case 1:
        return "verbatim (none)";
    case 2:
        return "CCITT modified Huffman RLE";
    case 3:
        return "CCITT Group 3 fax encoding";
    case 4:
        return "CCITT Group 4 fax encoding";
    case 5:
        return "Lempel-Ziv  & Welch";
    case 32766:
        return "NeXT 2-bit RLE";
    case 32771:
        return "#1 w/ word alignment";
    case 32773:
        return "Macintosh RLE";
    case 32809:
        return "ThunderScan RLE";
    case 32900:
        return "old Pixar picio RLE";
    case 32901:
        return "Silicon Graphics RLE";
    default:
        return "unknown";
    }
}

const char* PhotometricText(int p) {
    static const char* const t[] = {"white-is-zero", "black-is-zero", "RGB-space", "Palette colour",
                                    "Transparency mask"};
    return p >= 0 && p <= 4 ? t[p] : "";
}

const char* OrientationText(int o) {
    switch (o) {
    case 5:
        return "row 0 is image left; col 0 is image top";
    case 6:
        return "row 0 is image right; col 0 is image top";
    case 7:
        return "row 0 is image right; col 0 is image bottom";
    case 8:
        return "row 0 is image left; col 0 is image bottom";
    default:
        return "";
    }
}

void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...) {
    if (!g_verbose) return;
    va_list ap;
    va_start(ap, fmt);
    std::vprintf(fmt, ap);
    va_end(ap);
}

struct TiffCloser {
    TIFF* t;
    ~TiffCloser() {
        if (t) TIFFClose(t);
    }
};

// The file a TIFF is written through. libtiff writes every strip with a seek and a write of
// its own; gathered here, consecutive strips leave in writes of a few megabytes, and the file
// comes out byte for byte as libtiff lays it out. Bytes that lie in the frame being saved
// (`stable`, alive until the file is closed) are gathered by reference and leave straight
// from the frame; anything else libtiff hands over is copied, as it may reuse its buffers. A
// failed write is remembered and reported when the file is closed.
struct TiffOut {
    static constexpr size_t kGather = size_t(4) << 20;
    int fd = -1;
    const uint8_t *stableFrom = nullptr, *stableTo = nullptr;
    std::vector<uint8_t> buf; // copies, never grown past its reserve: iov points into it
    std::vector<iovec> iov;
    uint64_t bufAt = 0, pending = 0, pos = 0, size = 0;
    bool failed = false;

    bool put(iovec* v, int n, uint64_t at) {
        while (n > 0) {
            ssize_t w = ::pwritev(fd, v, std::min(n, IOV_MAX), off_t(at));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            at += uint64_t(w);
            while (n > 0 && size_t(w) >= v->iov_len)
                w -= ssize_t(v->iov_len), ++v, --n;
            if (n > 0 && w > 0) {
                v->iov_base = static_cast<uint8_t*>(v->iov_base) + w;
                v->iov_len -= size_t(w);
            }
        }
        return true;
    }
    void flush() {
        if (!iov.empty() && !put(iov.data(), int(iov.size()), bufAt)) failed = true;
        iov.clear();
        buf.clear();
        pending = 0;
    }
    void add(const uint8_t* p, size_t n) {
        if (!iov.empty() && static_cast<uint8_t*>(iov.back().iov_base) + iov.back().iov_len == p)
            iov.back().iov_len += n;
        else
            iov.push_back({const_cast<uint8_t*>(p), n});
        pending += n;
    }
    static tmsize_t Write(thandle_t h, void* p, tmsize_t n) {
        auto* o = static_cast<TiffOut*>(h);
        const size_t len = size_t(n);
        const auto* bytes = static_cast<const uint8_t*>(p);
        const bool stable = bytes >= o->stableFrom && bytes + len <= o->stableTo;
        if (o->pos != o->bufAt + o->pending || o->pending + len > kGather ||
            (!stable && o->buf.size() + len > kGather)) {
            o->flush();
            o->bufAt = o->pos;
        }
        if (stable || len >= kGather) {
            o->add(bytes, len);
            if (!stable) o->flush(), o->bufAt = o->pos + len;
        } else {
            if (o->buf.capacity() < kGather) o->buf.reserve(kGather);
            const size_t at = o->buf.size();
            o->buf.insert(o->buf.end(), bytes, bytes + len);
            o->add(o->buf.data() + at, len);
        }
        o->pos += len;
        o->size = std::max(o->size, o->pos);
        return n;
    }
    static tmsize_t Read(thandle_t h, void* p, tmsize_t n) {
        auto* o = static_cast<TiffOut*>(h);
        o->flush();
        ssize_t r = ::pread(o->fd, p, size_t(n), off_t(o->pos));
        if (r > 0) o->pos += uint64_t(r);
        o->bufAt = o->pos;
        return r;
    }
    static toff_t Seek(thandle_t h, toff_t off, int whence) {
        auto* o = static_cast<TiffOut*>(h);
        if (whence == SEEK_CUR)
            o->pos += off;
        else if (whence == SEEK_END)
            o->pos = o->size + off;
        else
            o->pos = off;
        return o->pos;
    }
    static int Close(thandle_t h) {
        auto* o = static_cast<TiffOut*>(h);
        o->flush();
        if (o->fd >= 0 && ::close(o->fd) != 0) o->failed = true;
        o->fd = -1;
        return o->failed ? -1 : 0;
    }
    static toff_t Size(thandle_t h) { return static_cast<TiffOut*>(h)->size; }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};
} // namespace

int IM_TIFFVerbose(int flag) {
    g_verbose = flag == 1;
    return 1;
}

int IM_TIFFCompress(int yes) {
    return yes ? IM_COMPRESS_LZW : IM_COMPRESS_NONE;
}

int IM_TIFFBands(const char* file, int* width, int* height) {
    InstallHandlers();
    if (g_verbose) return 0; // each band would print the file's details again
    TIFF* t = TiffOpenRead(file);
    if (!t) return 0;
    TiffCloser closer{t};
    uint32_t w = 0, h = 0;
    uint16_t comp = 0;
    // Compressed strips are decoded from the file's first row to the band's.
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) ||
        !TIFFGetField(t, TIFFTAG_COMPRESSION, &comp) || comp != COMPRESSION_NONE ||
        TIFFIsTiled(t) || w > 65535 || h > 65535)
        return 0;
    *width = int(w);
    *height = int(h);
    return 1;
}

int IM_TIFFInfo(const char* file, int* width, int* height, int* channels, int* compress,
                int* orientation, int verbose) {
    InstallHandlers();
    TIFF* t = TiffOpenRead(file);
    if (!t) return IM_ERR_OPEN;
    TiffCloser closer{t};
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, comp = 0, photo = 0, orient = 1, spp = 1, minv = 0, maxv = 0, planar = 1;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) && verbose)
        std::printf("Missing TIFF IMAGEWIDTH tag!\n");
    if (!TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) && verbose)
        std::printf("Missing TIFF IMAGELENGTH tag!\n");
    if (!TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits) && verbose)
        std::printf("Missing TIFF BITSPERSAMPLE tag!\n");
    bool haveComp = TIFFGetField(t, TIFFTAG_COMPRESSION, &comp);
    if (!haveComp && verbose) std::printf("Missing TIFF COMPRESSION tag!\n");
    bool havePhoto = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo);
    if (!havePhoto && verbose) std::printf("Missing TIFF PhotometricInterpretation tag!\n");
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orient);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    // The sizes as the file gives them: cut to 16 bits, 65,536 would read as 0 and 70,000 as 4464.
    *width = int(std::min<uint32_t>(w, INT32_MAX));
    *height = int(std::min<uint32_t>(h, INT32_MAX));
    *channels = spp == 1 ? 0 : spp == 3 ? 1 : spp == 4 ? 2 : -1;
    *compress = haveComp ? CompressFromTiff(comp) : IM_COMPRESS_DEF;
    switch (orient) {
    case ORIENTATION_TOPLEFT:
        *orientation = 2;
        break;
    case ORIENTATION_TOPRIGHT:
        *orientation = 3;
        break;
    case ORIENTATION_BOTRIGHT:
        *orientation = 1;
        break;
    case ORIENTATION_BOTLEFT:
        *orientation = 0;
        break;
    default:
        if (verbose) {
            if (orient >= 5 && orient <= 8)
                std::printf("Unsupported TIFF orientation:\t%s\n", OrientationText(orient));
            else
                std::printf("Unknown TIFF orientation!\n");
        }
    }
    if (verbose) {
        if (!TIFFGetField(t, TIFFTAG_MINSAMPLEVALUE, &minv)) minv = 0;
        if (!TIFFGetField(t, TIFFTAG_MAXSAMPLEVALUE, &maxv)) maxv = uint16_t((1u << bits) - 1);
        std::printf("TIFF Photometric Interpretation:\t%s\n",
                    PhotometricText(havePhoto ? photo : -1));
        std::printf("TIFF Compression:\t\t\t%s\n", CompressText(haveComp ? comp : -1));
        std::printf("TIFF min, max sample values:\t\t%d, %d\n", minv, maxv);
        std::printf("TIFF planar configuration:\t\t%s\n", planar == 1 ? "chunky" : "planar");
    }
    return 0;
}

namespace {

// A 16-bit chunky file (samples in the machine's order, as libtiff hands them over) into the
// record: per channel rows of words through the input LUTs (tables of 65536 entries), then the
// common row store.
int LoadWords(TIFF* t, IMImageRecord* image, uint32_t w, int sx, int sy, const IMRect& dest, int fh,
              int spp, uint16_t comp, uint16_t orient) {
    if (SetBackground) IM_FrameBackConst(image, dest);
    std::vector<uint16_t> scan(size_t(TIFFScanlineSize64(t)) / 2 + 8);
    const uint16_t* luts[4];
    int lutResult = IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), spp), 16, luts);
    IMRowStore store{image, dest, spp, {}, {}, {}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 16);
    std::vector<uint16_t> planes[4];
    void* rows[4] = {};
    const int width = int(TIFFScanlineSize64(t) / 2 / spp);
    for (int c = 0; c < spp; ++c) {
        planes[c].resize(size_t(width));
        rows[c] = planes[c].data();
        store.words[c] = luts[c] ? IM_MappedFmt(w, IM_BUF_WORDS_PLANAR)
                                 : IM_BufFmtWithLayout(w, IM_BUF_WORDS_PLANAR);
    }
    const bool topDown = orient == ORIENTATION_TOPLEFT;
    const int first = topDown ? fh - sy - dest.height : sy;
    if (comp == COMPRESSION_LZW) {
        for (int r = 0; r < first; ++r)
            if (TIFFReadScanline(t, scan.data(), uint32_t(r), 0) < 0) return IM_ERR_READ;
    }
    int result = 0;
    for (int i = 0; i < dest.height; ++i) {
        const int fileRow = first + i;
        if (TIFFReadScanline(t, scan.data(), uint32_t(fileRow), 0) < 0) {
            IM_ErrorSupplementalSet("Could not read line %d.", fileRow);
            result = IM_ERR_READ;
            break;
        }
        // Channel by channel, the LUT chosen once a row rather than at every sample.
        for (int c = 0; c < spp; ++c) {
            const uint16_t* from = scan.data() + c;
            uint16_t* to = planes[c].data();
            if (const uint16_t* lut = luts[c])
                for (int x = 0; x < width; ++x)
                    to[x] = lut[from[size_t(x) * size_t(spp)]];
            else
                for (int x = 0; x < width; ++x)
                    to[x] = from[size_t(x) * size_t(spp)];
        }
        const int j = topDown ? dest.height - 1 - i : i;
        if (int r = IM_StoreRow(store, j, rows, sx)) result = r;
    }
    return result ? result : lutResult;
}

// Uncompressed 8-bit RGB rows that go into an 8-bit RGB frame unchanged and fill its whole
// width are read from the file straight into their places in the frame: no pass through
// libtiff's strip buffer, no row copy, and file rows that lie end to end are read in one call.
// Returns -1 when the file's strips do not allow it (a strip shorter than its rows, past the
// end of the file, bits stored in reverse order): the caller then reads through libtiff, which
// reports such files as it always has. first is the first file row read, topDown whether file
// rows go to frame rows downward.
// Where in the file each of dest's rows lies (at[i] for file row first + i), its width from
// column sx: false when the file's strips do not allow reading them in place (a strip shorter
// than its rows, past the end of the file, bits stored in reverse order).
bool RowPlaces(TIFF* t, const IMRect& dest, int sx, int first, std::vector<uint64_t>* at,
               uint64_t* fileBytes) {
    uint16_t fill = FILLORDER_MSB2LSB;
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
    const int fd = TIFFFileno(t);
    struct stat st;
    if (fill != FILLORDER_MSB2LSB || rps == 0 || fd < 0 || ::fstat(fd, &st) != 0) return false;
    const uint64_t scanline = uint64_t(TIFFScanlineSize64(t));
    const uint64_t len = uint64_t(dest.width) * 3, skip = uint64_t(sx) * 3;
    const uint32_t strips = TIFFNumberOfStrips(t);
    at->resize(size_t(dest.height));
    // Every row read must lie inside its strip's stated bytes and inside the file.
    for (int i = 0; i < dest.height; ++i) {
        const uint32_t fileRow = uint32_t(first + i);
        const uint32_t s = fileRow / rps;
        if (s >= strips) return false;
        const uint64_t off = TIFFGetStrileOffset(t, s), count = TIFFGetStrileByteCount(t, s);
        const uint64_t end = (uint64_t(fileRow) % rps) * scanline + skip + len;
        if (off == 0 || end > count || off + end > uint64_t(st.st_size)) return false;
        (*at)[size_t(i)] = off + end - len;
    }
    *fileBytes = uint64_t(st.st_size);
    return true;
}

int ReadRowsDirect(TIFF* t, IMImageRecord* image, const IMRect& dest, int sx, int first,
                   bool topDown) {
    std::vector<uint64_t> places;
    uint64_t fileBytes = 0;
    if (!RowPlaces(t, dest, sx, first, &places, &fileBytes)) return -1;
    const int fd = TIFFFileno(t);
    const uint64_t len = uint64_t(dest.width) * 3;
    uint64_t at = 0;

    auto* colour = static_cast<uint8_t*>(image->colour);
    const size_t frameRow = size_t(image->width) * 3;
    std::vector<iovec> iov;
    iov.reserve(std::min(dest.height, IOV_MAX));
    uint64_t from = 0, next = 0;
    int rowOfCall = first;
    auto read = [&]() {
        size_t done = 0, k = 0;
        while (k < iov.size()) {
            ssize_t n = ::preadv(fd, iov.data() + k, int(iov.size() - k), off_t(from + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                IM_ErrorSupplementalSet("Could not read line %d.", rowOfCall + int(done / len));
                return false;
            }
            done += size_t(n);
            while (k < iov.size() && size_t(n) >= iov[k].iov_len)
                n -= ssize_t(iov[k].iov_len), ++k;
            if (k < iov.size() && n > 0) {
                iov[k].iov_base = static_cast<uint8_t*>(iov[k].iov_base) + n;
                iov[k].iov_len -= size_t(n);
            }
        }
        iov.clear();
        return true;
    };
    for (int i = 0; i < dest.height; ++i) {
        at = places[size_t(i)];
        const int j = topDown ? dest.height - 1 - i : i;
        uint8_t* row = colour + (size_t(dest.y) + size_t(j)) * frameRow;
        if (!iov.empty() && (at != next || iov.size() == size_t(IOV_MAX))) {
            if (!read()) return IM_ERR_READ;
        }
        if (iov.empty()) from = at, rowOfCall = first + i;
        if (!iov.empty() && static_cast<uint8_t*>(iov.back().iov_base) + iov.back().iov_len == row)
            iov.back().iov_len += len;
        else
            iov.push_back({row, len});
        next = at + len;
    }
    if (!iov.empty() && !read()) return IM_ERR_READ;
    return 0;
}

} // namespace

namespace {

// Maps the file and points view's rows at dest's rows in it, frame row j at view->rows[j].
int MapRows(TIFF* t, const IMRect& dest, int sx, int first, bool topDown, IMRowView* view) {
    std::vector<uint64_t> places;
    uint64_t fileBytes = 0;
    if (!RowPlaces(t, dest, sx, first, &places, &fileBytes)) return -1;
    void* m = ::mmap(nullptr, size_t(fileBytes), PROT_READ, MAP_SHARED, TIFFFileno(t), 0);
    if (m == MAP_FAILED) return -1;
    view->map = m;
    view->bytes = size_t(fileBytes);
    view->rows.resize(size_t(dest.height));
    const auto* base = static_cast<const uint8_t*>(m);
    for (int i = 0; i < dest.height; ++i)
        view->rows[size_t(topDown ? dest.height - 1 - i : i)] = base + places[size_t(i)];
    return 0;
}

// The load, or with view given the same checks and, where the rows would be read straight
// into the frame, a view of them in the mapped file instead (nothing written to the frame);
// -1 where they would not.
int Load(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn,
         IMRowView* view) {
    InstallHandlers();
    if (view && g_verbose) return -1; // the read prints what it finds
    // 8-bit files, and 16-bit ones, whose top 12 bits are what a 12-bit frame keeps.
    if (image->fileBits != 0 && image->fileBits != 8 && image->fileBits != 16) return IM_ERR_BITS;
    TIFF* t = TiffOpenRead(file);
    if (!t) return IM_ERR_OPEN;
    TiffCloser closer{t};
    uint32_t fw = 0, fh = 0;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &fw)) {
        Say("Missing TIFF IMAGEWIDTH tag!\n");
        return IM_ERR_READ;
    }
    if (!TIFFGetField(t, TIFFTAG_IMAGELENGTH, &fh)) {
        Say("Missing TIFF IMAGELENGTH tag!\n");
        return IM_ERR_READ;
    }
    // Sizes are 16-bit in the image record; a wider scanline would not fit the row buffers.
    if (fw > 65535 || fh > 65535) return IM_ERR_FEATURE;
    IMRect dest = *destIn;
    if (int r = IM_FileClip(&dest, int(fw), int(fh), &sx, &sy)) return r;
    uint16_t spp = 1, bits = 0, orient = 1, comp = 0, photo = 0, planar = 1;
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    int fileFormat = spp == 1 ? 0 : spp == 3 ? 1 : spp == 4 ? 2 : -1;
    if (fileFormat < 0) {
        Say("Unsupported: %d samples per pixel!\n", spp);
        return IM_ERR_CHANNELS;
    }
    if (image->channels == IM_CHAN_ASFILE) image->channels = int16_t(fileFormat);
    if (!TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits)) {
        Say("Missing TIFF BITSPERSAMPLE tag!\n");
        return IM_ERR_READ;
    }
    if (bits != 8 && bits != 16) return IM_ERR_BITS;
    if (image->fileBits == 0) image->fileBits = bits;
    if (image->fileBits != bits) return IM_ERR_BITS;
    uint32_t w =
        IM_BufFmtDefine(image, bits == 16 ? IM_BUF_WORDS_INTERLEAVED : IM_BUF_BYTES_INTERLEAVED);
    image->bufFmt = w;
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orient);
    if (orient != ORIENTATION_TOPLEFT && orient != ORIENTATION_BOTLEFT) return IM_ERR_ORIENT;
    if (!TIFFGetField(t, TIFFTAG_COMPRESSION, &comp)) {
        Say("Missing TIFF COMPRESSION tag!\n");
        return IM_ERR_READ;
    }
    Say("TIFF compression is %d\n", comp);
    image->compress = CompressFromTiff(comp);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photo)) {
        Say("Missing TIFF PhotometricInterpretation tag!\n");
        return IM_ERR_READ;
    }
    if (photo > 4) {
        Say("Unknown TIFF photometric Interpretation!\n");
        return IM_ERR_CHANNELS;
    }
    Say("TIFF Photometric Interpretation:\t%s\n", PhotometricText(photo));
    if (photo == PHOTOMETRIC_PALETTE || StoredPhotometric(file) == PHOTOMETRIC_PALETTE) {
        IM_ErrorSupplementalSet("Palette TIFF files are not supported.");
        return IM_ERR_CHANNELS;
    }
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    Say("TIFF planar configuration:\t\t%s\n", planar == 1 ? "chunky" : "planar");
    if (planar != PLANARCONFIG_CONTIG) {
        Say("TIFF planar configuration must be chunky!\n");
        return IM_ERR_CHANNELS;
    }
    if (TIFFIsTiled(t)) return IM_ERR_FEATURE;
    if (int64_t(TIFFScanlineSize64(t)) < int64_t(fw) * spp * (bits / 8)) return IM_ERR_READ;
    if (bits == 16) {
        if (view) return -1;
        return LoadWords(t, image, w, sx, sy, dest, int(fh), spp, comp, orient);
    }

    if (SetBackground && !view) IM_FrameBackConst(image, dest);
    std::vector<uint8_t> scan(size_t(TIFFScanlineSize64(t)) + 16);
    const uint16_t* luts[4];
    int lutResult =
        IM_MapBufsInit(InLut, std::max(IM_NumChans(image->channels), int(spp)), 8, luts);
    IMRowStore store{image, dest, spp, {}, {}, {w, w, w, w}, 0};
    IM_BufFmtToFrameMapShift(w, luts, store.rights, store.lefts, IM_BufFmtToFrameShiftRight(w),
                             IM_BufFmtToFrameShiftLeft(w));
    store.opaque = IM_OpaqueAlphaMapped(w, luts[3], 8);
    const int offsets[4] = {0, 1, 2, 3};

    bool topDown = orient == ORIENTATION_TOPLEFT;
    int first = topDown ? int(fh) - sy - dest.height : sy;
    int result = 0;
    if (comp == COMPRESSION_NONE && spp == 3 && image->channels == IM_CHAN_RGB &&
        IM_BufFmtKind(w) == IM_BUF_KIND8 && IM_BufFmtFileBits(w) == 8 && !luts[0] && !luts[1] &&
        !luts[2] && dest.x == 0 && dest.width == image->width &&
        std::all_of(store.rights, store.rights + 3, [](int v) { return v == 0; }) &&
        std::all_of(store.lefts, store.lefts + 3, [](int v) { return v == 0; })) {
        if (view) return MapRows(t, dest, sx, first, topDown, view) == 0 ? lutResult : -1;
        int r = ReadRowsDirect(t, image, dest, sx, first, topDown);
        if (r >= 0) return r ? r : lutResult;
    }
    if (view) return -1;
    // Compressed strips are decoded from their start: reading rows in increasing order lets
    // libtiff go on from where it stopped.
    if (comp == COMPRESSION_LZW) {
        for (int r = 0; r < first; ++r)
            if (TIFFReadScanline(t, scan.data(), uint32_t(r), 0) < 0) return IM_ERR_READ;
    }
    for (int i = 0; i < dest.height; ++i) {
        int fileRow = first + i;
        if (TIFFReadScanline(t, scan.data(), uint32_t(fileRow), 0) < 0) {
            IM_ErrorSupplementalSet("Could not read line %d.", fileRow);
            result = IM_ERR_READ;
            break;
        }
        int j = topDown ? dest.height - 1 - i : i;
        if (int r = IM_StoreInterleavedRow(store, j, scan.data(), spp, offsets, sx, luts))
            result = r;
    }
    return result ? result : lutResult;
}

} // namespace

int IM_TIFFLoad(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* destIn) {
    return Load(file, image, sx, sy, destIn, nullptr);
}

int IM_TIFFMapRows(const char* file, IMImageRecord* image, int sx, int sy, const IMRect* dest,
                   IMRowView* view) {
    return Load(file, image, sx, sy, dest, view);
}

namespace {

// A TIFF file being written row by row: opened with the record's channels, depth and
// compression, then each file row made from a row of a frame (the save's rows from the frame
// saved, a band copy's from each band's own rows).
struct TiffWriter {
    TiffOut out;
    TIFF* t = nullptr;
    int spp = 0, right = 0, left = 0, lutResult = 0;
    bool words = false, plainCopy = false, raw = false;
    uint32_t w = 0, wl = 0;
    const uint16_t* luts[4] = {};
    std::vector<uint8_t> scan;

    TiffWriter() = default;
    TiffWriter(const TiffWriter&) = delete;
    TiffWriter& operator=(const TiffWriter&) = delete;
    ~TiffWriter() {
        if (t) TIFFClose(t);
    }

    // 0, or the code the save gives. The record's file bits are set as the save sets them.
    int Open(const char* file, IMImageRecord* image, int width, int height) {
        // 12-bit frames are written as 16-bit samples (the value in the top 12 bits), 8-bit
        // frames as bytes.
        if (image->fileBits == 0) image->fileBits = image->frameBits == 12 ? 16 : 8;
        if (image->fileBits != 8 && !(image->fileBits == 16 && image->frameBits == 12))
            return IM_ERR_BITS;
        words = image->fileBits == 16;
        w = IM_BufFmtDefine(image, 0);
        image->bufFmt = w;
        int photo;
        switch (image->channels) {
        case IM_CHAN_BW:
            spp = 1;
            photo = PHOTOMETRIC_MINISBLACK;
            break;
        case IM_CHAN_RGB:
            spp = 3;
            photo = PHOTOMETRIC_RGB;
            break;
        case IM_CHAN_RGBA:
            spp = 4;
            photo = PHOTOMETRIC_RGB;
            break;
        default:
            return IM_ERR_CHANNELS;
        }
        int comp;
        switch (image->compress) {
        case IM_COMPRESS_DEF:
        case IM_COMPRESS_NONE:
            comp = COMPRESSION_NONE;
            break;
        case IM_COMPRESS_RLE:
            comp = COMPRESSION_PACKBITS;
            break;
        case IM_COMPRESS_LZW:
            comp = COMPRESSION_LZW;
            break;
        default:
            return IM_ERR_COMPRESS;
        }
        out.fd = platform::OpenFresh(file);
        if (out.fd < 0) return IM_ERR_OPEN;
        t = TIFFClientOpen(file, "w", &out, TiffOut::Read, TiffOut::Write, TiffOut::Seek,
                           TiffOut::Close, TiffOut::Size, TiffOut::Map, TiffOut::Unmap);
        if (!t) {
            ::close(out.fd);
            out.fd = -1;
            return IM_ERR_OPEN;
        }
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photo);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
        if (spp == 4) {
            // The fourth sample is alpha, not premultiplied into the colour: without the tag
            // other readers take it for an unknown extra sample.
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, words ? 16 : 8);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, comp);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT);
        scan.resize(size_t(width) * size_t(spp) * (words ? 2 : 1));
        lutResult = IM_MapBufsInit(OutLut, spp, IM_OutLutBits(w), luts);
        uint32_t layout = words      ? (spp == 1 ? IM_BUF_WORDS_PLANAR : IM_BUF_WORDS_INTERLEAVED)
                          : spp == 1 ? IM_BUF_BYTES_PLANAR
                                     : IM_BUF_BYTES_INTERLEAVED;
        wl = IM_BufFmtWithLayout(w, layout);
        right = IM_BufFmtToFileShiftRight(w);
        left = IM_BufFmtToFileShiftLeft(w);
        plainCopy = !words && spp == 3 && IM_BufFmtKind(w) == IM_BUF_KIND8 && !luts[0] &&
                    !luts[1] && !luts[2];
        // Uncompressed, a strip of one row is the row itself: handed to libtiff as it stands,
        // without its copy into the strip buffer (the file is the same), and on to the file
        // without a copy into the gathered writes.
        raw = comp == COMPRESSION_NONE;
        return 0;
    }

    // Rows of `image` that stay as they are until Flush: gathered by reference.
    void Stable(const IMImageRecord& image) {
        if (plainCopy && raw) {
            out.stableFrom = static_cast<const uint8_t*>(image.colour);
            out.stableTo = out.stableFrom + size_t(image.width) * size_t(image.height) * 3;
        }
    }
    void Flush() {
        out.flush();
        out.bufAt = out.pos;
    }

    // File row i from row j of rect in image; false when the write failed.
    bool Row(int i, const IMImageRecord& image, const IMRect& rect, int j) {
        if (plainCopy) { // 8-bit RGB frames are already TIFF's pixels
            const uint8_t* row = static_cast<const uint8_t*>(image.colour) +
                                 ((size_t(rect.y) + j) * size_t(image.width) + size_t(rect.x)) * 3;
            if (raw)
                return TIFFWriteRawStrip(t, uint32_t(i), const_cast<uint8_t*>(row),
                                         tmsize_t(scan.size())) >= 0;
            std::memcpy(scan.data(), row, scan.size());
        }
        // Three samples without LUTs: the row's samples in one contiguous pass.
        const bool rgb = !plainCopy && spp == 3 && !luts[0] && !luts[1] && !luts[2] &&
                         IM_FrameToFileRGB(wl, right, left, j, image.colour, image.width, rect,
                                           scan.data());
        for (int c = 0; c < spp && !plainCopy && !rgb; ++c) {
            const void* buf = c == 3 ? image.alpha : image.colour;
            int sample = c == 3 ? IM_BufFmtAlphaChan(w) : c;
            IM_FrameToFile(wl, right, left, j, buf, image.width, rect, sample, 3, scan.data(), c,
                           spp, luts[c]);
        }
        return (raw ? TIFFWriteRawStrip(t, uint32_t(i), scan.data(), tmsize_t(scan.size()))
                    : TIFFWriteScanline(t, scan.data(), uint32_t(i), 0)) >= 0;
    }

    // 0, or the write's code; the LUT result when nothing failed.
    int Close() {
        TIFF* tt = t;
        t = nullptr;
        bool ok = TIFFFlush(tt) == 1;
        TIFFClose(tt);
        if (!ok || out.failed) return IM_ERR_WRITE;
        return lutResult;
    }
};

} // namespace

int IM_TIFFSave(const char* file, IMImageRecord* image, const IMRect* rect) {
    InstallHandlers();
    TiffWriter tw;
    if (int r = tw.Open(file, image, rect->width, rect->height)) return r;
    tw.Stable(*image);
    // Rows still being made while the file is written (a row wait): what is gathered goes out
    // every megabyte, so that the writes overlap the making of the rows above rather than
    // coming after it (gathered to the full 4 MB, a 2K resize on 13 processors wrote nothing
    // until its last bands were made). The file is the same.
    constexpr uint64_t kAwaitedFlush = uint64_t(1) << 20;
    const bool awaited = RowWait != nullptr;
    for (int i = 0; i < rect->height; ++i) {
        IM_WaitForRow(rect->y + i);
        if (!tw.Row(i, *image, *rect, i)) return IM_ERR_WRITE;
        if (awaited && tw.out.pending >= kAwaitedFlush) tw.Flush();
    }
    return tw.Close();
}

int IM_TIFFSaveBands(const char* file, IMImageRecord* image, int bandRows, int threads,
                     const IMBandRead& read, int compress, int fileBits) {
    InstallHandlers();
    if (!image || image->width < 1 || image->height < 1 || bandRows < 1 || threads < 1) return -1;
    const int height = image->height, bands = (height + bandRows - 1) / bandRows;
    const IMImageRecord format = *image;
    const size_t bandBytes =
        size_t(image->width) * 3 * (format.frameBits == 8 ? 1 : 2) * size_t(bandRows);
    // A ring of bands: the threads read the bands ahead into the free ones while this thread
    // writes each in turn, from the bottom up, as the plain save does.
    struct Band {
        std::vector<uint8_t> colour, alpha;
        IMImageRecord rec{};
        int index = -1; // the band the buffers hold, once read
        bool failed = false;
    };
    const int slots = std::min(bands, threads + 1);
    std::vector<Band> ring(static_cast<size_t>(slots));
    std::mutex lock;
    std::condition_variable changed;
    int written = 0; // bands written
    bool stop = false;
    std::atomic<int> next{1};
    auto readBand = [&](int k, Band& b, bool alpha) {
        if (b.colour.empty()) b.colour.resize(bandBytes);
        if (alpha && b.alpha.empty()) b.alpha.resize(bandBytes);
        const int first = k * bandRows;
        b.rec = format;
        b.rec.colour = b.colour.data();
        b.rec.alpha = b.alpha.empty() ? nullptr : b.alpha.data();
        b.rec.height = int16_t(std::min(bandRows, height - first));
        b.failed = read(first, b.rec.height, &b.rec) != 0;
    };
    // The first band says what the picture holds, before the file is made.
    if (!ring.empty()) {
        try {
            readBand(0, ring[0], true);
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    if (ring.empty() || ring[0].failed) return -1;
    ring[0].index = 0;
    IMImageRecord out = ring[0].rec;
    out.width = image->width;
    out.height = int16_t(height);
    if (compress >= -1) out.compress = compress;
    out.fileBits = fileBits;
    const bool alpha = out.channels == IM_CHAN_RGBA;
    TiffWriter tw;
    if (tw.Open(file, &out, out.width, height) != 0) return -1;
    auto work = [&] {
        try {
            for (int k; (k = next.fetch_add(1)) < bands;) {
                Band& b = ring[size_t(k % slots)];
                {
                    std::unique_lock<std::mutex> hold(lock);
                    changed.wait(hold, [&] { return stop || written > k - slots; });
                    if (stop) return;
                }
                readBand(k, b, alpha);
                std::lock_guard<std::mutex> hold(lock);
                b.index = k;
                if (b.failed) stop = true;
                changed.notify_all();
            }
        } catch (const std::bad_alloc&) {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
            changed.notify_all();
        }
    };
    bool ok = true;
    {
        IMThreadTree readers(std::min(threads - 1, bands - 1), [&](int) { work(); });
        if (threads > 1 && bands > 1 && !readers.Started()) ok = false;
        const bool alone = threads == 1 || bands == 1;
        for (int k = 0; k < bands && ok; ++k) {
            Band& b = ring[size_t(k % slots)];
            if (alone && k > 0) {
                readBand(k, b, alpha);
                b.index = k;
            } else {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stop || b.index == k; });
                if (b.index != k) ok = false;
            }
            if (!ok || b.failed) {
                ok = false;
                break;
            }
            const IMRect rect{0, 0, out.width, b.rec.height};
            tw.Stable(b.rec);
            for (int j = 0; j < b.rec.height && ok; ++j)
                ok = tw.Row(k * bandRows + j, b.rec, rect, j);
            tw.Flush(); // the band's buffers go back to the readers
            if (tw.out.failed) ok = false;
            std::lock_guard<std::mutex> hold(lock);
            written = k + 1;
            changed.notify_all();
        }
        if (!ok) {
            std::lock_guard<std::mutex> hold(lock);
            stop = true;
            changed.notify_all();
        }
        readers.Join();
    }
    if (tw.Close() != 0 || !ok) return -1;
    *image = out;
    return 0;
}
