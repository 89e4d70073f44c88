// The software video board: memory frames at the frame clock (sizes, the tick each frame comes
// from, a full ring, an empty output), a silent input and a cable that cannot be used, the
// controls it refuses, and that nothing it started outlives the path.
#include "platform/videoboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/videoboardtest.h"

namespace {

using boardtest::BoardTest;
using boardtest::CodeOf;
using boardtest::kRawBytes;
using boardtest::Luma;
using boardtest::WaitFor;
using VideoBoard = BoardTest;

constexpr unsigned kAllEvents = 0xFFFFFFFF;

// One path from a source to a drain on a fresh server, set up, with a registered buffer of
// frames on its memory node when it has one.
struct OnePath {
    VLServer server = vlOpenVideo("");
    VLNode source = -1, drain = -1, memory = -1;
    VLPath path = -1;
    VLBuffer buffer = nullptr;

    OnePath(int sourceKind, int drainKind, int frames, int alignment = 4096) {
        source = vlGetNode(server, VL_SRC, sourceKind, sourceKind == VL_VIDEO ? 0 : VL_ANY);
        drain = vlGetNode(server, VL_DRN, drainKind, drainKind == VL_VIDEO ? 0 : VL_ANY);
        path = vlCreatePath(server, VL_ANY, source, drain);
        VLPath one = path;
        EXPECT_EQ(vlSetupPaths(server, &one, 1, VL_LOCK, VL_LOCK), 0);
        memory = sourceKind == VL_MEM ? source : drainKind == VL_MEM ? drain : -1;
        if (memory >= 0) {
            VLControlValue v{};
            v.intVal = alignment;
            EXPECT_EQ(vlSetControl(server, path, memory, VL_MGV_MEM_ALIGNMENT, &v), 0);
            buffer = vlCreateBuffer(server, path, memory, frames);
            EXPECT_EQ(vlRegisterBuffer(server, path, memory, buffer), 0);
        }
        vlSelectEvents(server, path, kAllEvents);
    }
    ~OnePath() {
        if (buffer) {
            vlDeregisterBuffer(server, path, memory, buffer);
            vlDestroyBuffer(server, buffer);
        }
        vlDestroyPath(server, path);
        vlCloseVideo(server);
    }
    int Next() {
        VLEvent ev{};
        return vlNextEvent(server, &ev) == 0 ? ev.reason : -1;
    }
};

TEST(VideoBoardSizes, AMemoryFrameIsWholeAlignmentBlocks) {
    const struct {
        int timing, alignment, bytes;
    } cases[] = {
        {VL_TIMING_625_CCIR601, 4096, 831488}, // 829,440 raw bytes: 203 blocks
        {VL_TIMING_525_CCIR601, 4096, 700416}, // 699,840 raw bytes: 171 blocks
        {VL_TIMING_625_CCIR601, 1, 829440},
    };
    for (const auto& c : cases) {
        VideoBoardSetup setup;
        setup.timing = c.timing;
        VideoBoardConfigure(setup);
        OnePath p(VL_VIDEO, VL_MEM, 2, c.alignment);
        EXPECT_EQ(vlGetTransferSize(p.server, p.path), c.bytes) << c.timing << " " << c.alignment;
    }
    VideoBoardConfigure(VideoBoardSetup{});
}

TEST_F(VideoBoard, AnInputTakesTheCablesFrameOfTheTickBeforeAndDropsWhatFindsNoRoom) {
    sender.Start(VideoBoardCablePath(true, 1));
    OnePath p(VL_VIDEO, VL_MEM, 3);
    const uint64_t begun = platform::ProgramFrameClock().Count();
    ASSERT_EQ(vlBeginTransfer(p.server, p.path, 0, nullptr), 0);
    // Each wait for an event is the program's wait for the next frame: one frame a tick.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(p.Next(), VLTransferComplete);
    platform::ProgramFrameClock().Step(2);
    ASSERT_TRUE(WaitFor([&] { return vlPending(p.server) == 2; }));
    EXPECT_EQ(p.Next(), VLFrameDropped);
    EXPECT_EQ(p.Next(), VLFrameDropped);
    for (int i = 0; i < 3; i++) {
        VLInfoPtr info = vlGetNextValid(p.server, p.buffer);
        ASSERT_NE(info, nullptr);
        const auto* data = static_cast<unsigned char*>(vlGetActiveRegion(p.server, p.buffer, info));
        EXPECT_EQ(Luma(data), CodeOf(begun + i)) << i;
        // The padding up to the whole block is zeros.
        EXPECT_EQ(data[vlGetTransferSize(p.server, p.path) - 1], 0);
        EXPECT_EQ(vlPutFree(p.server, p.buffer), 0);
    }
    EXPECT_EQ(vlGetNextValid(p.server, p.buffer), nullptr);
    EXPECT_EQ(vlEndTransfer(p.server, p.path), 0);
    EXPECT_EQ(VideoBoardNow().transfers, 0);
}

// A deck's frames come with the tape's timecode on the cable: each memory entry hands the code
// its own frame came with (none where the frame came with none), read before the entry goes
// back, whatever the entries taken before; an entry that is not the buffer's has none.
TEST_F(VideoBoard, EachInputFrameComesWithTheTimecodeItsCableCarried) {
    sender.WithCodes(true);
    sender.Start(VideoBoardCablePath(true, 1));
    OnePath p(VL_VIDEO, VL_MEM, 4);
    const uint64_t begun = platform::ProgramFrameClock().Count();
    ASSERT_EQ(vlBeginTransfer(p.server, p.path, 0, nullptr), 0);
    constexpr int kFrames = 7; // more than the buffer: entries are used again
    int withCode = 0, without = 0;
    for (int i = 0; i < kFrames; i++) {
        ASSERT_EQ(p.Next(), VLTransferComplete) << i;
        VLInfoPtr info = vlGetNextValid(p.server, p.buffer);
        ASSERT_NE(info, nullptr);
        const auto* data = static_cast<unsigned char*>(vlGetActiveRegion(p.server, p.buffer, info));
        ASSERT_EQ(Luma(data), CodeOf(begun + i)) << i;
        const int code = vlGetTimeCode(p.server, p.buffer, info);
        EXPECT_EQ(code, boardtest::CableCodeOf(begun + i)) << "frame " << i;
        ++(code < 0 ? without : withCode);
        EXPECT_EQ(vlPutFree(p.server, p.buffer), 0);
    }
    EXPECT_GT(withCode, 0);
    EXPECT_GT(without, 0);
    VLInfoRec* stranger = nullptr;
    EXPECT_EQ(vlGetTimeCode(p.server, p.buffer, stranger), -1);
    EXPECT_EQ(vlEndTransfer(p.server, p.path), 0);
}

TEST_F(VideoBoard, AFrameGoneFromTheCableBeforeTheBoardTookItIsLostNotReplaced) {
    // A sender a whole ring and more ahead of the board: the frames of the board's next two
    // ticks were overwritten before it looked. Each is a tick without a frame, which a program
    // that deselects dropped frames still sees; a later frame in its place would sit in the
    // clip as the wrong picture.
    platform::VideoCable cable;
    std::string why;
    ASSERT_TRUE(
        cable.Open(VideoBoardCablePath(true, 1), boardtest::kWidth, boardtest::kHeight, &why))
        << why;
    const uint64_t now = platform::ProgramFrameClock().Count();
    std::vector<unsigned char> frame(kRawBytes);
    for (uint64_t k = now; k < now + platform::VideoCable::kSlots + 2; ++k) {
        for (size_t i = 0; i < frame.size(); i += 2)
            frame[i] = 128, frame[i + 1] = CodeOf(k);
        cable.Send(k, frame.data());
    }
    const long dropped = VideoBoardNow().dropped;
    OnePath p(VL_VIDEO, VL_MEM, 3);
    // Every event but bits 11, 12 and 13, as the capture engine selects them.
    vlSelectEvents(p.server, p.path, 0xFFFFC7FF);
    ASSERT_EQ(vlBeginTransfer(p.server, p.path, 0, nullptr), 0);
    EXPECT_EQ(p.Next(), VLSyncLost);
    EXPECT_EQ(p.Next(), VLSyncLost);
    EXPECT_EQ(p.Next(), VLTransferComplete);
    VLInfoPtr info = vlGetNextValid(p.server, p.buffer);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Luma(vlGetActiveRegion(p.server, p.buffer, info)), CodeOf(now + 2));
    EXPECT_EQ(vlPutFree(p.server, p.buffer), 0);
    EXPECT_EQ(VideoBoardNow().dropped, dropped + 2);
    EXPECT_EQ(vlEndTransfer(p.server, p.path), 0);
}

