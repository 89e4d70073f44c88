// An EDL assembled on a framestore with its desktop: what the assembly leaves on the reels, and
// what a desktop saved and loaded back as at a restart brings again.
#include "edl/edlapi.h"
#include "edl/edlassemblytest.h"
#include "edl/edlpage.h"

#include "base/library.h"
#include "base/testhome.h"
#include "base/videostandard.h"
#include "clip/cliphooks.h"
#include "clip/softclip.h"
#include "clipmgt/archiveentry.h"
#include "clipmgt/desktop.h"
#include "edit/dissolve.h"
#include "edit/timewarp.h"
#include "framestore/storage.h"
#include "reels/clipstoretest.h"
#include "reels/cliptimecode.h"
#include "reels/reeldraw.h"
#include "reels/roles.h"
#include "reels/softedit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace edlassemblydesktop {

int Shade(int i) {
    return 20 + i;
}

class EdlAssemblyOnTheDesktop : public ::testing::Test {
protected:
    ClipStoreForTest store{300};
    testsupport::TempDir dir;
    edltest::AssemblyHooks hooks{dir.path().c_str()};
};

// What an assembly leaves on the reels, and in a desktop saved and loaded back as at a restart:
// the sources where they were and the montage on its reel, nothing off the desktop. The black,
// the freeze and the missing piece are each one frame repeated; the montage shows them, and the
// dissolve its own frames, from its record alone.
TEST_F(EdlAssemblyOnTheDesktop,
       NothingButTheMontageAndItsSourcesIsLeftOnTheReelsOrInTheSavedDesktop) {
    MoClipServer server;
    MoClip::setServer(&server);
    MoClipPointer::setServer(&server);
    clipMgtRegisterClasses();
    struct Unset {
        ~Unset() {
            for (int r = 0; r < REEL_MAX; ++r)
                ReelErase(r);
            MoClip::setServer(nullptr);
            MoClipPointer::setServer(nullptr);
            ClipDirectory[0] = '\0';
        }
    } unset;
    libio::KQPartitionTable partition = {};
    ASSERT_EQ(GetPartitionParameters(FrameStorePartition, &partition), 0);
    ASSERT_EQ(clipMgtResetDesktop(partition.path), 0);

    const int a0 = TCIntsToFrames(1, 0, 0, 0, FCM_25), b0 = TCIntsToFrames(2, 0, 0, 0, FCM_25);
    edltest::TapeClip(0, "tape a", a0, 60, Shade);
    edltest::TapeClip(1, "tape b", b0, 60, Shade);
    testsupport::WriteFile(dir / "leftover.edl",
                           "001 A  V C     01:00:00:00 01:00:00:10 10:00:00:00 10:00:00:10\n"
                           "002 A  V C     01:00:00:10 01:00:00:10 10:00:00:10 10:00:00:10\n"
                           "002 B  V D 005 02:00:00:00 02:00:00:20 10:00:00:10 10:00:01:05\n"
                           "003 BL V C     00:00:00:00 00:00:00:05 10:00:01:05 10:00:01:10\n"
                           "004 B  V C     02:00:01:00 02:00:01:01 10:00:01:10 10:00:01:15\n"
                           "M2  B  000.0   02:00:01:00\n"
                           "005 ZZ V C     03:00:00:00 03:00:00:03 10:00:01:15 10:00:01:18\n"
                           "006 A  V C     01:00:01:00 01:00:01:05 10:00:01:18 10:00:01:23\n");
    std::snprintf(Library_File, sizeof Library_File, "leftover");
    ASSERT_EQ(Raised([] { EDLLoad("leftover"); }), -1);
    ASSERT_EQ(Raised([] { EDLAssemble(); }), -1) << ERROR_Buffer;

    using Reels = std::vector<std::vector<std::string>>;
    auto reels = [] {
        Reels names(REEL_MAX);
        for (int r = 0; r < REEL_MAX; ++r)
            for (const ClipRecord* c : Clip[r])
                names[size_t(r)].push_back(std::string(c->name) + " (" + std::to_string(c->Frames) +
                                           ")");
        return names;
    };
    Reels wanted(REEL_MAX);
    wanted[0] = {"tape a (60)"};
    wanted[1] = {"tape b (60)"};
    wanted[2] = {"leftover (48)"};
    EXPECT_EQ(reels(), wanted);
    ASSERT_EQ(Clip[2].size(), 1u);
    auto table = [](const ClipRecord* c) {
        std::vector<std::pair<int, uint32_t>> entries;
        for (int i = 0; i < c->Frames; ++i)
            entries.emplace_back(c->table[i].No, c->table[i].flags & CLIP_FRAME_STATE_2);
        return entries;
    };
    const auto made = table(Clip[2][0]);
    ASSERT_EQ(made.size(), 48u);
    for (int k = 30; k < 35; ++k)
        EXPECT_EQ(made[size_t(k)].first, 9) << "black, frame " << k;
    for (int k = 40; k < 43; ++k)
        EXPECT_EQ(made[size_t(k)], std::make_pair(CLIP_BLACK_FRAME, uint32_t(CLIP_FRAME_STATE_2)))
            << "the missing reel, frame " << k;

    ASSERT_EQ(clipMgtSaveDesktop(), 0) << ERROR_Buffer;
    for (int r = 0; r < REEL_MAX; ++r)
        ReelErase(r);
    ASSERT_EQ(clipMgtLoadDesktop(), 0) << ERROR_Buffer;
    EXPECT_EQ(reels(), wanted) << "after the desktop is loaded back";
    ASSERT_EQ(Clip[2].size(), 1u);
    EXPECT_EQ(table(Clip[2][0]), made) << "the montage's frames";
}

} // namespace edlassemblydesktop
