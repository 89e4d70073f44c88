/*
 * Saves small channel trees as token text or raw tables, reads them back, and compares bytes, key
 * fields and error messages with fixed expectations. A Camera fixture builds the tree,
 * kCameraBlocks holds the text it must produce, and Saved() and ReadText() carry a tree to text
 * and text to a tree. Reads replace what a tree held, so tests start from a fresh Camera or reset
 * one first. The indent level and offset and the last error text are shared state outside the
 * trees: the level is set before writing to a stream, and the error is looked at right after the
 * failing call.
 */
#include "channel/channelfile.h"

#include "channel/channel.h"
#include "channel/token.h"
#include "channel/vectorchannel.h"
#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// camera { position { x, y, z }, fov }
struct Camera {
    // Leaves y untouched so that its saved block is empty, while x and fov between them carry the
    // optional fields that kCameraBlocks expects.
    Camera() {
        root = ChAllocate("camera");
        position = ChVectorAllocate("position");
        ChSetFather(position, root);
        fov = ChAllocate("fov");
        ChSetFather(fov, root);
        Channel* x = ChVectorGetX(position);
        // ChKey stores the channel's current value, so the value has to be set before each key.
        // The last one set stays behind as the channel's own value, which is why x is saved with
        // "Value 2".
        ChSetValue(x, 1);
        ChKey(x, 0, 0);
        ChSetValue(x, 2);
        ChKey(x, 10, 0);
        // Taken after both keys exist, so that no later insertion can move the record while the
        // pointer is in use.
        ChannelKeyRecord* k = ChGetKeyFromIndex(x, 1);
        k->frameLock = 1;
        k->broken = 1;
        k->rightAutomatic = k->leftAutomatic = 0;
        k->rightSlope = -1;
        k->leftSlope = 0.5f;
        ChSetValue(ChVectorGetZ(position), 3);
        ChSetValue(fov, 45);
        // More digits than the text keeps: the frame is written as 1234.57, so a tree read back
        // holds 1234.57f and not this number.
        ChKey(fov, 1234.567f, 0);
        ChSetValue(fov, 50);
        ChKey(fov, 2000, 0);
        ChGetKeyFromIndex(fov, 0)->deleteLock = 1;
        ChGetKeyFromIndex(fov, 0)->rightSlope = 3; // not saved: fov is not hermite
        ChSetInterpType(fov, CH_INTERP_LINEAR);
        ChSetExtrapType(fov, CH_EXTRAP_CYCLE);
    }
    // The other channels were attached below the root with ChSetFather, so the root is the one
    // handle given up here.
    ~Camera() { ChDispose(&root); }
    Channel *root, *position, *fov;
};

// Names are relative to the saved group, hence "position/x" without "camera". Fields at their
// defaults leave no line: y has none at all, and x does not mention its hermite interpolation.
const char kCameraBlocks[] = "Channel position/x\n"
                             "\tValue 2\n"
                             "\tSize 2\n"
                             "\tKey 0\n"
                             "\t\tFrame 0\n"
                             "\t\tValue 1\n"
                             "\t\tEnd\n"
                             "\tKey 1\n"
                             "\t\tFrame 10\n"
                             "\t\tValue 2\n"
                             "\t\tFrameLock yes\n"
                             "\t\tRightSlope -1\n"
                             "\t\tLeftSlope 0.5\n"
                             "\t\tRightAutomaticSlope no\n"
                             "\t\tLeftAutomaticSlope no\n"
                             "\t\tBreakSlope yes\n"
                             "\t\tEnd\n"
                             "\tEnd\n"
                             "Channel position/y\n"
                             "\tEnd\n"
                             "Channel position/z\n"
                             "\tValue 3\n"
                             "\tEnd\n"
                             "Channel fov\n"
                             "\tInterpolation linear\n"
                             "\tExtrapolation cycle\n"
                             "\tValue 50\n"
                             "\tSize 2\n"
                             "\tKey 0\n"
                             "\t\tFrame 1234.57\n"
                             "\t\tValue 45\n"
                             "\t\tDeleteLock yes\n"
                             "\t\tEnd\n"
                             "\tKey 1\n"
                             "\t\tFrame 2000\n"
                             "\t\tValue 50\n"
                             "\t\tEnd\n"
                             "\tEnd\n"
                             "ChannelEnd\n";

