// The command line: option effects, the toggles against the settings in force, the chunk-size
// bounds, and the usage text.
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds the argument vector a main function would receive and hands it to the parser. The two log
// values are the settings in force before any option is read, by default a log that is on and
// truncating. The list is taken by value because the program name is added to it and the parser
// gets writable characters.
ProgramOptions Read(std::vector<std::string> args, int logActive = 1, int logInitalise = 1) {
    // This must come before the pointers are collected: inserting moves the strings, and a short
    // string keeps its characters inside itself, so earlier pointers would dangle.
    args.insert(args.begin(), "zinth");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The closing null follows the C convention and is left out of the count passed below.
    argv.push_back(nullptr);
    return InitReadOptions(int(args.size()), argv.data(), logActive, logInitalise);
}

TEST(Options, EachOptionSetsItsSetting) {
    ProgramOptions o = Read({"-a", "-c", "studio", "-d", "-f",  "edit", "-i", "-k", "-m", "-p",
                             "3",  "-r", "-s",     "-u", "501", "-v",   "-B", "-F", "-P", "2"});
    EXPECT_FALSE(o.usage);
    EXPECT_EQ(o.audioCleanUp, 1);
    EXPECT_STREQ(o.config, "studio");
    EXPECT_EQ(o.debug, 1);
    EXPECT_STREQ(o.menu, "edit");
    EXPECT_EQ(o.partitionInit, 1);
    // A switch may also clear its setting: this one and videoBlank end at 0.
    EXPECT_EQ(o.frameCache, 0);
    EXPECT_EQ(o.mouse, 1);
    EXPECT_EQ(o.processors, 3);
    EXPECT_EQ(o.reelsInit, 1);
    EXPECT_EQ(o.speed, 1);
    EXPECT_EQ(o.realUser, 501);
    EXPECT_EQ(o.volumeInit, 1);
    EXPECT_EQ(o.videoBlank, 0);
    EXPECT_EQ(o.installFonts, 1);
    EXPECT_EQ(o.partition, 2);

    // Without options the two numbers stay at -1, which tells "not given" from a real 0.
    ProgramOptions none = Read({});
    EXPECT_EQ(none.partition, -1);
    EXPECT_EQ(none.realUser, -1);
    EXPECT_EQ(none.maxChunk, 4096u);
    EXPECT_STREQ(none.config, "");
}

TEST(Options, NamesAreCutToWhatTheSettingsHold) {
    std::string longName(400, 'n');
    ProgramOptions o = Read({"-c", longName, "-f", longName});
    EXPECT_EQ(std::string(o.config), std::string(254, 'n'));
    EXPECT_EQ(std::string(o.menu), std::string(254, 'n'));
}

// Both bounds are exclusive: 101 and 65534 are taken, while 100 and 65535 leave the default of
// 4096, as do negative and non-numeric arguments.
TEST(Options, ChunkSizeIsTakenOnlyStrictlyBetweenItsBounds) {
    struct {
        const char* arg;
        unsigned chunk;
    } cases[] = {
        {"100", 4096}, {"101", 101},  {"65534", 65534}, {"65535", 4096},
        {"-5", 4096},  {"abc", 4096}, {"8192", 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        EXPECT_EQ(Read({"-T", c.arg}).maxChunk, c.chunk);
    }
}

// Each option is judged by the log state passed in, not by what an earlier option made of it. From
// 1, 1 the pair -L -l gives 0, 0: -L turns the log off, then -l still sees a log that was on and
// flips only the truncate setting.
TEST(Options, LogAndCursorSwitchesToggleWhatWasInForce) {
    struct {
        std::vector<std::string> args;
        int active, initalise;
        int logActive, logInitalise;
    } cases[] = {
        {{"-l"}, 1, 1, 1, 0},       // log on: append instead of truncate
        {{"-L"}, 1, 1, 0, 1},       // log on: off
        {{"-l", "-l"}, 1, 1, 1, 1}, // toggled twice
        {{"-l"}, 0, 0, 1, 0},       // log off: on, keeping the truncate setting
        {{"-L"}, 0, 0, 1, 1},       // log off: on, truncating
        {{"-L", "-l"}, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        ProgramOptions o = Read(c.args, c.active, c.initalise);
        EXPECT_EQ(o.logActive, c.logActive) << c.args[0] << " from " << c.active;
        EXPECT_EQ(o.logInitalise, c.logInitalise) << c.args[0] << " from " << c.active;
    }
    EXPECT_EQ(Read({"-C"}).cursorToggles, 1);
    // The value is a parity, not a count, so a second -C cancels the first.
    EXPECT_EQ(Read({"-C", "-C"}).cursorToggles, 0);
}

// The first offender is the one named, and it is named whole: -xm stays reported although -q
// follows.
TEST(Options, UnknownOptionsMarkTheUsageAfterEverythingIsRead) {
    struct {
        std::vector<std::string> args;
        const char* named;
    } cases[] = {
        {{"-d", "-x", "-m"}, "-x"},
        {{"-dx"}, "-dx"},
        {{"-xm", "-q"}, "-xm"},
        {{"-p"}, "-p"}, // an option without its argument
    };
    for (const auto& c : cases) {
        ProgramOptions o = Read(c.args);
        EXPECT_TRUE(o.usage);
        EXPECT_STREQ(o.unknown, c.named);
    }
    ProgramOptions o = Read({"-x", "-m", "-d"});
    EXPECT_EQ(o.mouse, 1); // the options after the unknown one are still read
    EXPECT_EQ(o.debug, 1);
}

std::string Usage(int logOn) {
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    ProgramOptions o = Read({"-z"}, logOn, 1);
    InitPrintUsage(f, "zinth", o);
    // Closing the stream flushes it and makes the buffer and its size valid, so the copy must wait
    // until after it; the buffer is then the caller's to free.
    std::fclose(f);
    std::string s(text, size);
    free(text);
    return s;
}

TEST(Options, UsageTextFollowsTheLogSettingBeforeTheOptions) {
    const std::string on = Usage(1), off = Usage(0);
    EXPECT_EQ(on.substr(0, 41), "\nusage : zinth -[cdfiklmprvBCLP]\n\n    -a\t");
    EXPECT_NE(on.find("    -l              log append\n    -m\t\tmouse pointer\n"),
              std::string::npos);
    // Matching across the last option and the error line also pins their order.
    EXPECT_NE(on.find("    -L              log OFF\n    -P n\tuse framestore partition n\n\n"
                      "Error : Unknown option -z\n\n"),
              std::string::npos);
    EXPECT_NE(off.find("    -l\t\tlog ON (append)\n"), std::string::npos);
    EXPECT_NE(off.find("    -L\t\tlog ON (truncate)\n"), std::string::npos);
    EXPECT_NE(on.find("    -F\t\tinstall fonts\n    -T n        Set MaxChunkSize to n\n"),
              std::string::npos);
}

} // namespace
