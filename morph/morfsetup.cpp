// Setup files of the warp and morph page; see morfsetup.h.
//
// Loading reads into scratch copies (the settings into a copy of the record, the channel tree
// into a copy of the tree, the meshes into new meshes) and takes them over only when the setup
// and all six meshes have read and agree, so that a bad file never leaves the page half loaded.
// Integers that index tables or size loops are checked as they are read and refuse the load.
#include "morph/morfsetup.h"

#include "base/config.h"
#include "base/error.h"
#include "base/eval.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "base/outsidefile.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "display/graphics.h"
#include "files/libraryproxy.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "morph/meshedit.h"
#include "morph/meshfile.h"
#include "morph/morfpage.h"
#include "morph/morfrecord.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The save, load and remove records below are handed these arrays, and MorfConfig may replace
// their contents through MorfKeyword. The sizes matter: Set accepts a value only if it fits with
// its closing zero, so an extension can have at most 35 characters.
char MorfDirectory[1024] = "~/morf"; // the installation's, unless configured
char MorfExtension[36] = "morf";
char MorfFileName[LIBRARY_PATH_SIZE] = "";
LibraryFileRecord MorfLibraryLoad = {MorfFileName, LIBRARY_PATH_SIZE, 0,
                                     MorfLoad,     MorfDirectory,     MorfExtension};
// The lambda drops the int that MorfSaveAction returns; the load and remove handlers return
// nothing.
LibraryFileRecord MorfLibrarySave = {
    MorfFileName,  LIBRARY_PATH_SIZE, 0, [](const char* name) { MorfSaveAction(name); },
    MorfDirectory, MorfExtension};
LibraryFileRecord MorfLibraryRemove = {MorfFileName,     LIBRARY_PATH_SIZE, 0,
                                       MorfRemoveAction, MorfDirectory,     MorfExtension};

