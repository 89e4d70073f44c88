// Channel files and raw key tables.
#include "channel/channelfile.h"

#include "base/library.h"
#include "base/outsidefile.h"
#include "channel/channel.h"
#include "channel/token.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The parser's callback gets a word's position in this table, which is compared with the B_
// constants, so both lists must keep the same order and a new word needs an entry at the same
// place in each. The null entry ends the list.
const char* const blockWords[] = {"Channel", "FullName",   "Interpolation", "Extrapolation",
                                  "Value",   "Default",    "Size",          "Key",
                                  "End",     "ChannelEnd", nullptr};
enum {
    B_CHANNEL,
    B_FULLNAME,
    B_INTERP,
    B_EXTRAP,
    B_VALUE,
    B_DEFAULT,
    B_SIZE,
    B_KEY,
    B_END,
    B_CHANNELEND
};

// "Value" and "End" stand in both word tables. Which table is being parsed decides whether a value
// belongs to the channel or to one key, and whether "End" closes the block or just the key.
const char* const keyWords[] = {"Frame",
                                "Value",
                                "RightSlope",
                                "LeftSlope",
                                "RightAutomaticSlope",
                                "LeftAutomaticSlope",
                                "BreakSlope",
                                "FrameLock",
                                "ValueLock",
                                "DeleteLock",
                                "End",
                                nullptr};
// The order matches keyWords, and K_RAUTO to K_DLOCK must also stay consecutive, because readKey
// turns them into an array index by subtraction.
enum {
    K_FRAME,
    K_VALUE,
    K_RSLOPE,
    K_LSLOPE,
    K_RAUTO,
    K_LAUTO,
    K_BREAK,
    K_FLOCK,
    K_VLOCK,
    K_DLOCK,
    K_END
};

// The negative value ends the table. The name lookup in BlockReader stops there, so real entries
// need values of 0 or more.
const ChMixRecord interpNames[] = {
    {0, "constant"}, {1, "linear"}, {2, "hermite"}, {-1, "END_OF_TABLE"}};
const ChMixRecord extrapNames[] = {
    {0, "constant"}, {1, "linear"}, {2, "cycle"}, {-1, "END_OF_TABLE"}};

Channel* savingGroup = nullptr; // the group whose blocks are being written

// The walk starts at root itself, so a channel without children counts as its own single leaf. A
// null root gives null.
Channel* firstLeaf(Channel* root) {
    for (Channel* c = root; c; c = ChGetNext(root, c, nullptr))
        if (!c->child) return c;
    return nullptr;
}

// The search begins after node, so looping from firstLeaf through nextLeaf visits a leaf once and
// ends with null.
Channel* nextLeaf(Channel* root, Channel* node) {
    for (Channel* c = ChGetNext(root, node, nullptr); c; c = ChGetNext(root, c, nullptr))
        if (!c->child) return c;
    return nullptr;
}

// A leaf's name may hold blanks ("shear x"), and the writer puts the name alone on its line:
// the words after the first one up to the end of the line belong to it. The newline stays for
// the reader's line count.
void AppendRestOfLine(FILE* f, char* name, size_t size) {
    std::string rest;
    // An int is needed here: a char could not tell EOF apart from a valid byte.
    int c;
    while ((c = getc(f)) != EOF && c != '\n')
        rest += static_cast<char>(c);
    if (c == '\n') ungetc(c, f);
    const size_t first = rest.find_first_not_of(" \t\r");
    if (first == std::string::npos) return;
    // Blanks and a carriage return are trimmed at both ends, but blanks between later words stay.
    // As the words are joined with one space, "shear   x" becomes "shear x".
    rest = rest.substr(first, rest.find_last_not_of(" \t\r") - first + 1);
    const size_t n = strlen(name);
    // The sum leaves room for the terminator: "shear" plus "x" gives 5 + 1 + 1 = 7, so size must
    // be at least 8. If the rest does not fit, the name keeps just its first word.
    if (n + 1 + rest.size() < size) {
        name[n] = ' ';
        memcpy(name + n + 1, rest.c_str(), rest.size() + 1);
    }
}

