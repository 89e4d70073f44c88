// The tape stream and the tape page on a test framestore: the header layouts byte by byte, the
// block transfers over a pipe, the device lines, and a save to a plain file read back by a load,
// with a stream that ends short keeping the frames read.
#include "base/config.h"
#include "base/log.h"
#include "base/message.h"
#include "base/settings.h"
#include "clip/MoClip.h"
#include "edit/tapepage.h"
#include "edit/tapestream.h"
#include "frame/framesdepth.h"
#include "frames/frameio.h"
#include "frames/framesinit.h"
#include "framestore/framerefs.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "tasks/mp.h"
#include "tasks/mptest.h"
#include "testsupport/tapesimdrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

TEST(TapeStream, EachLayoutHasItsFieldsWhereTheHeaderPutsThem) {
    TapeHeader h;
    h.frames = 40000; // more than a 16-bit count holds
    h.width = 720, h.height = 576, h.recordSize = 1244160, h.depth = 130;
    h.format = 0, h.fileFormat = 7;
    std::snprintf(h.name, sizeof h.name, "%s", std::string(70, 'n').c_str());
    for (uint16_t magic : {TAPE_MAGIC, TAPE_MAGIC_COMPAT}) {
        SCOPED_TRACE(magic);
        h.magic = magic;
        uint8_t b[TAPE_HEADER_SIZE];
        TapeHeaderWrite(h, b);
        EXPECT_EQ(Be16(b), magic);
        EXPECT_EQ(Be32(b + 4), 0x3F8CCCCDu); // 1.1 in single precision
        EXPECT_EQ(Be16(b + 8), 1);
        EXPECT_EQ(Be32(b + 12), 40000u);
        EXPECT_EQ(Be16(b + 16), 720);
        EXPECT_EQ(Be16(b + 18), 576);
        EXPECT_EQ(Be32(b + 20), 1244160u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 24)), std::string(63, 'n'));
        EXPECT_EQ(Be32(b + 92), 7u);
        EXPECT_EQ(Be16(b + 96), magic == TAPE_MAGIC ? 130 : 0);
        TapeHeader r;
        ASSERT_EQ(TapeHeaderRead(b, &r), 0);
        EXPECT_EQ(r.frames, 40000);
        EXPECT_EQ(r.depth, magic == TAPE_MAGIC ? 130 : 3);
        EXPECT_EQ(r.fileFormat, 7);
    }
}

TEST(TapeStream, HeadersAreRefusedForAnyMagicVersionOrGeometryThatCannotBe) {
    auto make = [](uint16_t magic, float version, int w, int h, int record, int depth) {
        std::vector<uint8_t> b(TAPE_HEADER_SIZE, 0);
        b[0] = uint8_t(magic >> 8), b[1] = uint8_t(magic);
        uint32_t v;
        std::memcpy(&v, &version, 4);
        auto put32 = [&](int at, uint32_t x) {
            for (int i = 0; i < 4; ++i)
                b[size_t(at + i)] = uint8_t(x >> (24 - 8 * i));
        };
        if (magic == TAPE_MAGIC_OLD) {
            put32(4, 5);
            b[8] = uint8_t(w >> 8), b[9] = uint8_t(w), b[10] = uint8_t(h >> 8), b[11] = uint8_t(h);
            put32(12, uint32_t(record));
        } else {
            put32(4, v);
            put32(12, 5);
            b[16] = uint8_t(w >> 8), b[17] = uint8_t(w), b[18] = uint8_t(h >> 8),
            b[19] = uint8_t(h);
            put32(20, uint32_t(record));
            b[96] = uint8_t(depth >> 8), b[97] = uint8_t(depth);
        }
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {
        {"version 1.10004", make(TAPE_MAGIC, 1.10004f, 4, 2, 24, 130), 0},
        {"version 1.2", make(TAPE_MAGIC, 1.2f, 4, 2, 24, 130), 635},
        {"another magic", make(0x1234, 1.1f, 4, 2, 24, 130), 635},
        {"0xA5B6 without a version", make(TAPE_MAGIC_OLD, 0, 4, 2, 24, 0), 0},
        {"a record too small for a frame", make(TAPE_MAGIC, 1.1f, 4, 2, 23, 130), 635},
        {"no width", make(TAPE_MAGIC, 1.1f, 0, 2, 24, 130), 635},
        {"a depth code not known", make(TAPE_MAGIC, 1.1f, 4, 2, 24, 77), 635},
        {"a huge geometry", make(TAPE_MAGIC, 1.1f, 30000, 30000, 2147483647, 130), 635},
    };
    for (const auto& c : cases) {
        TapeHeader h;
        EXPECT_EQ(TapeHeaderRead(c.bytes.data(), &h), c.result) << c.what;
    }
    TapeHeader h;
    ASSERT_EQ(TapeHeaderRead(cases[3].bytes.data(), &h), 0);
    EXPECT_EQ(h.depth, 3);
    EXPECT_EQ(h.format, 0);
}

TEST(TapeStream, BlocksAreContinuedOverAPipeAndAGoneReaderIsAFailedWrite) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::vector<uint8_t> data(300000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    std::vector<uint8_t> got;
    std::thread reader([&] {
        uint8_t chunk[1000]; // smaller reads than the writer's blocks
        for (ssize_t n; (n = read(p[0], chunk, sizeof chunk)) > 0;)
            got.insert(got.end(), chunk, chunk + n);
    });
    EXPECT_EQ(TapeWriteBlocks(p[1], data.data(), data.size(), 131072), 0);
    close(p[1]);
    reader.join();
    EXPECT_EQ(got, data);
    close(p[0]);

    ASSERT_EQ(pipe(p), 0);
    close(p[0]);
    sigset_t pipeSignal, old;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
    EXPECT_EQ(TapeWriteBlocks(p[1], data.data(), 1000, 512), 1);
    EXPECT_EQ(errno, EPIPE);
    timespec none{};
    sigtimedwait(&pipeSignal, nullptr, &none); // the pending signal goes
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(p[1]);
}

class TapePage : public testing::Test {
protected:
    static void SetUpTestSuite() {
        mp_ = new MpSession(2);
        store_ = new ClipStoreForTest;
    }
    static void TearDownTestSuite() {
        TapeResetDevices();
        delete store_;
        store_ = nullptr;
        delete mp_;
        mp_ = nullptr;
    }
    void SetUp() override {
        TapeResetDevices();
        ReelsClear();
        TapeInit();
    }
    void TearDown() override { TapeResetDevices(); }
    static int Raised(void (*f)()) {
        try {
            f();
        } catch (const ErrorJump& j) {
            return j.number;
        }
        return -1;
    }
    // Runs the idle check until the device's transfers are closed (the tasks end by themselves).
    static void Finish(int device) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((Tape[device].saveFd >= 0 || Tape[device].loadFd >= 0) &&
               std::chrono::steady_clock::now() < until) {
            TapeCheckIdle();
            std::this_thread::yield();
        }
        ASSERT_LT(Tape[device].saveFd + Tape[device].loadFd, -1) << "still open";
    }
    // A frame's picture (the buffer's part the framestore fills).
    static std::vector<uint8_t> Picture(const ClipRecord* c, int i) {
        std::vector<uint8_t> p = ClipStoreForTest::Read(c, i);
        p.resize(FrameByteSize);
        return p;
    }
    static std::vector<uint8_t> Slot(int frame) {
        std::vector<uint8_t> b(FrameBufferSize + FrameByteSizeIO);
        ReadDataFrame(b.data(), frame);
        b.resize(FrameDataSize);
        return b;
    }
    testsupport::TempDir dir;
    static ClipStoreForTest* store_;
    static MpSession* mp_;
};
ClipStoreForTest* TapePage::store_ = nullptr;
MpSession* TapePage::mp_ = nullptr;

