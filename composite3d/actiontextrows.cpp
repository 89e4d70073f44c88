// The 3D text rows of the geometry sub-page: the bevel curve's own channel editor (made once,
// drawn in its button, edited by the pen in the page's channel mode), its frame, undo and reset
// buttons, and the font row that loads a font of the font library for the text.
#include "composite3d/action.h"
#include "composite3d/actionpage.h"
#include "composite3d/actiontext.h"

#include "base/library.h"
#include "chanedit/canvas.h"
#include "chanedit/editor.h"
#include "display/graphics.h"
#include "display/kqgl.h"
#include "display/pointer.h"
#include "display/xgraphics.h"
#include "fonts/fontlist.h"
#include "menu/menu.h"

#include <cstdio>

int ActionSetGeomSubMenu = 0;

namespace {

ChannelEditorRecord* bevelEditor = nullptr;

void BevelExpose(ChannelEditorRecord* e, int swap, int) {
    if (!GraphicsInitFlag || !e || !e->font) return;
    kqSetCurrentFont(*e->font);
    CeDraw(e);
    if (swap) swapbuffers();
}

} // namespace

ChannelEditorRecord* ActionTextBevelEditor() {
    if (bevelEditor) return bevelEditor;
    Channel* c = ActionTextBevelChannel();
    if (!c) return nullptr;
    ChannelEditorRecord* e = bevelEditor = CeAllocate();
    if (!e) return nullptr;
    CeSetPointerFunction(e, [](int* x, int* y, int* p) { PointerGet(x, y, p); });
    CeSetExposeCallback(e, BevelExpose, nullptr);
    for (auto [flag, value] : {std::pair{1, 0}, {2, 1}, {3, 2}, {4, 0}})
        CeSetPrefFlag(e, flag, value);
    CeAddChannel(e, c);
    CeSetTopLevelChannel(e, c);
    CeSetCurrentChannel(e, c);
    CeSetCurrentFrame(e, 100000);
    if (ChCanvasRecord* canvas = CeGetCurrentCanvas(e)) {
        CcSetClipping(canvas, 1, 0, 100, -5, 5);
        CcSetXGridStep(canvas, 5);
        CcSetYGridStep(canvas, 0.5f);
        const int flags[7] = {0, 0, 1, 0, 1, 1, 1};
        for (int i = 0; i < 7; ++i)
            CcSetPrefFlag(canvas, i, flags[i]);
    }
    CeSetEditMode(e, 0);
    CeBackupChannel(e);
    return e;
}

void ActionTextBevelDraw() {
    ChannelEditorRecord* e = ActionTextBevelEditor();
    if (!GraphicsInitFlag || !e) return;
    if (CeGetFirstTimeFlag(e, 1)) {
        if (ChCanvasRecord* canvas = CeGetCurrentCanvas(e)) CcSetOrtho(canvas, -25, 125, -7, 7);
        CeSetFontHandle(e, &MenuCurrentFont);
    }
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    if (e->font) {
        kqSetCurrentFont(*e->font);
        CeDraw(e);
    }
    GraphicsScreen();
}

void ActionTextBevelPress() {
    ChannelEditorRecord* e = ActionTextBevelEditor();
    if (!e) return;
    CeHandlePointerPress(e);
    // The drag drew into both buffers in turn: the screen's picture is the one to keep.
    ActionRestoreBackBuffer(1);
}

int ActionTextBevelNotify(int) {
    ActionEditorCursor(ActionTextBevelEditor());
    return 0;
}

void ActionTextBevelFrameAll() {
    if (ChannelEditorRecord* e = ActionTextBevelEditor()) CeFrameCanvas(e, 0);
    MenuReDraw = 1;
}

void ActionTextBevelUndo() {
    if (ChannelEditorRecord* e = ActionTextBevelEditor()) CeUndoChannel(e);
    MenuReDraw = 1;
}

void ActionTextBevelReset() {
    ChannelEditorRecord* e = ActionTextBevelEditor();
    if (e) CeResetChannel(e, ActionTextBevelChannel());
    ActionTextBevelDefault();
    MenuReDraw = 1;
}

void ActionTextLoadFontNamed(const char* name) {
    if (!name) return;
    char path[LIBRARY_PATH_SIZE];
    LibraryMakePath(FontDirectory, FontExtension, name, path);
    // The font list knows fonts by bare name: a name that could leave it is not looked up.
    if (!ActionTextFontNameSafe(Library_File)) {
        ActionTextFontName[0] = 0;
        return;
    }
    FontLoad(Library_File);
    std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "%s",
                  fontLastNameRead ? fontLastNameRead : "");
    MenuReDraw = 1;
}
