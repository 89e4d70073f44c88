// Pastes: the program-wide list of cut-out images, their naming, lookups, deletion, deep copies
// to and from the saved list, the origin reset of a paste stroke and the two outline builders.
#include "strokes/paste.h"

#include "paint/paintmem.h"
#include "strokes/stroke.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Keeps pastes as heap records in doubly linked lists, where each record owns its pixels, names,
// outline and corrected copy. A record is built by PaintAllocatePaste, then linked; removal
// unlinks it first and frees it afterwards. The frames of a sequence head hang in a list of their
// own, so a lookup by name in pasteList finds the head and p_pasteAtFrame steps on to the frame.
// Saving and restoring replace one whole list with deep copies of the other, after which pointers
// into the replaced list are dead. Both outline builders collect points in a vector and store them
// through SetOutline.
PasteRecord* pasteList = nullptr;
PasteRecord* currentPaste = nullptr;
PasteRecord* savePasteList = nullptr;
int pasteNameCounter = 1;

namespace {

// The caller owns the returned string. A name too long for the local array is cut by snprintf, not
// overrun.
char* FormatName(const char* format, const char* base, int number) {
    char text[1100];
    std::snprintf(text, sizeof text, format, base, number);
    return p_strdup(text);
}

// Bytes of a paste's image: whole rows of the header's stride.
size_t ImageBytes(const FrameHeader& fh) {
    return fh.buffer ? static_cast<size_t>(fh.rowInc) * static_cast<size_t>(fh.height) : 0;
}

// Expects a freshly made target whose outline is still null, since the old pointer is overwritten
// without being freed.
void CopyImageAndOutline(const PasteRecord* from, PasteRecord* to) {
    const size_t bytes = ImageBytes(from->Fh);
    // The target was allocated at the current depth, which may differ from the depth the source
    // was made at. Unless both images have the same byte size the pixels are not copied and the
    // target stays zeroed.
    if (bytes && to->Fh.buffer && ImageBytes(to->Fh) == bytes)
        std::memcpy(to->Fh.buffer, from->Fh.buffer, bytes);
    if (from->outline && from->outlineCount > 0) {
        to->outline =
            static_cast<PastePoint*>(p_malloc(sizeof(PastePoint) * size_t(from->outlineCount)));
        if (to->outline) {
            std::memcpy(to->outline, from->outline,
                        sizeof(PastePoint) * size_t(from->outlineCount));
            // The count is set only once the points are in place, so a failed allocation leaves a
            // count of 0.
            to->outlineCount = from->outlineCount;
        }
    }
}

// A copy of one paste without its frames; the corrected copy is never carried over.
PasteRecord* CopyOne(const PasteRecord* p) {
    // Passing member 0 keeps the name as it is: a frame called "tree.3" is copied as "tree.3",
    // with no second index added.
    PasteRecord* c =
        PaintAllocatePaste(p->x, p->y, p->width, p->height, p->Fh.fmt, p->name, p->sequence, 0, 0);
    if (!c) return nullptr;
    c->sequenceStart = p->sequenceStart, c->sequenceEnd = p->sequenceEnd;
    // A head has no image of its own; p_copyPaste copies its frames one by one.
    if (p->sequence != 1) CopyImageAndOutline(p, c);
    return c;
}

} // namespace

// ---- Creation and fields ----

