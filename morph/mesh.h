// The spline patch mesh library: the records of a warp mesh (vertices, tangents, splines, edges
// and patches), the lists that own and number them, the program-wide mesh list, lock rings, the
// mesh-wide settings, the element constructors and finders, the handle rules and the marking of
// what must be recomputed. Procedural: records are allocated one by one, zero-filled; results
// are 0 for success and -1 for refusal; messages go to standard error only while Debug is on.
#pragma once

#include <cstdint>

// Element type codes, taken by every operation that works on a kind of element.
constexpr int32_t MeshTypeMesh = 0;
constexpr int32_t MeshTypePatch = 1;
constexpr int32_t MeshTypeEdge = 2;
constexpr int32_t MeshTypeSpline = 3;
constexpr int32_t MeshTypeVertex = 4;
constexpr int32_t MeshTypeTangent = 5;

// Directions of a vertex's tangent and spline slots and of a tangent.
constexpr int MeshLeft = 0;
constexpr int MeshRight = 1;
constexpr int MeshDown = 2;
constexpr int MeshUp = 3;

// Orientation of a spline.
constexpr int MeshVertical = 0;
constexpr int MeshHorizontal = 1;

struct MeshRecord;
struct MeshKey;

// The head every record begins with. In a MeshRecord the owner word is the lock-ring link.
struct MeshElement {
    MeshElement* next;
    int32_t type;
    int32_t index;
    MeshRecord* mesh;
    uint64_t serial; // creation order, program-wide: where a record goes back into its list
};

// One list per element kind: live records numbered 1..count in list order, deleted records
// numbered -1, -2, ... (the most recently deleted most negative; deletedCount the lowest).
struct MeshElementList {
    MeshElement* first;
    MeshElement* last;
    MeshElement* deletedFirst;
    int32_t count;
    int32_t deletedCount;
};

// Vertex flags.
constexpr uint8_t MeshVertexUnplaced = 1;
constexpr uint8_t MeshVertexBackedUp = 2;
constexpr uint8_t MeshVertexPicked = 4;
constexpr uint8_t ParametricFlag = 8;
constexpr uint8_t MeshVertexBackupPicked = 16;

struct MeshTangentRecord;
struct MeshSplineRecord;
struct MeshEdgeRecord;
struct MeshPatchRecord;

struct MeshVertexRecord : MeshElement {
    float Point[3];
    MeshTangentRecord* Tangent[4]; // LeftTangent, RightTangent, DownTangent, UpTangent
    MeshSplineRecord* Spline[4];   // the spline leaving the vertex in each direction
    int32_t GridIndex[2];          // column, row
    MeshKey* KeyList;
    float BackupPoint[3];
    MeshKey* BackupKeyList;
    float FixedZ;
    float KeyedZ;
    uint8_t flags;
};

// Tangent flags; the low two bits hold the direction.
constexpr uint8_t MeshTangentDirection = 3;
constexpr uint8_t MeshTangentBackedUp = 4;
constexpr uint8_t BrokenTangentFlag = 8;
constexpr uint8_t AutoTangentFlag = 16;
constexpr uint8_t MeshTangentPicked = 32;
constexpr uint8_t MeshTangentBackupBroken = 64;
constexpr uint8_t MeshTangentBackupAuto = 128;

struct MeshTangentRecord : MeshElement {
    MeshTangentRecord* Opposite;
    MeshVertexRecord* Vertex;
    MeshVertexRecord* FarVertex;
    float Point[3]; // the handle; z always 0
    MeshKey* KeyList;
    float BackupPoint[2];
    MeshKey* BackupKeyList;
    uint8_t flags;
    uint8_t backupFlags; // 1: backup of picked
};

// One side of a spline: the patch there (null at a border), that patch's edge holding the
// spline, the part t0..t1 of the edge the spline covers, and which side of the patch it is.
struct MeshSplineSide {
    MeshPatchRecord* patch;
    MeshEdgeRecord* edge;
    float t0, t1;
    uint8_t EdgeTag;
};

// Spline flags; the lowest bit is the orientation.
constexpr uint8_t MeshSplineHorizontal = 1;
constexpr uint8_t InteriorFlag = 2;
constexpr uint8_t MeshSplineNew = 4;
constexpr uint8_t MeshSplineBackedUp = 8;
constexpr uint8_t MeshSplinePicked = 16;
constexpr uint8_t MeshSplineBackupPicked = 32;
constexpr uint8_t MeshSplineRedraw = 64;

// The parameters a side of a spline had on the edges it lay on before: a side that goes back
// to one of them takes its exact parameters back, so that undo and redo give the same numbers.
struct MeshSideMemory {
    MeshEdgeRecord* edge;
    float t0, t1;
};

