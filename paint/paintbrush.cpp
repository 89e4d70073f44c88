// The brush table and brush files: loading the brush directory, reading and writing one brush
// file, the dab diameter, the current brush's texture and the choice of the current brush.
#include "paint/paintbrush.h"

#include "base/error.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "base/settings.h"
#include "frame/colordepth.h"
#include "imageio/imageio.h"
#include "menu/keyboard.h"
#include "paint/paintdab.h"
#include "paint/paintmem.h"
#include "paint/paintstate.h"
#include "paint/paintstrategy.h"
#include "paint/paintstrokehooks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Keeps two parallel arrays, a brush record and a strip item for each slot, which grow together
// and are filled from brush files. InitBrushes empties the table, scans the directory and passes
// each matching file to ReadBrushFile, the same reader that PaintReadBrush uses for a single slot.
// InitBrush then takes the slot numbered PaintBrush, uploads its texture and copies its pressure
// map, and at times its settings, into the shared paint state. Loading checks a slot against
// BrushCapacity, while writing and selecting check it against BrushItemCount, so a slot must be
// reserved before it is loaded and counted before it is used.
BrushRecord* Brushes = nullptr;
BrushStripItem* BrushItems = nullptr;
int16_t BrushItemCount = 0;
int BrushCapacity = 0;
// The value -1 also makes InitBrush take the brush's own settings without Control.
// PaintFreeBrushes puts it back, so that an index into a discarded table is not used to save
// settings.
int16_t PreviousPaintBrush = -1;
char PaintBrushName[1024] = "";
int16_t BrushSize = 0;
int BrushMenu = 0;
uint32_t BrushPressureMap[BRUSH_PRESSURE_MAP_SIZE];
char PaintBrushDirectory[1024] = "";
char PaintBrushExtension[32] = "brush";
int (*PaintBrushKeyStatus)() = nullptr;

namespace {

// Owned here: PaintSetupBrushTexture replaces it and PaintFreeBrushes deletes it. Zero means that
// there is no texture.
GLuint brushTexture = 0;

// Shifts fix the high byte first whatever the byte order of the host: the magic 64251 is stored as
// 250, 251.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}
uint32_t Get16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t Get32(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The sixteen parameter words from sizeSource on, in stored order.
int32_t* ParamWords(BrushRecord* r) {
    // Word 2i is the source and word 2i + 1 the value of parameter i. This depends on the eight
    // pairs in BrushRecord staying adjacent and in their present order; a field put between them
    // would shift both the file format and the settings InitBrush copies.
    return &r->sizeSource;
}
const int32_t* ParamWords(const BrushRecord* r) {
    return &r->sizeSource;
}
constexpr int PARAM_WORDS = 16;

// Every read that must fill its buffer whole.
bool PreadAll(int fd, void* buffer, size_t n, off_t at) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        // pread may deliver less than asked, so the loop advances by what came. An interrupted
        // call is repeated at the same place, and a result of 0, the end of the file, counts as
        // failure.
        ssize_t got = pread(fd, p, n, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got, n -= size_t(got), at += got;
    }
    return true;
}

// At 8 bits the pixels and the icon are one buffer, so the pixels are freed here only when they
// are a block of their own. Call this before freeing the icon: the comparison needs the icon
// pointer intact, or the shared buffer would be freed twice.
void ReleaseSlotPixels(int index) {
    BrushRecord& b = Brushes[index];
    if (b.pixels && b.pixels != BrushItems[index].icon) p_free(&b.pixels);
    b.pixels = nullptr;
}

} // namespace

