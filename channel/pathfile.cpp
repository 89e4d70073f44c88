// Motion path files.
#include "channel/pathfile.h"

#include "base/outsidefile.h"
#include "channel/channel.h"
#include "channel/path.h"
#include "channel/token.h"
#include "channel/vmath.h"

#include <cstring>

namespace {

// ChTokenParse returns a word's index in this table, and the enum below names those indices, so
// both lists have to keep the same order. The null ends the search.
const char* const pathKeyWords[] = {
    "Frame",      "Position", "RightTangent", "LeftTangent", "AutomaticTangent",
    "Continuity", "Lock",     "LockIndex",    "End",         nullptr};
enum {
    PK_FRAME,
    PK_POSITION,
    PK_RIGHT,
    PK_LEFT,
    PK_AUTO,
    PK_CONTINUITY,
    PK_LOCK,
    PK_LOCKINDEX,
    PK_END
};

// 16777216 keys. A larger count fails before a key is allocated.
constexpr int CH_PATH_MAX_KEYS = 1 << 24;

// A non-empty text means that a token reader has already said what went wrong, in more detail than
// the messages here.
bool pathErrorRecorded() {
    return ChTokenErrorText()[0] != '\0';
}

// Reads one key's fields. The key ends at "End" (and the word after it) or at a word that is
// not a key keyword. 1 read, 0 failed.
int readPathKey(FILE* f, ChPathKeyRecord* key, int index) {
    char word[CH_WORD_SIZE];
    bool any = false;
    for (;;) {
        if (!ChGetString(f, word)) {
            if (!pathErrorRecorded())
                ChTokenFail(f,
                            any ? "the file ends inside path key %d"
                                : "the file ends before path key %d",
                            index);
            return 0;
        }
        int k = ChTokenParse(pathKeyWords, word);
        // The unknown word is used up. When a key has no "End", the next "Key" lands here and ends
        // it, and the caller goes on with that next key's fields.
        if (k < 0) return 1;
        any = true;
        int ok = 1;
        switch (k) {
        case PK_FRAME:
            ok = ChGetFloat(f, &key->frame);
            break;
        case PK_POSITION:
            ok = ChGetVector(f, key->position);
            break;
        case PK_RIGHT:
            ok = ChGetVector(f, key->rightTangent);
            break;
        case PK_LEFT:
            ok = ChGetVector(f, key->leftTangent);
            break;
        case PK_AUTO:
            ok = ChGetBoolean(f, &key->automaticTangent);
            break;
        case PK_LOCK:
            ok = ChGetBoolean(f, &key->locked);
            break;
        case PK_CONTINUITY:
            ok = ChGetInt(f, &key->continuity);
            break;
        case PK_LOCKINDEX:
            ok = ChGetInt(f, &key->lockIndex);
            if (ok && key->lockIndex < -1)
                return ChTokenFail(f, "path key %d: bad lock index %d", index, key->lockIndex);
            break;
        case PK_END:
            // The word after "End" is the next key's "Key" or, behind the last key, the block's
            // own "End". Taking it here puts the stream at the next key's first field or behind
            // the block, so the caller need not look for either.
            if (!ChGetString(f, word))
                return ChTokenFail(f, "the file ends after path key %d", index);
            return 1;
        }
        if (!ok) {
            if (!pathErrorRecorded()) ChTokenFail(f, "path key %d: a value is missing", index);
            return 0;
        }
    }
}

// Reads a block into scratch (a cleared path): 1 read, 0 failed.
int readPathBlock(FILE* f, ChPathRecord* scratch) {
    // Words before "Dimension" are passed over, so the "Path" keyword and a name of several words
    // need no handling.
    while (!ChGetToken(f, "Dimension"))
        if (ChTokenAtEnd(f)) return ChTokenFail(f, "no path block (\"Dimension\" expected)");
    // The search has just consumed this word, so the loop is started with it and reads the
    // dimension's value first. After that "Closed" and "Dimension" may come in either order, and
    // other words are skipped until "Size".
    char word[CH_WORD_SIZE] = "Dimension";
    int dimension = scratch->dimension;
    while (strcmp(word, "Size") != 0) {
        if (strcmp(word, "Closed") == 0 && !ChGetBoolean(f, &scratch->closed))
            return ChTokenFail(f, "\"Closed\" without a value");
        if (strcmp(word, "Dimension") == 0 && !ChGetInt(f, &dimension))
            return ChTokenFail(f, "\"Dimension\" without a value");
        if (!ChGetString(f, word)) {
            if (!pathErrorRecorded()) ChTokenFail(f, "the file ends before the path's \"Size\"");
            return 0;
        }
    }
    if (dimension < 2 || dimension > 3)
        return ChTokenFail(f, "path dimension %d is not 2 or 3", dimension);
    scratch->dimension = dimension;
    int count;
    if (!ChGetInt(f, &count)) return ChTokenFail(f, "\"Size\" without a key count");
    // An empty path is valid. The block's "End" stays unread and is skipped by the next search for
    // a keyword.
    if (count <= 0) return 1;
    if (count > CH_PATH_MAX_KEYS) return ChTokenFail(f, "path key count %d is too large", count);
    if (!ChGetToken(f, "Key")) return ChTokenFail(f, "\"Key\" expected after the path's size");
    for (int i = 0; i < count; ++i) {
        ChPathKeyRecord* key = ChPathKeyAllocate();
        if (!key) return ChTokenFail(f, "out of memory");
        if (!readPathKey(f, key, i)) {
            delete key;
            return 0;
        }
        if (key->locked && key->lockIndex < 0) key->locked = 0; // tied to no timing key
        // A file may give a z to a 2D path, for example Position 1 2 3; it is dropped.
        if (dimension == 2) key->position[2] = 0;
        ChPathKeyInsertAfter(scratch, scratch->lastKey, key);
    }
    return 1;
}

void putKeyVector(FILE* f, const char* keyword, const float v[3]) {
    ChPutVectorToken(f, keyword, v);
}

} // namespace