const std::string kHeader = "ChannelFileVersion 1.4\nCreationDate Thu Dec 17 02:00:00 2026\n\n";

std::string Saved(Channel* group) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    // The indent level outlives a call, so it is set to zero to make the text independent of what
    // was written before.
    ChSetIndentLevel(0);
    ChSaveGroupAscii(f, group);
    // The buffer and size of a memory stream are dependable only after a flush or close, so the
    // string is built after this. The buffer then belongs to the caller and is released with free.
    fclose(f);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

TEST(ChannelFile, GroupIsWrittenExactly) {
    Camera cam;
    EXPECT_EQ(Saved(cam.root), kCameraBlocks);
    // The offset adds two tabs in front of the lines and stays in force until changed, so it is
    // put back to 0 right after the save.
    ChSetIndentOffset(2); // embedded in another setup file
    std::string shifted = Saved(cam.position);
    ChSetIndentOffset(0);
    EXPECT_EQ(shifted.substr(0, 9), "\t\tChannel");
    // 13 characters are the two tabs, the ten letters of "ChannelEnd" and the newline.
    EXPECT_EQ(shifted.substr(shifted.size() - 13), "\t\tChannelEnd\n");
}

TEST(ChannelFile, FileRoundTripsAndKeepsEveryField) {
    TempDir dir;
    Camera cam;
    std::string path = dir / "camera.ch";
    ASSERT_TRUE(ChSaveAscii(path.c_str(), cam.root));
    std::string first = ReadFile(path);
    // rfind with position 0 can match at the start alone, which makes it a prefix test. The date
    // behind the prefix changes from run to run and is not compared.
    EXPECT_EQ(first.rfind("ChannelFileVersion 1.4\nCreationDate ", 0), 0u);
    // The space after "Channel" keeps the search from stopping at a header word. Adding 2 then
    // steps over both newlines to the first block.
    size_t blocks = first.find("\n\nChannel ");
    ASSERT_NE(blocks, std::string::npos) << "an empty line follows the date";
    EXPECT_EQ(first.substr(blocks + 2), kCameraBlocks);
    float version = 0;
    EXPECT_TRUE(ChReadVersionAscii(path.c_str(), &version));
    EXPECT_FLOAT_EQ(version, 1.4f);

    Camera other;
    // A new Camera already equals the saved one, so without the reset a read that did nothing
    // would pass.
    ChReset(other.root);
    ASSERT_TRUE(ChReadAscii(path.c_str(), other.root)) << ChTokenErrorText();
    EXPECT_TRUE(ChCompareChannels(other.position, cam.position));
    EXPECT_EQ(ChGetInterpType(other.fov), CH_INTERP_LINEAR);
    EXPECT_EQ(ChGetExtrapType(other.fov), CH_EXTRAP_CYCLE);
    EXPECT_EQ(ChGetKeyFromIndex(other.fov, 0)->frame, 1234.57f);
    EXPECT_TRUE(ChGetKeyFromIndex(other.fov, 0)->deleteLock);
    EXPECT_EQ(ChGetCurrentValue(ChVectorGetZ(other.position)), 3);
    EXPECT_EQ(Saved(other.root), kCameraBlocks); // write -> read -> write is identical
}

// Reads the text (with a header) into the camera tree.
int ReadText(Channel* group, const std::string& body) {
    TempDir dir;
    std::string path = dir / "in.ch";
    WriteFile(path, kHeader + body);
    return ChReadAscii(path.c_str(), group);
}

