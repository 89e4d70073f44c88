// The 3D page's menu table and its menu file: 225 rows in their order with unique names, and
// every function the shipped pages name is a row of the table (a misspelt one would be a plain
// box that does nothing).
#include "composite3d/actionpage.h"

#include "menu/menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

TEST(ActionMenu, TheShippedPagesNameRowsOfTheTable) {
    std::set<std::string> rows;
    int count = 0;
    for (const MenuFunctionRecord* r = ActionMenuFunctions; r->type != MENU_TYPE_END; ++r, ++count)
        EXPECT_TRUE(rows.insert(r->name).second) << r->name << " twice";
    EXPECT_EQ(count, ACTION_MENU_FUNCTIONS);
    EXPECT_STREQ(ActionMenuFunctions[0].name, "ActionEffects");
    EXPECT_STREQ(ActionMenuFunctions[ACTION_MENU_FUNCTIONS - 1].name, "ActionMultiSampleState");

    std::ifstream file(std::string(ZINTH_COMPOSITE3D_SOURCE) + "/../home/menu/default.composite3d");
    ASSERT_TRUE(file) << "no default.composite3d";
    std::string line;
    int named = 0;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string word;
        if (line.empty() || line[0] != '\t' || !(words >> word) || word.rfind("Action", 0) != 0)
            continue;
        ++named;
        EXPECT_TRUE(rows.count(word)) << word << " is no row of the page";
    }
    EXPECT_GT(named, 100);
}

} // namespace