// Callers ask this before they report a general failure, so that a more exact message from a
// deeper step is not overwritten.
bool errorRecorded() {
    return ChTokenErrorText()[0] != '\0';
}

// Multipliers of one scaled write.
struct Scale {
    // With all factors at 1 the write is unscaled, which is what Scale{} gives the plain save
    // functions. blockValue applies to the channel's own value, value to the values of its keys.
    float frame = 1, value = 1, slope = 1, blockValue = 1;
};

// Modes 1 and 5 scale frames, 2 and 4 scale values, 3 and 6 scale both; 0 and 7 are accepted and
// change nothing. Frames and values are divided by s. The test is written as !(s > 0) so that a
// NaN is refused along with zero and negative factors.
bool scaleFor(int mode, float s, Scale* out) {
    if (!(s > 0) || mode < 0 || mode > 7) return false;
    bool frames = mode == 1 || mode == 3 || mode == 5 || mode == 6;
    bool values = mode == 2 || mode == 3 || mode == 4 || mode == 6;
    out->frame = frames ? 1 / s : 1;
    out->value = values ? 1 / s : 1;
    out->blockValue = out->value;
    // A slope is value per frame, so it takes the value factor divided by the frame factor. With s
    // = 2, scaling frames alone turns a slope of 3 into 6, scaling values alone gives 1.5, and
    // scaling both leaves it at 3.
    out->slope = (frames ? s : 1) / (values ? s : 1);
    return true;
}

// Writes one block relative to the indent level found on entry and restores that level at the end,
// so blocks can follow each other. The leaf itself is not changed; the scale touches just the
// numbers on their way out.
void writeBlock(FILE* f, const Channel* leaf, const char* name, const Scale& s) {
    int base = ChGetIndentLevel();
    bool hermite = leaf->interpolation == CH_INTERP_HERMITE;
    ChSetIndentLevel(base);
    ChPutStringToken(f, "Channel", name);
    ChSetIndentLevel(base + 1);
    // Hermite is the one interpolation that is not spelled out, so a block without this line
    // stands for hermite.
    if (!hermite) ChPutMixToken(f, "Interpolation", leaf->interpolation, interpNames);
    if (leaf->extrapolation != CH_EXTRAP_CONSTANT)
        ChPutMixToken(f, "Extrapolation", leaf->extrapolation, extrapNames);
    // The value is left out just when there are no keys and it equals the default. The default
    // itself is not written.
    if (!leaf->keys.empty() || leaf->value != leaf->defaultValue)
        ChPutFloatToken(f, "Value", leaf->value * s.blockValue);
    // "Size" must come directly before the first "Key": the reader takes the key count from it and
    // then insists on "Key" as the next token.
    if (!leaf->keys.empty()) ChPutIntToken(f, "Size", static_cast<int>(leaf->keys.size()));
    for (size_t i = 0; i < leaf->keys.size(); ++i) {
        const ChannelKeyRecord& k = leaf->keys[i];
        ChSetIndentLevel(base + 1);
        ChPutIntToken(f, "Key", static_cast<int>(i));
        ChSetIndentLevel(base + 2);
        ChPutFloatToken(f, "Frame", k.frame * s.frame);
        ChPutFloatToken(f, "Value", k.value * s.value);
        if (k.frameLock) ChPutBooleanToken(f, "FrameLock", 1);
        if (k.valueLock) ChPutBooleanToken(f, "ValueLock", 1);
        if (k.deleteLock) ChPutBooleanToken(f, "DeleteLock", 1);
        // Slope fields are written for hermite channels alone, and just where they differ from the
        // state a key has before it is read: slopes 0, both automatic flags 1, not broken.
        // Changing those starting values in BlockReader::size would change the meaning of omitted
        // lines.
        if (hermite) {
            if (k.rightSlope != 0) ChPutFloatToken(f, "RightSlope", k.rightSlope * s.slope);
            if (k.leftSlope != 0) ChPutFloatToken(f, "LeftSlope", k.leftSlope * s.slope);
            if (!k.rightAutomatic) ChPutBooleanToken(f, "RightAutomaticSlope", 0);
            if (!k.leftAutomatic) ChPutBooleanToken(f, "LeftAutomaticSlope", 0);
            if (k.broken) ChPutBooleanToken(f, "BreakSlope", 1);
        }
        ChPutString(f, "End");
    }
    ChSetIndentLevel(base + 1);
    ChPutString(f, "End");
    ChSetIndentLevel(base);
}

