// Setup files of the warp and morph page: the round trip of settings, channels and meshes, the
// rescale to another frame size, the loads that must be refused whole, mesh names too long,
// and the configuration keyword.
#include "morph/morfsetup.h"

#include "base/error.h"
#include "base/library.h"
#include "base/outsidefiletest.h"
#include "base/testhome.h"
#include "channel/channel.h"
#include "frame/colordepth.h"
#include "morph/meshedit.h"
#include "morph/morftest.h"
#include "testsupport/commalocale.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are on disk, so two saves can be compared exactly. A file
// that cannot be opened gives an empty string, not an error.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary: it is closed, and the text is on disk, before the next statement
// loads the file. An existing file is replaced whole.
void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The text without its creation date line.
std::string Undated(const std::string& text) {
    // The date is the one line that may differ between two saves of the same page, so it is left
    // out of comparisons. Every kept line gets a newline back, which means a missing newline at
    // the very end does not show.
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("CreationDate", 0) != 0) out += line + "\n";
    return out;
}

// Fixture giving each test a directory of its own, with the setup path "a.morf" in it, and Edit()
// to fill the record with values worth saving. The colour depth is a global that one test changes,
// so it is noted here and put back in TearDown, which also runs after a failed ASSERT.
class MorfSetupTest : public MorfTest {
protected:
    void SetUp() override {
        MorfTest::SetUp();
        MorfCurrent = r;
        // Process id and test name together keep tests that run at the same time apart. The
        // directory is emptied first because an earlier process may have had the same id, and
        // several tests count the files in it.
        dir = fs::temp_directory_path() /
              ("morfsetup" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "a.morf").string();
        depth = _ClrBitPerChnl;
    }
    void TearDown() override {
        _ClrBitPerChnl = depth;
        fs::remove_all(dir);
        MorfTest::TearDown();
    }
    // A square on every mesh, one vertex of the front destination moved, a keyed translation
    // and settings away from their defaults.
    void Edit() {
        ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
        auto* v = topotest::At<MeshVertexRecord>(r->Meshes[1], 2);
        ASSERT_NE(v, nullptr);
        // The numbers are chosen for a 720 x 486 frame: 243 is half the height, 48.6 a tenth of it
        // and 72 a tenth of the width. At height 576 they become 288 and 57.6 while 72 stays.
        v->Point[0] = 100.0f;
        v->Point[1] = 243.0f;
        ChSetValue(r->Groups[1].translateY, 48.6f);
        ChKey(r->Groups[1].translateY, 20, 1);
        ChSetValue(r->Groups[1].translateX, 72.0f);
        ChKey(r->Groups[1].translateX, 20, 1);
        r->DisplayMode = 3;
        r->FrontLayerMode = 2;
        r->Samples = 7;
        r->Resolution = 20;
        r->KernelWidth = 1.5f;
        r->TextureRepeat = 1;
        r->ShowMesh[4] = 1;
        r->CurrentMesh = 1;
        r->ClipSelect = 2;
        for (MeshRecord* m : r->Meshes) { // as the page's rows do
            // A resolution of 20 means 21 for the patch decimation in both directions, but 20 for
            // the spline drawing. The meshes have to agree with r->Resolution before their texts
            // are taken for comparison.
            MeshSetPatchDecimation(m, r->Resolution + 1, r->Resolution + 1);
            MeshSetSplineDrawing(m, r->Resolution);
        }
        MorfColourMeshes(r);
    }
    // The texts of the six meshes, by value, so that they outlive a reset or a load that replaces
    // the meshes themselves.
    std::vector<std::string> MeshFiles() { return topotest::Files({r->Meshes, r->Meshes + 6}); }
    fs::path dir;
    std::string path;
    int depth = 8;
};

