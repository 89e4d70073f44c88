// The compositing page's 78 menu functions: the rows the menu files place on the page, with
// the small actions that tie each row to the page, its channel editor and its viewer.
#include "composite/composite.h"

#include "composite/render.h"

#include "base/log.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "display/graphics.h"
#include "display/xgraphics.h"
#include "edit/effect.h"
#include "menu/menu.h"
#include "menu/viewing.h"

#include <GL/gl.h>

// Ties the page's menu rows to its settings and actions through one table, which gives a row its
// name, the value it edits, a match number and the functions to call. Small wrappers around the
// page's functions add the work that belongs to a menu press: invalidating the rendered result,
// asking before a reset, and redrawing the viewer last so that it shows the new state. The channel
// editor has its own draw, press and notify functions, and CompEditorExpose can draw it between
// normal menu redraws. EditorPage links the two by recording the menu page on which the editor was
// last drawn.
#define PHASED(f) reinterpret_cast<void (*)()>(static_cast<void (*)(int)>(f))

// The load, save and remove records share one file name, directory and extension and differ in the
// function they run, so a name entered for one is also there for the others.
LibraryFileRecord CompLibraryLoad = {CompFileName,  LIBRARY_PATH_SIZE, 0,
                                     CompLoadSetup, CompDirectory,     CompExtension};
LibraryFileRecord CompLibrarySave = {CompFileName,  LIBRARY_PATH_SIZE, 0,
                                     CompSaveSetup, CompDirectory,     CompExtension};
LibraryFileRecord CompLibraryRemove = {CompFileName,    LIBRARY_PATH_SIZE, 0,
                                       CompRemoveSetup, CompDirectory,     CompExtension};

