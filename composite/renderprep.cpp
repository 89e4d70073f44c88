// Image preparation: the working matte, the automatic crop, the soft crop edge, the layer with
// its transparency, its blur and the shadow layer, either assembled in the alpha planes tile by
// tile or computed in memory over the processor pool. Each step runs when a dirty flag asks.
#include "composite/render.h"

#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/tiling.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "ip/ipfilter.h"
#include "ip/ipmatte.h"
#include "ip/iponeimg.h"
#include "menu/cursor.h"
#include "tasks/mpfork.h"

#include <GL/gl.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>

// Three-way switch read by AlphaPlanes: 0 asks for the alpha planes whatever the renderer, a
// negative value lets SoftwareGL decide, and a positive value keeps the work in memory.
// GraphicsAlpha and the channel depth can still rule the planes out.
int RenderSoftwareOnly = -1;
int RenderGraphicsAccumulation = 0;

namespace {

// Filled by the caller before each fan-out that uses it, only read by the workers.
int32_t Table[4096];

// The product is truncated, so 255 at a factor of 0.5 becomes 127. With lmt at most 4095 the index
// stays inside Table, and with f between 0 and 1 an entry never exceeds its index.
void FillTable(float f, int lmt) {
    for (int v = 0; v <= lmt; ++v)
        Table[v] = int32_t(float(v) * f);
}

// A GL that rasterises on the processors (Mesa's llvmpipe or softpipe) draws, rewires and reads
// back the alpha planes with the processors too, through several copies of the frame: the pool
// prepares the same layer in memory three times faster there.
bool SoftwareGL() {
    // The answer is cached for the whole process, so the renderer string is searched once; -1
    // means not yet known.
    static int known = -1;
    if (known < 0) {
        const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!name) return false; // no context yet: ask again next time
        known = std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ? 1 : 0;
    }
    return known == 1;
}

// The window's planes hold 8 bits: deeper frames are prepared in memory.
bool AlphaPlanes() {
    if (!GraphicsAlpha || ClrGetBitPerChnl() > 8) return false;
    return RenderSoftwareOnly == 0 || (RenderSoftwareOnly < 0 && !SoftwareGL());
}

// Blue carries the matte: source channel 2 into target channel 3.
constexpr unsigned kBlueToAlpha = 1u << (4 * 2 + 3);

// The clamp keeps the index inside the lookup table of the current depth, whatever value the
// caller passes.
float ChannelFloat(int v) {
    return ClrGetBitPerChnl() == 8 ? _Clr8toFloat[std::clamp(v, 0, 255)]
                                   : _Clr12toFloat[std::clamp(v, 0, 4095)];
}

// Multiplies what the planes already hold by one minus the given value, so value is a
// transparency: 0 changes nothing. It must follow MatteIntoAlphaPlanes, which supplies the alpha
// to scale and leaves a colour mask that protects red, green and blue from this rectangle.
void ScaleAlphaInPlanes(int tile, int value) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0, 0, 0, ChannelFloat(value));
    rectfTile(tile);
    glDisable(GL_BLEND);
}

// Leaves only alpha writable on return. The callers rely on that for the scaling step, then set
// the mask they need for colour and open all channels again at the end of each tile.
void MatteIntoAlphaPlanes(const void* matte, int tile) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    kqRewireChnls(kBlueToAlpha);
    lrectwriteTile(const_cast<void*>(matte), tile, CLR_FMT_RGB);
    kqUnwireChnls();
}

// Either source may be null: without a matte the alpha is constant, without a front the colour is
// full white, and with neither the destination is left untouched. The table flag says that Table
// holds the opacity factors for this run.
struct CombineArgs {
    const void* front;
    const void* matte;
    void* dst;
    bool table;
};

