/*
 * Checks the token readers and writers by running them over in-memory streams and comparing exact
 * text, values, return codes and error prefixes. One helper turns a string into a stream for the
 * readers, the other gathers what the writers produce, and the first test feeds the second into
 * the first to prove a round trip. The indentation, the pushed-back word, the line count and the
 * kept error are shared by the whole module, so a test has to begin a stream before it relies on
 * them and set the indentation back after changing it. The later tests cover refused, over-long,
 * endless and cut-off input.
 */
#include "channel/token.h"

#include <gtest/gtest.h>

#include "base/outsidefiletest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A stream over a text for the readers.
struct Input {
    // The stream reads straight from the storage of data, so data has to outlive f. Building an
    // Input also resets the shared reader state: a word pushed earlier is lost, and since only the
    // first failure is kept, the old one must be cleared for ChTokenErrorText to speak of this
    // text.
    explicit Input(const std::string& text) : data(text) {
        f = fmemopen(data.data(), data.size(), "r");
        ChTokenBegin(f);
        ChTokenClearError();
    }
    ~Input() { fclose(f); }
    std::string data;
    FILE* f;
};

// A stream that collects what the writers write.
struct Output {
    Output() { f = open_memstream(&buffer, &size); }
    // The stream is closed before the buffer is freed, because closing flushes and may still write
    // to or move the buffer.
    ~Output() {
        if (f) fclose(f);
        free(buffer);
    }
    // With open_memstream, buffer and size are only up to date after a flush or close. The result
    // is a copy, so writing may go on afterwards.
    std::string text() {
        fflush(f);
        return std::string(buffer, size);
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f;
};

// AB (3) deliberately overlaps A (1), so flag words do not survive a round trip unchanged. A row
// is written when it shares any bit with the value: 5 gives A, B and also AB through bit 1.
// Reading that back gives 1|4|3 = 7.
const ChMixRecord kTable[] = {{1, "A"}, {4, "B"}, {3, "AB"}, {-1, "END_OF_TABLE"}};

TEST(Token, WritersProduceTheExactText) {
    Output out;
    // Offset and level are module state, so they are set here rather than assumed.
    ChSetIndentOffset(0);
    ChSetIndentLevel(0);
    ChPutStringToken(out.f, "Name", "front");
    ChIncrIndentLevel();
    ChPutIntToken(out.f, "Count", -3);
    ChPutLongToken(out.f, "Long", 1234567890L);
    ChPutUIDToken(out.f, "Uid", 1, 2, 3);
    // Floats are written with six significant digits, so 1234.567 becomes 1234.57 and the reader
    // below is compared with the shortened value.
    ChPutFloatToken(out.f, "Frame", 1234.567f);
    ChPutBooleanToken(out.f, "On", 1);
    ChPutBoolean(out.f, 0);
    const float v[3] = {0.5f, -1, 1e-7f};
    ChPutVectorToken(out.f, "Pos", v);
    ChPutVector(out.f, v);
    // The general vector writers leave a space after every number, the last one included, while
    // ChPutVector does not.
    ChPutGenVectorToken(out.f, "Gen", 2, v);
    ChPutGenVector(out.f, 1, v);
    const int iv[2] = {7, -8};
    ChPutIntVectorToken(out.f, "Ints", 2, iv);
    ChPutIntVector(out.f, 2, iv);
    ChIncrIndentLevel();
    ChPutComplexStringToken(out.f, "Text", "a b");
    ChPutComplexString(out.f, "q\"x\\");
    ChDecrIndentLevel();
    ChPutMixToken(out.f, "Mix", 4, kTable);
    // A value without a row is written as UNKNOWN, which the reader refuses further down. The
    // value -1 does find a row, the closing one, and so comes back as -1.
    ChPutMixToken(out.f, "Mix", 99, kTable);
    ChPutMix(out.f, -1, kTable);
    ChPutFlagsToken(out.f, "Flags", 5, kTable);
    ChPutFlagsToken(out.f, "None", 0, kTable); // writes nothing
    ChPutFlagsToken(out.f, "Part", 2, kTable); // AB shares bit 2
    ChPutCR(out.f);
    ChPutString(out.f, "End");
    ChSetIndentLevel(0);
    EXPECT_EQ(out.text(), "Name front\n"
                          "\tCount -3\n"
                          "\tLong 1234567890\n"
                          "\tUid 1 2 3\n"
                          "\tFrame 1234.57\n"
                          "\tOn yes\n"
                          "\tno\n"
                          "\tPos 0.5 -1 1e-07\n"
                          "\t0.5 -1 1e-07\n"
                          "\tGen 0.5 -1 \n"
                          "\t0.5 \n"
                          "\tInts 7 -8 \n"
                          "\t7 -8 \n"
                          "\t\tText \"a b\"\n"
                          "\t\t\"q\\\"x\\\\\"\n"
                          "\tMix B\n"
                          "\tMix UNKNOWN\n"
                          "\tEND_OF_TABLE\n"
                          "\tFlags A&B&AB\n"
                          "\tPart AB\n"
                          "\n"
                          "\tEnd\n");

    // The same text read back by the readers.
    Input in(out.text());
    char word[40], text[40];
    int i = 0, flag = 0, mix = 0, flags = 0;
    long l = 0, u0 = 0, u[2] = {0, 0};
    float f = 0, w[3], g[2];
    int ints[2];
    EXPECT_TRUE(ChGetStringToken(in.f, "Name", word));
    EXPECT_STREQ(word, "front");
    EXPECT_TRUE(ChGetIntToken(in.f, "Count", &i));
    EXPECT_EQ(i, -3);
    EXPECT_TRUE(ChGetLongToken(in.f, "Long", &l));
    EXPECT_EQ(l, 1234567890L);
    // ChGetUID takes no keyword, so the keyword is read first; the && keeps that order.
    EXPECT_TRUE(ChGetToken(in.f, "Uid") && ChGetUID(in.f, &u0, u));
    EXPECT_EQ(u[1], 3);
    EXPECT_TRUE(ChGetFloatToken(in.f, "Frame", &f));
    EXPECT_EQ(f, 1234.57f);
    EXPECT_TRUE(ChGetBooleanToken(in.f, "On", &flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(ChGetBoolean(in.f, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(ChGetVectorToken(in.f, "Pos", w));
    EXPECT_EQ(w[2], 1e-7f);
    EXPECT_TRUE(ChGetVector(in.f, w));
    EXPECT_TRUE(ChGetToken(in.f, "Gen") && ChGetGenVector(in.f, 2, g));
    EXPECT_EQ(g[1], -1);
    EXPECT_TRUE(ChGetGenVector(in.f, 1, g));
    EXPECT_TRUE(ChGetToken(in.f, "Ints") && ChGetIntVector(in.f, 2, ints));
    EXPECT_EQ(ints[1], -8);
    EXPECT_TRUE(ChGetIntVector(in.f, 2, ints));
    EXPECT_TRUE(ChGetComplexStringToken(in.f, "Text", text));
    EXPECT_STREQ(text, "a b");
    EXPECT_TRUE(ChGetComplexString(in.f, text));
    EXPECT_STREQ(text, "q\"x\\");
    EXPECT_TRUE(ChGetMixToken(in.f, "Mix", &mix, kTable));
    EXPECT_EQ(mix, 4);
    // The failed call still uses up both "Mix" and "UNKNOWN", which is why the next read meets
    // END_OF_TABLE.
    EXPECT_FALSE(ChGetMixToken(in.f, "Mix", &mix, kTable)); // "UNKNOWN"
    EXPECT_TRUE(ChGetMix(in.f, &mix, kTable));
    EXPECT_EQ(mix, -1);
    EXPECT_TRUE(ChGetFlagsToken(in.f, "Flags", &flags, kTable));
    EXPECT_EQ(flags, 7);
}

// Offset and level add up: 15 + 10 = 25 comes out as 20 tabs, and -5 + 2 = -3 as none.
TEST(Token, IndentationStaysWithinTwentyTabs) {
    Output out;
    ChSetIndentOffset(15);
    ChSetIndentLevel(10);
    ChPutString(out.f, "x");
    ChSetIndentOffset(-5);
    ChSetIndentLevel(2);
    ChPutString(out.f, "y");
    ChSetIndentOffset(0);
    ChSetIndentLevel(0);
    EXPECT_EQ(out.text(), std::string(20, '\t') + "x\ny\n");
}

TEST(Token, ReadersTakeWordsAcrossLines) {
    Input in("  Count\t12\n\n Frame 2.5 yes no\n-7 3 4 5 x\n 1 2 3 \"tail");
    int i = 0, b = 0;
    float f = 0;
    long uid = 0, uid2[2] = {0, 0};
    EXPECT_TRUE(ChGetIntToken(in.f, "Count", &i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(ChGetFloatToken(in.f, "Frame", &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_TRUE(ChGetBoolean(in.f, &b));
    EXPECT_EQ(b, 1);
    EXPECT_TRUE(ChGetBoolean(in.f, &b));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ChTokenLine(in.f), 3);
    EXPECT_TRUE(ChGetUID(in.f, &uid, uid2));
    EXPECT_EQ(uid, -7);
    EXPECT_EQ(uid2[1], 4);
    float v[3] = {9, 9, 9};
    EXPECT_TRUE(ChGetVector(in.f, v)); // "x" is not a number and reads as 0
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 1);
    float g[4] = {9, 9, 9, 9};
    // The array is filled as the words are read, so after a failure it may hold a mix of new and
    // old values.
    EXPECT_FALSE(ChGetGenVector(in.f, 4, g)); // three words left: the earlier values stay
    EXPECT_EQ(g[1], 3);
    EXPECT_EQ(g[3], 9);
}

// A word that does not match is not put back. "Value" is gone after the first call; otherwise
// ChGetInt would read it as 0 instead of finding 3.
TEST(Token, GetTokenConsumesTheWordEitherWay) {
    Input in("Value 3 Frame");
    EXPECT_FALSE(ChGetToken(in.f, "Frame"));
    int i = 0;
    EXPECT_TRUE(ChGetInt(in.f, &i));
    EXPECT_EQ(i, 3);
    EXPECT_TRUE(ChGetToken(in.f, "Frame"));
    EXPECT_FALSE(ChGetToken(in.f, "Frame")); // end of file
}

TEST(Token, PushedWordComesFirstForGetStringOnly) {
    Input in("Next Other");
    char word[40];
    // Pushing has to follow the start of the stream, since ChTokenBegin empties the pushed word.
    ChPushString("Channel");
    EXPECT_TRUE(ChGetString(in.f, word));
    EXPECT_STREQ(word, "Channel");
    EXPECT_TRUE(ChGetString(in.f, word));
    EXPECT_STREQ(word, "Next");
    ChPushString("Channel");
    EXPECT_FALSE(ChGetToken(in.f, "Channel")); // reads "Other" from the stream
    // The pushed word outlasts the ChGetToken call and is still delivered although the stream has
    // no words left.
    EXPECT_TRUE(ChGetString(in.f, word));
    EXPECT_STREQ(word, "Channel");
    ChPushString(std::string(60, 'w').c_str());
    char big[64];
    EXPECT_TRUE(ChGetString(in.f, big));
    EXPECT_EQ(strlen(big), 39u); // the pushed word is cut to 39 characters
}

// Everything before the opening quote is skipped, across lines, and reading stops right behind the
// closing quote.
TEST(Token, ComplexStringSkipsToTheQuoteAndHonoursEscapes) {
    Input in("plain words\n \"say \\\"hi\\\" \\\\ now\" after");
    char text[64];
    EXPECT_TRUE(ChGetComplexString(in.f, text));
    EXPECT_STREQ(text, "say \"hi\" \\ now");
    char word[40];
    EXPECT_TRUE(ChGetString(in.f, word));
    EXPECT_STREQ(word, "after");
}

TEST(Token, OverLongInputIsRefusedWithItsLine) {
    struct Case {
        const char* name;
        std::string text;
        int (*read)(FILE*);
        const char* error;
    };
    const Case cases[] = {
        {"number word", "\n\n" + std::string(50, '1'),
         [](FILE* f) {
             // Fifty digits do not fit the 40-byte word buffer, so this fails instead of being
             // clamped as a shorter overflowing number is.
             int i;
             return ChGetInt(f, &i);
         },
         "line 3: word"},
        {"string into a small buffer", "abcdefghij",
         [](FILE* f) {
             char s[5];
             return ChGetString(f, s);
         },
         "line 1: word"},
        {"quoted string", "\n\"" + std::string(80, 'q') + "\"",
         [](FILE* f) {
             char s[16];
             return ChGetComplexString(f, s);
         },
         "line 2: quoted string"},
        {"unterminated quote", "\"abc\n\n",
         [](FILE* f) {
             char s[16];
             return ChGetComplexString(f, s);
         },
         "line 1: file ends"},
        {"not a finite number", "x\nnan",
         [](FILE* f) {
             // nan parses as a number but is refused, whereas a word that is no number at all
             // reads as 0.
             float v;
             return ChGetFloatToken(f, "x", &v);
         },
         "line 2: \"nan\" is not"},
        {"infinity", "inf",
         [](FILE* f) {
             float v;
             return ChGetFloat(f, &v);
         },
         "line 1:"},
    };
    for (const Case& c : cases) {
        Input in(c.text);
        EXPECT_FALSE(c.read(in.f)) << c.name;
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test.
        EXPECT_EQ(std::string(ChTokenErrorText()).rfind(c.error, 0), 0u)
            << c.name << ": " << ChTokenErrorText();
    }
}

TEST(Token, NumbersThatAreNotNumbersReadAsZero) {
    Input in("abc 99999999999999999999 12abc");
    int i = 5;
    EXPECT_TRUE(ChGetInt(in.f, &i));
    EXPECT_EQ(i, 0);
    EXPECT_TRUE(ChGetInt(in.f, &i));
    EXPECT_EQ(i, 2147483647); // clamped, not undefined
    float f = 1;
    // The leading digits count and the rest of the word is dropped.
    EXPECT_TRUE(ChGetFloat(in.f, &f));
    EXPECT_EQ(f, 12.0f);
}

TEST(Token, MixAndFlagsByName) {
    struct Case {
        const char* text;
        int start;
        int ok;
        int flags;
    };
    // Names are ORed into the value already there: 2|1|4 = 7. An unknown name fails the whole word
    // and leaves the value at 2, even though A was recognised. Empty names between separators are
    // skipped, but at least one real name is needed. END_OF_TABLE is no flag, though ChGetMix
    // accepts it.
    const Case cases[] = {
        {"F A&B", 2, 1, 7}, {"F A&X", 2, 0, 2}, {"F A&&B", 0, 1, 5},
        {"F &", 0, 0, 0},   {"G A", 0, 0, 0},   {"F END_OF_TABLE", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Input in(c.text);
        int flags = c.start;
        EXPECT_EQ(ChGetFlagsToken(in.f, "F", &flags, kTable), c.ok) << c.text;
        EXPECT_EQ(flags, c.flags) << c.text;
    }
    Input in("B UNKNOWN END_OF_TABLE");
    int v = 0;
    EXPECT_TRUE(ChGetMix(in.f, &v, kTable));
    EXPECT_EQ(v, 4);
    EXPECT_FALSE(ChGetMix(in.f, &v, kTable));
    EXPECT_TRUE(ChGetMix(in.f, &v, kTable));
    EXPECT_EQ(v, -1);
    Input flagsNoKeyword("AB");
    int flags = 0;
    // With a null keyword the flag word is read at once.
    EXPECT_TRUE(ChGetFlagsToken(flagsNoKeyword.f, nullptr, &flags, kTable));
    EXPECT_EQ(flags, 3);
}

// The position in this null-terminated list is the index passed to the handler.
const char* const kWords[] = {"Size", "Item", "End", nullptr};

TEST(Token, DispatchSkipsUnknownWordsAndEndsOnTheHandlersWord) {
    EXPECT_EQ(ChTokenParse(kWords, "Item"), 1);
    EXPECT_EQ(ChTokenParse(kWords, "item"), -1);
    // The word of 70 letters exceeds the 48-byte dispatch buffer and must be skipped like any
    // unknown word. The 5 after Item is skipped the same way, as the handler does not read it.
    Input in("Date Mon 3 " + std::string(70, 'z') + " Size 4 Item 5 Size 6 End Item 9");
    int size = 0, items = 0;
    auto handler = [&](FILE* f, int word) {
        switch (word) {
        case 0:
            return ChGetInt(f, &size) ? 0 : -1;
        case 1:
            ++items;
            return 0;
        default:
            return 1;
        }
    };
    EXPECT_EQ(ChTokenParseFile(in.f, kWords, handler), 1);
    EXPECT_EQ(size, 6); // the last one read wins
    // The second Item comes after End, where the loop has already stopped.
    EXPECT_EQ(items, 1);
    Input cut("Size 1 Item");
    EXPECT_EQ(ChTokenParseFile(cut.f, kWords, handler), 0); // ends before "End"
    Input failing("Size");
    // No number follows, so the handler returns -1 and the loop reports 0, the same result as for
    // a missing End.
    EXPECT_EQ(ChTokenParseFile(failing.f, kWords, handler), 0);
    EXPECT_EQ(ChTokenParseFile(nullptr, kWords, handler), 0);
}

TEST(Token, GetLineDiscardsTheWholeRestOfALongLine) {
    Input in("head " + std::string(400, 'x') + "\nnext");
    char word[40];
    ASSERT_TRUE(ChGetString(in.f, word));
    const char* line = ChGetLine(in.f);
    ASSERT_NE(line, nullptr);
    // The 256-byte line buffer holds 255 characters and the terminator; the remaining x's must be
    // dropped too, or they would turn up as the next word.
    EXPECT_EQ(strlen(line), 255u);
    EXPECT_TRUE(ChGetString(in.f, word));
    EXPECT_STREQ(word, "next");
    EXPECT_EQ(ChGetLine(in.f), nullptr);
}

TEST(Token, AnEndlessWordOrLineEndsTheStreamWithAFailure) {
    for (const bool line : {false, true}) {
        FILE* f = OutsideEndlessStream(0);
        ASSERT_NE(f, nullptr);
        ChTokenBegin(f);
        ChTokenClearError();
        const OutsideOutcome out = OutsideRun(
            [&] {
                char word[64];
                if (line)
                    EXPECT_EQ(ChGetLine(f), nullptr);
                else
                    EXPECT_EQ(ChGetString(f, word, sizeof word), 0);
                // Every later read finds the end, as the readers' keyword loops need.
                EXPECT_TRUE(ChTokenAtEnd(f));
                // A loop looking for a keyword would never finish if this read went back to the
                // endless data.
                EXPECT_EQ(ChGetToken(f, "ChannelFileVersion"), 0);
            },
            line ? "an endless line" : "an endless NUL word");
        EXPECT_LT(out.seconds, 1.0);
        EXPECT_NE(std::string(ChTokenErrorText()).find("not a text file"), std::string::npos)
            << ChTokenErrorText();
        std::fclose(f);
    }
    // The next stream reads afresh.
    FILE* f = fmemopen(const_cast<char*>("word"), 4, "r");
    ChTokenBegin(f);
    char word[16];
    // The word touches the end of the stream with no white space after it and still counts as
    // read.
    EXPECT_EQ(ChGetString(f, word, sizeof word), 1);
    EXPECT_STREQ(word, "word");
    std::fclose(f);
}

} // namespace
