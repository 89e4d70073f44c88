// Loading a region of a frame buffer into a texture slot: the region widened by a two-pixel
// border and clamped to the image, the slot matched, its coordinates set up, the texture
// defined when needed and its pixels loaded only when something changed. One-channel images and
// mattes (the blue channel of a three-channel image) are rewritten on the CPU into white texels
// with the value in alpha before the upload, since texture uploads do not pass the colour
// matrix on every GL. Regions larger than their texture are zoomed into it; the texture outside
// the loaded area is cleared from one zero buffer.
#include "coAssert.h"
#include "coTexture.h"
#include "coTextureInternal.h"

#include "display/kqgl.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "ip/ipfilterzoom.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Scratch of the loads, grown to the largest texture seen and kept: the zoomed region and the
// rewritten or repacked texels.
std::vector<unsigned char> zoomBuffer, packBuffer;

// Relies on the CLR_FMT constants being ordered so that the three-channel and four-channel formats
// each form an unbroken range. A format outside them gives 0, which fails the assertion in
// Prepare.
int Channels(int format) {
    if (format == CLR_FMT_MONO) return 1;
    if (format >= CLR_FMT_RGB && format <= CLR_FMT_YUV) return 3;
    if (format >= CLR_FMT_RGBA && format <= CLR_FMT_YUVA) return 4;
    return 0;
}

// Pixels ready for the GL: rows rowLength pixels apart (unpack alignment 1).
struct Texels {
    // Not owned: it points into the image itself, zoomBuffer or packBuffer, so it holds only until
    // the next Prepare reuses those buffers.
    const unsigned char* p;
    int rowLength, w, h;
    GLenum format, type;
};

// Records the widened region in the slot and derives the zoom and the pixel-to-texture mapping
// from it. The slot's texture size must already be set, since both depend on it.
void SetRegion(CoTextureSlot* s, int format, int x1, int y1, int x2, int y2, int columns,
               int rows) {
    // An unchanged region keeps its coordinates and queues nothing unless the format differs. New
    // pixels in the same image are not noticed here; they need a pending load or the force
    // argument.
    if (x1 == s->x1 && y1 == s->y1 && x2 == s->x2 && y2 == s->y2 && !s->regionChanged) {
        if (format != s->format) {
            s->format = format;
            coTextureAddPending(s, 1);
        }
        return;
    }
    s->regionChanged = 0;
    s->x1 = int16_t(x1), s->y1 = int16_t(y1), s->x2 = int16_t(x2), s->y2 = int16_t(y2);
    s->columns = int16_t(columns), s->rows = int16_t(rows);
    s->format = format;
    coTextureAddPending(s, 1);
    s->zoom = 0;
    s->zoomX = s->zoomY = 1;
    const bool repeat = s->loadFlags & CO_TEXTURE_REPEAT;
    float sx = float(columns) / float(s->textureWidth);
    // A region wider than the texture is shrunk to fit. A tiled one is also stretched when
    // smaller, because a repeated texture must be filled to its edge. For 200 columns in 128
    // texels, zoomX is 0.64 and the region spans s from 0 to 1; 100 columns stay unzoomed and span
    // 100/128.
    if (s->textureWidth < columns || (s->textureWidth != columns && repeat)) {
        s->zoom = 1;
        s->zoomX = float(s->textureWidth) / float(columns);
        sx = 1;
        s->zoomedWidth = s->textureWidth;
    } else {
        s->zoomedWidth = int16_t(columns);
    }
    // Each axis is decided on its own: if just the width needs zooming, zoomY stays 1 and
    // zoomedHeight equals rows, though the zoom flag is set for the slot.
    float ty = float(rows) / float(s->textureHeight);
    if (s->textureHeight < rows || (s->textureHeight != rows && repeat)) {
        s->zoom = 1;
        s->zoomY = float(s->textureHeight) / float(rows);
        ty = 1;
        s->zoomedHeight = s->textureHeight;
    } else {
        s->zoomedHeight = int16_t(rows);
    }
    s->sExtent = sx;
    s->tExtent = ty;
    // Divided by the unzoomed counts, so callers keep working in image pixels: 100 columns in 128
    // texels give 1/128 per pixel, 200 zoomed into 128 give 1/200. The vertical value is per
    // loaded row, and a field loads every second one.
    s->sPerPixel = sx / float(columns);
    s->tPerPixel = ty / float(rows);
    // Moves the origin so that s = sOffset + x * sPerPixel takes an x counted from the image's
    // left edge, not the region's. At x = x1 this leaves sPerPixel * texture_offset.
    s->sOffset = s->sPerPixel * (texture_offset - float(x1));
    s->tOffset = s->tPerPixel * (texture_offset - float(y1));
    // Reset with each new region, so a caller that wants 2 for a field has to set it again after
    // the load.
    s->rowStep = 1;
}

