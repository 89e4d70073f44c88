// The charstring decoder's commands and the building of contours.
#include "fonts/t1charstring.h"

#include "channel/curve.h"
#include "fonts/glyph.h"
#include "fonts/t1crypt.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Failures are gathered in ok, which DecodeString tests before anything runs, so the command
// handlers use both stacks and the decryptor without null checks. The operand stack holds a
// command's numbers; the results stack holds what callothersubr leaves for a later pop.
CharStringDecoder::CharStringDecoder() {
    decryptor = new (std::nothrow) CharStringDecryptor;
    operands = new BasicStack(0);
    results = new BasicStack(0);
    standardEncoding = BuildEncodingArray("StandardEncoding");
    ok = decryptor && operands && results && standardEncoding;
}

CharStringDecoder::~CharStringDecoder() {
    delete decryptor;
    delete operands;
    delete results;
}

// Fills v in the order the numbers stood in the charstring: popping runs from the top down, so 10
// 20 rmoveto gives v[0] = 10 and v[1] = 20. With fewer than n operands nothing is popped and v is
// left unset, so a caller must test the result before reading v. The failed flag then ends the
// run.
bool CharStringDecoder::take(int n, int* v) {
    if (operands->count < n) {
        failed = 1;
        return false;
    }
    for (int i = n - 1; i >= 0; --i) {
        BasicAdobeObject* o = operands->Pop();
        v[i] = o ? o->getIValue() : 0;
    }
    return true;
}

bool CharStringDecoder::push(BasicStack* s, int value) {
    Int* o = new Int(value);
    if (!o || !s->Push(o)) {
        failed = 1;
        return false;
    }
    return true;
}

void CharStringDecoder::record(float x, float y, int kind) {
    // Successive moves collapse into the last: moves to (10, 0) and then (10, 5) leave only (10,
    // 5). CreateCurves starts a contour at the first move it meets and ignores further ones while
    // that contour is open, so keeping both would start the outline at the wrong point.
    if (kind == MOVE && pointCount > 0 && points[pointCount - 1].kind == MOVE) --pointCount;
    if (pointCount >= MaxPoints) {
        failed = 1;
        return;
    }
    points[pointCount++] = {x, y, kind};
}

// Returns g when the glyph was decoded, otherwise nullptr. The early returns leave g untouched; a
// failure after decoding has begun empties g but does not free the structure itself.
GFontChar* CharStringDecoder::DecodeString(Dictionary* font, const char* glyphName, GFontChar* g) {
    if (!font || !ok) return nullptr;
    fontDictionary = font;
    BasicAdobeObject* cs = font->findElement("CharStrings");
    fontEncoding = font->findElement("Encoding");
    BasicAdobeObject* priv = font->findElement("Private");
    if (!cs || !fontEncoding || !priv || cs->type != T1_DICTIONARY || priv->type != T1_DICTIONARY)
        return nullptr;
    charStrings = static_cast<Dictionary*>(cs);
    Dictionary* p = static_cast<Dictionary*>(priv);
    BasicAdobeObject* len = p->findElement("lenIV");
    lenIV = len ? T1Integer(len) : 4;
    BasicAdobeObject* s = charStrings->findElement(glyphName);
    if (!s) s = charStrings->findElement(".notdef");
    if (!s || s->type != T1_STRING) return nullptr;
    BasicAdobeObject* sub = p->findElement("Subrs");
    subrs = sub && sub->type == T1_ARRAY ? static_cast<Array*>(sub) : nullptr;

    // The decoder is reused from glyph to glyph, so the previous glyph's state must go first. An
    // accent flag left over from a seac, for example, would make the next hsbw skip its advance
    // and starting point.
    pointCount = 0;
    flex = 0;
    flexCount = -1;
    accent = 0;
    advanceX = advanceY = 0;
    error = 0;
    failed = 0;
    nesting = 0;
    openContour = nullptr;
    glyph = g;

    InterpreteCharString(static_cast<AString*>(s));
    // CreateCurves returns true on failure, and it runs only when decoding raised neither flag, so
    // it never sees a path cut short by a full point table.
    if (error || failed || CreateCurves()) {
        GfCharEmpty(g);
        glyph = nullptr;
        return nullptr;
    }
    return g;
}