TEST_F(TapePage, DeviceLinesTakeAnyCaseAndStopAtTwentyOrAnUnknownWord) {
    EXPECT_EQ(TapeConfig("Tape \"pyrel\", \"One\", \"/tmp/a\", 65536"), 1);
    EXPECT_EQ(TapeConfig("Tape \"Tar\", \"Two\", \"/tmp/b\", 512"), 1);
    EXPECT_EQ(Tape[0].format, 0);
    EXPECT_EQ(Tape[1].format, 1);
    EXPECT_EQ(Tape[0].blockSize, 65536);
    EXPECT_STREQ(Tape[1].label, "Two");
    static const char* line;
    line = "Tape \"DAT\", \"x\", \"/tmp/c\", 512";
    EXPECT_EQ(Raised([] { TapeConfig(line); }), 632);
    while (TapeTotalDevices < TAPE_MAX_DEVICES)
        TapeConfig("Tape \"PYREL\", \"n\", \"/tmp/n\", 512");
    EXPECT_EQ(Raised([] { TapeConfig(line); }), 630); // before the word is looked at
    char title[32];
    TapeLoadFramesTitle(0, title, sizeof title);
    EXPECT_STREQ(title, "Frames All");
    TapeLoadFramesTitle(25, title, sizeof title);
    EXPECT_STREQ(title, "Frames 25");
}

TEST_F(TapePage, ASaveToAPlainFileIsReadBackByALoadFrameForFrame) {
    const std::string file = dir / "tape.stream";
    testsupport::WriteFile(file, std::string(8 << 20, 'x')); // longer than the stream: kept
    const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 131072";
    ASSERT_EQ(TapeConfig(line.c_str()), 1);
    TapeDeviceChanged();
    EXPECT_EQ(Raised([] { tapeCurDev = 5, TapeSave(); }), 631);
    tapeCurDev = 0;
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 3, 4);
    std::snprintf(clip->name, sizeof clip->name, "shot");
    clip->state = 0;
    TapeSaveClip(clip);
    EXPECT_EQ(Raised([] { TapeSaveClip(Clip[1][0]); }), 639);
    EXPECT_EQ(Raised(TapeCheckUnInit), 640);
    Finish(0);
    EXPECT_EQ(clip->state, 0);
    EXPECT_EQ(Raised(TapeCheckUnInit), -1);

    const std::string bytes = testsupport::ReadFile(file);
    EXPECT_EQ(bytes.size(), size_t(8 << 20)); // written from its start, not truncated
    TapeHeader h;
    ASSERT_EQ(TapeHeaderRead(reinterpret_cast<const uint8_t*>(bytes.data()), &h), 0);
    EXPECT_EQ(h.frames, 3);
    EXPECT_STREQ(h.name, "shot");
    const size_t record = size_t(h.recordSize);
    EXPECT_EQ(record % 1024, 0u);
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> slot = Slot(clip->table[i].No);
        EXPECT_EQ(0, std::memcmp(bytes.data() + TAPE_HEADER_SIZE + record * size_t(i), slot.data(),
                                 slot.size()))
            << "record " << i;
    }

    // Load it all back (start 1, frames 0), then a range past the end is refused.
    TapeLoadAt(2, -1);
    Finish(0);
    ASSERT_EQ(Clip[2].size(), 1u);
    const ClipRecord* made = Clip[2][0];
    ASSERT_EQ(made->Frames, 3);
    EXPECT_EQ(made->state, 0);
    EXPECT_STREQ(made->name, "shot2"); // "shot" itself is still on reel 1
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made->table[i].flags, 0u);
        EXPECT_EQ(Picture(made, i), Picture(clip, i)) << i;
    }
    TapeLoadStartFrameNumeric.value = 3;
    TapeLoadFramesNumeric.value = 2;
    TapeSettingsChanged();
    EXPECT_EQ(Raised([] { TapeLoadAt(2, -1); }), 642);
    TapeLoadStartFrameNumeric.value = 4;
    TapeLoadFramesNumeric.value = 0;
    TapeSettingsChanged();
    EXPECT_EQ(Raised([] { TapeLoadAt(2, -1); }), 642);
    EXPECT_EQ(Tape[0].loadFd, -1);

    // A stream that ends short keeps the frames read; the rest go back to the framestore.
    TapeLoadStartFrameNumeric.value = 1;
    TapeSettingsChanged();
    ASSERT_EQ(truncate(file.c_str(), off_t(TAPE_HEADER_SIZE + record * 2 + 100)), 0);
    const int free = getNbFreeFrames();
    TapeLoadAt(2, -1);
    Finish(0);
    ASSERT_EQ(Clip[2].size(), 2u);
    EXPECT_EQ(Clip[2][1]->Frames, 2);
    EXPECT_EQ(Clip[2][1]->state, 0);
    EXPECT_EQ(getNbFreeFrames(), free - 2);
    EXPECT_EQ(Picture(Clip[2][1], 1), Picture(clip, 1));
}

