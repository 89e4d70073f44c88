// Card access, card logic and card opening against the simulated card: the parameter block's
// values read back from the card, the mailbox's waits, the window rules, the executives and
// logic parts as the card's trace shows them, and each fault with the process living on.
#include "devices/cardtest.h"
#include "devices/daconfig.h"
#include "devices/daopen.h"
#include "devices/datimecode.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using cardtest::Card;
using cardtest::Config;
using cardtest::Library;

// The kPrm names are word numbers, so the index is multiplied by 4 to reach the byte offset: word
// 3 is read at byte 12 of the control block. Each test maps the card or opens the hardware before
// calling this.
int32_t ControlWord(int word) {
    return CardWord(kCardControlBlock + 4 * uint32_t(word));
}

// The logic parts the card took, in order ("logic part P loaded N bytes" lines).
std::string PartsLoaded(const Card& card) {
    // The trace uses the same opening words for chunks and for finished parts, so a part sent in
    // three chunks has four matching lines. Only the " loaded " one counts, which gives each load
    // one digit in the result.
    std::string out, t = card.lines("logic part ");
    // "logic part " is 11 characters long. Stepping by 11 moves past the match just handled, so
    // the next search cannot find it again.
    for (size_t at = 0; (at = t.find("logic part ", at)) != std::string::npos; at += 11) {
        const size_t end = t.find('\n', at);
        const std::string line = t.substr(at, end - at);
        // The character at offset 11 is the part number. One character is taken, so this works for
        // part numbers 0 to 9.
        if (line.find(" loaded ") != std::string::npos) out += line.substr(11, 1);
    }
    return out;
}

// Opens an unbooted card in mode 1 and compares what the opening left in card memory with fixed
// numbers. Several of them hang together: 77 frames of 54432 make the top of memory 4191264, the
// record threshold is two frame lengths (108864) and the write threshold three (163296).
TEST(CardAccess, FormatZeroGivesTheDocumentedParameterBlockAndFifoWords) {
    Library lib;
    Card card(lib, {});
    ASSERT_TRUE(card.ready());
    // The opening takes the format from dvState, so it has to be set before the call.
    dvState.format = 0;
    ASSERT_EQ(host_To_Card_Open_Hardware(1, 0), 0) << dvErrorInfo.message;
    const struct {
        int word;
        int32_t value;
    } golden[] = {{kPrmFrameLen, 54432},
                  {kPrmFieldLen, 27216},
                  {kPrmNumFrames, 77},
                  {kPrmTopOfMem, 4191264},
                  {kPrmVmeXfer, 224},
                  {kPrmSdiXfer, 112},
                  {kPrmSdiIncr, 224},
                  {kPrmSuspendThreshPlay, 54432},
                  {kPrmSuspendThreshRec, 108864},
                  {kPrmVmeSuspendThreshWrite, 163296},
                  {kPrmVmeSuspendThreshRead, 54320},
                  {kPrmMemSize, 32 << 20},
                  {kPrmVtrType, 1},
                  {kPrmCrcSkew, 2},
                  {kPrmReadRetryCount, 3},
                  {kPrmCurrentFormat, 0}};
    // EXPECT and not ASSERT: one wrong word does not hide the others, and the message gives its
    // byte offset for finding it in the block.
    for (const auto& g : golden)
        EXPECT_EQ(ControlWord(g.word), g.value) << "word at byte " << 4 * g.word;
    // The whole text is compared, so the number and the order of the fifo writes count too: the
    // same pair goes out twice, and a third pair or a swapped one would fail.
    EXPECT_EQ(card.lines("fifo "),
              "fifo 0x40000700\nfifo 0x02000000\nfifo 0x40000700\nfifo 0x02000000\n");
    // The library's own copy of the capacity must agree with the kPrmNumFrames word checked above.
    EXPECT_EQ(dvState.cardFrameCapacity, 77);
    EXPECT_EQ(dvState.timecodeType, kTcType30);
    EXPECT_EQ(dvState.frameSize, 896 * 486);
    // The deck got its timing and the format's timecode type.
    EXPECT_EQ(CardWord(kDeckParameterBlock + 84), 5);
    EXPECT_EQ(CardWord(kDeckParameterBlock + 96), 1);
    EXPECT_EQ(CardWord(kDeckParameterBlock + 116), 11);
    // The executives went in whole: the card ran them after its end mark.
    EXPECT_NE(card.trace().find("boot 0 running"), std::string::npos);
    EXPECT_NE(card.trace().find("boot 1 running"), std::string::npos);
}

