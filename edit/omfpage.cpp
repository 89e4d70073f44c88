// The OMF page: its configuration, its state, the save and load loops over the OMF file calls,
// and the display of the load side. Everything runs on the program's thread; the loops poll the
// pen once a frame and stop when it is pressed.
#include "edit/omfpage.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/tools.h"
#include "display/graphics.h"
#include "edit/cropbox.h"
#include "frame/framesdepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/cursor.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "omf/omf.h"
#include "omf/omfjpeg.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// The globals down to OMFPanY are what the menu rows edit; the save and load code reads them when
// a button acts. The static state further below belongs to the open load file and is valid only
// while OmfLoadFile is set. A load runs from OMFLoadSelect through OMFLoadFileNameEntered to
// OMFLoad and OMFLoadEnd, a save from OMFSaveSelect to OMFSave and OMFSaveEnd.
char OMFDirectory[1024] = "";
char OMFExtension[21] = "omf";
char OMFPathName[1024] = "";
char OMFClipName[1024] = "";
// OMFOper nonzero adds to a file that exists instead of replacing it. OMFAVR is an index into
// OMFAvrTable or OMF_AVR_NONE, and OMFJPEGState counts only with OMF_AVR_NONE, as an AVR row is
// compressed in either case.
int32_t OMFOper = 0, OMFJPEGState = 0, OMFAVR = OMF_AVR_NONE, OMFLoadPreview = 0,
        OMFLoadResizeFilter = 0;
NumericRecord OMFPanX = {0, -10000, 10000, 1.0f};
NumericRecord OMFPanY = {0, -10000, 10000, 1.0f};

// The display hook given here is only the starting one: OMFReset clears it and each select
// function then installs the hook of its own side.
ModuleRecord OMFInfo = {
    .Name = "OMF",
    .Show = MODULE_SHOW_RESULT,
    .SetMenu = 1,
    .AutoKey = 1,
    .Quick = 1,
    .InterpType = 2,
    .ExtrapType = 0,
    .DisplayHook = CropBoxDraw,
    .ViewerChangeHook = CropBoxPC,
};

namespace {

// The path of a file as the file calls need it: the page shows and keeps it as built from the
// configured directory, with the installation's "~" in front.
const char* OmfFilePath(const char* path) {
    // The buffer is shared by all calls, so a result lasts only until the next call; code that
    // needs the path for longer copies it first.
    static char expanded[1024];
    FramesExpandHome(expanded, int(sizeof expanded), path);
    return expanded;
}

// OMFPathName built from a name typed or a clip's name in the configured directory, kept and
// shown with the installation's "~" in front when it lies under the installation.
void OmfMakePath(const char* name) {
    LibraryMakePath(OMFDirectory, OMFExtension, name, OMFPathName);
    const size_t n = std::strlen(BaseDirectory);
    // The test for '/' keeps a base of "/opt/sys" from matching "/opt/sys2/a.omf". For
    // "/opt/sys/omf/a.omf" n is 8, and the tail from that slash moves to index 1, giving
    // "~/omf/a.omf".
    if (n > 0 && std::strncmp(OMFPathName, BaseDirectory, n) == 0 && OMFPathName[n] == '/') {
        // Source and target overlap, hence memmove; the extra 1 carries the terminating null
        // along.
        std::memmove(OMFPathName + 1, OMFPathName + n, std::strlen(OMFPathName + n) + 1);
        OMFPathName[0] = '~';
    }
}

void OmfCursor(int glyph) {
    if (GraphicsInitFlag) CursorChange(glyph);
}

// Each flag says that its name was given on its own account. While a flag is false, that name may
// be derived from the other one, and a path made from the clip name leaves OmfFileNameSet false.
bool OmfFileNameSet = false, OmfClipNameSet = false;
CropBox* OmfBox = nullptr;
omfHdl_t OmfLoadFile = nullptr;
OMFMediaDescriptor* OmfLoadDesc = nullptr;
// Samples are numbered from 1, so a current sample of 0 means that none is decoded.
int OmfSamples = 0, OmfCurrentSample = 0, OmfSampleWidth = 0, OmfSampleHeight = 0,
    OmfSamplePages = 0;
// Both buffers point into the frame pool and are never freed here. They are placed when a file is
// opened, the resize buffer behind the pages of the decoded sample.
uint8_t* OmfLoadBuffer = nullptr;
uint8_t* OmfResizeBuffer = nullptr;
size_t OmfResizeRoom = 0;
// The size of the image now in the resize buffer; 0 by 0 marks it stale.
int OmfCacheWidth = 0, OmfCacheHeight = 0;

void OmfPathKeyword() {
    // A missing value, or one too long for its array, leaves the earlier setting as it was instead
    // of being cut short.
    auto set = [](char* to, size_t size, const char* value) {
        if (value && std::strlen(value) < size) std::snprintf(to, size, "%s", value);
    };
    set(OMFDirectory, sizeof OMFDirectory, EvalChar[1]);
    set(OMFExtension, sizeof OMFExtension, EvalChar[2]);
}

const FlexCommand OmfCommands[] = {
    {"OMF", 2, 0, OmfPathKeyword},
    {"", 0, 0, nullptr},
};

// One past the last byte of the pool, which starts at FrameA; the room left for samples is
// measured against it.
uint8_t* OmfPoolEnd() {
    return static_cast<uint8_t*>(FrameA) + size_t(MemoryTotalBuffers) * FramePageSize;
}

// The text is copied before the file is closed, so that the close cannot replace the error being
// reported. Pass null when there is no file to close or it has already been closed.
[[noreturn]] void OmfToolkitError(omfHdl_t file) {
    const int code = omfGetErrorCode();
    const char* text = omfGetErrorString(code);
    char copy[1200];
    std::snprintf(copy, sizeof copy, "%s", text);
    if (file) omfCloseFile(file);
    Error(680, copy);
}

// May be called with no file open. Clearing the sizes also makes the default crop fall back to the
// whole frame, and clearing the current sample makes the next file decode afresh.
void OmfCloseLoadFile() {
    if (OmfLoadFile) omfCloseFile(OmfLoadFile);
    OmfLoadFile = nullptr;
    OmfSamples = OmfCurrentSample = OmfSampleWidth = OmfSampleHeight = 0;
    OmfCacheWidth = OmfCacheHeight = 0;
}

} // namespace