// The value 7 occurs nowhere in the fixture, so finding it in a leaf shows that the block landed
// there.
TEST(ChannelFile, BlocksFindTheirLeaves) {
    struct Case {
        const char* name;
        std::string body;
        const char* leaf; // leaf that must hold value 7 afterwards
    };
    // When no leaf matches, the block goes to the next one in turn; nothing has been read yet, so
    // that is x. The unknown interpolation word does not fail the read, and the fields after it
    // still count.
    const Case cases[] = {
        {"by full name out of order", "Channel fov\n Value 7\n End\nChannelEnd\n", "fov"},
        {"no match reads into the next leaf", "Channel nothing\n Value 7\n End\nChannelEnd\n", "x"},
        {"plain name searched forward", "Channel z\n Value 7\n End\nChannelEnd\n", "z"},
        {"unknown interpolation word",
         "Channel x\n Interpolation wobbly\n Value 7\n End\nChannelEnd\n", "x"},
    };
    for (const Case& c : cases) {
        Camera cam;
        ASSERT_TRUE(ReadText(cam.root, c.body)) << c.name << ": " << ChTokenErrorText();
        EXPECT_EQ(ChGetCurrentValue(ChGetByName(cam.root, c.leaf)), 7) << c.name;
        // The fixture makes fov linear, so hermite here also shows that the read put back the
        // default before applying the block.
        EXPECT_EQ(ChGetInterpType(ChGetByName(cam.root, c.leaf)), CH_INTERP_HERMITE) << c.name;
        EXPECT_EQ(ChGetSize(cam.root), 0) << c.name << ": the group was reset";
    }
    // A file without blocks is valid and still resets the group: the keys of x and fov go, and fov
    // returns to hermite.
    Camera cam;
    ASSERT_TRUE(ReadText(cam.root, "ChannelEnd\n"));
    EXPECT_EQ(ChGetSize(cam.root), 0);
    EXPECT_EQ(ChGetInterpType(cam.fov), CH_INTERP_HERMITE);
}

TEST(ChannelFile, SelectedLeavesTakeTheBlocksInTurn) {
    Camera cam;
    // fov is the last leaf, so a reader that ignored the selection and took the leaves in order
    // would put the 7 into x instead.
    ChSetSelected(cam.fov, 1);
    TempDir dir;
    std::string path = dir / "sel.ch";
    WriteFile(path, kHeader + "Channel anything\n Value 7\n End\nChannelEnd\n");
    ASSERT_TRUE(ChReadAsciiSelected(path.c_str(), cam.root));
    EXPECT_EQ(ChGetCurrentValue(cam.fov), 7);
    EXPECT_EQ(ChGetSize(cam.root), 0); // the whole group was reset
}

// Without a group read to match names, the word after "Channel" is not set aside as a name. A leaf
// called "Value" therefore makes "Value 4" read as a field.
TEST(ChannelFile, OneBlockOutsideAGroupPassesTheNameOver) {
    const std::string text = "Channel Value 4 Size 0 End";
    // The stream is opened for reading, so the const text is not written despite the cast. It must
    // outlive the stream, which reads from it directly.
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    Channel* leaf = ChAllocate("Value");
    ASSERT_TRUE(ChReadOneAscii(f, leaf));
    fclose(f);
    EXPECT_EQ(ChGetCurrentValue(leaf), 4); // the name was taken as the keyword
    ChDispose(&leaf);
}