void BrushRecordToBytes(const BrushRecord* r, uint8_t out[BRUSH_RECORD_BYTES]) {
    // Fields go to fixed offsets, independent of the padding and pointer size of the struct: the
    // map fills 8 to 411 (101 words), the parameters 412 to 475 (16 words), then come two single
    // words. Clearing first leaves the last four bytes zero.
    std::memset(out, 0, BRUSH_RECORD_BYTES);
    Put32(out, uint32_t(r->type));
    Put16(out + 4, uint16_t(r->size));
    Put16(out + 6, uint16_t(r->reserved));
    for (int i = 0; i < BRUSH_PRESSURE_MAP_SIZE; i++)
        Put32(out + 8 + 4 * i, r->pressureMap[i]);
    const int32_t* w = ParamWords(r);
    for (int i = 0; i < PARAM_WORDS; i++)
        Put32(out + 412 + 4 * i, uint32_t(w[i]));
    Put32(out + 476, uint32_t(r->bitsPerChannel));
    Put32(out + 480, uint32_t(r->colourFormat));
    // 484: the pixel pointer, always stored as 0.
}

void BrushRecordFromBytes(const uint8_t in[BRUSH_RECORD_BYTES], BrushRecord* r) {
    r->type = int32_t(Get32(in));
    // The cast through int16_t restores the sign: stored bytes FF FF become -1, which the reader's
    // range check then refuses.
    r->size = int16_t(Get16(in + 4));
    r->reserved = int16_t(Get16(in + 6));
    for (int i = 0; i < BRUSH_PRESSURE_MAP_SIZE; i++)
        r->pressureMap[i] = Get32(in + 8 + 4 * i);
    int32_t* w = ParamWords(r);
    for (int i = 0; i < PARAM_WORDS; i++)
        w[i] = int32_t(Get32(in + 412 + 4 * i));
}

// Only ever grows the table. Both arrays may move, so references into Brushes or BrushItems must
// not be kept across a call.
int PaintReserveBrushes(int count) {
    if (count <= BrushCapacity) return 1;
    auto* b = static_cast<BrushRecord*>(p_realloc(Brushes, size_t(count) * sizeof(BrushRecord)));
    if (!b) return 0;
    // Stored before the second allocation is tried, because the old block may already be gone. If
    // that one fails, BrushCapacity keeps its old value, which both arrays still cover.
    Brushes = b;
    auto* it =
        static_cast<BrushStripItem*>(p_realloc(BrushItems, size_t(count) * sizeof(BrushStripItem)));
    if (!it) return 0;
    BrushItems = it;
    // Only the new slots are cleared. Their null pointers mark them as holding no pixels, icon or
    // label.
    for (int i = BrushCapacity; i < count; i++) {
        std::memset(&Brushes[i], 0, sizeof(BrushRecord));
        std::memset(&BrushItems[i], 0, sizeof(BrushStripItem));
    }
    BrushCapacity = count;
    return 1;
}

void PaintFreeBrushes() {
    // Runs over the capacity and not the item count, since slots past the count can own images and
    // labels too.
    for (int i = 0; i < BrushCapacity; i++) {
        ReleaseSlotPixels(i);
        p_free(&BrushItems[i].icon);
        p_free(&BrushItems[i].label);
    }
    p_free(&Brushes);
    p_free(&BrushItems);
    BrushCapacity = 0;
    BrushItemCount = 0;
    PreviousPaintBrush = -1;
    if (brushTexture) glDeleteTextures(1, &brushTexture);
    brushTexture = 0;
}

