// Assembly end to end on a framestore: source clips pushed with framepush from pictures whose
// first bytes carry their source timecodes, an EDL of cuts, a 30-frame dissolve, a speed change
// to 2.0, a freeze, a reverse piece, a 40-frame gap and a reel that is on no clip. The assembled
// clip's frames are read back with fsvol: each one is the frame the record timeline asks for,
// the dissolve is the additive dissolve of its pieces worked out with numpy, and a speed change
// with a mix is the timewarp the Timewarp page makes of the same source.
#include "edl/edlapi.h"
#include "edl/edlassemblytest.h"
#include "edl/edlpage.h"

#include "archive/clipfiles.h"
#include "base/library.h"
#include "base/message.h"
#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "edit/dissolve.h"
#include "edit/timewarp.h"
#include "framestore/storage.h"
#include "reels/clipstoretest.h"
#include "reels/cliptimecode.h"
#include "reels/reeldraw.h"
#include "reels/roles.h"
#include "reels/softedit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kProbe = 4000; // a byte of the flat part of every frame

using edltest::TapeClip;

int ShadeA(int i) {
    return 20 + i;
}

const char* const Programme = "TITLE: ASSEMBLY\n"
                              "001 A  V C     01:00:00:00 01:00:01:00 10:00:00:00 10:00:01:00\n"
                              "002 A  V C     01:00:01:00 01:00:01:00 10:00:01:00 10:00:01:00\n"
                              "002 B  V D 030 02:00:00:00 02:00:02:00 10:00:01:00 10:00:03:00\n"
                              "003 A  V C     01:00:03:00 01:00:03:10 10:00:03:00 10:00:03:10\n"
                              "M2  A  050.0   01:00:03:00\n"
                              "004 B  V C     02:00:03:00 02:00:03:01 10:00:03:10 10:00:03:20\n"
                              "M2  B  000.0   02:00:03:00\n"
                              "005 A  V C     01:00:04:00 01:00:04:10 10:00:03:20 10:00:04:05\n"
                              "M2  A  -025.0  01:00:04:00\n"
                              "006 ZZ V C     03:00:00:00 03:00:00:15 10:00:05:20 10:00:06:10\n"
                              "007 A  V C     01:00:01:00 01:00:01:10 10:00:06:10 10:00:06:20\n";

