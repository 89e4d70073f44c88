// Geometry and auto-paint files (see geomfile.h): the header line, the save of both worlds with
// the channel companion and the cut-out images, and the load that builds everything aside and
// swaps it in only when the whole geometry was read.
#include "strokes/geomfile.h"

#include "base/error.h"
#include "base/library.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "edit/syspage.h"
#include "frames/framesinit.h"
#include "paint/paintconfig.h"
#include "paint/paintstate.h"
#include "strokes/cutoutfile.h"
#include "strokes/paintcorrect.h"
#include "strokes/paste.h"
#include "strokes/strokeedit.h"
#include "strokes/strokeio.h"
#include "strokes/strokekeyer.h"
#include "strokes/strokelibfiles.h"
#include "strokes/strokeshape.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// Save and load both take the extension from here through GeometryPaths, so they agree on the
// companion's name.
char DveExtension[32] = "dve";

namespace {

constexpr int kMsgLoadCutout = 125, kMsgLoadGeometry = 127, kMsgLoadAuto = 128,
              kMsgSaveCutout = 134, kMsgSaveGeometry = 136, kMsgSaveAuto = 137,
              kMsgLoadChannels = 363, kMsgSaveChannels = 364;
constexpr int kErrGeomMagic = 400, kErrGeomVersion = 401, kErrAutoMagic = 402,
              kErrAutoVersion = 403;

// Copies at most size - 1 characters and always terminates: "green" into 4 bytes gives "gre". The
// size must be at least 1, as size - 1 would wrap round at 0, and the two buffers must not
// overlap.
void CopyName(char* to, const char* from, size_t size) {
    const size_t n = strnlen(from, size - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// Text built in memory, then written whole under a temporary name and renamed into place.
template <class Body>
void WriteText(const char* path, Body body) {
    // open_memstream allocates this buffer and it belongs to this function. Pointer and size can
    // be relied on once the stream is closed, not before.
    char* data = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&data, &size);
    if (!f) ErrorUnix("%s", path);
    {
        // The inner block ends this object's life as soon as the body has written its text, before
        // any file work starts.
        ChCNumbers numbers;
        body(f);
    }
    // Closing flushes the stream and settles data and size, so it must come before both are used.
    // A failure here means the text is incomplete.
    const bool ok = std::fclose(f) == 0;
    // A fresh home has no library folder yet: made here as the paint sets make theirs.
    PaintLibraryMakeDirectory(path);
    // With incomplete text SaveFileWhole is not called at all, so a file already at the path stays
    // as it was.
    const int code = ok ? SaveFileWhole(path, data, size, LibraryPermissions) : ENOMEM;
    // Freed before the error is raised, because ErrorUnix does not come back here.
    std::free(data);
    if (code) {
        // ErrorUnix is given no code, so errno is set again just before it; the calls in between
        // may have changed it.
        errno = code;
        ErrorUnix("%s", path);
    }
    LibrarySetPermissions(path);
}

// Writes "64255 4": %g drops the decimals of 4.0. ReadHeader takes the two numbers back in the
// same order.
void WriteHeader(FILE* f) {
    std::fprintf(f, "%d %g\n", GEOM_MAGIC, double(GEOM_VERSION));
}

// Reads the header; 0 magic wrong, -1 version too new, 1 sound.
int ReadHeader(FILE* f, int* magic, float* version) {
    int m = 0;
    float v = 0;
    ChCNumbers numbers;
    // An empty file or one starting with a word gives 0, which can never equal GEOM_MAGIC and so
    // ends as a wrong magic.
    if (std::fscanf(f, "%d", &m) != 1) m = 0;
    // A missing version counts as a huge one and is refused as too new.
    if (std::fscanf(f, "%f", &v) != 1) v = 1e9f;
    // Both values are handed out before the verdict, so a caller sees them for a refused file too.
    // Either pointer may be null.
    if (magic) *magic = m;
    if (version) *version = v;
    if (m != GEOM_MAGIC) return 0;
    // The small allowance absorbs rounding: 4.00005 passes, 4.001 does not. Written as a negated
    // comparison, the test also refuses a version that reads as NaN, for which any comparison is
    // false.
    if (!(v - 0.0001f <= GEOM_VERSION)) return -1;
    return 1;
}

// The result is never null, since a failed open raises. The caller owns the stream and must close
// it before raising an error of its own.
FILE* OpenForReading(const char* path) {
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) ErrorUnix("%s", path);
    return f;
}

// The page's geometry is merged into paintStrokes for a save and split back on every exit.
struct MergedWorlds {
    MergedWorlds() {
        p_mergeStrokes(&paintStrokes, paintGeometryStrokes, paintCutPasteStrokes);
        // The strokes now hang on paintStrokes alone. Heads left in place would give the same
        // strokes two owners.
        paintGeometryStrokes = paintCutPasteStrokes = nullptr;
    }
    // Runs on a normal return and when an error unwinds the save, which is why the save needs no
    // clean-up code. Strokes must not be disposed while the object lives.
    ~MergedWorlds() {
        p_splitStrokes(paintStrokes, &paintGeometryStrokes, &paintCutPasteStrokes);
        paintStrokes = nullptr;
    }
};

// Owns the channel hierarchy built over a stroke list and frees it at the end of the scope. The
// group can be null, so users test it. A copy would free the same group twice.
struct AnimHier {
    Channel* group;
    explicit AnimHier(PaintStroke* list) : group(p_makeAnimHier(list, 1)) {}
    ~AnimHier() { p_freeAnimHier(&group); }
};

// The frame paste n of a sequence head, when the head holds that frame.
PasteRecord* FramePaste(PasteRecord* head, int n) {
    // Finds a frame by its name and not by its place: frame 3 of "smoke" is the member called
    // "smoke.3". A gap in the sequence therefore gives null instead of a neighbouring frame.
    if (!head || !head->name) return nullptr;
    char want[LIBRARY_PATH_SIZE];
    std::snprintf(want, sizeof want, "%s.%d", head->name, n);
    for (PasteRecord* p = head->frames; p; p = p->next)
        if (p->name && std::strcmp(p->name, want) == 0) return p;
    return nullptr;
}

// Saving and loading both build the path here, so they meet at the same file: prefix "logo" and
// paste "smoke.2" give the name part "logo.smoke.2", to which the cut-out directory and extension
// are added.
std::string PasteCutoutPath(const char* prefix, const char* pasteName) {
    char part[LIBRARY_PATH_SIZE];
    GeomCutoutName(prefix, pasteName, part, sizeof part);
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(CutoutDirectory, CutoutExtension, part, path);
    return path;
}

// Looks only at strokes before the given one, so the first user of a paste gets false and later
// ones true. The given stroke must have a paste name.
bool EarlierNames(const PaintStroke* list, const PaintStroke* stroke) {
    for (const PaintStroke* s = list; s && s != stroke; s = s->next)
        if (s->pasteName && std::strcmp(s->pasteName, stroke->pasteName) == 0) return true;
    return false;
}

void SavePastes(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next) {
        // The order of the tests matters: EarlierNames compares the name without a null test. Two
        // strokes showing "paste3" lead to one image file.
        if (!s->pasteName || !*s->pasteName || EarlierNames(list, s)) continue;
        PasteRecord* paste = p_getPasteByName(s->pasteName);
        // A stroke may name a paste that the page does not hold; it is saved without an image and
        // without an error.
        if (!paste) continue;
        auto one = [&](PasteRecord* p) {
            const std::string path = PasteCutoutPath(s->pastePrefixName, p->name);
            MessageDoing(kMsgSaveCutout, path.c_str());
            PaintSavePasteImage(p, path.c_str());
            PaintSavePasteProxy(p, path.c_str());
            LibrarySetPermissions(path.c_str());
        };
        if (paste->sequence) {
            // Both ends count: 2 to 4 writes three images. Frames that are absent are passed over.
            for (int n = paste->sequenceStart; n <= paste->sequenceEnd; n++)
                if (PasteRecord* frame = FramePaste(paste, n)) one(frame);
        } else {
            one(paste);
        }
    }
}

