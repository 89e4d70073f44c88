// The batch graph over a real framestore: nodes and their fixed inputs, the link rule, branch
// copies, default names, and evaluation into clips compared with the processing page's own
// processes of the same frames.
#include "batch/batchbridges.h"
#include "batch/batcheval.h"
#include "batch/batchnode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/library.h"
#include "batch/formateffects.h"
#include "batch/processing.h"
#include "batch/testsignal.h"
#include "clip/softclip.h"
#include "colour/colourindirect.h"
#include "colour/colourpage.h"
#include "colour/corr.h"
#include "composite3d/action.h"
#include "composite3d/actionindirect.h"
#include "composite3d/actionpage.h"
#include "composite3d/actionsetupfile.h"
#include "frame/colordepth.h"
#include "frames/frameio.h"
#include "framestore/framerefs.h"
#include "ip/iponeimg.h"
#include "keyer/keyprocess.h"
#include "keyer/keyrecord.h"
#include "keyer/keyvalues.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/roles.h"
#include "scene/coNode.h"

namespace {

std::map<const CoNode*, int> calls;
std::map<const CoNode*, BatchProcessFunction> wrapped;
int CountingProcess(BNode* b, CoNode* n, int f, int t) {
    calls[n]++;
    return wrapped[n](b, n, f, t);
}
void Count(CoNode* n) {
    BNode* b = BatchRecord(n);
    wrapped[n] = b->fn.process;
    b->fn.process = CountingProcess;
}

int bells = 0;
int pressAfter = -1; // frames until the pen is pressed, -1 never

class BatchGraph : public testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new ClipStoreForTest;
        ProcessInit();   // the test signals' tables
        KeyEngineInit(); // the keyer's tables, as the keyer page's start-up makes them
    }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        ProcessUserInterrupt = ProcessingUserInterrupt = [] { return 0; };
        BatchBell = [] { bells++; };
        bells = 0;
        pressAfter = -1;
        BatchUserInterrupt = [] { return pressAfter >= 0 && pressAfter-- == 0 ? 1 : 0; };
        BatchFrame = 1;
        BatchFrames = 3;
        BatchCurrentNode = nullptr;
        BatchDestReel = 1;
        BatchResetNames();
        calls.clear();
        wrapped.clear();
    }
    void TearDown() override {
        BatchReleaseWorkFrames();
        BatchGraphClear();
        ReelsClear();
    }
    static CoNode* Input(CoNode* n, int kind) {
        CoNode* in = nullptr;
        BNode* b;
        EXPECT_TRUE(BatchFindInput(n, kind, &in, &b));
        return in;
    }
    // The input takes the clip from the library.
    static void LoadClip(CoNode* input, const ClipRecord* c, int offset = 0) {
        BNode* b = BatchRecord(input);
        ASSERT_TRUE(c->SoftClip);
        ASSERT_TRUE(SoftClipGetID(c->SoftClip, b->u.clip.clipId));
        std::snprintf(b->u.clip.clipName, sizeof b->u.clip.clipName, "%s", c->name);
        b->clipOffset = offset;
        b->clipLoaded = 1;
        b->state = BATCH_STALE;
    }
    static std::vector<uint8_t> Picture(const ClipRecord* c, int i) {
        std::vector<uint8_t> v = ClipStoreForTest::Read(c, i);
        v.resize(size_t(FrameWidth) * FrameHeight * 3);
        return v;
    }
    static ClipStoreForTest* store_;
};
ClipStoreForTest* BatchGraph::store_ = nullptr;

std::vector<std::string> InputNames(CoNode* n) {
    std::vector<std::string> v;
    for (int i = 0; i < CoNodeGetNumChildren(n); i++)
        v.push_back(CoNodeGetName(CoNodeGetChild(n, i)));
    return v;
}

