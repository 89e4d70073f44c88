// Reel editing: the insert and replace syntaxes as a table (the four-point edit of syntax 5
// included), cut, splice, swap shot, repeat, copy, move and delete, and erasing all reels from
// the delete modes; after every edit the frames' reference counts equal the number of entries on
// the reels that name them.
#include "base/error.h"
#include "base/testhome.h"
#include "edit/dissolveedit.h"
#include "edit/reeledit.h"
#include "menu/menu.h"
#include "reels/cliptimecode.h"
#include "reels/roles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<int, int> Refs; // references taken by entries, by frame

class ReelEdit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new TestHome;
        ErrorInit();
    }
    static void TearDownTestSuite() {
        delete home_;
        home_ = nullptr;
    }
    void SetUp() override {
        Refs.clear();
        saved_ = ReelFrameRefs;
        ReelFrameRefs.incRef = [](int f) { ++Refs[f]; };
        ReelFrameRefs.decRef = [](int f) { --Refs[f]; };
        ReelInit();
    }
    void TearDown() override {
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        for (auto& [frame, n] : Refs)
            EXPECT_EQ(n, 0) << "frame " << frame << " kept a reference";
        ReelFrameRefs = saved_;
    }
    // A clip at the end of a reel whose entries own frames first, first + 1, ...
    static ClipRecord* Owning(int reel, int n, int first, const char* name = "") {
        ClipRecord* c = ReelAllocateClip(reel, n, -1);
        for (int i = 0; i < n; ++i) {
            c->table[i].No = first + i;
            ReelFrameRefs.incRef(first + i);
        }
        ClipSetName(c, name);
        return c;
    }
    static std::vector<int> Frames(const ClipRecord* c) {
        std::vector<int> v;
        for (int i = 0; i < c->Frames; ++i)
            v.push_back(c->table[i].No);
        return v;
    }
    static std::vector<int> Range(int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i)
            v.push_back(i);
        return v;
    }
    static std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // Every frame's count equals the entries naming it on all reels.
    static void CheckReferences() {
        std::map<int, int> named;
        for (int r = 0; r < REEL_MAX; ++r)
            for (ClipRecord* c : Clip[r])
                for (int i = 0; i < c->Frames; ++i)
                    if (c->table[i].No >= 10) ++named[c->table[i].No];
        for (auto& [frame, n] : Refs)
            EXPECT_EQ(n, named[frame]) << "frame " << frame;
    }

    ReelFrameRefTable saved_{};
    static TestHome* home_;
};
TestHome* ReelEdit::home_ = nullptr;

// Source: 20 frames 100..119 on reel 0; destination: 30 frames 200..229 on reel 1.
TEST_F(ReelEdit, InsertAndReplaceFollowTheirSyntaxes) {
    const int N = -1;
    struct Case {
        const char* what;
        int replace, syntax, sIn, sOut, dIn, dOut;
        std::vector<int> expected;
    } cases[] = {
        {"insert 1: source 10-19 after destination 5", 0, 1, 10, 19, 5, N,
         Join(Join(Range(200, 205), Range(110, 119)), Range(206, 229))},
        {"replace 1: source 10-19 over destination 5-14", 1, 1, 10, 19, 5, N,
         Join(Join(Range(200, 204), Range(110, 119)), Range(215, 229))},
        {"replace 2: source 10-19 ending at destination 14", 1, 2, 10, 19, N, 14,
         Join(Join(Range(200, 204), Range(110, 119)), Range(215, 229))},
        {"replace 3: source from 10 over destination 5-9", 1, 3, 10, N, 5, 9,
         Join(Join(Range(200, 204), Range(110, 114)), Range(210, 229))},
        {"replace 4: source up to 14 over destination 5-9", 1, 4, N, 14, 5, 9,
         Join(Join(Range(200, 204), Range(110, 114)), Range(210, 229))},
        {"replace 5, lengths agree: all four points", 1, 5, 2, 4, 20, 22,
         Join(Join(Range(200, 219), Range(102, 104)), Range(223, 229))},
        {"replace 5, lengths differ: the source range from destination in", 1, 5, 2, 4, 20, 29,
         Join(Join(Range(200, 219), Range(102, 104)), Range(223, 229))},
        {"replace past the end grows the clip", 1, 1, 0, 19, 25, N,
         Join(Range(200, 224), Range(100, 119))},
        {"insert after the last frame", 0, 1, 0, 0, 29, N, Join(Range(200, 229), {100})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ClipRecord* src = Owning(0, 20, 100, "source");
        ClipRecord* dst = Owning(1, 30, 200, "destination");
        ClipRecord* out = EditingInsertReplace(k.replace, k.syntax,
                                               EditPoints{src, k.sIn, k.sOut, dst, k.dIn, k.dOut});
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Frames(out), k.expected);
        EXPECT_STREQ(out->name, "destination");
        ASSERT_EQ(Clip[1].size(), 1u); // the destination's place
        EXPECT_EQ(Clip[1][0], out);
        EXPECT_EQ(Clip[0].size(), 1u); // the source stays
        CheckReferences();
        ReelErase(0);
        ReelErase(1);
    }
}

