// The SCSI and page-bus drivers against sim-recorder's faces: round trips through every driver
// checked against ffmpeg's and ImageMagick's reading of the stored frames, the command blocks
// byte for byte from the targets' logs, the faults a target can make (each ends the transfer
// with its error and leaves a consistent clip), the field recorder's lock and command channel,
// the waiting drivers' geometry, and the names the initialisers refuse.
#include "base/error.h"
#include "base/videostandard.h"
#include "frame/colordepth.h"
#include "frames/framesinit.h"
#include "ip/ipuyvy.h"
#include "platform/devclock.h"
#include "platform/devfile.h"
#include "platform/frameclock.h"
#include "platform/netlink.h"
#include "platform/scsipass.h"
#include "sim/recordertest.h"
#include "sim/transfertest.h"
#include "tasks/mptest.h"
#include "video/busy.h"
#include "video/scsidrivers.h"
#include "video/transfer.h"
#include "video/transfertrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace scsitransfer {

using namespace transferclips;

constexpr int kRow = 1440;
constexpr int kPalFrame = 720 * 576 * 2;

// A device of one of the SCSI or page-bus protocols, on the face of a recorder.
struct Kind {
    const char* protocol;
    const char* personality;
    bool gio;
    simtest::Faces faces;
};
const Kind kA66{"A66", "a66", false, {true, false, false, 512, false}};
const Kind kWsd{"WSD", "wsd", false, {false, true, false, 512, false}};
const Kind kAccom{"Accom", "accom", false, {false, true, false, 512, false}};
const Kind kQf{"QF", "qf", false, {true, false, false, 512, false}};
const Kind kGio{"WSD", "wsd", true, {false, false, true, 512, false}};
const Kind* const kEvery[] = {&kA66, &kWsd, &kAccom, &kQf, &kGio};

std::string PathOf(const Kind& k, const simtest::Recorder& rec) {
    return k.gio ? rec.gio() : k.faces.window ? rec.window() : rec.scsi();
}

class ScsiTransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store = new ClipStoreForTest(400);
        mp = new MpSession(4);
    }
    static void TearDownTestSuite() {
        delete mp;
        delete store;
    }
    void SetUp() override {
        VideoStandard = VIDEO_STANDARD_PAL;
        TransferHooks = {};
        TransferHooks.confirm = [] { return 1; };
        DeviceBusyClear();
        // The targets' time-outs (a second and more) pass twenty times as fast.
        DevClockSetSpeed(20);
        freeAtStart = getNbFreeFrames();
    }
    void TearDown() override {
        Reset();
        qfScsiForgetPath();
        DevClockSetSpeed(1);
        EXPECT_EQ(platform::DevFileOpenCount(), 0) << "a device file was left open";
        EXPECT_EQ(getNbFreeFrames(), freeAtStart) << "frames were lost or kept";
    }
    static void Reset() {
        TransferUnInit(ScsiModule);
        TransferUnInit(GioModule);
        TransferReset(ScsiModule);
        TransferReset(GioModule);
        ReelsClear();
    }
    static TransferModule& Module(const Kind& k) { return k.gio ? GioModule : ScsiModule; }
    // One device of the kind on the recorder's face, the module initialised.
    static void Configure(const Kind& k, const simtest::Recorder& rec, int frames = 300) {
        TransferModule& m = Module(k);
        const std::string name = std::string("rec|") + PathOf(k, rec);
        const std::string line =
            k.gio ? "Gio \"WSD\", \"" + name + "\", " + std::to_string(frames) + ", 0"
                  : std::string("Scsi \"") + k.protocol + "\", \"" + name + "\", 1.0, " +
                        std::to_string(frames) + ", 0";
        ASSERT_EQ(TransferConfig(m, line.c_str()), 1);
        TransferInitModule(m);
        ASSERT_STREQ(m.device[0].name, "rec") << "the name is cut at the bar";
    }
    static int Load(const Kind& k, ClipRecord* c, int start, int n) {
        return TransferReadFrames(Module(k), c, start, n, n, 0, k.gio ? 883 : 393);
    }
    static int Save(const Kind& k, ClipRecord* c, int start, int n) {
        return TransferWriteFrames(Module(k), c, start, n, n, 0, k.gio ? 882 : 392);
    }
    static std::string WorkerError(const Kind& k) { return Module(k).device[0].workerError; }

    static inline ClipStoreForTest* store = nullptr;
    static inline MpSession* mp = nullptr;
    int freeAtStart = 0;
};