PasteRecord* PaintAllocatePaste(float x, float y, int width, int height, int fmt, const char* name,
                                int sequence, int member, int frameIndex) {
    // Zeroed memory matters here: the links, frames, outline and corrected copy all start out
    // null, and the naming loop below frees p->name before its first use.
    auto* p = static_cast<PasteRecord*>(p_calloc(1, sizeof(PasteRecord)));
    if (!p) return nullptr;
    p->x = x, p->y = y, p->width = width, p->height = height;
    if (member == 1) {
        if (name) p->name = FormatName("%s.%d", name, frameIndex);
    } else if (name) {
        p->name = p_strdup(name);
    } else {
        // The counter moves on even when a name is taken. With "paste1" and "paste2" in pasteList
        // and the counter at 1, the loop settles on "paste3" and leaves the counter at 4. A failed
        // allocation also ends the loop and is caught just below. Names given by the caller are
        // not checked for duplicates.
        do {
            p_free(&p->name);
            p->name = FormatName("%s%d", "paste", pasteNameCounter++);
        } while (p->name && p_getPasteByName(p->name));
    }
    if (!p->name) {
        p_free(&p);
        return nullptr;
    }
    void* memory = nullptr;
    const int depth = ClrGetBitPerChnl();
    // The header is set up before the pixels exist because the allocation below needs its rowInc.
    // The buffer is attached afterwards.
    FrameHeaderInit(&p->Fh, nullptr, fmt ? fmt : CLR_FMT_RGBA, depth, width, height);
    // Pixels are allocated only for a plain paste with a known format and a real size. A head, a
    // format of 0 or an empty rectangle still yields a valid record, with a null buffer.
    if (sequence == 0 && fmt != 0 && width > 0 && height > 0 && ClrGetBytePerPixel(fmt) > 0) {
        memory = p_calloc(1, static_cast<size_t>(p->Fh.rowInc) * static_cast<size_t>(height));
        if (!memory) {
            p_free(&p->name);
            p_free(&p);
            return nullptr;
        }
    }
    p->Fh.buffer = memory;
    p->correctName = p_strdup("Paste");
    if (!p->correctName) {
        p_free(&memory);
        p_free(&p->name);
        p_free(&p);
        return nullptr;
    }
    p->sequence = sequence;
    return p;
}

PasteRecord* PaintCreatePaste(float x, float y, int width, int height, int fmt, int sequence,
                              const char* name) {
    PasteRecord* p = PaintAllocatePaste(x, y, width, height, fmt, name, sequence, 0, 0);
    if (!p) return nullptr;
    p_linkTailPaste(&pasteList, p);
    currentPaste = p;
    return p;
}

// The new frame goes to the end of head->frames, and p_pasteAtFrame counts positions rather than
// reading names, so frames must be created in index order. A head "tree" with frameIndex 3 gives
// "tree.3".
PasteRecord* PaintCreatePasteSequence(PasteRecord* head, float x, float y, int width, int height,
                                      int fmt, int frameIndex) {
    if (!head || !head->name) return nullptr;
    PasteRecord* p = PaintAllocatePaste(x, y, width, height, fmt, head->name, 0, 1, frameIndex);
    if (p) p_linkTailPaste(&head->frames, p);
    return p;
}

void p_setPasteSequenceStartEnd(PasteRecord* paste, int start, int end) {
    if (!paste) return;
    paste->sequenceStart = static_cast<int16_t>(start);
    paste->sequenceEnd = static_cast<int16_t>(end);
}

// Returns 1 at once when a corrected copy exists, keeping its pixels. A new one takes its geometry
// from the paste's header and starts zeroed; the image is not copied into it. When the image size
// is 0 bytes it succeeds with a null buffer.
int PaintAllocatePasteCorrectData(PasteRecord* paste) {
    if (!paste) return 0;
    if (paste->correctData) return 1;
    auto* fh = static_cast<FrameHeader*>(p_calloc(1, sizeof(FrameHeader)));
    if (!fh) return 0;
    void* memory = nullptr;
    const size_t bytes = static_cast<size_t>(paste->Fh.height) * size_t(paste->Fh.rowInc);
    if (bytes) {
        memory = p_calloc(1, bytes);
        if (!memory) {
            p_free(&fh);
            return 0;
        }
    }
    FrameHeaderInit(fh, memory, paste->Fh.fmt, paste->Fh.depth, paste->Fh.width, paste->Fh.height);
    paste->correctData = fh;
    return 1;
}

int p_setPasteCorrectName(PasteRecord* paste, const char* name) {
    if (!paste || !name) return 0;
    // Copying before freeing keeps the old name when memory runs out, and lets the caller pass the
    // paste's own correctName.
    char* copy = p_strdup(name);
    if (!copy) return 0;
    p_free(&paste->correctName);
    paste->correctName = copy;
    return 1;
}

void p_printPaste(const PasteRecord*) {}

// ---- Lists ----

void p_linkTailPaste(PasteRecord** list, PasteRecord* paste) {
    if (!list || !paste) return;
    // The old links are overwritten, so a paste must be out of its former list before it is linked
    // again.
    paste->next = paste->prev = nullptr;
    PasteRecord* tail = p_lastPaste(*list);
    if (!tail) {
        *list = paste;
        return;
    }
    tail->next = paste;
    paste->prev = tail;
}

void p_linkHeadPaste(PasteRecord** list, PasteRecord* paste) {
    if (!list || !paste) return;
    paste->next = paste->prev = nullptr;
    if (*list) {
        paste->next = *list;
        (*list)->prev = paste;
    }
    *list = paste;
}