TEST_F(VideoBoard, AnOutputSendsOneQueuedFrameATickThenRepeatsTheLast) {
    OnePath p(VL_MEM, VL_VIDEO, 4);
    const int size = vlGetTransferSize(p.server, p.path);
    std::vector<unsigned char> frame(size_t(size), 0);
    for (int code : {40, 41}) {
        for (size_t i = 1; i < kRawBytes; i += 2)
            frame[i] = static_cast<unsigned char>(code);
        VLInfoPtr info = vlGetNextFree(p.server, p.buffer, size_t(size));
        ASSERT_NE(info, nullptr);
        std::memcpy(vlGetActiveRegion(p.server, p.buffer, info), frame.data(), frame.size());
        ASSERT_EQ(vlPutValid(p.server, p.buffer), 0);
    }
    const uint64_t begun = platform::ProgramFrameClock().Count();
    ASSERT_EQ(vlBeginTransfer(p.server, p.path, 0, nullptr), 0);
    EXPECT_EQ(p.Next(), VLTransferComplete);
    EXPECT_EQ(p.Next(), VLTransferComplete);
    EXPECT_EQ(vlBufferDone(p.buffer), 1);
    EXPECT_EQ(p.Next(), VLFrameRepeated);
    platform::VideoCable out;
    std::string why;
    ASSERT_TRUE(out.Open(VideoBoardCablePath(false, 1), 720, 576, &why)) << why;
    std::vector<unsigned char> got(kRawBytes);
    const int want[3] = {40, 41, 41};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(out.Receive(begun + 1 + uint64_t(i), got.data())) << i;
        EXPECT_EQ(Luma(got.data()), want[i]) << i;
    }
    EXPECT_EQ(vlEndTransfer(p.server, p.path), 0);
}

