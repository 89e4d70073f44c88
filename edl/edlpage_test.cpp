// The EDL page without a screen: the clip list built from small lists (continuations, layer
// lengths, black fillers in both modes, reverse pieces, the gap and overlap confirmations and
// their refusal), the source order, the pages of the event table, loading and its failure, and
// the buttons before any list was loaded.
#include "edl/edl.h"
#include "edl/edlapi.h"
#include "edl/edlpage.h"

#include "base/library.h"
#include "base/message.h"
#include "base/outsidefiletest.h"
#include "base/videostandard.h"
#include "clip/MoClip.h"
#include "files/librarybrowse.h"
#include "menu/menu.h"
#include "reels/clipstoretest.h"
#include "reels/cliptimecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One clip list member as ExpectMembers compares it. Timecodes are compared as texts, so their
// exact form counts, and length is negative for a piece that plays backwards.
struct Expected {
    const char* reel;
    const char* sin;
    const char* sout;
    int length;
    const char* type;
    int trxLength;
};

// The hooks are plain function pointers, so their lambdas can capture nothing; what they record
// has to live at namespace scope and is emptied in SetUp.
std::vector<std::string> Messages;
std::vector<int> Answers; // the operator's answers to the confirmations, in turn
// Counts the confirmations and is also the index of the next entry in Answers, so the two are
// reset together.
int Asked = 0;
int Picks = 0;

// The page keeps its state in globals, so the fixture sets the ones a test depends on before each
// test and clears the loaded list after it.
class EdlPage : public ::testing::Test {
protected:
    // One clip store serves the whole suite. A clip that a test makes stays on its reel for the
    // tests after it unless that test removes it.
    static void SetUpTestSuite() { store_ = new ClipStoreForTest; }
    static void TearDownTestSuite() {
        delete store_;
        store_ = nullptr;
    }
    void SetUp() override {
        // The expected lengths count 25 frames a second, so 00:00:01:15 is 40 frames.
        VideoStandard = VIDEO_STANDARD_PAL;
        Messages.clear();
        Answers.clear();
        Asked = Picks = 0;
        // Copied before the hooks below are replaced, so that TearDown can put the whole table
        // back.
        saved_ = EdlPageHooks;
        EdlPageHooks.confirm = [] {
            // Once the given answers run out the reply is 1, so a test that lists none goes on;
            // Asked still rises, which lets a test notice a question it did not expect.
            const int answer = Asked < int(Answers.size()) ? Answers[size_t(Asked)] : 1;
            ++Asked;
            return answer;
        };
        // The pick is refused, so an assembly ends at the choice of its destination, before it
        // renders anything. Picks shows whether it got that far.
        EdlPageHooks.pickDestination = [] {
            ++Picks;
            return false;
        };
        EdlPageHooks.penInterrupt = [] { return 0; };
        EdlPageHooks.clearInterrupt = [] {};
        savedMessages_ = MessageHooks;
        // Texts are kept in the order they are drawn: a load's "Loading EDL" line comes first and
        // a report on its result after it.
        MessageHooks.draw = [](const MessageArea&, const char* text, int) {
            Messages.push_back(text);
        };
        // Tests change these two globals and TearDown leaves them alone, so each test starts from
        // known values.
        FillGapsMode = 0;
        SortingMode = 1;
        // dir belongs to the fixture object, which is new for each test, so no list file is left
        // over from another. EDLCurrentExtension is not reset here; a test that changes it has to
        // put "edl" back.
        std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", dir.path().c_str());
    }
    void TearDown() override {
        EdlPageHooks = saved_;
        MessageHooks = savedMessages_;
        // Both the clip list and the parsed events are dropped. The test of the buttons without a
        // list counts on nothing being left from the test before it.
        DeleteClipList();
        edl_forget();
        EDLLibraryName[0] = 0;
        VideoStandard = VIDEO_STANDARD_NTSC;
    }
    // Loads the text as a list file the way the page does; the number of the error raised, or
    // -1.
    int Load(const std::string& text, const char* name = "list") {
        // The file has to exist before EDLLoad runs, and its ending has to match
        // EDLCurrentExtension, from which the path is made.
        testsupport::WriteFile(dir / (std::string(name) + ".edl"), text);
        // EDLLoad makes the path from its argument but takes the name it shows from Library_File,
        // so both have to be set.
        std::snprintf(Library_File, sizeof Library_File, "%s", name);
        return Raised([&] { EDLLoad(name); });
    }
    static void ExpectMembers(const std::vector<Expected>& expected, const std::string& what) {
        std::vector<const ClipListMember*> got;
        // Follows next, which is record order; the source order runs through bnext instead.
        for (const ClipListMember* m = ClipList; m; m = m->next)
            got.push_back(m);
        // A wrong count leaves this helper at once, so expected[i] below is not read past its end.
        // The test that called it goes on.
        ASSERT_EQ(got.size(), expected.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            const auto& e = expected[i];
            EXPECT_EQ(got[i]->reel, e.reel) << what << " member " << i;
            EXPECT_EQ(got[i]->sin, e.sin) << what << " member " << i;
            EXPECT_EQ(got[i]->sout, e.sout) << what << " member " << i;
            EXPECT_EQ(got[i]->length, e.length) << what << " member " << i;
            EXPECT_EQ(got[i]->type, e.type) << what << " member " << i;
            EXPECT_EQ(got[i]->trxLength, e.trxLength) << what << " member " << i;
        }
    }
    // Does what a press on the item would run, action first and then postAction, without a pen or
    // a screen. An unknown name runs off the table's end, marked by the empty name, and fails the
    // test.
    static void Press(const char* name) {
        for (MenuFunctionRecord* f = EDLMenuFunctions; f->name[0]; ++f)
            if (std::strcmp(f->name, name) == 0) {
                // Has to come before the action: EDLPage reads its direction from PickFunction,
                // and with a null one it would take 0 and go to the first page.
                PickFunction = f;
                if (f->action) f->action();
                if (f->postAction) f->postAction();
                return;
            }
        FAIL() << name;
    }
    testsupport::TempDir dir;
    static ClipStoreForTest* store_;
    EdlPageHookTable saved_;
    MessageDrawHooks savedMessages_;
};
ClipStoreForTest* EdlPage::store_ = nullptr;

