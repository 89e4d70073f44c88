// The grain pages' configuration lines and the grain-removal page's setup files: the keywords
// set the directory and extension, a value too long for its buffer is refused and copies nothing,
// a saved setup loads back, and a malformed or missing file, or a name that is no file, leaves
// the node as it was.
#include "grain/grainconfig.h"

#include "base/error.h"
#include "base/message.h"
#include "base/outsidefiletest.h"
#include "base/testhome.h"
#include "grain/degrainpage.h"
#include "grain/graintest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(GrainConfig, KeywordsSetTheDirectoryAndExtensionAndTooLongValuesAreRefused) {
    TestHome home;
    ErrorInit();
    struct Case {
        const char* line;
        int claimed;
        const char* directory;
        const char* extension;
    } const cases[] = {
        {"DeGrain \"/setups/dg\", \"dgr\"", 1, DeGrainDirectory, DeGrainExtension},
        {"ReGrain \"/setups/rg\", \"rgr\"", 1, ReGrainDirectory, ReGrainExtension},
        {"DeGrainFiles \"/x\"", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int claimed = c.line[0] == 'D' ? DeGrainConfig(c.line) : ReGrainConfig(c.line);
        EXPECT_EQ(claimed, c.claimed);
        if (!c.directory) continue;
        EXPECT_EQ(std::string(c.directory), c.line[0] == 'D' ? "/setups/dg" : "/setups/rg");
        EXPECT_EQ(std::string(c.extension), c.line[0] == 'D' ? "dgr" : "rgr");
    }
    // An extension past its 31 characters is a fatal configuration error; a directory too long
    // for the expression reader is refused there already. Neither copies anything.
    const std::string longName(40, 'e'), longPath(2000, 'd');
    ERROR_FatalFlag = 0;
    const std::string tooLongExtension = "DeGrain \"/a\", \"" + longName + "\"";
    EXPECT_EQ(Raised([&] { DeGrainConfig(tooLongExtension.c_str()); }), 289);
    EXPECT_EQ(ERROR_FatalFlag, 1);
    ERROR_FatalFlag = 0;
    const std::string tooLongDirectory = "ReGrain \"/" + longPath + "\", \"x\"";
    EXPECT_NE(Raised([&] { ReGrainConfig(tooLongDirectory.c_str()); }), -1);
    ERROR_FatalFlag = 0;
    EXPECT_EQ(std::string(DeGrainDirectory), "/setups/dg");
    EXPECT_EQ(std::string(DeGrainExtension), "dgr");
    EXPECT_EQ(std::string(ReGrainDirectory), "/setups/rg");
}

TEST(GrainConfig, ASavedSetupLoadsBackAndABadFileOrNoFileChangesNothing) {
    TestHome home;
    ErrorInit();
    GrainProgram program(8, 64, 48);
    DeGrainNode node;
    DeGrainNode* const was = DeGrainActiveNode;
    DeGrainActiveNode = &node;
    std::snprintf(DeGrainDirectory, sizeof DeGrainDirectory, "%s", home.path().c_str());
    std::snprintf(DeGrainExtension, sizeof DeGrainExtension, "degrain");

    node.redGain.value = 30;
    node.blueRadius.value = 12;
    DeGrainSaveSetup("look");
    node.redGain.value = 0;
    node.blueRadius.value = 0;
    DeGrainLoadSetup("look");
    EXPECT_EQ(node.redGain.value, 30);
    EXPECT_EQ(node.blueRadius.value, 12);

    std::ofstream(home / "broken.degrain") << "DeGrainFileVersion 1.0\nRedGain banana\n";
    std::ofstream(home / "other.degrain") << "ReGrainFileVersion 1.0\n";
    node.greenGain.value = 7;
    struct Case {
        const char* name;
        bool raises;
    } const cases[] = {{"broken", true}, {"other", true}, {"missing", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(Raised([&] { DeGrainLoadSetup(c.name); }), -1);
        EXPECT_EQ(node.redGain.value, 30);
        EXPECT_EQ(node.greenGain.value, 7);
        EXPECT_EQ(node.blueRadius.value, 12);
    }
    // Names that are no files at all (a device, a FIFO, a folder, past the bound) end at once.
    OutsideExpectRefused(home / "outside", "degrain",
                         [](const std::string& p) { DeGrainLoadSetup(p.c_str()); });
    EXPECT_EQ(node.redGain.value, 30);
    DeGrainActiveNode = was;
}

} // namespace