TEST_F(VideoBoard, ASilentInputLosesSyncAndAnUnusableCableFailsTheTransferWhateverTheMask) {
    sender.Start(VideoBoardCablePath(true, 1));
    sender.Stall(true);
    {
        OnePath p(VL_VIDEO, VL_MEM, 3);
        ASSERT_EQ(vlBeginTransfer(p.server, p.path, 0, nullptr), 0);
        EXPECT_EQ(p.Next(), VLTransferComplete); // the frame sent before the stall
        EXPECT_EQ(p.Next(), VLSyncLost);
        vlEndTransfer(p.server, p.path);
    }
    // A file of another frame size where the output cable should be.
    std::ofstream(VideoBoardCablePath(false, 1)) << "not a cable";
    OnePath p(VL_MEM, VL_VIDEO, 2);
    vlSelectEvents(p.server, p.path, 1u << (VLTransferComplete - 1));
    ASSERT_EQ(vlBeginTransfer(p.server, p.path, 0, nullptr), 0);
    EXPECT_EQ(p.Next(), VLTransferFailed);
    EXPECT_EQ(VideoBoardNow().transfers, 0);
    // With no transfer running a wait for an event fails instead of blocking.
    VLEvent ev{};
    EXPECT_EQ(vlNextEvent(p.server, &ev), -1);
    EXPECT_EQ(vlErrno(), VLErrNoTransfer);
}

