// The colour page: its module record, the rows of the current tonal group, the selection of the
// clips, rendering through the indirect interface, setups, and its menu functions.
#include "colour/colourpage.h"

#include "base/error.h"
#include "base/library.h"
#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "colour/colorpicker.h"
#include "colour/colourchannels.h"
#include "colour/colourindirect.h"
#include "colour/colourplain.h"
#include "colour/colourwidgets.h"
#include "colour/pagerows.h"
#include "display/graphics.h"
#include "edit/dissolve.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipinit.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/clipselect.h"
#include "reels/clipsets.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// What an indirect visit brought and what the page keeps of its own meanwhile.
struct VisitRecord {
    CorrRecord* own = nullptr;    // the page's record while the caller's is on it
    CorrRecord* backup = nullptr; // the caller's record as it came in (with backup)
    void* ownBuffer[4] = {};
    void* ownResult = nullptr;
    ColourReader reader[3] = {};
    ColourWriter writer = nullptr;
    ColourReturn done = nullptr;
    ColourExtra extra = nullptr;
    void* extraData = nullptr;
    int ownAutoKey = 1;
    int lastFrame = -1;        // frame (from 0) the images hold
    bool frameChanged = false; // the caller heard of the frame change the next render shows
    char loaded[LIBRARY_PATH_SIZE] = "";
} Visit;

ModuleParamRecord* const Rows[5] = {&ColourGain, &ColourOffset, &ColourContrast, &ColourGamma,
                                    &ColourSaturation};

// Frame steps in indirect mode: the readers fill the page's buffers; without a front reader the
// same image is corrected at the new frame.
// The extra callback hears of each frame change (invalidate 0) here, and of each change of a
// value (invalidate 1) when the page renders the same frame again.
void IndirectLoad(int frame, int, ModuleRecord* m) {
    if (frame == Visit.lastFrame) return;
    for (int i = 0; i < 3; i++)
        if (Visit.reader[i] && m->Buffer[i]) Visit.reader[i](frame + 1, m->Buffer[i]);
    Visit.lastFrame = frame;
    if (Visit.extra) Visit.extra(frame + 1, Visit.extraData, 0);
    Visit.frameChanged = true;
}

void Render(int f, int draw) {
    ColourRender(f, draw);
}

int NeedRender(int) {
    return 1;
}

void ResetAll(ModuleRecord*) {
    if (ColourRecord) {
        CorrReset(ColourRecord);
        // The frame's reset folds the editor's tree; the page shows its group open.
        ChSetCollapsedRec(ColourRecord->root, 0);
    }
    ColourSetGroup(ColourGroup);
}

void ResetSelected(int force) {
    if (!ColourRecord) return;
    for (ModuleParamRecord* row : Rows)
        if (row->channel && (force || ChGetSelected(row->channel))) {
            DissolveRemoveKeys(row->channel);
            ChSetValue(row->channel, ChGetDefaultValue(row->channel));
        }
    ColourSetGroup(ColourGroup);
}

// The rows and widgets show the record's values as they are (update mode decides whether they
// follow the frame).
void RefreshRows() {
    for (ModuleParamRecord* row : Rows)
        if (row->channel) {
            row->numeric.value = ChClipValue(row->channel, ChGetCurrentValue(row->channel));
            MenuUpdate(row, 1);
        }
    ColourWidgetsLoad();
}

// The record as the page shows it while update mode is off: its values as they are, at every
// frame (no keys), for the picture to show what the rows say.
CorrRecord* HeldRecord = nullptr;

// The roles Select picks for each selection mode: front alone, with a back, with a back and a
// matte, with a matte (a correction limited to the matte), always with the destination.
const int kSelectRoles[4] = {ROLE_FRONT, ROLE_FRONT | ROLE_BACK,
                             ROLE_FRONT | ROLE_BACK | ROLE_MATTE, ROLE_FRONT | ROLE_MATTE};

void SetupFromRoles(int roles) {
    ColourSetupClips(FrontClipPtr, roles & ROLE_BACK ? BackClipPtr : nullptr,
                     roles & ROLE_MATTE ? MatteClipPtr : nullptr);
}

