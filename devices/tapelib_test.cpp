// The tape library's operations against the simulated drive: open by device type, retries by
// class, transfers split into commands, buffer and file copies, format, the log walk and the
// pass-through's flags.
#include "devices/tapescsi.h"
#include "devices/tapetest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return v;
}

// The bytes of the i-th object of the tape, from the image by the index.
std::string BlockOnTape(const tapetest::Drive& drive, size_t i) {
    const std::vector<std::string> index = drive.Index();
    if (i >= index.size()) return "";
    unsigned long long off = 0;
    unsigned len = 0;
    if (std::sscanf(index[i].c_str(), "block %llu %u", &off, &len) != 2) return "filemark";
    return drive.ImageBytes().substr(off, len);
}

TEST(TapeLib, OpenRefusesOtherDeviceTypesAndCutsLongPaths) {
    ScsiDevice d;
    std::memset(&d, 0xAB, sizeof d);
    EXPECT_EQ(ScsiLibInit(&d, 3, "/dev/null", nullptr), 0x26u);
    const ScsiDevice zero{};
    EXPECT_EQ(std::memcmp(&d, &zero, sizeof d), 0);

    const std::string path(100, 'p');
    EXPECT_EQ(ScsiLibInit(&d, 2, path.c_str(), nullptr), uint32_t(kScsiSOpenError));
    EXPECT_EQ(std::string(d.devicePath), path.substr(0, 79));

    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    struct Row {
        uint32_t type;
        int fixed, perCommand;
    } rows[] = {{1, 0, 0}, {2, 1, 2047}};
    for (const Row& r : rows) {
        ASSERT_EQ(ScsiLibInit(&d, r.type, drive.link().c_str(), nullptr), 0u);
        EXPECT_EQ(d.fixedBlock, r.fixed);
        EXPECT_EQ(d.blocksPerCommand, r.perCommand);
        EXPECT_EQ(ScsiLibDataInit(&d), 0u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.inquiryData) + 8, 5), "ZINTH");
        ScsiLibClose(&d);
        EXPECT_EQ(d.request, nullptr);
        EXPECT_EQ(d.devicePath[0], 0);
    }
    // Type 1 moves no data: its transfers are refused before a command goes out.
    ASSERT_EQ(ScsiLibInit(&d, 1, drive.link().c_str(), nullptr), 0u);
    int got = -1;
    uint8_t b[512];
    EXPECT_EQ(ScsiLibReadBlock(&d, b, 1, 512, 0, &got), 0x2Cu);
    EXPECT_EQ(ScsiLibWriteBlock(&d, b, 1, 512, 0), 0x2Bu);
    EXPECT_EQ(ScsiLibFormat(&d, "ID"), uint32_t(kScsiSCmdUnimplemented));
    EXPECT_TRUE(drive.Commands(0x08).empty());
    EXPECT_TRUE(drive.Commands(0x0A).empty());
    EXPECT_TRUE(drive.Commands(0x15).empty());
    ScsiLibClose(&d);
}

TEST(TapeLib, LongTransfersGoInCommandsOf2047Blocks) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(tapetest::OpenFixed(&d, drive, 512), 0u);
    const std::vector<uint8_t> data = Pattern(5000 * 512, 1);
    ASSERT_EQ(ScsiLibWriteBlock(&d, data.data(), 5000, 5000 * 512, 1), 0u);
    ASSERT_EQ(ScsiLibRewind(&d), 0u);
    std::vector<uint8_t> back(data.size());
    int received = 0;
    ASSERT_EQ(ScsiLibReadBlock(&d, back.data(), 5000, 5000 * 512, 1, &received), 0u);
    EXPECT_EQ(received, 5000 * 512);
    EXPECT_TRUE(back == data); // each chunk landed at its offset
    for (const uint8_t op : {0x0A, 0x08}) {
        const std::vector<std::string> c = drive.Commands(op);
        ASSERT_EQ(c.size(), 3u);
        const std::string first =
            "01 00 07 ff 00 | " + std::string(op == 8 ? "in" : "out") + " 1048064 |";
        EXPECT_EQ(c[0].substr(3, first.size()), first);
        EXPECT_EQ(c[1].substr(3, 14), "01 00 07 ff 00");
        EXPECT_EQ(c[2].substr(3, 14), "01 00 03 8a 00"); // 906
    }
    ScsiLibClose(&d);
}

