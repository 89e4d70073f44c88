// framepush and the clip I/O library on a real volume, with this test process in the role of
// the running program (the volume's master keeping the partition's map): each pushed frame is
// held exactly once, the clip file holds the frames in order and a fresh map rebuilt from it
// holds them again; bad input is refused with a message and status 1; a busy volume is retried.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/clipfiles.h"
#include "frame/colordepth.h"
#include "frame/framehead.h"
#include "frame/framesdepth.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "framestore/volume_test_support.h"
#include "framestore/volumeheader.h"
#include "imageio/imageio.h"
#include "ip/ippack.h"
#include "testsupport/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int W = 64, H = 48;

class FramePushTest : public libio::test::VolumeTest {
protected:
    void SetUp() override {
        VolumeTest::SetUp();
        home_ = tmp_ / "home";
        fs::create_directories(home_ / "cfg");
        setenv("ZINTH_HOME", home_.c_str(), 1);
        unsetenv("ZINTH_CONFIG");
        libio::SetPartitionMapFiller(initPartitionFrameRefMap);
    }
    void TearDown() override {
        CloseVolume();
        libio::SetPartitionMapFiller(nullptr);
        unsetenv("ZINTH_HOME");
        VolumeTest::TearDown();
    }

    std::string Dir(int i) { return (tmp_ / ("part" + std::to_string(i))).string(); }

    // Partitions "Eight" (130), "Twelve" (134), "Three" (3) and "Packed" (128) of 64 x 48; the
    // volume stays open as master with the configured partition open, as the program keeps it.
    void MakeVolume(const char* partition = "Eight") {
        ASSERT_EQ(OpenVolume(volume_.c_str(), 24, 1, 1), 0);
        libio::KQVolumeHeader h;
        GetVolumeParameters(&h);
        const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize()), part = h.datablks / 4;
        const char* names[] = {"Eight", "Twelve", "Three", "Packed"};
        const int depths[] = {130, 134, 3, 128};
        for (int i = 0; i < 4; ++i) {
            fs::create_directories(Dir(i));
            ASSERT_EQ(CreatePartitionL(i, libio::KQ_PTYPE_FRAMES, names[i], Dir(i).c_str(), part,
                                       first + uint32_t(i) * part, W, H, depths[i], 1.0f, 1.0f,
                                       depths[i] == 128 ? 134 : depths[i], 0),
                      0);
        }
        ASSERT_EQ(WriteVolumeHeaderL(), 0);
        Configure(partition);
        ASSERT_EQ(OpenPartition(GetPartitionIndex(partition)), 0);
    }

    void Configure(const char* partition) {
        testsupport::WriteFile(home_ / "cfg" / "default.cfg",
                               "# framestore\nVideo PAL\nFrameStore \"" + volume_ + "\", \"" +
                                   partition + "\", 24\n");
    }

    // An SGI file of w x h, 8 or 16 bits, 1 or 3 channels: each sample encodes its place.
    std::string Image(const std::string& name, int seed, int w = W, int h = H, int bits = 8,
                      int channels = 3) {
        std::vector<uint16_t> px(size_t(w) * h * 3);
        for (size_t i = 0; i < px.size(); ++i) {
            const unsigned v = unsigned(i * 7 + unsigned(seed) * 31) & 0xFF;
            // 16-bit samples differ in their two bytes, so a swapped or dropped byte shows.
            px[i] = bits > 8 ? uint16_t(i * 40503u + unsigned(seed) * 977u) : uint16_t(v << 8 | v);
        }
        IMImageRecord r;
        r.colour = px.data();
        r.width = int16_t(w);
        r.height = int16_t(h);
        r.channels = channels == 1 ? IM_CHAN_BW : IM_CHAN_RGB;
        r.frameBits = 12;
        r.fileBits = bits;
        r.compress = seed % 2 ? IM_COMPRESS_RLE : IM_COMPRESS_NONE;
        const std::string path = (tmp_ / name).string();
        EXPECT_EQ(IM_Write(path.c_str(), IM_FILE_SGI, &r), IM_OK) << path;
        return path;
    }

    std::string Frames(int n, const std::string& stem = "shot") {
        for (int f = 1; f <= n; ++f) {
            char name[64];
            std::snprintf(name, sizeof name, "%s_%04d.rgb", stem.c_str(), f);
            Image(name, f);
        }
        return (tmp_ / (stem + "_%04d.rgb")).string();
    }

    int Push(const std::vector<std::string>& args, std::string* out) {
        std::vector<std::string> argv = {(testsupport::BinDir() / "framepush").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return testsupport::RunProgram(argv, out);
    }

    std::vector<std::string> ClipFiles(int partition = 0) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(Dir(partition)))
            if (e.path().extension() == ".clipseg") out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<int32_t> ClipFrames(const std::string& path) {
        VideoSegInfo* info = nullptr;
        EXPECT_EQ(readClipFile(path.c_str(), info), 0) << path;
        if (!info) return {};
        std::vector<int32_t> f(info->frames, info->frames + info->nbFrames);
        deleteVideoSegInfo(info);
        return f;
    }

    int Word(int f) { return getCurrentFrameRefMap()->getWord(f); }

    // The samples of an RGB image file as the image library reads them (16-bit words, bottom
    // row first).
    std::vector<uint16_t> Samples(const std::string& path) {
        std::vector<uint16_t> px(size_t(W) * H * 3);
        IMImageRecord r;
        r.colour = px.data();
        r.width = W;
        r.height = H;
        r.channels = IM_CHAN_RGB;
        r.frameBits = 12;
        EXPECT_EQ(IM_Read(path.c_str(), IM_FILE_SGI, &r, 0, 0), IM_OK) << path;
        return px;
    }

    fs::path home_;
};

