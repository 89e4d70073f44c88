// The layer section of the Text page's setup file: every layer as a block of token text with its
// channels, attribute runs, text runs and paragraphs, from the bottom layer to the top one. The
// reader keeps a layer as far as it could be read, never makes layers the file does not hold,
// and reads text runs and quoted strings of any length.
#include "text/txfile.h"

#include "base/strpath.h"
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/token.h"
#include "text/txedit.h"
#include "text/txgen.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// The row with value -1 ends the searches. The first row doubles as the fallback of nameOf, so an
// unlisted justification such as 9 is written as Justify_Left.
const ChMixRecord justNames[] = {
    {0, "Justify_Left"},        {1, "Justify_Centre"},     {2, "Justify_Right"},
    {3, "Justify_Just"},        {4, "Justify_Title_Left"}, {5, "Justify_Title_Centre"},
    {6, "Justify_Title_Right"}, {-1, "END_OF_TABLE"},
};
// Each style is one bit, so a combined style is the OR of its rows: Underline with Fill is 1 | 4 =
// 5.
const ChMixRecord styleNames[] = {
    {1, "Underline"},  {2, "Outline"},     {4, "Fill"},      {8, "Superscript"},
    {16, "Subscript"}, {32, "DropShadow"}, {64, "Standard"}, {-1, "END_OF_TABLE"},
};

// These values are positions in layerWords, which is what the parser hands to its callback. A
// keyword added to one list must go at the same place in the other.
enum {
    K_COLOUR_FILL,
    K_COLOUR_OUT,
    K_COLOUR_DROP,
    K_FONT_NAME,
    K_FONT_SIZE,
    K_FONT_STYLE,
    K_PARAGRAPH_TYPE,
    K_KERN,
    K_ITALIC,
    K_CENTRE_X,
    K_CENTRE_Y,
    K_HAS_OFFSET,
    K_TEXT_LENGTH,
    K_TEXT,
    K_JUSTIFICATION,
    K_LEFT_MARGIN,
    K_LEFT_INDENT,
    K_RIGHT_MARGIN,
    K_DOC_WIDTH,
    K_DOC_HEIGHT,
    K_EXTRA_CHANNELS,
    K_DOC_INTERP,
    K_END,
    K_END_LAYER,
};
const char* const layerWords[] = {
    "ColourFill",       "ColourOut",          "ColourDrop",  "FontName",    "FontSize",
    "FontStyle",        "ParagraphType",      "Kern",        "ItalicAngle", "TransformCenterX",
    "TransformCenterY", "TransformHasOffset", "TextLength",  "Text",        "Justification",
    "LeftMargin",       "LeftIndent",         "RightMargin", "DocWidth",    "DocHeight",
    "ExtraChannels",    "DocInterpType",      "End",         "EndLayer",    nullptr,
};
// Position 0 is the layer count and position 1 the end of the section; TxgLoad tests for 1
// directly.
const char* const genWords[] = {"NumberOfLayer", "EndGen", nullptr};

// A run is flushed once its count reaches this, so 2500 plain letters become three Text lines of
// 1023, 1023 and 454. The test comes after the append, so a quote added at 1022 takes the count to
// 1024.
constexpr int kRunLimit = 1023;

void comment(FILE* f, const char* text) {
    std::fprintf(f, "#\n# %s\n#\n", text);
}

const char* nameOf(int value, const ChMixRecord* table) {
    for (const ChMixRecord* r = table; r->value != -1; ++r)
        if (r->value == value) return r->name;
    return table[0].name;
}

