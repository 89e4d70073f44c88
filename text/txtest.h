// A font kit for the text tests: fixed glyph widths per code (thousandths of the size), a few
// kerning pairs, a descender of 0.2 and a cap height of 0.7 of the size, and counted instances,
// so layout and editing can be checked by hand without a font file. The font "Missing" has no
// instance.
#pragma once

#include "text/txdoc.h"

#include <cstring>
#include <string>

namespace txtest {

struct Instance {
    float size;
    float italic;
};

inline int& LiveInstances() {
    static int live = 0;
    return live;
}

inline float Width(int code) {
    switch (code) {
    case ' ':
        return 250;
    case 'i':
    case 'l':
        return 200;
    case 'W':
    case 'M':
        return 900;
    case 'A':
    case 'V':
        return 700;
    default:
        return code >= 0x100 ? 1000 : 500;
    }
}

inline float Kern(int code, int next) {
    if (code == 'A' && next == 'V') return -80;
    if (code == 'V' && next == 'A') return -60;
    return 0;
}

inline int Metrics(void* instance, int code, int next, float out[4]) {
    const Instance* i = static_cast<const Instance*>(instance);
    if (!i) return 0;
    out[0] = 0;
    out[1] = (Width(code) + Kern(code, next)) * i->size / 1000;
    out[2] = -0.2f * i->size;
    out[3] = 0.7f * i->size;
    return 1;
}

inline void* Make(const char* name, float size, float italic) {
    if (!name || std::strcmp(name, "Missing") == 0) return nullptr;
    LiveInstances()++;
    return new Instance{size, italic};
}

inline void Free(void* instance) {
    if (!instance) return;
    LiveInstances()--;
    delete static_cast<Instance*>(instance);
}

inline int Valid() {
    return 1;
}

inline void Install() {
    TxFontKitSet(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Metrics, Make, Free, Valid);
}

// The document's characters from first to last, end tokens as '\n' (the final one included).
inline std::string Text(const TxDocRec* doc) {
    std::string s;
    for (const TxTokRec* t = doc->firstTok; t; t = t->next)
        s += t->code == 10 ? '\n' : char(t->code);
    return s;
}

inline TxDocRec* MakeDoc(TxAttPool* pool, const char* font = "Helvetica", float size = 100) {
    TxRulerRec ruler;
    TxRulerInit(&ruler);
    const float fill[4] = {1, 1, 1, 1}, outline[4] = {0, 0, 0, 1}, drop[4] = {0, 0, 0, 0.5f};
    TxDocRec* doc = TxdDocMake(pool, &ruler, font, size, TX_FILL, fill, outline, drop);
    TxRulerEmpty(&ruler);
    return doc;
}

// Types the text at the cursor: '\n' makes a paragraph.
inline void Type(TxDocRec* doc, const std::string& text) {
    for (char c : text) {
        if (c == '\n')
            TxParaInsert(doc);
        else
            TxCharInsert(doc, (unsigned char)c);
    }
    TxDocPaginateAll(doc);
}

} // namespace txtest