TEST_F(BatchGraph, EveryKindGetsItsFixedInputsBelowIt) {
    const struct {
        int kind;
        std::vector<std::string> inputs;
    } cases[] = {
        {BATCH_QUICK_COMPOSITE, {"front", "back", "matte"}},
        {BATCH_KEYER, {"front", "back", "keyin"}},
        {BATCH_CC, {"front", "back", "matte"}},
        {BATCH_LOGIC_OP, {"front", "back"}},
        {BATCH_ACTION, {"back"}},
        {BATCH_NEGATIVE, {"front"}},
        {BATCH_COLOURED, {}},
    };
    for (const auto& c : cases) {
        CoNode* n = BatchAddNode(c.kind, 300, 400);
        ASSERT_TRUE(n) << c.kind;
        EXPECT_EQ(InputNames(n), c.inputs) << BatchKindKeyword(c.kind);
        for (int i = 0; i < CoNodeGetNumChildren(n); i++) {
            CoNode* in = CoNodeGetChild(n, i);
            EXPECT_TRUE(BatchIsClipInput(in));
            EXPECT_EQ(in->schematicY, 300);
            EXPECT_EQ(CoNodeGetNumParents(in), 1); // no longer under the root
        }
        const BNode* b = BatchRecord(n);
        EXPECT_EQ(b->state, BATCH_STALE);
        EXPECT_EQ(b->frame, -1);
    }
    EXPECT_EQ(BatchRecord(Input(BatchAddNode(BATCH_ACTION), BATCH_BACK_CLIP))->kind,
              BATCH_BACK_CLIP);
    EXPECT_EQ(BatchAddNode(13), nullptr);
    EXPECT_STREQ(BatchKindDisplayName(BATCH_QUICK_COMPOSITE), "Quick Composite");
}

TEST_F(BatchGraph, LinksOutsideTheRuleRingAndChangeNothing) {
    CoNode* neg = BatchAddNode(BATCH_NEGATIVE);
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* mono = BatchAddNode(BATCH_MONOCHROME);
    CoNode* front = Input(out, BATCH_FRONT_CLIP);
    ASSERT_EQ(BatchLink(front, neg), 1);
    EXPECT_EQ(bells, 0);
    const struct {
        const char* what;
        CoNode *parent, *child;
        int cut;
    } refused[] = {
        {"a second child under a clip input", front, mono, 0},
        {"a clip input under a clip input", Input(mono, BATCH_FRONT_CLIP),
         Input(neg, BATCH_FRONT_CLIP), 0},
        {"a processing node under a processing node", mono, neg, 0},
        {"detaching a fixed input", neg, Input(neg, BATCH_FRONT_CLIP), 1},
        {"a cycle", Input(neg, BATCH_FRONT_CLIP), out, 0},
    };
    for (const auto& r : refused) {
        const int before = bells;
        const int kids = CoNodeGetNumChildren(r.parent), parents = CoNodeGetNumParents(r.child);
        EXPECT_EQ(r.cut ? BatchUnlink(r.parent, r.child) : BatchLink(r.parent, r.child), 0)
            << r.what;
        EXPECT_EQ(bells, before + 1) << r.what;
        EXPECT_EQ(CoNodeGetNumChildren(r.parent), kids) << r.what;
        EXPECT_EQ(CoNodeGetNumParents(r.child), parents) << r.what;
    }
    // Unlinking a connected input is allowed and marks what is above it.
    BatchRecord(out)->state = BATCH_UP_TO_DATE;
    EXPECT_EQ(BatchUnlink(front, neg), 1);
    EXPECT_EQ(BatchRecord(out)->state, BATCH_STALE);
    EXPECT_EQ(CoNodeGetNumChildren(front), 0);
}

TEST_F(BatchGraph, CopiesGetFreshNamesAndConnectedInputsLoseTheirFrame) {
    CoNode* cc = BatchAddNode(BATCH_CC);
    EXPECT_STREQ(CoNodeGetName(cc), "cc1");
    EXPECT_STREQ(BatchRecord(cc)->setupName, "cc1");
    CoNode* col = BatchAddNode(BATCH_COLOURED);
    const ClipRecord* clip = ClipStoreForTest::MakeClip(0, 2, 3);
    LoadClip(Input(cc, BATCH_BACK_CLIP), clip);
    ASSERT_EQ(BatchLink(Input(cc, BATCH_FRONT_CLIP), col), 1);
    BatchRefreshClipFrames(CoDatabaseGetRoot(BatchDatabase()), 1, 0);
    BatchRecord(col)->frame = BatchAllocWorkFrame();
    BatchRefreshClipFrames(CoDatabaseGetRoot(BatchDatabase()), 1, 0);
    for (int i = 0; i < CoNodeGetNumChildren(cc); i++)
        BatchRecord(CoNodeGetChild(cc, i))->state = BATCH_UP_TO_DATE;
    ASSERT_NE(BatchRecord(Input(cc, BATCH_FRONT_CLIP))->frame, -1);

    CoNode* copy = CoNodeCopy(cc);
    ASSERT_TRUE(copy);
    EXPECT_STREQ(CoNodeGetName(copy), "cc2");
    EXPECT_STREQ(BatchRecord(copy)->setupName, "cc2");
    CoNode* front = CoNodeCopy(Input(cc, BATCH_FRONT_CLIP));
    CoNode* back = CoNodeCopy(Input(cc, BATCH_BACK_CLIP));
    EXPECT_EQ(BatchRecord(front)->frame, -1);
    EXPECT_EQ(BatchRecord(front)->state, BATCH_STALE);
    EXPECT_EQ(BatchRecord(back)->frame, clip->table[0].No);
    // A named setup stays named.
    BatchRecord(cc)->setupNamed = 2;
    std::snprintf(BatchRecord(cc)->setupName, BATCH_SETUP_NAME_SIZE, "warm");
    EXPECT_STREQ(BatchRecord(CoNodeCopy(cc))->setupName, "warm");
}

