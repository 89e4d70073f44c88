// Scene nodes, the scene database and its selection paths. A scene is a directed acyclic graph
// of typed nodes; a node may have several parents and is then drawn once under each. Generic
// code reaches the behaviour of a node type only through the callbacks and method slots of
// CoNode; an empty slot means the type does not offer the operation. Main process only; world
// matrices are computed with the channel library's matrix routines, so the graph, selection and
// file code need no GL context.
#pragma once

#include "coIntList.h"
#include "coPointerList.h"

#include <cstdint>
#include <cstdio>

struct Channel;
struct ChCameraRecord;
struct CoNode;
struct CoDatabase;
struct CoSelectionPath;

// Node types.
enum CoNodeType : int32_t {
    CO_GROUP = 0,
    CO_AXIS = 1,
    CO_LIGHT = 2,
    CO_SURFACE = 3,
    CO_PHEDRA_LIST = 4,
    CO_FACE_LIST = 5,
    CO_BATCH_NODE = 7,
    CO_SHADOW = 8,
    CO_TEXTURE = 9,
};

// Node flags.
enum CoNodeFlagBits : uint32_t {
    CO_SELECTED = 1,
    CO_VISITED = 2,          // visit mark of the graph walks
    CO_HIDDEN = 4,           // "HIDDEN" in scene files
    CO_PROTECTED = 8,        // the root: never disposed by CoNodeDispose
    CO_COLLAPSED = 16,       // collapsed in the schematic view
    CO_HANDLES = 32,         // draw the node's handles
    CO_CURRENT = 64,         // end of the current selection path
    CO_DISPLAY_OPTION = 128, // a display option of the 3D compositing page
    CO_LIT = 256,            // the scene's lights are bound for the drawing under way
    CO_LAYER_PROPERTY = 512,
    CO_CLEAR_DEPTH = 1024,
    CO_SOLID = 2048,
    CO_ICONS_OFF = 4096,
    CO_SHADOW_PASS = 8192,
    CO_SCHEMATIC_HIDDEN = 0x4000, // "SCHEMATIC_HIDDEN" in scene files
};

// What a pick hit; the meaning of the words belongs to the node type. Word 0 of -1: nothing.
struct CoPickPart {
    int32_t word[5];
};

struct ChPathRecord;

using CoNodeDisposeFunction = void (*)(CoNode* node);
using CoNodeCopyFunction = void (*)(CoNode* source, CoNode* copy);
using CoNodeUpdateFunction = void (*)(CoNode* node, float value);
using CoNodeReadFunction = int (*)(CoNode* node, FILE* file);
using CoNodeWriteFunction = int (*)(CoNode* node, FILE* file);
using CoNodeSchematicFunction = void (*)(CoNode* node, int x, int y);

struct CoNodeMethods {
    int32_t motionPathMode; // nonzero: the position is animated through the motion path
    CoPickPart lastPicked;
    int (*getLayers)(CoNode* node, int layers[2], int* used);
    void (*setLayers)(CoNode* node, int which, int count, int values[]);
    // Arrays indexed by layer slot, from slot first for count slots.
    void (*setImages)(CoNode* node, int first, int count, void* images[], int depths[],
                      int formats[], int matteFlags[]);
    void (*getMatrix)(CoNode* node, float matrix[16]);
    void (*reserved)();
    int (*draw)(ChCameraRecord* camera, CoNode* node, float matrix[16], int level);
    int (*render)(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, int b);
    int (*drawShadow)(ChCameraRecord* camera, CoNode* node, float matrix[16], int a,
                      void* shadow);
    int (*renderShadow)(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, int b,
                        void* shadow);
    int (*pick)(ChCameraRecord* camera, CoNode* node, float matrix[16], int pickParts,
                CoPickPart* out);
    void (*setPosition)(CoNode* node, float x, float y, float z, int setKey, float frame);
    void (*getPosition)(CoNode* node, float* x, float* y, float* z);
    void (*setRotation)(CoNode* node, float x, float y, float z, int setKey, float frame);
    void (*getRotation)(CoNode* node, float* x, float* y, float* z);
    int (*setPositionPart)(CoNode* node, float x, float y, float z, CoPickPart* part,
                           int setKey, float frame);
    int (*getPositionPart)(CoNode* node, float* x, float* y, float* z, CoPickPart* part);
    int (*deletePart)(CoNode* node, CoPickPart* part);
    int (*getMotionPath)(CoNode* node, CoPickPart* part, ChPathRecord** path, int* a, int* b);
    void (*scaleAnimation)(CoNode* node, float factors[3]);
};

struct CoNode {
    char* name;
    int32_t number; // scratch number of the scene file
    int32_t type;
    uint32_t flags;
    int16_t schematicX, schematicY;
    void* typeData;
    CoDatabase* database;
    CoPointerList* parents;  // in the order the links were made
    CoPointerList* children; // in drawing order
    Channel* channel;
    CoNodeDisposeFunction disposeFunction;
    CoNodeCopyFunction copyFunction;
    CoNodeUpdateFunction updateFunction;
    CoNodeReadFunction readFunction;
    CoNodeWriteFunction writeFunction;
    CoNodeSchematicFunction schematicFunction;
    CoNodeMethods* methods;
    int32_t isPart;
    int32_t partOwnerIndex; // index of the owner in the parents list, -1 for none
    void* appData;
    CoNodeCopyFunction appDataCopyFunction;
    CoNodeDisposeFunction appDataDisposeFunction;
};

