// Cut-out image files of pastes and cut sequences (see cutoutfile.h). A file is read whole into
// rows before any paste is allocated, so a damaged or unsuitable file never leaves a half-made
// paste in the list; a file is written under a temporary name and renamed into place.
#include "strokes/cutoutfile.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/savefile.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/viewing.h"
#include "paint/paintconfig.h"
#include "platform/sgiimage.h"
#include "strokes/strokedraw.h"
#include "strokes/strokelibfiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMsgLoading = 125, kMsgSaving = 134, kMsgRemoving = 153;
constexpr int kErrRows = 395, kErrChannels = 396;

// Quarter pixels of one coordinate, kept within the 16 bits of its half.
uint32_t Quarter(float v) {
    // Written as a negated comparison so that NaN gives 0 along with zero and negative values. The
    // cut to 65535 comes before the conversion, so a large coordinate stops at 16383.75 and cannot
    // spill into the other half of the word.
    if (!(v > 0)) return 0;
    const float q = std::trunc(v * 4);
    return q >= 65535 ? 65535u : uint32_t(q);
}

// The file's pixels, read and checked before anything is made of them.
struct CutoutRows {
    // Until ReadRows has finished copying, width and height are the file's size; afterwards they
    // are the kept size, which is also the row length the samples are packed with. bpc is bytes
    // per sample, 1 or 2.
    int width = 0, height = 0, channels = 0, bpc = 1;
    uint32_t position = 0;
    std::vector<uint16_t> samples; // channel c of row y: (y * channels + c) * width
};

// The file path's name part, without its directory or extension.
std::string BareName(const char* path) {
    // The assembled path is thrown away; the call is made for its side effect of leaving the name
    // part in Library_File.
    char parts[LIBRARY_PATH_SIZE];
    LibraryMakePath("", "", path, parts);
    return Library_File;
}

// Fills rows or leaves through ErrorUnix or Error. The code after each report relies on those
// calls not returning, so the image is closed before them.
void ReadRows(const char* path, CutoutRows* rows) {
    // Cleared first, so that the test after a failed open sees only what iopen set and not the
    // remains of an earlier call.
    errno = 0;
    platform::SgiImage* im = platform::iopen(path, "r");
    if (!im) {
        if (errno == 0) errno = EINVAL; // a file that is there but is no SGI image
        ErrorUnix("%s", path);
    }
    rows->width = im->xsize;
    rows->height = im->ysize;
    rows->channels = im->zsize;
    rows->bpc = platform::SGI_BPP(im->type);
    rows->position = im->dummy;
    if (rows->channels != 3 && rows->channels != 4) {
        const int count = rows->channels;
        platform::iclose(im);
        Error(kErrChannels, count, path);
    }
    // Only the part inside the frame is kept; the rows above it are not read.
    const int keepWidth = std::min<int>(rows->width, FrameWidth);
    const int keepHeight = std::min<int>(rows->height, FrameHeight);
    // getrow delivers a whole row, so this buffer has the file's full width even when fewer
    // columns are kept.
    std::vector<uint16_t> row(size_t(rows->width));
    try {
        rows->samples.resize(size_t(keepWidth) * keepHeight * rows->channels);
    } catch (const std::bad_alloc&) {
        platform::iclose(im);
        Error(kErrRows, path);
    }
    for (int y = 0; y < keepHeight; y++)
        for (int c = 0; c < rows->channels; c++) {
            if (platform::getrow(im, row.data(), unsigned(y), unsigned(c)) < 0) {
                platform::iclose(im);
                Error(kErrRows, path);
            }
            // Packed with the kept width, not the file's: with 100 columns kept and 4 channels,
            // channel 1 of row 2 starts at (2 * 4 + 1) * 100 = 900.
            std::copy_n(row.data(), keepWidth,
                        rows->samples.begin() + (size_t(y) * rows->channels + c) * keepWidth);
        }
    platform::iclose(im);
    // Set only now, because the loops above need the file's own width for reading. StoreRows
    // indexes the samples with these values, so they must match the packing.
    rows->width = keepWidth;
    rows->height = keepHeight;
}

