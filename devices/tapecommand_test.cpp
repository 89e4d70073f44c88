// Command blocks byte for byte, with their direction and data length, as the drive logged them.
#include "devices/tapescsi.h"
#include "devices/tapetest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(TapeCommand, EveryBuilderSendsItsBlock) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
    static uint8_t buffer[1 << 17];
    const uint8_t list[12] = {0, 0, 0x10, 8, 0x80, 0, 0, 0, 0, 0, 0x20, 0};
    struct Row {
        std::function<int()> issue;
        const char* logged; // command block | direction and data length
    } rows[] = {
        {[&] { return ScsiDsTestUnitReady(&d); }, "00 00 00 00 00 00 | none 0"},
        {[&] { return ScsiDsRewind(&d); }, "01 00 00 00 00 00 | none 0"},
        {[&] { return ScsiDsRequestSense(&d, buffer, 24); }, "03 00 00 00 18 00 | in 24"},
        {[&] { return ScsiDsReadBlockLimit(&d); }, "05 00 00 00 00 00 | in 6"},
        {[&] { return ScsiDsInquiry(&d, buffer, 36); }, "12 00 00 00 24 00 | in 36"},
        {[&] { return ScsiDsModeSelect(&d, list, 12); }, "15 10 00 00 0c 00 | out 12"},
        {[&] { return ScsiDsWrite(&d, buffer, 2, 16384, 1); }, "0a 01 00 00 02 00 | out 16384"},
        {[&] { return ScsiDsWrite(&d, buffer, 1, 100, 0); }, "0a 00 00 00 64 00 | out 100"},
        {[&] { return ScsiDsWriteFilemark(&d, 3); }, "10 00 00 00 03 00 | none 0"},
        {[&] { return ScsiDsSpace(&d, 1, -1); }, "11 01 ff ff ff 00 | none 0"},
        {[&] { return ScsiDsSpace(&d, 0, 0x012345); }, "11 00 01 23 45 00 | none 0"},
        {[&] { return ScsiDsRead(&d, buffer, 10, 81920, 1); }, "08 01 00 00 0a 00 | in 81920"},
        {[&] { return ScsiDsRead(&d, buffer, 1, 5000, 0); }, "08 02 00 13 88 00 | in 5000"},
        {[&] { return ScsiDsReserveUnit(&d); }, "16 00 00 00 00 00 | none 0"},
        {[&] { return ScsiDsReleaseUnit(&d); }, "17 00 00 00 00 00 | none 0"},
        // The allocation is one byte: 300 goes as 255, and 255 bytes are asked for.
        {[&] { return ScsiDsModeSense(&d, buffer, 300, 2, 0x3F, 0); },
         "1a 00 bf 00 ff 00 | in 255"},
        {[&] { return ScsiDsModeSense(&d, buffer, 108, 0, 0x11, 1); },
         "1a 08 11 00 6c 00 | in 108"},
        {[&] { return ScsiDsReceiveDiagnostic(&d, buffer, 12); }, "1c 00 00 00 0c 00 | in 12"},
        {[&] { return ScsiDsSendDiagnostic(&d); }, "1d 04 00 00 00 00 | none 0"},
        {[&] { return ScsiDsRemoval(&d, 1); }, "1e 00 00 00 00 00 | none 0"},
        {[&] { return ScsiDsRemoval(&d, 0); }, "1e 00 00 00 01 00 | none 0"},
        {[&] { return ScsiDsLocate(&d, 1, 0, 0x01020304); },
         "2b 02 00 01 02 03 04 00 00 00 | none 0"},
        {[&] { return ScsiDsLocate(&d, 0, 5, 16); }, "2b 00 00 00 00 00 10 00 05 00 | none 0"},
        {[&] { return ScsiDsReadPosition(&d, 1, 1, buffer, 28); },
         "34 01 00 00 00 00 00 00 00 80 | in 28"},
        {[&] { return ScsiDsReadPosition(&d, 0, 0, buffer, 28); },
         "34 00 00 00 00 00 00 00 00 00 | in 28"},
        // Carries the write flag word, but no data: no transfer.
        {[&] { return ScsiDsLogSelect(&d); }, "4c 02 00 00 00 00 00 00 00 00 | none 0"},
        {[&] { return ScsiDsLogSense(&d, buffer, 84, 1, 2); },
         "4d 00 42 00 00 00 00 00 54 00 | in 84"},
        {[&] { return ScsiDsLoad(&d, 0); }, "1b 00 00 00 00 00 | none 0"},
        {[&] { return ScsiDsLoad(&d, 1); }, "1b 00 00 00 01 00 | none 0"},
    };
    for (const Row& r : rows) {
        const size_t before = drive.Log().size();
        EXPECT_GE(r.issue(), 0) << r.logged;
        const std::vector<std::string> log = drive.Log();
        ASSERT_EQ(log.size(), before + 1) << r.logged;
        EXPECT_EQ(log.back().substr(0, std::string(r.logged).size()), r.logged);
    }
    // The drive answered each as a drive does: nothing it did not know.
    for (const std::string& l : drive.Log())
        EXPECT_EQ(l.find("check 5/20"), std::string::npos) << l;
    EXPECT_EQ(d.request->flags, kScsiDirIn); // the last command, LOAD, carries the read word
    ScsiDsWriteFilemark(&d, 1);
    EXPECT_EQ(d.request->flags, kScsiDirOut);
    ScsiLibClose(&d);
}