TEST_F(FramePushTest, PushedFramesAreHeldOnceAndSurviveAMapRebuild) {
    MakeVolume();
    const std::string pattern = Frames(10);
    std::string out;
    ASSERT_EQ(Push({"shot", pattern, "1", "10"}, &out), 0) << out;
    EXPECT_NE(out.find("Reading " + (tmp_ / "shot_0010.rgb").string()), std::string::npos);
    const auto files = ClipFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0], std::regex(".*/\\.library@shot@[0-9]+\\.clipseg")))
        << files[0];
    const auto frames = ClipFrames(files[0]);
    ASSERT_EQ(frames.size(), 10u);
    for (int32_t f : frames)
        EXPECT_EQ(Word(f), 2) << f; // one reference each, while the program keeps the map
    // The pixels are the file's, bottom row first, red first at this depth.
    libio::PartitionManager* pm = getCurrentPartitionManager();
    std::vector<uint8_t> buf(pm->getFrameBufferByteSize() + 8192);
    auto* aligned = reinterpret_cast<uint8_t*>((uintptr_t(buf.data()) + 4095) & ~uintptr_t(4095));
    ASSERT_EQ(pm->ReadDataFrame(aligned, frames[2]), 0);
    const std::vector<uint16_t> px = Samples((tmp_ / "shot_0003.rgb").string());
    for (size_t i = 0; i < 3 * size_t(W); ++i)
        ASSERT_EQ(aligned[i], px[i] >> 8) << i;

    // The program exits; the next opener rebuilds the map from the clip file.
    CloseVolume();
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    for (int32_t f : frames)
        EXPECT_EQ(Word(f), 2) << f;
    const int taken = allocFreeFrame();
    EXPECT_EQ(std::find(frames.begin(), frames.end(), taken), frames.end());
}