void Select() {
    const int roles = kSelectRoles[std::clamp(int(ColourSelectMode), 0, 3)];
    ClipSetRecord* set = ClipSelect(roles | ROLE_DESTINATION, CLIP_SELECT_CLEAR | CLIP_SELECT_SAVE);
    if (!set) return;
    ClipSetSave(&ColourClipSet); // the roles just picked, kept for the next start too
    SetupFromRoles(roles);
}

// The clips of the last selection again (by identity, else by name) at their frames; the
// destination stays as it is (after a process, the next new clip goes before the last one).
void Same() {
    ClipSetFind(&ColourClipSet);
    SetupFromRoles(kSelectRoles[std::clamp(int(ColourSelectMode), 0, 3)]);
}

void GroupChanged() {
    ColourSetGroup(ColourGroup);
    MenuReDraw = 1;
}

char ColourFileName[LIBRARY_PATH_SIZE] = "";

// The library's load and save of a setup by name in the colour directory.
void LoadFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ColourDirectory, ColourExtension, name, path);
    if (!ColourLoadSetup(path)) Error(533, path, CorrSetupErrorText());
    ModuleBackup(&ColourInfo, 1);
    ModuleCurrentFrame();
}

void SaveFromLibrary(const char* name) {
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(ColourDirectory, ColourExtension, name, path);
    if (access(path, F_OK) == 0 && !LibraryCheckOverwrite(path)) return;
    if (!ColourSaveSetup(path)) Error(534, path);
}

LibraryFileRecord LoadRecord = {ColourFileName,  LIBRARY_PATH_SIZE, 0,
                                LoadFromLibrary, ColourDirectory,   ColourExtension};
LibraryFileRecord SaveRecord = {ColourFileName,  LIBRARY_PATH_SIZE, 0,
                                SaveFromLibrary, ColourDirectory,   ColourExtension};
LibraryFileRecord RemoveRecord = {ColourFileName,   LIBRARY_PATH_SIZE, 0,
                                  LibraryRemoveAll, ColourDirectory,   ColourExtension};

// Undo: the record as it was before the last change (flag 1 takes that snapshot, before a
// change); undoing exchanges record and snapshot, so a second undo redoes.
CorrRecord* UndoSnapshot = nullptr;

void Backup(int flag) {
    if (!ColourRecord) return;
    // With the editor, its undo covers the record's channels and the plain settings follow it
    // (colourchannels.cpp): only the page's rows are left to refresh.
    if (ColourInfo.Editor) {
        if (!flag) ColourSetGroup(ColourGroup);
        return;
    }
    if (!UndoSnapshot && !(UndoSnapshot = CorrAllocate("undo"))) return;
    if (flag) {
        CorrCopyAll(ColourRecord, UndoSnapshot);
        return;
    }
    CorrRecord* now = CorrAllocate("redo");
    if (!now) return;
    CorrCopyAll(ColourRecord, now);
    CorrCopyAll(UndoSnapshot, ColourRecord);
    CorrCopyAll(now, UndoSnapshot);
    CorrDispose(&now);
    ColourSetGroup(ColourGroup);
}

// Return: state 0 keeps the edits; state 1 (cancel) restores the backup once confirmed.
void End() {
    if (!ColourEndPage(PickItem ? PickItem->state : 0)) {
        MessageDisplay(0, "CONFIRM : ABORTED");
        return;
    }
    PushMenu(-1);
    MenuDisplay();
}

// The viewer's picture in the split view, drawn over the result the frame has shown.
std::vector<uint8_t> SplitPicture;

// The viewer's picture: the split view, or in the context view the calling page's own scene
// (its extra callback draws it), else what the frame has shown.
void DisplayColourPage() {
    const ModuleRecord& m = ColourInfo;
    if (ColourContext && ColourIndirectMode && Visit.extra) {
        Visit.extra(int(ModuleFrameNumeric.value), Visit.extraData, 0);
        return;
    }
    if (!ColourSplit || m.Show != MODULE_SHOW_RESULT || !m.Result || !m.Buffer[0]) return;
    SplitPicture.resize(size_t(ClrGetBytePerPixel(CLR_FMT_RGB)) * size_t(IP_FramePixelSize));
    ColourSplitImage(m.Result, m.Buffer[0], SplitPicture.data(),
                     int(std::lround(ColourWipe.value / 100 * IP_FrameWidth)));
    ViewingRectWriteBuffer(SplitPicture.data(), CLR_FMT_RGB);
}

