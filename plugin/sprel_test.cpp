// The plug-in host over a real framestore and the reels, with the sample plug-ins run in their
// runner: loading and its refusals, processing into a new clip (the negative against
// ImageMagick, the frames a plug-in asks for, inputs of different lengths), plug-ins that crash,
// exit, hang or fail part way, and the setup files.
#include "base/error.h"
#include "base/message.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "menu/menu.h"
#include "plugin/sprel.h"
#include "plugin/sprelpage.h"
#include "reels/clipselect.h"
#include "reels/clipstoretest.h"
#include "reels/reels.h"
#include "reels/roles.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Sample(const char* name) {
    return std::string(SPREL_SAMPLES) + "/" + name + ".so";
}

class Plugins : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        std::snprintf(SprelDirectory, sizeof SprelDirectory, "%s",
                      (store_->home / "sprel").c_str());
        fs::create_directories(store_->home / "sprel");
        std::snprintf(SprelExtension, sizeof SprelExtension, "so");
        SprelInit();
    }
    static void TearDownTestSuite() {
        try {
            SprelUnload();
        } catch (const ErrorJump&) {
        }
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        // One framestore serves the suite: each test starts on empty reels, the frames of the
        // clips the last one made given back, so the store never fills however many run.
        ReelsClear();
        MenuDevice.penRead = [] { return 0; };
        SprelHangMs = 1000;
        SprelSlot = 0;
        SprelInteractive = 0;
        SprelFrame.value = 1;
    }

    // Loads a sample into slot 0 and makes the clips its inputs, the destination a new clip on
    // reel 3.
    static void Prepare(const char* sample, std::vector<ClipRecord*> inputs) {
        std::snprintf(SprelPaths[0], sizeof SprelPaths[0], "%s", Sample(sample).c_str());
        SprelMakeLabel(SprelPaths[0], SprelLabels[0]);
        SprelLoad(SprelPaths[0]);
        SprelAskClips();
        SprelSetInputs(inputs.data(), int(inputs.size()));
        ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 2, -1, 0));
    }
    static void SetText(int control, const char* text) {
        ASSERT_NE(SprelControlTable[control].record, nullptr);
        std::snprintf(SprelControlTable[control].record->text, SPREL_TEXT_SIZE, "%s", text);
    }
    static std::vector<uint8_t> Read(const ClipRecord* c, int i) {
        return ClipStoreForTest::Read(c, i);
    }
    static size_t PictureBytes() { return size_t(FrameWidth) * FrameHeight * 3; }
    static bool Same(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        return std::memcmp(a.data(), b.data(), PictureBytes()) == 0;
    }
    // frames pictures stacked one above the other.
    static void WritePpm(const fs::path& path, const std::vector<uint8_t>& p, int frames = 1) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fprintf(f, "P6\n%d %d\n255\n", FrameWidth, FrameHeight * frames);
        std::fwrite(p.data(), 1, PictureBytes() * size_t(frames), f);
        std::fclose(f);
    }
    static std::string ErrorOf(const std::function<void()>& f, int* number) {
        *number = Raised(f);
        return ERROR_Buffer;
    }

    // Runs f; a numbered error fails the test with its text.
    static void Run(const std::function<void()>& f) {
        try {
            f();
        } catch (const ErrorJump& j) {
            FAIL() << "error " << j.number << ": " << ERROR_Buffer;
        }
    }

    static ClipStoreForTest* store_;
};
ClipStoreForTest* Plugins::store_ = nullptr;

// The negative plug-in turns a clip of 10 frames into its negative, frame for frame as
// ImageMagick's -negate does, and leaves the source as it was.
TEST_F(Plugins, TheNegativeMatchesImageMagickAndTheSourceStays) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 10, 3);
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 10; i++)
        before.push_back(Read(source, i));
    Prepare("invert", {source});
    SprelProcessClips();
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, 10);
    // The ten sources and the ten results stacked into one picture each: one negate and one
    // compare by ImageMagick for the whole clip.
    const fs::path dir = store_->home / "negate";
    fs::create_directories(dir);
    std::vector<uint8_t> sources, results;
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Same(Read(source, i), before[i]));
        const auto result = Read(out, i);
        sources.insert(sources.end(), before[i].begin(), before[i].begin() + long(PictureBytes()));
        results.insert(results.end(), result.begin(), result.begin() + long(PictureBytes()));
        for (size_t b = 0; b < PictureBytes(); b += 997)
            ASSERT_EQ(result[b], 255 - before[i][b]);
    }
    if (access("/usr/bin/convert", X_OK) != 0 || access("/usr/bin/compare", X_OK) != 0) return;
    WritePpm(dir / "source.ppm", sources, 10);
    WritePpm(dir / "result.ppm", results, 10);
    const std::string negate = "/usr/bin/convert " + (dir / "source.ppm").string() + " -negate " +
                               (dir / "expected.ppm").string();
    ASSERT_EQ(std::system(negate.c_str()), 0);
    const std::string compare = "/usr/bin/compare -metric AE " + (dir / "result.ppm").string() +
                                " " + (dir / "expected.ppm").string() + " null: 2>" +
                                (dir / "ae.txt").string();
    std::system(compare.c_str());
    std::ifstream ae(dir / "ae.txt");
    std::string count;
    ae >> count;
    EXPECT_EQ(count, "0");
}

