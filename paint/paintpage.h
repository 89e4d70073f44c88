// The paint page's menu operations: select the clips of the clip mode on the reels and enter
// the page, step through the frames, undo, and end keeping the painted clips.
#pragma once

struct MenuFunctionRecord;

// Enters the page on the clips already in their roles (after a selection): the buffer roster,
// the clip mode's frames and the first load.
void PaintStart();
// Leaves the page by end variant (0 end, 1 discard, 2 keep one frame, 3 leave); 0 when a
// confirmation was refused (the page stays up).
int PaintEndVariant(int variant);
MenuFunctionRecord* PaintMenuFunctions();