FILE* ChPathSaveOpenFileAscii(const char* name) {
    return name ? fopen(name, "w") : nullptr;
}

FILE* ChPathReadOpenFileAscii(const char* name) {
    FILE* f = name ? OutsideFileStreamChecked(name, OUTSIDE_LIST_BOUND) : nullptr;
    if (f) {
        // The token reader keeps one line count and only the first error, so both are reset for
        // the new stream. An error left from an earlier file would hide the errors of this one.
        ChTokenBegin(f);
        ChTokenClearError();
    }
    return f;
}

void ChPathCloseFileAscii(FILE* stream) {
    if (stream) fclose(stream);
}

void ChPathWriteHeader(FILE* stream) {
    ChPutFileHeader(stream, "ChannelPathFileVersion", "1.2");
}

int ChPathReadHeader(FILE* stream, float* version) {
    float v;
    if (!stream || !ChGetFloatToken(stream, "ChannelPathFileVersion", &v))
        return ChTokenFail(stream, "not a path file (\"ChannelPathFileVersion\" expected)");
    if (version) *version = v;
    // Takes the rest of the version line; the date line is passed over later as unknown words.
    ChGetLine(stream);
    return 1;
}

// Levels are set relative to the one found on entry, which is put back at the end, so a block can
// be embedded in an indented file.
int ChPathSaveOneAscii(FILE* stream, ChPathRecord* path) {
    if (!stream || !path) return 0;
    int base = ChGetIndentLevel();
    ChPutStringToken(stream, "Path", path->name);
    ChSetIndentLevel(base + 1);
    ChPutIntToken(stream, "Dimension", path->dimension);
    ChPutBooleanToken(stream, "Closed", path->closed);
    ChPutIntToken(stream, "Size", path->keyCount);
    for (ChPathKeyRecord* k = path->firstKey; k; k = k->next) {
        ChSetIndentLevel(base + 1);
        ChPutString(stream, "Key");
        ChSetIndentLevel(base + 2);
        ChPutFloatToken(stream, "Frame", k->frame);
        putKeyVector(stream, "Position", k->position);
        putKeyVector(stream, "RightTangent", k->rightTangent);
        putKeyVector(stream, "LeftTangent", k->leftTangent);
        ChPutBooleanToken(stream, "AutomaticTangent", k->automaticTangent);
        ChPutIntToken(stream, "Continuity", k->continuity);
        ChPutBooleanToken(stream, "Lock", k->locked);
        ChPutIntToken(stream, "LockIndex", k->lockIndex);
        ChPutString(stream, "End");
    }
    ChSetIndentLevel(base + 1);
    ChPutString(stream, "End");
    ChSetIndentLevel(base);
    ChPutCR(stream);
    return 1;
}

