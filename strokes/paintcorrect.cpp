// Colour correction of paint buffers and pastes (see paintcorrect.h). The colour channels travel
// packed as RGB frames (the colour page's form: pixels one after another, no row padding); the
// alpha of a buffer or paste never goes through the colour page and is never changed.
#include "strokes/paintcorrect.h"

#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "display/graphics.h"
#include "display/viewer.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/iponeimg.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "paint/paintbuf.h"
#include "paint/paintflow.h"
#include "paint/paintframes.h"
#include "paint/paintstate.h"
#include "paint/paintstrokehooks.h"
#include "paint/painttemp.h"
#include "paint/paintview.h"
#include "strokes/paste.h"
#include "strokes/stroke.h"
#include "strokes/strokedraw.h"
#include "strokes/strokeedit.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

CorrRecord *paintCorrectDest, *paintCorrectFront, *paintCorrectBack, *paintCorrectMask,
    *paintCorrectSave, *paintCorrectMaskSave, *paintCorrectPaste;
int paintCorrectTarget;
PasteRecord* paintCorrectedPaste;

namespace {

constexpr int kMsgSaveSetup = 144, kMsgReset = 145, kMsgRefused = 147;
constexpr const char* kLinear = "Linear";
constexpr int kSettingCorrectName = 47;

struct Target {
    PaintBuffer** buffer;
    CorrRecord** setup;
    char* name;
    const char* setupName;
};

const Target kTargets[PAINT_CORRECT_TARGETS] = {
    {&PaintDestinationPBuf, &paintCorrectDest, paintCorrectDestName, "PaintResult"},
    {&PaintFrontPBuf, &paintCorrectFront, paintCorrectFrontName, "PaintFront"},
    {&PaintBackPBuf, &paintCorrectBack, paintCorrectBackName, "PaintBack"},
    {&PaintMaskPBuf, &paintCorrectMask, paintCorrectMaskName, "PaintMask"},
    {&PaintSavePBuf, &paintCorrectSave, paintCorrectSaveName, "PaintSave"},
    {&PaintMaskSavePBuf, &paintCorrectMaskSave, paintCorrectMaskSaveName, "PaintMaskSave"},
};

void CopyCorrectName(char* to, const char* from) {
    const size_t n = strnlen(from, PAINT_NAME_SIZE - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

bool IsLinear(const char* name) {
    return !name || std::strcmp(name, kLinear) == 0;
}

CorrRecord* MakeSetup(CorrRecord** setup, const char* name) {
    if (!*setup) *setup = CorrAllocate(name);
    return *setup;
}

// A question only the operator at the screen can answer: without one it is not confirmed.
int Confirmed(int (*ask)(void (*)())) {
    return GraphicsInitFlag ? ask(nullptr) : 0;
}

void Refused(const char* what) {
    MessageDisplay(kMsgRefused, what);
}

// Pixels of an RGBA area (count pixels, 8-bit or 16-bit channels) to and from packed RGB; with
// grey the red channel goes into all three.
void PackRGB(const void* rgba, void* rgb, long count, int depth, bool grey) {
    if (depth == 8) {
        auto* in = static_cast<const uint8_t*>(rgba);
        auto* out = static_cast<uint8_t*>(rgb);
        for (long i = 0; i < count; i++)
            for (int c = 0; c < 3; c++)
                out[3 * i + c] = in[4 * i + (grey ? 0 : c)];
    } else {
        auto* in = static_cast<const uint16_t*>(rgba);
        auto* out = static_cast<uint16_t*>(rgb);
        for (long i = 0; i < count; i++)
            for (int c = 0; c < 3; c++)
                out[3 * i + c] = in[4 * i + (grey ? 0 : c)];
    }
}

void UnpackRGB(const void* rgb, void* rgba, long count, int depth) {
    if (depth == 8) {
        auto* in = static_cast<const uint8_t*>(rgb);
        auto* out = static_cast<uint8_t*>(rgba);
        for (long i = 0; i < count; i++)
            for (int c = 0; c < 3; c++)
                out[4 * i + c] = in[3 * i + c];
    } else {
        auto* in = static_cast<const uint16_t*>(rgb);
        auto* out = static_cast<uint16_t*>(rgba);
        for (long i = 0; i < count; i++)
            for (int c = 0; c < 3; c++)
                out[4 * i + c] = in[3 * i + c];
    }
}

long FramePixels() {
    return long(FrameWidth) * FrameHeight;
}

// Corrects a buffer's colour channels in place through work (packed source) and scratch
// (result). 1 when processed.
int Apply(CorrRecord* setup, PaintBuffer* buffer, int frame, void* work, void* scratch, bool grey) {
    if (!buffer || !buffer->Fh.buffer) return 0;
    const int depth = buffer->Fh.depth;
    PackRGB(buffer->Fh.buffer, work, FramePixels(), depth, grey);
    if (!ColourIndirectProcessBuffer(setup, work, nullptr, nullptr, scratch, frame)) return 0;
    UnpackRGB(scratch, buffer->Fh.buffer, FramePixels(), depth);
    return 1;
}

void Monochrome(PaintBuffer* buffer) {
    if (buffer && buffer->Fh.buffer) IP_Monochrome_BufferFH(&buffer->Fh, &buffer->Fh);
}

// The two frame-size work areas of an application, borrowed from the buffer manager.
struct WorkPair {
    PaintBuffer* a = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    PaintBuffer* b = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    bool ok() const { return a && b && a->Fh.buffer && b->Fh.buffer; }
    ~WorkPair() {
        if (b) PaintReleaseBuffer(b);
        if (a) PaintReleaseBuffer(a);
    }
};

// The canvas shows a changed buffer at once: the geometry drawn again over it in the geometry
// mode, the display buffers prepared again from the page's settings otherwise.
void RedrawCorrection() {
    if (PaintMenu == PAINT_MENU_GEOMETRY) {
        if (PaintStrokeHook.displayGeometry) PaintStrokeHook.displayGeometry(2, -1, 1);
        return;
    }
    PaintContext c;
    PaintGetContext(&c);
    PaintMakePrepare(-1, &c);
}

// The destination as it was before its correction, on the frame the correction was made: a new
// correction replaces the one before instead of stacking on it, and the colour page is shown the
// picture a correction applies to. Taken only while the destination still holds exactly what
// the correction made (its pixels' hash); painting over it keeps the corrected picture as the
// one to correct.
struct DestBase {
    std::vector<unsigned char> pixels;
    int frame = -1;
    uint64_t made = 0;
} destBase;

size_t BufferBytes(const PaintBuffer* b) {
    return size_t(FramePixels()) * (b->Fh.depth == 8 ? 4 : 8);
}

uint64_t Hash(const PaintBuffer* b) {
    const auto* p = static_cast<const unsigned char*>(b->Fh.buffer);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0, n = BufferBytes(b); i < n; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Puts the uncorrected picture back when the destination is still the corrected one.
bool RestoreDestBase(PaintBuffer* b, int frame) {
    if (destBase.frame != frame || destBase.pixels.size() != BufferBytes(b) ||
        Hash(b) != destBase.made)
        return false;
    std::memcpy(b->Fh.buffer, destBase.pixels.data(), destBase.pixels.size());
    return true;
}

int CorrectDest(CorrRecord* setup, PaintBuffer* buffer, int frame, void* work, void* scratch) {
    if (!buffer->Fh.buffer) return 0;
    PaintUpdateUndo(buffer);
    RestoreDestBase(buffer, frame);
    const auto* p = static_cast<const unsigned char*>(buffer->Fh.buffer);
    std::vector<unsigned char> base(p, p + BufferBytes(buffer));
    if (!Apply(setup, buffer, frame, work, scratch, false)) {
        PaintRetrieveUndo(buffer);
        return 0;
    }
    destBase = {std::move(base), frame, Hash(buffer)};
    return 1;
}

// The paint viewer's pan and zoom, kept while the colour page is shown.
float keptPanX, keptPanY, keptZoom;
bool keptView;

// The buffers lent to the colour page while a target is edited: kept locked until it returns,
// since the page works in them meanwhile.
PaintBuffer* gResult;
PaintBuffer* gTemp;
PaintBuffer* gLent[8];
unsigned gLentCount;
bool gLoaned; // a loan of temporary buffers was asked for (it may have dropped page buffers)

unsigned Borrow(int wanted) {
    gLoaned = true;
    return gLentCount = PaintGetTempBuffers(gLent, wanted, 0, 0);
}

// Gives back what was lent; after any loan, even one that lent nothing, the page takes back the
// buffers it dropped to make room (the destination, front and back among them).
void ReleaseLent() {
    if (gLoaned) PaintReleaseTempBuffers(gLent, gLentCount);
    gLoaned = false;
    gLentCount = 0;
    if (gTemp) PaintReleaseBuffer(gTemp);
    if (gResult) PaintReleaseBuffer(gResult);
    gTemp = gResult = nullptr;
}

void StoreNothing(void*, int, int, int) {}

// The colour page's reader of a buffer target: that frame's image as RGB.
template <PaintBuffer** Buffer, int (*Load)(int, PaintBuffer*), bool Grey>
int FrameReader(int frame, void* rgb) {
    PaintBuffer* b = *Buffer;
    if (!b || !b->Fh.buffer || !Load(frame, b)) return 0;
    PackRGB(b->Fh.buffer, rgb, FramePixels(), b->Fh.depth, Grey);
    return 1;
}

int LoadDest(int frame, PaintBuffer* b) {
    return PaintLoadDestFrame(frame, b, b->Fh.fmt);
}

// The alpha of the target while the colour page shows its colours.
std::vector<uint16_t> keptAlpha;

// The packed RGB of the target as the colour page shows it, in its own buffer (held while the
// page is shown); its alpha is kept aside.
void ShowAsRGB(PaintBuffer* buffer, bool grey) {
    if (!buffer || !buffer->Fh.buffer) return;
    const long n = FramePixels();
    keptAlpha.resize(size_t(n));
    for (long i = 0; i < n; i++)
        keptAlpha[size_t(i)] = buffer->Fh.depth == 8
                                   ? static_cast<const uint8_t*>(buffer->Fh.buffer)[4 * i + 3]
                                   : static_cast<const uint16_t*>(buffer->Fh.buffer)[4 * i + 3];
    PackRGB(buffer->Fh.buffer, buffer->Fh.buffer, n, buffer->Fh.depth, grey);
}

// Undoes ShowAsRGB: the packed pixels spread back from the last, with the alpha kept aside.
void BackToRGBA(PaintBuffer* buffer) {
    if (!buffer || !buffer->Fh.buffer) return;
    const long n = FramePixels();
    const bool kept = keptAlpha.size() == size_t(n);
    if (buffer->Fh.depth == 8) {
        auto* p = static_cast<uint8_t*>(buffer->Fh.buffer);
        for (long i = n - 1; i >= 0; i--) {
            const uint8_t r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
            p[4 * i] = r, p[4 * i + 1] = g, p[4 * i + 2] = b;
            p[4 * i + 3] = kept ? uint8_t(keptAlpha[size_t(i)]) : 255;
        }
    } else {
        auto* p = static_cast<uint16_t*>(buffer->Fh.buffer);
        for (long i = n - 1; i >= 0; i--) {
            const uint16_t r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
            p[4 * i] = r, p[4 * i + 1] = g, p[4 * i + 2] = b;
            p[4 * i + 3] = kept ? keptAlpha[size_t(i)] : 0xfff0;
        }
    }
    keptAlpha.clear();
}

void KeepView() {
    VuRecord* vu = ViewingGetVu();
    keptView = vu != nullptr;
    if (!vu) return;
    keptPanX = VuGetXPan(vu);
    keptPanY = VuGetYPan(vu);
    keptZoom = VuGetZoom(vu);
}

void RestoreView() {
    VuRecord* vu = ViewingGetVu();
    if (!vu || !keptView) return;
    VuSetPan(vu, keptPanX, keptPanY);
    VuSetZoom(vu, keptZoom);
}

std::string SetupPath(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ColourDirectory, ColourExtension, name, path);
    return path;
}

} // namespace

CorrRecord** PaintCorrectSetup(int code) {
    return code >= 0 && code < PAINT_CORRECT_TARGETS ? kTargets[code].setup : nullptr;
}

char* PaintCorrectName(int code) {
    return code >= 0 && code < PAINT_CORRECT_TARGETS ? kTargets[code].name : nullptr;
}

int PaintCorrectOneBuffer(int frame, int reload, int code, void* work, void* scratch) {
    if (code < 0 || code >= PAINT_CORRECT_TARGETS || !work || !scratch) return 0;
    const Target& t = kTargets[code];
    if (IsLinear(t.name)) return 0;
    CorrRecord* setup = MakeSetup(t.setup, t.setupName);
    PaintBuffer* buffer = *t.buffer;
    if (!setup || !buffer) return 0;
    switch (code) {
    case PAINT_CORRECT_DEST:
        return CorrectDest(setup, buffer, frame, work, scratch);
    case PAINT_CORRECT_FRONT:
        if (reload) PaintLoadFrontFrame(frame, buffer);
        return Apply(setup, buffer, frame, work, scratch, false);
    case PAINT_CORRECT_BACK:
        if (reload) PaintLoadBackFrame(frame, buffer);
        return Apply(setup, buffer, frame, work, scratch, false);
    case PAINT_CORRECT_MASK: {
        if (reload) PaintLoadMaskFrame(frame, buffer);
        PaintUpdateMaskUndo(buffer);
        const int done = Apply(setup, buffer, frame, work, scratch, true);
        Monochrome(buffer);
        return done;
    }
    default: { // save and mask save
        const int newLock = PaintLockBuffer(buffer);
        const bool grey = code == PAINT_CORRECT_MASK_SAVE;
        const int done = Apply(setup, buffer, frame, work, scratch, grey);
        if (grey) Monochrome(buffer);
        if (newLock == 1) PaintUnlockBuffer(buffer);
        return done;
    }
    }
}

int PaintCorrectBuffers(int reload, int single, int code) {
    if (single == 0) {
        bool any = false;
        for (int c = PAINT_CORRECT_FRONT; c <= PAINT_CORRECT_MASK; c++)
            any = any || !IsLinear(kTargets[c].name);
        if (!any) return 1; // nothing to correct: no buffer is borrowed
    } else if (code < 0 || code >= PAINT_CORRECT_TARGETS || IsLinear(kTargets[code].name)) {
        return 1;
    }
    WorkPair work;
    if (!work.ok()) {
        Refused("no work buffer for the colour correction");
        return 0;
    }
    const int frame = PaintFrameNumeric.value;
    void* w = work.a->Fh.buffer;
    void* s = work.b->Fh.buffer;
    if ((single == 0 || code == 1) && PaintClipSelect != PAINT_NO_CLIP)
        PaintCorrectOneBuffer(frame, reload, PAINT_CORRECT_FRONT, w, s);
    if ((single == 0 || code == 2) && (PaintClipSelect == PAINT_FRONT_BACK_CLIP ||
                                       PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP))
        PaintCorrectOneBuffer(frame, reload, PAINT_CORRECT_BACK, w, s);
    if ((single == 0 || code == 3) && (PaintClipSelect == PAINT_FRONT_MATTE_CLIP ||
                                       PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP))
        PaintCorrectOneBuffer(frame, reload, PAINT_CORRECT_MASK, w, s);
    if (single == 1 && (code == PAINT_CORRECT_DEST || code == PAINT_CORRECT_SAVE ||
                        code == PAINT_CORRECT_MASK_SAVE))
        PaintCorrectOneBuffer(frame, reload, code, w, s);
    return 1;
}

int PaintCorrectPasteBuffer(const char* name, PasteRecord* paste) {
    if (!name || !paste || IsLinear(name)) return 0;
    if (!MakeSetup(&paintCorrectPaste, "Paste")) return 0;
    // The file is read at every drawing: a setup saved meanwhile is taken at once.
    if (!ColourIndirectLoadSetup(SetupPath(name).c_str(), paintCorrectPaste)) return 0;
    if (paste->correctName && std::strcmp(paste->correctName, name) == 0 && paste->correctData)
        return 1;
    if (!paste->Fh.buffer || paste->width <= 0 || paste->height <= 0 || paste->width > FrameWidth ||
        paste->height > FrameHeight)
        return 0;
    const long count = long(paste->width) * paste->height;
    const int depth = paste->Fh.depth;
    const size_t rgbBytes = size_t(FramePixels()) * (depth == 8 ? 3 : 6);
    std::vector<unsigned char> work(rgbBytes), result(rgbBytes);
    if (!PaintAllocatePasteCorrectData(paste) || !paste->correctData ||
        !paste->correctData->buffer || !p_setPasteCorrectName(paste, name))
        return 0;
    PackRGB(paste->Fh.buffer, work.data(), count, depth, false);
    if (!ColourIndirectProcessBuffer(paintCorrectPaste, work.data(), nullptr, nullptr,
                                     result.data(), PaintFrameNumeric.value))
        result = work; // a failed processing leaves the copy equal to the paste's colours
    // The copy takes the corrected colours and the paste's own alpha.
    std::memcpy(paste->correctData->buffer, paste->Fh.buffer, size_t(count) * (depth == 8 ? 4 : 8));
    UnpackRGB(result.data(), paste->correctData->buffer, count, depth);
    return 1;
}

// ---- Editing in the colour page ----

void PaintCorrectEnter(int code) {
    if (code < 0 || code >= PAINT_CORRECT_TARGETS || gResult) return;
    const Target& t = kTargets[code];
    PaintBuffer* buffer = *t.buffer;
    if (!buffer || !buffer->Fh.buffer) {
        Refused("the buffer to correct is not there");
        return;
    }
    CorrRecord* setup = MakeSetup(t.setup, t.setupName);
    if (!setup) return;
    PaintSaveCurrentFrame();
    gResult = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    gTemp = PaintGetLockedBuffer(PAINT_BUF_FRAME);
    if (gResult && gTemp) Borrow(5);
    if (!gResult || !gTemp || gLentCount < 5) {
        ReleaseLent();
        Refused("too few work buffers for the colour page");
        return;
    }
    paintCorrectTarget = code;
    ColourReader reader = nullptr;
    int first = PaintFrameNumeric.value, count = PaintFramesNumeric.value;
    switch (code) {
    case PAINT_CORRECT_FRONT:
        reader = FrameReader<&PaintFrontPBuf, PaintLoadFrontFrame, false>;
        PaintLoadFrontFrame(first, buffer);
        ShowAsRGB(buffer, false);
        break;
    case PAINT_CORRECT_BACK:
        reader = FrameReader<&PaintBackPBuf, PaintLoadBackFrame, false>;
        PaintLoadBackFrame(first, buffer);
        ShowAsRGB(buffer, false);
        break;
    case PAINT_CORRECT_MASK:
        if (PaintClipSelect == PAINT_FRONT_MATTE_CLIP ||
            PaintClipSelect == PAINT_FRONT_BACK_MATTE_CLIP) {
            reader = FrameReader<&PaintMaskPBuf, PaintLoadMaskFrame, true>;
        } else {
            first = count = 1;
        }
        ShowAsRGB(buffer, true);
        break;
    case PAINT_CORRECT_SAVE:
        ShowAsRGB(buffer, false);
        break;
    case PAINT_CORRECT_MASK_SAVE:
        ShowAsRGB(buffer, true);
        break;
    default:
        reader = FrameReader<&PaintDestinationPBuf, LoadDest, false>;
        // The page corrects the picture as it was before the correction it carries; the return
        // stores and corrects that one.
        if (!IsLinear(t.name) && RestoreDestBase(buffer, first)) CanvasModified = 1;
        ShowAsRGB(buffer, false);
        break;
    }
    KeepView();
    ColourIndirectCall(setup, buffer->Fh.buffer, nullptr, nullptr, gResult->Fh.buffer,
                       gTemp->Fh.buffer, gLent[0]->Fh.buffer, gLent[1]->Fh.buffer,
                       gLent[2]->Fh.buffer, gLent[3]->Fh.buffer, gLent[4]->Fh.buffer, reader,
                       nullptr, nullptr, StoreNothing, PaintCorrectReturn, first, count,
                       paintGeometryAutoKey, 0, nullptr, nullptr);
    // The Colour page comes up over the paint page; its end returns here.
    if (GraphicsInitFlag) PushMenuByName("Colour");
}

void PaintCorrectReturn(int frame, const char* setupPath) {
    RestoreView();
    const int code = paintCorrectTarget;
    const Target& t = kTargets[code];
    if (setupPath) {
        SetupPath(setupPath);
        CopyCorrectName(t.name, Library_File);
    } else {
        MessageDisplay(kMsgSaveSetup, t.setupName);
        if (Confirmed(MenuCheckConfirmOnly)) {
            CopyCorrectName(t.name, t.setupName);
            ColourIndirectSaveSetup(SetupPath(t.setupName).c_str(), *t.setup);
        }
    }
    BackToRGBA(*t.buffer);
    if ((code == PAINT_CORRECT_SAVE || code == PAINT_CORRECT_MASK_SAVE) && gResult && gTemp)
        PaintCorrectOneBuffer(frame, 0, code, gResult->Fh.buffer, gTemp->Fh.buffer);
    PaintGotoFrame(frame);
    PaintCorrectBuffers(0, 0, 0);
    if (code == PAINT_CORRECT_DEST && gResult && gTemp) {
        PaintCorrectOneBuffer(frame, 0, code, gResult->Fh.buffer, gTemp->Fh.buffer);
        CanvasModified = 1;
        PaintSaveCurrentFrame();
    }
    ReleaseLent();
}

void PaintCorrectDest() {
    PaintCorrectEnter(PAINT_CORRECT_DEST);
}
void PaintCorrectFront() {
    PaintCorrectEnter(PAINT_CORRECT_FRONT);
}
void PaintCorrectBack() {
    PaintCorrectEnter(PAINT_CORRECT_BACK);
}
void PaintCorrectMask() {
    PaintCorrectEnter(PAINT_CORRECT_MASK);
}
void PaintCorrectSave() {
    PaintCorrectEnter(PAINT_CORRECT_SAVE);
}
void PaintCorrectMaskSave() {
    PaintCorrectEnter(PAINT_CORRECT_MASK_SAVE);
}

void PaintCorrectPaste() {
    if (gResult || gLoaned) return;
    PaintSaveBuffers();
    paintCorrectedPaste = nullptr;
    if (!MakeSetup(&paintCorrectPaste, "Paste")) return;
    PasteRecord* paste = nullptr;
    if (p_selectedStrokes(paintCutPasteStrokes)) {
        PaintStroke* s = p_getFirstSelectedStroke(paintCutPasteStrokes, STROKE_PASTE, 0);
        if (s && s->pasteName)
            paste = p_getPasteBySequenceName(s->pasteName, PaintFrameNumeric.value - 1);
    }
    if (Borrow(8) < 8) {
        ReleaseLent();
        Refused("too few work buffers for the colour page");
        return;
    }
    // The paste over black at its place in the frame, or a black frame without one.
    const int depth = ClrGetBitPerChnl() == 8 ? 8 : 16;
    void* front = gLent[0]->Fh.buffer;
    std::memset(front, 0, size_t(FramePixels()) * (depth == 8 ? 3 : 6));
    if (paste && paste->Fh.buffer) {
        paintCorrectedPaste = paste;
        paste->drawnCorrected = 0;
        const int px = int(paste->x), py = int(paste->y);
        const int pixel = depth == 8 ? 3 : 6;
        for (int y = 0; y < paste->height; y++) {
            const int fy = py + y;
            if (fy < 0 || fy >= FrameHeight) continue;
            for (int x = 0; x < paste->width; x++) {
                const int fx = px + x;
                if (fx < 0 || fx >= FrameWidth) continue;
                const unsigned char* in = FrameHeaderPixel(&paste->Fh, x, y);
                unsigned char* out =
                    static_cast<unsigned char*>(front) + (size_t(fy) * FrameWidth + fx) * pixel;
                // Laid over black by its alpha.
                if (depth == 8) {
                    for (int c = 0; c < 3; c++)
                        out[c] = uint8_t(in[c] * in[3] / 255);
                } else {
                    uint16_t v[4];
                    std::memcpy(v, in, 8);
                    for (int c = 0; c < 3; c++) {
                        const uint16_t w = uint16_t(uint32_t(v[c]) * v[3] / 65535);
                        std::memcpy(out + 2 * c, &w, 2);
                    }
                }
            }
        }
    }
    KeepView();
    ColourIndirectCall(paintCorrectPaste, front, nullptr, nullptr, gLent[1]->Fh.buffer,
                       gLent[2]->Fh.buffer, gLent[3]->Fh.buffer, gLent[4]->Fh.buffer,
                       gLent[5]->Fh.buffer, gLent[6]->Fh.buffer, gLent[7]->Fh.buffer, nullptr,
                       nullptr, nullptr, StoreNothing, PaintCorrectPasteReturn,
                       PaintFrameNumeric.value, PaintFramesNumeric.value, paintGeometryAutoKey, 0,
                       nullptr, nullptr);
    // The Colour page comes up over the paint page; its end returns here.
    if (GraphicsInitFlag) PushMenuByName("Colour");
}

void PaintCorrectPasteReturn(int, const char* setupPath) {
    RestoreView();
    if (setupPath) {
        SetupPath(setupPath);
        CopyCorrectName(paintCorrectPasteName, Library_File);
    } else {
        const bool wasLinear = IsLinear(paintCorrectPasteName);
        if (wasLinear) CopyCorrectName(paintCorrectPasteName, "Paste");
        MessageDisplay(kMsgSaveSetup, paintCorrectPasteName);
        if (Confirmed(MenuCheckConfirm)) {
            ColourIndirectSaveSetup(SetupPath(paintCorrectPasteName).c_str(), paintCorrectPaste);
            if (paintCorrectedPaste) p_setPasteCorrectName(paintCorrectedPaste, kLinear);
        } else if (wasLinear) {
            CopyCorrectName(paintCorrectPasteName, kLinear);
        }
    }
    ReleaseLent();
    if (PaintStrokeHook.updateStroke) PaintStrokeHook.updateStroke(kSettingCorrectName, 1, 1, 0);
}

// ---- Library and reset ----

int PaintCorrectLoadTarget(int code, const char* name) {
    if (code < 0 || code >= PAINT_CORRECT_TARGETS || !name) return 0;
    const Target& t = kTargets[code];
    const std::string path = SetupPath(name);
    const std::string bare = Library_File;
    CorrRecord* setup = MakeSetup(t.setup, t.setupName);
    if (!setup) return 0;
    WorkPair work;
    if (!work.ok()) {
        Refused("no work buffer for the colour correction");
        return 0;
    }
    if (!ColourIndirectLoadSetup(path.c_str(), setup)) {
        Refused(path.c_str());
        Log("PAINT      : no correction read from %s\n", path.c_str());
        return 0;
    }
    Log("PAINT      : correction %s read for %s\n", bare.c_str(), t.setupName);
    CopyCorrectName(t.name, bare.c_str());
    if (PaintCorrectOneBuffer(PaintFrameNumeric.value, 1, code, work.a->Fh.buffer,
                              work.b->Fh.buffer) == 1 &&
        code == PAINT_CORRECT_DEST)
        CanvasModified = 1; // the corrected destination is stored with the frame
    RedrawCorrection();
    return 1;
}

void PaintCorrectLoadDest(const char* name) {
    PaintCorrectLoadTarget(PAINT_CORRECT_DEST, name);
}
void PaintCorrectLoadFront(const char* name) {
    PaintCorrectLoadTarget(PAINT_CORRECT_FRONT, name);
}
void PaintCorrectLoadBack(const char* name) {
    PaintCorrectLoadTarget(PAINT_CORRECT_BACK, name);
}
void PaintCorrectLoadMask(const char* name) {
    PaintCorrectLoadTarget(PAINT_CORRECT_MASK, name);
}
void PaintCorrectLoadSave(const char* name) {
    PaintCorrectLoadTarget(PAINT_CORRECT_SAVE, name);
}
void PaintCorrectLoadMaskSave(const char* name) {
    PaintCorrectLoadTarget(PAINT_CORRECT_MASK_SAVE, name);
}

void PaintCorrectLoadPaste(const char* name) {
    if (!name) return;
    SetupPath(name);
    CopyCorrectName(paintCorrectPasteName, Library_File);
    if (PaintStrokeHook.updateStroke) PaintStrokeHook.updateStroke(kSettingCorrectName, 1, 1, 0);
}

void PaintCorrectResetTarget(int code) {
    if (code < 0 || code >= PAINT_CORRECT_TARGETS) return;
    const Target& t = kTargets[code];
    if (!MakeSetup(t.setup, t.setupName)) return;
    CopyCorrectName(t.name, kLinear);
    ColourIndirectResetSetup(*t.setup);
    // Reloading the frame brings back the uncorrected front, back and mask.
    if (code != PAINT_CORRECT_MASK_SAVE) PaintGotoFrame(PaintFrameNumeric.value);
    RedrawCorrection();
}

namespace {
template <int Code>
void ResetAsked() {
    MessageDisplay(kMsgReset);
    if (Confirmed(MenuCheckConfirm)) PaintCorrectResetTarget(Code);
}
} // namespace

void PaintCorrectResetDest() {
    ResetAsked<PAINT_CORRECT_DEST>();
}
void PaintCorrectResetFront() {
    ResetAsked<PAINT_CORRECT_FRONT>();
}
void PaintCorrectResetBack() {
    ResetAsked<PAINT_CORRECT_BACK>();
}
void PaintCorrectResetMask() {
    ResetAsked<PAINT_CORRECT_MASK>();
}
void PaintCorrectResetSave() {
    ResetAsked<PAINT_CORRECT_SAVE>();
}
void PaintCorrectResetMaskSave() {
    ResetAsked<PAINT_CORRECT_MASK_SAVE>();
}

void PaintCorrectResetPaste() {
    MessageDisplay(kMsgReset);
    if (!Confirmed(MenuCheckConfirm)) return;
    CopyCorrectName(paintCorrectPasteName, kLinear);
    if (PaintStrokeHook.updateStroke) PaintStrokeHook.updateStroke(kSettingCorrectName, 1, 1, 0);
}

void PaintCorrectResetAll() {
    CopyCorrectName(paintCorrectPasteName, kLinear);
    for (const Target& t : kTargets) {
        if (!MakeSetup(t.setup, t.setupName)) continue;
        CopyCorrectName(t.name, kLinear);
        ColourIndirectResetSetup(*t.setup);
    }
    if (PaintMenu == PAINT_MENU_GEOMETRY && PaintStrokeHook.displayGeometry)
        PaintStrokeHook.displayGeometry(2, -1, 1);
    // The frame loaded again brings back the uncorrected front, back and mask.
    if (PaintActive) PaintGotoFrame(PaintFrameNumeric.value);
}

LibraryFileRecord* PaintCorrectLibrary(int code) {
    static LibraryFileRecord records[7] = {
        {paintCorrectDestName, PAINT_NAME_SIZE, 0, PaintCorrectLoadDest, ColourDirectory,
         ColourExtension},
        {paintCorrectFrontName, PAINT_NAME_SIZE, 0, PaintCorrectLoadFront, ColourDirectory,
         ColourExtension},
        {paintCorrectBackName, PAINT_NAME_SIZE, 0, PaintCorrectLoadBack, ColourDirectory,
         ColourExtension},
        {paintCorrectMaskName, PAINT_NAME_SIZE, 0, PaintCorrectLoadMask, ColourDirectory,
         ColourExtension},
        {paintCorrectSaveName, PAINT_NAME_SIZE, 0, PaintCorrectLoadSave, ColourDirectory,
         ColourExtension},
        {paintCorrectMaskSaveName, PAINT_NAME_SIZE, 0, PaintCorrectLoadMaskSave, ColourDirectory,
         ColourExtension},
        {paintCorrectPasteName, PAINT_NAME_SIZE, 0, PaintCorrectLoadPaste, ColourDirectory,
         ColourExtension},
    };
    return code >= 0 && code <= 6 ? &records[code] : nullptr;
}