namespace {

// The brush file open for the length of its reading.
struct OpenBrush {
    int fd = -1;
    // Closes the file on each early return of the reader; -1 stands for a failed open and is left
    // alone.
    ~OpenBrush() {
        if (fd >= 0) close(fd);
    }
};

// PaintReadBrush; a name that is no plain file (a device, a FIFO, a folder) or past the bound is
// refused at once: error 365 naming it, or, while the directory is scanned, skipped with the
// unreadable file's message so that the other brushes still load.
int ReadBrushFile(const char* path, int index, int* bytes, bool scanning) {
    if (bytes) *bytes = 0;
    // Tested against the capacity because InitBrushes sets BrushItemCount only after its slots are
    // filled.
    if (index < 0 || index >= BrushCapacity) return 0;
    BrushStripItem& item = BrushItems[index];
    p_free(&item.label);
    item.label = p_strdup(path);

    // The trailer: the last 556 bytes.
    OutsideFileStatus status;
    OpenBrush file{OutsideFileOpen(path, BRUSH_FILE_BOUND, &status)};
    if (file.fd < 0) {
        if (!scanning) OutsideFileRaise(path, status);
        MessageDisplay(BRUSH_MSG_UNREADABLE, path);
        return 0;
    }
    struct stat st {};
    uint8_t trailer[BRUSH_TRAILER_BYTES];
    // The length is tested before the subtraction, so the offset cannot be negative. A file of 600
    // bytes has its trailer read from offset 44.
    if (fstat(file.fd, &st) != 0 || st.st_size < BRUSH_TRAILER_BYTES ||
        !PreadAll(file.fd, trailer, sizeof trailer, st.st_size - BRUSH_TRAILER_BYTES)) {
        MessageDisplay(BRUSH_MSG_UNREADABLE, path);
        return 0;
    }
    // The image library opens its file again: it is given the file already open and checked,
    // so that nothing put in the name's place since (a FIFO) is read instead.
    char opened[32];
    std::snprintf(opened, sizeof opened, "/proc/self/fd/%d", file.fd);
    const uint32_t magic = Get16(trailer);
    if (magic != BRUSH_MAGIC) {
        MessageDisplay(BRUSH_MSG_MAGIC, int(magic), path);
        return 0;
    }
    uint32_t vbits = Get32(trailer + 4);
    float version;
    std::memcpy(&version, &vbits, 4);
    // Written as a negated comparison so that a NaN version is refused as well. 4.42 differs by
    // about 0.02 and fails.
    if (!(std::fabs(BRUSH_VERSION - version) <= 0.01f)) {
        MessageDisplay(BRUSH_MSG_VERSION, path, double(version), path);
        return 0;
    }
    BrushRecord record{};
    // The record follows the magic, two reserved bytes and the version; 8 + 488 + 60 makes up the
    // 556 bytes.
    BrushRecordFromBytes(trailer + 8, &record);
    const int size = record.size;
    // The size sizes every allocation below: a wild one must not drive them.
    if (size < 1 || size > BRUSH_MAX_SIZE) {
        MessageDisplay(BRUSH_MSG_SIZE, path, size);
        return 0;
    }
    int type = IM_FILE_SGI, width = 0, height = 0, channels = 0, compress = 0, orient = 0;
    if (IM_InfoGet(opened, &type, &width, &height, &channels, &compress, &orient, 0) != IM_OK ||
        type != IM_FILE_SGI) {
        MessageDisplay(BRUSH_MSG_UNREADABLE, path);
        return 0;
    }
    // Must come before IM_Read, whose buffer is sized from the trailer and not from the image.
    if (width != size || height != size) {
        MessageDisplay(BRUSH_MSG_IMAGE, path, width, height, size);
        return 0;
    }

    // The depth comes from the running program, not from the file: anything but 8 bits is kept as
    // 12 bits in 16-bit words.
    const int bits = ClrGetBitPerChnl();
    const size_t n = size_t(size) * size;
    const size_t sample = bits == 8 ? 1 : 2;
    void* image = p_calloc(n * 3, sample);
    if (!image) ErrorFatal(383);
    IMImageRecord rec;
    rec.colour = image;
    rec.width = int16_t(size);
    rec.height = int16_t(size);
    rec.channels = IM_CHAN_RGB;
    rec.frameBits = bits == 8 ? 8 : 12;
    if (IM_Read(opened, IM_FILE_SGI, &rec, 0, 0) != IM_OK) {
        p_free(&image);
        MessageDisplay(BRUSH_MSG_UNREADABLE, path);
        return 0;
    }
    auto* icon = static_cast<unsigned char*>(p_malloc(n));
    if (!icon) {
        p_free(&image);
        ErrorFatal(383);
    }
    void* pixels = icon;
    if (bits != 8) {
        pixels = p_malloc(n * 2);
        if (!pixels) {
            p_free(&icon);
            p_free(&image);
            ErrorFatal(383);
        }
        const auto* s = static_cast<const uint16_t*>(image);
        auto* d = static_cast<uint16_t*>(pixels);
        for (size_t i = 0; i < n; i++) {
            // Only the first of the three channels is used. The mask keeps the upper 12 bits and
            // the icon the upper 8: 0xABCD gives 0xABC0 and 0xAB.
            d[i] = uint16_t(s[3 * i] & 0xFFF0);
            icon[i] = uint8_t(s[3 * i] >> 8);
        }
        if (bytes) *bytes = int(n * (1 + 2));
    } else {
        const auto* s = static_cast<const uint8_t*>(image);
        for (size_t i = 0; i < n; i++)
            icon[i] = s[3 * i];
        if (bytes) *bytes = int(n);
    }
    p_free(&image);

    // Accepted: only now does the slot change.
    ReleaseSlotPixels(index);
    p_free(&item.icon);
    item.icon = icon;
    item.width = item.height = int16_t(size);
    item.format = GL_LUMINANCE;
    item.flag = 0;
    record.colourFormat = 1;
    record.bitsPerChannel = bits == 8 ? 8 : 12;
    record.pixels = pixels;
    // The slot takes over the pixel buffer with this copy; the buffers it held before were
    // released just above.
    Brushes[index] = record;
    return 1;
}

} // namespace

