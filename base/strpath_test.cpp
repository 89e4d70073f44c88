// The string and path helpers against the cases their callers meet.
#include "base/strpath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Takes ownership of a helper's malloc'ed result: the text is copied into a std::string and the
// original freed, so the table below leaks nothing. A null result becomes "(none)", which lets the
// rows for null input compare as text like the others.
std::string Take(char* s) {
    std::string r = s ? s : "(none)";
    std::free(s);
    return r;
}

TEST(StrPath, SuffixesDirectoriesAndBaseNames) {
    // The helpers all run while this array is being built; the loop afterwards only compares
    // finished strings.
    const struct {
        std::string got, want;
    } cases[] = {
        {Take(StrStripSuffix("dir.d/file")), "dir.d/file"},
        {Take(StrStripSuffix(".profile")), ".profile"},
        {Take(StrStripSuffix("a/.profile")), "a/.profile"},
        {Take(StrStripSuffix("a.b.c")), "a.b"},
        {Take(StrStripSuffix(nullptr)), "(none)"},
        {Take(StrAddSuffix("name.ttg", "ttg")), "name.ttg"},
        {Take(StrAddSuffix("name.", "ttg")), "name..ttg"},
        {Take(StrAddSuffix("name", "ttg")), "name.ttg"},
        {Take(StrAddSuffix("a.ttg/b", "ttg")), "a.ttg/b.ttg"},
        {Take(StrBaseName("/fonts/Times-Roman.pfa")), "Times-Roman"},
        {Take(StrBaseName("/fonts/")), ""},
        {Take(StrBaseName("font@3")), "font"},
        {Take(StrBaseName("a.b/.hidden")), ""},
        {Take(StrBaseName("plain")), "plain"},
        {Take(StrGetSuffix("clip.1@2")), "2"},
        {Take(StrGetSuffix("clip@2.1")), "1"},
        {Take(StrGetSuffix("dir.x/clip")), ""},
        {Take(StrGetDir("/a/b/c")), "/a/b"},
        {Take(StrGetDir("c")), ""},
        {Take(StrStripDir("/a/b/c")), "c"},
        {Take(StrStripDir("/a/")), ""},
        {Take(StrStripDir("c")), "c"},
        {Take(StrAddDir("", "x")), "x"},
        {Take(StrAddDir("a/", "x")), "a/x"},
        {Take(StrAddDir("a", "x")), "a/x"},
        {Take(StrCat("a", "b", "c", static_cast<const char*>(nullptr))), "abc"},
        {Take(StrCat(nullptr)), "(none)"},
    };
    // EXPECT_EQ carries on after a mismatch, so one run shows each row that fails.
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // StrFindSuffix returns a pointer into its argument, so it stays out of the table, where Take
    // would free it. The path is held in p because two equal literals need not share an address.
    const char* p = "a.b";
    EXPECT_EQ(StrFindSuffix(p, '.'), p + 1);
    EXPECT_EQ(StrFindSuffix("a.", '.'), nullptr);
    EXPECT_EQ(StrFindSuffix("a.b/c", '.'), nullptr);
}

TEST(StrPath, ShiftsAndDigits) {
    // The spare room matters for StrUpShift, which does not know the buffer's size: moving "cdef"
    // and its terminator two places right uses seven bytes.
    char s[16] = "abcdef";
    StrDownShift(s, 2);
    EXPECT_STREQ(s, "cdef");
    StrUpShift(s, 2);
    // The moved text starts at s + 2; read from s, the buffer now holds "cdcdef".
    EXPECT_STREQ(s + 2, "cdef");
    EXPECT_EQ(std::strncmp(s, "cd", 2), 0); // the first two keep their old contents
    const char* d = "12a45";
    // The end pointer is inclusive: d to d + 1 covers "12", d + 2 takes in the "a", and d + 3 to d
    // + 4 covers "45".
    EXPECT_EQ(StrIsInteger(d, d + 1), 1);
    EXPECT_EQ(StrIsInteger(d, d + 2), 0);
    EXPECT_EQ(StrIsInteger(d + 3, d + 4), 1);
}

} // namespace
