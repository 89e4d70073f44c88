// The filter page over a real framestore: the frame range and its clamping to the front clip,
// processing a range into a new clip (its frames, its entries, a pen press and a full
// framestore keeping what was made), renaming on the first change after a fresh result, slot
// selection, and the library's save and load keeping the file and refusing damaged ones.
#include "filter/filterpage.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "base/outsidefiletest.h"
#include "edit/effect.h"
#include "files/libraryproxy.h"
#include "filter/filterfile.h"
#include "filter/filtertest.h"
#include "framestore/framerefs.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "testsupport/commalocale.h"
#include "testsupport/testsupport.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

class FilterPageTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        LibraryProxyHeight = LibraryProxyWidth * FrameHeight / FrameWidth;
        FilterInit();
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        MenuDevice.penRead = [] { return 0; };
        FilterUserInterrupt = [] { return 0; };
        FilterEffect = 100;
        FilterView = FILTER_VIEW_IN;
        FilterDefaults();
        FilterMatrix = 1;
        FilterCurrentSlot = FilterLoadedSlot = 0;
        FilterLoadedFlag = 0;
        FilterStale = 1;
    }
    void TearDown() override { ReelsClear(); }
    static int Raised(void (*f)()) {
        try {
            f();
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* FilterPageTest::store_ = nullptr;

// The picture of a frame (its buffer may be longer), and its inverse.
std::vector<uint8_t> Picture(std::vector<uint8_t> v) {
    v.resize((size_t)FrameWidth * FrameHeight * 3);
    return v;
}
std::vector<uint8_t> Inverted(std::vector<uint8_t> v) {
    v = Picture(v);
    for (auto& b : v)
        b = (uint8_t)(255 - b);
    return v;
}

TEST_F(FilterPageTest, ARangeBecomesANewClipOfFilteredFramesWithTheSourceEntries) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 5, 3);
    for (int i = 0; i < 5; i++)
        front->table[i].tc[3] = uint8_t(10 + i);
    FilterTakeClips(front, 1, 1, -1);
    EXPECT_EQ(FilterFrame.value, 2);
    EXPECT_EQ(FilterFrames.value, 5);
    FilterPage.stages[0] = ProcessStage(FILTER_PROC_INVERT);
    FilterEditedStage = FilterPage.stages[0];
    FilterFrames.value = 4;
    FilterFramesChanged(3);
    FilterProcessClip();
    ASSERT_EQ(Clip[1].size(), 1u);
    const ClipRecord* made = Clip[1][0];
    ASSERT_EQ(made->Frames, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Picture(ClipStoreForTest::Read(made, i)),
                  Inverted(ClipStoreForTest::Read(front, i + 1)))
            << i;
        EXPECT_EQ(made->table[i].tc[3], 11 + i);
        EXPECT_NE(made->table[i].No, front->table[i + 1].No);
        EXPECT_EQ(getFrameRef(made->table[i].No), 1);
    }
    EXPECT_EQ(FilterFrame.value, 4);

    // The current frame at the end of the range makes one frame.
    FilterProcessClip();
    ASSERT_EQ(Clip[1].size(), 2u);
    EXPECT_EQ(Clip[1][0]->Frames + Clip[1][1]->Frames, 4);
}

TEST_F(FilterPageTest, TheRangeStaysWithinTheFrontClip) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 4, 7);
    FilterTakeClips(front, 2, 1, -1);
    // Frames lowered below the frame moves the frame.
    FilterFrames.value = 2;
    FilterFramesChanged(3);
    EXPECT_EQ(FilterFrame.value, 2);
    EXPECT_EQ(FilterFrame.maximum, 2);
    // A range beyond the clip's end processes the clip's frames only.
    FilterFrames.value = 40;
    FilterFramesChanged(3);
    FilterProcessClip();
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 3);
    // A clip without frames is refused.
    static ClipRecord* empty;
    empty = ReelAllocateClip(0, 0, -1);
    EXPECT_EQ(Raised([] { FilterTakeClips(empty, 0, 1, -1); }), 512);
}

// A pen press or a full framestore ends the run; the new clip keeps the frames made.
TEST_F(FilterPageTest, AnInterruptedRunKeepsWhatWasMade) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 6, 1);
    FilterTakeClips(front, 0, 1, -1);
    // The disk recorder's bracket: opened once a run, closed with the frames recorded,
    // whichever way the run ends.
    static int opened, closed, recorded, closedWith;
    opened = closed = recorded = 0;
    closedWith = -1;
    const ModuleDdrHooks savedDdr = ModuleDdr;
    ModuleDdr.begin = [] {
        ++opened;
        return 1;
    };
    ModuleDdr.recordFrame = [](void*, int) {
        ++recorded;
        return 1;
    };
    ModuleDdr.end = [](int, int count) {
        ++closed;
        closedWith = count;
    };
    static int calls;
    calls = 0;
    FilterUserInterrupt = [] { return ++calls == 2 ? 1 : 0; };
    EXPECT_EQ(Raised(FilterProcessClip), 786); // stopped, saying where
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0]->Frames, 2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(closedWith, 2);
    EXPECT_EQ(recorded, 2);

    FilterUserInterrupt = [] { return 0; };
    FilterFrame.value = 1;
    std::vector<int> taken;
    while (getNbFreeFrames() > 3)
        taken.push_back(allocFreeFrame());
    EXPECT_EQ(Raised(FilterProcessClip), 109);
    ASSERT_EQ(Clip[1].size(), 2u);
    EXPECT_EQ(Clip[1][0]->Frames + Clip[1][1]->Frames, 2 + 3);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(closedWith, 3);
    EXPECT_EQ(recorded, 2 + 3);
    ModuleDdr = savedDdr;
    for (int f : taken)
        decFrameRef(f);
}