// The setup names a geometry file brings; kept so that a failed load can put them back.
struct SetupNames {
    char* const buffers[7] = {paintCorrectFrontName, paintCorrectBackName, paintCorrectSaveName,
                              paintCorrectMaskName,  paintCorrectDestName, paintCorrectMaskSaveName,
                              paintKeyName};
    std::vector<std::string> kept;
    SetupNames() {
        for (char* b : buffers)
            kept.emplace_back(b);
    }
    // Names go back by index, so the order of buffers must stay the same between construction and
    // here, which the const array ensures.
    void Restore() {
        for (size_t i = 0; i < kept.size(); i++)
            CopyName(buffers[i], kept[i].c_str(), PAINT_NAME_SIZE);
    }
};

// What a load builds aside: its strokes and its pastes. The page's paste list is set aside while
// the cut-outs are read (the reader links into pasteList) and comes back unless the load ends.
struct LoadAside {
    PaintStroke* strokes = nullptr;
    PasteRecord *keptPastes, *keptCurrent;
    SetupNames names;
    bool done = false;
    // The old heads are copied before the body clears the globals, and names has taken its copies
    // by then too. The object must therefore exist before the stroke reader runs, since that may
    // change the setup names.
    LoadAside() : keptPastes(pasteList), keptCurrent(currentPaste) {
        pasteList = nullptr;
        currentPaste = nullptr;
    }
    // Unless done is set, pasteList still holds what the load built, so it is disposed before the
    // kept head overwrites it. Reversing the two would destroy the page's own pastes.
    ~LoadAside() {
        if (done) return;
        p_disposeAllStrokes(&strokes, 0);
        p_disposePasteList(&pasteList);
        pasteList = keptPastes;
        currentPaste = keptCurrent;
        names.Restore();
    }
};

