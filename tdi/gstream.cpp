// The old-format stream layer: opening and closing streams, the header, plain and run-length
// coded records through the stream buffer, and the float code of the format. Every byte taken
// from the buffer is counted against what it holds, so damaged files end in a status, never in
// a read past the data.
#include "tdi/gstream.h"
#include "platform/regularfile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// Status code of the latest failure. Here only SetErrorStatus changes it, and a successful call
// does not reset it, so it is meaningful only after a call has reported failure.
int gerrno = 1;

namespace {

int g_systemError = 0;
// A slot is free while its mode is 0. gopen sets the mode only after the buffer is in place, and
// FreeSlot resets the whole slot, so a failed open leaves no slot taken.
GStream g_streams[G_MAX_STREAMS];
// Standard input keeps its buffer, read position and unread bytes from one open to the next,
// so several files can follow one another through one pipe.
uint8_t* g_stdinBuffer = nullptr;
uint8_t* g_stdinCur = nullptr;
int g_stdinAvail = 0;

// A type outside the list has width 0: it adds nothing to the record size, takes no bytes in the
// file, and its values count as zero.
int ElemWidth(int type) {
    switch (type) {
    case G_BYTE:
    case G_CHAR:
        return 1;
    case G_SHORT:
        return 2;
    case G_LONG:
    case G_FLOAT:
        return 4;
    default:
        return 0;
    }
}

// A value from the caller's memory, as a 32-bit word.
uint32_t LoadNative(int type, const uint8_t* p) {
    switch (ElemWidth(type)) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default:
        return 0;
    }
}