template <typename T>
void CombineSpan(CombineArgs a, int first, int count, int lmt) {
    // At 12 bits a sample sits in the upper bits of a 16-bit word. It is shifted down by 4 to
    // index Table and up again afterwards: 0x8000 gives index 2048, which a factor of 0.5 turns
    // into 1024, stored as 0x4000.
    constexpr bool wide = sizeof(T) == 2;
    const T full = wide ? T(0xFFFF) : T(255);
    const T* f = static_cast<const T*>(a.front) + size_t(first) * 3;
    const T* m = static_cast<const T*>(a.matte) + size_t(first) * 3;
    T* d = static_cast<T*>(a.dst) + size_t(first) * 4;
    auto scaled = [&](T v) -> T {
        if (!a.table) return wide ? T(v & 0xFFF0) : v;
        return wide ? T(Table[v >> 4] << 4) : T(Table[v]);
    };
    if (a.front && a.matte) {
        for (int i = 0; i < count; ++i, f += 3, m += 3, d += 4) {
            d[0] = f[0], d[1] = f[1], d[2] = f[2];
            d[3] = a.table ? scaled(m[2]) : m[2];
        }
    } else if (a.front) {
        // No matte counts as a full one, so every pixel gets the table's top entry, looked up once
        // before the loop.
        const T alpha = a.table ? (wide ? T(Table[lmt] << 4) : T(Table[lmt])) : full;
        for (int i = 0; i < count; ++i, f += 3, d += 4) {
            d[0] = f[0], d[1] = f[1], d[2] = f[2];
            d[3] = alpha;
        }
    } else if (a.matte) {
        for (int i = 0; i < count; ++i, m += 3, d += 4) {
            d[0] = d[1] = d[2] = full;
            d[3] = scaled(m[2]);
        }
    }
}

// Runs once per worker; MpForkInfo gives the pixel range of this one. The spans write only their
// own range of the destination, so no locking is needed.
void CombineWorker(CombineArgs a) {
    int first, count;
    MpForkInfo(&first, &count);
    const int bits = ClrGetBitPerChnl();
    if (bits == 8)
        CombineSpan<uint8_t>(a, first, count, ClrGetLmt());
    else
        CombineSpan<uint16_t>(a, first, count, ClrGetLmt());
}

struct ShadowArgs {
    const void* matte;
    void* dst;
    uint16_t r, g, b;
    bool table;
};

void ShadowWorker(ShadowArgs a) {
    int first, count;
    MpForkInfo(&first, &count);
    if (ClrGetBitPerChnl() == 8) {
        const uint8_t* m = static_cast<const uint8_t*>(a.matte) + size_t(first) * 3;
        uint8_t* d = static_cast<uint8_t*>(a.dst) + size_t(first) * 4;
        for (int i = 0; i < count; ++i, m += 3, d += 4) {
            d[0] = uint8_t(a.r), d[1] = uint8_t(a.g), d[2] = uint8_t(a.b);
            d[3] = a.table ? uint8_t(Table[m[2]]) : m[2];
        }
    } else {
        const uint16_t* m = static_cast<const uint16_t*>(a.matte) + size_t(first) * 3;
        uint16_t* d = static_cast<uint16_t*>(a.dst) + size_t(first) * 4;
        for (int i = 0; i < count; ++i, m += 3, d += 4) {
            // The colour arrives on the 0 to lmt scale while the matte samples are already in the
            // upper bits, so only the colour needs the shift: 4095 is stored as 65520.
            d[0] = uint16_t(a.r << 4), d[1] = uint16_t(a.g << 4), d[2] = uint16_t(a.b << 4);
            d[3] = a.table ? uint16_t(Table[m[2] >> 4] << 4) : m[2];
        }
    }
}

void CheckDepth() {
    const int bits = ClrGetBitPerChnl();
    // The assert disappears when NDEBUG is defined; the trap below still stops the program then,
    // before a buffer is walked with the wrong sample size.
    assert((bits == 8 || bits == 12) && "render.c: channel depth");
    if (bits != 8 && bits != 12) __builtin_trap();
}

