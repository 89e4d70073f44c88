// Palette files of the paint library: a 104-byte big-endian header (magic, version 3.5, bits
// per channel as floats) and the palette memory, its 16-bit values big-endian too. A palette
// written at one depth is read at the other with its values converted; the file is replaced
// whole, so a failed save keeps the palette that was there. Beside a saved palette the proxy
// shows the palette picture and sixty of its colour boxes.
#include "base/error.h"
#include "base/fileio.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "files/libraryproxy.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/framesinit.h"
#include "ip/ipdepth.h"
#include "menu/viewing.h"
#include "paint/paintconfig.h"
#include "paint/paintpalettemem.h"
#include "platform/byteorder.h"
#include "strokes/strokelibfiles.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Moves a palette between the Palette memory and its file, and paints the small picture kept
// beside it. Loading and saving by name go through PalettePath first, then share one reader and
// one writer. The reader gathers and checks the file in a buffer of its own and touches Palette
// last; the writer builds the complete file in memory and hands it over in one call. Both ask
// ClrGetBitPerChnl for the depth at the time of the call, so Palette must already be laid out for
// that depth.
constexpr int kMsgLoad = 126, kMsgSave = 135;
constexpr int kErrMagic = 397, kErrVersion = 398, kErrBits = 399, kErrName = 389;

// The 16-bit values of a palette memory of the given depth between the host's order and the
// file's: the cells always, the picture when its samples are words.
void SwapWords(unsigned char* memory, size_t size, int bits) {
    // At 8 bits the picture's samples are single bytes; swapping them would exchange neighbouring
    // samples, so the loop stops at the end of the cells.
    const size_t words = bits == 8 ? PALETTE_CELL_BYTES : size;
    for (size_t i = 0; i + 1 < words; i += 2) {
        // Copied through a local because a byte pointer need not be aligned for 16-bit access.
        uint16_t v;
        std::memcpy(&v, memory + i, 2);
        platform::PutBE16(memory + i, v);
    }
}
// The inverse of SwapWords. The depth passed must be the file's, not the program's, since it
// decides how far the words reach.
void WordsFromFile(unsigned char* memory, size_t size, int bits) {
    const size_t words = bits == 8 ? PALETTE_CELL_BYTES : size;
    for (size_t i = 0; i + 1 < words; i += 2) {
        const uint16_t v = platform::GetBE16(memory + i);
        std::memcpy(memory + i, &v, 2);
    }
}

// The full level of a channel at each depth; whatever is neither 8 nor 12 counts as 16 bits.
float CellScale(int bits) {
    return bits == 8 ? 255.0f : bits == 12 ? 4095.0f : 65535.0f;
}

// The file's memory at fileBits into the palette memory at the program depth.
void ConvertPalette(const unsigned char* from, int fileBits, unsigned char* to, int bits) {
    const float in = CellScale(fileBits), out = CellScale(bits);
    for (int i = 0; i < PALETTE_CELLS * 4; i++) {
        uint16_t v;
        std::memcpy(&v, from + size_t(i) * 2, 2);
        // The masks keep the index inside the tables whatever the file holds: at 8 bits a stored
        // 0x1234 is looked up as 0x34.
        const float f = fileBits == 8    ? _Clr8toFloat[v & 255]
                        : fileBits == 12 ? _Clr12toFloat[v & 4095]
                                         : float(v) / in;
        // Adding 0.5 rounds to the nearest level: 8-bit 128 becomes 128 / 255 x 4095 = 2055.5 and
        // is stored as 2056, and 12-bit 2048 comes back as 128.
        const uint16_t w = uint16_t(f * out + 0.5f);
        std::memcpy(to + size_t(i) * 2, &w, 2);
    }
    FrameHeader src, dst;
    FrameHeaderInit(&src, const_cast<unsigned char*>(from) + PALETTE_CELL_BYTES, CLR_FMT_RGBA,
                    fileBits, PALETTE_WIDTH, PALETTE_HEIGHT);
    FrameHeaderInit(&dst, to + PALETTE_CELL_BYTES, CLR_FMT_RGBA, bits, PALETTE_WIDTH,
                    PALETTE_HEIGHT);
    IP_DepthChange_Buffer_Soft(&src, &dst);
}

// Owns a descriptor and closes it on every way out of the scope, a thrown error included. Don't
// copy one, or both copies close the same descriptor.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