// Frame i of a run from start as the recorder stored it, in UYVY rows: the block recorder's
// disk holds a frame every stride blocks; the field recorder numbers fields (frame i is fields
// start + 2i and start + 2i + 1, kept field by field, the first on the even rows).
std::string StoredRows(const Kind& k, const simtest::Recorder& rec, int start, int i) {
    const bool fields = k.protocol == std::string("QF");
    const std::string file =
        k.protocol == std::string("A66") ? rec.disk() : (rec.dir().path() / "store").string();
    const std::streamoff at = k.protocol == std::string("A66")
                                  ? std::streamoff(start + i) * 1620 * 512
                              : fields ? std::streamoff(start + 2 * i) * (kPalFrame / 2)
                                       : std::streamoff(start + i) * kPalFrame;
    std::ifstream in(file, std::ios::binary);
    std::string stored(kPalFrame, '\0');
    in.seekg(at);
    in.read(stored.data(), kPalFrame);
    if (!fields) return stored;
    std::string out(stored.size(), '\0');
    for (int r = 0; r < 576; ++r) {
        const int row = r < 288 ? 2 * r : 2 * (r - 288) + 1;
        std::memcpy(out.data() + size_t(row) * kRow, stored.data() + size_t(r) * kRow, kRow);
    }
    return out;
}

// The page bus's stored frame as ImageMagick reads it: 4-byte pixels, the fourth byte dropped,
// bottom row first; the number of pixels that differ from the clip's frame.
long PageBusDifference(const simtest::Recorder& rec, int n, const std::string& clipTopFirst) {
    const size_t bytes = size_t(405) * 4096;
    std::ifstream in(rec.gioStore(), std::ios::binary);
    std::string frame(bytes, '\0');
    in.seekg(std::streamoff(n) * std::streamoff(bytes));
    in.read(frame.data(), std::streamsize(bytes));
    const auto raw = rec.dir().path() / "page.rgba", want = rec.dir().path() / "want.rgb";
    testsupport::WriteFile(raw, frame);
    testsupport::WriteFile(want, clipTopFirst);
    std::string out;
    const int rc = testsupport::RunProgram({"convert", "-size", "720x576", "-depth", "8",
                                            "rgba:" + raw.string(), "-alpha", "off", "-flip",
                                            (rec.dir().path() / "page.png").string()},
                                           &out);
    EXPECT_EQ(rc, 0) << out;
    testsupport::RunProgram({"compare", "-metric", "AE", "-size", "720x576", "-depth", "8",
                             "rgb:" + want.string(), (rec.dir().path() / "page.png").string(),
                             "null:"},
                            &out);
    return std::atol(out.c_str());
}

// A clip saved through every driver and loaded back: the stored frames are ffmpeg's conversion
// of the clip (the page bus's the clip's own pixels), the loaded clip the original.
// One driver a test, so that the drivers' round trips run side by side.
// Nothing in a round trip waits on a silent target: the device clock runs at its own speed, so
// that a target a loaded machine answers late is not taken for one that never answers.
class ScsiRoundTrip : public ScsiTransferTest, public ::testing::WithParamInterface<const Kind*> {
protected:
    void SetUp() override {
        ScsiTransferTest::SetUp();
        DevClockSetSpeed(1);
    }
};

TEST_P(ScsiRoundTrip, SavedAndLoadedBack) {
    constexpr int kFrames = 50;
    {
        const Kind* k = GetParam();
        SCOPED_TRACE(std::string(k->protocol) + (k->gio ? " page bus" : ""));
        simtest::Recorder rec(k->personality, 300, 0, k->faces);
        ASSERT_TRUE(rec.ready());
        Configure(*k, rec);
        ClipRecord* clip = MakeClip(0, kFrames);
        ASSERT_EQ(Save(*k, clip, 20, kFrames), 0) << WorkerError(*k);
        std::string originals, stored;
        for (int i = 0; i < kFrames; ++i) {
            const std::string top = TopFirst(ClipStoreForTest::Read(clip, i));
            originals += top;
            if (k->gio && (i == 0 || i == kFrames - 1)) {
                EXPECT_EQ(PageBusDifference(rec, 20 + i, top), 0) << "frame " << i;
            }
            if (!k->gio) stored += StoredRows(*k, rec, 20, i);
        }
        if (!k->gio) {
            EXPECT_LE(
                MaxDifference(stored, Ffmpeg(originals, "rgb24", "uyvy422", kFrames, rec.dir())),
                2);
        }
        ClipRecord* back = LoadClip(1, kFrames);
        ASSERT_EQ(Load(*k, back, 20, kFrames), 0) << WorkerError(*k);
        CheckClip(back, kFrames);
        std::string loaded;
        for (int i = 0; i < kFrames; ++i)
            loaded += TopFirst(ClipStoreForTest::Read(back, i));
        EXPECT_LE(MaxDifference(loaded, originals), k->gio ? 0 : 3);
        Reset();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryDriver, ScsiRoundTrip, ::testing::ValuesIn(kEvery),
                         [](const ::testing::TestParamInfo<const Kind*>& info) {
                             return std::string(info.param->gio ? "PageBus" : "Scsi") +
                                    info.param->protocol;
                         });

// Noise through the page bus and back: its pages hold each pixel's red, green and blue with a
// zero fourth byte, bottom row first, and the clip comes back byte for byte.
TEST_F(ScsiTransferTest, PageBusPixelsAreTheClipsBytesExactly) {
    constexpr int kFrames = 3;
    simtest::Recorder rec(kGio.personality, 300, 0, kGio.faces);
    ASSERT_TRUE(rec.ready());
    Configure(kGio, rec);
    ClipRecord* clip = NoiseClip(0, kFrames);
    ASSERT_EQ(Save(kGio, clip, 5, kFrames), 0) << WorkerError(kGio);
    ClipRecord* back = LoadClip(1, kFrames);
    ASSERT_EQ(Load(kGio, back, 5, kFrames), 0) << WorkerError(kGio);
    CheckClip(back, kFrames);
    const size_t pageBytes = size_t(405) * 4096, pixels = size_t(720) * 576;
    std::ifstream in(rec.gioStore(), std::ios::binary);
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const std::vector<uint8_t> original = ClipStoreForTest::Read(clip, i);
        std::string pages(pageBytes, '\0');
        in.seekg(std::streamoff(5 + i) * std::streamoff(pageBytes));
        in.read(pages.data(), std::streamsize(pageBytes));
        std::vector<uint8_t> expected(pixels * 4, 0);
        for (size_t p = 0; p < pixels; ++p)
            std::memcpy(&expected[4 * p], &original[3 * p], 3);
        EXPECT_EQ(FirstDifference(pages.data(), expected.data(), expected.size(), 720 * 4), "")
            << "the stored pages";
        const std::vector<uint8_t> loaded = ClipStoreForTest::Read(back, i);
        ASSERT_GE(loaded.size(), pixels * 3);
        EXPECT_EQ(FirstDifference(loaded.data(), original.data(), pixels * 3, 720 * 3), "")
            << "the loaded frame";
    }
}

