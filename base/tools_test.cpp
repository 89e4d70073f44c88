/*
 * Checks the text cleaners, the byte swap, the optional call and the host queries. The cleaners
 * edit their argument in place, so the tests pass each text through a helper that hands them a
 * writable copy and returns what is left. Larger sets of cases are tables of input and expected
 * output, walked by a loop that names the failing input. The host classification is tested with
 * given names, which makes those checks independent of the machine; only the last few lines ask
 * the host itself.
 */
#include "base/tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// String literals must not be written to, so fn gets a copy with its own terminator. The return
// value is built up to the first null character, before buf is destroyed, and so shows the
// shortened text.
std::string apply(void (*fn)(char*), std::string text) {
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    fn(buf.data());
    return buf.data();
}

// A text and what the function under test makes of it.
struct Row {
    const char* in;
    const char* out;
};

TEST(Tools, StripBlank) {
    const Row rows[] = {
        {"", ""},
        {"word", "word"},
        {"  one\ttwo  ", "one two"},
        {"\t\tkey = 3\t", "key = 3"},
        {"     ", ""},
        {"\t", ""},
        {"   \n", "\n"}, // blanks before a newline stay; the newline goes later
        {"  a b  \n", "a b  \n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(apply(ToolsStripBlank, r.in), r.out);
    }
    // Longer than 16-bit positions would reach.
    std::string longLine(40000, ' ');
    // The line has 80,001 characters with the "x" at index 40,000, so both the length and the
    // start position exceed 32,767, and the length exceeds 65,535 as well.
    longLine += "x";
    longLine += std::string(40000, '\t');
    EXPECT_EQ(apply(ToolsStripBlank, longLine), "x");
}

TEST(Tools, StripNewLineAndCase) {
    EXPECT_EQ(apply(ToolsStripNewLine, "line\n"), "line");
    EXPECT_EQ(apply(ToolsStripNewLine, "line\n\n"), "line\n");
    EXPECT_EQ(apply(ToolsStripNewLine, "line"), "line");
    EXPECT_EQ(apply(ToolsStripNewLine, ""), "");
    // The last byte is negative where char is signed, and it must come through unchanged.
    EXPECT_EQ(apply(ToolsStrlower, "MixED 12 \xC9"), "mixed 12 \xC9");
    EXPECT_EQ(apply(ToolsStrupper, "MixED 12"), "MIXED 12");
}

TEST(Tools, StripEscaped) {
    // C++ halves the backslashes: "ab\\n" is the four characters a, b, backslash, n. The row
    // ending in a backslash checks the look at the following character when only the terminator is
    // left.
    const Row rows[] = {
        {"ab\\n", "ab\n"},
        {"\\b\\f\\n\\r\\t\\v", "\b\f\n\r\t\v"},
        {"a\\tb\\nc", "a\tb\nc"},
        {"no escapes", "no escapes"},
        {"50\\% and \\q", "50\\% and \\q"}, // other escapes stand as written
        {"ends in \\", "ends in \\"},
        {"\\\\n", "\\\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(apply(ToolsStripEscaped, r.in), r.out);
    }
}

// CallFunction takes a plain function pointer without arguments, so the call can only be counted
// in a global. The test sets it to zero first, which keeps repeated runs independent.
int calls = 0;
void countCall() {
    ++calls;
}

TEST(Tools, CallFunctionAndSwap) {
    calls = 0;
    CallFunction(countCall);
    CallFunction(nullptr);
    EXPECT_EQ(calls, 1);
    uint16_t v = 0x12ab;
    ToolsSwapShort(&v);
    EXPECT_EQ(v, 0xab12);
}

TEST(Tools, HostTypes) {
    EXPECT_EQ(HostCpuTypeOf("IP19"), 2);
    EXPECT_EQ(HostCpuTypeOf("IP12"), 1);
    EXPECT_EQ(HostCpuTypeOf("IP20"), 3);
    EXPECT_EQ(HostCpuTypeOf("IP22"), 0);
    EXPECT_EQ(HostCpuTypeOf("x86_64"), 0);
    EXPECT_EQ(HostOsTypeOf("4.0.5F"), 1);
    EXPECT_EQ(HostOsTypeOf("4.0.5H"), 2);
    EXPECT_EQ(HostOsTypeOf("5.2"), 3);
    EXPECT_EQ(HostOsTypeOf("5.2.1"), 3);
    EXPECT_EQ(HostOsTypeOf("5.3"), 0);
    EXPECT_EQ(HostOsTypeOf("4.0.5"), 0);
    // This host is none of the known boards; the answer stays the same.
    EXPECT_EQ(HostCpuType(), 0);
    EXPECT_EQ(HostCpuType(), HostCpuType());
    // The release is only compared with itself, because its class depends on the system running
    // the test: one that begins with "5.2" would give 3.
    EXPECT_EQ(HostOsType(), HostOsType());
}

} // namespace
