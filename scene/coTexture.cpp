// The texture manager's limits and slot table: the GL measured once, texture sizes chosen within
// one memory bank, slots matched per image and field, released oldest first (a slot of exactly
// the needed cost kept with its texture object and refilled in place), the per-image and
// per-traversal bookkeeping, and the fit test and tiling of regions too large for one texture.
// Sizes and costs are 64-bit: 16384 x 16384 texels at 8 bytes overflow 32 bits.
#include "coTexture.h"
#include "coTextureInternal.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "dsp/dspmath.h"
#include "frame/colordepth.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

// Keeps OpenGL textures within a memory budget by pricing each requested size, reusing slots and
// evicting others when the budget runs out. Initialization stores the board's limits in the shared
// coTexture state, and sizing, matching and tiling all read them, so it has to come first. A
// caller gets a size from the fit code, passes it to CoTextureFindMatch, and finds in the returned
// slot flags and a pending count that say what has gone stale. Binding marks a slot as used, which
// decides what survives the end of an image. Evictions during a traversal record the sizes that
// its end compares with the previous traversal's.
CoTextureState coTexture;

// Read only while the board is being initialised, so setting it later has no effect until the
// manager is uninitialised and initialised again.
int CoTextureNoFastDefine = 0;
int CoTextureLookupTablesSupported = 0;
int CoTextureFastDefine = 0;
float texture_offset = 0;
int bindit = 0, texture_pref_width = 1, doClear = 0, afterClear = 1;
uint64_t CoTextureUploadedTexels = 0;

namespace {

// The row is 0 for 8 bits and 1 for 16, the column is components minus one. CoTextureGetMaxSize
// indexes maxSize the same way, so the two orders must stay in step.
constexpr GLenum kProbeFormats[2][4] = {
    {GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_RGB8, GL_RGBA8},
    {GL_LUMINANCE16, GL_LUMINANCE16_ALPHA16, GL_RGB16, GL_RGBA16}};

// The largest proxy texture of the format the GL accepts, halving width and height in turn
// from the GL's own maximum.
void ProbeSize(GLenum internal, GLenum type, int imageWidth, int imageHeight, int* w, int* h) {
    GLint glMax = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &glMax);
    // If the query leaves glMax at 0, the clamp gives 64, the loop below is skipped and 64 x 64 is
    // the answer.
    int width = std::clamp(glMax, 64, 32768), height = width;
    // The image's shorter side is halved first. A 2000 x 1000 image starting from 16384 x 16384
    // tries 16384 x 8192 next, then 8192 x 8192.
    bool halveWidth = imageWidth < imageHeight;
    GLuint name = 0;
    if (bindit) {
        glGenTextures(1, &name);
        glBindTexture(GL_PROXY_TEXTURE_2D, name);
    }
    const GLenum format = internal == GL_LUMINANCE8 || internal == GL_LUMINANCE16 ? GL_LUMINANCE
                          : internal == GL_LUMINANCE8_ALPHA8 || internal == GL_LUMINANCE16_ALPHA16
                              ? GL_LUMINANCE_ALPHA
                          : internal == GL_RGB8 || internal == GL_RGB16 ? GL_RGB
                                                                        : GL_RGBA;
    while (width > 256 && height >= 256) {
        // Errors left by earlier GL calls are drained first; otherwise they would be taken for a
        // refusal of this size.
        while (glGetError() != GL_NO_ERROR) {
        }
        glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GLint(internal), width, height, 0, format, type,
                     nullptr);
        bool tooLarge = false;
        for (GLenum e; (e = glGetError()) != GL_NO_ERROR;)
            tooLarge = true;
        GLint got = 0;
        // A proxy that cannot be held may raise no error and simply report internal format 0, so
        // the format must also come back as asked.
        glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &got);
        if (!tooLarge && GLenum(got) == internal) break;
        if (halveWidth)
            width /= 2;
        else
            height /= 2;
        halveWidth = !halveWidth;
    }
    if (name) glDeleteTextures(1, &name);
    *w = width;
    *h = height;
}