namespace {

// Does nothing without graphics, an active page or a viewer, so the actions can call it without
// testing for these themselves.
void Redraw() {
    if (GraphicsInitFlag && CompActive && CompViewer) ViewingDraw(1);
}

// Builds a plain function without arguments, which is what the table stores, from an action and a
// redraw. Then<CompUndo>, for instance, runs CompUndo and then draws the viewer.
template <void (*F)()>
void Then() {
    F();
    Redraw();
}

// Leaving: the page that opened the compositing page comes back.
void End() {
    CompEnd();
    // With an empty menu stack there is no page to go back to, and the current menu stays.
    if (MenuStackPointer > 0) PushMenu(-1);
}

// The up-to-date test compares channel values, so a changed setting such as the blending mode has
// to drop the result itself. This must come before the redraw, or the viewer could show the old
// picture again.
void Invalidate() {
    CompInvalidate();
    Redraw();
}

// The render modes are set between the invalidation and the redraw, so that the new drawing
// already uses the changed switch.
void Shadow() {
    CompInvalidate();
    CompSetRenderModes();
    Redraw();
}

// Marks the texture as changed before Shadow redraws, since that redraw may render at once.
void TextureChanged() {
    RenderTouchTexture(CompositeRender);
    Shadow();
}

// Takes a phase number and therefore enters the table through PHASED, which casts it to a function
// without arguments. The pointer has to be cast back to void (*)(int) before it is called.
void FrameChanged(int phase) {
    CompFrameAction(phase);
    // Phases up to and including NUMERIC_DRAG_STEP get no redraw from here; later ones do.
    if (phase > NUMERIC_DRAG_STEP) Redraw();
}

void FramesChanged(int phase) {
    CompFramesAction(phase);
}

void YGrid(int) {}

// PickItem supplies the left edge and width of the picked row, the range in which CompScrub places
// the pointer. Without a picked item there is nothing to measure against.
void TimeLine() {
    MenuItemRecord* item = PickItem;
    if (!item) return;
    CompScrub(item->x, item->width);
}

void TimeLineDraw() {
    if (!GraphicsInitFlag) return;
    // Placed with the canvas's left edge and width, the same kind of measure that TimeLine gives
    // to CompScrub. The marker is drawn 5 units wide.
    const int x = CompTimeLineMarker(Comp.frame.value, Comp.frames.value, ButtonCanvasLeft,
                                     ButtonCanvasRight - ButtonCanvasLeft);
    glColor3f(1, 1, 0);
    glRecti(x, ButtonCanvasBottom, x + 5, ButtonCanvasTop + 2);
}

// Whether a path's speed channel shows in the editor's tree: the viewer draws the path only then.
bool SpeedOpen(Channel* speed) {
    // A missing speed channel counts as closed.
    return speed && !ChIsCollapsed(speed);
}

void EditPress() {
    if (!CompEditor) return;
    // Both states are taken before the press is handled, as the press may fold or unfold the
    // groups. The messages below therefore read the old state: one that was open and has changed
    // is now closed.
    const bool object = SpeedOpen(CompCh.objectSpeed), camera = SpeedOpen(CompCh.cameraSpeed);
    // The editor is moved to the page's frame first, so that the press is handled at the frame the
    // user sees.
    CeSetCurrentFrame(CompEditor, float(Comp.frame.value));
    CeHandlePointerPress(CompEditor);
    // A quiet line when a press opens or closes the group of a path's speed channel.
    if (object != SpeedOpen(CompCh.objectSpeed))
        Log("COMPOSITE : object path channels %s\n", object ? "closed" : "open");
    if (camera != SpeedOpen(CompCh.cameraSpeed))
        Log("COMPOSITE : camera path channels %s\n", camera ? "closed" : "open");
    // A press may have changed channel values, so the rendered result is dropped before the viewer
    // draws.
    CompInvalidate();
    Redraw();
}

// The page the editor was last drawn on.
int EditorPage = -1;

void EditDraw() {
    if (!GraphicsInitFlag || !CompEditor || Comp.setMenu != 0) return;
    ChannelEditorRecord* e = CompEditor;
    // Recorded once the early returns are passed, so it names a page where the editor really was
    // drawn. CompEditorExpose compares it with the current menu.
    EditorPage = MenuCurrent;
    // The starting view is set up once, so later zooming and scrolling survive a redraw. With 100
    // frames the graph runs from -10 to 110 across, ten frames of margin at each end, and from
    // -1100 to 1100 in height.
    if (CeGetFirstTimeFlag(e, 1)) {
        CeSetOrtho(e, -10, float(Comp.frames.value + 10), -1100, 1100);
        CeInitTrackDisplay(e, 20, MenuCurrentFontHeight);
        CeInitHierarchyDisplay(e, 200, 15);
    }
    if (!e->font) CeSetFontHandle(e, &MenuCurrentFont);
    // Given on each draw because the canvas edges belong to the row being drawn and can differ
    // from one draw to the next.
    CeSetViewport(e, ButtonCanvasLeft, ButtonCanvasRight, ButtonCanvasBottom, ButtonCanvasTop);
    CeSetCurrentFrame(e, float(Comp.frame.value));
    CeDraw(e);
    GraphicsScreen();
}

// Answers with the cursor that fits the current channel mode; the argument is ignored.
int EditNotify(int) {
    return CompCursorForMode(CompEditorMode(Comp.channelMode));
}

// Flips the editor's view flag without a viewer redraw, since the compositing picture does not
// depend on it.
void ToggleViews() {
    if (CompEditor) CompEditor->view = !CompEditor->view;
}
void FrameAll() {
    CeFrameCanvas(CompEditor, 0);
}
void FrameSelection() {
    CeFrameCanvas(CompEditor, 1);
}
void ResetSelected() {
    CeSelectedChannelReset(CompEditor);
}
// The message goes up first so that the question is on screen when the confirmation is read. It is
// the same message number that CompCorrectReset uses.
bool Confirmed() {
    MessageDisplay(315);
    return MenuCheckConfirm(nullptr) != 0;
}
void ResetAll() {
    if (!Confirmed()) return;
    CompDisposeCorrections();
    CompResetChannels();
    // The buffers may still hold pictures with the disposed corrections in them. Setting the
    // numbers to -1 makes the update below read all three again, after the corrections are gone.
    CurrentFrontFrame = CurrentBackFrame = CurrentMatteFrame = -1;
    CompInvalidate();
    CompUpdateInputs();
}
void Copy() {
    CeCopyChannel(CompEditor);
}
void Paste() {
    // Rings the bell when the paste reports failure, provided the device has one.
    if (!CePasteChannel(CompEditor) && MenuDevice.bell) MenuDevice.bell();
}
void SetupResetAll() {
    if (Confirmed()) CompResetSettings();
}

// A table action takes no arguments, so the input number is fixed at compile time: 0 front, 1
// back, 2 matte. CorrectReset works the same way.
template <int I>
void CorrectInput() {
    CompCorrect(I);
}
template <int I>
void CorrectReset() {
    CompCorrectReset(I);
}

// The path mode rows use this as their post function. It asks the editor for a redraw through its
// expose callback, then draws the viewer, since a path mode concerns both.
void PathModeRedraw() {
    if (CompEditor) CeCallExposeCallback(CompEditor, 0, 1);
    Redraw();
}

} // namespace

