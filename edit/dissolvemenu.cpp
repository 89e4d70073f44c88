// The rows of the mix and dissolve pages (the mix page's first), their setup-file records, and
// the dissolve page's end.
#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "display/graphics.h"
#include "edit/dissolve.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipselect.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <algorithm>
#include <cstdio>

namespace {

// Shared by the load, save and remove records of the mix page, so a name left by one is what the
// others find. The records give its size as LIBRARY_PATH_SIZE, so the two must stay equal. MixEnd
// does not clear it.
char MixFileName[LIBRARY_PATH_SIZE] = "";
// The dissolve page's counterpart, shared by its three records in the same way but emptied by
// DissolveEndPage.
char DissolveFileName[LIBRARY_PATH_SIZE] = "";

// Set when the page's clips were picked with its own Select (entered from the Effects page,
// with no soft edit to take them from): the overlap is then the end of the outgoing clip, and
// it moves with the rate.
bool SelectedHere = false;

// The loader names the setup it loaded ("Untitled") back into the page's file-name buffer.
void MixLoad(const char* name) {
    // MixLoadFromLibrary writes the setup name over its argument, so it needs a writable buffer
    // and cannot take the const name. The separate copy also keeps the final snprintf from reading
    // and writing the same memory when name is MixFileName itself.
    char copy[LIBRARY_PATH_SIZE];
    std::snprintf(copy, sizeof copy, "%s", name);
    MixLoadFromLibrary(copy);
    // When the file's header cannot be read the loader leaves its argument alone, and the
    // requested name is stored here instead of "Untitled".
    std::snprintf(MixFileName, sizeof MixFileName, "%s", copy);
}

LibraryFileRecord MixLoadRecord = {MixFileName, LIBRARY_PATH_SIZE, 0,
                                   MixLoad,     MixDirectory,      MixExtension};
LibraryFileRecord MixSaveRecord = {MixFileName,        LIBRARY_PATH_SIZE, 0,
                                   MixSaveFromLibrary, MixDirectory,      MixExtension};
LibraryFileRecord MixRemoveRecord = {MixFileName,      LIBRARY_PATH_SIZE, 0,
                                     LibraryRemoveAll, MixDirectory,      MixExtension};
// No wrapper like MixLoad is needed: DissolveLoadFromLibrary takes a const name and writes nothing
// back, so the typed name stays in the buffer.
LibraryFileRecord DissolveLoadRecord = {
    DissolveFileName,        LIBRARY_PATH_SIZE, 0,
    DissolveLoadFromLibrary, DissolveDirectory, DissolveExtension};
LibraryFileRecord DissolveSaveRecord = {
    DissolveFileName,        LIBRARY_PATH_SIZE, 0,
    DissolveSaveFromLibrary, DissolveDirectory, DissolveExtension};
LibraryFileRecord DissolveRemoveRecord = {DissolveFileName, LIBRARY_PATH_SIZE, 0,
                                          LibraryRemoveAll, DissolveDirectory, DissolveExtension};

// Unlike DissolveEndPage, this asks for no confirmation and hands nothing over.
void MixEnd() {
    ModuleEnd(&MixInfo);
}

// Leaving the dissolve page: state 0 keeps the edit (handed to the dissolve parameters), any
// other discards it after a confirmation.
void DissolveEndPage() {
    // Read once, so that the same value decides both the confirmation and the hand-over below.
    // With no picked item the edit is kept.
    const int state = PickItem ? PickItem->state : 0;
    // The check comes before anything is changed, so a declined confirmation leaves the page, its
    // clips and its file name as they were.
    if (state != 0 && !MenuCheckConfirm(nullptr)) {
        MessageDisplay(0, "CONFIRM : ABORTED");
        return;
    }
    PushMenu(-1);
    MenuDisplay();
    ModuleEnd(&DissolveInfo);
    // The length handed over is the page's total frame count, not the dissolve rate. These globals
    // are read after ModuleEnd, so the record gets what they hold once it has run.
    if (state == 0) {
        DissolveParamsRecord.length = ModuleFramesNumeric.value;
        DissolveParamsRecord.type = DissolveOperation;
        DissolveParamsRecord.renderingMode = DissolveInfo.FieldMode;
        DissolveParamsRecord.channel = DissolveChannels;
    }
    // Reset whether the edit was kept or discarded: the next visit starts without a file name, and
    // FollowRate does nothing until SelectClips has run again.
    DissolveFileName[0] = 0;
    SelectedHere = false;
    MenuGhostFunction = nullptr;
    MenuReDraw = 1;
}

// Used by the process rows of both pages; it passes no module, so the choice between mix and
// dissolve is not made here.
void Process() {
    ModuleProcess();
}

// Moves the start of the overlap so that it still ends on the outgoing clip's last frame. With 100
// frames and a rate of 20 the start becomes 80, covering frames 80 to 99; a rate of 120 would give
// -20 and is held at 0. Clips that were not picked by SelectClips keep their offsets.
void FollowRate() {
    ClipRecord* out = DissolveInfo.Clip[0];
    if (!SelectedHere || !out) return;
    DissolveInfo.FrontFrame = DissolveInfo.Offset[0] =
        std::max(0, out->Frames - int(DissolveRateNumeric.value));
    ModuleUpdateSetup(&DissolveInfo);
}

// Select: the outgoing clip, the incoming clip and the destination picked on the reels; the
// dissolve runs over the last frames of the one and the first of the other, at the rate on the
// page as far as the shorter clip allows. Process makes its frames at the destination.
void SelectClips() {
    // A selection that fails stops here, before DissolveInfo is touched, so the clips of an
    // earlier selection remain.
    if (!ClipSelect(ROLE_FRONT | ROLE_BACK | ROLE_DESTINATION,
                    CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE))
        ErrorAbort();
    ClipRecord* out = FrontClipPtr;
    ClipRecord* in = BackClipPtr;
    // Both pointers are dereferenced below without another test, so control must not pass this
    // line with either of them null.
    if (!out || !in) ErrorAbort();
    // Rate 30 with clips of 100 and 12 frames gives 12. The inner max keeps the upper bound at 1
    // or more even for an empty clip, because std::clamp is undefined when its upper bound is
    // below its lower one.
    const int rate = std::clamp(int(DissolveRateNumeric.value), 1,
                                std::max(1, std::min(out->Frames, in->Frames)));
    DissolveInfo.Clip[0] = out;
    DissolveInfo.Clip[1] = in;
    // With 100 outgoing frames and a rate of 12 the overlap starts at frame 88. The front frame
    // and the offset are set together here and in FollowRate, and must stay equal.
    DissolveInfo.FrontFrame = DissolveInfo.Offset[0] = std::max(0, out->Frames - rate);
    DissolveInfo.BackFrame = DissolveInfo.Offset[1] = 0;
    DissolveInfo.Quick = 0;
    // From here on, rate and length changes move the outgoing offset through FollowRate.
    SelectedHere = true;
    // Receives the limited rate, not the number on the page, and runs once the clips and offsets
    // are in place.
    DissolveSetup(rate);
    Log("DISSOLVE : %s into %s, rate %d\n", out->name, in->name, rate);
    MenuReDraw = 1;
}

// Fits a handler that takes the numeric phase into the table's column of functions without
// arguments. The inner static_cast makes the compiler reject a handler of another signature. The
// caller has to convert the pointer back to void (*)(int) before calling it, since a call through
// the wrong type is undefined.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// Derives the rate from an edited total length. The clips share the dissolve frames, so total = f1
// + f2 - rate: clips of 100 and 80 frames with a total of 160 give a rate of 20. Phases other than
// the end of a drag, a stored value or a plus or minus step are ignored.
void DissolveFramesChanged(int phase) {
    if (phase != NUMERIC_DRAG_END && phase != NUMERIC_STORED && phase != NUMERIC_PLUS &&
        phase != NUMERIC_MINUS)
        return;
    const int value = ModuleFramesNumeric.value;
    // A shorter total may leave the current frame beyond the end; frame 170 with a new total of
    // 160 is pulled back to 160 before the maximum drops. ModuleFrameChanged runs only when the
    // frame had to move.
    if (ModuleFrameNumeric.value > value) {
        ModuleFrameNumeric.value = value;
        ModuleFrameChanged();
    }
    ModuleFrameNumeric.maximum = value;
    // A missing clip counts as zero frames.
    const int f1 = DissolveInfo.Clip[0] ? DissolveInfo.Clip[0]->Frames : 0;
    const int f2 = DissolveInfo.Clip[1] ? DissolveInfo.Clip[1]->Frames : 0;
    DissolveSetRate(f1 + f2 - value);
    // Must follow DissolveSetRate, because FollowRate takes no argument and works from the rate
    // held in DissolveRateNumeric.
    FollowRate();
    ModuleCurrentFrame();
}

// The other direction from DissolveFramesChanged: the rate is what was edited, so it goes straight
// to DissolveSetRate, and the outgoing offset follows when the clips were picked here. The same
// phases are ignored.
void DissolveRateChanged(int phase) {
    if (phase != NUMERIC_DRAG_END && phase != NUMERIC_STORED && phase != NUMERIC_PLUS &&
        phase != NUMERIC_MINUS)
        return;
    DissolveSetRate(DissolveRateNumeric.value);
    FollowRate();
    ModuleCurrentFrame();
}

// Flag word of the rows bound to an editable number on both pages, except DissolveFrames, which
// has 0x22.
constexpr uint32_t kNumber = 0x226;

} // namespace