TEST_F(BatchGraph, DefaultNamesCountSkipUsedNamesAndRestart) {
    char name[64];
    EXPECT_STREQ(CoNodeGetName(BatchAddNode(BATCH_FILTER)), "filter1");
    EXPECT_STREQ(CoNodeGetName(BatchAddNode(BATCH_FILTER)), "filter2");
    BatchRestartName(BATCH_FILTER);
    BatchNextName(BATCH_FILTER, name, sizeof name);
    EXPECT_STREQ(name, "filter0");
    BatchNextName(BATCH_FILTER, name, sizeof name); // filter1 and filter2 are taken
    EXPECT_STREQ(name, "filter3");
    CoNode* cc = BatchAddNode(BATCH_CC);
    BatchRecord(cc)->setupNamed = 2;
    std::snprintf(BatchRecord(cc)->setupName, BATCH_SETUP_NAME_SIZE, "cc2");
    EXPECT_STREQ(CoNodeGetName(BatchAddNode(BATCH_CC)), "cc3"); // cc2 is a setup file already
}

TEST_F(BatchGraph, SetupNamesStayInTheirLibrary) {
    for (const char* bad : {"", "/etc/passwd", "a/b", "..", "x..y", "../cc1"})
        EXPECT_FALSE(BatchSetupNameSafe(bad)) << bad;
    for (const char* good : {"cc1", "warm.correct", "a.b"})
        EXPECT_TRUE(BatchSetupNameSafe(good)) << good;
}

// Output <- Negative <- clip: one chain.
struct Chain {
    CoNode *out, *neg;
};
Chain NegativeChain(const ClipRecord* c, int offset = 0) {
    Chain ch{BatchAddNode(BATCH_OUTPUT), BatchAddNode(BATCH_NEGATIVE)};
    CoNode *in, *neg = ch.neg;
    BNode* b;
    BatchFindInput(ch.out, BATCH_FRONT_CLIP, &in, &b);
    BatchLink(in, neg);
    BatchFindInput(neg, BATCH_FRONT_CLIP, &in, &b);
    BNode* r = BatchRecord(in);
    SoftClipGetID(c->SoftClip, r->u.clip.clipId);
    std::snprintf(r->u.clip.clipName, sizeof r->u.clip.clipName, "%s", c->name);
    r->clipOffset = offset;
    r->clipLoaded = 1;
    return ch;
}

TEST_F(BatchGraph, ANegativeChainMakesWhatTheProcessingPageMakes) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 3, 7);
    const ClipRecord* page = ProcessSingleClip(PROCESS_NEGATIVE, c, 2, -1);
    const Chain ch = NegativeChain(c);
    CoNodeSetName(ch.out, const_cast<char*>("negatives"), 0);
    BatchProcess();
    ASSERT_EQ(BatchMadeClipCount(), 1);
    const ClipRecord* made = BatchMadeClip(0);
    EXPECT_STREQ(made->name, "negatives");
    ASSERT_EQ(made->Frames, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Picture(made, i), Picture(page, i)) << "frame " << i;
    EXPECT_EQ(BatchFrame, 3); // on the last frame written
}