TEST_F(VideoBoard, TheBoardRefusesValuesItCannotUse) {
    OnePath p(VL_VIDEO, VL_MEM, 2);
    const VLNode dev = vlGetNode(p.server, VL_DEVICE, 0, 0);
    const struct {
        VLNode node;
        int control, value;
        bool accepted;
    } cases[] = {
        {p.source, VL_FORMAT, VL_FORMAT_DIGITAL_COMPONENT_SERIAL, true},
        {p.source, VL_FORMAT, 7, false},
        {dev, VL_TIMING, VL_TIMING_525_CCIR601, true},
        {dev, VL_TIMING, 4, false},
        {dev, VL_SYNC, VL_SYNC_GENLOCK, true},
        {dev, VL_SYNC, 1, false},
        {p.drain, VL_MGV_DOMINANCE_FIELD, 1, true},
        {p.drain, VL_MGV_DOMINANCE_FIELD, 2, false},
        {p.drain, VL_MGV_MEM_ALIGNMENT, 3000, false},
    };
    for (const auto& c : cases) {
        VLControlValue v{};
        v.intVal = c.value;
        EXPECT_EQ(vlSetControl(p.server, p.path, c.node, c.control, &v) == 0, c.accepted)
            << c.control << " " << c.value;
    }
    VLControlValue v{};
    v.intVal = VL_TIMING_625_CCIR601;
    vlSetControl(p.server, p.path, dev, VL_TIMING, &v);
    // Nodes the board does not have.
    EXPECT_LT(vlGetNode(p.server, VL_SRC, VL_VIDEO, 2), 0);
    EXPECT_LT(vlGetNode(p.server, VL_SRC, 7, VL_ANY), 0);
    // The sync source's named values.
    VLControlInfo* info = vlGetControlInfo(p.server, p.path, dev, VL_SYNC_SOURCE);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->numItems, 3);
    EXPECT_STREQ(info->itemsList[1].name, "GEN_DIN1");
    EXPECT_EQ(info->itemsList[1].value, KQ_SYNC_SOURCE_GEN_DIN1);
    EXPECT_EQ(vlFreeControlInfo(p.server, info), 0);
}

TEST_F(VideoBoard, AnUnreachableBoardRefusesTheConnectionAndClosingEndsEverything) {
    VideoBoardSetReachable(false);
    EXPECT_EQ(vlOpenVideo(""), nullptr);
    EXPECT_EQ(vlErrno(), VLErrNoServer);
    VideoBoardSetReachable(true);
    sender.Start(VideoBoardCablePath(true, 1));
    VLServer s = vlOpenVideo("");
    const VLNode src = vlGetNode(s, VL_SRC, VL_VIDEO, 0);
    const VLNode drn = vlGetNode(s, VL_DRN, VL_VIDEO, 1);
    const VLPath path = vlCreatePath(s, VL_ANY, src, drn);
    VLPath one = path;
    ASSERT_EQ(vlSetupPaths(s, &one, 1, VL_LOCK, VL_LOCK), 0);
    ASSERT_EQ(vlBeginTransfer(s, path, 0, nullptr), 0);
    EXPECT_EQ(VideoBoardNow().transfers, 1);
    EXPECT_EQ(vlCloseVideo(s), 0);
    const VideoBoardCounts now = VideoBoardNow();
    EXPECT_EQ(now.servers, 0);
    EXPECT_EQ(now.paths, 0);
    EXPECT_EQ(now.transfers, 0);
}

// Sets up a path from a source to a drain of server with the stream usage given: the result
// of vlSetupPaths, and its error. The path is destroyed again.
int SetUpOn(VLServer server, int sourceKind, int sourceNumber, int drainKind, int drainNumber,
            int usage, int* error) {
    const VLNode src = vlGetNode(server, VL_SRC, sourceKind, sourceNumber);
    const VLNode drn = vlGetNode(server, VL_DRN, drainKind, drainNumber);
    const VLPath path = vlCreatePath(server, VL_ANY, src, drn);
    VLPath one = path;
    const int r = vlSetupPaths(server, &one, 1, VL_LOCK, usage);
    *error = vlErrno();
    if (r < 0) {
        EXPECT_EQ(vlBeginTransfer(server, path, 0, nullptr), -1) << "not set up";
    }
    vlDestroyPath(server, path);
    return r;
}