// Event 2 cuts to A for no frames, then dissolves to B over 30. A therefore runs its 125 frames
// plus the 30 under the dissolve, 155 in all, and its source out moves from 01:00:05:00 to
// 01:00:06:05. B keeps its own 50.
const char* const WorkedExample = "001 A V C     01:00:00:00 01:00:05:00 00:00:00:00 00:00:05:00\n"
                                  "002 A V C     01:00:05:00 01:00:05:00 00:00:05:00 00:00:05:00\n"
                                  "002 B V D 030 02:00:00:00 02:00:02:00 00:00:05:00 00:00:07:00\n";

// At 25 frames a second A ends at record frame 25 and B starts at 65; B ends at 90 and C starts at
// 130. Both gaps are 40 frames, so one list shows what happens at a first gap and at a later one.
const char* const GapOf40 = "001 A V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
                            "002 B V C 02:00:00:00 02:00:01:00 00:00:02:15 00:00:03:15\n"
                            "003 C V C 03:00:00:00 03:00:01:00 00:00:05:05 00:00:06:05\n";

// The reverse row shows how the ends are counted: 50 frames played backwards from 01:00:10:00
// include that frame, so the range is 01:00:08:01 to 01:00:10:01 with its end exclusive, and the
// length is -50. A freeze, or equal source points, names a single source frame while the length
// comes from the record side, 50 and 25 frames here.
TEST_F(EdlPage, ClipListsOfSmallLists) {
    // raised is -1 when the load goes through and 10 when the operator refuses. A refusal leaves a
    // partial list: just A for the refused gap, nothing for the refused overlap. A confirmed
    // overlap shortens neither piece; both keep their 50 frames.
    struct Case {
        const char* what;
        const char* list;
        int fillMode;
        std::vector<int> answers;
        int raised, asked;
        std::vector<Expected> members;
    } cases[] = {
        {"the worked example",
         WorkedExample,
         0,
         {},
         -1,
         0,
         {{"A", "01:00:00:00", "01:00:06:05", 155, "C", 0},
          {"B", "02:00:00:00", "02:00:02:00", 50, "D", 30}}},
        {"continuing cuts",
         "001 A V C 01:00:00:00 01:00:02:00 00:00:00:00 00:00:02:00\n"
         "002 A V C 01:00:02:00 01:00:04:00 00:00:02:00 00:00:04:00\n",
         0,
         {},
         -1,
         0,
         {{"A", "01:00:00:00", "01:00:04:00", 100, "C", 0}}},
        {"a gap filled with black",
         GapOf40,
         0,
         {},
         -1,
         0,
         {{"A", "01:00:00:00", "01:00:01:00", 25, "C", 0},
          {"BLK", "00:00:00:00", "00:00:01:15", 40, "C", 0},
          {"B", "02:00:00:00", "02:00:01:00", 25, "C", 0},
          {"BLK", "00:00:00:00", "00:00:01:15", 40, "C", 0},
          {"C", "03:00:00:00", "03:00:01:00", 25, "C", 0}}},
        {"gaps of one frame, confirmed once",
         GapOf40,
         1,
         {1},
         -1,
         1,
         {{"A", "01:00:00:00", "01:00:01:00", 25, "C", 0},
          {"BLK", "00:00:00:00", "00:00:00:01", 1, "C", 0},
          {"B", "02:00:00:00", "02:00:01:00", 25, "C", 0},
          {"BLK", "00:00:00:00", "00:00:00:01", 1, "C", 0},
          {"C", "03:00:00:00", "03:00:01:00", 25, "C", 0}}},
        {"a refused gap",
         "001 A V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
         "002 B V C 02:00:00:00 02:00:01:00 00:00:01:00 00:00:02:00\n"
         "003 C V C 03:00:00:00 03:00:01:00 00:00:03:15 00:00:04:15\n",
         1,
         {0},
         10,
         1,
         {{"A", "01:00:00:00", "01:00:01:00", 25, "C", 0}}},
        {"an overlapping cut, confirmed",
         "001 A V C 01:00:00:00 01:00:02:00 00:00:00:00 00:00:02:00\n"
         "002 B V C 02:00:00:00 02:00:02:00 00:00:01:00 00:00:03:00\n",
         0,
         {1},
         -1,
         1,
         {{"A", "01:00:00:00", "01:00:02:00", 50, "C", 0},
          {"B", "02:00:00:00", "02:00:02:00", 50, "C", 0}}},
        {"an overlapping cut, refused",
         "001 A V C 01:00:00:00 01:00:02:00 00:00:00:00 00:00:02:00\n"
         "002 B V C 02:00:00:00 02:00:02:00 00:00:01:00 00:00:03:00\n",
         0,
         {0},
         10,
         1,
         {}},
        {"a reverse piece",
         "001 A V C 01:00:10:00 01:00:12:00 00:00:00:00 00:00:02:00\n"
         "M2 A -025.0 01:00:10:00\n",
         0,
         {},
         -1,
         0,
         {{"A", "01:00:08:01", "01:00:10:01", -50, "C", 0}}},
        {"equal source points",
         "001 A V C 01:00:10:00 01:00:10:00 00:00:00:00 00:00:01:00\n",
         0,
         {},
         -1,
         0,
         {{"A", "01:00:10:00", "01:00:10:01", 25, "C", 0}}},
        {"a freeze",
         "001 A V C 01:00:10:00 01:00:12:00 00:00:00:00 00:00:02:00\n"
         "M2 A 000.0 01:00:10:00\n",
         0,
         {},
         -1,
         0,
         {{"A", "01:00:10:00", "01:00:10:01", 50, "C", 0}}},
        {"audio before the first video event",
         "001 A A C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
         "002 B V C 02:00:00:00 02:00:01:00 00:00:01:00 00:00:02:00\n",
         0,
         {},
         -1,
         0,
         {{"B", "02:00:00:00", "02:00:01:00", 25, "C", 0}}},
        {"a piece without record length under a transition",
         "001 A V C     01:00:00:00 01:00:01:00 00:00:05:00 00:00:05:00\n"
         "001 B V D 010 02:00:00:00 02:00:01:00 00:00:05:00 00:00:06:00\n",
         0,
         {},
         -1,
         0,
         {{"A", "01:00:00:00", "01:00:01:00", 10, "C", 0},
          {"B", "02:00:00:00", "02:00:01:00", 25, "D", 10}}},
    };
    for (const auto& c : cases) {
        FillGapsMode = c.fillMode;
        Answers = c.answers;
        // SetUp clears this once for the whole test. Without a reset for each row, the index into
        // Answers would start past that row's answers.
        Asked = 0;
        EXPECT_EQ(Load(c.list), c.raised) << c.what;
        EXPECT_EQ(Asked, c.asked) << c.what;
        ExpectMembers(c.members, c.what);
        // Holds for the refused rows too, because EDLLoad sets the sort mode before it builds the
        // clip list, where the questions are asked.
        EXPECT_EQ(edl_get_sort_mode(), SortingMode) << c.what;
    }
    // The first video event's record in starts the programme.
    Load("001 A A C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
         "002 B V C 02:00:00:00 02:00:01:00 00:00:01:00 00:00:02:00\n");
    EXPECT_STREQ(EDLStartIn, "00:00:01:00");
}

