// Icons of schematic nodes: the record and its files, icons sampled from frames, their drawing,
// and the 3D compositing page's fixed and live node icons with their labels.
#include "composite3d/icons.h"

#include "base/library.h"
#include "composite3d/layerprep.h"
#include "composite3d/layers.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/xgraphics.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "menu/flex.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "scene/coNode.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// These are single bits tested with CoNodeCompareFlag, while the NODE_ constants below are whole
// values compared with CoNodeGetType.
constexpr uint32_t NODE_SELECTED = 1, NODE_HIDDEN = 4, NODE_HIGHLIGHTED = 64;
constexpr int NODE_AXIS = 1, NODE_LIGHT = 2, NODE_SURFACE = 3, NODE_POLY = 4, NODE_FACE = 5,
              NODE_SHADOW = 8, NODE_TEXTURE = 9;
constexpr int LAYOUT_RGB = CLR_FMT_RGB, LAYOUT_RGBA = CLR_FMT_RGBA;

// Where the pixels of a source image lie: bytes a pixel, the offset of its red, whether its
// samples are 16-bit words (12-bit frames hold value x 16, so the top byte is the top eight
// bits of the value) and whether it carries an alpha after its blue.
struct Source {
    const uint8_t* pixels;
    int width, height, bytesPerPixel, redOffset;
    bool words, alpha;
};

// Nearest sampling in 8-bit fixed point: icon row i takes source row (i x ystep) >> 8, column
// j source column (j x xstep) >> 8, with the steps the integer parts of the size ratios x 256.
void Sample(const Source& s, uint8_t* out, int width, int height) {
    // Truncating the steps keeps the last index inside the source. A 1920 pixel row sampled to 113
    // columns has xstep 4349, so column 112 reads (112 x 4349) >> 8 = 1902, below 1920. When
    // enlarging, source pixels repeat: 2 columns to 4 gives step 128 and columns 0, 0, 1, 1.
    const long xstep = long(double(s.width) * 256.0 / width);
    const long ystep = long(double(s.height) * 256.0 / height);
    for (int i = 0; i < height; ++i) {
        const long row = (i * ystep) >> 8;
        // Rows must be packed with no padding between them, because the stride is simply width
        // times bytes a pixel.
        const uint8_t* line = s.pixels + size_t(row) * size_t(s.width) * size_t(s.bytesPerPixel);
        for (int j = 0; j < width; ++j, out += 4) {
            const uint8_t* p =
                line + size_t((j * xstep) >> 8) * size_t(s.bytesPerPixel) + size_t(s.redOffset);
            const int channels = s.alpha ? 4 : 3;
            for (int c = 0; c < channels; ++c) {
                if (s.words) {
                    uint16_t w;
                    std::memcpy(&w, p + 2 * c, 2);
                    // The largest 12-bit value, 4095, is held as 65520 and gives 255.
                    out[c] = uint8_t(w >> 8);
                } else {
                    out[c] = p[c];
                }
            }
            if (!s.alpha) out[3] = 255;
        }
    }
}

// Gives the icon fresh pixels of width x height; false (and no pixels) when they cannot be had.
bool Resize(IconRecord* icon, int width, int height) {
    // The old pixels go before the new ones are allocated, so they must not be the image about to
    // be sampled. On failure the size drops to 0 x 0 with the null pointer, which IconDraw takes
    // as nothing to draw.
    std::free(icon->Pixels);
    icon->Pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4));
    icon->Width = icon->Pixels ? int16_t(width) : 0;
    icon->Height = icon->Pixels ? int16_t(height) : 0;
    return icon->Pixels != nullptr;
}

bool SizeFits(int width, int height) {
    // The upper limit comes from the record's 16-bit Width and Height. Test it before Resize,
    // which narrows its arguments unchecked.
    return width >= 1 && height >= 1 && width <= INT16_MAX && height <= INT16_MAX;
}