// The rows into the paste's pixels at the program's depth.
void StoreRows(const CutoutRows& rows, PasteRecord* paste) {
    const bool program8 = paste->Fh.depth == 8;
    const bool file8 = rows.bpc == 1;
    // Widening multiplies by 257 so that full scale stays full scale: 255 becomes 65535 and 128
    // becomes 32896. Narrowing takes the high byte, which turns 32896 back into 128.
    auto level = [&](uint16_t v) -> uint16_t {
        if (file8) return program8 ? v : uint16_t(v * 257);
        return program8 ? uint16_t(v >> 8) : v;
    };
    // Alpha for files of three channels, which then load as fully opaque pastes.
    const uint16_t opaque = program8 ? 255 : 65535;
    for (int y = 0; y < rows.height; y++) {
        unsigned char* out = FrameHeaderRow(&paste->Fh, y);
        for (int x = 0; x < rows.width; x++)
            for (int c = 0; c < 4; c++) {
                const uint16_t v =
                    c < rows.channels
                        ? level(rows.samples[(size_t(y) * rows.channels + c) * rows.width + x])
                        : opaque;
                // The paste's rows are addressed as bytes, so a 16 bit sample is copied in with
                // memcpy at twice the sample index.
                if (program8)
                    out[size_t(x) * 4 + c] = uint8_t(v);
                else
                    std::memcpy(out + (size_t(x) * 4 + c) * 2, &v, 2);
            }
    }
}

} // namespace

uint32_t PastePositionWord(float x, float y) {
    return Quarter(x) | Quarter(y) << 16;
}

// Inverse of PastePositionWord, to the quarter pixel: 852010 gives back 10.5 and 3.25, while a
// saved 12.3 comes back as 12.25. Either pointer may be null when that coordinate is not wanted.
void PastePositionFromWord(uint32_t word, float* x, float* y) {
    if (x) *x = float(word & 0xffff) / 4;
    if (y) *y = float(word >> 16) / 4;
}

// A paste without pixels is passed over silently. Every failure is reported under the final path,
// not the temporary one, by putting the code into errno before ErrorUnix.
void PaintSavePasteImage(PasteRecord* paste, const char* path) {
    if (!paste || !path || !paste->Fh.buffer || paste->width <= 0 || paste->height <= 0) return;
    const int bpc = paste->Fh.depth == 8 ? 1 : 2;
    PaintLibraryMakeDirectory(path);
    SaveFile file;
    if (int code = SaveFileBegin(&file, path, LibraryPermissions)) {
        errno = code;
        ErrorUnix("%s", path);
    }
    platform::SgiImage* im = platform::iopen(file.temp.c_str(), "w", platform::SGI_RLE(bpc), 3,
                                             unsigned(paste->width), unsigned(paste->height), 4);
    if (!im) {
        // Held in a local because abandoning the temporary file can change errno before it is
        // reported.
        const int code = errno;
        SaveFileAbandon(&file);
        errno = code;
        ErrorUnix("%s", path);
    }
    // The paste's position travels in this spare header field, where ReadRows picks it up. A
    // negative coordinate is stored as 0.
    im->dummy = PastePositionWord(paste->x, paste->y);
    std::vector<uint16_t> row(size_t(paste->width));
    bool ok = true;
    for (int y = 0; y < paste->height && ok; y++) {
        const unsigned char* in = FrameHeaderRow(&paste->Fh, y);
        // The paste interleaves its four channels, while putrow takes one channel of one row at a
        // time, so each row is walked four times.
        for (int c = 0; c < 4 && ok; c++) {
            for (int x = 0; x < paste->width; x++) {
                if (bpc == 1)
                    row[size_t(x)] = in[size_t(x) * 4 + c];
                else
                    std::memcpy(&row[size_t(x)], in + (size_t(x) * 4 + c) * 2, 2);
            }
            ok = platform::putrow(im, row.data(), unsigned(y), unsigned(c)) >= 0;
        }
    }
    // Taken before iclose and SaveFileAbandon can overwrite it. If no code was set, EIO is
    // reported instead, so the message never carries an error number of 0.
    const int code = errno;
    // Closing can fail too, for instance when buffered data cannot be written, so the file is
    // committed only after a successful close.
    if (platform::iclose(im) != 0) ok = false;
    if (!ok) {
        SaveFileAbandon(&file);
        errno = code ? code : EIO;
        ErrorUnix("%s", path);
    }
    if (int commit = SaveFileCommit(&file)) {
        errno = commit;
        ErrorUnix("%s", path);
    }
}

