// File headers and the binary text files: "TEXT PLAIN" records of one layer and "TEXT GENERATOR"
// files of several, big-endian, each with an optional animation file of channel groups read in
// step. A record that is short, unknown or out of its limits gives none: the partly read layer
// is destroyed and nothing outside the records is touched.
#include "text/txfile.h"

#include "base/outsidefile.h"
#include "base/strpath.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "text/txedit.h"
#include "text/txgen.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

const char txMagic[] = "VANTREL SYSTEM'S STUFF";
// With loadFont unset, font names from files are used as they stand.
TxFileHookTable TxFileHooks;

namespace {

// Must equal the length of txMagic without its terminator; the binary and ASCII headers both
// compare this many characters.
constexpr int kMagicLength = 22;
constexpr int kFontNameLimit = 511; // longer binary font names refuse the record
constexpr int kCodeBytesLimit = 3;  // 255 bytes of one code beyond which the record is refused

// Most significant byte first, whatever the machine's order: 00 00 01 02 gives 258. On a short
// read *v is not written.
bool readU32(FILE* f, uint32_t* v) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    *v = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

// The same four bytes taken as a signed number, so FF FF FF FF is -1. Callers must therefore
// expect negative counts and lengths.
bool readInt(FILE* f, int* v) {
    uint32_t u;
    if (!readU32(f, &u)) return false;
    *v = int32_t(u);
    return true;
}

bool readFloat(FILE* f, float* v) {
    uint32_t u;
    if (!readU32(f, &u)) return false;
    // The bits are copied, not converted: 3F 80 00 00 becomes 1.0. Any bit pattern gets through,
    // NaN included.
    std::memcpy(v, &u, 4);
    return true;
}

bool writeFloat(FILE* f, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    const unsigned char b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    return std::fwrite(b, 1, 4, f) == 4;
}

// Compares the next characters with the text; a line end stops the reading early.
bool readText(FILE* f, const char* text, int n) {
    // On a mismatch the stream stays just past the differing byte; nothing is put back.
    for (int i = 0; i < n; ++i) {
        const int c = std::fgetc(f);
        if (c == EOF || c == '\n' || c != (unsigned char)text[i]) return false;
    }
    return true;
}

// The leaves of a group, depth first.
int leaves(Channel* group, Channel** out, int max) {
    int n = 0;
    for (Channel* c = group; c && n < max; c = ChGetNext(group, c, nullptr))
        if (!ChIsGroup(c)) out[n++] = c;
    return n;
}

// Moves the animation stream past the next word "End", so the following group starts at the right
// place. Running out of words first is a failure.
bool skipToEnd(FILE* anim) {
    char word[CH_WORD_SIZE];
    while (ChGetString(anim, word))
        if (std::strcmp(word, "End") == 0) return true;
    return false;
}

// Values of the group's leaves, depth first, after its animation when there is one.
bool readGroupValues(FILE* f, FILE* anim, Channel* group, int count) {
    // The animation is read before the binary values, so the ChSetValue calls below act on
    // channels that already have it.
    if (anim && !ChReadGroupAscii(anim, group)) return false;
    Channel* leaf[32];
    // Room for 32 leaves is more than the 8 or 20 that callers expect, so a group with too many
    // leaves shows up as a mismatch instead of being cut to fit.
    if (leaves(group, leaf, 32) != count) return false;
    for (int i = 0; i < count; ++i) {
        float v;
        if (!readFloat(f, &v)) return false;
        ChSetValue(leaf[i], v);
    }
    return true;
}

// The order is fixed by the format: eight channel values, position, then centre, with the
// animation's "End" consumed between the last two. A failure leaves the transform partly set, and
// TxReadF then destroys the whole layer.
bool readTransform(FILE* f, FILE* anim, TxXfmRec* xfm) {
    float t[2], c[2];
    if (!readGroupValues(f, anim, xfm->group, 8)) return false;
    if (!readFloat(f, &t[0]) || !readFloat(f, &t[1])) return false;
    TxXfmSetPos(xfm, t);
    if (anim && !skipToEnd(anim)) return false;
    if (!readFloat(f, &c[0]) || !readFloat(f, &c[1])) return false;
    TxXfmSetCentre(xfm, c);
    return true;
}

bool readParagraph(FILE* f, FILE* anim, TxParaRec* p) {
    if (!readTransform(f, anim, &p->xfm)) return false;
    TxRulerRec& r = p->ruler;
    int just;
    float left, indent, right, shadow[2];
    if (!readInt(f, &just) || !readFloat(f, &left) || !readFloat(f, &indent) ||
        !readFloat(f, &right))
        return false;
    // The number comes straight from the file, so it is checked against the first and last
    // justification before it reaches the ruler.
    if (just < Justify_Left || just > Justify_Title_Right) return false;
    r.justification = just;
    r.leftMargin = left;
    r.leftIndent = indent;
    r.rightMargin = right;
    // Twenty leaf values of the ruler group come next, then the shadow offset, which is set
    // through the shadows transform.
    if (!readGroupValues(f, anim, r.ruler, 20)) return false;
    if (!readFloat(f, &shadow[0]) || !readFloat(f, &shadow[1])) return false;
    TxXfmSetPos(&r.shadows, shadow);
    if (anim && !skipToEnd(anim)) return false;
    return true;
}

// Falls back to Helvetica when the hook returns null or an empty name. The new entry is referenced
// before the old one is released, so naming the current font again cannot free it.
void setCurrentFont(TxDocRec* doc, const char* name) {
    const char* loaded = TxFileHooks.loadFont ? TxFileHooks.loadFont(name) : name;
    TxFontNameRec* e =
        TxAttRefFontName(doc, TxAttAddFontName(doc, loaded && *loaded ? loaded : "Helvetica"));
    TxAttUnrefFontName(doc, doc->curFontName);
    doc->curFontName = e;
}

// One attribute record after its zero byte; false when the record fails.
bool readAttribute(FILE* f, FILE* anim, TxDocRec* doc, int* items, int count) {
    // Most kinds only change the document's current attributes, which later characters take. Kind
    // 5 ends a paragraph and is the only one that advances items. A kind without a case uses up
    // its four bytes and reading goes on.
    int kind;
    if (!readInt(f, &kind)) return false;
    switch (kind) {
    case 0:
        return false;
    case 1: {
        // All twelve floats are read before any current colour changes.
        float c[12];
        for (float& v : c)
            if (!readFloat(f, &v)) return false;
        std::memcpy(doc->curFill, c, sizeof doc->curFill);
        std::memcpy(doc->curOutline, c + 4, sizeof doc->curOutline);
        std::memcpy(doc->curDrop, c + 8, sizeof doc->curDrop);
        return true;
    }
    case 2: {
        int length;
        // The length is checked before the read because name has room for 511 bytes and the
        // terminator added below.
        if (!readInt(f, &length) || length < 0 || length > kFontNameLimit) return false;
        char name[kFontNameLimit + 1];
        if (std::fread(name, 1, size_t(length), f) != size_t(length)) return false;
        name[length] = '\0';
        setCurrentFont(doc, name);
        return true;
    }
    case 3:
        return readFloat(f, &doc->curFontSize);
    case 4: {
        int style;
        if (!readInt(f, &style)) {
            std::printf("Old io style = %i\n", doc->curStyle);
            return false;
        }
        // The fill bit is set whatever the file holds.
        doc->curStyle = style | TX_FILL;
        return true;
    }
    case 5: {
        // The bare document already has its last paragraph, so the record that reaches count fills
        // that one instead of inserting another. With count 5 for A, B, end, C, end, the first end
        // is item 3 and inserts a paragraph; the second is item 5 and uses lastPara.
        ++*items;
        TxParaRec* p;
        if (*items >= count) {
            p = doc->lastPara;
            TxAttSetChar(doc, doc->lastTok, TX_ATT_ALL);
        } else {
            TxTokRec* end = TxParaInsert(doc);
            if (!end) return false;
            p = end->para;
        }
        return readParagraph(f, anim, p);
    }
    case 6:
        return readFloat(f, &doc->curKern);
    case 8:
        return readFloat(f, &doc->curItalic);
    default:
        return true;
    }
}

// A document or generator file from outside, opened the one safe way (a regular file, read no
// further than the bound); what cannot be opened is null, as the readers expect.
FILE* openRead(const char* path) {
    OutsideFileStatus status;
    return path ? OutsideFileStream(path, OUTSIDE_LIST_BOUND, &status) : nullptr;
}

// Replaces the suffix: "a/b.txt" with "txa" gives "a/b.txa". The caller frees the result.
char* withSuffix(const char* path, const char* suffix) {
    char* base = StrStripSuffix(path);
    if (!base) return nullptr;
    char* out = StrCat(base, ".", suffix, nullptr);
    std::free(base);
    return out;
}

} // namespace