class EdlAssembly : public ::testing::Test {
protected:
    static void SetUpTestSuite() { store_ = new ClipStoreForTest(700); }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    static int Code(int frame) {
        std::vector<uint8_t> p(FrameBufferSize);
        ReadFrame(frame, p.data());
        int code;
        std::memcpy(&code, p.data(), sizeof code);
        return code;
    }
    static int Shade(int frame) {
        std::vector<uint8_t> p(FrameBufferSize);
        ReadFrame(frame, p.data());
        return p[kProbe];
    }
    // The pictures of a tape, made by the independent script and pushed with framepush into a
    // clip of the default library, put on a reel as the clip library's load puts it: the reel's
    // clip holds each frame the clip file holds.
    ClipRecord* PushedClip(int reel, const char* name, int startCount, int n, int seed) {
        const std::filesystem::path pictures = dir / name;
        std::filesystem::create_directories(pictures);
        std::string out;
        EXPECT_EQ(testsupport::RunProgram({"/usr/bin/python3", Script(), "make", pictures.string(),
                                           "tape", std::to_string(startCount), std::to_string(n),
                                           std::to_string(FrameWidth), std::to_string(FrameHeight),
                                           std::to_string(seed)},
                                          &out),
                  0)
            << out;
        testsupport::WriteFile(home() / "cfg" / "default.cfg",
                               "FrameStore \"" + (home() / "framestore.vol").string() + "\", \"" +
                                   FrameStorePartitionName + "\"\n");
        setenv("ZINTH_HOME", home().c_str(), 1);
        unsetenv("ZINTH_CONFIG");
        const int status =
            testsupport::RunProgram({(testsupport::BinDir() / "framepush").string(), name,
                                     (pictures / "tape_%04d.sgi").string(), "1", std::to_string(n)},
                                    &out);
        unsetenv("ZINTH_HOME");
        EXPECT_EQ(status, 0) << out;
        libio::KQPartitionTable entry = {};
        EXPECT_EQ(GetPartitionParameters(FrameStorePartition, &entry), 0);
        const std::string prefix = std::string(".library@") + name + "@";
        std::string file;
        for (const auto& e : std::filesystem::directory_iterator(entry.path))
            if (e.path().filename().string().rfind(prefix, 0) == 0) file = e.path().string();
        VideoSegInfo* info = nullptr;
        EXPECT_EQ(readClipFile(file.c_str(), info), 0) << "no clip file " << prefix << " " << out;
        if (!info) return nullptr;
        EXPECT_EQ(info->nbFrames, n);
        ClipRecord* c = ReelAllocateClip(reel, 0, -1);
        for (int i = 0; i < info->nbFrames; ++i) {
            incFrameRef(info->frames[i]);
            ClipAllocateFrames(c, 1);
            ClipFramePtr->No = info->frames[i];
        }
        deleteVideoSegInfo(info);
        int h, m, s, f;
        TCFramesToInts(startCount, &h, &m, &s, &f, FCM_25);
        SetTimeCode(c, h, m, s, f, FCM_25);
        c->SoftClip->rename(name, 0);
        return c;
    }
    static std::string Script() {
        return (testsupport::SourceDir() / "edl/testdata/assembly_frames.py").string();
    }
    static const std::filesystem::path& home() { return store_->home.path(); }
    // A framestore frame as fsvol reads it beside this process, in a file of its own.
    std::string FsvolRead(int frame) {
        const std::string file = (dir / ("frame" + std::to_string(frame) + ".raw")).string();
        if (std::filesystem::exists(file)) return file;
        std::string out;
        EXPECT_EQ(testsupport::RunProgram({(testsupport::BinDir() / "fsvol").string(), "read",
                                           (home() / "framestore.vol").string(),
                                           std::to_string(FrameStorePartition),
                                           std::to_string(frame), file},
                                          &out),
                  0)
            << out;
        return file;
    }
    int FsvolCode(int frame) {
        const std::string bytes = testsupport::ReadFile(FsvolRead(frame));
        int code = -1;
        if (bytes.size() >= sizeof code) std::memcpy(&code, bytes.data(), sizeof code);
        return code;
    }
    testsupport::TempDir dir;
    edltest::AssemblyHooks hooks{dir.path().c_str()};
    static ClipStoreForTest* store_;
};
ClipStoreForTest* EdlAssembly::store_ = nullptr;

