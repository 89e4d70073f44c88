// The effect-module frame: set-up, reading the inputs, rendering on change, the viewer, the
// output loop and the parameter rows; see effect.h. The navigation, timeline, key and editor
// rows are in effectmenu.cpp.
#include "edit/effect.h"

#include "base/clock.h"
#include "base/error.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "frames/memory.h"
#include "framestore/framerefs.h"
#include "menu/cursor.h"
#include "menu/menu.h"
#include "menu/viewing.h"
#include "reels/clipnames.h"
#include "reels/reels.h"
#include "reels/roles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

ModuleRecord* ModuleInfo = nullptr;
NumericRecord ModuleFrameNumeric = {1, 1, 10000, 1.0f};
NumericRecord ModuleFramesNumeric = {10, 1, 10000, 1.0f};
ModuleParamRecord ModuleEntryNumeric = {{0, 0, 10000, 1.0f}, nullptr};
int32_t ModuleUpdateMode = 1, ModuleProcessMode = 0;
int32_t ModuleAutoKeyMode = 1, ModuleEditMode = 0, ModuleInterpType = 2, ModuleExtrapType = 0;
ModuleDdrHooks ModuleDdr = {};

namespace {

bool BackedUp = false;

void Busy(int cursor) {
    if (GraphicsInitFlag) CursorChange(cursor);
}

void RenderNow(int frame) {
    ModuleRecord* m = ModuleInfo;
    if (m->RenderHook && (!m->NeedRenderHook || m->NeedRenderHook(frame))) m->RenderHook(frame, 1);
    m->Rendered = frame;
}

} // namespace

void ModuleInit(ModuleRecord* m, int flags) {
    void* pool[4] = {FrameA, FrameB, FrameC, FrameD};
    for (int i = 0; i < 4; i++)
        m->Buffer[i] = (flags & (1 << i)) ? pool[i] : nullptr;
    m->Result = FrameE;
    if (m->Editor) {
        CeInitHierarchyDisplay(m->Editor, 200, 15);
        CeSetEditMode(m->Editor, m->EditMode);
        // The channel list beside the curves: its value fields are where values are dragged.
        CeSetPrefFlag(m->Editor, CE_PREF_HIERARCHY, 1);
        CeSetPrefFlag(m->Editor, 6, 1);
        CeSetValueUpdateCallback(m->Editor, ModuleValueUpdateCallback);
        CeInitTrackDisplay(m->Editor, 20, MenuCurrentFontHeight ? MenuCurrentFontHeight : 15);
        CeSetViewport(m->Editor, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom,
                      ButtonCanvasTop);
    }
}

void ModuleSetup(ModuleRecord* m) {
    ModuleInfo = m;
    ModuleAutoKeyMode = m->AutoKey;
    ModuleUpdateMode = m->UpdateMode;
    ModuleInterpType = m->InterpType;
    ModuleExtrapType = m->ExtrapType;
    ModuleProcessMode = 0;
    if (!m->Quick) MessageDisplay(781, m->Name);
    int n = std::max(m->Clip[0] ? m->Clip[0]->Frames : 0, m->Clip[1] ? m->Clip[1]->Frames : 0);
    ModuleFramesNumeric.value = n;
    ModuleFrameNumeric.value = m->FrontFrame + 1;
    ModuleFrameNumeric.maximum = std::max(n, 1);
    if (ModuleFrameNumeric.value > ModuleFrameNumeric.maximum)
        ModuleFrameNumeric.value = ModuleFrameNumeric.maximum;
    if (GraphicsInitFlag && FrameWidth > 0) {
        if (!m->Viewer) m->Viewer = ViewingOpen(FrameWidth, FrameHeight, 0);
        if (m->Viewer) {
            ViewingSetViewer(m->Viewer, m->Result, int(FrameByteSize));
            ViewingSetDisplayFunction(ModuleDisplay);
            ViewingSetGhostFunction(nullptr);
            ViewingKeyboardSet(ModuleKeyPress, ModuleKeyEvent);
            ViewingSetPCFunction(m->ViewerChangeHook); // none: a press left by another page
                                                       // goes nowhere
        }
        CursorChange(1);
    }
    ReelReDraw = 1;
}