// The kind is written without a length or terminator, so a reader must know which kind it expects.
// The result is 1 only if all three parts were written.
int MagicWriteBinaryHeader(FILE* file, const char* kind, float version) {
    const size_t n = std::strlen(kind);
    return std::fwrite(txMagic, 1, kMagicLength, file) == kMagicLength &&
           std::fwrite(kind, 1, n, file) == n && writeFloat(file, version);
}

// Returns the version, or -1 when the header does not match or is cut short. The stream is then
// left somewhere inside the header, so a caller wanting to try another kind must rewind it.
float MagicReadBinaryHeader(FILE* file, const char* kind) {
    if (!file || !readText(file, txMagic, kMagicLength)) return -1;
    if (!readText(file, kind, int(std::strlen(kind)))) return -1;
    float v;
    return readFloat(file, &v) ? v : -1;
}

void MagicWriteAsciiHeader(FILE* file, const char* kind, float version) {
    ChCNumbers c;
    if (kind)
        std::fprintf(file, "%s\n%s\n%g\n", txMagic, kind, double(version));
    else
        std::fprintf(file, "%s\n%g\n", txMagic, double(version));
}

// Reads what MagicWriteAsciiHeader writes, one item per line. The kind must be null exactly when
// it was null in writing, or the lines no longer match up. Only the beginnings of lines are
// compared, so text after the magic or the kind is ignored.
float MagicReadAsciiHeader(FILE* file, const char* kind) {
    ChCNumbers c;
    char line[4096];
    if (!std::fgets(line, sizeof line, file) || std::strncmp(line, txMagic, kMagicLength) != 0)
        return -1;
    if (kind &&
        (!std::fgets(line, sizeof line, file) || std::strncmp(line, kind, std::strlen(kind)) != 0))
        return -1;
    float v;
    if (!std::fgets(line, sizeof line, file) || std::sscanf(line, "%f", &v) != 1) return -1;
    return v;
}