void SplitChanged() {
    if (GraphicsInitFlag) ViewingDraw(1);
}

void WipeChanged(int phase) {
    if (phase != NUMERIC_OPENED) SplitChanged();
}

} // namespace

ModuleRecord ColourInfo = {
    .Name = "COLOUR",
    .ClipSuffix = "_cc",
    .RenderHook = Render,
    .NeedRenderHook = NeedRender,
    .ResetSelectedHook = ResetSelected,
    .ResetAllHook = ResetAll,
    .BackupHook = Backup,
    .DisplayHook = DisplayColourPage,
    .EditorPage = -2, // the editor is drawn on the Channels page only
};
CorrRecord* ColourRecord = nullptr;
int32_t ColourGroup = CORR_MASTER;
ModuleParamRecord ColourGain = {{100, 0, 1000, 1}, nullptr};
ModuleParamRecord ColourOffset = {{0, -100, 100, 1}, nullptr};
ModuleParamRecord ColourContrast = {{100, 0, 1000, 1}, nullptr};
ModuleParamRecord ColourGamma = {{1, 0.01f, 10, 0.01f}, nullptr};
ModuleParamRecord ColourSaturation = {{100, 0, 1000, 1}, nullptr};
char ColourSetupName[1024] = "None";
int32_t ColourSelectMode = 0;
ClipSetRecord ColourClipSet{};
namespace {
const bool ColourClipSetKept = ClipSetKeep(&ColourClipSet, "colour");
}

void ColourInit() {
    if (ColourRecord) return;
    // The configured setup directory is made when it is missing, so Load and Save can list it.
    if (ColourDirectory[0]) {
        char dir[LIBRARY_PATH_SIZE];
        FramesExpandHome(dir, sizeof dir, ColourDirectory);
        mkdir(dir, 0775);
    }
    ColourRecord = CorrAllocate("Colour");
    ModuleInit(&ColourInfo, 1 | 2 | 4);
    ColourEditorInit();
    ColourWidgetsInit();
    ColourSetGroup(CORR_MASTER);
}

void ColourUnInit() {
    for (ModuleParamRecord* row : Rows)
        row->channel = nullptr;
    ColourEditorUnInit();
    CorrDispose(&ColourRecord);
    CorrDispose(&HeldRecord);
    CorrDispose(&UndoSnapshot);
}

void ColourSetGroup(int group) {
    if (group < CORR_MASTER || group > CORR_HIGHLIGHTS) group = CORR_MASTER;
    ColourGroup = group;
    if (!ColourRecord) return;
    for (int p = 0; p < 4; p++)
        Rows[p]->channel = ColourRecord->tone[group][p][CORR_ALL];
    ColourSaturation.channel = ColourRecord->saturation[group];
    ColourEditorGroup(group);
    ColourSetCurrentFrame(ModuleFrameNumeric.value, ModuleProcessMode);
}

void ColourEvaluateAt(CorrRecord* r, float frame) {
    if (!r) return;
    for (int g = 0; g < 4; g++) {
        for (int p = 0; p < 4; p++)
            for (int c = 0; c < 4; c++)
                ChUpdateMotion(r->tone[g][p][c], frame);
        ChUpdateMotion(r->saturation[g], frame);
    }
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 4; k++)
            ChUpdateMotion(r->hist[c][k], frame);
}

void ColourSetCurrentFrame(int frame, int force) {
    if (ColourInfo.Editor) CeSetCurrentFrame(ColourInfo.Editor, float(frame));
    if (ColourInfo.UpdateMode || force) ColourEvaluateAt(ColourRecord, float(frame));
    RefreshRows();
}

void ColourSetup(ClipRecord* front) {
    ColourSetupClips(front, nullptr, nullptr);
}

void ColourSetupClips(ClipRecord* front, ClipRecord* back, ClipRecord* matte) {
    if (!ColourRecord) ColourInit();
    if (!front || front->Frames <= 0) Error(532, front ? front->name : "");
    for (ClipRecord* c : {back, matte})
        if (c && c->Frames <= 0) Error(532, c->name);
    ColourInfo.Clip[0] = front;
    ColourInfo.Clip[1] = back;
    ColourInfo.Clip[2] = matte;
    ColourInfo.FrontFrame = 0;
    ColourInfo.Quick = 0;
    ModuleSetup(&ColourInfo);
    ModuleEditMode = ColourInfo.EditMode;
    // Entering the page shows the record's values at its first frame, whatever the update mode.
    ColourSetCurrentFrame(ModuleFrameNumeric.value, 1);
    ModuleUpdateSetup(&ColourInfo);
    ModuleBackup(&ColourInfo, 1);
    ColourSetGroup(ColourGroup);
}

