// The clip-management page's operations over a real framestore: the add / replace / rename
// question when a saved name exists, entries that name a library or the whole partition, the
// device pop-up's offer, library renames through the list, and every record of the page in its
// table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/error.h"
#include "base/message.h"
#include "clipmgt/cliplibraries.h"
#include "clipmgt/clipmgtactions.h"
#include "clipmgt/clipmgtinit.h"
#include "clipmgt/clipmgtmsg.h"
#include "clipmgt/clipmgtpage.h"
#include "clipmgt/clipmgtvolume.h"
#include "clipmgt/collectionentry.h"

namespace {

namespace fs = std::filesystem;

class PageActions : public clipmgttest::VolumeDesk {
protected:
    void SetUp() override {
        clipmgttest::VolumeDesk::SetUp();
        clipMgtBuildLibraryTable();
        ClipMgtShowArchive = 0;
        ClipMgtAsk = [] {
            ++Asked;
            return Answer;
        };
        Asked = 0;
    }
    void TearDown() override {
        clipMgtDropPending();
        resetDevice(ClipMgtLibraryContext);
        resetDevice(ClipMgtArchiveContext);
        ClipMgtShowArchive = 0;
        ClipMgtAsk = nullptr;
        clipmgttest::VolumeDesk::TearDown();
    }
    // The current library's top entries as "Class name".
    std::vector<std::string> Entries() {
        checkCatalog(ClipMgtLibraryContext);
        std::vector<std::string> names;
        CatalogEntry* root = ClipMgtLibraryContext.manager->getCatalog();
        for (int i = 0; i < root->getNbEntries(); ++i)
            names.push_back(std::string(root->childAt(i)->getDisplayClassName()) + " " +
                            root->childAt(i)->getDisplayName());
        resetFastDevice(ClipMgtLibraryContext);
        return names;
    }
    // A desktop entry of the reels saved under the name, with the question answered so.
    void SaveDesktop(const char* name, int answer) {
        Answer = answer;
        clipMgtNameEntry(clipMgtMakeEntry(CLIPMGT_SAVE_DESKTOP, nullptr, -1));
        clipMgtSaveNamed(name);
    }
    static inline int Asked = 0, Answer = 0;
};

// The page's table holds each of its records once, whichever file defines it.
TEST(ClipMgtPageTable, EveryRecordOfThePageOnce) {
    std::istringstream names(
        "ClipMgtExit ClipMgtEnter ClipMgtAuxMsgArea ClipMgtMsgArea ClipMgtAutoSave "
        "ClipMgtUndoDesktop ClipMgtUndoEnabled ClipMgtDeviceIndex ClipMgtDevice "
        "ClipMgtFileDeviceName ClipMgtTapeDeviceName ClipMgtTapeDeviceCapacity "
        "ClipMgtTapeDeviceCapacityOther ClipMgtVtrDeviceLength ClipMgtVazedaduDeviceLength "
        "ClipMgtCompatibilityMode ClipMgtFind ClipMgtCopyFramesLocally "
        "ClipMgtProjectSelectionMenuOn ClipMgtAddOrReplaceOn ClipMgtSaveOn ClipMgtRepositoryOn "
        "ClipMgtAddOption "
        "ClipMgtSaveModeArchiving ClipMgtSaveModeLibrary ClipMgtSaveToLibrary "
        "ClipMgtSaveNameAbort ClipMgtSaveReelToLibrary ClipMgtSaveDesktopToLibrary "
        "ClipMgtSaveToArchive ClipMgtSaveFromLibrary ClipMgtSaveFromLibraryExit "
        "ClipMgtSaveFromLibraryProcess ClipMgtLoadFromLibrary ClipMgtLoadFromArchive "
        "ClipMgtLoadExit ClipMgtLoadOnDesktopProcess ClipMgtLoadInLibraryProcess "
        "ClipMgtRemoveFromLibrary ClipMgtRemoveFromArchive ClipMgtRemoveExit "
        "ClipMgtRemoveProcess ClipMgtKeepProcess ClipMgtFormatArchive ClipMgtCloseArchive "
        "ClipMgtArchiveName ClipMgtArchiveComment ClipMgtDeviceOpen ClipMgtEntryBackground "
        "ClipMgtEntryOutline ClipMgtEntrySelectedFlag ClipMgtEntrySlate ClipMgtEntryInfo "
        "ClipMgtEntryName ClipMgtEntryDescription ClipMgtEntryCreationDate ClipMgtEntryPop "
        "ClipMgtDisplayMode ClipMgtChangePage ClipMgtScrollbar ClipMgtScrollbarSlider "
        "ClipMgtCollapseAll ClipMgtExpandAll ClipMgtSelectAll ClipMgtUnselectAll "
        "ClipMgtProjectSelection ClipMgtProjectSelectionWithNew");
    int count = 0;
    for (std::string name; names >> name; ++count) {
        int found = 0;
        for (const MenuFunctionRecord* r = ClipMgtMenuFunctions; r->type != MENU_TYPE_END; ++r)
            found += name == r->name;
        EXPECT_EQ(found, 1) << name;
    }
    EXPECT_EQ(count, 67);
}

TEST_F(PageActions, AnExistingNameIsAddedReplacedRenamedOrLeftAsAnswered) {
    desk_->Clip("shot", 2, {frames_[0], frames_[1]}, 1000);
    SaveDesktop("desk", CLIPMGT_ANSWER_ADD);
    EXPECT_EQ(Asked, 0); // a new name asks nothing
    const std::vector<std::string> one = {"Desktop desk"};
    ASSERT_EQ(Entries(), one);

    struct {
        int answer;
        std::vector<std::string> after;
    } cases[] = {
        {CLIPMGT_ANSWER_CANCEL, {"Desktop desk"}},
        {CLIPMGT_ANSWER_ADD, {"Desktop desk", "Desktop desk"}},
        {CLIPMGT_ANSWER_REPLACE, {"Desktop desk"}}, // both earlier ones go
    };
    for (const auto& c : cases) {
        const int asked = Asked;
        SaveDesktop("desk", c.answer);
        EXPECT_EQ(Asked, asked + 1) << c.answer;
        EXPECT_EQ(Entries(), c.after) << c.answer;
        EXPECT_EQ(clipMgtPendingEntry(), nullptr) << c.answer;
    }

    // Rename: nothing is added, the entry stays pending for the name typed again.
    EXPECT_THROW(SaveDesktop("desk", CLIPMGT_ANSWER_RENAME), ErrorJump);
    ASSERT_NE(clipMgtPendingEntry(), nullptr);
    EXPECT_EQ(Entries(), one);
    clipMgtSaveNamed("desk two");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Desktop desk", "Desktop desk two"}));
}

TEST_F(PageActions, SavingTheDesktopAsksFirstAndTheModeFallsBack) {
    desk_->Clip("shot", 2, {frames_[0]}, 1000);
    // A clip or reel mode is remembered; asking nothing.
    ClipMgtSaveModeLibrary = CLIPMGT_SAVE_REEL;
    clipMgtSaveModePicked();
    EXPECT_EQ(Asked, 0);

    struct {
        int answer;
        bool pending;
    } cases[] = {{CLIPMGT_ANSWER_CANCEL, false}, {CLIPMGT_ANSWER_ADD, true}};
    for (const auto& c : cases) {
        Answer = c.answer;
        ClipMgtSaveModeLibrary = CLIPMGT_SAVE_DESKTOP;
        EXPECT_THROW(clipMgtSaveModePicked(), ErrorJump) << c.answer; // ends silently
        EXPECT_EQ(ClipMgtSaveModeLibrary, CLIPMGT_SAVE_REEL) << c.answer;
        EXPECT_EQ(ClipMgtSaveOn, 0) << c.answer;
        ASSERT_EQ(clipMgtPendingEntry() != nullptr, c.pending) << c.answer;
    }
    // The yes names the desktop entry: typed and saved, it is in the library.
    EXPECT_TRUE(clipMgtPendingEntry()->isA(CM_CLASS_DESKTOP_ENTRY));
    clipMgtSaveNamed("evening");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Desktop evening"}));
}

TEST_F(PageActions, TheSameEntrySavedAgainIsAddedWithoutAQuestion) {
    MoClip* shot = desk_->Clip("shot", 2, {frames_[0]}, 1000);
    ArchiveEntry* e = clipMgtMakeEntry(CLIPMGT_SAVE_CLIP, shot, 2);
    e->ref();
    Answer = CLIPMGT_ANSWER_CANCEL;
    clipMgtNameEntry(e);
    clipMgtSaveNamed("shot");
    clipMgtNameEntry(e);
    clipMgtSaveNamed("shot");
    e->unref();
    EXPECT_EQ(Asked, 0);
    EXPECT_EQ(Entries().size(), 1u); // the library holds the clip once
}

TEST_F(PageActions, LibraryAndPartitionEntriesHoldTheLibraries) {
    MoClip* shot = desk_->Clip("shot", 2, {frames_[0], frames_[1]}, 1000);
    ASSERT_EQ(clipMgtSaveClipToLibrary(shot), 0);
    clipMgtNewLibrary("second");
    ASSERT_EQ(clipMgtSaveClipToLibrary(shot), 0);
    ClipMgtLibraryIndex = 0;

    ArchiveEntry* library = clipMgtMakeEntry(CLIPMGT_SAVE_LIBRARY, nullptr, -1);
    ASSERT_NE(library, nullptr);
    library->ref();
    EXPECT_TRUE(library->isA(CM_CLASS_CATALOG_ENTRY));
    EXPECT_EQ(static_cast<CollectionEntry*>(library)->getNbEntries(), 1);
    checkCatalog(ClipMgtLibraryContext);
    // A copy under an id of its own, so that it can be saved beside its original.
    EXPECT_FALSE(library->getId() == ClipMgtLibraryContext.manager->getCatalog()->getId());
    resetFastDevice(ClipMgtLibraryContext);
    library->unref();

    ArchiveEntry* partition = clipMgtMakeEntry(CLIPMGT_SAVE_PARTITION, nullptr, -1);
    ASSERT_NE(partition, nullptr);
    partition->ref();
    EXPECT_TRUE(partition->isA(CM_CLASS_PARTITION_ENTRY));
    EXPECT_EQ(static_cast<CollectionEntry*>(partition)->getNbEntries(), 3); // the desktop too
    EXPECT_NE(std::string(partition->getName()).find(" : "), std::string::npos);
    EXPECT_EQ(ClipMgtLibraryIndex, 0); // the current library comes back
    partition->unref();
}

TEST_F(PageActions, TheDevicePopupOffersFileAndTapeAndFallsBackToTheFile) {
    int kinds[4];
    ASSERT_EQ(clipMgtOfferedDevices(kinds), 2);
    EXPECT_EQ(kinds[0], CLIPMGT_DEVICE_FILE);
    EXPECT_EQ(kinds[1], CLIPMGT_DEVICE_TAPE);
    const struct {
        int configured, chosen;
    } rows[] = {{CLIPMGT_DEVICE_FILE, CLIPMGT_DEVICE_FILE},
                {CLIPMGT_DEVICE_TAPE, CLIPMGT_DEVICE_TAPE},
                {CLIPMGT_DEVICE_VTR, CLIPMGT_DEVICE_FILE},
                {CLIPMGT_DEVICE_REPOSITORY, CLIPMGT_DEVICE_FILE}};
    for (const auto& r : rows)
        EXPECT_EQ(clipMgtChosenDevice(r.configured), r.chosen) << r.configured;
}

TEST_F(PageActions, ALibraryRenamedThroughItsRootKeepsNamesUnique) {
    // The default library keeps its name.
    CatalogEntry* defaultRoot = clipMgtShownCatalog();
    ASSERT_NE(defaultRoot, nullptr);
    EXPECT_THROW(clipMgtStartRename(defaultRoot), ErrorJump);
    resetFastDevice(ClipMgtLibraryContext);

    clipMgtNewLibrary("takes");
    clipMgtNewLibrary("other");
    ClipMgtLibraryIndex = 1;
    CatalogEntry* root = clipMgtShownCatalog();
    ASSERT_NE(root, nullptr);
    root->ref();
    // Another library's name is refused; table and files stay.
    EXPECT_THROW(clipMgtRenameEntry(root, "other"), ErrorJump);
    EXPECT_STREQ(clipMgtLibraryName(1), "takes");
    EXPECT_TRUE(fs::exists(InClipDirectory("takes.library")));
    // A name that cleans to nothing changes nothing.
    clipMgtRenameEntry(root, "#?");
    EXPECT_STREQ(clipMgtLibraryName(1), "takes");
    root->unref();

    root = clipMgtShownCatalog();
    root->ref();
    clipMgtRenameEntry(root, "best takes");
    root->unref();
    EXPECT_STREQ(clipMgtLibraryName(1), "best takes");
    EXPECT_TRUE(fs::exists(InClipDirectory("best_takes.library")));
    EXPECT_FALSE(fs::exists(InClipDirectory("takes.library")));
    checkCatalog(ClipMgtLibraryContext);
    EXPECT_STREQ(ClipMgtLibraryContext.manager->getCatalog()->getName(), "best takes");
    resetFastDevice(ClipMgtLibraryContext);
}

// A change whose catalogue cannot be written back is the operator's error, not a success, and
// the library on disk keeps what it held: the clip directory is made read-only for a child that
// has given up root's right to write anywhere.
TEST_F(PageActions, ARenameThatCannotReachTheDiskIsAnErrorAndChangesNothing) {
    desk_->Clip("shot", 2, {frames_[0], frames_[1]}, 1000);
    SaveDesktop("desk", CLIPMGT_ANSWER_ADD);
    const std::vector<std::string> before = {"Desktop desk"};
    ASSERT_EQ(Entries(), before);
    const fs::path dir = fs::path(InClipDirectory("x")).parent_path();
    const fs::perms kept = fs::status(dir).permissions();
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        clipmgttest::DropPermissionOverrides();
        checkCatalog(ClipMgtLibraryContext);
        ArchiveEntry* entry = ClipMgtLibraryContext.manager->getCatalog()->childAt(0);
        entry->ref();
        int status = 1;
        try {
            clipMgtRenameEntry(entry, "renamed");
        } catch (const ErrorJump&) {
            status = 0;
        }
        _exit(status);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    fs::permissions(dir, kept);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rename was not refused";
    EXPECT_EQ(Entries(), before);
}

} // namespace

