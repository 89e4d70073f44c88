// Format and logic-file tables, format configuration and logic loading.
#include "devices/dalogic.h"

#include "devices/dacard.h"
#include "devices/daconfig.h"
#include "devices/daerror.h"
#include "devices/dahexrecord.h"
#include "devices/dastate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Keeps a parameter row and six logic file names per format and loads those files into the card's
// parts. hlXlxInitTables fills both tables and must run first; hlXlxConfigureFormat then compares
// the wanted format's file names with those of the format number held in the card's control block
// and passes the differing ones to hlXlxLoad. That function joins a file's S-records into one
// image, which LoadSteps sends in chunks through the transfer area. The card window must be mapped
// by then, since both go through dvState.cardBase. interpretXilinx stands apart and reports the
// header bits found in records.
int32_t ParamTable[kXlxFormats][14];
// A name holds at most 19 characters and its terminator. Equal names in two rows mean the part
// need not be loaded again.
char XlxTable[kXlxFormats][kXlxSlots][20];

namespace {
constexpr const char* kLogicModule = "hlXilinx";
// Set only at the end of a complete build, so a failed hlXlxInitTables is run again in full by the
// next call.
bool tablesBuilt = false;

// These are the columns of XlxTable, in the order of SetRow's arguments. They are not the part
// numbers sent to the card, which come from kParts.
enum Slot { kEser, kDser, kInput, kOutput, kDram, kGenlock };

// Columns 0 and 1 are multiplied to give the frame size, for example 896 * 486 = 435456 bytes for
// row 0. Column 9 of row 7 may be replaced by the stream output flags.
constexpr int32_t kRows[8][14] = {
    {896, 486, 20, 262, 9, 20, 262, 25, 2, 0, 0, 0, 0, 11},
    {1008, 486, 20, 262, 9, 20, 262, 25, 2, 0, 0, 0, 0, 11},
    {896, 486, 19, 261, 9, 20, 262, 25, 2, 0, 40, 40, 0, 11},
    {896, 576, 25, 312, 9, 25, 312, 25, 2, 32, 48, 48, 130, 10},
    {1440, 486, 20, 262, 9, 20, 262, 34, 3, 0, 0, 0, 0, 11},
    {1440, 486, 19, 261, 9, 20, 262, 34, 3, 0, 40, 0, 0, 11},
    {1440, 576, 25, 312, 9, 25, 312, 34, 3, 32, 48, 48, 130, 10},
    {1024, 512, 0, 0, 0, 0, 512, 0, 4, 0, 0, 0, 0, 11},
};

void SetRow(int row, const char* eser, const char* dser, const char* in, const char* out,
            const char* dram, const char* genlock) {
    const char* names[kXlxSlots] = {eser, dser, in, out, dram, genlock};
    for (int s = 0; s < kXlxSlots; ++s)
        std::snprintf(XlxTable[row][s], 20, "%s", names[s]);
}

// Row 7's output flags from STREAM_OUTPUT_FORMAT "a,b,c": -1 on a format error.
int StreamOutputFlags() {
    char line[256];
    int a = 0, b = 1, c = 0;
    if (readConfigFileEntry("STREAM_OUTPUT_FORMAT", line) != 0) {
        dvLog(5, 5, "Warning: Parameter STREAM_OUTPUT_FORMAT not found in Configuration file\n");
        dvLog(5, 5, "Using default configuration\n");
    } else {
        char tail = 0;
        // The key is skipped and exactly three numbers must convert. Any character after the third
        // number fills tail, makes the count 4 and is refused too.
        if (std::sscanf(line, "%*s %d,%d,%d%c", &a, &b, &c, &tail) != 3) {
            dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__,
                     "Format error in config information\n");
            return -1;
        }
    }
    // The low two bits of a are kept, while b and c set their bits when they are 0. The defaults
    // 0,1,0 give 8; an entry of 2,0,0 gives 2 + 0x10 + 8 = 0x1A.
    return (a & 3) | (b == 0 ? 0x10 : 0) | (c == 0 ? 8 : 0);
}