void ModuleUpdateSetup(ModuleRecord* m) {
    for (int& r : m->LastRead)
        r = -1;
    m->Rendered = -1;
    ModuleFrameNumeric.maximum = std::max(ModuleFramesNumeric.value, 1);
    if (ModuleFrameNumeric.value > ModuleFrameNumeric.maximum)
        ModuleFrameNumeric.value = ModuleFrameNumeric.maximum;
    if (!m->Quick && m->Editor) {
        const double n = ModuleFramesNumeric.value;
        CeSetOrtho(m->Editor, float(1 - 0.1734 * n), float(n + 0.1734 * n), -10, 110);
        ModuleGetChannelValues(float(ModuleFrameNumeric.value));
    }
    ModuleFrameChanged();
    ModuleCurrentFrame();
}

void ModuleEnd(ModuleRecord*) {
    if (!GraphicsInitFlag) return;
    ViewingSetGhostFunction(nullptr);
    ViewingKeyboardSet(nullptr, nullptr);
}

void ModuleSetDisplayCallback(ModuleRecord* m, void (*f)()) {
    m->DisplayHook = f;
}

void ModuleSetLoadFrameCallback(ModuleRecord* m, void (*f)(int, int, ModuleRecord*)) {
    m->LoadFramesHook = f;
}

void ModuleLoadFrames(int frame, int show) {
    ModuleRecord* m = ModuleInfo;
    if (!m) return;
    if (m->LoadFramesHook) {
        m->LoadFramesHook(frame - 1, show, m);
        return;
    }
    for (int i = 0; i < 4; i++) {
        ClipRecord* c = m->Clip[i];
        if (!c || !m->Buffer[i] || c->Frames <= 0) continue;
        if (!(m->Show & (1 << i)) && !ModuleProcessMode) continue;
        const int index = std::clamp(m->Offset[i] + frame - 1, 0, c->Frames - 1);
        const int n = c->table[index].No;
        if (n == m->LastRead[i]) continue;
        m->LastRead[i] = n;
        ReadFrame(n, m->Buffer[i]);
    }
}

void ModuleFrameChanged() {
    ModuleMotion(float(ModuleFrameNumeric.value), ModuleUpdateMode);
    ModuleLoadFrames(ModuleFrameNumeric.value, 0);
}

void ModuleCurrentFrame() {
    ModuleRecord* m = ModuleInfo;
    if (!m || (!ModuleProcessMode && m->Show != MODULE_SHOW_RESULT)) return;
    const int f = ModuleFrameNumeric.value;
    if (m->RenderHook && (!m->NeedRenderHook || m->NeedRenderHook(f))) {
        Busy(0);
        m->RenderHook(f, 1);
        Busy(-3);
    }
    m->Rendered = f;
}

void ModuleCurrentFrameUpdate() {
    ModuleCurrentFrame();
    if (GraphicsInitFlag) ViewingDraw(1);
}

void ModuleMotion(float frame, int update) {
    ModuleFrameNumeric.value = int32_t(frame);
    ModuleRecord* m = ModuleInfo;
    if (!m || m->Quick || !m->Editor) return;
    CeSetCurrentFrame(m->Editor, frame);
    if (update) {
        if (Channel* top = CeGetTopLevelChannel(m->Editor)) ChUpdateMotion(top, frame);
        ModuleGetChannelValues(frame);
    }
}