// Reads one key's fields up to its "End".
bool readKey(FILE* f, ChannelKeyRecord* key) {
    // The callback returns 0 to go on, 1 when the key is closed and -1 when a field cannot be
    // read. Fields may come in any order, and one that is absent keeps the value the caller put
    // into key.
    return ChTokenParseFile(f, keyWords, [key](FILE* s, int word) -> int {
        int flag;
        switch (word) {
        case K_FRAME:
            return ChGetFloat(s, &key->frame) ? 0 : -1;
        case K_VALUE:
            return ChGetFloat(s, &key->value) ? 0 : -1;
        case K_RSLOPE:
            return ChGetFloat(s, &key->rightSlope) ? 0 : -1;
        case K_LSLOPE:
            return ChGetFloat(s, &key->leftSlope) ? 0 : -1;
        case K_END:
            return 1;
        default:
            if (!ChGetBoolean(s, &flag)) return -1;
            // The entries follow the order of the K_ constants from K_RAUTO on. For "BreakSlope"
            // the word is 6, and 6 - 4 = 2 selects broken.
            int32_t* field[] = {&key->rightAutomatic, &key->leftAutomatic, &key->broken,
                                &key->frameLock,      &key->valueLock,     &key->deleteLock};
            *field[word - K_RAUTO] = flag;
            return 0;
        }
    });
}

// Keys beyond this count are refused: no channel of the system comes near it.
constexpr int CH_MAX_KEYS = 1 << 24;

// Serves as the parser's callback for one block and keeps its state between words. In a group read
// the "Channel" line may move target to another leaf, so later fields go to whichever leaf is
// current when they are read.
struct BlockReader {
    Channel* group;  // the group being read, or null
    Channel* target; // the leaf the block fills; null after "ChannelEnd"

    int channel(FILE* f) {
        if (group) {
            char name[CH_FULL_NAME_SIZE];
            if (!ChGetString(f, name)) return -1;
            AppendRestOfLine(f, name, sizeof name);
            // The full name is tried first. A match that has children is dropped, since keys are
            // filled into leaves.
            Channel* found = name[0] ? ChGetFromFullName(group, name) : nullptr;
            if (found && found->child) found = nullptr;
            if (!found && name[0]) {
                // The second try compares the bare leaf name, from the current target onward, so
                // of several leaves with the same name the next one in tree order is taken and
                // earlier ones are not reconsidered.
                for (Channel* c = target; c; c = nextLeaf(group, c))
                    if (!c->child && c->name == name) {
                        found = c;
                        break;
                    }
            }
            // When no name matches, target stays on the leaf the caller chose, so the block is
            // assigned by its position in the file.
            if (found) target = found;
        }
        // The reset follows the choice of target, so that it hits the leaf about to be filled, and
        // comes before the fields of the block are read.
        ChReset(target);
        return 0;
    }