struct MeshSplineRecord : MeshElement {
    MeshSplineSide LeftSideSegment;
    MeshSplineSide RightSideSegment;
    MeshVertexRecord* BgnVertex;
    MeshVertexRecord* EndVertex;
    MeshTangentRecord* BgnTangent;
    MeshTangentRecord* EndTangent;
    float difference[4][3]; // forward differences for drawing
    float span[2];          // u0..u1 of the unsplit spline this one covers
    uint8_t flags;
    MeshSideMemory sideMemory[2][4]; // left side, right side; newest first
};

struct MeshEdgeSplineNode {
    MeshEdgeSplineNode* next;
    MeshSplineRecord* spline;
};

constexpr uint8_t MeshEdgeNotSetUp = 1;

struct MeshEdgeRecord : MeshElement {
    MeshEdgeSplineNode* splines; // in running order
    MeshVertexRecord* BgnVertex;
    MeshVertexRecord* EndVertex;
    uint8_t flags;
};

// The coefficients of the inverse bilinear map: per quadratic (s, then t) A, the parts of B
// and C that do not depend on the point and their factors of x and y; when |A| > 0.0001 also
// B divided by 2A and C divided by A, likewise split.
struct MeshPatchMapQuadratic {
    float A;
    float B0, Bx, By;
    float C0, Cx, Cy;
    float B2A0, B2Ax, B2Ay;
    float CA0, CAx, CAy;
};
struct MeshPatchMap {
    MeshPatchMapQuadratic q[2];
    float corner[4][2]; // to tell the root that maps back to the point from the other one
};

constexpr uint8_t MeshPatchPicked = 1;
constexpr uint8_t MeshPatchDecimate = 2;
constexpr uint8_t ChildPatchFlag = 4;
constexpr uint8_t ParentPatchFlag = 8;
// The division of the patch split its first or second side spline (rather than ending at a
// split vertex that was there before): undoing it joins that spline again.
constexpr uint8_t MeshPatchSplitFirst = 16;
constexpr uint8_t MeshPatchSplitSecond = 32;

struct MeshPatchRecord : MeshElement {
    MeshEdgeRecord* Edge[4]; // by edge tag
    float* grid;             // PatchStepS x PatchStepT points of (x, y, z), row by row
    MeshVertexRecord* Corner[4];
    float CornerParam[4][3]; // (s, t, 0) of V0..V3 inside the top-level patch
    MeshPatchMap map;
    MeshPatchRecord* ParentPatch;
    uint8_t flags;
};

struct MeshUndoRecord {
    MeshUndoRecord* next;
    int32_t kind;
    MeshRecord* mesh;
    int32_t action;
    MeshElement* element;
};

struct MeshRecord : MeshElement { // the head's mesh word is the next mesh of the lock ring
    MeshElementList vertices, tangents, splines, edges, patches;
    MeshUndoRecord *undoFirst, *undoLast, *redoFirst, *redoLast;
    int32_t undoCount, redoCount;
    int32_t NumGlobalVertexKeys;
    int32_t NumGlobalTangentKeys;
    int32_t BackupNumGlobalVertexKeys;
    int32_t BackupNumGlobalTangentKeys;
    float PatchColor[4], PatchPickColor[4], PatchSpecialColor[4];
    float SplineColor[4], SplinePickColor[4], SplineSpecialColor[4];
    float VertexColor[4], VertexPickColor[4], VertexSpecialColor[4];
    float TangentColor[4], TangentPickColor[4], TangentSpecialColor[4];
    float DrawPointHeight;
    float DrawPointWidth;
    int32_t SplineStep;
    float SplineStepPower[3]; // h, h^2, h^3
    int32_t PatchStepS, PatchStepT;
    uint8_t topology; // set by the first patch; a mesh with it can no longer be locked
};

// The next mesh of a mesh's lock ring, null when it is in none.
inline MeshRecord*& MeshLockNext(MeshRecord* m) {
    return m->mesh;
}

// --- reports ---
// One line to standard error, only while Debug is on.
void MeshReport(const char* message);
// The consistency report of a record missing from the list it should be in; the second line
// is written whatever the debug switch.
void MeshReportNotInList(const MeshElement* e);

// --- lists ---
MeshElementList* MeshListOf(MeshRecord* mesh, int kind); // null for another kind
void MeshListAppend(MeshElementList* list, MeshElement* e);
// Moves a live record to the deleted list; -1 when it is not in the live list.
int MeshListMoveToDeleted(MeshElementList* list, MeshElement* e);
// Brings a deleted record back to the end of the live list; -1 when it is not deleted.
int MeshListRestore(MeshElementList* list, MeshElement* e);
// Brings a deleted record back to the place in the live list that its creation order gives it,
// so that undoing an edit gives every record back the number it had; -1 when it is not deleted.
int MeshListPutBack(MeshElementList* list, MeshElement* e);
// The program-wide list of meshes.
MeshElementList* MeshList();

