// The layers section and its companions: the section of a known table against its golden, write
// read write round trips (also under a comma-decimal locale), what the reader makes of old and
// odd sections and of damaged ones (and what it leaves in the table), the skip reader, the old
// ".layers" companion, and the keyer and correction companions saved, loaded and removed.
#include "base/error.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "channel/token.h"
#include "colour/colourindirect.h"
#include "colour/corr.h"
#include "composite3d/layerfile.h"
#include "composite3d/layers.h"
#include "composite3d/layertest.h"
#include "keyer/keyrecord.h"
#include "keyer/keysetup.h"
#include "keyer/keytest.h"
#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

namespace {

using layertest::MakeValid;
using testsupport::ReadFile;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// The file without its creation date, which changes with every save.
std::string Body(const std::string& text) {
    // Each line gets its newline back, so two texts that differ only in a missing final newline
    // also compare equal.
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.find("CreationDate") == std::string::npos) out += line + "\n";
    return out;
}

class LayerFile : public ::testing::Test {
protected:
    void SetUp() override { ErrorInit(); }

    // Layer 2 (index 1) of four with both clips and something in every field.
    void Populate() {
        LayerTableRecord* t = ActionLayers;
        ASSERT_EQ(t->Count, 4);
        // Makes the layer one that ActionLayerGetFromIndex returns; without it the writer would
        // put out only its number and none of the fields set below.
        MakeValid(1);
        LayerRecord& l = t->Layers[1];
        // The quotes inside the name make the writer and the reader agree on how a quote within a
        // quoted string is stored.
        std::snprintf(l.Front.ClipName, ACTION_CLIP_NAME_SIZE, "%s", "plate \"one\"");
        std::snprintf(l.Matte.ClipName, ACTION_CLIP_NAME_SIZE, "%s", "key");
        l.Front.ClipID[0] = 11, l.Front.ClipID[1] = 1700000000, l.Front.ClipID[2] = 250000;
        l.Matte.ClipID[0] = 11, l.Matte.ClipID[1] = 1700000001, l.Matte.ClipID[2] = 5;
        l.Front.Slip = -3, l.Matte.Slip = 2, l.Front.Lock = l.Matte.Lock = 12;
        l.FrontMode = 2, l.MatteMode = 2, l.CropMode = 1;
        ChSetValue(l.CropLeft, 10.25f);
        // Each ChKey follows the ChSetValue it is to record, giving 10.25 at frame 1 and 40.5 at
        // frame 25. BlurMatteY and ShadowSoftness are set without keys, so both kinds of channel
        // reach the file.
        ChKey(l.CropLeft, 1, 1);
        ChSetValue(l.CropLeft, 40.5f);
        ChKey(l.CropLeft, 25, 1);
        ChSetValue(l.BlurMatteY, -7.5f);
        ChSetValue(l.ShadowSoftness, 3);
        t->Back.Slip = 5;
        // With a front clip but no matte the layer does not count as present, so the file should
        // show "Layer 3" followed directly by its End.
        t->Layers[2].Front.ClipPtr = layertest::FakeClip(9); // half a layer: number only
        t->Layers[2].FrontMode = 0;
    }

    std::string Saved() {
        const fs::path p = dir_.path() / "saved.action";
        FILE* f = std::fopen(p.c_str(), "w");
        EXPECT_EQ(ActionLayerSave(f), 1);
        // Closed before the file is read back, since buffered text may not have reached the disk
        // until then.
        std::fclose(f);
        return ReadFile(p);
    }

    // Reads text as a section into the current table; the reader's answer.
    int Read(const std::string& text, int (*reader)(FILE*) = ActionLayerRead) {
        const fs::path p = dir_.path() / "read.action";
        WriteFile(p, text);
        FILE* f = std::fopen(p.c_str(), "r");
        // The readers under test expect token reading to have been started on the stream, as their
        // real callers must do.
        ChTokenBegin(f);
        const int r = reader(f);
        std::fclose(f);
        return r;
    }

