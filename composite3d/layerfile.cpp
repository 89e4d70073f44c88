// The layers section of the 3D compositing setup file (writer, reader, skip reader and the old
// ".layers" companion) and the keyer and correction companions beside a setup file.
#include "composite3d/layerfile.h"

#include "base/error.h"
#include "base/library.h"
#include "base/outsidefile.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "composite3d/layers.h"
#include "keyer/keyrecord.h"
#include "keyer/keysetup.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The keyword table, in the order the parser numbers its words.
enum {
    // Each value is the index of its word in LayerWords, from W_LAYERCOUNT at 0 to W_LAYEREND at
    // 20. A word added or moved here has to move in the table as well, or the parsers run the
    // wrong case.
    W_LAYERCOUNT,
    W_LAYER,
    W_FRONTCLIPID,
    W_FRONTCLIPUID,
    W_FRONTCLIPNAME,
    W_FRONTCLIPSLIP,
    W_FRONTLOCK,
    W_FRONTMODE,
    W_MATTECLIPID,
    W_MATTECLIPUID,
    W_MATTECLIPNAME,
    W_MATTECLIPSLIP,
    W_MATTEMODE,
    W_BACKCLIPSLIP,
    W_FRAMEWIDTH,
    W_FRAMEHEIGHT,
    W_PIXELASPECTRATIO,
    W_CROPMODE,
    W_ANIMATION,
    W_END,
    W_LAYEREND,
};
// ParseBlock and ParseSection share this table, so each also meets words meant for the other.
// LayerCount, FrameWidth, FrameHeight and PixelAspectRatio have no case in either parser and fall
// to the default, which carries on.
const char* const LayerWords[] = {
    "LayerCount",       "Layer",         "FrontClipID",   "FrontClipUID",
    "FrontClipName",    "FrontClipSlip", "FrontLock",     "FrontMode",
    "MatteClipID",      "MatteClipUID",  "MatteClipName", "MatteClipSlip",
    "MatteMode",        "BackClipSlip",  "FrameWidth",    "FrameHeight",
    "PixelAspectRatio", "CropMode",      "Animation",     "End",
    "LayerEnd",         nullptr};

constexpr const char* VERSION_WORD = "ActionLayerFileVersion";

// Values are read strictly: a word that is no number (or no "yes" or "no") is a value that
// cannot be read, never a silent 0.
bool ReadLong(FILE* f, long* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(f, word)) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // refuse a good number.
    errno = 0;
    const long v = std::strtol(word, &end, 10);
    // The whole word has to be used up: "12x" stops at the x and "-x" converts nothing, so both
    // fail. On failure the caller's value is left as it was.
    if (end == word || *end != '\0' || errno == ERANGE)
        return ChTokenFail(f, "\"%s\" is not a whole number", word) != 0;
    *value = v;
    return true;
}

bool ReadInt(FILE* f, int32_t* value) {
    long v;
    if (!ReadLong(f, &v)) return false;
    // Where long has 64 bits, 2147483648 passes ReadLong but does not fit an int32_t. It is
    // refused here, not wrapped to a negative number.
    if (v < INT32_MIN || v > INT32_MAX) return ChTokenFail(f, "%ld is out of range", v) != 0;
    *value = static_cast<int32_t>(v);
    return true;
}

bool ReadBoolean(FILE* f, int32_t* value) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(f, word)) return false;
    if (std::strcmp(word, "yes") != 0 && std::strcmp(word, "no") != 0)
        return ChTokenFail(f, "\"%s\" is neither yes nor no", word) != 0;
    *value = word[0] == 'y';
    return true;
}

bool ReadVersion(FILE* f) {
    char word[CH_WORD_SIZE];
    if (!ChGetString(f, word)) return false;
    char* end = nullptr;
    const float v = std::strtof(word, &end); // the C form: the caller holds ChCNumbers
    // strtof also accepts "inf" and "nan" and turns an overflow into infinity, hence the finite
    // test on top of the whole-word test. The number itself is dropped.
    return end != word && *end == '\0' && std::isfinite(v);
}

