// The batch graph's nodes: creation with their fixed inputs, the kinds' names, the link rule
// the schematic obeys, branch copies and the default names (see batchnode.h).
#include "batch/batchnode.h"

#include "batch/batchrecords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scene/coNode.h"

// Builds and edits a scene graph in a single current database, where a batch node carries its
// state in a heap record hung on typeData and read back through BatchRecord. Adding a node picks a
// free default name, makes the node and its fixed clip inputs, links them directly, then runs the
// callbacks stored in the records. Later wiring goes through BatchHierarchy, which approves the
// change and updates states before the child list is touched. The database pointer and the name
// counters are shared by all of this but live independently: clearing or swapping the database
// leaves the counters as they are.
void (*BatchBell)() = [] {};

namespace {

// Null until BatchDatabase first allocates it, so code that reads it directly tests it first.
CoDatabase* database = nullptr;

struct KindRow {
    const char* keyword;
    const char* display;
    const char* icon;
    const char* base;
};
// Rows are indexed by kind number, so their order must match BatchKind from 0 to 12: kinds[6] is
// the Keyer row.
const KindRow kinds[BATCH_PROCESSING_KINDS] = {
    {"QuickComposite", "Quick Composite", "BatchQuickComp", "qcomp"},
    {"Posterise", "Posterise", "BatchPosterize", "post"},
    {"Output", "Output", "BatchOutput", "output"},
    {"Negative", "Negative", "BatchNegative", "neg"},
    {"Monochrome", "Monochrome", "BatchMono", "mono"},
    {"LogicOp", "Logic Ops", "BatchLogicOp", "logic"},
    {"Keyer", "Keyer", "BatchKeyer", "keyer"},
    {"Flip", "Flip", "BatchFlip", "flip"},
    {"Filter", "Filter", "BatchFilter", "filter"},
    {"Coloured", "Coloured Frame", "BatchColour", "col"},
    {"CC", "Colour Correct", "BatchCorrect", "cc"},
    {"AutoMatte", "Auto Matte", "BatchAutoMatte", "auto"},
    {"Action", "Action", "BatchAction", "action"},
};
// Indexed by kind minus BATCH_FRONT_CLIP: BATCH_MATTE_CLIP gives 17 - 15 = 2, "MatteClip".
// inputNames follows the same order.
const char* const clipKeywords[4] = {"FrontClip", "BackClip", "MatteClip", "DispClip"};
const char* const inputNames[4] = {"front", "back", "matte", "disp"};

// The next number to try for each kind. Numbers only move forward until a restart or reset, so a
// deleted node's number is not handed out again by itself.
int counters[BATCH_PROCESSING_KINDS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Pairs with the calloc in BatchCreateNode and BatchCopyNodeData. With typeData null, BatchRecord
// returns null for the node from here on.
void DisposeRecord(CoNode* node) {
    std::free(node->typeData);
    node->typeData = nullptr;
}

// Guards every index into kinds and counters. Kinds 13 and 14 are neither processing nor clip
// kinds.
bool ProcessingKind(int kind) {
    return kind >= 0 && kind < BATCH_PROCESSING_KINDS;
}
bool ClipKind(int kind) {
    return kind >= BATCH_FRONT_CLIP && kind <= BATCH_DISP_CLIP;
}

// Kinds whose setup name NameInUse also reserves, besides the node's name.
bool UsesSetup(int kind) {
    return kind == BATCH_CC || kind == BATCH_KEYER || kind == BATCH_FILTER || kind == BATCH_ACTION;
}

// The node's own name as its setup name while no setup file is named.
void FollowName(BNode* b, const char* name) {
    if (b->setupNamed == 0) std::snprintf(b->setupName, sizeof b->setupName, "%s", name);
}

// Disposes a partly built node and the inputs made for it.
CoNode* Abandon(CoNode* node, CoNode** inputs, int made) {
    // made counts the inputs that exist: creation failing at index 1 passes 1, so only inputs[0]
    // is disposed, while a failed link passes the full count.
    for (int i = 0; i < made; i++)
        CoNodeDispose(&inputs[i]);
    CoNodeDispose(&node);
    return nullptr;
}

CoNode* CreateWithInputs(int kind, const char* name, const BatchCallbacks& fn, int count,
                         const int* inputKinds, const char* const* names, int x, int y) {
    CoNode* node = BatchCreateNode(kind, name, fn);
    if (!node) return nullptr;
    node->schematicX = int16_t(x);
    node->schematicY = int16_t(y);
    // Horizontal input offsets, row count - 1, so count must be 1 to 3. With two inputs and x =
    // 100 they stand at 13 and 187, both 100 below the node's y value.
    static const int offsets[3][3] = {{0}, {-87, 87}, {-175, 0, 175}};
    CoNode* inputs[3] = {};
    for (int i = 0; i < count; i++) {
        inputs[i] = BatchCreateNode(inputKinds[i], names[i], BatchKindCallbacks(inputKinds[i]));
        if (!inputs[i]) return Abandon(node, inputs, i);
        inputs[i]->schematicX = int16_t(x + offsets[count - 1][i]);
        inputs[i]->schematicY = int16_t(y - 100);
    }
    // Links straight through the scene instead of BatchLink, because BatchHierarchy refuses a
    // processing node as parent. These are the fixed links it later protects from cutting.
    for (int i = 0; i < count; i++)
        if (!CoNodeLink(database, node, inputs[i], 1, 0)) return Abandon(node, inputs, count);
    BNode* b = BatchRecord(node);
    // Runs once every input is linked, so a reset callback can already reach the inputs as
    // children. The inputs' own apply callbacks follow it.
    if (b->fn.reset) b->fn.reset(b, node);
    for (int i = 0; i < count; i++) {
        BNode* in = BatchRecord(inputs[i]);
        if (in->fn.apply) in->fn.apply(in, inputs[i]);
    }
    return node;
}

bool NameInUse(const char* name) {
    if (!database) return false;
    for (int i = 0; i < CoDatabaseGetSize(database); i++) {
        CoNode* n = CoDatabaseGetNode(database, i);
        BNode* b = BatchRecord(n);
        // Clip inputs are passed over, so many nodes can each have an input called "front" without
        // blocking a name.
        if (!b || !ProcessingKind(b->kind)) continue;
        if (std::strcmp(CoNodeGetName(n), name) == 0) return true;
        // A node renamed after its setup file was named still holds that setup name, so comparing
        // node names alone would miss it.
        if (UsesSetup(b->kind) && std::strcmp(b->setupName, name) == 0) return true;
    }
    return false;
}

} // namespace

CoDatabase* BatchDatabase() {
    if (!database) database = CoDatabaseAllocate();
    return database;
}

// The pointer ends null, so the next BatchDatabase call allocates a fresh database.
void BatchGraphClear() {
    if (database) CoDatabaseDispose(&database);
    database = nullptr;
}

// A null next is accepted: the page then has no database until BatchDatabase makes one.
CoDatabase* BatchSwapDatabase(CoDatabase* next) {
    CoDatabase* previous = database;
    database = next;
    return previous;
}

// The type test must come before the cast, since typeData of another node type is not a BNode. The
// result is also null for a batch node whose record is not attached.
BNode* BatchRecord(const CoNode* node) {
    if (!node || node->type != CO_BATCH_NODE) return nullptr;
    return static_cast<BNode*>(node->typeData);
}

CoNode* BatchCreateNode(int kind, const char* name, const BatchCallbacks& fn) {
    // Zeroed memory matters: setupNamed starts at 0, which is what lets FollowName below copy the
    // node's name. The record comes first so that a failure leaves no node without one.
    auto* b = static_cast<BNode*>(std::calloc(1, sizeof(BNode)));
    if (!b) return nullptr;
    CoNode* node = CoNodeAllocate(BatchDatabase(), name, CO_BATCH_NODE, 0);
    if (!node) {
        std::free(b);
        return nullptr;
    }
    b->kind = kind;
    b->state = BATCH_STALE;
    b->iconStale = 1;
    b->frame = -1;
    b->fn = fn;
    FollowName(b, name);
    // From here the node owns the record, and DisposeRecord frees it.
    node->typeData = b;
    node->disposeFunction = DisposeRecord;
    node->copyFunction = BatchCopyNodeData;
    BatchSetFileCallbacks(node);
    return node;
}

CoNode* BatchCreateNodeReset(int kind, const char* name, const BatchCallbacks& fn) {
    CoNode* node = BatchCreateNode(kind, name, fn);
    if (node) {
        BNode* b = BatchRecord(node);
        if (b->fn.reset) b->fn.reset(b, node);
    }
    return node;
}

CoNode* BatchCreateNode1(int kind, const char* name, const BatchCallbacks& fn, int input, int x,
                         int y) {
    // The mask keeps the index within the four names for any input value; BATCH_BACK_CLIP gives 1,
    // "back".
    const char* names[1] = {inputNames[(input - BATCH_FRONT_CLIP) & 3]};
    return CreateWithInputs(kind, name, fn, 1, &input, names, x, y);
}

CoNode* BatchCreateNode2(int kind, const char* name, const BatchCallbacks& fn, int first,
                         int second, int x, int y) {
    const int in[2] = {first, second};
    const char* names[2] = {inputNames[(first - BATCH_FRONT_CLIP) & 3],
                            inputNames[(second - BATCH_FRONT_CLIP) & 3]};
    return CreateWithInputs(kind, name, fn, 2, in, names, x, y);
}

CoNode* BatchCreateNode3(int kind, const char* name, const BatchCallbacks& fn,
                         const char* const names[3], int x, int y) {
    // The input kinds are fixed here and only their names vary: the keyer's "keyin" is still a
    // BATCH_MATTE_CLIP.
    const int in[3] = {BATCH_FRONT_CLIP, BATCH_BACK_CLIP, BATCH_MATTE_CLIP};
    return CreateWithInputs(kind, name, fn, 3, in, names, x, y);
}

CoNode* BatchAddNode(int kind, int x, int y) {
    if (!ProcessingKind(kind)) {
        std::printf("BatchAddNode: Error, unknown node %d\n", kind);
        return nullptr;
    }
    char name[64];
    // Takes a number from the kind's counter even if creation then fails.
    BatchNextName(kind, name, sizeof name);
    const BatchCallbacks fn = BatchKindCallbacks(kind);
    static const char* const qc[3] = {"front", "back", "matte"};
    static const char* const key[3] = {"front", "back", "keyin"};
    switch (kind) {
    case BATCH_QUICK_COMPOSITE:
    case BATCH_CC:
        return BatchCreateNode3(kind, name, fn, qc, x, y);
    case BATCH_KEYER:
        return BatchCreateNode3(kind, name, fn, key, x, y);
    case BATCH_LOGIC_OP:
        return BatchCreateNode2(kind, name, fn, BATCH_FRONT_CLIP, BATCH_BACK_CLIP, x, y);
    // Has no inputs, so it skips CreateWithInputs and sets its position itself, after the reset
    // callback has run.
    case BATCH_COLOURED: {
        CoNode* n = BatchCreateNodeReset(kind, name, fn);
        if (n) {
            n->schematicX = int16_t(x);
            n->schematicY = int16_t(y);
        }
        return n;
    }
    case BATCH_ACTION:
        return BatchCreateNode1(kind, name, fn, BATCH_BACK_CLIP, x, y);
    default:
        return BatchCreateNode1(kind, name, fn, BATCH_FRONT_CLIP, x, y);
    }
}

void BatchPlaceClear(CoNode* node) {
    if (!node || !database) return;
    // The node and its clip inputs move together; every other node stays where it is.
    std::vector<CoNode*> own{node};
    for (int i = 0; i < CoNodeGetNumChildren(node); i++)
        if (BatchIsClipInput(CoNodeGetChild(node, i))) own.push_back(CoNodeGetChild(node, i));
    std::vector<const CoNode*> others;
    for (int i = 0; i < CoDatabaseGetSize(database); i++) {
        const CoNode* n = CoDatabaseGetNode(database, i);
        if (std::find(own.begin(), own.end(), n) == own.end()) others.push_back(n);
    }
    // Near: within a picture's width and a label's height of another (a clip input's picture is
    // some 80 wide, its name drawn under it).
    constexpr int kApartX = 100, kApartY = 80;
    // Tests the whole group shifted by (dx, dy). A pair clashes only when near on both axes: 99
    // across and 79 down is refused, 100 across is clear at any height.
    auto clear = [&](int dx, int dy) {
        for (const CoNode* a : own)
            for (const CoNode* b : others)
                if (std::abs(a->schematicX + dx - b->schematicX) < kApartX &&
                    std::abs(a->schematicY + dy - b->schematicY) < kApartY)
                    return false;
        return true;
    };
    // The places tried lie within what the schematic shows at its home zoom (some 1,260 by 600
    // around its middle): first the top row of four the page has always used (a node 160 from
    // the one before), then every place 40 apart along rows 200 apart.
    auto shown = [&](int dx, int dy) {
        // Every member must fit, not just the node. With inputs 175 to each side, the node's own x
        // is limited to 385 either way; in the row at -200 its inputs land on -300, which still
        // passes.
        for (const CoNode* a : own)
            if (std::abs(a->schematicX + dx) > 560 || a->schematicY + dy < -300 ||
                a->schematicY + dy > 260)
                return false;
        return true;
    };
    // Candidates in order of preference, the first fit winning: x of -240, -80, 80 and 240 in the
    // top row, then 29 columns in each of three rows.
    std::vector<std::pair<int, int>> places;
    for (int column = 0; column < 4; column++)
        places.push_back({-240 + 160 * column, 200});
    for (int y = 200; y >= -200; y -= 200)
        for (int x = -560; x <= 560; x += 40)
            places.push_back({x, y});
    for (const auto& [x, y] : places) {
        // The shift is measured from the node, so its inputs keep their offsets to it. The bounds
        // in shown keep the narrowing to int16_t below from losing anything.
        const int dx = x - node->schematicX, dy = y - node->schematicY;
        if (!shown(dx, dy) || !clear(dx, dy)) continue;
        for (CoNode* n : own) {
            n->schematicX = int16_t(n->schematicX + dx);
            n->schematicY = int16_t(n->schematicY + dy);
        }
        return;
    }
}

bool BatchIsKind(const CoNode* node, int kind) {
    const BNode* b = BatchRecord(node);
    return b && b->kind == kind;
}
bool BatchIsClipInput(const CoNode* node) {
    const BNode* b = BatchRecord(node);
    return b && ClipKind(b->kind);
}
bool BatchIsProcessing(const CoNode* node) {
    const BNode* b = BatchRecord(node);
    return b && ProcessingKind(b->kind);
}
bool BatchIsBatchNode(const CoNode* node) {
    return BatchIsClipInput(node) || BatchIsProcessing(node);
}

// For a clip input this is its first parent, not the child that feeds it. The outputs are written
// only on success; an input without a batch parent gives false.
bool BatchOwner(CoNode* node, CoNode** owner, BNode** record) {
    if (!BatchRecord(node)) return false;
    CoNode* o = node;
    if (BatchIsClipInput(node)) {
        o = CoNodeGetNumParents(node) > 0 ? CoNodeGetParent(node, 0) : nullptr;
        if (!BatchIsBatchNode(o)) return false;
    }
    *owner = o;
    *record = BatchRecord(o);
    return true;
}

bool BatchFindInput(CoNode* node, int kind, CoNode** input, BNode** record) {
    // The outputs are left alone unless a match is found, and a child without a batch record ends
    // the search.
    for (int i = 0; node && i < CoNodeGetNumChildren(node); i++) {
        CoNode* c = CoNodeGetChild(node, i);
        BNode* b = BatchRecord(c);
        if (!b) return false;
        if (b->kind == kind) {
            *input = c;
            *record = b;
            return true;
        }
    }
    return false;
}

void BatchMarkConsumers(CoNode* node);

int BatchHierarchy(CoEditor*, CoNode* parent, CoNode* child, int cut) {
    BNode* p = BatchRecord(parent);
    BNode* c = BatchRecord(child);
    // Nodes without batch records are refused silently; the bell is kept for batch nodes wired in
    // a way the rule forbids.
    if (!p || !c) return 0;
    if (!cut) {
        // Only a clip input may take a new child, only a processing node may be that child, and an
        // input that already has one must be unlinked first.
        if (!BatchIsClipInput(parent) || !BatchIsProcessing(child) ||
            CoNodeGetNumChildren(parent) > 0) {
            BatchBell();
            return 0;
        }
        p->iconStale = c->iconStale = 1;
        BatchMarkConsumers(parent);
        // The input mirrors its new source: up to date only if the source is, while a stale or
        // failed source both make it stale.
        p->state = c->state != 0 ? BATCH_STALE : BATCH_UP_TO_DATE;
        return 1;
    }
    // A processing node's inputs are part of it, so only the link from a clip input to its source
    // can be cut.
    if (BatchIsProcessing(parent) && BatchIsClipInput(child)) {
        BatchBell();
        return 0;
    }
    p->iconStale = c->iconStale = 1;
    BatchMarkConsumers(parent);
    return 1;
}

int BatchLink(CoNode* parent, CoNode* child) {
    // The rule runs before the child is added because it requires the input to have no children
    // yet.
    if (!BatchHierarchy(nullptr, parent, child, 0)) return 0;
    if (CoNodeAddChild(parent, child)) return 1;
    BatchBell(); // the scene refuses a cycle
    return 0;
}

int BatchUnlink(CoNode* parent, CoNode* child) {
    // A pair that is not linked returns 0 before the rule runs, with no bell and no state changed.
    const int k = CoNodeFindChild(parent, child);
    if (k < 0 || !BatchHierarchy(nullptr, parent, child, 1)) return 0;
    CoNodeRemoveChild(parent, k);
    return 1;
}

void BatchCopyNodeData(CoNode* source, CoNode* copy) {
    const BNode* s = BatchRecord(source);
    if (!s) return;
    auto* b = static_cast<BNode*>(std::calloc(1, sizeof(BNode)));
    if (!b) return;
    // The copied record holds no pointers but the callbacks, so source and copy can be freed
    // separately.
    std::memcpy(b, s, sizeof *b);
    copy->typeData = b;
    copy->schematicFunction = source->schematicFunction;
    copy->disposeFunction = DisposeRecord;
    if (ClipKind(b->kind)) {
        // An input fed by a node drops its frame, which held that node's result; one without a
        // child keeps its frame number and state.
        if (CoNodeGetNumChildren(source) > 0) {
            b->frame = -1;
            if (b->state == BATCH_UP_TO_DATE) b->state = BATCH_STALE;
        }
        b->iconStale = 1;
        return;
    }
    if (ProcessingKind(b->kind)) {
        // A processing copy takes the next free name of its kind. FollowName then brings the setup
        // name along, unless a setup file is named, in which case the copy keeps that file's name.
        char name[64];
        BatchNextName(b->kind, name, sizeof name);
        CoNodeSetName(copy, name, 0);
        b->frame = -1;
        // Only an up-to-date copy becomes stale; a failed one stays failed.
        if (b->state == BATCH_UP_TO_DATE) b->state = BATCH_STALE;
        FollowName(b, CoNodeGetName(copy));
    }
}

const char* BatchKindKeyword(int kind) {
    if (ProcessingKind(kind)) return kinds[kind].keyword;
    return ClipKind(kind) ? clipKeywords[kind - BATCH_FRONT_CLIP] : nullptr;
}
// Clip kinds have a keyword but no display name, so they get the dash here and null from the icon
// and base lookups.
const char* BatchKindDisplayName(int kind) {
    return ProcessingKind(kind) ? kinds[kind].display : "–";
}
const char* BatchKindIconName(int kind) {
    return ProcessingKind(kind) ? kinds[kind].icon : nullptr;
}
const char* BatchKindNameBase(int kind) {
    return ProcessingKind(kind) ? kinds[kind].base : nullptr;
}

// Each try uses up a number: with the counter at 1 and cc1 and cc2 taken, the result is cc3 and
// the counter is left at 4. For an unknown kind, out is not written, so the caller must not read
// it.
void BatchNextName(int kind, char* out, int size) {
    if (!ProcessingKind(kind)) {
        std::printf("BatchGetUniqueNodeName: Error, unknown node %d\n", kind);
        return;
    }
    // Two nodes sharing a default name would share a default setup file.
    do
        std::snprintf(out, size_t(size), "%s%d", kinds[kind].base, counters[kind]++);
    while (NameInUse(out));
}

// The next name tried is then numbered 0, such as cc0, whereas BatchResetNames starts again at
// cc1.
void BatchRestartName(int kind) {
    if (ProcessingKind(kind)) counters[kind] = 0;
}

void BatchResetNames() {
    for (int& c : counters)
        c = 1;
}

bool BatchSetupNameSafe(const char* name) {
    // Null and empty names are rejected before the string searches, which need a valid string.
    if (!name || !*name || name[0] == '/' || std::strchr(name, '/')) return false;
    // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes.
    return std::strstr(name, "..") == nullptr;
}
