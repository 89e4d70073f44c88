// Motorola S-records, the text form of the card's logic images and executives: one record a
// line, 'S', a type digit, then pairs of upper-case hexadecimal digits ending in a checksum.
#pragma once

#include <cstdint>

struct HexRecord {
    int type;    // the type character ('1' for S1); -1 after an error
    int address; // 0 for types without one and after an error
    int length;  // data bytes; 0 for types without data and after an error
    uint8_t data[252];
};

// Reads exactly n hexadecimal digits: 0 and the value, or -1 with the value untouched.
int getValue(const char* text, int n, int* value);
// 0 when the line is an accepted record, -1 when not (messages on standard output).
int interpretRecord(const char* line, HexRecord* record);
// Cuts the next record out of a text buffer: skips to an 'S', copies up to a line end; -1 when
// no record was found before the count reached the limit.
int getRecord(const char** position, char* record, int limit, int* count);