// Finds the section's header and passes over its version and date lines.
bool ReadHeader(FILE* f) {
    for (;;) {
        char word[CH_WORD_SIZE];
        const int got = ChGetString(f, word);
        if (got && std::strcmp(word, VERSION_WORD) == 0) break;
        // A failed read ends the search only at the end of the file; after any other failure the
        // loop tries the next word. The section can therefore stand behind other sections of the
        // same file.
        if (!got && ChTokenAtEnd(f)) return false;
    }
    if (!ReadVersion(f)) return false; // any version is taken
    // ReadVersion stops right after the number, so the first call finishes the version line and
    // the second takes the creation date line. With one call fewer, the words of the date would
    // reach the parser.
    ChGetLine(f);
    ChGetLine(f);
    return true;
}

// A quoted clip name, read whole and cut to the record's field.
bool ReadClipName(FILE* f, char (&name)[ACTION_CLIP_NAME_SIZE]) {
    // A name of 200 letters keeps its first 127 and the NUL, and parsing goes on after the closing
    // quote, so the next keyword is still found.
    return ChGetComplexStringCut(f, name, sizeof name) != 0;
}

// Fills one record until its End. The callback answers 0 to go on, 1 to finish with success and -1
// to fail; fields stored before a failure stay in the record.
int ParseBlock(FILE* f, LayerRecord& l) {
    return ChTokenParseFile(f, LayerWords, [&l](FILE* s, int w) -> int {
        long v;
        int32_t id[3], n = 0;
        // Picks the clip once so that the front and matte words can share their cases. For a word
        // that concerns neither clip it refers to Front and goes unused.
        LayerClipRecord& clip = w == W_MATTECLIPID || w == W_MATTECLIPUID || w == W_MATTECLIPNAME ||
                                        w == W_MATTECLIPSLIP
                                    ? l.Matte
                                    : l.Front;
        switch (w) {
        case W_FRONTCLIPID:
        case W_MATTECLIPID:
            // Read as a long and narrowed, unlike the other numbers: where long has 64 bits,
            // 4294967301 is accepted and stored as 5. Only the first id word is set; the other two
            // keep their values.
            if (!ReadLong(s, &v)) return -1;
            clip.ClipID[0] = static_cast<int32_t>(v); // the field's own width, as written
            return 0;
        case W_FRONTCLIPUID:
        case W_MATTECLIPUID:
            // All three words or none: a truncated id leaves the old one whole.
            if (!ReadInt(s, &id[0]) || !ReadInt(s, &id[1]) || !ReadInt(s, &id[2])) return -1;
            std::memcpy(clip.ClipID, id, sizeof id);
            return 0;
        case W_FRONTCLIPNAME:
        case W_MATTECLIPNAME:
            return ReadClipName(s, clip.ClipName) ? 0 : -1;
        case W_FRONTCLIPSLIP:
        case W_MATTECLIPSLIP:
            return ReadInt(s, &clip.Slip) ? 0 : -1;
        case W_FRONTLOCK:
            if (!ReadInt(s, &n)) return -1;
            // ActionLayerSave writes a single FrontLock, taken from the front clip, so the matte's
            // hold has to be filled in here.
            l.Front.Lock = l.Matte.Lock = n; // one hold for both clips
            return 0;
        case W_FRONTMODE:
            return ReadInt(s, &l.FrontMode) ? 0 : -1;
        case W_MATTEMODE:
            if (!ReadInt(s, &n)) return -1;
            // Mode 3 is folded into mode 1 on reading, so a section read with MatteMode 3 is saved
            // again with 1.
            l.MatteMode = n == 3 ? 1 : n;
            return 0;
        case W_CROPMODE: {
            l.CropDirty = 1; // whether or not the value reads
            return ReadBoolean(s, &l.CropMode) ? 0 : -1;
        }
        case W_ANIMATION:
            ChReadGroupAscii(s, l.Channel); // a damaged animation keeps the block going
            return 0;
        // Only End closes a block. LayerEnd falls to the default here, so a block without its own
        // End reads on past it.
        case W_END:
            return 1;
        default:
            return 0;
        }
    });
}