void CharStringDecoder::InterpreteCharString(AString* s) {
    if (!s || failed) return;
    // Stops subroutines or accented glyphs that call themselves. The test comes before the
    // increment, so at most MaxNesting + 1 strings are active at once.
    if (nesting > MaxNesting) {
        failed = 1;
        return;
    }
    const int n = s->length;
    // Each level needs a buffer of its own, because callsubr and seac come back here while the
    // outer string is still being read. The extra byte keeps the request above zero for an empty
    // string.
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size_t(n) + 1));
    if (!buffer) {
        failed = 1;
        return;
    }
    // A lenIV of -1 marks charstrings that are not encrypted.
    if (lenIV < 0) {
        std::memcpy(buffer, s->bytes, size_t(n));
    } else {
        // Every charstring is encrypted separately, so the cipher state starts afresh. Resetting
        // it in a nested call does not disturb the caller, whose string was decrypted completely
        // before it was run.
        decryptor->reset();
        for (int i = 0; i < n; ++i)
            buffer[i] = static_cast<unsigned char>(
                decryptor->DecryptByte(static_cast<unsigned char>(s->bytes[i])));
    }
    ++nesting;
    run(buffer, n);
    --nesting;
    std::free(buffer);
}

void CharStringDecoder::run(const unsigned char* b, int n) {
    // The first lenIV bytes are filler that had to pass through the decryptor but hold no
    // commands. A string no longer than that runs nothing.
    for (int i = lenIV < 0 ? 0 : lenIV; i < n && !failed; ++i) {
        const int v = b[i];
        if (v >= 32 && v <= 246) {
            // One byte covers -107 to 107: 32 gives -107, 139 gives 0 and 246 gives 107.
            push(operands, v - 139);
        } else if (v >= 247 && v <= 250) {
            if (++i >= n) {
                failed = 1;
                break;
            }
            // Two bytes cover 108 to 1131: 247 0 gives 108, and 250 255 gives 3 * 256 + 255 + 108
            // = 1131.
            push(operands, (v - 247) * 256 + b[i] + 108);
        } else if (v >= 251 && v <= 254) {
            if (++i >= n) {
                failed = 1;
                break;
            }
            // The negative mirror of the range above: 251 0 gives -108 and 254 255 gives -1131.
            push(operands, -(v - 251) * 256 - b[i] - 108);
        } else if (v == 255) {
            if (i + 4 >= n) {
                failed = 1;
                break;
            }
            // High byte first, assembled unsigned so that a set top bit is not shifted into a
            // sign; the bytes 255 255 255 254 become -2.
            const uint32_t u = uint32_t(b[i + 1]) << 24 | uint32_t(b[i + 2]) << 16 |
                               uint32_t(b[i + 3]) << 8 | uint32_t(b[i + 4]);
            push(operands, int32_t(u));
            i += 4;
        } else if (v == 12) {
            if (++i >= n) {
                failed = 1;
                break;
            }
            switch (b[i]) {
            case 0: DoDotsection(); break;
            case 1: DoVstem3(); break;
            case 2: DoHstem3(); break;
            case 6: DoSeac(); break;
            case 7: DoSbw(); break;
            case 12: DoDiv(); break;
            case 16: DoCallothersubr(); break;
            case 17: DoPop(); break;
            case 33: DoSetcurrentpoint(); break;
            default: break; // an unassigned escape is skipped
            }
        } else {
            switch (v) {
            case 1: DoHstem(); break;
            case 3: DoVstem(); break;
            case 4: DoVmoveto(); break;
            case 5: DoRlineto(); break;
            case 6: DoHlineto(); break;
            case 7: DoVlineto(); break;
            case 8: DoRrcurveto(); break;
            case 9: DoClosepath(); break;
            case 10: DoCallsubr(); break;
            case 11: DoReturn(); break;
            case 13: DoHsbw(); break;
            case 14: DoEndchar(); break;
            case 21: DoRmoveto(); break;
            case 22: DoHmoveto(); break;
            case 30: DoVhcurveto(); break;
            case 31: DoHvcurveto(); break;
            default:
                // Unlike failed, error does not stop the loop: the rest of the string is still
                // run, and DecodeString rejects the glyph afterwards.
                error = 1;
                std::printf("CharString command not found->index->%d, %d\n", i, v);
                break;
            }
        }
    }
}