// No GL this program runs on offers texture colour tables through the entry points of the
// headers in use; they are emulated by a fragment program with tables of 4096 entries.
int LutProbe() {
    return coTextureLutEmulated() ? 4096 : 0;
}

// The unit is one 8-bit RGBA texel, the same as bankMemory: 1024 x 1024 with four components costs
// 1048576 at 1 byte and 2097152 at 2 bytes. A rowStep of 2 halves the cost, and a rowStep below 1
// counts as 1.
int64_t Cost(int64_t a, int64_t b, int bytes, int components, int rowStep) {
    return a * b * bytes * components / (4 * int64_t(std::max(rowStep, 1)));
}

// Rounds up to a power of two between 32 and 16384: 5 gives 32, 1025 gives 2048, and 20000 is cut
// to 16384.
int P(int64_t n) {
    int p = 32;
    while (p < n && p < 16384)
        p *= 2;
    return p;
}

// Resets everything but the texture name, which is saved around the memset so that a GL object is
// not lost. The zeroed texture size differs from any real request, so the first match fills in
// size and cost.
void SlotInit(CoTextureSlot* s) {
    GLuint name = s->name;
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->name = name;
    s->depth = 8;
    s->x1 = s->x2 = s->y1 = s->y2 = -1;
    s->rowStep = 1;
    s->field = -1;
    s->regionChanged = 1;
    s->needsDefinition = 1;
    s->needsEnvironment = 1;
    s->zoomX = s->zoomY = 1;
    s->sPerPixel = s->tPerPixel = 1;
    s->sExtent = 1;
    s->coordinateMode = 2;
    s->age = coTexture.ageCounter++;
}

// Returns the cost given back, or 0 when the index is out of range or the slot already free. Size,
// depth and cost stay in the slot: CoTextureFindMatch rewrites the cost only when one of its
// inputs changes, so a reused slot of the same size relies on the old value.
int64_t ReleaseIndex(int index, int deleteTexture) {
    if (index < 0 || index >= int(coTexture.slots.size())) return 0;
    CoTextureSlot& s = coTexture.slots[size_t(index)];
    if (s.state == CO_TEXTURE_FREE) return 0;
    if (deleteTexture) {
        if (s.name) glDeleteTextures(1, &s.name);
        s.name = 0;
        // The next texture object starts without storage, so a later user of this slot must define
        // it even if the size is unchanged.
        s.needsDefinition = 1;
        s.needsEnvironment = 1;
        s.state = CO_TEXTURE_FREE;
    } else {
        s.state = CO_TEXTURE_KEPT;
    }
    // With the source cleared, the lookup by image no longer finds the old owner's slot.
    s.source = nullptr;
    return s.cost;
}

// Releases the oldest slot in use, preferring the oldest of exactly the needed cost, which is
// kept with its texture object and becomes the match.
int64_t EvictOldest(int64_t needed, int* match, int* victim) {
    // A smaller age means an older slot. An exact-cost slot wins even when another is older,
    // because its storage can be refilled instead of being deleted and created again.
    int oldest = -1, exact = -1;
    for (int i = 0; i < int(coTexture.slots.size()); ++i) {
        const CoTextureSlot& s = coTexture.slots[size_t(i)];
        if (s.state == CO_TEXTURE_FREE) continue;
        if (oldest < 0 || s.age < coTexture.slots[size_t(oldest)].age) oldest = i;
        if (s.cost == needed && (exact < 0 || s.age < coTexture.slots[size_t(exact)].age))
            exact = i;
    }
    if (oldest < 0) return 0;
    if (exact >= 0) {
        *match = *victim = exact;
        return ReleaseIndex(exact, 0);
    }
    *victim = oldest;
    return ReleaseIndex(oldest, 1);
}