// Handles the words between blocks. ParseBlock reads from the same stream and uses up its layer's
// End, so an End seen at this level closes the section, just as LayerEnd does.
int ParseSection(FILE* f) {
    return ChTokenParseFile(f, LayerWords, [](FILE* s, int w) -> int {
        int32_t n = 0;
        switch (w) {
        case W_LAYER:
            if (!ReadInt(s, &n)) return -1;
            // The limit is the size of the table, not its Count: with four layers in use, "Layer
            // 7" still fills slot 6. The comma expression records the message and then yields -1.
            if (n < 1 || n > ACTION_MAX_LAYERS)
                return ChTokenFail(s, "layer %d is not a layer from 1 to %d", n, ACTION_MAX_LAYERS),
                       -1;
            return ParseBlock(s, ActionLayers->Layers[n - 1]) ? 0 : -1;
        case W_BACKCLIPSLIP:
            return ReadInt(s, &ActionLayers->Back.Slip) ? 0 : -1;
        case W_END:
        case W_LAYEREND:
            return 1;
        default:
            // LayerCount ends up here, so the count in the file does not change
            // ActionLayers->Count.
            return 0;
        }
    });
}

// The indentation state of the token writer, put back when a section is done.
class IndentState {
public:
    IndentState() : level_(ChGetIndentLevel()), offset_(ChGetIndentOffset()) {}
    ~IndentState() {
        ChSetIndentLevel(level_);
        ChSetIndentOffset(offset_);
    }

private:
    int level_, offset_;
};

// The role is the start of the keyword: "Front" gives FrontClipName, FrontClipUID and
// FrontClipSlip, which have to match LayerWords to be read back. The id goes out in the three-word
// UID form, though the reader also takes the one-word ClipID form.
void WriteClip(FILE* f, const char* role, const LayerClipRecord& c) {
    char keyword[32];
    std::snprintf(keyword, sizeof keyword, "%sClipName", role);
    ChPutComplexStringToken(f, keyword, c.ClipName);
    std::snprintf(keyword, sizeof keyword, "%sClipUID", role);
    ChPutUIDToken(f, keyword, c.ClipID[0], c.ClipID[1], c.ClipID[2]);
    std::snprintf(keyword, sizeof keyword, "%sClipSlip", role);
    ChPutIntToken(f, keyword, c.Slip);
}

bool Readable(const char* name) {
    // A FIFO or a device in the folder is no setup: never waited on.
    const int fd = OutsideFileOpen(name, OUTSIDE_SETUP_BOUND, nullptr);
    // A companion that cannot be opened counts as absent. The loaders then leave that slot as it
    // is and raise no error.
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A missing table counts as no layers, which is why the keyer functions need no null check of
// their own before EachSlot.
int Count() {
    return ActionLayers ? ActionLayers->Count : 0;
}

// Refuses a setup path whose longest companion name would not fit its buffer, before anything
// is read, written or removed under a cut name.
void CheckRoom(const char* path) {
    if (!path) return;
    char name[ACTION_COMPANION_NAME_SIZE];
    // The highest number has the most digits and so the longest names. With ten layers and a path
    // of 1003 characters, ".9.key.Front.correct" just fits, but ".10.key.Front.correct" does not;
    // checking 10 first stops the work before layers 1 to 9 are touched. The plain keyer name is
    // left out because it is the beginning of the KeyerFront name.
    const int n = Count() > 0 ? Count() : 1;
    for (ActionCompanion kind :
         {ActionCompanion::OldLayers, ActionCompanion::KeyerFront, ActionCompanion::KeyerMask,
          ActionCompanion::Front, ActionCompanion::Matte, ActionCompanion::Back})
        ActionLayerCompanionName(name, path, kind, n);
}

// Visits the slots below Count whether or not they have clips, with a zero-based index, so callers
// add 1 for the file name. Slots past Count are not visited, even if a section filled them.
template <typename F>
void EachSlot(F f) {
    for (int i = 0; i < Count(); ++i)
        f(i, ActionLayers->Layers[i]);
}

} // namespace

void ActionLayerCompanionName(char (&name)[ACTION_COMPANION_NAME_SIZE], const char* path,
                              ActionCompanion kind, int n) {
    int length = 0;
    switch (kind) {
    case ActionCompanion::OldLayers:
        length = std::snprintf(name, sizeof name, "%s.layers", path);
        break;
    case ActionCompanion::Keyer:
        length = std::snprintf(name, sizeof name, "%s.%d.%s", path, n, KeyExtension);
        break;
    case ActionCompanion::KeyerFront:
        length = std::snprintf(name, sizeof name, "%s.%d.%s.Front.%s", path, n, KeyExtension,
                               ColourExtension);
        break;
    case ActionCompanion::KeyerMask:
        length = std::snprintf(name, sizeof name, "%s.%d.%s.Mask", path, n, KeyExtension);
        break;
    case ActionCompanion::Front:
        length = std::snprintf(name, sizeof name, "%s.%d.Front.%s", path, n, ColourExtension);
        break;
    case ActionCompanion::Matte:
        length = std::snprintf(name, sizeof name, "%s.%d.Matte.%s", path, n, ColourExtension);
        break;
    case ActionCompanion::Back:
        length = std::snprintf(name, sizeof name, "%s.Back.%s", path, ColourExtension);
        break;
    }
    // snprintf returns the length it wanted, without the NUL, so 1023 characters fit and 1024 are
    // already refused.
    if (length < 0 || length >= int(sizeof name)) Error(506, path);
}