// hlResume serves as the command under test; its time-out message names command 3. When no
// acknowledgement comes, the number of pauses equals the time-out set, 200 or 50. Either
// acknowledgement alone is enough, and an acknowledged command with a nonzero response still
// fails, but without a pause.
TEST(CardAccess, TheMailboxWaitsItsPollsAndTakesEitherAcknowledgement) {
    const struct {
        const char* ack;
        const char* response;
        int timeout, result;
        uint64_t polls; // pauses of the device clock the wait took
        const char* message;
    } cases[] = {
        {"never", "0", 200, -1, 200, "hlSendCommand: Timeout on command 3\n"},
        {"never", "0", 50, -1, 50, "hlSendCommand: Timeout on command 3\n"},
        {"first", "0", 200, 0, 0, ""},
        {"second", "0", 200, 0, 0, ""},
        {"both", "3", 200, -1, 0, "hlCommand: resp = 3\n"},
    };
    for (const auto& c : cases) {
        Library lib;
        Card card(lib, {"--booted", "--ack", c.ack, "--response", c.response});
        ASSERT_TRUE(card.ready());
        ASSERT_EQ(mapCard(), 0);
        hlSetTimeOut(c.timeout);
        // Successful cases expect an empty message, so the record is blanked just before the call;
        // text left over from the setup would fail them.
        dvSetErrorMessage("");
        // The pauses are counted from here, after the mapping, so that only the wait inside
        // hlResume is measured.
        DevClockResetPauses();
        EXPECT_EQ(hlResume(), c.result) << c.ack;
        EXPECT_EQ(DevClockPauses(), c.polls) << c.ack;
        EXPECT_STREQ(dvErrorInfo.message, c.message) << c.ack;
    }
}

