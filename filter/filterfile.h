// Filter files: the text form the program writes (token lines: a header with the name, the
// version, the creation date and the effect, then one block per stage) and the old big-endian
// binary form it still reads. Both readers keep every value they take within the engine's
// ranges, so nothing read from a file can make the engine misbehave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "filter/filter.h"

constexpr uint16_t FILTER_BINARY_MAGIC = 0xF9FF;
constexpr size_t FILTER_BINARY_HEADER = 304; // header and name, before the stage records
constexpr size_t FILTER_BINARY_RECORD = 596; // one MatrixInfo

// The text of a filter file; date is the ctime text of the save (ending in a line end).
std::string FilterFormatText(const FilterRecord* filter, float effect, const char* date);

// The text form into target (fields the text does not mention keep their values) and *effect
// (only when the header has "Effect"). 0 when the bytes are not a text filter: no "Filter",
// name and header block ending in "End".
int FilterParseText(const char* data, size_t size, FilterRecord* target, float* effect);
// The binary form into target: 0, or error 420 (not a filter file, or one cut short) or 421
// (a version newer than 3.5).
int FilterParseBinary(const uint8_t* data, size_t size, FilterRecord* target);

// Brings a stage read from a file within the engine's ranges: sizes 3 to 11 (odd), processes
// 0 to 5 (others None), box sizes 1 to 255, edge types 0 to 2, finite gain and cells.
void FilterSanitizeStage(FilterStage* stage);

// Reads a filter file of either form into target and sets *effect from it (100 for the binary
// form). 1 on success. On failure target is untouched; with quiet 0 the failure is raised (the
// system's error for a file that cannot be read, 420 or 421 with the path), with quiet it
// returns 0.
int FilterReadFile(const char* path, FilterRecord* target, float* effect, int quiet);
// Writes the text form, replacing the file whole; the system's error when it cannot.
void FilterWriteFile(const char* path, const FilterRecord* filter, float effect);