// The pending text run of the writer.
struct PendingRun {
    std::string bytes; // escaped, for one-byte text
    // Codes of a layer with a nonzero interpType; such a layer leaves bytes empty, and the other
    // kind leaves this empty.
    std::vector<int> codes;
    // Counts what is written, backslashes included: a lone quote counts as 2. For codes it is the
    // number of integers.
    int count = 0;
    void flush(FILE* f, int interp) {
        // An empty run writes nothing, so callers can flush before any attribute line without
        // checking first.
        if (count == 0) return;
        // The length goes first because the reader of integer codes must know how many to take
        // when it meets Text.
        ChPutIntToken(f, "TextLength", count);
        if (interp) {
            ChPutIntVectorToken(f, "Text", int(codes.size()), codes.data());
        } else {
            ChIOIndent(f);
            std::fprintf(f, "Text \"%s\"\n", bytes.c_str());
        }
        bytes.clear();
        codes.clear();
        count = 0;
    }
    void add(FILE* f, int interp, int code) {
        if (interp) {
            codes.push_back(code);
            ++count;
        } else {
            // A one-byte layer keeps the low eight bits of the code.
            const char c = char(code & 0xFF);
            // The reader takes a backslash as an escape, so a backslash is escaped like a quote.
            if (c == '"' || c == '\\') {
                bytes += '\\';
                ++count;
            }
            bytes += c;
            ++count;
        }
        if (count >= kRunLimit) flush(f, interp);
    }
};

const char* fontNameOf(const TxTokRec* t) {
    // Falls back in steps: Helvetica without an instance, then the name from the hook if there is
    // a non-empty one, then the token's own font entry, then Helvetica again.
    if (!t->instance) return "Helvetica";
    if (TxFileHooks.instanceName) {
        const char* n = TxFileHooks.instanceName(t->instance);
        if (n && *n) return n;
    }
    return t->fontName ? t->fontName->name : "Helvetica";
}

// Writes the blocks in the order LibTextLoadDoc reads them back: channel group, transform lines up
// to the first End, ruler lines up to the second. Moving a line across an End hands it to the
// wrong reader.
void writeParagraph(FILE* f, TxDocRec* doc, TxParaRec* p) {
    // "Last" tells the reader to fill in the paragraph a new layer already has; "Inside" makes it
    // insert another.
    ChPutStringToken(f, "ParagraphType", p == doc->lastPara ? "Last" : "Inside");
    std::fputc('\n', f);
    comment(f, "layer paragraph channels");
    ChSaveGroupAscii(f, p->channel);
    // A zero centre is left out, and the reader then leaves that coordinate as it was.
    if (p->xfm.centre[0] != 0) ChPutFloatToken(f, "TransformCenterX", p->xfm.centre[0]);
    if (p->xfm.centre[1] != 0) ChPutFloatToken(f, "TransformCenterY", p->xfm.centre[1]);
    ChPutBooleanToken(f, "TransformHasOffset", p->xfm.offset != nullptr);
    ChPutString(f, "End");
    ChSetIndentLevel(0);
    comment(f, "layer paragraph ruler");
    ChPutStringToken(f, "Justification", nameOf(p->ruler.justification, justNames));
    ChPutFloatToken(f, "LeftMargin", p->ruler.leftMargin);
    ChPutFloatToken(f, "LeftIndent", p->ruler.leftIndent);
    ChPutFloatToken(f, "RightMargin", p->ruler.rightMargin);
    ChPutString(f, "End");
}

// Reads a quoted string of any length: the buffer is as large as what is left of the file.
bool readQuoted(FILE* f, std::string* out) {
    struct stat st;
    // This size serves when the stream is no regular file, such as a pipe or a memory stream,
    // where the remaining length cannot be asked for.
    long left = 1 << 20;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode))
        left = long(st.st_size) - std::ftell(f) + 2;
    if (left < 2) left = 2;
    std::string buffer(size_t(left), '\0');
    if (!ChGetComplexString(f, buffer.data(), buffer.size())) return false;
    // Going through c_str cuts the string at its first NUL, which drops the unused zero tail of
    // the buffer.
    out->assign(buffer.c_str());
    return true;
}

