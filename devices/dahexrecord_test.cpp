// S-records: the documented lines as one table, and logic images written by objcopy from
// random bytes, read back as the logic loader reads them.
#include "devices/dahexrecord.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct RecordCase {
    const char* line;
    int result, type, address, length;
    const char* printed; // what the parser says on standard output
};

TEST(HexRecord, AcceptsAndRefusesTheDocumentedLines) {
    const RecordCase cases[] = {
        {"S1060000AABBCCC8", 0, '1', 0, 3, ""},
        {"S1060000AABBCC00", -1, -1, 0, 0, "Checksum error: 00 - c8\n"},
        {"S1060000aabbccC8", -1, -1, 0, 0, "Checksum error: c8 - f9\n"}, // read on to the end
        {"S5030001FB", 0, '5', 0, 0, "Unknown type 5\n"},
        {"S9030000FF", 0, '9', 0, 0, ""}, // an S9's checksum is not examined
        {"S70500000000FA", 0, '7', 0, 0, ""},
        {"S70500000000 00", -1, -1, 0, 0, ""},
        {"S7050000000000", -1, -1, 0, 0, "Checksum error: 00 - fa\n"},
        {"S20801000000010203F0", 0, '2', 0x010000, 4, ""},
        {"S3080000100001020304", -1, -1, 0, 0, "Checksum error: 04 - e1\n"},
        {"S30800001000010203E1", 0, '3', 0x1000, 3, ""},
        // A count too small for the address and checksum must never give a negative length.
        {"S1020000FD", -1, -1, 0, 0, ""},
        {"S101FE", -1, -1, 0, 0, ""},
        {"S106000", -1, -1, 0, 0, ""}, // the line ends inside the address
    };
    for (const RecordCase& c : cases) {
        HexRecord r;
        std::memset(&r, 0x5A, sizeof r);
        testing::internal::CaptureStdout();
        const int result = interpretRecord(c.line, &r);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result) << c.line;
        EXPECT_EQ(r.type, c.type) << c.line;
        EXPECT_EQ(r.address, c.address) << c.line;
        EXPECT_EQ(r.length, c.length) << c.line;
        EXPECT_EQ(printed, c.printed) << c.line;
        if (result != 0) {
            EXPECT_EQ(r.data[0], 0) << c.line;
        }
    }
    HexRecord r;
    std::memset(&r, 0x5A, sizeof r);
    ASSERT_EQ(interpretRecord("S1060000AABBCCC8", &r), 0);
    EXPECT_EQ(r.data[0], 0xAA);
    EXPECT_EQ(r.data[2], 0xCC);
    // A line that is not a record leaves the output untouched.
    std::memset(&r, 0x5A, sizeof r);
    EXPECT_EQ(interpretRecord(" S1060000AABBCCC8", &r), -1);
    EXPECT_EQ(r.type, 0x5A5A5A5A);
    EXPECT_EQ(r.data[0], 0x5A);
}

TEST(HexRecord, GetValueReadsExactlyTheDigitsAsked) {
    int v = 7;
    EXPECT_EQ(getValue("1A2", 2, &v), 0);
    EXPECT_EQ(v, 0x1A);
    EXPECT_EQ(getValue("1", 2, &v), -1);
    EXPECT_EQ(v, 0x1A);
    EXPECT_EQ(getValue("1a", 2, &v), -1);
}

TEST(HexRecord, GetRecordCutsRecordsOutOfABuffer) {
    const char* text = "junk\nS1060000AABBCCC8\r\nS9030000FC\n";
    const char* p = text;
    char out[300];
    int count = 0;
    ASSERT_EQ(getRecord(&p, out, 1000, &count), 0);
    EXPECT_STREQ(out, "S1060000AABBCCC8");
    EXPECT_EQ(count, 5 + 16);
    ASSERT_EQ(getRecord(&p, out, 1000, &count), 0);
    EXPECT_STREQ(out, "S9030000FC");
    EXPECT_EQ(getRecord(&p, out, 1000, &count), -1);
    EXPECT_STREQ(out, "");
    // A limit inside a record gives nothing of it.
    p = text;
    count = 0;
    EXPECT_EQ(getRecord(&p, out, 10, &count), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(count, 10);
}

// objcopy turns random bytes into S-records with 16- and 32-bit addresses; the data of every
// record, in file order, is the image.
TEST(HexRecord, ImagesWrittenByObjcopyReadBackByteExact) {
    testsupport::TempDir dir;
    std::mt19937 rng(103);
    std::string bytes(20000, '\0');
    for (char& c : bytes)
        c = char(rng());
    testsupport::WriteFile(dir / "image.bin", bytes);
    for (const bool wide : {false, true}) {
        const std::string out = (dir / (wide ? "image32.srec" : "image16.srec")).string();
        std::vector<std::string> args = {"objcopy", "-I", "binary", "-O", "srec"};
        if (wide) args.push_back("--srec-forceS3");
        args.push_back((dir / "image.bin").string());
        args.push_back(out);
        std::string said;
        ASSERT_EQ(testsupport::RunProgram(args, &said), 0) << said;
        std::istringstream lines(testsupport::ReadFile(out));
        std::string line, image;
        int dataRecords = 0;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            HexRecord r;
            ASSERT_EQ(interpretRecord(line.c_str(), &r), 0) << line;
            if (r.type == (wide ? '3' : '1')) ++dataRecords;
            image.append(reinterpret_cast<const char*>(r.data), size_t(r.length));
        }
        EXPECT_GT(dataRecords, 1000);
        EXPECT_TRUE(image == bytes) << (wide ? "32" : "16") << "-bit addresses";
    }
}

} // namespace
