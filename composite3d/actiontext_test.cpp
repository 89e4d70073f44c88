// The 3D page's solid text: outline offsetting (collapse of short edges and spikes, and the
// mitred offset of polygons where nothing collapses, against a reference of shifted edge lines),
// the bevel profile sampled from the curve, and the text files (round trip, values brought
// within the controls, over-long strings cut, foreign and cut files).
#include "composite3d/actiontext.h"

#include "base/library.h"
#include "base/outsidefiletest.h"
#include "chanedit/editor.h"
#include "channel/channel.h"
#include "composite3d/action.h"
#include "composite3d/actionpage.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Pt {
    float x, y;
};

std::vector<float> offset(const std::vector<Pt>& c, float w, float z = 0) {
    std::vector<float> in, out(c.size() * 3);
    for (const Pt& p : c)
        in.push_back(p.x), in.push_back(p.y);
    ActionGeomOffsetContour(in.data(), int(c.size()), 2, out.data(), w, z);
    return out;
}

// The mitred offset of a polygon no edge of which collapses: each edge's line moved by w along
// its right-hand normal, each vertex where its two moved lines meet.
std::vector<Pt> mitred(const std::vector<Pt>& c, double w) {
    const size_t n = c.size();
    std::vector<Pt> r(n);
    for (size_t i = 0; i < n; ++i) {
        const Pt &a = c[(i + n - 1) % n], &b = c[i], &d = c[(i + 1) % n];
        double e1x = b.x - a.x, e1y = b.y - a.y, e2x = d.x - b.x, e2y = d.y - b.y;
        const double l1 = std::hypot(e1x, e1y), l2 = std::hypot(e2x, e2y);
        e1x /= l1, e1y /= l1, e2x /= l2, e2y /= l2;
        // Points p1 + t e1 and p2 + s e2 on the moved lines; solve for their meeting point.
        const double p1x = b.x + w * e1y, p1y = b.y - w * e1x;
        const double p2x = b.x + w * e2y, p2y = b.y - w * e2x;
        const double den = e1x * e2y - e1y * e2x;
        const double t = ((p2x - p1x) * e2y - (p2y - p1y) * e2x) / den;
        r[i] = {float(p1x + t * e1x), float(p1y + t * e1y)};
    }
    return r;
}

TEST(TextOffset, ShortEdgesAndSpikesCollapseIntoTheirNeighbours) {
    // The thin rectangle: its short edges vanish after -1, the two vertices left form a spike
    // and everything ends on one point; the rest of the distance is not applied.
    std::vector<float> o = offset({{0, 0}, {10, 0}, {10, 2}, {0, 2}}, -1.5f, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(o[i * 3], 9, 1e-4) << i;
        EXPECT_NEAR(o[i * 3 + 1], 1, 1e-4) << i;
        EXPECT_FLOAT_EQ(o[i * 3 + 2], 4) << i;
    }
    // A 180-degree turn folds into the neighbour across the shorter edge before any movement.
    struct Spike {
        std::vector<Pt> contour;
        int spike, joins;
    } spikes[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {10, 4}}, 2, 3}, // the next edge is shorter
        {{{0, 0}, {10, 0}, {10, 6}, {10, -4}}, 2, 1}, // the previous edge is shorter
    };
    for (const Spike& s : spikes) {
        o = offset(s.contour, 0.1f);
        EXPECT_FLOAT_EQ(o[s.spike * 3], o[s.joins * 3]);
        EXPECT_FLOAT_EQ(o[s.spike * 3 + 1], o[s.joins * 3 + 1]);
    }
}

TEST(TextOffset, WithoutCollapseTheRingIsTheMitredOffset) {
    std::vector<std::vector<Pt>> shapes = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    // Convex and star-shaped polygons of varied radii, counter-clockwise.
    unsigned seed = 12345;
    auto rnd = [&] { return (seed = seed * 1103515245u + 12345u) / 4294967296.0; };
    for (int k = 0; k < 40; ++k) {
        const int n = 3 + k % 9;
        const bool star = k % 2;
        std::vector<Pt> c;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * (i + 0.3 * rnd()) / n;
            const double r = star && i % 2 ? 40 + 10 * rnd() : 100 + 10 * rnd();
            c.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
        }
        shapes.push_back(c);
    }
    for (size_t s = 0; s < shapes.size(); ++s)
        for (float w : {-0.8f, 0.5f, 1.5f}) {
            const std::vector<float> o = offset(shapes[s], w);
            const std::vector<Pt> want = mitred(shapes[s], w);
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(o[i * 3], want[i].x, 1e-3) << "shape " << s << " point " << i;
                EXPECT_NEAR(o[i * 3 + 1], want[i].y, 1e-3) << "shape " << s << " point " << i;
            }
        }
}