// The texels of the region (rows step apart in the image), zoomed to the slot's zoomed size
// when asked, rewritten for one-channel and matte textures.
Texels Prepare(const CoTextureSlot* s, void* image, int depth, int format, int components,
               int imageWidth, int imageHeight, uint32_t flags, int step, bool zoom) {
    const int channels = Channels(format);
    // Three channels going into a one- or two-component texture means a matte, of which just the
    // blue channel is kept. A four-channel image passes the check below too, but is handed over as
    // RGBA without rewriting.
    const bool matte = components <= 2 && channels == 3;
    const bool mono = channels == 1;
    CO_ASSERT((components == 1 && mono) || (components <= 2 && channels >= 3) ||
                  (components == 3 && channels == 3) || (components == 4 && channels == 4),
              "coTexture");
    FrameHeader view;
    FrameHeaderInit(&view, image, format, depth, imageWidth, imageHeight);
    // The view shares the image's memory and copies nothing. The first row must be found before
    // rowInc is multiplied, or the start would be counted in doubled rows. With y1 = 11, step 2
    // and 5 rows it covers image rows 11, 13, 15, 17 and 19.
    view.buffer = FrameHeaderRow(&view, s->y1);
    view.rowInc *= step;
    view.height = s->rows;
    view.size = view.rowInc * view.height;
    // Vertically the rectangle starts at 0 because the buffer already begins at row y1;
    // horizontally it still uses image columns.
    setRect(&view.active, s->x1, 0, s->x2, s->rows - 1);
    const FrameHeader* from = &view;
    FrameHeader zoomed;
    if (zoom) {
        // Initialised without a buffer first, to learn the size in bytes; the scratch then grows
        // to that size if needed and is attached.
        FrameHeaderInit(&zoomed, nullptr, format, depth, s->zoomedWidth, s->zoomedHeight);
        if (zoomBuffer.size() < size_t(zoomed.size)) zoomBuffer.resize(size_t(zoomed.size));
        zoomed.buffer = zoomBuffer.data();
        IP_FilterZoom(&view, &zoomed, flags & CO_TEXTURE_SMOOTH_ZOOM ? 4 : 0, 1.0f);
        from = &zoomed;
    }
    const int w = from->active.x2 - from->active.x1 + 1, h = from->active.y2 - from->active.y1 + 1;
    const GLenum type = depth == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    const int sample = depth == 8 ? 1 : 2;
    if (mono || matte) {
        // Four samples per texel whatever the source. This is a different buffer from zoomBuffer
        // because the loop may be reading the zoomed region while it writes here.
        packBuffer.resize(size_t(w) * size_t(h) * 4 * size_t(sample));
        const bool invert = flags & CO_TEXTURE_INVERT_MATTE;
        const int pick = mono ? 0 : 2;
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = FrameHeaderPixel(from, from->active.x1, from->active.y1 + y);
            if (depth == 8) {
                unsigned char* out = packBuffer.data() + size_t(y) * size_t(w) * 4;
                for (int x = 0; x < w; ++x, out += 4) {
                    unsigned char v = row[size_t(x) * size_t(from->inc) + size_t(pick)];
                    out[0] = out[1] = out[2] = 255;
                    // Inversion applies to mattes alone, so a one-channel image ignores the flag.
                    // An 8-bit blue of 200 becomes alpha 55.
                    out[3] = invert && matte ? uint8_t(255 - v) : v;
                }
            } else {
                auto* out =
                    reinterpret_cast<uint16_t*>(packBuffer.data()) + size_t(y) * size_t(w) * 4;
                for (int x = 0; x < w; ++x, out += 4) {
                    uint16_t v;
                    // Copied bytewise so that the source row needs no two-byte alignment.
                    std::memcpy(&v, row + size_t(x) * size_t(from->inc) + size_t(pick) * 2, 2);
                    out[0] = out[1] = out[2] = 65535;
                    out[3] = invert && matte ? uint16_t(65535 - v) : v;
                }
            }
        }
        return {packBuffer.data(), w, w, h, GL_RGBA, type};
    }
    const GLenum glFormat = channels == 3 ? GL_RGB : GL_RGBA;
    const unsigned char* first = FrameHeaderPixel(from, from->active.x1, from->active.y1);
    // The GL takes the row length in pixels, so the distance between rows must divide evenly by
    // the pixel size. Rows of 101 three-byte pixels take 303 bytes, padded to 304, which is not a
    // multiple of 3.
    if (from->rowInc % from->inc == 0)
        return {first, from->rowInc / from->inc, w, h, glFormat, type};
    // Rows padded to four bytes that are not a whole number of pixels apart: repack them.
    const size_t line = size_t(w) * size_t(from->inc);
    packBuffer.resize(line * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(packBuffer.data() + line * size_t(y), first + size_t(y) * size_t(from->rowInc),
                    line);
    return {packBuffer.data(), w, w, h, glFormat, type};
}