// The whole frame is stored first, so each early return, including a matte in which no edge is
// detected, leaves a usable rectangle. The bounds are inclusive.
void FindAutoRect(RenderRecord* r) {
    r->autoX1 = 0, r->autoY1 = 0;
    r->autoX2 = int16_t(FrameWidth - 1), r->autoY2 = int16_t(FrameHeight - 1);
    if (!r->matteOn || r->cropMode != 2 || !r->matteWork) return;
    int16_t x1, x2, y1, y2;
    if (!IP_MatteEdgeDetect(r->matteWork, CLR_FMT_RGB, CLR_BLUE, &x1, &x2, &y1, &y2)) return;
    int margin = 0;
    // Blur and shadow spread past the matte's edge, so the rectangle grows to keep them from being
    // cut off. With the shadow on, softness 4 and blur 6 give a margin of 12; with it off, blur 6
    // gives 12 too.
    if (r->shadowOn)
        margin = r->shadowSoftness >= r->blur ? r->shadowSoftness : 2 * r->blur;
    else if (r->blur > 0)
        margin = 2 * r->blur;
    if (margin > 0) {
        x1 = int16_t(std::max(0, x1 - margin));
        y1 = int16_t(std::max(0, y1 - margin));
        x2 = int16_t(std::min(FrameWidth - 1, x2 + margin));
        y2 = int16_t(std::min(FrameHeight - 1, y2 + margin));
    }
    r->autoX1 = x1, r->autoX2 = x2, r->autoY1 = y1, r->autoY2 = y2;
}

// Within a tile the order matters: matte into alpha, transparency over it, then colour with alpha
// masked off, and only then the read back into the layer. Writing colour without the mask would
// let it disturb the finished alpha.
void LayerInPlanes(RenderRecord* r) {
    const int lmt = ClrGetLmt();
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT);
    for (int tile = TileFirst(); tile <= TileLast(); ++tile) {
        TileSetScrMask(tile);
        MatteIntoAlphaPlanes(r->matteWork, tile);
        // Rounded to the nearest step: 25 percent at a limit of 255 gives 64.
        if (r->transparency > 0 && r->renderType != 1)
            ScaleAlphaInPlanes(tile, int(float(lmt) * r->transparency * 0.01f + 0.5f));
        if (r->frontOn || r->matteOn) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            lrectwriteTile(r->frontOn || !r->matteOn ? r->front : r->matte, tile, CLR_FMT_RGB);
        }
        lrectreadTile(r->layer, tile, CLR_FMT_RGBA);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    glPopAttrib();
}

void RebuildShadow(RenderRecord* r) {
    const int lmt = ClrGetLmt();
    const int16_t old = CursorCurrent;
    CursorChange(0);
    // The fourth entry is a transparency, not an opacity: 0 leaves the shadow matte at full
    // strength and lmt makes the shadow vanish. 50 percent at a limit of 255 gives 127.
    const uint16_t colour[4] = {
        r->shadowColourR, r->shadowColourG, r->shadowColourB,
        uint16_t(std::clamp(int(float(lmt) * r->shadowTransparency * 0.01f), 0, lmt))};
    // shadowMatteDirty is passed on before it is cleared below. When only shadowDirty is set, the
    // existing shadow matte is reused and just the colour and transparency are applied again,
    // which saves the filtering.
    RenderGenerateShadowBuffer(r->matteWork, r->shadowLayer, r->shadowMatte, colour,
                               r->shadowSoftness, r->cropSoftness, r->matteOn, r->shadowMatteDirty);
    r->shadowMatteDirty = r->shadowDirty = 0;
    r->frontReload = r->shadowReload = -1;
    CursorChange(old);
}

} // namespace

// t is a percentage: 30 gives a factor of 0.7, and 0 or less skips the table. Table must be
// complete before the fork, because the workers read it without any synchronisation.
void RenderCombineFrontMatteTransparency(const void* front, const void* matte, float t,
                                         void* destination) {
    CheckDepth();
    if (!destination) return;
    const bool table = t > 0;
    if (table) FillTable(std::clamp((100.0f - t) * 0.01f, 0.0f, 1.0f), ClrGetLmt());
    MpForkVar(CombineWorker, int(FramePixelSize), CombineArgs{front, matte, destination, table});
}