// --- mesh and settings ---
MeshRecord* MeshCreateMesh();
// Frees a mesh and all its elements, taking it out of the program-wide list and its ring, and
// clears the caller's pointer. (The undoable deletion of elements is not this.)
void MeshFreeMesh(MeshRecord** mesh);
void MeshSetColor(MeshRecord* mesh, int kind, float r, float g, float b, float a, float pr,
                  float pg, float pb, float pa);
void MeshSetSpecialColor(MeshRecord* mesh, int kind, float r, float g, float b, float a);
void MeshSetPointDimension(MeshRecord* mesh, float width, float height);
// Steps below 1 are taken as 1, so h never divides by zero.
void MeshSetSplineDrawing(MeshRecord* mesh, int steps);
// Sizes below 2 are taken as 2, so a grid step 1/(S - 1) never divides by zero.
int MeshSetPatchDecimation(MeshRecord* mesh, int s, int t);

// --- lock rings and lookup ---
int MeshLockMesh(MeshRecord* a, MeshRecord* b);
MeshElement* MeshGetLockedGeneric(MeshRecord* mesh, MeshRecord* other, MeshElement* element);
void MeshLoop(MeshRecord* mesh, int kind, void (*function)(MeshElement*));
int MeshNumberOfEntries(MeshRecord* mesh, int kind);

// --- edge tags ---
// Each reports "Internal error: Invalid edge tag" for a tag outside 0..3 and falls back.
MeshSplineSide* MeshTagSide(MeshSplineRecord* spline, int tag); // the side the patch lies on
int MeshTagOrientation(int tag);
int MeshTagOpposite(int tag);
int MeshTagValidate(int tag);

// --- constructors and finders ---
MeshElement* MeshFindElement(MeshRecord* mesh, int kind, int index);
MeshVertexRecord* MeshFindGridVertex(MeshRecord* mesh, int column, int row);
MeshVertexRecord* MeshFindOrCreateGridVertex(MeshRecord* mesh, int column, int row);
// The constructors under the finders, for callers that keep their own lookup tables.
MeshVertexRecord* MeshNewGridVertex(MeshRecord* mesh, int column, int row);
MeshSplineRecord* MeshNewSpline(MeshRecord* mesh);
MeshEdgeRecord* MeshNewEdge(MeshRecord* mesh);
MeshVertexRecord* MeshNewParametricVertex(MeshRecord* mesh, MeshSplineRecord* spline, float u);
void MeshPlaceVertex(MeshVertexRecord* vertex, const float point[3]);
MeshTangentRecord* MeshNewTangent(MeshRecord* mesh);
MeshSplineRecord* MeshFindOrCreateSpline(MeshRecord* mesh, MeshVertexRecord* bgn,
                                         MeshVertexRecord* end);
MeshEdgeRecord* MeshFindOrCreateEdge(MeshRecord* mesh, MeshVertexRecord* bgn,
                                     MeshVertexRecord* end);
// A new patch record at the end of the live list, marked for decimation, with its grid. It
// leaves the topology flag alone: a mesh read from a file must still lock into a ring.
MeshPatchRecord* MeshNewPatchRecord(MeshRecord* mesh);
MeshPatchRecord* MeshFindPatchByCorners(MeshRecord* mesh, MeshVertexRecord* v0,
                                        MeshVertexRecord* v1, MeshVertexRecord* v2,
                                        MeshVertexRecord* v3);
// The splines of that orientation ending at (*ending) and beginning at (*beginning) the vertex;
// 1 when neither exists, else 0.
int MeshFindSplinesAtVertex(MeshRecord* mesh, MeshVertexRecord* vertex, int orientation,
                            MeshSplineRecord** ending, MeshSplineRecord** beginning);
int MeshEdgeHoldsSpline(const MeshEdgeRecord* edge, const MeshSplineRecord* spline);
// Appends a spline to an edge's chain.
void MeshEdgeAppendSpline(MeshEdgeRecord* edge, MeshSplineRecord* spline);
int MeshPointInQuad(const float p[2], const float a[2], const float b[2], const float c[2],
                    const float d[2]);

// --- handles and marking ---
// Places a tangent's handle by the default or, for an automatic unbroken tangent with an
// opposite, the automatic rule (which writes both handles of the pair).
void MeshPlaceHandle(MeshTangentRecord* tangent);
void MeshMarkVertex(MeshVertexRecord* vertex);
void MeshMarkTangent(MeshTangentRecord* tangent);
void MeshMarkAll(MeshRecord* mesh);
// While set, MeshMarkTangent skips the spline in the tangent's own direction.
extern int MeshSuppressTangentMark;