void OmfPixelsTo8(const void* frame, uint8_t* out, size_t pixels, int depthCode) {
    const int bytes = FramesDepthToMemoryBytes(depthCode);
    if (FramesDepthToClrDepth(depthCode) == 12) {
        // 16-bit words holding the 12-bit level x 16, three or four a pixel.
        const size_t words = size_t(bytes) / 2;
        const auto* in = static_cast<const uint8_t*>(frame);
        for (size_t i = 0; i < pixels; ++i)
            for (size_t c = 0; c < 3; ++c) {
                uint16_t word;
                std::memcpy(&word, in + 2 * (i * words + c), 2);
                // Rounds to the nearest of 256 levels: 4095 gives 255, 2048 gives (522240 + 2047)
                // / 4095 = 128, and 8 gives 0 while 9 gives 1.
                out[3 * i + c] = uint8_t(((word >> 4) * 255 + 2047) / 4095);
            }
        return;
    }
    // Other depths need no scaling: the first three bytes of each pixel are taken and the step of
    // bytes skips the rest.
    const auto* in = static_cast<const uint8_t*>(frame);
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(out + 3 * i, in + size_t(bytes) * i, 3);
}

void OmfPixelsFrom8(const uint8_t* image, void* frame, size_t pixels, int depthCode) {
    const int bytes = FramesDepthToMemoryBytes(depthCode);
    auto* out = static_cast<uint8_t*>(frame);
    if (FramesDepthToClrDepth(depthCode) == 12) {
        const size_t words = size_t(bytes) / 2;
        for (size_t i = 0; i < pixels; ++i)
            for (size_t c = 0; c < words; ++c) {
                // The reverse scaling, rounded: 255 becomes 4095 and is stored as 65520; 128
                // becomes 2056, stored as 32896, which OmfPixelsTo8 turns back into 128. A fourth
                // word is written as zero.
                const uint16_t word =
                    c < 3 ? uint16_t(((image[3 * i + c] * 4095 + 127) / 255) << 4) : uint16_t(0);
                std::memcpy(out + 2 * (i * words + c), &word, 2);
            }
        return;
    }
    for (size_t i = 0; i < pixels; ++i) {
        std::memcpy(out + size_t(bytes) * i, image + 3 * i, 3);
        // Bytes beyond the third are zeroed, so no old buffer contents reach the framestore.
        if (bytes > 3) std::memset(out + size_t(bytes) * i + 3, 0, size_t(bytes) - 3);
    }
}