TEST_F(EdlPage, ConfirmationsSayWhatTheyAsk) {
    // The same list in mode 0 is filled without a question, so there would be no text to look for.
    FillGapsMode = 1;
    Load(GapOf40);
    ASSERT_GE(Messages.size(), 2u);
    // Searched for rather than expected at a fixed place, since the loading line is drawn into
    // Messages as well. The timecode named is the record in of the event after the gap, here B's.
    EXPECT_NE(std::find(Messages.begin(), Messages.end(),
                        "40 frame gap detected at 00:00:02:15. Resulting clip length won't be "
                        "accurate. Continue?\n"),
              Messages.end());
    EXPECT_NE(
        std::find(Messages.begin(), Messages.end(), "(Further frame gaps will not be confirmed.)"),
        Messages.end());
}

TEST_F(EdlPage, SourceOrderGoesByReelThenSourceIn) {
    // No event continues the source of the one before it, so nothing is joined and the four events
    // give four members.
    Load("001 B V C 02:00:05:00 02:00:06:00 00:00:00:00 00:00:01:00\n"
         "002 A V C 01:00:00:00 01:00:01:00 00:00:01:00 00:00:02:00\n"
         "003 B V C 02:00:00:00 02:00:01:00 00:00:02:00 00:00:03:00\n"
         "004 A V C 01:00:09:00 01:00:10:00 00:00:03:00 00:00:04:00\n");
    std::vector<int> events;
    for (const ClipListMember* m = ClipListBModeHead; m; m = m->bnext)
        events.push_back(m->event);
    // The reel decides first: events 2 and 4 are on A, at 0 and 9 seconds, then come 3 and 1 on B,
    // at 0 and 5 seconds.
    EXPECT_EQ(events, (std::vector<int>{2, 4, 3, 1}));
}

