// Pictures, masks and stamps of the paint library, as SGI image files. A picture or a mask is
// centred on the frame when loaded and its crop rectangle written when saved; a stamp is cropped
// to the frame and written whole. Files are written under a temporary name and renamed, so a
// failed save leaves the file that was there; a file that cannot be read is a numbered error
// naming it, with the paint buffers as they were.
#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/savefile.h"
#include "files/libraryproxy.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "imageio/imageio.h"
#include "menu/menu.h"
#include "paint/paintbuf.h"
#include "paint/paintconfig.h"
#include "paint/paintmem.h"
#include "paint/paintpainters.h"
#include "paint/paintstate.h"
#include "paint/paintview.h"
#include "strokes/strokedraw.h"
#include "strokes/strokelibfiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Message and error numbers passed to MessageDoing and Error. Stamps use the picture messages, as
// they are kept in the picture directory.
constexpr int kMsgLoadPicture = 123, kMsgLoadMask = 124, kMsgSavePicture = 132, kMsgSaveMask = 133;
constexpr int kErrPictureChannels = 394, kErrPictureName = 389, kErrImage = 390;

// Any program depth other than 8 is handled as 12 bits. A 12-bit sample sits in the upper bits of
// a 16-bit word, so full scale is 4095 << 4 = 65520, not 65535.
int Bits() {
    return ClrGetBitPerChnl() == 8 ? 8 : 12;
}
// Read afresh from the program depth at each call. The depth must therefore not change while an
// Rgb is in use, as its data was sized for the depth at construction.
int SampleBytes() {
    return Bits() == 8 ? 1 : 2;
}

// Samples of a three-sample frame as the image library holds them (bytes, or 16-bit words).
struct Rgb {
    int width = 0, height = 0;
    std::vector<unsigned char> data;
    // The size_t cast comes first so that the product is not computed in int. An alpha buffer also
    // has three samples a pixel, of which the callers read channel 0. A size of 0 by 0 gives the
    // empty buffer used when no alpha is wanted.
    Rgb(int w, int h) : width(w), height(h), data(size_t(w) * h * 3 * SampleBytes(), 0) {}
    // No range check: x, y and c must lie inside the buffer. With width 720, pixel (2, 1) channel
    // 1 is sample (720 + 2) * 3 + 1 = 2167, at byte 4334 when samples are words.
    unsigned Get(int x, int y, int c) const {
        const size_t i = (size_t(y) * width + x) * 3 + c;
        if (SampleBytes() == 1) return data[i];
        uint16_t v;
        // Copied by bytes, since the vector holds unsigned char and must not be read through a
        // uint16_t pointer.
        std::memcpy(&v, data.data() + 2 * i, 2);
        return v;
    }
    void Set(int x, int y, int c, unsigned v) {
        const size_t i = (size_t(y) * width + x) * 3 + c;
        if (SampleBytes() == 1) {
            data[i] = uint8_t(v);
        } else {
            const uint16_t w = uint16_t(v);
            std::memcpy(data.data() + 2 * i, &w, 2);
        }
    }
};

// One channel of a paint buffer's pixel (RGBA at the program depth).
unsigned Sample(const PaintBuffer* b, int x, int y, int c) {
    // The row comes from the frame header and inc is the byte step from pixel to pixel, so nothing
    // here assumes how the rows are laid out in memory.
    const unsigned char* p = FrameHeaderRow(&b->Fh, y) + size_t(x) * b->Fh.inc;
    if (SampleBytes() == 1) return p[c];
    uint16_t v;
    std::memcpy(&v, p + 2 * c, 2);
    return v;
}
void SetSample(PaintBuffer* b, int x, int y, int c, unsigned v) {
    unsigned char* p = FrameHeaderRow(&b->Fh, y) + size_t(x) * b->Fh.inc;
    if (SampleBytes() == 1) {
        p[c] = uint8_t(v);
    } else {
        const uint16_t w = uint16_t(v);
        std::memcpy(p + 2 * c, &w, 2);
    }
}

// Relies on Error not returning. Callers go on after a failed image call without a return of their
// own, so everything after such a check runs only on success.
[[noreturn]] void ImageError(const char* path, int code) {
    Error(kErrImage, path, IM_ErrorStr(code));
}

const char* MakePath(const char* directory, const char* extension, const char* name, char* path) {
    // The name is checked before it becomes part of a path. A null name is reported as an empty
    // one.
    if (!PaintLibraryNameSafe(name)) Error(kErrPictureName, name ? name : "");
    return LibraryMakePath(directory, extension, name, path);
}

