// The front calls: the version probe, the table of open version-4 records behind the handles,
// and the conversions between separate planes and the packed pixels of the version-4 layer.
#include "tdi/tdi.h"

#include "tdi/image3.h"
#include "tdi/oldapi.h"

#include "platform/byteorder.h"
#include "platform/regularfile.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Handles start just above 2000, the limit OldNumber uses, so one integer tells which interface an
// image belongs to.
constexpr int kFirstHandle = 2001;
constexpr uint32_t kMagic = 0x87CF032Bu;

// Entries are set to null rather than erased, because erasing would shift the records behind later
// handles.
std::vector<Image3Record*> g_open; // handle - kFirstHandle -> record, null when free
std::string g_lastError;

// Declared apart from its definition to carry the attribute, which makes the compiler check the
// arguments against the format.
void Fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Fail(const char* fmt, ...) {
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    // Longer messages are cut at 511 characters plus the terminator.
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    g_lastError = text;
}

// Reuses the lowest free entry, so a closed handle's number can soon name another image. On -1 the
// record still belongs to the caller, which must close it.
int Register(Image3Record* rec) {
    try {
        for (size_t i = 0; i < g_open.size(); ++i)
            if (!g_open[i]) {
                g_open[i] = rec;
                return kFirstHandle + int(i);
            }
        g_open.push_back(rec);
        return kFirstHandle + int(g_open.size() - 1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Gives null for old-interface numbers, closed handles and numbers never issued.
Image3Record* Lookup(int handle) {
    if (handle < kFirstHandle) return nullptr;
    size_t i = size_t(handle - kFirstHandle);
    return i < g_open.size() ? g_open[i] : nullptr;
}

// Has no range check; call it only with a handle that Lookup has just accepted.
void Unregister(int handle) {
    g_open[size_t(handle - kFirstHandle)] = nullptr;
}

// Component counts of the layout code (the low three bits of the format word).
int CountOf(uint32_t format, bool withZ) {
    switch (format & 7) {
    case 0:
        return 1;
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 4;
    case 7:
        // Layout 7 carries four planes plus depth; callers that ask without depth see 4.
        return withZ ? 5 : 4;
    default:
        return 0;
    }
}
// Inverse of CountOf for 1 to 5: a count of 4 gives code 3, which CountOf turns back into 4. Any
// other count falls to layout 7.
uint32_t LayoutOf(int count) {
    switch (count) {
    case 1:
        return 0;
    case 2:
        return 2;
    case 3:
        return 1;
    case 4:
        return 3;
    default:
        return 7;
    }
}

// Rows are then taken from height - 1 downwards, so the record's height must be set before this
// call.
void SetTopDown(Image3Record* rec) {
    rec->state |= TDI_ST_TOPDOWN;
    rec->currentLine = int32_t(rec->height) - 1;
}

bool StdioName(const char* path, const char* name, TDIPathNames names) {
    return names == TDI_PATH_STDIO && path && std::strcmp(path, name) == 0;
}

// Handles up to 2000 (compared unsigned) are numbers of the old interface.
bool OldNumber(int handle) {
    // As an unsigned number -1 becomes 4294967295, so a failed open's result is not mistaken for
    // an old handle.
    return uint32_t(handle) <= 2000;
}

int Info(const char* path, int* w, int* h, int* c, TDIPathNames names, bool withZ) {
    int version = TDIImaGetVersion(path);
    // The version is -1 for a file that cannot be read or recognised, so such paths go to the old
    // calls as well.
    if (version <= 3)
        return withZ ? ZIsImage_OLD_EMUL(path, w, h, c, names)
                     : IsImage_OLD_EMUL(path, w, h, c, names);
    Image3Record* rec = TDIImage3OpenRead(path);
    if (!rec) {
        Fail("%s: cannot read the TDI image", path);
        return 0;
    }
    // The answer is 2 when the top bit of the outer chunk's size word is set, else 1; 0 is left
    // for failure.
    int answer = (rec->top.ckSize & 0x80000000u) ? 2 : 1;
    if (w) *w = int(rec->width);
    if (h) *h = int(rec->height);
    if (c) *c = CountOf(rec->format, true);
    TDIImage3CloseRead(rec);
    return answer;
}

int OpenRead(const char* path, int* w, int* h, int* c, TDIPathNames names, bool withZ) {
    // The outputs are cleared first, so a failure on the version-4 path leaves zeros rather than
    // old values.
    if (w) *w = 0;
    if (h) *h = 0;
    if (c) *c = 0;
    Image3Record* rec;
    // Standard input skips the version probe, which works on a path; the stream goes straight to
    // the version-4 reader.
    if (StdioName(path, "stdin", names)) {
        rec = TDIImage3OpenRead(nullptr);
    } else {
        if (!path) return -1;
        int version = TDIImaGetVersion(path);
        if (version < 4)
            return withZ ? ZOpenImageRead_OLD_EMUL(path, w, h, c, names)
                         : OpenImageRead_OLD_EMUL(path, w, h, c, names);
        rec = TDIImage3OpenRead(path);
    }
    if (!rec) {
        Fail("%s: cannot read the TDI image", path ? path : "stdin");
        return -1;
    }
    SetTopDown(rec);
    int handle = Register(rec);
    // The record is not in the table yet, so nothing else would close it.
    if (handle < 0) {
        TDIImage3CloseRead(rec);
        return -1;
    }
    if (w) *w = int(rec->width);
    if (h) *h = int(rec->height);
    if (c) *c = CountOf(rec->format, withZ);
    return handle;
}

int OpenWrite(const char* path, int width, int height, int count, TDIPathNames names) {
    // Width and height travel as 16-bit values in the tile headers.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        Fail("%s: cannot write an image of %d by %d", path ? path : "stdout", width, height);
        return -1;
    }
    Image3Record* rec = nullptr;
    // A null path means standard output whatever names says.
    if (StdioName(path, "stdout", names) || !path) {
        rec = TDIImage3OpenWrite(nullptr);
    } else {
        int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) rec = TDIImage3OpenWriteFd(fd, path);
    }
    if (!rec) {
        Fail("%s: cannot create the TDI image", path ? path : "stdout");
        return -1;
    }
    // Set ahead of the header because SetTopDown derives the first row from it: a height of 480
    // starts at row 479.
    rec->height = uint32_t(height);
    SetTopDown(rec);
    int tiles =
        _SelectTiling(uint32_t(width) & 0xffff, uint32_t(height) & 0xffff, nullptr, nullptr);
    // The header goes out during the open, with 8-bit samples; SetWriteBytes has to start the file
    // again to change that.
    if (TDIImage3WriteHeader(rec, uint32_t(width), uint32_t(height), LayoutOf(count),
                             uint32_t(tiles)) != 0) {
        Fail("%s: cannot write the TDI image header", path ? path : "stdout");
        TDIImage3CloseWrite(rec);
        return -1;
    }
    int handle = Register(rec);
    if (handle < 0) TDIImage3CloseWrite(rec);
    return handle;
}

// The planes are untyped because their sample size depends on the file and on SetReadFullBytes.
// Old handles go to the old calls, where z is passed on as floats.
int ReadLine(int handle, void* p1, void* p2, void* p3, void* p4, uint32_t* z) {
    if (OldNumber(handle))
        return z ? ZReadScanLine_OLD_EMUL(handle, p1, p2, p3, p4, reinterpret_cast<float*>(z))
                 : ReadScanLine_OLD_EMUL(handle, p1, p2, p3, p4);
    Image3Record* rec = Lookup(handle);
    if (!rec || rec->writer) return -1;
    const int n = CountOf(rec->format, true);
    const size_t width = rec->width;
    try {
        // 16-bit samples are delivered only when the file has them and the caller asked for them;
        // otherwise the planes receive bytes. Planes sized for bytes would overflow in this
        // branch.
        if ((rec->format & TDI_FMT_16BIT) && (rec->callerFlags & TDI_CALLER_FULL16)) {
            // A packed line has four samples per pixel whatever the plane count, so a width of 100
            // needs 400.
            std::vector<uint16_t> line(width * 4);
            if (TDIImage3ReadScanLine16(rec, line.data(), z) != 0) return -1;
            TDIImage3UnInterLineRGBA16(n, int(width), line.data(), static_cast<uint16_t*>(p1),
                                       static_cast<uint16_t*>(p2), static_cast<uint16_t*>(p3),
                                       static_cast<uint16_t*>(p4));
        } else {
            std::vector<uint8_t> line(width * 4);
            if (TDIImage3ReadScanLine(rec, line.data(), z) != 0) return -1;
            TDIImage3UnInterLineRGBA(n, int(width), line.data(), static_cast<uint8_t*>(p1),
                                     static_cast<uint8_t*>(p2), static_cast<uint8_t*>(p3),
                                     static_cast<uint8_t*>(p4));
        }
    } catch (const std::bad_alloc&) {
        Fail("out of memory reading a TDI scan line");
        return -1;
    }
    return 0;
}

// The record's format alone decides the sample size, so after SetWriteBytes(handle, 2) the planes
// must point to uint16_t. An old handle is not found by Lookup and gives -1.
int WriteLine(int handle, const void* p1, const void* p2, const void* p3, const void* p4,
              const uint32_t* z) {
    Image3Record* rec = Lookup(handle);
    if (!rec || !rec->writer) return -1;
    const int n = CountOf(rec->format, true);
    const size_t width = rec->width;
    int r;
    try {
        if (rec->format & TDI_FMT_16BIT) {
            std::vector<uint16_t> line(width * 4);
            TDIImage3InterLineRGBA16(n, int(width), line.data(), static_cast<const uint16_t*>(p1),
                                     static_cast<const uint16_t*>(p2),
                                     static_cast<const uint16_t*>(p3),
                                     static_cast<const uint16_t*>(p4));
            r = TDIImage3WriteScanLine(rec, line.data(), z);
        } else {
            std::vector<uint8_t> line(width * 4);
            TDIImage3InterLineRGBA(n, int(width), line.data(), static_cast<const uint8_t*>(p1),
                                   static_cast<const uint8_t*>(p2), static_cast<const uint8_t*>(p3),
                                   static_cast<const uint8_t*>(p4));
            r = TDIImage3WriteScanLine(rec, line.data(), z);
        }
    } catch (const std::bad_alloc&) {
        r = TDI_ERR_MEMORY;
    }
    if (r != 0) {
        // The text is stored before Image3SendError turns the code into the value the caller gets.
        Fail("%s", TDIErrorText(r));
        return Image3SendError(r);
    }
    return 0;
}

} // namespace

