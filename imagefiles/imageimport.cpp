// Import of image files into new clips on the reels: the size adaptation of one file into the
// frame, one file, a numbered sequence and every listed file. Frames already imported stay
// when an import fails; a clip that received no frame is taken off its reel again.
#include "imagefiles/imagemodule.h"
#include "imagefiles/imageops.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "files/librarybrowse.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "ip/ipcopy.h"
#include "ip/ipfilterzoom.h"
#include "ip/ipmatte.h"
#include "ip/iponeimg.h"
#include "reels/clipnames.h"
#include "reels/roles.h"

#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

ImageImportResult ImageLastImport;

namespace {

constexpr int ERR_PEN = 5;
constexpr int ERR_NO_PERCENT = 542, ERR_MISSING = 543, ERR_NOT_AN_IMAGE = 544, ERR_NO_ROOM = 545;
constexpr int ERR_IMPOSSIBLE_SIZE = 547;
constexpr int ERR_BAD_PATTERN = 450, ERR_NO_SUCH = 455, ERR_NO_FILES = 457;
constexpr int MSG_IMPORT = 570, MSG_IMPORT_STEP = 571, MSG_IMPORTED = 578, MSG_IMPORTED_ONE = 579;

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

size_t SampleBytes(int bits) {
    return bits == 12 ? 2 : 1;
}

// The clips being filled: created empty, kept only when they received a frame.
struct ImportClips {
    ClipRecord* colour = nullptr;
    ClipRecord* alpha = nullptr;
    bool colourUsed = false, alphaUsed = false;
};
ImportClips Current;

// A clip named after its files, made unique on the reels: the part of the file names before
// their numbers, without the separator that stood before the number ("shot_0001.sgi" gives
// "shot"; imported twice, "shot2").
void NameClip(ClipRecord* clip, const char* name, const char* suffix = nullptr) {
    if (clip) ClipSetName(clip, ClipNewName(nullptr, name, suffix, clip).c_str());
}

void CreateClips(const char* name) {
    int reel = DestinationReel >= 0 && DestinationReel < REEL_OFF_DESKTOP ? DestinationReel : 0;
    Current = ImportClips{};
    Current.colour = ReelAllocateClip(reel, 0, DestinationClip);
    NameClip(Current.colour, name);
    ImageLastImport = ImageImportResult{};
    ImageLastImport.reel = reel;
    if (ImageAlpha) {
        short r, pos;
        ReelFindClip(Current.colour, &r, &pos);
        Current.alpha = ReelAllocateClip(reel, 0, pos);
        NameClip(Current.alpha, name, "_alpha");
    }
}

void RenameClips(const char* name) {
    NameClip(Current.colour, name);
    NameClip(Current.alpha, name, "_alpha");
}

// Takes the clips that received no frame off the reel; the page forgets both. What the import
// made is told as every process tells its result, the colour clip last so that the message line
// ends on it; an import that ends in an error (told: false) only logs it, the error has the line.
void FinishClips(bool told) {
    short reel, pos;
    for (ClipRecord* c : {Current.alpha, Current.colour}) {
        if (!c || !ReelFindClip(c, &reel, &pos)) continue;
        if (c->Frames == 0) ClipDelete(reel, pos);
    }
    for (ClipRecord* c : {Current.alpha, Current.colour}) {
        if (!c || !ReelFindClip(c, &reel, &pos)) continue;
        const int number = c->Frames == 1 ? MSG_IMPORTED_ONE : MSG_IMPORTED;
        if (told)
            ClipProcessSay(number, int(c->Frames), c->name, reel + 1);
        else
            Log("%s\n", ClipMessageText(number, int(c->Frames), c->name, reel + 1).c_str());
        ImageLastImport.reel = reel;
        if (c == Current.colour) {
            ImageLastImport.colour = pos;
            ImageLastImport.frames = c->Frames;
        } else {
            ImageLastImport.alpha = pos;
            ImageLastImport.alphaFrames = c->Frames;
        }
    }
    Current = ImportClips{};
}

void CentreReel() {
    const int reel = ImageLastImport.reel;
    if (reel >= 0 && !Clip[reel].empty()) ReelCenterClip(reel, int(Clip[reel].size()) - 1, 0);
}

// One frame of a buffer into a new frame at the end of a clip. The frame is taken and written
// before the clip gets its entry, so a failure leaves neither a half-written entry nor a lost
// frame.
void AppendFrame(ClipRecord* clip, void* buffer) {
    const int frame = allocFreeFrame();
    if (frame < 0) Error(109);
    try {
        WriteFrame(frame, buffer);
        ClipAllocateFrames(clip, 1);
    } catch (...) {
        decFrameRef(frame);
        throw;
    }
    clip->table[clip->Frames - 1].No = frame;
    SetAbbreviatedClipName(clip);
    ReelReDraw = 1;
}

// Spreads rows packed width x 3 samples apart to the descriptor's row stride, last row first
// (the stride is never smaller, so nothing is overwritten before it moved).
void SpreadRows(const FrameHeader& fh) {
    const size_t packed = size_t(fh.width) * size_t(fh.inc);
    if (packed == size_t(fh.rowInc)) return;
    auto* base = static_cast<unsigned char*>(fh.buffer);
    for (int y = fh.height - 1; y > 0; --y)
        std::memmove(base + size_t(y) * size_t(fh.rowInc), base + size_t(y) * packed, packed);
}

void CheckPen() {
    if (ImagePenPressed && ImagePenPressed()) Error(ERR_PEN);
}

} // namespace