    TestHome home_;
    layertest::Pool pool_{16, 8, 8, 23};
    testsupport::TempDir dir_;
};

// Ends with a date line because ReadHeader drops the line after the version; without it the first
// line of each test body would be swallowed.
const char* const Header = "#\n# layers\n#\nActionLayerFileVersion 1.0\nCreationDate today\n";

TEST_F(LayerFile, SectionOfAKnownTableMatchesItsGolden) {
    Populate();
    const std::string text = Saved();
    const std::string golden = ReadFile(fs::path(ZINTH_COMPOSITE3D_SOURCE) / "testdata/layers.txt");
    EXPECT_EQ(Body(text), Body(golden));
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the blank line and the section's title.
    EXPECT_EQ(text.rfind("\n#\n# layers\n#\n", 0), 0u);
}

TEST_F(LayerFile, WriteReadWriteGivesTheSameFile) {
    Populate();
    // The second pass starts from what the first one read back, so a loss in the first round would
    // carry into the comma-locale round.
    for (bool comma : {false, true}) {
        std::unique_ptr<testsupport::CommaLocale> locale;
        // Owned by the loop body, so the comma locale lasts through the save, the read and the
        // second save and ends with the pass.
        if (comma) locale = std::make_unique<testsupport::CommaLocale>();
        const std::string first = Saved();
        ActionLayersResetAll();
        // Cleared by hand so that the 5 in the second save can come only from the file.
        ActionLayers->Back.Slip = 0;
        ASSERT_EQ(Read(first), 1) << ChTokenErrorText();
        EXPECT_STREQ(ActionLayers->Layers[1].Front.ClipName, "plate \"one\"");
        EXPECT_EQ(ActionLayers->Layers[1].Front.ClipPtr, nullptr); // found later on the reels
        // Reading restores names and ids but no clip pointers. Without valid clips the second save
        // would write layer 2 as a bare number and the texts would differ.
        MakeValid(1);
        EXPECT_EQ(Body(Saved()), Body(first)) << (comma ? "comma locale" : "C locale");
        EXPECT_FLOAT_EQ(ChGetCurrentValue(ActionLayers->Layers[1].BlurMatteY), -7.5f);
        // The first key is looked up by frame, because the current value of CropLeft would not
        // show whether the key at frame 1 survived.
        EXPECT_FLOAT_EQ(ChGetKeyFromFrame(ActionLayers->Layers[1].CropLeft, 1)->value, 10.25f);
    }
}

