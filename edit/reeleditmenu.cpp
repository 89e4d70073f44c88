// The Editing page: each button picks clips and frames on the reels by role and edits, and
// repeats until a pick is cancelled.
#include "base/error.h"
#include "clip/softclip.h"
#include "display/xgraphics.h"
#include "edit/dissolve.h"
#include "edit/dissolveedit.h"
#include "edit/reeledit.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/roles.h"

namespace {

// Runs the reel edits behind the buttons listed in EditingMenuFunctions. A button's function has
// ClipSelect fill the shared role globals (front, back, matte, effect, destination) and hands them
// to an Editing call. Later picks of the same edit pass CLIP_SELECT_KEEP, because the call at the
// end still reads what the earlier picks set. The syntax items can also act while a pick is
// waiting: they end it and make InsertReplace start its picks over. DissolveSelect is the one
// button that makes a single edit for each press instead of looping.
constexpr int kSave = CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE;
int SyntaxChanged = 0; // a syntax item pressed during an insert or replace pick

void Cut() {
    while (ClipSelect(ROLE_FRONT, kSave))
        EditingCut(FrontClipPtr, FrontFrame);
}

// Picks the roles of the syntax: source in (front), source out (back), destination in (matte),
// destination out (effect); two points of one side must be on one clip.
void InsertReplace(int replace) {
    // Loads the syntax belonging to this command, so one left in EditInsRepSyntax by the other
    // command does not carry over.
    EditInsRepSyntax = replace ? ReplaceSyntax : InsertSyntax;
    for (;;) {
        RolesClear();
        // Read again on each round, because a syntax item pressed during the picks has replaced
        // EditInsRepSyntax.
        const int mask = EditingSyntaxMask(EditInsRepSyntax);
        // Must be cleared before the picks: a flag left from an earlier round would turn a plain
        // cancel into a restart.
        SyntaxChanged = 0;
        bool picked = true;
        // Asks only for the points in the mask, in this fixed order. A mask of 7 gives three
        // picks: source in, source out, destination in.
        for (int bit : {ROLE_FRONT, ROLE_BACK, ROLE_MATTE, ROLE_EFFECT})
            if ((mask & bit) && !ClipSelect(bit, CLIP_SELECT_KEEP | CLIP_SELECT_KEEP_CURSOR)) {
                picked = false;
                break;
            }
        if (!picked) {
            if (!SyntaxChanged) return;
            continue; // the picks start again with the new syntax
        }
        // A point outside the mask gets frame -1. With mask 7 the destination clip comes from the
        // matte pick and destinationOut is -1; with mask 11 it comes from the effect pick and
        // destinationIn is -1.
        EditPoints p{};
        p.source = mask & 1 ? FrontClipPtr : BackClipPtr;
        p.sourceIn = mask & 1 ? FrontFrame : -1;
        p.sourceOut = mask & 2 ? BackFrame : -1;
        p.destination = mask & 4 ? MatteClipPtr : EffectClipPtr;
        p.destinationIn = mask & 4 ? MatteFrame : -1;
        p.destinationOut = mask & 8 ? EffectFrame : -1;
        // Clips are compared only when both points of a side were picked; otherwise one of the two
        // role pointers was not set in this round. Mask 7 compares the source clips and skips the
        // destination.
        const bool sameSource = !((mask & 3) == 3) || FrontClipPtr == BackClipPtr;
        const bool sameDestination = !((mask & 12) == 12) || MatteClipPtr == EffectClipPtr;
        if (!sameSource || !sameDestination ||
            !EditingInsertReplace(replace, EditInsRepSyntax, p)) {
            // Mismatched clips or a refused edit end the whole command, not just this round, and
            // drop the roles and the selected frames.
            ringbell();
            RolesClear();
            ClipClearSelectedFrames();
            return;
        }
    }
}
void Insert() {
    InsertReplace(0);
}
void ReplaceReel() {
    InsertReplace(1);
}
// Ends a waiting pick through ClipSelectResetFlag. SyntaxChanged tells InsertReplace that this was
// no cancel, so it restarts with the syntax stored here.
void InsertSyntaxChanged() {
    EditInsRepSyntax = InsertSyntax;
    SyntaxChanged = 1;
    ClipSelectResetFlag = 1;
}
void ReplaceSyntaxChanged() {
    EditInsRepSyntax = ReplaceSyntax;
    SyntaxChanged = 1;
    ClipSelectResetFlag = 1;
}

void Splice() {
    while (ClipSelect(ROLE_FRONT | ROLE_BACK, CLIP_SELECT_KEEP | CLIP_SELECT_KEEP_CURSOR)) {
        // Only mode 0 asks for a destination. The mode is read after the two clips are picked, so
        // a change made by then counts for this splice.
        if (SpliceMode == 0 &&
            !ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP | CLIP_SELECT_KEEP_CURSOR))
            return;
        EditingSplice(FrontClipPtr, FrontFrame, BackClipPtr, BackFrame, SpliceMode, DestinationReel,
                      DestinationClip);
    }
}