int TDIImaGetVersion(const char* path) {
    if (!path) return -1;
    FILE* f = platform::OpenRegularStream(path);
    if (!f) return -1;
    uint8_t b[8];
    int version = -1;
    // Two openings are known. After kMagic the next four bytes are the version itself. Otherwise
    // the mask ignores the low half of the third byte: the bytes FOR4 read as 0x464F5234, which
    // masks to 0x464F5034 and means version 4.
    if (std::fread(b, 1, 4, f) == 4) {
        uint32_t word = platform::GetBE32(b);
        if (word == kMagic)
            version = std::fread(b + 4, 1, 4, f) == 4 ? int32_t(platform::GetBE32(b + 4)) : -1;
        else if ((word & 0xFFFFF0FFu) == 0x464F5034u)
            version = 4;
    }
    std::fclose(f);
    return version;
}

int IsImage(const char* path, int* w, int* h, int* c, TDIPathNames names) {
    return Info(path, w, h, c, names, false);
}
int ZIsImage(const char* path, int* w, int* h, int* c, TDIPathNames names) {
    return Info(path, w, h, c, names, true);
}

int OpenImageRead(const char* path, int* w, int* h, int* c, TDIPathNames names) {
    return OpenRead(path, w, h, c, names, false);
}
int ZOpenImageRead(const char* path, int* w, int* h, int* c, TDIPathNames names) {
    return OpenRead(path, w, h, c, names, true);
}