// The result of a run is told as every process tells its own: on the message line, again once
// the page is drawn again (the pending message the idle step shows, which is also what reaches
// the message log), one frame as "1 frame".
TEST_F(Plugins, TheResultIsToldAsEveryProcessTellsItsOwnAndOneFrameIsSingular) {
    const struct {
        int frames;
        const char* said;
    } cases[] = {
        {1, "PLUG-IN : Invert : 1 frame processed into clip "},
        {4, "PLUG-IN : Invert : 4 frames processed into clip "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        ClipRecord* source = ClipStoreForTest::MakeClip(0, c.frames, 5);
        Prepare("invert", {source});
        Run([] { SprelProcessClips(); });
        ASSERT_NE(DestinationClipPtr, nullptr);
        const std::string said = std::string(c.said) + DestinationClipPtr->name + " on reel 3";
        EXPECT_EQ(MessageBuffer, said);
        char pending[MESSAGE_BUFFER_SIZE] = "";
        int page = 0;
        ASSERT_TRUE(MessagePending(pending, sizeof pending, &page));
        EXPECT_EQ(pending, said);
        EXPECT_EQ(page, -1);
    }
}

// The results go to the framestore on a thread of their own, with a proxy buffer of its own,
// while the next frame is processed: every frame of the new clip is the negative of its source
// frame, in order, and carries the proxy the program's own write makes of the same picture.
TEST_F(Plugins, FramesWrittenAsideAreInOrderWithTheProxiesTheProgramMakes) {
    libio::PartitionManager* pm = getCurrentPartitionManager();
    ASSERT_NE(pm, nullptr);
    ASSERT_EQ(pm->getPartitionTable()->proxies, 1); // frames with proxies
    const int frames = 7;                           // more than the writer's two buffers go round
    ClipRecord* source = ClipStoreForTest::MakeClip(0, frames, 41);
    Prepare("invert", {source});
    Run([] { SprelProcessClips(); });
    ClipRecord* out = DestinationClipPtr;
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Frames, frames);
    const size_t proxyBytes = pm->getUnpackProxyByteSize();
    std::vector<uint8_t> picture(FrameBufferSize), aside(FrameBufferSize), own(FrameBufferSize);
    const int fresh = allocFreeFrame();
    ASSERT_GE(fresh, 0);
    for (int i = 0; i < frames; i++) {
        SCOPED_TRACE(i);
        const auto result = Read(out, i), from = Read(source, i);
        for (size_t b = 0; b < PictureBytes(); b += 1009)
            ASSERT_EQ(result[b], 255 - from[b]);
        std::copy(result.begin(), result.begin() + long(PictureBytes()), picture.begin());
        WriteFrame(fresh, picture.data());
        ReadProxy(out->table[i].No, aside.data());
        ReadProxy(fresh, own.data());
        EXPECT_EQ(std::memcmp(aside.data(), own.data(), proxyBytes), 0);
    }
    decFrameRef(fresh);
}

// Start calls answering 0, 0 and then 3 write 3 frames, after the third input frame was read;
// two inputs of 5 and 8 frames give 8 frames, the shorter holding its last frame.
TEST_F(Plugins, TheFramesAPlugInAsksForAndInputsOfDifferentLengths) {
    ClipRecord* three = ClipStoreForTest::MakeClip(0, 3, 20);
    Prepare("faulty", {three});
    SetText(0, "start0");
    SprelProcessClips();
    ASSERT_NE(DestinationClipPtr, nullptr);
    ASSERT_EQ(DestinationClipPtr->Frames, 3);
    for (int i = 0; i < 3; i++) // all made from the third frame
        EXPECT_TRUE(Same(Read(DestinationClipPtr, i), Read(three, 2)));
    SetText(0, "");

    ClipRecord* five = ClipStoreForTest::MakeClip(0, 5, 40);
    ClipRecord* eight = ClipStoreForTest::MakeClip(1, 8, 60);
    Prepare("pair", {five, eight});
    EXPECT_EQ(SprelClipCount, 2);
    Run([] { SprelProcessClips(); });
    ClipRecord* out = DestinationClipPtr;
    ASSERT_EQ(out->Frames, 8);
    const size_t row = size_t(FrameWidth) * 3, half = size_t(FrameWidth / 2) * 3;
    for (int i : {0, 4, 5, 7}) {
        SCOPED_TRACE(i);
        const auto r = Read(out, i), f = Read(five, std::min(i, 4)), b = Read(eight, i);
        for (int y = 0; y < FrameHeight; y += 7) {
            ASSERT_EQ(std::memcmp(&r[row * y], &f[row * y], half), 0);
            ASSERT_EQ(std::memcmp(&r[row * y + half], &b[row * y + half], row - half), 0);
        }
    }
}

// Plug-ins that go wrong on their fourth frame: the program goes on, says what happened, keeps
// the source and the three frames made before, and the slot processes normally afterwards.
TEST_F(Plugins, APlugInThatGoesWrongPartWayLeavesTheProgramAndTheFramesMade) {
    struct Case {
        const char* fault;
        int error;
        const char* text;
        bool stays; // the plug-in stays loaded
    };
    const Case cases[] = {
        {"segv", ERR_SPREL_STOPPED, "Faulty stopped (signal 11", false},
        {"abort", ERR_SPREL_STOPPED, "Faulty stopped (signal 6", false},
        {"exit", ERR_SPREL_STOPPED, "Faulty stopped (exit status 7); it has been unloaded", false},
        {"error", ERR_SPREL, "Faulty : the frame is not to its liking", true},
        {"misaligned", ERR_SPREL, "Received Buffer not Long Word Aligned", true},
        {"loop", ERR_SPREL_PEN, "Processing interrupted by the pen", false},
    };
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 6, 80);
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 6; i++)
        before.push_back(Read(source, i));
    SprelHangMs = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Prepare("faulty", {source});
        SprelControlTable[1].record->value = 3;
        SetText(0, c.fault);
        const pid_t runner = SprelRunnerPid();
        static int polls;
        polls = 0;
        // The pen goes down a while into the endless loop.
        MenuDevice.penRead = std::string(c.fault) == "loop" ? +[] { return ++polls > 20 ? 1 : 0; }
                                                            : +[] { return 0; };
        int number = 0;
        const std::string text = ErrorOf([] { SprelProcessClips(); }, &number);
        MenuDevice.penRead = [] { return 0; };
        EXPECT_EQ(number, c.error);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(SprelLoaded(), c.stays);
        if (c.stays) {
            EXPECT_EQ(SprelRunnerPid(), runner);
        }
        EXPECT_NE(std::string(MessageBuffer).find("3 of 6 frames were written"), std::string::npos)
            << MessageBuffer;
        ClipRecord* out = DestinationClipPtr;
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->Frames, 3);
        for (int i = 0; i < 3; i++)
            EXPECT_TRUE(Same(Read(out, i), before[i]));
        for (int i = 0; i < 6; i++)
            EXPECT_TRUE(Same(Read(source, i), before[i]));
        // Chosen again: a fresh runner when the old one ended, and a whole run.
        Prepare("faulty", {source});
        SetText(0, "");
        SprelProcessClips();
        EXPECT_EQ(DestinationClipPtr->Frames, 6);
    }
}