TEST_F(EdlAssembly, EveryFrameIsTheOneTheRecordTimelineAsksFor) {
    const int a0 = TCIntsToFrames(1, 0, 0, 0, FCM_25), b0 = TCIntsToFrames(2, 0, 0, 0, FCM_25);
    ClipRecord* a = PushedClip(0, "tape a", a0, 120, 1);
    ClipRecord* b = PushedClip(1, "tape b", b0, 80, 2);
    ASSERT_TRUE(a && b);
    ClipStoreForTest::MakeClip(2, 2, 7); // the destination reel holds a clip already
    testsupport::WriteFile(dir / "assembly.edl", Programme);
    std::snprintf(Library_File, sizeof Library_File, "assembly");
    ASSERT_EQ(Raised([] { EDLLoad("assembly"); }), -1);
    ASSERT_EQ(EDLClipListCount(), 8); // A, B, A fast, B frozen, A reversed, black, ZZ, A
    ASSERT_EQ(Raised([] { EDLAssemble(); }), -1) << ERROR_Buffer;

    ASSERT_EQ(Clip[2].size(), 2u);
    ClipRecord* made = Clip[2].back();
    ASSERT_EQ(made->SoftClip, EDLAssembledClip());
    EXPECT_STREQ(made->name, "assembly");
    ASSERT_EQ(made->Frames, 170);
    char tc[TC_STRING_SIZE];
    ASSERT_TRUE(softGetTimecode(made->SoftClip, 1, 0, tc, nullptr));
    EXPECT_STREQ(tc, "10:00:00:00");

    auto entry = [&](int k) { return made->table[k].No; };
    auto code = [&](int k) { return FsvolCode(entry(k)); };
    for (int k = 0; k < 25; ++k)
        EXPECT_EQ(code(k), a0 + k) << "cut from A, frame " << k;
    // The dissolve: A's frames 25 to 54 into B's 0 to 29, by the dissolve page's operation.
    std::vector<std::string> dissolve = {"dissolve", std::to_string(FrameWidth),
                                         std::to_string(FrameHeight), "30"};
    for (int i = 0; i < 30; ++i)
        for (int frame : {a->table[25 + i].No, b->table[i].No, entry(25 + i)})
            dissolve.push_back(FsvolRead(frame));
    dissolve.insert(dissolve.begin(), {"/usr/bin/python3", Script()});
    std::string blend;
    EXPECT_EQ(testsupport::RunProgram(dissolve, &blend), 0) << blend;
    for (int k = 55; k < 75; ++k)
        EXPECT_EQ(code(k), b0 + k - 25) << "B after the dissolve, frame " << k;
    // Twice the speed, mix 0: every other source frame.
    const int fast = code(75);
    EXPECT_GE(fast, a0 + 74);
    EXPECT_LE(fast, a0 + 76);
    for (int k = 76; k < 85; ++k)
        EXPECT_EQ(code(k), code(k - 1) + 2) << "speed change, frame " << k;
    // The freeze repeats one framestore frame of B, the one at its source in: a reference.
    for (int k = 85; k < 95; ++k)
        EXPECT_EQ(entry(k), b->table[75].No) << "freeze, frame " << k;
    EXPECT_EQ(code(85), b0 + 75);
    // The reverse piece runs backwards from its source in.
    for (int k = 95; k < 105; ++k)
        EXPECT_EQ(code(k), a0 + 100 - (k - 95)) << "reverse, frame " << k;
    for (int k = 105; k < 145; ++k)
        EXPECT_EQ(entry(k), 9) << "the gap is black, frame " << k;
    for (int k = 145; k < 160; ++k) {
        EXPECT_EQ(entry(k), CLIP_BLACK_FRAME) << "the missing reel, frame " << k;
        EXPECT_TRUE(made->table[k].flags & CLIP_FRAME_STATE_2) << "frame " << k;
    }
    for (int k = 160; k < 170; ++k)
        EXPECT_EQ(code(k), a0 + 25 + k - 160) << "last cut, frame " << k;
    // The sources keep their frames and places; the stand-ins made on the way stay off the
    // desktop, with the montage that uses them.
    EXPECT_EQ(a->Frames, 120);
    EXPECT_EQ(Clip[0].size(), 1u);
    EXPECT_EQ(Clip[1].size(), 1u);
}