// Works in place by multiplication, so a second call on the same buffer darkens the edge again.
// The caller therefore refills the matte before each softening.
void RenderSoftenMatte(void* buffer, int s, int x1, int x2, int y1, int y2, int format,
                       int channel) {
    if (!buffer || s <= 0) return;
    CheckDepth();
    // The width is limited by the rectangle as given, before it is clipped to the frame. A
    // rectangle one pixel wide or high brings s to 0 and is left unchanged.
    s = std::min(s, x2 - x1);
    s = std::min(s, y2 - y1);
    // Only the rectangle's own samples, inside the frame.
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, FrameWidth - 1), y2 = std::min(y2, FrameHeight - 1);
    const int bpp = ClrGetBytePerPixel(format), off = ClrGetChnlOffset(format, channel);
    const bool wide = ClrGetBitPerChnl() != 8;
    auto scale = [&](int x, int y, float w) {
        if (x < x1 || x > x2 || y < y1 || y > y2) return;
        uint8_t* p = static_cast<uint8_t*>(buffer) + (size_t(y) * FrameWidth + x) * bpp + off;
        if (wide) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            v = uint16_t(float(v) * w);
            std::memcpy(p, &v, 2);
        } else {
            *p = uint8_t(float(*p) * w);
        }
    };
    for (int j = 0; j < s; ++j) {
        // A raised cosine from the outermost ring inwards: for s = 4 the weights are 0, about
        // 0.15, 0.5 and about 0.85. The outermost ring always becomes 0.
        const float w = 0.5f * (1.0f - std::cos(3.14159265f * float(j) / float(s)));
        for (int x = x1 + j; x <= x2 - j; ++x) {
            scale(x, y1 + j, w);
            if (y2 - j != y1 + j) scale(x, y2 - j, w);
        }
        // The columns leave out the two rows done above, otherwise the ring's corners would be
        // scaled twice. The inequality tests do the same where opposite sides of a ring meet in
        // one row or column.
        for (int y = y1 + j + 1; y <= y2 - j - 1; ++y) {
            scale(x1 + j, y, w);
            if (x2 - j != x1 + j) scale(x2 - j, y, w);
        }
    }
}

