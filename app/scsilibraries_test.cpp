// The data-tape store and the motion-JPEG recorder through the client libraries the program
// puts under them: a clip saved and loaded back through the simulated tape drive and the
// simulated recorder, checked against what the peers stored, and the faults of each peer
// ending the transfer with the error while the clip stays consistent.
#include "app/scsilibraries.h"
#include "base/videostandard.h"
#include "devices/mjrtest.h"
#include "devices/tapetest.h"
#include "frames/framesinit.h"
#include "platform/devclock.h"
#include "sim/transfertest.h"
#include "tasks/mptest.h"
#include "video/busy.h"
#include "video/scsidrivers.h"
#include "video/transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scsilibraries {

using namespace transferclips;

constexpr int kPalFrame = 720 * 576 * 2;

class ScsiLibraryTransfer : public ::testing::Test {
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
        ScsiLibrariesInstallHooks();
        freeAtStart = getNbFreeFrames();
    }
    void TearDown() override {
        Reset();
        ScsiLibrariesCloseRecorder();
        ScsiLibraryHooks = {};
        DevClockSetSpeed(1);
        EXPECT_EQ(getNbFreeFrames(), freeAtStart) << "frames were lost or kept";
    }
    static void Reset() {
        TransferUnInit(ScsiModule);
        TransferReset(ScsiModule);
        ReelsClear();
    }
    // One device of the protocol, the module initialised; the peers' waits and the driver's
    // pauses pass at the speed given.
    static void Configure(const std::string& protocol, const std::string& name, int speed) {
        const std::string line = "Scsi \"" + protocol + "\", \"" + name + "\", 1.0, 300, 0";
        ASSERT_EQ(TransferConfig(ScsiModule, line.c_str()), 1);
        TransferInitModule(ScsiModule);
        DevClockSetSpeed(speed);
    }
    static int Load(ClipRecord* c, int start, int n) {
        return TransferReadFrames(ScsiModule, c, start, n, n, 0, 393);
    }
    static int Save(ClipRecord* c, int start, int n) {
        return TransferWriteFrames(ScsiModule, c, start, n, n, 0, 392);
    }
    static std::string WorkerError() { return ScsiModule.device[0].workerError; }

    static inline ClipStoreForTest* store = nullptr;
    static inline MpSession* mp = nullptr;
    int freeAtStart = 0;
};

// The tape keeps each frame as the module hands it to its drivers (UYVY rows, top first) in
// whole 8192-byte blocks from frame × blocks per frame on, written in fixed-block WRITE(6)s of
// blocks per frame.
TEST_F(ScsiLibraryTransfer, DataTapeRoundTrip) {
    constexpr int kFrames = 50;
    tapetest::Drive drive;
    ASSERT_TRUE(drive.ready());
    Configure("DST", drive.link(), 20);
    ClipRecord* clip = MakeClip(0, kFrames);
    ASSERT_EQ(Save(clip, 0, kFrames), 0) << WorkerError();
    const int blocks = DstBlocksPerFrame(FrameByteSize);
    const std::string tape = drive.Files()[0];
    ASSERT_EQ(tape.size(), size_t(kFrames) * size_t(blocks) * kDstBlockBytes);
    std::string originals, stored;
    for (int i = 0; i < kFrames; ++i) {
        originals += TopFirst(ClipStoreForTest::Read(clip, i));
        stored += tape.substr(size_t(i) * blocks * kDstBlockBytes, kPalFrame);
    }
    EXPECT_LE(MaxDifference(stored, Ffmpeg(originals, "rgb24", "uyvy422", kFrames, drive.dir())),
              2);
    const std::vector<std::string> writes = drive.Commands(0x0A);
    EXPECT_EQ(writes.size(), size_t(kFrames));
    for (const std::string& l : writes)
        EXPECT_EQ(l.rfind("0a 01 00 00 98 00", 0), 0u) << "fixed 152-block writes: " << l;
    ClipRecord* back = LoadClip(1, kFrames);
    ASSERT_EQ(Load(back, 0, kFrames), 0) << WorkerError();
    CheckClip(back, kFrames);
    std::string loaded;
    for (int i = 0; i < kFrames; ++i)
        loaded += TopFirst(ClipStoreForTest::Read(back, i));
    EXPECT_LE(MaxDifference(loaded, originals), 3);
}