// The answer is 1 on every path; with no file or no table nothing is written.
int ActionLayerSave(FILE* f) {
    if (!f || !ActionLayers) return 1;
    ChCNumbers numbers;
    // Has to be built before the first indent call below, or it would keep this section's offset
    // and not the caller's.
    IndentState indent;
    std::fprintf(f, "\n#\n# layers\n#\n");
    ChSetIndentOffset(0);
    ChPutFileHeader(f, VERSION_WORD, "1.0");
    ChPutIntToken(f, "BackClipSlip", ActionLayers->Back.Slip);
    ChPutIntToken(f, "LayerCount", ActionLayers->Count);
    ChPutCR(f);
    for (int k = 0; k < ActionLayers->Count; ++k) {
        ChSetIndentLevel(0);
        ChPutIntToken(f, "Layer", k + 1);
        ChSetIndentLevel(1);
        // A layer whose clips are gone from the reels keeps only its number.
        if (const LayerRecord* l = ActionLayerGetFromIndex(k)) {
            WriteClip(f, "Front", l->Front);
            ChPutIntToken(f, "FrontMode", l->FrontMode);
            WriteClip(f, "Matte", l->Matte);
            ChPutIntToken(f, "MatteMode", l->MatteMode);
            ChPutIntToken(f, "FrontLock", l->Front.Lock);
            ChPutBooleanToken(f, "CropMode", l->CropMode);
            ChPutString(f, "Animation");
            ChSetIndentOffset(2);
            ChSaveGroupAscii(f, l->Channel);
            ChSetIndentOffset(0);
        }
        // Written for a layer without clips too, because ParseBlock needs an End for every Layer
        // line.
        ChPutString(f, "End");
        ChSetIndentLevel(0);
    }
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    ChPutString(f, "LayerEnd");
    return 1;
}

int ActionLayerRead(FILE* f) {
    if (!f || !ActionLayers) return 0;
    ChCNumbers numbers;
    if (!ReadHeader(f)) return 0;
    // The reset waits until the header is found, so a file without this section leaves the table
    // untouched.
    ActionLayersResetAll();
    return ParseSection(f);
}

int ActionLayerSkipRead(FILE* f) {
    if (!f) return 0;
    ChCNumbers numbers;
    if (!ReadHeader(f)) return 0;
    for (;;) {
        char word[CH_WORD_SIZE];
        const int got = ChGetString(f, word);
        // Looks for LayerEnd only, since a plain End also closes each layer block and would stop
        // the skip too early.
        if (got && std::strcmp(word, "LayerEnd") == 0) return 1;
        if (!got && ChTokenAtEnd(f)) return 0;
    }
}

int ActionLayerReadOld(const char* path) {
    if (!path || !ActionLayers) return 0;
    char name[ACTION_COMPANION_NAME_SIZE];
    ActionLayerCompanionName(name, path, ActionCompanion::OldLayers, 0);
    FILE* f = OutsideFileStreamChecked(name, OUTSIDE_LIST_BOUND);
    if (!f) return 0;
    // This stream is opened here, so its token reading has to be started here as well;
    // ActionLayerRead and ActionLayerSkipRead leave that to their caller.
    ChTokenBegin(f);
    int result = 0;
    {
        ChCNumbers numbers;
        if (ReadHeader(f)) {
            ActionLayersResetAll();
            result = ParseSection(f);
        }
    }
    std::fclose(f);
    return result;
}

void ActionLayerRemoveFileOld(const char* path) {
    if (!path) return;
    char name[ACTION_COMPANION_NAME_SIZE];
    ActionLayerCompanionName(name, path, ActionCompanion::OldLayers, 0);
    unlink(name);
}