TEST_F(FramePushTest, CasesOfTheCommand) {
    MakeVolume();
    Frames(2);
    Image("big_0001.rgb", 1, 80, 60);
    Image("wide_0001.rgb", 1, W, H, 16);
    Image("grey_0001.rgb", 1, W, H, 8, 1);
    const std::string t = tmp_.path().string() + "/";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> says; // in the output, in this order
        int clipFrames;                // frames of the published clip; -1: no new clip file
    } cases[] = {
        {{"a", t + "shot_%04d.rgb"}, 0, {"Reading " + t + "shot_0001.rgb\n"}, 1},
        {{"b", t + "shot_%04d.rgb", "10", "5"}, 0, {}, 0},
        {{"c", t + "big_%04d.rgb"},
         1,
         {t + "big_0001.rgb dimensions do not match Framestore\n", "80 X 60 vs 64 X 48\n",
          "Failed to read  " + t + "big_0001.rgb\n"},
         -1}, // nothing written: no clip
        {{"d", t + "wide_%04d.rgb"}, 1, {"cannot import 12 bit image into 8 bit framestore\n"}, -1},
        {{"e", t + "grey_%04d.rgb"}, 1, {t + "grey_0001.rgb is not an RGB File\n"}, -1},
        {{"f", t + "shot_%04d.rgb", "1", "3"},
         1,
         {"Reading " + t + "shot_0003.rgb", "Failed to read  " + t + "shot_0003.rgb"},
         2}, // the frames before the missing file stay in the clip
        {{"g"}, 1, {"usage : "}, -1},
        {{"h", t + "shot_%s.rgb"}, 1, {"exactly one integer conversion"}, -1},
        {{"h", t + "shot_%d_%d.rgb"}, 1, {"exactly one integer conversion"}, -1},
        {{"h", t + "shot.rgb"}, 1, {"exactly one integer conversion"}, -1},
        {{"h", t + "shot_%n.rgb"}, 1, {"exactly one integer conversion"}, -1},
        {{"h", std::string(1035, 'x') + "%08d"}, 1, {"longer than 1039 bytes"}, -1},
        {{"h", t + "shot_%04d.rgb", "1", "40000"}, 1, {"frame numbers from -32768 to 32767"}, -1},
        {{"h", t + "shot_%04d.rgb", "x1"}, 1, {"frame numbers"}, -1},
        {{"a/b/c", t + "shot_%04d.rgb"}, 1, {"invalid clip name"}, -1},
        {{"tab\tname", t + "shot_%04d.rgb"}, 1, {"invalid clip name"}, -1},
        {{std::string(300, 'n'), t + "shot_%04d.rgb"}, 1, {"is too long"}, -1},
        {{"nolib/x", t + "shot_%04d.rgb"}, 1, {"no library \"nolib\"", "Default"}, -1},
    };
    for (const Case& c : cases) {
        const auto before = ClipFiles();
        std::string out;
        EXPECT_EQ(Push(c.args, &out), c.status) << c.args[0] << ": " << out;
        size_t at = 0;
        for (const std::string& s : c.says) {
            at = out.find(s, at);
            EXPECT_NE(at, std::string::npos) << c.args[0] << " should say " << s << ":\n" << out;
            if (at == std::string::npos) break;
        }
        if (c.args.size() > 1 && c.args[0] == "b") {
            EXPECT_EQ(out.find("Reading"), std::string::npos) << out;
        }
        const auto after = ClipFiles();
        if (c.clipFrames < 0) {
            EXPECT_EQ(after, before) << c.args[0];
        } else {
            ASSERT_EQ(after.size(), before.size() + 1) << c.args[0] << ": " << out;
            std::vector<std::string> added;
            std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                                std::back_inserter(added));
            const auto frames = ClipFrames(added[0]);
            EXPECT_EQ(int(frames.size()), c.clipFrames) << c.args[0];
            for (int32_t f : frames)
                EXPECT_EQ(Word(f), 2) << c.args[0] << " frame " << f;
        }
    }
}