// The worker converts the rows of a frame that have come from a device file (the raw windows'
// 4:2:2 rows top first, the page bus's pixels bottom row first) while it waits for the rest;
// the main thread converts what is left. Over more frames than the load's pictures, every byte
// of the clip is still the whole stored frame's conversion (the page bus's the clip's own
// pixels), and the worker did convert rows.
TEST_F(ScsiTransferTest, RowsConvertedAsTheyComeFromADeviceFileGiveTheWholeFrame) {
    constexpr int kFrames = 9;
    const size_t rgbBytes = size_t(720) * 576 * 3;
    for (const Kind* k : {&kWsd, &kAccom, &kGio}) {
        SCOPED_TRACE(std::string(k->protocol) + (k->gio ? " page bus" : ""));
        simtest::Recorder rec(k->personality, 300, 0, k->faces);
        ASSERT_TRUE(rec.ready());
        Configure(*k, rec);
        ClipRecord* clip = NoiseClip(0, kFrames);
        ASSERT_EQ(Save(*k, clip, 5, kFrames), 0) << WorkerError(*k);
        ClipRecord* back = LoadClip(1, kFrames);
        auto ring = std::make_unique<TransferTraceRing>();
        TransferTrace = ring.get();
        const int loaded = Load(*k, back, 5, kFrames);
        TransferTrace = nullptr;
        ASSERT_EQ(loaded, 0) << WorkerError(*k);
        CheckClip(back, kFrames);
        int early = 0;
        for (uint32_t n = 0; n < ring->Count(); ++n)
            if (ring->stamps[n].stage == kStageConvert && ring->stamps[n].worker == 1) ++early;
        EXPECT_GT(early, 0) << "no rows converted by the worker";
        std::vector<uint8_t> rgb(rgbBytes);
        for (int i = 0; i < kFrames; ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            std::vector<uint8_t> expected = ClipStoreForTest::Read(clip, i);
            if (!k->gio) {
                const std::string stored = StoredRows(*k, rec, 5, i);
                IP_UYVY_to_RGB_BufferNoMp(stored.data(), CLR_FMT_UYVY, rgb.data(), CLR_FMT_RGB, 720,
                                          576);
                expected.assign(rgb.begin(), rgb.end());
            }
            const std::vector<uint8_t> got = ClipStoreForTest::Read(back, i);
            ASSERT_GE(got.size(), rgbBytes);
            ASSERT_GE(expected.size(), rgbBytes);
            EXPECT_EQ(FirstDifference(got.data(), expected.data(), rgbBytes, 720 * 3), "");
        }
        Reset();
    }
}