TEST(ChannelFile, BadInputFailsWithItsLineAndChangesNothing) {
    struct Case {
        const char* name;
        std::string body;
        const char* error;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"truncated inside a key", "Channel position/x\n Size 2\n Key 0\n  Frame 1\n",
         "line 7: channel \"x\": key 0 of 2 is incomplete"},
        {"truncated inside a block", "Channel fov\n Value 3\n", "line 5: the file ends inside"},
        {"huge key count", "Channel fov\n Size 99999999999\n Key 0\n", "line 5: key count"},
        {"not a number", "Channel fov\n Value nan\n End\nChannelEnd\n",
         "line 5: \"nan\" is not a finite number"},
        {"key expected", "Channel fov\n Size 2\n Frame 1\n", "line 6: channel \"fov\": \"Key\""},
        {"over-long name", "Channel " + longName + "\n End\n", "line 4: word"},
        {"bad key value", "Channel fov\n Size 1\n Key 0\n  Frame inf\n  End\n End\n",
         "line 7: \"inf\""},
    };
    for (const Case& c : cases) {
        // The second camera is never read into and serves as the reference for an unchanged tree.
        Camera cam, before;
        ASSERT_FALSE(ReadText(cam.root, c.body)) << c.name;
        // Compares the beginning of the message, so a case may give just the line and the first
        // words.
        EXPECT_EQ(std::string(ChTokenErrorText()).rfind(c.error, 0), 0u)
            << c.name << ": " << ChTokenErrorText();
        EXPECT_TRUE(ChCompareChannels(cam.root, before.root)) << c.name;
        // The saved text is compared as well, so a change to any field that gets written would
        // show up.
        EXPECT_EQ(Saved(cam.root), kCameraBlocks) << c.name;
    }
    Camera cam;
    TempDir dir;
    WriteFile(dir / "none.ch", "Channel x\n End\n");
    EXPECT_FALSE(ChReadAscii((dir / "none.ch").c_str(), cam.root));
    EXPECT_EQ(std::string(ChTokenErrorText()), "line 2: no \"ChannelFileVersion\" header");
    EXPECT_FALSE(ChReadAscii((dir / "missing.ch").c_str(), cam.root));
}

TEST(ChannelFile, UnsortedKeysAreSortedAndNegativeSizesMeanNoKeys) {
    Camera cam;
    // The blocks also come in the opposite order to the leaves, and x starts with two keys, so its
    // zero size below is an effect of "Size -4".
    ASSERT_TRUE(ReadText(cam.root, "Channel fov\n Size 3\n"
                                   " Key 0\n  Frame 20\n  Value 2\n  End\n"
                                   " Key 1\n  Frame 0\n  Value 0\n  End\n"
                                   " Key 2\n  Frame 10\n  Value 1\n  End\n End\n"
                                   "Channel position/x\n Size -4\n End\nChannelEnd\n"));
    ASSERT_EQ(ChGetSize(cam.fov), 3);
    // The values were chosen to equal the sorted position: frames 0, 10 and 20 hold 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ChGetKeyFromIndex(cam.fov, i)->value, i);
    // A straight line between (10, 1) and (20, 2) gives 1.5 at frame 15. The read set the leaf
    // back to hermite, whose curve may bend away from the line, hence the wide tolerance.
    EXPECT_NEAR(ChGetInterpolatedValue(cam.fov, 15), 1.5f, 0.2f);
    EXPECT_EQ(ChGetSize(ChVectorGetX(cam.position)), 0);
}