TEST_F(ReelEdit, SyntaxZeroTakesTheWholeClipAndRemovesIt) {
    ClipRecord* src = Owning(0, 12, 100);
    ClipRecord* dst = Owning(1, 5, 200, "d");
    ClipRecord* out = EditingInsertReplace(0, 0, EditPoints{src, 4, -1, dst, 2, -1});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Frames(out), Join(Join(Range(200, 202), Range(100, 111)), Range(203, 204)));
    EXPECT_TRUE(Clip[0].empty());
    CheckReferences();
    for (int f = 100; f < 112; ++f)
        EXPECT_EQ(Refs[f], 1);
}

TEST_F(ReelEdit, InconsistentPicksChangeNothing) {
    ClipRecord* src = Owning(0, 10, 100);
    ClipRecord* dst = Owning(1, 10, 200);
    struct Case {
        int syntax, sIn, sOut, dIn, dOut;
    } cases[] = {{1, 5, 3, 0, -1},  // out before in
                 {1, 0, 10, 0, -1}, // past the source
                 {2, 0, 9, -1, 3},  // destination in would come before 0
                 {3, 5, -1, 4, 2},  // destination out before in
                 {6, 0, 0, 0, 0}};  // no such syntax
    for (const Case& k : cases) {
        EXPECT_EQ(
            EditingInsertReplace(1, k.syntax, EditPoints{src, k.sIn, k.sOut, dst, k.dIn, k.dOut}),
            nullptr);
        EXPECT_EQ(Clip[1][0], dst);
    }
    dst->state = 1;
    EXPECT_EQ(Raised([&] { EditingInsertReplace(0, 1, EditPoints{src, 0, 1, dst, 0, -1}); }), 30);
    dst->state = 0;
    CheckReferences();
}

TEST_F(ReelEdit, CutGivesTwoPiecesInTheClipsPlace) {
    Owning(0, 3, 50);
    ClipRecord* c = Owning(0, 10, 100, "shot");
    Owning(0, 2, 60);
    ClipRecord* first = EditingCut(c, 3);
    ASSERT_EQ(Clip[0].size(), 4u);
    EXPECT_EQ(Clip[0][1], first);
    EXPECT_EQ(Frames(Clip[0][1]), Range(100, 103));
    EXPECT_EQ(Frames(Clip[0][2]), Range(104, 109));
    // The first piece keeps the name, the second has one of its own.
    EXPECT_STREQ(Clip[0][1]->name, "shot");
    EXPECT_STREQ(Clip[0][2]->name, "shot2");
    CheckReferences();
    for (int f = 100; f < 110; ++f)
        EXPECT_EQ(Refs[f], 1) << f;

    ClipRecord* piece = Clip[0][2];
    EXPECT_EQ(Raised([&] { EditingCut(piece, 5); }), 27);
    EXPECT_STREQ(ERROR_Buffer, "EDIT : CAN'T CUT");
    piece->state = 1;
    EXPECT_EQ(Raised([&] { EditingCut(piece, 1); }), 30);
    EXPECT_EQ(Clip[0].size(), 4u);
    CheckReferences();
}

TEST_F(ReelEdit, RepeatModes) {
    ClipRecord* ab = Owning(0, 2, 100); // A B
    struct Case {
        int mode, frame, count;
        std::vector<int> expected;
    } cases[] = {{0, 1, 3, {101, 101, 101}},
                 {1, 0, 3, {100, 101, 100, 101, 100, 101}},
                 {2, 0, 3, {100, 100, 100, 101, 101, 101}}};
    for (const Case& k : cases) {
        ClipRecord* out = EditingRepeat(ab, k.frame, k.mode, k.count, 2, -1);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(Frames(out), k.expected) << "mode " << k.mode;
        CheckReferences();
    }
    EXPECT_EQ(Refs[100], 1 + 0 + 3 + 3);
}

