// The batch nodes' records in batch files (see batchrecords.h). Every reader runs one loop over
// words: a key of its kind reads its value, "{" is skipped, "End" or the block's "}" ends the
// record, any other word ends it with the reader's message and the rest of the block is
// skipped, so the scene reader resumes at the block's own keys.
#include "batch/batchrecords.h"

#include "batch/batchnode.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/library.h"
#include "channel/token.h"
#include "colour/colourindirect.h"
#include "composite3d/action.h"
#include "filter/filterpage.h"
#include "frame/colordepth.h"
#include "keyer/keysetup.h"
#include "scene/coNode.h"
#include "scene/coNodeIO.h"

namespace {

const char* ReaderName(int kind) {
    switch (kind) {
    case BATCH_QUICK_COMPOSITE:
        return "BatchQCompBNodeRead";
    case BATCH_POSTERISE:
        return "BatchLevelBNodeRead";
    case BATCH_OUTPUT:
        return "BatchOutputBNodeRead";
    case BATCH_NEGATIVE:
        return "BatchNegBNodeRead";
    case BATCH_MONOCHROME:
        return "BatchMonoBNodeRead";
    case BATCH_LOGIC_OP:
        return "BatchLogicBNodeRead";
    case BATCH_KEYER:
        return "BatchKeyerBNodeRead";
    case BATCH_FLIP:
        return "BatchFlipBNodeRead";
    case BATCH_FILTER:
        return "BatchFilterBNodeRead";
    case BATCH_COLOURED:
        return "BatchColourBNodeRead";
    case BATCH_CC:
        return "BatchCCBNodeRead";
    case BATCH_AUTO_MATTE:
        return "BatchAutoBNodeRead";
    case BATCH_ACTION:
        return "BatchActionBNodeRead";
    default:
        return "BatchClipBNodeRead";
    }
}

bool ClipRecordKind(int kind) {
    return kind >= BATCH_FRONT_CLIP && kind <= BATCH_DISP_CLIP;
}

int Limit() {
    const int bits = ClrGetBitPerChnl();
    return bits == 8 ? 255 : bits == 12 ? 4095 : 65535;
}

// Percent of full scale into a channel value, kept within the channel's range: a value beyond
// it would wrap in the 16 bits it is stored in (a negative one to near 65535) and fill frames
// with levels no frame of the program's depth can hold.
uint32_t FromPercent(float percent) {
    if (!(percent >= 0)) percent = 0; // NaN too
    return uint32_t(std::min(percent, 100.0f) / 100.0f * float(Limit()) + 0.5f);
}
float ToPercent(uint32_t value) {
    return float(value) / float(Limit()) * 100.0f;
}

// Reads words up to the block's "}" (or the end of the file).
void SkipBlock(FILE* file) {
    char word[CH_WORD_SIZE];
    for (;;) {
        const long before = std::ftell(file);
        if (!ChGetString(file, word, sizeof word)) {
            if (std::feof(file) || std::ftell(file) == before) return;
            continue;
        }
        if (std::strcmp(word, "}") == 0) return;
    }
}

int ReadType(FILE* file, int max) {
    int v = 0;
    if (!ChGetInt(file, &v)) return -1;
    return v < 0 || v > max ? 0 : v;
}

// One key of the kind's record; false when the word is no key of it or its value is unreadable.
bool ReadKey(BNode* b, CoNode* node, FILE* file, const char* key) {
    auto is = [&](const char* k) { return std::strcmp(key, k) == 0; };
    int* p = b->u.param;
    float* f = b->u.paramf;
    int iv = 0;
    float fv = 0;
    long lv = 0;
    switch (b->kind) {
    case BATCH_QUICK_COMPOSITE:
        if (is("Front")) return ChGetFloat(file, &f[0]);
        if (is("Back")) return ChGetFloat(file, &f[1]);
        if (is("Invert")) return ChGetBoolean(file, &p[2]);
        if (is("Type")) return (p[3] = ReadType(file, 2)) >= 0 || (p[3] = 0);
        return false;
    case BATCH_POSTERISE:
        if (is("Type")) return (p[0] = ReadType(file, 2)) >= 0 || (p[0] = 0);
        if (is("Level")) return ChGetInt(file, &p[1]);
        return false;
    case BATCH_OUTPUT:
        if (is("LocalStartEnd")) return ChGetBoolean(file, &p[0]);
        if (is("StartFrame")) return ChGetInt(file, &p[1]);
        if (is("EndFrame")) return ChGetInt(file, &p[2]);
        return false;
    case BATCH_LOGIC_OP:
        if (is("Type")) return (p[0] = ReadType(file, 4)) >= 0 || (p[0] = 0);
        return false;
    case BATCH_FLIP:
        if (is("Type")) return (p[0] = ReadType(file, 2)) >= 0 || (p[0] = 0);
        return false;
    case BATCH_KEYER:
        if (is("Type")) return (p[0] = ReadType(file, 1)) >= 0 || (p[0] = 0);
        break;
    case BATCH_CC:
        if (is("Type")) return ChGetInt(file, &iv);
        break;
    case BATCH_FILTER:
    case BATCH_ACTION:
        break;
    case BATCH_COLOURED: {
        if (is("Type")) return (p[0] = ReadType(file, 6)) >= 0 || (p[0] = 0);
        if (is("Length")) return ChGetInt(file, &iv);
        const int channel = is("Red") ? 0 : is("Green") ? 1 : is("Blue") ? 2 : -1;
        if (channel < 0 || !ChGetFloat(file, &fv)) return false;
        if (!(fv >= 0 && fv <= 100))
            std::printf("%s: %s %g%% is outside 0 to 100: kept at %g%%\n", ReaderName(b->kind), key,
                        double(fv), fv > 100 ? 100.0 : 0.0);
        uint32_t rg = uint32_t(p[2]), ba = uint32_t(p[3]);
        const uint32_t v = FromPercent(fv);
        if (channel == 0) rg = (rg & 0xffffu) | v << 16;
        if (channel == 1) rg = (rg & 0xffff0000u) | v;
        if (channel == 2) ba = (ba & 0xffffu) | v << 16;
        p[2] = int32_t(rg);
        p[3] = int32_t(ba);
        return true;
    }
    case BATCH_AUTO_MATTE:
        if (is("Min")) return ChGetFloat(file, &f[0]);
        if (is("Max")) return ChGetFloat(file, &f[1]);
        if (is("Gain")) return ChGetFloat(file, &f[2]);
        return false;
    default:
        if (!ClipRecordKind(b->kind)) return false;
        if (is("ClipUID")) {
            long first, rest[2];
            if (!ChGetUID(file, &first, rest)) return false;
            b->u.clip.clipId[0] = int32_t(first);
            b->u.clip.clipId[1] = int32_t(rest[0]);
            b->u.clip.clipId[2] = int32_t(rest[1]);
            return true;
        }
        if (is("ClipID")) {
            b->u.clip.clipId[0] = 0; // an old file's clip number: only its name is kept
            return ChGetLong(file, &lv);
        }
        if (is("ClipName")) {
            char* name = b->u.clip.clipName;
            if (!ChGetComplexStringCut(file, name, BATCH_CLIP_NAME_SIZE)) return false;
            if (std::strlen(name) == BATCH_CLIP_NAME_SIZE - 1)
                std::printf("%s: clip name cut to %d characters\n", ReaderName(b->kind),
                            BATCH_CLIP_NAME_SIZE - 1);
            return true;
        }
        if (is("Offset")) return ChGetInt(file, &b->clipOffset);
        return false;
    }
    // The kinds that name setup files.
    if (!is("SetupName")) return false;
    char name[4 * BATCH_SETUP_NAME_SIZE];
    if (!ChGetString(file, name, sizeof name)) return false;
    if (std::strlen(name) >= BATCH_SETUP_NAME_SIZE) {
        std::printf("%s: setup name cut to %d characters\n", ReaderName(b->kind),
                    BATCH_SETUP_NAME_SIZE - 1);
        name[BATCH_SETUP_NAME_SIZE - 1] = 0;
    }
    BatchResolveSetupName(b, node, name);
    return true;
}

int ReadRecord(BNode* b, CoNode* node, FILE* file) {
    ChCNumbers numbers;
    char word[CH_WORD_SIZE];
    int ok = 0;
    for (;;) {
        const long before = std::ftell(file);
        if (!ChGetString(file, word, sizeof word)) {
            if (std::feof(file) || std::ftell(file) == before) break; // the file ends inside
            std::printf("%s: Error, unknown token '%.20s...'\n", ReaderName(b->kind), word);
            SkipBlock(file);
            break;
        }
        if (std::strcmp(word, "{") == 0) continue;
        if (std::strcmp(word, "}") == 0) {
            ok = 1;
            break;
        }
        if (std::strcmp(word, "End") == 0) {
            SkipBlock(file);
            ok = 1;
            break;
        }
        if (!ReadKey(b, node, file, word)) {
            std::printf("%s: Error, unknown token '%s'\n", ReaderName(b->kind), word);
            SkipBlock(file);
            break;
        }
    }
    if (ClipRecordKind(b->kind))
        b->clipLoaded = !(b->u.clip.clipId[0] == 0 && std::strcmp(b->u.clip.clipName, "None") == 0);
    return ok;
}

void PutSetupName(FILE* file, const BNode* b) {
    ChPutStringToken(file, "SetupName", b->setupNamed ? b->setupName : "None");
}

int WriteRecord(BNode* b, FILE* file) {
    ChCNumbers numbers;
    const int* p = b->u.param;
    const float* f = b->u.paramf;
    switch (b->kind) {
    case BATCH_NEGATIVE:
    case BATCH_MONOCHROME:
        return 1; // an empty block
    case BATCH_QUICK_COMPOSITE:
        ChPutFloatToken(file, "Front", f[0]);
        ChPutFloatToken(file, "Back", f[1]);
        ChPutBooleanToken(file, "Invert", p[2]);
        ChPutIntToken(file, "Type", p[3]);
        break;
    case BATCH_POSTERISE:
        ChPutIntToken(file, "Type", p[0]);
        ChPutIntToken(file, "Level", p[1]);
        break;
    case BATCH_OUTPUT:
        ChPutBooleanToken(file, "LocalStartEnd", p[0]);
        ChPutIntToken(file, "StartFrame", p[1]);
        ChPutIntToken(file, "EndFrame", p[2]);
        break;
    case BATCH_LOGIC_OP:
    case BATCH_FLIP:
        ChPutIntToken(file, "Type", p[0]);
        break;
    case BATCH_COLOURED: {
        const uint32_t rg = uint32_t(p[2]), ba = uint32_t(p[3]);
        ChPutIntToken(file, "Type", p[0]);
        ChPutFloatToken(file, "Red", ToPercent(rg >> 16));
        ChPutFloatToken(file, "Green", ToPercent(rg & 0xffffu));
        ChPutFloatToken(file, "Blue", ToPercent(ba >> 16));
        break;
    }
    case BATCH_AUTO_MATTE:
        ChPutFloatToken(file, "Min", f[0]);
        ChPutFloatToken(file, "Max", f[1]);
        ChPutFloatToken(file, "Gain", f[2]);
        break;
    case BATCH_KEYER:
        PutSetupName(file, b);
        ChPutIntToken(file, "Type", p[0]);
        break;
    case BATCH_CC:
    case BATCH_FILTER:
    case BATCH_ACTION:
        PutSetupName(file, b);
        break;
    default:
        if (!ClipRecordKind(b->kind)) return 1;
        ChPutUIDToken(file, "ClipUID", b->u.clip.clipId[0], b->u.clip.clipId[1],
                      b->u.clip.clipId[2]);
        ChPutComplexStringToken(file, "ClipName",
                                b->u.clip.clipName[0] ? b->u.clip.clipName : "None");
        ChPutIntToken(file, "Offset", b->clipOffset);
        break;
    }
    ChIOIndent(file);
    std::fputs("End\n", file);
    return 1;
}

// The scene node's hooks.
int ReadSpecifics(CoNode* node, FILE* file) {
    if (BNode* b = BatchRecord(node)) ReadRecord(b, node, file);
    return 1; // a bad record is reported by its reader; the scene reader goes on
}
int WriteSpecifics(CoNode* node, FILE* file) {
    BNode* b = BatchRecord(node);
    return b ? WriteRecord(b, file) : 1;
}

template <int Kind>
int IsKind(CoNode* node) {
    return BatchIsKind(node, Kind);
}
template <int Kind>
CoNode* NewNode() {
    CoNode* n = BatchCreateNode(Kind, "", BatchKindCallbacks(Kind));
    if (n) BatchSetFileCallbacks(n);
    return n;
}

} // namespace