// Builds one layer from the stream: header, layer transform, centring byte, item count, then
// characters and attribute records. The caller gets a complete, paginated layer or null, and keeps
// ownership of both streams.
TxDocRec* TxReadF(FILE* file, FILE* animation, TxAttPool* pool) {
    if (!file) return nullptr;
    const float version = MagicReadBinaryHeader(file, "TEXT PLAIN");
    // Written as a negated range so that NaN, which fails every comparison, is refused along with
    // -1 and versions above 1.
    if (!(version >= 0 && version <= 1.0f)) return nullptr;
    ChCNumbers c;
    TxDocRec* doc = TxdDocMakeBare(pool);
    if (!doc) return nullptr;
    doc->curStyle = TX_FILL;
    bool ok = readTransform(file, animation, &doc->xfm);
    int centred = 0, count = 0;
    if (ok) {
        centred = std::fgetc(file);
        ok = centred != EOF && readInt(file, &count);
    }
    // The count covers characters and paragraph ends. Other attribute records do not advance
    // items, and a count of 0 or less reads none.
    for (int items = 0; ok && items < count;) {
        const int b = std::fgetc(file);
        // A zero byte announces an attribute record; any other byte starts a character code.
        if (b == EOF) {
            ok = false;
        } else if (b != 0) {
            // 255 continues the code: FF 41 is 0xFF41.
            uint32_t code = uint32_t(b);
            // FF 41 goes from 255 to 255 * 256 + 65 = 0xFF41 and stops, since 41 is not 255. FF FF
            // 41 gives 0xFFFF41. A third FF makes 0xFFFFFF, which is over the limit, and the
            // record is refused.
            for (int runs = b == 255 ? 1 : 0; ok && runs > 0;) {
                const int next = std::fgetc(file);
                if (next == EOF) {
                    ok = false;
                    break;
                }
                code = code * 256 + uint32_t(next);
                if (next != 255) break;
                if (++runs > kCodeBytesLimit || code > 0x7FFFFF) ok = false;
            }
            // Paragraph ends come from paragraph records only: a character 10 would belong to
            // no paragraph.
            if (code == 10) ok = false;
            if (ok) TxCharInsert(doc, int(code));
            ++items;
        } else {
            ok = readAttribute(file, animation, doc, &items, count);
        }
    }
    // A document for which TxDocNests answers yes is dropped just like one that failed to read.
    if (!ok || TxDocNests(doc)) {
        TxDocKill(doc);
        return nullptr;
    }
    TxDocPaginateAll(doc);
    if (centred) TxdDocSetCentred(doc, 1);
    return doc;
}