// Input frames are read ahead while the plug-in works on the frame before (a slow one, so that
// it is still at work). A run that ends on an error on frame 3 has read frame 4 and never used
// it; after the source is written again, a run from frame 4 on (and a whole one) gives the
// pictures the source holds now.
TEST_F(Plugins, ARunAfterAnErrorReadsTheSourceAsItIsNow) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 6, 90);
    Prepare("faulty", {source});
    SprelControlTable[1].record->value = 3;
    SetText(0, "slow error");
    int number = 0;
    ErrorOf([] { SprelProcessClips(); }, &number);
    ASSERT_EQ(number, ERR_SPREL);
    std::vector<uint8_t> picture(FrameBufferSize);
    for (int i = 0; i < 6; i++) {
        std::fill(picture.begin(), picture.end(), uint8_t(7 + 31 * i));
        WriteFrame(source->table[i].No, picture.data());
    }
    Prepare("faulty", {source});
    SetText(0, "slow");
    SprelInteractive = 1;
    SprelFrame.value = 5;
    SprelEndFrame.value = 6;
    Run([] { SprelProcessClips(); });
    ASSERT_EQ(DestinationClipPtr->Frames, 2);
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(Same(Read(DestinationClipPtr, i), Read(source, 4 + i))) << i;
    SprelInteractive = 0;
    SprelFrame.value = 1;
    Prepare("faulty", {source});
    Run([] { SprelProcessClips(); });
    ASSERT_EQ(DestinationClipPtr->Frames, 6);
    for (int i = 0; i < 6; i++)
        EXPECT_TRUE(Same(Read(DestinationClipPtr, i), Read(source, i))) << i;
}

// Loading: the list file's slots, the unchanged reload, the refused files with their texts.
TEST_F(Plugins, LoadingTheListAndRefusedFiles) {
    const fs::path dir = store_->home / "sprel";
    fs::copy_file(Sample("invert"), dir / "invert.so", fs::copy_options::overwrite_existing);
    fs::copy_file(Sample("blur"), dir / "blur.so", fs::copy_options::overwrite_existing);
    {
        std::ofstream list(dir / ".sprels");
        list << "invert\n" << (dir / "blur.so").string() << "\n\n  gone  \n";
        for (int i = 4; i < 25; i++)
            list << (i % 2 ? "invert" : "blur") << "\n";
    }
    SprelReadList();
    EXPECT_EQ(std::string(SprelPaths[0]), (dir / "invert.so").string());
    EXPECT_STREQ(SprelLabels[0], "Invert");
    EXPECT_STREQ(SprelLabels[1], "Blur");
    EXPECT_STREQ(SprelPaths[2], "");
    EXPECT_STREQ(SprelLabels[2], "Sprel");
    EXPECT_STREQ(SprelPaths[3], ""); // a file that is not there
    EXPECT_STREQ(SprelLabels[19], "Invert");
    SprelWriteList();
    std::ifstream back(dir / ".sprels");
    std::vector<std::string> lines;
    for (std::string l; std::getline(back, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], (dir / "invert.so").string());
    EXPECT_EQ(lines[3], "");

    // The loaded plug-in again: nothing is called, the runner is the same.
    SprelLoad(SprelPaths[1]);
    const pid_t runner = SprelRunnerPid();
    SprelLoad(SprelPaths[1]);
    EXPECT_EQ(SprelRunnerPid(), runner);

    struct Refusal {
        std::string path;
        int error;
        const char* text;
    };
    std::vector<Refusal> refusals = {
        {Sample("incomplete"), ERR_SPREL, "Missing Function <SprelProcess>"},
        // The loader's reason follows the path twice; the message's length cuts a long build
        // path's symbol name, so the reason is looked for, not the name.
        {Sample("missinghost"), ERR_SPREL_LOAD, "undefined symbol"},
        {Sample("version2"), ERR_SPREL, "Version ERROR 2.000000"},
        {Sample("refuses"), ERR_SPREL, "Sprel Mode Not Supported"},
        {(dir / "nothing.so").string(), ERR_SPREL_LOAD, "nothing.so"},
    };
    fs::copy_file(Sample("invert"), dir / "open.so", fs::copy_options::overwrite_existing);
    chmod((dir / "open.so").c_str(), 0777);
    refusals.push_back({(dir / "open.so").string(), ERR_SPREL_LOAD, "writable by others"});
    if (geteuid() == 0) {
        fs::copy_file(Sample("invert"), dir / "theirs.so", fs::copy_options::overwrite_existing);
        ASSERT_EQ(chown((dir / "theirs.so").c_str(), 65534, 65534), 0);
        refusals.push_back({(dir / "theirs.so").string(), ERR_SPREL_LOAD, "owned by another user"});
    }
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.path);
        int number = 0;
        const std::string text = ErrorOf([&] { SprelLoad(r.path.c_str()); }, &number);
        EXPECT_EQ(number, r.error);
        EXPECT_NE(text.find(r.text), std::string::npos) << text;
        EXPECT_FALSE(SprelLoaded());
    }
}

// Clip counts out of range are clamped; a frame read of a clip that was not chosen is the
// plug-in's error.
TEST_F(Plugins, ClipCountsAreClampedAndFrameReadsChecked) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 2, 5);
    Prepare("faulty", {source});
    SetText(0, "clips-3");
    EXPECT_EQ(SprelAskClips(), 0);
    SetText(0, "clips1000");
    EXPECT_EQ(SprelAskClips(), SprelMaxClips);
    SetText(0, "");
    EXPECT_EQ(SprelAskClips(), 1);
    struct Read {
        const char* fault;
        const char* text;
    };
    for (const Read& r : {Read{"getframe", "Invalid Clip Selected in <sprelGetFrame>"},
                          Read{"getframe-1", "Invalid Frame Index in <sprelGetFrame>"}}) {
        SetText(0, r.fault);
        int number = 0;
        const std::string text = ErrorOf([] { SprelProcessClips(); }, &number);
        EXPECT_EQ(number, ERR_SPREL);
        EXPECT_NE(text.find(r.text), std::string::npos) << text;
        EXPECT_TRUE(SprelLoaded());
    }
    // A split over 7 processors is refused with a message and runs nothing (the function given
    // would abort the runner).
    SetText(0, "mpfork7");
    Run([] { SprelProcessClips(); });
    EXPECT_TRUE(SprelLoaded());
    EXPECT_EQ(DestinationClipPtr->Frames, 2);
    SetText(0, "");
}

