// Keyer setup files: the golden file, round trips (also under a comma-decimal locale), depth and
// frame-size scaling, the reader's vocabulary, and bad files that leave the record as it was.
#include "keyer/keysetup.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <sstream>

#include "base/outsidefiletest.h"
#include "channel/channel.h"
#include "colour/corr.h"
#include "edit/syspage.h"
#include "keyer/keycurves.h"
#include "keyer/keytest.h"
#include "keyer/lasso.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Drops the CreationDate line, the one part that changes from save to save, so two saves can be
// compared byte for byte. The rfind with position 0 is a prefix test: a date word further along a
// line would not drop it.
std::string Body(const std::filesystem::path& p) {
    std::istringstream in(ReadFile(p));
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("CreationDate", 0) != 0) out += line + "\n";
    return out;
}

// Something in every part of the file.
void Populate(KeyRecord* r) {
    r->keyRange = KEY_RGB;
    r->rgbFlags.keySet = 1;
    r->rgbFlags.flag[1] = 0;
    ChSetValue(r->rgb.key[0], 200);
    ChSetValue(r->rgb.key[2], 31);
    ChSetValue(r->rgb.lowTol[0], 12);
    ChSetValue(r->rgb.highSoft[2], 250);
    ChSetValue(r->gain, 150);
    // ChKey stores the value the channel holds at that moment, so each ChSetValue has to come
    // before its ChKey: 150 at frame 1, then 90 at frame 20.
    ChKey(r->gain, 1, 1);
    ChSetValue(r->gain, 90);
    ChKey(r->gain, 20, 1);
    ChSetValue(r->histoMaxOut, 200);
    ChSetValue(r->erodeWidth, 4);
    // Negative on purpose: the frame-size test expects the sign to survive scaling, -2 becoming -4
    // at twice the size.
    ChSetValue(r->shrinkWidth, -2);
    ChSetValue(r->keyInBlurWidth, 6);
    ChSetValue(r->matteBlurHeight, 8);
    ChSetValue(r->maskBlurWidth, 10);
    r->erodeOn = r->invertOn = r->curvesOn = r->maskOn = 1;
    r->maskMode = 1;
    r->punch = 0;
    r->frontSlip = -3;
    r->displayMode = KEY_SHOW_COMP;
    // Levels at 8 bits. The file holds them as fractions of full scale, so 255 is written as
    // 1.000000, the text the refused-files test damages.
    r->compColor[0] = 255, r->compColor[1] = 128, r->compColor[2] = 0;
    r->cropOn = 1;
    r->cropX1 = 10, r->cropY1 = 20, r->cropX2 = 300, r->cropY2 = 200;
    Channel* sup = r->suppCurves[KEY_SUPPRESS];
    // The key is written straight into the array and not through ChKey, so the changed mark is
    // raised by hand.
    sup->keys[2].value = 20;
    sup->keysChanged = 1;
    Channel* front = r->matteCurves[KEY_FRONT_CURVE];
    ChSetValue(front, 100);
    // On a matte curve the frame axis is a level, not a time: the key at 51 moves to 819 when the
    // file is read at 12 bits.
    ChKey(front, 51, 1);
    // The lines below write through CL, so the mask lasso must be made current first. The three
    // points are set before LassoKeyAdd, which makes them the shape keyed at frame 1.
    LassoSet(r->maskLasso);
    CL->Poly.Nbp = 3;
    CL->Poly.p[0] = {10, 10}, CL->Poly.p[1] = {100, 20}, CL->Poly.p[2] = {50, 90};
    LassoKeyAdd(1);
    CL->FeatherOn = 1;
    CL->FeatherSize = 5;
    ChSetValue(r->frontCorr->saturation[0], 70);
}

// Each test gets its own fixture object and so an empty directory; files of one test are not seen
// by another.
struct Setup : testing::Test {
    TempDir dir;
    std::string Path(const char* name) { return (dir / name).string(); }
};

TEST_F(Setup, GoldenFile) {
    KeyEnv env(8, 720, 486, 1);
    KeyRec r;
    Populate(r);
    ASSERT_EQ(KeySaveSetup(r, Path("a.key").c_str()), 1);
    const auto goldenPath = testsupport::SourceDir() / "keyer/testdata/populated.key";
    // With the variable set, the golden file is rewritten from the present output before it is
    // read, so the comparison below passes on that run and the change has to be judged from the
    // file itself.
    if (getenv("ZINTH_UPDATE_GOLDEN")) WriteFile(goldenPath, Body(dir / "a.key"));
    const std::string golden = ReadFile(goldenPath);
    EXPECT_EQ(Body(dir / "a.key"), golden);
    const std::string text = ReadFile(dir / "a.key");
    // Checked on the raw text, since Body has removed the date line from what was compared above.
    EXPECT_EQ(text.rfind("KeyFileVersion 1.2\nCreationDate ", 0), 0u);
    EXPECT_NE(text.find("\n\nKeyRange 0\n"), std::string::npos) << "an empty line after the date";
    EXPECT_TRUE(std::filesystem::exists(dir / "a.key.Front.correct"));
    EXPECT_TRUE(std::filesystem::exists(dir / "a.key.Mask"));
    char name[KEY_NAME_SIZE];
    KeyGetLibraryName(r, name);
    EXPECT_EQ(Path("a.key"), name);
}