TEST_F(EdlPage, ThirtyEventsMakeTwoPages) {
    std::string list;
    // Thirty events of one second each, back to back, are exactly one full page. The page count is
    // 30 / 30 + 1 = 2, so the second page exists but has no rows; 29 events would give one page.
    for (int i = 0; i < 30; ++i) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "%03d A V C 01:00:%02d:00 01:00:%02d:00 00:00:%02d:00 00:00:%02d:00\n", i + 1,
                      i, i + 1, i, i + 1);
        list += line;
    }
    Load(list);
    EXPECT_EQ(EDLPageTitle(), "Page 1/2");
    // The load left EDLRowsDrawn at EDL_ROWS, so this first call moves the list to the top of the
    // current page. Reading cell 0 alone does not advance it.
    EXPECT_EQ(EDLCellText(0), "0001");
    Press("EDLDownPage");
    EXPECT_EQ(EDLCurrentPage.value, 2);
    EXPECT_EQ(EDLPageTitle(), "Page 2/2");
    // Page 2 starts behind the thirtieth event, where the list has ended, so each cell gives an
    // empty text.
    for (int cell = 0; cell < 8; ++cell)
        EXPECT_EQ(EDLCellText(cell), "") << cell;
    // Down moves on only while 30 / 30 is at least the current page; from page 2 that is false and
    // the page stays.
    Press("EDLDownPage");
    EXPECT_EQ(EDLCurrentPage.value, 2);
    // The button also sets EDLRowsDrawn back to EDL_ROWS, so the next cell read goes to the start
    // of page 1 instead of going on from the end of the list.
    Press("EDLUpPage");
    EXPECT_EQ(EDLCurrentPage.value, 1);
    // A row of the first page, cell by cell; the next row follows.
    const char* row[] = {"0001",        "A",           "V",           "C ",
                         "01:00:00:00", "01:00:01:00", "00:00:00:00", "00:00:01:00"};
    // The cells are read in column order because the call for cell 7 steps to the next event; read
    // earlier, it would give the remaining cells of the following row. The effect reads "C " since
    // a cut's type is followed by a space and an empty parameter.
    for (int cell = 0; cell < 8; ++cell)
        EXPECT_EQ(EDLCellText(cell), row[cell]) << cell;
    EXPECT_EQ(EDLCellText(0), "0002");
    Press("EDLLastPage");
    EXPECT_EQ(EDLCurrentPage.value, 2);
    Press("EDLFirstPage");
    EXPECT_EQ(EDLCurrentPage.value, 1);
}

