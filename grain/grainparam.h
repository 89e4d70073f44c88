// The parameter cells of the grain nodes. A cell remembers the value of the last render
// (applied) and a word of change bits, so a render recomputes only what a change affects: a
// cell counts as changed when `changed` is set (-1 after a reset or a flush) or when its value
// differs from its applied value.
#pragma once

struct NodeFloatParam {
    int changed;
    float defaultValue;
    float value;
    float min, max;
    float step;
    float backup;
    float applied;
    float auxFloat, auxFloatBackup;
    int auxInt, auxIntBackup;
};

struct NodeIntParam {
    int changed;
    int defaultValue;
    int value;
    int min, max;
    int step;
    int backup;
    int applied;
};

struct NodeFlagParam {
    int changed;
    int defaultValue;
    int value;
    int backup;
    int applied;
};

// The change bits a render takes from a cell (-1 when the value moved since the last render),
// masked; the cell is then marked applied.
template <class Cell>
int GrainConsume(Cell& c, int mask) {
    const int bits = c.value != c.applied ? -1 : c.changed;
    c.changed = 0;
    c.applied = c.value;
    return bits & mask;
}

// A hard reset: range, step and default, value and backup at the default clamped into the range,
// auxiliary words cleared, everything depending on the cell marked for recomputing.
void GrainHardReset(NodeFloatParam& c, float def, float min, float max, float step);
void GrainHardReset(NodeIntParam& c, int def, int min, int max, int step);
void GrainHardReset(NodeFlagParam& c, int def);
// The crop box and the processed area of a node sized anew: both start again from the whole
// width by height frame, each corner a hard-reset cell ranging over the frame.
void GrainResetBoxes(NodeIntParam* box[8], int width, int height);
// A soft reset: the value back to its default, auxiliary words cleared.
void GrainSoftReset(NodeFloatParam& c);
template <class Cell>
void GrainSoftReset(Cell& c) {
    c.value = c.defaultValue;
}
// Backup and undo of a float cell with its auxiliary words; undo exchanges, so a second undo
// redoes.
void GrainBackup(NodeFloatParam& c);
void GrainUndo(NodeFloatParam& c);
float GrainClamp(const NodeFloatParam& c, float v);
int GrainClamp(const NodeIntParam& c, int v);