TEST_F(LayerFile, WhatTheReaderMakesOfASection) {
    const std::string name200(200, 'n');
    const struct {
        const char* what;
        std::string body;
        int result;
        std::function<void(LayerTableRecord*)> check;
    } cases[] = {
        {"a count beyond the table", "LayerCount 12\nLayer 7\n FrontClipSlip 4\nEnd\nLayerEnd\n", 1,
         [](LayerTableRecord* t) {
             // "LayerCount 12" is passed over, so the count stays 4 while layer 7 is still stored
             // in slot 6.
             EXPECT_EQ(t->Count, 4);
             EXPECT_EQ(t->Layers[6].Front.Slip, 4);
         }},
        {"matte mode 3 and one lock for both",
         "Layer 1\n MatteMode 3\n FrontLock 25\n FrontMode 0\nEnd\nLayer 2\n MatteMode 2\nEnd\n"
         "BackClipSlip -4\nLayerEnd\n",
         1,
         [](LayerTableRecord* t) {
             EXPECT_EQ(t->Layers[0].MatteMode, 1);
             EXPECT_EQ(t->Layers[1].MatteMode, 2);
             EXPECT_EQ(t->Layers[0].Front.Lock, 25);
             EXPECT_EQ(t->Layers[0].Matte.Lock, 25);
             EXPECT_EQ(t->Layers[0].FrontMode, 0);
             // BackClipSlip comes after the layers here, though the writer puts it first; the
             // section parser takes its words in any order.
             EXPECT_EQ(t->Back.Slip, -4);
         }},
        {"clips named by first id words only",
         "Layer 3\n FrontClipID 77\n MatteClipID 78\n FrontClipName \"a\"\nEnd\nLayerEnd\n", 1,
         [](LayerTableRecord* t) {
             EXPECT_EQ(t->Layers[2].Front.ClipID[0], 77);
             EXPECT_EQ(t->Layers[2].Matte.ClipID[0], 78);
             EXPECT_STREQ(t->Layers[2].Front.ClipName, "a");
         }},
        {"a clip name longer than its field",
         "Layer 1\n MatteClipName \"" + name200 + "\"\n MatteClipSlip 6\nEnd\nLayerEnd\n", 1,
         [&](LayerTableRecord* t) {
             // 127 letters and the NUL fill the field.
             EXPECT_EQ(std::string(t->Layers[0].Matte.ClipName), name200.substr(0, 127));
             EXPECT_EQ(t->Layers[0].Matte.Slip, 6); // read on after the name
             // This section names no lock, so -1 is the value the reset gives.
             EXPECT_EQ(t->Layers[0].Front.Lock, -1);
         }},
        {"an unreadable crop mode", "Layer 1\n FrontClipSlip 3\n CropMode maybe\nEnd\nLayerEnd\n",
         0,
         [](LayerTableRecord* t) {
             // The word "maybe" fails the read, yet the flag is set because ParseBlock marks it
             // before reading the value.
             EXPECT_EQ(t->Layers[0].CropDirty, 1);
             EXPECT_EQ(t->Layers[0].Front.Slip, 3); // read before the failure: kept
         }},
        {"layer 0", "Layer 1\n FrontClipSlip 2\nEnd\nLayer 0\nEnd\nLayerEnd\n", 0,
         [](LayerTableRecord* t) { EXPECT_EQ(t->Layers[0].Front.Slip, 2); }},
        {"layer 101", "Layer 100\n MatteClipSlip 9\nEnd\nLayer 101\nEnd\nLayerEnd\n", 0,
         [](LayerTableRecord* t) { EXPECT_EQ(t->Layers[99].Matte.Slip, 9); }},
        {"a layer number that is no number", "Layer two\nEnd\nLayerEnd\n", 0, nullptr},
        {"a slip that is no number", "Layer 1\n FrontClipSlip -x\nEnd\nLayerEnd\n", 0, nullptr},
        {"a truncated id", "Layer 1\n FrontClipUID 5 6\nEnd\nLayerEnd\n", 0,
         [](LayerTableRecord* t) { EXPECT_EQ(t->Layers[0].Front.ClipID[0], 0); }},
        {"a truncated id at the end of the file", "Layer 1\n FrontClipUID 5", 0, nullptr},
        {"no section end", "Layer 1\nEnd\n", 0, nullptr},
        {"the end of the file inside a block", "Layer 1\n FrontMode 2\n", 0,
         [](LayerTableRecord* t) { EXPECT_EQ(t->Layers[0].FrontMode, 2); }},
        {"an unterminated name", "Layer 1\n FrontClipName \"abc\nEnd\nLayerEnd\n", 0, nullptr},
        {"words of other sections passed over",
         "Layer 1\n FrameWidth 720 Unknown 5 LayerCount 3\n FrontMode 0\nEnd\nEnd\n", 1,
         [](LayerTableRecord* t) { EXPECT_EQ(t->Layers[0].FrontMode, 0); }},
    };
    // The cases share one table and rely on each read to reset it. In the truncated id case, "5 6"
    // is followed by End, which is no number, so even the 5 is not stored. In the last case the
    // first End closes the layer and the second closes the section.
    for (const auto& c : cases) {
        // 99 appears in none of the bodies, so finding it after a read would mean that the reset
        // did not happen.
        ActionLayers->Layers[0].Front.Slip = 99; // reset by every read that finds its header
        EXPECT_EQ(Read(Header + c.body), c.result) << c.what;
        EXPECT_EQ(ActionLayers->Layers[0].Front.Slip == 99, false) << c.what;
        if (c.check) c.check(ActionLayers);
    }

    // No header at all: the table is left as it was.
    ActionLayers->Layers[0].Front.Slip = 99;
    // These three fail inside ReadHeader: no version word, an empty file, and a version that is no
    // number. Each returns before the reset, so the 99 has to survive.
    EXPECT_EQ(Read("Layer 1\nEnd\nLayerEnd\n"), 0);
    EXPECT_EQ(Read(""), 0);
    EXPECT_EQ(Read("#\nActionLayerFileVersion one\n"), 0);
    EXPECT_EQ(ActionLayers->Layers[0].Front.Slip, 99);
}