IMImageRecord ImageFrameRecord(bool rgba) {
    IMImageRecord r;
    r.colour = FrameA;
    r.alpha = rgba ? FrameB : nullptr;
    r.width = FrameWidth;
    r.height = FrameHeight;
    r.channels = rgba ? IM_CHAN_RGBA : IM_CHAN_RGB;
    r.frameBits = ImageFrameBits();
    r.fileBits = 0;
    return r;
}

int ImageFrameBits() {
    const int bits = _ClrBitPerChnl ? _ClrBitPerChnl : 8;
    if (bits != 8 && bits != 12) ErrorFatal(8, bits);
    return bits;
}

float imageResizeRects(int w, int h, IMRect* source, IMRect* destination) {
    const int F = FrameWidth, G = FrameHeight;
    if (w <= 0 || h <= 0) return 1;
    const float sx = float(F) / float(w), sy = float(G) / float(h);
    auto r = [](float v) { return int(v + 0.5f); };
    switch (ImportOperation) {
    case 1:
        *source = IMRect{0, 0, w, h};
        if (sx > sy) {
            const int width = r(float(w) * sy);
            *destination = IMRect{(F - width) / 2, 0, width, G};
            return sy;
        } else {
            const int height = r(float(h) * sx);
            *destination = IMRect{0, (G - height) / 2, F, height};
            return sx;
        }
    case 2:
        *destination = IMRect{0, 0, F, G};
        if (sx > sy) {
            const int height = r(float(G) / sx);
            *source = IMRect{0, (h - height) / 2, w, height};
            return sx;
        } else {
            const int width = r(float(F) / sy);
            *source = IMRect{(w - width) / 2, 0, width, h};
            return sy;
        }
    case 3:
        *source = IMRect{0, 0, w, h};
        *destination = IMRect{0, 0, F, G};
        if (sx == 1.0f && sy == 1.0f) return 1;
        return sx != 1.0f ? sx : sy;
    default:
        return 1;
    }
}