// The blur plug-in at a radius r equals OpenCV's box of the same size (inside the frame, where
// the border rule of either does not reach); with the radius keyed 0 at frame 1 and 10 at frame
// 11, frame k of the new clip is blurred at radius k - 1.
TEST_F(Plugins, AnAnimatedBlurRadiusMatchesOpenCvFrameByFrame) {
    if (testsupport::RunProgram({"/usr/bin/python3", "-c", "import cv2, numpy"}) != 0)
        GTEST_SKIP() << "python3-opencv is not installed";
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 11, 9);
    Prepare("blur", {source});
    ASSERT_EQ(SprelControlTable[7].kind, SPREL_FLOAT);
    SprelMaster.interactive = 1;
    SprelInteractive = 1;
    SprelEnterPage();
    ASSERT_EQ(SprelChannelCount, 2); // the radius and the passes
    Channel* radius = SprelChannels[7];
    ASSERT_NE(radius, nullptr);
    ChSetInterpType(radius, 1);
    SprelControlTable[7].record->fvalue = 0;
    SprelFrame.value = 1;
    SprelCurrentChannel = 7;
    SprelSetKey();
    SprelControlTable[7].record->fvalue = 10;
    SprelFrame.value = 11;
    SprelSetKey();
    ASSERT_EQ(ChGetSize(radius), 2);
    SprelFrame.value = 1;
    SprelEndFrame.value = 11;
    Run([] { SprelProcessClips(); });
    ClipRecord* out = DestinationClipPtr;
    ASSERT_EQ(out->Frames, 11);
    // OpenCV's boxes of the frames at their radii, in one run.
    const int checked[] = {1, 2, 6, 11};
    testsupport::TempDir dir;
    std::string sources;
    for (int k : checked) {
        const auto in = Read(source, k - 1);
        sources.append(in.begin(), in.begin() + long(PictureBytes()));
    }
    testsupport::WriteFile(dir / "in.raw", sources);
    const std::string script =
        "import sys, cv2, numpy as np\n"
        "w, h = int(sys.argv[3]), int(sys.argv[4])\n"
        "radii = [int(r) for r in sys.argv[5:]]\n"
        "a = np.fromfile(sys.argv[1], np.uint8).reshape(len(radii), h, w, 3)\n"
        "out = [f if r == 0 else cv2.blur(f, (2 * r + 1, 2 * r + 1)) for f, r in zip(a, radii)]\n"
        "np.stack(out).tofile(sys.argv[2])\n";
    testsupport::WriteFile(dir / "blur.py", script);
    std::vector<std::string> argv = {"/usr/bin/python3",         (dir / "blur.py").string(),
                                     (dir / "in.raw").string(),  (dir / "out.raw").string(),
                                     std::to_string(FrameWidth), std::to_string(FrameHeight)};
    for (int k : checked)
        argv.push_back(std::to_string(k - 1));
    ASSERT_EQ(0, testsupport::RunProgram(argv));
    const std::string want = testsupport::ReadFile(dir / "out.raw");
    ASSERT_EQ(want.size(), PictureBytes() * std::size(checked));
    for (size_t n = 0; n < std::size(checked); n++) {
        const int k = checked[n], r = k - 1;
        SCOPED_TRACE(k);
        const auto got = Read(out, k - 1);
        const uint8_t* expected =
            reinterpret_cast<const uint8_t*>(want.data()) + n * PictureBytes();
        int worst = 0;
        for (int y = r; y < FrameHeight - r; y++)
            for (int x = r; x < FrameWidth - r; x++)
                for (int c = 0; c < 3; c++) {
                    const size_t i = (size_t(y) * FrameWidth + x) * 3 + c;
                    worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
                }
        EXPECT_LE(worst, 1);
    }
    SprelMaster.interactive = 0;
    SprelInteractive = 0;
}

// Channel values become int controls rounded half away from zero within the control's limits;
// a channel's first key is locked against deletion and a second unlocks both.
TEST_F(Plugins, ChannelsSetTheirControlsAndLockALoneKey) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 2, 9);
    SprelUnload(); // the plug-in's own values, whatever an earlier test left
    Prepare("controls", {source});
    SprelMaster.interactive = 1;
    SprelEnterPage();
    ASSERT_EQ(SprelChannelCount, 1); // only control 12: controls 0 to 5 never get one
    Channel* c = SprelChannels[12];
    ChSetInterpType(c, 1);
    SprelControlState* r = SprelControlTable[12].record;
    struct Row {
        float at1, at3; // keys at frames 1 and 3
        int expected;   // the control at frame 2
    };
    for (const Row& row : {Row{3.0f, 4.0f, 4}, Row{-1.0f, -0.4f, -1}, Row{2.0f, 3.0f, 3},
                           Row{-2000.0f, -2000.0f, -1000}}) {
        ChClear(c);
        ChSetValueClipping(c, 0, 0, 0);
        ChSetValue(c, row.at1);
        ChKey(c, 1, 1);
        ChSetValue(c, row.at3);
        ChKey(c, 3, 1);
        SprelEvaluate(2);
        EXPECT_EQ(r->value, row.expected) << row.at1 << " " << row.at3;
    }
    ChClear(c);
    ChSetValue(c, 5);
    ChKey(c, 1, 1);
    SprelChannelUpdate(c, 1);
    EXPECT_TRUE(ChKeyGetDeleteLock(ChGetKeyFromIndex(c, 0)));
    ChKey(c, 4, 1);
    SprelChannelUpdate(c, 1);
    EXPECT_FALSE(ChKeyGetDeleteLock(ChGetKeyFromIndex(c, 0)));
    EXPECT_FALSE(ChKeyGetDeleteLock(ChGetKeyFromIndex(c, 1)));
    SprelMaster.interactive = 0;
}

