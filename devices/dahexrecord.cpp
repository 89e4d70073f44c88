// The S-record parser the logic loader and the simulated card's boot programs share.
#include "devices/dahexrecord.h"

#include <cstdio>
#include <cstring>

// Works from left to right, multiplying by 16 for each digit: "1F" gives 1, then 1 * 16 + 15 = 31.
// Lower-case letters are refused.
int getValue(const char* text, int n, int* value) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1; // also the line's end: fewer than n digits
        v = v * 16 + d;
    }
    *value = v;
    return 0;
}

// Example: "S10500100102E7" has count 5, address 0x0010 and 5 - 2 - 1 = 2 data bytes, 01 and 02.
// The sum 05 + 00 + 10 + 01 + 02 is 0x18, and its complement E7 matches the checksum.
int interpretRecord(const char* line, HexRecord* record) {
    if (!line || line[0] != 'S') return -1;
    const char type = line[1];
    record->data[0] = 0;
    // These two types are accepted by their letter alone; the rest of the line, checksum included,
    // is not read.
    if (type == '0' || type == '9') {
        record->type = type;
        record->address = 0;
        record->length = 0;
        return 0;
    }
    int addressDigits = 0;
    bool hasData = true;
    switch (type) {
    case '1':
        addressDigits = 4;
        break;
    case '2':
        addressDigits = 6;
        break;
    case '3':
        addressDigits = 8;
        break;
    case '7':
        addressDigits = 8;
        hasData = false;
        break;
    default:
        // An unknown type is reported but not an error: the caller gets 0 and the type character,
        // with no data.
        std::printf("Unknown type %c\n", type);
        record->type = type;
        record->address = 0;
        record->length = 0;
        return 0;
    }
    bool ok = true;
    const char* p = line + 2;
    int count = 0;
    if (getValue(p, 2, &count) != 0) {
        ok = false;
        count = 0;
    } else {
        p += 2;
    }
    unsigned sum = unsigned(count);
    int address = 0;
    if (ok) {
        if (getValue(p, addressDigits, &address) != 0) {
            ok = false;
        } else {
            for (int i = 0; i < addressDigits / 2; ++i)
                sum += unsigned(address) >> (8 * i) & 0xFF;
            p += addressDigits;
        }
    }
    // The count covers the address and the checksum: one smaller has no room for them, and a
    // negative data length must never be read.
    int length = hasData ? count - addressDigits / 2 - 1 : 0;
    if (count < addressDigits / 2 + 1) {
        ok = false;
        length = 0;
    }
    // Remembers that count and address were good, because ok may still turn false inside the data
    // loop.
    const bool fieldsRead = ok;
    for (int i = 0; fieldsRead && i < length; ++i, p += 2) {
        int byte = 0;
        if (getValue(p, 2, &byte) != 0) {
            ok = false; // read on to the checksum all the same, so that its message follows
            continue;
        }
        // The index stays inside data: the largest count, 255, less two address bytes and the
        // checksum leaves 252.
        record->data[i] = uint8_t(byte);
        sum += unsigned(byte);
    }
    if (fieldsRead) {
        int checksum = 0;
        if (getValue(p, 2, &checksum) != 0) {
            ok = false;
        } else if (unsigned(checksum) != (~sum & 0xFF)) {
            std::printf("Checksum error: %02x - %02x\n", checksum, ~sum & 0xFF);
            ok = false;
        }
    }
    if (!ok) {
        record->type = -1;
        record->address = 0;
        record->length = 0;
        record->data[0] = 0;
        return -1;
    }
    record->type = type;
    record->address = address;
    record->length = length;
    return 0;
}

// Position and count move forward on success and failure alike, so repeated calls walk through the
// buffer under one common limit.
int getRecord(const char** position, char* record, int limit, int* count) {
    const char* p = *position;
    int n = *count;
    while (n < limit && *p && *p != 'S') {
        ++p;
        ++n;
    }
    int out = 0;
    int result = -1;
    if (n < limit && *p == 'S') {
        // The line end is left unread; the next call skips it while looking for an 'S'.
        while (n < limit && *p && *p != '\n' && *p != '\r') {
            record[out++] = *p++;
            ++n;
        }
        // A record that reaches the limit counts as cut off and is returned empty, even if its
        // last character was the limit's last.
        result = n >= limit ? -1 : 0;
        if (result != 0) out = 0;
    }
    record[out] = '\0';
    *position = p;
    *count = n;
    return result;
}