// The first line of a logic file begins with one of these keywords, which selects the part number.
// No keyword is the beginning of another, so at most one can match.
const struct {
    const char* keyword;
    int part;
} kParts[] = {{"vidin", 0}, {"vidout", 1}, {"dramcont", 2},
              {"eser", 3},  {"dser", 4},   {"genlock", 5}};
} // namespace

int hlXlxInitTables(int revision) {
    // Once the tables stand, the revision argument is not looked at again until
    // hlXlxResetTablesForTest clears the flag.
    if (tablesBuilt) return 0;
    if (revision != 0 && revision != 1)
        return dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__, "Invalid hardware rev: 0x%08x\n",
                        revision);
    // Rows 8 to 11 get no content below and stay empty, so a card reporting one of those formats
    // matches no real file name.
    std::memset(ParamTable, 0, sizeof ParamTable);
    std::memset(XlxTable, 0, sizeof XlxTable);
    for (int r = 0; r < 8; ++r)
        std::memcpy(ParamTable[r], kRows[r], sizeof kRows[r]);
    const char* dram = revision == 0 ? "dramcont.exo" : "dramcont1.exo";
    const char* vidin = revision == 0 ? "vidin.exo" : "vidin1.exo";
    for (int r = 0; r <= 2; ++r)
        SetRow(r, "eser.exo", "dser.exo", "datain.exo", "dataout.exo", dram, "genlock.525.exo");
    SetRow(3, "eser.exo", "dser.625.exo", "datain.exo", "dataout.exo", dram, "genlock.625.exo");
    for (int r = 4; r <= 5; ++r)
        SetRow(r, "eser.exo", "dser.exo", vidin, "vidout.exo", dram, "genlock.525.exo");
    SetRow(6, "eser.exo", "dser.625.exo", vidin, "vidout.exo", dram, "genlock.625.exo");
    // On revision 0 the input and DRAM names are empty, which makes hlXlxConfigureFormat leave
    // those two parts as they are.
    SetRow(7, "eser.stream.exo", "dser.exo", revision == 0 ? "" : "vidin1.exo", "vidout.stream.exo",
           revision == 0 ? "" : "dramcont1.exo", "genlock.525.exo");
    // A name no format uses: compared with this row, every non-empty slot differs and is loaded.
    SetRow(kXlxForceReload, "xxx.exo", "xxx.exo", "xxx.exo", "xxx.exo", "xxx.exo", "xxx.exo");
    // The mount mode counts only at the time of the build; a later change does not alter a
    // finished table.
    if (dvState.mountMode == 2) {
        const int flags = StreamOutputFlags();
        if (flags < 0) return -1;
        ParamTable[7][9] = flags;
    }
    tablesBuilt = true;
    return 0;
}

void hlXlxResetTablesForTest() {
    // The tables keep their contents until the next hlXlxInitTables clears and refills them.
    tablesBuilt = false;
}

int hlXlxConfigureFormat(int format, int reloadAll) {
    if (format < 0 || format > 7)
        return dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__, "Invalid format %d\n", format);
    // This word lies in card memory at 0x20200 + 252 = 0x202FC, so it tells what was configured
    // even when this process did not do it.
    volatile int32_t& current = CardWord(kCardControlBlock + 252);
    if (reloadAll) current = kXlxForceReload;
    int loaded = current;
    // The word can hold any value. One outside 0 to 12 would index past the table, so it is
    // treated as a forced reload.
    if (loaded < 0 || loaded >= kXlxFormats) loaded = kXlxForceReload;
    int failed = 0;
    // Loading follows this order, not the column order. Going from format 0 to 3 loads only dser
    // and genlock; going from 0 to 2 loads nothing and changes just the parameters.
    for (int slot : {kEser, kDser, kOutput, kInput, kDram, kGenlock}) {
        const char* want = XlxTable[format][slot];
        // An empty slot (no such part in this format on this revision) has nothing to load.
        if (!*want || std::strcmp(want, XlxTable[loaded][slot]) == 0) continue;
        // A failure does not stop the loop: the remaining parts are still tried and the result
        // stays nonzero.
        failed |= hlXlxLoad(want);
    }
    if (failed)
        dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__,
                 "hlXlxLoad failed in hlXlxConfigureFormat\n");
    const int params = hlProcessParameters(format);
    if (params != 0)
        dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__,
                 "hlProcessParametersc failed in hlXlxConfigureFormat\n");
    current = format;
    dvState.format = format;
    dvState.frameSize = ParamTable[format][0] * ParamTable[format][1];
    return failed | params;
}

