// The card's programmable logic: six parts (eser, dser, input, output, DRAM controller,
// genlock) configured per format from logic files of S-records, loaded through the memory
// controller's load steps; and the format table the parameter block is made from.
#pragma once

#include <cstdint>

constexpr int kXlxFormats = 13, kXlxSlots = 6, kXlxForceReload = 12;
extern int32_t ParamTable[kXlxFormats][14];
extern char XlxTable[kXlxFormats][kXlxSlots][20];
constexpr int kXlxChunk = 7168; // bytes of a logic image per load step

int hlXlxInitTables(int revision);
int hlXlxConfigureFormat(int format, int reloadAll);
int hlXlxLoad(const char* name);
int hlXlxResetAll();
int hlXlxLoadVideo();
int hlXlxLoadData();
int hlXlxInitVideo(int command);
int hlXlxInitData(int command);
struct HexRecord;
int interpretXilinx(const HexRecord* record);
void hlXlxResetTablesForTest();