namespace {

// Runs the page's action of that name with the pressed item carrying its own value.
void RunAction(const char* name, int own) {
    MenuItemRecord item{};
    item.flags = MENU_ITEM_OWN_VALUE;
    item.ownValue = own;
    MenuItemRecord* pressed = PickItem;
    PickItem = &item;
    for (const MenuFunctionRecord* r = ClipMgtMenuFunctions; r->type != MENU_TYPE_END; ++r)
        if (std::string(r->name) == name && r->action) r->action();
    PickItem = pressed;
}

// The frame numbers of the clips on a reel, clip by clip.
std::vector<std::vector<int>> ReelFrames(int reel) {
    std::vector<std::vector<int>> clips;
    for (const ClipRecord* c : Clip[size_t(reel)]) {
        std::vector<int> frames;
        for (int i = 0; i < c->Frames; ++i)
            frames.push_back(c->table[i].No);
        clips.push_back(frames);
    }
    return clips;
}

} // namespace

// A library clip loaded twice, onto reel 4 and then onto reel 3, is on both reels as two clips
// of their own that share its frames: the first load stays. Each frame is then held once by the
// library and once by each clip; erasing one reel gives back only that clip's references.
TEST_F(PageActions, ALibraryClipLoadedTwiceIsTwoClipsSharingItsFrames) {
    const std::vector<int> frames = {frames_[0], frames_[1], frames_[2]};
    auto Refs = [](int f) { return getCurrentFrameRefMap()->getRef(f); };
    MoClip* pushed = desk_->Clip("pushed", 0, frames, 1000);
    ASSERT_EQ(clipMgtSaveClipToLibrary(pushed), 0);
    ReelErase(0);
    // Held by the library (and by the fixture that made them): each clip adds one.
    const int held = Refs(frames[0]);
    for (int f : frames)
        ASSERT_EQ(Refs(f), held) << "frame " << f;

    for (int reel : {3, 2}) {
        SCOPED_TRACE("onto reel " + std::to_string(reel + 1));
        RunAction("ClipMgtLoadFromLibrary", reel);
        CatalogEntry* root = clipMgtShownCatalog();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getNbEntries(), 1);
        root->childAt(0)->setSelectedFlag(1, 0);
        RunAction("ClipMgtLoadOnDesktopProcess", 0);
        EXPECT_EQ(ReelFrames(reel), (std::vector<std::vector<int>>{frames}));
    }
    EXPECT_EQ(ReelFrames(3), (std::vector<std::vector<int>>{frames})) << "the first load left";
    ASSERT_EQ(Clip[3].size(), 1u);
    ASSERT_EQ(Clip[2].size(), 1u);
    MoClip* first = Clip[3][0]->SoftClip;
    MoClip* second = Clip[2][0]->SoftClip;
    ASSERT_NE(first, second);
    EXPECT_FALSE(first->who() == second->who());
    EXPECT_STREQ(second->getName(), "pushed2") << "the second clip has a name of its own";
    EXPECT_TRUE(second->isA(first->whatIs()));
    EXPECT_EQ(MoClip::getServer()->lookup(second->who()), second);
    for (int f : frames)
        EXPECT_EQ(Refs(f), held + 2) << "frame " << f;

    ReelErase(3);
    EXPECT_EQ(ReelFrames(2), (std::vector<std::vector<int>>{frames}));
    for (int f : frames)
        EXPECT_EQ(Refs(f), held + 1) << "frame " << f;
    // Both clips saved with the desktop come back from it as two.
    RunAction("ClipMgtLoadFromLibrary", 3);
    clipMgtShownCatalog()->childAt(0)->setSelectedFlag(1, 0);
    RunAction("ClipMgtLoadOnDesktopProcess", 0);
    ASSERT_EQ(clipMgtSaveDesktop(), 0);
    ReelsClear();
    ASSERT_EQ(clipMgtLoadDesktop(), 0);
    EXPECT_EQ(ReelFrames(3), (std::vector<std::vector<int>>{frames}));
    EXPECT_EQ(ReelFrames(2), (std::vector<std::vector<int>>{frames}));
    for (int f : frames)
        EXPECT_EQ(Refs(f), held + 2) << "frame " << f;
}