// Draws the editor at once in answer to its own request. Nothing happens without graphics or when
// the page is not active.
void CompEditorExpose(ChannelEditorRecord* editor, int swap, int) {
    if (!GraphicsInitFlag || !CompActive) return;
    // Set before the tests below, so that a request which cannot be drawn directly still leads to
    // a menu redraw.
    MenuReDraw = 1;
    // Without a drawing now, a drag in the editor would show nothing until the release.
    if (editor != CompEditor || Comp.setMenu != 0 || EditorPage != MenuCurrent) return;
    ModuleUpdateChannelEditor(editor);
    // Swaps the buffers when the caller asks for it, which makes the new drawing visible
    // immediately.
    if (swap) swapbuffers();
}

namespace {

constexpr uint32_t T_BUTTON = MENU_TYPE_BUTTON, T_INT = MENU_TYPE_INT, T_BOOL = MENU_TYPE_BOOLEAN,
                   T_TEXT = MENU_TYPE_TEXT;

} // namespace

// Fills in MenuPickRect as the pick function, so a row that needs another one is written out in
// full, as CompDisplay is. An action containing a comma outside parentheses would be split into
// two macro arguments.
#define ROW(name, type, flags, value, action, post, match, draw, notify)                           \
    { name, type, flags, value, action, post, match, draw, MenuPickRect, notify }
// Shorthand for a row with no value, post, draw or notify function and a match number of 0; a
// button that needs any of these uses ROW.
#define BUTTON(name, flags, action)                                                                \
    ROW(name, T_BUTTON, flags, nullptr, action, nullptr, 0, nullptr, nullptr)