void PaintSavePasteProxy(PasteRecord* paste, const char* path) {
    if (!paste || !path || !paste->Fh.buffer || paste->width <= 0 || paste->height <= 0) return;
    const unsigned back = ViewingGetBackColor();
    const bool program8 = paste->Fh.depth == 8;
    // Deep pastes are mixed in 12 bits: samples are shifted down by 4 on reading and up by 4 on
    // writing, so full scale comes out as 4095 << 4 = 65520.
    const int M = program8 ? 255 : 4095;
    float background[4];
    // Channel 0 sits in the top byte of the color word, channel 3 in the lowest.
    for (int c = 0; c < 4; c++)
        background[c] = float((back >> (24 - 8 * c)) & 0xff) / 255;
    uint16_t fill[4];
    for (int c = 0; c < 4; c++)
        fill[c] = program8 ? uint16_t(background[c] * 255 + 0.5f)
                           : uint16_t(uint16_t(background[c] * 4095 + 0.5f) << 4);
    // The paste over the background by its alpha, as RGB at the program's depth.
    const int inc = program8 ? 3 : 6;
    std::vector<unsigned char> rgb(size_t(paste->width) * paste->height * inc);
    for (int y = 0; y < paste->height; y++) {
        const unsigned char* in = FrameHeaderRow(&paste->Fh, y);
        for (int x = 0; x < paste->width; x++) {
            int v[4];
            for (int c = 0; c < 4; c++) {
                if (program8) {
                    v[c] = in[size_t(x) * 4 + c];
                } else {
                    uint16_t w;
                    std::memcpy(&w, in + (size_t(x) * 4 + c) * 2, 2);
                    v[c] = w >> 4;
                }
            }
            const int a = v[3];
            unsigned char* out = rgb.data() + (size_t(y) * paste->width + x) * inc;
            for (int c = 0; c < 3; c++) {
                const int b = int(background[c] * M + 0.5f);
                // At 8 bits, alpha 128 with background 100 and paste 200 gives (127 * 100 + 128 *
                // 200) / 255 = 150. The sum cannot exceed M * M, which fits an int at both depths.
                // Full alpha takes the paste's value directly.
                const int mixed = a < M ? ((M - a) * b + a * v[c]) / M : v[c];
                if (program8) {
                    out[c] = uint8_t(mixed);
                } else {
                    const uint16_t w = uint16_t(mixed << 4);
                    std::memcpy(out + c * 2, &w, 2);
                }
            }
        }
    }
    PaintSaveImageProxy(rgb.data(), CLR_FMT_RGB, paste->Fh.depth, paste->width, paste->height, fill,
                        path);
}

// With a head the image becomes one frame of that sequence, at the given index; without one it
// becomes a paste of its own. Returns 1 when currentPaste has been set and 0 when there is no path
// or no paste could be allocated; a bad file leaves through the error calls in ReadRows.
int PaintLoadPasteImage(const char* name, const char* path, PasteRecord* head, int index) {
    if (!path) return 0;
    CutoutRows rows;
    ReadRows(path, &rows);
    const char* pasteName = name;
    if (!head && name) {
        if (PasteRecord* same = p_getPasteByName(name)) {
            // The match is by name, size and channel count, not by pixels; the size compared is
            // the one after cutting to the frame. On a match the paste already in memory becomes
            // current and no new one is made.
            if (same->width == rows.width && same->height == rows.height && rows.channels == 4) {
                currentPaste = same;
                return 1;
            }
            pasteName = nullptr; // another image under that name: it gets a name of its own
        }
    }
    PasteRecord* paste = PaintAllocatePaste(0, 0, rows.width, rows.height, CLR_FMT_RGBA,
                                            head ? (head->name ? head->name : name) : pasteName, 0,
                                            head ? 1 : 0, index);
    // The paste is not linked into any list yet, so disposing of it is all the cleanup needed.
    if (!paste || !paste->Fh.buffer) {
        if (paste) p_disposePaste(&paste);
        return 0;
    }
    float x, y;
    PastePositionFromWord(rows.position, &x, &y);
    // The stored word can hold positions up to 16383.75, so a file made for a larger frame is
    // pulled back to this frame's edge.
    paste->x = std::clamp(x, 0.0f, float(FrameWidth));
    paste->y = std::clamp(y, 0.0f, float(FrameHeight));
    StoreRows(rows, paste);
    p_getGeometryPasteOutline(paste, 0);
    // A frame is linked under its head, not in pasteList, and the head is what becomes current.
    if (head) {
        p_linkTailPaste(&head->frames, paste);
        currentPaste = head;
    } else {
        p_linkTailPaste(&pasteList, paste);
        currentPaste = paste;
    }
    return 1;
}

namespace {

// Also leaves the bare name in Library_File. Callers that want it copy it straight after this
// call, before another library call replaces it.
std::string CutoutPath(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(CutoutDirectory, CutoutExtension, name, path);
    return path;
}

// The name of a cut sequence: the chosen name without its last point and what follows.
std::string SequenceBase(const char* name) {
    std::string bare = BareName(CutoutPath(name).c_str());
    // The name walk.3 gives walk, a.b.3 gives a.b, and a name without a point is kept whole.
    const size_t dot = bare.rfind('.');
    return dot == std::string::npos ? bare : bare.substr(0, dot);
}

std::string SequenceMember(const std::string& base, int n) {
    char member[LIBRARY_PATH_SIZE];
    std::snprintf(member, sizeof member, "%s.%d", base.c_str(), n);
    return CutoutPath(member);
}

// The image goes first: if saving it fails, the error leaves this function before a proxy is
// written.
void SaveOne(PasteRecord* paste, const char* path) {
    PaintSavePasteImage(paste, path);
    PaintSavePasteProxy(paste, path);
    LibrarySetPermissions(path);
}

} // namespace

