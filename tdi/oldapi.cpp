// The old numbered interface: the image table, the settings, the messages, and open,
// scan-line, close and information calls over old stream files (numbers 0 to 999) and, through
// the bridge, tiled files of format 3 (numbers 1000 to 1099).
#include "tdi/oldapi.h"

#include "tdi/gstream.h"
#include "tdi/tdimsg.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Gives callers one numbered image interface over two storage back ends, sharing a fixed table of
// entries. An open call probes the path or checks the write mode, then either hands the file to
// the tiled bridge and returns its slot plus 1000, or opens a stream and returns the lowest free
// number below 1000. Line and close calls choose the back end again from the number and the
// entry's bridge mark. Each successful line adds its width to a running total, which closing a
// stream compares with the full image. Size rules, the message switch and the write mode are
// globals that stay in force between calls.
int LastImageRLE = 0;

namespace {

constexpr int kStreamNumbers = 1000;
constexpr int kNumbers = 2000;
constexpr int kMaxSide = 8192;

// A stream entry is in use while stream is set, a bridged one while bridge is above zero. Closing
// clears only that mark (and the scratch line of a stream), so name and sizes stay readable until
// the number is used again.
struct OldImage {
    GStream* stream = nullptr;
    // Holds 32 characters and the terminator; KeepName cuts longer names.
    char name[33] = {};
    int16_t width = 0;
    int16_t height = 0;
    int16_t planes = 0;
    // Samples of one plane handled so far, not lines: a 640 by 480 image is complete at 307200.
    int32_t done = 0;
    // One line of floats that takes the depth plane when a five-plane stream was opened by the
    // plain call, whose line calls have no z argument. Owned by the entry and freed in Close.
    float* zScratch = nullptr;
    int32_t bridge = 0;
};

OldImage g_images[kNumbers];
bool g_messages = true;
// Set by ImageSetSize (stored negated) and ImageSetMax (stored as given), and read by each stream
// open for reading, so a rule lasts until it is replaced.
int g_ruleW = 0, g_ruleH = 0, g_ruleP = 0;
bool g_force232 = false;
bool g_nextRle = true;

// Formats the translated text, or def as its fallback, into a buffer that cuts it at 599
// characters. The failure text is noted even when printing is off, so a caller can silence the
// output and still have the reason. Number 19, out of memory, is printed regardless of the switch.
void Message(int number, const char* def, ...) {
    const char* fmt = TDINlsTranslateChk(TDI_CAT_NEWIMAGEIO, number, TDI_STAMP_NEWIMAGEIO, def);
    char text[600];
    va_list ap;
    va_start(ap, def);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    std::string kept = text;
    // The kept text loses its line ends so that it can be used inside other text; the printed one
    // keeps them.
    while (!kept.empty() && kept.back() == '\n')
        kept.pop_back();
    TDINoteFailure(kept.c_str());
    if (g_messages || number == 19) std::fputs(text, stderr);
}
// __VA_OPT__ drops the comma when a message has no arguments.
#define MSG(n, def, ...) Message(n, def __VA_OPT__(, ) __VA_ARGS__)

// The stream layer's report after a message, and its status appended to the kept text.
void StreamReport(const char* text) {
    std::string kept = text;
    kept += ": ";
    kept += GStatusText(gerrno);
    TDINoteFailure(kept.c_str());
    if (g_messages) gerror("");
}

// Puts "Z" before the name for the depth variants. The result lives in one static buffer, so it
// holds only until the next call and must not be shared between threads.
const char* Routine(const char* plain, bool z) {
    static char name[32];
    std::snprintf(name, sizeof name, "%s%s", z ? "Z" : "", plain);
    return name;
}

// The number check of the stream calls: 0 to 999 and open.
OldImage* Check(int number, const char* routine) {
    if (number < 0 || number >= kStreamNumbers) {
        MSG(13, "%s: invalid image number %d\n", routine, number);
        return nullptr;
    }
    if (!g_images[number].stream) {
        MSG(14, "%s: image %d is not open\n", routine, number);
        return nullptr;
    }
    return &g_images[number];
}

// Returns the lowest free number without reserving it: the entry counts as taken only once its
// stream is set.
int FreeNumber() {
    for (int i = 0; i < kStreamNumbers; ++i)
        if (!g_images[i].stream) return i;
    return -1;
}

void KeepName(OldImage& im, const char* path) {
    std::snprintf(im.name, sizeof im.name, "%s", LastName(path));
}

GPathNames Names(TDIPathNames names) {
    return names == TDI_PATH_STDIO ? G_PATH_SPECIAL : G_PATH_PLAIN;
}

// Opens a tiled file through the bridge and keeps it under slot + 1000.
// The table entry of a bridge slot: number slot + 1000, marked with the probed version.
int KeepBridged(int slot, const char* path, int width, int height, int planes, int version) {
    const int number = slot + kStreamNumbers;
    OldImage& im = g_images[number];
    im = OldImage{};
    KeepName(im, path);
    im.width = int16_t(width);
    im.height = int16_t(height);
    im.planes = int16_t(planes);
    im.bridge = version;
    return number;
}

// The out pointers may be null; the sizes are collected in locals because the table entry needs
// them in any case.
int BridgeOpen(const char* path, int* w, int* h, int* p, int version, bool withZ) {
    int width = 0, height = 0, count = 0;
    const int slot = withZ ? NewZOpenImageRead(path, &width, &height, &count)
                           : NewOpenImageRead(path, &width, &height, &count);
    if (slot < 0) return -1;
    const int number = KeepBridged(slot, path, width, height, count, version);
    if (w) *w = width;
    if (h) *h = height;
    if (p) *p = count;
    return number;
}

// A stream this interface can read: type image, the size pair first, then one-byte planes
// (the fifth may be a plane of floats). Anything else would not fit the caller's lines.
bool IsImageStream(const GStream* s) {
    const GHeader& h = s->header;
    if (h.type != G_TYPE_IMAGE || h.count < 2 || h.count > 6) return false;
    const GSlice& d0 = h.slices[0];
    if (d0.kind != G_SLICE_STATIC || d0.type != G_SHORT || d0.count != 2) return false;
    for (int i = 1; i < h.count; ++i) {
        const GSlice& d = h.slices[i];
        if (d.kind != G_SLICE_DYNAMIC || d.count != 1) return false;
        if (d.type != G_BYTE && d.type != G_CHAR && !(i == 5 && d.type == G_FLOAT)) return false;
    }
    return true;
}

int OldOpenRead(const char* path, int* w, int* h, int* p, TDIPathNames names, bool withZ) {
    const char* routine = Routine("OpenImage", withZ);
    if (!path) return -1;
    // The word "stdin" skips the version probe unless names is TDI_PATH_FILE, where it is an
    // ordinary file name.
    const bool plainFile = names == TDI_PATH_FILE || std::strcmp(path, "stdin") != 0;
    if (plainFile) {
        const int version = TDIImaGetVersion(path);
        // Tiled files leave here, so the size and plane rules below apply to streams only.
        if (version >= 1) return BridgeOpen(path, w, h, p, version, withZ);
    }
    const int number = FreeNumber();
    if (number < 0) {
        MSG(5, "%s: too many images opened\n", routine);
        return -1;
    }
    // The size rule: 0 a default maximum, positive a maximum, negative an exact demand.
    const int maxW = g_ruleW ? std::abs(g_ruleW) : kMaxSide;
    const int maxH = g_ruleH ? std::abs(g_ruleH) : kMaxSide;
    const int maxP = g_ruleP ? std::abs(g_ruleP) : 5;
    // A negative value on either side makes both sides exact. After ImageSetSize(640, 480, 3) the
    // rules are -640, -480 and -3: a 640 by 480 stream with three planes passes, one with four
    // gets message 9.
    const bool exactSize = g_ruleW < 0 || g_ruleH < 0, exactPlanes = g_ruleP < 0;
    if (maxP >= 6) {
        MSG(6, "%s: can't have an image of %d planes\n", routine, maxP);
        return -1;
    }
    GStream* s = gopen(path, "r", nullptr, Names(names));
    if (!s) {
        MSG(7, "%s: error with %s\n", routine, path);
        StreamReport(path);
        return -1;
    }
    if (!IsImageStream(s)) {
        MSG(8, "%s: %s is not an image\n", routine, path);
        gclose(s);
        return -1;
    }
    // The rule counts planes as stored, so a stream with depth has 5 here even when the plain call
    // will report 4.
    const int planes = s->header.count - 1;
    if (exactPlanes && planes != maxP) {
        MSG(9, "%s: %s has %d planes and not the required %d\n", routine, path, planes, maxP);
        gclose(s);
        return -1;
    }
    if (!exactPlanes && planes > maxP) {
        MSG(10, "%s: %s has %d planes, but the max allowed is %d\n", routine, path, planes, maxP);
        gclose(s);
        return -1;
    }
    int16_t size[2] = {0, 0};
    void* values[6] = {size, nullptr, nullptr, nullptr, nullptr, nullptr};
    // The size pair is the static slice and is read once, before any line. Up to four planes go
    // through the Ig call and five through the g call, the same division the line calls use.
    int got = s->header.count < 6 ? IgreadStatic(values, s) : greadStatic(values, s);
    if (got != 1) {
        MSG(16, "Read error in %s\n", path);
        // Reported before gclose, while gerrno still belongs to the failed read.
        StreamReport(path);
        gclose(s);
        return -1;
    }
    const int fw = size[0], fh = size[1];
    if (fw < 1 || fh < 1) {
        MSG(8, "%s: %s is not an image\n", routine, path);
        gclose(s);
        return -1;
    }
    if (exactSize && (fw != maxW || fh != maxH)) {
        MSG(11, "%s: %s is %d by %d and not the required %d by %d\n", routine, path, fw, fh, maxW,
            maxH);
        gclose(s);
        return -1;
    }
    if (!exactSize && (fw > maxW || fh > maxH)) {
        MSG(12, "%s: %s is %d by %d, but the max allowed is %d by %d\n", routine, path, fw, fh,
            maxW, maxH);
        gclose(s);
        return -1;
    }
    OldImage& im = g_images[number];
    im = OldImage{};
    im.width = int16_t(fw);
    im.height = int16_t(fh);
    im.planes = int16_t(planes);
    KeepName(im, path);
    // The plain call reports 4 for a five-plane stream, but im.planes stays 5: OldReadLine needs
    // the true count to choose gread and to direct the depth into zScratch.
    int reported = planes;
    if (planes == 5 && !withZ) {
        reported = 4;
        im.zScratch = static_cast<float*>(std::malloc(size_t(fw) * 4));
        if (!im.zScratch) {
            NoMemory(fw * 4);
            gclose(s);
            return -1;
        }
    }
    // Set last, because this is what marks the number as taken; the failed allocation above
    // therefore leaves it free.
    im.stream = s;
    if (w) *w = fw;
    if (h) *h = fh;
    if (p) *p = reported;
    return number;
}

int OldOpenWrite(const char* path, int width, int height, int planes, TDIPathNames names,
                 bool withZ) {
    const char* routine = Routine("OpenImage", withZ);
    if (!path) return -1;
    // Standard output is written as a stream even when Force_232_Write is not in effect; other
    // paths become tiled files unless it is.
    const bool toStdout = names == TDI_PATH_STDIO && std::strcmp(path, "stdout") == 0;
    if (!toStdout && !g_force232) {
        // The table keeps sizes in 16 bits.
        if (width < 1 || width > 32767 || height < 1 || height > 32767) {
            MSG(12, "%s: %s is %d by %d, but the max allowed is %d by %d\n", routine, path, width,
                height, 32767, 32767);
            return -1;
        }
        const int slot = withZ ? NewZOpenImageWrite(path, width, height, planes)
                               : NewOpenImageWrite(path, width, height, planes);
        if (slot < 0) return -1;
        // Marks the entry with 3, the format the bridge writes.
        return KeepBridged(slot, path, width, height, planes, 3);
    }
    const int number = FreeNumber();
    if (number < 0) {
        MSG(5, "%s: too many images opened\n", routine);
        return -1;
    }
    // Besides refusing depth in the plain call, this keeps planes within the rows of kCodes and
    // the six slices.
    if (planes < 1 || planes > (withZ ? 5 : 4)) {
        MSG(6, "%s: can't have an image of %d planes\n", routine, planes);
        return -1;
    }
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) {
        MSG(12, "%s: %s is %d by %d, but the max allowed is %d by %d\n", routine, path, width,
            height, kMaxSide, kMaxSide);
        return -1;
    }
    GSlice slices[6];
    GHeader header;
    header.type = G_TYPE_IMAGE;
    header.rle = g_nextRle ? 1 : 0;
    std::snprintf(header.name, sizeof header.name, "%s", LastName(path));
    header.count = planes + 1;
    header.slices = slices;
    slices[0].kind = G_SLICE_STATIC;
    slices[0].type = G_SHORT;
    slices[0].count = 2;
    slices[0].code = G_CODE_RESOLUTION;
    // Indexed by plane count, then by plane: with planes 4, slice 4 takes kCodes[4][3], opacity.
    // Row 0 is empty, as a count of zero has been refused.
    static const int kCodes[6][5] = {
        {},
        {G_CODE_INTENSITY},
        {G_CODE_INTENSITY, G_CODE_OPACITY},
        {G_CODE_RED, G_CODE_GREEN, G_CODE_BLUE},
        {G_CODE_RED, G_CODE_GREEN, G_CODE_BLUE, G_CODE_OPACITY},
        {G_CODE_RED, G_CODE_GREEN, G_CODE_BLUE, G_CODE_OPACITY, G_CODE_DEPTH}};
    for (int i = 1; i <= planes; ++i) {
        slices[i].kind = G_SLICE_DYNAMIC;
        // Only the fifth plane, depth, is stored as floats.
        slices[i].type = i == 5 ? G_FLOAT : G_BYTE;
        slices[i].count = 1;
        slices[i].code = kCodes[planes][i - 1];
    }
    GStream* s = gopen(path, "w", &header, Names(names));
    if (!s) {
        MSG(7, "%s: error with %s\n", routine, path);
        StreamReport(path);
        return -1;
    }
    OldImage& im = g_images[number];
    im = OldImage{};
    im.stream = s;
    im.width = int16_t(width);
    im.height = int16_t(height);
    im.planes = int16_t(planes);
    KeepName(im, path);
    // NextImageStraight lasts for one stream. The reset comes after success, so a failed open, or
    // a tiled one, which returned earlier, leaves the request pending.
    g_nextRle = true;
    return number;
}