struct Info {
    int width, height, channels;
};

// Reads only the description of the file, so a wrong kind of image is refused before pixel buffers
// are made. Pictures and stamps may be RGB or RGBA; a mask, with rgbOnly set, must be RGB.
Info ReadInfo(const char* path, bool rgbOnly) {
    int type = IM_FILE_SGI, compress = 0, orientation = 0;
    Info i{};
    if (int r =
            IM_InfoGet(path, &type, &i.width, &i.height, &i.channels, &compress, &orientation, 0))
        ImageError(path, r);
    if (i.channels != IM_CHAN_RGB && (rgbOnly || i.channels != IM_CHAN_RGBA))
        Error(kErrPictureChannels, path, IM_ChannelName(i.channels));
    return i;
}

// Where an image of w by h goes on a frame of fw by fh: centred, the overlap read.
struct Placement {
    // The part of the file to read, in the file's own pixels; x and y are where its first pixel
    // lands on the frame.
    IMRect source;
    int x, y;
};
Placement Centre(int w, int h, int fw, int fh) {
    // Each axis is settled by itself. On a 720 by 486 frame, 640 by 480 gives dx = -40 and dy =
    // -3: all of it is read and put at (40, 3). 1000 by 600 gives 140 and 57: 720 by 486 pixels
    // are read from (140, 57) and put at (0, 0). Odd differences round towards zero, so width 641
    // starts at 39.
    const int dx = (w - fw) / 2, dy = (h - fh) / 2;
    return {{std::max(dx, 0), std::max(dy, 0), std::min(w, fw), std::min(h, fh)},
            std::max(-dx, 0),
            std::max(-dy, 0)};
}

// Reads the source rectangle into frame-sized colour (and alpha) buffers at (x, y).
void ReadInto(const char* path, Rgb* colour, Rgb* alpha, const Placement& p) {
    IMImageRecord rec;
    rec.colour = colour->data.data();
    rec.alpha = alpha ? alpha->data.data() : nullptr;
    rec.width = int16_t(colour->width);
    rec.height = int16_t(colour->height);
    // Says what the buffers want, not what the file has. PaintLoadStamp asks for alpha from an RGB
    // file too, and a picture's alpha is not asked for unless it will go to the mask.
    rec.channels = alpha ? IM_CHAN_RGBA : IM_CHAN_RGB;
    rec.frameBits = Bits();
    if (int r = IM_ReadRect(path, IM_FILE_SGI, &rec, p.x, p.y, &p.source)) ImageError(path, r);
}

// Writes the rectangle of the frame-sized buffers, through a temporary renamed over the file.
void WriteRect(const char* path, Rgb* colour, Rgb* alpha, const IMRect& rect) {
    IMImageRecord rec;
    rec.colour = colour->data.data();
    rec.alpha = alpha ? alpha->data.data() : nullptr;
    rec.width = int16_t(colour->width);
    rec.height = int16_t(colour->height);
    rec.channels = alpha ? IM_CHAN_RGBA : IM_CHAN_RGB;
    rec.frameBits = Bits();
    // The directory has to exist before the temporary file can be created.
    PaintLibraryMakeDirectory(path);
    const std::string temp = SaveFileTemporary(path);
    // Clears a temporary left by an earlier save. The result is ignored, because usually there is
    // none.
    std::remove(temp.c_str());
    // The error names the file the user asked for, not the temporary, which is removed first
    // because ImageError does not return.
    if (int r = IM_WriteRect(temp.c_str(), IM_FILE_SGI, &rec, &rect)) {
        std::remove(temp.c_str());
        ImageError(path, r);
    }
    // The old file is replaced only here, once the new one has been written whole.
    if (std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        ErrorUnix("%s", path);
    }
}

// Menu colour 0 at the program depth.
void MenuColourZero(unsigned rgb[3]) {
    const uint32_t packed = MenuColors[0].displayed;
    for (int c = 0; c < 3; c++) {
        // Channels 0, 1 and 2 are in the top three bytes of the packed colour; the lowest byte is
        // not used.
        const unsigned v = (packed >> (24 - 8 * c)) & 255;
        // Widens 8 bits to 12 by repeating the high bits, then shifts to the top of the word. 255
        // becomes 4095 << 4 = 65520, exactly full scale, and 128 becomes 2056 << 4 = 32896.
        rgb[c] = Bits() == 8 ? v : (v * 16 + v / 16) << 4;
    }
}