// Saves the unpack settings when constructed and puts them back when destroyed, so it must stay in
// scope until the transfer is done.
struct Unpack {
    GLint alignment, rowLength, skipRows, skipPixels;
    Unpack() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    }
    // Alignment 1 lets rows start at any byte, as Texels describes them. A length of 0 tells the
    // GL that rows are as wide as the transfer.
    void Set(int length) const {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, length);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    ~Unpack() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    }
};

// Zeroes the texels [x0, x1) x [y0, y1) of the bound texture in blocks of the zero buffer.
void ClearBlocks(const CoTextureSlot* s, int x0, int x1, int y0, int y1) {
    // Without a zero buffer nothing is cleared, and an empty range is accepted, so callers need
    // not test for one.
    if (coTexture.zero.empty() || x0 >= x1 || y0 >= y1) return;
    // No block exceeds 128 x 128 texels, so the zero buffer needs at most 65536 bytes. Eight-bit
    // RGBA zeros serve every texture format, since the GL converts them to zero in each component.
    const int bw = std::min<int>(s->textureWidth, 128), bh = std::min<int>(s->textureHeight, 128);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int x = x0; x < x1;) {
        // Blocks end on multiples of the block size. Clearing columns 100 to 300 of a 512-wide
        // texture goes 100-128, 128-256, 256-300.
        int xe = std::min(x1, (x / bw + 1) * bw);
        for (int y = y0; y < y1;) {
            int ye = std::min(y1, (y / bh + 1) * bh);
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, xe - x, ye - y, GL_RGBA, GL_UNSIGNED_BYTE,
                            coTexture.zero.data());
            y = ye;
        }
        x = xe;
    }
}

// Clears the L-shaped rest in two strips that do not overlap: the columns from w on at full
// height, then the rows from h on below column w. For 100 x 60 loaded into 128 x 64 that is 28 x
// 64 and 100 x 4 texels.
void ClearOutside(const CoTextureSlot* s, int w, int h) {
    ClearBlocks(s, w, s->textureWidth, 0, s->textureHeight);
    ClearBlocks(s, 0, std::min<int>(w, s->textureWidth), h, s->textureHeight);
}

// A slot that holds no loaded texels counts as absent without asking the GL. When all textures
// asked about are resident the GL returns true and leaves the array untouched, so the return value
// has to be tested as well as the entry.
bool Resident(const CoTextureSlot* s) {
    if (s->state != CO_TEXTURE_LOADED && s->state != CO_TEXTURE_KEPT) return false;
    GLboolean each = GL_FALSE;
    return glAreTexturesResident(1, &s->name, &each) == GL_TRUE || each == GL_TRUE;
}