TEST(TapeLib, BufferWritesPadFromTheBufferOrAZeroedTrailBlock) {
    struct Row {
        int bytes, capacity;
        std::vector<int> writes; // blocks per WRITE command
        int tailKept;            // bytes of the last block taken from the caller's buffer
    } rows[] = {
        {10000, 16384, {2}, 8192},    // the caller's buffer pads the last block
        {10000, 10000, {1, 1}, 1808}, // the rest goes in a trail block
        {100, 100, {1}, 100},         // the trail block alone
        {16384, 16384, {2}, 8192},    // whole blocks: no trail
    };
    for (const Row& r : rows) {
        tapetest::Drive drive;
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(tapetest::OpenFixed(&d, drive), 0u);
        const std::vector<uint8_t> src = Pattern(size_t(r.capacity), 3);
        ASSERT_EQ(ScsiLibWriteBuffer(&d, src.data(), r.bytes, r.capacity), 0u) << r.bytes;
        const std::vector<std::string> w = drive.Commands(0x0A);
        ASSERT_EQ(w.size(), r.writes.size()) << r.bytes << "/" << r.capacity;
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_EQ(std::stoi(w[i].substr(12, 2), nullptr, 16), r.writes[i]);
        const size_t blocks = drive.Index().size();
        const std::string last = BlockOnTape(drive, blocks - 1);
        ASSERT_EQ(last.size(), 8192u);
        const size_t start = (blocks - 1) * 8192;
        EXPECT_EQ(last.substr(0, size_t(r.tailKept)),
                  std::string(src.begin() + long(start), src.begin() + long(start) + r.tailKept));
        // Never stale memory after the caller's bytes: zeros.
        EXPECT_EQ(last.substr(size_t(r.tailKept)), std::string(8192 - size_t(r.tailKept), '\0'));
        ScsiLibClose(&d);
    }
}

TEST(TapeLib, BufferReadOfAPartialBlockStaysInTheBuffer) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(tapetest::OpenFixed(&d, drive), 0u);
    const std::vector<uint8_t> src = Pattern(16384, 5);
    ASSERT_EQ(ScsiLibWriteBuffer(&d, src.data(), 16384, 16384), 0u);
    ASSERT_EQ(ScsiLibRewind(&d), 0u);
    std::vector<uint8_t> buffer(10000 + 64, 0xEE);
    int received = 0;
    ASSERT_EQ(ScsiLibReadBuffer(&d, buffer.data(), 10000, &received), 0u);
    EXPECT_EQ(received, 10000);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 10000, src.begin()));
    EXPECT_EQ(std::count(buffer.begin() + 10000, buffer.end(), 0xEE), 64); // nothing past it

    // A block length of 0 gives no block to count in.
    const uint8_t variable[12] = {0, 0, 0x10, 8, 0x80};
    ASSERT_EQ(ScsiLibModeSelect(&d, variable, 12), 0u);
    ASSERT_EQ(ScsiLibModeSense(&d, 0, 0, 0), 0u);
    EXPECT_EQ(d.blockLength, 0);
    EXPECT_EQ(ScsiLibReadBuffer(&d, buffer.data(), 100, &received), 0x1Fu);
    EXPECT_EQ(ScsiLibWriteBuffer(&d, buffer.data(), 100, 100), 0x1Fu);
    ScsiLibClose(&d);
}

TEST(TapeLib, RetriesByClass) {
    struct Row {
        const char* fault;
        std::function<uint32_t(ScsiDevice*)> op;
        uint32_t code;
        std::vector<std::string> opcodes; // the commands the drive saw, in order
    } rows[] = {
        // Class 2 reloads the medium on NOT READY and repeats; class 1 gives up.
        {"2b@1:notready",
         [](ScsiDevice* d) { return ScsiLibLocate(d, 0, 0, 0); },
         0,
         {"2b", "1b", "2b"}},
        {"00@1:notready", [](ScsiDevice* d) { return ScsiLibTestUnitReady(d); }, 0x0E60, {"00"}},
        // A time-out is repeated five times, and the sixth code returned.
        {"00@1x6:silence",
         [](ScsiDevice* d) { return ScsiLibTestUnitReady(d); },
         0x803B,
         {"00", "00", "00", "00", "00", "00"}},
        {"00@1x2:transport=24",
         [](ScsiDevice* d) { return ScsiLibTestUnitReady(d); },
         0,
         {"00", "00", "00"}},
        // What is not transient is not repeated.
        {"00@1:check=3/11/00",
         [](ScsiDevice* d) { return ScsiLibTestUnitReady(d); },
         0x1861,
         {"00"}},
        {"00@1:check=0/00/01",
         [](ScsiDevice* d) { return ScsiLibTestUnitReady(d); },
         0x300,
         {"00"}},
    };
    for (const Row& r : rows) {
        tapetest::Drive drive({"--fault", r.fault});
        ASSERT_TRUE(drive.ready());
        ScsiDevice d;
        ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
        EXPECT_EQ(r.op(&d), r.code) << r.fault;
        std::vector<std::string> seen;
        for (const std::string& l : drive.Log())
            seen.push_back(l.substr(0, 2));
        EXPECT_EQ(seen, r.opcodes) << r.fault;
        ScsiLibClose(&d);
    }
}