TEST_F(FramePushTest, DepthLayouts) {
    MakeVolume("Twelve");
    Frames(1);
    std::string out;
    EXPECT_EQ(Push({"x", (tmp_ / "shot_%04d.rgb").string()}, &out), 1);
    EXPECT_NE(out.find("cannot import 8 bit image into 12 bit framestore\n"), std::string::npos)
        << out;

    // Depth 3: blue, green, red of the bottom-left pixel first.
    CloseVolume();
    Configure("Three");
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    ASSERT_EQ(OpenPartition(2), 0);
    ASSERT_EQ(Push({"x", (tmp_ / "shot_%04d.rgb").string()}, &out), 0) << out;
    const auto files = ClipFiles(2);
    ASSERT_EQ(files.size(), 1u);
    const auto frames = ClipFrames(files[0]);
    ASSERT_EQ(frames.size(), 1u);
    libio::PartitionManager* pm = getCurrentPartitionManager();
    std::vector<uint8_t> buf(pm->getFrameBufferByteSize() + 8192);
    auto* aligned = reinterpret_cast<uint8_t*>((uintptr_t(buf.data()) + 4095) & ~uintptr_t(4095));
    ASSERT_EQ(pm->ReadDataFrame(aligned, frames[0]), 0);
    const std::vector<uint16_t> all = Samples((tmp_ / "shot_0001.rgb").string());
    EXPECT_EQ(aligned[0], all[2] >> 8);
    EXPECT_EQ(aligned[1], all[1] >> 8);
    EXPECT_EQ(aligned[2], all[0] >> 8);
}

// 16-bit files into the 12-bit partitions: depth 134 stores the file's samples as they are,
// depth 128 stores exactly the partition's 36-bit packing of the pad, blue, green, red frame,
// and reading it back through the partition gives each sample's bits 15 to 4.
TEST_F(FramePushTest, TwelveBitPartitionsStoreTheFileSamples) {
    MakeVolume("Twelve");
    const std::string file = Image("deep_0001.rgb", 3, W, H, 16);
    const std::vector<uint16_t> want = Samples(file);
    ASSERT_NE(want[0] >> 8, want[0] & 0xFF); // the bytes of a sample differ

    const struct {
        const char* partition;
        int index, depth;
    } cases[] = {{"Twelve", 1, 134}, {"Packed", 3, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partition);
        CloseVolume();
        Configure(c.partition);
        ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
        ASSERT_EQ(OpenPartition(c.index), 0);
        std::string out;
        ASSERT_EQ(Push({"deep", (tmp_ / "deep_%04d.rgb").string()}, &out), 0) << out;
        const auto files = ClipFiles(c.index);
        ASSERT_EQ(files.size(), 1u);
        const auto frames = ClipFrames(files[0]);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(Word(frames[0]), 2);

        libio::PartitionManager* pm = getCurrentPartitionManager();
        std::vector<uint8_t> buf(pm->getFrameBufferByteSize() + 8192);
        auto* slot = reinterpret_cast<uint8_t*>((uintptr_t(buf.data()) + 4095) & ~uintptr_t(4095));
        ASSERT_EQ(pm->ReadDataFrame(slot, frames[0]), 0);
        auto word = [](const uint8_t* p) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        };
        if (c.depth == 134) {
            const size_t stride = size_t(FramesDepthToStride(W, 134));
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(word(slot + stride * size_t(y) + 6 * size_t(x) + 2 * size_t(ch)),
                                  want[3 * (size_t(y) * W + size_t(x)) + size_t(ch)])
                            << x << "," << y << " channel " << ch;
            continue;
        }
        std::vector<uint8_t> gl(8 * size_t(W) * H, 0);
        for (size_t i = 0; i < size_t(W) * H; ++i)
            for (int ch = 0; ch < 3; ++ch) // pad, blue, green, red
                std::memcpy(&gl[8 * i + 2 + 2 * size_t(ch)], &want[3 * i + 2 - size_t(ch)], 2);
        FrameHeader fh;
        FrameHeaderInit(&fh, gl.data(), CLR_FMT_RGB, 12, W, H);
        fh.rowInc = 8 * W;
        fh.inc = 8;
        fh.size = 8 * W * H;
        std::vector<uint8_t> packed(size_t(IP_Packed36Bytes(W, H)));
        IP_Pack36Gl(&fh, packed.data());
        EXPECT_EQ(std::memcmp(slot, packed.data(), packed.size()), 0);
        ASSERT_EQ(pm->ReadVideoFrame(slot, frames[0], nullptr), 0);
        for (size_t i = 0; i < size_t(W) * H; ++i)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(word(slot + 8 * i + 2 + 2 * size_t(ch)) & 0xFFF0,
                          want[3 * i + 2 - size_t(ch)] & 0xFFF0)
                    << "pixel " << i << " word " << ch + 1;
    }
}