TEST_F(MorfSetupTest, SaveAndLoadGiveBackSettingsChannelsAndMeshesAndSaveAgainIsIdentical) {
    Edit();
    const auto meshes = MeshFiles();
    const std::string channels = ChannelText(r->Anim);
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    // Seven files are expected: the setup and its six meshes. A leftover temporary would show both
    // in the count and by its name.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        ++files;
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
    EXPECT_EQ(files, 7);

    // The reset makes the page differ from what was saved; without it the checks below would pass
    // even if the load did nothing.
    MorfResetAllConfirmed();
    ASSERT_NE(MeshFiles(), meshes);
    morfClipSelect = 2;
    ASSERT_EQ(MorfLoadFiles(r, path.c_str(), morfClipSelect), 1);
    EXPECT_EQ(MeshFiles(), meshes);
    EXPECT_EQ(ChannelText(r->Anim), channels);
    EXPECT_EQ(r->DisplayMode, 3);
    EXPECT_EQ(r->FrontLayerMode, 2);
    EXPECT_EQ(r->Samples, 7);
    EXPECT_EQ(r->Resolution, 20);
    EXPECT_FLOAT_EQ(r->KernelWidth, 1.5f);
    EXPECT_EQ(r->TextureRepeat, 1);
    EXPECT_EQ(r->ShowMesh[4], 1);
    EXPECT_EQ(r->CurrentMesh, 1);
    MeshRecord* m = r->Meshes[0];
    // Six steps along the lock links from mesh 0 must end at mesh 0 again. Meshes taken over from
    // scratch copies with their links left unjoined would end elsewhere.
    for (int i = 0; i < MorfMeshCount; ++i)
        m = MeshLockNext(m);
    EXPECT_EQ(m, r->Meshes[0]) << "the loaded meshes are one ring";

    const std::string other = (dir / "b.morf").string();
    // Saving what was just loaded finds values that are read but changed on the way, or lost, even
    // where no check above names them. It also shows that the contents do not depend on the file
    // name.
    ASSERT_EQ(MorfSaveFiles(r, other.c_str()), 1);
    EXPECT_EQ(Undated(Read(other)), Undated(Read(path)));
    for (int i = 0; i < MorfMeshCount; ++i) {
        const std::string n = ".Mesh" + std::to_string(i);
        EXPECT_EQ(Undated(Read(other + n)), Undated(Read(path + n))) << n;
    }
}

// Under a locale whose decimal separator is a comma the setup and its six mesh files are the
// bytes written under the C locale (apart from the date line), and they read back the same.
TEST_F(MorfSetupTest, SetupAndMeshNamesThatAreNoFilesAreRefusedAtOnce) {
    OutsideErrorTexts texts;
    OutsideExpectRefused(dir / "setups", "morf", [](const std::string& p) { MorfLoad(p.c_str()); });
    // A good setup whose third mesh is each of the kinds in turn: refused, the page unchanged.
    Edit();
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    const auto meshes = MeshFiles();
    char mesh[LIBRARY_PATH_SIZE];
    MorfMeshFileName(path.c_str(), 2, mesh);
    // The sound mesh is moved aside so that its name is free for each unsuitable kind of file; the
    // setup file itself stays good, so the refusal can only come from the mesh.
    fs::rename(mesh, dir / "kept.mesh");
    OutsideMakeKinds(dir / "kinds", "x");
    for (const OutsideKind& k : OutsideKinds()) {
        if (std::string(k.name) == "growing") continue;
        // remove_all also takes a directory and accepts a name that is not there, as on the first
        // pass, so whatever kind the previous pass left is cleared before the rename.
        fs::remove_all(mesh);
        fs::rename(dir / "kinds" / (std::string(k.name) + ".x"), mesh);
        const OutsideOutcome out = OutsideRun([&] { MorfLoad(path.c_str()); }, k.kind);
        // The time limit catches a load that waits on the file instead of refusing it. The error
        // must then name the mesh file, not only the setup, and say what is wrong with it.
        EXPECT_LT(out.seconds, 1.0) << k.kind;
        EXPECT_EQ(out.raised, 365) << k.kind;
        EXPECT_NE(out.text.find(mesh), std::string::npos) << out.text;
        EXPECT_NE(out.text.find(k.words), std::string::npos) << out.text;
        EXPECT_EQ(MeshFiles(), meshes) << k.kind;
    }
}