bool Bridged(int number) {
    return number >= 0 && number < kNumbers && g_images[number].bridge > 0;
}

// Returns 0 for a line read and -1 for a stream failure; for tiled files the bridge's own answer
// is passed on. Lines are taken in sequence, as no line number is given.
int OldReadLine(int number, void* p1, void* p2, void* p3, void* p4, float* z, bool withZ) {
    if (Bridged(number)) {
        const int r =
            NewZReadScanLine(number - kStreamNumbers, p1, p2, p3, p4, withZ ? z : nullptr);
        if (r == 0) g_images[number].done += g_images[number].width;
        return r;
    }
    OldImage* im = Check(number, Routine("ReadScanLine", withZ));
    if (!im) return -1;
    int16_t size[2];
    void* values[6] = {size, p1, p2, p3, p4, nullptr};
    // For a five-plane stream the depth goes to the caller's z, or to the scratch line when the
    // plain call is used.
    if (im->planes == 5) values[5] = withZ ? static_cast<void*>(z) : im->zScratch;
    // Pointers for planes the image lacks are cleared: with three planes, entries 4 and 5 become
    // null whatever the caller passed.
    for (int i = im->planes + 1; i < 6; ++i)
        values[i] = nullptr;
    const int r = im->planes <= 4 ? Igread(values, im->width, im->stream)
                                  : gread(values, im->width, im->stream);
    // The stream calls answer with the number of samples moved, so anything but a full line is an
    // error and is not added to done.
    if (r != im->width) {
        MSG(16, "Read error in %s\n", im->name);
        StreamReport(im->name);
        return -1;
    }
    im->done += im->width;
    return 0;
}

