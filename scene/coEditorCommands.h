// The scene editor's commands that the owning pages bind to their buttons: selecting through
// the scene, deleting, copying, setting layers, collapsing, hiding, reordering and resetting.
#pragma once

struct CoEditor;
struct CoNode;

void CoEditorDoSelectAll(CoEditor* editor);
void CoEditorDoDeselectAll(CoEditor* editor);
void CoEditorDoSelectPrevious(CoEditor* editor);
void CoEditorDoSelectNext(CoEditor* editor);
void CoEditorDoSelectPreviousType(CoEditor* editor, int type);
void CoEditorDoSelectNextType(CoEditor* editor, int type);
void CoEditorDoDelete(CoEditor* editor, int branch);
void CoEditorDoDeleteSelected(CoEditor* editor, int wholeBranches);
// Every node goes but the root.
void CoEditorDoDeleteAll(CoEditor* editor, int redraw);
void CoEditorDoCopy(CoEditor* editor, int branch);
void CoEditorDoSetLayers(CoEditor* editor, int branch, int which, int count, int values[]);
void CoEditorDoCollapse(CoEditor* editor);
void CoEditorToggleHide(CoEditor* editor, CoNode* node, int branch);
void CoEditorDoShowParts(CoEditor* editor);
void CoEditorDoHideParts(CoEditor* editor);
void CoEditorDoPop(CoEditor* editor);
void CoEditorDoPush(CoEditor* editor);
void CoEditorDoReset(CoEditor* editor);

// Makes the channel editor show node's channel tree (selected and current); null deselects.
void coEditorShowNodeChannel(CoEditor* editor, CoNode* node);