void BatchSetFileCallbacks(CoNode* node) {
    node->readFunction = ReadSpecifics;
    node->writeFunction = WriteSpecifics;
}

void BatchRegisterKinds() {
    struct Row {
        int kind;
        CoNodeTypeTest test;
        CoNodeTypeCreate create;
    };
#define ZINTH_BATCH_ROW(k)                                                                         \
    { k, IsKind<k>, NewNode<k> }
    static const Row rows[] = {
        ZINTH_BATCH_ROW(BATCH_OUTPUT),     ZINTH_BATCH_ROW(BATCH_MONOCHROME),
        ZINTH_BATCH_ROW(BATCH_NEGATIVE),   ZINTH_BATCH_ROW(BATCH_COLOURED),
        ZINTH_BATCH_ROW(BATCH_LOGIC_OP),   ZINTH_BATCH_ROW(BATCH_FLIP),
        ZINTH_BATCH_ROW(BATCH_AUTO_MATTE), ZINTH_BATCH_ROW(BATCH_POSTERISE),
        ZINTH_BATCH_ROW(BATCH_CC),         ZINTH_BATCH_ROW(BATCH_KEYER),
        ZINTH_BATCH_ROW(BATCH_FILTER),     ZINTH_BATCH_ROW(BATCH_QUICK_COMPOSITE),
        ZINTH_BATCH_ROW(BATCH_ACTION),     ZINTH_BATCH_ROW(BATCH_FRONT_CLIP),
        ZINTH_BATCH_ROW(BATCH_BACK_CLIP),  ZINTH_BATCH_ROW(BATCH_MATTE_CLIP),
        ZINTH_BATCH_ROW(BATCH_DISP_CLIP),
    };
#undef ZINTH_BATCH_ROW
    for (const Row& r : rows)
        CoNodeIOAddMethod(BatchKindKeyword(r.kind), r.test, r.create);
}