// Each one-input kind, the bars and the quick composite make what the processing, test-signal
// and composite pages make of the same frames.
TEST_F(BatchGraph, NodesMakeWhatTheirPagesMake) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 2, 13);
    const ClipRecord* back = ClipStoreForTest::MakeClip(0, 2, 40);
    const ClipRecord* matte = ClipStoreForTest::MakeClip(0, 2, 77);
    FlipMode = 1;
    PosteriseMode = 1;
    PosteriseLevel.value = 4;
    AutoMatteMin.value = 40;
    AutoMatteMax.value = 200;
    AutoMatteGain.value = 150;
    const struct {
        int kind;
        ProcessKind page;
        int param0, param1;
    } single[] = {
        {BATCH_MONOCHROME, PROCESS_MONOCHROME, 0, 0},
        {BATCH_FLIP, PROCESS_FLIP, 1, 0},
        {BATCH_POSTERISE, PROCESS_POSTERISE, 1, 4},
        {BATCH_AUTO_MATTE, PROCESS_AUTOMATTE, 0, 0},
    };
    for (const auto& k : single) {
        BatchGraphClear();
        const ClipRecord* want = ProcessSingleClip(k.page, c, 2, -1);
        CoNode* n = BatchAddNode(k.kind);
        BNode* b = BatchRecord(n);
        if (k.kind == BATCH_AUTO_MATTE) {
            b->u.paramf[0] = 40;
            b->u.paramf[1] = 200;
            b->u.paramf[2] = 150;
        } else {
            b->u.param[0] = k.param0;
            b->u.param[1] = k.param1;
        }
        LoadClip(Input(n, BATCH_FRONT_CLIP), c);
        CoNode* out = BatchAddNode(BATCH_OUTPUT);
        BatchLink(Input(out, BATCH_FRONT_CLIP), n);
        BatchFrame = 1;
        BatchFrames = 2;
        BatchProcess();
        ASSERT_EQ(BatchMadeClipCount(), 1) << BatchKindKeyword(k.kind);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(Picture(BatchMadeClip(0), i), Picture(want, i)) << BatchKindKeyword(k.kind);
    }

    BatchGraphClear();
    std::vector<uint8_t> bars(FrameBufferSize);
    ProcessSmpteBars(bars.data(), 4); // what the colour-frame process writes for 100 % bars
    bars.resize(size_t(FrameWidth) * FrameHeight * 3);
    CoNode* col = BatchAddNode(BATCH_COLOURED);
    BatchRecord(col)->u.param[0] = 4;
    BatchCurrentNode = col;
    BatchPreview();
    std::vector<uint8_t> got(static_cast<uint8_t*>(BatchOutputBuffer()),
                             static_cast<uint8_t*>(BatchOutputBuffer()) + bars.size());
    EXPECT_EQ(got, bars);

    BatchGraphClear();
    CompositeFrontOpacity = 100;
    CompositeBgRemoval = 100;
    CompositeInvertMatte = 0;
    CompositeMode = 0;
    const ClipRecord* comp = EffectsCompositeClip(c, back, matte, 2, -1);
    CoNode* qc = BatchAddNode(BATCH_QUICK_COMPOSITE);
    LoadClip(Input(qc, BATCH_FRONT_CLIP), c);
    LoadClip(Input(qc, BATCH_BACK_CLIP), back);
    LoadClip(Input(qc, BATCH_MATTE_CLIP), matte);
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    BatchLink(Input(out, BATCH_FRONT_CLIP), qc);
    BatchFrame = 1;
    BatchFrames = 2;
    BatchProcess();
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(Picture(BatchMadeClip(0), i), Picture(comp, i)) << "composite " << i;
}

TEST_F(BatchGraph, RangesRepeatTheLastFrameAndLocalRangesAreKeptInOrder) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 10, 1);
    const struct {
        int local, start, end;
        std::vector<int> sources; // the clip's entries the output frames show
    } cases[] = {
        {0, 1, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9}},
        {1, 5, 3, {2}},
        {1, 4, 0, {0}},
        {1, -3, 2, {0, 1}},
    };
    for (const auto& k : cases) {
        BatchGraphClear();
        CoNode* out = BatchAddNode(BATCH_OUTPUT);
        CoNode* in = Input(out, BATCH_FRONT_CLIP);
        LoadClip(in, c);
        BNode* o = BatchRecord(out);
        o->u.param[0] = k.local;
        o->u.param[1] = k.start;
        o->u.param[2] = k.end;
        BatchFrame = 1;
        BatchFrames = k.local ? 100 : k.end;
        BatchProcess();
        ASSERT_EQ(BatchMadeClipCount(), 1);
        const ClipRecord* made = BatchMadeClip(0);
        ASSERT_EQ(made->Frames, int(k.sources.size())) << k.start << " to " << k.end;
        for (size_t i = 0; i < k.sources.size(); i++)
            EXPECT_EQ(Picture(made, int(i)), Picture(c, k.sources[i])) << i;
        EXPECT_EQ(BatchFrames, k.local ? 100 : k.end); // the page's count comes back
    }
}

TEST_F(BatchGraph, OffsetsAtTheEndsOfTheRangeReadTheFirstOrLastFrame) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 4, 2);
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    CoNode* in = Input(out, BATCH_FRONT_CLIP);
    const struct {
        int offset, frame, entry;
    } cases[] = {{0, 1, 0},       {2, 1, 0},       {-2, 1, 2},
                 {INT_MAX, 5, 0}, {INT_MIN, 5, 3}, {INT_MIN + 1, INT_MAX, 3}};
    for (const auto& k : cases) {
        LoadClip(in, c, k.offset);
        BatchGetClipFrame(BatchRecord(in), in, k.frame);
        EXPECT_EQ(BatchRecord(in)->frame, c->table[k.entry].No) << k.offset;
    }
}