TEST_F(MorfSetupTest, SetupsUnderACommaLocaleAreTheSameBytes) {
    Edit();
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    const std::string other = (dir / "comma.morf").string();
    {
        testsupport::CommaLocale comma;
        // Without a locale that really writes commas, the test would compare two ordinary saves
        // and prove nothing, so it stops here.
        ASSERT_TRUE(comma.Active()) << "no locale with a decimal comma could be made";
        ASSERT_EQ(MorfSaveFiles(r, other.c_str()), 1);
        const std::string meshes = topotest::Files({r->Meshes, r->Meshes + 6}).front();
        const float kernel = r->KernelWidth;
        // The kernel width 1.5 and the meshes are cleared first, so that they can only come back
        // by being read from the file while the comma locale is in force.
        MorfResetAllConfirmed();
        ASSERT_EQ(MorfLoadFiles(r, other.c_str(), morfClipSelect), 1);
        EXPECT_FLOAT_EQ(r->KernelWidth, kernel);
        EXPECT_EQ(topotest::Files({r->Meshes, r->Meshes + 6}).front(), meshes);
    }
    EXPECT_EQ(Undated(Read(other)), Undated(Read(path)));
    for (int i = 0; i < MorfMeshCount; ++i) {
        const std::string n = ".Mesh" + std::to_string(i);
        EXPECT_EQ(Undated(Read(other + n)), Undated(Read(path + n))) << n;
    }
}

TEST_F(MorfSetupTest, TheSetupFileLaysOutItsKeywordsInOrder) {
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    const std::string text = Read(path);
    EXPECT_EQ(text.rfind("MorfFileVersion 1.0\nCreationDate ", 0), 0u) << text;
    size_t at = 0;
    for (const char* word :
         {"\n\n\nTotalMeshes 6\nSubMenuMode ", "\nFieldInteract ", "\nTextureRepeat ",
          "\nKernelWidth ", "\nMeshMode ", "\nShowMesh\n0 0 0 0 0 0 \nCurrentMesh 0\n",
          "\nCompColor 0 0 0 0\n", "\nChannelEditMode ", "\nFrameWidth 720\nFrameHeight 486\n",
          "Frames 100\nAnim\n", "\nMorfEnd\n"}) {
        // The search resumes at the start of the last match, not behind it, because neighbouring
        // entries may share a newline: the one ending "CurrentMesh 0" can also be the one that
        // opens the next word.
        const size_t next = text.find(word, at);
        ASSERT_NE(next, std::string::npos) << word << " after " << at << "\n" << text;
        at = next;
    }
    // The end keyword and its newline must be the last bytes of the file.
    EXPECT_EQ(at + std::strlen("\nMorfEnd\n"), text.size());
}

TEST_F(MorfSetupTest, ColoursAreWrittenIn8BitTermsAtEitherDepth) {
    _ClrBitPerChnl = 12;
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    std::string text = Read(path);
    const size_t at = text.find("CompColor 0 0 0 0");
    ASSERT_NE(at, std::string::npos);
    // 17 is the length of "CompColor 0 0 0 0". The file is edited by hand so that the values in it
    // are known 8-bit ones, whatever the depth in use.
    text.replace(at, 17, "CompColor 255 128 0 255");
    Write(path, text);
    ASSERT_EQ(MorfLoadFiles(r, path.c_str(), 0), 1);
    // At 12 bits the full value is 4095, so 128 becomes 128 * 4095 / 255 = 2055.5, rounded to
    // 2056. Saving turns 2056 back into 128.03, written as 128, so the round trip loses nothing.
    EXPECT_EQ(std::vector<int>(r->CompColor, r->CompColor + 4),
              (std::vector<int>{4095, 2056, 0, 4095}));
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    EXPECT_NE(Read(path).find("CompColor 255 128 0 255\n"), std::string::npos);
    _ClrBitPerChnl = 8;
    ASSERT_EQ(MorfLoadFiles(r, path.c_str(), 0), 1);
    EXPECT_EQ(r->CompColor[1], 128);
}

