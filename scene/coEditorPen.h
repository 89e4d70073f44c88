// The scene editor's pen: what a press in its view does in each edit mode (select, move a part,
// translate, rotate with the trackball, link and cut, delete a part, pan, zoom or dolly, orbit,
// break and automatic tangents), the schematic drags, and the pick behind them. Each operation
// runs until the button is released, polling the pointer through the channel editor.
#pragma once

struct CoEditor;
struct CoNode;
struct ChTrackballRecord;
struct ChannelEditorRecord;

// The operation of the edit mode; with the space bar held, a select in every mode. Nothing in
// mode 2 (the owning page handles presses) or for a null editor.
void CoEditorHandlePointerPress(CoEditor* editor);

void CoEditorSelect(CoEditor* editor);
void CoEditorMove(CoEditor* editor);
void CoEditorDelete(CoEditor* editor);
void CoEditorTranslate(CoEditor* editor);
void CoEditorRotate(CoEditor* editor);
void CoEditorParent(CoEditor* editor);
void CoEditorChild(CoEditor* editor);
void CoEditorCut(CoEditor* editor);
void CoEditorPanCamera(CoEditor* editor);
void CoEditorZoomCamera(CoEditor* editor);
void CoEditorOrbitCamera(CoEditor* editor);
int CoEditorBreak(CoEditor* editor);
int CoEditorAuto(CoEditor* editor);

// Drags node (or, with onlySelected, the selected nodes below root) in the schematic view from a
// press the caller handled, starting at schematic point (x, y); Alt inverts withChildren (and
// onlySelected when a root is given). Nothing unless the schematic camera is current.
void CoEditorMovePicked(CoEditor* editor, CoNode* node, int withChildren, int onlySelected,
                        CoNode* root, int x, int y);

// The node under the pointer: the current node when the rotate mode's trackball is hit; with
// select, the selection follows the pick and the channel editor shows the current node.
CoNode* coEditorPick(CoEditor* editor, int select, int pickParts);

// The trackball: set up on the current node (false when there is none or it cannot rotate),
// drawn in rotate mode, and its drag's redraw, which turns the current node.
bool coEditorTrackballSetUp(CoEditor* editor);
void coEditorDrawTrackball(CoEditor* editor);
void coEditorTrackballExpose(ChTrackballRecord* trackball);

// The channel editor's value drag (its value-update callback): the current channel's value
// follows the pen's horizontal movement, one unit a pixel, keyed with auto key, the view redrawn
// at every step. A short pause first lets a click pass without changing anything.
void coEditorValueDrag(ChannelEditorRecord* channelEditor);

// Adds dx, dy to the schematic positions of node (and with withChildren, of every node below it,
// each once), skipping unselected nodes with onlySelected. Positions stop at the 16-bit range.
// The visit flag must be clear on entry.
void coEditorShiftSchematic(CoNode* node, int dx, int dy, int withChildren, int onlySelected);