void ColourRender(int f, int draw) {
    // Update mode on (and always while processing): the record's values at the frame. Off: the
    // values stay, and the picture is corrected with them.
    const bool update = ColourInfo.UpdateMode || ModuleProcessMode;
    ColourSetCurrentFrame(f, ModuleProcessMode);
    if (!draw) return;
    CorrRecord* record = ColourRecord;
    if (!update && ColourRecord && (HeldRecord || (HeldRecord = CorrAllocate("held")))) {
        CorrCopyCurrentValues(ColourRecord, HeldRecord);
        record = HeldRecord;
    }
    // Directly, a back or matte buffer holds a frame only while its clip is selected.
    const ModuleRecord& m = ColourInfo;
    const void* back = ColourIndirectMode || m.Clip[1] ? m.Buffer[1] : nullptr;
    const void* matte = ColourIndirectMode || m.Clip[2] ? m.Buffer[2] : nullptr;
    ColourIndirectProcessBuffer(record, m.Buffer[0], back, matte, m.Result, f);
    if (ColourIndirectMode && Visit.extra && !ModuleProcessMode) {
        if (!Visit.frameChanged) Visit.extra(f, Visit.extraData, 1);
        Visit.frameChanged = false;
    }
}

void ColourResetGroupValues() {
    ResetSelected(1);
}

// Set key and Remove key act on the rows of the current group, whatever the editor selects
// (its own Set key and Remove key take the selection); keys are asked of the editor, which
// keys them at its frame and brings them up to date.
void ColourSetKey() {
    if (!ColourRecord) return;
    ModuleBackup(&ColourInfo, 1);
    const float f = float(ModuleFrameNumeric.value);
    ChannelEditorRecord* e = ColourInfo.Editor;
    if (e) CeSetCurrentFrame(e, f);
    for (ModuleParamRecord* row : Rows)
        if (row->channel) {
            ChSetValue(row->channel, row->numeric.value);
            if (e)
                CeChannelSetKey(e, row->channel);
            else
                ChKey(row->channel, f, 1);
        }
    ColourSetGroup(ColourGroup);
    ColourShowResult();
    ColourEditorRedraw();
}

void ColourRemoveKey() {
    if (!ColourRecord) return;
    ModuleBackup(&ColourInfo, 1);
    const float f = float(ModuleFrameNumeric.value);
    for (ModuleParamRecord* row : Rows) {
        ChannelKeyRecord* key = row->channel ? ChGetKeyFromFrame(row->channel, f) : nullptr;
        if (key && !ChKeyGetDeleteLock(key)) ChRemoveKey(row->channel, f);
    }
    ColourSetGroup(ColourGroup);
    ColourShowResult();
    ColourEditorRedraw();
}

int32_t ColourSplit = 0, ColourContext = 0;
NumericFloatRecord ColourWipe{50, 0, 100, 1};

void ColourSplitImage(const void* result, const void* front, void* dst, int wipeX) {
    const size_t pixel = size_t(ClrGetBytePerPixel(CLR_FMT_RGB));
    const size_t row = pixel * size_t(IP_FrameWidth);
    const size_t left = pixel * size_t(std::clamp(wipeX, 0, int(IP_FrameWidth)));
    const auto* r = static_cast<const uint8_t*>(result);
    const auto* f = static_cast<const uint8_t*>(front);
    auto* d = static_cast<uint8_t*>(dst);
    for (int y = 0; y < IP_FrameHeight; y++, r += row, f += row, d += row) {
        std::memcpy(d, r, left);
        std::memcpy(d + left, f + left, row - left);
    }
}