// The command blocks as the targets logged them, byte for byte.
TEST_F(ScsiTransferTest, CommandBlocksOnTheWire) {
    struct Case {
        const char* name;
        const Kind* kind;
        bool save;
        int blockLength;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"block recorder, 512-byte blocks",
         &kA66,
         false,
         512,
         {"cdb 00 00 00 00 00 00 none 0",
          "cdb 15 00 00 00 10 00 out 16 data 00 00 00 00 01 00 00 00 00 00 00 00 02 d0 02 40",
          "cdb 25 00 00 00 00 00 00 00 00 00 in 8",
          // frame 123 at a stride of 1620 blocks, 1620 blocks moved
          "cdb 28 00 00 03 0a 5c 00 06 54 00 in 829440",
          "cdb 28 00 00 03 10 b0 00 06 54 00 in 829440"}},
        {"block recorder, 2048-byte blocks",
         &kA66,
         true,
         2048,
         {"cdb 2a 00 00 00 c2 97 00 01 95 00 out 829440", "cdb 2a 00 00 00 c4 2c 00 01 95 00"}},
        // 829440 bytes in 1000-byte blocks: frames 830 blocks apart, 829 moved.
        {"block recorder, 1000-byte blocks",
         &kA66,
         false,
         1000,
         {"cdb 28 00 00 01 8e ca 00 03 3d 00 in 829000", "cdb 28 00 00 01 92 08 00 03 3d 00"}},
        {"field recorder load",
         &kQf,
         false,
         512,
         {"cdb 2a 00 00 00 00 0a 00 00 01 00 out 512 data 01 00 00 00 7b 00",
          "cdb 28 00 00 00 03 e8 00 02 00 00 in 262144",
          "cdb 28 00 00 00 05 e8 00 01 2a 00 in 152576", "data 01 00 00 00 7c 00",
          "data 01 00 00 00 7e 00"}},
        {"field recorder save",
         &kQf,
         true,
         512,
         {"cdb 2a 00 00 00 03 e8 00 02 00 00 out 262144",
          "cdb 2a 00 00 00 05 e8 00 01 2a 00 out 152576",
          "cdb 2a 00 00 00 00 0a 00 00 01 00 out 512 data 02 00 00 00 7b 00",
          "data 02 00 00 00 7f 00"}},
        {"raw window load",
         &kWsd,
         false,
         512,
         {"write 0 512 goto 123", "read 667281408 512", "read 663961600 829952",
          "read 664791552 829952"}},
        {"key-panel window save",
         &kAccom,
         true,
         512,
         {"write 0 512 goto 123", "read 800073728 512", "write 796753920 829952",
          "write 0 512 goto 124"}},
        {"page bus load",
         &kGio,
         false,
         512,
         {"block 5f 5f 6d 6f 5f 5f 64 65 5f 5f 20 66 5f 5f 72 61 5f 5f 6d 65 00 00 00 00 mode "
          "frame",
          "block 5f 5f 67 6f 5f 5f 74 6f 5f 5f 20 31 5f 5f 32 33 00 00 00 00 00 00 00 00 goto 123",
          "block 5f 5f 6a 6f 5f 5f 67 20 5f 5f 31 00 00 00 00 00 00 00 00 00 00 00 00 00 jog 1",
          "read 1658880 at frame 124"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simtest::Faces faces = c.kind->faces;
        faces.blockLength = c.blockLength;
        simtest::Recorder rec(c.kind->personality, 200, 0, faces);
        Configure(*c.kind, rec, 200);
        ClipRecord* clip = c.save ? MakeClip(0, 3) : LoadClip(0, 3);
        const int r = c.save ? Save(*c.kind, clip, 123, 3) : Load(*c.kind, clip, 123, 3);
        ASSERT_EQ(r, 0) << WorkerError(*c.kind);
        const std::string log = rec.LogWhen(c.expected.back());
        for (const std::string& e : c.expected)
            EXPECT_NE(log.find(e), std::string::npos) << e << "\n" << log.substr(0, 4000);
        if (c.kind == &kGio) {
            // One positioning at the open, a step before the second and third frames.
            auto count = [&](const std::string& what) {
                int n = 0;
                for (size_t at = 0; (at = log.find(what, at)) != std::string::npos; ++at)
                    ++n;
                return n;
            };
            EXPECT_EQ(count(" mode frame\n"), 1);
            EXPECT_EQ(count(" jog 1\n"), 2);
        }
        Reset();
    }
}

// One store behind the recorder's faces: frames saved through the raw window are the ones its
// login service gives back over the network.
TEST_F(ScsiTransferTest, TheNetworkFaceReadsWhatTheDeviceFileStored) {
    platform::NetSetTimeout(3000);
    simtest::Recorder rec("wsd", 100, 0, kWsd.faces);
    Configure(kWsd, rec, 100);
    ClipRecord* clip = MakeClip(0, 3);
    ASSERT_EQ(Save(kWsd, clip, 40, 3), 0) << WorkerError(kWsd);
    ASSERT_EQ(TransferConfig(EthernetModule, "Ethernet \"WSD\", \"127.0.0.1\", 100, 0"), 1);
    TransferInitModule(EthernetModule);
    ClipRecord* back = LoadClip(1, 3);
    ASSERT_EQ(TransferReadFrames(EthernetModule, back, 40, 3, 3, 0, 381), 0)
        << EthernetModule.device[0].workerError;
    CheckClip(back, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(MaxDifference(TopFirst(ClipStoreForTest::Read(back, i)),
                                TopFirst(ClipStoreForTest::Read(clip, i))),
                  3)
            << "frame " << i;
    TransferUnInit(EthernetModule);
    TransferReset(EthernetModule);
}

// NTSC's command blocks, from the drivers alone.
TEST_F(ScsiTransferTest, NtscCommandBlocks) {
    struct Case {
        const Kind* kind;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {&kA66,
         {"cdb 15 00 00 00 10 00 out 16 data 00 00 00 00 01 00 00 00 00 00 00 00 02 d0 01 e6",
          // 699840 bytes: 1367 blocks of 512 a frame, 1366 moved
          "cdb 28 00 00 00 1a b3 00 05 56 00 in 699392"}},
        {&kQf,
         {"cdb 28 00 00 00 05 e8 00 00 ac 00 in 88064", "data 01 00 00 00 05 00",
          "data 01 00 00 00 06 00"}},
        {&kWsd, {"write 0 512 goto 5", "read 671907840 699904"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind->protocol);
        simtest::Faces faces = c.kind->faces;
        faces.ntsc = true;
        simtest::Recorder rec(c.kind->personality, 100, 0, faces);
        ASSERT_TRUE(rec.ready());
        char name[300];
        std::snprintf(name, sizeof name, "rec|%s", PathOf(*c.kind, rec).c_str());
        TransferDriver* d = nullptr;
        const TransferInit init = c.kind == &kA66  ? ScsiA66Init
                                  : c.kind == &kQf ? ScsiQfInit
                                                   : ScsiWsdInit;
        init(name, 1.0f, 1, &d);
        std::vector<char> frame(720 * 486 * 4, 0);
        ASSERT_NO_THROW(d->OpenRead(d, 5));
        ASSERT_NO_THROW(d->Read(d, 0, frame.data()));
        d->CloseRead(d);
        ScsiDriverFree(d);
        const std::string log = rec.LogWhen(c.expected.back());
        for (const std::string& e : c.expected)
            EXPECT_NE(log.find(e), std::string::npos) << e << "\n" << log.substr(0, 3000);
        qfScsiForgetPath();
    }
}

// The field recorder's frames read back as they were written, each field into its own rows
// and nothing past the frame (NTSC's last block carries bytes beyond the field's rows).
TEST_F(ScsiTransferTest, FieldRecorderFramesReadBackIntoTheirOwnRows) {
    for (const int standard : {0, 1}) {
        SCOPED_TRACE(standard ? "NTSC" : "PAL");
        simtest::Faces faces = kQf.faces;
        faces.ntsc = standard == 1;
        simtest::Recorder rec(kQf.personality, 100, 0, faces);
        ASSERT_TRUE(rec.ready());
        const std::string name = "rec|" + PathOf(kQf, rec);
        TransferDriver* d = nullptr;
        ScsiQfInit(name.c_str(), 1.0f, standard, &d);
        const size_t bytes = size_t(720) * (standard ? 486 : 576) * 2;
        std::vector<std::vector<char>> written;
        ASSERT_NO_THROW(d->OpenWrite(d, 4));
        for (int i = 0; i < 2; ++i) {
            std::vector<char> frame(bytes);
            for (size_t k = 0; k < bytes; ++k)
                frame[k] = char((k * 2654435761u >> 13) + size_t(i) * 77);
            ASSERT_NO_THROW(d->Write(d, i, frame.data()));
            written.push_back(frame);
        }
        d->CloseWrite(d);
        ASSERT_NO_THROW(d->OpenRead(d, 4));
        for (int i = 0; i < 2; ++i) {
            std::vector<char> frame(bytes + 4096, char(0x5A));
            ASSERT_NO_THROW(d->Read(d, i, frame.data()));
            EXPECT_TRUE(
                std::equal(written[size_t(i)].begin(), written[size_t(i)].end(), frame.begin()))
                << "frame " << i;
            EXPECT_EQ(std::count(frame.begin() + std::ptrdiff_t(bytes), frame.end(), char(0x5A)),
                      4096)
                << "frame " << i << " written past its end";
        }
        d->CloseRead(d);
        ScsiDriverFree(d);
        qfScsiForgetPath();
    }
}

// Two characters to a 32-bit word, as the page bus takes its commands.
TEST_F(ScsiTransferTest, PageBusCommandsAreSpreadOverWords) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"mode frame", {0x5F, 0x5F, 0x6D, 0x6F, 0x5F, 0x5F, 0x64, 0x65, 0x5F, 0x5F, 0x20,
                        0x66, 0x5F, 0x5F, 0x72, 0x61, 0x5F, 0x5F, 0x6D, 0x65, 0x00}},
        {"jog 1", {0x5F, 0x5F, 0x6A, 0x6F, 0x5F, 0x5F, 0x67, 0x20, 0x5F, 0x5F, 0x31, 0x00}},
        {"goto 12",
         {0x5F, 0x5F, 0x67, 0x6F, 0x5F, 0x5F, 0x74, 0x6F, 0x5F, 0x5F, 0x20, 0x31, 0x5F, 0x5F, 0x32,
          0x00}},
    };
    std::vector<unsigned char> block(4096, 0xAA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GioSpreadCommand(c.text, block.data());
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + long(c.bytes.size())),
                  c.bytes);
        for (size_t i = c.bytes.size(); i < block.size(); ++i)
            ASSERT_EQ(block[i], 0) << "byte " << i;
    }
}