void LoadPastes(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next) {
        // The list was emptied by LoadAside, so a name found here was read earlier in this same
        // load. A paste of that name on the page does not count and is not reused.
        if (!s->pasteName || !*s->pasteName || p_findPasteByName(pasteList, s->pasteName)) continue;
        // A sequence whose end lies before its start is read as a single image instead.
        if (s->pasteSequence == 1 && s->pasteSequenceEnd >= s->pasteSequenceStart) {
            PasteRecord* head = PaintCreatePaste(0, 0, 0, 0, 0, 1, s->pasteName);
            if (!head) continue;
            for (int n = s->pasteSequenceStart; n <= s->pasteSequenceEnd; n++) {
                char member[LIBRARY_PATH_SIZE];
                // The same "name.number" form that FramePaste looks for when saving.
                std::snprintf(member, sizeof member, "%s.%d", s->pasteName, n);
                const std::string path = PasteCutoutPath(s->pastePrefixName, member);
                MessageDoing(kMsgLoadCutout, path.c_str());
                PaintLoadPasteImage(s->pasteName, path.c_str(), head, n);
            }
            p_setPasteSequenceStartEnd(head, s->pasteSequenceStart, s->pasteSequenceEnd);
            // The sequence head becomes current, not the last frame read into it.
            currentPaste = head;
        } else {
            const std::string path = PasteCutoutPath(s->pastePrefixName, s->pasteName);
            MessageDoing(kMsgLoadCutout, path.c_str());
            PaintLoadPasteImage(s->pasteName, path.c_str(), nullptr, 0);
        }
    }
}

void ReadChannels(PaintStroke* list, float version, const char* dvePath) {
    AnimHier hier(list);
    if (!hier.group) return;
    // Selected before the companion is read, because the reader works on selected channels, and
    // deselected again at the end so that the load leaves no selection behind.
    p_selectStrokeChannel(list, 1, version);
    // A missing or unreadable companion leaves the channels as the blocks set them.
    ChReadAsciiSelected(dvePath, hier.group);
    // Must follow the companion, which brings the keys to be inverted; done earlier, the file's
    // own keys would stay in the old sense.
    if (version < 4.0f) p_invertFilterColourKeys(list);
    p_selectStrokeChannel(list, 0, version);
}