void StoreNative(int type, uint8_t* p, uint32_t v) {
    switch (ElemWidth(type)) {
    case 1:
        *p = uint8_t(v);
        break;
    case 2: {
        uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 4:
        std::memcpy(p, &v, 4);
        break;
    default:
        break;
    }
}

// Upper bound on the bytes one record takes: all values, plus one count byte per slice under run
// coding. A static pair of shorts with three one-byte slices gives 4 + 3 = 7, or 7 + 4 = 11 with
// run coding.
int RecordSize(const GHeader& h) {
    int size = 0;
    for (int i = 0; i < h.count; ++i)
        size += h.slices[i].count * ElemWidth(h.slices[i].type);
    return size + (h.rle ? h.count : 0);
}

bool InTable(int code, const GWord* table) {
    return CodeToWord(code, table) != nullptr;
}

// ---- Writing ----

void PutByte(GStream* s, uint8_t b) {
    *s->cur++ = b;
    --s->avail;
}

// Writes the slice's previous values in the file's form.
void EmitPrevious(GStream* s, const GSlice& sl) {
    // The high byte goes first whatever the machine's own order: the short 0x0102 is written as 01
    // 02. FileValue reads in the same order.
    for (int e = 0; e < sl.count; ++e) {
        uint32_t v = sl.previous[e];
        switch (ElemWidth(sl.type)) {
        case 1:
            PutByte(s, uint8_t(v));
            break;
        case 2:
            PutByte(s, uint8_t(v >> 8));
            PutByte(s, uint8_t(v));
            break;
        case 4: {
            // While writing, previous holds the float's native bits, and the file's float code is
            // made only here. TakeCurrent therefore compares exact bit patterns, so 0.0 and -0.0
            // count as different values.
            if (sl.type == G_FLOAT) {
                float f;
                std::memcpy(&f, &v, 4);
                v = Float2Int(f);
            }
            PutByte(s, uint8_t(v >> 24));
            PutByte(s, uint8_t(v >> 16));
            PutByte(s, uint8_t(v >> 8));
            PutByte(s, uint8_t(v));
            break;
        }
        default:
            break;
        }
    }
}

// Sets aside the count byte of a run whose length is not yet known and remembers its place in the
// buffer. The 0 is overwritten when the run ends; the reader treats a 0 count as damage.
void Reserve(GStream* s, GSlice& sl) {
    sl.countPos = s->cur;
    PutByte(s, 0);
}

// Reads the slice's values for this record from the caller's memory; true when any differs
// from the previous ones.
bool TakeCurrent(GSlice& sl, uint32_t* cur) {
    const int w = ElemWidth(sl.type);
    bool differ = false;
    for (int e = 0; e < sl.count; ++e) {
        // A null cursor, or a type without a width, supplies zeros instead of reading the caller's
        // memory.
        cur[e] = w && sl.cursor ? LoadNative(sl.type, sl.cursor + e * w) : 0;
        differ |= cur[e] != sl.previous[e];
    }
    // Only dynamic slices step through the caller's array, which must hold the records packed one
    // after another. A static slice stays on its one set of values.
    if (sl.kind == G_SLICE_DYNAMIC && sl.cursor) sl.cursor += sl.count * w;
    return differ;
}

void KeepCurrent(GSlice& sl, const uint32_t* cur) {
    std::memcpy(sl.previous, cur, size_t(sl.count) * 4);
}

// The order matters: previous is the only copy of the held record, so it must reach the buffer
// before the new one replaces it.
void EmitAndKeep(GStream* s, GSlice& sl, const uint32_t* cur) {
    EmitPrevious(s, sl);
    KeepCurrent(sl, cur);
}

// One record of one slice through the run coder (the writer lags one record behind).
void CodeRecord(GStream* s, GSlice& sl) {
    // State 1 holds no record, 2 holds one not yet written, 3 is inside a run of differing
    // records, 4 inside a run of equal ones, 5 has just filled a maximum count, 6 continues a long
    // equal run, and 7 marks a static slice whose values are out.
    if (sl.state == 7) return;
    uint32_t cur[G_MAX_ELEMENTS] = {};
    const bool isStatic = sl.kind == G_SLICE_STATIC;
    bool differ = false;
    // A static slice held in state 2 already has its values in previous, so the caller's memory is
    // not read again.
    if (!(isStatic && sl.state == 2)) differ = TakeCurrent(sl, cur);
    switch (sl.state) {
    case 1:
        KeepCurrent(sl, cur);
        sl.state = 2;
        break;
    case 2:
        if (isStatic) {
            EmitPrevious(s, sl);
            sl.state = 7;
        } else {
            // The second record decides the kind of run. The held record is written now, and this
            // one becomes the held record: a difference starts a run of literals, a match starts a
            // run of repeats.
            Reserve(s, sl);
            sl.runCount = 1;
            EmitAndKeep(s, sl, cur);
            sl.state = differ ? 3 : 4;
        }
        break;
    case 3:
        if (differ) {
            // A literal count stops at 127 because bytes from 128 up mean repeats. The 127th value
            // is written below, and the current record stays held, which is exactly state 2.
            if (++sl.runCount == 127) {
                *sl.countPos = 127;
                sl.state = 2;
            }
            EmitAndKeep(s, sl, cur);
        } else {
            *sl.countPos = uint8_t(sl.runCount);
            // The held record equals the current one, so it leaves the literal run and opens a
            // repeat run. For A, B, C, C the literal run closes with count 2 for A and B, and C is
            // written once under a new count byte.
            Reserve(s, sl);
            sl.runCount = 1;
            EmitAndKeep(s, sl, cur);
            sl.state = 4;
        }
        break;
    case 4:
        // runCount is one less than the copies seen, and the byte adds 127 to it. For A, A, A, B
        // it is 2 when B arrives, so 129 is written; the reader delivers A once and then 129 - 127
        // = 2 more times.
        if (differ) {
            *sl.countPos = uint8_t(sl.runCount + 127);
            KeepCurrent(sl, cur);
            // runCount 128 means 129 equal records have been seen. The 255 stands for 128 of them,
            // and the last one is carried into state 5, to be covered by the next count byte.
            sl.state = 2;
        } else if (++sl.runCount == 128) {
            *sl.countPos = 255;
            sl.state = 5;
        }
        break;
    case 5:
        // The byte 1 accounts for the one carried copy and ends the run: 128 + 1 = 129 records. No
        // values follow, since the reader still holds them.
        if (differ) {
            PutByte(s, 1);
            KeepCurrent(sl, cur);
            sl.state = 2;
        } else {
            Reserve(s, sl);
            sl.runCount = 1;
            sl.state = 6;
        }
        break;
    case 6:
        // Continuation counts are plain totals that include the carried copy. With 130 equal
        // records runCount is 1, so the byte is 2, and 128 + 2 gives 130.
        if (differ) {
            *sl.countPos = uint8_t(sl.runCount + 1);
            KeepCurrent(sl, cur);
            // A continuation byte of 255 stands for 254 copies and again promises another count
            // byte, so one copy is carried over into state 5 as before.
            sl.state = 2;
        } else if (++sl.runCount == 254) {
            *sl.countPos = 255;
            sl.state = 5;
        }
        break;
    default:
        break;
    }
}

// Ends the slice's open run so that the buffered bytes can be decoded without later ones. A held
// record is written out, as a literal run of one in state 2 or as the last literal in state 3. The
// slice then starts afresh in state 1, except for a static slice already in state 7.
void CloseRun(GStream* s, GSlice& sl) {
    switch (sl.state) {
    case 2:
        if (sl.kind == G_SLICE_STATIC) {
            EmitPrevious(s, sl);
            sl.state = 7;
            return;
        }
        PutByte(s, 1);
        EmitPrevious(s, sl);
        break;
    case 3:
        *sl.countPos = uint8_t(sl.runCount + 1);
        EmitPrevious(s, sl);
        break;
    case 4:
        *sl.countPos = uint8_t(sl.runCount + 127);
        break;
    case 5:
        PutByte(s, 1);
        break;
    case 6:
        *sl.countPos = uint8_t(sl.runCount + 1);
        break;
    default:
        break;
    }
    if (sl.state != 7) sl.state = 1;
    sl.countPos = nullptr;
}

// ---- Reading ----

// Cursor over the buffered bytes; a take past them marks the record short instead of reading.
struct Reader {
    GStream* s;
    bool shortData = false;
    bool corrupt = false;
    const uint8_t* Take(int n) {
        if (s->avail < n) {
            shortData = true;
            return nullptr;
        }
        const uint8_t* p = s->cur;
        s->cur += n;
        s->avail -= n;
        return p;
    }
};

uint32_t FileValue(int type, const uint8_t* p) {
    switch (ElemWidth(type)) {
    case 1:
        return *p;
    case 2:
        return uint32_t(p[0]) << 8 | p[1];
    case 4:
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    default:
        return 0;
    }
}

// Reads one set of the slice's values from the file into previous.
bool ReadValues(Reader& r, GSlice& sl) {
    const int w = ElemWidth(sl.type);
    for (int e = 0; e < sl.count; ++e) {
        // An element without a width takes no bytes from the file, so it must not be counted as a
        // short read.
        if (!w) {
            sl.previous[e] = 0;
            continue;
        }
        const uint8_t* p = r.Take(w);
        if (!p) return false;
        sl.previous[e] = FileValue(sl.type, p);
    }
    return true;
}

// Hands the slice's previous values to the caller's cursor.
void Deliver(GSlice& sl, bool raw) {
    // The values have already been taken from the buffer by now, so a caller can pass null for a
    // slice it does not want without losing its place in the stream.
    if (!sl.cursor) return;
    const int w = ElemWidth(sl.type);
    for (int e = 0; e < sl.count; ++e) {
        uint32_t v = sl.previous[e];
        // While reading, previous holds the file's float code, the reverse of the writing side. A
        // raw delivery passes that code on unconverted.
        if (sl.type == G_FLOAT && !raw) {
            float f = Int2Float(v);
            std::memcpy(&v, &f, 4);
        }
        StoreNative(sl.type, sl.cursor + e * w, v);
    }
    if (sl.kind == G_SLICE_DYNAMIC) sl.cursor += sl.count * w;
}

// Undoes CodeRecord for one slice and one record. State 1 expects a count byte, 3 has literals
// left, 4 has repeats left, 6 has repeats left with another count byte to follow, and 5 expects
// that byte. A static slice is delivered once and then rests in state 7, leaving the caller's
// memory alone.
void DecodeRun(Reader& r, GSlice& sl, bool raw) {
    switch (sl.state) {
    case 1:
        if (sl.kind == G_SLICE_STATIC) {
            if (!ReadValues(r, sl)) return;
            sl.state = 7;
            Deliver(sl, raw);
            return;
        } else {
            const uint8_t* c = r.Take(1);
            if (!c) return;
            if (*c == 0) {
                r.corrupt = true;
                return;
            }
            if (*c < 128) {
                sl.state = 3;
                sl.runCount = *c;
                if (!ReadValues(r, sl)) return;
                if (--sl.runCount == 0) sl.state = 1;
            } else {
                if (*c == 255) {
                    // This record is the first of the 128 that 255 stands for, leaving 127 to
                    // repeat before the next count byte.
                    sl.runCount = 127;
                    sl.state = 6;
                } else {
                    // The byte 129 leaves 129 - 127 = 2 repeats after this record, three copies in
                    // all.
                    sl.runCount = *c - 127;
                    sl.state = 4;
                }
                if (!ReadValues(r, sl)) return;
            }
            Deliver(sl, raw);
        }
        return;
    case 3:
        if (!ReadValues(r, sl)) return;
        if (--sl.runCount == 0) sl.state = 1;
        Deliver(sl, raw);
        return;
    case 4:
        if (--sl.runCount <= 0) sl.state = 1;
        Deliver(sl, raw);
        return;
    case 5: {
        const uint8_t* k = r.Take(1);
        if (!k) return;
        if (*k == 0) {
            r.corrupt = true;
            return;
        }
        // The 255 covers 254 copies including this one, so 253 remain, followed by another count
        // byte. Any smaller count from 2 up ends the run, and 1 ends it with this record.
        if (*k == 255) {
            sl.runCount = 253;
            sl.state = 6;
        } else if (*k == 1) {
            sl.state = 1;
        } else {
            sl.runCount = *k - 1;
            sl.state = 4;
        }
        Deliver(sl, raw);
        return;
    }
    case 6:
        if (--sl.runCount <= 0) sl.state = 5;
        Deliver(sl, raw);
        return;
    default:
        return;
    }
}

// Decodes one record of every slice; false when the data ended early or was damaged.
bool DecodeRecord(GStream* s, bool raw) {
    Reader r{s};
    GHeader& h = s->header;
    for (int i = 0; i < h.count && !r.shortData && !r.corrupt; ++i) {
        GSlice& sl = h.slices[i];
        if (h.rle) {
            DecodeRun(r, sl, raw);
        } else {
            // In a plain stream runCount serves only as a flag that a static slice has been
            // handled. Its values stand in the file once, with the first record, so later records
            // neither take bytes for it nor touch the caller's memory.
            if (sl.kind == G_SLICE_STATIC && sl.runCount > 0) continue;
            if (!ReadValues(r, sl)) break;
            Deliver(sl, raw);
            if (sl.kind == G_SLICE_STATIC) sl.runCount = 1;
        }
    }
    return !r.shortData && !r.corrupt;
}

// Refills until at least n bytes are buffered or the input ends; 0 on a read failure.
int FillTo(GStream* s, int n) {
    // A result of -1 is not an error here and sets no status. Callers that can do with fewer bytes
    // go on with what is buffered.
    while (s->avail < n) {
        int r = FillStreamBuffer(s);
        if (r != 1) return r;
    }
    return 1;
}

// At the start of a call with nothing buffered and no more input: -1 for a clean end between
// records, 0 (status 15) for data that ended inside a run, 1 to go on.
int CleanEnd(GStream* s, bool twoIsBoundary) {
    if (s->avail > 0) return 1;
    int r = FillStreamBuffer(s);
    if (r == 0) return 0;
    if (r == 1) return 1;
    bool mark = false;
    for (int i = 0; i < s->header.count; ++i) {
        int st = s->header.slices[i].state;
        // A literal run still owes values that the input no longer has, so the end cannot be
        // clean.
        if (st == 3) {
            SetErrorStatus(G_ERR_EOF);
            return 0;
        }
        if (st == 1 || st == 5 || (twoIsBoundary && st == 2))
            mark = true;
        else if (mark && (st == 4 || st == 6 || st == 7)) {
            SetErrorStatus(G_ERR_EOF);
            return 0;
        }
    }
    // With no slice waiting for a count byte, the open repeat runs can still supply records from
    // previous without any input, so decoding goes on.
    return mark ? -1 : 1;
}

bool CheckCall(void* const* values, GStream* s, int mode) {
    if (!values) return SetErrorStatus(G_ERR_NULL), false;
    if (!s) return SetErrorStatus(G_ERR_NULLHEADER), false;
    if (s->header.version != 1 && s->header.version != 2)
        return SetErrorStatus(G_ERR_VERSION), false;
    if (s->mode != mode)
        return SetErrorStatus(mode == 2 ? G_ERR_NOTWRITING : G_ERR_NOTREADING), false;
    return true;
}

// Each call starts again at the addresses it is given. The caller must supply one entry per slice,
// and the memory behind it must hold all records of the call for a dynamic slice.
void PointCursors(void* const* values, GStream* s) {
    for (int i = 0; i < s->header.count; ++i)
        s->header.slices[i].cursor = static_cast<uint8_t*>(values[i]);
}

int ReadRecords(void* const* values, int count, GStream* s, bool twoIsBoundary) {
    if (count <= 0) return 0;
    PointCursors(values, s);
    // The clean end is tested only here, before the first record. If the input runs out during a
    // later record that needs bytes, the call returns 0 although earlier records have already been
    // delivered.
    int end = CleanEnd(s, twoIsBoundary);
    if (end <= 0) return end;
    for (int rec = 0; rec < count; ++rec) {
        // recsize is an upper bound, and coded records near the end of the file may be shorter.
        // Running out of input is therefore accepted here, and DecodeRecord judges whether the
        // bytes suffice.
        if (FillTo(s, s->recsize) == 0) return 0;
        if (!DecodeRecord(s, false)) {
            SetErrorStatus(G_ERR_EOF);
            return 0;
        }
    }
    return count;
}

int WriteRecords(void* const* values, int count, GStream* s) {
    if (count < 0) return 0;
    PointCursors(values, s);
    GHeader& h = s->header;
    for (int rec = 0; rec < count; ++rec) {
        // Under run coding a record adds at most recsize bytes, and closing the open runs in a
        // later flush can add as much again. With recsize 11, 22 bytes must be free.
        const int need = h.rle ? 2 * s->recsize : s->recsize;
        if (s->avail < need && !FlushStreamBuffer(s)) return 0;
        for (int i = 0; i < h.count; ++i) {
            GSlice& sl = h.slices[i];
            if (h.rle) {
                CodeRecord(s, sl);
            } else if (!(sl.kind == G_SLICE_STATIC && sl.runCount > 0)) {
                uint32_t cur[G_MAX_ELEMENTS];
                TakeCurrent(sl, cur);
                KeepCurrent(sl, cur);
                EmitPrevious(s, sl);
                sl.runCount = 1;
            }
        }
    }
    return count;
}

// The image fast path's header: descriptor 0 a static pair of shorts (4 bytes), every other
// descriptor a dynamic slice of one byte.
bool ImageLayout(const GStream* s) {
    const GHeader& h = s->header;
    if (h.count < 1) return false;
    const GSlice& d0 = h.slices[0];
    if (d0.kind != G_SLICE_STATIC || d0.count * ElemWidth(d0.type) != 4) return false;
    for (int i = 1; i < h.count; ++i)
        if (h.slices[i].kind != G_SLICE_DYNAMIC || h.slices[i].count != 1 ||
            ElemWidth(h.slices[i].type) != 1)
            return false;
    return true;
}

int Peek(void* const* values, GStream* s, bool raw) {
    PointCursors(values, s);
    // Nothing in the stream changes: the position and every slice's state come back.
    uint8_t* cur = s->cur;
    int avail = s->avail;
    const int n = s->header.count;
    GSlice* saved = static_cast<GSlice*>(std::malloc(sizeof(GSlice) * size_t(n ? n : 1)));
    if (!saved) return SetErrorStatus(G_ERR_MEMORY), 0;
    std::memcpy(saved, s->header.slices, sizeof(GSlice) * size_t(n));
    // DecodeRecord does not refill, so the saved position stays valid. The caller must have
    // buffered the record beforehand, because a refill moves the unread bytes.
    bool ok = DecodeRecord(s, raw);
    std::memcpy(s->header.slices, saved, sizeof(GSlice) * size_t(n));
    std::free(saved);
    s->cur = cur;
    s->avail = avail;
    if (!ok) return SetErrorStatus(G_ERR_EOF), 0;
    return 1;
}

void FreeSlot(GStream* s) {
    if (s->buffer && !s->standardInput) std::free(s->buffer);
    // The shared buffer is kept, and the unread bytes are handed back for the next open of
    // standard input.
    if (s->standardInput) {
        g_stdinCur = s->cur;
        g_stdinAvail = s->avail;
    }
    if (s->ownsFd && s->fd > 2) ::close(s->fd);
    std::free(s->header.slices);
    *s = GStream{};
}

} // namespace