TEST_F(LayerFile, SkipReadPassesOverTheSection) {
    Populate();
    const std::string text = Saved() + "after\n";
    // Differs from the -3 in the saved text, so a skip that stored anything in the table would
    // show.
    ActionLayers->Layers[1].Front.Slip = 44;
    const fs::path p = dir_.path() / "skip.action";
    // Puts a foreign line before the section, which the header search has to pass over.
    WriteFile(p, "Settings 1\n" + text);
    FILE* f = std::fopen(p.c_str(), "r");
    ChTokenBegin(f);
    EXPECT_EQ(ActionLayerSkipRead(f), 1);
    char word[CH_WORD_SIZE];
    EXPECT_TRUE(ChGetString(f, word));
    EXPECT_STREQ(word, "after"); // just past the section
    std::fclose(f);
    EXPECT_EQ(ActionLayers->Layers[1].Front.Slip, 44);
    // The layer's End is there but no LayerEnd, so the skip runs to the end of the file and
    // answers 0.
    EXPECT_EQ(Read(std::string(Header) + "Layer 1\nEnd\n", ActionLayerSkipRead), 0);
    EXPECT_EQ(Read("no section here\n", ActionLayerSkipRead), 0);
}

TEST_F(LayerFile, OldLayersCompanionIsReadAndRemoved) {
    const std::string path = (dir_.path() / "old.action").string();
    EXPECT_EQ(ActionLayerReadOld(path.c_str()), 0); // none: no error
    WriteFile(path + ".layers", std::string(Header) + "Layer 2\n FrontClipSlip 8\nEnd\nLayerEnd\n");
    EXPECT_EQ(ActionLayerReadOld(path.c_str()), 1);
    EXPECT_EQ(ActionLayers->Layers[1].Front.Slip, 8);
    // A header and an open block with no End: the file opens, but the parse fails.
    WriteFile(path + ".layers", std::string(Header) + "Layer 2\n");
    EXPECT_EQ(ActionLayerReadOld(path.c_str()), 0);
    ActionLayerRemoveFileOld(path.c_str());
    EXPECT_FALSE(fs::exists(path + ".layers"));
    ActionLayerRemoveFileOld(path.c_str()); // already gone: no error
}

class LayerCompanions : public LayerFile {
protected:
    KeyEnv keys_{8, 16, 8};
    // Can use dir_ in its initialiser because the base class members are built before those of
    // this class.
    std::string path_ = (dir_.path() / "setup.action").string();
    std::string Name(const char* suffix) const { return path_ + suffix; }
    // A path of exactly n characters in folders of the test's own (no name over 100).
    std::string LongPath(size_t n) {
        std::string p = dir_.path().string();
        // Adds 101 characters a turn, the slash and a folder name, and stops while at least 20 are
        // left for the final name. That keeps n - p.size() from wrapping below zero, as long as n
        // is well above the length of the temporary folder's path.
        while (p.size() + 101 < n - 20) {
            p += "/" + std::string(100, 'd');
            fs::create_directories(p);
        }
        p += "/";
        return p + std::string(n - p.size(), 's');
    }
};