// The geometry file's path, its bare name (given back in the caller's name buffer too) and the
// path of its channel companion.
void GeometryPaths(char* name, char* path, char* bare, char* dvePath) {
    LibraryMakePath(GeometryDirectory, GeometryExtension, name, path);
    // Library_File is copied before the second LibraryMakePath below can change it. For a path
    // ending in "logo" the bare name is "logo".
    CopyName(bare, Library_File, LIBRARY_PATH_SIZE);
    // The caller's buffer is overwritten only now, after the path was built from it.
    CopyName(name, bare, LIBRARY_PATH_SIZE);
    LibraryMakePath(GeometryDirectory, DveExtension, bare, dvePath);
}

void RemoveWithProxy(const char* directory, const char* extension, const char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(directory, extension, name, path);
    LibraryCheckRemove(path);
    if (unlink(path) != 0) ErrorUnix("%s", path);
    const std::string proxy = std::string(path) + ProxyFileExtension;
    // The result is ignored on purpose: many files have no proxy, whereas failing to remove the
    // main file is an error.
    unlink(proxy.c_str());
}

} // namespace

// A null paste name counts as empty, so prefix "logo" alone gives "logo.". Text too long for the
// buffer is cut and still terminated.
void GeomCutoutName(const char* prefix, const char* pasteName, char* out, size_t size) {
    if (!out || !size) return;
    if (prefix && *prefix)
        std::snprintf(out, size, "%s.%s", prefix, pasteName ? pasteName : "");
    else
        std::snprintf(out, size, "%s", pasteName ? pasteName : "");
}

void p_invertFilterColourKeys(PaintStroke* list) {
    for (PaintStroke* s = list; s; s = s->next) {
        if (!s->filterOn || !s->brushColour) continue;
        Channel* c = s->brushColour;
        for (ChannelKeyRecord& key : c->keys) {
            if (key.frame <= 0) continue;
            // Mirroring the value reverses its direction of change: 30 with a slope of 2 becomes
            // 70 with -2. Automatic slopes are left alone. Running this twice would bring the old
            // values back, so it must run once per load.
            key.value = 100 - key.value;
            if (!key.leftAutomatic) key.leftSlope = -key.leftSlope;
            if (!key.rightAutomatic) key.rightSlope = -key.rightSlope;
        }
        c->keysChanged = 1;
    }
}

void PaintSaveGeometry(char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE], bare[LIBRARY_PATH_SIZE], dvePath[LIBRARY_PATH_SIZE];
    GeometryPaths(name, path, bare, dvePath);
    // A refusal returns before the worlds are merged, so nothing needs undoing; the name buffer is
    // already shortened by then.
    if (!LibraryCheckOverwrite(path)) return;
    MessageDoing(kMsgSaveGeometry, path);

    MergedWorlds merged;
    // Set before the blocks are written, and SavePastes builds the image paths from the same
    // field.
    p_setPastePrefixName(paintStrokes, bare, 0);
    WriteText(path, [&](FILE* f) {
        WriteHeader(f);
        p_writeStrokes(f, paintStrokes);
    });

    MessageDoing(kMsgSaveChannels, dvePath);
    {
        AnimHier hier(paintStrokes);
        // Without a group, as for an empty geometry, no companion is written.
        if (hier.group)
            WriteText(dvePath, [&](FILE* f) {
                ChWriteHeader(f);
                ChSaveGroupAscii(f, hier.group);
            });
    }
    SavePastes(paintStrokes);
}