PaletteProxyLayout PaintPaletteProxyLayout(int W, int H, int frameWidth, int frameHeight) {
    int z = 1;
    // Takes the largest whole zoom that stays narrower than the frame and under half its height.
    // For 435 x 197 in 2048 x 1556, zoom 3 passes (1182 < 1556) and zoom 4 stops the loop (1576).
    while ((z + 1) * W < frameWidth && 2 * (z + 1) * H < frameHeight)
        z++;
    const int w = z * W, h = z * H;
    PaletteProxyLayout l{};
    // The loop never tests zoom 1 itself, so a picture too large even then is caught here; a zoom
    // of 0 tells the caller that nothing fits.
    if (w > frameWidth || h > frameHeight) return l;
    l.zoom = z;
    l.e = std::max(0, (frameWidth - w) / 2);
    // Six rows share one picture height and ten columns its width, less a gap of 4 pixels: 197 / 6
    // - 4 = 28 and 435 / 10 - 4 = 39.
    l.swatchHeight = h / 6 - 4;
    l.swatchWidth = w / 10 - 4;
    l.g = std::max(0, (frameHeight - h - 6 * (h / 6) - 20) / 2);
    return l;
}

// Returns 1 when the palette was filled and 0 when there was nothing to read; other failures raise
// an error, and the code after each check relies on not being reached then.
int PaintReadPaletteFile(const char* path) {
    if (!path) return 0;
    // One open, which never waits: a name that is no plain file, or past the bound, is refused,
    // and what was checked is what is read.
    OutsideFileStatus status;
    Fd f{OutsideFileOpen(path, PALETTE_FILE_BOUND, &status)};
    if (f.fd < 0) {
        // A missing file is an ordinary answer, so a caller can go on to try another name.
        if (status.fault == OUTSIDE_CANNOT_OPEN && status.code == ENOENT) return 0;
        OutsideFileRaise(path, status);
        ErrorUnixCode(0, status.code, "%s", path);
    }
    unsigned char header[PALETTE_FILE_HEADER];
    // Cleared so that a code left by an earlier call is not reported for this read.
    errno = 0;
    if (!FileReadAll(f.fd, header, sizeof header)) ErrorUnixCode(0, errno, "%s", path);
    if (platform::GetBE16(header) != PALETTE_FILE_MAGIC) Error(kErrMagic, path);
    const float version = platform::GetBEFloat(header + 4);
    // Written as a negated comparison so that NaN is refused too; lower versions pass.
    if (!(version <= PALETTE_FILE_VERSION)) Error(kErrVersion, path);
    const float bitsField = platform::GetBEFloat(header + 8);
    // The range is tested before the conversion, because NaN or a huge float has no defined int
    // value. Those become 0, which the next check refuses, while 11.8 rounds to 12.
    const int fileBits = bitsField > 0 && bitsField < 64 ? int(bitsField + 0.5f) : 0;
    // A depth the program cannot read would turn the palette into noise: refuse it.
    if (fileBits != 8 && fileBits != 12 && fileBits != 16) Error(kErrBits, path, double(bitsField));
    const int bits = ClrGetBitPerChnl();
    const size_t fileSize = PaintPaletteBytes(fileBits), size = PaintPaletteBytes(bits);
    if (!size) return 0;
    // The whole memory is read aside first: a short file leaves the palette as it was.
    std::vector<unsigned char> data(fileSize);
    errno = 0;
    if (!FileReadAll(f.fd, data.data(), fileSize)) ErrorUnixCode(0, errno, "%s", path);
    WordsFromFile(data.data(), fileSize, fileBits);
    // Allocated only after the read has succeeded, so a failed load doesn't create a palette
    // either.
    if (!Palette) PaintAllocatePalette();
    if (fileBits == bits)
        std::memcpy(Palette, data.data(), size);
    else
        ConvertPalette(data.data(), fileBits, Palette, bits);
    return 1;
}

void PaintWritePaletteFile(const char* path, int proxy) {
    const int bits = ClrGetBitPerChnl();
    const size_t size = PaintPaletteBytes(bits);
    if (!Palette || !size) return;
    // Zero-filled, so the header bytes that no field below writes are stored as 0.
    std::vector<unsigned char> file(PALETTE_FILE_HEADER + size, 0);
    platform::PutBE16(file.data(), PALETTE_FILE_MAGIC);
    platform::PutBEFloat(file.data() + 4, PALETTE_FILE_VERSION);
    platform::PutBEFloat(file.data() + 8, float(bits));
    std::memcpy(file.data() + PALETTE_FILE_HEADER, Palette, size);
    // Swapped in the copy; Palette itself stays in the host's order.
    SwapWords(file.data() + PALETTE_FILE_HEADER, size, bits);
    PaintLibraryMakeDirectory(path);
    // An error here leaves before the proxy is drawn, so a failed save doesn't replace the picture
    // either.
    if (int code = SaveFileWhole(path, file.data(), file.size(), LibraryPermissions))
        ErrorUnixCode(0, code, "%s", path);
    if (proxy)
        PaintSavePaletteProxy(PaletteLeft + PALETTE_WIDTH - 1, PaletteLeft, PaletteBottom,
                              PaletteBottom + PALETTE_HEIGHT - 1, Palette, path);
    LibrarySetPermissions(path);
}