class TextControls : public ::testing::Test {
protected:
    void SetUp() override {
        std::snprintf(ActionTextSetString, sizeof ActionTextSetString, "%s", "");
        ActionTextSetSize = 50, ActionTextSetKerning = ActionTextSetItalic = 0;
        ActionTextSetDepth = 0;
        std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "%s", "Times-Roman");
        ActionTextBevelDefault();
    }
    void TearDown() override { ActionTextBevelDefault(); }
    static void raiseMiddle(float value) {
        Channel* c = ActionTextBevelChannel();
        ChSetValue(c, value);
        ChKey(c, 50, 1);
    }
    static std::string written() {
        char* text = nullptr;
        size_t size = 0;
        FILE* f = open_memstream(&text, &size);
        ActionTextWrite(f);
        std::fclose(f);
        std::string s(text, size);
        free(text);
        return s;
    }
    static int read(const std::string& s) {
        FILE* f = fmemopen(const_cast<char*>(s.data()), s.size(), "r");
        const int r = ActionTextRead(f);
        std::fclose(f);
        return r;
    }
};

TEST_F(TextControls, TheProfileKeepsOnlyWhereTheCurveBends) {
    float p[ACTION_TEXT_PROFILE_SAMPLES][2];
    // A flat curve collapses to its two ends, with or without a depth.
    ActionTextSetDepth = 0;
    EXPECT_EQ(ActionTextBevelProfile(p), 2);
    ActionTextSetDepth = 100;
    ASSERT_EQ(ActionTextBevelProfile(p), 2);
    EXPECT_FLOAT_EQ(p[0][0], 0);
    EXPECT_FLOAT_EQ(p[1][0], 100);
    EXPECT_FLOAT_EQ(p[1][1], 0);
    // Rising to 10 in the middle: more than two points, the middle sample among them.
    raiseMiddle(10);
    const int n = ActionTextBevelProfile(p);
    EXPECT_GT(n, 2);
    EXPECT_LT(n, ACTION_TEXT_PROFILE_SAMPLES + 1);
    bool middle = false;
    for (int i = 0; i < n; ++i)
        middle |= p[i][0] == 50 && std::fabs(p[i][1] - 10) < 1e-4;
    EXPECT_TRUE(middle);
    EXPECT_FLOAT_EQ(p[n - 1][0], 100);
}

TEST_F(TextControls, AFileReadBackRestoresEveryControlAndTheCurve) {
    std::snprintf(ActionTextSetString, sizeof ActionTextSetString, "%s", "Hello \"world\"");
    ActionTextSetSize = 120, ActionTextSetKerning = -30, ActionTextSetItalic = 12;
    ActionTextSetDepth = 40;
    std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "%s", "Helvetica-Bold");
    raiseMiddle(3);
    const std::string file = written();
    EXPECT_EQ(file.rfind("Module ActionText\nProgram zinth\nVersion 4.4.1I\nCreationDate ", 0), 0u)
        << file;
    EXPECT_NE(file.find("\n\nText "), std::string::npos) << file;

    SetUp();
    ASSERT_EQ(read(file), 1);
    EXPECT_STREQ(ActionTextSetString, "Hello \"world\"");
    EXPECT_EQ(ActionTextSetSize, 120);
    EXPECT_EQ(ActionTextSetKerning, -30);
    EXPECT_EQ(ActionTextSetItalic, 12);
    EXPECT_EQ(ActionTextSetDepth, 40);
    EXPECT_STREQ(ActionTextFontName, "Helvetica-Bold");
    EXPECT_NEAR(ChGetInterpolatedValue(ActionTextBevelChannel(), 50), 3, 1e-5);
}