// The configuration is found as zinth finds it: under ZINTH_HOME, else in the user's copy of
// the installation; a framestore line inside a comment block is not the configured one.
TEST_F(FramePushTest, ConfigurationIsFoundAsTheProgramFindsIt) {
    MakeVolume();
    const std::string pattern = Frames(1);
    const fs::path data = tmp_ / "data";
    fs::create_directories(data / "zinth" / "cfg");
    fs::copy_file(home_ / "cfg" / "default.cfg", data / "zinth" / "cfg" / "default.cfg");
    const std::string commented = "/* FrameStore \"" + (tmp_ / "gone.vol").string() +
                                  "\", \"Eight\", 24\n   still a comment */\n";
    const std::string configured = "FrameStore \"" + volume_ + "\", \"Eight\", 24\n";
    struct Case {
        const char* what;
        bool zinthHome, userCopy;
        std::string config; // written to the configuration that is read
        int status;
        const char* says;
    } cases[] = {
        {"ZINTH_HOME", true, false, commented + configured, 0, "Reading"},
        {"user's copy", false, true, configured, 0, "Reading"},
        {"no installation", false, false, configured, 1,
         "ZINTH_HOME environment variable not defined."},
        {"commented out only", true, false, commented, 1, "No framestore is configured"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile((c.zinthHome ? home_ : data / "zinth") / "cfg" / "default.cfg",
                               c.config);
        if (c.zinthHome)
            setenv("ZINTH_HOME", home_.c_str(), 1);
        else
            unsetenv("ZINTH_HOME");
        setenv("XDG_DATA_HOME", (c.userCopy ? data : tmp_ / "nowhere").c_str(), 1);
        const size_t before = ClipFiles().size();
        std::string out;
        EXPECT_EQ(Push({"cfg", pattern}, &out), c.status) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(ClipFiles().size(), before + (c.status == 0)) << out;
    }
    unsetenv("XDG_DATA_HOME");
}

// A push stopped by a signal keeps the frames it wrote in a published clip, and no other frame;
// one killed outright publishes nothing, and its frames come free at the next rebuild of the
// map. The signal comes once the push has taken its first frame of 200.
TEST_F(FramePushTest, StoppedAndKilledPushes) {
    MakeVolume();
    Image("stop_0001.rgb", 1);
    for (int f = 2; f <= 200; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "stop_%04d.rgb", f);
        fs::create_symlink(tmp_ / "stop_0001.rgb", tmp_ / name);
    }
    const std::string log = (tmp_ / "push.log").string();
    const struct {
        int signal;
        bool publishes;
    } cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGKILL, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        libio::FrameRefMapSA* map = getCurrentFrameRefMap();
        const int freeBefore = map->getNbFreeFrames();
        const auto before = ClipFiles();
        const std::string bin = (testsupport::BinDir() / "framepush").string();
        const std::string pattern = (tmp_ / "stop_%04d.rgb").string();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(bin.c_str(), bin.c_str(), "stop", pattern.c_str(), "1", "200", (char*)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 10000 && map->getNbFreeFrames() == freeBefore; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string said = testsupport::ReadFile(log);
        const int taken = freeBefore - map->getNbFreeFrames();
        ASSERT_GE(taken, 1) << said;
        ASSERT_LT(taken, 200) << said;
        auto after = ClipFiles();
        if (!c.publishes) {
            ASSERT_TRUE(WIFSIGNALED(status)) << said;
            EXPECT_EQ(after, before);
            // Held while this process keeps the map; free once the map is rebuilt.
            CloseVolume();
            ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
            ASSERT_EQ(OpenPartition(0), 0);
            EXPECT_EQ(getCurrentFrameRefMap()->getNbFreeFrames(), freeBefore);
            for (auto& e : fs::directory_iterator(Dir(0)))
                EXPECT_EQ(e.path().filename().string().find(".clipseg-"), std::string::npos)
                    << e.path();
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), 1) << said;
        EXPECT_NE(said.find("the frames written so far stay in clip stop"), std::string::npos)
            << said;
        EXPECT_EQ(said.find("Failed to read"), std::string::npos) << said;
        ASSERT_EQ(after.size(), before.size() + 1);
        std::vector<std::string> added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(added));
        const auto frames = ClipFrames(added[0]);
        EXPECT_EQ(int(frames.size()), taken); // every frame taken is in the clip, once
        for (int32_t f : frames)
            EXPECT_EQ(Word(f), 2) << f;
    }
}