TxDocRec* TxdReadF(FILE* file, FILE* animation, TxAttPool* pool) {
    return TxReadF(file, animation, pool);
}

// An animation path that cannot be opened fails the whole read instead of giving a still layer.
// Passing null is the way to ask for one.
TxDocRec* TxRead(const char* path, const char* animationPath, TxAttPool* pool) {
    FILE* f = openRead(path);
    if (!f) return nullptr;
    FILE* a = nullptr;
    if (animationPath) {
        a = openRead(animationPath);
        if (!a) {
            std::fclose(f);
            return nullptr;
        }
        // Done once per opened stream, here and in readGenerator, and not in TxReadF, which
        // TxgReadF calls repeatedly on one stream that must carry on where the last layer ended.
        ChTokenBegin(a);
    }
    TxDocRec* doc = TxReadF(f, a, pool);
    std::fclose(f);
    if (a) std::fclose(a);
    return doc;
}

TxDocRec* TxdRead(const char* path, TxAttPool* pool) {
    char* txt = withSuffix(path, "txt");
    char* txa = withSuffix(path, "txa");
    TxDocRec* doc = txt && txa ? TxRead(txt, txa, pool) : nullptr;
    std::free(txt);
    std::free(txa);
    return doc;
}

TxDocRec* TxdReadNoAnim(const char* path, TxAttPool* pool) {
    char* txt = path ? StrAddSuffix(path, "txt") : nullptr;
    TxDocRec* doc = txt ? TxRead(txt, nullptr, pool) : nullptr;
    std::free(txt);
    return doc;
}

// Each layer in the file is a full record with its own header, read by TxReadF into the
// generator's pool. Layers are added as they are read: if the second of three fails, the first
// stays in the generator and the result is 0.
int TxgReadF(FILE* file, FILE* animation) {
    if (!theGen || !file) return 0;
    const float version = MagicReadBinaryHeader(file, "TEXT GENERATOR");
    if (!(version >= 0 && version <= 1.0f)) return 0;
    int count;
    if (!readInt(file, &count)) return 0;
    for (int i = 0; i < count; ++i) {
        TxDocRec* doc = TxReadF(file, animation, theGen->pool);
        if (!doc) return 0;
        TxgAddNewDoc(doc);
    }
    return 1;
}

namespace {
int readGenerator(const char* path, bool animation) {
    char* ttg = withSuffix(path, "ttg");
    char* atg = animation ? withSuffix(path, "atg") : nullptr;
    int ok = 0;
    FILE* f = ttg ? openRead(ttg) : nullptr;
    FILE* a = atg ? openRead(atg) : nullptr;
    // When animation is wanted both files must open; otherwise the text file is enough. The
    // closing and freeing below run in either case.
    if (f && (a || !animation)) {
        if (a) ChTokenBegin(a);
        ok = TxgReadF(f, a);
    }
    if (f) std::fclose(f);
    if (a) std::fclose(a);
    std::free(ttg);
    std::free(atg);
    return ok;
}
} // namespace