// Rows bound to one variable form a choice, and the number after the two function columns is the
// value each stands for: MixShowFront, MixShowBack and MixShowResult set MixInfo.Show to 1, 2 or
// 15. The quick type and mode rows edit the same variables as the full rows but have no function
// to run, so a new side effect added to a full row does not reach them. MixQuickMix differs in
// having its own value. The row with the empty name and MENU_TYPE_END must stay last.
MenuFunctionRecord DissolveMenuFunctions[] = {
    // The mix page.
    {"MixSelect", MENU_TYPE_BUTTON, 0x29a, nullptr, MixSelect, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MixSame", MENU_TYPE_BUTTON, 0x21a, nullptr, MixSame, ErrorAbort, 0, nullptr, MenuPickRect,
     nullptr},
    {"MixEdit", MENU_TYPE_BUTTON, 0x21a, nullptr, MixEdit, ErrorAbort, 0, nullptr, MenuPickRect,
     nullptr},
    {"MixEnd", MENU_TYPE_BUTTON, 0x29a, nullptr, MixEnd, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MixDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"MixOn", MENU_TYPE_BOOLEAN, 0x21a, &MixInfo.Quick, nullptr, nullptr, 1, nullptr, MenuPickRect,
     nullptr},
    {"MixSetMenu", MENU_TYPE_INT, 0x213, &MixInfo.SetMenu, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MixShowFront", MENU_TYPE_INT, 0x213, &MixInfo.Show, ModuleSetDisplay, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"MixShowBack", MENU_TYPE_INT, 0x213, &MixInfo.Show, ModuleSetDisplay, nullptr, 2, nullptr,
     MenuPickRect, nullptr},
    {"MixShowResult", MENU_TYPE_INT, 0x213, &MixInfo.Show, ModuleSetDisplay, nullptr, 15, nullptr,
     MenuPickRect, nullptr},
    {"MixType", MENU_TYPE_INT, 0x213, &MixOperation, ModuleSetOperation, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MixQuickType", MENU_TYPE_INT, 0x213, &MixOperation, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MixLoad", MENU_TYPE_TEXT, 0x28e, &MixLoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MixSave", MENU_TYPE_TEXT, 0x28e, &MixSaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MixRemove", MENU_TYPE_TEXT, 0x28e, &MixRemoveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MixFrameMode", MENU_TYPE_BOOLEAN, 0x343, &MixInfo.FieldMode, ModuleSetProcessingMode, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"MixFieldMode", MENU_TYPE_BOOLEAN, 0x343, &MixInfo.FieldMode, ModuleSetProcessingMode, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"MixQuickFrameMode", MENU_TYPE_BOOLEAN, 0x343, &MixInfo.FieldMode, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"MixQuickFieldMode", MENU_TYPE_BOOLEAN, 0x343, &MixInfo.FieldMode, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"MixProcess", MENU_TYPE_BUTTON, 0x1a, nullptr, Process, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"MixMix", MENU_TYPE_FLOAT, kNumber, &MixValue, PHASED(Module_NC_Param), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"MixQuickMix", MENU_TYPE_FLOAT, kNumber, &MixQuickValue, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    // The dissolve page.
    {"DissolveEnd", MENU_TYPE_BUTTON, 0x29a, nullptr, nullptr, DissolveEndPage, 0, nullptr,
     MenuPickRect, nullptr},
    {"DissolveDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"DissolveSetMenu", MENU_TYPE_INT, 0x213, &DissolveInfo.SetMenu, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DissolveShowFront", MENU_TYPE_INT, 0x213, &DissolveInfo.Show, ModuleSetDisplay, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"DissolveShowBack", MENU_TYPE_INT, 0x213, &DissolveInfo.Show, ModuleSetDisplay, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"DissolveShowResult", MENU_TYPE_INT, 0x213, &DissolveInfo.Show, ModuleSetDisplay, nullptr, 15,
     nullptr, MenuPickRect, nullptr},
    {"DissolveType", MENU_TYPE_INT, 0x213, &DissolveOperation, ModuleSetOperation, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DissolveQuickType", MENU_TYPE_INT, 0x213, &DissolveOperation, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DissolveLoad", MENU_TYPE_TEXT, 0x28e, &DissolveLoadRecord, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DissolveSave", MENU_TYPE_TEXT, 0x28e, &DissolveSaveRecord, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DissolveRemove", MENU_TYPE_TEXT, 0x28e, &DissolveRemoveRecord, LibraryFileInit, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DissolveFrameMode", MENU_TYPE_BOOLEAN, 0x343, &DissolveInfo.FieldMode,
     ModuleSetProcessingMode, nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DissolveFieldMode", MENU_TYPE_BOOLEAN, 0x343, &DissolveInfo.FieldMode,
     ModuleSetProcessingMode, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"DissolveQuickFrameMode", MENU_TYPE_BOOLEAN, 0x343, &DissolveInfo.FieldMode, nullptr, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"DissolveQuickFieldMode", MENU_TYPE_BOOLEAN, 0x343, &DissolveInfo.FieldMode, nullptr, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"DissolveFrames", MENU_TYPE_INT, 0x22, &ModuleFramesNumeric, PHASED(DissolveFramesChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"DissolveMix", MENU_TYPE_FLOAT, kNumber, &DissolveValue, PHASED(Module_NC_Param), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"DissolveRate", MENU_TYPE_INT, kNumber, &DissolveRateNumeric, PHASED(DissolveRateChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"QuickDissolveRate", MENU_TYPE_INT, kNumber, &QuickDissolveRateNumeric, nullptr, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"CrossFadeType", MENU_TYPE_INT, 0x213, &CrossFadeType, UpdateShowCrossFadeTrail, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"CrossFadeTrail", MENU_TYPE_INT, kNumber, &CrossFadeTrail, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ShowCrossFadeTrail", MENU_TYPE_BOOLEAN, 0, &ShowCrossFadeTrailFlag, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ShowCrossFadeLength", MENU_TYPE_BOOLEAN, 0, &ShowCrossFadeLengthFlag, nullptr, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"RealTimeProcess", MENU_TYPE_BOOLEAN, 0x213, &RealTimeProcess, nullptr, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    // The page entered from the Effects page picks its own clips and makes the frames.
    {"DissolveClipsSelect", MENU_TYPE_BUTTON, 0x29a, nullptr, SelectClips, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"DissolveProcess", MENU_TYPE_BUTTON, 0x1a, nullptr, Process, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
