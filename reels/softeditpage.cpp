// The soft-edit reel and its page: loading the view clip as a montage view on reel 19, the hot
// keys that trim and slide its shots and transitions, and putting the edited view in place of
// the original when soft editing ends.
#include "reels/softeditpage.h"

#include "base/error.h"
#include "base/eval.h"
#include "base/log.h"
#include "clip/cliphooks.h"
#include "clip/moclasses.h"
#include "clip/softclip.h"
#include "display/xgraphics_events.h"
#include "menu/keyboard.h"
#include "menu/menu.h"
#include "reels/reeldraw.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>
#include <vector>

MoClip* SoftEditOriginal = nullptr;
MoMontage* SoftEditMontage = nullptr;
int SoftEditFrame = 0;
int SoftEditChanged = 0;
int (*SoftEditPlayFrame)() = nullptr;
void (*SoftEditShowPlayFrame)(int frame) = nullptr;

namespace {

constexpr int ERR_NO_CENTRE_CLIP = 591;

ClipRecord* ViewRecord() {
    return SoftEditMontage ? ReelClipOfObject(SoftEditMontage, nullptr, nullptr) : nullptr;
}

void Release() {
    if (SoftEditOriginal) SoftEditOriginal->unref();
    if (SoftEditMontage) SoftEditMontage->unref();
    SoftEditOriginal = nullptr;
    SoftEditMontage = nullptr;
    SoftEditChanged = 0;
}

void EmptyReel() {
    while (!Clip[REEL_SOFT_EDIT].empty()) {
        MoClip* object = Clip[REEL_SOFT_EDIT].back()->SoftClip;
        if (object)
            SoftClipRemoveFromDesktop(object);
        else
            ClipDelete(REEL_SOFT_EDIT, int(Clip[REEL_SOFT_EDIT].size()) - 1);
    }
}

void Show() {
    const ClipRecord* c = ViewRecord();
    const int n = c ? c->Frames : 0;
    SoftEditFrame = std::clamp(SoftEditFrame, 0, std::max(0, n - 1));
    ReelCenterClip(REEL_SOFT_EDIT, 0, SoftEditFrame);
    ReelReDraw = 1;
}

MoMontage* Montage() {
    if (!SoftEditMontage || !ViewRecord()) Error(ERR_SOFT_EDIT_EMPTY);
    return SoftEditMontage;
}

// The edit at the current frame: the shot there (the later one inside a transition).
void Edit(SoftEditKey key) {
    MoMontage* m = Montage();
    MoClip* clip = nullptr;
    int first = 0, last = 0;
    const int k = montageGetShotAt(m, SoftEditFrame, 0, &clip, &first, &last, nullptr);
    if (k < 0) Error(ERR_SOFT_EDIT_EMPTY);
    MoShot* next = m->getShot(k + 1);
    const bool hasNext = next != nullptr;
    std::vector<SoftShotRange> c;
    switch (key) {
    case SOFT_TRIM_ADD_OUT:
        c = {{k, first, last + 1}};
        break;
    case SOFT_TRIM_DEL_OUT:
        c = {{k, first, last - 1}};
        break;
    case SOFT_TRIM_ADD_IN:
        c = {{k, first - 1, last}};
        break;
    case SOFT_TRIM_DEL_IN:
        c = {{k, first + 1, last}};
        break;
    case SOFT_SLIDE_FWD_OUT:
        c = {{k, first + 1, last + 1}};
        break;
    case SOFT_SLIDE_BWD_OUT:
        c = {{k, first - 1, last - 1}};
        break;
    case SOFT_SLIDE_FWD_TRX:
    case SOFT_SLIDE_BWD_TRX:
    case SOFT_SLIDE_FWD_IN:
    case SOFT_SLIDE_BWD_IN: {
        if (!hasNext) return; // nothing follows the last shot
        const int d = key == SOFT_SLIDE_FWD_TRX || key == SOFT_SLIDE_FWD_IN ? 1 : -1;
        if (key == SOFT_SLIDE_FWD_TRX || key == SOFT_SLIDE_BWD_TRX)
            c = {{k, first, last + d}, {k + 1, next->getFirst() + d, next->getLast()}};
        else
            c = {{k + 1, next->getFirst() + d, next->getLast() + d}};
        break;
    }
    default:
        return;
    }
    montageSetShotRanges(m, c);
    SoftEditChanged = 1;
    // Frame-table level now; the transitions touched render in the background.
    m->render(0);
    SoftEditSchedule(m);
    Show();
    // The player takes the new length (its frames are the reel's) and shows the frame.
    if (ClipHooks.playSetViewerClip) ClipHooks.playSetViewerClip(ViewRecord());
    if (SoftEditShowPlayFrame) SoftEditShowPlayFrame(SoftEditFrame);
}

void Move(SoftEditKey key) {
    MoMontage* m = Montage();
    const int n = ViewRecord()->Frames;
    int f = SoftEditFrame;
    switch (key) {
    case SOFT_CLIP_START: {
        // The first frame of the shot at the frame; from there, that of the previous shot.
        int start = 0, pos = 0;
        const int k = montageGetShotAt(m, f, 0, nullptr, &start, nullptr, &pos);
        f -= pos - start;
        if (f == SoftEditFrame && k > 0 &&
            montageGetShotAt(m, f - 1, 0, nullptr, &start, nullptr, &pos) >= 0)
            f = f - 1 - (pos - start);
        break;
    }
    case SOFT_CLIP_END: {
        // The last frame of the shot at the frame; from there, that of the next shot.
        int end = 0, pos = 0;
        montageGetShotAt(m, f, 1, nullptr, nullptr, &end, &pos);
        const int to = f + (end - pos);
        if (to == f && f + 1 < n) {
            montageGetShotAt(m, f + 1, 0, nullptr, nullptr, &end, &pos);
            f = f + 1 + (end - pos);
        } else {
            f = to;
        }
        break;
    }
    case SOFT_NEXT_FRAME:
        ++f;
        break;
    case SOFT_PREV_FRAME:
        --f;
        break;
    case SOFT_NEXT_TRX: {
        MoTransition* t = nullptr;
        if (montageGetTrxAt(m, f + 1, 1, &t, nullptr) >= 0) f = t->position;
        break;
    }
    case SOFT_PREV_TRX: {
        int best = -1;
        for (int i = 0; i < m->getNumberTransitions(); ++i) {
            const int p = m->getTransition(i)->position;
            if (p < f && p > best) best = p;
        }
        if (best >= 0) f = best;
        break;
    }
    default:
        return;
    }
    SoftEditFrame = std::clamp(f, 0, std::max(0, n - 1));
    Show();
    if (SoftEditShowPlayFrame) SoftEditShowPlayFrame(SoftEditFrame);
}

// The menu rows' actions.
template <SoftEditKey K>
void HotKeyAction() {
    SoftEditHotKey(K);
}

// The keys while soft editing: the hot keys, every other key to the handler that was there.
void (*KeysBelow)(int device) = nullptr;
void SoftEditKeys(int device) {
    if (!SoftEditKeyEvent(device) && KeysBelow) KeysBelow(device);
}

void SoftEditEnter() {
    SoftEditLoadReel();
    // The page is pushed after this: the handler stays with the page below, where it passes every
    // key on once soft editing has ended.
    if (KeyboardEventFunction != SoftEditKeys) {
        KeysBelow = KeyboardEventFunction;
        KeyboardEventFunction = SoftEditKeys;
    }
}

// Back to the player: it shows the clip now in the original's place.
void SoftEditLeave() {
    ClipRecord* c = SoftEditUnload(1);
    if (c && ClipHooks.playSetViewerClip) ClipHooks.playSetViewerClip(c);
}

// The edit goes in place now, and editing goes on from it.
void SoftEditCommitNow() {
    const int frame = SoftEditFrame;
    ClipRecord* c = SoftEditUnload(1);
    short reel = -1, pos = -1;
    if (!c || !ReelFindClip(c, &reel, &pos)) return;
    RoleSet(ROLE_VIEW, reel, pos, frame);
    SoftEditLoadReel();
}

} // namespace