namespace {
// Steps 0 and 1 open the load, step 2 is repeated for each chunk and step 3 ends it. An image of
// 20000 bytes goes as 7168, 7168 and 5664; an empty one sends no step 2. Results are or-ed, so any
// failing step makes the whole load nonzero.
int LoadSteps(int part, const std::vector<uint8_t>& image) {
    int r = hlSendCommand(6, 3, 0, part, 0);
    r |= hlSendCommand(6, 3, 1, part, 0);
    for (size_t at = 0; at < image.size(); at += kXlxChunk) {
        const size_t n = std::min(image.size() - at, size_t(kXlxChunk));
        // Each chunk overwrites the last at the same address and must be in place before the
        // command that gives its size. The cast drops volatile, which memcpy does not accept.
        std::memcpy(const_cast<uint8_t*>(dvState.cardBase + kCardTransferArea), &image[at], n);
        r |= hlSendCommand(6, 3, 2, part, int(n));
    }
    r |= hlSendCommand(6, 3, 3, part, 0);
    return r;
}
} // namespace

// Only a failure of the load steps is tried again, up to five times, reading the file anew. A
// missing file, an unknown keyword or a bad record returns at once.
int hlXlxLoad(const char* name) {
    dvLogf(8, 8, "hlXlxLoad called for %s", name);
    std::string home;
    if (dvHomeDirectory(&home) != 0) return -1;
    const std::string path = home + "/sup/" + name;
    int result = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        dvLogf(8, 7, "%-12s - ", path.c_str());
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) {
            char what[300];
            std::snprintf(what, sizeof what, "fopen(%s, r)", path.c_str());
            std::perror(what);
            return dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__, "Cannot open logic file %s\n",
                            name);
        }
        char line[257];
        if (!std::fgets(line, sizeof line, f)) {
            std::fclose(f);
            return dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__, "Unexpected EOF found\n");
        }
        line[std::strcspn(line, "\r\n")] = '\0';
        int part = -1;
        for (const auto& p : kParts)
            if (std::strncmp(line, p.keyword, std::strlen(p.keyword)) == 0) part = p.part;
        if (part < 0) {
            std::fclose(f);
            return dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__, "Unknown Xilinx type %s\n",
                            line);
        }
        std::vector<uint8_t> image;
        HexRecord record;
        while (std::fgets(line, sizeof line, f)) {
            line[std::strcspn(line, "\r\n")] = '\0';
            if (interpretRecord(line, &record) != 0) {
                std::fclose(f);
                return dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__,
                                "Error Reading S-record file\n");
            }
            // Data is joined in file order and the record addresses are not used, so a gap between
            // addresses leaves no gap in the image. Records without data add nothing.
            image.insert(image.end(), record.data, record.data + record.length);
        }
        std::fclose(f);
        result = LoadSteps(part, image);
        if (result == 0) {
            dvLog(8, 7, "OK\n");
            break;
        }
        dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__, "XlxLoad for %s Failed\n", name);
    }
    return result;
}

// Sends just step 0, the one that also begins LoadSteps, to each of the six parts.
int hlXlxResetAll() {
    int r = 0;
    for (int part : {2, 1, 0, 5, 4, 3})
        r |= hlSendCommand(6, 3, 0, part, 0);
    return r;
}