// A speed change with a mix of source frames, in frames and in fields, is the timewarp the
// Timewarp page makes of the whole source clip at the same settings, frame for frame.
TEST_F(EdlAssembly, ASpeedChangeWithAMixIsTheTimewarpPagesOwn) {
    // Painted frames, so that a blend of two differs from both.
    ClipRecord* a = ClipStoreForTest::MakeClip(0, 60, 3);
    SetTimeCode(a, 1, 0, 0, 0, FCM_25);
    a->SoftClip->rename("tape a", 0);
    testsupport::WriteFile(dir / "fast.edl",
                           "001 A V C 01:00:01:00 01:00:01:20 10:00:00:00 10:00:00:10\n"
                           "M2  A 050.0  01:00:01:00\n");
    std::snprintf(Library_File, sizeof Library_File, "fast");
    const struct {
        float mix;
        int fieldMode;
    } cases[] = {{1.0f, 0}, {1.5f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mix " << c.mix << ", field mode " << c.fieldMode);
        TimewarpMixNumeric.value = c.mix;
        TimewarpFieldMode = c.fieldMode;
        ASSERT_EQ(Raised([] { EDLLoad("fast"); }), -1);
        ASSERT_EQ(Raised([] { EDLAssemble(); }), -1) << ERROR_Buffer;
        ClipRecord* made = Clip[2].back();
        ASSERT_EQ(made->Frames, 10);

        MoClip* page = timewarpCreate(a->SoftClip, c.mix, c.fieldMode, 30, nullptr, 0);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(softRender(page, 1), 0);
        softMove(page, 3, 0);
        ClipRecord* own = ReelClipOfObject(page, nullptr, nullptr);
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->Frames, 30);
        std::vector<uint8_t> ours(FrameBufferSize), theirs(FrameBufferSize);
        for (int k = 0; k < 10; ++k) {
            ReadFrame(made->table[k].No, ours.data());
            ReadFrame(own->table[12 + k].No, theirs.data());
            // The picture, not the framestore's own words after it.
            const size_t picture = size_t(FrameWidth) * FrameHeight * 3;
            auto differing = [picture](const std::vector<uint8_t>& x,
                                       const std::vector<uint8_t>& y) {
                int n = 0;
                for (size_t i = 0; i < picture; ++i)
                    n += x[i] != y[i];
                return n;
            };
            EXPECT_EQ(differing(ours, theirs), 0) << "frame " << k;
            EXPECT_GT(differing(ours, ClipStoreForTest::Read(a, 25 + 2 * k)), 0)
                << "not a mix, frame " << k;
        }
        objUnref(page);
        ReelErase(2);
        ReelErase(3);
    }
}
// A hand-written list of cuts, a dissolve, black and two tapes whose timecodes overlap, over
// reels that also hold a clip of no known tape on the same timecodes: each piece is cut from its
// own tape's clip, the one named after the tape or captured for the list from it, and the
// dissolve overlaps its pieces without lengthening the montage.
TEST_F(EdlAssembly, TapesWithOverlappingTimecodesAreEachCutFromTheirOwnClip) {
    const int t0 = TCIntsToFrames(0, 0, 10, 0, FCM_25);
    // Each clip's frame i carries its tape's tag and count: tag x 100000 + t0 + i.
    auto tapeClip = [&](int reel, const char* name, int tag) {
        ClipRecord* c = TapeClip(reel, name, t0, 70, ShadeA);
        for (int i = 0; i < c->Frames; ++i) {
            std::vector<uint8_t> p(FrameBufferSize);
            ReadFrame(c->table[i].No, p.data());
            const int code = tag * 100000 + t0 + i;
            std::memcpy(p.data(), &code, sizeof code);
            WriteFrame(c->table[i].No, p.data());
        }
        return c;
    };
    ASSERT_EQ(Raised([&] {
                  tapeClip(0, "Ethernet_Load", 3); // first on the reels, of no tape the list names
                  tapeClip(1, "devday-001", 1);    // captured for the list's event 001, from CAP1
                  tapeClip(1, "num", 2);
              }),
              -1)
        << ERROR_Buffer;
    testsupport::WriteFile(
        dir / "devday.edl",
        "TITLE: DEVDAY\nFCM: NON-DROP FRAME\n"
        "\n"
        "001  CAP1     V     C        00:00:10:00 00:00:10:10 00:00:00:00 00:00:00:10\n"
        "002  NUM      V     C        00:00:10:05 00:00:10:15 00:00:00:10 00:00:00:20\n"
        "003  CAP1     V     C        00:00:12:00 00:00:12:05 00:00:00:20 00:00:01:00\n"
        "004  CAP1     V     C        00:00:12:05 00:00:12:05 00:00:01:00 00:00:01:00\n"
        "004  CAP1     V     D    005 00:00:12:10 00:00:12:20 00:00:01:00 00:00:01:10\n"
        "005  BL       V     C        00:00:00:00 00:00:00:04 00:00:01:10 00:00:01:14\n"
        "006  NUM      V     C        00:00:11:00 00:00:11:10 00:00:01:14 00:00:01:24\n");
    std::snprintf(Library_File, sizeof Library_File, "devday");
    ASSERT_EQ(Raised([] { EDLLoad("devday"); }), -1);
    // Without a message area the messages go to standard output.
    testing::internal::CaptureStdout();
    const int raised = Raised([] { EDLAssemble(); });
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(raised, -1) << ERROR_Buffer;
    EXPECT_EQ(said.find("TIMEWARP"), std::string::npos) << said;
    ClipRecord* made = Clip[2].back();
    ASSERT_EQ(made->SoftClip, EDLAssembledClip());
    ASSERT_EQ(made->Frames, 49) << "00:00:00:00 to 00:00:01:24";
    std::vector<int> codes, wanted;
    for (int k = 0; k < made->Frames; ++k)
        codes.push_back(k >= 25 && k < 30        ? 0
                        : made->table[k].No == 9 ? -9
                                                 : Code(made->table[k].No));
    auto cap1 = [&](int count) { return 100000 + count; };
    auto num = [&](int count) { return 200000 + count; };
    for (int k = 0; k < 10; ++k)
        wanted.push_back(cap1(250 + k));
    for (int k = 0; k < 10; ++k)
        wanted.push_back(num(255 + k));
    for (int k = 0; k < 5; ++k)
        wanted.push_back(cap1(300 + k));
    for (int k = 0; k < 5; ++k)
        wanted.push_back(0); // the dissolve's frames, looked at below
    for (int k = 0; k < 5; ++k)
        wanted.push_back(cap1(315 + k));
    for (int k = 0; k < 4; ++k)
        wanted.push_back(-9); // black
    for (int k = 0; k < 10; ++k)
        wanted.push_back(num(275 + k));
    EXPECT_EQ(codes, wanted);
    // The dissolve mixes CAP1's 305 to 309 into its 310 to 314: each of its frames is a new
    // picture, none a source frame held.
    std::set<int> mixed;
    for (int k = 25; k < 30; ++k)
        mixed.insert(made->table[k].No);
    EXPECT_EQ(mixed.size(), 5u);
}