namespace {

// The frame in FrameA as 3 bytes a pixel, whatever the framestore keeps (a 4-byte pixel loses
// its fourth byte, 12-bit words are rounded to 8-bit levels).
void OmfReadFrame8(int frame) {
    if (FrameDepth == 130) {
        ReadFrame(frame, FrameA);
        return;
    }
    // FrameE is overwritten here at every depth but 130, so a caller must not keep anything in it
    // across this call.
    ReadFrame(frame, FrameE);
    OmfPixelsTo8(FrameE, static_cast<uint8_t*>(FrameA), size_t(FrameWidth) * size_t(FrameHeight),
                 FrameDepth);
}

// Writes a frame of 3 bytes a pixel as a framestore frame.
void OmfWriteFrame8(int frame, uint8_t* image) {
    if (FrameDepth == 130) {
        WriteFrame(frame, image);
        return;
    }
    // The conversion goes through FrameE, so image must lie elsewhere.
    OmfPixelsFrom8(image, FrameE, size_t(FrameWidth) * size_t(FrameHeight), FrameDepth);
    WriteFrame(frame, FrameE);
}

// A press made since the run began (count from MenuPressCount): the press on Save or Load acts
// when it goes down and may still be held while the first frames are done; it does not stop
// them.
bool OmfPenPressed(unsigned press) {
    // Without graphics there is no pen to ask, and a run goes on to its last frame.
    return GraphicsInitFlag && MenuNewPressSince(press);
}

// Scales the two standard quantisation tables by factor and hands them over with the unscaled AC
// and DC tables. The setter's result is not looked at; the error code is read after each call
// instead.
void OmfSetTables(omfHdl_t file, int factor) {
    const OmfJpegTables& t = OmfJpegStandardTables();
    for (int c = 0; c < 2; ++c) {
        uint8_t q[64];
        OMFScaleQuant(t.quant[c], factor, q);
        omfSetJPEGComprTables(file, c, q, t.ac[c], t.dc[c], 64, 178, 28);
        if (omfGetErrorCode()) OmfToolkitError(file);
    }
}

// The media description of a save; returns the sample size.
long OmfDescribeMedia(omfHdl_t file, const ClipRecord* clip, OMFRect r, int avr, int jpeg,
                      OMFMediaDescriptor* d) {
    d->kind = 1;
    d->bitsPerPixel = 24;
    d->name = OMFClipName;
    // Static because the descriptor keeps a pointer to it after this function returns; d->name
    // likewise points at OMFClipName itself.
    static char path[1024];
    std::snprintf(path, sizeof path, "%s", OmfFilePath(OMFPathName));
    d->filePath = path;
    // A clip without a positive rate is described as 25 frames a second.
    d->rate = clip && clip->fps > 0 ? clip->fps : 25;
    int factor = 50;
    if (avr == OMF_AVR_NONE) {
        d->width = short(r.Width());
        d->height = short(r.Height());
        d->layout = 1;
        d->avrCode = 0;
        d->compression = jpeg ? 1 : 0;
    } else {
        const OMFAvrRow& row = OMFAvrTable[avr];
        d->width = OMF_AVR_WIDTH;
        d->height = OMF_AVR_FIELD_LINES;
        // Two fields are described as layout 3, where height counts the lines of one field; a
        // single field uses layout 2.
        d->layout = row.fields == 2 ? 3 : 2;
        d->compression = 1;
        d->avrCode = row.code;
        factor = row.factor;
    }
    // The height is doubled for layout 3 because a sample then holds both fields. An uncut 720 by
    // 576 crop gives 1 * 576 * 720 * 3 = 1244160 bytes.
    const long size = long(d->layout == 3 ? 2 : 1) * d->height * d->width * 3;
    omfMediaRef_t ref;
    if (omfSetMediaDesc(&ref, file, OMF_KIND_VIDEO, d, nullptr) != 0) OmfToolkitError(file);
    omfSoftwareCodec(file, 1);
    if (d->compression) OmfSetTables(file, factor);
    return size;
}

void OmfSaveProgress(int i) {
    ModuleFrameNumeric.value = i + 1;
    MenuUpdate(&ModuleFrameNumeric, 1);
    if (GraphicsInitFlag) ViewingDraw(1);
}

// Writes the frames first to last (clip indexes) as samples; true when the pen stopped it.
bool OmfSaveFrames(const ClipRecord* clip, int first, int last, omfHdl_t file, OMFRect r, int avr,
                   int jpeg) {
    // Each frame is read into FrameA, cropped, resized for an AVR, laid out as a sample in FrameC
    // and written. The media is described once before the loop, so crop and format must stay fixed
    // for the run.
    OMFMediaDescriptor d;
    const long size = OmfDescribeMedia(file, clip, r, avr, jpeg, &d);
    const int n = last - first + 1;
    const OMFRect frame{0, 0, FrameWidth - 1, FrameHeight - 1};
    const unsigned press = MenuPressCount();
    // i indexes the clip's table while k counts from 1 for the message, so a save starting at
    // index 5 still reports frame 1 first.
    for (int i = first, k = 1; i <= last; ++i, ++k) {
        MessageDisplay(720, OMFPathName, k, n);
        OmfReadFrame8(clip->table[i].No);
        auto* a = static_cast<uint8_t*>(FrameA);
        auto* c = static_cast<uint8_t*>(FrameC);
        auto* dd = static_cast<uint8_t*>(FrameD);
        if (avr == OMF_AVR_NONE) {
            OMFCopyRect(a, frame, false, r, false, dd);
            OMFBuildSample(dd, r.Width(), r.Height(), 1, c);
        } else {
            // Two fields make 480 lines and one makes 240. FrameE is free again as the crop's
            // target, since OmfReadFrame8 has finished with it.
            const int lines = OMFAvrTable[avr].fields * 240;
            auto* e = static_cast<uint8_t*>(FrameE);
            OMFCopyRect(a, frame, false, r, false, e);
            OMFResize(e, dd, r.Width(), r.Height(), false, OMF_AVR_WIDTH, lines, false, 4);
            OMFBuildSample(dd, OMF_AVR_WIDTH, lines, d.layout, c);
        }
        if (omfWriteSamples(file, 1, c, size) != 0) OmfToolkitError(file);
        OmfSaveProgress(i);
        // The pen is asked only after the sample is written, so a stopped save ends on a whole
        // frame and the caller can close the file normally.
        if (OmfPenPressed(press)) return true;
    }
    return false;
}

// Reads the current sample of the open file into the load buffer.
void OmfReadSample() {
    omfSoftwareCodec(OmfLoadFile, 1);
    const int width = OmfLoadDesc->width, field = OmfLoadDesc->height;
    const bool avr = OMFIsAvrSample(width, field, OmfLoadDesc->compression, OmfLoadDesc->avrCode);
    const int height = OMFDecodedHeight(OmfLoadDesc->layout, field, avr);
    const size_t rowBytes = size_t(OMFRowBytes(width, true));
    // Rounded up to whole pages: an image of two and a half pages takes three.
    const size_t pages =
        (rowBytes * size_t(std::max(height, 0)) + FramePageSize - 1) / FramePageSize;
    const size_t room = size_t(OmfPoolEnd() - OmfLoadBuffer);
    const size_t sampleBytes =
        size_t(width) * size_t(field) * 3 * (OmfLoadDesc->layout == 3 ? 2 : 1);
    // The order matters: bad sizes are turned away first, and the test for twice the image's pages
    // ensures that the subtraction in the last test cannot wrap below zero. With 2 pages, the room
    // must be at least 4 pages and the raw sample must fit in what is left after the first 2.
    if (width > 2048 || height > 2048 || width <= 0 || height <= 0 ||
        room < 2 * pages * FramePageSize || sampleBytes > room - pages * FramePageSize)
        Error(683, OMFPathName);
    // The raw sample goes behind the decoded image, so decoding does not overwrite its own input.
    // Once decoded it is no longer needed, and the resize buffer takes the same place.
    uint8_t* raw = OmfLoadBuffer + pages * FramePageSize;
    long got = 0;
    if (omfReadSamples(OmfLoadFile, 1, raw, long(room - pages * FramePageSize), &got) != 0) {
        // The error text is fetched before the file is closed, then the load state is cleared, so
        // later calls see no open file.
        const int code = omfGetErrorCode();
        char text[1200];
        std::snprintf(text, sizeof text, "%s", omfGetErrorString(code));
        OmfCloseLoadFile();
        Error(680, text);
    }
    OMFDecodeSample(raw, width, field, OmfLoadDesc->layout, avr, OmfLoadBuffer);
    OmfSampleWidth = width, OmfSampleHeight = height, OmfSamplePages = int(pages);
}

// Seeks to sample n, counted from 1, and decodes it at once. A failed seek closes the file before
// the error is raised.
void OmfSetSample(int n) {
    if (omfSetFrameNumber(OmfLoadFile, n) != 0) {
        char text[1200];
        std::snprintf(text, sizeof text, "%s", omfGetErrorString(omfGetErrorCode()));
        OmfCloseLoadFile();
        Error(680, text);
    }
    OmfReadSample();
    OmfCurrentSample = n;
    // The resized image belongs to the previous sample, and the raw bytes just read may have been
    // written over it.
    OmfCacheWidth = OmfCacheHeight = 0;
}

// The decoded sample, or it resized to the crop size (cached by size); null when the resized
// image does not fit in the pool.
const uint8_t* OmfImageAtCropSize(const OMFRect& r, int filterKind, bool cache) {
    // At equal size the load buffer itself is returned without a copy, so callers must treat the
    // image as read only.
    if (r.Width() == OmfSampleWidth && r.Height() == OmfSampleHeight) return OmfLoadBuffer;
    if (r.Width() <= 0 || r.Height() <= 0) return nullptr;
    const size_t bytes = size_t(OMFRowBytes(r.Width(), true)) * size_t(r.Height());
    if (OmfResizeRoom < bytes) return nullptr;
    // The key holds only the size, so a change of sample or filter must clear it elsewhere.
    // Without cache the image is always resized and the key is left at 0, which makes the next
    // display resize again.
    if (!cache || OmfCacheWidth != r.Width() || OmfCacheHeight != r.Height()) {
        OMFResize(OmfLoadBuffer, OmfResizeBuffer, OmfSampleWidth, OmfSampleHeight, true, r.Width(),
                  r.Height(), true, filterKind);
        OmfCacheWidth = cache ? r.Width() : 0;
        OmfCacheHeight = cache ? r.Height() : 0;
    }
    return OmfResizeBuffer;
}

int OmfCropChanged(int reason) {
    // No redraw while the box is still being sized, which would mean resizing the sample at each
    // step.
    if (reason != CROP_BOX_SIZING && GraphicsInitFlag) ViewingDraw(1);
    return 0;
}

// The corners are inclusive: a full frame runs from 0 to FrameWidth - 1.
OMFRect OmfCropRect() {
    OMFRect r;
    CropBoxGetPosition(&r.x1, &r.y1, &r.x2, &r.y2);
    return r;
}

} // namespace