// Splits the word at each '&' and ORs the bits, so "Underline&Fill" gives 5. One unknown part, an
// empty one included, discards the rest: "Bold&Fill" gives TX_FILL alone.
int styleFromWord(const char* word) {
    int value = 0;
    std::string w(word);
    size_t start = 0;
    for (;;) {
        const size_t end = w.find('&', start);
        const std::string part =
            w.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool known = false;
        for (const ChMixRecord* r = styleNames; r->value != -1; ++r)
            if (part == r->name) {
                value |= r->value;
                known = true;
            }
        if (!known) return TX_FILL;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return value;
}

// All four numbers are read before out is touched, so a colour cut short leaves the previous one
// whole. The file holds percentages: 50 becomes 0.5.
bool readColour(FILE* f, float out[4]) {
    float v[4];
    for (float& x : v)
        if (!ChGetFloat(f, &x)) return false;
    for (int i = 0; i < 4; ++i)
        out[i] = v[i] / 100;
    return true;
}

// The keywords up to "End" after a transform group: its centre and offset flag.
bool readTransformTail(FILE* f, TxXfmRec* xfm, int* hasOffset) {
    // The callback answers 0 to carry on, 1 when the block is complete and -1 when it cannot go
    // on. Keywords of other blocks are passed over.
    return ChTokenParseFile(f, layerWords, [&](FILE* s, int k) {
        float v;
        switch (k) {
        case K_CENTRE_X:
            if (!ChGetFloat(s, &v)) return -1;
            xfm->centre[0] = v;
            return 0;
        case K_CENTRE_Y:
            if (!ChGetFloat(s, &v)) return -1;
            xfm->centre[1] = v;
            return 0;
        case K_HAS_OFFSET:
            return ChGetBoolean(s, hasOffset) ? 0 : -1;
        case K_END:
            return 1;
        case K_END_LAYER:
            // The word is put back because LibTextLoadDoc still looks for it after a failure. If
            // it were swallowed here, that search would run on to the end of the next layer.
            ChPushString("EndLayer");
            return -1;
        default:
            return 0;
        }
    });
}

// Works like readTransformTail, for the ruler lines. Fields without a line in the file keep the
// values the paragraph had.
bool readRulerTail(FILE* f, TxRulerRec* r) {
    return ChTokenParseFile(f, layerWords, [&](FILE* s, int k) {
        switch (k) {
        case K_JUSTIFICATION: {
            // Read into a local first, so a name that cannot be read leaves the justification
            // unchanged.
            int v;
            if (!ChGetMix(s, &v, justNames)) return -1;
            r->justification = v;
            return 0;
        }
        case K_LEFT_MARGIN:
            return ChGetFloat(s, &r->leftMargin) ? 0 : -1;
        case K_LEFT_INDENT:
            return ChGetFloat(s, &r->leftIndent) ? 0 : -1;
        case K_RIGHT_MARGIN:
            return ChGetFloat(s, &r->rightMargin) ? 0 : -1;
        case K_END:
            return 1;
        case K_END_LAYER:
            ChPushString("EndLayer");
            return -1;
        default:
            return 0;
        }
    });
}

// True when only white space is left before the end of the file.
bool atEnd(FILE* f) {
    // Consumes the white space it passes. The first other character is put back, so the next read
    // sees the word whole.
    for (int c; (c = std::fgetc(f)) != EOF;)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            std::ungetc(c, f);
            return false;
        }
    return true;
}

} // namespace