// Takes the free slot with the highest index, or appends one, and makes sure it has a texture
// name. Returns -1 when memory runs out.
int SlotAllocate() {
    int found = -1;
    for (int i = int(coTexture.slots.size()) - 1; i >= 0; --i)
        if (coTexture.slots[size_t(i)].state == CO_TEXTURE_FREE) {
            found = i;
            break;
        }
    if (found < 0) {
        try {
            // Capacity grows by four slots at a time. Growth moves the slots, so a CoTextureSlot
            // pointer obtained earlier must not be used after a call that may allocate.
            if (coTexture.slots.size() == coTexture.slots.capacity())
                coTexture.slots.reserve(coTexture.slots.size() + 4);
            coTexture.slots.emplace_back();
        } catch (const std::bad_alloc&) {
            return -1;
        }
        found = int(coTexture.slots.size()) - 1;
        // SlotInit preserves whatever name it finds, so the name has to be 0 before the call.
        coTexture.slots[size_t(found)].name = 0;
        SlotInit(&coTexture.slots[size_t(found)]);
    }
    CoTextureSlot& s = coTexture.slots[size_t(found)];
    s.state = CO_TEXTURE_ALLOCATED;
    if (!s.name) glGenTextures(1, &s.name);
    return found;
}

// Turns a slot pointer back into its index. Null or a pointer outside the table gives -1, which
// ReleaseIndex treats as nothing to release.
int IndexOf(const CoTextureSlot* slot) {
    if (!slot || coTexture.slots.empty()) return -1;
    auto i = slot - coTexture.slots.data();
    return i >= 0 && i < std::ptrdiff_t(coTexture.slots.size()) ? int(i) : -1;
}

} // namespace

// Rounds up to whole bytes, so 8 bits take 1 byte and 12 bits take 2.
int coTextureBytes(int depth) {
    return (depth + 7) / 8;
}

// Any depth other than 8 selects the 12-bit row, and component counts outside 1 to 4 are clamped
// to that range.
GLenum coTextureInternalFormat(int depth, int components) {
    static constexpr GLenum formats[2][4] = {
        {GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_RGB8, GL_RGBA8},
        {GL_LUMINANCE12, GL_LUMINANCE12_ALPHA12, GL_RGB12, GL_RGBA12}};
    return formats[depth == 8 ? 0 : 1][std::clamp(components, 1, 4) - 1];
}

// A negative count is treated as 0 before adding, and the result is capped at the number of banks
// with fast define, else at 1. Adding 2 therefore leaves 2 pending on a two-bank board and 1 on a
// single-bank one.
void coTextureAddPending(CoTextureSlot* slot, int n) {
    int p = std::max<int>(slot->pendingLoads, 0) + n;
    int limit = CoTextureFastDefine ? coTexture.board.banks : 1;
    slot->pendingLoads = int16_t(std::clamp(p, 0, limit));
}

// The slot at index gets one pending load and the others get n. Without fast define nothing
// changes.
void coTextureAddPendingAll(int index, int n) {
    if (!CoTextureFastDefine) return;
    for (int i = 0; i < int(coTexture.slots.size()); ++i)
        coTextureAddPending(&coTexture.slots[size_t(i)], i == index ? 1 : n);
}

// Needs a current GL context, and coTexture's image size must already be set because the probes
// use it to choose which side to halve first.
void coTextureMeasure(CoTextureBoard* b) {
    *b = {};
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    b->board = GraphicsBoardOf(renderer);
    b->clampToBorder = kqGetExtension("GL_SGIS_texture_border_clamp") ||
                       kqGetExtension("GL_ARB_texture_border_clamp");
    b->clampToEdge =
        kqGetExtension("GL_SGIS_texture_edge_clamp") || kqGetExtension("GL_EXT_texture_edge_clamp");
    b->lookupTables = coTextureLutEmulated();
    // Depends on the board type found above, as does the bank count below, so the renderer has to
    // be classified first.
    b->fastDefine = kqGetExtension("GL_EXT_copy_texture") || kqGetExtension("GL_EXT_subtexture") ||
                    b->board == GRAPHICS_REV;
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 4; ++c)
            ProbeSize(kProbeFormats[row][c], row ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE,
                      coTexture.imageWidth, coTexture.imageHeight, &b->maxSize[row][c][0],
                      &b->maxSize[row][c][1]);
    b->banks = b->board == GRAPHICS_REV || b->board == GRAPHICS_IR ? 2 : 1;
    b->lutSize = LutProbe();
}

