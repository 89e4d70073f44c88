// The batch page's parameter rows (see batchparams.h): a table of which row holds which field of
// which kind's record.
#include "batch/batchparams.h"

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchsetups.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "frame/colordepth.h"
#include "scene/coNode.h"

// Copies values between the page's parameter rows and the batch nodes' records, led by one table
// that ties each row to a kind and a param word. A changed row goes through BatchParamsChanged,
// which orders the ranges and then applies the rows to the current node's owner; BatchShowParams
// goes the other way. The rows are shared by all nodes of a kind, so they must be shown from a
// node when it becomes current, or the next change would write another node's values into it.
NumericFloatRecord BatchQCompFront = {100, -10000, 10000, 1},
                   BatchQCompBack = {100, -10000, 10000, 1}, BatchAutoMin = {0, 0, 255, 1},
                   BatchAutoMax = {255, 0, 255, 1}, BatchAutoGain = {100, 0, 100000, 1};
NumericRecord BatchPostLevel = {2, 1, 255, 1}, BatchOutputStart = {1, 1, 100000, 1},
              BatchOutputEnd = {100, 1, 100000, 1};
int32_t BatchQCompInvert = 0, BatchQCompType = 0, BatchPostType = 0, BatchOutputLocal = 0,
        BatchLogicOpType = 0, BatchKeyType = 0, BatchFlipType = 0, BatchColourType = 0;
uint16_t BatchColour[4] = {255, 255, 255, 0};

namespace {

enum ParamsField { PARAMS_INT, PARAMS_NUMBER, PARAMS_FLOAT, PARAMS_COLOUR };

struct ParamsRow {
    int kind;
    int index; // the record's param word
    ParamsField type;
    // Points at a variable of the sort named by type. ParamsCopy casts by type alone, so a wrong
    // pair in the table compiles and then reads the wrong thing.
    void* row;
};

const ParamsRow kParamsRows[] = {
    {BATCH_QUICK_COMPOSITE, 0, PARAMS_FLOAT, &BatchQCompFront},
    {BATCH_QUICK_COMPOSITE, 1, PARAMS_FLOAT, &BatchQCompBack},
    {BATCH_QUICK_COMPOSITE, 2, PARAMS_INT, &BatchQCompInvert},
    {BATCH_QUICK_COMPOSITE, 3, PARAMS_INT, &BatchQCompType},
    {BATCH_POSTERISE, 0, PARAMS_INT, &BatchPostType},
    {BATCH_POSTERISE, 1, PARAMS_NUMBER, &BatchPostLevel},
    {BATCH_OUTPUT, 0, PARAMS_INT, &BatchOutputLocal},
    {BATCH_OUTPUT, 1, PARAMS_NUMBER, &BatchOutputStart},
    {BATCH_OUTPUT, 2, PARAMS_NUMBER, &BatchOutputEnd},
    {BATCH_LOGIC_OP, 0, PARAMS_INT, &BatchLogicOpType},
    {BATCH_KEYER, 0, PARAMS_INT, &BatchKeyType},
    {BATCH_FLIP, 0, PARAMS_INT, &BatchFlipType},
    {BATCH_COLOURED, 0, PARAMS_INT, &BatchColourType},
    {BATCH_COLOURED, 2, PARAMS_COLOUR, BatchColour}, // words 2 and 3
    {BATCH_AUTO_MATTE, 0, PARAMS_FLOAT, &BatchAutoMin},
    {BATCH_AUTO_MATTE, 1, PARAMS_FLOAT, &BatchAutoMax},
    {BATCH_AUTO_MATTE, 2, PARAMS_FLOAT, &BatchAutoGain},
};

// One row into the record's word, or back.
void ParamsCopy(const ParamsRow& r, BNode* b, bool intoNode) {
    // Both references are bound for every row, and the type decides which of them is used.
    int32_t& word = b->u.param[r.index];
    float& real = b->u.paramf[r.index];
    switch (r.type) {
    case PARAMS_INT:
        intoNode ? void(word = *static_cast<int32_t*>(r.row))
                 : void(*static_cast<int32_t*>(r.row) = word);
        break;
    case PARAMS_NUMBER: {
        auto* n = static_cast<NumericRecord*>(r.row);
        intoNode ? void(word = n->value) : void(n->value = word);
        break;
    }
    case PARAMS_FLOAT: {
        auto* n = static_cast<NumericFloatRecord*>(r.row);
        intoNode ? void(real = n->value) : void(n->value = real);
        break;
    }
    case PARAMS_COLOUR: {
        // Red and green in one word, blue and alpha in the next, the first of each high.
        auto* c = static_cast<uint16_t*>(r.row);
        int32_t& next = b->u.param[r.index + 1];
        if (intoNode) {
            // Red 4095 and green 1 give 0x0FFF0001. The shift is done unsigned because a 16-bit
            // value of 32768 or more would reach the sign bit of an int.
            word = int32_t(uint32_t(c[0]) << 16 | c[1]);
            next = int32_t(uint32_t(c[2]) << 16 | c[3]);
        } else {
            c[0] = uint16_t(uint32_t(word) >> 16);
            // The narrowing keeps the low 16 bits, which is the second colour of the pair.
            c[1] = uint16_t(word);
            c[2] = uint16_t(uint32_t(next) >> 16);
            c[3] = uint16_t(next);
        }
        break;
    }
    }
}

// A kind may have several rows, so the whole table is walked; a kind without any copies nothing.
void ParamsTransfer(BNode* b, bool intoNode) {
    for (const ParamsRow& r : kParamsRows)
        if (r.kind == b->kind) ParamsCopy(r, b, intoNode);
}

// Null when no node is current or BatchOwner finds no owner for it; callers then leave the records
// alone.
CoNode* ParamsOwner() {
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    return BatchCurrentNode && BatchOwner(BatchCurrentNode, &owner, &record) ? owner : nullptr;
}

} // namespace

