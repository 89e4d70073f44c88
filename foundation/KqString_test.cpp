// Copy-on-write strings.
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/KqString.h"

namespace {

// A string shares its body until a write; the expected counts trace when the sharing starts and
// ends.
TEST(KqStringTest, SharingAndCopyOnWrite) {
    KqString empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_TRUE(empty.null());
    EXPECT_STREQ(empty, "");

    KqString a("text");
    KqString b;
    b = a;
    EXPECT_EQ(a.shareCount(), 2);
    // The append changes a shared body, so b first takes a private copy. That release brings a's
    // count from 2 back to 1 and leaves its text alone.
    b += '!';
    EXPECT_STREQ(a, "text");
    EXPECT_STREQ(b, "text!");
    EXPECT_EQ(a.shareCount(), 1);
    KqString c(a);
    c = "other"; // shared: a new body, a keeps its text
    EXPECT_STREQ(a, "text");
    // By now c has its own body, so a is the sole owner and appends from the same storage it is
    // growing. The source characters must survive that growth.
    a += a; // appending itself
    EXPECT_STREQ(a, "texttext");
}

// The body's counter includes the terminator, as length() is the counter less one. At 14
// characters the counter is 15, which equals the largest index, and the store grows by 16 at that
// point, one slot before it is full.
TEST(KqStringTest, GrowthEverySixteenCharacters) {
    KqStringRef body("");
    EXPECT_EQ(body.maxIndex(), 15u);
    const struct {
        int after;
        unsigned maxIndex;
    } steps[] = {{13, 15}, {14, 31}, {29, 31}, {30, 47}};
    int appended = 0;
    // The total carries over from row to row, so the rows must stay in ascending order.
    for (const auto& s : steps) {
        while (appended < s.after) {
            body += 'x';
            ++appended;
        }
        EXPECT_EQ(body.maxIndex(), s.maxIndex) << s.after;
    }
    EXPECT_EQ(body.length(), 30u);
}

TEST(KqStringTest, OrderAndEquality) {
    EXPECT_TRUE(KqString("abc") < KqString("abd"));
    // Comparison follows character codes, so upper case sorts before lower case.
    EXPECT_TRUE(KqString("ABC") < "abc");
    EXPECT_TRUE(KqString("abc") == KqString("abc"));
    EXPECT_TRUE(KqString("abc") == "abc");
    EXPECT_TRUE(KqString("abc") != "abcd");
    EXPECT_TRUE(KqString("b") >= "a");
}

TEST(KqStringTest, StripSearchAndCase) {
    const struct {
        KqString::StripFrom from;
        const char* want;
    } strips[] = {{KqString::stripBoth, "ab"},
                  {KqString::stripLeading, "ab  "},
                  {KqString::stripTrailing, "  ab"}};
    for (const auto& s : strips) {
        // A new string is needed in each round because strip changes the string itself besides
        // returning the result.
        KqString t("  ab  ");
        EXPECT_STREQ(t.strip(s.from, ' '), s.want);
        EXPECT_STREQ(t, s.want);
        KqString x("xxx");
        EXPECT_STREQ(x.strip(s.from, 'x'), "");
    }
    KqString abcb("abcb");
    EXPECT_EQ(abcb.first('b'), 1u);
    EXPECT_EQ(abcb.last('b'), 3u);
    // A character that is not found yields the length, here 4, and so does a start past the end.
    EXPECT_EQ(abcb.first('z'), 4u);
    EXPECT_EQ(abcb.count('b'), 2u);
    EXPECT_EQ(abcb.count('b', 2), 1u);
    EXPECT_EQ(abcb.first('a', 10), 4u);
    EXPECT_EQ(KqString("abcd").index("cd"), 2u);
    EXPECT_EQ(KqString("aab").index("ab"), 1u);
    // Not found can also be above the length: 5 for a text of three characters. Callers must test
    // for a result below length(), as contains does, not for equality with it.
    EXPECT_EQ(KqString("abc").index("abcde"), 5u);
    EXPECT_EQ(KqString("abc").index(""), 3u);
    EXPECT_FALSE(KqString("abc").contains(""));
    EXPECT_TRUE(KqString("abc").contains("bc"));
    KqString cap("good dAY  to you");
    EXPECT_STREQ(cap.capitalize(), "Good Day  To You");
    // Only the first character of a word is raised, so a word that opens with a bracket keeps its
    // small letter.
    EXPECT_STREQ(capitalize(KqString("(abc")), "(abc");
    KqString up("MiXed");
    EXPECT_STREQ(toUpper(up), "MIXED");
    EXPECT_STREQ(up, "MiXed");
    EXPECT_STREQ(up.toLower(), "mixed");
    EXPECT_STREQ(intToString(-42), "-42");
    // Leading blanks are skipped and the number ends at the first character that is not a digit;
    // without digits the result is 0.
    EXPECT_EQ(KqString(" -17x").asInteger(), -17);
    EXPECT_EQ(KqString("x").asInteger(), 0);
    KqString tail("tail");
    EXPECT_STREQ(tail.prepend("head "), "head tail");
    EXPECT_STREQ("pre" + KqString("fix"), "prefix");
}

TEST(KqStringTest, PositionsPastTheTextAreRefused) {
    KqString s("abc");
    EXPECT_EQ(s(1), 'b');
    EXPECT_EQ(s(3), 0);
    EXPECT_EQ(s(1000), 0);
    EXPECT_STREQ(s(1, 2), "bc");
    EXPECT_STREQ(s(1, 1000), "bc");
    EXPECT_STREQ(s(1000, 2), "");
    // assignTo receives no size, so the caller must provide length() + 1 bytes: three characters
    // and the terminator.
    char buf[4];
    EXPECT_STREQ(s.assignTo(buf), "abc");
}

TEST(KqStringTest, ReadingWordsAndDelimitedTexts) {
    std::istringstream words("  two words");
    KqString w("x");
    words >> w;
    EXPECT_STREQ(w, "xtwo") << "a word is appended";
    std::string rest;
    words >> rest;
    EXPECT_EQ(rest, "words");

    std::istringstream csv("a,b");
    KqString a, b;
    a.readToDelim(csv, ',');
    // This read ends at the end of the input instead of at a delimiter and still keeps the text it
    // found.
    b.readToDelim(csv, ',');
    EXPECT_STREQ(a, "a");
    EXPECT_STREQ(b, "b");
    KqString none;
    none.readToDelim(csv, ',');
    EXPECT_STREQ(none, "");
    std::ostringstream out;
    out << KqString("shown");
    EXPECT_EQ(out.str(), "shown");
}

} // namespace
