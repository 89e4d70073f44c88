// The record page's hooks (see recordhooks.h).
#include "app/recordhooks.h"

#include "display/pointer.h"
#include "display/xgraphics.h"
#include "frames/framesinit.h"
#include "menu/flex.h"
#include "video/boardhooks.h"
#include "video/ddr.h"
#include "video/record.h"

void RecordInstallHooks() {
    FlexRegisterFunctions(FLEX_RECORD, RecordMenuFunctions);
    VideoBoardHooks.enableDumpMenu = EnableVideoDumpMenu;
    RecordHooks.penDown = [] { return PointerRead() != 0 ? 1 : 0; };
    RecordHooks.confirm = FramesConfirmKey; // the bell, then Y (after its release) or N
    RecordHooks.swap = swapbuffers;
}