// Setup files: one line per control with the channel block of a keyed one, "<null>" for an
// empty text, a byte-equal round trip, a mismatch that keeps what came before it, the scaling
// of a setup made at another width, and the refusals.
TEST_F(Plugins, SetupFilesWriteReadScaleAndRefuse) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 2, 9);
    SprelUnload(); // the plug-in's own values, whatever an earlier test left
    Prepare("controls", {source});
    SprelMaster.interactive = 1;
    SprelEnterPage();
    SprelResultBuffer = nullptr; // no picture beside the files
    const fs::path dir = store_->home / "setups";
    fs::create_directories(dir);
    auto lines = [](const fs::path& p) {
        std::ifstream in(p);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);)
            v.push_back(l);
        return v;
    };
    // Without keys: no channel line for control 12.
    SprelSetupWrite((dir / "plain").c_str());
    auto plain = lines(dir / "plain");
    ASSERT_GE(plain.size(), 71u);
    EXPECT_EQ(plain[0], "SprelFileVersion 1");
    EXPECT_EQ(plain[2], "");
    EXPECT_EQ(plain[3], "Name Controls ");
    EXPECT_EQ(plain[4], "frameHeight " + std::to_string(FrameHeight) + " ");
    EXPECT_EQ(plain[5], "frameWidth " + std::to_string(FrameWidth) + " ");
    const std::vector<std::string> first = {"SPREL_INT  4 ", "SPREL_FLOAT  2.5 ",
                                            "SPREL_OFF ",    "SPREL_FLOAT  0.25 ",
                                            "SPREL_OFF ",    "SPREL_STRING <null>"};
    for (size_t i = 0; i < first.size(); i++)
        EXPECT_EQ(plain[6 + i], first[i]) << i;
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "SPREL_OFF "), 59);
    EXPECT_EQ(plain[6 + 12], "SPREL_INT  10 ");
    EXPECT_EQ(plain.back(), "End");
    EXPECT_EQ(plain.size(), 6u + 64u + 1u);

    // With keys: the channel line and block follow control 12; the file reads back and writes
    // again byte for byte (the date aside).
    SprelFrame.value = 1;
    SprelCurrentChannel = 12;
    SprelSetKey();
    SprelControlTable[12].record->value = 30;
    SprelFrame.value = 2;
    SprelSetKey();
    std::snprintf(SprelControlTable[5].record->text, SPREL_TEXT_SIZE, "two words");
    SprelSetupWrite((dir / "keyed").c_str());
    auto keyed = lines(dir / "keyed");
    EXPECT_EQ(keyed[6 + 12 + 1], "SPREL_CHANNEL  12 ");
    EXPECT_EQ(keyed[6 + 5], "SPREL_STRING two words");
    SprelControlTable[12].record->value = 0;
    std::snprintf(SprelControlTable[5].record->text, SPREL_TEXT_SIZE, "x");
    Run([&] { SprelSetupRead((dir / "keyed").c_str(), 1); });
    EXPECT_STREQ(SprelControlTable[5].record->text, "two words");
    EXPECT_EQ(ChGetSize(SprelChannels[12]), 2);
    SprelSetupWrite((dir / "again").c_str());
    auto again = lines(dir / "again");
    keyed.erase(keyed.begin() + 1);
    again.erase(again.begin() + 1);
    EXPECT_EQ(again, keyed);

    // Made at half the width: the width controls and the keys of control 12 double.
    {
        std::ofstream half(dir / "half");
        for (size_t i = 0; i < keyed.size(); i++) {
            if (i == 0)
                half << keyed[i] << "\nCreationDate now\n";
            else if (keyed[i].rfind("frameWidth", 0) == 0)
                half << "frameWidth " << FrameWidth / 2 << " \n";
            else if (i > 0)
                half << keyed[i] << "\n";
        }
    }
    Run([&] { SprelSetupRead((dir / "half").c_str(), 1); });
    EXPECT_FLOAT_EQ(SprelControlTable[1].record->fvalue, 5.0f);
    EXPECT_FLOAT_EQ(SprelControlTable[3].record->fvalue, 0.25f);
    EXPECT_EQ(SprelControlTable[0].record->value, 4);
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(SprelChannels[12], 0)), 20.0f);
    EXPECT_FLOAT_EQ(ChKeyGetValue(ChGetKeyFromIndex(SprelChannels[12], 1)), 60.0f);

    // Control 3 read as an int: refused there; controls 0 to 2 keep the file's values.
    {
        std::ofstream bad(dir / "bad");
        for (size_t i = 0; i < plain.size(); i++) {
            std::string l = plain[i];
            if (i == 6) l = "SPREL_INT  77 ";
            if (i == 7) l = "SPREL_FLOAT  9 ";
            if (i == 9) l = "SPREL_INT  3 ";
            bad << l << "\n";
        }
    }
    int number = 0;
    ErrorOf([&] { SprelSetupRead((dir / "bad").c_str(), 1); }, &number);
    EXPECT_EQ(number, ERR_SPREL_SETUP);
    EXPECT_EQ(SprelControlTable[0].record->value, 77);
    EXPECT_FLOAT_EQ(SprelControlTable[1].record->fvalue, 9.0f);
    // Read for the plug-in itself, the mismatch is a message only.
    EXPECT_EQ(Raised([&] { SprelSetupRead((dir / "bad").c_str(), 0); }), -1);
    EXPECT_NE(std::string(MessageBuffer).find("Incompatible Sprel setup file"), std::string::npos);

    // No size lines, another file's version: refused.
    {
        std::ofstream nosize(dir / "nosize");
        for (size_t i = 0; i < plain.size(); i++)
            if (i != 4 && i != 5) nosize << plain[i] << "\n";
        std::ofstream v2(dir / "v2");
        v2 << "SprelFileVersion 2\nCreationDate now\n\n";
    }
    EXPECT_EQ(Raised([&] { SprelSetupRead((dir / "nosize").c_str(), 1); }), ERR_SPREL_SETUP);
    EXPECT_NE(Raised([&] { SprelSetupRead((dir / "v2").c_str(), 1); }), -1);
    SprelMaster.interactive = 0;
}

// A control's callback runs only while the page is open, sees the value the page set, and a
// value the plug-in sets in a callback comes back to the page.
TEST_F(Plugins, ControlCallbacksRunOnlyWhileThePageIsOpen) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 2, 9);
    SprelUnload();
    Prepare("blur", {source});
    MessageBuffer[0] = 0;
    SprelMaster.interactive = 0;
    EXPECT_EQ(SprelCallControl(7, 1), 0);
    EXPECT_EQ(std::string(MessageBuffer).find("radius"), std::string::npos);
    SprelMaster.interactive = 1;
    SprelControlTable[7].record->fvalue = 6.5f;
    EXPECT_EQ(SprelCallControl(7, 0), 0);
    EXPECT_NE(std::string(MessageBuffer).find("Blur : radius 6.5 final 0"), std::string::npos)
        << MessageBuffer;
    EXPECT_EQ(SprelCallControl(8, 1), 0); // no callback
    SprelMaster.interactive = 0;
}