void LibTextSaveDoc(FILE* f, TxDocRec* doc) {
    if (!f || !doc) return;
    ChCNumbers c;
    std::fputc('\n', f);
    comment(f, "text layer channels");
    ChSetIndentLevel(0);
    ChSetIndentOffset(0);
    // The group, the optional centre, the offset flag and End form the head of a layer, which the
    // loader reads before it starts on the other keywords.
    ChSaveGroupAscii(f, doc->xfm.group);
    if (doc->xfm.centre[0] != 0) ChPutFloatToken(f, "TransformCenterX", doc->xfm.centre[0]);
    if (doc->xfm.centre[1] != 0) ChPutFloatToken(f, "TransformCenterY", doc->xfm.centre[1]);
    ChPutBooleanToken(f, "TransformHasOffset", doc->xfm.offset != nullptr);
    ChPutString(f, "End");
    ChSetIndentLevel(0);
    std::fputc('\n', f);
    comment(f, "text layer data");
    // This keyword has no value of its own: the channel group follows at once, and the reader goes
    // straight from the word to the group.
    ChPutString(f, "ExtraChannels");
    ChSaveGroupAscii(f, doc->transparency);
    ChSetIndentLevel(0);
    ChPutFloatToken(f, "DocWidth", doc->extent[3]);
    ChPutFloatToken(f, "DocHeight", doc->extent[4]);
    // Must come before the first Text line, because the reader picks between quoted string and
    // integer codes by this value.
    ChPutIntToken(f, "DocInterpType", doc->interpType);

    // The attributes last written. A line goes out only when a token differs from them, so a
    // stretch of equal tokens shares one set of lines.
    const TxFontNameRec* name = nullptr;
    float size = 0, italic = 0, kern = 0;
    int style = 0;
    float colours[12] = {};
    PendingRun run;
    const int interp = doc->interpType;
    for (TxTokRec* t = doc->firstTok; t; t = t->next) {
        // A paragraph end does not take part in the font comparison, so the first character after
        // it is compared with the font in force before it.
        if (t->code != 10 && t->fontName != name) {
            // Pending text has to go out before the new attribute, since the reader applies an
            // attribute to the text that follows it. The same holds for each flush below.
            run.flush(f, interp);
            ChPutStringToken(f, "FontName", fontNameOf(t));
            name = t->fontName;
        }
        if (t->fontSize != size) {
            run.flush(f, interp);
            ChPutFloatToken(f, "FontSize", t->fontSize);
            size = t->fontSize;
        }
        if (t->italic != italic) {
            run.flush(f, interp);
            ChPutFloatToken(f, "ItalicAngle", t->italic);
            italic = t->italic;
        }
        // Every change of style is written, style 0 as Standard, since the reader takes the
        // line as the whole style.
        if (t->style != style) {
            run.flush(f, interp);
            ChPutFlagsToken(f, "FontStyle", t->style ? t->style : TX_STANDARD, styleNames);
            style = t->style;
        }
        if (t->userKern != kern) {
            run.flush(f, interp);
            ChPutFloatToken(f, "Kern", t->userKern);
            kern = t->userKern;
        }
        // Fill, outline and drop colours side by side, so one comparison finds a change in any of
        // the twelve values. All three lines are then written together.
        float mine[12];
        std::memcpy(mine, t->fill, sizeof t->fill);
        std::memcpy(mine + 4, t->outline, sizeof t->outline);
        std::memcpy(mine + 8, t->drop, sizeof t->drop);
        if (std::memcmp(mine, colours, sizeof mine) != 0) {
            run.flush(f, interp);
            float v[12];
            for (int i = 0; i < 12; ++i)
                v[i] = mine[i] * 100;
            // Written as percentages, which readColour divides by 100 again: 0.25 goes out as 25.
            ChPutGenVectorToken(f, "ColourFill", 4, v);
            ChPutGenVectorToken(f, "ColourOut", 4, v + 4);
            ChPutGenVectorToken(f, "ColourDrop", 4, v + 8);
            std::memcpy(colours, mine, sizeof colours);
        }
        // Code 10 ends a paragraph and never enters a run. The text before it is flushed first, so
        // that it precedes the paragraph block in the file.
        if (t->code == 10) {
            run.flush(f, interp);
            // A paragraph end that is not its paragraph's own has nothing to describe.
            if (t->para && t->para->end == t) writeParagraph(f, doc, t->para);
        } else {
            run.add(f, interp, t->code);
        }
    }
    // Writes the text still pending when the last token is not a paragraph end.
    run.flush(f, interp);
    ChSetIndentLevel(0);
    ChPutString(f, "EndLayer");
    ChSetIndentOffset(0);
}

int TxgSave(FILE* f) {
    if (!theGen || !f) return 0;
    ChCNumbers c;
    int count = 0;
    // Counted ahead because the number precedes the layers. The loader uses it as an upper limit,
    // not as a promise.
    for (TxDocRec* d = theGen->bottom; d; d = d->next)
        ++count;
    ChSetIndentLevel(0);
    ChPutIntToken(f, "NumberOfLayer", count);
    for (TxDocRec* d = theGen->bottom; d; d = d->next)
        LibTextSaveDoc(f, d);
    ChPutString(f, "EndGen");
    return 1;
}