namespace {

// The resize path: the source rectangle read into the spare buffers from FrameC on, then
// filtered into the destination rectangle of the frame with a black border around it.
void LoadResized(const char* file, int type, const char* name, IMImageRecord* image,
                 const IMRect& source, const IMRect& destination) {
    const bool rgba = image->channels == IM_CHAN_RGBA;
    const int bits = image->frameBits;
    FrameHeader src, srcAlpha;
    FrameHeaderInit(&src, FrameC, CLR_FMT_RGB, bits, source.width, source.height);
    size_t room = MemoryTotalBuffers > 2 ? MemoryStride() * (MemoryTotalBuffers - 2) : 0;
    if (rgba) room /= 2;
    if (room < size_t(src.size) ||
        room < SampleBytes(bits) * 3 * size_t(source.width) * size_t(source.height))
        Error(ERR_NO_ROOM, name);
    void* alphaBuffer = rgba ? static_cast<char*>(FrameC) + room : nullptr;
    FrameHeaderInit(&srcAlpha, alphaBuffer, CLR_FMT_RGB, bits, source.width, source.height);

    IMImageRecord temp;
    temp.colour = FrameC;
    temp.alpha = alphaBuffer;
    temp.width = int16_t(source.width);
    temp.height = int16_t(source.height);
    temp.channels = image->channels;
    temp.frameBits = bits;
    IMRect at = source;
    if (ImageFileType == IM_FILE_SGI) IM_SGISet12LSB(Image12LSB);
    const int r = IM_ReadRect(file, type, &temp, 0, 0, &at);
    IM_SGISet12LSB(0);
    ImageIMError(r, "ImageLoadRGB", "IM_ReadRect", name);
    image->channels = temp.channels;
    image->compress = temp.compress;

    auto zoom = [&](FrameHeader& from, void* to) {
        SpreadRows(from);
        FrameHeader dst;
        FrameHeaderInit(&dst, to, CLR_FMT_RGB, bits, FrameWidth, FrameHeight);
        dst.active = Rect{destination.x, destination.y, destination.x + destination.width - 1,
                          destination.y + destination.height - 1};
        IP_SetBorder(&dst, IpColour16{0, 0, 0, 0});
        const int filter = ImageResizeFilter == 0 ? 4 : ImageResizeFilter == 1 ? 2 : 0;
        IP_FilterZoom(&from, &dst, filter, 1.0f);
    };
    zoom(src, image->colour);
    if (image->channels == IM_CHAN_RGBA && image->alpha) zoom(srcAlpha, image->alpha);
}

} // namespace

void ImageLoadRGB(const char* path, IMImageRecord* image) {
    std::snprintf(ImageFileName, sizeof ImageFileName, "%s", path);
    const char* name = BaseName(path);
    struct Unpacked {
        ~Unpacked() { ImageUnpackDone(); }
    } unpacked;
    const char* file = ImageUnpack(path);
    int type = ImageFileType, w = 0, h = 0, channels = 0, compress = 0, orientation = 0;
    const int info = IM_InfoGet(file, &type, &w, &h, &channels, &compress, &orientation, 0);
    // A file that is there and readable but that no driver can open is not an image file: say
    // so, rather than that it cannot be opened.
    if ((info == IM_ERR_OPEN || info == IM_ERR_MAGIC || info == IM_ERR_FORMAT) &&
        access(file, R_OK) == 0)
        Error(ERR_NOT_AN_IMAGE, path);
    ImageIMError(info, "ImageLoadRGB", "IM_InfoGet", name);
    // A header may claim any size; one that no reader can load is refused before a frame is
    // taken for it, as pixinfo and pixcopy refuse it.
    if (IM_SizeCheck(w, h) != IM_OK) Error(ERR_IMPOSSIBLE_SIZE, name, w, h, int(INT16_MAX));
    if (image->channels == IM_CHAN_RGBA && (channels == IM_CHAN_BW || channels == IM_CHAN_RGB))
        image->channels = IM_CHAN_RGB;
    if (ImportOperation >= 1 && ImportOperation <= 3) {
        IMRect source{}, destination{};
        if (imageResizeRects(w, h, &source, &destination) != 1.0f) {
            LoadResized(file, type, name, image, source, destination);
            return;
        }
    }
    int x, y;
    if (ImportOperation == 4) {
        x = PanStartX.value;
        y = PanStartY.value;
    } else {
        x = (image->width - w) / 2;
        y = (image->height - h) / 2;
    }
    // What the file does not cover is black.
    const size_t bytes =
        size_t(image->width) * size_t(image->height) * 3 * SampleBytes(image->frameBits);
    if (x > 0 || y > 0 || x + w < image->width || y + h < image->height) {
        std::memset(image->colour, 0, bytes);
        if (image->alpha) std::memset(image->alpha, 0, bytes);
    }
    if (ImageFileType == IM_FILE_SGI) IM_SGISet12LSB(Image12LSB);
    const int r = IM_Read(file, type, image, x, y);
    IM_SGISet12LSB(0);
    ImageIMError(r, "ImageLoadRGB", "IM_Read", name);
}