// What a strict drive refuses, and the codes the refusals become.
TEST(TapeCommand, DriveRefusalsAsCodes) {
    tapetest::Drive drive({"--limits", "65536,512"});
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
    uint8_t list[80];
    ScsiLibFormatList(list, "TAPE01");
    uint8_t badPage[80];
    std::memcpy(badPage, list, 80);
    badPage[21] = 0x30; // the vendor page at a length the drive does not know
    const uint8_t blockTooLong[12] = {0, 0, 0x10, 8, 0x80, 0, 0, 0, 0, 0x10, 0, 0};
    static uint8_t buffer[65536];
    struct Row {
        const char* what;
        std::function<uint32_t()> run;
        uint32_t code;
    } rows[] = {
        {"format list", [&] { return ScsiReqModeSelect(&d, list, 80); }, 0},
        {"list cut short", [&] { return ScsiReqModeSelect(&d, list, 60); }, 0x2B63},
        {"page length", [&] { return ScsiReqModeSelect(&d, badPage, 80); }, 0x3163},
        {"block above the limit", [&] { return ScsiReqModeSelect(&d, blockTooLong, 12); }, 0x3163},
        {"read at the end of data",
         [&] { return ScsiReqReadBlock(&d, buffer, 1, 8192, 1, nullptr); }, 0x0766},
        {"read of 0 blocks", [&] { return ScsiReqReadBlock(&d, buffer, 0, 8192, 1, nullptr); },
         0x2C},
        {"write of 0 bytes", [&] { return ScsiReqWriteBlock(&d, buffer, 1, 0, 1); }, 0x2B},
        {"unknown page", [&] { return ScsiReqModeSense(&d, 0, 0x05, 0); }, 0x2F63},
        {"partition change", [&] { return ScsiReqLocate(&d, 1, 1, 0); }, 0x2F63},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.run(), r.code) << r.what;
    // Lengths 0 never reach the drive.
    EXPECT_EQ(drive.Commands(0x08).size(), 1u);
    EXPECT_TRUE(drive.Commands(0x0A).empty());
    ScsiLibClose(&d);
}

TEST(TapeCommand, ModeSenseDecodesOnlyWithABlockDescriptor) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(tapetest::OpenFixed(&d, drive, 4096), 0u);
    EXPECT_EQ(d.blockLength, 4096);
    EXPECT_EQ(d.densityCode, 0x80);
    d.numberOfBlocks = 77;
    d.blockLength = 1234;
    d.densityCode = 9;
    EXPECT_EQ(ScsiReqModeSense(&d, 0, 0x11, 1), 0u); // no descriptor asked for
    EXPECT_EQ(d.modeData[3], 0);
    EXPECT_EQ(d.blockLength, 1234);
    EXPECT_EQ(d.numberOfBlocks, 77);
    EXPECT_EQ(d.densityCode, 9);
    ScsiLibClose(&d);
}

} // namespace