// The faults a target can make, in the middle of a load and of a save, over every driver: each
// ends the transfer with its error; a load keeps exactly the frames received, a save leaves the
// clip as it was.
TEST_F(ScsiTransferTest, FaultsEndTheTransferWithTheirErrors) {
    struct Case {
        const Kind* kind;
        const char* fault; // at the frame command given
        int keep;          // frames a load keeps
        const char* error; // in the worker's error text
    };
    // The field recorder moves each frame in four data commands, the others in one.
    const Case cases[] = {
        {&kA66, "check 3 3 11", 2, "result code 2 on "},
        {&kA66, "not-ready 2", 2, "is not ready"},
        {&kA66, "silence 3", 2, "result code 49 on "},
        {&kA66, "drop 3", 2, "result code 54 on "},
        {&kA66, "short 3", 2, "result code 53 on "},
        {&kQf, "not-ready 0", 0, "QuickFrame not ready"},
        {&kQf, "check 5 4 44", 1, "QuickFrame"},
        {&kQf, "silence 6", 1, "QuickFrame"},
        {&kQf, "drop 9", 2, "QuickFrame"},
        {&kQf, "short 5", 1, "QuickFrame"},
        {&kWsd, "drop 3", 2, "/window"},
        {&kWsd, "short 3", 2, "/window"},
        {&kWsd, "vanish 3", 2, "/window"},
        {&kAccom, "drop 3", 2, "/window"},
        {&kAccom, "short 3", 2, "/window"},
        {&kAccom, "vanish 3", 2, "/window"},
        {&kGio, "drop 3", 2, "/gio"},
        {&kGio, "short 3", 2, "/gio"},
        {&kGio, "vanish 3", 2, "/gio"},
    };
    for (const Case& c : cases) {
        for (const bool save : {false, true}) {
            SCOPED_TRACE(std::string(c.kind->protocol) + (c.kind->gio ? " page bus " : " ") +
                         c.fault + (save ? " save" : " load"));
            // Only a silent target is waited out: the other rows keep the clock's own speed,
            // so a loaded machine's slow replies before the fault are not taken for silence.
            DevClockSetSpeed(std::string_view(c.fault).starts_with("silence") ? 4 : 1);
            simtest::Recorder rec(c.kind->personality, 100, 0, c.kind->faces);
            Configure(*c.kind, rec, 100);
            ASSERT_TRUE(rec.Control(c.fault));
            ClipRecord* clip = save ? MakeClip(0, 6) : LoadClip(0, 6);
            const int r = save ? Save(*c.kind, clip, 0, 6) : Load(*c.kind, clip, 0, 6);
            const TransferModuleInfo& info = *Module(*c.kind).info;
            EXPECT_EQ(r, save ? info.errWriteShort : info.errReadShort);
            EXPECT_NE(WorkerError(*c.kind).find(c.error), std::string::npos)
                << WorkerError(*c.kind);
            CheckClip(clip, save ? 6 : c.keep);
            Reset();
        }
    }
}