// A loaded clip is named after the tape's clip, numbered when a clip on the reels holds that
// name (the tape loaded twice, or its source still there) as every new clip is; the clip object,
// through which the desktop and the libraries find clips by name, carries the same name. A tape
// of a clip without a name gives the load's own word.
TEST_F(TapePage, ALoadedClipTakesTheTapesNameNumberedWhenTaken) {
    const std::string file = dir / "tape.stream";
    const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 131072";
    ASSERT_EQ(TapeConfig(line.c_str()), 1);
    tapeCurDev = 0;
    TapeDeviceChanged();
    const std::string longest(63, 'n');
    const struct {
        const char* saved;   // the clip's name on the tape
        const char* onReels; // a clip of this name left on reel 3, or null
        std::vector<std::string> loads;
    } cases[] = {
        {"dawn", nullptr, {"dawn", "dawn2", "dawn3"}},
        {"take1", "take1", {"take1_2", "take1_3"}},
        {longest.c_str(), nullptr, {longest, longest + "2"}},
        {"", nullptr, {"Tape_Load", "Tape_Load2"}},
    };
    for (const auto& k : cases) {
        ReelsClear();
        ClipRecord* source = ClipStoreForTest::MakeClip(1, 2, 7);
        ClipSetName(source, k.saved);
        source->state = 0;
        TapeSaveClip(source);
        Finish(0);
        ClipDelete(1, 0); // the source gone: only the loads hold the name
        if (k.onReels) ClipSetName(ClipStoreForTest::MakeClip(3, 1, 1), k.onReels);
        for (size_t i = 0; i < k.loads.size(); ++i) {
            TapeLoadAt(2, -1);
            Finish(0);
            ASSERT_EQ(Clip[2].size(), i + 1) << k.saved;
        }
        for (size_t i = 0; i < k.loads.size(); ++i) {
            const ClipRecord* made = Clip[2][i];
            EXPECT_EQ(made->Frames, 2);
            EXPECT_EQ(made->name, k.loads[i]) << k.saved;
            ASSERT_TRUE(made->SoftClip);
            EXPECT_STREQ(made->SoftClip->getName(), made->name) << k.saved;
        }
    }
}

TEST_F(TapePage, TwoDevicesSaveAtOnce) {
    const std::string a = dir / "a.stream", b = dir / "b.stream";
    ASSERT_EQ(TapeConfig(("Tape \"PYREL\", \"A\", \"" + a + "\", 65536").c_str()), 1);
    ASSERT_EQ(TapeConfig(("Tape \"PYREL\", \"B\", \"" + b + "\", 65536").c_str()), 1);
    ClipRecord* one = ClipStoreForTest::MakeClip(1, 2, 1);
    ClipRecord* two = ClipStoreForTest::MakeClip(1, 3, 2);
    tapeCurDev = 0;
    TapeSaveClip(one);
    tapeCurDev = 1;
    TapeSaveClip(two);
    Finish(0);
    Finish(1);
    const size_t record = size_t((FrameDataSize + 1023) / 1024 * 1024);
    EXPECT_EQ(std::filesystem::file_size(a), TAPE_HEADER_SIZE + 2 * record);
    EXPECT_EQ(std::filesystem::file_size(b), TAPE_HEADER_SIZE + 3 * record);
    tapeCurDev = 0;
}

// A load and a save on one device are open at once; a second of either kind is refused. The
// save writes the same clip again over the stream being read, so what the load reads does not
// depend on which task runs first.
TEST_F(TapePage, ASaveAndALoadRunOnOneDeviceAtOnce) {
    const std::string file = dir / "both.stream";
    ASSERT_EQ(TapeConfig(("Tape \"PYREL\", \"Disk\", \"" + file + "\", 65536").c_str()), 1);
    TapeDeviceChanged();
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 4, 9);
    std::snprintf(clip->name, sizeof clip->name, "both");
    TapeSaveClip(clip);
    Finish(0);
    TapeLoadAt(2, -1);
    TapeSaveClip(clip);
    EXPECT_GE(Tape[0].loadFd, 0);
    EXPECT_GE(Tape[0].saveFd, 0);
    EXPECT_TRUE(TapeLoadActive && TapeSaveActive);
    EXPECT_EQ(Raised([] { TapeSaveClip(Clip[1][0]); }), 639);
    EXPECT_EQ(Raised([] { TapeLoadAt(2, -1); }), 639);
    Finish(0);
    EXPECT_FALSE(TapeLoadActive || TapeSaveActive);
    ASSERT_EQ(Clip[2].size(), 1u);
    ASSERT_EQ(Clip[2][0]->Frames, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Picture(Clip[2][0], i), Picture(clip, i)) << i;
    EXPECT_EQ(clip->state, 0);
}

TEST_F(TapePage, TheEightBitSwitchWritesRgbRowsThatLoadBackAsTheFrames) {
    const std::string file = dir / "rgb.stream";
    const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 4096";
    ASSERT_EQ(TapeConfig(line.c_str()), 1);
    TapeDeviceChanged();
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 2, 6);
    Tape40Compat = 1;
    TapeSaveClip(clip);
    Tape40Compat = 0;
    Finish(0);
    const std::string bytes = testsupport::ReadFile(file);
    TapeHeader h;
    ASSERT_EQ(TapeHeaderRead(reinterpret_cast<const uint8_t*>(bytes.data()), &h), 0);
    EXPECT_EQ(h.magic, TAPE_MAGIC_COMPAT);
    EXPECT_EQ(h.depth, 3);
    const size_t row = (size_t(FrameWidth) * 3 + 3) & ~size_t(3);
    EXPECT_EQ(size_t(h.recordSize), (row * size_t(FrameHeight) + 1023) / 1024 * 1024);
    // Record 1, row 7, pixel 5: the frame's pixel with its channels in the tape's order.
    const std::vector<uint8_t> picture = Picture(clip, 1);
    const uint8_t* px = reinterpret_cast<const uint8_t*>(bytes.data()) + TAPE_HEADER_SIZE +
                        size_t(h.recordSize) + row * 7 + 5 * 3;
    const uint8_t* want = &picture[(size_t(7) * FrameWidth + 5) * 3];
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2]}),
              (std::vector<int>{want[2], want[1], want[0]}));
    TapeLoadAt(2, -1);
    Finish(0);
    ASSERT_EQ(Clip[2].size(), 1u);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Picture(Clip[2][0], i), Picture(clip, i)) << i;
}

// The second format's load moves no frame: no clip of frames that hold no picture is left on
// the reels (the desktop would not keep it), and the frames it took go back.
TEST_F(TapePage, ATapeOfTheSecondFormatRunsItsTaskAndTurnsTheDeviceToIt) {
    const std::string file = dir / "tar.stream";
    TapeHeader h;
    h.frames = 2, h.width = 64, h.height = 32, h.recordSize = 64 * 32 * 3, h.depth = 3;
    h.format = 1;
    uint8_t b[TAPE_HEADER_SIZE];
    TapeHeaderWrite(h, b);
    testsupport::WriteFile(file, std::string(reinterpret_cast<char*>(b), sizeof b));
    const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 4096";
    ASSERT_EQ(TapeConfig(line.c_str()), 1);
    TapeDeviceChanged();
    const int available = getNbAvailableFrames();
    TapeLoadAt(2, -1);
    Finish(0);
    EXPECT_EQ(Tape[0].format, 1);
    EXPECT_TRUE(Clip[2].empty()) << Clip[2].size() << " clip(s) left, with no picture";
    EXPECT_EQ(getNbAvailableFrames(), available);
    EXPECT_FALSE(TapeLoadActive);
}