int GSystemError() {
    return g_systemError;
}

void SetErrorStatus(int code, int systemError) {
    gerrno = code;
    g_systemError = systemError;
}

// Packs the mantissa into the upper 24 bits and the exponent plus 128 below it. For 1.0, frexp
// gives 0.5 and 1; 1.5 * 8388607 cuts to 0xBFFFFE, and 1 + 128 is 0x81, so the code is 0xBFFFFE81.
// Infinities and NaN become 0.
uint32_t Float2Int(float x) {
    if (!std::isfinite(x)) return 0;
    int e = 0;
    double m = std::frexp(double(x), &e);
    if (x == 0) m = 0, e = 0;
    auto t = uint32_t(int64_t((m + 1.0) * 8388607.0));
    return (t << 8) + uint32_t(e + 128);
}

// Zero survives exactly: its code 0x7FFFFF80 gives mantissa 1 - 1 = 0. Other values may lose a
// little, and 1.0 comes back slightly below 1. The code 0 decodes to a tiny negative number.
float Int2Float(uint32_t code) {
    float m = float(code >> 8) / 8388607.0f - 1.0f;
    return std::ldexp(m, int(code % 256) - 128);
}

int CheckHeader(const GHeader* h) {
    if (!h || !InTable(h->type, StreamTypeList)) return 0;
    if (h->rle != 0 && h->rle != 1) return 0;
    // The file stores the slice count in a single byte, hence the limit of 255.
    if (h->count < 0 || h->count > 255) return 0;
    if (h->count && !h->slices) return 0;
    for (int i = 0; i < h->count; ++i) {
        const GSlice& d = h->slices[i];
        if (d.count < 1 || d.count > G_MAX_ELEMENTS) return 0;
        if (!InTable(d.kind, SliceTypeList) || !InTable(d.type, SliceFormatList) ||
            !InTable(d.code, SliceNameList))
            return 0;
        if (d.code == G_CODE_COMMENT && d.name[0] == 0) return 0;
    }
    return 1;
}