// The page bus that stops answering in the middle of a background load: the stop cancels the
// read the worker sits in, the worker closes the device and ends, the clip keeps what came.
TEST_F(ScsiTransferTest, TheStopBreaksAPageBusReadThatNeverReturns) {
    simtest::Recorder rec("wsd", 100, 0, kGio.faces);
    Configure(kGio, rec, 100);
    TransferDevice& d = GioModule.device[0];
    ASSERT_TRUE(rec.Control("silence 3"));
    ClipRecord* clip = LoadClip(0, 10);
    TransferBackground(GioModule, TRANSFER_KIND_LOAD, clip, 0, 10);
    ASSERT_NE(rec.LogWhen("read 1658880 at frame 2").find("read 1658880 at frame 2"),
              std::string::npos);
    const auto began = std::chrono::steady_clock::now();
    TransferAbort(GioModule);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2))
        << "the stop waited for the task to be killed";
    EXPECT_FALSE(MpIsTaskRunning(d.task));
    int error = 0;
    try {
        TransferIdleCheck(GioModule, 1);
    } catch (const ErrorJump& e) {
        error = e.number;
    }
    EXPECT_EQ(error, 784);
    CheckClip(clip, 2);
    EXPECT_EQ(platform::DevFileOpenCount(), 0);
}