// Several rows may point at one value and differ in their match number. CompShowFront to
// CompShowResult all use Comp.displayMode with 0 to 3, the numbers CompViewerDisplay switches on,
// and CompFrameMode and CompFieldMode share Comp.fieldMode with 0 and 1. The correction buttons
// carry no value; their input comes from the template argument. The row with the empty name and
// MENU_TYPE_END has to stay last, as it marks the end of the table.
MenuFunctionRecord CompositeMenuFunctions[] = {
    BUTTON("CompEffects", 0x29a, CompSelect),
    ROW("CompSame", T_BUTTON, 0x21a, nullptr, CompSame, nullptr, 0, nullptr, nullptr),
    {"CompDisplay", T_BUTTON, 0, nullptr, ViewingPC, nullptr, 0, ViewingDisplay,
     ViewingMenuPickBuffer, ViewingGhost},
    BUTTON("CompEnd", 0x29a, End),
    BUTTON("CompProcess", 0x1a, CompProcess),
    ROW("CompSetMenu", T_INT, 0x213, &Comp.setMenu, nullptr, nullptr, 0, nullptr, nullptr),
    ROW("CompShowFront", T_INT, 0x213, &Comp.displayMode, Redraw, nullptr, 0, nullptr, nullptr),
    ROW("CompShowBack", T_INT, 0x213, &Comp.displayMode, Redraw, nullptr, 1, nullptr, nullptr),
    ROW("CompShowMatte", T_INT, 0x213, &Comp.displayMode, Redraw, nullptr, 2, nullptr, nullptr),
    ROW("CompShowResult", T_INT, 0x213, &Comp.displayMode, Redraw, nullptr, 3, nullptr, nullptr),
    ROW("CompFrontMode", T_INT, 0x21b, &Comp.frontMode, Then<CompFrontModeAction>, nullptr, 0,
        nullptr, nullptr),
    ROW("CompBackMode", T_INT, 0x21b, &Comp.backMode, Then<CompBackModeAction>, nullptr, 0, nullptr,
        nullptr),
    ROW("CompMatteMode", T_INT, 0x21b, &Comp.matteMode, Then<CompMatteModeAction>, nullptr, 0,
        nullptr, nullptr),
    ROW("CompFrameMode", T_BOOL, 0x343, &Comp.fieldMode, nullptr, nullptr, 0, nullptr, nullptr),
    ROW("CompFieldMode", T_BOOL, 0x343, &Comp.fieldMode, nullptr, nullptr, 1, nullptr, nullptr),
    ROW("CompEdgeMode", T_INT, 0x21b, &Comp.edgeMode, Then<CompEdgeModeAction>, nullptr, 0, nullptr,
        nullptr),
    ROW("CompBlendingMode", T_INT, 0x21b, &Comp.blendingMode, Invalidate, nullptr, 0, nullptr,
        nullptr),
    ROW("CompTimeLine", T_BUTTON, 0x212, &Comp.frame, TimeLine, nullptr, 0, TimeLineDraw, nullptr),
    ROW("CompFrame", T_INT, 0x236, &Comp.frame, PHASED(FrameChanged), nullptr, 0, nullptr, nullptr),
    ROW("CompFrames", T_INT, 0x236, &Comp.frames, PHASED(FramesChanged), nullptr, 0, nullptr,
        nullptr),
    BUTTON("CompFirst", 0x21a, Then<CompFirst>),
    BUTTON("CompPreviousKey", 0x21a, Then<CompPreviousKey>),
    BUTTON("CompStepBackward", 0x21a, Then<CompStepBackward>),
    BUTTON("CompBackward", 0x1a, [] { CompPlay(0); }),
    BUTTON("CompForward", 0x1a, [] { CompPlay(1); }),
    BUTTON("CompStepForward", 0x21a, Then<CompStepForward>),
    BUTTON("CompNextKey", 0x21a, Then<CompNextKey>),
    BUTTON("CompLast", 0x21a, Then<CompLast>),
    ROW("CompEdit", T_BUTTON, 0x29a, nullptr, EditPress, nullptr, 0, EditDraw, EditNotify),
    ROW("CompChannelMode", T_INT, 0x21b, &Comp.channelMode, CompApplyEditMode, nullptr, 0, nullptr,
        nullptr),
    BUTTON("CompSetKey", 0x21a, Then<CompSetKey>),
    BUTTON("CompRemoveKey", 0x21a, Then<CompRemoveKey>),
    BUTTON("CompUndo", 0x21a, Then<CompUndo>),
    BUTTON("CompToggleViews", 0x21a, ToggleViews),
    BUTTON("CompFrameAll", 0x21a, FrameAll),
    BUTTON("CompFrameSelection", 0x21a, FrameSelection),
    BUTTON("CompResetSelected", 0x21a, Then<ResetSelected>),
    BUTTON("CompResetAll", 0x21a, Then<ResetAll>),
    ROW("CompInterpType", T_INT, 0x21b, &Comp.interpType, CompInterpApply, nullptr, 0, nullptr,
        nullptr),
    ROW("CompExtrapType", T_INT, 0x21b, &Comp.extrapType, CompExtrapApply, nullptr, 0, nullptr,
        nullptr),
    BUTTON("CompCopyChannel", 0x21a, Copy),
    BUTTON("CompPasteChannel", 0x21a, Then<Paste>),
    ROW("CompGrid", T_BOOL, 0x213, &Comp.grid, Redraw, nullptr, 1, nullptr, nullptr),
    BUTTON("CompToggleClosePath", 0x21a, Then<CompToggleClosePath>),
    ROW("CompShadow", T_BOOL, 0x213, &Comp.shadow, Shadow, nullptr, 1, nullptr, nullptr),
    ROW("CompTexture", T_BOOL, 0x213, &Comp.texture, TextureChanged, nullptr, 1, nullptr, nullptr),
    ROW("CompAALevel", T_INT, 0x226, &Comp.aaLevel, nullptr, nullptr, 0, nullptr, nullptr),
    ROW("CompSoftnessLevel", T_INT, 0x226, &Comp.softnessLevel, nullptr, nullptr, 0, nullptr,
        nullptr),
    ROW("CompQuickResolution", T_INT, 0x226, &Comp.quickResolution,
        PHASED([](int) { Invalidate(); }), nullptr, 0, nullptr, nullptr),
    ROW("CompGridSnap", T_BOOL, 0x213, &Comp.gridSnap, nullptr, nullptr, 1, nullptr, nullptr),
    ROW("CompGridSize", T_INT, 0x226, &Comp.gridSize, nullptr, nullptr, 0, nullptr, nullptr),
    ROW("CompYSnapMode", T_BOOL, 0x20b, &Comp.ySnapMode, nullptr, nullptr, 1, nullptr, nullptr),
    ROW("CompYGridSize", T_INT, 0x226, &Comp.yGridSize, PHASED(YGrid), nullptr, 0, nullptr,
        nullptr),
    ROW("CompAutoKeyMode", T_BOOL, 0x20b, &Comp.autoKeyMode, nullptr, nullptr, 1, nullptr, nullptr),
    ROW("CompUpdateMode", T_BOOL, 0x20b, &Comp.updateMode, nullptr, nullptr, 1, nullptr, nullptr),
    ROW("CompPlayLock", T_BOOL, 0x213, &Comp.playLock, nullptr, nullptr, 1, nullptr, nullptr),
    ROW("CompClippingMode", T_BOOL, 0x213, &Comp.clippingMode, nullptr, nullptr, 1, nullptr,
        nullptr),
    ROW("CompSafeActionMode", T_BOOL, 0x213, &Comp.safeActionMode, Redraw, nullptr, 1, nullptr,
        nullptr),
    ROW("CompSafeTitleMode", T_BOOL, 0x213, &Comp.safeTitleMode, Redraw, nullptr, 1, nullptr,
        nullptr),
    ROW("CompTranslationMode", T_BOOL, 0x213, &Comp.translationMode, Invalidate, nullptr, 1,
        nullptr, nullptr),
    ROW("CompRotationMode", T_BOOL, 0x213, &Comp.rotationMode, Invalidate, nullptr, 1, nullptr,
        nullptr),
    ROW("CompScalingMode", T_BOOL, 0x213, &Comp.scalingMode, Invalidate, nullptr, 1, nullptr,
        nullptr),
    ROW("CompTranslationModeInvert", T_BOOL, 0x213, &Comp.translationModeInvert, Invalidate,
        nullptr, 1, nullptr, nullptr),
    ROW("CompRotationModeInvert", T_BOOL, 0x213, &Comp.rotationModeInvert, Invalidate, nullptr, 1,
        nullptr, nullptr),
    ROW("CompScalingModeInvert", T_BOOL, 0x213, &Comp.scalingModeInvert, Invalidate, nullptr, 1,
        nullptr, nullptr),
    BUTTON("CompSetupResetAll", 0x21a, Then<SetupResetAll>),
    ROW("CompObjectPathMode", T_BOOL, 0x20b, &Comp.objectPathMode, nullptr, PathModeRedraw, 1,
        nullptr, nullptr),
    ROW("CompCameraPathMode", T_BOOL, 0x20b, &Comp.cameraPathMode, nullptr, PathModeRedraw, 1,
        nullptr, nullptr),
    ROW("CompLoad", T_TEXT, 0x28e, &CompLibraryLoad, LibraryFileInit, nullptr, 0, nullptr, nullptr),
    ROW("CompSave", T_TEXT, 0x28e, &CompLibrarySave, LibraryFileInit, nullptr, 0, nullptr, nullptr),
    ROW("CompRemove", T_TEXT, 0x28e, &CompLibraryRemove, LibraryFileInit, nullptr, 0, nullptr,
        nullptr),
    ROW("CompCorrectFront", T_BUTTON, 0x21a, nullptr, CorrectInput<0>, nullptr, 0, nullptr,
        nullptr),
    ROW("CompCorrectBack", T_BUTTON, 0x21a, nullptr, CorrectInput<1>, nullptr, 1, nullptr, nullptr),
    ROW("CompCorrectMatte", T_BUTTON, 0x21a, nullptr, CorrectInput<2>, nullptr, 2, nullptr,
        nullptr),
    ROW("CompCorrectResetFront", T_BUTTON, 0x21a, nullptr, Then<CorrectReset<0>>, nullptr, 0,
        nullptr, nullptr),
    ROW("CompCorrectResetBack", T_BUTTON, 0x21a, nullptr, Then<CorrectReset<1>>, nullptr, 1,
        nullptr, nullptr),
    ROW("CompCorrectResetMatte", T_BUTTON, 0x21a, nullptr, Then<CorrectReset<2>>, nullptr, 2,
        nullptr, nullptr),
    ROW("CompStabilizer", T_BUTTON, 0x21a, nullptr, CompStabilizer, nullptr, 1, nullptr, nullptr),
    {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr},
};

#undef PHASED
#undef ROW
#undef BUTTON