TEST_F(EdlAssembly, APenPressKeepsWhatWasJoined) {
    const int a0 = TCIntsToFrames(1, 0, 0, 0, FCM_25);
    TapeClip(0, "tape a", a0, 120, ShadeA);
    testsupport::WriteFile(dir / "cuts.edl",
                           "001 A V C 01:00:00:00 01:00:01:00 10:00:00:00 10:00:01:00\n"
                           "002 Q V C 01:00:01:00 01:00:02:00 10:00:01:00 10:00:02:00\n"
                           "003 A V C 01:00:02:00 01:00:03:00 10:00:02:00 10:00:03:00\n");
    std::snprintf(Library_File, sizeof Library_File, "cuts");
    ASSERT_EQ(Raised([] { EDLLoad("cuts"); }), -1);
    static int polls;
    polls = 0;
    // The search polls once a member, the join once a member after the last: the press comes
    // at the second join.
    EdlPageHooks.penInterrupt = [] { return ++polls == 5 ? 1 : 0; };
    EXPECT_EQ(Raised([] { EDLAssemble(); }), 5);
    ASSERT_EQ(Clip[2].size(), 1u);
    EXPECT_STREQ(Clip[2][0]->name, "cuts");
    EXPECT_EQ(Clip[2][0]->Frames, 50); // the last two pieces
}

} // namespace