// The recorder's page P holds frame start + index as two fields of 1440-byte rows, the second
// field at its byte offset; every row of the frame travels, the bottom rows of the second field
// too.
TEST_F(ScsiLibraryTransfer, MotionJpegRecorderRoundTrip) {
    constexpr int kFrames = 50, kStart = 20;
    mjrtest::Recorder rec({"pages=100"});
    ASSERT_TRUE(rec.ready());
    mjrtest::EnvSetting device("SCSIVIDEO_CMD", rec.Setup().c_str());
    Configure("PRONTO", "pv|" + rec.LinkPath(), 20);
    ClipRecord* clip = MakeClip(0, kFrames);
    ASSERT_EQ(Save(clip, kStart, kFrames), 0) << WorkerError();
    const std::string pages = rec.Pages();
    std::string originals, stored;
    std::vector<uint8_t> frame(kPalFrame);
    for (int i = 0; i < kFrames; ++i) {
        originals += TopFirst(ClipStoreForTest::Read(clip, i));
        const size_t at = size_t(kStart + i) * kPalFrame;
        ASSERT_GE(pages.size(), at + kPalFrame);
        CheapInterlaceFields(pages.data() + at, frame.data(), 0);
        stored.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    EXPECT_LE(MaxDifference(stored, Ffmpeg(originals, "rgb24", "uyvy422", kFrames, rec.dir())), 2);
    ClipRecord* back = LoadClip(1, kFrames);
    ASSERT_EQ(Load(back, kStart, kFrames), 0) << WorkerError();
    CheckClip(back, kFrames);
    const size_t rgbFrame = size_t(720) * 576 * 3;
    for (int i = 0; i < kFrames; ++i)
        EXPECT_LE(MaxDifference(TopFirst(ClipStoreForTest::Read(back, i)),
                                originals.substr(size_t(i) * rgbFrame, rgbFrame)),
                  3)
            << "frame " << i;
}

// A fault in the middle of a load and of a save: the transfer ends with the error (the
// library's result code and the device), a load keeps the frames that came, a save leaves the
// clip as it was. A recorder handle whose link failed is opened afresh by the next transfer.
TEST_F(ScsiLibraryTransfer, FaultsEndTheTransfer) {
    struct Case {
        bool tape;
        const char* load; // the tape drive's rule, or the recorder's setting, for a load
        const char* save; // and for a save
        int keep;         // frames a load keeps
        const char* error;
    };
    // The tape drive counts each operation code's commands from its start: every frame is one
    // READ(6) or WRITE(6) (0x08, 0x0A), retried by the library, so a fault lasts five.
    const Case cases[] = {
        {true, "08@3x5:check=3/11/00", "0a@3x5:check=3/0c/00", 2, "result code "},
        {true, "08@3x5:drop", "0a@3x5:drop", 2, "result code "},
        {true, "08@3x5:short=4096", "0a@3x5:short=4096", 2, "result code "},
        {false, "pages=21", "pages=21", 2, "result code 25 on "},
        {false, "wrongid=1", "wrongid=1", 0, "result code 20 on "},
    };
    for (const Case& c : cases) {
        for (const bool save : {false, true}) {
            const char* fault = save ? c.save : c.load;
            SCOPED_TRACE(std::string(c.tape ? "tape " : "recorder ") + fault +
                         (save ? " save" : " load"));
            std::unique_ptr<tapetest::Drive> drive;
            std::unique_ptr<mjrtest::Recorder> rec;
            std::unique_ptr<mjrtest::EnvSetting> device;
            int start = 0;
            if (c.tape) {
                drive = std::make_unique<tapetest::Drive>();
                ASSERT_TRUE(drive->ready());
                Configure("DST", drive->link(), 20);
                // Frames on the tape to load.
                ClipRecord* first = MakeClip(2, 6);
                ASSERT_EQ(Save(first, 0, 6), 0) << WorkerError();
                ASSERT_TRUE(drive->Fault(fault));
            } else {
                rec = std::make_unique<mjrtest::Recorder>(std::vector<std::string>{"pages=100"});
                ASSERT_TRUE(rec->ready());
                device =
                    std::make_unique<mjrtest::EnvSetting>("SCSIVIDEO_CMD", rec->Setup().c_str());
                Configure("PRONTO", "pv|" + rec->LinkPath(), 20);
                ASSERT_TRUE(rec->Set(fault));
                start = 20;
            }
            ClipRecord* clip = save ? MakeClip(0, 6) : LoadClip(0, 6);
            const int r = save ? Save(clip, start, 6) : Load(clip, start, 6);
            const TransferModuleInfo& info = *ScsiModule.info;
            EXPECT_EQ(r, save ? info.errWriteShort : info.errReadShort);
            EXPECT_NE(WorkerError().find(c.error), std::string::npos) << WorkerError();
            const std::string path = c.tape ? drive->link() : rec->LinkPath();
            EXPECT_NE(WorkerError().find(path), std::string::npos) << WorkerError();
            CheckClip(clip, save ? 6 : c.keep);
            if (!c.tape) {
                ASSERT_TRUE(rec->Set("pages=100"));
                ClipRecord* again = LoadClip(1, 2);
                EXPECT_EQ(Load(again, start, 2), 0) << WorkerError();
                CheckClip(again, 2);
            }
            Reset();
            ScsiLibrariesCloseRecorder();
        }
    }
}

// With no handle to be had on the recorder, the recorder is refused as not available.
TEST_F(ScsiLibraryTransfer, AnUnreachableRecorderIsNotAvailable) {
    const testsupport::TempDir dir;
    mjrtest::EnvSetting device("SCSIVIDEO_CMD", ("SCSI,dev=" + (dir / "none").string()).c_str());
    Configure("PRONTO", "pv|/dev/none", 20);
    ClipRecord* clip = LoadClip(0, 2);
    EXPECT_EQ(Load(clip, 0, 2), 274);
    EXPECT_NE(WorkerError().find("is not available"), std::string::npos) << WorkerError();
    CheckClip(clip, 0);
}

} // namespace scsilibraries
