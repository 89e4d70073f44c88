// The batch page's menu rows (batchmenu.cpp).
#pragma once

#include <cstdint>

#include "clip/timecode.h"
#include "menu/menu.h"

extern int32_t BatchNodeType, BatchSelected;
extern char BatchCurNodeText[64];
extern MenuFunctionRecord BatchMenuFunctions[];

// Entry ("Batch"): the page pushed and the destination picked on its
// reels (the page is left again when the pick is cancelled), the page buffers bound, one work frame
// allocated. Exit ("BatchEnd").
void BatchEnterPage();
void BatchEndPage();
void BatchAddNodeRow();
void BatchDelNodeRow();
void BatchLoadClipRow();
void BatchCopyNodeRow();
// A double-click's clip choice: a clip for an input no node feeds, or for every such input of a
// processing node; the bell for anything else.
struct CoNode;
void BatchOpenClipSelect(CoNode* node);
void BatchPreviewRow();
void BatchProcessRow();

// The frame rows' keypad records, kept in step with the page's frame and frame count.
extern NumericRecord BatchFrameEntry, BatchFramesEntry;
void BatchFrameEntriesShow();