int OldWriteLine(int number, const void* p1, const void* p2, const void* p3, const void* p4,
                 const float* z, bool withZ) {
    if (Bridged(number)) {
        const int r =
            NewZWriteScanLine(number - kStreamNumbers, p1, p2, p3, p4, withZ ? z : nullptr);
        if (r == 0) g_images[number].done += g_images[number].width;
        return r;
    }
    const char* routine = Routine("WriteScanLine", withZ);
    OldImage* im = Check(number, routine);
    if (!im) return -1;
    // Entry 0 matches the static size slice that OldOpenWrite puts first in the header, so plane i
    // is always at values[i].
    int16_t size[2] = {im->width, im->height};
    void* values[6] = {size,
                       const_cast<void*>(p1),
                       const_cast<void*>(p2),
                       const_cast<void*>(p3),
                       const_cast<void*>(p4),
                       const_cast<float*>(z)};
    for (int i = im->planes + 1; i < 6; ++i)
        values[i] = nullptr;
    int r;
    if (im->planes == 5) {
        // A five-plane stream cannot be written through the plain call, since there would be no
        // depth for its fifth slice.
        if (!withZ) {
            MSG(9, "%s: %s has %d planes and not the required %d\n", routine, im->name, 5, 4);
            StreamReport(im->name);
            return -1;
        }
        r = gwrite(values, im->width, im->stream);
    } else {
        r = Igwrite(values, im->width, im->stream);
    }
    if (r != im->width) {
        MSG(17, "Write error in %s\n", im->name);
        StreamReport(im->name);
        return -1;
    }
    im->done += im->width;
    return 0;
}