// Fills the inclusive pixel rectangle; its edges lie between pixels, so that exactly those
// pixels are covered.
void Fill(int x1, int y1, int x2, int y2) {
    // This relies on IconDraw's projection, where pixel centres have whole coordinates: x from 10
    // to 12 spans 9.5 to 12.5, three pixels. An x2 of x1 - 1 covers nothing.
    glRectf(float(x1) - 0.5f, float(y1) - 0.5f, float(x2) + 0.5f, float(y2) + 0.5f);
}

// The font of the labels: the menu engine's font 14 where its table goes that far, else the
// highest-numbered font the menu set loads; 0 when none is loaded.
GLuint LabelFont() {
    constexpr int kLabelFont = 14;
    // The table size is tested first, so a shorter table is never indexed at 14.
    if (kLabelFont < MENU_FONTS && MenuFonts[kLabelFont].font) return MenuFonts[kLabelFont].font;
    for (int i = MENU_FONTS - 1; i >= 0; --i)
        if (MenuFonts[i].font) return MenuFonts[i].font;
    return 0;
}

// Here x and y are the icon's centre and hy its scaled half height. The text starts 1.6 half
// heights below the centre: hy 32 gives -51, which is 19 pixels under the icon's lower edge.
void Label(const char* label, int x, int y, int hy, int state) {
    GLuint font = LabelFont();
    if (!font || !label || !*label) return;
    const int ox = -kqGetStrWidth(&font, label) / 2;
    const int oy = int(float(hy) * -1.6f);
    switch (state) {
    case 0:
        glColor3f(0, 0, 0);
        // The black copy, one pixel right and down, must be printed before the white one so that
        // it lies beneath it.
        kqPrintStringAt(&font, label, float(x + ox + 1), float(y + oy - 1));
        glColor3f(1, 1, 1);
        break;
    case 1:
        glColor3f(0, 0, 0);
        break;
    case 2:
        glColor3f(1, 0, 0);
        break;
    default:
        break; // the colour last set
    }
    kqPrintStringAt(&font, label, float(x + ox), float(y + oy));
}

void DisposeNodeIcon(CoNode* node) {
    // IconDispose clears this local pointer only, not the node's application data.
    IconRecord* icon = static_cast<IconRecord*>(CoNodeGetAppData(node));
    IconDispose(&icon);
}

// The casts of application data to IconRecord rest on this test; a type added here also needs a
// case in ActionDrawIcon that fetches its own icon.
bool HasOwnIcon(int type) {
    return type == NODE_SURFACE || type == NODE_TEXTURE;
}

} // namespace

IconRecord* IconAllocate(const char* name) {
    // Zeroed memory gives null Pixels and a 0 x 0 size, a state that IconDraw and IconDispose both
    // accept.
    IconRecord* icon = static_cast<IconRecord*>(std::calloc(1, sizeof(IconRecord)));
    if (!icon) return nullptr;
    icon->Name = strdup(name ? name : "");
    if (!icon->Name) {
        std::free(icon);
        return nullptr;
    }
    icon->Format = ICON_FORMAT_RGB;
    icon->OutOfDate = 1;
    return icon;
}

IconRecord* IconRead(const char* name) {
    if (!name) return nullptr;
    char directory[LIBRARY_PATH_SIZE];
    // A result as long as the buffer means the directory was cut. The 5 below counts the slash and
    // ".sgi", and >= leaves a byte for the terminator.
    if (std::snprintf(directory, sizeof directory, "%s/icons", MenuDirectory) >=
            int(sizeof directory) ||
        std::strlen(directory) + std::strlen(name) + 5 >= size_t(LIBRARY_PATH_SIZE))
        return nullptr; // no such file can be named
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(directory, "sgi", name, path);
    uint16_t width = 0, height = 0;
    int format = 0;
    unsigned char* pixels = FlexLoadIcon(path, &width, &height, &format);
    if (!pixels) return nullptr;
    IconRecord* icon = IconAllocate(name);
    if (!icon) {
        // Until the icon takes the loaded pixels over, they belong to this function and must be
        // freed here.
        std::free(pixels);
        return nullptr;
    }
    icon->Width = int16_t(width);
    icon->Height = int16_t(height);
    icon->Pixels = pixels;
    icon->Format = format == GL_RGBA ? ICON_FORMAT_RGBA : ICON_FORMAT_RGB;
    return icon;
}