// The boundary lies at multiples of 0x800000. The first request starts at 0x307FF000 and is 0x2000
// long, so it would end at 0x30801000, beyond 0x30800000, and is refused with 1, leaving the
// pointer null. The second starts on a boundary and its 4 MB stay inside.
TEST(CardAccess, AWindowMayNotCrossAnEightMegabyteBoundary) {
    Library lib;
    Card card(lib, {"--booted"});
    ASSERT_TRUE(card.ready());
    int fd = -1;
    ASSERT_EQ(hlOpenDeviceDriver(&fd, "/dev/vme/vme0a32s"), 0);
    volatile uint8_t* base = nullptr;
    void* handle = nullptr;
    int32_t length = 0;
    // This refusal is announced on standard output, so the text is captured there and not looked
    // for in the error record.
    testing::internal::CaptureStdout();
    EXPECT_EQ(hlGetPointerToBaseAddress(fd, 0x307FF000, 0, 0x2000, &base, &handle, &length), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR_ZUZ_CROSSED_PAGE_BOUNDRY\n");
    EXPECT_EQ(base, nullptr);
    ASSERT_EQ(hlGetPointerToBaseAddress(fd, 0x30000000, 0, 0x400000, &base, &handle, &length), 0);
    EXPECT_EQ(length, 0x400000);
    EXPECT_EQ(*reinterpret_cast<volatile int32_t*>(base), 0x100); // the card's first word
    // Inside a page: the window starts at the page and the pointer at the address.
    ASSERT_EQ(hlGetPointerToBaseAddress(fd, 0x30000010, 0, 0x100, &base, &handle, &length), 0);
    // The length is that of the window, not of the request: 0x10 bytes into the page plus 0x100
    // requested is 0x110, rounded up to one page of 4096.
    EXPECT_EQ(length, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 4096, 0x10u);
    EXPECT_EQ(hlCloseDeviceDriver(fd), 0);
    EXPECT_EQ(hlOpenDeviceDriver(&fd, "/dev/vme/vme7a32s"), -1); // no card on that bus
}

TEST(CardAccess, TheAdaptersRemoteResetPutsTheCardBackToItsBootPrograms) {
    Library lib;
    {
        // The card lives in this inner block so that it is gone before the second reset, which
        // needs a bus without an adapter. The library outlives it.
        Card card(lib, {"--booted"}, "btg0");
        ASSERT_TRUE(card.ready());
        testing::internal::CaptureStderr();
        EXPECT_EQ(hlResetBit3Zuz(), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("ZUZ 50/51 Reset Complete.\n"),
                  std::string::npos);
        // The trace line is awaited, since the card may note the reset a little after the call has
        // returned.
        EXPECT_TRUE(card.awaitTrace("adapter reset\n"));
    }
    // No adapter left: the reset fails with its message, and the process goes on.
    testing::internal::CaptureStderr();
    EXPECT_EQ(hlResetBit3Zuz(), -1);
    // Ends the capture and drops the text; the error record is what the test judges.
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(dvErrorInfo.message, "Could not open the adapter\n");
}

// Types 1 and 2 are the values stored in the parameter block. A file without the setting gets the
// same type as SONY_DVR2000, while a name that is not known fails the whole call.
TEST(CardAccess, TheVtrTypeChoosesTheDeckOrFailsTheParameters) {
    const struct {
        const char* setting; // empty: no VTR_TYPE line
        int result, vtrType;
    } cases[] = {{"VTR_TYPE PANA_D5", 0, 2},
                 {"", 0, 1},
                 {"VTR_TYPE SONY_DVR2000", 0, 1},
                 {"VTR_TYPE BETACAM", -1, 0}};
    for (const auto& c : cases) {
        // A bare key given to Config stands for a file without that line, which is how the default
        // is reached.
        Library lib(Config({*c.setting ? c.setting : "VTR_TYPE"}));
        Card card(lib, {"--booted"});
        ASSERT_TRUE(card.ready());
        ASSERT_EQ(mapCard(), 0);
        ASSERT_EQ(hlXlxInitTables(1), 0);
        // Zeroed first, so that a 1 or 2 read later must come from hlProcessParameters. The
        // failing case expects the zero to be still there: a refused type stores nothing.
        CardWord(kCardControlBlock + 4 * kPrmVtrType) = 0;
        EXPECT_EQ(hlProcessParameters(0), c.result) << c.setting;
        EXPECT_EQ(ControlWord(kPrmVtrType), c.vtrType) << c.setting;
        if (c.result != 0) {
            EXPECT_STREQ(dvErrorInfo.message, "Unknown VTR_TYPE in zuzConfigFile.\n");
        }
    }
}

// Sets the ring's words by hand and checks both readiness calls at the exact edge of their
// thresholds, then with the transfer direction turned round. The ring is made 1000 long to keep
// the sums easy to follow.
TEST(CardAccess, ReadinessCountsWhatTheCardHoldsAcrossTheRingsEnd) {
    Library lib;
    Card card(lib, {"--booted"});
    ASSERT_TRUE(card.ready());
    ASSERT_EQ(mapCard(), 0);
    // Writes straight into the control block, in place of the executive that would otherwise move
    // these pointers.
    auto set = [](int word, int32_t v) { CardWord(kCardControlBlock + 4 * uint32_t(word)) = v; };
    set(kPrmTopOfMem, 1000);
    set(kPrmTriggered, 0);
    // Card to host: sdiPtrShared 50 behind vmePtr 100 means the ring wrapped: 950 held.
    set(kPrmTransferDirection, 1);
    set(kPrmVmePtr, 100);
    set(kPrmSdiPtrShared, 50);
    set(kPrmVmeSuspendThreshRead, 950);
    // Held is 50 - 100 + 1000 = 950, and a threshold of 950 is met: the comparison is "at least".
    // The next step asks for 951 and is refused.
    EXPECT_EQ(hlIsUpldEnabled(), 1);
    set(kPrmVmeSuspendThreshRead, 951);
    EXPECT_EQ(hlIsUpldEnabled(), 0);
    set(kPrmVmeSuspendThreshRead, 100);
    set(kPrmTriggered, 1); // a triggered transfer wants seven times the threshold
    // 7 times 100 is 700, which the 950 held cover.
    EXPECT_EQ(hlIsUpldEnabled(), 1);
    set(kPrmVmeSuspendThreshRead, 136);
    // 7 times 136 is 952, just over the 950 held; 135 would still pass with 945.
    EXPECT_EQ(hlIsUpldEnabled(), 0);
    set(kPrmTriggered, 0);
    set(kPrmTransferDirection, 2);
    // With the trigger off, the threshold of 136 is easily met, so the direction alone makes the
    // answer 0.
    EXPECT_EQ(hlIsUpldEnabled(), 0);
    // Host to card: vmePtr 100 ahead of sdiPtrShared 50: 50 used, 950 free.
    set(kPrmVmeSuspendThreshWrite, 950);
    EXPECT_EQ(hlIsDwnldEnabled(), 1);
    set(kPrmVmeSuspendThreshWrite, 951);
    EXPECT_EQ(hlIsDwnldEnabled(), 0);
    set(kPrmTransferDirection, 1);
    set(kPrmVmeSuspendThreshWrite, 10);
    // A threshold of 10 is far below the 950 free, so again it is the direction that refuses.
    EXPECT_EQ(hlIsDwnldEnabled(), 0);
}

// Executive records: a file of about 10,000 bytes goes in two blocks, the last marked -3.
TEST(CardAccess, AnExecutiveGoesToTheBootProgramInBlocks) {
    Library lib;
    std::string exe;
    int lines = 0;
    // Each line is 43 characters with its newline, so the loop stops after 233 records, at 10019
    // bytes. The checksum 74 is the complement of the low byte of 0x13 plus the data's sum 0x78,
    // which is 0x8B.
    while (exe.size() < 10000) {
        exe += "S1130000000102030405060708090A0B0C0D0E0F74\n";
        ++lines;
    }
    testsupport::WriteFile(lib.dir() / "ten.exe", exe);
    // The good records come first, and the added one differs from them in its checksum alone (00
    // instead of 74). The load therefore has to fail at the very end of the file.
    testsupport::WriteFile(lib.dir() / "bad.exe",
                           exe + "S1130000000102030405060708090A0B0C0D0E0F00\n");
    {
        Card card(lib, {});
        ASSERT_TRUE(card.ready());
        ASSERT_EQ(mapCard(), 0);
        ASSERT_EQ(hlLoadExecutive((lib.dir() / "ten.exe").c_str(), 0), 0) << dvErrorInfo.message;
        const std::string blocks = card.lines("boot 0 block");
        // The count is asserted before the marks are searched for; the two marks looked for below
        // then belong to two blocks.
        ASSERT_EQ(std::count(blocks.begin(), blocks.end(), '\n'), 2) << blocks;
        EXPECT_NE(blocks.find("mark 305419897\n"), std::string::npos) << blocks; // ready + 1
        EXPECT_NE(blocks.find("mark -3\n"), std::string::npos) << blocks;
        // The boot program's own count must match the number of lines written, so a record lost or
        // split at the edge between the two blocks would show here.
        EXPECT_NE(card.trace().find("boot 0 running " + std::to_string(lines) + " records"),
                  std::string::npos);
        EXPECT_EQ(CardWord(kCardCommandBlock), -2);
    }
    // A bad record is refused and the load fails; the process goes on.
    dvStateReset();
    Card card(lib, {});
    ASSERT_TRUE(card.ready());
    ASSERT_EQ(mapCard(), 0);
    // Goes to boot program 1, where the good file went to 0, so both are exercised.
    EXPECT_EQ(hlLoadExecutive((lib.dir() / "bad.exe").c_str(), 1), -1);
    EXPECT_EQ(dvErrorInfo.code, kDvFailed);
    EXPECT_STREQ(dvErrorInfo.message,
                 "Download failed at record S1130000000102030405060708090A0B0C0D0E0F00\n");
    // The refusal is in the card's trace: the record did reach the boot program, which turned it
    // down.
    EXPECT_NE(card.trace().find("boot 1 refused record"), std::string::npos);
}

// Each case first brings the card to a known format and then changes to another, looking at the
// parts loaded by the second call. Part 1 is vidout and part 0 vidin1, so "10" for 0 to 4 also
// fixes the order, the output before the input.
TEST(CardLogic, AFormatReloadsOnlyThePartsWhoseFileDiffers) {
    Library lib;
    Card card(lib, {"--booted"});
    ASSERT_TRUE(card.ready());
    ASSERT_EQ(mapCard(), 0);
    ASSERT_EQ(hlXlxInitTables(1), 0);
    const struct {
        int from, to, reloadAll;
        const char* parts; // part numbers in load order
    } cases[] = {
        {0, 4, 0, "10"},     // vidout, then vidin1
        {0, 3, 0, "45"},     // dser.625, genlock.625
        {0, 1, 0, ""},       // the same files
        {0, 6, 1, "341025"}, // everything, output before input
        {6, 2, 1, "341025"},
    };
    for (const auto& c : cases) {
        // Loaded with reloadAll set, so that the starting point does not depend on what the
        // previous case left in the card.
        ASSERT_EQ(hlXlxConfigureFormat(c.from, 1), 0) << dvErrorInfo.message;
        // PartsLoaded goes over the trace from its beginning. The earlier result is kept and its
        // length cut off the later one, which leaves only the parts of the second call.
        const std::string before = PartsLoaded(card);
        EXPECT_EQ(hlXlxConfigureFormat(c.to, c.reloadAll), 0) << dvErrorInfo.message;
        EXPECT_EQ(PartsLoaded(card).substr(before.size()), c.parts) << c.from << " to " << c.to;
        EXPECT_EQ(ControlWord(kPrmCurrentFormat), c.to);
        EXPECT_EQ(ControlWord(kPrmLineBytes), ParamTable[c.to][0]); // downloaded every time
    }
}

// Sends 20000 bytes through an S-record file and compares them with what the card stored. The
// chunks add up: 7168 + 7168 + 5664 = 20000, so the last one is short and must not be padded.
TEST(CardLogic, ALogicImageGoesInChunksAndTheCardHoldsItsBytes) {
    Library lib;
    Card card(lib, {"--booted"});
    ASSERT_TRUE(card.ready());
    ASSERT_EQ(mapCard(), 0);
    // The seed is fixed, so every run sends the same bytes and a failure can be repeated.
    std::mt19937 rng(28);
    std::string bytes(20000, '\0');
    for (char& c : bytes)
        c = char(rng());
    testsupport::WriteFile(lib.dir() / "image.bin", bytes);
    // 20000 bytes fit 16-bit addresses, so objcopy writes S1 records unless it is forced to S3,
    // which carries 32-bit addresses. The reader has to take both kinds.
    for (const bool wide : {false, true}) {
        std::vector<std::string> args = {"objcopy", "-I", "binary", "-O", "srec"};
        if (wide) args.push_back("--srec-forceS3");
        args.push_back((lib.dir() / "image.bin").string());
        args.push_back((lib.dir() / "image.srec").string());
        ASSERT_EQ(testsupport::RunProgram(args), 0);
        // The first word of the first line chooses the part, here vidout, part 1. The records have
        // to follow that line.
        testsupport::WriteFile(lib.home() / "sup/test.exo",
                               "vidout test image\n" +
                                   testsupport::ReadFile(lib.dir() / "image.srec"));
        // Both rounds share one card and one trace, so only the text added by this round's load is
        // examined.
        const size_t before = card.trace().size();
        ASSERT_EQ(hlXlxLoad("test.exo"), 0) << dvErrorInfo.message;
        const std::string trace = card.trace().substr(before);
        EXPECT_NE(trace.find("logic part 1 chunk 7168\nlogic part 1 chunk 7168\n"
                             "logic part 1 chunk 5664\nlogic part 1 loaded 20000 bytes\n"),
                  std::string::npos)
            << trace;
        // Compared inside EXPECT_TRUE, so a mismatch reports the address width and not 20000 raw
        // bytes.
        EXPECT_TRUE(testsupport::ReadFile(lib.dir() / "bus/vme0a32s.part1") == bytes)
            << (wide ? "32" : "16") << "-bit addresses";
    }
}

TEST(CardLogic, BadLogicFilesFailWithTheirMessage) {
    // In the third case the record is good (06 + AA + BB + CC ends in 37, whose complement is C8),
    // so the part name alone fails. The next has a wrong checksum and the next lower-case digits.
    // In the last the checksum fits, but a count of 2 is too small for a two-byte address and a
    // checksum.
    const struct {
        const char* content; // null: no such file
        const char* message;
    } cases[] = {
        {nullptr, "Cannot open logic file bad.exo\n"},
        {"", "Unexpected EOF found\n"},
        {"flipflop\nS1060000AABBCCC8\n", "Unknown Xilinx type flipflop\n"},
        {"eser\nS1060000AABBCC00\n", "Error Reading S-record file\n"},
        {"eser\nS1060000aabbccC8\n", "Error Reading S-record file\n"},
        {"eser\nS1020000FD\n", "Error Reading S-record file\n"},
    };
    for (const auto& c : cases) {
        Library lib;
        Card card(lib, {"--booted"});
        ASSERT_TRUE(card.ready());
        ASSERT_EQ(mapCard(), 0);
        // A null content writes nothing, so the first case meets a file that does not exist; an
        // empty string makes an empty file.
        if (c.content) testsupport::WriteFile(lib.home() / "sup/bad.exo", c.content);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(hlXlxLoad("bad.exo"), -1);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(dvErrorInfo.code, kDvFailed);
        EXPECT_STREQ(dvErrorInfo.message, c.message);
        EXPECT_EQ(card.lines("logic"), ""); // nothing reached the card
    }
    // A missing part's file fails the format, which still gets its parameters.
    Library lib;
    Card card(lib, {"--booted"});
    ASSERT_EQ(mapCard(), 0);
    ASSERT_EQ(hlXlxInitTables(0), 0);
    // Removed after the library directory has been set up and before the format is configured, so
    // that only this part's file is absent.
    std::filesystem::remove(lib.home() / "sup/vidout.exo");
    testing::internal::CaptureStderr();
    EXPECT_NE(hlXlxConfigureFormat(4, 1), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ControlWord(kPrmLineBytes), 1440);
    // The usual order is 341025. Just the 1 is absent, so the parts after the failed one were
    // still loaded.
    EXPECT_EQ(PartsLoaded(card), "34025");
}

// The setting must hold exactly three numbers: two or four fail the building of the tables. The
// flags made from them end up in entry 9 of format 7. The rest of the test deals with the tables
// of the two hardware revisions.
TEST(CardLogic, TheStreamOutputFlagsAndTheRevisionsTables) {
    const struct {
        const char* setting;
        int result, flags;
    } cases[] = {{"STREAM_OUTPUT_FORMAT 1,0,1", 0, 0x11},
                 {"STREAM_OUTPUT_FORMAT 2,1,1", 0, 2},
                 {"STREAM_OUTPUT_FORMAT", 0, 8}, // missing: "0,1,0"
                 {"STREAM_OUTPUT_FORMAT 1,2", -1, 0},
                 {"STREAM_OUTPUT_FORMAT 1,2,3,4", -1, 0}};
    for (const auto& c : cases) {
        Library lib(Config({c.setting}));
        dvState.mountMode = 2;
        EXPECT_EQ(hlXlxInitTables(1), c.result) << c.setting;
        if (c.result == 0) {
            EXPECT_EQ(ParamTable[7][9], c.flags) << c.setting;
        } else {
            EXPECT_STREQ(dvErrorInfo.message, "Format error in config information\n");
        }
    }
    Library lib;
    // A refused revision does not count as having built the tables: the call with revision 1 that
    // follows still fills them.
    EXPECT_EQ(hlXlxInitTables(2), -1);
    EXPECT_STREQ(dvErrorInfo.message, "Invalid hardware rev: 0x00000002\n");
    ASSERT_EQ(hlXlxInitTables(1), 0);
    EXPECT_STREQ(XlxTable[4][2], "vidin1.exo");
    EXPECT_STREQ(XlxTable[7][4], "dramcont1.exo");
    EXPECT_EQ(hlXlxInitTables(0), 0); // built once a process: revision 1's stay
    EXPECT_STREQ(XlxTable[0][4], "dramcont1.exo");
    // Without this reset the next call would return 0 and keep revision 1's names, as the call
    // before it did.
    hlXlxResetTablesForTest();
    ASSERT_EQ(hlXlxInitTables(0), 0);
    EXPECT_STREQ(XlxTable[7][2], ""); // format 7 on revision 0 has no input part
}

// A number chooses a VME bus, GIO the adapter, and a file without the setting falls back to bus 0.
// The card is linked under the expected name, so the opening can succeed only by finding the right
// device.
TEST(CardOpening, TheBusAndAddressComeFromTheConfiguration) {
    const struct {
        const char* setting;
        const char* name; // the card's link
        const char* path;
        int adapter;
    } cases[] = {{"BUS_ADAPTER GIO", "btg96", "/dev/btg96", 1},
                 {"BUS_ADAPTER 2", "vme2a32s", "/dev/vme/vme2a32s", 0},
                 {"BUS_ADAPTER", "vme0a32s", "/dev/vme/vme0a32s", 0}};
    for (const auto& c : cases) {
        // The bare ZUZ_ADDRESS removes that line as well, so the opening must use its default
        // address and warn about it.
        Library lib(Config({c.setting, "ZUZ_ADDRESS"}));
        Card card(lib, {"--booted"}, c.name);
        ASSERT_TRUE(card.ready());
        // The second limit is the console's. At 5 it lets the address warning through to the
        // captured output.
        dvLogLimit(0, 5);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host_To_Card_Open_Hardware(1, 0), 0) << c.setting << dvErrorInfo.message;
        const std::string console = testing::internal::GetCapturedStderr();
        EXPECT_STREQ(dvState.devicePath, c.path);
        EXPECT_EQ(dvState.busAdapter, c.adapter);
        EXPECT_EQ(dvState.cardAddress, 0x30000000);
        EXPECT_NE(console.find("Warning: Physical Address set to default: 30000000\n"),
                  std::string::npos);
        // A card that answers the stop request keeps its executives.
        EXPECT_EQ(card.lines("boot"), "");
        EXPECT_EQ(card.lines("reset"), "");
    }
}