    // Reads the count and then that many keys into a local list, which replaces the leaf's keys
    // once the last one is complete. A count of 0 or less is accepted and leaves the keys as they
    // are.
    int size(FILE* f) {
        int n;
        if (!ChGetInt(f, &n)) return -1;
        if (n <= 0) return 0;
        if (n > CH_MAX_KEYS) {
            ChTokenFail(f, "key count %d of channel \"%s\" is too large", n, target->name.c_str());
            return -1;
        }
        if (!ChGetToken(f, "Key")) {
            ChTokenFail(f, "channel \"%s\": \"Key\" expected after \"Size\"", target->name.c_str());
            return -1;
        }
        // Keys are added as they are read, so a large count in a short file costs nothing.
        std::vector<ChannelKeyRecord> keys;
        // The reservation is capped: a count of 1000000 reserves 4096 entries at first, and the
        // vector grows from there as keys really arrive.
        keys.reserve(static_cast<size_t>(std::min(n, 4096)));
        for (int i = 0; i < n; ++i) {
            ChannelKeyRecord key{};
            // Both slopes start as automatic, because the writer mentions these flags just when
            // they are off.
            key.rightAutomatic = key.leftAutomatic = 1;
            ChGetLine(f);
            if (!readKey(f, &key)) {
                if (!errorRecorded())
                    ChTokenFail(f, "channel \"%s\": key %d of %d is incomplete",
                                target->name.c_str(), i, n);
                target->keys.clear();
                return -1;
            }
            keys.push_back(key);
        }
        target->keys = std::move(keys);
        // Marks the keys as changed, as each place in this code that fills keys does.
        target->keysChanged = 1;
        ChSortKeys(target); // a hand-edited file may list its keys out of order
        return 0;
    }

    // Return values steer the parser: 0 continues, 1 closes the block, -1 reports failure. Once
    // "ChannelEnd" has cleared target, a further call fails at the first test.
    int operator()(FILE* f, int word) {
        if (!target) return -1;
        int kind;
        float value;
        switch (word) {
        case B_CHANNEL:
            return channel(f);
        case B_INTERP:
        case B_EXTRAP: {
            char name[CH_WORD_SIZE];
            if (!ChGetString(f, name)) return -1;
            const ChMixRecord* table = word == B_INTERP ? interpNames : extrapNames;
            // An unknown name leaves kind at -1. It is then ignored and the setting keeps its
            // value, so the read does not fail over it.
            kind = -1;
            for (const ChMixRecord* r = table; r->value >= 0; ++r)
                if (strcmp(r->name, name) == 0) kind = r->value;
            if (kind >= 0) {
                if (word == B_INTERP) {
                    target->interpolation = kind;
                    target->keysChanged = 1;
                } else {
                    target->extrapolation = kind;
                }
            }
            return 0;
        }
        case B_VALUE:
            if (!ChGetFloat(f, &value)) return -1;
            target->value = value;
            return 0;
        case B_DEFAULT:
            // The number is read to move past it and then dropped; the channel's default does not
            // come from the file.
            return ChGetFloat(f, &value) ? 0 : -1;
        case B_SIZE:
            return size(f);
        case B_END:
            return 1;
        case B_CHANNELEND:
            // "End" and "ChannelEnd" both return 1, so the null target is what tells readGroup
            // that no more blocks follow.
            target = nullptr;
            return 1;
        default:
            // "FullName" and a "Key" met outside size() end up here and have no effect.
            return 0;
        }
    }
};

// Reads one block into reader.target; true when it closed with "End" or "ChannelEnd".
bool readBlock(FILE* f, BlockReader& reader) {
    // The leaf is remembered for the error text, because target may be null or point elsewhere
    // after the parse.
    Channel* leaf = reader.target;
    if (ChTokenParseFile(f, blockWords, [&reader](FILE* s, int w) { return reader(s, w); }))
        return true;
    if (!errorRecorded())
        ChTokenFail(f,
                    feof(f) ? "the file ends inside the block of channel \"%s\""
                            : "bad block of channel \"%s\"",
                    leaf ? leaf->name.c_str() : "");
    return false;
}