// Hints do not affect the outline, but their operands must still be removed, or they would remain
// on the stack beneath those of later commands. The same holds for the other three stem commands.
void CharStringDecoder::DoHstem() {
    int v[2];
    take(2, v);
}
void CharStringDecoder::DoVstem() {
    int v[2];
    take(2, v);
}
void CharStringDecoder::DoVstem3() {
    int v[6];
    take(6, v);
}
void CharStringDecoder::DoHstem3() {
    int v[6];
    take(6, v);
}

void CharStringDecoder::DoVmoveto() {
    int v[1];
    if (!take(1, v)) return;
    currentY += float(v[0]);
    record(currentX, currentY, MOVE);
}

void CharStringDecoder::DoHmoveto() {
    int v[1];
    if (!take(1, v)) return;
    currentX += float(v[0]);
    record(currentX, currentY, MOVE);
}

void CharStringDecoder::DoRmoveto() {
    int v[2];
    if (!take(2, v)) return;
    currentX += float(v[0]);
    currentY += float(v[1]);
    // During flex a move only leads the current point to the next flex point, which DoFlexPoint
    // stores; it does not begin a contour.
    if (!flex) record(currentX, currentY, MOVE);
}

void CharStringDecoder::DoRlineto() {
    int v[2];
    if (!take(2, v)) return;
    currentX += float(v[0]);
    currentY += float(v[1]);
    record(currentX, currentY, LINE);
}

void CharStringDecoder::DoHlineto() {
    int v[1];
    if (!take(1, v)) return;
    currentX += float(v[0]);
    record(currentX, currentY, LINE);
}

void CharStringDecoder::DoVlineto() {
    int v[1];
    if (!take(1, v)) return;
    currentY += float(v[0]);
    record(currentX, currentY, LINE);
}

namespace {
struct P {
    float x, y;
};
} // namespace

// Takes absolute coordinates and adds three consecutive CURVE entries, the grouping CreateCurves
// relies on. If the table fills midway, failed keeps the partial curve from being built.
static void Curve(CharStringDecoder* d, float x1, float y1, float x2, float y2, float x3, float y3) {
    d->currentX = x3;
    d->currentY = y3;
    // Three entries: both control points and the end point.
    const P p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    for (const P& q : p) {
        if (d->pointCount >= CharStringDecoder::MaxPoints) {
            d->failed = 1;
            return;
        }
        d->points[d->pointCount++] = {q.x, q.y, CharStringDecoder::CURVE};
    }
}

// Each pair is relative to the point before it, not to the start of the curve. From (100, 100),
// the operands 10 0 20 30 0 40 give (110, 100), (130, 130) and (130, 170).
void CharStringDecoder::DoRrcurveto() {
    int v[6];
    if (!take(6, v)) return;
    const float x1 = currentX + float(v[0]), y1 = currentY + float(v[1]);
    const float x2 = x1 + float(v[2]), y2 = y1 + float(v[3]);
    Curve(this, x1, y1, x2, y2, x2 + float(v[4]), y2 + float(v[5]));
}

// The curve leaves vertically and arrives horizontally, so two of the six offsets are zero and
// omitted. From (0, 0), 50 20 30 40 gives (0, 50), (20, 80) and (60, 80).
void CharStringDecoder::DoVhcurveto() {
    int v[4];
    if (!take(4, v)) return;
    const float x1 = currentX, y1 = currentY + float(v[0]);
    const float x2 = x1 + float(v[1]), y2 = y1 + float(v[2]);
    Curve(this, x1, y1, x2, y2, x2 + float(v[3]), y2);
}

// The counterpart, leaving horizontally and arriving vertically: from (0, 0), 50 20 30 40 gives
// (50, 0), (70, 30) and (70, 70).
void CharStringDecoder::DoHvcurveto() {
    int v[4];
    if (!take(4, v)) return;
    const float x1 = currentX + float(v[0]), y1 = currentY;
    const float x2 = x1 + float(v[1]), y2 = y1 + float(v[2]);
    Curve(this, x1, y1, x2, y2, x2, y2 + float(v[3]));
}

// The current point does not return to the contour's start, so the next relative move counts from
// the last point drawn. CreateCurves closes to the contour's own first point and ignores the
// coordinates stored here.
void CharStringDecoder::DoClosepath() { record(currentX, currentY, CLOSE); }