// Membership is not checked here; the paste must belong to this list. Its own next and prev keep
// their old values, so a caller that goes on walking or links it again must allow for that.
void p_unlinkPaste(PasteRecord** list, PasteRecord* paste) {
    if (!list || !*list || !paste) return;
    if (*list == paste) {
        *list = paste->next;
        if (*list) (*list)->prev = nullptr;
        return;
    }
    if (paste->prev) paste->prev->next = paste->next;
    if (paste->next) paste->next->prev = paste->prev;
}

int p_pasteInList(const PasteRecord* list, const PasteRecord* paste) {
    if (!paste) return 0;
    for (; list; list = list->next)
        if (list == paste) return 1;
    return 0;
}

PasteRecord* p_lastPaste(PasteRecord* list) {
    if (!list) return nullptr;
    while (list->next)
        list = list->next;
    return list;
}

PasteRecord* p_findPasteByName(PasteRecord* list, const char* name) {
    // When names repeat, the paste nearest the head wins. A null name matches nothing.
    if (!name) return nullptr;
    for (; list; list = list->next)
        if (list->name && std::strcmp(list->name, name) == 0) return list;
    return nullptr;
}

int p_countPastes(const PasteRecord* list) {
    int n = 0;
    for (; list; list = list->next)
        n++;
    return n;
}

// ---- Queries ----

PasteRecord* p_getPasteByName(const char* name) {
    return p_findPasteByName(pasteList, name);
}

// With three frames, index 5 gives the third and index -1 the first. A head without frames gives
// null.
PasteRecord* p_pasteAtFrame(PasteRecord* p, int index) {
    if (!p || p->sequence != 1) return p;
    PasteRecord* f = p->frames;
    if (!f || index < 0) return f;
    for (int i = 0; i < index && f->next; i++)
        f = f->next;
    return f;
}

PasteRecord* p_getPasteBySequenceName(const char* name, int index) {
    return p_pasteAtFrame(p_getPasteByName(name), index);
}

const char* p_getLastPasteName() {
    const PasteRecord* p = p_lastPaste(pasteList);
    return p ? p->name : nullptr;
}

const char* p_getCurrentPasteName() {
    return currentPaste ? currentPaste->name : nullptr;
}

// ---- Deletion ----

void p_disposePaste(PasteRecord** paste) {
    if (!paste || !*paste) return;
    PasteRecord* p = *paste;
    // Clearing currentPaste here covers all the deletion paths, since each of them ends in this
    // function.
    if (currentPaste == p) currentPaste = nullptr;
    p_free(&p->Fh.buffer);
    if (p->correctData) {
        p_free(&p->correctData->buffer);
        p_free(&p->correctData);
    }
    p_free(&p->name);
    p_free(&p->correctName);
    p_free(&p->outline);
    p_free(paste);
}

namespace {
// Frees a head's frames before the head, because p_disposePaste would otherwise drop the only
// pointer to them. The paste is not unlinked from its own list; the caller does that or discards
// the whole list.
void DisposeWithFrames(PasteRecord* p) {
    while (p->frames) {
        PasteRecord* f = p->frames;
        p_unlinkPaste(&p->frames, f);
        p_disposePaste(&f);
    }
    p_disposePaste(&p);
}
} // namespace

void p_disposePasteList(PasteRecord** list) {
    if (!list) return;
    PasteRecord* p = *list;
    while (p) {
        // The successor is read first, as the record is gone after the next line.
        PasteRecord* next = p->next;
        DisposeWithFrames(p);
        p = next;
    }
    *list = nullptr;
}

void p_deletePaste(PasteRecord** list, PasteRecord* paste) {
    // The membership test compares addresses only, so a pointer that is not in the list is ignored
    // without being read.
    if (!list || !p_pasteInList(*list, paste)) return;
    p_unlinkPaste(list, paste);
    DisposeWithFrames(paste);
}

void p_deleteAllPaste() {
    p_disposePasteList(&pasteList);
}

void p_deleteAllButLastPaste() {
    if (!pasteList || !pasteList->next) return;
    PasteRecord* last = p_lastPaste(pasteList);
    // The tail is taken out so that disposing of the list cannot reach it. Linking it into the
    // emptied list then clears its stale prev and makes it the only paste.
    p_unlinkPaste(&pasteList, last);
    p_disposePasteList(&pasteList);
    p_linkTailPaste(&pasteList, last);
}