void ModuleGetChannelValues(float frame) {
    ModuleRecord* m = ModuleInfo;
    if (!m || !m->Editor) return;
    Channel* top = CeGetTopLevelChannel(m->Editor);
    int depth = 0;
    for (Channel* c = top; c; c = ChGetNext(top, c, &depth)) {
        // A tree the editor only shows keeps its owner's client data, whatever it holds.
        if (ChIsGroup(c) || !CeOwnsChannel(m->Editor, c)) continue;
        auto* value = static_cast<float*>(ChGetClientData(c));
        if (!value) continue;
        *value = ChGetInterpolatedValue(c, frame);
        if (!m->Quick) {
            MenuUpdate(value, 0);
            MenuUpdate(value, 1);
        }
    }
}

int ModuleUpdateCallback(Channel* c, float frame) {
    if (ChIsGroup(c)) return 0;
    const float v = ChGetInterpolatedValue(c, frame);
    ChSetValue(c, v);
    if (auto* value = static_cast<float*>(ChGetClientData(c))) {
        *value = v;
        if (ModuleInfo && !ModuleInfo->Quick) MenuUpdate(value, 1);
    }
    return 0;
}

void ModuleProcess() {
    ModuleRecord* m = ModuleInfo;
    if (!m) return;
    const int n = ModuleFramesNumeric.value;
    Busy(0);
    if (MenuDevice.waitOff) MenuDevice.waitOff();
    ModuleSaveResult(nullptr, 1, 0);
    if (m->Quick) ModuleFrameNumeric.value = 1;
    const int s = ModuleFrameNumeric.value;
    if (!m->Quick) MenuUpdate(&ModuleFrameNumeric, 1);
    ModuleProcessMode = 1;
    ProcessTimerRecord timer{};
    ProcessTimerStart(&timer, n - s + 1);
    bool closed = false;
    int reached = s;
    // Only a press made since stops the run: the press on Process acts when it goes down and
    // may still be held while the first frames are made.
    const unsigned press = MenuPressCount();
    try {
        for (int f = s; f <= n; f++) {
            reached = f;
            const float perItem = ProcessTime(&timer);
            MessageDisplay(782, m->Name, ModuleFrameNumeric.maximum - s + 1, f - s, double(perItem),
                           double(perItem * float(n - f + 1)));
            ModuleMotion(float(f), 1);
            if (!m->Quick) {
                MenuUpdate(&ModuleFrameNumeric, 1);
                if (GraphicsInitFlag) ViewingDraw(1);
            }
            ModuleLoadFrames(f, 0);
            RenderNow(f);
            ModuleSaveResult(m->Result, 0, 0);
            if (MenuNewPressSince(press)) {
                ModuleProcessMode = 0;
                closed = true;
                // The operator is told where it stopped, on the line before the recorder's
                // end, which naps a moment; the new clip keeps the frames made.
                try {
                    ClipProcessStopped(m->Name, f - s + 1, n - s + 1, DestinationClipPtr);
                } catch (const ErrorJump&) {
                    MessageDisplay(0, ErrorLastText());
                    ModuleSaveResult(nullptr, 0, 1);
                    throw;
                }
            }
        }
    } catch (...) {
        // Any error on the way (a full framestore, a read error) ends the run as the pen does:
        // out of process mode, the new clip centred with the frames written so far, and the
        // disk recorder's bracket closed; the log says where it ended.
        ModuleProcessMode = 0;
        if (!closed) {
            ClipProcessEnded(m->Name, reached - s + 1, n - s + 1, DestinationClipPtr);
            try {
                ModuleSaveResult(nullptr, 0, 1);
            } catch (...) {
            }
        }
        throw;
    }
    ModuleProcessMode = 0;
    ModuleFrameNumeric.value = ModuleFrameNumeric.maximum;
    // The words before the recorder's end, which naps a moment with the line saying otherwise.
    ClipProcessDone(m->Name, DestinationClipPtr);
    ModuleSaveResult(nullptr, 0, 1);
    Busy(1);
}