// Also clears runCount, which plain streams use to tell whether a static slice has been handled.
void InitSliceBuffer(GSlice* sl) {
    sl->state = 1;
    sl->runCount = 0;
    sl->countPos = nullptr;
    sl->cursor = nullptr;
    std::memset(sl->previous, 0, sizeof sl->previous);
}

int CopyHeader(GHeader* dst, const GHeader* src) {
    if (!dst || !src) return SetErrorStatus(G_ERR_NULLHEADER), 0;
    if (!CheckHeader(src)) return 0;
    GSlice* slices =
        static_cast<GSlice*>(std::calloc(size_t(src->count ? src->count : 1), sizeof(GSlice)));
    if (!slices) return SetErrorStatus(G_ERR_MEMORY), 0;
    dst->type = src->type;
    dst->rle = src->rle;
    std::snprintf(dst->name, sizeof dst->name, "%s", src->name);
    dst->count = src->count;
    for (int i = 0; i < src->count; ++i) {
        slices[i].kind = src->slices[i].kind;
        slices[i].type = src->slices[i].type;
        slices[i].count = src->slices[i].count;
        slices[i].code = src->slices[i].code;
        if (slices[i].code == G_CODE_COMMENT)
            std::snprintf(slices[i].name, sizeof slices[i].name, "%s", src->slices[i].name);
    }
    // The old array is released only after the new one is complete, so a failed copy leaves dst as
    // it was. Afterwards dst owns its own array, separate from that of src.
    std::free(dst->slices);
    dst->slices = slices;
    return 1;
}

