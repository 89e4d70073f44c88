// Resets, backups and undo of the grain nodes' parameter cells.
#include "grain/grainparam.h"

#include <algorithm>
#include <utility>

// Setting changed to -1 makes the next GrainConsume return its whole mask even when the new value
// equals applied, which is left untouched.
void GrainHardReset(NodeFloatParam& c, float def, float min, float max, float step) {
    c.changed = -1;
    c.defaultValue = def;
    c.min = min;
    c.max = max;
    c.step = step;
    c.value = c.backup = std::clamp(def, min, max);
    c.auxFloat = c.auxFloatBackup = 0;
    c.auxInt = c.auxIntBackup = 0;
}

void GrainHardReset(NodeIntParam& c, int def, int min, int max, int step) {
    c.changed = -1;
    c.defaultValue = def;
    c.min = min;
    // A max below min is raised to min, since std::clamp needs ordered bounds: a width of 0 gives
    // last = -1, and the corner then gets the range 0 to 0.
    c.max = std::max(min, max);
    c.step = step;
    c.value = c.backup = std::clamp(def, c.min, c.max);
}

void GrainHardReset(NodeFlagParam& c, int def) {
    c.changed = -1;
    c.defaultValue = c.value = c.backup = def;
}

void GrainResetBoxes(NodeIntParam* box[8], int width, int height) {
    // Each rectangle as x1, y1, x2, y2: the lows start at 0, the highs at the last column or row.
    for (int i = 0; i < 8; ++i) {
        // Odd indices are y: at 720 by 576, box[2] gets 719, box[3] gets 575 and box[4] starts at
        // 0 again.
        const int last = (i % 2 ? height : width) - 1;
        GrainHardReset(*box[i], i % 4 < 2 ? 0 : last, 0, last, 1);
    }
}

// The backup stays, so GrainUndo can still return to the last backed-up value.
void GrainSoftReset(NodeFloatParam& c) {
    c.value = c.defaultValue;
    c.auxFloat = 0;
    c.auxInt = 0;
}

void GrainBackup(NodeFloatParam& c) {
    c.backup = c.value;
    c.auxFloatBackup = c.auxFloat;
    c.auxIntBackup = c.auxInt;
}

void GrainUndo(NodeFloatParam& c) {
    std::swap(c.value, c.backup);
    std::swap(c.auxFloat, c.auxFloatBackup);
    std::swap(c.auxInt, c.auxIntBackup);
}

float GrainClamp(const NodeFloatParam& c, float v) {
    return std::clamp(v, c.min, c.max);
}

int GrainClamp(const NodeIntParam& c, int v) {
    return std::clamp(v, c.min, c.max);
}