// A comma-decimal locale built for the test when the machine has none installed.
bool CommaLocale(const TempDir& dir) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
    const std::string where = (dir / "locales").string();
    std::filesystem::create_directories(where);
    if (testsupport::RunProgram(
            {"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", where + "/de_DE.UTF-8"}) != 0)
        return false;
    // Must be set before the second setlocale, which looks in LOCPATH for the locale just built.
    // On success the comma locale is left active for the caller.
    setenv("LOCPATH", where.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST_F(Setup, SaveLoadSaveIsIdenticalInAnyLocale) {
    ASSERT_TRUE(CommaLocale(dir)) << "localedef could not build de_DE.UTF-8";
    char text[16];
    // Proves that printf really follows the comma locale; without this the second pass of the loop
    // could succeed without testing anything.
    std::snprintf(text, sizeof text, "%g", 0.5);
    ASSERT_STREQ(text, "0,5") << "the locale writes a decimal comma";
    // C comes first because its pass writes c.key, which the comma-locale pass then compares with
    // its own output.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        ASSERT_TRUE(std::setlocale(LC_NUMERIC, locale));
        KeyEnv env(8, 720, 486, 1);
        KeyRec a, b;
        Populate(a);
        ASSERT_EQ(KeySaveSetup(a, Path("a.key").c_str()), 1);
        ASSERT_EQ(KeyLoadSetup(b, Path("a.key").c_str()), 1) << KeySetupErrorText();
        ASSERT_EQ(KeySaveSetup(b, Path("b.key").c_str()), 1);
        EXPECT_EQ(Body(dir / "a.key"), Body(dir / "b.key")) << locale;
        EXPECT_EQ(ReadFile(dir / "a.key.Mask"), ReadFile(dir / "b.key.Mask"));
        EXPECT_EQ(ChGetCurrentValue(b->rgb.key[0]), 200);
        EXPECT_EQ(b->maskLasso->Keys, 1);
        // The feather size was set on the lasso, not on the record; after a load the record's
        // featherWidth shows the same 5.
        EXPECT_EQ(b->featherWidth, 5);
        EXPECT_EQ(b->compColor[1], 128);
        EXPECT_EQ(ChGetCurrentValue(b->frontCorr->saturation[0]), 70);
        EXPECT_EQ(KeyCurrent, b.r);
        std::setlocale(LC_NUMERIC, "C");
        // Compared as std::string, because == on two char pointers would compare addresses.
        if (std::string(locale) == "C")
            WriteFile(dir / "c.key", Body(dir / "a.key"));
        else
            EXPECT_EQ(Body(dir / "a.key"), ReadFile(dir / "c.key")) << "the same bytes in both";
    }
}

TEST_F(Setup, EightBitFileReadAtTwelve) {
    std::string path = Path("a.key");
    {
        // The 8-bit environment lives in its own block: its destructor sets the depth back to 8,
        // which would undo the 12-bit depth if it ran after the second environment was built.
        KeyEnv env(8, 720, 486, 1);
        KeyRec a;
        Populate(a);
        ASSERT_EQ(KeySaveSetup(a, path.c_str()), 1);
    }
    KeyEnv env(12, 720, 486, 1);
    KeyRec b;
    ASSERT_EQ(KeyLoadSetup(b, path.c_str()), 1) << KeySetupErrorText();
    // 200 * 4095 / 255 = 3211.76, rounded to 3212 and not cut to 3211.
    EXPECT_EQ(ChGetCurrentValue(b->rgb.key[0]), 3212) << "200 / 255 of 4095";
    EXPECT_EQ(ChGetCurrentValue(b->histoMaxOut), 3212);
    EXPECT_EQ(ChGetCurrentValue(b->histoMaxIn), 4095) << "a value left at its default";
    EXPECT_EQ(ChGetCurrentValue(b->rgb.lowTol[0]), 12) << "tolerances keep their numbers";
    EXPECT_EQ(b->compColor[0], 4095);
    // 128 * 4095 / 255 = 2055.53, rounded up.
    EXPECT_EQ(b->compColor[1], 2056);
    // Both axes of a matte curve scale with the depth: frame 51 * 4095 / 255 = 819 exactly, and
    // value 100 gives 1605.88, rounded to 1606.
    EXPECT_EQ(b->matteCurves[KEY_FRONT_CURVE]->keys[1].frame, 819);
    EXPECT_EQ(b->matteCurves[KEY_FRONT_CURVE]->keys[1].value, 1606);
    // The suppression curve's keys lie at sixths of a 4096-wide axis, so key 2 is expected near
    // 1365.33; the frame stays fractional, hence the tolerance.
    EXPECT_NEAR(b->suppCurves[KEY_SUPPRESS]->keys[2].frame, 4096 * 2 / 6.0f, 0.01f);
}