// Reads a group's blocks into a scratch copy of it, which replaces the group's contents only
// when every block was read.
bool readGroup(FILE* f, Channel* group, bool selectedOnly) {
    if (!f || !group) return false;
    Channel* scratch = ChCopy(group);
    if (!scratch) return ChTokenFail(f, "out of memory");
    ChReset(scratch);
    BlockReader reader{scratch, nullptr};
    bool ok = true;
    for (Channel* leaf = firstLeaf(scratch); leaf; leaf = nextLeaf(scratch, leaf)) {
        if (selectedOnly && !leaf->selected) continue;
        // This is the positional choice for the next block; its "Channel" line can still redirect
        // it by name.
        reader.target = leaf;
        if (!readBlock(f, reader)) {
            ok = false;
            break;
        }
        if (!reader.target) break; // "ChannelEnd"
    }
    if (ok) ChCopyInnarsNoCB(scratch, group);
    ChDispose(&scratch);
    return ok;
}

// Writes one block per leaf, in tree order; nodes with children get none of their own. Names are
// built relative to root, which may differ from group, and root itself goes by its own name. With
// end false no "ChannelEnd" is written, so more blocks can follow.
bool saveGroup(FILE* f, Channel* group, Channel* root, const Scale& s, bool end) {
    if (!f || !group) return false;
    // The former value is put back at the end, so a nested save does not disturb the outer one.
    Channel* before = savingGroup;
    savingGroup = group;
    char name[CH_FULL_NAME_SIZE];
    for (Channel* c = group; c; c = ChGetNext(group, c, nullptr)) {
        if (c->child) continue;
        const char* n = c == root ? c->name.c_str() : ChGetFullName(c, root, name);
        writeBlock(f, c, n, s);
    }
    if (end) {
        int level = ChGetIndentLevel();
        // "ChannelEnd" closes the whole list and not one block, so it is written at level 0
        // whatever the caller's level is, which is then restored.
        ChSetIndentLevel(0);
        ChPutString(f, "ChannelEnd");
        ChSetIndentLevel(level);
    }
    savingGroup = before;
    return true;
}

} // namespace

FILE* ChSaveOpenFileAscii(const char* path) {
    if (path && LibraryPathInRoot(path)) { // a page whose folder is not set: never in the root
        errno = EACCES;
        return nullptr;
    }
    return path ? fopen(path, "w") : nullptr;
}

FILE* ChReadOpenFileAscii(const char* path) {
    FILE* f = path ? OutsideFileStreamChecked(path, OUTSIDE_LIST_BOUND) : nullptr;
    if (f) {
        ChTokenBegin(f);
        // Clearing the old error here matters to errorRecorded(): text left from an earlier file
        // would suppress the messages for this one.
        ChTokenClearError();
    }
    return f;
}

void ChCloseFileAscii(FILE* stream) {
    if (stream) fclose(stream);
}

void ChWriteHeader(FILE* stream) {
    ChPutFileHeader(stream, "ChannelFileVersion", "1.4");
}

// Tokens before the header word are passed over, and reaching the end of the file without it is an
// error. The version number is handed back but not compared with anything, so accepting or
// refusing a version is up to the caller.
int ChReadHeader(FILE* stream, float* version) {
    if (!stream) return 0;
    while (!ChGetToken(stream, "ChannelFileVersion"))
        if (ChTokenAtEnd(stream)) return ChTokenFail(stream, "no \"ChannelFileVersion\" header");
    float v;
    if (!ChGetFloat(stream, &v)) return ChTokenFail(stream, "the file version is missing");
    if (version) *version = v;
    ChGetLine(stream);
    return 1;
}

int ChReadVersionAscii(const char* path, float* version) {
    FILE* f = ChReadOpenFileAscii(path);
    if (!f) return 0;
    int ok = ChReadHeader(f, version);
    ChCloseFileAscii(f);
    return ok;
}

int ChSaveOneAscii(FILE* stream, Channel* leaf) {
    if (!stream || !leaf) return 0;
    char name[CH_FULL_NAME_SIZE];
    // savingGroup is null outside a group save, and then the leaf's bare name is written. During
    // one, the name is relative to that group.
    const char* n = !savingGroup || leaf == savingGroup ? leaf->name.c_str()
                                                        : ChGetFullName(leaf, savingGroup, name);
    writeBlock(stream, leaf, n, Scale{});
    return 1;
}