// The list file: an overlong line and one with a control character leave their slots free and
// the lines after them in their own slots.
TEST_F(Plugins, AListFileWithBadLinesKeepsTheGoodOnes) {
    const fs::path dir = store_->home / "sprel";
    fs::copy_file(Sample("invert"), dir / "invert.so", fs::copy_options::overwrite_existing);
    {
        std::ofstream list(dir / ".sprels");
        list << std::string(3000, 'a') << "\n"
             << "inv\x01ert\n"
             << "invert\n";
    }
    SprelReadList();
    EXPECT_STREQ(SprelPaths[0], "");
    EXPECT_STREQ(SprelPaths[1], "");
    EXPECT_EQ(std::string(SprelPaths[2]), (dir / "invert.so").string());
    EXPECT_STREQ(SprelPaths[3], "");
}

// A slot filled from the page is in the list file at once, in its own line, the slots before
// it free: the slot does not wait for a shutdown that may never come.
TEST_F(Plugins, ASlotFilledFromThePageIsListedAtOnce) {
    const fs::path dir = store_->home / "sprel";
    fs::copy_file(Sample("blur"), dir / "blur.so", fs::copy_options::overwrite_existing);
    fs::remove(dir / ".sprels");
    SprelReadList();
    SprelSetSlot(2, "blur");
    std::ifstream back(dir / ".sprels");
    std::vector<std::string> lines;
    for (std::string l; std::getline(back, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], (dir / "blur.so").string());
    SprelReadList();
    EXPECT_STREQ(SprelLabels[2], "Blur");
    EXPECT_STREQ(SprelPaths[3], "");
}

// The slot list stays in the configured plug-in directory wherever the page's browser has gone
// (it goes to "/" when the configured directory is missing), and a name of nothing fills no slot.
TEST_F(Plugins, TheSlotListStaysInTheConfiguredDirectoryAndAMissingFileFillsNoSlot) {
    const fs::path dir = store_->home / "sprel", elsewhere = store_->home / "elsewhere";
    const std::string configured = SprelDirectory;
    fs::create_directories(elsewhere);
    fs::copy_file(Sample("blur"), dir / "blur.so", fs::copy_options::overwrite_existing);
    fs::copy_file(Sample("invert"), elsewhere / "invert.so", fs::copy_options::overwrite_existing);
    fs::remove(dir / ".sprels");
    ASSERT_TRUE(SprelConfig(("Sprel \"" + dir.string() + "\", \"\", \"so\"").c_str()));
    SprelReadList();
    SprelSetSlot(2, "blur");
    // The browser went elsewhere: the file chosen there fills the slot, the list stays at home.
    std::snprintf(SprelDirectory, sizeof SprelDirectory, "%s", elsewhere.c_str());
    SprelSetSlot(3, "invert");
    EXPECT_THROW(SprelSetSlot(4, "nothing"), ErrorJump);
    EXPECT_FALSE(fs::exists(elsewhere / ".sprels"));
    std::ifstream back(dir / ".sprels");
    std::vector<std::string> lines;
    for (std::string l; std::getline(back, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[2], (dir / "blur.so").string());
    EXPECT_EQ(lines[3], (elsewhere / "invert.so").string());
    EXPECT_EQ(lines[4], "");
    SprelReadList();
    EXPECT_STREQ(SprelLabels[3], "Invert");
    EXPECT_STREQ(SprelPaths[4], "");
    std::snprintf(SprelDirectory, sizeof SprelDirectory, "%s", configured.c_str());
    SprelListDirectory[0] = 0;
    fs::remove(dir / ".sprels");
    SprelReadList();
}

// The page's channel editor shows the plug-in's channels and owns none of them: each page entry
// gives the same channels (keys kept) to a new editor, and unloading frees them once, the
// editor first.
TEST_F(Plugins, ThePagesEditorShowsTheChannelsWithoutOwningThem) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 2, 13);
    SprelUnload();
    Prepare("blur", {source});
    SprelMaster.interactive = 1;
    SprelEnterPage();
    ASSERT_EQ(SprelChannelCount, 2); // the radius (7) and the passes (8)
    ASSERT_NE(SprelChannelTree, nullptr);
    ChSetValue(SprelChannels[7], 6);
    ChKey(SprelChannels[7], 1, 1);
    for (int entered = 1; entered <= 2; entered++) {
        SCOPED_TRACE(entered);
        SprelBuildEditor();
        ASSERT_NE(SprelEditor, nullptr);
        EXPECT_EQ(ChGetFather(SprelChannelTree), CeGetChannel(SprelEditor));
        for (int i : {7, 8}) {
            ASSERT_NE(SprelChannels[i], nullptr);
            EXPECT_EQ(ChGetFather(SprelChannels[i]), SprelChannelTree) << i;
            EXPECT_EQ(CeOwnsChannel(SprelEditor, SprelChannels[i]), 0) << i;
        }
        SprelDisposeEditor();
        EXPECT_EQ(ChGetFather(SprelChannelTree), nullptr);
        EXPECT_EQ(ChGetSize(SprelChannels[7]), 1);
        EXPECT_EQ(SprelChannelCount, 2);
    }
    SprelBuildEditor();
    SprelUnload();
    EXPECT_EQ(SprelEditor, nullptr);
    EXPECT_EQ(SprelChannelTree, nullptr);
    EXPECT_EQ(SprelChannels[7], nullptr);
    EXPECT_EQ(SprelChannelCount, 0);
    SprelMaster.interactive = 0;
}