TEST_F(FramePushTest, TwoPushesInOneSecondKeepBothClips) {
    MakeVolume();
    const std::string pattern = Frames(1);
    std::string out;
    ASSERT_EQ(Push({"same", pattern}, &out), 0) << out;
    ASSERT_EQ(Push({"same", pattern}, &out), 0) << out;
    const auto files = ClipFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(ClipFrames(files[0]), ClipFrames(files[1]));
}

TEST_F(FramePushTest, ABusyVolumeIsRetriedOnceASecond) {
    MakeVolume();
    const std::string pattern = Frames(1);
    ASSERT_EQ(LockVolume(), 0);
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        UnlockVolume();
    });
    std::string out;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = Push({"busy", pattern}, &out);
    release.join();
    EXPECT_EQ(rc, 0) << out;
    const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    size_t tries = 0;
    for (size_t at = 0;
         (at = out.find("Pyrel/Zinth busy, retrying Frame(1)\n", at)) != std::string::npos; ++at)
        ++tries;
    EXPECT_GE(tries, 2u) << out;
    EXPECT_LE(double(tries), secs + 1.5) << out;
    EXPECT_EQ(ClipFiles().size(), 1u);
}

} // namespace

// A partition with no free frame left stops the push at the frame that finds none: the frames
// before it stay in the clip, each held once, and the program's frames are untouched. A
// partition whose depth code has no layout (RGBA here) is refused before any frame is taken.
TEST_F(FramePushTest, AFullPartitionAndAnUnsupportedDepthAreRefused) {
    ASSERT_EQ(OpenVolume(volume_.c_str(), 24, 1, 1), 0);
    libio::KQVolumeHeader h;
    GetVolumeParameters(&h);
    const uint32_t first = uint32_t(GetVolumeHeaderDiskBlockSize()), part = h.datablks / 2;
    const char* names[] = {"Eight", "Alpha"};
    const int depths[] = {130, 131};
    for (int i = 0; i < 2; ++i) {
        fs::create_directories(Dir(i));
        ASSERT_EQ(CreatePartitionL(i, libio::KQ_PTYPE_FRAMES, names[i], Dir(i).c_str(), part,
                                   first + uint32_t(i) * part, W, H, depths[i], 1.0f, 1.0f,
                                   depths[i], 0),
                  0);
    }
    ASSERT_EQ(WriteVolumeHeaderL(), 0);
    const std::string pattern = Frames(4);

    Configure("Alpha");
    std::string out;
    EXPECT_EQ(Push({"alpha", pattern, "1", "4"}, &out), 1) << out;
    EXPECT_NE(out.find("depth code 131 is not supported"), std::string::npos) << out;
    EXPECT_EQ(out.find("Reading"), std::string::npos) << out;
    EXPECT_TRUE(ClipFiles(1).empty());

    // The program holds every frame but two.
    Configure("Eight");
    ASSERT_EQ(OpenPartition(0), 0);
    std::vector<int> mine;
    while (getCurrentFrameRefMap()->getNbFreeFrames() > 2)
        mine.push_back(allocFreeFrame());
    ASSERT_GT(mine.size(), 4u);
    EXPECT_EQ(Push({"full", pattern, "1", "4"}, &out), 1) << out;
    EXPECT_NE(out.find("no free frame"), std::string::npos) << out;
    EXPECT_NE(out.find("Reading " + (tmp_ / "shot_0003.rgb").string()), std::string::npos) << out;
    EXPECT_EQ(out.find("shot_0004"), std::string::npos) << out;
    const auto files = ClipFiles();
    ASSERT_EQ(files.size(), 1u) << out;
    const auto frames = ClipFrames(files[0]);
    ASSERT_EQ(frames.size(), 2u);
    for (int32_t f : frames) {
        EXPECT_EQ(Word(f), 2) << f;
        EXPECT_EQ(std::find(mine.begin(), mine.end(), f), mine.end()) << f;
    }
    for (int f : mine)
        EXPECT_EQ(Word(f), 2) << f;
    EXPECT_EQ(getCurrentFrameRefMap()->getNbFreeFrames(), 0);
}