struct CoSelectionPath {
    CoIntList* indices;    // index of each node among its parent's children
    CoPointerList* nodes;  // from a child of the root down to the selected node
    int32_t firstHighlighted;
};

struct CoSelection {
    int32_t mode;
    CoPointerList* paths; // owning, in order of selection
    CoSelectionPath* current;
};

struct CoDatabase {
    CoNode* root;
    CoPointerList* nodes; // the root first, then the others in order of creation
    int32_t schematic;
    ChCameraRecord* camera; // not owned
    CoSelection* selection;
};

// Creation and disposal.
CoNode* CoNodeAllocate(CoDatabase* database, const char* name, int type, int withMethods);
void CoNodeDispose(CoNode** node);
void CoNodeDisposeBranch(CoNode** node, int selectedOnly);
CoNode* CoNodeCopy(CoNode* source);
CoNode* CoNodeCopyBranch(CoNode* node, int selectedOnly, int ignored);

// Accessors.
CoDatabase* CoNodeGetDatabase(const CoNode* node);
int CoNodeGetType(const CoNode* node);
const char* CoNodeGetName(const CoNode* node);
Channel* CoNodeGetChannel(const CoNode* node);
void* CoNodeGetAppData(const CoNode* node);
CoNodeMethods* CoNodeGetMotionPathPointer(const CoNode* node);
void CoNodeSetMotionPathMode(CoNode* node, int mode);
int CoNodeGetMotionPathMode(const CoNode* node);
void CoNodeSetName(CoNode* node, char* name, int replaceBlanks);
void CoNodeSetAppData(CoNode* node, void* data, CoNodeCopyFunction copyFunction,
                      CoNodeDisposeFunction disposeFunction);
void CoNodeSetDrawSchematicCallback(CoNode* node, CoNodeSchematicFunction function);

// Graph.
int CoNodeAddChild(CoNode* parent, CoNode* child);
int CoNodeInsertChild(CoNode* parent, CoNode* child, int index);
int CoNodeReplaceChild(CoNode* parent, int index, CoNode* child);
void CoNodeRemoveChild(CoNode* parent, int index);
void CoNodeRemoveAllChildren(CoNode* parent);
CoNode* CoNodeGetChild(const CoNode* node, int index);
int CoNodeFindChild(const CoNode* node, const CoNode* child);
int CoNodeGetNumChildren(const CoNode* node);
CoNode* CoNodeGetParent(const CoNode* node, int index);
int CoNodeFindParent(const CoNode* node, const CoNode* parent);
int CoNodeGetNumParents(const CoNode* node);
void CoNodeSetPart(CoNode* node, CoNode* part);
CoNode* CoNodeGetPartOwner(const CoNode* node);
// Links child under parent without the cycle test and without validating the selection: the
// step behind every way of making a child (the scene reader and branch copies use it).
int CoNodeLink(CoDatabase* database, CoNode* parent, CoNode* child, int append, int index);

// Flags.
void CoNodeFlag(CoNode* node, uint32_t bits);
void CoNodeUnFlag(CoNode* node, uint32_t bits);
uint32_t CoNodeCompareFlag(const CoNode* node, uint32_t bits);
void CoNodeFlagAll(CoDatabase* database, uint32_t bits);
void CoNodeUnFlagAll(CoDatabase* database, uint32_t bits);
void CoNodeFlagChildren(CoNode* node, uint32_t bits);
void CoNodeFlagParts(CoNode* node, uint32_t bits);
void CoNodeFlagParents(CoNode* node, uint32_t bits);
void CoNodeUnFlagChildren(CoNode* node, uint32_t bits);
void CoNodeUnFlagParts(CoNode* node, uint32_t bits);
void CoNodeUnFlagParents(CoNode* node, uint32_t bits);
int CoNodeCompareFlagChildren(const CoNode* node, uint32_t bits);
int CoNodeCompareFlagParents(const CoNode* node, uint32_t bits);

// Type dispatch.
int CoNodeRead(CoNode* node, FILE* file);
int CoNodeWrite(CoNode* node, FILE* file);
int CoNodeGetLayers(CoNode* node, int layers[2], int* used);
// Sets layer slots which .. which + count - 1; values go by slot number (values[1] is slot 1),
// so the array holds which + count entries.
void CoNodeSetLayers(CoNode* node, int which, int count, int values[]);
void CoNodeSetLayersBranch(CoNode* node, int which, int count, int values[]);
void CoNodeSetImages(CoNode* node, int first, int count, void* images[], int depths[],
                     int formats[], int matteFlags[]);
void CoNodeGetMatrix(CoNode* node, float matrix[16]);
int CoNodeDraw(ChCameraRecord* camera, CoNode* node, float matrix[16], int level);
int CoNodeRender(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, int b);
int CoNodeDrawShadow(ChCameraRecord* camera, CoNode* node, float matrix[16], int a,
                     void* shadow);