int PaintReadBrush(const char* path, int index, int* bytes) {
    return ReadBrushFile(path, index, bytes, false);
}

void PaintWriteBrush(const char* path, int index) {
    if (index < 0 || index >= BrushItemCount) return;
    const BrushRecord& b = Brushes[index];
    uint8_t trailer[BRUSH_TRAILER_BYTES] = {};
    Put16(trailer, BRUSH_MAGIC);
    uint32_t vbits;
    std::memcpy(&vbits, &BRUSH_VERSION, 4);
    Put32(trailer + 4, vbits);
    BrushRecordToBytes(&b, trailer + 8);

    const int size = b.size;
    const size_t n = size_t(size) * size;
    const bool twelve = b.bitsPerChannel == 12;
    void* image = p_calloc(n * 3, twelve ? 2 : 1);
    if (!image) ErrorFatal(383);
    for (size_t i = 0; i < n; i++) {
        if (twelve) {
            // Drops the low four bits, as the reader does, so a 12-bit brush reads back with the
            // same pixels.
            const uint16_t v = uint16_t(static_cast<const uint16_t*>(b.pixels)[i] & 0xFFF0);
            for (int c = 0; c < 3; c++)
                static_cast<uint16_t*>(image)[3 * i + c] = v;
        } else {
            const uint8_t v = static_cast<const uint8_t*>(b.pixels)[i];
            for (int c = 0; c < 3; c++)
                static_cast<uint8_t*>(image)[3 * i + c] = v;
        }
    }
    // The image goes to the temporary beside the file, the trailer after it, and only a whole
    // brush file replaces the old one.
    const std::string temp = SaveFileTemporary(path);
    // Clears away a temporary left by an earlier write; usually there is none, so the result is
    // ignored.
    unlink(temp.c_str());
    IMImageRecord rec;
    rec.colour = image;
    rec.width = rec.height = int16_t(size);
    rec.channels = IM_CHAN_RGB;
    rec.frameBits = twelve ? 12 : 8;
    rec.fileBits = 16;
    rec.compress = IM_COMPRESS_NONE;
    const int written = IM_Write(temp.c_str(), IM_FILE_SGI, &rec);
    p_free(&image);
    if (written != IM_OK) {
        unlink(temp.c_str());
        // Set after unlink, which may change errno itself. IM_Write reports by its return value,
        // so a general I/O error is given.
        errno = EIO;
        ErrorUnix("Cannot write the brush file %s", path);
    }
    // O_APPEND puts the trailer right behind the image, and O_NOFOLLOW refuses a symbolic link at
    // the temporary's name.
    const int fd = open(temp.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int e = errno;
        unlink(temp.c_str());
        errno = e;
        ErrorUnix("Cannot write the brush file %s", path);
    }
    ssize_t w = write(fd, trailer, sizeof trailer);
    const int e = errno;
    if (close(fd) != 0 && w == ssize_t(sizeof trailer)) w = -1;
    // The rename is reached only after the whole trailer is written and the file closed, so a
    // partial file does not take the brush's name.
    if (w != ssize_t(sizeof trailer) || rename(temp.c_str(), path) != 0) {
        // A short write sets no errno and is reported as a full disk. The number is taken before
        // unlink can overwrite it.
        const int e2 = w != ssize_t(sizeof trailer) ? (w < 0 ? e : ENOSPC) : errno;
        unlink(temp.c_str());
        errno = e2;
        ErrorUnix("Cannot write the brush file %s", path);
    }
}

