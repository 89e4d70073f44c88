// The colour and keyer bridges of the batch page (see batchbridges.h).
#include "batch/batchbridges.h"

#include "batch/batcheval.h"
#include "batch/batchnode.h"
#include "batch/batchrecords.h"
#include "batch/batchschematic.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "colour/corr.h"
#include "composite3d/actionindirect.h"
#include "composite3d/actionsetupfile.h"
#include "display/graphics.h"
#include "edit/playpage.h"
#include "frames/frameio.h"
#include "keyer/keypage.h"
#include "keyer/keyrecord.h"
#include "keyer/keysetup.h"
#include "menu/menu.h"
#include "reels/roles.h"
#include "scene/coNode.h"
#include "scene/coSchematic.h"

namespace {

// Opens the colour, keyer and 3D pages on the owner of the current batch node and takes the edited
// setup back when the page ends. Each opening brings the graph up to date, loads the node's setup
// into a record and hands the page its buffers, a set of frame readers and an end callback. While
// the page runs, its readers call back into the batch graph and note the frames they deliver in
// lastFetched. The end callback finds the node again through BatchCurrentNode, saves the setup and
// returns to the batch page at a frame from lastFetched, so the current node must stay the same
// while a page is open.
constexpr int ERR_NO_CURRENT_NODE = 670, MSG_SETUP_UNREADABLE = 662;

// The frames last fetched for the front, back and matte inputs.
int lastFetched[3] = {1, 1, 1};

// Resolved afresh on each call, so the readers and end callbacks keep no node pointer of their own
// between calls. The result is null without a current node or when BatchOwner finds none.
CoNode* BridgeOwner() {
    CoNode* owner = nullptr;
    BNode* record = nullptr;
    return BatchCurrentNode && BatchOwner(BatchCurrentNode, &owner, &record) ? owner : nullptr;
}

CoNode* BridgeInput(CoNode* owner, int kind) {
    CoNode* input = nullptr;
    BNode* record = nullptr;
    return owner && BatchFindInput(owner, kind, &input, &record) ? input : nullptr;
}

// Returns 0 when there is no owner, when a front or matte input is missing, or when the graph
// below the input cannot be made. A missing back returns 1 and leaves the buffer as it was.
int FetchInput(int frame, void* buffer, int kind, int changed) {
    CoNode* owner = BridgeOwner();
    if (!owner) return 0;
    CoNode* input = BridgeInput(owner, kind);
    if (!input) return kind == BATCH_BACK_CLIP ? 1 : 0;
    if (changed) {
        // Results are kept per node and not per frame, so everything below the owner must go stale
        // first. Otherwise BatchProcessOne would skip the nodes still marked up to date and
        // deliver the picture of the earlier frame.
        BatchMarkInputs(owner);
        if (BatchProcessOne(input, frame, nullptr)) return 0;
    }
    // The input points at the frame of the node feeding it, or at a frame of its clip, so that
    // number is looked up again before the read.
    BatchGetClipFrame(BatchRecord(input), input, frame);
    BatchReadNodeFrame(input, buffer);
    return 1;
}

int Fetch(int frame, void* buffer, int role) {
    // The role is added to BATCH_FRONT_CLIP, which relies on the front, back and matte kinds being
    // consecutive in that order.
    const int ok =
        FetchInput(frame, buffer, BATCH_FRONT_CLIP + role, frame != lastFetched[role] ? 1 : 0);
    // Advances on success alone. With 10 stored, a request for 12 makes the graph again and stores
    // 12, and a second request for 12 just reads the frame. Had 12 failed, 10 would stay and the
    // next request for 12 would try again.
    if (ok) lastFetched[role] = frame;
    return ok;
}

// One record serves every colour-correction node. It is allocated on first use and kept until
// BatchBridgesUnInit, so each opening has to load or reset it. Null means the allocation failed.
CorrRecord* LiveCorrection() {
    if (!BatchLiveCorrection) BatchLiveCorrection = CorrAllocate("None");
    return BatchLiveCorrection;
}

// The node's setup file in its library; false for a name that would leave it.
bool SetupPath(const BNode* b, const char* directory, const char* extension, char* path) {
    // The 3 leaves room for a slash, a dot and the terminating null beside the three strings. The
    // name is tested first, so a refused name never reaches LibraryMakePath.
    if (!BatchSetupNameSafe(b->setupName) ||
        std::strlen(directory) + std::strlen(b->setupName) + std::strlen(extension) + 3 >
            LIBRARY_PATH_SIZE)
        return false;
    return LibraryMakePath(directory, extension, b->setupName, path) != nullptr;
}
bool CorrectionPath(const BNode* b, char* path) {
    return SetupPath(b, ColourDirectory, ColourExtension, path);
}

// The bare name of a setup file: no directory, no extension.
void AdoptName(BNode* b, const char* setup, const char* extension = ColourExtension) {
    const char* base = std::strrchr(setup, '/');
    base = base ? base + 1 : setup;
    char name[BATCH_SETUP_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", base);
    const size_t n = std::strlen(name), e = std::strlen(extension);
    // With the extension "abc", "/lib/warm.abc" gives the base "warm.abc": n is 8, e is 3, name[4]
    // is the dot, and "warm" remains. A bare ".abc" has n equal to e + 1 and is kept whole, so
    // stripping cannot leave an empty name.
    if (n > e + 1 && name[n - e - 1] == '.' && std::strcmp(name + n - e, extension) == 0)
        name[n - e - 1] = 0;
    // A refused name leaves both the old setup name and setupNamed as they were, so a later save
    // goes under the old name.
    if (!BatchSetupNameSafe(name)) return;
    std::snprintf(b->setupName, sizeof b->setupName, "%s", name);
    b->setupNamed = 2;
}

// The opening of a bridge: the node made at the page's frame (a node that cannot be stops here
// with the reason), which counts as the frame fetched for every input.
void BridgeOpen(CoNode* n) {
    // An up-to-date node keeps its result and skips the processing. Otherwise all that feeds it is
    // made again at BatchFrame, and the clip inputs of the whole graph are then pointed at that
    // frame with their icons marked.
    if (BatchRecord(n)->state != BATCH_UP_TO_DATE) {
        BatchMarkInputs(n);
        if (CoNode* stop = BatchProcessOne(n, BatchFrame, nullptr)) BatchReportFailure(stop);
        BatchRefreshClipFrames(CoDatabaseGetRoot(BatchDatabase()), BatchFrame, 1);
    }
    for (int& f : lastFetched)
        f = BatchFrame;
}

// The end button's second state leaves without keeping the edit.
bool BridgeKeeps() {
    // Without a PickItem, as when no menu item led here, the edit is kept.
    return !PickItem || PickItem->state == 0;
}

// Does nothing when the save failed, so the node keeps its state.
void BridgeSaved(CoNode* n, const char* what, int written) {
    if (!written) return;
    BNode* b = BatchRecord(n);
    b->setupNamed = 2;
    // Set directly because BatchMarkConsumers moves only up-to-date nodes to stale. A node marked
    // failed by an unreadable setup would otherwise stay failed after a good one was saved.
    b->state = BATCH_STALE;
    Log("BATCH : %s setup %s saved for %s\n", what, b->setupName, CoNodeGetName(n));
}

// Back on the batch page: at the frame the module showed last, the node and what it feeds to
// be made again.
void BridgeBack(CoNode* n, const char* from, int role = 0) {
    // The role picks the input whose last frame counts: the front for the colour page and the
    // keyer, the back for the 3D page, which fetches nothing else.
    BatchFrame = lastFetched[role];
    Log("BATCH : back from %s at frame %d\n", from, int(BatchFrame));
    BatchRefreshClipFrames(CoDatabaseGetRoot(BatchDatabase()), BatchFrame, 1);
    BatchMarkConsumers(n);
    BatchShowNode();
    BatchSetView();
}

} // namespace

// The pages call their readers with a frame and a buffer alone, so each input has its own function
// with the role fixed inside it.
int BatchFetchFront(int frame, void* buffer) {
    return Fetch(frame, buffer, 0);
}
int BatchFetchBack(int frame, void* buffer) {
    return Fetch(frame, buffer, 1);
}
int BatchFetchMatte(int frame, void* buffer) {
    return Fetch(frame, buffer, 2);
}

void BatchCorrect(bool push) {
    if (!BatchCurrentNode) Error(ERR_NO_CURRENT_NODE);
    CoNode* n = BridgeOwner();
    if (!n) {
        std::printf("BatchCorrect: Error, not op node\n");
        return;
    }
    BNode* b = BatchRecord(n);
    if (b->kind != BATCH_CC) {
        std::printf("BatchCorrect: Error, not a correct node\n");
        return;
    }
    // Must come before the inputs are read below, because BatchReadNodeFrame processes nothing and
    // just copies whatever frame a node holds.
    BridgeOpen(n);
    CoNode* front = BridgeInput(n, BATCH_FRONT_CLIP);
    if (!front) return;
    BatchReadNodeFrame(front, BatchWork(1));
    CoNode* back = BridgeInput(n, BATCH_BACK_CLIP);
    if (back) BatchReadNodeFrame(back, BatchWork(2));
    CoNode* matte = BridgeInput(n, BATCH_MATTE_CLIP);
    if (matte) BatchReadNodeFrame(matte, BatchWork(3));
    CorrRecord* live = LiveCorrection();
    if (!live) return;
    char path[LIBRARY_PATH_SIZE];
    if (b->setupNamed) {
        // An unreadable setup still opens the page, on a reset record, so nothing half loaded is
        // edited. The failed state makes BatchProcessOne stop at this node until a save sets it to
        // stale.
        if (!CorrectionPath(b, path) || !ColourIndirectLoadSetup(path, live)) {
            MessageDisplay(MSG_SETUP_UNREADABLE, "Colour Correction", b->setupName);
            b->state = BATCH_FAILED;
            ColourIndirectResetSetup(live);
        }
    } else {
        // The record is shared, so without this reset a node with no setup would open with the
        // values of the node edited before it.
        ColourIndirectResetSetup(live);
    }
    Log("BATCH : colour correction of %s opened at frame %d\n", CoNodeGetName(n), int(BatchFrame));
    // A missing back is passed on as a null buffer and a missing matte as a null reader. The call
    // also registers BatchCorrectEnd as the way back.
    ColourIndirectCall(live, BatchWork(1), back ? BatchWork(2) : nullptr, BatchWork(3),
                       BatchWork(4), BatchWork(5), BatchWork(6), BatchWork(7), BatchWork(8),
                       BatchWork(9), BatchWork(10), BatchFetchFront, BatchFetchBack,
                       matte ? BatchFetchMatte : nullptr, nullptr, BatchCorrectEnd, BatchFrame,
                       BatchFrames, 1, 1, nullptr, nullptr);
    if (push && GraphicsInitFlag) PushMenuByName("Colour");
}

// The position comes from lastFetched and not from the frame argument, so the batch page returns
// to a frame whose front input was really delivered.
void BatchCorrectEnd(int frame, const char* setup) {
    (void)frame;
    if (!BatchCurrentNode) Error(ERR_NO_CURRENT_NODE);
    CoNode* n = BridgeOwner();
    if (!n) {
        std::printf("BatchCorrectEnd: Error, not cc op node\n");
        return;
    }
    BNode* b = BatchRecord(n);
    if (b->kind != BATCH_CC) {
        std::printf("BatchCorrectEnd: Error, not a correct node\n");
        return;
    }
    // Comes before CorrectionPath, which builds the path from the node's setup name. A setup
    // loaded on the page thus decides where the save goes.
    if (setup && setup[0]) AdoptName(b, setup);
    char path[LIBRARY_PATH_SIZE];
    if (BridgeKeeps() && BatchLiveCorrection && CorrectionPath(b, path))
        BridgeSaved(n, "colour", ColourIndirectSaveSetup(path, BatchLiveCorrection));
    BridgeBack(n, "the colour page");
}

namespace {

int KeyerFetch(int frame, void* buffer, int role) {
    return Fetch(frame, buffer, role);
}

// The owner the bridge works on, when it is of the kind; the messages say what it is not.
CoNode* KeyerOwner(const char* who) {
    if (!BatchCurrentNode) Error(ERR_NO_CURRENT_NODE);
    CoNode* n = BridgeOwner();
    if (!n) {
        std::printf("%s: Error, not an op node\n", who);
        return nullptr;
    }
    if (BatchRecord(n)->kind != BATCH_KEYER) {
        std::printf("%s: Error, not a keyer node\n", who);
        return nullptr;
    }
    return n;
}

} // namespace

void BatchKeyer(bool push) {
    CoNode* n = KeyerOwner("BatchKeyer");
    if (!n) return;
    BNode* b = BatchRecord(n);
    BridgeOpen(n);
    CoNode* in[3];
    for (int k = 0; k < 3; k++) {
        // All three inputs are checked before a single one is read, so a node with one of them
        // missing leaves the work buffers alone.
        in[k] = BridgeInput(n, BATCH_FRONT_CLIP + k);
        if (!in[k]) return;
    }
    for (int k = 0; k < 3; k++)
        BatchReadNodeFrame(in[k], BatchWork(1 + k));
    if (!BatchLiveKeyer) BatchLiveKeyer = KeyOpen();
    if (!BatchLiveKeyer) return;
    // The keyer record is shared by all keyer nodes, so it is cleared before each load. A node
    // without a setup name skips the load and starts from this cleared record.
    KeyClear(BatchLiveKeyer);
    char path[LIBRARY_PATH_SIZE];
    if (b->setupNamed &&
        (!SetupPath(b, KeyDirectory, KeyExtension, path) || !KeyLoadSetup(BatchLiveKeyer, path))) {
        MessageDisplay(MSG_SETUP_UNREADABLE, "Keyer", b->setupName);
        b->state = BATCH_FAILED;
        // Clears again because a load that failed partway may have filled some of the record.
        KeyClear(BatchLiveKeyer);
    }
    Log("BATCH : keyer of %s opened at frame %d\n", CoNodeGetName(n), int(BatchFrame));
    // The lambdas capture nothing, so they can be passed as plain function pointers, each with its
    // role fixed.
    KeyIndirectCall(
        BatchLiveKeyer, BatchWork(1), BatchWork(2), BatchWork(3), BatchWork(4), BatchWork(5),
        BatchWork(6), BatchWork(7), BatchWork(8), BatchWork(9), BatchWork(10), BatchWork(11),
        BatchWork(12), BatchFrame, BatchFrames,
        [](int frame, void* buffer) { return KeyerFetch(frame, buffer, 0); },
        [](int frame, void* buffer) { return KeyerFetch(frame, buffer, 1); },
        [](int frame, void* buffer) { return KeyerFetch(frame, buffer, 2); }, BatchKeyerEnd, 1);
    if (push && GraphicsInitFlag) PushMenuByName("KeyEdit");
}

void BatchKeyerEnd(int frame) {
    (void)frame;
    CoNode* n = KeyerOwner("BatchKeyer");
    if (!n || !BatchLiveKeyer) return;
    BNode* b = BatchRecord(n);
    char name[LIBRARY_PATH_SIZE] = "";
    // The name starts out empty, so if the record supplies none the node keeps its own setup name.
    KeyGetLibraryName(BatchLiveKeyer, name);
    if (name[0]) AdoptName(b, name, KeyExtension);
    char path[LIBRARY_PATH_SIZE];
    if (BridgeKeeps() && SetupPath(b, KeyDirectory, KeyExtension, path))
        BridgeSaved(n, "keyer", KeySaveSetup(BatchLiveKeyer, path));
    BridgeBack(n, "the keyer");
}

namespace {

CoNode* ActionOwner(const char* who) {
    CoNode* n = BridgeOwner();
    if (!n) {
        std::printf("%s: Error, not an op node\n", who);
        return nullptr;
    }
    if (BatchRecord(n)->kind != BATCH_ACTION) {
        std::printf("%s: Error, not an action node\n", who);
        return nullptr;
    }
    return n;
}

// The 3D page leaves a page entered for a caller by going down two levels of the page stack: its
// own and the caller's. The level its push made (the batch page's) is doubled as the caller's,
// so that the operator comes back to the batch page and not to the page below it.
void PushThreeDPage() {
    PushMenuByName("Action");
    // The copy below writes one slot above the pointer. If the stack had 10 slots, a pointer of 8
    // would fill slot 9, the last one, and a pointer of 9 would raise the error before anything
    // was written.
    if (MenuStackPointer >= MENU_STACK_SIZE - 1) Error(350);
    MenuStack[MenuStackPointer + 1] = MenuStack[MenuStackPointer];
    ++MenuStackPointer;
}

} // namespace

void BatchAction(bool push) {
    if (!BatchCurrentNode) Error(ERR_NO_CURRENT_NODE);
    CoNode* n = ActionOwner("BatchAction");
    if (!n) return;
    BNode* b = BatchRecord(n);
    CoNode* back = BridgeInput(n, BATCH_BACK_CLIP);
    if (!back) return;
    // Brings up the back input and not the Action node itself, since the page works over the back
    // picture. The page can therefore open on a node whose own result cannot be made.
    BridgeOpen(back);
    // Unlike the colour and keyer records, this one is new for each opening. ActionIndirectCall
    // takes it over on acceptance, which empties live; when refused, live still holds it and frees
    // it on return.
    ActionTotalSetupOwner live(ActionTotalSetupAllocate(0));
    if (!live) {
        std::printf("BatchAction: Error, can't allocate action struct\n");
        return;
    }
    char path[LIBRARY_PATH_SIZE];
    if (b->setupNamed && (!BatchSetupPath(b, path) || !ActionIndirectLoadSetup(path, live.get()))) {
        MessageDisplay(MSG_SETUP_UNREADABLE, "Action", b->setupName);
        b->state = BATCH_FAILED;
    }
    Log("BATCH : 3D page on %s opened at frame %d\n", CoNodeGetName(n), int(BatchFrame));
    ActionIndirectCall(
        live, [](int frame, void* buffer) { BatchFetchBack(frame, buffer); }, BatchActionEnd,
        BatchFrame, BatchFrames);
    // Refused (the 3D page's save stack full): the page was not opened.
    if (live) return;
    if (push && GraphicsInitFlag) PushThreeDPage();
}

void BatchActionEnd(int frame, const char* name) {
    (void)frame;
    if (!BatchCurrentNode) {
        std::printf("BatchActionEnd: Error, no node\n");
        return;
    }
    CoNode* n = ActionOwner("BatchActionEnd");
    if (!n) return;
    BNode* b = BatchRecord(n);
    if (name && name[0]) AdoptName(b, name, ActionExtension);
    char path[LIBRARY_PATH_SIZE];
    if (BridgeKeeps() && BatchSetupPath(b, path)) {
        // A fresh installation has no 3D library yet. A save that fails says why; the way back
        // to the batch page goes on regardless.
        std::error_code ec;
        // With an error code this call does not throw. If the directory cannot be made, the
        // failure shows up in the save that follows.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        int written = 0;
        try {
            ActionSaveAll(path, 0);
            written = 1;
        } catch (const ErrorJump&) {
            ErrorHandler();
        }
        // After a raised error written is still 0, so the node is neither marked stale nor logged
        // as saved.
        BridgeSaved(n, "3D", written);
    }
    BridgeBack(n, "the 3D page", 1);
    CoSchematicSetArrowsDown(0);
    // Reads the frame the node already holds without processing it, so the picture is the last
    // result made, from before this edit.
    BatchReadNodeFrame(n, BatchOutputBuffer());
}

void BatchPlay() {
    // Without a work frame the index is -1 and the output buffer is not stored. BatchPlayEnd makes
    // the same test before reading it back.
    if (const int f = BatchPageWorkFrame(); f >= 0) WriteFrame(f, BatchOutputBuffer());
    Log("BATCH : playing %s\n", DestinationClipPtr ? DestinationClipPtr->name : "no clip");
    PlayDestination(BatchPlayEnd, 0);
}

void BatchPlayEnd() {
    if (const int f = BatchPageWorkFrame(); f >= 0) ReadFrame(f, BatchOutputBuffer());
    BatchSetView();
}

void BatchBridgesUnInit() {
    // The pages edit these records in place, so no colour or keyer page may still be open on them
    // here.
    CorrDispose(&BatchLiveCorrection);
    KeyClose(&BatchLiveKeyer);
}
