// The effect-module frame: the shared engine of the pages that turn one or two clips into a new
// clip under a keyframed animation (mix, dissolve). A page describes itself in one module record
// (inputs, work buffers, result buffer, channel editor, hooks); the frame keeps the current frame
// with its navigation, timeline and keys, reads the inputs of the current frame, asks the page
// to render only when something changed, shows an input or the result in the page's viewer,
// edits and keys the page's parameters through the numeric keypad, offers undo, reset, copy and
// paste of channels, and processes all frames into a new clip at the destination, with the
// disk-recorder bracket around the output loop. One record is current at a time.
#pragma once

#include "edit/keypad.h"

#include <cstdint>

struct Channel;
struct ChannelEditorRecord;
struct ClipRecord;
struct ClipFrameRecord;
struct ViewingRecord;
struct MenuFunctionRecord;

// What the viewer shows: an input (bit 1, 2, 4, 8) or the result.
constexpr int MODULE_SHOW_RESULT = 15;

struct ModuleRecord {
    const char* Name = nullptr;    // the page's title in capitals: its messages' first argument
    // What the new clip of a process adds to the front clip's name ("_cc"); null: "_" and the
    // page's title in small letters.
    const char* ClipSuffix = nullptr;
    ClipRecord* Clip[4] = {};      // inputs 1 to 4 (front, back, ...); null when absent
    void* Buffer[4] = {};          // work buffer of each input
    void* Result = nullptr;        // the result buffer
    int Show = MODULE_SHOW_RESULT; // 1, 2, 4, 8 an input; 15 the result
    int FrontFrame = 0;            // frame of input 1 (from 0) at which the page opens
    int BackFrame = 0;             // frame of input 2 chosen with it (kept for the page)
    int LastRead[4] = {-1, -1, -1, -1}; // framestore frame last read into each buffer; -1 none
    int Rendered = -1;                  // module frame whose result is in Result; -1 none
    ChannelEditorRecord* Editor = nullptr;
    ViewingRecord* Viewer = nullptr;
    int FieldMode = 0; // 0 frame, 1 field
    int EditMode = 0;
    int SetMenu = 1; // 1 while the animation controls are shown
    int AutoKey = 1; // 1: a changed value is keyed at the current frame
    int Quick = 0;   // 1: no channel editor; processing starts at frame 1
    int InterpType = 1, ExtrapType = 0;
    void (*RenderHook)(int frame, int draw) = nullptr;
    int (*NeedRenderHook)(int frame) = nullptr;
    void (*ResetSelectedHook)(int flag) = nullptr;
    void (*ResetAllHook)(ModuleRecord* record) = nullptr;
    void (*BackupHook)(int flag) = nullptr;
    void (*SaveResultHook)(int frameIndex, ClipFrameRecord* entry) = nullptr;
    void (*DisplayHook)() = nullptr;
    void (*ViewerChangeHook)() = nullptr;
    void (*LoadFramesHook)(int frameIndex, int show, ModuleRecord* record) = nullptr;
    int Offset[4] = {}; // module frame f shows frame Offset + f - 1 of the input
    // 1: moving the frame re-evaluates the channels at it; 0: the values stay as they are
    // (processing re-evaluates always). ModuleUpdateMode while the page is current.
    int UpdateMode = 1;
    // The menu page whose item draws the editor, the only one where the frame redraws it; -1:
    // any page; -2: none yet (the item has not been drawn).
    int EditorPage = -1;
};

// An animated page parameter: a float value record followed by its channel.
struct ModuleParamRecord {
    NumericFloatRecord numeric;
    Channel* channel;
};

extern ModuleRecord* ModuleInfo;
extern NumericRecord ModuleFrameNumeric;  // the current frame, from 1
extern NumericRecord ModuleFramesNumeric; // the module's frame count
extern ModuleParamRecord ModuleEntryNumeric;
extern int32_t ModuleUpdateMode, ModuleProcessMode;
extern int32_t ModuleAutoKeyMode, ModuleEditMode, ModuleInterpType, ModuleExtrapType;
extern MenuFunctionRecord ModuleMenuFunctions[];