int ReadScanLine(int handle, void* p1, void* p2, void* p3, void* p4) {
    return ReadLine(handle, p1, p2, p3, p4, nullptr);
}
int ZReadScanLine(int handle, void* p1, void* p2, void* p3, void* p4, uint32_t* z) {
    return ReadLine(handle, p1, p2, p3, p4, z);
}

int OpenImageWrite(const char* path, int width, int height, int count, TDIPathNames names) {
    // Without depth a count of 5 or more is written as 4; ZOpenImageWrite passes the count on
    // unchanged.
    return OpenWrite(path, width, height, count >= 5 ? 4 : count, names);
}
int ZOpenImageWrite(const char* path, int width, int height, int count, TDIPathNames names) {
    return OpenWrite(path, width, height, count, names);
}

int WriteScanLine(int handle, const void* p1, const void* p2, const void* p3, const void* p4) {
    return WriteLine(handle, p1, p2, p3, p4, nullptr);
}
int ZWriteScanLine(int handle, const void* p1, const void* p2, const void* p3, const void* p4,
                   const uint32_t* z) {
    return WriteLine(handle, p1, p2, p3, p4, z);
}

int CloseImage(int handle) {
    if (OldNumber(handle)) return CloseImage_OLD_EMUL(handle);
    Image3Record* rec = Lookup(handle);
    if (!rec) return -1;
    // The handle is released before the close, so it is invalid afterwards even when closing
    // reports an error.
    Unregister(handle);
    if (!rec->writer) return TDIImage3CloseRead(rec);
    return TDIImage3CloseWrite(rec);
}
int ZCloseImage(int handle) {
    if (OldNumber(handle)) return ZCloseImage_OLD_EMUL(handle);
    return CloseImage(handle);
}