TEST_F(Setup, CompColorExampleAndVocabulary) {
    KeyEnv env(8, 720, 486, 1);
    KeyRec r;
    const std::string path = Path("b.key");
    // Written by hand with no companions beside it, so the load also shows that a missing front
    // correction or mask is no failure. The unknown words "Frames" and "nonsense" are passed over.
    WriteFile(path, "KeyFileVersion 1.2\nCreationDate x\n\nFrames 12\nnonsense words\n"
                    "CompColor 1.0 0.5 0 0\nKeyRange 1\nEnd\nMatteCurves\nChannelEnd\nEnd\n");
    ASSERT_EQ(KeyLoadSetup(r, path.c_str()), 1) << KeySetupErrorText();
    EXPECT_EQ(r->compColor[0], 255);
    // 0.5 * 255 = 127.5, rounded up to 128. The fraction as read stays in compColorRead, checked
    // below.
    EXPECT_EQ(r->compColor[1], 128);
    EXPECT_EQ(r->compColor[2], 0);
    EXPECT_EQ(r->keyRange, KEY_YUV) << "an End before MatteCurves does not end the body";
    EXPECT_EQ(r->compColorRead[1], 0.5f);
}

TEST_F(Setup, FrameSizeScaling) {
    const std::string path = Path("c.key");
    {
        KeyEnv env(8, 720, 486, 1);
        KeyRec a;
        Populate(a);
        ASSERT_EQ(KeySaveSetup(a, path.c_str()), 1);
    }
    // Twice the stored 720 x 486 in both directions, so each position and width checked below
    // doubles.
    KeyEnv env(8, 1440, 972, 1);
    KeyRec b;
    ASSERT_EQ(KeyLoadSetup(b, path.c_str()), 1);
    EXPECT_EQ(b->cropX1, 20);
    EXPECT_EQ(b->cropY2, 400);
    EXPECT_EQ(ChGetCurrentValue(b->erodeWidth), 8);
    EXPECT_EQ(ChGetCurrentValue(b->shrinkWidth), -4);
    EXPECT_EQ(ChGetCurrentValue(b->keyInBlurWidth), 12);
    EXPECT_EQ(ChGetCurrentValue(b->matteBlurHeight), 16);
    EXPECT_EQ(ChGetCurrentValue(b->maskBlurWidth), 20);
    EXPECT_EQ(b->maskLasso->Poly.p[1].x, 200);
    // A stored size of 0 leaves the numbers as they are.
    std::string text = ReadFile(path);
    // The count 14 is the length of "FrameWidth 720"; the 12 used further down is that of
    // "FrameWidth 0".
    text.replace(text.find("FrameWidth 720"), 14, "FrameWidth 0");
    WriteFile(path, text);
    ASSERT_EQ(KeyLoadSetup(b, path.c_str()), 1);
    EXPECT_EQ(ChGetCurrentValue(b->erodeWidth), 4);
    text.replace(text.find("FrameWidth 0"), 12, "FrameWidth 720");
    WriteFile(path, text);
    // A global switch shared with the other tests, so it is set back to 1 at the end.
    SystemScaleSetups = 0;
    ASSERT_EQ(KeyLoadSetup(b, path.c_str()), 1);
    EXPECT_EQ(b->cropX1, 10) << "setup scaling switched off";
    SystemScaleSetups = 1;
}