// A raw-window recorder that stops answering in the middle of a load: the no-response limit
// stops the run, the read the worker sits in ends with the task's stop, the clip keeps the
// frames that came.
TEST_F(ScsiTransferTest, ASilentDeviceFileIsStoppedAfterTheNoResponseLimit) {
    platform::FrameClock& clock = platform::ProgramFrameClock();
    clock.SetStepped(true);
    simtest::Recorder rec("wsd", 100, 0, kWsd.faces);
    Configure(kWsd, rec, 100);
    ASSERT_TRUE(rec.Control("silence 3"));
    std::atomic<bool> done{false};
    std::thread stepper([&] {
        const std::string third = "read 664791552 829952";
        auto asked = [&] {
            const std::string log = rec.log();
            const size_t first = log.find(third);
            return first != std::string::npos && log.find(third, first + 1) != std::string::npos;
        };
        // Bounded, so that a run that never asks again fails instead of waiting for ever.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done && !asked() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!done && !asked())
            ADD_FAILURE() << "the third frame was never asked twice:\n" << rec.log();
        // Past the 16 s without progress, and again while the load runs: a frame the main
        // thread takes from its slot after a step starts the 16 s afresh.
        while (!done && std::chrono::steady_clock::now() < limit) {
            clock.Step(17 * 25);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ClipRecord* clip = LoadClip(0, 5);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(Load(kWsd, clip, 0, 5), 269);
    done = true;
    stepper.join();
    clock.SetStepped(false);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    EXPECT_FALSE(MpIsTaskRunning(ScsiModule.device[0].task));
    CheckClip(clip, 2);
}

// The field recorder held by another connection (one the target already reserved for, or the
// fault that says another holds it): no transfer at all; once it is free again, one goes through.
TEST_F(ScsiTransferTest, ALockedFieldRecorderIsRefused) {
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "held, says the target" : "held by another connection");
        simtest::Recorder rec("qf", 50, 0, kQf.faces);
        Configure(kQf, rec, 50);
        std::unique_ptr<platform::ScsiPass> other;
        if (fault) {
            ASSERT_TRUE(rec.Control("reserved"));
        } else {
            other.reset(platform::ScsiPassOpen(rec.scsi().c_str()));
            ASSERT_TRUE(other);
            ASSERT_EQ(other->Lock(), 0);
        }
        ClipRecord* clip = LoadClip(0, 2);
        EXPECT_EQ(Load(kQf, clip, 0, 2), 274);
        EXPECT_NE(WorkerError(kQf).find("failed to lock access"), std::string::npos)
            << WorkerError(kQf);
        CheckClip(clip, 0);
        EXPECT_EQ(rec.log().find("cdb 28"), std::string::npos) << "a field was read";
        if (fault)
            ASSERT_TRUE(rec.Control("clear"));
        else
            other->Unlock();
        ClipRecord* again = LoadClip(1, 1);
        EXPECT_EQ(Load(kQf, again, 0, 1), 0) << WorkerError(kQf);
        Reset();
    }
}

// The command channel: its lines in the block at 30, cut to the block; the transfers share its
// handle and lock; without a field recorder it names what is missing.
TEST_F(ScsiTransferTest, TheFieldRecordersCommandChannel) {
    {
        int error = 0;
        try {
            qfScsiWrCmd("play");
        } catch (const ErrorJump&) {
            error = 1;
        }
        EXPECT_EQ(error, 1);
        EXPECT_NE(std::string(ErrorLastText()).find("no QuickFrame SCSI transfer device"),
                  std::string::npos)
            << ErrorLastText();
    }
    simtest::Recorder rec("qf", 50, 0, kQf.faces);
    Configure(kQf, rec, 50);
    qfScsiWrCmd("play");
    qfScsiWrCmd(std::string(600, 'x').c_str());
    // A transfer while the channel is open takes the channel's handle and its lock.
    ClipRecord* clip = LoadClip(0, 1);
    EXPECT_EQ(Load(kQf, clip, 0, 1), 0) << WorkerError(kQf);
    qfScsiWrCmd("stop");
    qfScsiCloseDdr();
    const std::string log = rec.LogWhen("text stop");
    EXPECT_NE(log.find("cdb 2a 00 00 00 00 1e 00 00 01 00 out 512 data 70 6c 61 79 00"),
              std::string::npos)
        << log.substr(0, 2000);
    EXPECT_NE(log.find("text play\n"), std::string::npos);
    EXPECT_NE(log.find("text " + std::string(511, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(log.find("conflict"), std::string::npos);
}

// Names without the bar stop start-up; block lengths that cannot carry a frame are refused at
// the open, never divided by.
TEST_F(ScsiTransferTest, RefusedNamesAndBlockLengths) {
    struct Name {
        bool gio;
        const char* line;
        int fatal;
    };
    const Name names[] = {{false, "Scsi \"A66\", \"a66\", 1.0, 100, 0", 273},
                          {false, "Scsi \"WSD\", \"/dev/wsd\", 1.0, 100, 0", 273},
                          {true, "Gio \"WSD\", \"gio-wsd\", 100, 0", 788}};
    for (const Name& n : names) {
        SCOPED_TRACE(n.line);
        TransferModule& m = n.gio ? GioModule : ScsiModule;
        ASSERT_EQ(TransferConfig(m, n.line), 1);
        int error = 0;
        try {
            TransferInitModule(m);
        } catch (const ErrorJump& e) {
            error = e.number;
        }
        EXPECT_EQ(error, n.fatal);
        Reset();
    }
    for (const int length : {0, kPalFrame + 512}) {
        SCOPED_TRACE(length);
        simtest::Faces faces = kA66.faces;
        faces.blockLength = length;
        simtest::Recorder rec("a66", 10, 0, faces);
        Configure(kA66, rec, 10);
        ClipRecord* clip = LoadClip(0, 2);
        EXPECT_EQ(Load(kA66, clip, 0, 2), 274);
        EXPECT_NE(WorkerError(kA66).find("result code 0 on "), std::string::npos)
            << WorkerError(kA66);
        CheckClip(clip, 0);
        Reset();
    }
}

// The data tape and the motion-JPEG recorder before their libraries: refused at the open as not
// available; the tape's frames in whole 8192-byte blocks, the module's slots as large as them.
TEST_F(ScsiTransferTest, TheWaitingDriversAreRefusedAndSizeTheirBuffers) {
    EXPECT_EQ(DstBlocksPerFrame(720 * 576 * 3), 152); // 8 bits
    EXPECT_EQ(DstBlocksPerFrame(720 * 576 * 6), 304); // 12 bits in 16-bit words
    EXPECT_EQ(DstBlocksPerFrame(8192), 1);
    const uint32_t kept = FrameByteSize;
    FrameByteSize = 720 * 576 * 6;
    ASSERT_EQ(TransferConfig(ScsiModule, "Scsi \"DST\", \"/dev/tape0\", 1.0, 100, 0"), 1);
    ASSERT_EQ(TransferConfig(ScsiModule, "Scsi \"PRONTO\", \"pv|/dev/pronto\", 1.0, 100, 0"), 1);
    TransferInitModule(ScsiModule);
    FrameByteSize = kept;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(ScsiModule.device[i].name);
        TransferSelectDevice(ScsiModule, i);
        ClipRecord* clip = LoadClip(0, 2);
        EXPECT_EQ(TransferReadFrames(ScsiModule, clip, 0, 2, 2, 0, 393), 274);
        EXPECT_NE(ScsiModule.device[i].workerError.find("is not available"), std::string::npos)
            << ScsiModule.device[i].workerError;
        ReelsClear();
    }
    EXPECT_GE(ScsiModule.device[0].slotBytes, size_t(304) * 8192);
}

// The record hook's one frame lands on the device frame it names, on the block recorder and
// on the raw window (which is opened at frame 0 and would otherwise take it there).
TEST_F(ScsiTransferTest, TheRecordHookWritesOneFrameAtItsDeviceFrame) {
    std::string frame(kPalFrame, '\0');
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = char(i * 7 % 253);
    for (const Kind* k : {&kA66, &kWsd}) {
        SCOPED_TRACE(k->protocol);
        simtest::Recorder rec(k->personality, 50, 0, k->faces);
        Configure(*k, rec, 50);
        ScsiProcessRecord("rec", 7, frame.data());
        EXPECT_EQ(StoredRows(*k, rec, 7, 0), frame);
        EXPECT_EQ(StoredRows(*k, rec, 0, 0), std::string(kPalFrame, '\0'));
        int error = 0;
        try {
            ScsiProcessRecord("no such recorder", 7, frame.data());
        } catch (const ErrorJump& e) {
            error = e.number;
        }
        EXPECT_EQ(error, 265);
        Reset();
    }
}

// The motion-JPEG recorder's field layout: the second field at its offset, each frame row from
// its field, every byte of the one-frame page used (the PAL second field's last rows between
// the fields), and back exactly.
TEST_F(ScsiTransferTest, MotionJpegFieldsInterlaceAndBack) {
    for (const int standard : {0, 1}) {
        SCOPED_TRACE(standard);
        const int height = standard ? 486 : 576;
        EXPECT_EQ(PvSecondField(standard), standard ? 349920u : 421920u);
        std::vector<uint8_t> frame(size_t(height) * kRow), fields(frame.size(), 0xEE),
            back(frame.size(), 0);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uint8_t((i / kRow) * 7 + i % 251);
        CheapDeInterlaceFrame(frame.data(), fields.data(), standard);
        EXPECT_EQ(std::memcmp(fields.data() + kRow, frame.data() + 2 * kRow, kRow), 0);
        EXPECT_EQ(std::memcmp(fields.data() + PvSecondField(standard), frame.data() + kRow, kRow),
                  0);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uint8_t(frame[i] == 0xEE ? 0xED : frame[i]);
        CheapDeInterlaceFrame(frame.data(), fields.data(), standard);
        EXPECT_EQ(std::count(fields.begin(), fields.end(), uint8_t(0xEE)), 0)
            << "page bytes no frame row reached";
        // The second field's last row: at the page's end for NTSC, in the rows between the
        // fields for PAL.
        const size_t last = standard ? frame.size() - kRow : 292 * size_t(kRow);
        EXPECT_EQ(std::memcmp(fields.data() + last, frame.data() + frame.size() - kRow, kRow), 0);
        CheapInterlaceFields(fields.data(), back.data(), standard);
        EXPECT_EQ(back, frame);
    }
}

} // namespace scsitransfer