TEST_F(VideoBoard, AStreamLockedByOneConnectionKeepsItsConnectorsFromTheOthers) {
    VLServer other = vlOpenVideo(""), mine;
    struct Case {
        const char* what;
        bool sameConnection;
        int sourceKind, sourceNumber, drainKind, drainNumber, usage;
        bool refused;
    };
    const Case cases[] = {
        {"a second lock on output 1", false, VL_MEM, VL_ANY, VL_VIDEO, 0, VL_LOCK, true},
        {"a share of output 1", false, VL_SCREEN, VL_ANY, VL_VIDEO, 0, VL_SHARE, true},
        {"output 2", false, VL_MEM, VL_ANY, VL_VIDEO, 1, VL_LOCK, false},
        {"input 1", false, VL_VIDEO, 0, VL_MEM, VL_ANY, VL_LOCK, false},
        {"output 1 on the locking connection", true, VL_SCREEN, VL_ANY, VL_VIDEO, 0, VL_LOCK,
         false},
    };
    {
        OnePath held(VL_MEM, VL_VIDEO, 2); // output 1, locked
        mine = held.server;
        for (const Case& c : cases) {
            int error = 0;
            const int r = SetUpOn(c.sameConnection ? mine : other, c.sourceKind, c.sourceNumber,
                                  c.drainKind, c.drainNumber, c.usage, &error);
            EXPECT_EQ(r, c.refused ? -1 : 0) << c.what;
            if (c.refused) {
                EXPECT_EQ(error, VLErrInUse) << c.what;
            }
        }
        // Set up again to share, the holder lets go of its lock.
        VLPath one = held.path;
        ASSERT_EQ(vlSetupPaths(mine, &one, 1, VL_LOCK, VL_SHARE), 0);
        int error = 0;
        EXPECT_EQ(SetUpOn(other, VL_MEM, VL_ANY, VL_VIDEO, 0, VL_LOCK, &error), 0);
        ASSERT_EQ(vlSetupPaths(mine, &one, 1, VL_LOCK, VL_LOCK), 0);
        EXPECT_EQ(SetUpOn(other, VL_MEM, VL_ANY, VL_VIDEO, 0, VL_LOCK, &error), -1);
    }
    int error = 0;
    EXPECT_EQ(SetUpOn(other, VL_MEM, VL_ANY, VL_VIDEO, 0, VL_LOCK, &error), 0)
        << "the holder's path is gone";
    vlCloseVideo(other);
}

// A lock asked over connectors another connection shares pre-empts that connection: its
// transfer stops and it is told, whatever events it selected, and its path must be set up again
// before it can move frames; its own set-up still works once the lock is gone.
TEST_F(VideoBoard, ALockPreemptsAnotherConnectionsSharedStream) {
    OnePath shared(VL_MEM, VL_VIDEO, 2); // output 1
    VLPath one = shared.path;
    ASSERT_EQ(vlSetupPaths(shared.server, &one, 1, VL_LOCK, VL_SHARE), 0);
    vlSelectEvents(shared.server, shared.path, 0);
    ASSERT_EQ(vlBeginTransfer(shared.server, shared.path, 0, nullptr), 0);
    EXPECT_EQ(VideoBoardNow().transfers, 1);
    {
        VLServer other = vlOpenVideo("");
        const VLNode src = vlGetNode(other, VL_SRC, VL_SCREEN, VL_ANY);
        const VLNode drn = vlGetNode(other, VL_DRN, VL_VIDEO, 0);
        VLPath lock = vlCreatePath(other, VL_ANY, src, drn);
        ASSERT_EQ(vlSetupPaths(other, &lock, 1, VL_LOCK, VL_LOCK), 0);
        EXPECT_EQ(VideoBoardNow().transfers, 0) << "the shared transfer stopped";
        VLEvent ev{};
        ASSERT_EQ(vlCheckEvent(shared.server, 0, &ev), 0);
        EXPECT_EQ(ev.reason, VLStreamPreempted);
        EXPECT_EQ(vlPending(shared.server), 0);
        EXPECT_EQ(vlEndTransfer(shared.server, shared.path), 0);
        EXPECT_EQ(vlBeginTransfer(shared.server, shared.path, 0, nullptr), -1);
        EXPECT_EQ(vlErrno(), VLErrNotSetUp);
        EXPECT_EQ(vlSetupPaths(shared.server, &one, 1, VL_LOCK, VL_SHARE), -1);
        EXPECT_EQ(vlErrno(), VLErrInUse);
        vlCloseVideo(other);
    }
    ASSERT_EQ(vlSetupPaths(shared.server, &one, 1, VL_LOCK, VL_SHARE), 0);
    EXPECT_EQ(vlBeginTransfer(shared.server, shared.path, 0, nullptr), 0);
    EXPECT_EQ(vlEndTransfer(shared.server, shared.path), 0);
}

} // namespace