// A second call does nothing, even with another image size, until CoTextureUnInitialize has run.
void CoTextureInitialize(int imageWidth, int imageHeight, int frameBufferStaging) {
    if (coTexture.initialised) return;
    coTexture.imageWidth = imageWidth;
    coTexture.imageHeight = imageHeight;
    CoTextureBoard board;
    coTextureMeasure(&board);
    CoTextureInitializeBoard(&board, imageWidth, imageHeight, frameBufferStaging);
}

// Takes limits that are already known and probes nothing. Unlike CoTextureInitialize it has no
// guard, so calling it again replaces the stored board and budgets.
void CoTextureInitializeBoard(const CoTextureBoard* board, int imageWidth, int imageHeight,
                              int frameBufferStaging) {
    coTexture.initialised = 1;
    coTexture.imageWidth = imageWidth;
    coTexture.imageHeight = imageHeight;
    coTexture.board = *board;
    coTexture.board.banks = std::max(board->banks, 1);
    CoTextureLookupTablesSupported = board->lookupTables;
    CoTextureFastDefine = board->fastDefine && !CoTextureNoFastDefine;
    // Texel centres lie at half-integers on every GL this runs on, and the coordinates of a
    // pixel are taken at its centre: an offset of half a texel would shift a texture of the
    // region's own size by half a pixel against the same image drawn in colours.
    texture_offset = 0;
    // Fast define grants all three capability bits. Otherwise the two low bits depend on a
    // temporary buffer, given either before this point or later through CoTextureSetTmpBuffer.
    if (CoTextureFastDefine)
        coTexture.capabilities = 7;
    else
        coTexture.capabilities = coTexture.tmpBuffer ? 3 : 0;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // One bank is taken to hold the largest 8-bit RGBA texture: limits of 16384 x 8192 give
    // 134217728 texels. The cast comes before the product so that it is computed in 64 bits.
    coTexture.bankMemory = int64_t(board->maxSize[0][3][0]) * board->maxSize[0][3][1];
    coTexture.totalMemory = coTexture.bankMemory * coTexture.board.banks;
    coTexture.staging = frameBufferStaging > 0;
    if (!coTexture.staging)
        coTexture.zero.assign(16384 * size_t(std::max(ClrGetBytePerPixel(CLR_FMT_RGBA), 4)), 0);
    coTexture.maxWidth = coTexture.maxHeight = 0;
    coTexture.prevMaxWidth = coTexture.prevMaxHeight = 0;
}

// Deletes the texture objects, so the GL context must still be current. The temporary buffer
// pointer is forgotten, not freed, and has to be set again after a new initialization.
void CoTextureUnInitialize() {
    coTextureLutForget();
    CoTextureTouchDefinition();
    coTexture.zero.clear();
    coTexture.zero.shrink_to_fit();
    coTexture.initialised = 0;
    coTexture.capabilities = 0;
    coTexture.tmpBuffer = nullptr;
    coTexture.board = {};
    coTexture.bankMemory = coTexture.totalMemory = 0;
    CoTextureFastDefine = 0;
    CoTextureLookupTablesSupported = 0;
}

// Stores the pointer only. With fast define the capabilities do not depend on the buffer; without
// it, null clears them all and a buffer adds bits 1 and 2.
void CoTextureSetTmpBuffer(void* buffer) {
    coTexture.tmpBuffer = buffer;
    if (CoTextureFastDefine) return;
    coTexture.capabilities = buffer ? coTexture.capabilities | 3 : 0;
}

// Every bit of the mask must be present: with capabilities 3, a mask of 2 succeeds and a mask of 7
// fails.
int CoTextureCapabilities(int mask) {
    return (coTexture.capabilities & mask) == mask;
}