void InitBrushes() {
    const std::string suffix = std::string(".") + PaintBrushExtension;
    std::vector<std::string> names;
    if (DIR* d = opendir(PaintBrushDirectory)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // The strict comparison leaves out a file called just ".brush". A directory that
            // cannot be opened yields no names and ends in the same error as an empty one.
            if (n.size() > suffix.size() &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting keeps the slot numbers the same from run to run.
    std::sort(names.begin(), names.end());
    PaintFreeBrushes();
    if (names.empty()) Error(382, PaintBrushDirectory);
    if (!PaintReserveBrushes(int(names.size()))) ErrorFatal(383);
    int slot = 0;
    double bytes = 0;
    for (const std::string& name : names) {
        const std::string path = std::string(PaintBrushDirectory) + "/" + name;
        int used = 0;
        // The slot advances only on success, so the next file reuses a skipped one's place and the
        // loaded brushes stay contiguous: with a.brush bad and b.brush good, b.brush lands in slot
        // 0.
        if (ReadBrushFile(path.c_str(), slot, &used, true) == 1) {
            slot++;
            bytes += used;
        }
    }
    // The slot after the last brush may hold the label of a skipped file.
    for (int i = slot; i < BrushCapacity; i++)
        p_free(&BrushItems[i].label);
    BrushItemCount = int16_t(slot);
    if (Debug) printf("Paint Brush Memory %.2f MB\n", bytes / 1048576.0);
    // Looks up the table at the time of the call. Without a current brush both outputs stay
    // untouched, so the caller must give them values beforehand.
    PaintCurrentBrushTypeSize = [](int* type, int* size) {
        if (PaintBrush >= 0 && PaintBrush < BrushItemCount) {
            *type = Brushes[PaintBrush].type;
            *size = Brushes[PaintBrush].size;
        }
    };
    if (slot == 0) Error(382, PaintBrushDirectory);
}

int PaintGetBrushSizeInPixels(int value) {
    if (value <= 0) return 0;
    // One is added before the limits apply: with a maximum of 512, the values 511 and 512 both
    // give 512.
    int p = value + 1;
    if (p < BrushSizeNumeric.minimum) p = BrushSizeNumeric.minimum;
    if (p > BrushSizeNumeric.maximum) p = BrushSizeNumeric.maximum;
    return p;
}

GLuint PaintBrushTexture() {
    return brushTexture;
}

GLuint PaintSetupBrushTexture() {
    if (PaintBrush < 0 || PaintBrush >= BrushItemCount) return 0;
    if (brushTexture) glDeleteTextures(1, &brushTexture);
    glGenTextures(1, &brushTexture);
    glBindTexture(GL_TEXTURE_2D, brushTexture);
    const BrushRecord& b = Brushes[PaintBrush];
    BrushSize = BrushItems[PaintBrush].width;
    const int size = BrushSize;
    const size_t n = size_t(size) * size;
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without this
    // line the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    const GLfloat border[4] = {0, 0, 0, 0};
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Four channels, white with the brush as alpha: the same samples as a luminance-alpha
    // texture, which the software renderer fetches and unpacks more slowly (a tenth of a large
    // dab's time).
    if (b.bitsPerChannel == 12) {
        std::vector<uint16_t> rgba(n * 4);
        const auto* p = static_cast<const uint16_t*>(b.pixels);
        // 65520 is 4095 x 16, the largest 12-bit value in the form the pixels are held.
        for (size_t i = 0; i < n; i++)
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 65520, rgba[4 * i + 3] = p[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16, size, size, 0, GL_RGBA, GL_UNSIGNED_SHORT,
                     rgba.data());
    } else {
        std::vector<uint8_t> rgba(n * 4);
        const auto* p = static_cast<const uint8_t*>(b.pixels);
        for (size_t i = 0; i < n; i++)
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255, rgba[4 * i + 3] = p[i];
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
    }
    // Pixel store settings are global to the GL context, so the default alignment is put back for
    // later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return brushTexture;
}

void InitBrush() {
    if (PaintBrush < 0 || PaintBrush >= BrushItemCount) return;
    const int keys = PaintBrushKeyStatus ? PaintBrushKeyStatus() : KeyboardCheckStatus();
    const bool control = keys == 1;
    // The order of both lists must match the pairs in BrushRecord, as position i addresses words
    // 2i and 2i + 1: noise, at position 3, uses words 6 and 7.
    PaintNumeric* numerics[8] = {&BrushSizeNumeric,  &BrushRateNumeric,   &BrushPressureNumeric,
                                 &BrushNoiseNumeric, &BrushJitterNumeric, &BrushDirectionNumeric,
                                 &BrushRollNumeric,  &BrushColorNumeric};
    int* sources[8] = {&BrushSizeSource,  &BrushRateSource,   &BrushPressureSource,
                       &BrushNoiseSource, &BrushJitterSource, &BrushDirectionSource,
                       &BrushRollSource,  &BrushColorSource};
    // Saving comes before loading, which overwrites the live settings. If the same brush is chosen
    // again with Control, its record is updated first and then read back unchanged.
    if (PreviousPaintBrush >= 0 && PreviousPaintBrush < BrushItemCount && control) {
        BrushRecord& old = Brushes[PreviousPaintBrush];
        int32_t* w = ParamWords(&old);
        for (int i = 0; i < 8; i++)
            w[2 * i] = *sources[i], w[2 * i + 1] = numerics[i]->value;
        std::memcpy(old.pressureMap, BrushPressureMap, sizeof BrushPressureMap);
    }
    PaintSetupBrushTexture();
    const BrushRecord& b = Brushes[PaintBrush];
    if (control || PreviousPaintBrush == -1) {
        const int32_t* w = ParamWords(&b);
        for (int i = 0; i < 8; i++)
            *sources[i] = w[2 * i], numerics[i]->value = w[2 * i + 1];
    }
    snprintf(PaintBrushName, sizeof PaintBrushName, "%s",
             BrushItems[PaintBrush].label ? BrushItems[PaintBrush].label : "");
    // The pressure map is copied with or without Control, unlike the eight settings, so edits to
    // the live map are lost here unless Control saved them above.
    std::memcpy(BrushPressureMap, b.pressureMap, sizeof BrushPressureMap);
    // Has to follow the loading of the numerics, whose new values it passes on.
    PaintSetRate(BrushSizeNumeric.value, BrushRateNumeric.value);
    SetDrawBrushFunctions();
    // Set only now, because the tests above still need the brush being left.
    PreviousPaintBrush = PaintBrush;
    if (PaintMenu == PAINT_MENU_GEOMETRY && PaintStrokeHook.updateStroke)
        PaintStrokeHook.updateStroke(1, 1, 1, 1);
}