bool BatchSetupLibrary(int kind, const char** dir, const char** ext) {
    switch (kind) {
    case BATCH_CC:
        *dir = ColourDirectory, *ext = ColourExtension;
        return true;
    case BATCH_KEYER:
        *dir = KeyDirectory, *ext = KeyExtension;
        return true;
    case BATCH_FILTER:
        *dir = FilterDirectory, *ext = FilterExtension;
        return true;
    case BATCH_ACTION:
        *dir = ActionDirectory, *ext = ActionExtension;
        return true;
    default:
        return false;
    }
}

bool BatchSetupPath(const BNode* b, char* path) {
    const char *dir, *ext;
    if (!BatchSetupNameSafe(b->setupName) || !BatchSetupLibrary(b->kind, &dir, &ext)) return false;
    // A name too long for a path, or with an extension longer than a path may hold, names no
    // file (rather than an error in the middle of a read).
    if (std::strlen(dir) + std::strlen(b->setupName) + std::strlen(ext) + 3 > LIBRARY_PATH_SIZE)
        return false;
    if (const char* dot = std::strrchr(b->setupName, '.');
        dot && dot != b->setupName && std::strlen(dot + 1) > sizeof Library_Extn - 1)
        return false;
    return LibraryMakePath(dir, ext, b->setupName, path) != nullptr;
}

namespace {

// Whether the setup a node names can be read. Any reason it cannot (missing, a name longer than
// the filesystem takes, a file where a folder should be, no permission) fails the node, as a
// missing setup does, rather than raising an error in the middle of the batch file's read.
bool SetupReadable(const char* path) {
    // Never waiting on a FIFO without a writer, nor making a terminal ours.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

} // namespace

void BatchResolveSetupName(BNode* b, CoNode* node, const char* name) {
    if (std::strcmp(name, "None") == 0) {
        b->setupNamed = 0;
        std::snprintf(b->setupName, sizeof b->setupName, "%s", CoNodeGetName(node));
        return;
    }
    b->setupNamed = 2;
    std::snprintf(b->setupName, sizeof b->setupName, "%s", name);
    char path[LIBRARY_PATH_SIZE];
    if (!BatchSetupNameSafe(name)) {
        std::printf("Batch: setup name %s leaves its library: refused\n", name);
        b->state = BATCH_FAILED;
    } else if (!BatchSetupPath(b, path) || !SetupReadable(path)) {
        b->state = BATCH_FAILED;
    }
}