// How the output loop reaches the disk recorders; null until the video module fills them.
// begin answers 1 when frames are to be recorded, recordFrame 1 when the frame was recorded
// (at the recorder's window start + frame); callers may ignore both.
struct ModuleDdrHooks {
    int (*begin)();
    int (*recordFrame)(void* buffer, int frame);
    void (*end)(int first, int count);
};
extern ModuleDdrHooks ModuleDdr;

// Set-up and teardown.
void ModuleInit(ModuleRecord* record, int bufferFlags);
void ModuleSetup(ModuleRecord* record);
void ModuleUpdateSetup(ModuleRecord* record);
void ModuleEnd(ModuleRecord* record);
void ModuleSetDisplayCallback(ModuleRecord* record, void (*function)());
void ModuleSetLoadFrameCallback(ModuleRecord* record,
                                void (*function)(int frameIndex, int show, ModuleRecord* record));

// Frames and rendering.
void ModuleLoadFrames(int frame, int show);
void ModuleFrameChanged();
void ModuleCurrentFrame();
void ModuleCurrentFrameUpdate();
void ModuleMotion(float frame, int update);
void ModuleGetChannelValues(float frame);
int ModuleUpdateCallback(Channel* channel, float frame);
void ModuleProcess();
// The output side of ModuleProcess: begin (a new clip at the destination), end (centre the
// reel), or one frame appended to the new clip.
void ModuleSaveResult(void* buffer, int begin, int end);
// The new clip of a process at the destination, shared by every page that processes into one:
// Begin opens it, named as asked or after the source with the suffix (reels/clipnames.h), and
// the disk recorder's bracket; Append allocates
// a frame first (a full framestore raises error 109 before the clip grows, so no entry is left
// without a frame), appends its entry, writes the frame and hands it to the recorder, and
// returns the entry (null when there is no new clip); End centres the reel on the clip and
// closes the recorder's bracket.
void ModuleDestinationBegin(const char* asked, const ClipRecord* source = nullptr,
                            const char* suffix = nullptr);
ClipFrameRecord* ModuleDestinationAppend(void* buffer, int frame);
void ModuleDestinationEnd();
// The three in the form the process loops call them: begin (the clip named after the source
// with the suffix), end, or one frame appended.
void ModuleDestinationWrite(void* buffer, int begin, int end, int frame,
                            const ClipRecord* source = nullptr, const char* suffix = nullptr);
void ModuleDisplay();
void ModuleCopyFrontToBack();

// Actions pages bind to their rows.
void ModuleSetDisplay();
void ModuleSetOperation();
void ModuleSetProcessingMode();
void Module_NC_Param(int phase);
void Module_NC_Frame(int phase);
void Module_NC_Frames(int phase);

// The viewer's keys: letters choose the editor's mode (M A D S B U X Y P Z C), the function keys
// F1 to F4 show input 1, 2, 3 or the result.
constexpr int MODULE_KEY_F1 = 146;
int ModuleKeyPress(int c, int a, int b, int d);
void ModuleKeyEvent(int key);
// The frame item's title: the shown input's own label of its frame, or the module frame.
void ModuleFrameTitle(char* title); // 64 bytes
// A press on a value in the editor's channel list: a drag steps the value, a tap types it.
void ModuleValueUpdateCallback(ChannelEditorRecord* editor);
void Module_NC_Entry(int phase);

// Keys, undo and reset.
void ModuleBackup(ModuleRecord* record, int flag);
void ModuleFrameSelection();
void ModuleChannelCollapsed();
void ModuleUpdateChannelEditor(ChannelEditorRecord* editor);
void ModuleResetAll();
void ModuleSetFrame(int frame); // moves to a frame (navigation rows, tests)
// The timeline's frame for a pen position: 1 left of the item, the frame count right of it.
int ModuleTimeLineFrame(int x, int left, int width, int maximum, int frames);