void SwapShot() {
    // The front clip is picked first and the matte clip second, but EditingSwapShot takes the
    // matte pair as its first arguments.
    while (ClipSelect(ROLE_FRONT, CLIP_SELECT_KEEP_CURSOR)) {
        if (!ClipSelect(ROLE_MATTE, CLIP_SELECT_KEEP | CLIP_SELECT_CLEAR | CLIP_SELECT_KEEP_CURSOR))
            return;
        EditingSwapShot(MatteClipPtr, MatteFrame, FrontClipPtr, FrontFrame);
    }
}

// Copy and move: an audio track goes to a back pick, frames, clips and reels to a destination.
void CopyOrMove(int move) {
    // Taken once for each press, so a mode changed while the loop runs applies from the next
    // press.
    const int mode = move ? MoveMode : CopyMode;
    while (ClipSelect(ROLE_FRONT, CLIP_SELECT_KEEP_CURSOR)) {
        if (mode == 0) {
            if (!ClipSelect(ROLE_BACK, CLIP_SELECT_KEEP | kSave)) return;
            // The same clip picked twice ends the command. For a move, going on would set the
            // track and then clear it on that one clip.
            if (BackClipPtr == FrontClipPtr) {
                RolesClear();
                return;
            }
            MoClip* from = FrontClipPtr->SoftClip;
            if (MoClip* audio = getSoftAudioClip(from)) {
                setSoftAudioClip(BackClipPtr->SoftClip, audio, getSoftAudioLabel(from),
                                 getSoftAudioSlip(from), getSoftAudioWindow(from));
                // The source is cleared last, since the label, slip and window are read from it
                // for the call above.
                if (move) setSoftAudioClip(from, nullptr, "", 0, 0);
            }
            // A front clip without audio changes nothing, and the loop goes on to the next pick.
            continue;
        }
        if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP | CLIP_SELECT_SAVE)) return;
        if (move)
            EditingMove(FrontClipPtr, FrontFrame, mode, DestinationReel, DestinationClip);
        else
            EditingCopy(FrontClipPtr, FrontFrame, mode, DestinationReel, DestinationClip);
    }
}
void Copy() {
    CopyOrMove(0);
}
void Move() {
    CopyOrMove(1);
}

void RepeatEdit() {
    while (ClipSelect(ROLE_FRONT | ROLE_DESTINATION, kSave))
        EditingRepeat(FrontClipPtr, FrontFrame, RepeatMode, RepeatNumeric.value, DestinationReel,
                      DestinationClip);
}

void Delete() {
    while (ClipSelect(ROLE_FRONT, kSave)) {
        // Mode 3 asks for confirmation for every picked clip, and a refusal leaves the loop rather
        // than skipping that clip.
        if (DeleteMode == 3 && !MenuCheckConfirm(nullptr)) return;
        EditingDelete(FrontClipPtr, FrontFrame, DeleteMode);
    }
}

