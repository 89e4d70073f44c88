// Icons of schematic nodes: small pictures of four 8-bit channels read from the "icons" folder
// of the menu directory or made from a frame, drawn centred on a window pixel with a drop
// shadow, a backing, an outline or circle and a label in one of three states. The 3D
// compositing page draws its nodes with them (five fixed icons, and the live icons of surfaces
// and textures, made from their layer's image); the batch page draws its schematic with the
// same operations. Main process only, in the current GL context for the drawing.
#pragma once

#include <cstdint>

struct CoNode;

constexpr int32_t ICON_FORMAT_RGB = 0x1907;  // GL_RGB: an opaque picture
constexpr int32_t ICON_FORMAT_RGBA = 0x1908; // GL_RGBA: a picture with its own alpha
constexpr int ICON_NODE_HEIGHT = 64;         // the height of a surface's or texture's icon

struct IconRecord {
    char* Name; // owned copy
    int16_t Width;
    int16_t Height;
    int32_t Format;    // ICON_FORMAT_RGB or ICON_FORMAT_RGBA
    uint8_t* Pixels;   // Width x Height pixels of red, green, blue, alpha, bottom row first
    int32_t OutOfDate; // to be made again from its image before it is drawn
};

// An empty icon (no pixels, out of date); null when memory is short.
IconRecord* IconAllocate(const char* name);
// The icon file name.sgi of the menu directory's "icons" folder; null when it cannot be read (a
// missing, damaged or empty file, one of other than three or four 8-bit channels, or one larger
// than the icon loader takes).
IconRecord* IconRead(const char* name);
void IconDispose(IconRecord** icon);

// Makes the icon's width x height pixels by nearest sampling of an image of layout 3 (three
// channels) or 6 (four, alpha last) at the program depth; at 12 bits each channel gives its top
// eight bits. Without an image the icon is opaque black. Another layout, or a size outside 1 to
// 32767, changes nothing; when the pixels cannot be allocated the icon is left without any.
void IconMakeVarSize(IconRecord* icon, const void* image, int imageWidth, int imageHeight,
                     int layout, int width, int height);
// The same from a whole frame (FrameWidth x FrameHeight).
void IconMake(IconRecord* icon, const void* image, int layout, int width, int height);

// Draws the icon centred on window pixel (x, y) at a pixel zoom of scale (at least 1 unless the
// program allows zooming out). shadow: a drop shadow 5 x scale pixels right and down, and a
// black backing behind an icon with its own alpha; outline: a rectangle (or with circle, two
// circles) in white, or yellow; label: under the icon, in labelState 0 white on a black shadow,
// 1 black, 2 red.
void IconDraw(const IconRecord* icon, int x, int y, float scale, int shadow, int outline,
              int yellow, int labelState, int circle, const char* label);

// The 3D compositing page's icons: the five fixed icons, in this order.
enum ActionIconKind {
    ACTION_ICON_AXIS,
    ACTION_ICON_LIGHT,
    ACTION_ICON_FACE,
    ACTION_ICON_POLY,
    ACTION_ICON_SHADOW,
    ACTION_ICONS
};
extern IconRecord* ActionIcons[ACTION_ICONS];
// Reads the five fixed icons ("ActionAxis", "ActionLight", "ActionFace", "ActionPoly",
// "ActionShadow"); one that cannot be read stays null and its nodes are not drawn. From then on
// a node given new layer images has its icon marked out of date, until ActionDisposeIcons.
void ActionLoadIcons();
void ActionDisposeIcons();

// A surface's or texture's own icon, kept as the node's application data and disposed with it.
void ActionIconCreate(CoNode* node);
void ActionIconUpdate(CoNode* node);     // made again from its layer when out of date
void ActionIconInvalidate(CoNode* node); // marked out of date
// The label state of layer i: 0 no layer or one whose frames are loaded, 1 not loaded, 2 a layer
// beyond the count or with a clip missing from the reels.
int ActionLayerIconState(int i);
// The schematic label of a node: its name, its layer slots as "(n)" or "(-)", and " (hidden)".
// Cut to fit size bytes; returns label.
char* ActionIconLabel(CoNode* node, char* label, int size);
// The schematic draw function of every node kind of the page.
void ActionDrawIcon(CoNode* node, int x, int y);