void IconDispose(IconRecord** icon) {
    if (!icon || !*icon) return;
    std::free((*icon)->Name);
    std::free((*icon)->Pixels);
    std::free(*icon);
    *icon = nullptr;
}

void IconMakeVarSize(IconRecord* icon, const void* image, int imageWidth, int imageHeight,
                     int layout, int width, int height) {
    // Layout and size are checked before Resize frees anything, so a refused call keeps the old
    // picture.
    if (!icon || (layout != LAYOUT_RGB && layout != LAYOUT_RGBA) || !SizeFits(width, height))
        return;
    if (!Resize(icon, width, height)) return;
    // The pixels are four-channel even from a three-channel image, and this format makes IconDraw
    // put the black backing behind them when a shadow is asked for.
    icon->Format = ICON_FORMAT_RGBA;
    if (!image || imageWidth < 1 || imageHeight < 1) {
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
            uint8_t* p = icon->Pixels + 4 * i;
            p[0] = p[1] = p[2] = 0, p[3] = 255;
        }
        return;
    }
    // The pixel layout is looked up on each call, so the sampling follows the program depth in
    // force at that moment.
    const Source s{static_cast<const uint8_t*>(image),
                   imageWidth,
                   imageHeight,
                   ClrGetBytePerPixel(layout),
                   ClrGetChnlOffset(layout, layout == LAYOUT_RGB ? 7 : 15),
                   ClrGetBitPerChnl() > 8,
                   layout == LAYOUT_RGBA};
    Sample(s, icon->Pixels, width, height);
}

void IconMake(IconRecord* icon, const void* image, int layout, int width, int height) {
    // No size comes with the image, so the caller must pass a buffer holding a whole frame.
    IconMakeVarSize(icon, image, FrameWidth, FrameHeight, layout, width, height);
}

void IconDraw(const IconRecord* icon, int x, int y, float scale, int shadow, int outline,
              int yellow, int labelState, int circle, const char* label) {
    if (!icon || !icon->Pixels) return;
    const int hw = icon->Width / 2, hh = icon->Height / 2;
    GLint matrixMode;
    // The matrix mode is saved by hand because it belongs to GL_TRANSFORM_BIT, which is not among
    // the attributes pushed below.
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT |
                 GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_POLYGON_BIT);
    glViewport(0, 0, GraphicsMaxX + 1, GraphicsMaxY + 1);
    ViewingGraphicsFrameMask();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // The half-pixel margins put whole coordinates on pixel centres, as Fill expects.
    glOrtho(-0.5, GraphicsMaxX + 0.5, -0.5, GraphicsMaxY + 0.5, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // Because of this floor, ActionDrawIcon shrinks the pixels itself and passes a scale of 1 when
    // zooming out is not allowed.
    if (!GraphicsZoomMin && scale < 1) scale = 1;
    const int hx = int(float(hw) * scale), hy = int(float(hh) * scale), d = int(5 * scale);
    if (shadow) {
        glColor4ub(40, 40, 40, 255);
        Fill(x - hx + d, y - hy - d, x + hx + d - 1, y + hy - d - 1);
        // The backing is drawn before the picture, so pixels dropped by the alpha test show black
        // instead of the shadow or the page.
        if (icon->Format != ICON_FORMAT_RGB) {
            glColor4ub(0, 0, 0, 255);
            Fill(x - hx, y - hy, x + hx - 1, y + hy);
        }
    }
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NOTEQUAL, 0);
    glPixelZoom(scale, scale);
    glColor3f(1, 1, 1);
    // The lower-left corner moves out by the growth of half the icon, keeping the zoomed picture
    // centred: hw 56 at scale 2 gives x - 56 - 56 = x - 112, which is x - hx.
    const int x1 = x - hw - int((scale - 1) * float(hw));
    const int y1 = y - hh - int((scale - 1) * float(hh));
    kqDrawPixels(x1, y1, x1 + icon->Width - 1, y1 + icon->Height - 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 icon->Pixels);
    glPixelZoom(1, 1);
    glDisable(GL_ALPHA_TEST);
    if (outline) {
        if (yellow)
            glColor4f(1, 1, 0, 1);
        else
            glColor4f(1, 1, 1, 1);
        if (circle) {
            // The radius comes from the half width alone. The second circle, half a pixel larger,
            // thickens the line.
            kqCircle(float(x), float(y), float(hx), 0);
            kqCircle(float(x), float(y), float(hx) + 0.5f, 0);
        } else {
            kqOutRects(x - hx, y - hy, x + hx - 1, y + hy - 1);
        }
    }
    if (label) Label(label, x, y, hy, labelState);

    // glPopMatrix acts on the stack of the current mode, so each mode is selected before its pop
    // and the caller's mode is put back last.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GLenum(matrixMode));
    glPopAttrib();
}