// The four edges are inclusive and serve only to give the size; the pixels come from the palette
// memory. Returns quietly when the picture doesn't fit the frame.
void PaintSavePaletteProxy(int right, int left, int bottom, int top, const unsigned char* palette,
                           const char* path) {
    const int W = right - left + 1, H = top - bottom + 1;
    if (!palette || W <= 0 || H <= 0 || W > PALETTE_WIDTH || H > PALETTE_HEIGHT) return;
    const int fw = FrameWidth, fh = FrameHeight;
    const PaletteProxyLayout l = PaintPaletteProxyLayout(W, H, fw, fh);
    if (!l.zoom) return;
    const int bits = ClrGetBitPerChnl(), bytes = bits == 8 ? 1 : 2;
    std::vector<unsigned char> frame(size_t(fw) * fh * 3 * bytes);
    auto put = [&](int x, int y, const uint16_t rgb[3]) {
        if (x < 0 || y < 0 || x >= fw || y >= fh) return;
        unsigned char* p = frame.data() + (size_t(y) * fw + x) * 3 * bytes;
        for (int c = 0; c < 3; c++)
            if (bytes == 1)
                p[c] = uint8_t(rgb[c]);
            else
                std::memcpy(p + 2 * c, &rgb[c], 2);
    };
    const unsigned back = ViewingGetBackColor();
    uint16_t bg[3];
    for (int c = 0; c < 3; c++) {
        const unsigned v = (back >> (24 - 8 * c)) & 255;
        // Above 8 bits a level is widened to 12 bits and moved to the top of the word: 255 gives
        // 4095, then 0xfff0.
        bg[c] = uint16_t(bits == 8 ? v : (v * 16 + v / 16) << 4);
    }
    for (int y = 0; y < fh; y++)
        for (int x = 0; x < fw; x++)
            put(x, y, bg);
    const unsigned char* picture = palette + PALETTE_CELL_BYTES;
    const int z = l.zoom;
    for (int i = 0; i < H; i++)
        for (int j = 0; j < W; j++) {
            const unsigned char* p = picture + (size_t(i) * W + j) * 4 * bytes;
            uint16_t rgb[3];
            for (int c = 0; c < 3; c++) {
                uint16_t v = p[c];
                // Drops the low four bits, which brings the picture to the same form as the
                // background and the boxes.
                if (bytes == 2) std::memcpy(&v, p + 2 * c, 2), v &= 0xfff0;
                rgb[c] = v;
            }
            for (int dy = 0; dy < z; dy++)
                for (int dx = 0; dx < z; dx++)
                    put(l.e + j * z + dx, l.g + i * z + dy, rgb);
        }
    const int h = z * H;
    for (int c = 0; c < 10; c++)
        for (int r = 0; r < 6; r++) {
            uint16_t cell[4];
            // Boxes run down each column: column 0 shows cells 2 to 7 and column 9 ends with cell
            // 61.
            PaletteGetCell(palette, 2 + 6 * c + r, cell);
            uint16_t rgb[3];
            for (int k = 0; k < 3; k++)
                rgb[k] = uint16_t(bits == 8 ? cell[k] : cell[k] << 4);
            const int x0 = l.e + c * (l.swatchWidth + 4),
                      y0 = l.g + h + 20 + r * (l.swatchHeight + 4);
            for (int y = 0; y < l.swatchHeight; y++)
                for (int x = 0; x < l.swatchWidth; x++)
                    put(x0 + x, y0 + y, rgb);
        }
    LibrarySaveProxy(path, frame.data());
}

namespace {
// Raises an error for a refused name, so callers never go on with an unset path. The buffer must
// hold LIBRARY_PATH_SIZE characters.
const char* PalettePath(const char* name, char* path) {
    if (!PaintLibraryNameSafe(name)) Error(kErrName, name ? name : "");
    return LibraryMakePath(PaletteDirectory, PaletteExtension, name, path);
}
} // namespace

int PaintLoadPalette(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    PalettePath(name, path);
    MessageDoing(kMsgLoad, path);
    const int read = PaintReadPaletteFile(path);
    // Set even when the file was missing and 0 is returned; an error leaves before this line.
    PaletteModified = 1;
    return read;
}

// Shows no message and leaves PaletteModified as it is.
int PaintLoadPaletteQuiet(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    PalettePath(name, path);
    return PaintReadPaletteFile(path);
}

void PaintSavePalette(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    PalettePath(name, path);
    MessageDoing(kMsgSave, path);
    PaintWritePaletteFile(path, 1);
}

void PaintSavePaletteQuiet(const char* name, int proxy) {
    char path[LIBRARY_PATH_SIZE];
    PalettePath(name, path);
    PaintWritePaletteFile(path, proxy);
}