// In the order left, bottom, right, top. The right and top edges belong to the crop, hence the + 1
// wherever a size is made from it.
Rect Crop() {
    return {PaintCropLeftNumeric.value, PaintCropBottomNumeric.value, PaintCropRightNumeric.value,
            PaintCropTopNumeric.value};
}

bool CropIsFrame(const Rect& r, int fw, int fh) {
    return r.x1 == 0 && r.y1 == 0 && r.x2 + 1 == fw && r.y2 + 1 == fh;
}

// The crop clipped to the frame, as the image library's rectangle.
IMRect CropRect(int fw, int fh) {
    Rect r = Crop();
    r.x1 = std::max(r.x1, 0), r.y1 = std::max(r.y1, 0);
    r.x2 = std::min(r.x2, fw - 1), r.y2 = std::min(r.y2, fh - 1);
    // Turns inclusive edges into a size: 40 to 679 is 640 wide. A crop that is reversed or wholly
    // off the frame gets size 0 instead of a negative one, and Inside is then false everywhere.
    return {r.x1, r.y1, std::max(0, r.x2 - r.x1 + 1), std::max(0, r.y2 - r.y1 + 1)};
}

bool Inside(const IMRect& r, int x, int y) {
    // The far edges are excluded: x = 40 with width 640 holds 40 to 679.
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// The proxy: the colour inside the crop, menu colour 0 around it.
void SaveProxy(const char* path, const Rgb& colour, const IMRect& crop) {
    // LibrarySaveProxy is given no size, so the buffer stays frame-sized however small the crop
    // is.
    Rgb proxy(colour.width, colour.height);
    unsigned fill[3];
    MenuColourZero(fill);
    for (int y = 0; y < colour.height; y++)
        for (int x = 0; x < colour.width; x++)
            for (int c = 0; c < 3; c++)
                proxy.Set(x, y, c, Inside(crop, x, y) ? colour.Get(x, y, c) : fill[c]);
    LibrarySaveProxy(path, proxy.data.data());
}

// A buffer structure without pixel memory counts as no picture. Raising the error here lets the
// callers use the result unchecked.
PaintBuffer* Destination() {
    if (!PaintDestinationPBuf || !PaintDestinationPBuf->Fh.buffer)
        Error(kErrImage, "", "no picture");
    return PaintDestinationPBuf;
}

} // namespace

void PaintLoadPicture(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    MakePath(PictureDirectory, PictureExtension, name, path);
    MessageDoing(kMsgLoadPicture, path);
    const Info info = ReadInfo(path, false);
    PaintBuffer* dest = Destination();
    const int fw = dest->Fh.width, fh = dest->Fh.height;
    const Placement p = Centre(info.width, info.height, fw, fh);
    // A local copy, so falling back to PAINT_MASK_OFF affects this load and not the user's
    // setting.
    int mode = MaskMode;
    // An RGB file has no alpha to draw into the mask, so the mask is left alone.
    if (mode == PAINT_MASK_DRAW && info.channels == IM_CHAN_RGB) mode = PAINT_MASK_OFF;
    if (mode != PAINT_MASK_OFF && (!PaintMaskPBuf || !PaintMaskPBuf->Fh.buffer))
        mode = PAINT_MASK_OFF;
    // Everything is read aside first: a file that fails half-way changes no buffer.
    Rgb colour(fw, fh);
    // Stays empty unless the alpha will go to the mask.
    Rgb alpha(mode == PAINT_MASK_DRAW ? fw : 0, mode == PAINT_MASK_DRAW ? fh : 0);
    ReadInto(path, &colour, mode == PAINT_MASK_DRAW ? &alpha : nullptr, p);
    // The sample value of a fully open mask, at which the blend below gives the picture alone.
    const unsigned limit = Bits() == 8 ? 255 : 4095u << 4;
    // Only the placed rectangle is visited; the frame around it keeps its paint. The same
    // coordinates index the mask buffer, which must therefore cover the destination.
    for (int y = p.y; y < p.y + p.source.height; y++)
        for (int x = p.x; x < p.x + p.source.width; x++) {
            if (mode == PAINT_MASK_USE) {
                // The picture shows through the mask over what was painted.
                const unsigned m = Sample(PaintMaskPBuf, x, y, 0);
                for (int c = 0; c < 3; c++) {
                    const unsigned a = colour.Get(x, y, c), b = Sample(dest, x, y, c);
                    // A weighted mean rounded to nearest. At 8 bits a = 200, b = 100 and m = 128
                    // give (25600 + 12700 + 127) / 255 = 150. At 12 bits, with samples up to
                    // 65520, the sum reaches at most 4292903160, which still fits 32 unsigned
                    // bits.
                    SetSample(dest, x, y, c, (a * m + b * (limit - m) + limit / 2) / limit);
                }
                continue;
            }
            // Channel 3 of the destination is not written in any mode.
            for (int c = 0; c < 3; c++)
                SetSample(dest, x, y, c, colour.Get(x, y, c));
            if (mode == PAINT_MASK_DRAW)
                for (int c = 0; c < 3; c++)
                    SetSample(PaintMaskPBuf, x, y, c, alpha.Get(x, y, 0));
        }
    if (mode == PAINT_MASK_DRAW) MaskModified = 1;
    CanvasModified = 1;
    // The crop becomes the placed rectangle with inclusive edges, so saving straight afterwards
    // writes the picture without the frame around it. 640 pixels placed at 40 give 40 to 679.
    PaintCropLeftNumeric.value = p.x;
    PaintCropRightNumeric.value = p.x + p.source.width - 1;
    PaintCropBottomNumeric.value = p.y;
    PaintCropTopNumeric.value = p.y + p.source.height - 1;
}

