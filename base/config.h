// The configuration file (ZINTH_CONFIG or BaseDirectory/cfg, base name ConfigDefault, extension
// "cfg") and the keyword tables that modules match their lines with.
//
// The reader owns no keywords: it cleans each line and offers it to the modules' handlers in a
// fixed order until one claims it. A handler normally returns ConfigParseCommands(line, table)
// over its module's FlexCommand table. An unclaimed line is a variable assignment when it holds
// "=", and fatal error 290 otherwise.
#pragma once

#include <cstdint>

// A keyword row; a table ends with a row whose handler is null. The handler finds its
// parameters in EvalChar (texts) and EvalFloat (values), counted from 1.
struct FlexCommand {
    const char* keyword;
    int16_t count;    // largest number of parameters
    int16_t reserved; // 0
    void (*handler)();
};

// 1 when a row of table matched line (the keyword, without regard to case, followed by a blank
// or a comma); its parameters were split and its handler has run. 0 otherwise.
int ConfigParseCommands(const char* line, const FlexCommand* table);

// The modules' handlers, in the order they are offered each line.
enum ConfigSlot {
    CONFIG_MEMORY,
    CONFIG_FRAMES,
    CONFIG_VIDEO,
    CONFIG_COLOUR,
    CONFIG_GRAPHICS,
    CONFIG_MONCAL,
    CONFIG_FILTER,
    CONFIG_MENU,
    CONFIG_PAINT,
    CONFIG_COMPOSITE,
    CONFIG_ACTION,
    CONFIG_KEY,
    CONFIG_MORF,
    CONFIG_DDR,
    CONFIG_VTR,
    CONFIG_FONT,
    CONFIG_TEXT,
    CONFIG_ETHERNET,
    CONFIG_SCSI,
    CONFIG_GIO,
    CONFIG_AUDIO,
    CONFIG_IMAGE,
    CONFIG_STABILIZER,
    CONFIG_DIFFERENCE,
    CONFIG_TIMEWARP,
    CONFIG_POINTER,
    CONFIG_TAPE,
    CONFIG_BATCH,
    CONFIG_EDL,
    CONFIG_OMF,
    CONFIG_SPREL,
    CONFIG_DISSOLVE,
    CONFIG_CLIPMGT,
    CONFIG_REGRAIN,
    CONFIG_DEGRAIN,
    CONFIG_SLOTS
};
using ConfigHandler = int (*)(const char* line); // non-zero: the line was claimed
// Start-up registers each module's handler in its slot; an empty slot is skipped.
void ConfigSetHandler(ConfigSlot slot, ConfigHandler handler);

extern char ConfigDirectory[1024];
extern char ConfigFileName[1024];
extern const char ConfigExtension[]; // "cfg"

// Reads the configuration file; ConfigOk := 1 when it was read to its end. A file that cannot
// be opened is a warning on standard error and leaves ConfigOk 0.
void ConfigParse();
void ConfigAutoInit();  // called when the file cannot be read; does nothing
void ConfigGetInvent(); // called first by ConfigParse; does nothing

// The framestore depths the set-up pages offer: frames {130}, proxies {130, 131}.
int FrameDepthValid(int code);
int ProxyDepthValid(int code);
int FrameDepthGetCode(int index); // -1 outside the list
int FrameDepthGetIndex(int code); // -1 when not in the list
int ProxyDepthGetCode(int index);
int ProxyDepthGetIndex(int code);
int FrameDepthCount();
int ProxyDepthCount();
const char* FrameDepthLabel(int index); // the pop-up labels; null outside the list
const char* ProxyDepthLabel(int index);