// Returns 1 for a bad or closed number, unlike the -1 of the line calls; otherwise the answer is
// that of the layer below.
int Close(int number, bool withZ) {
    if (Bridged(number)) {
        // Cleared before the bridge closes its slot, so the number is dead whatever that call
        // returns. Done is not checked for tiled files.
        g_images[number].bridge = 0;
        return NewZCloseImage(number - kStreamNumbers);
    }
    OldImage* im = Check(number, Routine("CloseImage", withZ));
    if (!im) return 1;
    // An incomplete image only draws a warning; the stream is closed all the same.
    if (im->done != int32_t(im->width) * im->height)
        MSG(15, "WARNING: %s has been closed prematurely!\n", im->name);
    std::free(im->zScratch);
    im->zScratch = nullptr;
    int r = gclose(im->stream);
    im->stream = nullptr;
    return r;
}

// Answers 0 when the file can't be opened as an image, 1 when it is finished and 2 when it is
// still being written. It goes through the normal open, so a stream that breaks the current size
// rules also answers 0.
int OldInfo(const char* path, int* w, int* h, int* p, TDIPathNames names, bool withZ) {
    int number = OldOpenRead(path, w, h, p, names, withZ);
    if (number < 0) return 0;
    OldImage& im = g_images[number];
    if (im.bridge > 0) {
        // Asked before Close, while the slot is still open.
        const int answer = NewIsFinished(number - kStreamNumbers) ? 1 : 2;
        Close(number, withZ);
        return answer;
    }
    // Set for streams only; a tiled file leaves the previous value in place.
    LastImageRLE = im.stream->header.rle;
    // No lines were read, so the total is set to full to keep Close from giving the
    // premature-close warning.
    im.done = int32_t(im.width) * im.height;
    Close(number, withZ);
    GStream* s = gopen(path, "r", nullptr, Names(names));
    if (!s) return 0;
    // The header flag 0 or 1 becomes the answer 1 or 2.
    int answer = s->header.inProgress + 1;
    gclose(s);
    return answer;
}

} // namespace