// The same-clips file: none yet is error 331; one naming a clip since deleted is error 664 and
// clears the choice, the inputs left as they were; a Process from them, the clip gone, refuses
// with nothing made; a good file gives the clips back.
TEST_F(Plugins, TheSameClipsFileGivesTheLastClipsOrSaysWhy) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 2, 9);
    Prepare("invert", {source});
    char path[LIBRARY_PATH_SIZE];
    SprelClipListPath(path);
    fs::remove(path);
    EXPECT_EQ(Raised([] { SprelReadClipList(); }), ERR_SPREL_NO_CLIPS);
    ASSERT_TRUE(source->SoftClip != nullptr);
    SprelWriteClipList();
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 16u);
    SprelSetInputs(nullptr, 0);
    Run([] { SprelReadClipList(); });
    EXPECT_EQ(SprelClipPtrs[0], source);
    EXPECT_EQ(SprelLongest, 2);
    ClipSelectResetFlag = 0;
    // The clip deleted from the reels (and not in a library): refused.
    short reel = 0, pos = 0;
    ASSERT_TRUE(ReelFindClip(source, &reel, &pos));
    ClipDelete(reel, pos);
    SprelChoiceState = 1;
    EXPECT_EQ(Raised([] { SprelReadClipList(); }), ERR_SPREL_CLIP_LIST);
    EXPECT_EQ(SprelChoiceState, 0);
    EXPECT_EQ(SprelClipPtrs[0], source);
    const size_t clips = Clip[2].size();
    int number = 0;
    EXPECT_NE(ErrorOf([] { SprelProcessClips(); }, &number).find("Invert : No clips to process"),
              std::string::npos);
    EXPECT_EQ(number, ERR_SPREL_NO_INPUTS);
    EXPECT_EQ(Clip[2].size(), clips);
}

// A Same pressed while the second input is being picked, whose list cannot give back every clip
// (one deleted since, the list cut short), refuses before anything changes: the input picked,
// its role, the length and the running pick stay as they were. A Process from the half-made
// choice refuses too, with nothing made. A whole list gives the clips back in the roles their
// picks would have, and they process.
TEST_F(Plugins, ARefusedSameChangesNothingAndProcessRefusesAfterIt) {
    ClipRecord* first = ClipStoreForTest::MakeClip(0, 4, 90);
    ClipRecord* second = ClipStoreForTest::MakeClip(0, 6, 91);
    ClipRecord* picked = ClipStoreForTest::MakeClip(1, 3, 92);
    Prepare("pair", {first, second});
    char path[LIBRARY_PATH_SIZE];
    SprelClipListPath(path);
    SprelWriteClipList();
    const std::string list = testsupport::ReadFile(path);
    ASSERT_EQ(list.size(), 4u + 2 * 12);
    short reel = 0, pos = 0;
    ASSERT_TRUE(ReelFindClip(second, &reel, &pos));
    ClipDelete(reel, pos);
    struct Case {
        const char* what;
        std::string file;
    };
    const Case cases[] = {
        {"a clip deleted since", list},
        {"the list cut short", list.substr(0, 4 + 12 + 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile(path, c.file);
        SprelSetInputs(&picked, 1);
        ASSERT_TRUE(ReelFindClip(picked, &reel, &pos));
        ASSERT_TRUE(RoleSet(ROLE_FRONT, reel, pos, 2));
        RoleClear(ROLE_BACK);
        ClipSelectResetFlag = 0;
        SprelChoiceState = 1;
        int number = 0;
        const std::string text = ErrorOf([] { SprelReadClipList(); }, &number);
        EXPECT_EQ(number, ERR_SPREL_CLIP_LIST);
        EXPECT_NE(text.find("are not all there any more"), std::string::npos) << text;
        EXPECT_EQ(SprelChoiceState, 0);
        EXPECT_EQ(SprelClipPtrs[0], picked);
        EXPECT_EQ(SprelClipPtrs[1], nullptr);
        EXPECT_EQ(SprelLongest, 3);
        EXPECT_EQ(FrontClipPtr, picked);
        EXPECT_EQ(FrontFrame, 2);
        EXPECT_EQ(BackClipPtr, nullptr);
        EXPECT_EQ(ClipSelectResetFlag, 0);

        const size_t clips = Clip[2].size();
        EXPECT_EQ(Raised([] { SprelProcessClips(); }), ERR_SPREL_NO_INPUTS);
        EXPECT_EQ(Clip[2].size(), clips);
    }

    ClipRecord* both[] = {first, picked};
    SprelSetInputs(both, 2);
    SprelWriteClipList();
    SprelSetInputs(nullptr, 0);
    RolesClear();
    ASSERT_TRUE(RoleSet(ROLE_DESTINATION, 2, -1, 0));
    Run([] { SprelReadClipList(); });
    EXPECT_EQ(SprelClipPtrs[0], first);
    EXPECT_EQ(SprelClipPtrs[1], picked);
    EXPECT_EQ(SprelLongest, 4);
    EXPECT_EQ(FrontClipPtr, first);
    EXPECT_EQ(BackClipPtr, picked);
    EXPECT_EQ(ClipSelectResetFlag, 1);
    ClipSelectResetFlag = 0;
    Run([] { SprelProcessClips(); });
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 4);
}

// A framestore with no free frame left: the run stops with its error, says how many frames it
// wrote, and the new clip keeps them.
TEST_F(Plugins, AFullFramestoreKeepsTheFramesWritten) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 3, 9);
    Prepare("invert", {source});
    std::vector<int> taken;
    for (int f; getNbFreeFrames() > 0 && (f = allocFreeFrame()) >= 0;)
        taken.push_back(f);
    int number = 0;
    ErrorOf([] { SprelProcessClips(); }, &number);
    EXPECT_NE(number, -1);
    EXPECT_NE(std::string(MessageBuffer).find("0 of 3 frames were written"), std::string::npos)
        << MessageBuffer;
    ASSERT_NE(DestinationClipPtr, nullptr);
    EXPECT_EQ(DestinationClipPtr->Frames, 0);
    for (int f : taken)
        decFrameRef(f);
    Run([] { SprelProcessClips(); });
    EXPECT_EQ(DestinationClipPtr->Frames, 3);
}

// Control titles: the plug-in's format when it takes exactly one value of the control's kind,
// the bare value otherwise.
TEST(PluginTitles, FormatsTakingOneValueOfTheRightKindElseTheBareValue) {
    struct Row {
        int kind;
        const char* title;
        const char* shown;
    };
    const Row rows[] = {
        {SPREL_INT, "Size %d", "Size 12"},
        {SPREL_INT, "Size %f", "12"},
        {SPREL_INT, "%d and %d", "12"},
        {SPREL_INT, "Size %s", "12"},
        {SPREL_FLOAT, "Radius %.1f", "Radius 2.5"},
        {SPREL_FLOAT, "Radius %d", "2.5"},
        {SPREL_FLOAT, "Radius", "2.5"},
        {SPREL_STRING, "Note %s", "Note soft"},
        {SPREL_STRING, "Note %s %s", "soft"},
        {SPREL_STRING, "Note %n", "soft"},
    };
    for (const Row& row : rows) {
        SprelControlState c{};
        c.kind = row.kind;
        c.value = 12;
        c.fvalue = 2.5f;
        std::snprintf(c.title, sizeof c.title, "%s", row.title);
        std::snprintf(c.text, sizeof c.text, "soft");
        char out[400];
        SprelFormatTitle(out, sizeof out, &c, row.kind);
        EXPECT_STREQ(out, row.shown) << row.title;
    }
}