TEST_F(FilterPageTest, TheFirstChangeAfterAFreshResultRenames) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 2, 1);
    std::strcpy(FilterPage.name, "edges");
    FilterView = FILTER_VIEW_RESULT;
    FilterTakeClips(front, 0, 1, -1);
    EXPECT_EQ(FilterStale, 0);
    EXPECT_STREQ(FilterPage.name, "edges");
    std::strcpy(FilterPage.name, "again");
    FilterModified();
    EXPECT_STREQ(FilterPage.name, "Untitled");
    std::strcpy(FilterPage.name, "again");
    FilterModified();
    EXPECT_STREQ(FilterPage.name, "again");
    // Copy, paste and clear do not rename.
    FilterRecompute();
    FilterMatrixCopyAction();
    FilterMatrixPasteAction();
    FilterMatrixClearAction();
    EXPECT_STREQ(FilterPage.name, "again");
}

// Choosing a slot keeps the edited stage in the slot it came from; choosing the same slot
// again goes back to the slot's copy.
TEST_F(FilterPageTest, SlotsKeepTheEditedStage) {
    FilterEditedStage.MatrixInfo.Gain = 55;
    FilterMatrix = 3;
    FilterSelectStage();
    EXPECT_EQ(FilterPage.stages[0].MatrixInfo.Gain, 55);
    EXPECT_EQ(FilterEditedStage.MatrixInfo.Gain, 100);
    FilterEditedStage.MatrixInfo.Gain = 7;
    FilterSelectStage();
    EXPECT_EQ(FilterEditedStage.MatrixInfo.Gain, 100);
    EXPECT_EQ(FilterPage.stages[2].MatrixInfo.Gain, 100);
}

// The library's Load: a name that is no plain file is refused at once with error 365 naming it,
// and the page's filter stays as it was.
TEST_F(FilterPageTest, LoadRefusesNamesThatAreNoFilesAtOnceAndKeepsTheFilter) {
    OutsideErrorTexts texts;
    testsupport::TempDir dir;
    FilterEffect = 80;
    const FilterRecord before = FilterPage;
    std::map<std::string, int> raised; // by the kind's name
    OutsideExpectRefused(dir / "outside", "filter", [&](const std::string& path) {
        try {
            FilterLoadInTo(path.c_str(), &FilterPage, 0);
        } catch (const ErrorJump& j) {
            raised[std::filesystem::path(path).stem().string()] = j.number;
            throw;
        }
    });
    for (const char* kind : {"device", "fifo", "folder", "sparse"})
        EXPECT_EQ(raised[kind], 365) << kind;
    EXPECT_EQ(0, std::memcmp(&before, &FilterPage, sizeof before));
    EXPECT_EQ(FilterEffect, 80);
}

TEST_F(FilterPageTest, TheLibraryKeepsTheFilterAndRefusesDamagedFiles) {
    ClipRecord* front = ClipStoreForTest::MakeClip(0, 1, 1);
    FilterTakeClips(front, 0, 1, -1);
    testsupport::TempDir dir;
    std::snprintf(FilterDirectory, sizeof FilterDirectory, "%s", dir.path().c_str());
    FilterPage.stages[1] = ProcessStage(FILTER_PROC_PREWITT, 1, 1, 1);
    FilterPage.stages[2] = MatrixStage(5, std::vector<float>(25, 0.25f));
    FilterEffect = 80;
    FilterLibrarySaveFile("edges");
    const std::string path = (dir / "edges.filter").string();
    const std::string first = testsupport::ReadFile(path);
    EXPECT_NE(first.find("Filter edges\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(path + ".p"));

    FilterDefaults();
    FilterEffect = 100;
    FilterLibraryLoadFile("edges");
    EXPECT_EQ(FilterEffect, 80);
    EXPECT_EQ(FilterPage.stages[1].ProcessInfo.Process, FILTER_PROC_PREWITT);
    EXPECT_EQ(FilterLoadedFlag, 1);
    {
        testsupport::CommaLocale comma;
        FilterLibrarySaveFile("edges");
    }
    auto dateless = [](std::string s) {
        const size_t a = s.find("CreationDate");
        return s.erase(a, s.find('\n', a) - a);
    };
    EXPECT_EQ(dateless(testsupport::ReadFile(path)), dateless(first));

    // A damaged file leaves the page's filter as it was.
    testsupport::WriteFile(dir / "bad.filter", "not a filter at all");
    const FilterRecord before = FilterPage;
    static std::string bad;
    bad = (dir / "bad.filter").string();
    EXPECT_EQ(Raised([] { FilterLoadInTo(bad.c_str(), &FilterPage, 0); }), 420);
    EXPECT_EQ(0, std::memcmp(&before, &FilterPage, sizeof before));
    EXPECT_EQ(FilterEffect, 80);
    FilterDirectory[0] = 0;
}

} // namespace
