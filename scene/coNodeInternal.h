// State shared between the parts of the node module: the copy pair list of branch copies.
#pragma once

#include "coPointerList.h"

// The list of (source, copy) pairs of the branch copy under way; made by CoDatabaseInit.
CoPointerList*& CoNodeCopyPairs();