TEST_F(BatchGraph, UnloadedInputsReadTheirDefaultFills) {
    CoNode* qc = BatchAddNode(BATCH_QUICK_COMPOSITE);
    std::vector<uint8_t> buf(FrameBufferSize, 0x55);
    EXPECT_EQ(BatchReadNodeFrame(Input(qc, BATCH_MATTE_CLIP), buf.data()), 0);
    const int lmt = ClrGetLmt();
    ASSERT_EQ(lmt, 255);
    EXPECT_EQ(buf[0], 255);
    EXPECT_EQ(buf[size_t(FrameWidth) * FrameHeight * 3 - 1], 255);
    EXPECT_EQ(BatchReadNodeFrame(Input(qc, BATCH_FRONT_CLIP), buf.data()), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[size_t(FrameWidth) * FrameHeight * 3 - 1], 0);
}

TEST_F(BatchGraph, ADiamondProcessesEveryNodeOncePerFrame) {
    // bars feed a Negative and a Monochrome, both feed a Logic Op (maximum), the Output takes it.
    CoNode* bars = BatchAddNode(BATCH_COLOURED);
    BatchRecord(bars)->u.param[0] = 4;
    CoNode* neg = BatchAddNode(BATCH_NEGATIVE);
    CoNode* mono = BatchAddNode(BATCH_MONOCHROME);
    CoNode* logic = BatchAddNode(BATCH_LOGIC_OP);
    BatchRecord(logic)->u.param[0] = 3;
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    ASSERT_TRUE(BatchLink(Input(neg, BATCH_FRONT_CLIP), bars));
    ASSERT_TRUE(BatchLink(Input(mono, BATCH_FRONT_CLIP), bars));
    ASSERT_TRUE(BatchLink(Input(logic, BATCH_FRONT_CLIP), neg));
    ASSERT_TRUE(BatchLink(Input(logic, BATCH_BACK_CLIP), mono));
    ASSERT_TRUE(BatchLink(Input(out, BATCH_FRONT_CLIP), logic));
    for (CoNode* n : {bars, neg, mono, logic, out})
        Count(n);
    BatchFrames = 2;
    BatchProcess();
    for (CoNode* n : {bars, neg, mono, logic, out})
        EXPECT_EQ(calls[n], 2) << CoNodeGetName(n);

    // The result is the maximum of the bars' negative and monochrome, computed here.
    std::vector<uint8_t> b(FrameBufferSize), n1(FrameBufferSize), m1(FrameBufferSize),
        want(FrameBufferSize);
    ReadFrame(BatchRecord(bars)->frame, b.data());
    IP_Negative_Buffer(b.data(), n1.data(), CLR_FMT_RGB);
    IP_Monochrome_Buffer(b.data(), m1.data(), CLR_FMT_RGB);
    want.resize(size_t(FrameWidth) * FrameHeight * 3);
    for (size_t i = 0; i < want.size(); i++)
        want[i] = std::max(n1[i], m1[i]);
    EXPECT_EQ(Picture(BatchMadeClip(0), 1), want);

    // Previewing again at the same frame processes nothing; the neighbour frame processes
    // everything above the generator once more.
    calls.clear();
    BatchCurrentNode = out;
    BatchFrame = 2;
    BatchPreview();
    EXPECT_EQ(calls[out], 0);
    BatchFrame = 1;
    BatchMarkInputs(out);
    BatchPreview();
    for (CoNode* n : {bars, neg, mono, logic, out})
        EXPECT_EQ(calls[n], 1) << CoNodeGetName(n);
}

TEST_F(BatchGraph, TwoOutputsMakeTwoClipsAndThePenEndsTheRun) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 5, 4);
    const Chain a = NegativeChain(c);
    const Chain b = NegativeChain(c, 1);
    BatchFrames = 4;
    BatchProcess();
    ASSERT_EQ(BatchMadeClipCount(), 2);
    EXPECT_STREQ(BatchMadeClip(0)->name, CoNodeGetName(a.out));
    EXPECT_STREQ(BatchMadeClip(1)->name, CoNodeGetName(b.out));
    EXPECT_EQ(BatchMadeClip(0)->Frames, 4);
    EXPECT_EQ(Picture(BatchMadeClip(1), 1), Picture(BatchMadeClip(0), 0)); // offset 1
    // The last clip made is the destination, which Play plays.
    EXPECT_EQ(DestinationClipPtr, BatchMadeClip(1));
    EXPECT_EQ(DestinationFrame, 0);

    pressAfter = 2; // the pen goes down before the third frame
    BatchFrame = 1;
    BatchProcess();
    ASSERT_EQ(BatchMadeClipCount(), 1);
    EXPECT_EQ(BatchMadeClip(0)->Frames, 2);
    EXPECT_EQ(BatchFrame, 2);
}