namespace {

// Takes a value whole or not at all. An empty or null value keeps what is there, and one that
// doesn't fit is reported and ignored, because a shortened directory would name a different place.
void Set(char* destination, size_t size, const char* value, const char* what) {
    if (!value || !value[0]) return;
    if (std::strlen(value) >= size) {
        std::fprintf(stderr, "Morf: the %s \"%.40s...\" is too long; ignored.\n", what, value);
        return;
    }
    std::snprintf(destination, size, "%s", value);
}

void MorfKeyword() {
    Set(MorfDirectory, sizeof MorfDirectory, EvalChar[1], "setup directory");
    Set(MorfExtension, sizeof MorfExtension, EvalChar[2], "setup extension");
}

// The row with the empty keyword and no handler ends the table, as ConfigParseCommands is given no
// length.
const FlexCommand kCommands[] = {
    {"Morf", 2, 0, MorfKeyword},
    {"", 0, 0, nullptr},
};

// An integer setting with the range a read value must lie in (a table index or a loop size).
struct IntField {
    const char* keyword;
    // A pointer to member, so that one row serves whichever record is at hand: WriteSetup reads
    // through it from the live record and ReadBody writes through it into the scratch copy.
    int32_t MorfRecord::*field;
    int minimum, maximum;
};
// Bound for settings that index nothing: values beyond 1073741824 either way are still refused.
constexpr int kAny = 1 << 30;
constexpr int kErrorSetupValue = 689;
// WriteSetup loops over this table, so a row added here is both saved and loaded. The order of the
// rows is the order in the file, but loading goes by keyword and accepts them in any order.
const IntField kInts[] = {
    {"SubMenuMode", &MorfRecord::SubMenuMode, -kAny, kAny},
    {"CompOp", &MorfRecord::CompOp, -kAny, kAny},
    {"DisplayMode", &MorfRecord::DisplayMode, 0, 5},
    {"ClipSelect", &MorfRecord::ClipSelect, 0, 3},
    {"MapFrontSrc", &MorfRecord::MapFrontSrc, 0, MorfMeshCount - 1},
    {"MapFrontDst", &MorfRecord::MapFrontDst, 0, MorfMeshCount - 1},
    {"MapBackSrc", &MorfRecord::MapBackSrc, 0, MorfMeshCount - 1},
    {"MapBackDst", &MorfRecord::MapBackDst, 0, MorfMeshCount - 1},
    {"FrontSlip", &MorfRecord::FrontSlip, -kAny, kAny},
    {"BackSlip", &MorfRecord::BackSlip, -kAny, kAny},
    {"MatteSlip", &MorfRecord::MatteSlip, -kAny, kAny},
    {"FrontLayerMode", &MorfRecord::FrontLayerMode, 0, 2},
    {"BackLayerMode", &MorfRecord::BackLayerMode, 0, 2},
    {"MatteLayerMode", &MorfRecord::MatteLayerMode, 0, 2},
    {"FieldMode", &MorfRecord::FieldMode, 0, 1},
    {"FieldInteract", &MorfRecord::FieldInteract, 0, 1},
};
// Used for loading only. WriteSetup writes these one by one, between switches and floats, so a new
// row here also needs its own line there.
const IntField kInts2[] = {
    {"Resolution", &MorfRecord::Resolution, 1, 100},
    {"Samples", &MorfRecord::Samples, 1, 15},
    {"MeshMode", &MorfRecord::MeshMode, -kAny, kAny},
    {"CurrentMesh", &MorfRecord::CurrentMesh, 0, 4},
    {"InterpType", &MorfRecord::InterpType, -kAny, kAny},
    {"ExtrapType", &MorfRecord::ExtrapType, -kAny, kAny},
    {"ChannelEditMode", &MorfRecord::ChannelEditMode, -kAny, kAny},
    {"FrameWidth", &MorfRecord::FrameWidth, -kAny, kAny},
    {"FrameHeight", &MorfRecord::FrameHeight, -kAny, kAny},
};
// Settings stored as words rather than numbers. Like kInts2 this table serves only the loading,
// and WriteSetup names each switch itself.
const IntField kBools[] = {
    {"TextureRepeat", &MorfRecord::TextureRepeat, 0, 1},
    {"TextureRender", &MorfRecord::TextureRender, 0, 1},
    {"TextureInteract", &MorfRecord::TextureInteract, 0, 1},
    {"PlayLock", &MorfRecord::PlayLock, 0, 1},
    {"UseDissolveCurves", &MorfRecord::UseDissolveCurves, 0, 1},
    {"UpdateMode", &MorfRecord::UpdateMode, 0, 1},
    {"AutoKeyMode", &MorfRecord::AutoKeyMode, 0, 1},
};

template <size_t N>
const IntField* Find(const IntField (&table)[N], const char* word) {
    // Compares whole words with case, so "Frames" never matches "FrameWidth". Null means the word
    // is not in this table, and ReadBody goes on to the next kind of setting.
    for (const IntField& f : table)
        if (!std::strcmp(f.keyword, word)) return &f;
    return nullptr;
}

bool TwelveBits() {
    return _ClrBitPerChnl == 12;
}

// Writes the text that MorfLoadFiles and ReadBody take apart. The version has to come first, as
// the load asks for it before anything else, and "MorfEnd" last, as ReadBody accepts a file only
// on reaching it; a file cut short is thereby refused. Write errors are not looked at here:
// MorfSaveFiles checks the stream afterwards.
void WriteSetup(FILE* f, MorfRecord* r) {
    // The indent belongs to the channel writer and not to this stream, so it is set to a known
    // start for each file.
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    ChPutStringToken(f, "MorfFileVersion", "1.0");
    time_t now = time(nullptr);
    char date[64];
    ctime_r(&now, date); // ends with its own line end: an empty line follows
    ChPutStringToken(f, "CreationDate", date);
    ChPutCR(f);
    ChPutIntToken(f, "TotalMeshes", MorfMeshCount);
    for (const IntField& i : kInts)
        ChPutIntToken(f, i.keyword, r->*i.field);
    ChPutBooleanToken(f, "TextureRepeat", r->TextureRepeat);
    ChPutBooleanToken(f, "TextureRender", r->TextureRender);
    ChPutBooleanToken(f, "TextureInteract", r->TextureInteract);
    ChPutFloatToken(f, "TexturePrecision", r->TexturePrecision);
    ChPutBooleanToken(f, "PlayLock", r->PlayLock);
    ChPutBooleanToken(f, "UseDissolveCurves", r->UseDissolveCurves);
    ChPutIntToken(f, "Resolution", r->Resolution);
    ChPutIntToken(f, "Samples", r->Samples);
    ChPutFloatToken(f, "KernelWidth", r->KernelWidth);
    ChPutIntToken(f, "MeshMode", r->MeshMode);
    std::fputs("ShowMesh\n", f);
    for (int i = 0; i < MorfMeshCount; ++i)
        std::fprintf(f, "%d ", r->ShowMesh[i]);
    ChPutCR(f);
    ChPutIntToken(f, "CurrentMesh", r->CurrentMesh);
    // The file holds colours in eight bits whatever the depth in use, so that a setup can move
    // between the two. At twelve bits a component of 3212 is written as 200, which ReadBody widens
    // to 3212 again.
    const int shift = TwelveBits() ? 4 : 0;
    std::fprintf(f, "CompColor %d %d %d %d\n", r->CompColor[0] >> shift, r->CompColor[1] >> shift,
                 r->CompColor[2] >> shift, r->CompColor[3] >> shift);
    ChPutIntToken(f, "InterpType", r->InterpType);
    ChPutIntToken(f, "ExtrapType", r->ExtrapType);
    ChPutBooleanToken(f, "UpdateMode", r->UpdateMode);
    ChPutBooleanToken(f, "AutoKeyMode", r->AutoKeyMode);
    ChPutIntToken(f, "ChannelEditMode", r->ChannelEditMode);
    // The size of the picture now, not the one in the record. A load puts it into the record, and
    // MorfRescale scales from it to the size then in use.
    ChPutIntToken(f, "FrameWidth", FrameWidth);
    ChPutIntToken(f, "FrameHeight", FrameHeight);
    ChPutIntToken(f, "Frames", morfFrames.value);
    std::fputs("Anim\n", f);
    ChSaveGroupAscii(f, r->Anim);
    std::fputs("MorfEnd\n", f);
}

// The body into scratch (settings) and anim (a copy of the channel tree); frames takes the
// "Frames" value (0 when absent). False on a failed value, a value out of its range or an end
// of file before "MorfEnd".
bool ReadBody(FILE* f, MorfRecord* scratch, Channel* anim, int* frames) {
    MorfSetupFault[0] = 0;
    char word[CH_PARSE_SIZE];
    while (ChGetString(f, word)) {
        int v;
        float x;
        // The one successful way out; running out of words ends in the false at the bottom.
        if (!std::strcmp(word, "MorfEnd")) return true;
        if (!std::strcmp(word, "Mesh") || !std::strcmp(word, "TotalMeshes")) {
            // The number is read to move past it and then dropped: the count of meshes is fixed by
            // MorfMeshCount.
            if (!ChGetInt(f, &v)) return false;
        } else if (const IntField* i = Find(kInts, word) ? Find(kInts, word) : Find(kInts2, word)) {
            if (!ChGetInt(f, &v)) return false;
            // The check comes before the value is stored and leaves a text for the user: "Samples
            // 20" gives "Samples 20 is outside 1 to 15".
            if (v < i->minimum || v > i->maximum) {
                std::snprintf(MorfSetupFault, sizeof MorfSetupFault, "%s %d is outside %d to %d",
                              word, v, i->minimum, i->maximum);
                return false;
            }
            scratch->*i->field = v;
        } else if (const IntField* b = Find(kBools, word)) {
            char yes[CH_PARSE_SIZE];
            if (!ChGetString(f, yes)) return false;
            // Any word other than exactly "yes" switches the setting off; it does not refuse the
            // load.
            scratch->*b->field = !std::strcmp(yes, "yes");
        } else if (!std::strcmp(word, "TexturePrecision") || !std::strcmp(word, "KernelWidth")) {
            // Infinity and NaN are refused because these two have no range to catch them. The
            // first letter then tells the keywords apart, T being TexturePrecision.
            if (!ChGetFloat(f, &x) || !std::isfinite(x)) return false;
            (word[0] == 'T' ? scratch->TexturePrecision : scratch->KernelWidth) = x;
        } else if (!std::strcmp(word, "ShowMesh")) {
            for (int k = 0; k < MorfMeshCount; ++k) {
                if (!ChGetInt(f, &v)) return false;
                scratch->ShowMesh[k] = v ? 1 : 0;
            }
        } else if (!std::strcmp(word, "CompColor")) {
            for (uint16_t& c : scratch->CompColor) {
                if (!ChGetInt(f, &v) || v < 0 || v > 255) return false;
                // Repeating the top four bits at the bottom makes full eight-bit white full
                // twelve-bit white: 255 becomes 4080 + 15 = 4095, where a plain shift would stop
                // at 4080. For 200 it gives 3200 + 12 = 3212.
                c = uint16_t(TwelveBits() ? (v << 4) | (v >> 4) : v);
            }
        } else if (!std::strcmp(word, "Anim")) {
            if (!ChReadGroupAscii(f, anim)) return false;
        } else if (!std::strcmp(word, "Frames")) {
            if (!ChGetInt(f, &v) || v < 0) return false;
            *frames = v;
        }
        // Any other word is skipped.
    }
    return false;
}

bool Exists(const char* path) {
    struct stat st;
    // Any failure of stat counts as absent, and links are followed, so a link to nothing is absent
    // too.
    return stat(path, &st) == 0;
}

int Index(const MeshElement* e) {
    // Zero stands for no element, so that an end or corner missing in both meshes compares as
    // equal.
    return e ? e->index : 0;
}

// Whether two meshes have the same elements by number and the same links between them: the
// vertices of each spline and the corners of each patch.
bool SameTopology(MeshRecord* a, MeshRecord* b) {
    // The counts go first because the walks below stop at the end of the shorter list and would
    // overlook a surplus. The lists are walked in step, so the same elements in another order
    // count as different: spline 3 must be at the same place in both and run from the same vertex
    // to the same vertex. Edges, vertices and tangents are compared by count alone. MorfLoadFiles
    // calls MeshLockMesh only on pairs that pass.
    for (int kind : {MeshTypePatch, MeshTypeEdge, MeshTypeSpline, MeshTypeVertex, MeshTypeTangent})
        if (MeshNumberOfEntries(a, kind) != MeshNumberOfEntries(b, kind)) return false;
    for (MeshElement *x = a->splines.first, *y = b->splines.first; x && y;
         x = x->next, y = y->next) {
        auto *p = static_cast<MeshSplineRecord*>(x), *q = static_cast<MeshSplineRecord*>(y);
        if (p->index != q->index || Index(p->BgnVertex) != Index(q->BgnVertex) ||
            Index(p->EndVertex) != Index(q->EndVertex))
            return false;
    }
    for (MeshElement *x = a->patches.first, *y = b->patches.first; x && y;
         x = x->next, y = y->next) {
        auto *p = static_cast<MeshPatchRecord*>(x), *q = static_cast<MeshPatchRecord*>(y);
        if (p->index != q->index) return false;
        for (int k = 0; k < 4; ++k)
            if (Index(p->Corner[k]) != Index(q->Corner[k])) return false;
    }
    return true;
}

std::string Temporary(const char* name) {
    // The name stays in the folder of the final file, because rename cannot cross file systems.
    // The process number keeps two programs saving the same setup from writing into one temporary.
    return std::string(name) + ".tmp" + std::to_string(getpid());
}

} // namespace

