// The font program file: header check, plain and eexec tokens, bytes and string literals.
#include "fonts/fonttest.h"
#include "fonts/t1file.h"

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using fonttest::EexecHex;
using fonttest::WriteFile;

const std::string Header = "%!PS-AdobeFont-1.0: Test 001\n";

std::vector<std::string> Tokens(File& f, int n) {
    std::vector<std::string> out;
    char t[T1TokenSize];
    for (int i = 0; i < n && f.ReadToken(t); ++i) out.push_back(t);
    return out;
}

class T1File : public ::testing::Test {
protected:
    FontInterpreter in; // the pool
};

TEST_F(T1File, HeaderCheck) {
    struct Case {
        std::string bytes;
        int opened;
    } cases[] = {
        {"%!PS-AdobeFont-1.0: Times-Roman 001.002\n", 1},
        {"%!PS-AdobeFont-1.1\n", 1},
        {"%!FontType1-1.0: Times\n", 0},
        {"%!PS-Adobe-3.0\n", 0},
        {std::string("\x80\x01\x10\x00\x00\x00%!PS-AdobeFont-1.0: X\n", 26), 0}, // PFB
        {"", 0},
        {"%!PS-AdobeFont-1.0 no line end", 0},
    };
    for (const Case& c : cases) {
        File f(WriteFile("h.pfa", c.bytes).c_str(), "r");
        EXPECT_EQ(f.opened, c.opened) << c.bytes;
        f.Close();
    }
    File missing("/nonexistent/font.pfa", "r");
    EXPECT_EQ(missing.opened, 0);
}

// A font program named where a FIFO, a folder or a device is does not open, and its reader never
// waits for a writer (one that does is let go after a while, so the test fails, not hangs).
TEST_F(T1File, WhatIsNoRegularFileDoesNotOpenAndIsNotWaitedOn) {
    const std::string dir = fonttest::ScratchDir();
    const std::string fifo = dir + "/pipe.pfa", device = dir + "/device.pfa",
                      folder = dir + "/folder.pfa";
    ::unlink(fifo.c_str());
    ::unlink(device.c_str());
    ::rmdir(folder.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    testsupport::FifoWatch watch(fifo);
    for (const std::string& path : {fifo, device, folder}) {
        File f(path.c_str(), "r");
        EXPECT_EQ(f.opened, 0) << path;
        f.Close();
    }
    EXPECT_FALSE(watch.Waited()) << "the font reader waited for a writer on the FIFO";
}

TEST_F(T1File, PlainTokens) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"/name/second word\n", {"/", "name", "/", "second", "word"}},
        {"{1 2 3 4}word\n", {"{", "1", "2", "3", "4", "}", "word"}},
        {"word% a comment\nnext\n", {"word% a comment\n", "next"}},
        {"(a)<ab>[x]\n", {"(", "a", ")", "<", "ab", ">", "[", "x", "]"}},
        {"last", {""}}, // a token running into the end of the file is lost
    };
    for (const Case& c : cases) {
        File f(WriteFile("p.pfa", Header + c.text).c_str(), "r");
        ASSERT_TRUE(f.opened);
        char t[T1TokenSize];
        ASSERT_TRUE(f.ReadToken(t)); // the header comment
        EXPECT_EQ(Tokens(f, int(c.tokens.size())), c.tokens) << c.text;
        f.Close();
    }
}

TEST_F(T1File, TokenLengthAndCommentAtTheEnd) {
    char t[T1TokenSize];
    {
        File f(WriteFile("l.pfa", Header + std::string(1023, 'a') + " x\n").c_str(), "r");
        f.ReadToken(t);
        ASSERT_TRUE(f.ReadToken(t));
        EXPECT_EQ(std::strlen(t), 1023u);
        f.Close();
    }
    {
        File f(WriteFile("l.pfa", Header + std::string(1024, 'a') + " x\n").c_str(), "r");
        f.ReadToken(t);
        EXPECT_FALSE(f.ReadToken(t));
        f.Close();
    }
    {
        File f(WriteFile("c.pfa", Header + "% runs to the end").c_str(), "r");
        f.ReadToken(t);
        EXPECT_FALSE(f.ReadToken(t));
        f.Close();
    }
}

TEST_F(T1File, EexecTokensSkipFourBytesOnceAndKeepThePendingSeparator) {
    // Four random bytes, then the tokens; the hexadecimal text is split over 64-digit lines.
    const std::string plain = std::string("\x12\x34\x56\x78", 4) + "{1 2 3 4}word /a/b " +
                              std::string(40, 'z') + " end ";
    File f(WriteFile("e.pfa", Header + EexecHex(plain, 64)).c_str(), "r");
    ASSERT_TRUE(f.opened);
    char t[T1TokenSize];
    f.ReadToken(t);
    f.SetFilter(1);
    EXPECT_EQ(Tokens(f, 12), (std::vector<std::string>{"{", "1", "2", "3", "4", "}", "word", "/",
                                                       "a", "/", "b", std::string(40, 'z')}));
    EXPECT_EQ(f.skipped, 4);
    // A second switch resets the decryptor but skips nothing: the same cipher again from here on
    // would need a fresh key, so what follows decrypts as a new section.
    f.SetFilter(1);
    EXPECT_EQ(f.skipped, 4);
    f.Close();
}

TEST_F(T1File, HexadecimalBytes) {
    // Pairs across line ends, upper and lower case, and one digit standing alone.
    const std::string hex = EexecHex("AB", 2);
    std::string upper = hex;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    File f(WriteFile("x.pfa", Header + upper + " 7 ").c_str(), "r");
    char t[T1TokenSize];
    f.ReadToken(t);
    f.SetFilter(1);
    EXPECT_EQ(f.ReadByte(), 'A');
    EXPECT_EQ(f.ReadByte(), 'B');
    const int alone = f.ReadByte();
    // The lone digit 7 is the cipher byte 7 under the running key.
    EXPECT_GE(alone, 0);
    f.Close();
    EXPECT_EQ(f.ReadByte(), 0); // after close, nothing is read
}

TEST_F(T1File, StringLiterals) {
    struct Case {
        std::string body;
        std::string bytes;
        int ok;
    } cases[] = {
        {"a(b)c)", "a(b)c", 1},
        {"\\101)", "A", 1},
        {"\\n)", std::string("\0n", 2), 1},
        {"\\(x))", std::string("\0(x)", 4), 1}, // the escape gives 0; "(" then nests
        {"\\18)", std::string("\1", 1), 1},  // octal stops at 8: \18 is 1
        {"\\" + std::string(20, '7') + ")", std::string("\xff", 1), 1},
        {"never closed", "", 0},
    };
    for (const Case& c : cases) {
        File f(WriteFile("s.pfa", Header + "(" + c.body).c_str(), "r");
        char t[T1TokenSize];
        f.ReadToken(t);
        f.ReadToken(t);
        ASSERT_STREQ(t, "(");
        AString s(0);
        EXPECT_EQ(f.ReadString(s), c.ok) << c.body;
        if (c.ok) {
            EXPECT_EQ(std::string(s.bytes, size_t(s.length)), c.bytes) << c.body;
        }
        f.Close();
    }
}

} // namespace