// Delete mode 4 is no mode to delete with: choosing it erases all the reels at once (after the
// confirmation) and the mode chosen before comes back.
int PreviousDeleteMode = 2;
// Remembers each ordinary mode. After choosing 1 and then 4, DeleteMode is back at 1 before the
// erase is even asked for, so Delete does not run with 4. The menu is then updated to show the
// restored value.
void DeleteModeChosen() {
    if (DeleteMode != 4) {
        PreviousDeleteMode = DeleteMode;
        return;
    }
    DeleteMode = PreviousDeleteMode;
    ReelsEraseConfirm();
    MenuUpdate(&DeleteMode, 1);
    MenuReDraw = 1;
}

void DissolveSelect() {
    // Types 0 and 1 join two clips and need a back pick. Other types use the front clip alone and
    // pass a null back clip, in which case BackFrame belongs to no pick of this edit.
    const int roles = CrossFadeType <= 1 ? ROLE_FRONT | ROLE_BACK : ROLE_FRONT;
    if (!ClipSelect(roles, CLIP_SELECT_KEEP_CURSOR)) return;
    if (!ClipSelect(ROLE_DESTINATION, CLIP_SELECT_KEEP | CLIP_SELECT_SAVE)) return;
    EditingDissolveEdit(FrontClipPtr, FrontFrame, CrossFadeType <= 1 ? BackClipPtr : nullptr,
                        BackFrame, DestinationReel, DestinationClip);
}

// Used by the RepeatCount row, whose value is the record RepeatNumeric and not a plain integer
// like the modes.
constexpr uint32_t kReelNumber = 0x226;

} // namespace

// Mode rows without a function only store their value, which the matching button reads when it
// runs. DeleteMode has its function one column later than the syntax rows. The row with
// MENU_TYPE_END closes the table and must stay last.
MenuFunctionRecord EditingMenuFunctions[] = {
    {"Cut", MENU_TYPE_BUTTON, 0x29a, nullptr, Cut, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"Insert", MENU_TYPE_BUTTON, 0x29a, nullptr, Insert, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"InsertSyntax", MENU_TYPE_INT, 0x213, &InsertSyntax, InsertSyntaxChanged, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Splice", MENU_TYPE_BUTTON, 0x29a, nullptr, Splice, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SpliceMode", MENU_TYPE_INT, 0x213, &SpliceMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Replace", MENU_TYPE_BUTTON, 0x29a, nullptr, ReplaceReel, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ReplaceSyntax", MENU_TYPE_INT, 0x213, &ReplaceSyntax, ReplaceSyntaxChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"SwapShot", MENU_TYPE_BUTTON, 0x29a, nullptr, SwapShot, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"SwapSyntax", MENU_TYPE_INT, 0x213, &SwapSyntax, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"DissolveSelect", MENU_TYPE_BUTTON, 0x29a, nullptr, DissolveSelect, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DissolveSyntax", MENU_TYPE_INT, 0x213, &DissolveSyntax, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DissolveMode", MENU_TYPE_INT, 0x213, &DissolveMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Copy", MENU_TYPE_BUTTON, 0x29a, nullptr, Copy, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"CopyMode", MENU_TYPE_INT, 0x213, &CopyMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Repeat", MENU_TYPE_BUTTON, 0x29a, nullptr, RepeatEdit, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"RepeatMode", MENU_TYPE_INT, 0x213, &RepeatMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"RepeatCount", MENU_TYPE_INT, kReelNumber, &RepeatNumeric, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"Move", MENU_TYPE_BUTTON, 0x29a, nullptr, Move, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"MoveMode", MENU_TYPE_INT, 0x213, &MoveMode, nullptr, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"Delete", MENU_TYPE_BUTTON, 0x29a, nullptr, Delete, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"DeleteMode", MENU_TYPE_INT, 0x213, &DeleteMode, nullptr, DeleteModeChosen, 0, nullptr,
     MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};