void SoftEditLoadReel() {
    ClipRecord* view = ViewClipPtr;
    if (view && SoftEditMontage && view == ViewRecord()) { // already on the reel
        SoftEditMenuEnabled = 1;
        Show();
        return;
    }
    if (!view || !view->SoftClip || view->Frames == 0) Error(ERR_SOFT_NOT_EDITABLE);
    // A reload starts again from the clip as it is on its reel.
    Release();
    EmptyReel();
    MoClip* original = view->SoftClip;
    MoMontage* m = montageView(original, 0, view->Frames - 1);
    if (!m) Error(ERR_SOFT_NOT_EDITABLE);
    original->ref();
    SoftEditOriginal = original;
    SoftEditMontage = m; // the reference montageView gave
    m->render(0);
    if (ClipRecord* c = ViewRecord()) ReelMoveClip(c, REEL_SOFT_EDIT, -1);
    SoftEditFrame =
        std::clamp(SoftEditPlayFrame ? SoftEditPlayFrame() : int(ViewFrame), 0, view->Frames - 1);
    SoftEditChanged = 0;
    SoftEditMenuEnabled = 1;
    ReelSetDefaultVisibility(REEL_SOFT_EDIT, 1);
    if (ClipHooks.playSetViewerClip) ClipHooks.playSetViewerClip(ViewRecord());
    Show();
}