// Draws the texels into the back buffer at the origin and copies them into the texture; the
// draw and read buffers, viewport, scissor, matrices and depth test are given back, and with
// `keep` the back buffer's pixels too (a caller building a picture there, as the paint page does,
// would otherwise find the texels and a white clear under it). Blending is off for the staging.
void LoadThroughFrameBuffer(CoTextureSlot* s, const Texels& t, int imageWidth, int imageHeight,
                            bool field, bool keep) {
    // These two groups cover blending, logic op, colour mask, clear colour and pixel zoom, which
    // the final glPopAttrib restores. Depth test, viewport, scissor and matrices lie outside them
    // and are saved by hand.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_LOGIC_OP);
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    // The texture being filled stays bound but must not texture its own pixels.
    glDisable(GL_TEXTURE_2D);
    GLint drawBuffer, readBuffer, viewport[4], scissor[4];
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    const int tw = s->textureWidth, th = s->textureHeight;
    // The window must be at least as large as the texture, because pixels read from outside it are
    // undefined.
    glViewport(0, 0, tw, th);
    glScissor(0, 0, tw, th);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With one unit per pixel, the shift keeps raster positions clearly inside a pixel, so
    // rounding cannot move the image by one.
    glTranslatef(0.375f, 0.375f, 0);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, tw, 0, th, -1, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::vector<GLushort> kept;
    // Must read before the clear below. Sixteen bits per channel keep the precision of buffers up
    // to that depth, at 8 bytes per pixel: 4 MB for 1024 x 512.
    if (keep) {
        kept.resize(size_t(tw) * size_t(th) * 4);
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_PACK_ALIGNMENT, 2);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glReadPixels(0, 0, tw, th, GL_RGBA, GL_UNSIGNED_SHORT, kept.data());
        glPopClientAttrib();
    }
    // What the region does not cover becomes white with zero alpha, in keeping with the white
    // texels Prepare writes for mattes and one-channel images.
    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    {
        // This keep hides the bool parameter of the same name until the block ends.
        Unpack keep;
        keep.Set(t.rowLength);
        // The zoom happens while drawing, which is why the staged path asks Prepare for unzoomed
        // texels.
        glPixelZoom(s->zoomX, s->zoomY);
        kqDrawPixels(0, 0, t.w - 1, t.h - 1, t.format, t.type, t.p);
        // Reset before the edge copies below, since pixel copies obey the zoom too.
        glPixelZoom(1, 1);
    }
    CoTextureUploadedTexels += uint64_t(t.w) * uint64_t(t.h);
    const int drawnW = s->zoom ? s->zoomedWidth : t.w, drawnH = s->zoom ? s->zoomedHeight : t.h;
    // The image's last row and column repeated once beyond the region, for the linear filter.
    if (imageHeight == s->y2 + 1 + (field ? 1 : 0) && drawnH < th)
        kqCopyPixels(0, drawnH - 1, tw - 1, drawnH - 1, 0, drawnH, GL_COLOR);
    // Runs after the row copy and over the full height, so the corner beyond both edges is filled
    // as well.
    if (imageWidth == s->x2 + 1 && drawnW < tw)
        kqCopyPixels(drawnW - 1, 0, drawnW - 1, th - 1, drawnW, 0, GL_COLOR);
    // Defines the texture anew as GL_RGBA on each staged load, replacing the internal format
    // chosen in CoTextureLoadOne. Alpha comes from the back buffer, so that buffer needs alpha
    // planes; without them it reads as 1.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, tw, th, 0);
    if (keep) {
        Unpack unpack;
        unpack.Set(0);
        glPixelZoom(1, 1);
        glRasterPos2i(0, 0);
        glDrawPixels(tw, th, GL_RGBA, GL_UNSIGNED_SHORT, kept.data());
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissorOn) glDisable(GL_SCISSOR_TEST);
    if (depthTest) glEnable(GL_DEPTH_TEST);
    // Switched on again because the caller's bind() enabled it and will not do so twice; the
    // caller turns it off at its end.
    glEnable(GL_TEXTURE_2D);
    glReadBuffer(GLenum(readBuffer));
    glDrawBuffer(GLenum(drawBuffer));
    glPopAttrib();
}

} // namespace

