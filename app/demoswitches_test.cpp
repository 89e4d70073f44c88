// The demonstration's switches of scripts/run taken together: the configuration copy it writes
// names every device asked for on a line of its own (the Clip library reads both archive
// devices from it), and the simulated deck and recorder each drive cables of their own.
#include "clipmgt/clipmgtcontext.h"
#include "clipmgt/clipmgtinit.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Shown {
    int status = -1;
    std::string said;                // the console, the configuration last
    std::vector<std::string> lines;  // every line said
};

// scripts/run --show-config with the switches and variables given, on a fresh installation.
Shown ShowConfig(const testsupport::TempDir& at, const std::vector<std::string>& vars,
                 const std::vector<std::string>& switches) {
    std::vector<std::string> argv{"/usr/bin/env",
                                  "-u",
                                  "DISPLAY",
                                  "-u",
                                  "ZINTH_CONFIG",
                                  "ZINTH_HOME=" + (at / "home").string(),
                                  "ZINTH_RUN_DIR=" + (at / "run").string()};
    argv.insert(argv.end(), vars.begin(), vars.end());
    argv.push_back("bash");
    argv.push_back((testsupport::SourceDir() / "scripts/run").string());
    argv.push_back("--show-config");
    argv.insert(argv.end(), switches.begin(), switches.end());
    Shown s;
    s.status = testsupport::RunProgram(argv, &s.said);
    std::istringstream in(s.said);
    for (std::string line; std::getline(in, line);)
        s.lines.push_back(line);
    return s;
}

std::vector<std::string> Starting(const Shown& s, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : s.lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

TEST(DemonstrationSwitches, TapeAndRepositoryEachKeepTheirDeviceLine) {
    testsupport::TempDir at;
    const Shown s = ShowConfig(at, {}, {"--tape", "--sim-devices"});
    ASSERT_EQ(s.status, 0) << s.said;
    const std::vector<std::string> devices = Starting(s, "ClipMgtDevice ");
    ASSERT_EQ(devices.size(), 2u) << s.said;
    EXPECT_EQ(devices[0].rfind("ClipMgtDevice \"Tape\", \"/", 0), 0u) << devices[0];
    EXPECT_NE(devices[0].find("/tape.link\""), std::string::npos) << devices[0];
    EXPECT_EQ(devices[1], "ClipMgtDevice \"Vazedadu\", \"KQarchives\"");

    // Read as the program reads them: the tape is the device shown, its link named (not a
    // name in /dev), and the repository is offered beside it.
    clipMgtConfigReset();
    ClipMgtTapeDeviceName[0] = 0;
    ClipMgtRepositoryConfigured = 0;
    for (const std::string& line : devices)
        EXPECT_NE(clipMgtConfig(line.c_str()), 0) << line;
    EXPECT_EQ(ClipMgtDevice, CLIPMGT_DEVICE_TAPE);
    const std::string tape = ClipMgtTapeDeviceName;
    EXPECT_EQ(tape.front(), '/') << tape;
    EXPECT_EQ(tape.substr(tape.size() - 10), "/tape.link");
    EXPECT_EQ(ClipMgtRepositoryConfigured, 1);
    clipMgtConfigReset();
}

TEST(DemonstrationSwitches, TheDeckOnBoardTwoAndTheRecorderOnBoardOneDriveCablesOfTheirOwn) {
    testsupport::TempDir at;
    const Shown s = ShowConfig(
        at, {"ZINTH_DEMO_DECK=1", "ZINTH_DEMO_BOARD=2", "ZINTH_DEMO_RECORDER_VTR=1"}, {});
    ASSERT_EQ(s.status, 0) << s.said;
    // One board runs: the recorder's.
    const std::vector<std::string> boards = Starting(s, "Video ");
    ASSERT_EQ(boards.size(), 1u) << s.said;
    EXPECT_EQ(boards[0], "Video GALILEO, SERIAL1");
    EXPECT_EQ(Starting(s, "Vtr SONY, \"Demo deck\"").size(), 1u) << s.said;
    EXPECT_EQ(Starting(s, "Vtr WSD, \"Demo recorder\"").size(), 1u) << s.said;
    // Each peer's cables, as the console names them.
    std::set<std::string> inputs, outputs;
    for (const char* peer : {"Simulated deck on ", "Simulated login-service recorder on "}) {
        const std::vector<std::string> said = Starting(s, peer);
        ASSERT_EQ(said.size(), 1u) << peer << "\n" << s.said;
        const size_t to = said[0].find("cabled to "), from = said[0].find(" and from ");
        ASSERT_NE(to, std::string::npos) << said[0];
        ASSERT_NE(from, std::string::npos) << said[0];
        inputs.insert(said[0].substr(to + 10, from - to - 10));
        outputs.insert(said[0].substr(from + 10));
    }
    EXPECT_EQ(inputs.size(), 2u) << "two peers drive one input cable:\n" << s.said;
    EXPECT_EQ(outputs.size(), 2u) << "two peers take one output cable:\n" << s.said;
    for (const std::string& cable : inputs)
        EXPECT_EQ(fs::path(cable).parent_path(), at / "run") << cable;
}

} // namespace

namespace {

// The demonstration's audio server hears something: its configuration gives the recorder a tone
// (a recording on the Audio page or with a capture would otherwise keep nothing).
TEST(DemonstrationSwitches, TheAudioServerIsGivenSomethingToRecord) {
    testsupport::TempDir at;
    const Shown s = ShowConfig(at, {}, {"--audio-server"});
    ASSERT_EQ(s.status, 0) << s.said;
    EXPECT_EQ(Starting(s, "AudioDevice \"Zozuv\"").size(), 1u) << s.said;
    const std::string cfg = testsupport::ReadFile(at / "home/audioserver.cfg");
    std::istringstream in(cfg);
    int inputs = 0;
    for (std::string line; std::getline(in, line);)
        inputs += line.rfind("tone ", 0) == 0 || line.rfind("source ", 0) == 0 ||
                  line.rfind("line-in ", 0) == 0;
    EXPECT_EQ(inputs, 1) << cfg;
}

} // namespace