void PaintLoadCutout(const char* name) {
    if (!name) return;
    const std::string path = CutoutPath(name);
    const std::string bare = Library_File;
    MessageDoing(kMsgLoading, path.c_str());
    PaintLoadPasteImage(bare.c_str(), path.c_str(), nullptr, 0);
    p_cleanPasteList(paintCutPasteStrokes);
}

void PaintSaveCutout(const char* name) {
    const char* current = p_getCurrentPasteName();
    if (!name || !current) return;
    // The name is copied and the paste looked up again after LibraryCheckOverwrite, so no pointer
    // to a paste or its name is held across that call.
    const std::string pasteName = current;
    const std::string path = CutoutPath(name);
    const std::string bare = Library_File;
    if (!LibraryCheckOverwrite(path.c_str())) return;
    MessageDoing(kMsgSaving, path.c_str());
    PasteRecord* paste = p_getPasteByName(pasteName.c_str());
    if (!paste) return;
    if (!paste->sequence) {
        SaveOne(paste, path.c_str());
        return;
    }
    // Both ends are included. Numbers with no frame of their own are skipped, so the files written
    // may have gaps.
    for (int n = paste->sequenceStart; n <= paste->sequenceEnd; n++) {
        PasteRecord* frame = p_getPasteBySequenceName(pasteName.c_str(), n);
        if (!frame || frame == paste || frame->sequence) continue;
        // The index clamps: a frame outside the head's frames is missing, not repeated.
        char want[LIBRARY_PATH_SIZE];
        std::snprintf(want, sizeof want, "%s.%d", pasteName.c_str(), n);
        // With frames walk.0 to walk.2, asking for 5 can hand back walk.2, whose name differs from
        // walk.5.
        if (!frame->name || std::strcmp(frame->name, want) != 0) continue;
        // Files take the chosen name, not the paste's: saving walk as run writes walk.0 to run.0.
        const std::string member = SequenceMember(bare, n);
        MessageDoing(kMsgSaving, member.c_str());
        SaveOne(frame, member.c_str());
    }
}

void PaintSaveCutSeq(const char* name) {
    PaintSaveCutout(name);
}

void PaintRemoveCutout(const char* name) {
    if (!name) return;
    const std::string path = CutoutPath(name);
    LibraryCheckRemove(path.c_str());
    if (unlink(path.c_str()) != 0) ErrorUnix("%s", path.c_str());
    const std::string proxy = path + ProxyFileExtension;
    unlink(proxy.c_str()); // a file without its proxy is normal
}

void PaintLoadCutSeq(const char* name) {
    if (!name) return;
    const std::string base = SequenceBase(name);
    PasteRecord* head = nullptr;
    int count = 0;
    // Members count from 0 and the first missing number ends the load: with files 0, 1 and 3
    // present, only 0 and 1 are read.
    for (int n = 0;; n++) {
        const std::string path = SequenceMember(base, n);
        if (CheckFileExists(path.c_str()) != 1) break;
        MessageDoing(kMsgLoading, path.c_str());
        // The head is made only once a first member is known to exist, so a name with no files
        // adds nothing.
        if (!head) {
            head = PaintCreatePaste(0, 0, 0, 0, 0, 1, base.c_str());
            if (!head) return;
        }
        try {
            if (!PaintLoadPasteImage(base.c_str(), path.c_str(), head, n)) break;
        } catch (...) {
            // A bad member ends the load; the frames read so far stay as the sequence.
            if (count > 1) p_setPasteSequenceStartEnd(head, 0, count - 1);
            // With no frame read the head would be an empty sequence, so it is removed before the
            // error goes on to the caller.
            if (count == 0) p_deletePaste(&pasteList, head);
            throw;
        }
        count++;
    }
    // The range is inclusive: three members give 0 to 2. A single member leaves the head's range
    // as it was created.
    if (head && count > 1) p_setPasteSequenceStartEnd(head, 0, count - 1);
}

void PaintRemoveCutSeq(const char* name) {
    if (!name) return;
    const std::string base = SequenceBase(name);
    const std::string first = SequenceMember(base, 0);
    // LibraryCheckRemove is called once, for member 0, and stands for the whole sequence.
    if (CheckFileExists(first.c_str()) == 1) LibraryCheckRemove(first.c_str());
    for (int n = 0;; n++) {
        const std::string path = SequenceMember(base, n);
        if (CheckFileExists(path.c_str()) != 1) break;
        MessageDisplay(kMsgRemoving, path.c_str());
        if (unlink(path.c_str()) != 0) ErrorUnix("%s", path.c_str());
        const std::string proxy = path + ProxyFileExtension;
        // The result is ignored because a member may have no proxy.
        unlink(proxy.c_str());
    }
}