int TxgRead(const char* path) {
    return path ? readGenerator(path, true) : 0;
}

int TxgReadNoAnim(const char* path) {
    return path ? readGenerator(path, false) : 0;
}

int TxgReadDoc(const char* path) {
    if (!theGen) return 0;
    TxDocRec* doc = TxdRead(path, theGen->pool);
    if (!doc) return 0;
    TxgAddNewDoc(doc);
    return 1;
}

// Inserts the file's characters through the document's insert calls, so the document needs a
// cursor. Pagination waits until the end instead of running for each character.
int TxImportAsciiF(FILE* file, TxDocRec* doc, int multiByte) {
    if (!doc || !file || !doc->cursor) return 0;
    for (int b; (b = std::fgetc(file)) != EOF;) {
        if (b == 13 || b == 10) {
            TxParaInsert(doc);
        } else if (multiByte && (b & 0x80)) {
            // Two bytes make one code, with the top bit of each removed: B0 A1 gives 0x30 * 256 +
            // 0x21 = 0x3021. A first byte with nothing after it is dropped, and the import still
            // succeeds.
            const int second = std::fgetc(file);
            if (second == EOF) break;
            TxCharInsert(doc, (b & 0x7F) * 256 + (second & 0x7F));
        } else {
            TxCharInsert(doc, b);
        }
    }
    TxDocPaginateAll(doc);
    return 1;
}

int TxImportAscii(const char* path, TxDocRec* doc, int multiByte) {
    FILE* f = openRead(path);
    if (!f) return 0;
    const int ok = TxImportAsciiF(f, doc, multiByte);
    std::fclose(f);
    return ok;
}

int TxExportAsciiF(FILE* file, TxDocRec* doc) {
    if (!doc || !file || !doc->cursor) return 0;
    // One byte is written per token, so a code above 255 keeps only its low byte: 0x3021 is
    // written as 0x21.
    for (TxTokRec* t = doc->firstTok; t; t = t->next)
        std::fputc(t->code == 10 ? 10 : t->code & 0xFF, file);
    return std::ferror(file) ? 0 : 1;
}

int TxExportAscii(const char* path, TxDocRec* doc) {
    FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) return 0;
    int ok = TxExportAsciiF(f, doc);
    // Buffered text may reach the disk only at the close, so a failure there also makes the export
    // fail.
    if (std::fclose(f) != 0) ok = 0;
    return ok;
}

int TxdImportAsciiF(FILE* file, TxDocRec* doc, int multiByte) {
    if (!doc) return 0;
    const int ok = TxImportAsciiF(file, doc, multiByte);
    // The old selection is deleted after the new text is in, and the layout is then redone because
    // the deletion changed it.
    if (doc->selEnd) TxdDelete(doc);
    TxDocPaginateAll(doc);
    return ok;
}

int TxdImportAscii(const char* path, TxDocRec* doc, int multiByte) {
    if (!doc) return 0;
    // The file is opened before the document is touched, so a path that cannot be read leaves the
    // selection in place.
    FILE* f = openRead(path);
    if (!f) return 0;
    const int ok = TxdImportAsciiF(f, doc, multiByte);
    std::fclose(f);
    return ok;
}

int TxdExporttAsciiF(FILE* file, TxDocRec* doc) {
    if (!doc) return 0;
    TxDocPaginateAll(doc);
    return TxExportAsciiF(file, doc);
}

int TxdExportAscii(const char* path, TxDocRec* doc) {
    if (!doc) return 0;
    TxDocPaginateAll(doc);
    return TxExportAscii(path, doc);
}

int TxgCurImportAscii(const char* path, int multiByte) {
    if (!theGen || !theGen->current) return 0;
    return TxdImportAscii(path, theGen->current, multiByte);
}