int CoNodeRenderShadow(ChCameraRecord* camera, CoNode* node, float matrix[16], int a, int b,
                       void* shadow);
int CoNodePick(ChCameraRecord* camera, CoNode* node, float matrix[16], int pickParts,
               CoPickPart* part);
int CoNodeGetLastPickedPart(CoNode* node, CoPickPart* part);
int CoNodeSetPosition(CoNode* node, float x, float y, float z, int setKey, float frame);
int CoNodeGetPosition(CoNode* node, float* x, float* y, float* z);
int CoNodeSetRotation(CoNode* node, float x, float y, float z, int setKey, float frame);
int CoNodeGetRotation(CoNode* node, float* x, float* y, float* z);
int CoNodeSetPositionPart(CoNode* node, float x, float y, float z, CoPickPart* part, int setKey,
                          float frame);
int CoNodeGetPositionPart(CoNode* node, float* x, float* y, float* z, CoPickPart* part);
int CoNodeDeletePart(CoNode* node, CoPickPart* part);
int CoNodeGetMotionPath(CoNode* node, CoPickPart* part, ChPathRecord** path, int* a, int* b);
void CoNodeScaleAnimation(CoNode* node, float factors[3]);
// Empties every method slot, keeping the motion-path mode and the last picked part: the start of
// a node type's set-up, so that a copy set up afresh offers only its type's methods.
void CoNodeEmptyMethods(CoNode* node);

// World matrices along selection paths: M(root) x M(path node 0) x ... x M(path node k).
void CoNodeGetWorldMatrixIndex(CoDatabase* database, CoSelectionPath* path, int k,
                               float matrix[16]);
void CoNodeGetWorldRotationIndex(CoDatabase* database, CoSelectionPath* path, int k,
                                 float matrix[16]);
void CoNodeGetWorldMatrix(CoDatabase* database, CoSelectionPath* path, float matrix[16]);
void CoNodeGetCurrentWorldMatrix(CoDatabase* database, float matrix[16]);
void CoNodeGetCurrentWorldPosition(CoDatabase* database, float xyz[3]);

void CoNodeDump(const CoNode* node, int ignored);

// Database.
CoPointerList* CoDatabaseInit();
CoDatabase* CoDatabaseAllocate();
void CoDatabaseDispose(CoDatabase** database);
CoNode* CoDatabaseGetRoot(const CoDatabase* database);
int CoDatabaseGetSize(const CoDatabase* database);
CoNode* CoDatabaseGetNode(const CoDatabase* database, int index);
int CoDatabaseGetIndexFromNode(const CoDatabase* database, const CoNode* node);
int CoDatabaseCountNodes(const CoDatabase* database, int type);
void CoDatabaseSetSchematic(CoDatabase* database, int on);
void CoDatabaseSetCamera(CoDatabase* database, ChCameraRecord* camera);
ChCameraRecord* CoDatabaseGetCamera(const CoDatabase* database);
void CoDatabaseDump(const CoDatabase* database, int ignored);

// Selection paths.
CoSelectionPath* CoSelectionAllocatePath();
void CoSelectionDisposePath(CoSelectionPath** path);
int CoSelectionGetPathSize(const CoSelectionPath* path);
CoNode* CoSelectionGetNodeFromPath(const CoSelectionPath* path, int index);
CoNode* CoSelectionGetLastNodeFromPath(const CoSelectionPath* path);
void CoSelectionAddEdgeToPath(CoSelectionPath* path, CoNode* parent, CoNode* child, int append);
int CoSelectionComparePaths(const CoSelectionPath* a, const CoSelectionPath* b);
// The path from the root to a node through first parents; empty for the root.
CoSelectionPath* CoSelectionPathToNode(CoNode* node);
// A path is valid when walking from the root by its indices meets exactly its nodes.
int CoSelectionIsPathValid(const CoDatabase* database, const CoSelectionPath* path);

// Selection.
void CoSelectionSetMode(CoDatabase* database, int mode);
void CoSelectionAddPath(CoDatabase* database, CoSelectionPath* path, int toggle);
void CoSelectionAddNodePaths(CoNode* node, int toggle);
void CoSelectionSelectAll(CoDatabase* database);
void CoSelectionDeselectAll(CoDatabase* database);
void CoSelectionPrevious(CoDatabase* database);
void CoSelectionNext(CoDatabase* database);
void CoSelectionPush(CoDatabase* database);
void CoSelectionPop(CoDatabase* database);
int CoSelectionGetNum(const CoDatabase* database);
CoSelectionPath* CoSelectionGetPath(const CoDatabase* database, int index);
CoSelectionPath* CoSelectionGetCurrentPath(const CoDatabase* database);
void CoSelectionSetCurrentNode(CoDatabase* database, CoNode* node);
CoNode* CoSelectionGetCurrentNode(const CoDatabase* database);
// Drops every selected path that no longer leads from the root to its node; run after each
// graph edit.
void CoSelectionValidate(CoDatabase* database);
void CoSelectionDump(const CoDatabase* database, int ignored);