namespace {

// A catalogue entry of the shown library by its name.
ArchiveEntry* ShownEntry(const char* name) {
    CatalogEntry* root = clipMgtShownCatalog();
    for (int i = 0; root && i < root->getNbEntries(); ++i)
        if (std::string(root->childAt(i)->getDisplayName()) == name) return root->childAt(i);
    return nullptr;
}

} // namespace

// What the operator selected before Load from library is what the load takes (the catalogue is
// shown afresh with that selection), and the page says what came onto the reels: the clip by
// name, a count, or that nothing came. Load on desktop with nothing selected is refused.
TEST_F(PageActions, ALoadTakesTheSelectionMadeBeforeItAndTellsWhatItLoaded) {
    MessageInit(); // the page's words come from the home's message texts
    for (const char* name : {"alpha", "beta"})
        ASSERT_EQ(clipMgtSaveClipToLibrary(desk_->Clip(name, 0, {frames_[0], frames_[1]}, 1000)),
                  0);
    // A reel entry of an empty reel: selected, it loads no clip.
    clipMgtSetContext(0);
    clipMgtNameEntry(clipMgtMakeEntry(CLIPMGT_SAVE_REEL, nullptr, 9));
    clipMgtSaveNamed("empty reel");
    ReelErase(0);
    clipMgtSetContext(0);
    ASSERT_NE(clipMgtShownCatalog(), nullptr);

    struct Case {
        std::vector<const char*> selected;
        int reel;
        const char* told;
        size_t onReel;
    } cases[] = {
        {{"alpha"}, 5, "Clip alpha loaded onto reel 6.", 1},
        {{"alpha", "beta"}, 6, "2 clips loaded onto reel 7.", 2},
        {{"empty reel"}, 7, "No clip loaded: the selection holds none.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        clipMgtShownCatalog()->setSelectedFlag(0, 0);
        for (const char* name : c.selected) {
            ArchiveEntry* e = ShownEntry(name);
            ASSERT_NE(e, nullptr) << name;
            e->setSelectedFlag(1, 0);
        }
        RunAction("ClipMgtLoadFromLibrary", c.reel);
        for (const char* name : {"alpha", "beta", "empty reel"}) {
            const bool wanted = std::find_if(c.selected.begin(), c.selected.end(), [&](auto s) {
                                    return std::string(s) == name;
                                }) != c.selected.end();
            ASSERT_NE(ShownEntry(name), nullptr) << name;
            EXPECT_EQ(ShownEntry(name)->selected != 0, wanted) << name << " after the load's show";
        }
        RunAction("ClipMgtLoadOnDesktopProcess", 0);
        EXPECT_EQ(Clip[size_t(c.reel)].size(), c.onReel);
        EXPECT_STREQ(MessageBuffer, c.told);
    }
    if (!Clip[5].empty()) {
        EXPECT_STREQ(Clip[5][0]->name, "alpha");
    }
    clipMgtShownCatalog()->setSelectedFlag(0, 0);
    RunAction("ClipMgtLoadFromLibrary", 8);
    try {
        RunAction("ClipMgtLoadOnDesktopProcess", 0);
        ADD_FAILURE() << "a load of nothing was not refused";
    } catch (const ErrorJump&) {
        EXPECT_STREQ(ClipMgtMsgArea, "NOTHING SELECTED.");
    }
    EXPECT_TRUE(Clip[8].empty());
}

// A clip loaded onto the desktop while another clip on the reels holds its name takes that name
// numbered, whether it comes as a second clip of one on the reels or as a clip of its own from
// its segment; the page tells the name it took, the clip already there keeps its own, and a
// load that clashes with nothing keeps the library's name.
TEST_F(PageActions, AClipLoadedBesideOneOfItsNameTakesANumberedName) {
    MessageInit();
    ASSERT_EQ(clipMgtSaveClipToLibrary(desk_->Clip("dusk", 2, {frames_[0], frames_[1]}, 1000)), 0);
    ASSERT_EQ(clipMgtSaveClipToLibrary(desk_->Clip("dawn", 4, {frames_[2]}, 1001)), 0);
    ReelErase(4);
    // Another clip of the library clip's name, not the one saved.
    desk_->Clip("dawn", 5, {frames_[3]}, 1002);

    struct Case {
        const char* entry;
        int reel;
        const char* named;
        const char* told;
    } cases[] = {
        {"dusk", 15, "dusk2", "Clip dusk2 loaded onto reel 16."},
        {"dusk", 15, "dusk3", "Clip dusk3 loaded onto reel 16."},
        {"dawn", 8, "dawn2", "Clip dawn2 loaded onto reel 9."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        RunAction("ClipMgtLoadFromLibrary", c.reel);
        ASSERT_NE(clipMgtShownCatalog(), nullptr);
        clipMgtShownCatalog()->setSelectedFlag(0, 0);
        ArchiveEntry* e = ShownEntry(c.entry);
        ASSERT_NE(e, nullptr);
        e->setSelectedFlag(1, 0);
        RunAction("ClipMgtLoadOnDesktopProcess", 0);
        ASSERT_FALSE(Clip[size_t(c.reel)].empty());
        EXPECT_STREQ(Clip[size_t(c.reel)].back()->name, c.named);
        EXPECT_STREQ(Clip[size_t(c.reel)].back()->SoftClip->getName(), c.named);
        EXPECT_STREQ(MessageBuffer, c.told);
    }
    ASSERT_EQ(Clip[2].size(), 1u);
    EXPECT_STREQ(Clip[2][0]->name, "dusk");
    ASSERT_EQ(Clip[5].size(), 1u);
    EXPECT_STREQ(Clip[5][0]->name, "dawn");
    EXPECT_NE(ShownEntry("dusk"), nullptr) << "the library's entry keeps its name";

    // With the other clips gone, a load takes the library's name as it is.
    ReelErase(15);
    ReelErase(2);
    RunAction("ClipMgtLoadFromLibrary", 10);
    clipMgtShownCatalog()->setSelectedFlag(0, 0);
    ShownEntry("dusk")->setSelectedFlag(1, 0);
    RunAction("ClipMgtLoadOnDesktopProcess", 0);
    ASSERT_EQ(Clip[10].size(), 1u);
    EXPECT_STREQ(Clip[10][0]->name, "dusk");
}

// A clip saved into a file archive and loaded back while it is still on the reels comes as a
// second clip of its own, as it does from a library: the clip on the reels stays where it was,
// and the loaded one holds the archive's copy of its frames under a numbered name.
TEST_F(PageActions, AnArchiveClipLoadedWhileOnTheReelsLeavesTheOneOnTheReels) {
    MessageInit();
    const std::vector<int> frames = {frames_[0], frames_[1]};
    MoClip* shot = desk_->Clip("shot", 2, frames, 1000);
    ClipMgtArchiveContext.deviceKind = CLIPMGT_DEVICE_FILE;
    std::snprintf(ClipMgtFileDeviceName, sizeof ClipMgtFileDeviceName, "%s",
                  InClipDirectory("reels.arc").c_str());
    checkDevice(ClipMgtArchiveContext, 1, 0);
    ASSERT_TRUE(ClipMgtArchiveContext.manager->format("reels", "Archive", "", 0).ok());
    ASSERT_TRUE(ClipMgtArchiveContext.manager->updateCatalog().ok());
    ClipMgtShowArchive = 1;
    clipMgtNameEntry(clipMgtMakeEntry(CLIPMGT_SAVE_CLIP, shot, 2));
    clipMgtSaveNamed("shot");
    ASSERT_NE(ShownEntry("shot"), nullptr);

    // The destination as the reel buttons give it (the archive's own load asks on the reels).
    ClipMgtShowArchive = 0;
    RunAction("ClipMgtLoadFromLibrary", 0);
    ClipMgtShowArchive = 1;
    ASSERT_NE(clipMgtShownCatalog(), nullptr);
    clipMgtShownCatalog()->setSelectedFlag(0, 0);
    ShownEntry("shot")->setSelectedFlag(1, 0);
    RunAction("ClipMgtLoadOnDesktopProcess", 0);

    ASSERT_EQ(Clip[2].size(), 1u) << "the clip on reel 3 went";
    EXPECT_EQ(Clip[2][0]->SoftClip, shot);
    EXPECT_EQ(ReelFrames(2), (std::vector<std::vector<int>>{frames}));
    ASSERT_EQ(Clip[0].size(), 1u);
    EXPECT_NE(Clip[0][0]->SoftClip, shot);
    EXPECT_FALSE(Clip[0][0]->SoftClip->who() == shot->who());
    EXPECT_STREQ(Clip[0][0]->name, "shot2");
    ASSERT_EQ(Clip[0][0]->Frames, 2);
    EXPECT_STREQ(MessageBuffer, "Clip shot2 loaded onto reel 1.");
}