TEST_F(EdlPage, LoadingAndItsFailure) {
    ASSERT_EQ(Load(WorkedExample, "first"), -1);
    EXPECT_STREQ(EDLLibraryName, "first");
    // Three event lines make two members, as the cut of no length is joined to the piece of A
    // before it.
    EXPECT_EQ(EDLClipListCount(), 2);
    EXPECT_NE(
        std::find_if(Messages.begin(), Messages.end(),
                     [](const std::string& m) { return m.find("first.edl") != std::string::npos; }),
        Messages.end());
    // Set by hand, because Load would first write the file that has to be missing here.
    std::snprintf(Library_File, sizeof Library_File, "missing");
    EXPECT_EQ(Raised([] { EDLLoad("missing"); }), 700);
    EXPECT_EQ(std::string(ERROR_Buffer), "EDL : Cannot read " + (dir / "missing.edl").string() +
                                             " : No such file or directory");
    // EDLLoad writes the new name before it parses and puts the previous one back when the parse
    // fails.
    EXPECT_STREQ(EDLLibraryName, "first");
    // Just the name survives a failure: the earlier list's members are deleted and its events are
    // gone too, which is why the title below reads 0/0.
    EXPECT_EQ(EDLClipListCount(), 0);
    EXPECT_EQ(EDLPageTitle(), "Page 0/0");
    // A list whose text holds format directives shows them as text.
    ASSERT_EQ(Load("001 %s%n V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
                   "002 B V C 02:00:00:00 02:00:01:00 00:00:02:00 00:00:03:00\n"),
              -1);
    // Cell 1 is the reel. Its text has to come through unchanged, so it may be passed as an
    // argument but not used as a format.
    EXPECT_EQ(EDLCellText(1), "%s%n");
    EXPECT_EQ(ClipList->reel, "%s%n");
}

TEST_F(EdlPage, ListNamesThatAreNoFilesAreRefusedAtOnce) {
    // A list read to its bound is said on the message line as what it held.
    OutsideExpectRefused(
        dir / "outside", "edl",
        [](const std::string& p) {
            // Emptied for each name tried, so that the last function below sees the messages of
            // this load alone.
            Messages.clear();
            EDLLoad(p.c_str());
        },
        [] { return Messages.size() > 1 ? Messages.back() : std::string(); });
}