int MorfConfig(const char* line) {
    return ConfigParseCommands(line, kCommands);
}

// Gives "walk.morf.Mesh3" for "walk.morf" and 3. Save, load and remove all take the names from
// here and so agree on them. The margin of 7 is ".Mesh" with one digit and the closing zero;
// indexes of two digits would need a wider one.
void MorfMeshFileName(const char* path, int index, char* buffer) {
    if (std::strlen(path) > LIBRARY_PATH_SIZE - 7) Error(372, path);
    std::snprintf(buffer, LIBRARY_PATH_SIZE, "%s.Mesh%d", path, index);
}

// Writes the setup and the six meshes to temporaries and renames them only when all seven are
// complete, so a full disk leaves the earlier setup as it was. Returns 1, or 0 with errno telling
// the cause. Entry 0 of the arrays is the setup and entry i + 1 is mesh i.
int MorfSaveFiles(MorfRecord* r, const char* path) {
    const ChCNumbers numbers; // numbers in the C form whatever LC_NUMERIC is
    char names[MorfMeshCount + 1][LIBRARY_PATH_SIZE];
    std::snprintf(names[0], LIBRARY_PATH_SIZE, "%s", path);
    for (int i = 0; i < MorfMeshCount; ++i)
        MorfMeshFileName(path, i, names[i + 1]);
    std::string temporary[MorfMeshCount + 1];
    int written = 0;
    bool ok = true;
    for (; written <= MorfMeshCount && ok; ++written) {
        temporary[written] = Temporary(names[written]);
        FILE* f = std::fopen(temporary[written].c_str(), "w");
        if (!f) {
            ok = false;
            // Leaves before the increment, so written counts only files that were opened. When a
            // write fails instead, the increment still happens and the cleanup includes the faulty
            // file.
            break;
        }
        if (written == 0)
            WriteSetup(f, r);
        else
            MeshSaveMesh(r->Meshes[written - 1], f);
        ok = !std::ferror(f);
        // Buffered text may reach the disk only on closing, so fclose can be the first to fail. It
        // stands before ok in the condition so that the file is closed even after an earlier
        // error.
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        // Kept before the removals, which may change errno. EIO stands in when the failure left
        // none, as the caller reports through errno.
        const int saved = errno ? errno : EIO;
        for (int i = 0; i < written; ++i)
            std::remove(temporary[i].c_str());
        errno = saved;
        return 0;
    }
    for (int i = 0; i <= MorfMeshCount; ++i) {
        if (std::rename(temporary[i].c_str(), names[i]) != 0) return 0;
        LibrarySetPermissionsQuiet(names[i]);
    }
    return 1;
}