// The return value is the table row, 0 for depth 8 and 1 for any other depth, not a success code.
// Either output pointer may be null.
int CoTextureGetMaxSize(int components, int depth, int* width, int* height) {
    int row = depth == 8 ? 0 : 1;
    int c = std::clamp(components, 1, 4) - 1;
    if (width) *width = coTexture.board.maxSize[row][c][0];
    if (height) *height = coTexture.board.maxSize[row][c][1];
    return row;
}

int CoTextureGetLUTSize() {
    return coTexture.board.lutSize;
}
int CoTextureClampToBorder() {
    return coTexture.board.clampToBorder;
}
int CoTextureClampToEdge() {
    return coTexture.board.clampToEdge;
}
int CoTextureFrameBufferStaging() {
    return coTexture.staging;
}
int CoTextureMemoryBanks() {
    return coTexture.board.banks;
}
int64_t CoTextureBankMemory() {
    return coTexture.bankMemory;
}
int64_t CoTextureTotalMemory() {
    return coTexture.totalMemory;
}

// Picks power-of-two sides that fit one bank, which can be smaller than the region; callers
// compare the result with what they need. Without fast define the requested size comes back
// unchanged.
void coTextureFitSize(int w, int h, int components, int depth, int rowStep, int preferWidth,
                      int* tw, int* th) {
    // CoTextureFindMatch makes the same substitution, so a single component is treated as four in
    // both places.
    if (components == 1 && CoTextureCapabilities(2)) components = 4;
    if (!CoTextureFastDefine) {
        *tw = w;
        *th = h;
        return;
    }
    const int bytes = coTextureBytes(depth);
    const int64_t bank = coTexture.bankMemory;
    auto cost = [&](int64_t a, int64_t b) { return Cost(a, b, bytes, components, rowStep); };
    int W = P(w), H = P(h);
    if (cost(W, H) <= bank) {
        *tw = W, *th = H;
        return;
    }
    int64_t c = std::max<int64_t>(cost(w, h), 1);
    // Scaling both sides by f brings the area to one bank. For 3000 x 2000 in 8-bit RGBA and a
    // bank of 4194304, f is about 0.836.
    float f = dsp::sqrtf(float(bank) / float(c));
    if (preferWidth) {
        // Width is held to 1024 and the height takes up the remaining room. The example above
        // gives 1024 x 2048, half of the bank.
        W = std::min(P(w), 1024);
        H = std::min(P(h), P(int64_t(float(h) * f * f * float(P(w)) / float(W))));
    } else {
        W = P(int64_t(float(w) * f));
        H = P(int64_t(float(h) * f));
    }
    // Rounding up to powers of two can exceed the bank again. With preferWidth off, the example
    // becomes 2508 x 1672, rounded to 4096 x 2048, twice the bank.
    if (cost(W, H) > bank) {
        int64_t A = 0, B = 0;
        if (bank >= (cost(W, H) >> 1)) {
            int64_t denominator = 4 * int64_t(std::max(rowStep, 1));
            // A measures how much of the region stays covered if the height is halved, B if the
            // width is. In the example A is 1024 * 3000 / 4 = 768000 and B is 2048 * 2000 / 4 =
            // 1024000, so the width is halved, giving 2048 x 2048.
            A = int64_t(std::min(H / 2, h)) * std::min(W, w) * bytes * bytes / denominator;
            B = int64_t(std::min(W / 2, w)) * std::min(H, h) * bytes * bytes / denominator;
        }
        // Both stay 0 when halving one side would not be enough, and then both sides are halved.
        if (A == 0 && B == 0) {
            W /= 2, H /= 2;
        } else if (preferWidth) {
            if (A >= B)
                H /= 2;
            else
                W /= 2;
        } else {
            if (B < A)
                H /= 2;
            else
                W /= 2;
        }
    }
    *tw = W, *th = H;
}