namespace {
// Resets all parts and loads a fixed set of files whose names do not come from XlxTable. The
// revision is checked only when the first file that depends on it is due, after three parts have
// been loaded.
int LoadSet(bool video) {
    int r = hlXlxResetAll();
    for (const char* n : {"genlock.exo", "eser.exo", "dser.exo"})
        r |= hlXlxLoad(n);
    if (dvState.cardRevision != 0 && dvState.cardRevision != 1)
        return r | dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__,
                            "Invalid hardware rev: 0x%08x\n", dvState.cardRevision);
    const bool rev1 = dvState.cardRevision == 1;
    r |= hlXlxLoad(rev1 ? "dramcont1.exo" : "dramcont.exo");
    if (video) {
        r |= hlXlxLoad(rev1 ? "vidin1.exo" : "vidin.exo");
        r |= hlXlxLoad("vidout.exo");
    } else {
        r |= hlXlxLoad("dataout.exo");
        r |= hlXlxLoad("datain.exo");
    }
    return r;
}
// Sends the same command for 1 and then 2, the second only if the first returned 0. The sixth
// value goes with the first command alone.
int InitPair(int command, int sixth) {
    int r = hlSendCommand(command, 7, 0, 1, 0, 20, 262, sixth, 0);
    if (r != 0) return r;
    return hlSendCommand(command, 7, 0, 2, 0, 20, 262, 0, 0);
}
} // namespace

int hlXlxLoadVideo() {
    return LoadSet(true);
}
int hlXlxLoadData() {
    return LoadSet(false);
}
int hlXlxInitVideo(int command) {
    return InitPair(command, 0);
}
int hlXlxInitData(int command) {
    return InitPair(command, 11);
}

// Walks the bits through states 1 to 5: leading ones, preamble, length, trailing ones, done.
// Format errors appear only in the reported text, as the return is always 0. In state 5 all
// further bits are passed over.
int interpretXilinx(const HexRecord* record) {
    // The decoder's place survives between records: a header may span several.
    static int state = 0, count = 0, lengthBits = 0, length = 0;
    auto say = [](const char* text) {
        dvReport(kDvFailed, 5, 5, kLogicModule, __LINE__, "%s", text);
    };
    for (int i = 0; i < record->length; ++i) {
        for (int b = 0; b < 8; ++b) {
            // Bits are taken lowest first: a byte of 0xFE gives one 0 and then seven 1s.
            const int bit = record->data[i] >> b & 1;
            // There is no break here, so the first bit is also handled as a leading one below.
            if (state == 0) {
                say("Dummy:\t\t");
                state = 1;
                count = 0;
            }
            switch (state) {
            case 1: // leading dummy ones
                if (bit) {
                    say("1");
                    ++count;
                    break;
                }
                if (count < 8) say(" - ERROR: too short");
                say("\n");
                say("Preamble:\t");
                say("0");
                // The 0 that ended the ones is already the first of the four preamble bits.
                count = 1;
                state = 2;
                break;
            case 2: // preamble, then the first length bit
                if (count < 4) {
                    say(bit ? "1" : "0");
                    ++count;
                    break;
                }
                say("\n");
                say("Length:\t\t");
                say(bit ? "1" : "0");
                length = bit;
                lengthBits = 1;
                state = 3;
                break;
            case 3: // 24 length bits, most significant first
                // The end of the length is noticed on the bit after it, which is therefore already
                // the first trailing one and is counted as such below.
                if (lengthBits == 24) {
                    char text[64];
                    std::snprintf(text, sizeof text, " - %d\n", length);
                    say(text);
                    say("Xilinx\t\t");
                    // Lengths from 178121 to 178151 are named 4010, and those from 30809 to 30839
                    // are named 3042.
                    say(std::abs(length - 178136) <= 15  ? "4010\n"
                        : std::abs(length - 30824) <= 15 ? "3042\n"
                                                         : "Unknown\n");
                    say("Dummy:\t\t");
                    if (!bit)
                        say("ERROR - 1 expected\n");
                    else
                        say("1");
                    count = bit;
                    state = 4;
                    break;
                }
                say(bit ? "1" : "0");
                // Each bit doubles the value so far: 1, 0, 1 gives 1, 2, 5.
                length = length * 2 + bit;
                ++lengthBits;
                break;
            case 4: // trailing dummy ones
                if (bit) {
                    say("1");
                    ++count;
                    break;
                }
                if (count < 4) say(" - ERROR: too short");
                say("\n");
                state = 5;
                break;
            default:
                break;
            }
        }
    }
    return 0;
}