TEST(TapeLib, FileCopiesStopAtTheFileMark) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(tapetest::OpenFixed(&d, drive), 0u);
    const std::string in = (drive.dir() / "in.bin").string();
    const std::string out = (drive.dir() / "out.bin").string();
    const std::string empty = (drive.dir() / "empty.bin").string();
    const std::vector<uint8_t> src = Pattern(50000, 9);
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(src.data()), 50000);
    std::ofstream(empty, std::ios::binary).flush();
    std::vector<uint8_t> buffer(50000);

    // An empty file writes its file mark alone.
    ASSERT_EQ(ScsiLibWriteFile(&d, empty.c_str(), buffer.data(), 50000), 0u);
    EXPECT_TRUE(drive.Commands(0x0A).empty());
    EXPECT_EQ(drive.Commands(0x10).size(), 1u);
    ASSERT_EQ(ScsiLibWriteFile(&d, in.c_str(), buffer.data(), 50000), 0u);
    EXPECT_EQ(drive.Index().size(), 1u + 7u + 1u); // mark, 7 blocks, mark

    ASSERT_EQ(ScsiLibRewind(&d), 0u);
    EXPECT_EQ(ScsiLibReadFile(&d, out.c_str(), buffer.data(), 50000), 0x300u);
    EXPECT_EQ(testsupport::ReadFile(out), "");
    // The second file comes back whole, up to its last block, the one before the file mark.
    EXPECT_EQ(ScsiLibReadFile(&d, out.c_str(), buffer.data(), 50000), 0u);
    const std::string back = testsupport::ReadFile(out);
    ASSERT_EQ(back.size(), 7u * 8192);
    EXPECT_EQ(back.substr(0, 50000), std::string(src.begin(), src.end()));
    EXPECT_EQ(back.substr(50000), std::string(7 * 8192 - 50000, '\0'));

    EXPECT_EQ(ScsiLibReadFile(&d, "/nonexistent/dir/f", buffer.data(), 50000), 0x07u);
    EXPECT_EQ(ScsiLibWriteFile(&d, "/nonexistent/f", buffer.data(), 50000), 0x05u);
    ScsiLibClose(&d);
}

TEST(TapeLib, FormatLogWalkFlagsAndConfiguration) {
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    ScsiDevice d;
    ASSERT_EQ(ScsiLibInit(&d, 2, drive.link().c_str(), nullptr), 0u);
    ASSERT_EQ(ScsiLibFormat(&d, "ARCHIVE9"), 0u);
    EXPECT_EQ(drive.Commands(0x15).at(0), "15 10 00 00 50 00 | out 80 | good 0");
    ASSERT_EQ(ScsiLibModeSense(&d, 0, 0x2A, 0), 0u);
    EXPECT_EQ(d.blockLength, 8192);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.modeData) + 12 + 12, 6), "ARCHIV");

    ASSERT_EQ(ScsiLibLogSenseAll(&d, 1), 0u);
    const std::vector<std::string> pages = drive.Commands(0x4D);
    // The list of supported pages, then each page it lists (itself first), in order.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].substr(0, 29), "4d 00 40 00 00 00 00 00 0a 00");
    EXPECT_EQ(pages[1].substr(0, 29), "4d 00 40 00 00 00 00 00 54 00");
    EXPECT_EQ(pages[2].substr(0, 29), "4d 00 42 00 00 00 00 00 54 00");
    EXPECT_EQ(pages[3].substr(0, 29), "4d 00 43 00 00 00 00 00 54 00");
    EXPECT_EQ(d.logPage[0], 3);

    EXPECT_EQ(ScsiLibDsSetFlag(&d, 0x5), 0u);
    EXPECT_EQ(ScsiLibDsClrFlag(&d, 0x1), 0u);
    ASSERT_EQ(ScsiDsConfigDataGet(&d), 0u);
    EXPECT_EQ(d.deviceConfig[7], 0x4); // the flag word, as the pass-through keeps it
    EXPECT_GT(d.deviceConfig[0] | d.deviceConfig[1] | d.deviceConfig[2], 0); // its limit
    ScsiLibClose(&d);
    EXPECT_EQ(ScsiLibDsSetFlag(&d, 1), 0x28u);
    EXPECT_EQ(ScsiLibDsClrFlag(&d, 1), 0x29u);
    EXPECT_EQ(ScsiDsConfigDataGet(&d), 0x09u);
    EXPECT_EQ(ScsiLibSetBlockSize(&d, 512), 0x04u);
}

} // namespace
