// The numbered-text reader: slots, renumbering, markers, and the printf-format check.
#include "base/resfile.h"

#include "base/error.h"
#include "base/message.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Handed to the parser as the filler for slots the file gives no text; the tests compare it by
// content, not by pointer.
const char* kUnknown = "UNKNOWN";

// A line that isn't blank takes the slot after the previous one, even when its markers are
// unusable, so a malformed line shifts no later text. An "=N" prefix moves the counter: 40 is set
// outright, the next four lines take 41 to 44, and "=45" and "=48" jump again.
TEST(ResParse, SlotsRenumberingAndMarkers) {
    ResTable t;
    const char* file = "/*1: zero*/\n"
                       "\n"
                       "   \t  \n"                   // blank lines take no slot
                       "\t/*2:   one   */  \n"       // tabs and blanks around are cleaned
                       "no markers here\n"           // slot 2 keeps the unknown text
                       "=40 /*7: forty\\n*/\n"       // renumbered, help 7, escape expanded
                       "/*: forty-one*/\n"           // no help digits: 0
                       "/*9 missing colon-blank*/\n" // slot 42 keeps the unknown text
                       "a = b\n"                     // "=" without "/*" is no renumbering: slot 43
                       "/*0: no end\n"               // slot 44: no "*/"
                       "=45 /*0: a=b inside */\n"
                       "=48 /*0: from a CR LF file*/\r\n"
                       "=49 /*0: last*/\n"
                       "/*0: after the last slot*/\n";
    // The second argument is the highest slot number, not a count, so 49 gives 50 slots. The line
    // after slot 49 does not spoil the Ok status.
    ASSERT_EQ(ResParse(file, 49, kUnknown, &t), ResStatus::Ok);
    ASSERT_EQ(t.slots.size(), 50u);
    struct {
        // Slots 3 and 39 are the two ends of the gap that the jump from 2 to 40 leaves; both hold
        // the filler with help 0.
        int slot;
        const char* text;
        int help;
    } cases[] = {
        {0, "zero", 1},    {1, "one", 2},      {2, kUnknown, 0},      {3, kUnknown, 0},
        {39, kUnknown, 0}, {40, "forty\n", 7}, {41, "forty-one", 0},  {42, kUnknown, 0},
        {43, kUnknown, 0}, {44, kUnknown, 0},  {45, "a=b inside", 0}, {48, "from a CR LF file", 0},
        {49, "last", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_STREQ(t.slots[size_t(c.slot)].text, c.text);
        EXPECT_EQ(t.slots[size_t(c.slot)].help, c.help);
    }
}

// Renumbering may only go forward and stay within the last slot, here 9. In the first case two
// texts fill slots 0 and 1, so the next is 2 and "=1" would go back.
TEST(ResParse, IllegalRenumberingAndEarlyEnd) {
    struct {
        const char* file;
        ResStatus status;
        int line;
        const char* text;
    } cases[] = {
        {"/*0: a*/\n/*0: b*/\n\n=1 /*0: back*/\n", ResStatus::Illegal, 4, "=1 /*0: back*/"},
        {"=10 /*0: past the end*/\n", ResStatus::Illegal, 1, "=10 /*0: past the end*/"},
        {"=-1 /*0: negative*/\n", ResStatus::Illegal, 1, "=-1 /*0: negative*/"},
        {"=5 /*0: a*/\n/*0: b*/\n", ResStatus::EndedEarly, 0, ""},
        {"", ResStatus::EndedEarly, 0, ""},
        {"=9 /*0: exactly the last*/", ResStatus::Ok, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ResTable t;
        EXPECT_EQ(ResParse(c.file, 9, kUnknown, &t), c.status);
        EXPECT_EQ(t.illegalLine, c.line);
        EXPECT_EQ(t.illegalText, c.text);
    }
}

// The signature has one letter per argument the format consumes. A "*" width or precision takes an
// int of its own, so "%*d %.*s" reads int, int, int, string: "iiis". The short forms %hd and %hhx
// count as "i" because varargs promote them to int, while "%%" adds nothing.
TEST(ResFormatSignature, KindsAndRefusals) {
    struct {
        const char* format;
        bool ok;
        const char* sig;
    } cases[] = {
        {"plain text", true, ""},
        {"100%% done", true, ""},
        {"%d %s", true, "is"},
        {"%-5.2f %c %x %u %o %hd %hhx", true, "fiiiiii"},
        {"%ld %lld %zu %Lf %p %e %G", true, "lqzDpff"},
        {"%*d %.*s", true, "iiis"},
        {"%#08x %+d % d", true, "iii"},
        {"count %n", false, ""},
        {"%hn", false, ""},
        {"%ls", false, ""},
        {"%lc", false, ""},
        {"cut off %", false, ""},
        {"%k", false, ""},
        {"%5", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::string sig;
        EXPECT_EQ(ResFormatSignature(c.format, &sig), c.ok);
        // For a refused format only the false result is checked; the empty text in those rows is a
        // placeholder.
        if (c.ok) {
            EXPECT_EQ(sig, c.sig);
        }
    }
}

TEST(ResCheckAgainst, TextsThatDoNotFitFallBack) {
    // Slot by slot, the site text must consume the same arguments as the reference: slot 1 has
    // "is" in the reference but "si" in the site file.
    ResTable reference, site;
    ASSERT_EQ(ResParse("/*0: %s*/\n/*0: line %d : %s*/\n/*0: none*/\n/*0: unused*/\n", 3, nullptr,
                       &reference),
              ResStatus::Ok);
    ASSERT_EQ(
        ResParse("/*0: %s here*/\n/*0: %s at %d*/\n/*0: %n*/\n/*0: %d*/\n", 3, kUnknown, &site),
        ResStatus::Ok);
    testing::internal::CaptureStderr();
    // Returns the number of texts rejected: slots 1, 2 and 3.
    EXPECT_EQ(ResCheckAgainst(&site, reference, kUnknown, "site.res", "Error : %d"), 3);
    std::string report = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(site.slots[0].text, "%s here"); // same arguments, other words: kept
    EXPECT_EQ(site.slots[1].text, nullptr);      // arguments swapped
    EXPECT_EQ(site.slots[2].text, nullptr);      // %n
    EXPECT_EQ(site.slots[3].text, nullptr);      // reads an argument nobody passes
    EXPECT_NE(report.find("site.res: text 1 \"%s at %d\""), std::string::npos) << report;
    // One line of report for each rejected text.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3);
}

TEST(ResShipped, CatalogueIsCompleteAndSafe) {
    // The pairs hold the tables' addresses, so the shared tables are checked in place and not
    // copied.
    for (auto [table, count] : {std::pair{&ResShippedErrors(), ERROR_SLOTS},
                                std::pair{&ResShippedMessages(), MESSAGE_SLOTS}}) {
        ASSERT_EQ(table->slots.size(), size_t(count));
        for (size_t n = 0; n < table->slots.size(); ++n) {
            SCOPED_TRACE(n);
            // Fatal, so a null text ends the test before it reaches the format check below.
            ASSERT_NE(table->slots[n].text, nullptr); // every slot written out
            std::string sig;
            EXPECT_TRUE(ResFormatSignature(table->slots[n].text, &sig));
        }
    }
    EXPECT_STREQ(ResShippedMessages().slots[0].text, "%s");
}

// The texts a fresh home starts with are read as a start reads them: every one fits its callers,
// so a start names none on standard error.
TEST(ResShipped, TheHomesTextsAllFitAsAStartReadsThem) {
    struct File {
        const char* name;
        int last;
        const char* kind;
        const ResTable& reference;
    };
    // The last slot number and the reference table must belong to the same catalogue as the file
    // name, since the texts are checked against that reference.
    for (const File& f : {File{"error.res", ERROR_MAX, "Error", ResShippedErrors()},
                          File{"message.res", MESSAGE_MAX, "Message", ResShippedMessages()}}) {
        SCOPED_TRACE(f.name);
        const std::string path = (testsupport::HomeSourceDir() / "bin/res" / f.name).string();
        ResTable table;
        // Capture starts just before the load, so whatever it reports on standard error lands in
        // the string compared below.
        testing::internal::CaptureStderr();
        ResLoad(path.c_str(), f.last, kUnknown, f.kind, &table, f.reference, "fallback %d");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(table.slots.size(), f.reference.slots.size());
    }
}

} // namespace