void ModuleDestinationBegin(const char* asked, const ClipRecord* source, const char* suffix) {
    ClipRecord* made = ReelAllocateClip(DestinationReel, 0, DestinationClip);
    ClipNameNew(made, asked, source, suffix);
    if (ModuleDdr.begin) ModuleDdr.begin();
}

ClipFrameRecord* ModuleDestinationAppend(void* buffer, int frame) {
    if (!DestinationClipPtr) return nullptr;
    // The frame first: a full framestore raises its error here, and the new clip keeps only the
    // frames written so far (no entry without a frame).
    const int n = allocFreeFrame();
    if (n < 0) Error(109); // no frame left: never a write to frame -1
    ClipAllocateFrames(DestinationClipPtr, 1);
    ClipFrameRecord* entry = ClipFramePtr;
    entry->No = n;
    WriteFrame(n, buffer);
    if (ModuleDdr.recordFrame) ModuleDdr.recordFrame(buffer, frame);
    return entry;
}

void ModuleDestinationEnd() {
    ReelCenterClip(DestinationReel, DestinationClip, 0);
    if (ModuleDdr.end) ModuleDdr.end(0, DestinationClipPtr ? DestinationClipPtr->Frames : 0);
}

void ModuleDestinationWrite(void* buffer, int begin, int end, int frame, const ClipRecord* source,
                            const char* suffix) {
    if (begin)
        ModuleDestinationBegin(nullptr, source, suffix);
    else if (end)
        ModuleDestinationEnd();
    else
        ModuleDestinationAppend(buffer, frame);
}