namespace {

// One file into the clips being filled.
void ImportOne(const char* path, bool rgba) {
    IMImageRecord image = ImageFrameRecord(rgba);
    ImageLoadRGB(path, &image);
    if (image.channels == IM_CHAN_RGB || image.channels == IM_CHAN_RGBA) {
        AppendFrame(Current.colour, image.colour);
        Current.colourUsed = true;
    }
    if (ImageAlpha && image.channels == IM_CHAN_RGBA && Current.alpha) {
        IP_CopyChannel_Buffer(image.alpha, CLR_FMT_RGB, CLR_RED, IP_Buffer, CLR_FMT_RGB,
                              CLR_COLOUR);
        if (ImageAlphaInvert) IP_Negative_Buffer(IP_Buffer, IP_Buffer, CLR_FMT_RGB);
        AppendFrame(Current.alpha, IP_Buffer);
        Current.alphaUsed = true;
    }
}

// The name the browser chose, without directory or extension, names the clips.
void ClipNameOf(const char* chosen, char* out, size_t size) {
    std::snprintf(out, size, "%s", BaseName(chosen));
    const size_t n = std::strlen(out), e = std::strlen(ImageExtension);
    if (e && n > e + 1 && out[n - e - 1] == '.' && std::strcmp(out + n - e, ImageExtension) == 0)
        out[n - e - 1] = '\0';
    else if (n > 2 && ImageIsCompressed(out)) {
        out[n - 2] = '\0';
        ClipNameOf(std::string(out).c_str(), out, size);
    }
}

bool Exists(const char* path) {
    return CheckFileExists(path) == 1;
}

void ImportSingle(const char* chosen, const char* clipName, bool rgba) {
    CreateClips(clipName);
    try {
        MessageDisplay(MSG_IMPORT, BaseName(chosen));
        ImportOne(chosen, rgba);
    } catch (...) {
        FinishClips(false);
        throw;
    }
    FinishClips(true);
    CentreReel();
}

// The sequence is looked for beside the file chosen (typed or picked), not in the page's image
// directory: the operator may have typed a path to another folder.
void ImportSequence(const char* chosen, const char* clipName, bool rgba) {
    const std::string directory = std::string(chosen).substr(0, std::string(chosen).rfind('/') + 1);
    CreateClips(clipName);
    char pattern[IMAGE_NAME_SIZE];
    int first = 1;
    const bool automatic = strcasecmp(ImageSequenceName, "Auto") == 0;
    try {
        if (automatic) {
            ImageNumberedName parsed;
            ImageParseNumberedNameOrError(clipName, "", &parsed);
            std::snprintf(pattern, sizeof pattern, "%s", parsed.pattern);
            first = parsed.first;
            if (parsed.prefix > 1) {
                char prefix[CLIP_NAME_SIZE];
                std::snprintf(prefix, sizeof prefix, "%.*s", parsed.prefix, clipName);
                RenameClips(prefix);
            }
        } else {
            switch (ImagePatternCheck(ImageSequenceName)) {
            case 1:
                Error(ERR_NO_PERCENT, ImageSequenceName);
            case 2:
                Error(ERR_BAD_PATTERN, ImageSequenceName);
            default:
                break;
            }
            std::snprintf(pattern, sizeof pattern, "%s", ImageSequenceName);
        }
        // The pattern names files in the chosen file's directory with the page's extension.
        auto pathOf = [&](int number, char* path) {
            char name[IMAGE_NAME_SIZE];
            ImagePatternFill(pattern, number, name, sizeof name);
            LibraryMakePath(directory.empty() ? ImageDirectory : directory.c_str(), ImageExtension,
                            name, path);
        };
        int step = 1, count = 0;
        if (ImageStepMode) {
            first = SequenceStart.value;
            step = SequenceStep.value > 0 ? SequenceStep.value : 1;
            count = (SequenceStop.value - SequenceStart.value + 1) / step;
        } else {
            char path[LIBRARY_PATH_SIZE];
            for (int n = first; n < first + 100000; ++n) {
                pathOf(n, path);
                if (!Exists(path)) break;
                ++count;
            }
        }
        ProcessTimerRecord timer;
        ProcessTimerStart(&timer, count > 0 ? count : 1);
        int pending = 0;
        char path[LIBRARY_PATH_SIZE] = "";
        for (int number = first;; number += step) {
            if (ImageStepMode && number > SequenceStop.value) break;
            pathOf(number, path);
            if (!Exists(path)) {
                if (Current.colour->Frames > 0) {
                    if (!automatic) pending = ERR_MISSING;
                    break;
                }
                Error(ERR_MISSING, path);
            }
            CheckPen();
            ProcessTime(&timer);
            MessageDisplay(MSG_IMPORT_STEP, BaseName(path), int(timer.remaining),
                           int(timer.minutes), int(timer.seconds));
            ImportOne(path, rgba);
        }
        FinishClips(!pending);
        CentreReel();
        if (pending) Error(pending, path);
    } catch (...) {
        FinishClips(false);
        throw;
    }
}

void ClipNameForAll(const char* chosen, char* out, size_t size) {
    ClipNameOf(chosen, out, size);
    ImageNumberedName parsed;
    if (ImageParseNumberedName(out, "", &parsed) && parsed.prefix > 1) out[parsed.prefix] = '\0';
}

void ImportAll(const char* chosen, bool rgba) {
    char clipName[CLIP_NAME_SIZE];
    ClipNameForAll(chosen, clipName, sizeof clipName);
    // The listing is copied first: reading files may not change it, but a rescan would.
    std::vector<std::string> files;
    for (const LibraryFileEntry* e = LibraryFirstFile(); e; e = LibraryNextFile())
        files.emplace_back(e->name);
    if (files.empty())
        Error(ERR_NO_FILES, CurrentDirectory[0] ? CurrentDirectory : ImageDirectory,
              ImageExtension);
    CreateClips(clipName);
    try {
        ProcessTimerRecord timer;
        ProcessTimerStart(&timer, int(files.size()));
        std::string previous;
        for (const std::string& file : files) {
            CheckPen();
            // The listed directory: the operator may have moved away from the image directory.
            char path[LIBRARY_PATH_SIZE];
            LibraryMakePath(CurrentDirectory[0] ? CurrentDirectory : ImageDirectory, ImageExtension,
                            file.c_str(), path);
            if (ImageSegmentClip && !previous.empty() &&
                !ImageNamesContinue(previous.c_str(), file.c_str())) {
                FinishClips(true);
                CreateClips(clipName);
            }
            ProcessTime(&timer);
            MessageDisplay(MSG_IMPORT_STEP, BaseName(path), int(timer.remaining),
                           int(timer.minutes), int(timer.seconds));
            ImportOne(path, rgba);
            previous = file;
        }
    } catch (...) {
        FinishClips(false);
        throw;
    }
    FinishClips(true);
    CentreReel();
}

} // namespace