TEST_F(LayerCompanions, KeyersComeBackAndLostOnesAreRemoved) {
    MakeValid(0);
    MakeValid(2);
    ActionLayers->Layers[0].Keyer = KeyOpen();
    ActionLayers->Layers[2].Keyer = KeyOpen();
    ActionLayers->Layers[3].Keyer = KeyOpen(); // no clips: not saved
    ChSetValue(ActionLayers->Layers[0].Keyer->gain, 150);
    ActionLayerSaveKeyer(path_.c_str());
    EXPECT_TRUE(fs::exists(Name(".1.key")));
    // One keyer is saved as three files; the keyer's own save writes the other two from the name
    // it is given.
    EXPECT_TRUE(fs::exists(Name(".1.key.Front.correct")));
    EXPECT_TRUE(fs::exists(Name(".1.key.Mask")));
    EXPECT_TRUE(fs::exists(Name(".3.key")));
    EXPECT_FALSE(fs::exists(Name(".4.key")));
    const std::string saved = ReadFile(Name(".1.key"));

    // Layer 3 loses its keyer; saving as the setup code does removes its old companion.
    KeyClose(&ActionLayers->Layers[2].Keyer);
    // The removal has to come first: the save passes over a layer without a keyer and would leave
    // the old ".3.key" behind, to be loaded again later.
    ActionLayerRemoveKeyer(path_.c_str());
    ActionLayerSaveKeyer(path_.c_str());
    EXPECT_TRUE(fs::exists(Name(".1.key")));
    EXPECT_FALSE(fs::exists(Name(".3.key")));
    EXPECT_FALSE(fs::exists(Name(".3.key.Mask")));

    // Loading: a slot without clips gets its keyer too; a slot without a companion keeps its own.
    for (int i = 0; i < 4; ++i)
        KeyClose(&ActionLayers->Layers[i].Keyer);
    // Gives layer 2 a companion although it never had a keyer, so the load has to open one for it.
    fs::copy_file(Name(".1.key"), Name(".2.key"));
    ActionLayers->Layers[1].Front.ClipPtr = ActionLayers->Layers[1].Matte.ClipPtr = nullptr;
    // Layer 4 has no companion, so comparing the pointer afterwards proves that the load neither
    // replaced nor closed its keyer.
    KeyRecord* own = ActionLayers->Layers[3].Keyer = KeyOpen();
    ActionLayerLoadKeyer(path_.c_str());
    ASSERT_NE(ActionLayers->Layers[0].Keyer, nullptr);
    ASSERT_NE(ActionLayers->Layers[1].Keyer, nullptr);
    EXPECT_EQ(ActionLayers->Layers[2].Keyer, nullptr);
    EXPECT_EQ(ActionLayers->Layers[3].Keyer, own);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(ActionLayers->Layers[1].Keyer->gain), 150);
    ActionLayerSaveKeyer(path_.c_str());
    // Saving what was loaded has to give the same text apart from the date, which covers the
    // fields not checked one by one.
    EXPECT_EQ(Body(ReadFile(Name(".1.key"))), Body(saved));
}