void CharStringDecoder::DoCallsubr() {
    int v[1];
    // Only the subroutine number is taken; operands beneath it stay for the subroutine to use.
    if (!take(1, v)) return;
    if (!subrs) {
        std::fputs("Error in Decoding CharString : no subroutine array!\n", stderr);
        return;
    }
    BasicAdobeObject* s = (*subrs)[v[0]];
    if (s && s->type == T1_STRING) InterpreteCharString(static_cast<AString*>(s));
}

void CharStringDecoder::DoHsbw() {
    int v[2];
    if (!take(2, v)) return;
    sideBearingX = float(v[0]);
    sideBearingY = 0;
    // For the accent of a seac, the starting point has already been placed and the advance already
    // set, so its own metrics must not replace them.
    if (accent) return;
    currentX = baseX = float(v[0]);
    currentY = baseY = 0;
    advanceX = float(v[1]);
    advanceY = 0;
}

void CharStringDecoder::DoSbw() {
    int v[4];
    if (!take(4, v)) return;
    sideBearingX = float(v[0]);
    sideBearingY = float(v[1]);
    if (accent) return;
    currentX = baseX = float(v[0]);
    currentY = baseY = float(v[1]);
    advanceX = float(v[2]);
    advanceY = float(v[3]);
}

// The base must run first, since its hsbw or sbw sets the baseX and baseY from which the accent is
// placed. With a base side bearing of 40 and adx 120, the accent's path starts at x = 160.
void CharStringDecoder::DoSeac() {
    int v[5];
    if (!take(5, v)) return;
    const int adx = v[1], ady = v[2], bchar = v[3], achar = v[4];
    auto charString = [&](int code) -> AString* {
        // Both codes are looked up in StandardEncoding, whatever encoding the font itself uses. A
        // piece that cannot be found is left out.
        BasicAdobeObject* n = (*standardEncoding)[code];
        if (!n || n->type != T1_NAME) return nullptr;
        BasicAdobeObject* s = charStrings->findElement(static_cast<char*>(n->getValue()));
        return s && s->type == T1_STRING ? static_cast<AString*>(s) : nullptr;
    };
    AString* base = charString(bchar);
    AString* mark = charString(achar);
    if (base) InterpreteCharString(base);
    if (failed) return;
    currentX = baseX + float(adx);
    currentY = baseY + float(ady);
    accent = 1;
    if (mark) InterpreteCharString(mark);
}

void CharStringDecoder::DoDiv() {
    int v[2];
    if (!take(2, v)) return;
    int q;
    // Both cases are undefined for int division in C++, so they yield INT_MAX instead. Other
    // quotients are truncated toward zero: 7 2 div gives 3.
    if (v[1] == 0 || (v[0] == INT_MIN && v[1] == -1))
        q = INT_MAX;
    else
        q = v[0] / v[1];
    push(operands, q);
}

void CharStringDecoder::DoCallothersubr() {
    int v[2];
    if (!take(2, v)) return;
    switch (v[1]) {
    case 0: DoFlexEnd(); break;
    case 1: DoFlexStart(); break;
    case 2: DoFlexPoint(); break;
    case 3: {
        int subr[1];
        if (!take(1, subr)) return;
        // Hint replacement: the requested subroutine number is dropped and 3 is handed to the
        // following pop, so the callsubr after it runs subroutine 3, by Type 1 convention a bare
        // return.
        push(results, 3);
        break;
    }
    default: break; // its arguments stay
    }
}

void CharStringDecoder::DoFlexStart() {
    flex = 1;
    flexCount = 0;
}

void CharStringDecoder::DoFlexPoint() {
    if (!flex) return;
    if (flexCount < 0 || flexCount >= MaxFlex) {
        failed = 1;
        return;
    }
    flexPoints[flexCount++] = {currentX, currentY};
}