// Returns a slot that stays owned by the table, or null for a null image, a bad component count,
// an empty region or no matching slot. An unchanged, resident texture costs no upload. After a
// load the texture remains bound, with texturing disabled.
CoTextureSlot* CoTextureLoadOne(void* image, int depth, int format, int components, int imageWidth,
                                int imageHeight, uint32_t flags, int x1, int y1, int x2, int y2,
                                int force) {
    if (!image) return nullptr;
    if (components < 1 || components > 4) {
        std::fprintf(stderr, "CoTextureLoadOne: component = %d, not supported\n", components);
        return nullptr;
    }
    // -1 selects a default: the image size given at initialisation, or the image's own edge. The
    // sizes are settled first because x2 and y2 depend on them.
    if (imageWidth == -1) imageWidth = coTexture.imageWidth;
    if (imageHeight == -1) imageHeight = coTexture.imageHeight;
    if (x1 == -1) x1 = 0;
    if (y1 == -1) y1 = 0;
    if (x2 == -1) x2 = imageWidth - 1;
    if (y2 == -1) y2 = imageHeight - 1;
    x1 = std::max(x1, 0), y1 = std::max(y1, 0);
    x2 = std::min(x2, imageWidth - 1), y2 = std::min(y2, imageHeight - 1);
    // The upper limit exists because the slot keeps its region in 16-bit signed fields. A region
    // wholly outside the image shows up here after clamping: x1 = 800 in a 720-wide image leaves
    // x2 = 719.
    if (imageWidth <= 0 || imageHeight <= 0 || imageWidth > 32767 || imageHeight > 32767 ||
        x2 < x1 || y2 < y1) {
        std::fprintf(stderr, "CoTextureLoadOne: empty region\n");
        return nullptr;
    }
    const bool field = flags & CO_TEXTURE_FIELD;
    const int step = field ? 2 : 1;
    int X1 = 0, X2 = imageWidth - 1;
    // Columns are narrowed to the region and its border just when capability bit 4 is set;
    // otherwise the full image width is loaded.
    if (CoTextureCapabilities(4)) X1 = std::max(x1 - 2, 0), X2 = std::min(x2 + 2, imageWidth - 1);
    int Y1 = y1 - 2, Y2 = y2 + 2;
    // A border of two rows keeps a field's parity, but clamping to 0 might not. With y1 = 1 a
    // field starts at row 1 again, while a frame starts at 0.
    if (Y1 < 0) Y1 = field ? y1 : 0;
    if (Y2 > imageHeight - 1) Y2 = field ? y2 : imageHeight - 1;
    const int columns = X2 - X1 + 1;
    int rows = Y2 - Y1 + 1;
    // Rounds up because the first row always belongs to the field: image rows 11 to 19 are 9 rows
    // and give 5.
    if (field) rows = (rows + 1) / 2;
    const int parity = field ? (Y1 & 1) : -1;

    int tw, th;
    // Row step 1 is passed because rows has already been halved for a field.
    coTextureFitSize(columns, rows, components, depth, 1, 0, &tw, &th);
    CoTextureSlot* s = CoTextureFindMatch(image, depth, components, flags, tw, th, parity);
    if (!s) {
        std::fputs("CoTextureLoadOne: no match\n", stderr);
        return nullptr;
    }
    // Must precede the load test, since a changed region or format queues the load that the test
    // looks for.
    SetRegion(s, format, X1, Y1, X2, Y2, columns, rows);

    bool load = s->needsDefinition || s->pendingLoads > 0 || force;
    // The GL may have moved the texture out of its memory; this is asked just when nothing else
    // calls for a load.
    if (!load) load = !Resident(s);
    bool bound = false;
    // Binds on first use, so a call that finds nothing to do leaves the texture binding alone.
    auto bind = [&] {
        if (!bound) {
            glBindTexture(GL_TEXTURE_2D, s->name);
            glEnable(GL_TEXTURE_2D);
            bound = true;
        }
    };
    const GLenum type = depth == 8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    static constexpr GLenum pixelFormats[4] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    // Without the sub-image path each load has to define the texture again; with it, a definition
    // is needed just when the slot asks for one.
    if (s->needsDefinition || (load && !CoTextureFastDefine)) {
        s->state = CO_TEXTURE_LOADED;
        bind();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLint wrap = GL_CLAMP;
        if (flags & CO_TEXTURE_REPEAT) {
            wrap = GL_REPEAT;
        } else if (CoTextureClampToBorder()) {
            wrap = GL_CLAMP_TO_BORDER;
            const float border[4] = {0, 0, 0, flags & CO_TEXTURE_OPAQUE_BORDER ? 1.0f : 0.0f};
            glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        const GLint internal = GLint(coTextureInternalFormat(depth, s->components));
        if (!CoTextureFastDefine) {
            // The texture is the region's own size: its texels are given with the definition.
            Texels t = Prepare(s, image, depth, format, components, imageWidth, imageHeight, flags,
                               step, false);
            Unpack keep;
            keep.Set(t.rowLength);
            glTexImage2D(GL_TEXTURE_2D, 0, internal, s->textureWidth, s->textureHeight, 0, t.format,
                         t.type, t.p);
            CoTextureUploadedTexels += uint64_t(t.w) * uint64_t(t.h);
            load = false;
            s->pendingLoads = 0;
        } else {
            // Reserves storage with undefined contents; the pixel load further down fills it. With
            // no pixels given, format and type merely have to be valid.
            glTexImage2D(GL_TEXTURE_2D, 0, internal, s->textureWidth, s->textureHeight, 0,
                         pixelFormats[s->components - 1], type, nullptr);
        }
        s->needsDefinition = 0;
        // Counting the whole texture as filled makes the next load clear around its region.
        s->filledWidth = s->textureWidth;
        s->filledHeight = s->textureHeight;
    }
    if (s->needsEnvironment) {
        bind();
        // Modulate multiplies texels by the drawing colour, so the white texels of mattes and
        // one-channel images take that colour and contribute their alpha.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        s->needsEnvironment = 0;
    }
    if (load && CoTextureFastDefine) {
        bind();
        // One pending load is used up per call, so a slot with two reloads on two calls. The floor
        // of 0 covers loads caused by force or a texture that was not resident.
        s->pendingLoads = int16_t(std::max(s->pendingLoads - 1, 0));
        if (coTexture.staging) {
            Texels t = Prepare(s, image, depth, format, components, imageWidth, imageHeight, flags,
                               step, false);
            LoadThroughFrameBuffer(s, t, imageWidth, imageHeight, field,
                                   (flags & CO_TEXTURE_KEEP_BACK) != 0);
            s->filledWidth = s->textureWidth;
            s->filledHeight = s->textureHeight;
        } else {
            if (doClear) {
                ClearBlocks(s, 0, s->textureWidth, 0, s->textureHeight);
                // Nothing but zeros is left, so the clear after the upload finds nothing to do.
                s->filledWidth = s->filledHeight = 0;
            }
            Texels t = Prepare(s, image, depth, format, components, imageWidth, imageHeight, flags,
                               step, s->zoom);
            const int w = std::min<int>(t.w, s->textureWidth),
                      h = std::min<int>(t.h, s->textureHeight);
            {
                Unpack keep;
                keep.Set(t.rowLength);
                // Uploads before ClearOutside, because the clearing changes the row length that
                // these texels depend on.
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, t.format, t.type, t.p);
                const int cw = std::min(w, columns), ch = std::min(h, rows);
                if (afterClear && !(flags & CO_TEXTURE_REPEAT)) {
                    // After a definition of 128 x 128, loading 100 x 60 clears the rest and
                    // records 100 x 60. A later 80 x 60 clears again, since 100 exceeds 80, while
                    // 110 x 64 overwrites all old texels and skips it.
                    if (s->filledWidth > cw || s->filledHeight > ch) ClearOutside(s, cw, ch);
                    s->filledWidth = int16_t(cw);
                    s->filledHeight = int16_t(ch);
                } else {
                    // Older texels may survive outside this load, so the recorded extent can grow
                    // but not shrink.
                    s->filledWidth = std::max<int16_t>(s->filledWidth, int16_t(w));
                    s->filledHeight = std::max<int16_t>(s->filledHeight, int16_t(h));
                }
            }
            CoTextureUploadedTexels += uint64_t(w) * uint64_t(h);
        }
    }
    if (bound) glDisable(GL_TEXTURE_2D);
    return s;
}

// Gives the mapping SetRegion stored: s = sOffset + x * sPerPixel for image column x. Output
// pointers may be null to skip a value, and a null slot leaves the outputs untouched, so callers
// should check the slot or preset them.
void CoTextureGetCoords(const CoTextureSlot* slot, float* sOffset, float* sPerPixel, float* tOffset,
                        float* tPerPixel) {
    if (!slot) return;
    if (sOffset) *sOffset = slot->sOffset;
    if (sPerPixel) *sPerPixel = slot->sPerPixel;
    if (tOffset) *tOffset = slot->tOffset;
    if (tPerPixel) *tPerPixel = slot->tPerPixel;
}