// A preview asks for input frames until the plug-in gives a result and counts them (the
// timeline steps by that many); with nothing changed since, the plug-in is not called again.
TEST_F(Plugins, APreviewCountsTheFramesUsedAndSkipsWhatDidNotChange) {
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 3, 30);
    SprelUnload();
    Prepare("faulty", {source});
    SetText(0, "start0"); // 0, 0, then 3
    SprelFrame.value = 1;
    SprelEndFrame.value = 3;
    SprelPending = 1;
    Run([] { SprelPreview(); });
    EXPECT_EQ(SprelFramesUsed, 3);
    ASSERT_NE(SprelResultBuffer, nullptr);
    auto frame3 = Read(source, 2);
    EXPECT_EQ(std::memcmp(SprelResultBuffer, frame3.data(), PictureBytes()), 0);
    // Back on frame 1 (its input read again), then the same frame with nothing new: no call.
    Run([] { SprelPreview(); });
    EXPECT_EQ(SprelFramesUsed, 1);
    SprelFramesUsed = 7;
    Run([] { SprelPreview(); });
    EXPECT_EQ(SprelFramesUsed, 7);
    SprelPending = 1;
    Run([] { SprelPreview(); });
    EXPECT_EQ(SprelFramesUsed, 1);
    SetText(0, "");
}

} // namespace

// A runner that sends what no runner of ours sends (a plug-in runs in it and may write to its
// socket and its mapping) on the fourth frame of six: the program goes on, ends that runner with
// the error that names what it sent, keeps the frames taken before and says how many of how
// many; a fresh runner processes the whole clip after it.
TEST_F(Plugins, ARunnerThatSendsWhatCannotBeUsedIsEndedAndTheClipKeepsItsFrames) {
    struct Case {
        const char* forge;
        const char* text;
        int written;
    };
    const Case cases[] = {
        {"far", "result at offset 1099511627776, outside the frame buffers", 3},
        {"negative", "result at offset -65536, outside the frame buffers", 3},
        {"tail", "outside the frame buffers", 3},
        {"head", "result at offset 0, outside the frame buffers", 3},
        {"status", "with result kind 57", 3},
        {"unknown", "it sent an unknown message 999", 3},
        {"answer", "it sent message 10, which only the program sends", 3},
        {"short", "a message too short to be one", 3},
        {"control", "it asked to update control 99", 3},
        // The first answer is taken; the second, read as the next call's, is out of step.
        {"stale", "while call", 4},
    };
    ClipRecord* source = ClipStoreForTest::MakeClip(0, 6, 110);
    std::vector<std::vector<uint8_t>> before;
    for (int i = 0; i < 6; i++)
        before.push_back(Read(source, i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forge);
        setenv("ZINTH_PLUGIN_RUNNER", SPREL_FORGING_RUNNER, 1);
        setenv("ZINTH_FORGE", c.forge, 1);
        SprelUnload();               // the real runner of the run before
        Prepare("invert", {source}); // the forging runner loads nothing: any file will do
        const pid_t runner = SprelRunnerPid();
        int number = 0;
        const std::string text = ErrorOf([] { SprelProcessClips(); }, &number);
        unsetenv("ZINTH_PLUGIN_RUNNER");
        unsetenv("ZINTH_FORGE");
        EXPECT_EQ(number, ERR_SPREL_STOPPED);
        EXPECT_NE(text.find("Invert stopped (it"), std::string::npos) << text;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_NE(text.find("it has been unloaded"), std::string::npos) << text;
        EXPECT_FALSE(SprelLoaded());
        EXPECT_NE(kill(runner, 0), 0); // ended, and reaped
        const std::string said = std::to_string(c.written) + " of 6 frames were written";
        EXPECT_NE(std::string(MessageBuffer).find(said), std::string::npos) << MessageBuffer;
        ClipRecord* out = DestinationClipPtr;
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->Frames, c.written);
        for (int i = 0; i < c.written; i++)
            EXPECT_TRUE(Same(Read(out, i), before[i])) << i;
        Prepare("invert", {source});
        Run([] { SprelProcessClips(); });
        ASSERT_EQ(DestinationClipPtr->Frames, 6);
        EXPECT_EQ(Read(DestinationClipPtr, 5)[0], 255 - before[5][0]);
    }
}

// A plug-in file that is not a regular file is refused by name before anything opens it: a
// FIFO nobody writes would hold the runner's open until the pen.
TEST_F(Plugins, APlugInFileThatIsNotARegularFileIsRefusedBeforeItIsOpened) {
    const fs::path dir = store_->home / "sprel";
    const fs::path fifo = dir / "fifo.so", folder = dir / "folder.so";
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    static int polls;
    for (const fs::path& path : {fifo, folder}) {
        SCOPED_TRACE(path);
        polls = 0;
        MenuDevice.penRead = [] { return ++polls > 40 ? 1 : 0; }; // ends a load that hangs
        int number = 0;
        const std::string text = ErrorOf([&] { SprelLoad(path.c_str()); }, &number);
        EXPECT_EQ(number, ERR_SPREL_LOAD);
        EXPECT_NE(text.find(path.string() + " : not a regular file"), std::string::npos) << text;
        EXPECT_FALSE(SprelLoaded());
        EXPECT_EQ(SprelRunnerPid(), 0); // no runner was started for it
    }
    // Listed, the FIFO keeps its slot without being opened (the open would hold the start), so
    // that the slot's press can name it.
    {
        std::ofstream list(dir / ".sprels");
        list << "fifo\n";
    }
    SprelReadList();
    EXPECT_EQ(fs::path(SprelPaths[0]), fifo);
    EXPECT_STREQ(SprelLabels[0], "Fifo");
}