// Carries the text of an out-of-range value from ReadBody to MorfLoad. It is cleared as each load
// starts, and empty after a failure means that the cause was something else.
char MorfSetupFault[128] = "";

// Returns 1 with the record r replaced, or 0 with r untouched. Failures in the contents clear
// errno, so that MorfLoad does not report a system error left over from some earlier call.
int MorfLoadFiles(MorfRecord* r, const char* path, int clipSelect) {
    MorfSetupFault[0] = 0;
    const ChCNumbers numbers; // numbers in the C form whatever LC_NUMERIC is
    char names[MorfMeshCount][LIBRARY_PATH_SIZE];
    for (int i = 0; i < MorfMeshCount; ++i)
        MorfMeshFileName(path, i, names[i]);
    FILE* f = OutsideFileStreamChecked(path, OUTSIDE_SETUP_BOUND);
    if (!f) return 0;
    // This copies the pointers in the record, not what they point to. The channel tree therefore
    // needs its own copy, or reading "Anim" would change the live curves.
    MorfRecord scratch = *r;
    Channel* anim = ChCopy(r->Anim);
    if (!anim) {
        std::fclose(f);
        return 0;
    }
    ChClear(anim);
    int frames = 0;
    ChTokenBegin(f);
    float version;
    // The version has to be present, but its value is not compared with anything.
    bool ok = ChGetFloatToken(f, "MorfFileVersion", &version);
    if (ok) {
        // Steps over header text, the creation date included. Header words that remain are unknown
        // to ReadBody and skipped there.
        ChGetLine(f);
        ChGetLine(f);
        ok = ReadBody(f, &scratch, anim, &frames);
    }
    std::fclose(f);
    if (!ok) {
        ChDispose(&anim);
        errno = 0;
        return 0;
    }

    // Starting with null pointers lets the closing loop run over all six after a failure part way;
    // the same holds for meshes below.
    FILE* files[MorfMeshCount] = {};
    OutsideFileStatus refused;
    const char* refusedName = nullptr;
    for (int i = 0; i < MorfMeshCount && ok; ++i) {
        OutsideFileStatus status;
        files[i] = OutsideFileStream(names[i], OUTSIDE_LIST_BOUND, &status);
        if (!files[i]) {
            std::fprintf(stderr, "Error opening mesh file %s.\n", names[i]);
            // The loop ends at the first failure, so refused is filled whenever refusedName is
            // set. A file that merely cannot be opened is left to the general message.
            if (status.fault != OUTSIDE_CANNOT_OPEN) refused = status, refusedName = names[i];
            ok = false;
        }
    }
    MeshRecord* meshes[MorfMeshCount] = {};
    for (int i = 0; i < MorfMeshCount && ok; ++i) {
        meshes[i] = MeshRetrieveMesh(files[i]);
        if (!meshes[i]) {
            std::fprintf(stderr, "Error building mesh from file %s.\n", names[i]);
            ok = false;
        }
    }
    // The six meshes warp into one another vertex by vertex: they must share one topology.
    for (int i = 1; i < MorfMeshCount && ok; ++i)
        if (!SameTopology(meshes[0], meshes[i]) || MeshLockMesh(meshes[0], meshes[i]) != 0) {
            std::fprintf(stderr, "Mesh file %s differs from %s in its patches.\n", names[i],
                         names[0]);
            ok = false;
        }
    for (FILE* m : files)
        if (m) std::fclose(m);
    if (!ok) {
        for (MeshRecord*& m : meshes)
            if (m) MeshFreeMesh(&m);
        ChDispose(&anim);
        // A mesh name that is no file to read (a device, a FIFO, too large) is said as such,
        // once everything read so far is let go.
        if (refusedName) OutsideFileRaise(refusedName, refused);
        errno = 0;
        return 0;
    }

    // Everything read: take it over.
    if (r->Editor) CeBackupChannel(r->Editor);
    // Only the contents of the tree change: r->Anim itself stays the same pointer, which scratch
    // also carries. MorfRescale below works through the pointers in r->Groups, likewise carried
    // over from the old record, so those channels must still exist after this step.
    ChCopyInnars(anim, r->Anim);
    ChDispose(&anim);
    MorfRecord taken = scratch;
    // The caller's choice of clip wins over the one read from the file.
    taken.ClipSelect = clipSelect;
    for (int i = 0; i < MorfMeshCount; ++i) {
        if (r->Meshes[i]) MeshFreeMesh(&r->Meshes[i]);
        taken.Meshes[i] = meshes[i];
        taken.SelectionActive[i] = 0;
        // Pointed into the mesh just freed.
        taken.CurrentVertex[i] = nullptr;
        MeshSetPatchDecimation(meshes[i], taken.Resolution + 1, taken.Resolution + 1);
        MeshSetSplineDrawing(meshes[i], taken.Resolution);
    }
    *r = taken;
    // The undo snapshots held the old meshes, which are gone.
    for (MorfRecord* s : {MorfSnapshot, MorfSnapshotSpare})
        if (s) std::memcpy(s->Meshes, r->Meshes, sizeof r->Meshes);
    MorfColourMeshes(r);
    // Zero means that the file gave no count, and the present one stays. The current frame is then
    // held within the count: at frame 80, a setup of 50 frames moves the page to frame 50.
    if (frames > 0) morfFrames.value = frames;
    morfFrame.maximum = morfFrames.value;
    if (morfFrame.value > morfFrames.value) morfFrame.value = morfFrames.value;
    // Has to follow the takeover, as it scales the new meshes from the size that the file put into
    // the record.
    MorfRescale(r, FrameWidth, FrameHeight);
    return 1;
}