void ImageImport(const char* typed) {
    if (!FrameA || FrameWidth <= 0) Error(114, "No framestore partition is open");
    // A typed absolute path is taken as it is; a relative one with folders in it is taken from
    // the folder the browser shows (the page's image directory follows the browser).
    std::string resolved = typed;
    if (typed[0] && typed[0] != '/' && std::strchr(typed, '/') && ImageDirectory[0]) {
        char here[LIBRARY_PATH_SIZE];
        LibraryMakePath(ImageDirectory, "", "x", here); // the directory, "~" expanded, and "/x"
        resolved = std::string(here, std::strlen(here) - 1) + typed;
    }
    if (resolved.size() >= LIBRARY_PATH_SIZE) Error(454, typed);
    const char* name = resolved.c_str();
    char chosen[LIBRARY_PATH_SIZE];
    if (ImageIsCompressed(name)) { // the extension stands before ".Z": the name is taken as it is
        std::string p = name;
        if (!std::strchr(name, '/') && ImageDirectory[0]) {
            LibraryMakePath(ImageDirectory, "", "x", chosen); // the directory, "~" expanded
            std::string dir = chosen;
            p = dir.substr(0, dir.rfind('/') + 1) + name;
        }
        if (p.size() >= sizeof chosen) Error(454, name);
        std::memcpy(chosen, p.c_str(), p.size() + 1);
    } else
        LibraryMakePath(ImageDirectory, ImageExtension, name, chosen);
    char clipName[CLIP_NAME_SIZE];
    ClipNameOf(name, clipName, sizeof clipName);
    // A name that is not there is said so, rather than that it cannot be opened or holds no
    // number (a numbered one missing is the sequence's first file missing).
    const bool automatic = strcasecmp(ImageSequenceName, "Auto") == 0;
    ImageNumberedName numbered;
    if ((ImageImportMode == 0 ||
         (ImageImportMode == 1 && automatic && !ImageParseNumberedName(clipName, "", &numbered))) &&
        access(chosen, F_OK) != 0)
        Error(ERR_NO_SUCH, name);
    const bool rgba = ImageAlpha != 0;
    switch (ImageImportMode) {
    case 1:
        ImportSequence(chosen, clipName, rgba);
        break;
    case 2:
        ImportAll(chosen, rgba);
        break;
    default:
        ImportSingle(chosen, clipName, rgba);
        break;
    }
    ReelReDraw = 1;
}