// A clip saved while the page is set to the second format leaves only the header; loading that
// tape back adds nothing to the reels, while the clip saved stays as it was.
TEST_F(TapePage, ASaveAndLoadInTheSecondFormatLeaveNoClipWithoutPictures) {
    const std::string file = dir / "tar-save.stream";
    ASSERT_EQ(TapeConfig(("Tape \"PYREL\", \"Disk\", \"" + file + "\", 4096").c_str()), 1);
    TapeDeviceChanged();
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 3, 5);
    std::snprintf(clip->name, sizeof clip->name, "noon");
    TapeFormat = 1;
    TapeSettingsChanged();
    TapeSaveClip(clip);
    Finish(0);
    EXPECT_EQ(testsupport::ReadFile(file).size(), size_t(TAPE_HEADER_SIZE));
    const int available = getNbAvailableFrames();
    TapeLoadAt(1, -1);
    Finish(0);
    ASSERT_EQ(Clip[1].size(), 1u);
    EXPECT_EQ(Clip[1][0], clip);
    EXPECT_EQ(ClipFramesWritten(clip), 3);
    EXPECT_EQ(getNbAvailableFrames(), available);
}

TEST(TapePlacementTest, CentreFitAndFillPlaceThePictureAsTheModeSays) {
    const struct {
        const char* what;
        int mode, w, h, W, H;
        std::vector<int> source, destination;
    } cases[] = {
        {"fit, lower into taller", 1, 720, 486, 720, 576, {0, 0, 719, 485}, {0, 45, 719, 530}},
        {"fit, taller into lower", 1, 720, 576, 720, 486, {0, 0, 719, 575}, {56, 0, 663, 485}},
        {"fill, lower into taller", 2, 720, 486, 720, 576, {56, 0, 663, 485}, {0, 0, 719, 575}},
        {"centre, smaller", 0, 720, 486, 720, 576, {0, 0, 719, 485}, {0, 45, 719, 530}},
        {"centre, larger", 0, 800, 600, 720, 576, {40, 12, 759, 587}, {0, 0, 719, 575}},
    };
    for (const auto& c : cases) {
        int s[4], t[4];
        TapePlacement(c.mode, c.w, c.h, c.W, c.H, s, t);
        EXPECT_EQ(std::vector<int>(s, s + 4), c.source) << c.what;
        EXPECT_EQ(std::vector<int>(t, t + 4), c.destination) << c.what;
    }
}

TEST_F(TapePage, AStreamOfAnotherSizeIsPlacedByTheResizeMode) {
    // A 720 x 486 stream of 8-bit pixels: flat 200 for fit, lines numbered for centre.
    const int w = 720, h = 486;
    const size_t record = (size_t(w) * h * 3 + 1023) / 1024 * 1024;
    auto stream = [&](bool numbered) {
        TapeHeader hd;
        hd.frames = 1, hd.width = w, hd.height = h, hd.recordSize = int(record), hd.depth = 130;
        uint8_t b[TAPE_HEADER_SIZE];
        TapeHeaderWrite(hd, b);
        std::string s(reinterpret_cast<char*>(b), sizeof b);
        std::string r(record, char(0));
        for (int y = 0; y < h; ++y)
            std::memset(&r[size_t(y) * w * 3], numbered ? y % 251 : 200, size_t(w) * 3);
        return s + r;
    };
    const std::string file = dir / "ntsc.stream";
    const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 65536";
    ASSERT_EQ(TapeConfig(line.c_str()), 1);
    TapeDeviceChanged();
    struct Case {
        int mode;
        bool numbered;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.mode);
        testsupport::WriteFile(file, stream(c.numbered));
        TapeResize = c.mode;
        TapeSettingsChanged();
        ReelsClear();
        TapeLoadAt(2, -1);
        Finish(0);
        ASSERT_EQ(Clip[2].size(), 1u);
        const std::vector<uint8_t> f = Picture(Clip[2][0], 0);
        for (int y = 0; y < FrameHeight; y += 5) {
            const int v = f[size_t(y) * FrameWidth * 3 + 300];
            const bool inside = y >= 45 && y <= 530;
            EXPECT_EQ(v, !inside ? 0 : c.numbered ? (y - 45) % 251 : 200) << "row " << y;
        }
    }
    TapeResize = 0;
}