TEST(ChannelFile, ScaledWriting) {
    Channel* leaf = ChAllocate("s");
    ChSetValue(leaf, 4);
    ChKey(leaf, 10, 0);
    ChannelKeyRecord* k = ChGetKeyFromIndex(leaf, 0);
    k->rightSlope = 2;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    ChSetIndentLevel(0);
    // A slope is value per frame, so dividing the frames by 2 takes frame 10 to 5 and raises the
    // slope from 2 to 4, with the value still 4.
    EXPECT_TRUE(ChScaleOneAsciiName(f, leaf, nullptr, 5, 2)); // frames
    // Dividing the values by 2 takes 4 to 2 and the slope from 2 to 1. The frame is 10 again in
    // this block, so the first call scaled what it wrote and not the channel.
    EXPECT_TRUE(ChScaleOneAsciiName(f, leaf, nullptr, 2, 2)); // values
    // An unknown mode and a zero factor are refused before anything is written: the expected text
    // holds the two blocks above and no more.
    EXPECT_FALSE(ChScaleOneAsciiName(f, leaf, nullptr, 8, 2));
    EXPECT_FALSE(ChScaleOneAsciiName(f, leaf, nullptr, 6, 0));
    fclose(f);
    std::string text(buffer, size);
    free(buffer);
    EXPECT_EQ(text, "Channel s\n\tValue 4\n\tSize 1\n\tKey 0\n\t\tFrame 5\n\t\tValue 4\n"
                    "\t\tRightSlope 4\n\t\tEnd\n\tEnd\n"
                    "Channel s\n\tValue 2\n\tSize 1\n\tKey 0\n\t\tFrame 10\n\t\tValue 2\n"
                    "\t\tRightSlope 1\n\t\tEnd\n\tEnd\n");
    ChDispose(&leaf);
}

TEST(ChannelFile, RawTables) {
    TempDir dir;
    Channel* leaf = ChAllocate("r");
    ChSetValue(leaf, 0);
    ChKey(leaf, 0, 0);
    ChSetValue(leaf, 4);
    ChKey(leaf, 1, 0);
    ChSetInterpType(leaf, CH_INTERP_LINEAR);
    std::string path = dir / "leaf.raw";
    // From 0 to 1 in steps of 0.25 makes 5 rows, both ends included, and the header "5 1" gives
    // rows and value columns. The line from 0 to 4 yields 1 at frame 0.25.
    ASSERT_TRUE(ChWriteRawKeys(path.c_str(), leaf, 0, 1, 0.25f));
    EXPECT_EQ(ReadFile(path), "5 1\n"
                              "   0.000      0.000\n"
                              "   0.250      1.000\n"
                              "   0.500      2.000\n"
                              "   0.750      3.000\n"
                              "   1.000      4.000\n");
    EXPECT_FALSE(ChWriteRawKeys(path.c_str(), leaf, 2, 1, 1));
    EXPECT_FALSE(ChWriteRawKeys(path.c_str(), leaf, 0, 1, 0)); // would never end

    Camera cam;
    std::string group = dir / "group.raw";
    ASSERT_TRUE(ChWriteRawKeys(group.c_str(), cam.root, 0, 10, 5));
    // Frames 0, 5 and 10 make three rows; the four columns are the leaves x, y, z and fov.
    EXPECT_EQ(ReadFile(group).substr(0, 4), "3 4\n");
    Camera back;
    ASSERT_TRUE(ChReadRawKeys(group.c_str(), back.root)) << ChTokenErrorText();
    // Each row becomes a key, so the three sampled keys have replaced the two that fov started
    // with.
    EXPECT_EQ(ChGetSize(back.fov), 3);
    EXPECT_EQ(ChGetInterpType(back.fov), CH_INTERP_LINEAR);

    struct Case {
        const char* name;
        const char* text;
        const char* error;
    };
    // The columns must match the number of leaves, which is 4 for a camera. The row count of
    // 2000000000 fits in an int, so that case has to fail on the missing rows and not on the
    // number.
    const Case cases[] = {
        {"columns mismatch", "2 2\n0 1 2\n1 1 2\n", "line 1: 2 value columns for 4 channels"},
        {"no rows", "0 4\n", "line 1: row count 0"},
        {"negative rows", "-3 4\n", "line 1: row count -3"},
        {"truncated", "2 4\n0 1 2 3 4\n1 1\n", "line 3: the table ends in row 2 of 2"},
        {"huge count, short file", "2000000000 4\n0 1 2 3 4\n", "line 2: the table ends"},
        {"NaN", "1 4\n0 1 nan 3 4\n", "line 2: \"nan\""},
    };
    for (const Case& c : cases) {
        Camera cam2, before;
        std::string p = dir / "bad.raw";
        WriteFile(p, c.text);
        EXPECT_FALSE(ChReadRawKeys(p.c_str(), cam2.root)) << c.name;
        EXPECT_EQ(std::string(ChTokenErrorText()).rfind(c.error, 0), 0u)
            << c.name << ": " << ChTokenErrorText();
        EXPECT_TRUE(ChCompareChannels(cam2.root, before.root)) << c.name;
    }
    // Rows may come in any frame order. After sorting, the leaf is still linear, so frame 1.5 lies
    // halfway between 10 and 20.
    WriteFile(path, "3 1\n 2 20\n 0 0\n 1 10\n");
    ASSERT_TRUE(ChReadRawKeys(path.c_str(), leaf));
    EXPECT_EQ(ChGetKeyFromIndex(leaf, 0)->frame, 0);
    EXPECT_EQ(ChGetKeyFromIndex(leaf, 2)->value, 20);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(leaf, 1.5f), 15);
    ChDispose(&leaf);
}