ClipRecord* SoftEditUnload(int commit) {
    ClipRecord* result =
        SoftEditOriginal ? ReelClipOfObject(SoftEditOriginal, nullptr, nullptr) : nullptr;
    if (commit && SoftEditChanged && SoftEditMontage && SoftEditOriginal) {
        short reel = -1, pos = -1;
        if (ReelClipOfObject(SoftEditOriginal, &reel, &pos) && reel != REEL_SOFT_EDIT) {
            if (ClipHooks.saveDesktop) ClipHooks.saveDesktop();
            // The edited view goes after the original, which then leaves the desktop.
            softMove(SoftEditMontage, reel, pos);
            SoftClipRemoveFromDesktop(SoftEditOriginal);
            short at = -1, index = -1;
            result = ReelClipOfObject(SoftEditMontage, &at, &index);
            if (result) {
                ReelCenterClip(at, index, SoftEditFrame);
                Log("SOFT EDIT : clip %s replaced by its edit of %d frames\n",
                    result->name[0] ? result->name : "<untitled>", int(result->Frames));
            }
        }
    }
    Release();
    EmptyReel();
    SoftEditMenuEnabled = 0;
    // Pages that draw the reels they do not place would otherwise draw the emptied soft-edit
    // reel where the soft-edit page had it, partly uncovered by their own reels.
    ReelSetDefaultVisibility(REEL_SOFT_EDIT, 0);
    ReelReDraw = 1;
    return result;
}

ClipRecord* SoftEditGetClipStruct() {
    return ViewRecord();
}

MoClip* SoftEditGetTWSoftClip() {
    MoClip* clip = nullptr;
    if (!ViewRecord() ||
        montageGetShotAt(SoftEditMontage, SoftEditFrame, 0, &clip, nullptr, nullptr, nullptr) < 0)
        return nullptr;
    return clip && clip->isA(MB_CLASS_VTW) ? clip : nullptr;
}

void SoftEditRender(MoClip* clip, int reel, int pos) {
    if (!clip) return;
    clip->render(GlobalComputeMode);
    short at = -1, index = -1;
    ClipRecord* c = ReelClipOfObject(clip, &at, &index);
    if (!c) return;
    if (at != reel) {
        softMove(clip, short(reel), short(pos));
        ReelFindClip(c, &at, &index);
    }
    if (c == ViewRecord()) SoftEditChanged = 1;
    ReelCenterClip(at, index, at == REEL_SOFT_EDIT ? SoftEditFrame : 0);
    if (at == REEL_SOFT_EDIT && ClipHooks.playSetViewerClip) ClipHooks.playSetViewerClip(c);
}

void SoftEditMenuInit() {
    // The clip centred on the reel pressed last (not the destination the last process left);
    // with Alt held the player asks for the clip on the reels instead.
    const int reel = ReelPressed >= 0 && ReelPressed < REEL_OFF_DESKTOP ? ReelPressed : 0;
    if (!(KeyboardCheckStatus() & 4) && ReelFindCenterClip(reel) < 0) Error(ERR_NO_CENTRE_CLIP);
    if (ClipHooks.play) ClipHooks.play(reel);
}

void SoftEditMenuUnInit() {
    if (ClipHooks.endPlay) ClipHooks.endPlay();
    SoftEditUnload(1);
}

void SoftEditUpdateReel() {
    if (!SoftEditMenuEnabled || !ViewRecord()) return;
    if (SoftEditPlayFrame) SoftEditFrame = SoftEditPlayFrame();
    Show();
}

int SoftEditUpdateMenus() {
    return 0;
}

void SoftEditHotKey(SoftEditKey key) {
    switch (key) {
    case SOFT_CLIP_START:
    case SOFT_CLIP_END:
    case SOFT_NEXT_FRAME:
    case SOFT_PREV_FRAME:
    case SOFT_NEXT_TRX:
    case SOFT_PREV_TRX:
        Move(key);
        break;
    default:
        Edit(key);
        break;
    }
}