int RaisedBy(void (*action)()) {
    try {
        action();
    } catch (const ErrorJump& e) {
        return e.number;
    }
    return 0;
}

TEST_F(BatchGraph, FailuresAreReportedByNumber) {
    EXPECT_EQ(RaisedBy(BatchPreview), 670);
    EXPECT_EQ(RaisedBy(BatchProcess), 671);
    // An input whose clip is gone stops the run before anything is written.
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 2, 9);
    const Chain ch = NegativeChain(c);
    BNode* in = BatchRecord(Input(ch.neg, BATCH_FRONT_CLIP));
    std::memset(in->u.clip.clipId, 0, sizeof in->u.clip.clipId);
    std::snprintf(in->u.clip.clipName, BATCH_CLIP_NAME_SIZE, "gone");
    BatchRefreshClipFrames(CoDatabaseGetRoot(BatchDatabase()), 1, 0);
    EXPECT_EQ(in->state, BATCH_FAILED);
    EXPECT_EQ(RaisedBy(BatchProcess), 672);
    EXPECT_EQ(BatchMadeClipCount(), 0);
    // A keyer without its key-in input.
    BatchGraphClear();
    CoNode* key = BatchAddNode(BATCH_KEYER);
    CoNode* keyin = Input(key, BATCH_MATTE_CLIP);
    CoNodeRemoveChild(key, CoNodeFindChild(key, keyin));
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    BatchLink(Input(out, BATCH_FRONT_CLIP), key);
    EXPECT_EQ(RaisedBy(BatchProcess), 674);
    // A filter naming a setup that is not in the library, or one outside it.
    for (const char* name : {"nothere", "../../etc/passwd"}) {
        BatchGraphClear();
        CoNode* f = BatchAddNode(BATCH_FILTER);
        BatchRecord(f)->setupNamed = 2;
        std::snprintf(BatchRecord(f)->setupName, BATCH_SETUP_NAME_SIZE, "%s", name);
        BatchCurrentNode = f;
        EXPECT_EQ(RaisedBy(BatchPreview), 673) << name;
        EXPECT_EQ(BatchRecord(f)->state, BATCH_FAILED);
    }
}

// A 3D node renders through the 3D page's save stack: a setup that is not in the library fails
// the node, and a render the full stack refuses stops the run by the node's name.
TEST_F(BatchGraph, A3DNodeThatCannotRenderStopsTheRun) {
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", store_->home.path().c_str());
    CoNode* action = BatchAddNode(BATCH_ACTION);
    CoNode* out = BatchAddNode(BATCH_OUTPUT);
    ASSERT_TRUE(BatchLink(Input(out, BATCH_FRONT_CLIP), action));
    BNode* a = BatchRecord(action);
    a->setupNamed = 2;
    std::snprintf(a->setupName, BATCH_SETUP_NAME_SIZE, "nothere");
    EXPECT_EQ(RaisedBy(BatchProcess), 673);
    EXPECT_EQ(a->state, BATCH_FAILED);

    a->setupNamed = 0;
    a->state = BATCH_STALE;
    int pushed = 0;
    while (ActionIndirectPush())
        pushed++;
    ASSERT_GT(pushed, 0);
    EXPECT_EQ(RaisedBy(BatchProcess), 674);
    EXPECT_EQ(BatchMadeClipCount(), 0);
    while (pushed--)
        ActionIndirectPop();
}

// A keyer node in matte mode gives the keyer's matte of its key-in input.
TEST_F(BatchGraph, AKeyerNodeGivesTheKeyersMatteOfItsKeyIn) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 3, 21);
    CoNode* key = BatchAddNode(BATCH_KEYER);
    LoadClip(Input(key, BATCH_FRONT_CLIP), c);
    LoadClip(Input(key, BATCH_BACK_CLIP), c);
    LoadClip(Input(key, BATCH_MATTE_CLIP), c, 1);
    BatchCurrentNode = key;
    BatchFrame = 2;
    BatchFrameChanged();
    BatchPreview();
    std::vector<uint8_t> in = ClipStoreForTest::Read(c, 0), w1(FrameBufferSize),
                         w2(FrameBufferSize), m(FrameBufferSize);
    KeyRecord* r = KeyOpen();
    ASSERT_TRUE(r);
    KeyProcessMatte(r, in.data(), w1.data(), w2.data(), m.data(), 2, 1);
    KeyClose(&r);
    w1.resize(size_t(FrameWidth) * FrameHeight * 3);
    // A matte of the picture, not a flat one (a keyer pass that wrote nothing would match).
    ASSERT_NE(std::count(w1.begin(), w1.end(), w1[0]), std::ptrdiff_t(w1.size()));
    std::vector<uint8_t> got(static_cast<uint8_t*>(BatchOutputBuffer()),
                             static_cast<uint8_t*>(BatchOutputBuffer()) + w1.size());
    EXPECT_EQ(got, w1);
}

