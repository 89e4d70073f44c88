// The batch page's parameter rows: one set of values per node kind, copied into the current
// node when a row changes and shown from it when a node becomes current.
#pragma once

#include <cstdint>

#include "clip/timecode.h"
#include "edit/keypad.h"

struct CoNode;

extern NumericFloatRecord BatchQCompFront, BatchQCompBack, BatchAutoMin, BatchAutoMax,
    BatchAutoGain;
extern NumericRecord BatchPostLevel, BatchOutputStart, BatchOutputEnd;
extern int32_t BatchQCompInvert, BatchQCompType, BatchPostType, BatchOutputLocal, BatchLogicOpType,
    BatchKeyType, BatchFlipType, BatchColourType;
// The Coloured Frame's colour row: red, green, blue and alpha at the program's depth, as the
// colour picker gives them.
extern uint16_t BatchColour[4];

// The matte rows' limits follow the program's depth (255, or 4095 at 12 bits).
void BatchParamsInit();
// The rows of the node's kind into its record (the node and what it feeds are then stale), and
// back; a node of a kind without rows changes nothing.
void BatchApplyParams(CoNode* owner);
void BatchShowParams(CoNode* owner);
// The rows of one kind at their defaults.
void BatchResetRows(int kind);
// A row changed: the ranges kept in order (the matte's maximum above its minimum, the Output's
// end not before its start), then the current node takes the rows.
void BatchParamsChanged();