int OMFConfig(const char* line) {
    return ConfigParseCommands(line, OmfCommands);
}

void OMFInit() {
    // The configured directory, made when it is missing so that the name items can list it.
    if (OMFDirectory[0]) mkdir(OmfFilePath(OMFDirectory), 0775);
    ModuleInit(&OMFInfo, 0);
}

void OMFUnInit() {}

// The common start of both select functions. It drops the hooks, names and box callback of the
// previous use, so a caller must install its own hooks and default crop after this call, not
// before.
void OMFReset() {
    OMFInfo.DisplayHook = nullptr;
    OMFInfo.LoadFramesHook = nullptr;
    ModuleSetup(&OMFInfo);
    ModuleUpdateSetup(&OMFInfo);
    OMFPathName[0] = OMFClipName[0] = 0;
    OmfFileNameSet = OmfClipNameSet = false;
    // The box is created at the first use and then kept for both sides.
    if (!OmfBox) OmfBox = CropBoxCreate();
    CropBoxSet(OmfBox);
    CropBoxSetMaxima(2048, 2048);
    CropBoxSetValueChangedCallback(nullptr);
    CropBoxSetVisibility(1);
}

void OMFSaveSelect() {
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_CLEAR)) ErrorAbort();
    OMFInfo.Clip[0] = FrontClipPtr;
    OMFInfo.Show = 1;
    OMFInfo.FrontFrame = FrontFrame;
    OMFInfo.Buffer[0] = FrameA;
    OMFInfo.Result = FrameE;
    OMFReset();
    // The clip's own name becomes the default, with tabs turned into blanks first so that the
    // strip sees plain blanks.
    std::snprintf(OMFClipName, sizeof OMFClipName, "%s", FrontClipPtr ? FrontClipPtr->name : "");
    for (char* p = OMFClipName; *p; ++p)
        if (*p == '\t') *p = ' ';
    ToolsStripBlank(OMFClipName);
    if (OMFClipName[0]) {
        // The name counts as given, so a file name typed later leaves it alone; the path made from
        // it still follows changes of the clip name.
        OmfClipNameSet = true;
        OmfMakePath(OMFClipName);
    }
    OMFInfo.DisplayHook = CropBoxDraw;
    OMFSaveDefaultCrop();
    CropBoxReset(0);
    MenuReDraw = 1;
}