// Records of the framestore's size at another depth code, random bytes each, loaded into the
// 8-bit framestore and compared with a numpy model of the conversion: the stored channel order
// and packing undone, then the top 8 bits of every 12-bit channel kept.
TEST_F(TapePage, AStreamOfAnotherDepthIsConvertedWithoutResizing) {
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "numpy is not installed (scripts/deps/edit.txt)";
    const int w = FrameWidth, h = FrameHeight;
    const std::string file = dir / "deep.stream";
    const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 65536";
    ASSERT_EQ(TapeConfig(line.c_str()), 1);
    TapeDeviceChanged();
    std::mt19937 random(117);
    std::string codes;
    for (const int code : {3, 8, 128, 129, 133, 131, 132, 134}) {
        SCOPED_TRACE(code);
        const size_t record = (TapeFrameBytes(w, h, code) + 1023) / 1024 * 1024;
        TapeHeader hd;
        hd.magic = code == 3 ? TAPE_MAGIC_COMPAT : TAPE_MAGIC;
        hd.frames = 1, hd.width = int16_t(w), hd.height = int16_t(h);
        hd.recordSize = int(record), hd.depth = int16_t(code);
        uint8_t b[TAPE_HEADER_SIZE];
        TapeHeaderWrite(hd, b);
        std::string r(record, char(0));
        for (char& c : r)
            c = char(random());
        testsupport::WriteFile(file, std::string(reinterpret_cast<char*>(b), sizeof b) + r);
        ReelsClear();
        TapeLoadAt(2, -1);
        Finish(0);
        ASSERT_EQ(Clip[2].size(), 1u);
        ASSERT_EQ(Clip[2][0]->Frames, 1);
        const std::vector<uint8_t> f = Picture(Clip[2][0], 0);
        const std::string n = std::to_string(code);
        testsupport::WriteFile(dir / ("record" + n), r);
        testsupport::WriteFile(dir / ("frame" + n), std::string(f.begin(), f.end()));
        codes += " " + n;
    }
    const std::string script = dir / "model.py";
    testsupport::WriteFile(script, R"(import sys, numpy as np
d, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def words(rec, order, count, shape):
    return np.frombuffer(rec[:count * 2], order + 'u2').reshape(shape).astype(np.uint32)
def model(code, rec):
    if code in (3, 131):
        row = w * 4 if code == 131 else (w * 3 + 3) // 4 * 4
        a = np.frombuffer(rec[:row * h], np.uint8).reshape(h, row)[:, :w * (row // w)]
        a = a.reshape(h, w, -1)[:, :, :3]
        return a[:, :, ::-1] if code == 3 else a
    if code == 8:   # pad, blue, green, red words, native order
        return words(rec, '<', w * h * 4, (h, w, 4))[:, :, [3, 2, 1]] >> 8
    if code == 132: # red, green, blue, alpha words
        return words(rec, '<', w * h * 4, (h, w, 4))[:, :, :3] >> 8
    if code == 134: # red, green, blue words, rows padded to 4 bytes
        row = (w * 6 + 3) // 4 * 2
        return words(rec, '<', row * h, (h, row))[:, :w * 3].reshape(h, w, 3) >> 8
    if code == 129: # big-endian groups: green0 red0 green1 red1 blue0 blue1
        g = words(rec, '>', (w + 1) // 2 * 6 * h, (h, (w + 1) // 2, 6))
        out = np.zeros((h, 2 * g.shape[1], 3), np.uint32)
        out[:, 0::2], out[:, 1::2] = g[:, :, [1, 0, 4]], g[:, :, [3, 2, 5]]
        return out[:, :w] >> 8
    # 36-bit groups: 18 big-endian words for 8 pixels; bits 15-4 of each word are one sample,
    # bits 3-0 of words 6j + m, 6j + m + 2, 6j + m + 4 the three nibbles of spread sample 2j + m.
    g = words(rec, '>', (w + 7) // 8 * 18 * h, (h, (w + 7) // 8, 18))
    if code == 128:
        direct = [(p, c) for p in range(8) for c in (1, 0)] + [(6, 2), (7, 2)]
        spread = [(k, 2) for k in range(6)]
    else:
        direct = [(i // 3, i % 3) for i in range(18)]
        spread = [(6 + k // 3, k % 3) for k in range(6)]
    s = np.zeros((h, g.shape[1], 8, 3), np.uint32)
    for i, (p, c) in enumerate(direct):
        s[:, :, p, c] = g[:, :, i]
    for k, (p, c) in enumerate(spread):
        b = (k // 2) * 6 + k % 2
        s[:, :, p, c] = (g[:, :, b] & 15) << 4 | (g[:, :, b + 2] & 15) << 8 | (g[:, :, b + 4] & 15) << 12
    return s.reshape(h, -1, 3)[:, :w] >> 8
bad = []
for code in map(int, sys.argv[4:]):
    rec = open('%s/record%d' % (d, code), 'rb').read()
    got = np.frombuffer(open('%s/frame%d' % (d, code), 'rb').read(), np.uint8).reshape(h, w, 3)
    differ = int((got != model(code, rec).astype(np.uint8)).sum())
    if differ: bad.append('%d: %d samples' % (code, differ))
print(', '.join(bad) or 'equal')
sys.exit(1 if bad else 0)
)");
    const std::string command = "/usr/bin/python3 " + script + " " + dir.path().string() + " " +
                                std::to_string(w) + " " + std::to_string(h) + codes + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    char out[400] = "";
    if (!std::fgets(out, sizeof out, p)) out[0] = 0;
    EXPECT_EQ(pclose(p), 0) << "against numpy's conversion: " << out;
}

TEST_F(TapePage, ADevicePathIsNeverCreatedAndAMissingFileIsTheSystemError) {
    ASSERT_EQ(TapeConfig("Tape \"PYREL\", \"Drive\", \"/dev/zinth-no-such-tape\", 512"), 1);
    TapeDeviceChanged();
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 1, 1);
    static ClipRecord* c;
    c = clip;
    EXPECT_NE(Raised([] { TapeSaveClip(c); }), -1);
    struct stat st;
    EXPECT_NE(stat("/dev/zinth-no-such-tape", &st), 0);
    EXPECT_EQ(Tape[0].saveFd, -1);
    EXPECT_EQ(clip->state, 0);
}

TEST_F(TapePage, AgainstTheSimulatedDrive) {
    const std::string stored = dir / "stored.stream";
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 3, 8);
    ClipSetName(clip, "shot");
    clip->state = 0;
    LogActive = 1;
    LogInit();
    const std::string logFile = LogFileName;
    auto configure = [](const std::string& path) {
        TapeResetDevices();
        const std::string line = "Tape \"PYREL\", \"Drive\", \"" + path + "\", 65536";
        ASSERT_EQ(TapeConfig(line.c_str()), 1);
        TapeInit();
    };
    {
        // A save the drive hangs up on in its middle: the write failure, then the end, and the
        // clip its state back.
        SimDrive drive({"--store", stored, "--hangup-after", "300000"});
        ASSERT_EQ(drive.path().rfind("/dev/pts/", 0), 0u) << drive.path();
        configure(drive.path());
        TapeSaveClip(clip);
        Finish(0);
        EXPECT_EQ(clip->state, 0);
        const std::string log = testsupport::ReadFile(logFile);
        const size_t failed = log.find("TAPE : Write failed");
        ASSERT_NE(failed, std::string::npos) << log;
        EXPECT_NE(log.find("TAPE : shot saved", failed), std::string::npos) << log;
    }
    {
        // A whole save to the drive, played back for a load: the same frames.
        SimDrive drive({"--store", stored, "--speed", "400000000"});
        configure(drive.path());
        TapeSaveClip(clip);
        Finish(0);
        const size_t record = size_t((FrameDataSize + 1023) / 1024 * 1024);
        const size_t whole = TAPE_HEADER_SIZE + 3 * record;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::filesystem::file_size(stored) < whole &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        drive.End();
        ASSERT_EQ(std::filesystem::file_size(stored), whole);
    }
    {
        SimDrive drive({"--play", stored});
        configure(drive.path());
        TapeLoadAt(2, -1);
        Finish(0);
        ASSERT_EQ(Clip[2].size(), 1u);
        ASSERT_EQ(Clip[2][0]->Frames, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Picture(Clip[2][0], i), Picture(clip, i)) << i;
    }
    {
        // Data ending short: the frames read stay, the clip is free again.
        const size_t record = size_t((FrameDataSize + 1023) / 1024 * 1024);
        SimDrive drive({"--play", stored, "--short-after",
                        std::to_string(TAPE_HEADER_SIZE + record + record / 2)});
        configure(drive.path());
        TapeLoadAt(2, -1);
        Finish(0);
        ASSERT_EQ(Clip[2].size(), 2u);
        EXPECT_EQ(Clip[2][1]->Frames, 1);
        EXPECT_EQ(Clip[2][1]->state, 0);
        EXPECT_EQ(Picture(Clip[2][1], 0), Picture(clip, 0));
    }
    {
        // A slow drive: a load aborted before its first frame leaves no clip behind.
        SimDrive drive({"--play", stored, "--speed", "100000"});
        configure(drive.path());
        const size_t clips = Clip[2].size();
        TapeLoadAt(2, -1);
        EXPECT_EQ(Clip[2].size(), clips + 1);
        TapeLoadAbort();
        EXPECT_FALSE(MpIsTaskRunning(Tape[0].loadTask));
        EXPECT_EQ(Tape[0].loadFd, -1);
        EXPECT_EQ(Clip[2].size(), clips);
    }
    {
        // A silent drive: the abort stops the save's task, closes the line and gives the clip
        // its state back.
        SimDrive drive({"--store", stored, "--stop-reading"});
        configure(drive.path());
        TapeSaveClip(clip);
        EXPECT_EQ(Raised(TapeSettingsChanged), 638);
        TapeSaveAbort();
        EXPECT_FALSE(MpIsTaskRunning(Tape[0].saveTask));
        EXPECT_EQ(Tape[0].saveFd, -1);
        EXPECT_EQ(clip->state, 0);
    }
    LogUnInit();
    LogActive = 0;
}

// Where a frame's slot begins in the test framestore's volume file.
off_t SlotOffset(int frame) {
    const libio::KQPartitionTable* pt = getCurrentPartitionManager()->getPartitionTable();
    return off_t(pt->framestart + uint64_t(frame) * pt->frameblocksize) * 4096;
}

std::string VolumePath() {
    char path[1024];
    FramesExpandHome(path, int(sizeof path), FrameStoreName);
    return path;
}

// The program's log from the start of a test, where the tasks' background messages land.
class TapeLog {
public:
    TapeLog() {
        LogActive = 1;
        LogInit();
        file_ = LogFileName;
    }
    ~TapeLog() {
        LogUnInit();
        LogActive = 0;
    }
    std::string Text() const { return testsupport::ReadFile(file_); }

private:
    std::string file_;
};

// The framestore's side of a transfer fails in its middle: the save stops after the records
// before the frame that could not be read, the load keeps the frames before the one that could
// not be written and gives the others back. The framestore fails for real: its volume file ends
// before the third frame's slot (reads there find its end), or the process may not write past
// that slot's start (writes there are refused with EFBIG).
TEST_F(TapePage, AFramestoreFailureInTheMiddleEndsTheTransferWithTheFramesBeforeItWhole) {
    TapeLog log;
    const std::string file = dir / "cut.stream";
    ASSERT_EQ(TapeConfig(("Tape \"PYREL\", \"Disk\", \"" + file + "\", 65536").c_str()), 1);
    TapeDeviceChanged();
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 4, 6);
    ClipSetName(clip, "cut");
    clip->state = 0;
    const size_t record = size_t((FrameDataSize + 1023) / 1024 * 1024);

    // The framestore hands out the frames after the last one it gave: the load's frames follow
    // a probe's, and the limit falls on the third one's slot.
    TapeSaveClip(clip);
    Finish(0);
    const int probe = allocFreeFrame();
    decFrameRef(probe);
    const int next[4] = {probe + 1, probe + 2, probe + 3, probe + 4};
    const int free = getNbFreeFrames();
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = rlim_t(SlotOffset(next[2]));
    const int proxies = ProxyType;
    ProxyType = libio::FS_PROXY_NONE; // the proxies' slots lie past every frame's
    auto* xfsz = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    TapeLoadAt(2, -1);
    Finish(0);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, xfsz);
    ProxyType = proxies;
    ASSERT_EQ(Clip[2].size(), 1u);
    const ClipRecord* made = Clip[2][0];
    ASSERT_EQ(made->table[0].No, next[0]) << "the load's frames are not the ones foreseen";
    ASSERT_EQ(made->Frames, 2);
    EXPECT_EQ(made->state, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Picture(made, i), Picture(clip, i)) << i;
    EXPECT_EQ(getNbFreeFrames(), free - 2);
    EXPECT_NE(log.Text().find("TAPE : Read failed: the frame could not be written"),
              std::string::npos)
        << log.Text();

    // The source's third frame can no longer be read: two records follow the header, whole.
    const std::vector<uint8_t> first = Slot(clip->table[0].No), second = Slot(clip->table[1].No);
    std::filesystem::remove(file);
    ASSERT_GT(clip->table[2].No, clip->table[1].No);
    ASSERT_EQ(truncate(VolumePath().c_str(), SlotOffset(clip->table[2].No)), 0);
    TapeSaveClip(clip);
    Finish(0);
    EXPECT_EQ(clip->state, 0);
    const std::string bytes = testsupport::ReadFile(file);
    ASSERT_EQ(bytes.size(), TAPE_HEADER_SIZE + 2 * record);
    EXPECT_EQ(0, std::memcmp(bytes.data() + TAPE_HEADER_SIZE, first.data(), first.size()));
    EXPECT_EQ(0,
              std::memcmp(bytes.data() + TAPE_HEADER_SIZE + record, second.data(), second.size()));
    const std::string text = log.Text();
    const size_t failed = text.find("TAPE : Write failed: the frame could not be read");
    ASSERT_NE(failed, std::string::npos) << text;
    EXPECT_NE(text.find("TAPE : cut saved", failed), std::string::npos) << text;
}

// Aborts while both sides are busy: the task and its helper are gone when the abort returns,
// the line is closed, a load keeps exactly the frames written (each whole) and gives the others
// back, and neither transfer is reported as done.
TEST_F(TapePage, AnAbortInTheMiddleLeavesWholeFramesAndReportsNothingDone) {
    TapeLog log;
    const std::string stored = dir / "slow.stream";
    ClipRecord* clip = ClipStoreForTest::MakeClip(1, 4, 12);
    ClipSetName(clip, "slow");
    clip->state = 0;
    auto configure = [](const std::string& path) {
        TapeResetDevices();
        ASSERT_EQ(TapeConfig(("Tape \"PYREL\", \"Drive\", \"" + path + "\", 65536").c_str()), 1);
        TapeInit();
    };
    configure(stored);
    TapeSaveClip(clip);
    Finish(0);
    const size_t record = size_t((FrameDataSize + 1023) / 1024 * 1024);
    // A drive that streams about three records a second.
    const std::string speed = std::to_string(record * 3);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    {
        SimDrive drive({"--play", stored, "--speed", speed});
        configure(drive.path());
        const int free = getNbFreeFrames();
        TapeLoadAt(2, -1);
        ASSERT_EQ(Clip[2].size(), 1u);
        ClipRecord* made = Clip[2][0];
        while (std::atomic_ref<uint32_t>(made->table[0].flags).load() != 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // What a save of the reels takes of the clip meanwhile (the reels kept as anything is
        // told, which a kill brings back): the frames written so far, each whole, never the
        // frames still to come.
        const int saved = ClipFramesWritten(made);
        EXPECT_GE(saved, 1);
        EXPECT_LT(saved, 4);
        for (int i = 0; i < saved; ++i)
            EXPECT_EQ(Picture(made, i), Picture(clip, i)) << "saved frame " << i;
        TapeLoadAbort();
        EXPECT_FALSE(MpIsTaskRunning(Tape[0].loadTask));
        EXPECT_EQ(Tape[0].loadFd, -1);
        ASSERT_EQ(Clip[2].size(), 1u);
        ASSERT_GE(made->Frames, 1);
        ASSERT_LT(made->Frames, 4);
        EXPECT_EQ(made->state, 0);
        for (int i = 0; i < made->Frames; ++i) {
            EXPECT_EQ(made->table[i].flags, 0u) << i;
            EXPECT_EQ(Picture(made, i), Picture(clip, i)) << i;
        }
        EXPECT_EQ(getNbFreeFrames(), free - made->Frames);
    }
    {
        const std::string kept = dir / "kept.stream";
        SimDrive drive({"--store", kept, "--speed", speed});
        configure(drive.path());
        TapeSaveClip(clip);
        while (!(std::filesystem::exists(kept) &&
                 std::filesystem::file_size(kept) > TAPE_HEADER_SIZE + record) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        TapeSaveAbort();
        EXPECT_FALSE(MpIsTaskRunning(Tape[0].saveTask));
        EXPECT_EQ(Tape[0].saveFd, -1);
        EXPECT_EQ(clip->state, 0);
    }
    const std::string text = log.Text();
    EXPECT_EQ(text.find("TAPE : slow loaded"), std::string::npos) << text;
    // The first save to the plain file was reported; the aborted one was not.
    const size_t saved = text.find("TAPE : slow saved");
    ASSERT_NE(saved, std::string::npos) << text;
    EXPECT_EQ(text.find("TAPE : slow saved", saved + 1), std::string::npos) << text;
}

// A framestore of 12-bit frames, one per depth code it is made at, inside the test: the other
// suite's 8-bit framestore is gone by then.
class TapePageDeep : public testing::Test {
protected:
    static void SetUpTestSuite() { mp_ = new MpSession(2); }
    static void TearDownTestSuite() {
        TapeResetDevices();
        delete mp_;
        mp_ = nullptr;
    }
    void TearDown() override { TapeResetDevices(); }
    static void Finish() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((Tape[0].saveFd >= 0 || Tape[0].loadFd >= 0) &&
               std::chrono::steady_clock::now() < until) {
            TapeCheckIdle();
            std::this_thread::yield();
        }
        ASSERT_LT(Tape[0].saveFd + Tape[0].loadFd, -1) << "still open";
    }
    // Bytes a frame's buffer holds: a small frame is read and written in whole transfers of
    // the framestore's, which are larger than the frame.
    static size_t BufferBytes() {
        return std::max({FrameBufferSize, size_t(FrameByteSizeIO), FramePageSize});
    }
    // A clip of frames of random 12-bit levels (each the high 12 bits of its word, alpha too).
    static ClipRecord* RandomClip(int frames, std::mt19937& random) {
        ClipRecord* c = ReelAllocateClip(1, 0, -1);
        std::vector<uint16_t> words(BufferBytes() / 2 + 1);
        const size_t n = size_t(FramesDepthToStride(FrameWidth, FrameDepth)) * FrameHeight / 2;
        for (int i = 0; i < frames; ++i) {
            for (size_t k = 0; k < n; ++k)
                words[k] = uint16_t((random() & 0xFFF) << 4);
            const int frame = allocFreeFrame();
            WriteFrame(frame, words.data());
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = frame;
        }
        return c;
    }
    static std::string Frame(const ClipRecord* c, int i) {
        std::vector<uint8_t> p(BufferBytes());
        ReadFrame(c->table[i].No, p.data());
        return std::string(p.begin(), p.begin() + long(FrameByteSize));
    }
    testsupport::TempDir dir;
    static MpSession* mp_;
};
MpSession* TapePageDeep::mp_ = nullptr;

// The 8-bit compatible save of 12-bit frames: each record holds the frame's 8-bit reduction in
// the tape's channel order (the depth changed before the order is reversed, never the halves of
// the words swapped), and the tape loads back into the 12-bit framestore within a level of it.
// A 12-bit tape of another depth code but the framestore's size loads with every level kept,
// and the load asks for its priority.
TEST_F(TapePageDeep, ACompatibleSaveOfTwelveBitFramesLoadsBackAsTheirEightBitReduction) {
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0)
        GTEST_SKIP() << "numpy is not installed (scripts/deps/edit.txt)";
    std::mt19937 random(1634);
    for (const int code : {134, 132}) {
        SCOPED_TRACE(code);
        ClipStoreForTest store(60, 96, 64, code);
        ASSERT_EQ(int(FrameDepth), code);
        TapeResetDevices();
        ReelsClear();
        const std::string file = dir / ("compat" + std::to_string(code));
        const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 4096";
        ASSERT_EQ(TapeConfig(line.c_str()), 1);
        TapeInit();
        ClipRecord* clip = RandomClip(2, random);
        Tape40Compat = 1;
        TapeSaveClip(clip);
        Tape40Compat = 0;
        Finish();
        const std::string bytes = testsupport::ReadFile(file);
        TapeHeader h;
        ASSERT_EQ(TapeHeaderRead(reinterpret_cast<const uint8_t*>(bytes.data()), &h), 0);
        EXPECT_EQ(h.magic, TAPE_MAGIC_COMPAT);
        EXPECT_EQ(h.depth, 3);
        FakeRealtime::Take();
        FakeRealtime::refuse = 1;
        testing::internal::CaptureStdout();
        TapeLoadAt(2, -1);
        Finish();
        std::fflush(stdout);
        const std::string console = testing::internal::GetCapturedStdout();
        FakeRealtime::refuse = 0;
        const std::vector<std::string> calls = FakeRealtime::Take();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "priority 0"), calls.end());
        EXPECT_NE(console.find("Tape Load NDPRI failed.\n"), std::string::npos) << console;
        ASSERT_EQ(Clip[2].size(), 1u);
        ASSERT_EQ(Clip[2][0]->Frames, 2);
        for (int i = 0; i < 2; ++i) {
            const std::string n = std::to_string(code) + "_" + std::to_string(i);
            testsupport::WriteFile(dir / ("original" + n), Frame(clip, i));
            testsupport::WriteFile(dir / ("loaded" + n), Frame(Clip[2][0], i));
            testsupport::WriteFile(dir / ("record" + n),
                                   bytes.substr(TAPE_HEADER_SIZE + size_t(h.recordSize) * size_t(i),
                                                size_t(h.recordSize)));
        }
        const std::string script = dir / "reduce.py";
        testsupport::WriteFile(script, R"(import sys, numpy as np
d, code, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
ch = 4 if code == 132 else 3
bad = []
for i in (0, 1):
    n = '%s/%%s%d_%d' % (d, code, i)
    def frame(what):
        return np.fromfile(n % what, '<u2').reshape(h, w, ch)[:, :, :3].astype(int)
    original, loaded = frame('original'), frame('loaded')
    reduced = original >> 8
    row = (w * 3 + 3) // 4 * 4
    rec = np.fromfile(n % 'record', np.uint8)[:row * h].reshape(h, row)[:, :w * 3]
    rec = rec.reshape(h, w, 3)[:, :, ::-1].astype(int)
    if (rec != reduced).any():
        bad.append('record %d: %d samples not the reduction' % (i, (rec != reduced).sum()))
    far = np.abs((loaded >> 8) - reduced) > 1
    if far.any(): bad.append('frame %d: %d samples more than a level off' % (i, far.sum()))
print(', '.join(bad) or 'within a level')
sys.exit(1 if bad else 0)
)");
        const std::string command = "/usr/bin/python3 " + script + " " + dir.path().string() + " " +
                                    std::to_string(code) + " " + std::to_string(FrameWidth) + " " +
                                    std::to_string(FrameHeight) + " 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char out[400] = "";
        if (!std::fgets(out, sizeof out, p)) out[0] = 0;
        EXPECT_EQ(pclose(p), 0) << "against numpy's reduction: " << out;

        // A tape of the other 12-bit words layout at the framestore's size: the levels exact.
        const int other = code == 134 ? 132 : 134;
        const size_t record = (TapeFrameBytes(FrameWidth, FrameHeight, other) + 1023) / 1024 * 1024;
        TapeHeader deep;
        deep.magic = TAPE_MAGIC;
        deep.frames = 1, deep.width = FrameWidth, deep.height = FrameHeight;
        deep.recordSize = int(record), deep.depth = int16_t(other);
        uint8_t b[TAPE_HEADER_SIZE];
        TapeHeaderWrite(deep, b);
        std::vector<uint16_t> words(record / 2);
        for (uint16_t& v : words)
            v = uint16_t((random() & 0xFFF) << 4);
        testsupport::WriteFile(
            file, std::string(reinterpret_cast<char*>(b), sizeof b) +
                      std::string(reinterpret_cast<char*>(words.data()), words.size() * 2));
        ReelsClear();
        TapeLoadAt(2, -1);
        Finish();
        ASSERT_EQ(Clip[2].size(), 1u);
        const std::string f = Frame(Clip[2][0], 0);
        const size_t from = other == 132 ? 4 : 3, to = code == 132 ? 4 : 3;
        const size_t fromRow =
            other == 132 ? size_t(FrameWidth) * 4 : (size_t(FrameWidth) * 3 + 1) & ~size_t(1);
        int differ = 0;
        for (int y = 0; y < FrameHeight; ++y)
            for (int x = 0; x < FrameWidth; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    uint16_t got;
                    std::memcpy(&got, f.data() + 2 * ((size_t(y) * FrameWidth + x) * to + c), 2);
                    differ += got != words[size_t(y) * fromRow + size_t(x) * from + c];
                }
        EXPECT_EQ(differ, 0) << "samples of the " << other << " tape not kept";
        TapeResetDevices();
        ReelsClear();
    }
}

} // namespace

namespace {
// What the program learns before a tape load's words are told: whether they were in the message
// log already, and the loaded clip as the reels held it then.
struct ToldLoad {
    static inline bool seen = false, logged = false;
    static inline int frames = -1, state = -1;
    static void Before(const char* text, bool) {
        if (seen || std::strstr(text, "TAPE : ") != text || !std::strstr(text, " loaded")) return;
        seen = true;
        logged = testsupport::ReadFile(MessageLogFileName).find(text) != std::string::npos;
        if (!Clip[2].empty()) {
            frames = Clip[2].back()->Frames;
            state = Clip[2].back()->state;
        }
    }
};
} // namespace

// A load's words ("TAPE : shot loaded") are told by the main thread once the load is closed,
// with the clip whole on its reel, and only then logged: the reels are kept before them (a word
// of the task's own would be in the log before the program could keep anything).
TEST_F(TapePage, ALoadIsToldOnlyOnceItsClipIsWholeOnTheReels) {
    MessageInit();
    ASSERT_TRUE(MessageLogStart());
    const std::string file = dir / "tape.stream";
    const std::string line = "Tape \"PYREL\", \"Disk\", \"" + file + "\", 131072";
    ASSERT_EQ(TapeConfig(line.c_str()), 1);
    tapeCurDev = 0;
    TapeDeviceChanged();
    ClipRecord* source = ClipStoreForTest::MakeClip(1, 3, 4);
    ClipSetName(source, "shot");
    source->state = 0;
    TapeSaveClip(source);
    Finish(0);
    ClipDelete(1, 0); // the loaded clip takes the tape's name
    MessageBeforeTold = ToldLoad::Before;
    TapeLoadAt(2, -1);
    Finish(0);
    MessageBeforeTold = nullptr;
    EXPECT_TRUE(ToldLoad::seen) << "the load's words were not told on the main thread";
    EXPECT_FALSE(ToldLoad::logged) << "the load's words were logged before they were told";
    EXPECT_EQ(ToldLoad::frames, 3);
    EXPECT_EQ(ToldLoad::state, 0);
    EXPECT_NE(testsupport::ReadFile(MessageLogFileName).find("TAPE : shot loaded"),
              std::string::npos);
}
