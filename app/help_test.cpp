// The -h answer of the workstation and of each command-line tool: it works on a machine with
// nothing set up (no installation directory, no display), ends with status 0 after printing on the
// standard output, names every option and environment variable the program reads, and points to
// the operator's guide. The workstation's list is checked against its own option parser too, so
// that an option added to one and not the other is caught.
#include "app/apprun.h"
#include "app/options.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Tool {
    const char* program;
    std::vector<std::string> names; // options and environment variables the help must name
};

const Tool Tools[] = {
    {"zinth",
     {"-a",
      "-c file",
      "-d",
      "-f file",
      "-i",
      "-k",
      "-l",
      "-L",
      "-m",
      "-p n",
      "-r",
      "-s",
      "-u uid",
      "-v",
      "-B",
      "-C",
      "-F",
      "-T n",
      "-P n",
      "-h",
      "ZINTH_HOME",
      "ZINTH_CONFIG",
      "ZINTH_MENU",
      "ZINTH_RUN_DIR",
      "DISPLAY",
      "KQ_DONT_CATCH_ERROR_SIGNALS",
      "KQ_STATUS_TRACE",
      "KQ_STATUS_ABORT",
      "KQ_NO_SURFACE_OPTIMIZATION",
      "WF_GAMMA",
      "WF_JOB_NUM",
      "LOGNAME",
      "NLSPATH",
      "TDILANG",
      "NLSDEBUG",
      "LIBIMPACT_SERIOUS_ERROR_DEBUG",
      "REMOTE_SAM",
      "HOST",
      "SCSIVIDEO_CMD",
      "SCSIVIDEO_DEBUG",
      "SCSIVIDEO_MASTER",
      "ZUZ_HOME"}},
    {"pixcopy",
     {"-f",
      "-c",
      "-m",
      "-o",
      "-s",
      "-d",
      "-l",
      "-w",
      "-v",
      "-b",
      "-i",
      "-e",
      "-k",
      "-q",
      "-t",
      "-h",
      "infile outfile",
      "Supported formats",
      "WF_GAMMA",
      "TDILANG"}},
    {"pixinfo", {"-f format", "-h", "Supported formats", "TDILANG"}},
    {"framepush",
     {"clipname filename [ start stop ]", "ZINTH_HOME", "ZINTH_CONFIG", "ZINTH_RUN_DIR"}},
    {"fsvol",
     {"init VOLUME", "mkpart", "info", "write", "read", "id VOLUME", "segments", "check",
      "--block-device", "--master", "ZINTH_RUN_DIR", "-h, --help"}},
};

TEST(Help, EveryProgramAnswersDashHWithItsOptionsEnvironmentAndTheGuide) {
    for (const Tool& t : Tools) {
        SCOPED_TRACE(t.program);
        const std::string exe = (testsupport::BinDir() / t.program).string();
        // No environment at all: no installation directory, no display.
        AppRun r;
        if (std::string(t.program) == "zinth") {
            r = RunZinth({"-h"}, {}, 20);
            EXPECT_EQ(r.err, "");
        } else {
            r.status = testsupport::RunProgram({"/usr/bin/env", "-i", exe, "-h"}, &r.out);
        }
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("docs/guide.md"), std::string::npos) << r.out;
        for (const std::string& n : t.names)
            EXPECT_NE(r.out.find(n), std::string::npos) << n << " not in:\n" << r.out;
    }
}

// Every option the workstation's help lists is one its parser takes, with the argument the help
// names; and the parser refuses the letters the help does not list.
TEST(Help, TheWorkstationsListMatchesItsParser) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    InitPrintHelp(out, "zinth");
    std::fclose(out);
    std::istringstream lines(text);
    std::free(text);
    std::string listed;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream words(line);
        std::string option, argument;
        words >> option >> argument;
        ASSERT_EQ(option.size(), 2u) << line;
        listed += option[1];
        std::vector<std::string> args = {"zinth", option};
        // An option with an argument names it in lower case ("file", "n", "uid").
        const bool takesOne = argument == "file" || argument == "n" || argument == "uid";
        if (takesOne) args.push_back("2");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ProgramOptions o = InitReadOptions(int(args.size()), argv.data(), 1, 1);
        EXPECT_FALSE(o.usage) << line;
        // Taken without its argument, an option that needs one is refused.
        if (takesOne) {
            argv.erase(argv.end() - 2);
            EXPECT_TRUE(InitReadOptions(int(argv.size()) - 1, argv.data(), 1, 1).usage) << line;
        }
    }
    for (char c = 'A'; c <= 'z'; ++c) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || listed.find(c) != std::string::npos)
            continue;
        std::string arg = std::string("-") + c;
        char* argv[] = {const_cast<char*>("zinth"), arg.data(), nullptr};
        EXPECT_TRUE(InitReadOptions(2, argv, 1, 1).usage) << arg << " is taken but not listed";
    }
}

} // namespace
