// String and host utilities shared by the image-file library and the base layer: cleaning of
// text lines read from files, backslash escapes in message texts, a byte swap, an optional call
// and two queries of the host.
#pragma once

#include <cstdint>

// Calls fn with no arguments when it is not null.
void CallFunction(void (*fn)());

// In place: every tab becomes a blank, blanks at the end are removed (only blanks: a text that
// ends in a newline keeps the blanks before it), then blanks at the start.
void ToolsStripBlank(char* text);
// In place: removes one newline that ends the text.
void ToolsStripNewLine(char* text);
// In place: the escapes \b \f \n \r \t \v become their control characters; any other
// backslash is left as it stands.
void ToolsStripEscaped(char* text);
void ToolsStrupper(char* text);
void ToolsStrlower(char* text);
void ToolsSwapShort(uint16_t* value);

// Processor board: 2 for "IP19", 1 for "IP12", 3 for "IP20", 0 for any other.
int HostCpuType();
// Operating-system release: 1 for "4.0.5F", 2 for "4.0.5H", 3 for one beginning with "5.2",
// 0 for any other.
int HostOsType();
// The same classification of a given board name or release, as the two queries apply it.
int HostCpuTypeOf(const char* machine);
int HostOsTypeOf(const char* release);