// Finds or makes the slot for an image and field, then marks what the new request makes stale; it
// neither defines nor loads the texture. Returns null if no slot can be had.
CoTextureSlot* CoTextureFindMatch(void* image, int depth, int components, uint32_t flags, int tw,
                                  int th, int field) {
    if (components == 1 && CoTextureCapabilities(2)) components = 4;
    auto& slots = coTexture.slots;
    int match = -1;
    for (int i = 0; i < int(slots.size()); ++i)
        if (slots[size_t(i)].state != CO_TEXTURE_FREE && slots[size_t(i)].source == image &&
            slots[size_t(i)].field == field) {
            match = i;
            break;
        }
    // The same unit as Cost for four components and a row step of 1, whatever the actual
    // components are.
    const int64_t needed = int64_t(tw) * th * coTextureBytes(depth);
    int64_t used = 0;
    // The match is left out because its storage is about to be reused or replaced by this request.
    for (int i = 0; i < int(slots.size()); ++i)
        if (i != match && slots[size_t(i)].state != CO_TEXTURE_FREE) used += slots[size_t(i)].cost;
    bool evicted = false;
    while (coTexture.totalMemory - used < needed) {
        // Every eviction drops the match; a slot of exactly the needed cost kept by it becomes
        // the match. The former match's cost was never counted as used.
        const int former = match;
        int kept = -1, victim = -1;
        int64_t released = EvictOldest(needed, &kept, &victim);
        evicted = true;
        match = kept;
        if (released == 0) {
            std::fputs("CoTextureFindMatch: not enough space\n", stderr);
            break;
        }
        if (victim != former) used -= released;
    }
    if (match < 0) match = SlotAllocate();
    if (match < 0) {
        std::fputs("CoTextureFindMatch: could not match! Should not happen\n", stderr);
        return nullptr;
    }
    CoTextureSlot* s = &slots[size_t(match)];
    // A slot kept by eviction still has its texture object, so it goes straight back into use.
    if (s->state == CO_TEXTURE_KEPT) s->state = CO_TEXTURE_LOADED;
    // The exclusive or leaves just the bits that differ from the last request, so repeating the
    // same flags costs nothing.
    if ((flags ^ s->loadFlags) & 0x30) {
        s->needsDefinition = 1;
        s->regionChanged = 1;
    }
    // The border colour is set with the definition, the matte's inversion is in the texels:
    // changing either must not leave the old texture in place.
    if ((flags ^ s->loadFlags) & CO_TEXTURE_OPAQUE_BORDER) s->needsDefinition = 1;
    if ((flags ^ s->loadFlags) & CO_TEXTURE_INVERT_MATTE) coTextureAddPending(s, 1);
    s->loadFlags = flags;
    // The texels belong to another image or field, so they must be loaded again even if the size,
    // and with it the definition, still holds.
    if (s->source != image || s->field != field) {
        s->source = image;
        s->field = int16_t(field);
        s->x1 = -2;
        coTextureAddPending(s, 1);
    }
    if (s->textureWidth != tw || s->textureHeight != th || s->depth != depth ||
        s->components != components) {
        // A new width or height also makes the other slots reload, with two pending loads each
        // against one for this slot.
        if (s->textureWidth != tw || s->textureHeight != th) coTextureAddPendingAll(match, 2);
        s->textureWidth = int16_t(tw);
        s->textureHeight = int16_t(th);
        s->cost = needed;
        s->depth = depth;
        s->components = int16_t(components);
        s->needsDefinition = 1;
    }
    // Without an eviction the slot becomes the newest. After one, a reused slot keeps its old age
    // and stays an early candidate, so continued shortage tends to recycle it rather than push out
    // the others.
    if (!evicted) {
        s->age = coTexture.ageCounter++;
    } else {
        coTexture.maxWidth = int16_t(std::max<int>(coTexture.maxWidth, tw));
        coTexture.maxHeight = int16_t(std::max<int>(coTexture.maxHeight, th));
    }
    return s;
}