// Brings channels and meshes from the picture size stored in the record to the given one: going
// from 720 to 1440 wide doubles every horizontal value.
void MorfRescale(MorfRecord* r, int width, int height) {
    // Sizes in a file may be zero or negative, as kInts2 lets them pass; there is then nothing to
    // scale from, and the values stay as read.
    if (r->FrameWidth <= 0 || r->FrameHeight <= 0) return;
    const float sx = float(width) / float(r->FrameWidth);
    const float sy = float(height) / float(r->FrameHeight);
    // The tolerance absorbs rounding only. A single pixel at a width of 2048 changes the factor by
    // about 0.0005 and still scales.
    if (std::fabs(sx - 1.0f) < 0.0001f && std::fabs(sy - 1.0f) < 0.0001f) return;
    for (int i = 0; i < MorfMeshCount; ++i) {
        const MorfGroup& g = r->Groups[i];
        // Horizontal channels take sx and vertical ones sy, so a change of proportions stretches
        // the shape with the picture. Channels that a group lacks are skipped.
        if (g.translateX) ChScaleValues(g.translateX, 0.0f, sx);
        if (g.axisX) ChScaleValues(g.axisX, 0.0f, sx);
        if (g.translateY) ChScaleValues(g.translateY, 0.0f, sy);
        if (g.axisY) ChScaleValues(g.axisY, 0.0f, sy);
        if (r->Meshes[i]) MeshScaleValues(r->Meshes[i], sx, sy);
    }
    // Storing the new size makes a second call with the same size do nothing, instead of scaling
    // twice.
    r->FrameWidth = width;
    r->FrameHeight = height;
}