TEST_F(LayerCompanions, CorrectionsComeBackEqual) {
    MakeValid(1);
    LayerTableRecord* t = ActionLayers;
    t->BackCorrect = CorrAllocate("ActionBack");
    t->Layers[1].FrontCorrect = CorrAllocate("ActionFront");
    t->Layers[1].MatteCorrect = CorrAllocate("ActionMatte");
    // Layer 3 has a record but no clips, so ".3.Front.correct" must not appear.
    t->Layers[2].FrontCorrect = CorrAllocate("ActionFront"); // no clips: not saved
    ChSetValue(t->BackCorrect->saturation[0], 40);
    ChSetValue(t->Layers[1].FrontCorrect->tone[0][0][1], 130);
    ChSetValue(t->Layers[1].MatteCorrect->tone[0][1][0], 12);
    ActionLayerSaveCorrect(path_.c_str());
    EXPECT_TRUE(fs::exists(Name(".Back.correct")));
    EXPECT_TRUE(fs::exists(Name(".2.Front.correct")));
    EXPECT_TRUE(fs::exists(Name(".2.Matte.correct")));
    EXPECT_FALSE(fs::exists(Name(".3.Front.correct")));

    // Into a table without corrections, a slot without clips included.
    CorrRecord* back = t->BackCorrect;
    CorrRecord* front = t->Layers[1].FrontCorrect;
    CorrRecord* matte = t->Layers[1].MatteCorrect;
    // The old records are held aside as the expected values and the table's pointers cleared, so
    // the load has to allocate new ones. From here the test owns the old records and disposes of
    // them itself.
    t->BackCorrect = t->Layers[1].FrontCorrect = t->Layers[1].MatteCorrect = nullptr;
    CorrDispose(&t->Layers[2].FrontCorrect);
    // Leaves layer 2 without its front clip: loading, unlike saving, does not ask whether a layer
    // has its clips.
    t->Layers[1].Front.ClipPtr = nullptr;
    ActionLayerLoadCorrect(path_.c_str());
    ASSERT_NE(t->BackCorrect, nullptr);
    ASSERT_NE(t->Layers[1].FrontCorrect, nullptr);
    ASSERT_NE(t->Layers[1].MatteCorrect, nullptr);
    EXPECT_EQ(t->Layers[2].FrontCorrect, nullptr);
    EXPECT_STREQ(t->BackCorrect->name, "ActionBack");
    EXPECT_STREQ(t->Layers[1].MatteCorrect->name, "ActionMatte");
    for (int g = 0; g < 4; ++g) {
        EXPECT_TRUE(CorrCompareCurrentValues(t->BackCorrect, back, g)) << g;
        EXPECT_TRUE(CorrCompareCurrentValues(t->Layers[1].FrontCorrect, front, g)) << g;
        EXPECT_TRUE(CorrCompareCurrentValues(t->Layers[1].MatteCorrect, matte, g)) << g;
    }
    CorrDispose(&back), CorrDispose(&front), CorrDispose(&matte);

    ActionLayerRemoveCorrect(path_.c_str());
    EXPECT_FALSE(fs::exists(Name(".Back.correct")));
    EXPECT_FALSE(fs::exists(Name(".2.Front.correct")));
    EXPECT_FALSE(fs::exists(Name(".2.Matte.correct")));
}

TEST_F(LayerCompanions, PathsTooLongForTheirCompanionsAreRefused) {
    MakeValid(0);
    ActionLayers->Layers[0].Keyer = KeyOpen();
    ActionLayers->Layers[0].FrontCorrect = CorrAllocate("ActionFront");
    // Room for the setup itself but not for ".1.key.Front.correct" after it.
    const std::string path = LongPath(1010);
    // The long path is 1010 characters and ".1.key.Front.correct" adds 20, making 1030 against a
    // buffer of 1024. The correction calls are refused as well, although their own names would
    // fit, because CheckRoom tests the longest name for all of them. The old companion adds only
    // 7, so its path is lengthened by 20 first.
    const std::function<void(const char*)> ops[] = {
        ActionLayerSaveKeyer,
        ActionLayerLoadKeyer,
        ActionLayerRemoveKeyer,
        ActionLayerSaveCorrect,
        ActionLayerLoadCorrect,
        ActionLayerRemoveCorrect,
        [](const char* p) { ActionLayerReadOld((p + std::string(20, 'q')).c_str()); },
    };
    for (const auto& op : ops)
        EXPECT_EQ(Raised([&] { op(path.c_str()); }), 506);
    int files = 0;
    // LongPath creates folders, so only regular files are counted.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 0); // nothing written under a cut name

    // 1000 characters and the longest ending of 20 make 1020, which fits with the NUL, so nothing
    // is raised and the file is written.
    const std::string fits = LongPath(1000);
    EXPECT_EQ(Raised([&] { ActionLayerSaveCorrect(fits.c_str()); }), -1);
    EXPECT_TRUE(fs::exists(fits + ".1.Front.correct"));
}

} // namespace