void OMFSaveDefaultCrop() {
    if (OMFAVR == OMF_AVR_NONE)
        CropBoxSetDefaultPosition(0, 0, FrameWidth - 1, FrameHeight - 1);
    else {
        // Centres a 640 by 480 box: in a 720 by 576 frame it runs from 40, 48 to 679, 527.
        const int x1 = (FrameWidth - 640) / 2, y1 = (FrameHeight - 480) / 2;
        CropBoxSetDefaultPosition(x1, y1, x1 + 639, y1 + 479);
    }
}

void OMFSaveFileNameEntered(const char* text) {
    char name[1024];
    std::snprintf(name, sizeof name, "%s", text ? text : "");
    ToolsStripBlank(name);
    // An empty entry clears the flag and the path, and the path can then follow the clip name
    // again.
    OmfFileNameSet = name[0] != 0;
    if (OmfFileNameSet) {
        OmfMakePath(name);
        // A typed file name also names the clip, but only while the clip has no name of its own.
        if (!OmfClipNameSet)
            std::snprintf(OMFClipName, sizeof OMFClipName, "%.1023s", Library_File);
    } else {
        OMFPathName[0] = 0;
    }
    KeyboardString = nullptr;
    KeyboardClear();
}

void OMFSaveClipNameEntered(const char* text) {
    std::snprintf(OMFClipName, sizeof OMFClipName, "%s", text ? text : "");
    ToolsStripBlank(OMFClipName);
    OmfClipNameSet = OMFClipName[0] != 0;
    // The path is rebuilt from the clip name, or emptied with it, only as long as no file name was
    // typed.
    if (!OmfFileNameSet) {
        if (OmfClipNameSet)
            OmfMakePath(OMFClipName);
        else
            OMFPathName[0] = 0;
    }
}

