// One level of undo and redo for a mesh: the records of topology edits, replayed newest first
// with each action recording its own reversal on the second list; and the backup of positions,
// flags, picks and keys that a restore exchanges with the current state. The page backs its
// meshes up before every edit and restores them on its undo button; a second restore redoes.
#pragma once

#include "morph/mesh.h"
#include "morph/meshkey.h"

// What a record's action does to its element.
enum MeshUndoAction : int32_t {
    MeshUndoCreatePatch = 1, // deletes the patch again
    MeshUndoDeletePatch,     // reattaches the patch
    MeshUndoSplitSpline,     // rejoins the split spline
    MeshRedoSplitSpline,     // re-splits, with the next record's half
    MeshUndoSplitPatch,      // rejoins the divided patch
    MeshRedoSplitPatch,      // re-divides, with the next record's child
};

// The element the next MeshRecordUndo records.
extern MeshElement* MeshCurrentElement;

// A record with the current element, pushed at the front of the undo list (mode 1) or the redo
// list (mode 2); clears the current element.
MeshUndoRecord* MeshRecordUndo(MeshRecord* mesh, int kind, int action);
// The newest undo record taken off its list, or null.
MeshUndoRecord* MeshPopUndo(MeshRecord* mesh);
// Runs and frees the newest undo record: 1, or 0 when there was none.
int MeshReplayUndo(MeshRecord* mesh);
void MeshSetUndoMode(int mode);
int MeshGetUndoMode();

// Positions, flags, picks and keys into the backups, and a new undo period for the whole ring.
void MeshBackupMesh(MeshRecord* mesh);
// Exchanges current and backed-up state and undoes the topology edits since the backup.
void MeshRestoreMesh(MeshRecord* mesh);
// Makes *destination a copy of the list from source, reusing its nodes.
void MeshCopyKeyList(const MeshKey* source, MeshKey** destination);
void MeshFreeUndoLists(MeshRecord* mesh);
void MeshPurgeDeleted(MeshRecord* mesh);
void MeshFreeLiveElements(MeshRecord* mesh);