TEST_F(MorfSetupTest, RescaleScalesTranslationsAxesAndPositionsByTheSizeRatios) {
    // sx and sy are the factors expected, current size over saved size. With one saved dimension
    // unusable, neither direction is scaled: the row with height -1 keeps both at 1.
    struct {
        int savedW, savedH, w, h;
        float sx, sy;
    } cases[] = {
        {720, 486, 720, 576, 1.0f, 576.0f / 486.0f},
        {720, 576, 720, 486, 1.0f, 486.0f / 576.0f},
        {1440, 972, 720, 486, 0.5f, 0.5f},
        {720, 486, 720, 486, 1.0f, 1.0f}, // the current size
        {0, 486, 720, 576, 1.0f, 1.0f},   // no saved size: nothing to scale from
        {720, -1, 720, 576, 1.0f, 1.0f},
    };
    Edit();
    // Edit() keys only translations, so an axis is keyed here, in another group, to cover that
    // kind of channel too.
    ChSetValue(r->Groups[2].axisY, 10.0f);
    ChKey(r->Groups[2].axisY, 1, 1);
    auto* v = topotest::At<MeshVertexRecord>(r->Meshes[1], 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.savedW << "x" << c.savedH << " to " << c.w << "x" << c.h);
        // MorfRescale changes the values in place, so each row starts by writing them afresh;
        // otherwise the factors of earlier rows would multiply up.
        v->Point[0] = 100.0f;
        v->Point[1] = 243.0f;
        r->Groups[1].translateX->keys[0].value = 72.0f;
        r->Groups[1].translateY->keys[0].value = 48.6f;
        r->Groups[2].axisY->keys[0].value = 10.0f;
        r->FrameWidth = c.savedW;
        r->FrameHeight = c.savedH;
        MorfRescale(r, c.w, c.h);
        EXPECT_NEAR(v->Point[0], 100.0f * c.sx, 1e-3);
        EXPECT_NEAR(v->Point[1], 243.0f * c.sy, 1e-3);
        EXPECT_NEAR(r->Groups[1].translateX->keys[0].value, 72.0f * c.sx, 1e-3);
        EXPECT_NEAR(r->Groups[1].translateY->keys[0].value, 48.6f * c.sy, 1e-3);
        EXPECT_NEAR(r->Groups[2].axisY->keys[0].value, 10.0f * c.sy, 1e-3);
    }
}

TEST_F(MorfSetupTest, ASetupSavedAtNtscSizeLoadsScaledAtPal) {
    Edit();
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    // Only the page's frame height changes between save and load, so the factor is 576 / 486
    // vertically and 1 horizontally: 243 becomes 288 and 48.6 becomes 57.6.
    FrameHeight = 576;
    ASSERT_EQ(MorfLoadFiles(r, path.c_str(), 0), 1);
    auto* v = topotest::At<MeshVertexRecord>(r->Meshes[1], 2);
    EXPECT_NEAR(v->Point[0], 100.0f, 1e-3);
    EXPECT_NEAR(v->Point[1], 288.0f, 1e-2);
    EXPECT_NEAR(r->Groups[1].translateY->keys[0].value, 57.6f, 1e-3);
    EXPECT_NEAR(r->Groups[1].translateX->keys[0].value, 72.0f, 1e-3);
}