// Returns the layer even if it was read only in part. Null means that nothing could be made or
// read, or that the layer was refused; in the last case refused, if given, receives the reason.
TxDocRec* LibTextLoadDoc(FILE* f, TxAttPool* pool, const char** refused) {
    if (refused) *refused = nullptr;
    if (!f || !theGen) return nullptr;
    ChCNumbers c;
    TxDocRec* doc = TxdDocMakeBare(pool);
    if (!doc) return nullptr;
    // The layer joins the generator before it is read, so each failing path from here on has to
    // take it out again with TxgDocDelete.
    TxgAddNewDoc(doc);
    int centred = 0;
    if (!ChReadGroupAscii(f, doc->xfm.group)) {
        // Nothing of a layer here: none is made.
        TxgDocDelete(doc);
        return nullptr;
    }
    // A failure here skips the keywords below but does not drop the layer: it still goes through
    // the search for EndLayer and the nesting check.
    bool ok = readTransformTail(f, &doc->xfm, &centred);
    bool ended = false;
    // Kept outside the callback because TextLength and Text arrive in separate calls.
    int length = 0;
    // A paragraph end is made by "ParagraphType" only: one inside a text run would belong to no
    // paragraph.
    const char* broken = nullptr;
    // Setting broken does more than stop the parse: the layer is deleted afterwards, whereas an
    // unreadable value alone lets it stay.
    auto insert = [&](int code) {
        if (code == 10) {
            broken = "paragraph end inside text";
            return false;
        }
        TxCharInsert(doc, code);
        return true;
    };
    // A value that cannot be read ends the layer, which keeps what was read.
    if (ok) {
        ChTokenParseFile(f, layerWords, [&](FILE* s, int k) -> int {
            float v;
            switch (k) {
            case K_COLOUR_FILL:
                // Attribute lines change the layer's current values, not tokens already inserted.
                // The characters that follow pick them up.
                return readColour(s, doc->curFill) ? 0 : -1;
            case K_COLOUR_OUT:
                return readColour(s, doc->curOutline) ? 0 : -1;
            case K_COLOUR_DROP:
                return readColour(s, doc->curDrop) ? 0 : -1;
            case K_FONT_NAME: {
                char name[CH_WORD_SIZE];
                if (!ChGetString(s, name)) return -1;
                // Both hooks are optional. Without loadFont the name from the file is used as it
                // stands; a null or empty result becomes Helvetica.
                const char* loaded = TxFileHooks.loadFont ? TxFileHooks.loadFont(name) : name;
                if (TxFileHooks.loadType) doc->interpType = TxFileHooks.loadType();
                // The new reference is taken before the old one is released, so choosing the same
                // font again never leaves its entry without a reference in between.
                TxFontNameRec* e = TxAttRefFontName(
                    doc, TxAttAddFontName(doc, loaded && *loaded ? loaded : "Helvetica"));
                TxAttUnrefFontName(doc, doc->curFontName);
                doc->curFontName = e;
                return 0;
            }
            case K_FONT_SIZE:
                return ChGetFloat(s, &doc->curFontSize) ? 0 : -1;
            case K_ITALIC:
                return ChGetFloat(s, &doc->curItalic) ? 0 : -1;
            case K_KERN:
                return ChGetFloat(s, &doc->curKern) ? 0 : -1;
            case K_FONT_STYLE: {
                char word[CH_FLAGS_SIZE];
                if (!ChGetString(s, word)) return -1;
                const int style = styleFromWord(word);
                // The writer puts style 0 out as Standard, so that word alone turns back into 0.
                doc->curStyle = style == TX_STANDARD ? 0 : style;
                return 0;
            }
            case K_PARAGRAPH_TYPE: {
                char word[CH_WORD_SIZE];
                if (!ChGetString(s, word)) return -1;
                TxParaRec* p;
                if (std::strcmp(word, "Last") == 0) {
                    // The layer already has its last paragraph and end token, so nothing is
                    // inserted. The end token is given the current attributes instead.
                    p = doc->lastPara;
                    TxAttSetChar(doc, doc->lastTok, TX_ATT_ALL);
                } else {
                    TxTokRec* end = TxParaInsert(doc);
                    if (!end) return -1;
                    p = end->para;
                }
                int offset = 0;
                // The three reads follow the order of writeParagraph, and the first failure skips
                // the rest.
                if (!ChReadGroupAscii(s, p->channel) || !readTransformTail(s, &p->xfm, &offset) ||
                    !readRulerTail(s, &p->ruler))
                    return -1;
                if (offset) TxXfmSetOffset(&p->xfm, p->centre, 1);
                return 0;
            }
            case K_TEXT_LENGTH: {
                // A negative length ends the layer here; zero is accepted and makes a run of codes
                // empty.
                if (!ChGetInt(s, &length) || length < 0) return -1;
                return 0;
            }
            case K_TEXT: {
                if (doc->interpType) {
                    // Codes have no closing mark, so the length decides how many are read. For
                    // quoted text the quotes decide: a length of 3 before 10000 characters still
                    // inserts all 10000.
                    for (int i = 0; i < length; ++i) {
                        int code;
                        if (!ChGetInt(s, &code) || !insert(code)) return -1;
                    }
                    return 0;
                }
                std::string text;
                if (!readQuoted(s, &text)) return -1;
                // Taken as unsigned so that bytes above 127 become codes 128 to 255 and not
                // negative ones.
                for (unsigned char ch : text)
                    if (!insert(ch)) return -1;
                return 0;
            }
            case K_DOC_WIDTH:
                if (!ChGetFloat(s, &v)) return -1;
                doc->extent[3] = v;
                return 0;
            case K_DOC_HEIGHT:
                if (!ChGetFloat(s, &v)) return -1;
                doc->extent[4] = v;
                return 0;
            case K_EXTRA_CHANNELS:
                return ChReadGroupAscii(s, doc->transparency) ? 0 : -1;
            case K_DOC_INTERP:
                return ChGetInt(s, &doc->interpType) ? 0 : -1;
            case K_END_LAYER:
                // Records that EndLayer itself has been consumed; otherwise the search below would
                // skip over the next layer.
                ended = true;
                return 1;
            default:
                return 0;
            }
        });
    }
    // A layer ended early: the next one starts after its "EndLayer".
    if (!ended) {
        static const char* const endWords[] = {"EndLayer", nullptr};
        ChTokenParseFile(f, endWords, [](FILE*, int) { return 1; });
    }
    // The nesting check runs even on a layer that was cut short, unless a reason for refusal is
    // already known.
    if (!broken) broken = TxDocNests(doc);
    if (broken) {
        if (refused) *refused = broken;
        TxgDocDelete(doc);
        return nullptr;
    }
    if (centred) TxdDocSetCentred(doc, 1);
    // Comes last, when the text, the document size and the centring are all in place.
    TxDocPaginateAll(doc);
    return doc;
}