// Setting used here is what keeps the slot through CoTextureEndImage; being matched is not enough.
void CoTextureBind(CoTextureSlot* slot) {
    if (!slot) return;
    slot->used = 1;
    glBindTexture(GL_TEXTURE_2D, slot->name);
    glEnable(GL_TEXTURE_2D);
}

void CoTextureUnBind(CoTextureSlot* slot) {
    if (!slot) return;
    glDisable(GL_TEXTURE_2D);
}

// Replaces the whole texture, so its storage must already be defined at the slot's size and pixels
// must supply that many texels. Texturing is disabled on return, but the texture stays bound.
void CoTextureLoadMemory(CoTextureSlot* slot, GLenum format, GLenum type, const void* pixels) {
    if (!slot) return;
    CoTextureBind(slot);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slot->textureWidth, slot->textureHeight, format, type,
                    pixels);
    CoTextureUnBind(slot);
}

void CoTextureGetMemory(CoTextureSlot* slot, GLenum format, GLenum type, void* pixels) {
    if (!slot) return;
    CoTextureBind(slot);
    // Rows in the caller's buffer are padded to 4 bytes: 33 RGB texels of 1 byte per component
    // take 100 bytes, not 99.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, format, type, pixels);
    CoTextureUnBind(slot);
}

int64_t CoTextureRelease(CoTextureSlot* slot, int deleteTexture) {
    return ReleaseIndex(IndexOf(slot), deleteTexture);
}

// Deletes every texture object and empties the table, so all slot pointers held by callers become
// invalid. Swapping with an empty vector also gives back the capacity, which clear would keep.
void CoTextureTouchDefinition() {
    for (CoTextureSlot& s : coTexture.slots)
        if (s.name) glDeleteTextures(1, &s.name);
    std::vector<CoTextureSlot>().swap(coTexture.slots);
    coTexture.maxWidth = coTexture.maxHeight = 0;
    coTexture.prevMaxWidth = coTexture.prevMaxHeight = 0;
}

int CoTextureSlotCount() {
    return int(coTexture.slots.size());
}

CoTextureSlot* CoTextureSlotAt(int index) {
    if (index < 0 || index >= int(coTexture.slots.size())) return nullptr;
    return &coTexture.slots[size_t(index)];
}

// The corners are inclusive. The size is requested with 4 extra texels per direction, but the
// region counts as fitting once the texture covers the region itself.
int CoTextureRectFits(int x1, int y1, int x2, int y2, int rowStep, int depth) {
    int w = x2 - x1 + 1, h = y2 - y1 + 1, tw, th;
    coTextureFitSize(w + 4, h + 4, 4, depth, rowStep, texture_pref_width, &tw, &th);
    return tw >= w && th >= h;
}

namespace {

// One direction of the tiling: the step between tile starts and the number of tiles.
void SubdivAxis(int first, int w, int tw, int align, int* step, int* count) {
    int n = (w - 1) / (tw - 2 * align - 4) + 1;
    int o = first % align;
    int s = align * (((w - 1) / n + 1 + o - 1) / align + 1);
    // If the rounded step leaves no margin in the tile, it shrinks by the smallest multiple of
    // align that is at least 4: 4 for align 1 or 2, 8 for align 8.
    if (s + 4 >= tw && tw < w) s -= align * (3 / align + 1);
    s = std::max(s, 1);
    int c = (w - 1) / s + 1;
    // The tiles start at the aligned column below the first one: take as many as reach the end.
    const int start = first - o, last = first + w - 1;
    // Moving the start back to the aligned column can leave the end uncovered. With first 15, w
    // 96, tw 64 and align 16 the step is 48 and two tiles reach 96, short of 110, so a third is
    // added.
    while (start + int64_t(c) * s < last)
        ++c;
    *step = s;
    *count = c;
}

} // namespace