int ColourLoadSetup(const char* path) {
    if (!ColourRecord || !ColourIndirectLoadSetup(path, ColourRecord)) return 0;
    if (ColourIndirectMode) std::snprintf(Visit.loaded, sizeof Visit.loaded, "%s", path);
    if (path != ColourSetupName) std::snprintf(ColourSetupName, sizeof ColourSetupName, "%s", path);
    // A loaded setup shows its values at the current frame, whatever the update mode.
    ColourSetCurrentFrame(ModuleFrameNumeric.value, 1);
    ColourSetGroup(ColourGroup);
    return 1;
}

int ColourSaveSetup(const char* path) {
    if (!ColourRecord || !ColourIndirectSaveSetup(path, ColourRecord)) return 0;
    if (path != ColourSetupName) std::snprintf(ColourSetupName, sizeof ColourSetupName, "%s", path);
    return 1;
}

int ColourIndirectMode = 0;

void ColourIndirectCall(CorrRecord* record, void* front, void* back, void* matte, void* work1,
                        void*, void*, void*, void*, void*, void*, ColourReader frontReader,
                        ColourReader backReader, ColourReader matteReader, ColourWriter writer,
                        ColourReturn done, int frame, int count, int autoKey, int backup,
                        ColourExtra extra, void* extraData) {
    if (!ColourRecord) ColourInit();
    if (!record || !work1) return;
    if (ColourIndirectMode) ColourEndPage(0);
    Visit.own = ColourRecord;
    ColourRecord = record;
    ColourEditorShow(record);
    CorrDispose(&Visit.backup);
    if (backup && (Visit.backup = CorrAllocate("backup"))) CorrCopyAll(record, Visit.backup);
    for (int i = 0; i < 4; i++)
        Visit.ownBuffer[i] = ColourInfo.Buffer[i];
    Visit.ownResult = ColourInfo.Result;
    ColourInfo.Buffer[0] = front;
    ColourInfo.Buffer[1] = backReader ? back : nullptr;
    ColourInfo.Buffer[2] = matte && matteReader ? matte : nullptr;
    ColourInfo.Buffer[3] = nullptr;
    ColourInfo.Result = work1;
    Visit.reader[0] = frontReader;
    Visit.reader[1] = ColourInfo.Buffer[1] ? backReader : nullptr;
    Visit.reader[2] = ColourInfo.Buffer[2] ? matteReader : nullptr;
    Visit.writer = writer;
    Visit.done = done;
    Visit.extra = extra;
    Visit.extraData = extraData;
    Visit.loaded[0] = 0;
    Visit.ownAutoKey = ColourInfo.AutoKey;
    ColourInfo.AutoKey = autoKey;
    ColourIndirectMode = 1;

    count = std::max(count, 1);
    frame = std::clamp(frame, 1, count);
    Visit.lastFrame = frame - 1; // the front holds the current image on entry
    for (ClipRecord*& c : ColourInfo.Clip)
        c = nullptr;
    ColourInfo.FrontFrame = frame - 1;
    ColourInfo.Quick = 0;
    ColourInfo.LoadFramesHook = IndirectLoad;
    ModuleSetup(&ColourInfo);
    ModuleFramesNumeric.value = count;
    ModuleFrameNumeric.value = frame;
    ColourSetCurrentFrame(frame, 1);
    ModuleUpdateSetup(&ColourInfo);
    ModuleBackup(&ColourInfo, 1);
    ColourSetGroup(ColourGroup);
}