// The card's first word decides the revision: 0x0700 gives revision 0 here, and the simulator's
// usual first word gives revision 1. Neither card is started with its executives running, so both
// openings have to load them.
TEST(CardOpening, RevisionModesAndTheReloadedExecutives) {
    {
        Library lib;
        Card card(lib, {"--first-word", "0x0700"});
        ASSERT_TRUE(card.ready());
        dvState.format = 3;
        // Mode 3 keeps the card's format, unless the executives had to be reloaded.
        ASSERT_EQ(host_To_Card_Open_Hardware(3, 0), 0) << dvErrorInfo.message;
        EXPECT_EQ(dvState.cardRevision, 0);
        EXPECT_EQ(ControlWord(kPrmCurrentFormat), 3);
        EXPECT_EQ(dvState.cardMode, 3);
        // All six parts are loaded in spite of mode 3, because the executives had to be loaded
        // first.
        EXPECT_EQ(PartsLoaded(card), "341025");
        EXPECT_STREQ(XlxTable[0][4], "dramcont.exo");
    }
    {
        Library lib;
        Card card(lib, {});
        ASSERT_TRUE(card.ready());
        EXPECT_EQ(host_To_Card_Open_Hardware(5, 0), -1);
        EXPECT_EQ(std::string(dvErrorInfo.message).find("Invalid mode.\n") != std::string::npos,
                  true)
            << dvErrorInfo.message;
        // The mode is refused late: by then the executives are running and the revision has been
        // read, as this line and the next show.
        EXPECT_NE(card.trace().find("boot 1 running"), std::string::npos);
        EXPECT_EQ(dvState.cardRevision, 1);
    }
}