void PaintSavePicture(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    MakePath(PictureDirectory, PictureExtension, name, path);
    // Declining the overwrite ends the save quietly, before anything is written.
    if (!LibraryCheckOverwrite(path)) return;
    MessageDoing(kMsgSavePicture, path);
    PaintBuffer* dest = Destination();
    const int fw = dest->Fh.width, fh = dest->Fh.height;
    // The mask is saved as alpha only in use mode, whereas PaintLoadPicture puts alpha back into
    // the mask only in draw mode.
    const bool withMask = MaskMode == PAINT_MASK_USE && PaintMaskPBuf && PaintMaskPBuf->Fh.buffer;
    Rgb colour(fw, fh), alpha(withMask ? fw : 0, withMask ? fh : 0);
    // The whole frame is copied, although only the crop is written, because WriteRect takes
    // frame-sized buffers and picks the rectangle itself.
    for (int y = 0; y < fh; y++)
        for (int x = 0; x < fw; x++) {
            for (int c = 0; c < 3; c++)
                colour.Set(x, y, c, Sample(dest, x, y, c));
            if (withMask) alpha.Set(x, y, 0, Sample(PaintMaskPBuf, x, y, 0));
        }
    const IMRect crop = CropRect(fw, fh);
    WriteRect(path, &colour, withMask ? &alpha : nullptr, crop);
    // Comes after WriteRect, which does not return on failure, so the proxy is not replaced for a
    // picture that was not saved.
    SaveProxy(path, colour, crop);
    LibrarySetPermissions(path);
}

void PaintLoadMask(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    MakePath(MaskDirectory, MaskExtension, name, path);
    MessageDoing(kMsgLoadMask, path);
    const Info info = ReadInfo(path, true);
    if (!PaintMaskPBuf || !PaintMaskPBuf->Fh.buffer) Error(kErrImage, path, "no mask");
    const int fw = PaintMaskPBuf->Fh.width, fh = PaintMaskPBuf->Fh.height;
    const Placement p = Centre(info.width, info.height, fw, fh);
    Rgb colour(fw, fh);
    ReadInto(path, &colour, nullptr, p);
    // Channel 0 of the file goes into all three colour channels of the mask. Mask pixels outside
    // the placed rectangle stay, and the crop is not changed as it is for a picture.
    for (int y = p.y; y < p.y + p.source.height; y++)
        for (int x = p.x; x < p.x + p.source.width; x++)
            for (int c = 0; c < 3; c++)
                SetSample(PaintMaskPBuf, x, y, c, colour.Get(x, y, 0));
    MaskModified = 1;
}

void PaintSaveMask(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    MakePath(MaskDirectory, MaskExtension, name, path);
    if (!LibraryCheckOverwrite(path)) return;
    MessageDoing(kMsgSaveMask, path);
    if (!PaintMaskPBuf || !PaintMaskPBuf->Fh.buffer) Error(kErrImage, path, "no mask");
    const int fw = PaintMaskPBuf->Fh.width, fh = PaintMaskPBuf->Fh.height;
    const IMRect crop = CropRect(fw, fh);
    const bool whole = CropIsFrame(Crop(), fw, fh);
    unsigned fill[3];
    MenuColourZero(fill);
    Rgb colour(fw, fh);
    // One buffer serves both outputs. WriteRect takes only the crop from it, so the fill colour
    // around the crop shows up in the proxy alone.
    for (int y = 0; y < fh; y++)
        for (int x = 0; x < fw; x++)
            for (int c = 0; c < 3; c++)
                colour.Set(x, y, c,
                           whole || Inside(crop, x, y) ? Sample(PaintMaskPBuf, x, y, 0) : fill[c]);
    WriteRect(path, &colour, nullptr, crop);
    LibrarySaveProxy(path, colour.data.data());
    LibrarySetPermissions(path);
}