// A framestore that fills up mid-run: the framestore's error, the clip keeping the frames
// written, the page's range back as it was.
TEST_F(BatchGraph, AFullFramestoreEndsTheRunWithTheFramesWritten) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 2, 8);
    const Chain ch = NegativeChain(c);
    const ClipRecord* want = ProcessSingleClip(PROCESS_NEGATIVE, c, 2, -1);
    BatchProcessOne(ch.out, 1, nullptr); // the work frames first
    std::vector<int> hogged;
    while (getNbFreeFrames() > 3)
        hogged.push_back(allocFreeFrame());
    BatchFrame = 1;
    BatchFrames = 10;
    EXPECT_EQ(RaisedBy(BatchProcess), 109);
    ASSERT_EQ(BatchMadeClipCount(), 1);
    const ClipRecord* made = BatchMadeClip(0);
    EXPECT_GT(made->Frames, 0);
    EXPECT_LT(made->Frames, 10);
    for (int i = 0; i < made->Frames; i++)
        EXPECT_EQ(Picture(made, i), Picture(want, std::min(i, 1))) << i;
    EXPECT_EQ(BatchFrames, 10);
    for (int f : hogged)
        decFrameRef(f);
}

TEST_F(BatchGraph, LeavingThePageReleasesTheWorkFrames) {
    CoNode* bars = BatchAddNode(BATCH_COLOURED);
    BatchCurrentNode = bars;
    BatchPreview();
    EXPECT_EQ(BatchWorkFrameCount(), 1);
    const int f = BatchRecord(bars)->frame;
    EXPECT_EQ(getFrameRef(f), 1);
    BatchReleaseWorkFrames();
    EXPECT_EQ(BatchWorkFrameCount(), 0);
    EXPECT_EQ(BatchRecord(bars)->frame, -1);
    EXPECT_EQ(BatchRecord(bars)->state, BATCH_STALE);
    EXPECT_EQ(getFrameRef(f), 0);
}

// The colour bridge's readers: a fetch at the frame last fetched reads without making the graph
// again, another frame makes the input's branch again; the return takes the page to the frame
// last shown.
TEST_F(BatchGraph, TheColourPagesReadersMakeTheInputAgainOnlyAtAnotherFrame) {
    const ClipRecord* c = ClipStoreForTest::MakeClip(0, 4, 5);
    CoNode* cc = BatchAddNode(BATCH_CC);
    CoNode* neg = BatchAddNode(BATCH_NEGATIVE);
    ASSERT_TRUE(BatchLink(Input(cc, BATCH_FRONT_CLIP), neg));
    LoadClip(Input(neg, BATCH_FRONT_CLIP), c);
    Count(neg);
    BatchCurrentNode = cc;
    std::vector<uint8_t> buffer(FrameBufferSize);
    // The bridge starts at frame 1, which counts as fetched.
    BatchFrame = 1;
    BatchCorrect(false);
    calls.clear();
    EXPECT_EQ(BatchFetchFront(1, buffer.data()), 1);
    EXPECT_EQ(calls[neg], 0);
    EXPECT_EQ(BatchFetchFront(3, buffer.data()), 1);
    EXPECT_EQ(calls[neg], 1);
    std::vector<uint8_t> want = Picture(c, 2);
    IP_Negative_Buffer(want.data(), want.data(), CLR_FMT_RGB);
    buffer.resize(want.size());
    EXPECT_EQ(buffer, want);
    buffer.resize(FrameBufferSize);
    EXPECT_EQ(BatchFetchFront(3, buffer.data()), 1);
    EXPECT_EQ(calls[neg], 1);
    // No back input is no failure; no matte input is.
    EXPECT_EQ(BatchFetchBack(2, buffer.data()), 1);
    // Left through the end button's second state: nothing written outside the test.
    MenuItemRecord cancel{};
    cancel.state = 1;
    PickItem = &cancel;
    ColourEndPage(0);
    PickItem = nullptr;
    EXPECT_EQ(BatchFrame, 3);
}

