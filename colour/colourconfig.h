// The colour correction's configuration line: "Colour <directory>, <extension>" sets
// ColourDirectory and ColourExtension (the directory and extension of correction setups).
#pragma once

int ColourConfig(const char* line); // non-zero when it claimed the line