// Checks names and clip before touching the file, then opens, writes and closes it. The wait
// cursor is put back on each way out of this function itself.
void OMFSave() {
    ToolsStripBlank(OMFPathName);
    ToolsStripBlank(OMFClipName);
    if (!OMFPathName[0]) Error(686);
    if (std::strchr(OMFPathName, '%')) Error(681, OMFPathName);
    const ClipRecord* clip = OMFInfo.Clip[0];
    if (!clip) Error(686);
    OmfCursor(0);
    struct stat st;
    omfHdl_t handle = nullptr;
    // A copy of its own, because OmfDescribeMedia calls OmfFilePath again and overwrites the
    // shared buffer.
    char file[1024];
    std::snprintf(file, sizeof file, "%s", OmfFilePath(OMFPathName));
    const bool exists = stat(file, &st) == 0;
    // An existing file is modified only when OMFOper is set; with no file there, a new one is
    // created whatever OMFOper says. Refusing the overwrite returns quietly, with nothing written.
    if (exists && OMFOper) {
        handle = omfModifyFile(file);
    } else {
        if (exists && !LibraryCheckOverwrite(file)) {
            OmfCursor(-3);
            return;
        }
        // Clears what an earlier failure left in the toolkit's error variables before a new file
        // is made.
        OMErrorCode = OMBentoErrorNumber = OMBentoErrorRaised = 0;
        handle = omfCreateFile(file);
    }
    if (!handle) {
        OmfCursor(-3);
        OmfToolkitError(nullptr);
    }
    const OMFRect r = OmfCropRect();
    const int first = ModuleFrameNumeric.value - 1;
    // Page numbers count from 1 and table indexes from 0. With frame 3, frames 10 and a clip of 8,
    // first is 2 and last is 7, so six samples are written.
    const int last = std::min(ModuleFramesNumeric.value, clip->Frames) - 1;
    const bool stopped = OmfSaveFrames(clip, first, last, handle, r, OMFAVR, OMFJPEGState);
    // The file is closed after a stop too, keeping the samples written so far; the stop is
    // reported only afterwards.
    if (omfCloseFile(handle) != 0) {
        OmfCursor(-3);
        OmfToolkitError(nullptr);
    }
    OmfCursor(-3);
    if (stopped) Error(5);
}

void OMFSaveEnd() {
    CropBoxClear();
}

void OMFLoadSelect() {
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) ErrorAbort();
    OMFInfo.Clip[0] = nullptr;
    OMFInfo.Buffer[0] = nullptr;
    OMFInfo.FrontFrame = 0;
    OMFInfo.Show = MODULE_SHOW_RESULT;
    OMFInfo.Result = FrameB;
    OMFReset();
    std::memset(FrameB, 0, FrameByteSize);
    OMFInfo.DisplayHook = OMFLoadDisplay;
    OMFInfo.LoadFramesHook = [](int frameIndex, int, ModuleRecord*) { OMFLoadFrame(frameIndex); };
    // Comes before the default crop, which would otherwise be taken from the previous file's
    // sample size.
    OmfCloseLoadFile();
    if (!OmfLoadDesc) OmfLoadDesc = new OMFMediaDescriptor;
    OMFLoadDefaultCrop();
    CropBoxReset(0);
    // Installed after the reset, so that the reset does not draw through it.
    CropBoxSetValueChangedCallback(OmfCropChanged);
    CropBoxSetVisibility(OMFLoadPreview ? 0 : 1);
    MenuReDraw = 1;
}