TEST_F(Setup, RefusedFilesLeaveTheRecordAsItWas) {
    KeyEnv env(8, 720, 486, 1);
    KeyRec good;
    Populate(good);
    const std::string path = Path("g.key");
    ASSERT_EQ(KeySaveSetup(good, path.c_str()), 1);
    const std::string text = ReadFile(path);
    // Each call damages a fresh copy of the good text, at the first match only. The check on the
    // position tells when the writer's wording has changed and a case no longer tests anything.
    auto edit = [&](const char* from, const char* to) {
        std::string t = text;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, std::strlen(from), to);
    };
    const std::string bad[] = {
        text.substr(0, text.find("MatteCurves")),    // no MatteCurves, no End
        text.substr(0, text.rfind("End")),           // no final End
        edit("KeyRange 0", "KeyRange zero"),         // not a number
        edit("KeyRange 0", "KeyRange 7"),            // no such method
        edit("CompColor 1.000000", "CompColor nan"), // not finite
        edit("CompColor 1.000000", "CompColor inf"),
        edit("KeyFileVersion 1.2", "KeyFileVersion 7.5"), // a newer version
        edit("KeyFileVersion", "CorrectFileVersion"),     // not a keyer setup
        edit("Value 90", "Value nan"),
    };
    KeyRec r;
    // Lift 33 and KEY_HLS differ from what the damaged files carry, so a value taken over before
    // the refusal would show up in after.key.
    ChSetValue(r->lift, 33);
    r->keyRange = KEY_HLS;
    const std::string before = (dir / "before.key").string();
    ASSERT_EQ(KeySaveSetup(r, before.c_str()), 1);
    // The record is saved and compared after every bad file, so the first one that leaks a value
    // is the one reported. The message holds just the first 60 characters of the file.
    for (const std::string& b : bad) {
        WriteFile(path, b);
        EXPECT_EQ(KeyLoadSetup(r, path.c_str()), 0) << b.substr(0, 60);
        EXPECT_EQ(KeyCurrent, r.r);
        ASSERT_EQ(KeySaveSetup(r, Path("after.key").c_str()), 1);
        EXPECT_EQ(Body(dir / "before.key"), Body(dir / "after.key"));
    }
    EXPECT_EQ(KeyLoadSetup(r, Path("missing.key").c_str()), 0);
    // A name of 1024 characters makes both calls return 0.
    const std::string longPath(1024, 'x');
    EXPECT_EQ(KeyLoadSetup(r, longPath.c_str()), 0);
    EXPECT_EQ(KeySaveSetup(r, longPath.c_str()), 0);
    EXPECT_EQ(KeyLoadSetup(nullptr, path.c_str()), 0);
    EXPECT_EQ(KeySaveSetup(nullptr, path.c_str()), 0);
}

TEST_F(Setup, NamesThatAreNoFilesAreRefusedAtOnceForTheSetupAndItsMask) {
    OutsideErrorTexts texts;
    KeyEnv env(8, 720, 486, 1);
    KeyRec r;
    OutsideExpectRefused(
        dir / "setups", "key", [&](const std::string& p) { KeyLoadSetup(r, p.c_str()); },
        [] { return std::string(KeySetupErrorText()); });
    // LassoSet and the loads change the current lasso and key, which are globals; both are kept
    // here and put back at the end.
    LassoRecord* keptLasso = CL;
    KeyRecord* keptKey = KeyCurrent;
    // LassoLoad takes no lasso argument, so the one to read into is made current beforehand.
    LassoSet(r->maskLasso);
    // A mask is read as its setup's companion and says nothing of its own: names that are no
    // files are refused in the reader's words, and a file that grows is read to its bound.
    OutsideExpectRefused(
        dir / "masks", "lasso", [&](const std::string& p) { LassoLoad(p.c_str()); },
        [] { return std::string("read to its bound"); });
    CL = keptLasso;
    KeyCurrent = keptKey;
}

TEST_F(Setup, AFailedSaveKeepsThePreviousSetup) {
    KeyEnv env(8, 720, 486, 1);
    KeyRec r;
    const std::string path = Path("s.key");
    ASSERT_EQ(KeySaveSetup(r, path.c_str()), 1);
    const std::string first = ReadFile(path);
    // The mask companion's place is taken by a directory: its save fails and is reported.
    std::filesystem::create_directory(path + ".Mask.tmp");
    // A directory under the temporary name makes fopen for writing fail, which works even for a
    // user whom file permissions do not stop.
    std::filesystem::create_directory(dir / "t.key.Mask.tmp");
    char name[KEY_NAME_SIZE];
    KeyGetLibraryName(r, name);
    EXPECT_EQ(KeySaveSetup(r, Path("t.key").c_str()), 0);
    KeyGetLibraryName(r, name);
    EXPECT_EQ(path, name) << "the name changes only on a whole save";
    // The main file cannot be written: the old one stays whole.
    std::filesystem::create_directory(path + ".tmp");
    // Changes the record so that a file overwritten by mistake would differ from the first save.
    ChSetValue(r->gain, 5);
    EXPECT_EQ(KeySaveSetup(r, path.c_str()), 0);
    // The whole text is compared, date line included, so even a rewrite with the same settings
    // could be noticed.
    EXPECT_EQ(ReadFile(path), first);
}

TEST(KeyConfig, KeyKeyword) {
    EXPECT_STREQ(KeyExtension, "key");
}

} // namespace