void p_cleanPasteList(PaintStroke* strokes) {
    // With no strokes, the whole list but its tail goes in one call. A single paste falls through
    // to the loop, which spares it as the tail.
    if (!strokes && pasteList && pasteList->next) {
        p_deleteAllButLastPaste();
        return;
    }
    PasteRecord* last = p_lastPaste(pasteList);
    for (PasteRecord* p = pasteList; p;) {
        // Read before the possible deletion, which frees p.
        PasteRecord* next = p->next;
        if (p != last && !p_strokePasteNameInList(strokes, p->name)) p_deletePaste(&pasteList, p);
        p = next;
    }
}

// ---- Save and restore ----

PasteRecord* p_copyPaste(const PasteRecord* paste) {
    if (!paste) return nullptr;
    PasteRecord* c = CopyOne(paste);
    if (!c || paste->sequence != 1) return c;
    for (const PasteRecord* f = paste->frames; f; f = f->next) {
        PasteRecord* fc = CopyOne(f);
        // If a frame cannot be copied, the copy keeps the frames made so far and ends there, so
        // frame positions stay aligned with the source.
        if (!fc) break;
        p_linkTailPaste(&c->frames, fc);
    }
    return c;
}

// A paste that cannot be copied is skipped and the rest still follow, so the result may be shorter
// than the source.
PasteRecord* p_copyPasteList(const PasteRecord* list) {
    PasteRecord* out = nullptr;
    for (; list; list = list->next) {
        PasteRecord* c = p_copyPaste(list);
        if (c) p_linkTailPaste(&out, c);
    }
    return out;
}

PasteRecord* p_copyAllPasteToSave() {
    p_disposePasteList(&savePasteList);
    savePasteList = p_copyPasteList(pasteList);
    return savePasteList;
}

// savePasteList stays intact and can be restored again. Disposing of the old list clears
// currentPaste if it pointed there, and no copy is made current in its place.
PasteRecord* p_copyAllPasteFromSave() {
    p_disposePasteList(&pasteList);
    pasteList = p_copyPasteList(savePasteList);
    return pasteList;
}

// Puts copies of the saved pastes in front of pasteList and returns the last copy added, or null
// when none was. Saved names already in pasteList are dropped, so the live paste wins: saved A, B,
// C with live B, D gives A, C, B, D and returns C.
PasteRecord* p_appendAllPasteFromSaveToHead() {
    PasteRecord* copy = p_copyPasteList(savePasteList);
    for (PasteRecord* p = copy; p;) {
        PasteRecord* next = p->next;
        if (p_getPasteByName(p->name)) {
            p_unlinkPaste(&copy, p);
            DisposeWithFrames(p);
        }
        p = next;
    }
    if (!copy) return nullptr;
    PasteRecord* tail = p_lastPaste(copy);
    if (pasteList) {
        tail->next = pasteList;
        pasteList->prev = tail;
    }
    // Only now does pasteList change; the name checks above had to run against the live pastes
    // alone.
    pasteList = copy;
    return tail;
}

// ---- Strokes and outlines ----

void p_resetPasteOrigin(PaintStroke* stroke) {
    if (!stroke || !stroke->dataPoints) return;
    PasteRecord* p = p_getPasteByName(stroke->pasteName);
    // A head is placed by its first frame; one without frames leaves the stroke as it was.
    if (p && p->sequence == 1) p = p->frames;
    if (!p) return;
    // Only float points carry a centre; two points are needed for the offset.
    if (stroke->dataPointsType != 0 || stroke->dataPointsCount < 2 || stroke->dataPointsSize < 2)
        return;
    float* v = static_cast<float*>(stroke->dataPoints);
    const size_t k = stroke->dataPointsSize;
    // The offset from the first point to the second is taken before the first is overwritten. A
    // paste at x 10 and width 40 has its centre at 30; points at x 5 and 8 have an offset of 3, so
    // they become 30 and 33. Here k is the number of floats per point, so v[k] is the second
    // point's x.
    const float dx = v[k] - v[0], dy = v[k + 1] - v[1];
    v[0] = p->x + float(p->width) * 0.5f;
    v[1] = p->y + float(p->height) * 0.5f;
    v[k] = v[0] + dx;
    v[k + 1] = v[1] + dy;
}