// Has to run again after a change of depth. The matte's maximum and the colour are also set to
// full scale, so at 12 bits the colour becomes 4095, 4095, 4095 with alpha 0.
void BatchParamsInit() {
    const float limit = float(ClrGetLmt());
    BatchAutoMin.maximum = BatchAutoMax.maximum = limit;
    BatchAutoMax.value = limit;
    const auto l = uint16_t(ClrGetLmt());
    BatchColour[0] = BatchColour[1] = BatchColour[2] = l;
    BatchColour[3] = 0;
}

void BatchApplyParams(CoNode* owner) {
    BNode* b = BatchRecord(owner);
    if (!b || !BatchIsProcessing(owner)) return;
    BNode before = *b;
    ParamsTransfer(b, true);
    // Only u is compared, as the rows are copied nowhere else. Equal bytes mean the node's result
    // still holds, so neither it nor its consumers become stale.
    if (std::memcmp(&before.u, &b->u, sizeof b->u) == 0) return;
    b->state = BATCH_STALE;
    BatchMarkConsumers(owner);
    Log("BATCH : %s parameters changed\n", CoNodeGetName(owner));
}

void BatchShowParams(CoNode* owner) {
    BNode* b = BatchRecord(owner);
    if (!b || !BatchIsProcessing(owner)) return;
    // Rows are only written here, so showing a node does not make it stale.
    ParamsTransfer(b, false);
    BatchShowSetup(owner);
    BatchShowClips(owner);
}

void BatchResetRows(int kind) {
    // The defaults are taken from the kind's own reset, run on a temporary record without a node,
    // so they are not repeated here. A kind without a reset gives zeros.
    BNode defaults{};
    defaults.kind = kind;
    const BatchCallbacks fn = BatchKindCallbacks(kind);
    if (fn.reset) fn.reset(&defaults, nullptr);
    ParamsTransfer(&defaults, false);
    BatchResetSetupRows(kind);
    // Relies on the clip kinds being consecutive: the front clip passes 1, the next kind 2.
    if (kind >= BATCH_FRONT_CLIP && kind <= BATCH_DISP_CLIP)
        BatchResetClipRows(kind - BATCH_FRONT_CLIP + 1);
}

void BatchParamsChanged() {
    // The maximum stands and the minimum gives way: 50 and 10 become 9 and 10, while a maximum of
    // 0.2 gives 0 and not -0.8. Equal values are left as they are.
    if (BatchAutoMax.value < BatchAutoMin.value)
        BatchAutoMin.value = std::max(BatchAutoMax.value - 1, 0.0f);
    // Here too the end stands: start 5 and end 3 become 3 and 3.
    if (BatchOutputEnd.value < BatchOutputStart.value)
        BatchOutputStart.value = BatchOutputEnd.value;
    // Applied last, so the record takes the ranges already in order.
    if (CoNode* owner = ParamsOwner()) BatchApplyParams(owner);
}