TEST_F(MorfSetupTest, FramesSetsTheCountOnlyWhenPositiveAndBringsTheFrameWithinIt) {
    struct {
        int saved, count, frame, wantCount, wantFrame;
    } cases[] = {{0, 100, 80, 100, 80}, {50, 100, 80, 50, 50}, {120, 100, 80, 120, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // The count is a page value, not part of the record, so it is set once for the save and
        // then again to what the page holds when the load comes.
        morfFrames.value = c.saved;
        ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
        morfFrames.value = c.count;
        morfFrame.value = c.frame;
        ASSERT_EQ(MorfLoadFiles(r, path.c_str(), 0), 1);
        EXPECT_EQ(morfFrames.value, c.wantCount);
        EXPECT_EQ(morfFrame.value, c.wantFrame);
        EXPECT_EQ(morfFrame.maximum, c.wantCount);
    }
}

// Each fault in a saved setup refuses the load whole: settings, channels and meshes stay.
TEST_F(MorfSetupTest, AFaultySetupOrMeshFileLeavesTheRecordAsItWas) {
    Edit();
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    const std::string setup = Read(path), mesh5 = Read(path + ".Mesh5");
    // Works from the setup text kept in memory, not from the file, so each case carries just its
    // own fault.
    auto replace = [&](const char* from, const char* to) {
        std::string t = setup;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        t.replace(at, std::strlen(from), to);
        Write(path, t);
    };
    MeshRecord* empty = MeshCreateMesh();
    struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"no end keyword", [&] { Write(path, setup.substr(0, setup.find("MorfEnd"))); }},
        {"samples out of range", [&] { replace("Samples 7", "Samples 99"); }},
        {"mesh map out of range", [&] { replace("MapFrontSrc 0", "MapFrontSrc 6"); }},
        {"current mesh out of range", [&] { replace("CurrentMesh 1", "CurrentMesh 5"); }},
        {"display mode negative", [&] { replace("DisplayMode 3", "DisplayMode -1"); }},
        {"no version", [&] { replace("MorfFileVersion 1.0", "Version 1.0"); }},
        {"a mesh file missing", [&] { fs::remove(path + ".Mesh5"); }},
        {"a mesh file unreadable", [&] { Write(path + ".Mesh5", "garbage\n"); }},
        {"a mesh of another topology", [&] { Write(path + ".Mesh5", topotest::FileText(empty)); }},
    };
    // The record the page holds when each load is tried: other settings, another mesh.
    MorfResetAllConfirmed();
    r->Samples = 3;
    ChSetValue(r->Groups[0].rotation, 5);
    ChKey(r->Groups[0].rotation, 4, 1);
    ASSERT_NE(topotest::UnitSquare(r->Meshes[0]), nullptr);
    const auto meshes = MeshFiles();
    const std::string channels = ChannelText(r->Anim);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are made good again before each case spoils one of them, since a case may
        // have removed or overwritten either.
        Write(path, setup);
        Write(path + ".Mesh5", mesh5);
        c.spoil();
        testing::internal::CaptureStderr();
        EXPECT_EQ(MorfLoadFiles(r, path.c_str(), 0), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(r->Samples, 3);
        EXPECT_EQ(r->DisplayMode, MorfShowResultMode);
        EXPECT_EQ(MeshFiles(), meshes);
        EXPECT_EQ(ChannelText(r->Anim), channels);
        // A value outside its range is named for the operator's message; other faults are not.
        const bool ranged = std::strstr(c.what, "out of range") || std::strstr(c.what, "negative");
        EXPECT_EQ(MorfSetupFault[0] != 0, ranged) << MorfSetupFault;
    }
    Write(path, setup);
    replace("MapFrontSrc 0", "MapFrontSrc 6");
    EXPECT_EQ(MorfLoadFiles(r, path.c_str(), 0), 0);
    EXPECT_STREQ(MorfSetupFault, "MapFrontSrc 6 is outside 0 to 5");
    // Freed only here because the last case writes this mesh to a file when it runs, inside the
    // loop.
    MeshFreeMesh(&empty);
}

TEST_F(MorfSetupTest, StrayWordsBetweenKeywordsAreSkipped) {
    Edit();
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    std::string t = Read(path);
    // 9 is the length of "Samples 7". Unknown words stand both before the keyword and after its
    // value, so the reader has to find its place again on either side.
    t.replace(t.find("Samples 7"), 9, "Colour blue Samples 7 Extra");
    Write(path, t);
    r->Samples = 1;
    ASSERT_EQ(MorfLoadFiles(r, path.c_str(), 3), 1);
    EXPECT_EQ(r->Samples, 7);
    EXPECT_EQ(r->ClipSelect, 3) << "the page's clip selection, not the saved one";
}

TEST_F(MorfSetupTest, MeshNamesFollowTheSetupAndAPathTooLongRaises372) {
    char name[LIBRARY_PATH_SIZE];
    MorfMeshFileName("/s/a.morf", 5, name);
    EXPECT_STREQ(name, "/s/a.morf.Mesh5");
    // 1017 characters and the six of ".Mesh0" make 1023, which with the terminating zero fills the
    // 1024-byte buffer exactly. One more character must raise the error.
    const std::string longest(1017, 'p');
    MorfMeshFileName(longest.c_str(), 0, name);
    EXPECT_EQ(std::strlen(name), 1023u);
    EXPECT_EQ(Raised([&] { MorfMeshFileName((longest + "p").c_str(), 0, name); }), 372);
}