// Reads into a scratch path first, so a failure halfway leaves the caller's path untouched. On
// success the key list is handed over by its pointers.
int ChPathReadOneAscii(FILE* stream, ChPathRecord* path) {
    if (!stream || !path) return 0;
    ChPathRecord* scratch = ChPathAllocate(path->name, path->dimension, nullptr, nullptr);
    if (!scratch) return 0;
    int ok = readPathBlock(stream, scratch);
    if (ok) {
        // The block replaces the path's keys, dimension and closed flag; the rest stays.
        ChPathClear(path);
        path->firstKey = scratch->firstKey;
        path->lastKey = scratch->lastKey;
        path->keyCount = scratch->keyCount;
        path->dimension = scratch->dimension;
        path->closed = scratch->closed;
        // The file has no curve coefficients or lengths, so they have to be worked out again from
        // the keys.
        path->dirty = 1;
        // The keys now belong to path. The scratch list is emptied so that disposing of it below
        // does not free them.
        scratch->firstKey = scratch->lastKey = nullptr;
        scratch->keyCount = 0;
        const float p[3] = {ChGetCurrentValue(path->positionX), ChGetCurrentValue(path->positionY),
                            ChGetCurrentValue(path->positionZ)};
        ChPathSetCurrentValue(path, p);
    }
    ChPathDispose(&scratch);
    return ok;
}

int ChPathSaveAscii(const char* name, ChPathRecord* path) {
    return ChPathArraySaveAscii(name, &path, 1);
}

int ChPathReadAscii(const char* name, ChPathRecord* path) {
    FILE* f = ChPathReadOpenFileAscii(name);
    if (!f) return 0;
    float version;
    int ok = ChPathReadHeader(f, &version);
    if (ok) {
        while (!ChGetToken(f, "Path"))
            if (ChTokenAtEnd(f)) {
                ok = ChTokenFail(f, "no \"Path\" block");
                break;
            }
    }
    if (ok) ok = ChPathReadOneAscii(f, path);
    ChPathCloseFileAscii(f);
    return ok;
}

int ChPathArraySaveAscii(const char* name, ChPathRecord** paths, int n) {
    if (!paths) return 0;
    FILE* f = ChPathSaveOpenFileAscii(name);
    if (!f) return 0;
    ChPathWriteHeader(f);
    int ok = 1;
    for (int i = 0; i < n; ++i)
        ok &= ChPathSaveOneAscii(f, paths[i]);
    // Closing flushes the buffered text, so a write error such as a full disk may show only here.
    if (fclose(f) != 0) ok = 0;
    return ok;
}

int ChPathArrayReadAscii(const char* name, ChPathRecord** paths, int n) {
    if (!paths) return 0;
    FILE* f = ChPathReadOpenFileAscii(name);
    if (!f) return 0;
    float version;
    int ok = ChPathReadHeader(f, &version);
    // No search for "Path" is needed, as each block read skips to its own "Dimension". The first
    // failure ends the loop; paths read before it keep their new keys.
    for (int i = 0; ok && i < n; ++i)
        ok = ChPathReadOneAscii(f, paths[i]);
    ChPathCloseFileAscii(f);
    return ok;
}