void ModuleSaveResult(void* buffer, int begin, int end) {
    if (begin) {
        // The new clip takes the front clip's name with the page's suffix.
        const ModuleRecord* m = ModuleInfo;
        std::string suffix;
        if (m && m->ClipSuffix) {
            suffix = m->ClipSuffix;
        } else if (m && m->Name) {
            suffix = std::string("_") + m->Name;
            for (char& c : suffix)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        ModuleDestinationBegin(nullptr, m ? m->Clip[0] : nullptr, suffix.c_str());
        return;
    }
    if (end) {
        ModuleDestinationEnd();
        return;
    }
    ClipFrameRecord* entry = ModuleDestinationAppend(buffer, ModuleFrameNumeric.value - 1);
    // A page may fill the entry from its inputs (a dissolve's held frames); it keeps the frame
    // just written.
    if (entry && ModuleInfo && ModuleInfo->SaveResultHook) {
        const auto no = entry->No;
        ModuleInfo->SaveResultHook(ModuleInfo->Rendered - 1, entry);
        entry->No = no;
    }
}

void ModuleDisplay() {
    ModuleRecord* m = ModuleInfo;
    if (!m || !GraphicsInitFlag) return;
    void* shown = m->Result;
    for (int i = 0; i < 4; i++)
        if (m->Show == (1 << i) && m->Buffer[i]) shown = m->Buffer[i];
    // The frame's keys first: a page's display hook may put its own in their place.
    ViewingKeyboardSet(ModuleKeyPress, ModuleKeyEvent);
    glColorMask(1, 1, 1, 0);
    ViewingRectWriteBuffer(shown, 3);
    if (m->DisplayHook) m->DisplayHook();
    glColorMask(1, 1, 1, 1);
}

void ModuleCopyFrontToBack() {
    if (!GraphicsInitFlag) return;
    glReadBuffer(GL_FRONT);
    glDrawBuffer(GL_BACK);
    glRasterPos2i(0, 0);
    glCopyPixels(0, 0, GraphicsWidth, GraphicsHeight, GL_COLOR);
}

// ---- Rows the pages bind ----------------------------------------------------------------------

void ModuleSetDisplay() {
    if (!ModuleInfo) return;
    if (PickItem && (PickItem->flags & MENU_ITEM_OWN_VALUE)) ModuleInfo->Show = PickItem->ownValue;
    ModuleLoadFrames(ModuleFrameNumeric.value, ModuleInfo->Show);
    if (ModuleInfo->Show == MODULE_SHOW_RESULT) ModuleCurrentFrame();
}

void ModuleSetOperation() {
    if (!ModuleInfo) return;
    ModuleInfo->Rendered = -1;
    ModuleCurrentFrame();
}

void ModuleSetProcessingMode() {
    if (!ModuleInfo) return;
    ModuleInfo->Rendered = -1;
    ModuleCurrentFrame();
    if (GraphicsInitFlag) ViewingDraw(1);
    ModuleCopyFrontToBack();
}

void Module_NC_Param(int phase) {
    ModuleRecord* m = ModuleInfo;
    auto* p = static_cast<ModuleParamRecord*>(NumericAddress);
    if (!m) return;
    if (phase == NUMERIC_OPENED) {
        BackedUp = false;
        return;
    }
    if (phase == NUMERIC_UPDATED || !p) return;
    if (phase == NUMERIC_DRAG_END) {
        ModuleCurrentFrame();
        BackedUp = false;
        return;
    }
    if (!BackedUp) ModuleBackup(m, 1);
    BackedUp = true;
    const float f = float(ModuleFrameNumeric.value);
    if (Channel* c = p->channel) {
        ChannelKeyRecord* key = ChGetKeyFromFrame(c, f);
        if (phase == NUMERIC_DRAG_STEP) {
            if (!(key && ChKeyGetValueLock(key))) {
                ChSetValue(c, p->numeric.value);
                if (m->AutoKey || key) ChKey(c, f, 1);
            }
        } else {
            ChSetValue(c, p->numeric.value);
            ChKey(c, f, 1);
        }
    }
    if (phase == NUMERIC_DRAG_STEP) {
        if (m->SetMenu == 1 && m->Editor) {
            CeSetCurrentFrame(m->Editor, f);
            ModuleUpdateChannelEditor(m->Editor);
        }
        return;
    }
    if (m->Show == MODULE_SHOW_RESULT) {
        ModuleCurrentFrame();
        ModuleDisplay();
    }
    if (m->SetMenu == 1 && m->Editor) {
        CeSetCurrentFrame(m->Editor, f);
        ModuleUpdateChannelEditor(m->Editor);
    }
    BackedUp = false;
}

void Module_NC_Frame(int phase) {
    if (phase != NUMERIC_DRAG_END && phase != NUMERIC_STORED && phase != NUMERIC_PLUS &&
        phase != NUMERIC_MINUS)
        return;
    ModuleFrameChanged();
    ModuleCurrentFrame();
}

void Module_NC_Frames(int phase) {
    if (phase == NUMERIC_OPENED || phase == NUMERIC_DRAG_STEP || phase == NUMERIC_UPDATED ||
        phase >= 7)
        return;
    if (ModuleFramesNumeric.value < ModuleFrameNumeric.value) {
        ModuleFrameNumeric.value = ModuleFramesNumeric.value;
        ModuleFrameChanged();
        ModuleCurrentFrame();
    }
    ModuleFrameNumeric.maximum = ModuleFramesNumeric.value;
}

void ModuleBackup(ModuleRecord* m, int flag) {
    if (!m) return;
    if (m->Editor) {
        if (flag)
            CeBackupChannel(m->Editor);
        else
            CeChannelUndo(m->Editor);
    }
    if (m->BackupHook) m->BackupHook(flag);
}

void ModuleUpdateChannelEditor(ChannelEditorRecord* editor) {
    if (!editor || !GraphicsInitFlag) return;
    // Drawn where its item is, never over another page of the module.
    const ModuleRecord* m = ModuleInfo;
    if (m && m->Editor == editor && m->EditorPage != -1 && m->EditorPage != MenuCurrent) return;
    // The editor sets its own viewport, scissor and projection; the page's items drawn next
    // (the frame row during a timeline drag) need the screen's back.
    glPushAttrib(GL_VIEWPORT_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT |
                 GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    CeDraw(editor);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