void ColourProcess() {
    if (!ColourIndirectMode) {
        // Before a selection (or after its clip was emptied) there is nothing to correct: the
        // work buffer would go out as frames of a new clip.
        ClipRecord* front = ColourInfo.Clip[0];
        if (!front || front->Frames <= 0) Error(430);
        ModuleProcess();
        return;
    }
    ModuleRecord* m = &ColourInfo;
    const int n = ModuleFramesNumeric.value;
    const int start = ModuleFrameNumeric.value;
    int written = 0;
    ModuleProcessMode = 1;
    // The caller's writer may make a new clip of the corrected frames, at its start or with the
    // first frame: the run then ends with the words a process into a clip ends with.
    const ClipRecord* before = LastAllocatedClip;
    const auto made = [&]() -> const ClipRecord* {
        return LastAllocatedClip != before ? LastAllocatedClip : nullptr;
    };
    // A press acts when it goes down: the press on Process, still held while the first frames
    // are made, is not the operator's stop. Only a press made since stops the run.
    const unsigned press = MenuPressCount();
    if (Visit.writer) Visit.writer(nullptr, 1, 0, 0);
    for (int f = start; f <= n; f++) {
        MessageDisplay(782, m->Name, n - start + 1, f - start, 0.0, 0.0);
        ModuleMotion(float(f), 1);
        ModuleLoadFrames(f, 0);
        ColourRender(f, 1);
        m->Rendered = f;
        if (Visit.writer) Visit.writer(m->Result, 0, 0, f - start);
        ++written;
        if (MenuNewPressSince(press)) {
            ModuleProcessMode = 0;
            const ClipRecord* clip = made();
            try {
                if (clip) ClipProcessStopped(m->Name, f - start + 1, n - start + 1, clip);
                Error(5);
            } catch (const ErrorJump&) {
                // Where it stopped goes on the line before the writer's end, which may take
                // its time, as the words of a run that ends do.
                MessageDisplay(0, ErrorLastText());
                if (Visit.writer) Visit.writer(nullptr, 0, 1, written);
                throw;
            }
        }
    }
    ModuleProcessMode = 0;
    // The frames are all written: the words come before the writer's end, which may take its
    // time (a disk recorder closing its run naps a moment) and would leave the line saying that
    // none are done meanwhile. An end that fails says so after them.
    const ClipRecord* clip = made();
    ClipProcessDone(m->Name, clip, clip ? -1 : written);
    if (Visit.writer) Visit.writer(nullptr, 0, 1, written);
}

int ColourEndPage(int state) {
    if (!ColourIndirectMode) {
        ModuleEnd(&ColourInfo);
        return 1;
    }
    if (state == 1 && Visit.backup) {
        if (!MenuCheckConfirm(nullptr)) return 0;
        CorrCopyAll(Visit.backup, ColourRecord);
    }
    ModuleEnd(&ColourInfo);
    CorrDispose(&Visit.backup);
    const int frame = ModuleFrameNumeric.value;
    ColourReturn done = Visit.done;
    ColourInfo.AutoKey = Visit.ownAutoKey;
    ColourIndirectMode = 0;
    ColourRecord = Visit.own;
    ColourEditorShow(ColourRecord);
    for (int i = 0; i < 4; i++)
        ColourInfo.Buffer[i] = Visit.ownBuffer[i];
    ColourInfo.Result = Visit.ownResult;
    ColourInfo.LoadFramesHook = nullptr;
    ColourSetGroup(ColourGroup);
    if (done) done(frame, Visit.loaded[0] ? Visit.loaded : nullptr);
    return 1;
}

#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))
namespace {
using namespace colourrows;
// The page's colour swatch: a colour read off the picture (or set) with the picker; its values
// go to the message line and the log when the pick ends.
ColorPickerColour Swatch{0, 0, 0, 0};
void SwatchPicked(int phase, int) {
    if (phase != COLOR_PICKER_ENDED) return;
    MessageDisplay(441, int(Swatch.r), int(Swatch.g), int(Swatch.b));
    Log("COLOUR     : red %d, green %d, blue %d\n", int(Swatch.r), int(Swatch.g), int(Swatch.b));
}
void ScopeZoomChanged(int phase) {
    if (phase != NUMERIC_OPENED) ColourScopeChanged();
}
} // namespace