TEST_F(MorfSetupTest, AFailedSaveLeavesTheFilesOfTheLastSave) {
    Edit();
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    const std::string before = Read(path);
    // A directory where a mesh file's temporary would go: that file cannot be created.
    fs::create_directory(path + ".Mesh3.tmp" + std::to_string(getpid()));
    // A changed setting makes the new setup text differ from the saved one, so the comparison
    // below would notice a setup file that was replaced.
    r->Samples = 2;
    EXPECT_EQ(MorfSaveFiles(r, path.c_str()), 0);
    EXPECT_EQ(Read(path), before);
    int temporaries = 0;
    for (const auto& e : fs::directory_iterator(dir))
        temporaries += e.path().string().find(".tmp") != std::string::npos && !e.is_directory();
    EXPECT_EQ(temporaries, 0);
}

// Save names that leave the setup folder (a "..", a folder of their own, another folder's
// path) are refused with error 369 before anything is written or any folder made.
TEST_F(MorfSetupTest, SaveNamesLeavingTheSetupFolderAreRefused) {
    const std::string kept = MorfDirectory;
    // The folder rule is judged against MorfDirectory, so it points into the test's own directory
    // for the duration. A "../w" that got through would then land in that directory, where the
    // checks below look.
    std::snprintf(MorfDirectory, sizeof MorfDirectory, "%s", (dir / "setups").c_str());
    fs::create_directories(dir / "setups");
    const std::string elsewhere = (dir / "elsewhere" / "w").string();
    for (const std::string name : {"../w", "../../w", "sub/w", elsewhere.c_str()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Raised([&] { MorfSaveAction(name.c_str()); }), 369);
    }
    EXPECT_TRUE(fs::is_empty(dir / "setups"));
    EXPECT_FALSE(fs::exists(dir / "w.morf"));
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    std::snprintf(MorfDirectory, sizeof MorfDirectory, "%s", kept.c_str());
}

// Remove asks first; with Confirm it takes the setup, its proxy and the mesh files, also when
// some mesh files are already gone.
TEST_F(MorfSetupTest, RemoveAfterConfirmTakesTheSetupItsProxyAndTheMeshFiles) {
    ASSERT_EQ(MorfSaveFiles(r, path.c_str()), 1);
    Write(path + ".p", "proxy");
    const LibraryHookTable hooks = LibraryHooks;
    // Static because the lambda that answers for the operator captures nothing, yet the answer has
    // to change between the two calls.
    static int answer;
    LibraryHooks = {};
    LibraryHooks.confirm = LibraryHooks.confirmOnly = [] { return answer; };
    answer = 0;
    EXPECT_EQ(Raised([&] { MorfRemoveAction(path.c_str()); }), 10);
    // Eight entries, the setup, six meshes and the proxy, show that a refused removal deleted
    // nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 8);
    fs::remove(path + ".Mesh2");
    answer = 1;
    // Raised gives -1 when no error was raised: a mesh file that is already gone does not stop the
    // removal.
    EXPECT_EQ(Raised([&] { MorfRemoveAction(path.c_str()); }), -1);
    EXPECT_TRUE(fs::is_empty(dir));
    LibraryHooks = hooks;
}

TEST_F(MorfSetupTest, TheConfigurationKeywordSetsDirectoryAndExtension) {
    const std::string d = MorfDirectory, e = MorfExtension;
    EXPECT_EQ(MorfConfig("Morf /setups/warp, warp"), 1);
    EXPECT_STREQ(MorfDirectory, "/setups/warp");
    EXPECT_STREQ(MorfExtension, "warp");
    testing::internal::CaptureStderr();
    // Forty characters do not fit the 36 bytes of MorfExtension. The line still returns 1, since
    // its keyword belongs to this page; 0 is for lines with another keyword, such as the one
    // below.
    EXPECT_EQ(MorfConfig(("Morf /setups/other, " + std::string(40, 'x')).c_str()), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("too long"), std::string::npos);
    EXPECT_STREQ(MorfExtension, "warp") << "a value too long is not taken";
    EXPECT_EQ(MorfConfig("Dissolve /d, dissolve"), 0);
    std::snprintf(MorfDirectory, sizeof MorfDirectory, "%s", d.c_str());
    std::snprintf(MorfExtension, sizeof MorfExtension, "%s", e.c_str());
}

} // namespace