int OpenImageRead_OLD_EMUL(const char* path, int* w, int* h, int* p, TDIPathNames names) {
    return OldOpenRead(path, w, h, p, names, false);
}
int ZOpenImageRead_OLD_EMUL(const char* path, int* w, int* h, int* p, TDIPathNames names) {
    return OldOpenRead(path, w, h, p, names, true);
}
int OpenImageWrite_OLD_EMUL(const char* path, int w, int h, int p, TDIPathNames names) {
    return OldOpenWrite(path, w, h, p, names, false);
}
int ZOpenImageWrite_OLD_EMUL(const char* path, int w, int h, int p, TDIPathNames names) {
    return OldOpenWrite(path, w, h, p, names, true);
}
int ReadScanLine_OLD_EMUL(int n, void* p1, void* p2, void* p3, void* p4) {
    return OldReadLine(n, p1, p2, p3, p4, nullptr, false);
}
int ZReadScanLine_OLD_EMUL(int n, void* p1, void* p2, void* p3, void* p4, float* z) {
    return OldReadLine(n, p1, p2, p3, p4, z, true);
}
int WriteScanLine_OLD_EMUL(int n, const void* p1, const void* p2, const void* p3, const void* p4) {
    return OldWriteLine(n, p1, p2, p3, p4, nullptr, false);
}
int ZWriteScanLine_OLD_EMUL(int n, const void* p1, const void* p2, const void* p3, const void* p4,
                            const float* z) {
    return OldWriteLine(n, p1, p2, p3, p4, z, true);
}
int CloseImage_OLD_EMUL(int n) {
    return Close(n, false);
}
int ZCloseImage_OLD_EMUL(int n) {
    return Close(n, true);
}
int IsImage_OLD_EMUL(const char* path, int* w, int* h, int* p, TDIPathNames names) {
    return OldInfo(path, w, h, p, names, false);
}
int ZIsImage_OLD_EMUL(const char* path, int* w, int* h, int* p, TDIPathNames names) {
    return OldInfo(path, w, h, p, names, true);
}