// The text's Load: a name that is no plain file is refused at once with error 365 naming it.
TEST_F(TextControls, LoadRefusesNamesThatAreNoFilesAtOnce) {
    OutsideErrorTexts texts;
    testsupport::TempDir dir;
    std::map<std::string, int> raised; // by the kind's name
    OutsideExpectRefused(dir / "outside", "atext", [&](const std::string& path) {
        try {
            ActionTextLoad(path.c_str());
        } catch (const ErrorJump& j) {
            raised[std::filesystem::path(path).stem().string()] = j.number;
            throw;
        }
    }, [] { return std::string("read to its bound"); }); // a growing file: nothing of a text there
    for (const char* kind : {"device", "fifo", "folder", "sparse"})
        EXPECT_EQ(raised[kind], 365) << kind;
}

TEST_F(TextControls, ValuesOutsideTheControlsAreBroughtWithinThem) {
    struct Case {
        const char* word;
        int value;
        int* control;
        int kept;
    } cases[] = {
        {"Size", 0, &ActionTextSetSize, 5},
        {"Size", 100000, &ActionTextSetSize, 2000},
        {"Kern", -5000, &ActionTextSetKerning, -1000},
        {"Italic", 90, &ActionTextSetItalic, 60},
        {"Italic", -90, &ActionTextSetItalic, -60},
        {"Depth", -5, &ActionTextSetDepth, 0},
        {"Depth", 20000, &ActionTextSetDepth, 10000},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string file =
            "Module ActionText\n" + std::string(c.word) + " " + std::to_string(c.value) + "\nEnd\n";
        EXPECT_EQ(read(file), 1) << c.word;
        EXPECT_EQ(*c.control, c.kept) << c.word << " " << c.value;
    }
}

TEST_F(TextControls, OverLongStringsAreReadWholeAndCut) {
    const std::string text(10000, 'a'), font(3000, 'F');
    const std::string file =
        "Module ActionText\nText \"" + text + "\"\nFont \"" + font + "\"\nSize 77\nEnd\n";
    ASSERT_EQ(read(file), 1);
    EXPECT_EQ(std::strlen(ActionTextSetString), size_t(ACTION_TEXT_STRING_SIZE - 1));
    EXPECT_EQ(std::strlen(ActionTextFontName), size_t(ACTION_TEXT_FONT_SIZE - 1));
    EXPECT_EQ(ActionTextSetSize, 77); // the words after the strings are still read
}

TEST_F(TextControls, ForeignAndCutFilesChangeOnlyWhatWasReadBefore) {
    EXPECT_EQ(read("Module Action\nSize 99\nEnd\n"), 0);
    EXPECT_EQ(read("Size 99\nEnd\n"), 0);
    EXPECT_EQ(ActionTextSetSize, 50);
    // A bevel block with a keyword far longer than any word buffer.
    EXPECT_EQ(read("Module ActionText\nSize 60\nBevel\n" + std::string(1000, 'k') + "\n"), 0);
    EXPECT_EQ(ActionTextSetSize, 60);

    ActionTextSetDepth = 25;
    raiseMiddle(2);
    const std::string file = written();
    for (size_t cut = 0; cut < file.size(); ++cut) {
        SetUp();
        read(file.substr(0, cut));
        EXPECT_GE(ActionTextSetSize, ACTION_TEXT_SIZE_MIN) << cut;
        EXPECT_LE(ActionTextSetDepth, ACTION_TEXT_DEPTH_MAX) << cut;
    }
}