// A program running under a locale whose decimal separator is a comma still writes "1234.57",
// not "1234,57" (which would read back as 1234): the channel file and the raw table are the
// bytes written under the C locale, and what was written reads back equal.
TEST(ChannelFile, ACommaLocaleWritesAndReadsTheSameBytes) {
    TempDir dir;
    Camera cam;
    const std::string plain = dir / "plain.ch", plainRaw = dir / "plain.raw";
    ASSERT_TRUE(ChSaveAscii(plain.c_str(), cam.root));
    ASSERT_TRUE(ChWriteRawKeys(plainRaw.c_str(), cam.root, 0, 2, 0.5f));
    const std::string comma = dir / "comma.ch", commaRaw = dir / "comma.raw";
    // Built before the locale changes, as the reference files above were written, so the block
    // below covers just the writing and reading of files.
    Camera back, backRaw;
    float version = 0;
    {
        // Scoped to this block, so the comparisons below come after the object is gone.
        testsupport::CommaLocale locale;
        if (!locale.Active())
            GTEST_SKIP() << "no locale with a decimal comma is installed "
                            "and none could be made with localedef";
        ASSERT_TRUE(ChSaveAscii(comma.c_str(), cam.root));
        ASSERT_TRUE(ChWriteRawKeys(commaRaw.c_str(), cam.root, 0, 2, 0.5f));
        ChReset(back.root);
        ASSERT_TRUE(ChReadAscii(comma.c_str(), back.root)) << ChTokenErrorText();
        ASSERT_TRUE(ChReadRawKeys(commaRaw.c_str(), backRaw.root)) << ChTokenErrorText();
        EXPECT_TRUE(ChReadVersionAscii(comma.c_str(), &version));
    }
    // Two saves can fall in different seconds, so the date is cut out before comparing. The
    // newline stays, which keeps the line count comparable.
    auto undated = [](std::string text) {
        const size_t at = text.find("CreationDate ");
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        return text;
    };
    EXPECT_EQ(undated(ReadFile(comma)), undated(ReadFile(plain)));
    EXPECT_EQ(ReadFile(commaRaw), ReadFile(plainRaw));
    EXPECT_FLOAT_EQ(version, 1.4f);
    EXPECT_EQ(Saved(back.root), kCameraBlocks);
    EXPECT_EQ(ChGetKeyFromIndex(back.fov, 0)->frame, 1234.57f);
    EXPECT_FLOAT_EQ(ChGetKeyFromIndex(ChVectorGetX(back.position), 1)->leftSlope, 0.5f);
    // Row 1 of the table is frame 0.5. Table values have three decimals, so rounding alone can
    // shift them by up to 0.0005.
    EXPECT_NEAR(ChGetKeyFromIndex(ChVectorGetX(backRaw.position), 1)->value,
                ChGetInterpolatedValue(ChVectorGetX(cam.position), 0.5f), 0.0005);
}

} // namespace