void PaintLoadStamp(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    MakePath(PictureDirectory, PictureExtension, name, path);
    MessageDoing(kMsgLoadPicture, path);
    const Info info = ReadInfo(path, false);
    // An empty image ends the load with the present stamp kept.
    if (info.width <= 0 || info.height <= 0) return;
    // Only the size is needed here, so without a destination buffer the program's frame size does.
    const int fw = PaintDestinationPBuf ? PaintDestinationPBuf->Fh.width : int(FrameWidth);
    const int fh = PaintDestinationPBuf ? PaintDestinationPBuf->Fh.height : int(FrameHeight);
    const int w = std::min(info.width, fw), h = std::min(info.height, fh);
    if (w <= 0 || h <= 0) return;
    // The same centring as Centre, except that a smaller image is not moved: the stamp takes the
    // image's size, and 100 by 50 stays 100 by 50 at (0, 0).
    const IMRect source = {info.width > fw ? (info.width - fw) / 2 : 0,
                           info.height > fh ? (info.height - fh) / 2 : 0, w, h};
    // Read first: a file that fails to read leaves the stamp as it was.
    Rgb colour(w, h), alpha(w, h);
    ReadInto(path, &colour, &alpha, {source, 0, 0});
    p_free(&stampImagePtr);
    p_free(&stampResizeImagePtr);
    // Zeroed before the allocation, so if that fails the sizes say there is no stamp, and
    // PaintSaveStamp then does nothing.
    stampXSize = stampYSize = stampResizeXSize = stampResizeYSize = 0;
    const int bytes = SampleBytes();
    auto* stamp = static_cast<unsigned char*>(p_calloc(size_t(w) * h, size_t(4) * bytes));
    if (!stamp) return;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++) {
                const unsigned v = c < 3 ? colour.Get(x, y, c) : alpha.Get(x, y, 0);
                // Four interleaved samples a pixel with no padding between rows. For w = 100,
                // pixel (2, 1) channel 3 is sample 411, at byte 822 when samples are words.
                unsigned char* p = stamp + ((size_t(y) * w + x) * 4 + c) * bytes;
                if (bytes == 1) {
                    *p = uint8_t(v);
                } else {
                    const uint16_t s = uint16_t(v);
                    std::memcpy(p, &s, 2);
                }
            }
    // The pointer and sizes are set only once the pixels are complete.
    stampImagePtr = stamp;
    stampXSize = w, stampYSize = h;
}

void PaintSaveStamp(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    MakePath(PictureDirectory, PictureExtension, name, path);
    if (!LibraryCheckOverwrite(path)) return;
    MessageDoing(kMsgSavePicture, path);
    if (!stampImagePtr || stampXSize <= 0 || stampYSize <= 0) return;
    // The stamp does not record its depth, so its samples must be of the current one.
    const int w = stampXSize, h = stampYSize, bytes = SampleBytes();
    Rgb colour(w, h), alpha(w, h);
    const auto* stamp = static_cast<const unsigned char*>(stampImagePtr);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++) {
                const unsigned char* p = stamp + ((size_t(y) * w + x) * 4 + c) * bytes;
                unsigned v = *p;
                if (bytes == 2) {
                    uint16_t s;
                    std::memcpy(&s, p, 2);
                    v = s;
                }
                if (c < 3)
                    colour.Set(x, y, c, v);
                else
                    alpha.Set(x, y, 0, v);
            }
    // The buffers have the stamp's own size, so the rectangle is all of them and the crop plays no
    // part.
    WriteRect(path, &colour, &alpha, {0, 0, w, h});
    unsigned fill[3];
    MenuColourZero(fill);
    // Words at either depth, with the fourth at full scale, so the fill is opaque.
    const uint16_t proxyFill[4] = {uint16_t(fill[0]), uint16_t(fill[1]), uint16_t(fill[2]),
                                   uint16_t(Bits() == 8 ? 255 : 4095u << 4)};
    PaintSaveImageProxy(stampImagePtr, CLR_FMT_RGBA, ClrGetBitPerChnl(), w, h, proxyFill, path);
}