// Pressing Repeat on what the last press made multiplies the clip each time: with 1,000 a press
// a clip of one frame is a million frames after two presses and the third must be refused, with
// the reels and the frames' references as they were, rather than run the program out of memory.
TEST_F(ReelEdit, RepeatingARepeatStopsAtTheLongestClip) {
    ClipRecord* front = Owning(0, 1, 100);
    int presses = 0, raised = -1;
    while (presses < 10) {
        const size_t clips = Clip[1].size();
        ClipRecord* made = nullptr;
        raised = Raised([&] { made = EditingRepeat(front, 0, 1, 1000, 1, -1); });
        if (raised != -1) {
            EXPECT_EQ(Clip[1].size(), clips);
            break;
        }
        ++presses;
        ASSERT_NE(made, nullptr);
        ASSERT_LE(made->Frames, CLIP_FRAMES_MAX);
        front = made;
    }
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(raised, 324);
    EXPECT_NE(std::string(ERROR_Buffer).find(std::to_string(CLIP_FRAMES_MAX)), std::string::npos)
        << ERROR_Buffer;
    EXPECT_NE(std::string(ERROR_Buffer).find("1000000000"), std::string::npos) << ERROR_Buffer;
    EXPECT_EQ(Refs[100], 1 + 1000 + 1000000);
    CheckReferences();
}

// Just past the limit every edit that makes a longer clip is refused and changes nothing; just
// at it the repeat is made. The long clips are of the reserved black frame, which takes no
// references, so that they cost only their tables.
TEST_F(ReelEdit, EditsPastTheLongestClipAreRefusedUnchanged) {
    const int over = CLIP_FRAMES_MAX / 25 + 1; // 25 repeats of it pass the limit
    ClipRecord* black = ReelAllocateClip(0, over, -1);
    ClipRecord* half = ReelAllocateClip(1, CLIP_FRAMES_MAX / 2 + 1, -1);
    ClipRecord* small = Owning(2, 3, 100);
    ASSERT_TRUE(black && half && small);
    struct Case {
        const char* what;
        std::function<void()> edit;
    } cases[] = {
        {"repeat of the clip", [&] { EditingRepeat(black, 0, 1, 25, 3, -1); }},
        {"repeat of every frame", [&] { EditingRepeat(black, 0, 2, 25, 3, -1); }},
        {"splice of a clip with itself",
         [&] { EditingSplice(half, half->Frames - 1, half, 0, 0, 3, -1); }},
        {"splice in place", [&] { EditingSplice(half, half->Frames - 1, half, 0, 1, 3, -1); }},
        {"insert of a clip into itself",
         [&] {
             EditingInsertReplace(0, 0, EditPoints{half, -1, -1, half, 5, -1});
         }},
    };
    for (const Case& k : cases) {
        size_t clips[REEL_MAX];
        for (int r = 0; r < REEL_MAX; ++r)
            clips[r] = Clip[r].size();
        EXPECT_EQ(Raised(k.edit), 324) << k.what;
        for (int r = 0; r < REEL_MAX; ++r)
            EXPECT_EQ(Clip[r].size(), clips[r]) << k.what << ", reel " << r;
        EXPECT_EQ(Clip[0][0], black);
        EXPECT_EQ(Clip[1][0], half) << k.what;
        EXPECT_EQ(half->Frames, CLIP_FRAMES_MAX / 2 + 1) << k.what;
        CheckReferences();
    }
    // One frame fewer and the repeat is made, at most the limit long; the longest repeat of a
    // single frame is far from it.
    ClipRecord* fits = ReelAllocateClip(0, over - 1, -1);
    ClipRecord* made = EditingRepeat(fits, 0, 1, 25, 3, -1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Frames, (over - 1) * 25);
    EXPECT_LE(made->Frames, CLIP_FRAMES_MAX);
    EXPECT_EQ(EditingRepeat(small, 1, 0, 1000, 3, -1)->Frames, 1000);
    CheckReferences();
}

TEST_F(ReelEdit, DeleteFramesAndClips) {
    ClipRecord* three = Owning(0, 3, 100);
    ClipRecord* spliced = nullptr;
    EditingDelete(three, 1, 1); // the middle frame: frames 0 and 2 spliced
    ASSERT_EQ(Clip[0].size(), 1u);
    spliced = Clip[0][0];
    EXPECT_EQ(Frames(spliced), (std::vector<int>{100, 102}));
    EXPECT_EQ(Refs[101], 0);
    EditingDelete(spliced, 1, 1); // the last frame
    EXPECT_EQ(Frames(Clip[0][0]), std::vector<int>{100});
    EditingDelete(Clip[0][0], 0, 1); // frame 0 of a one-frame clip deletes the clip
    EXPECT_TRUE(Clip[0].empty());
    CheckReferences();

    ClipRecord* locked = Owning(1, 4, 200);
    locked->state = 1;
    EXPECT_EQ(Raised([&] { EditingDelete(locked, 0, 2); }), 30);
    locked->state = 0;
    Owning(1, 2, 300);
    EditingDelete(locked, 0, 2);
    EXPECT_EQ(Clip[1].size(), 1u);
    EditingDelete(Clip[1][0], 0, 3); // the reel
    EXPECT_TRUE(Clip[1].empty());
    CheckReferences();
}