void RenderGenerateShadowBuffer(const void* matteWork, void* shadowLayer, void* shadowMatte,
                                const uint16_t colour[4], int16_t s, int16_t cropSoftness,
                                int matteOn, int remakeMatte) {
    CheckDepth();
    if (!shadowLayer) return;
    const int lmt = ClrGetLmt();
    // Without a matte or a soft crop the shadow has no shape, so one constant colour and opacity
    // fill the layer. A soft crop alone still shapes matteWork and takes the longer path.
    if (!matteOn && cropSoftness <= 0) {
        IP_Clear_Buffer(shadowLayer, CLR_FMT_RGBA,
                        IpColour16{colour[0], colour[1], colour[2], uint16_t(lmt - colour[3])});
        return;
    }
    if (!matteWork || !shadowMatte) return;
    // When this is off, shadowMatte must still hold the result of an earlier call. The soft case
    // overwrites the shared IP_Buffer with the summed area table that the filter then reads.
    if (remakeMatte) {
        if (s > 0) {
            IP_Sum_Area_Table(matteWork, CLR_FMT_RGB, CLR_BLUE, IP_Buffer, 0);
            IP_Rect_Filter_Matte(IP_Buffer, shadowMatte, s, s, 0);
        } else {
            std::memcpy(shadowMatte, matteWork,
                        size_t(ClrGetBytePerPixel(CLR_FMT_RGB)) * FramePixelSize);
        }
    }
    if (AlphaPlanes()) {
        // The current colour is saved as well, since the fill below changes it.
        glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_CURRENT_BIT);
        for (int tile = TileFirst(); tile <= TileLast(); ++tile) {
            TileSetScrMask(tile);
            MatteIntoAlphaPlanes(shadowMatte, tile);
            if (colour[3] != 0) ScaleAlphaInPlanes(tile, colour[3]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            glColor3f(ChannelFloat(colour[0]), ChannelFloat(colour[1]), ChannelFloat(colour[2]));
            rectfTile(tile);
            lrectreadTile(shadowLayer, tile, CLR_FMT_RGBA);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        glPopAttrib();
        return;
    }
    const bool table = colour[3] != 0;
    if (table) FillTable(std::clamp(1.0f - float(colour[3]) / float(lmt), 0.0f, 1.0f), lmt);
    MpForkVar(ShadowWorker, int(FramePixelSize),
              ShadowArgs{shadowMatte, shadowLayer, colour[0], colour[1], colour[2], table});
}

// Order of work: working matte, automatic crop, soft edge, layer, blur, shadow. While the pen is
// down in interactive use, the soft edge, blur and shadow are skipped and the front and matte
// flags stay set, so the next call without the pen redoes everything in full.
void RenderGenerateFront(RenderRecord* r, int interactive) {
    if (!r) return;
    CheckDepth();
    const bool penDown = interactive && PointerRead();
    const bool planes = AlphaPlanes();
    if (planes) RenderBeginDrawing();
    const int lmt = ClrGetLmt();
    if (r->matteDirty && r->matteWork) {
        if (r->matteOn && r->matte) {
            if (r->matteNegative)
                IP_Negative_Buffer(r->matte, r->matteWork, CLR_FMT_RGB);
            else
                std::memcpy(r->matteWork, r->matte,
                            size_t(ClrGetBytePerPixel(CLR_FMT_RGB)) * FramePixelSize);
            r->autoCropDirty = 1;
        } else {
            // With the matte off a full one stands in, so the soft crop edge and the layer's alpha
            // go through the same steps as with a real matte.
            IP_Clear_Buffer(r->matteWork, CLR_FMT_RGB,
                            IpColour16{uint16_t(lmt), uint16_t(lmt), uint16_t(lmt), uint16_t(lmt)});
        }
    }
    // Runs before the softening, so the edges are detected on the unsoftened matte.
    if (r->cropMode == 2 && r->autoCropDirty) {
        FindAutoRect(r);
        r->autoCropDirty = 0;
    }
    if (r->matteDirty || r->frontDirty) {
        // Only a freshly filled matte is softened; when just the front changed, matteWork still
        // carries its soft edge.
        if (r->matteDirty && !penDown && r->cropSoftness != 0) {
            int x1, x2, y1, y2;
            RenderGetCropRect(r, &x1, &x2, &y1, &y2);
            RenderSoftenMatte(r->matteWork, r->cropSoftness, x1, x2, y1, y2, CLR_FMT_RGB, CLR_BLUE);
        }
        if (r->layer && r->matteWork) {
            if (planes) {
                LayerInPlanes(r);
            } else {
                const void* front = r->frontOn || !r->matteOn ? r->front : nullptr;
                RenderCombineFrontMatteTransparency(
                    front, r->matteWork, r->renderType == 0 ? r->transparency : 0, r->layer);
            }
            // With the matte off alpha is left out of the blur, so the crop edge in it keeps its
            // shape.
            if (!penDown && r->blur > 0)
                IP_Rect_Filter_Channels(r->layer, r->layer, CLR_FMT_RGBA,
                                        r->matteOn ? CLR_ALL : (CLR_RED | CLR_GREEN | CLR_BLUE),
                                        r->blur, r->blur, 0);
        }
        if (r->renderType == 1) r->frontReload = r->shadowReload = -1;
        // The shadow is derived from the matte prepared here, so both flags are raised before the
        // test below. If the pen is down or the shadow is off, they stay set for a later call.
        r->shadowDirty = r->shadowMatteDirty = 1;
    }
    if (r->shadowDirty && !penDown && r->shadowOn) RebuildShadow(r);
    if (!penDown) r->frontDirty = r->matteDirty = 0;
    if (planes) RenderEndDrawing();
}