int FlushStreamBuffer(GStream* s) {
    if (!s || s->mode != 2) return SetErrorStatus(G_ERR_NOTWRITING), 0;
    // Runs must be closed before any byte leaves, because their count bytes are filled in within
    // the buffer. As a result no run spans two flushes.
    if (s->header.rle)
        for (int i = 0; i < s->header.count; ++i)
            CloseRun(s, s->header.slices[i]);
    const size_t used = size_t(s->cur - s->buffer);
    // Dropped on failure: the write position returns to the start of the buffer either way.
    s->cur = s->buffer;
    s->avail = G_BUFFER_SIZE;
    size_t done = 0;
    // One write may accept only part of the data, as pipes often do, so the rest is offered again.
    while (done < used) {
        ssize_t n = ::write(s->fd, s->buffer + done, used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return SetErrorStatus(G_ERR_WRITE, errno), 0;
        done += size_t(n);
    }
    return 1;
}

int FillStreamBuffer(GStream* s) {
    if (!s || s->mode != 1) return SetErrorStatus(G_ERR_NOTREADING), 0;
    // Unread bytes move to the front to make room behind them. Pointers into the buffer from
    // before the call no longer match their data.
    if (s->avail > 0 && s->cur != s->buffer) std::memmove(s->buffer, s->cur, size_t(s->avail));
    s->cur = s->buffer;
    const int room = G_BUFFER_SIZE - s->avail;
    if (room <= 0) return 1;
    ssize_t n;
    do
        n = ::read(s->fd, s->buffer + s->avail, size_t(room));
    while (n < 0 && errno == EINTR);
    if (n < 0) return SetErrorStatus(G_ERR_READ, errno), 0;
    if (n == 0) return -1;
    s->avail += int(n);
    return 1;
}

namespace {

int WriteHeader(GStream* s) {
    if (s->mode != 2) return SetErrorStatus(G_ERR_NOTWRITING), 0;
    GHeader& h = s->header;
    PutByte(s, 0x02);
    PutByte(s, 0x4A);
    PutByte(s, 2);
    PutByte(s, uint8_t(h.type));
    PutByte(s, uint8_t(h.rle));
    // Byte 5 says that the file is still being written; gclose sets it to 0.
    PutByte(s, 1);
    for (int i = 6; i < 64; ++i)
        PutByte(s, 0xFF);
    for (const char* c = h.name; *c; ++c)
        PutByte(s, uint8_t(*c));
    PutByte(s, 0);
    PutByte(s, uint8_t(h.count));
    for (int i = 0; i < h.count; ++i) {
        GSlice& d = h.slices[i];
        PutByte(s, uint8_t(d.kind));
        PutByte(s, uint8_t(d.type));
        PutByte(s, uint8_t(d.count));
        PutByte(s, uint8_t(d.code));
        // The code goes out low byte first, unlike the slice values, and ReadHeader puts it
        // together the same way.
        PutByte(s, uint8_t(d.code >> 8));
        if (d.code == G_CODE_COMMENT) {
            for (const char* c = d.name; *c; ++c)
                PutByte(s, uint8_t(*c));
            PutByte(s, 0);
        }
        InitSliceBuffer(&d);
    }
    h.version = 2;
    h.inProgress = 1;
    s->recsize = RecordSize(h);
    return 1;
}

// Reads a zero-terminated name of at most 32 characters.
bool ReadName(GStream* s, char* out) {
    for (int i = 0;; ++i) {
        if (FillTo(s, 1) != 1) {
            SetErrorStatus(G_ERR_EOF);
            return false;
        }
        char c = char(*s->cur++);
        --s->avail;
        if (c == 0) {
            out[i] = 0;
            return true;
        }
        // The terminator is tested first, so a name of exactly 32 characters passes. The receiving
        // array needs 33 bytes.
        if (i == 32) {
            SetErrorStatus(G_ERR_HEADER);
            return false;
        }
        out[i] = c;
    }
}

bool ReadBytes(GStream* s, uint8_t* out, int n) {
    if (FillTo(s, n) != 1) {
        SetErrorStatus(G_ERR_EOF);
        return false;
    }
    std::memcpy(out, s->cur, size_t(n));
    s->cur += n;
    s->avail -= n;
    return true;
}

int ReadHeader(GStream* s) {
    // Standard input may still hold bytes from the previous open, and those must be used before
    // reading more.
    int r = s->avail ? 1 : FillStreamBuffer(s);
    if (r == 0) return 0;
    if (r == -1) return SetErrorStatus(G_ERR_EMPTY), 0;
    GHeader& h = s->header;
    uint8_t head[5];
    if (!ReadBytes(s, head, 5)) return 0;
    if ((head[0] | head[1] << 8) != 0x4A02) return SetErrorStatus(G_ERR_NOTSTANDARD), 0;
    h.version = head[2];
    // Version 250 passes here, so such a file can be opened and its header inspected, but
    // CheckCall turns down its records.
    if (h.version != 1 && h.version != 2 && h.version != 250)
        return SetErrorStatus(G_ERR_VERSION), 0;
    h.type = head[3];
    h.rle = head[4];
    if (!InTable(h.type, StreamTypeList) || (h.rle != 0 && h.rle != 1))
        return SetErrorStatus(G_ERR_NOTSTANDARD), 0;
    // A version 1 header goes straight from these 5 bytes to the name. Later ones fill up to 64
    // bytes, and the first of the remaining 59 is the in-progress byte.
    if (h.version == 1) {
        h.inProgress = 2;
    } else {
        uint8_t rest[59];
        if (!ReadBytes(s, rest, 59)) return 0;
        h.inProgress = rest[0];
    }
    if (!ReadName(s, h.name)) return 0;
    uint8_t n;
    if (!ReadBytes(s, &n, 1)) return 0;
    h.count = n;
    h.slices = static_cast<GSlice*>(std::calloc(size_t(n ? n : 1), sizeof(GSlice)));
    if (!h.slices) return SetErrorStatus(G_ERR_MEMORY), 0;
    for (int i = 0; i < h.count; ++i) {
        GSlice& d = h.slices[i];
        uint8_t b[5];
        if (!ReadBytes(s, b, 5)) return 0;
        d.kind = b[0];
        d.type = b[1];
        d.count = b[2];
        d.code = b[3] | b[4] << 8;
        if (d.code == G_CODE_COMMENT && !ReadName(s, d.name)) return 0;
        // Element counts beyond the format's 40 would overrun the run coder's value store.
        if (d.count > G_MAX_ELEMENTS) return SetErrorStatus(G_ERR_HEADER), 0;
        InitSliceBuffer(&d);
    }
    s->recsize = RecordSize(h);
    return 1;
}

} // namespace

GStream* gopen(const char* path, const char* mode, const GHeader* header, GPathNames names) {
    if (!mode || (mode[0] != 'r' && mode[0] != 'w')) return SetErrorStatus(G_ERR_MODE), nullptr;
    const bool writing = mode[0] == 'w';
    // The header is checked before the file is opened, because opening for writing empties an
    // existing file.
    if (writing) {
        if (!header) return SetErrorStatus(G_ERR_NULLHEADER), nullptr;
        if (!CheckHeader(header)) return SetErrorStatus(G_ERR_HEADER), nullptr;
        // A run-length writer keeps two records free in the buffer.
        GHeader probe = *header;
        if (2 * RecordSize(probe) > G_BUFFER_SIZE) return SetErrorStatus(G_ERR_HEADER), nullptr;
    }
    if (!path) return SetErrorStatus(G_ERR_ACCESS), nullptr;
    GStream* s = nullptr;
    for (auto& slot : g_streams)
        if (slot.mode == 0) {
            s = &slot;
            break;
        }
    if (!s) return SetErrorStatus(G_ERR_TOOMANY), nullptr;

    int fd = -1;
    bool owns = false, isStdin = false;
    // Special names such as "_fd3" use a descriptor the caller already has. It is not owned, so
    // closing the stream leaves it open.
    if (names == G_PATH_SPECIAL && std::strcmp(path, "stdin") == 0) {
        fd = 0;
        isStdin = !writing;
    } else if (names == G_PATH_SPECIAL && std::strcmp(path, "stdout") == 0) {
        fd = 1;
    } else if (names == G_PATH_SPECIAL && std::strncmp(path, "_fd", 3) == 0) {
        char* end = nullptr;
        long n = std::strtol(path + 3, &end, 10);
        if (n < 0 || end == path + 3 || n > 0x7fffffff) return SetErrorStatus(G_ERR_BADFD), nullptr;
        fd = int(n);
    } else {
        fd = writing ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                     : platform::OpenRegularFile(path);
        if (fd < 0) return SetErrorStatus(G_ERR_ACCESS, errno), nullptr;
        owns = true;
    }

    s->fd = fd;
    s->ownsFd = owns;
    s->standardInput = isStdin;
    if (isStdin) {
        if (!g_stdinBuffer) {
            g_stdinBuffer = static_cast<uint8_t*>(std::malloc(G_BUFFER_SIZE + 1));
            g_stdinCur = g_stdinBuffer;
            g_stdinAvail = 0;
        }
        s->buffer = g_stdinBuffer;
        s->cur = g_stdinCur;
        s->avail = g_stdinAvail;
    } else {
        s->buffer = static_cast<uint8_t*>(std::malloc(G_BUFFER_SIZE + 1));
        s->cur = s->buffer;
    }
    if (!s->buffer) {
        if (owns) ::close(fd);
        *s = GStream{};
        return SetErrorStatus(G_ERR_MEMORY), nullptr;
    }
    if (writing) {
        s->mode = 2;
        s->avail = G_BUFFER_SIZE;
        // CopyHeader gives the stream its own slices, so the caller's header may go away after the
        // open. WriteHeader only fills the buffer; the bytes reach the file with the first flush.
        if (!CopyHeader(&s->header, header) || !WriteHeader(s)) {
            FreeSlot(s);
            return nullptr;
        }
    } else {
        s->mode = 1;
        if (!ReadHeader(s)) {
            FreeSlot(s);
            return nullptr;
        }
    }
    return s;
}

int gclose(GStream* s) {
    if (!s || s->mode == 0) return 0;
    int result = 0;
    if (s->mode == 2) {
        FlushStreamBuffer(s);
        // Only a file this layer opened is marked finished: a pipe or an inherited descriptor
        // cannot be rewound.
        if (s->ownsFd) {
            // Offset 5 is the in-progress byte from WriteHeader. pwrite reaches it without moving
            // the file position, and it comes after the flush so that the header is already in the
            // file.
            uint8_t zero = 0;
            if (::pwrite(s->fd, &zero, 1, 5) != 1) result = -1;
        }
    }
    if (s->ownsFd && s->fd > 2 && ::close(s->fd) != 0) result = -1;
    // The descriptor has been dealt with above. Without this FreeSlot would close the same number
    // again, which might by then belong to another file.
    s->ownsFd = false;
    FreeSlot(s);
    return result;
}

int gwrite(void* const* values, int count, GStream* s) {
    if (!CheckCall(values, s, 2)) return 0;
    return WriteRecords(values, count, s);
}

// Returns count when every record was read, -1 at a clean end of the stream, and 0 on failure or
// when count is not positive.
int gread(void* const* values, int count, GStream* s) {
    if (!CheckCall(values, s, 1)) return 0;
    return ReadRecords(values, count, s, false);
}

int gpeek(void* const* values, GStream* s) {
    if (!CheckCall(values, s, 1)) return 0;
    int end = CleanEnd(s, false);
    if (end <= 0) return end;
    // Peek decodes only what is buffered, so a whole record is brought in first, as far as the
    // input allows.
    if (FillTo(s, s->recsize) == 0) return 0;
    return Peek(values, s, false);
}

int greadStatic(void* const* values, GStream* s) {
    return gpeek(values, s);
}

int Igwrite(void* const* values, int count, GStream* s) {
    if (!CheckCall(values, s, 2)) return 0;
    if (!ImageLayout(s)) return SetErrorStatus(G_ERR_HEADER), 0;
    return WriteRecords(values, count, s);
}

int Igread(void* const* values, int count, GStream* s) {
    if (!CheckCall(values, s, 1)) return 0;
    if (!ImageLayout(s)) return SetErrorStatus(G_ERR_HEADER), 0;
    return ReadRecords(values, count, s, true);
}

// Stricter than gpeek: a full recsize must be buffered and every slice must be in state 1,
// otherwise it returns 0. With run coding, a static slice rests in state 7 after the first record
// is read, so this works only before that. Floats are delivered as raw file codes.
int IgreadStatic(void* const* values, GStream* s) {
    if (!CheckCall(values, s, 1)) return 0;
    if (FillTo(s, s->recsize) == 0) return 0;
    if (s->avail < s->recsize) return 0;
    for (int i = 0; i < s->header.count; ++i)
        if (s->header.slices[i].state != 1) return 0;
    return Peek(values, s, true);
}