int TxgLoad(FILE* f, const char** refused) {
    if (refused) *refused = nullptr;
    if (!theGen || !f) return 0;
    ChCNumbers c;
    // Remembered before anything is read, so that a refused file can be undone.
    TxDocRec* const top = theGen->top;
    TxDocRec* const current = theGen->current;
    const char* broken = nullptr;
    const int parsed = ChTokenParseFile(f, genWords, [&](FILE* s, int k) -> int {
        if (k == 1) return 1;
        int count;
        if (!ChGetInt(s, &count)) return -1;
        // The layers the file holds, however large the count.
        for (int i = 0; i < count && !atEnd(s); ++i) {
            char word[CH_PARSE_SIZE];
            if (!ChGetString(s, word)) break;
            // The word was read only to look at it. Put back, EndGen is found by the outer parser,
            // which then finishes, and any other word goes to the layer reader.
            ChPushString(word);
            if (std::strcmp(word, "EndGen") == 0 || !LibTextLoadDoc(s, theGen->pool, &broken))
                break;
        }
        // A layer that is merely missing lets the parse go on to EndGen; a refused one stops it.
        return broken ? -1 : 0;
    });
    if (!broken) return parsed;
    // One damaged layer refuses the file: the generator keeps the layers it had.
    if (refused) *refused = broken;
    // New layers are stacked above the old top, so this removes what the file added and nothing
    // older. The remembered current layer is among those kept and can be selected again.
    TxgDocDeleteAbove(top);
    TxgDocSetCur(current);
    return -1;
}
