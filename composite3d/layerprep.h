// Layer image preparation: each valid layer's front and matte frames become its four-channel
// image (front colour, matte as alpha), blurred, then cropped with a soft edge, and its
// one-channel shadow matte; every stage runs again only when its values or inputs changed.
// Crop and blur are the long effects, skipped while the switch is off (the operator drags).
// Also the answers the scene's surface drawing asks of a layer, the hand-over of images to the
// nodes that show them, and the crop box drawn and picked in the current viewer.
#pragma once

#include <cstdint>

struct CoDatabase;
struct CoNode;

extern int ActionLayerLongEffects; // 1 at start

// A channel value as a whole number of pixels: rounded half away from zero.
int ActionLayerRound(float v);

void ActionLayerUpdateLongEffects(int on);
void ActionLayerGetCrop(int i, int* left, int* right, int* bottom, int* top, int* softness);
void ActionLayerGetBlur(int i, int* x, int* y, int* x2, int* y2);

// Brings layer i's image up to date and hands it to the nodes of the database that show it
// (database may be null); the layer's AlphaChanged when it rebuilt the image, else 0.
int ActionLayerCombineBuffers(CoDatabase* database, int i);
void ActionLayerUpdateAll(CoDatabase* database);
// Gives the node the images of its layers (i -1: all of them, else those of layer i only).
int ActionLayerUpdateNode(CoNode* node, int i);
void ActionLayerUpdateNodes(CoDatabase* database, int i);
// Called with every node given new images, so that its icon is made again (null: nothing).
extern void (*ActionLayerNodeImagesChanged)(CoNode* node);

// The surface drawing's questions.
void* ActionLayerGetShadowBuffer(int i, int* depth, int* format);
int ActionLayerGetCropExternal(int i, int shadow, int load, int* x1, int* y1, int* x2, int* y2);
void ActionLayerSetLoaded(int i, int shadow);
void ActionLayerGetMatteCurves(int i, uint16_t** front, uint16_t** back);
// Installs the four answers above as the surface module's layer callbacks.
void ActionLayerInstallSurfaceCallbacks();
// Loads a layer's frames for the current time when they are not loaded (set by the page's
// frame loader; null: the frames in the buffers are taken as they are).
extern void (*ActionLayerLoadLayerIfNecessary)(int i);

// The current layer's crop box in the current viewer: a red outline and four 5 x 5 handles
// named 0 lower-left, 1 lower-right, 2 upper-left, 3 upper-right; the pick answers the handle
// under the pen, or -1.
void ActionLayerCropDisplay(int pick);
int ActionLayerCropPick();