// Choosing "All reels" in the delete modes erases every reel once the confirmation is answered,
// gives every reference back and brings the previous mode back; unanswered, it keeps them all.
TEST_F(ReelEdit, AllReelsAreErasedAfterTheConfirmation) {
    MenuFunctionRecord* item = EditingMenuFunctions;
    while (std::string(item->name) != "DeleteMode")
        ++item;
    ASSERT_NE(item->postAction, nullptr);
    struct Case {
        bool answered;
        size_t clipsLeft;
    } cases[] = {{false, 3}, {true, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answered ? "confirmed" : "not confirmed");
        for (int r = 0; r < REEL_MAX; ++r)
            ReelErase(r);
        Owning(0, 4, 100);
        Owning(0, 2, 110);
        Owning(5, 3, 120);
        DeleteMode = 2;
        item->postAction(); // mode 2 chosen: remembered
        MenuDevice.waitOn =
            k.answered ? [] { MenuConfirmPressedFlag = 1; } : static_cast<void (*)()>(nullptr);
        DeleteMode = 4;
        item->postAction();
        MenuDevice.waitOn = nullptr;
        EXPECT_EQ(DeleteMode, 2);
        EXPECT_EQ(Clip[0].size() + Clip[5].size(), k.clipsLeft);
        CheckReferences();
        if (!k.answered) continue;
        for (auto& [frame, n] : Refs)
            EXPECT_EQ(n, 0) << "frame " << frame;
    }
}

TEST_F(ReelEdit, CopyAndMoveShareFrames) {
    ClipRecord* a = Owning(0, 4, 100);
    Owning(0, 2, 200);
    std::snprintf(Reel[0].name, REEL_NAME_SIZE, "rushes");
    EditingCopy(a, 2, 1, 3, -1); // frame
    EXPECT_EQ(Frames(Clip[3].back()), std::vector<int>{102});
    EditingCopy(a, 0, 2, 3, -1); // clip
    EXPECT_EQ(Frames(Clip[3].back()), Range(100, 103));
    EditingCopy(a, 0, 3, 4, -1); // reel into an empty reel: it takes the name
    EXPECT_EQ(Clip[4].size(), 2u);
    EXPECT_STREQ(Reel[4].name, "rushes");
    CheckReferences();
    EXPECT_EQ(Refs[102], 4);

    ClipRecord* moved = EditingMove(a, 1, 1, 5, -1); // frame 1 out of a
    EXPECT_EQ(Frames(moved), std::vector<int>{101});
    EXPECT_EQ(Frames(Clip[0][0]), (std::vector<int>{100, 102, 103}));
    ClipRecord* whole = EditingMove(Clip[0][0], 0, 2, 6, -1); // clip
    ASSERT_EQ(Clip[6].size(), 1u);
    EXPECT_EQ(whole, Clip[6][0]);
    EXPECT_EQ(Clip[0].size(), 1u);
    EditingMove(Clip[0][0], 0, 3, 0, -1); // reel onto itself: nothing
    EXPECT_EQ(Clip[0].size(), 1u);
    EditingMove(Clip[0][0], 0, 3, 7, -1);
    EXPECT_TRUE(Clip[0].empty());
    EXPECT_EQ(Clip[7].size(), 1u);
    CheckReferences();
}

// A copied frame starts at the front frame's label, a repeated clip at the front clip's first;
// the new clips' entries count on from there instead of keeping the copied labels.
TEST_F(ReelEdit, CopyAndRepeatStartAtTheFrontsTimecode) {
    ClipRecord* a = Owning(0, 3, 100);
    SetTimeCode(a, 1, 0, 10, 0, 25); // 01:00:10:00, :01, :02
    auto Label = [](const ClipRecord* c, int i) {
        const uint8_t* tc = c->table[i].tc;
        return std::vector<int>{tc[0], tc[1], tc[2], tc[3]};
    };
    const std::vector<int> start = {1, 0, 10, 0}, second = {1, 0, 10, 1}, third = {1, 0, 10, 2};
    ClipRecord* frame = EditingCopy(a, 2, 1, 3, -1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Label(frame, 0), third);
    ClipRecord* twice = EditingRepeat(a, 0, 2, 2, 3, -1); // A A B B C C
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(Label(twice, 0), start);
    EXPECT_EQ(Label(twice, 1), second); // not A's label again
    EXPECT_EQ(Label(twice, 5), (std::vector<int>{1, 0, 10, 5}));
    CheckReferences();
}