void CharStringDecoder::DoFlexEnd() {
    int v[3];
    if (!take(3, v)) return;
    // Flex is drawn as its two curves; without all seven points there is nothing to draw.
    if (!flex || flexCount != MaxFlex) {
        failed = 1;
        return;
    }
    // Pushed y first so that the two pops deliver x and then y, the order setcurrentpoint takes
    // them. After 50 300 400, the pops give 300 and 400.
    if (!push(results, v[2]) || !push(results, v[1])) return;
    flex = 0;
    currentX = flexPoints[6].x;
    currentY = flexPoints[6].y;
    const FlexPoint* f = flexPoints;
    // Point 0 is only the reference point the others were measured from, so it is not drawn. The
    // first curve starts where the path stood before flex.
    Curve(this, f[1].x, f[1].y, f[2].x, f[2].y, f[3].x, f[3].y);
    Curve(this, f[4].x, f[4].y, f[5].x, f[5].y, f[6].x, f[6].y);
}

void CharStringDecoder::DoPop() {
    BasicAdobeObject* o = results->Pop();
    if (!o) {
        failed = 1;
        return;
    }
    if (!operands->Push(o)) failed = 1;
}

void CharStringDecoder::DoSetcurrentpoint() {
    int v[2];
    if (!take(2, v)) return;
    currentX = float(v[0]);
    currentY = float(v[1]);
}

// Returns true on failure. The kind stored with a contour point describes the segment leaving it,
// so each drawing step first amends the last point and then appends the new end point.
bool CharStringDecoder::CreateCurves() {
    GFontChar* g = glyph;
    std::free(g->contours);
    g->contours = nullptr;
    g->contourCount = 0;
    openContour = nullptr;
    bool fail = false;
    for (int i = 0; i < pointCount && !fail; ++i) {
        const PathPoint& p = points[i];
        const float at[2] = {p.x, p.y};
        switch (p.kind) {
        case MOVE:
            if (!openContour) {
                openContour = CrvBeginOpen(BEZLIN, 2);
                if (!openContour || !CrvAddPt(openContour, SEG_LINEAR, at, at, at)) fail = true;
            }
            break;
        case LINE:
            if (!openContour) {
                fail = true;
                break;
            }
            CrvSegSetLin(openContour, openContour->npoints - 1);
            if (!CrvAddPt(openContour, SEG_LINEAR, at, at, at)) fail = true;
            break;
        case CURVE: {
            if (!openContour || i + 2 >= pointCount) {
                fail = true;
                break;
            }
            const int last = openContour->npoints - 1;
            int kind;
            float in[4], pos[4], out[4];
            CrvGetPoint(openContour, last, &kind, in, pos, out);
            // The first control point becomes the outgoing handle of the existing last point. The
            // second becomes the incoming handle of the new point, whose outgoing handle rests on
            // the point itself until another segment follows.
            CrvCptEdit(openContour, last, SEG_BEZIER, in, pos, at);
            const float c2[2] = {points[i + 1].x, points[i + 1].y};
            const float e[2] = {points[i + 2].x, points[i + 2].y};
            if (!CrvAddPt(openContour, SEG_BEZIER, c2, e, e)) fail = true;
            // Together with the loop's own increment, this passes all three entries of the curve.
            i += 2;
            break;
        }
        case CLOSE: {
            if (!openContour) {
                fail = true;
                break;
            }
            int kind;
            float in[4], first[4], out[4];
            CrvGetPoint(openContour, 0, &kind, in, first, out);
            CrvSegSetLin(openContour, openContour->npoints - 1);
            // Closing appends a copy of the first point, even when the path is already back there:
            // a contour drawn through four corners ends up with five points.
            if (!CrvAddPt(openContour, SEG_LINEAR, first, first, first)) {
                fail = true;
                break;
            }
            CrvEnd(openContour);
            CrvRecord** grown = static_cast<CrvRecord**>(
                std::malloc(sizeof(CrvRecord*) * size_t(g->contourCount + 1)));
            if (!grown) {
                fail = true;
                break;
            }
            if (g->contourCount) std::memcpy(grown, g->contours, sizeof(CrvRecord*) * size_t(g->contourCount));
            grown[g->contourCount++] = openContour;
            std::free(g->contours);
            g->contours = grown;
            // The glyph now owns the contour. Clearing the pointer keeps the CrvKill below from
            // destroying it; if the array could not be grown, the pointer is still set and the
            // contour is discarded there.
            openContour = nullptr;
            break;
        }
        }
    }
    // A contour still open (no closepath, or a failure) is not part of the glyph.
    CrvKill(openContour);
    openContour = nullptr;
    g->width = advanceX;
    g->yAdvance = advanceY;
    return fail;
}