namespace {
// Replaces any earlier outline. The count drops to 0 first and rises only after the copy, so it
// never claims points that were not stored.
void SetOutline(PasteRecord* p, const std::vector<PastePoint>& points) {
    p_free(&p->outline);
    p->outlineCount = 0;
    if (points.empty()) return;
    p->outline = static_cast<PastePoint*>(p_malloc(sizeof(PastePoint) * points.size()));
    if (!p->outline) return;
    std::memcpy(p->outline, points.data(), sizeof(PastePoint) * points.size());
    p->outlineCount = static_cast<int32_t>(points.size());
}
} // namespace

// Scans rows, then columns, recording where alpha crosses the threshold. The row pass catches left
// and right edges, and the column pass adds the top and bottom edges it missed.
void p_getGeometryPasteOutline(PasteRecord* paste, int threshold) {
    if (!paste || !paste->Fh.buffer || paste->width < 1 || paste->height < 1 || paste->Fh.inc < 1)
        return;
    const int w = paste->width, h = paste->height;
    const int alpha = ClrGetChnlOffset(paste->Fh.fmt, CLR_ALPHA);
    // Samples are read at the program-wide depth, so the image must have been made at that depth.
    const int depth = ClrGetBitPerChnl();
    auto inside = [&](int x, int y) {
        const unsigned char* px = FrameHeaderPixel(&paste->Fh, x, y) + alpha;
        int v;
        if (depth == 8) {
            v = *px;
        } else {
            uint16_t word;
            // The sample is copied out bytewise because px need not be aligned for a 16-bit read.
            std::memcpy(&word, px, 2);
            // 12-bit values sit in the upper bits of the word, so 0xFFF0 becomes 4095. The
            // threshold is therefore on the scale of the current depth.
            v = depth == 12 ? word >> 4 : word;
        }
        return v > threshold;
    };
    std::vector<PastePoint> points;
    // Marks pixels recorded by the row pass so that the column pass does not add them twice.
    std::vector<uint8_t> rowHeld(size_t(w) * size_t(h), 0);
    auto record = [&](int x, int y) {
        points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    };
    for (int y = 0; y < h && points.size() < size_t(PASTE_MAX_OUTLINE); y++) {
        bool flag = false;
        for (int x = 0; x < w && points.size() < size_t(PASTE_MAX_OUTLINE); x++) {
            const bool in = inside(x, y);
            bool add = false;
            // A run is marked by its first inside pixel and by the first outside pixel after it:
            // in a row of 6 with x 2 to 4 inside, points 2 and 5 are recorded.
            if (flag && !in) {
                add = true, flag = false;
            } else if (!flag && in) {
                // A run that starts on the last pixel of the row gets this one point only.
                add = true, flag = true;
            } else if (flag && x == w - 1) {
                // A run that reaches the border has no outside pixel after it, so the border pixel
                // closes it.
                add = true;
            }
            if (add) {
                record(x, y);
                rowHeld[size_t(y) * size_t(w) + size_t(x)] = 1;
            }
        }
    }
    for (int x = 0; x < w && points.size() < size_t(PASTE_MAX_OUTLINE); x++) {
        bool flag = false;
        for (int y = 0; y < h && points.size() < size_t(PASTE_MAX_OUTLINE); y++) {
            const bool in = inside(x, y);
            bool add = false;
            if (flag && !in) {
                add = true, flag = false;
            } else if (!flag && in) {
                add = true, flag = true;
            } else if (flag && y == h - 1) {
                add = true;
            }
            // The flag is updated above even when the point is already held, otherwise the next
            // crossing in this column would be misread.
            if (add && !rowHeld[size_t(y) * size_t(w) + size_t(x)]) record(x, y);
        }
    }
    SetOutline(paste, points);
}

void p_getFramePasteOutline(PasteRecord* paste) {
    if (!paste || !paste->Fh.buffer || paste->width < 1 || paste->height < 1 ||
        ClrGetBytePerPixel(paste->Fh.fmt) == 0)
        return;
    std::vector<PastePoint> points;
    // Two points per row and two per column: a 4 by 3 image gives 6 + 8 = 14. Corner pixels appear
    // in both loops and so are stored twice.
    points.reserve(size_t(2 * paste->height + 2 * paste->width));
    for (int y = 0; y < paste->height; y++) {
        points.push_back({0, static_cast<int16_t>(y)});
        points.push_back({static_cast<int16_t>(paste->width - 1), static_cast<int16_t>(y)});
    }
    for (int x = 0; x < paste->width; x++) {
        points.push_back({static_cast<int16_t>(x), 0});
        points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(paste->height - 1)});
    }
    SetOutline(paste, points);
}