// ---- The 3D compositing page ------------------------------------------------------------------

IconRecord* ActionIcons[ACTION_ICONS] = {};

void ActionLoadIcons() {
    // The names must stay in the order of ActionIconKind, which indexes the same array.
    static const char* const kNames[ACTION_ICONS] = {"ActionAxis", "ActionLight", "ActionFace",
                                                     "ActionPoly", "ActionShadow"};
    for (int i = 0; i < ACTION_ICONS; ++i) {
        // Disposing first lets the icons be loaded again without leaking the earlier set.
        IconDispose(&ActionIcons[i]);
        ActionIcons[i] = IconRead(kNames[i]);
    }
    ActionLayerNodeImagesChanged = ActionIconInvalidate;
}

void ActionDisposeIcons() {
    for (IconRecord*& icon : ActionIcons)
        IconDispose(&icon);
    // The hook is cleared only while it is still ours, so a handler installed by other code stays.
    if (ActionLayerNodeImagesChanged == ActionIconInvalidate)
        ActionLayerNodeImagesChanged = nullptr;
}

void ActionIconCreate(CoNode* node) {
    if (!node || !HasOwnIcon(CoNodeGetType(node)) || CoNodeGetAppData(node)) return;
    IconRecord* icon = IconAllocate(CoNodeGetName(node));
    if (!icon) return;
    CoNodeSetAppData(
        node, icon, [](CoNode*, CoNode*) {}, DisposeNodeIcon);
    // This must follow CoNodeSetAppData, since the update fetches the icon from the node.
    ActionIconUpdate(node);
}

void ActionIconUpdate(CoNode* node) {
    if (!node || !HasOwnIcon(CoNodeGetType(node))) return;
    IconRecord* icon = static_cast<IconRecord*>(CoNodeGetAppData(node));
    if (!icon || !icon->OutOfDate) return;
    const int layer = LayerOfNodeSlot(node, 0);
    // The width keeps the frame's proportions: 1920 x 1080 gives 113 by 64. A frame height of 0
    // gives width 0, which IconMake refuses.
    const int width = FrameHeight > 0 ? int(float(FrameWidth) * ICON_NODE_HEIGHT / FrameHeight) : 0;
    IconMake(icon, layer >= 0 ? ActionLayerGetImage(layer) : nullptr, LAYOUT_RGBA, width,
             ICON_NODE_HEIGHT);
    // The mark is cleared even when there was no image and the icon came out black, so the next
    // attempt waits for ActionIconInvalidate.
    icon->OutOfDate = 0;
}

void ActionIconInvalidate(CoNode* node) {
    if (!node || !HasOwnIcon(CoNodeGetType(node))) return;
    // Only the mark is set here. The sampling waits for the next draw, so several changes in
    // between cost one remake.
    if (IconRecord* icon = static_cast<IconRecord*>(CoNodeGetAppData(node))) icon->OutOfDate = 1;
}

int ActionLayerIconState(int i) {
    return LayerLabelState(ActionLayers, i);
}