// The text's Save replaces the file whole: a save that cannot be written to its end (here a
// file-size limit below the new text, as a full disk would) raises and leaves the file saved
// before exactly as it was, with no temporary beside it; a symbolic link where the file is
// expected is refused and its target left alone.
TEST_F(TextControls, AFailedSaveLeavesThePreviousFileWhole) {
    OutsideErrorTexts texts;
    testsupport::TempDir dir;
    auto contents = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string name = (dir / "title").string();
    const std::filesystem::path file = dir / "title.atext";
    std::snprintf(ActionTextSetString, sizeof ActionTextSetString, "%s", "Short");
    ActionTextSave(name.c_str());
    const std::string before = contents(file);
    ASSERT_NE(before.find("Text \"Short\""), std::string::npos) << before;

    const auto savedHooks = LibraryHooks;
    LibraryHooks.confirm = [] { return 1; }; // the overwrite confirmed
    std::snprintf(ActionTextSetString, sizeof ActionTextSetString, "%s",
                  std::string(ACTION_TEXT_STRING_SIZE - 1, 'L').c_str());
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = rlim_t(before.size() + 40);
    auto* xfsz = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool raised = false;
    try {
        ActionTextSave(name.c_str());
    } catch (const ErrorJump&) {
        raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, xfsz);
    EXPECT_TRUE(raised) << "a save that was not written reported no error";
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Saved without the limit: the new text whole.
    ActionTextSave(name.c_str());
    EXPECT_NE(contents(file).find(std::string(ACTION_TEXT_STRING_SIZE - 1, 'L')),
              std::string::npos);

    const std::filesystem::path target = dir / "elsewhere", link = dir / "linked.atext";
    { std::ofstream(target) << "kept"; }
    std::filesystem::create_symlink(target, link);
    EXPECT_THROW(ActionTextSave((dir / "linked").c_str()), ErrorJump);
    EXPECT_EQ(contents(target), "kept");
    LibraryHooks = savedHooks;
}

TEST(TextFont, NamesThatCouldReachOutsideTheFontListAreRefused) {
    for (const char* bad : {"", "../etc/passwd", "a/b", "Times..Roman"})
        EXPECT_FALSE(ActionTextFontNameSafe(bad)) << bad;
    for (const char* good : {"Times-Roman", "Helvetica Bold", "a.b"})
        EXPECT_TRUE(ActionTextFontNameSafe(good)) << good;
}

} // namespace

// The bevel curve's editor: made with the channel and the page's settings for it, its edit mode
// following the page's channel mode, Undo going back over one load's worth of edits, and Reset
// bringing the default curve back with its locked ends whatever was drawn.
TEST_F(TextControls, TheBevelEditorEditsTheCurveInThePagesModeAndResetRestoresTheDefault) {
    ChannelEditorRecord* e = ActionTextBevelEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ActionTextBevelEditor(), e) << "made once";
    EXPECT_EQ(CeGetTopLevelChannel(e), ActionTextBevelChannel());
    EXPECT_EQ(CeGetCurrentChannel(e), ActionTextBevelChannel());

    const int saved = ActionChannelMode;
    ActionChannelMode = 5;
    ActionChannelModeAction();
    EXPECT_EQ(CeGetEditMode(e), ActionChannelEditorModeFor(5));
    ActionChannelMode = saved;
    ActionChannelModeAction();

    Channel* c = ActionTextBevelChannel();
    CeBackupChannel(e);
    raiseMiddle(4);
    ChKey(c, 75, 1);
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(c, 50), 4);
    ActionTextBevelUndo();
    c = ActionTextBevelChannel();
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(c, 50), 0) << "undo kept the drawn curve";

    raiseMiddle(4);
    ChKey(c, 75, 1);
    ActionTextBevelReset();
    c = ActionTextBevelChannel();
    EXPECT_FLOAT_EQ(ChGetInterpolatedValue(c, 50), 0);
    EXPECT_EQ(ChGetKeyFromFrame(c, 75), nullptr);
    for (float frame : {0.0f, 50.0f, 100.0f})
        EXPECT_NE(ChGetKeyFromFrame(c, frame), nullptr);
    ChannelKeyRecord* end = ChGetKeyFromFrame(c, 100);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(ChKeyGetDeleteLock(end));
    float p[ACTION_TEXT_PROFILE_SAMPLES][2];
    ActionTextSetDepth = 40;
    EXPECT_EQ(ActionTextBevelProfile(p), 2) << "the reset curve is flat again";
}

// The font row: a name that could leave the font list is not looked up and leaves the name
// empty, as a font the loader cannot find does.
TEST_F(TextControls, TheFontRowKeepsOnlyTheNameTheLoaderReports) {
    for (const char* name : {"../../etc/passwd", "NoSuchFont-Regular"}) {
        SCOPED_TRACE(name);
        std::snprintf(ActionTextFontName, sizeof ActionTextFontName, "%s", "Times-Roman");
        ActionTextLoadFontNamed(name);
        EXPECT_STREQ(ActionTextFontName, "");
    }
}
