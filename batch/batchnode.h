// The batch page's graph: processing steps and the clip inputs that feed them, held as scene
// nodes of type 7 in the page's own scene database, each carrying a BNode. A processing node's
// children are its fixed inputs; a clip input has at most one child, the processing node whose
// result it passes on, else it takes a library clip or a default fill. The graph is evaluated
// frame by frame through framestore frames (batcheval.cpp); the per-kind pixel work is in
// batchkinds.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

struct CoNode;
struct CoDatabase;
struct CoEditor;

enum BatchKind : int32_t {
    BATCH_QUICK_COMPOSITE = 0,
    BATCH_POSTERISE = 1,
    BATCH_OUTPUT = 2,
    BATCH_NEGATIVE = 3,
    BATCH_MONOCHROME = 4,
    BATCH_LOGIC_OP = 5,
    BATCH_KEYER = 6,
    BATCH_FLIP = 7,
    BATCH_FILTER = 8,
    BATCH_COLOURED = 9,
    BATCH_CC = 10,
    BATCH_AUTO_MATTE = 11,
    BATCH_ACTION = 12,
    BATCH_FRONT_CLIP = 15,
    BATCH_BACK_CLIP = 16,
    BATCH_MATTE_CLIP = 17,
    BATCH_DISP_CLIP = 18,
};
constexpr int BATCH_PROCESSING_KINDS = 13;

// Node states.
constexpr int32_t BATCH_UP_TO_DATE = 0, BATCH_STALE = 1, BATCH_FAILED = 2;

struct BNode;
using BatchRecordFunction = int (*)(BNode* record, CoNode* node, FILE* file);
using BatchNodeFunction = void (*)(BNode* record, CoNode* node);
// Computes the node's result for one frame; non-zero on success. target is 1 only for the node
// an editor bridge is working on.
using BatchProcessFunction = int (*)(BNode* record, CoNode* node, int frame, int target);

constexpr int BATCH_SETUP_NAME_SIZE = 1024, BATCH_CLIP_NAME_SIZE = 128;

struct BatchCallbacks {
    BatchRecordFunction read, write;
    BatchNodeFunction apply, show, reset;
    BatchProcessFunction process;
};

struct BNode {
    int32_t kind;
    int32_t state;
    int32_t iconStale;  // a clip input's picture must be remade from its frame
    int32_t frame;      // framestore frame holding the current result, -1 for none
    int32_t setupNamed; // 0 none named (setupName follows the node's name), 2 a file is named
    char setupName[BATCH_SETUP_NAME_SIZE];
    union {
        int32_t param[4]; // processing nodes; integer or float by kind
        float paramf[4];
        struct {
            int32_t clipId[3]; // the library clip's persistent id
            char clipName[BATCH_CLIP_NAME_SIZE];
        } clip;
    } u;
    int32_t clipOffset;
    int32_t clipLoaded;
    BatchCallbacks fn;
};

// The page's scene database: made on first use, disposed by BatchGraphClear.
CoDatabase* BatchDatabase();
void BatchGraphClear();
// Makes the database the page's; the previous one is handed back (the caller disposes of it).
CoDatabase* BatchSwapDatabase(CoDatabase* next);
// The batch data of a node, or null for a node of another type.
BNode* BatchRecord(const CoNode* node);

// Creation; the callbacks of each kind are BatchKindCallbacks.
CoNode* BatchCreateNode(int kind, const char* name, const BatchCallbacks& fn);
CoNode* BatchCreateNodeReset(int kind, const char* name, const BatchCallbacks& fn);
CoNode* BatchCreateNode1(int kind, const char* name, const BatchCallbacks& fn, int input, int x,
                         int y);
CoNode* BatchCreateNode2(int kind, const char* name, const BatchCallbacks& fn, int first,
                         int second, int x, int y);
CoNode* BatchCreateNode3(int kind, const char* name, const BatchCallbacks& fn,
                         const char* const names[3], int x, int y);
// A processing node of a kind 0 to 12 with its inputs, under the root, at (x, y), named with the
// next free name of its kind; null (and a line on standard output) for any other kind.
CoNode* BatchAddNode(int kind, int x = 0, int y = 0);
// Moves a node just made, with the clip inputs made with it, to the first place of the schematic
// (the page's top row of four first, then rows from the top, each from the left) where neither it
// nor one of its inputs comes near another node, so that an input never lands on another node's
// (its label drawn over theirs); it stays where it is when no place is clear.
void BatchPlaceClear(CoNode* node);
// The callbacks a node of the kind is made with.
BatchCallbacks BatchKindCallbacks(int kind);

// Kind tests.
bool BatchIsKind(const CoNode* node, int kind);
bool BatchIsClipInput(const CoNode* node);
bool BatchIsBatchNode(const CoNode* node);
bool BatchIsProcessing(const CoNode* node);
// The processing node an input belongs to (a processing node is its own owner).
bool BatchOwner(CoNode* node, CoNode** owner, BNode** record);
// The first child of the input kind.
bool BatchFindInput(CoNode* node, int kind, CoNode** input, BNode** record);

// The link rule, as the scene editor's hierarchy callback (cut 0 link, 1 unlink): 1 when
// allowed (the nodes' states are updated), 0 with the bell when refused.
int BatchHierarchy(CoEditor* editor, CoNode* parent, CoNode* child, int cut);
// Links or unlinks through the rule: what the schematic does on the operator's request.
int BatchLink(CoNode* parent, CoNode* child);
int BatchUnlink(CoNode* parent, CoNode* child);
// Rung on a refused link; the page points it at the display's bell.
extern void (*BatchBell)();

// The scene layer's copy callback of batch nodes.
void BatchCopyNodeData(CoNode* source, CoNode* copy);

// The keyword, display name, icon name and default-name base ("cc") of a kind.
const char* BatchKindKeyword(int kind);
const char* BatchKindDisplayName(int kind);
const char* BatchKindIconName(int kind);
const char* BatchKindNameBase(int kind);
// The next default name of a kind ("cc1", "cc2", ...), skipping names the page's nodes use.
void BatchNextName(int kind, char* out, int size);
// Sets one kind's counter to 0 (deleting the last node of the kind); every counter to 1.
void BatchRestartName(int kind);
void BatchResetNames();
// A setup name that stays in its kind's library: not empty, not absolute, no "/" and no "..".
bool BatchSetupNameSafe(const char* name);