char* ActionIconLabel(CoNode* node, char* label, int size) {
    if (!label || size < 1) return label;
    label[0] = '\0';
    if (!node) return label;
    char suffix[64] = "";
    int layers[2] = {-1, -1};
    const int slots = CoNodeGetLayers(node, layers, nullptr);
    size_t n = 0;
    // The limit of 2 matches the array. Layers count from 0 but show from 1, so layers 2 and -1
    // give " (3)(-)". Even with ten-digit numbers and the hidden mark the suffix needs 34
    // characters, so n stays inside its 64 bytes.
    for (int s = 0; s < slots && s < 2; ++s) {
        if (s == 0) suffix[n++] = ' ';
        n += size_t(layers[s] >= 0
                        ? std::snprintf(suffix + n, sizeof suffix - n, "(%d)", layers[s] + 1)
                        : std::snprintf(suffix + n, sizeof suffix - n, "(-)"));
    }
    if (CoNodeCompareFlag(node, NODE_HIDDEN))
        std::snprintf(suffix + n, sizeof suffix - n, " (hidden)");
    // A long name is cut so that the layers and the hidden mark still show.
    const char* name = CoNodeGetName(node);
    // With size 12 and suffix " (3)", room is 12 - 1 - 4 = 7 characters of name. The floor of 0
    // matters because a negative precision would lift the limit; a suffix too long by itself is
    // cut by snprintf.
    const int room = std::max(size - 1 - int(std::strlen(suffix)), 0);
    std::snprintf(label, size_t(size), "%.*s%s", room, name ? name : "", suffix);
    return label;
}

void ActionDrawIcon(CoNode* node, int x, int y) {
    if (!node) return;
    const int type = CoNodeGetType(node);
    IconRecord* icon = nullptr;
    switch (type) {
    case NODE_AXIS:
        icon = ActionIcons[ACTION_ICON_AXIS];
        break;
    case NODE_LIGHT:
        icon = ActionIcons[ACTION_ICON_LIGHT];
        break;
    case NODE_POLY:
        icon = ActionIcons[ACTION_ICON_POLY];
        break;
    case NODE_FACE:
        icon = ActionIcons[ACTION_ICON_FACE];
        break;
    case NODE_SHADOW:
        icon = ActionIcons[ACTION_ICON_SHADOW];
        break;
    case NODE_SURFACE:
    case NODE_TEXTURE:
        ActionIconUpdate(node);
        icon = static_cast<IconRecord*>(CoNodeGetAppData(node));
        break;
    default:
        break;
    }
    // A kind without an icon, or a fixed icon that was not read, draws neither picture nor label.
    if (!icon) return;
    char label[160];
    ActionIconLabel(node, label, sizeof label);
    float zoom = ViewingGetAppliedZoom();
    IconRecord* reduced = nullptr;
    if (!GraphicsZoomMin && zoom < 1) {
        reduced = IconAllocate("image");
        const int w = int(float(icon->Width) * zoom), h = int(float(icon->Height) * zoom);
        // If the reduced size falls to 0, as 64 x 0.01 does, or its pixels cannot be allocated,
        // reduced stays without pixels and IconDraw draws nothing. If reduced itself is null, the
        // full-size icon is drawn.
        if (reduced && icon->Pixels && SizeFits(w, h) && Resize(reduced, w, h)) {
            // An icon's own pixels are four 8-bit channels at either program depth, so the source
            // is described by constants.
            Sample(Source{icon->Pixels, icon->Width, icon->Height, 4, 0, false, true},
                   reduced->Pixels, w, h);
            // IconAllocate starts with the RGB format; without this copy a reduced icon would lose
            // its backing.
            reduced->Format = icon->Format;
        }
        zoom = 1;
    }
    const bool own = HasOwnIcon(type);
    // Surfaces and textures get the shadow and a rectangular outline, the fixed icons no shadow
    // and circles. Highlighting only turns the outline yellow, so it shows only on a selected
    // node.
    IconDraw(reduced ? reduced : icon, x, y, zoom, own, CoNodeCompareFlag(node, NODE_SELECTED) != 0,
             CoNodeCompareFlag(node, NODE_HIGHLIGHTED) != 0,
             ActionLayerIconState(LayerOfNodeSlot(node, 0)), !own, label);
    IconDispose(&reduced);
}