int SoftEditKeyEvent(int key) {
    struct Binding {
        const int16_t* code;
        SoftEditKey key;
    };
    static const Binding bindings[] = {
        {&HotKey_Softedit_ClipStart, SOFT_CLIP_START},
        {&HotKey_Softedit_ClipEnd, SOFT_CLIP_END},
        {&HotKey_Softedit_NextFrame, SOFT_NEXT_FRAME},
        {&HotKey_Softedit_PrevFrame, SOFT_PREV_FRAME},
        {&HotKey_Softedit_NextTrx, SOFT_NEXT_TRX},
        {&HotKey_Softedit_PrevTrx, SOFT_PREV_TRX},
        {&HotKey_Softedit_TrimAddFrameOut, SOFT_TRIM_ADD_OUT},
        {&HotKey_Softedit_TrimDelFrameOut, SOFT_TRIM_DEL_OUT},
        {&HotKey_Softedit_TrimAddFrameIn, SOFT_TRIM_ADD_IN},
        {&HotKey_Softedit_TrimDelFrameIn, SOFT_TRIM_DEL_IN},
        {&HotKey_Softedit_SlideFwdTrx, SOFT_SLIDE_FWD_TRX},
        {&HotKey_Softedit_SlideBwdTrx, SOFT_SLIDE_BWD_TRX},
        {&HotKey_Softedit_SlideFwdFrameOut, SOFT_SLIDE_FWD_OUT},
        {&HotKey_Softedit_SlideBwdFrameOut, SOFT_SLIDE_BWD_OUT},
        {&HotKey_Softedit_SlideFwdFrameIn, SOFT_SLIDE_FWD_IN},
        {&HotKey_Softedit_SlideBwdFrameIn, SOFT_SLIDE_BWD_IN},
    };
    if (!SoftEditMenuEnabled || key < 0) return 0;
    for (const Binding& b : bindings)
        if (*b.code == key) {
            SoftEditHotKey(b.key);
            return 1;
        }
    return 0;
}

// Buttons act once per press (the pen released first) and redraw the page.
constexpr uint32_t kButton = MENU_FN_WAIT_RELEASE | MENU_FN_CLEAR | MENU_FN_REDRAW_PAGE |
                             MENU_FN_REDRAW_ITEM | MENU_FN_TITLE;

#define SOFT_ROW(name, action)                                                                     \
    { name, MENU_TYPE_BUTTON, kButton, nullptr, action, nullptr, 0, nullptr, MenuPickRect, nullptr }

MenuFunctionRecord SoftEditMenuFunctions[] = {
    SOFT_ROW("SoftEdit", SoftEditEnter),
    SOFT_ROW("EndSoftEdit", SoftEditLeave),
    SOFT_ROW("SoftEditCommit", SoftEditCommitNow),
    SOFT_ROW("SoftEditClipStart", HotKeyAction<SOFT_CLIP_START>),
    SOFT_ROW("SoftEditClipEnd", HotKeyAction<SOFT_CLIP_END>),
    SOFT_ROW("SoftEditNextFrame", HotKeyAction<SOFT_NEXT_FRAME>),
    SOFT_ROW("SoftEditPrevFrame", HotKeyAction<SOFT_PREV_FRAME>),
    SOFT_ROW("SoftEditNextTrx", HotKeyAction<SOFT_NEXT_TRX>),
    SOFT_ROW("SoftEditPrevTrx", HotKeyAction<SOFT_PREV_TRX>),
    SOFT_ROW("SoftEditTrimAddFrameOut", HotKeyAction<SOFT_TRIM_ADD_OUT>),
    SOFT_ROW("SoftEditTrimDelFrameOut", HotKeyAction<SOFT_TRIM_DEL_OUT>),
    SOFT_ROW("SoftEditTrimAddFrameIn", HotKeyAction<SOFT_TRIM_ADD_IN>),
    SOFT_ROW("SoftEditTrimDelFrameIn", HotKeyAction<SOFT_TRIM_DEL_IN>),
    SOFT_ROW("SoftEditSlideFwdTrx", HotKeyAction<SOFT_SLIDE_FWD_TRX>),
    SOFT_ROW("SoftEditSlideBwdTrx", HotKeyAction<SOFT_SLIDE_BWD_TRX>),
    SOFT_ROW("SoftEditSlideFwdFrameOut", HotKeyAction<SOFT_SLIDE_FWD_OUT>),
    SOFT_ROW("SoftEditSlideBwdFrameOut", HotKeyAction<SOFT_SLIDE_BWD_OUT>),
    SOFT_ROW("SoftEditSlideFwdFrameIn", HotKeyAction<SOFT_SLIDE_FWD_IN>),
    SOFT_ROW("SoftEditSlideBwdFrameIn", HotKeyAction<SOFT_SLIDE_BWD_IN>),
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
#undef SOFT_ROW