MenuFunctionRecord ColourMenuFunctions[] = {
    {"ColourSelect", MENU_TYPE_BUTTON, kButton, nullptr, Select, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ColourMaster", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr, CORR_MASTER,
     nullptr, MenuPickRect, nullptr},
    {"ColourShadows", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr, CORR_SHADOWS,
     nullptr, MenuPickRect, nullptr},
    {"ColourMidtones", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr, CORR_MIDTONES,
     nullptr, MenuPickRect, nullptr},
    {"ColourHighlights", MENU_TYPE_INT, kGroup, &ColourGroup, GroupChanged, nullptr,
     CORR_HIGHLIGHTS, nullptr, MenuPickRect, nullptr},
    {"ColourGain", MENU_TYPE_FLOAT, kValue, &ColourGain, PHASED(Module_NC_Param), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourOffset", MENU_TYPE_FLOAT, kValue, &ColourOffset, PHASED(Module_NC_Param), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourContrast", MENU_TYPE_FLOAT, kValue, &ColourContrast, PHASED(Module_NC_Param), nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ColourGamma", MENU_TYPE_FLOAT, kValue, &ColourGamma, PHASED(Module_NC_Param), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourSaturation", MENU_TYPE_FLOAT, kValue, &ColourSaturation, PHASED(Module_NC_Param),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourProcess", MENU_TYPE_BUTTON, kButton, nullptr, ColourProcess, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourLoad", MENU_TYPE_TEXT, 0x28e, &LoadRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourSave", MENU_TYPE_TEXT, 0x28e, &SaveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourRemove", MENU_TYPE_TEXT, 0x28e, &RemoveRecord, LibraryFileInit, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourShowFront", MENU_TYPE_INT, 0x213, &ColourInfo.Show, ModuleSetDisplay, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ColourShowResult", MENU_TYPE_INT, 0x213, &ColourInfo.Show, ModuleSetDisplay, nullptr, 15,
     nullptr, MenuPickRect, nullptr},
    {"ColourSame", MENU_TYPE_BUTTON, kButton, nullptr, Same, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    {"ColourSelectMode", MENU_TYPE_INT, kGroup, &ColourSelectMode, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourShowBack", MENU_TYPE_INT, 0x213, &ColourInfo.Show, ModuleSetDisplay, nullptr, 2,
     nullptr, MenuPickRect, nullptr},
    {"ColourShowMatte", MENU_TYPE_INT, 0x213, &ColourInfo.Show, ModuleSetDisplay, nullptr, 4,
     nullptr, MenuPickRect, nullptr},
    {"ColourHistogram", MENU_TYPE_BUTTON, kWidget, &ColourHistogram, ColourHistogramAction, nullptr,
     0, ColourHistogramDraw, MenuPickRect, nullptr},
    {"ColourHistChannel", MENU_TYPE_INT, kGroup, &ColourHistChannel, ColourHistChannelChanged,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourCurve", MENU_TYPE_BUTTON, kWidget, &ColourCurveEditor, ColourCurveAction, nullptr, 0,
     ColourCurveDraw, MenuPickRect, nullptr},
    {"ColourCurveChannel", MENU_TYPE_INT, kGroup, &ColourCurveChannel, nullptr, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourCurveReset", MENU_TYPE_BUTTON, kButton, nullptr, ColourCurveReset, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourVectorscope", MENU_TYPE_DISPLAY, MENU_FN_TITLE, &ColourScopeSource, nullptr, nullptr, 0,
     ColourScopeDraw, MenuPickRect, nullptr},
    {"ColourScopeSource", MENU_TYPE_INT, kGroup, &ColourScopeSource, ColourScopeChanged, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourScopeZoom", MENU_TYPE_FLOAT, kValue, &ColourScopeZoom, PHASED(ScopeZoomChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourRangeShadows", MENU_TYPE_FLOAT, kValue, &ColourRangeShadows, PHASED(ColourRangeChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourRangeHighlights", MENU_TYPE_FLOAT, kValue, &ColourRangeHighlights,
     PHASED(ColourRangeChanged), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourRangeSoftness", MENU_TYPE_FLOAT, kValue, &ColourRangeSoftness,
     PHASED(ColourRangeChanged), nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourDisplay", MENU_TYPE_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    {"ColourSwatch", MENU_TYPE_COLOR, MENU_FN_EDIT | MENU_FN_TITLE | MENU_FN_REDRAW_ITEM, &Swatch,
     reinterpret_cast<void (*)()>(static_cast<void (*)(int, int)>(SwatchPicked)), nullptr, 0,
     MenuDrawColor, MenuPickRect, nullptr},
    {"ColourNegative", MENU_TYPE_BOOLEAN, kToggle, &ColourNegative, ColourPlainToggled, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ColourMonochrome", MENU_TYPE_BOOLEAN, kToggle, &ColourMonochrome, ColourPlainToggled, nullptr,
     1, nullptr, MenuPickRect, nullptr},
    {"ColourSuppress", MENU_TYPE_BITS, kToggle, &ColourSuppress, ColourPlainToggled, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ColourInvertMatte", MENU_TYPE_BOOLEAN, kToggle, &ColourInvertMatte, ColourPlainToggled,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ColourCropOn", MENU_TYPE_BOOLEAN, kToggle, &ColourCropOn, ColourPlainToggled, nullptr, 1,
     nullptr, MenuPickRect, nullptr},
    {"ColourCropX1", MENU_TYPE_FLOAT, kValue, &ColourCropX1, PHASED(ColourPlainChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourCropY1", MENU_TYPE_FLOAT, kValue, &ColourCropY1, PHASED(ColourPlainChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourCropX2", MENU_TYPE_FLOAT, kValue, &ColourCropX2, PHASED(ColourPlainChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourCropY2", MENU_TYPE_FLOAT, kValue, &ColourCropY2, PHASED(ColourPlainChanged), nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourRewireRed", MENU_TYPE_FLOAT, kValue, &ColourRewire[0], PHASED(ColourPlainChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourRewireGreen", MENU_TYPE_FLOAT, kValue, &ColourRewire[1], PHASED(ColourPlainChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourRewireBlue", MENU_TYPE_FLOAT, kValue, &ColourRewire[2], PHASED(ColourPlainChanged),
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourResetGroup", MENU_TYPE_BUTTON, kButton, nullptr, ColourResetGroup, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourSetKey", MENU_TYPE_BUTTON, kButton, nullptr, ColourSetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourRemoveKey", MENU_TYPE_BUTTON, kButton, nullptr, ColourRemoveKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourContext", MENU_TYPE_BOOLEAN, kToggle, &ColourContext, SplitChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ColourSplit", MENU_TYPE_BOOLEAN, kToggle, &ColourSplit, SplitChanged, nullptr, 1, nullptr,
     MenuPickRect, nullptr},
    {"ColourWipe", MENU_TYPE_FLOAT, kValue, &ColourWipe, PHASED(WipeChanged), nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourEnd", MENU_TYPE_BUTTON, kButton, nullptr, End, nullptr, 0, nullptr, MenuPickRect,
     nullptr},
    // The channel editor on the current group's channels, and the update mode.
    {"ColourChEdit", MENU_TYPE_BUTTON, 0x29a, &ColourInfo.Editor, ColourChEdit, nullptr, 0,
     ColourChEditDraw, MenuPickRect, ColourChEditGhost},
    {"ColourChMode", MENU_TYPE_INT, kCycle, &ModuleEditMode, ColourChSetMode, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourChSetKey", MENU_TYPE_BUTTON, kButton, nullptr, ColourChSetKey, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourChRemoveKey", MENU_TYPE_BUTTON, kButton, nullptr, ColourChRemoveKey, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourChUndo", MENU_TYPE_BUTTON, kButton, nullptr, ColourChUndo, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourChToggleViews", MENU_TYPE_BUTTON, kButton, nullptr, ColourChToggleViews, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourChFrameAll", MENU_TYPE_BUTTON, kButton, nullptr, ColourChFrameAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourChFrameSelection", MENU_TYPE_BUTTON, kButton, nullptr, ColourChFrameSelection, nullptr,
     0, nullptr, MenuPickRect, nullptr},
    {"ColourChResetSelected", MENU_TYPE_BUTTON, kButton, nullptr, ColourChResetSelected, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourChResetAll", MENU_TYPE_BUTTON, kButton, nullptr, ColourChResetAll, nullptr, 0, nullptr,
     MenuPickRect, nullptr},
    {"ColourChCopyChannel", MENU_TYPE_BUTTON, kButton, nullptr, ColourChCopyChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourChPasteChannel", MENU_TYPE_BUTTON, kButton, nullptr, ColourChPasteChannel, nullptr, 0,
     nullptr, MenuPickRect, nullptr},
    {"ColourChInterpType", MENU_TYPE_INT, kCycle, &ColourInfo.InterpType, ColourChSetInterp,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourChExtrapType", MENU_TYPE_INT, kCycle, &ColourInfo.ExtrapType, ColourChSetExtrap,
     nullptr, 0, nullptr, MenuPickRect, nullptr},
    {"ColourChAutoKey", MENU_TYPE_BOOLEAN, kToggle, &ColourInfo.AutoKey, ColourChAutoKeyChanged,
     nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"ColourUpdateMode", MENU_TYPE_BOOLEAN, kToggle, &ColourInfo.UpdateMode,
     ColourUpdateModeChanged, nullptr, 1, nullptr, MenuPickRect, nullptr},
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