TEST_F(EdlPage, LinesThatMakeNoEventAreCountedOnTheMessageLine) {
    Messages.clear();
    ASSERT_EQ(Load("001 A V C 01:00:01:00 01:00:00:00 00:00:00:00 00:00:01:00\n"
                   "002 B V C 02:00:00:00 02:00:01:00 00:00:02:00 00:00:03:00\n",
                   "some"),
              -1);
    // The first line's source runs backwards, from 01:00:01:00 to 01:00:00:00, so it makes no
    // event. B becomes the first video event, and its record in of two seconds puts no black in
    // front of it.
    EXPECT_EQ(EDLClipListCount(), 1);
    ASSERT_FALSE(Messages.empty());
    // The report is drawn after the loading line, so it is the last message. A count of one takes
    // "line" in the singular.
    EXPECT_NE(Messages.back().find("1 line kept as comments (the source out comes before its in)"),
              std::string::npos)
        << Messages.back();
}

// A list deep in a directory of a long name: the message line, which holds 199 bytes, shows the
// path with its middle left out and marked, its start and the file name kept, and the words
// after it whole.
TEST_F(EdlPage, ALongPathGivesWayInItsMiddleOnTheMessageLine) {
    // With the slash before it and "/some.edl" after it this makes 190 bytes, before the temporary
    // directory's own path is counted. "Loading EDL " leaves 199 - 12 = 187 bytes for the path, so
    // it cannot fit.
    const std::string deep = std::string(180, 'd');
    std::filesystem::create_directories(dir / deep);
    std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", (dir / deep).string().c_str());
    const std::string path = (dir / deep / "some.edl").string();
    // One row for each report EDLLoad can add after a successful parse. The first takes 63 bytes
    // after the path and leaves it 199 - 4 - 63 = 132, of which 43 go to its start, 3 to the mark
    // and 86 to its end.
    const struct {
        const char* text;
        std::string said;
    } rows[] = {
        {"001 A V C 01:00:01:00 01:00:00:00 00:00:00:00 00:00:01:00\n"
         "002 B V C 02:00:00:00 02:00:01:00 00:00:02:00 00:00:03:00\n",
         "/some.edl : 1 line kept as comments (the source out comes before its in)"},
        {"TITLE: nothing\n", "/some.edl holds no events"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.said);
        Messages.clear();
        // Written directly because Load puts its file in dir itself, not in the deep directory
        // that EDLDirectory now names.
        testsupport::WriteFile(path, row.text);
        std::snprintf(Library_File, sizeof Library_File, "some");
        ASSERT_EQ(Raised([] { EDLLoad("some"); }), -1);
        // Makes sure that front and back below are two different messages, the loading line and
        // the report.
        ASSERT_GE(Messages.size(), 2u);
        const std::string& loading = Messages.front();
        const std::string& told = Messages.back();
        for (const std::string& m : {loading, told}) {
            EXPECT_LE(m.size(), size_t(MESSAGE_BUFFER_SIZE - 1)) << m;
            EXPECT_NE(m.find("..."), std::string::npos) << m;
            EXPECT_EQ(m.find(path), std::string::npos) << "the path is longer than the line";
        }
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the text.
        EXPECT_EQ(loading.rfind("Loading EDL " + path.substr(0, 20), 0), 0u) << loading;
        EXPECT_EQ(loading.substr(loading.size() - 9), "/some.edl") << loading;
        EXPECT_EQ(told.rfind("EDL " + path.substr(0, 20), 0), 0u) << told;
        EXPECT_EQ(told.substr(told.size() - row.said.size()), row.said) << told;
    }
}

TEST_F(EdlPage, CaptureAndAssemblyWantALoadedList) {
    for (const char* button : {"EDLCapture", "EDLAssemble"}) {
        Messages.clear();
        // No list is loaded at this point, since TearDown forgets the events after each test.
        Press(button);
        ASSERT_EQ(Messages.size(), 1u) << button;
        EXPECT_EQ(Messages[0], "No EDL Loaded / No Active Events") << button;
    }
    // The check for events comes before the choice of a destination, so the operator is not asked
    // to pick a reel for nothing.
    EXPECT_EQ(Picks, 0);
    // A cancelled destination pick ends the assembly silently.
    Load(WorkedExample);
    // A cancelled pick aborts with error number 0, which has no message; -1 would mean that
    // nothing was raised at all.
    EXPECT_EQ(Raised([] { EDLAssemble(); }), 0);
    EXPECT_EQ(Picks, 1);
}