void MorfLoad(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MorfDirectory, MorfExtension, name, path);
    MessageDoing(683, path);
    MorfRecord* r = MorfCurrent;
    if (!r) return;
    if (!MorfLoadFiles(r, path, morfClipSelect)) {
        // From the most specific cause to the general one: a system error, then a value out of
        // range, then a setup that could not be used. The lines after this block report success,
        // so the flow relies on these calls not returning.
        if (errno) ErrorUnix("%s", path);
        if (MorfSetupFault[0]) Error(kErrorSetupValue, path, MorfSetupFault);
        Error(688, path);
    }
    MorfUpdateMenu();
    // The load may have lowered the current frame, so the page moves to the value as it is now.
    MorfGoToFrame(morfFrame.value);
    Log("MORF : setup loaded from %s\n", path);
}

int MorfSaveAction(const char* name) {
    // No name, no file (not a hidden ".morf"); a typed name stays in the setup folder: no "..",
    // no folder of its own (error 369).
    if (!name || !name[0]) return 0;
    LibraryCheckSaveName(MorfDirectory, MorfExtension, name);
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MorfDirectory, MorfExtension, name, path);
    // Declining to overwrite returns 0 before anything is written.
    if (Exists(path) && !LibraryCheckOverwrite(path)) return 0;
    MessageDoing(684, path);
    MorfRecord* r = MorfCurrent;
    if (!r) return 0;
    if (!MorfSaveFiles(r, path)) ErrorUnix("%s", path);
    // The proxy picture for the browser: the result at the page's frame.
    if (GraphicsInitFlag && FrameD && MorfRenderPageFrame(FrameD, nullptr)) {
        // Made after the setup is safely in place, and its outcome does not affect the result: a
        // setup without a picture still counts as saved. Rendering replaced the contents of
        // FrameD, hence the redraw that follows.
        LibrarySaveProxy(path, FrameD);
        MorfRedrawViewer();
    }
    Log("MORF : setup saved to %s\n", path);
    return 1;
}

// Removes up to eight files: the setup, its proxy picture and the six meshes, under the names that
// saving gave them. A setup file already missing is accepted, so that leftover meshes can still be
// cleared.
void MorfRemoveAction(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(MorfDirectory, MorfExtension, name, path);
    LibraryCheckRemove(path); // error 10 unless confirmed: nothing is removed then
    if (std::remove(path) != 0 && errno != ENOENT) ErrorUnix("%s", path);
    std::remove((std::string(path) + ProxyFileExtension).c_str()); // a proxy may be missing
    for (int i = 0; i < MorfMeshCount; ++i) {
        char mesh[LIBRARY_PATH_SIZE];
        MorfMeshFileName(path, i, mesh);
        // A mesh file already gone is no reason to keep the others.
        if (std::remove(mesh) != 0 && errno != ENOENT) ErrorUnix("%s", mesh);
    }
    // Comes last, so that the new listing no longer finds the removed files.
    if (LibraryHooks.scanFiles) LibraryHooks.scanFiles(MorfDirectory, MorfExtension);
}