// Opens the file, finds its first video object and decodes sample 1. The old file is closed first,
// and a failure on the way leaves no file open.
void OMFLoadFileNameEntered(const char* text) {
    OmfCursor(0);
    OmfCloseLoadFile();
    OmfMakePath(text ? text : "");
    if (!OmfLoadDesc) OmfLoadDesc = new OMFMediaDescriptor;
    OmfLoadFile = omfOpenFile(OmfFilePath(OMFPathName));
    if (!OmfLoadFile) {
        OmfCursor(-3);
        OmfToolkitError(nullptr);
    }
    OMFClipName[0] = 0;
    // One page past the result, leaving that page for the composed frame. This must be set before
    // OmfSetSample, which decodes into it.
    OmfLoadBuffer = static_cast<uint8_t*>(OMFInfo.Result ? OMFInfo.Result : FrameB) + FramePageSize;
    // The descriptor writes the object's name straight into OMFClipName, which is why that was
    // emptied first.
    OmfLoadDesc->name = OMFClipName;
    int kind = 0;
    bool found = false;
    for (int n = 1; n <= omfGetNumMediaObjects(OmfLoadFile); ++n)
        if (omfGetNthMediaDesc(OmfLoadFile, n, &kind, OmfLoadDesc, nullptr) == 0 &&
            kind == OMF_KIND_VIDEO) {
            found = true;
            break;
        }
    if (!found) {
        OmfCloseLoadFile();
        OmfCursor(-3);
        Error(685);
    }
    OmfSamples = omfGetNumSamples(OmfLoadFile);
    if (OmfSamples < 1) {
        OmfCloseLoadFile();
        OmfCursor(-3);
        Error(685);
    }
    OmfSetSample(1);
    ModuleFramesNumeric.value = ModuleFramesNumeric.maximum = OmfSamples;
    ModuleFrameNumeric.value = 1;
    ModuleFrameNumeric.maximum = OmfSamples;
    // Can only be placed now, since OmfSamplePages comes from decoding the first sample. No room
    // left means that a crop of another size yields no image.
    OmfResizeBuffer = OmfLoadBuffer + size_t(OmfSamplePages) * FramePageSize;
    OmfResizeRoom = OmfResizeBuffer < OmfPoolEnd() ? size_t(OmfPoolEnd() - OmfResizeBuffer) : 0;
    ToolsStripBlank(OMFClipName);
    if (!OMFClipName[0]) std::snprintf(OMFClipName, sizeof OMFClipName, "%.1023s", Library_File);
    OMFLoadDefaultCrop();
    CropBoxReset(0);
    OmfCursor(-3);
    MenuReDraw = 1;
}

void OMFLoadDefaultCrop() {
    if (OmfLoadFile) {
        // The box has the sample's own size, so nothing is resized at first. A sample 800 wide in
        // a 720 frame gives x1 = -40 and x2 = 759.
        const int x1 = (FrameWidth - OmfSampleWidth) / 2, y1 = (FrameHeight - OmfSampleHeight) / 2;
        CropBoxSetDefaultPosition(x1, y1, x1 + OmfSampleWidth - 1, y1 + OmfSampleHeight - 1);
    } else {
        CropBoxSetDefaultPosition(0, 0, FrameWidth - 1, FrameHeight - 1);
    }
}

void OMFLoadFrame(int frameIndex) {
    if (!OmfLoadFile) return;
    // Turns an index from 0 into a sample number and holds it in range: with 120 samples, index
    // 150 shows sample 120. A sample already decoded is not read again.
    const int n = std::clamp(frameIndex + 1, 1, OmfSamples);
    if (n == OmfCurrentSample) return;
    OmfSetSample(n);
}

