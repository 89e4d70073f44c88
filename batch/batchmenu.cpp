// The batch page's rows: entry with the destination pick and the page buffers, exit, adding a
// node of the chosen kind, deleting the current node's branch after a confirmation, a library
// clip picked for the current node's front input, preview and the processing run.
#include <cstdio>
#include <cstring>

#include "base/error.h"
#include "base/log.h"
#include "base/message.h"
#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchpage.h"
#include "batch/batchpagemenu.h"
#include "clip/softclip.h"
#include "frames/memory.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "scene/coNode.h"

int32_t BatchNodeType = BATCH_NEGATIVE, BatchSelected = 0;
char BatchCurNodeText[64] = "";

namespace {

TextFieldRecord batchCurNodeField = {BatchCurNodeText, sizeof BatchCurNodeText, 0, nullptr};
int batchAddedCount = 0;

// The node the operator works on: its owner when an input is current.
CoNode* BatchPageOwner() {
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    if (!BatchCurrentNode || !BatchOwner(BatchCurrentNode, &owner, &record)) return nullptr;
    return owner;
}

void BatchPageShowNode() {
    CoNode* owner = BatchPageOwner();
    BatchSelected = owner ? 1 : 0;
    std::snprintf(BatchCurNodeText, sizeof BatchCurNodeText, "%s",
                  owner ? BatchKindDisplayName(BatchRecord(owner)->kind) : "");
}

bool BatchPageHasKind(CoNode* node, int kind) {
    if (!node) return false;
    if (BatchIsKind(node, kind)) return true;
    for (int i = 0; i < CoNodeGetNumChildren(node); i++)
        if (BatchPageHasKind(CoNodeGetChild(node, i), kind)) return true;
    return false;
}

} // namespace

void BatchEnterPage() {
    // The page is up (its reels drawn) while the destination is picked; a cancelled pick leaves
    // it again.
    RolesClear();
    ClipClearSelectedFrames();
    PushMenuByName("Batch");
    MenuDisplay();
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_CLEAR)) {
        MenuPopUp();
        return;
    }
    BatchDestReel = DestinationReel;
    BatchDestPosition = DestinationClip;
    // Output in A, the viewers' picture in B, the work buffers W1 to W15 in C to Q.
    void* const work[16] = {nullptr, FrameC, FrameD, FrameE, FrameF, FrameG, FrameH, FrameI,
                            FrameJ,  FrameK, FrameL, FrameM, FrameN, FrameO, FrameP, FrameQ};
    BatchBindBuffers(FrameA, FrameC ? work : nullptr);
    for (void* b : {FrameA, FrameB})
        if (b) std::memset(b, 0, FrameBufferSize);
    BatchAllocWorkFrame();
    BatchPageShowNode();
    MenuDisplay();
    Log("BATCH : page entered, destination reel %d\n", int(BatchDestReel));
}

void BatchEndPage() {
    ReelReDraw = 1;
    BatchLeave();
}

void BatchAddNodeRow() {
    // New nodes step down the schematic so none lands on another.
    const int n = batchAddedCount++ % 10;
    CoNode* node = BatchAddNode(BatchNodeType, 100 + 150 * n, 600 - 40 * n);
    if (!node) return;
    BatchCurrentNode = node;
    BatchPageShowNode();
    Log("BATCH : node %s added\n", node->name);
    MenuDisplay();
}

void BatchDelNodeRow() {
    CoNode* owner = BatchPageOwner();
    if (!owner) return;
    MessageDisplay(663, 1 + CoNodeGetNumChildren(owner));
    if (!MenuCheckConfirm(nullptr)) return;
    BatchCurrentNode = nullptr;
    CoNodeDisposeBranch(&owner, 0);
    CoNode* root = CoDatabaseGetRoot(BatchDatabase());
    for (int kind = 0; kind < BATCH_PROCESSING_KINDS; kind++)
        if (!BatchPageHasKind(root, kind)) BatchRestartName(kind);
    BatchPageShowNode();
    MenuDisplay();
}

// The current node's front input takes a clip picked on the reels.
void BatchLoadClipRow() {
    CoNode* owner = BatchPageOwner();
    CoNode* input = nullptr;
    BNode* b = nullptr;
    if (!owner || !BatchFindInput(owner, BATCH_FRONT_CLIP, &input, &b)) return;
    if (!ClipSelect(ROLE_FRONT, CLIP_SELECT_KEEP) || !FrontClipPtr || !FrontClipPtr->SoftClip ||
        !SoftClipGetID(FrontClipPtr->SoftClip, b->u.clip.clipId))
        return;
    std::snprintf(b->u.clip.clipName, sizeof b->u.clip.clipName, "%s", FrontClipPtr->name);
    b->clipOffset = 0;
    b->clipLoaded = 1;
    b->state = BATCH_STALE;
    BatchMarkConsumers(input);
    Log("BATCH : clip %s loaded\n", b->u.clip.clipName);
    MenuDisplay();
}

void BatchPreviewRow() {
    BatchPreview();
    MenuDisplay();
}

void BatchProcessRow() {
    BatchProcess();
    ReelReDraw = 1;
    Log("BATCH : %d clips made\n", BatchMadeClipCount());
    MenuDisplay();
}

namespace {

constexpr uint32_t kBatchButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kBatchChoice =
    MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;

MenuFunctionRecord BatchRow(const char* name, uint32_t type, uint32_t flags, void* value,
                            void (*action)()) {
    return MenuFunctionRecord{name,    type, flags,   value,        action,
                              nullptr, 0,    nullptr, MenuPickRect, nullptr};
}

} // namespace

MenuFunctionRecord BatchMenuFunctions[] = {
    BatchRow("Batch", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchEnterPage),
    BatchRow("BatchEnd", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchEndPage),
    BatchRow("BatchNodeType", MENU_TYPE_INT, kBatchChoice, &BatchNodeType, nullptr),
    BatchRow("BatchAddNode", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchAddNodeRow),
    BatchRow("BatchDelNode", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchDelNodeRow),
    BatchRow("BatchLoadClip1", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchLoadClipRow),
    BatchRow("BatchPreview", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchPreviewRow),
    BatchRow("BatchProcess", MENU_TYPE_BUTTON, kBatchButton, nullptr, BatchProcessRow),
    BatchRow("BatchSelected", MENU_TYPE_INT, MENU_FN_TITLE, &BatchSelected, nullptr),
    BatchRow("BatchCurNode", MENU_TYPE_TEXT, MENU_FN_TITLE | MENU_FN_FORMAT, &batchCurNodeField,
             nullptr),
    BatchRow("", 0, 0, nullptr, nullptr),
};