int ChSaveOneAsciiName(FILE* stream, Channel* leaf, Channel* root) {
    if (!stream || !leaf) return 0;
    char name[CH_FULL_NAME_SIZE];
    writeBlock(stream, leaf, leaf == root ? leaf->name.c_str() : ChGetFullName(leaf, root, name),
               Scale{});
    return 1;
}

int ChSaveGroupAscii(FILE* stream, Channel* group) {
    return saveGroup(stream, group, group, Scale{}, true);
}

int ChSaveAscii(const char* path, Channel* group) {
    FILE* f = ChSaveOpenFileAscii(path);
    if (!f) return 0;
    ChWriteHeader(f);
    int ok = ChSaveGroupAscii(f, group);
    if (fclose(f) != 0) ok = 0; // a full disk shows at the close
    return ok;
}

// A mode outside 0 to 7 or a factor that is not positive returns 0 before anything is written.
int ChScaleOneAsciiName(FILE* stream, Channel* leaf, Channel* root, int mode, float factor) {
    Scale s;
    if (!stream || !leaf || !scaleFor(mode, factor, &s)) return 0;
    char name[CH_FULL_NAME_SIZE];
    writeBlock(stream, leaf, leaf == root ? leaf->name.c_str() : ChGetFullName(leaf, root, name),
               s);
    return 1;
}

int ChScaleSaveGroupAscii(FILE* stream, Channel* group, Channel* root, int mode, float factor) {
    Scale s;
    if (!scaleFor(mode, factor, &s)) return 0;
    return saveGroup(stream, group, root, s, false);
}

// Reads into a copy, so a failed read leaves leaf as it was. With a null group the reader does not
// look for a leaf by name: the block fills this leaf whatever name it carries.
int ChReadOneAscii(FILE* stream, Channel* leaf) {
    if (!stream || !leaf) return 0;
    Channel* scratch = ChCopy(leaf);
    if (!scratch) return 0;
    BlockReader reader{nullptr, scratch};
    bool ok = readBlock(stream, reader);
    if (ok) ChCopyInnarsNoCB(scratch, leaf);
    // scratch is held apart from reader.target, which may have become null at "ChannelEnd", so the
    // copy can be released either way.
    ChDispose(&scratch);
    return ok;
}

int ChReadGroupAscii(FILE* stream, Channel* group) {
    return readGroup(stream, group, false);
}

namespace {
int readFile(const char* path, Channel* group, bool selectedOnly) {
    FILE* f = ChReadOpenFileAscii(path);
    if (!f) return 0;
    float version;
    // The header must be consumed first, since the block reader starts where it stops. The short
    // circuit keeps a file without a valid header from reaching the group.
    int ok = ChReadHeader(f, &version) && readGroup(f, group, selectedOnly);
    ChCloseFileAscii(f);
    return ok;
}
} // namespace

int ChReadAscii(const char* path, Channel* group) {
    return readFile(path, group, false);
}

int ChReadAsciiSelected(const char* path, Channel* group) {
    return readFile(path, group, true);
}

// Samples the channel at even steps and writes a table: a line with row and column counts, then
// one row per frame with a value for each leaf. Numbers are printed with three decimals, so
// reading the table back gives rounded values.
int ChWriteRawKeys(const char* path, Channel* channel, float first, float last, float step) {
    const ChCNumbers numbers;
    if (!channel || !path || !(step > 0)) return 0; // a step of 0 or less would never end
    FILE* f = fopen(path, "w");
    if (!f) return 0;
    std::vector<float> frames;
    for (long i = 0;; ++i) {
        // Each frame is computed from its index, so rounding errors do not add up as they would
        // with repeated addition. A last frame that is hit exactly is included: 1 to 2 in steps of
        // 0.5 gives 1, 1.5 and 2.
        float frame = first + static_cast<float>(i) * step;
        if (frame > last) break;
        frames.push_back(frame);
    }
    std::vector<Channel*> leaves;
    for (Channel* c = firstLeaf(channel); c; c = nextLeaf(channel, c))
        leaves.push_back(c);
    if (frames.empty() || leaves.empty()) {
        fclose(f);
        return 0;
    }
    if (!channel->child) {
        fprintf(f, "%d 1\n", static_cast<int>(frames.size()));
        for (float frame : frames)
            fprintf(f, "%8.3f %10.3f\n", static_cast<double>(frame),
                    static_cast<double>(ChGetInterpolatedValue(channel, frame)));
    } else {
        fprintf(f, "%d %d\n", static_cast<int>(frames.size()), static_cast<int>(leaves.size()));
        for (float frame : frames) {
            fprintf(f, "%8.3f", static_cast<double>(frame));
            for (Channel* c : leaves)
                fprintf(f, " %10.3f ", static_cast<double>(ChGetInterpolatedValue(c, frame)));
            fputc('\n', f);
        }
    }
    return fclose(f) == 0;
}

