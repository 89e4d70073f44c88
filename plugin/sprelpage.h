// The plug-in's page: its menu rows, viewer and channel editor.
#pragma once

struct MenuFunctionRecord;
struct ChannelEditorRecord;

extern MenuFunctionRecord SprelMenuFunctions[];
extern ChannelEditorRecord* SprelEditor;

#include <cstddef>

struct SprelControlState;

// A control's title: the plug-in's format when it takes exactly one value of the control's type,
// else the bare value.
void SprelFormatTitle(char* out, size_t size, const SprelControlState* control, int kind);

// The viewer (made once the graphics are up).
void SprelPageInit();
// Pushes the page, sets up its viewer, timeline and channel editor, and draws it.
void SprelShowPage();
void SprelDrawEditor();
void SprelEditorAfterReset();
// The channel editor of the animation mode, made once the channels are: it shows the channels'
// tree (SprelChannelTree) and never frees it.
void SprelBuildEditor();
void SprelDisposeEditor();
// The animation mode's idle function: the held keys choose the channel editor's mode.
void SprelKeyboardModes();
