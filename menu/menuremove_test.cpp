// Removing a menu set from the Menus page: the set the program started from (and the set a start
// reads by default) stays with every include file, since the next start reads them; any other
// saved set goes with its include files, leaving the started set whole.
#include "menu/menutesthome.h"

#include "base/library.h"
#include "menu/menusave.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class MenuRemoving : public ::testing::Test, public MenuTestHome {
protected:
    void SetUp() override {
        for (const char* f : {"default.menu", "default.main", "studio.menu", "studio.main",
                              "copy.menu", "copy.vars"})
            testsupport::WriteFile(Dir() / f, "x");
        // The record the Menus page's Remove makes current; Alt held: no confirmation asked.
        record = {buffer, sizeof buffer, 0, MenuRemove, MenuDirectory, "menu"};
        Library = &record;
        LibraryHooks.altHeld = [] { return 4; };
    }
    void TearDown() override {
        LibraryHooks.altHeld = nullptr;
        Library = nullptr;
        std::snprintf(FlexDefault, sizeof FlexDefault, "%s", FLEX_START_SET);
    }
    fs::path Dir() const { return fs::path(MenuDirectory); }
    bool Whole(const char* set) const {
        const std::string s = set;
        return fs::exists(Dir() / (s + ".menu")) && fs::exists(Dir() / (s + ".main"));
    }

    char buffer[LIBRARY_PATH_SIZE] = "";
    LibraryFileRecord record{};
};

TEST_F(MenuRemoving, TheSetsAStartReadsAreRefusedAndOthersGo) {
    // Started with -f studio: both studio (read now) and default (read by a plain start) stay.
    std::snprintf(FlexDefault, sizeof FlexDefault, "studio");
    struct {
        const char* name; // as typed or picked on the page
        const char* set;
    } refused[] = {
        {"studio", "studio"},        {"studio.menu", "studio"},   {"default", "default"},
        {"default.menu", "default"}, {"default.main", "default"}, // an include names the same set
        {"./default", "default"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Raised([&] { MenuRemove(r.name); }), 116);
        EXPECT_NE(std::string(ERROR_Buffer).find(r.set), std::string::npos) << ERROR_Buffer;
        EXPECT_TRUE(Whole("studio"));
        EXPECT_TRUE(Whole("default"));
    }

    // Another saved set still goes, with its include files, and nothing of the started sets.
    EXPECT_EQ(Raised([] { MenuRemove("copy"); }), -1) << ERROR_Buffer;
    EXPECT_FALSE(fs::exists(Dir() / "copy.menu"));
    EXPECT_FALSE(fs::exists(Dir() / "copy.vars"));
    EXPECT_TRUE(Whole("studio"));
    EXPECT_TRUE(Whole("default"));

    // After a plain start, studio is only a saved set like any other.
    std::snprintf(FlexDefault, sizeof FlexDefault, "%s", FLEX_START_SET);
    EXPECT_EQ(Raised([] { MenuRemove("studio"); }), -1) << ERROR_Buffer;
    EXPECT_FALSE(fs::exists(Dir() / "studio.menu"));
    EXPECT_FALSE(fs::exists(Dir() / "studio.main"));
    EXPECT_TRUE(Whole("default"));
}

} // namespace