void OMFLoadDisplay() {
    if (!OmfLoadFile) {
        CropBoxDraw();
        return;
    }
    if (OMFLoadPreview)
        CropBoxClear();
    else
        CropBoxDraw();
    const OMFRect r = OmfCropRect();
    // Cached, as redraws at an unchanged crop size need no new resize.
    const uint8_t* image = OmfImageAtCropSize(r, OMFFilterKind(OMFLoadResizeFilter), true);
    if (!image || !GraphicsInitFlag) return;
    if (OMFLoadPreview) {
        // The preview composes the image into a whole frame in FrameA, so it shows the crop placed
        // as the load would store it.
        const OMFRect frame{0, 0, FrameWidth - 1, FrameHeight - 1};
        OMFCopyRect(image, r, true, frame, false, static_cast<uint8_t*>(FrameA));
        ViewingRectWriteBuffer(FrameA, 3);
    } else {
        // The image has padded rows, so OpenGL must step to multiples of 4 bytes: a row of 641
        // pixels is 1923 bytes and takes 1924. The alignment goes back to 1 afterwards.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ViewingRectWrite(const_cast<uint8_t*>(image), 3, short(r.x1), short(r.y1), short(r.x2),
                         short(r.y2));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    // Drawn again because the image has just covered the box.
    if (!OMFLoadPreview) CropBoxDraw();
}

void OMFLoad() {
    ToolsStripBlank(OMFPathName);
    ToolsStripBlank(OMFClipName);
    if (!OmfLoadFile) Error(686);
    OmfCursor(0);
    const OMFRect r = OmfCropRect();
    CropBoxClear();
    // Both numbers count from 1 and are inclusive: 3 to 10 loads eight samples.
    const int first = ModuleFrameNumeric.value, last = ModuleFramesNumeric.value;
    const int n = last - first + 1;
    ClipRecord* made = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    FrontClipPtr = made;
    made->fps = int16_t(OmfLoadDesc->rate);
    // Named through its clip object too: the saved desktop keeps the object's name. A name
    // another clip on the reels holds is numbered, as for every new clip ("shot2"): two clips of
    // one name were told apart at the next start by renaming the older ones.
    ClipNameNew(made, OMFClipName, nullptr, "");
    auto* result = static_cast<uint8_t*>(OMFInfo.Result);
    const OMFRect frame{0, 0, FrameWidth - 1, FrameHeight - 1};
    bool stopped = false;
    const unsigned press = MenuPressCount();
    for (int i = 0; i < n && !stopped; ++i) {
        MessageDisplay(721, OMFPathName, i + 1, n);
        const uint8_t* image = nullptr;
        try {
            OmfSetSample(first + i);
            image = OmfImageAtCropSize(r, OMFFilterKind(OMFLoadResizeFilter), false);
            // Raised inside the try, so an image that does not fit gets the same clean-up as a
            // sample that cannot be read.
            if (!image) Error(683, OMFPathName);
        } catch (const ErrorJump&) {
            // A sample that cannot be read ends the load: the clip keeps the frames loaded so
            // far, and goes when there are none.
            if (made->Frames == 0) ReelRemoveEmptyClips();
            ReelReDraw = 1;
            throw;
        }
        OMFCopyRect(image, r, true, frame, false, result);
        // Taken only once the image is ready, so a failed read does not use up a frame.
        const int slot = allocFreeFrame();
        ClipAllocateFrames(made, 1);
        ClipFramePtr->No = slot;
        OmfWriteFrame8(slot, result);
        ModuleFrameNumeric.value = first + i;
        MenuUpdate(&ModuleFrameNumeric, 1);
        if (GraphicsInitFlag) {
            void (*hook)() = OMFInfo.DisplayHook;
            // The load display would draw the crop image over the viewer; with the hook off, the
            // frame just stored is shown.
            OMFInfo.DisplayHook = nullptr;
            ViewingDraw(1);
            OMFInfo.DisplayHook = hook;
        }
        stopped = OmfPenPressed(press);
    }
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    ReelReDraw = 1;
    std::memset(result, 0, FrameByteSize);
    OmfCursor(-3);
    if (stopped) Error(5);
}

void OMFLoadEnd() {
    CropBoxClear();
    OmfCloseLoadFile();
    // Undoes the limit that opening a file set to its number of samples.
    ModuleFramesNumeric.maximum = 10000;
}

int OMFLoadSamples() {
    return OmfLoadFile ? OmfSamples : 0;
}

void OMFLoadSampleSize(int* width, int* height) {
    *width = OmfSampleWidth, *height = OmfSampleHeight;
}

void OMFLoadPreviewChanged() {
    CropBoxSetVisibility(OMFLoadPreview ? 0 : 1);
    CropBoxDraw();
}

void OMFLoadResizeFilterChanged() {
    // The cache is keyed by size alone and would otherwise keep showing the image made with the
    // old filter.
    OmfCacheWidth = OmfCacheHeight = 0;
}

void OMFAvrChanged() {
    // An AVR and a plain save have different default boxes, so the default is worked out anew
    // before the box is reset to it.
    OMFSaveDefaultCrop();
    CropBoxReset(CROP_BOX_DRAW);
}