TEST_F(ReelEdit, SpliceAndSwapShot) {
    ClipRecord* f = Owning(0, 10, 100);
    ClipRecord* b = Owning(1, 10, 200);
    ClipRecord* s = EditingSplice(f, 3, b, 6, 0, 2, -1);
    EXPECT_EQ(Frames(s), Join(Range(100, 103), Range(206, 209)));
    EditingSplice(f, 3, b, 6, 1, 0, 0); // in place of the sources
    EXPECT_TRUE(Clip[0].empty());
    EXPECT_EQ(Frames(Clip[1][0]), Join(Range(100, 103), Range(206, 209)));
    CheckReferences();

    ClipRecord* src = Owning(3, 20, 300);
    ClipRecord* dst = Owning(4, 5, 400);
    // Destination frame 2 lines up with source frame 7: source 5..9 replaces the whole clip.
    EditingSwapShot(dst, 2, src, 7);
    EXPECT_EQ(Frames(Clip[4][0]), Range(305, 309));
    // A range that would start before the source's first frame, or run past its end.
    EXPECT_EQ(Raised([&] { EditingSwapShot(Clip[4][0], 3, src, 1); }), 514);
    EXPECT_EQ(Raised([&] { EditingSwapShot(Clip[4][0], 0, src, 17); }), 514);
    CheckReferences();
}

TEST_F(ReelEdit, DissolveRangesByTypeAndSyntax) {
    struct Case {
        const char* what;
        int type, syntax, F, B, nf, nb, c, trail;
        int e, g, h, length, l;
    } cases[] = {
        {"type 1, syntax 1, c 10", 1, 1, 20, 5, 40, 40, 10, 0, 25, 1, 39, 10, 40},
        {"type 1, syntax 1, c 11", 1, 1, 20, 5, 40, 40, 11, 0, 25, 0, 39, 11, 40},
        {"type 1, syntax 0", 1, 0, 20, 5, 40, 40, 10, 0, 29, 5, 39, 10, 40},
        {"type 1, syntax 2", 1, 2, 20, 15, 40, 40, 10, 0, 20, 6, 39, 10, 40},
        {"type 1, syntax 7 acts as 0", 1, 7, 20, 5, 40, 40, 10, 0, 29, 5, 39, 10, 40},
        {"type 0, B 9: the whole clips, 10 frames", 0, 0, 3, 9, 30, 20, 4, 0, 29, 0, 19, 10, 30},
        {"type 2, fade in: 15 black frames", 2, 0, 7, 0, 30, 0, 10, 5, 14, 7, 29, 10, 15},
        {"type 3, fade out", 3, 2, 20, 0, 30, 0, 10, 5, 20, 0, 14, 10, 30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const DissolveEditRanges r =
            EditingDissolveRanges(k.type, k.syntax, k.F, k.B, k.nf, k.nb, k.c, k.trail);
        EXPECT_EQ(r.outgoingEnd, k.e);
        EXPECT_EQ(r.incomingStart, k.g);
        EXPECT_EQ(r.incomingEnd, k.h);
        EXPECT_EQ(r.length, k.length);
        EXPECT_EQ(r.outgoingCount, k.l);
    }
    // Ranges too short: the outgoing end at the clip's count or the dissolve before its start;
    // the incoming start before 0 or too few frames after it.
    struct Short {
        int type, syntax, F, B, nf, nb, c;
        const char* text;
    } refused[] = {{1, 0, 35, 5, 40, 40, 10, "EDIT : OUTGOING CLIP TOO SHORT."},
                   {1, 2, 3, 20, 40, 40, 10, "EDIT : OUTGOING CLIP TOO SHORT."},
                   {1, 0, 20, 35, 40, 40, 10, "EDIT : INCOMING CLIP TOO SHORT."},
                   {1, 2, 20, 3, 40, 40, 10, "EDIT : INCOMING CLIP TOO SHORT."},
                   {0, 0, 0, 30, 20, 40, 0, "EDIT : OUTGOING CLIP TOO SHORT."}};
    for (const Short& k : refused) {
        EXPECT_EQ(
            Raised([&] { EditingDissolveRanges(k.type, k.syntax, k.F, k.B, k.nf, k.nb, k.c, 0); }),
            27);
        EXPECT_STREQ(ERROR_Buffer, k.text);
    }
}

} // namespace