void ActionLayerSaveKeyer(const char* path) {
    if (!path) return;
    CheckRoom(path);
    EachSlot([&](int i, LayerRecord& l) {
        // A skipped layer's companion from an earlier save stays on disk, so call
        // ActionLayerRemoveKeyer first when such files should go.
        if (!ActionLayerGetFromIndex(i) || !l.Keyer) return;
        char name[ACTION_COMPANION_NAME_SIZE];
        ActionLayerCompanionName(name, path, ActionCompanion::Keyer, i + 1);
        if (!KeySaveSetup(l.Keyer, name)) Error(503, name);
        LibrarySetPermissions(name);
    });
}

void ActionLayerLoadKeyer(const char* path) {
    if (!path) return;
    CheckRoom(path);
    EachSlot([&](int i, LayerRecord& l) {
        char name[ACTION_COMPANION_NAME_SIZE];
        ActionLayerCompanionName(name, path, ActionCompanion::Keyer, i + 1);
        if (!Readable(name)) return;
        // A keyer already in the slot is loaded over, not replaced, so pointers to it stay good.
        if (!l.Keyer) l.Keyer = KeyOpen();
        if (!l.Keyer) Error(80); // out of memory
        if (!KeyLoadSetup(l.Keyer, name)) Error(502, name, KeySetupErrorText());
    });
}

void ActionLayerRemoveKeyer(const char* path) {
    if (!path) return;
    CheckRoom(path);
    EachSlot([&](int i, LayerRecord&) {
        char name[ACTION_COMPANION_NAME_SIZE];
        // One keyer can have three files, and all three go for each slot below Count, whether or
        // not the slot still holds a keyer.
        for (ActionCompanion kind :
             {ActionCompanion::Keyer, ActionCompanion::KeyerFront, ActionCompanion::KeyerMask}) {
            ActionLayerCompanionName(name, path, kind, i + 1);
            unlink(name);
        }
    });
}

void ActionLayerSaveCorrect(const char* path) {
    if (!path || !ActionLayers) return;
    CheckRoom(path);
    char name[ACTION_COMPANION_NAME_SIZE];
    auto save = [&](CorrRecord* record, ActionCompanion kind, int n) {
        if (!record) return;
        ActionLayerCompanionName(name, path, kind, n);
        if (!ColourIndirectSaveSetup(name, record)) Error(534, name);
    };
    // The back belongs to no layer, so it is saved without the clip test that the layers go
    // through.
    save(ActionLayers->BackCorrect, ActionCompanion::Back, 0);
    EachSlot([&](int i, LayerRecord& l) {
        if (!ActionLayerGetFromIndex(i)) return;
        save(l.FrontCorrect, ActionCompanion::Front, i + 1);
        save(l.MatteCorrect, ActionCompanion::Matte, i + 1);
    });
}

void ActionLayerLoadCorrect(const char* path) {
    if (!path || !ActionLayers) return;
    CheckRoom(path);
    char name[ACTION_COMPANION_NAME_SIZE];
    // Takes the address of the table's pointer so that a newly allocated record lands in the
    // table. The record name matters only for that allocation; an existing record is loaded in
    // place.
    auto load = [&](CorrRecord** record, const char* recordName, ActionCompanion kind, int n) {
        ActionLayerCompanionName(name, path, kind, n);
        if (!Readable(name)) return;
        if (!*record) *record = CorrAllocate(recordName);
        if (!*record) Error(80);
        if (!ColourIndirectLoadSetup(name, *record)) Error(533, name, CorrSetupErrorText());
    };
    load(&ActionLayers->BackCorrect, "ActionBack", ActionCompanion::Back, 0);
    EachSlot([&](int i, LayerRecord& l) {
        load(&l.FrontCorrect, "ActionFront", ActionCompanion::Front, i + 1);
        load(&l.MatteCorrect, "ActionMatte", ActionCompanion::Matte, i + 1);
    });
}

void ActionLayerRemoveCorrect(const char* path) {
    if (!path || !ActionLayers) return;
    CheckRoom(path);
    char name[ACTION_COMPANION_NAME_SIZE];
    ActionLayerCompanionName(name, path, ActionCompanion::Back, 0);
    unlink(name);
    EachSlot([&](int i, LayerRecord&) {
        for (ActionCompanion kind : {ActionCompanion::Front, ActionCompanion::Matte}) {
            ActionLayerCompanionName(name, path, kind, i + 1);
            unlink(name);
        }
    });
}