namespace {
// Reads a whole image into planes that the caller must release with free. Files of version 3 or
// lower, and those without a known version, go to the old calls.
int WholeRead(const char* path, int* w, int* h, int* c, uint8_t** p1, uint8_t** p2, uint8_t** p3,
              uint8_t** p4, uint32_t** z, bool withZ, TDIPathNames names) {
    int version = TDIImaGetVersion(path);
    if (version <= 3) {
        if (withZ && z) *z = nullptr;
        return withZ ? ZGetImage_OLD_EMUL(path, w, h, c, p1, p2, p3, p4,
                                          reinterpret_cast<float**>(z), names)
                     : GetImage_OLD_EMUL(path, w, h, c, p1, p2, p3, p4, names);
    }
    // The path has been probed as a file, so TDI_PATH_FILE keeps the name stdin from meaning the
    // stream.
    int handle = OpenRead(path, w, h, c, TDI_PATH_FILE, withZ);
    if (handle < 0) return -1;
    Image3Record* rec = Lookup(handle);
    const size_t n = size_t(*w) * size_t(*h);
    *p1 = *p2 = *p3 = *p4 = nullptr;
    if (z) *z = nullptr;
    std::vector<uint8_t> packed;
    try {
        // Four bytes per pixel whatever the plane count: 1000 by 500 pixels take 2000000 bytes.
        packed.resize(n * 4);
    } catch (const std::bad_alloc&) {
        CloseImage(handle);
        return -1;
    }
    uint32_t* zPlane = nullptr;
    // z stays null when the file has no depth, so the caller must test it before use.
    if (z && (rec->format & TDI_FMT_DEPTH)) {
        zPlane = static_cast<uint32_t*>(std::calloc(n, 4));
        if (!zPlane) {
            CloseImage(handle);
            return -1;
        }
    }
    if (TDIImage3ReadImage(rec, packed.data(), zPlane) != 0) {
        std::free(zPlane);
        CloseImage(handle);
        return -1;
    }
    const int count = *c;
    // One plane fills p1; two fill p1 and p4; three fill p1 to p3; four or more fill all. A null
    // entry means the plane is not allocated, and the caller's pointer stays null.
    uint8_t** want[4] = {p1,
                         count == 2   ? nullptr
                         : count >= 3 ? p2
                                      : nullptr,
                         count >= 3 ? p3 : nullptr, count == 2 || count >= 4 ? p4 : nullptr};
    for (auto* p : want)
        if (p && !(*p = static_cast<uint8_t*>(std::malloc(n ? n : 1)))) {
            // Planes not reached yet are still null from the start of the call, and free accepts
            // null, so one loop undoes any partial success.
            for (auto* q : want)
                if (q) std::free(*q), *q = nullptr;
            std::free(zPlane);
            CloseImage(handle);
            return -1;
        }
    int r = TDIImage3UnInterBlocRGBA(count, *w, *h, packed.data(), *p1, *p2, *p3, *p4);
    if (zPlane) {
        // Turns the depth rows over in place: with five rows, 0 changes with 4 and 1 with 3, while
        // row 2 stays.
        for (int top = 0, bottom = *h - 1; top < bottom; ++top, --bottom)
            for (int x = 0; x < *w; ++x)
                std::swap(zPlane[size_t(top) * *w + x], zPlane[size_t(bottom) * *w + x]);
        *z = zPlane;
    }
    CloseImage(handle);
    return r;
}

// Goes through the public open calls, so size checks, header and handle are the same as for
// line-by-line writing.
int WholeWrite(const char* path, int width, int height, int count, const uint8_t* p1,
               const uint8_t* p2, const uint8_t* p3, const uint8_t* p4, const uint32_t* z,
               bool withZ) {
    int handle = withZ ? ZOpenImageWrite(path, width, height, count, TDI_PATH_FILE)
                       : OpenImageWrite(path, width, height, count, TDI_PATH_FILE);
    if (handle < 0) return -1;
    Image3Record* rec = Lookup(handle);
    const size_t n = size_t(width) * size_t(height);
    int r;
    try {
        std::vector<uint8_t> packed(n * 4);
        // Repeats the limit OpenImageWrite applies, so the packing uses the same number of planes
        // as the header.
        const int planes = withZ ? count : count >= 5 ? 4 : count;
        TDIImage3InterBlocRGBA(planes, width, height, packed.data(), p1, p2, p3, p4);
        std::vector<uint32_t> zCopy;
        // The caller's depth is const, so its rows are turned over in a copy: with height 3, row 0
        // goes to row 2. Without depth the copy stays empty and null is passed on.
        if (withZ && z && (rec->format & TDI_FMT_DEPTH)) {
            zCopy.resize(n);
            for (int y = 0; y < height; ++y)
                std::memcpy(&zCopy[size_t(height - 1 - y) * width], z + size_t(y) * width,
                            size_t(width) * 4);
        }
        r = TDIImage3WriteImage(rec, packed.data(), zCopy.empty() ? nullptr : zCopy.data());
    } catch (const std::bad_alloc&) {
        r = -1;
    }
    CloseImage(handle);
    return r;
}
} // namespace