// Reads the whole table before it touches the channel, so a malformed or short file leaves the old
// keys in place. Columns are matched to leaves by tree order alone, as the table holds no names.
int ChReadRawKeys(const char* path, Channel* channel) {
    if (!channel) return 0;
    FILE* f = ChReadOpenFileAscii(path);
    if (!f) return 0;
    int rows = 0, columns = 0;
    std::vector<Channel*> leaves;
    for (Channel* c = firstLeaf(channel); c; c = nextLeaf(channel, c))
        leaves.push_back(c);
    std::vector<float> table;
    bool ok = ChGetInt(f, &rows) && ChGetInt(f, &columns);
    if (ok && rows <= 0) ok = ChTokenFail(f, "row count %d is not positive", rows);
    // The column count excludes the frame column, so it must equal the number of leaves exactly.
    if (ok && columns != static_cast<int>(leaves.size()))
        ok = ChTokenFail(f, "%d value columns for %d channels", columns,
                         static_cast<int>(leaves.size()));
    // Rows are stored as they are read: a large count in a short file costs nothing.
    for (long i = 0; ok && i < static_cast<long>(rows) * (columns + 1); ++i) {
        float v;
        if (!ChGetFloat(f, &v)) {
            ok = errorRecorded() ? 0
                                 : ChTokenFail(f, "the table ends in row %ld of %d",
                                               i / (columns + 1) + 1, rows);
            break;
        }
        table.push_back(v);
    }
    ChCloseFileAscii(f);
    if (!ok) return 0;
    // Frames are sorted: a table is written in frame order but may be edited by hand.
    std::vector<int> order(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        order[static_cast<size_t>(i)] = i;
    auto frameOf = [&](int row) { return table[static_cast<size_t>(row) * (columns + 1)]; };
    // The stable sort keeps rows with equal frames in file order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return frameOf(a) < frameOf(b); });
    // The leaf pointers collected above are used after this call, so it must leave the nodes of
    // the tree in place.
    ChReset(channel);
    for (size_t l = 0; l < leaves.size(); ++l) {
        Channel* c = leaves[l];
        try {
            c->keys.resize(static_cast<size_t>(rows));
        } catch (const std::bad_alloc&) {
            // Some leaves may already hold new keys when memory runs out, so the whole channel is
            // reset to avoid a half-filled group.
            ChReset(channel);
            return 0;
        }
        for (int i = 0; i < rows; ++i) {
            ChannelKeyRecord& k = c->keys[static_cast<size_t>(i)];
            k = ChannelKeyRecord{};
            k.rightAutomatic = k.leftAutomatic = 1;
            k.frame = frameOf(order[static_cast<size_t>(i)]);
            // The extra 1 skips the frame column. With two value columns, row 4 and leaf 1 read
            // entry 4 * 3 + 1 + 1 = 14.
            k.value =
                table[static_cast<size_t>(order[static_cast<size_t>(i)]) * (columns + 1) + l + 1];
        }
        // The table carries no slopes, so the leaves are set to linear.
        c->interpolation = CH_INTERP_LINEAR;
        c->keysChanged = 1;
    }
    return 1;
}