// Pushes whose environments name different run directories still share the volume's one
// allocator: run side by side, either both keep disjoint frames or the later one is refused;
// never is a frame in two clips. The same with the volume's master in another run directory.
TEST_F(FramePushTest, PushesFromAnotherRunDirectoryNeverShareAFrame) {
    MakeVolume();
    Image("run_0001.rgb", 1);
    for (int f = 2; f <= 60; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "run_%04d.rgb", f);
        fs::create_symlink(tmp_ / "run_0001.rgb", tmp_ / name);
    }
    const std::string bin = (testsupport::BinDir() / "framepush").string();
    const std::string pattern = (tmp_ / "run_%04d.rgb").string();
    auto start = [&](const std::string& runDir, const char* clip, const std::string& log) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("ZINTH_RUN_DIR", runDir.c_str(), 1);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(bin.c_str(), bin.c_str(), clip, pattern.c_str(), "1", "60", (char*)nullptr);
            _exit(127);
        }
        return pid;
    };
    auto finish = [](pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    };
    const std::string rA = (tmp_ / "rA").string(), rB = (tmp_ / "rB").string();
    const std::string logA = (tmp_ / "a.log").string(), logB = (tmp_ / "b.log").string();

    // This process is the volume's master in its own run directory.
    EXPECT_EQ(finish(start(rB, "other", logB)), 1);
    EXPECT_NE(testsupport::ReadFile(logB).find("in another run directory (its framestore "
                                               "master is process " +
                                               std::to_string(getpid()) + ")"),
              std::string::npos)
        << testsupport::ReadFile(logB);
    EXPECT_TRUE(ClipFiles().empty());

    // Two pushes, each in a run directory of its own, nobody else on the volume.
    CloseVolume();
    const pid_t a = start(rA, "a", logA), b = start(rB, "b", logB);
    const int statusA = finish(a), statusB = finish(b);
    const auto files = ClipFiles();
    ASSERT_EQ(int(files.size()), (statusA == 0) + (statusB == 0))
        << testsupport::ReadFile(logA) << testsupport::ReadFile(logB);
    ASSERT_GE(files.size(), 1u);
    for (const auto& [status, log] : {std::pair{statusA, logA}, std::pair{statusB, logB}}) {
        if (status != 0) {
            EXPECT_NE(testsupport::ReadFile(log).find("another run directory"), std::string::npos)
                << testsupport::ReadFile(log);
        }
    }
    std::set<int32_t> seen;
    size_t total = 0;
    for (const auto& f : files) {
        const auto frames = ClipFrames(f);
        EXPECT_EQ(frames.size(), 60u) << f;
        total += frames.size();
        seen.insert(frames.begin(), frames.end());
    }
    EXPECT_EQ(seen.size(), total) << "a frame is in two clips";

    // Rebuilt from the clip files, every frame is held once.
    ASSERT_EQ(OpenVolume(volume_.c_str(), 0, 1, 0), 0);
    ASSERT_EQ(OpenPartition(0), 0);
    for (int32_t f : seen)
        EXPECT_EQ(Word(f), 2) << f;
}