int GetImage(const char* path, int* w, int* h, int* c, uint8_t** p1, uint8_t** p2, uint8_t** p3,
             uint8_t** p4, TDIPathNames names) {
    return WholeRead(path, w, h, c, p1, p2, p3, p4, nullptr, false, names);
}
int ZGetImage(const char* path, int* w, int* h, int* c, uint8_t** p1, uint8_t** p2, uint8_t** p3,
              uint8_t** p4, uint32_t** z, TDIPathNames names) {
    return WholeRead(path, w, h, c, p1, p2, p3, p4, z, true, names);
}
int PutImage(const char* path, int width, int height, int count, const uint8_t* p1,
             const uint8_t* p2, const uint8_t* p3, const uint8_t* p4) {
    return WholeWrite(path, width, height, count, p1, p2, p3, p4, nullptr, false);
}
int ZPutImage(const char* path, int width, int height, int count, const uint8_t* p1,
              const uint8_t* p2, const uint8_t* p3, const uint8_t* p4, const uint32_t* z) {
    return WholeWrite(path, width, height, count, p1, p2, p3, p4, z, true);
}

// Applies to version-4 images open for reading and is ignored for any other handle. Call it before
// reading a line, since it changes the sample size ReadScanLine stores.
void SetReadFullBytes(int handle, int on) {
    Image3Record* rec = Lookup(handle);
    if (!rec || rec->writer) return;
    // Only the low byte counts, so 256 switches it off.
    if (on & 0xff)
        rec->callerFlags |= TDI_CALLER_FULL16;
    else
        rec->callerFlags &= ~TDI_CALLER_FULL16;
}

// Reports what the file holds, not what reads deliver; an unknown or old handle also gives 1.
int GetBytesPerComp(int handle) {
    Image3Record* rec = Lookup(handle);
    return rec && (rec->format & TDI_FMT_16BIT) ? 2 : 1;
}

// Starts the output again with the new sample size, so it belongs between the open and the first
// line: anything already written is cut away. Any value other than 2 selects 8-bit samples.
int SetWriteBytes(int handle, int bytes) {
    Image3Record* rec = Lookup(handle);
    if (!rec || !rec->writer) return -1;
    uint32_t format = rec->format;
    format = bytes == 2 ? format | TDI_FMT_16BIT : format & ~uint32_t(TDI_FMT_16BIT);
    // Kept aside because the record is opened afresh before these values are needed for the new
    // header.
    const uint32_t width = rec->width, height = rec->height;
    // A stream cannot be started afresh: what went out is gone.
    if (rec->top.flags & IFF_STREAM) return -1;
    // Both steps are needed: truncating does not move the file position, and the new header must
    // land at offset 0.
    if (::lseek(rec->top.fd, 0, SEEK_SET) != 0 || ::ftruncate(rec->top.fd, 0) != 0) return -1;
    if (TDIImage3ReopenWrite(rec) != 0) {
        Unregister(handle); // the record is gone
        return -1;
    }
    rec->height = height;
    SetTopDown(rec);
    int tiles = _SelectTiling(width, height, nullptr, nullptr);
    // The handle stays registered when this fails, so the caller still has to close it.
    if (TDIImage3WriteHeader(rec, width, height, format, uint32_t(tiles)) != 0) return -1;
    return 0;
}

// Lets other parts of the library, such as the bridge, set the text that TDILastError returns;
// null clears it.
void TDINoteFailure(const char* text) {
    g_lastError = text ? text : "";
}

// The pointer is good only until the next failure is recorded. Success does not clear the text, so
// read it only after a call has failed.
const char* TDILastError() {
    return g_lastError.c_str();
}

// An unknown handle gives -1 and leaves peak untouched.
long TDICachedTileBytes(int handle, long* peak) {
    Image3Record* rec = Lookup(handle);
    if (!rec) return -1;
    if (peak) *peak = long(rec->cachedPeak);
    return long(rec->cachedBytes);
}
