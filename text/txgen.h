// The text generator: the one object that holds the titling layers of the Text page, an ordered
// list of documents with a current layer, the defaults of new layers, the orthographic camera
// and viewport in which layers are drawn and picked, the grid, and the page's callbacks. It
// routes keys to the current layer, moves every layer to a frame, scales them to a new frame
// size and draws or renders them.
#pragma once

#include "text/txdoc.h"

struct ChCameraRecord;
struct ChannelEditorRecord;

using TxPointerFunction = void (*)(int* x, int* y, int* buttons);
using TxDisplayCallBack = void (*)(void* data);

struct TxGenRec {
    TxDocRec* bottom;
    TxDocRec* top;
    TxDocRec* current;
    int count;
    int adding;
    ChannelEditorRecord* editor;
    int keyFlags;
    int left, right, viewTop, viewBottom;
    TxPointerFunction pointer;
    TxDisplayCallBack display;
    void* displayData;
    unsigned colours[3];
    ChCameraRecord* camera;
    int lastX, lastY;
    int decoration;
    TxRulerRec ruler;
    char* fontName;
    float fontSize, italic;
    int style;
    float fill[4], outline[4], drop[4];
    float kern, width, height;
    int centring;
    TxPickCallBack pick;
    TxAttPool* pool;
    float gridSize;
    int gridSnap;
};

extern TxGenRec* theGen;

TxGenRec* TxgMake(int left, int right, int bottom, int top);
void TxgKill(); // every layer, then the generator
void TxgSetViewport(int left, int right, int bottom, int top);
void TxgGetViewport(int* left, int* right, int* bottom, int* top);
void TxgSetDefaultFont(const char* name, float size, float italic, int style, const float fill[4],
                       const float outline[4], const float drop[4]);
void TxgSetDefaultDocWidth(float width);
void TxgSetDefaultDocHeight(float height);
void TxgSetDefaultKern(float kern);
void TxgSetDefaultCentering(int on);
void TxgSetDefaultLeftIndent(float value);
void TxgSetDefaultLeftMargin(float value);
void TxgSetDefaultRightMargin(float value);
void TxgSetDefaultJustification(int value);
void TxgSetDefaultSeparation(float value);
void TxgSetDefaultLeading(float value);
void TxgSetPointerFunction(TxPointerFunction function);
void TxgSetPickCallBack(TxPickCallBack callback);
void TxgSetDisplayCallBack(TxDisplayCallBack callback, void* data);
void TxgSetColours(unsigned a, unsigned b, unsigned c);
void TxgSetGridSize(float size);
void TxgSetGridSnapMode(int on);
void TxgSetTextAddingMode(int mode);
void TxgResetCurrentDocPosXY();
void TxgResetCurrentDocPosX();
void TxgResetCurrentDocPosY();

// The layer list.
void TxgDocAddToTop(TxDocRec* doc);
void TxgDocAddBefore(TxDocRec* doc, TxDocRec* other);
void TxgDocAddToBottom(TxDocRec* doc);
void TxgDocRemove(TxDocRec* doc);
void TxgDocPushToBack(TxDocRec* doc);
void TxgDocPopToFront(TxDocRec* doc);
void TxgDocPush(TxDocRec* doc);
void TxgDocPop(TxDocRec* doc);
void TxgDocSetCur(TxDocRec* doc);
TxDocRec* TxgGetNextLayer();
TxDocRec* TxgGetPrevLayer();
void TxgAddNewDoc(TxDocRec* doc);
void TxgDocDelete(TxDocRec* doc);
void TxgDocWipeAll();
// Deletes every layer above the given one (every layer for none).
void TxgDocDeleteAbove(TxDocRec* doc);
// Deletes the given layer and every layer below it.
void TxgDocDeleteThrough(TxDocRec* doc);

// Frames, scaling, drawing.
void TxgGoFrame(float frame);
void TxgScaleAll(const float factors[2]);
void TxgDrawLayers(int noDecorations);
void TxgDrawDecoration();
void TxgRenderLayers(int mask);
void TxgDisplay();
void TxgDrawGrid(int snapping);
// A world position snapped to the grid (each coordinate to the nearest multiple, halves away
// from zero).
float TxgSnap(float value, float grid);
// A new layer at a world position, with the defaults.
TxDocRec* TxgNewLayerAt(float x, float y);

// Input.
void TxgSetChannelEditor(ChannelEditorRecord* editor);
// A press at window position (x, y): 0 when it is not for the generator (no button, outside
// the viewport), 2 when handled: the current layer's handle dragged, its characters selected,
// another layer made current, or a new layer made where the operator clicked (adding mode).
int TxgHandlerPointer(int x, int y, int buttons);
int TxgHandleKeyboard(int code);
int TxgHandleArrowKeys(int code);