// Works on streams only; a tiled image's number gets message 13 and -1, as in ImageRLE.
int ImageFlush(int n) {
    OldImage* im = Check(n, "ImageFlush");
    if (!im) return -1;
    FlushStreamBuffer(im->stream);
    return 0;
}
int ImageRLE(int n) {
    OldImage* im = Check(n, "ImageRLE");
    return im ? im->stream->header.rle : -1;
}
// The pointer leads into the table, so its text changes when the number is used for another image.
// At most 32 characters of the last path part are kept.
const char* ImageName(int n) {
    OldImage* im = Check(n, "ImageName");
    return im ? im->name : nullptr;
}
void ImageMessages() {
    g_messages = true;
}
void NoImageMessages() {
    g_messages = false;
}
void ImageSetSize(int w, int h, int p) {
    // The minus sign marks an exact demand for OldOpenRead; zero stays zero.
    g_ruleW = -w, g_ruleH = -h, g_ruleP = -p;
}
void ImageSetMax(int w, int h, int p) {
    // Positive values are upper limits; a zero brings back the default, 8192 for a side and 5 for
    // the planes.
    g_ruleW = w, g_ruleH = h, g_ruleP = p;
}
void Force_232_Write() {
    g_force232 = true;
}
void Force_300_Write() {
    g_force232 = false;
}
void NextImageStraight() {
    g_nextRle = false;
}
// Only reports: despite the word fatal it returns, and the caller has to give up by itself.
void NoMemory(int bytes) {
    MSG(19, "Fatal Error: Not enough memory for %d bytes\n", bytes);
}

// Row counts of the old images, for the whole-image calls.
bool TDIOldImageSize(int number, int* width, int* height, int* planes) {
    // Bridged entries are taken directly because Check would refuse their numbers. On failure the
    // out values are left untouched.
    OldImage* im = Bridged(number) ? &g_images[number] : Check(number, "ReadScanLine");
    if (!im) return false;
    *width = im->width;
    *height = im->height;
    *planes = im->planes;
    return true;
}
bool TDIOldImageIsStream(int number) {
    return number >= 0 && number < kStreamNumbers && g_images[number].stream;
}
// Lets a caller that handled the whole image at once satisfy the check in Close.
void TDIOldImageMarkDone(int number) {
    if (number >= 0 && number < kNumbers)
        g_images[number].done = int32_t(g_images[number].width) * g_images[number].height;
}
// Counts samples of one plane, as done does, so a full line adds the width. Numbers of tiled
// images are ignored.
void TDIOldImageAddDone(int number, int samples) {
    if (number >= 0 && number < kStreamNumbers) g_images[number].done += samples;
}
void TDIOldMessage20(const char* path) {
    MSG(20, "Image %s must have an even number of lines to be split in two frames !\n", path);
}
void TDIOldMessage18(const char* routine, int planes) {
    MSG(18, "%s: bad z value of %d\n", routine, planes);
}
void TDIOldMessage11(const char* routine, int number, int width, int height) {
    // A number outside the table falls back to entry 0 to keep the index in bounds. The entry need
    // not be open, since name and sizes outlast Close.
    const OldImage& im = g_images[number >= 0 && number < kNumbers ? number : 0];
    MSG(11, "%s: %s is %d by %d and not the required %d by %d\n", routine, im.name, im.width,
        im.height, width, height);
}
void TDIOldMessage9(int number) {
    // When the number is not an open stream, Check gives its own message first and this one
    // follows with an empty name.
    OldImage* im = Check(number, "WriteScanLine");
    MSG(9, "%s: %s has %d planes and not the required %d\n", "WriteScanLine", im ? im->name : "", 5,
        4);
    StreamReport(im ? im->name : "");
}

#undef MSG