TEST_F(EdlPage, TheSearchFindsTheClipThatCoversAPieceAndForgetsOneTakenAway) {
    // A's piece needs frames 10 to 19 of its first second, ten in all. The second event is black.
    Load("001 A V C 01:00:00:10 01:00:00:20 00:00:00:00 00:00:00:10\n"
         "002 BL V C 00:00:00:00 00:00:00:05 00:00:00:10 00:00:00:15\n");
    // These five frames overlap the piece but start at frame 15, after its source in, so the clip
    // must not be accepted for it.
    ClipRecord* part = ClipStoreForTest::MakeClip(2, 5, 1); // 01:00:00:15 to 01:00:00:19
    SetTimeCode(part, 1, 0, 0, 15, FCM_25);
    ClipRecord* whole = ClipStoreForTest::MakeClip(3, 30, 1); // 01:00:00:00 to 01:00:01:04
    SetTimeCode(whole, 1, 0, 0, 0, FCM_25);
    UpdateClipList();
    EXPECT_EQ(ClipList->clip, whole->SoftClip);
    EXPECT_EQ(ClipList->next->clip, nullptr); // black needs none
    // The totals count the pieces that need a source, whether or not one was found, so the piece
    // stays in them after its clip turned up. Black is left out.
    EXPECT_EQ(NbClipsToCapture, 1);
    EXPECT_EQ(NbFramesToCapture, 10);
    EXPECT_EQ(NbClipsCaptured, 1);
    // A member does not hold its clip, so after a deletion the list has to be updated before clip
    // is used again. The short clip on reel 2 is still there and must not take the place of the
    // deleted one.
    ClipDelete(3, 0);
    UpdateClipList();
    EXPECT_EQ(ClipList->clip, nullptr);
    EXPECT_EQ(NbClipsCaptured, 0);
    // The store is shared by the suite, so the remaining clip is removed before other tests run.
    ReelErase(2);
}

TEST_F(EdlPage, TheLoadItemListsDirectoriesUntilExit) {
    // The list of files shows names and folders while the page loads; Exit puts the mode back.
    std::snprintf(EDLDirectory, sizeof EDLDirectory, "%s", (dir / "lists").c_str());
    LibraryDisplayMode = 0;
    PickFunction = nullptr;
    EDLLibraryFileInit();
    EXPECT_EQ(LibraryDisplayMode, 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "lists")) << "made when missing";
    LibraryDisplayMode = 1;
    EDLLibraryFileInit(); // a second press keeps the mode saved first
    EDLLibraryFileUnInit();
    EXPECT_EQ(LibraryDisplayMode, 0);
    // -1 means that no mode is saved. It is what lets the next load save one, and what makes the
    // second exit below change nothing.
    EXPECT_EQ(PreviousLibraryDisplayMode, -1);
    EDLLibraryFileUnInit();
    EXPECT_EQ(LibraryDisplayMode, 0);
}

TEST_F(EdlPage, ConfigurationLine) {
    // The two quoted values become the list directory and the extension; the result is 1 for a
    // keyword the page knows and 0 for the one it does not.
    EXPECT_EQ(EDLConfig("Edl \"/lists\", \"cmx\""), 1);
    EXPECT_STREQ(EDLDirectory, "/lists");
    EXPECT_STREQ(EDLCurrentExtension, "cmx");
    EXPECT_EQ(EDLConfig("Omf \"/x\", \"y\""), 0);
    // SetUp restores the directory but not the extension. Left at "cmx", later tests would look
    // for .cmx files while Load writes .edl ones.
    std::snprintf(EDLCurrentExtension, sizeof EDLCurrentExtension, "edl");
}

} // namespace