// Returns an array that the caller frees with CoTextureDisposeSubdiv. An empty region or failed
// allocation gives null and a count of 0.
CoTextureTile* CoTextureGetSubdiv(int whole, int x1, int y1, int x2, int y2, int rowStep, int align,
                                  int depth, int* count) {
    *count = 0;
    if (x2 < x1 || y2 < y1) return nullptr;
    auto single = [&]() -> CoTextureTile* {
        // Allocated as an array even for one tile, because disposal uses the array form of delete.
        auto* t = new (std::nothrow) CoTextureTile[1];
        if (!t) return nullptr;
        t[0] = {x1, y1, x2, y2, 1, 1};
        *count = 1;
        return t;
    };
    if (whole || !CoTextureFastDefine) return single();
    const int w = x2 - x1 + 1, h = y2 - y1 + 1;
    int tw, th;
    coTextureFitSize(w + 4, h + 4, 4, depth, rowStep, texture_pref_width, &tw, &th);
    if (tw >= w && th >= h) return single();
    // An alignment that leaves no room in a tile is taken as 1.
    if (align < 1 || tw - 2 * align - 4 <= 0 || th - 2 * align - 4 <= 0) align = 1;
    // With align at 1 the tiling divides by the tile size less 6, so a smaller texture cannot be
    // split and the region stays whole.
    if (tw - 6 <= 0 || th - 6 <= 0) return single();
    int stepX, across, stepY, down;
    SubdivAxis(x1, w, tw, align, &stepX, &across);
    SubdivAxis(y1, h, th, align, &stepY, &down);
    auto* tiles = new (std::nothrow) CoTextureTile[size_t(across) * size_t(down)];
    if (!tiles) return nullptr;
    int k = 0;
    int ty = y1 - y1 % align;
    // Tiles are stored row by row. Each ends on the column and row where its neighbour begins, so
    // adjacent tiles share one pixel line; the outer ones are clipped to the region, and the last
    // two fields mark the final column and row.
    for (int r = 0; r < down; ++r, ty += stepY) {
        int tx = x1 - x1 % align;
        for (int c = 0; c < across; ++c, tx += stepX)
            tiles[k++] = {std::max(x1, tx),         std::max(y1, ty),
                          std::min(x2, tx + stepX), std::min(y2, ty + stepY),
                          int16_t(c == across - 1), int16_t(r == down - 1)};
    }
    *count = k;
    return tiles;
}

// Clears the caller's pointer, so disposing of it twice does no harm.
void CoTextureDisposeSubdiv(CoTextureTile** tiles) {
    if (!tiles) return;
    delete[] * tiles;
    *tiles = nullptr;
}

// Clears the marks that binding sets, so this must run before the image's first bind.
void CoTextureStartImage() {
    for (CoTextureSlot& s : coTexture.slots)
        s.used = 0;
}

// Deletes the textures not bound since CoTextureStartImage, including those that were matched but
// never bound.
void CoTextureEndImage() {
    for (int i = 0; i < int(coTexture.slots.size()); ++i)
        if (coTexture.slots[size_t(i)].state != CO_TEXTURE_FREE && !coTexture.slots[size_t(i)].used)
            ReleaseIndex(i, 1);
}

// Marks every slot as used, so a following CoTextureEndImage releases none of them.
void CoTextureTouchImage() {
    for (CoTextureSlot& s : coTexture.slots)
        s.used = 1;
}

// Starts the record of sizes afresh; CoTextureFindMatch adds to it only in calls that had to
// evict.
void CoTextureStartTraversal() {
    coTexture.maxWidth = coTexture.maxHeight = 0;
}

// If the largest evicting size differs from the previous traversal's, every slot is set to reload
// with fast define, up to its bank limit. Equal sizes leave the slots alone, so a steady scene
// causes no reloads here.
void CoTextureEndTraversal() {
    if (coTexture.maxWidth == coTexture.prevMaxWidth &&
        coTexture.maxHeight == coTexture.prevMaxHeight)
        return;
    if (CoTextureFastDefine)
        for (CoTextureSlot& s : coTexture.slots)
            coTextureAddPending(&s, 2);
    coTexture.prevMaxWidth = coTexture.maxWidth;
    coTexture.prevMaxHeight = coTexture.maxHeight;
}