// Leaving the colour page normally saves the setup under the node's name (or the name of the
// setup loaded there); leaving through the end button's second state saves nothing but still
// takes the name.
TEST_F(BatchGraph, TheColourPagesReturnSavesTheSetupUnderTheNodesSetupName) {
    char dir[] = "/tmp/batchcolour-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    char kept[LIBRARY_PATH_SIZE];
    std::snprintf(kept, sizeof kept, "%s", ColourDirectory);
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", dir);
    const std::string ext = ColourExtension;
    MenuItemRecord item{};
    const struct {
        const char* loaded;
        int state;
        const char* name;
        bool written;
    } cases[] = {
        {nullptr, 0, "cc1", true},
        {"warm", 0, "warm", true},
        {"cool", 1, "cool", false},
    };
    for (const auto& t : cases) {
        CoNode* cc = BatchAddNode(BATCH_CC);
        BatchCurrentNode = cc;
        BatchCorrect(false);
        // The page's own end calls the return; a setup loaded on the page comes with it (here
        // handed to the return by hand, after an end that keeps nothing).
        item.state = int16_t(t.loaded ? 1 : t.state);
        PickItem = &item;
        ColourEndPage(0);
        if (t.loaded) {
            item.state = int16_t(t.state);
            const std::string loaded = std::string("/elsewhere/") + t.loaded + "." + ext;
            BatchCorrectEnd(1, loaded.c_str());
        }
        PickItem = nullptr;
        const BNode* b = BatchRecord(cc);
        EXPECT_STREQ(b->setupName, t.name);
        EXPECT_EQ(b->setupNamed, 2) << t.name;
        EXPECT_EQ(std::filesystem::exists(std::string(dir) + "/" + t.name + "." + ext), t.written)
            << t.name;
    }
    std::snprintf(ColourDirectory, sizeof ColourDirectory, "%s", kept);
    std::filesystem::remove_all(dir);
}

// The 3D page entered on an Action node fetches the back input at the frames it shows; its
// Return saves the setup under the node's setup name (or the name it was saved under on the
// page), unless left through the end button's second state, and brings the batch page to the
// back frame last fetched with the page's own setup current again.
TEST_F(BatchGraph, TheThreeDPagesReturnSavesTheSetupAndComesBackAtTheFrameShown) {
    char dir[] = "/tmp/batchaction-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    char kept[ACTION_PATH_SIZE];
    std::snprintf(kept, sizeof kept, "%s", ActionDirectory);
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s/3d", dir); // not there yet
    const std::string ext = ActionExtension;
    MenuItemRecord item{};
    const struct {
        const char* savedOnPage;
        int state;
        const char* name;
        bool written;
    } cases[] = {
        {nullptr, 0, "action1", true},
        {"scene2", 0, "scene2", true},
        {nullptr, 1, "action3", false},
    };
    std::vector<uint8_t> back(FrameBufferSize);
    const int16_t stack = MenuStackPointer;
    for (const auto& t : cases) {
        CoNode* action = BatchAddNode(BATCH_ACTION);
        BatchCurrentNode = action;
        BatchFrame = 1;
        BatchAction(false);
        ASSERT_EQ(ActionCalledIndirect, 1) << t.name;
        ASSERT_TRUE(ActionIndirectInput);
        ActionIndirectInput(3, back.data());
        if (t.savedOnPage) {
            std::filesystem::create_directories(ActionDirectory);
            ActionSaveAll(t.savedOnPage, 0);
        }
        item.state = int16_t(t.state);
        PickItem = &item;
        if (t.state == 0) {
            MenuStackPointer = 2; // the page's own level and the caller's
            ActionEnd();
        } else {
            // The second state asks before leaving; the answer yes goes on to the return.
            ActionIndirectReturn();
            ActionCalledIndirect = 0;
        }
        PickItem = nullptr;
        MenuStackPointer = stack;
        const BNode* b = BatchRecord(action);
        EXPECT_STREQ(b->setupName, t.name);
        EXPECT_EQ(int(BatchFrame), 3) << t.name;
        EXPECT_EQ(ActionIndirectDepth(), -1) << t.name;
        EXPECT_EQ(ActionIndirectHeld, nullptr);
        EXPECT_EQ(std::filesystem::exists(std::string(ActionDirectory) + "/" + t.name + "." + ext),
                  t.written)
            << t.name;
    }
    // Only an Action node with its back input opens the page.
    BatchCurrentNode = BatchAddNode(BATCH_NEGATIVE);
    BatchAction(false);
    EXPECT_EQ(ActionCalledIndirect, 0);
    BatchCurrentNode = nullptr;
    EXPECT_EQ(RaisedBy([] { BatchAction(false); }), 670);
    std::snprintf(ActionDirectory, sizeof ActionDirectory, "%s", kept);
    std::filesystem::remove_all(dir);
}

} // namespace