// Each case spoils one thing: an option of the simulated card, a configuration line, a file or the
// format. All run in one process, so a bus error that was not caught would end the whole test and
// not just its own case.
TEST(CardFaults, EachFaultFailsItsCallAndTheProcessLivesOn) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> config;
        const char* removed; // a file of sup/ taken away
        int mode, resetOnly;
        const char* message; // the start of the error record's message
    } cases[] = {
        {"silent boot program",
         {"--silent-boot"},
         {},
         nullptr,
         1,
         0,
         "Card boot program 0 does not answer"},
        {"truncated window", {"--window-bytes", "65536"}, {}, nullptr, 1, 1, "Bus error"},
        {"truncated window, whole opening",
         {"--window-bytes", "200000"},
         {},
         nullptr,
         1,
         0,
         "Bus error in the card window"},
        {"missing executive", {}, {}, "zuz422.exe", 1, 0, "Cannot open executive"},
        {"missing logic file", {}, {}, "datain.exo", 1, 0, "Error Configuring Xilinx"},
        {"bad adapter status",
         {"--adapter-status", "C5000000"},
         {"BUS_ADAPTER GIO"},
         nullptr,
         1,
         0,
         "Error mapping /dev/btg96"},
        {"unknown format", {"--booted"}, {}, nullptr, 1, 0, "Error Configuring Xilinx"},
    };
    for (const auto& c : cases) {
        Library lib(Config(c.config));
        // Only the adapter case has configuration lines, so a non-empty list also tells which
        // device name to link the card under.
        const bool adapter = !c.config.empty();
        Card card(lib, c.options, adapter ? "btg96" : "vme0a32s");
        ASSERT_TRUE(card.ready()) << c.name;
        // The file is taken away after the library directory is complete and before the opening
        // looks for it.
        if (c.removed) std::filesystem::remove(lib.home() / "sup" / c.removed);
        // Format 9 is the fault of the last case; the others use format 0, so that nothing but
        // their own fault can stop them.
        dvState.format = std::string(c.name) == "unknown format" ? 9 : 0;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int r = host_To_Card_Open_Hardware(c.mode, c.resetOnly);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_NE(r, 0) << c.name;
        EXPECT_EQ(dvErrorInfo.code, kDvFailed) << c.name;
        // Searched for and not compared whole, because the table holds only a part of each
        // message.
        EXPECT_NE(std::string(dvErrorInfo.message).find(c.message), std::string::npos)
            << c.name << ": " << dvErrorInfo.message;
    }
}

} // namespace