void PaintLoadGeometry(char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE], bare[LIBRARY_PATH_SIZE], dvePath[LIBRARY_PATH_SIZE];
    GeometryPaths(name, path, bare, dvePath);
    MessageDoing(kMsgLoadGeometry, path);
    FILE* f = OpenForReading(path);
    int magic = 0;
    float version = 0;
    // A wrong magic or version raises here, while nothing on the page has been touched.
    PaintCheckGeomMagic(f, path, 1, &magic, &version);

    LoadAside aside;
    const int read = p_readStrokes(f, &aside.strokes);
    // Closed before the result is tested, so an error does not leave the file open.
    std::fclose(f);
    if (!read) Error(kErrGeomMagic, path);
    p_selectNoneStroke(aside.strokes);

    MessageDoing(kMsgLoadChannels, dvePath);
    if (aside.strokes) ReadChannels(aside.strokes, version, dvePath);
    p_setStrokeDefaultTransformPosition(aside.strokes);
    LoadPastes(aside.strokes);
    if (SystemScaleSetups == 1) p_scaleStrokePoints(aside.strokes, FrameWidth, FrameHeight);

    // Everything was read: the old geometry, its undo buffer and its pastes go.
    PaintStroke* old = nullptr;
    p_mergeStrokes(&old, paintGeometryStrokes, paintCutPasteStrokes);
    paintGeometryStrokes = paintCutPasteStrokes = nullptr;
    p_disposeAllStrokes(&old, 0);
    p_clearUndoBuffer();
    PasteRecord* fresh = pasteList;
    PasteRecord* freshCurrent = currentPaste;
    // p_deleteAllPaste works on the global list, so the old pastes are put back for it and the new
    // ones restored afterwards.
    pasteList = aside.keptPastes;
    currentPaste = aside.keptCurrent;
    p_deleteAllPaste();
    pasteList = fresh;
    currentPaste = freshCurrent;
    PaintStroke* list = aside.strokes;
    aside.strokes = nullptr;
    // The strokes and pastes have passed to the page; from here the destructor must not dispose
    // them or bring back the old names.
    aside.done = true;

    // The steps below need both worlds as one list under the global head, until the split at the
    // end.
    paintStrokes = list;
    p_cleanPasteList(paintStrokes);
    PaintEvalShape(paintStrokes, float(PaintFrameNumeric.value));
    p_findAllStrokeBBox(paintStrokes);
    PaintKeyBuffers(1);
    PaintCorrectBuffers(1, 0, 0);
    p_splitStrokes(paintStrokes, &paintGeometryStrokes, &paintCutPasteStrokes);
    paintStrokes = nullptr;
    // It may still point into the old strokes disposed above.
    currentPaintStroke = nullptr;
}

void PaintRemoveGeometry(const char* name) {
    RemoveWithProxy(GeometryDirectory, GeometryExtension, name);
}

void PaintSaveAutoPaint(const char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(AutoPaintDirectory, AutoPaintExtension, name, path);
    MessageDoing(kMsgSaveAuto, path);
    if (!LibraryCheckOverwrite(path)) return;
    WriteText(path, [&](FILE* f) {
        WriteHeader(f);
        p_writeStrokes(f, paintAutoStrokes);
    });
}

void PaintLoadAutoPaint(const char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(AutoPaintDirectory, AutoPaintExtension, name, path);
    MessageDoing(kMsgLoadAuto, path);
    FILE* f = OpenForReading(path);
    const int sound = ReadHeader(f, nullptr, nullptr);
    if (sound != 1) {
        std::fclose(f);
        Error(sound == 0 ? kErrAutoMagic : kErrAutoVersion, path);
    }
    // Read into a local list, so an error leaves the recorded strokes in place.
    PaintStroke* loaded = nullptr;
    const int read = p_readStrokes(f, &loaded);
    std::fclose(f);
    if (!read) Error(kErrAutoMagic, path);
    if (SystemScaleSetups == 1) p_scaleStrokePoints(loaded, FrameWidth, FrameHeight);
    p_disposeAllStrokes(&paintAutoStrokes, 0);
    paintAutoStrokes = loaded;
    // It could point into the list just disposed.
    paintAutoStrokePtr = nullptr;
}

void PaintRemoveAutoPaint(const char* name) {
    RemoveWithProxy(AutoPaintDirectory, AutoPaintExtension, name);
}
