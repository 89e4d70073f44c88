// The EDL event model and its function interface over small list files: layering of
// transitions, channels, frame-code modes, speed lines, comments, the sorts and walks, the
// neutral answers without a list, and damaged input kept as comments.
#include "edl/edl.h"
#include "edl/edlapi.h"

#include "base/videostandard.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every test starts under the 25-frame standard, so one second is 25 frames unless the test sets
// VideoStandard itself. The edl member is used by the helpers below, while the edl_* functions
// work on a list of their own that parse_edl() fills.
class EdlTest : public ::testing::Test {
protected:
    void SetUp() override { VideoStandard = VIDEO_STANDARD_PAL; }
    void TearDown() override {
        VideoStandard = VIDEO_STANDARD_NTSC;
        // Without this a list loaded by an earlier test would still be there when
        // InterfaceWithoutAListAnswersNeutralValues expects none.
        edl_forget();
    }
    // Parses the text as a file into edl.
    void Parse(const std::string& text) {
        // parse() keeps events that the list already holds, so a test that reads several texts
        // uses ParseFresh() or its own EDL for them. A failing ASSERT here leaves this helper, not
        // the test that called it.
        testsupport::WriteFile(dir / "list.edl", text);
        ASSERT_EQ(edl.parse((dir / "list.edl").c_str()), 0);
    }
    // The indexes of the events in the walk of a mode.
    std::vector<int> Walk(int mode) {
        std::vector<int> out;
        for (edl.goto_top_event(mode); !edl.end_of_list_event(); edl.goto_next_event(mode)) {
            out.push_back(edl.current->index);
            // If the links formed a loop, the walk would stop with one index more than there are
            // events, and the comparison in the test would fail instead of hanging.
            if (int(out.size()) > edl.count) break;
        }
        return out;
    }
    std::unique_ptr<EDL> ParseFresh(const std::string& text) {
        auto fresh = std::make_unique<EDL>();
        testsupport::WriteFile(dir / "fresh.edl", text);
        // EXPECT is needed here because the ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_EQ(fresh->parse((dir / "fresh.edl").c_str()), 0);
        return fresh;
    }
    // Finds an event by creation index, since event numbers repeat. The search moves edl.current
    // and leaves it on the event found, or null when there is none, so tests that depend on the
    // place set it again afterwards.
    Event* At(int index) {
        for (edl.goto_top_event(0); edl.current; edl.goto_next_event(0))
            if (edl.current->index == index) return edl.current;
        return nullptr;
    }
    static std::string Tc(const Timecode& t) {
        char b[TC_STRING_SIZE];
        return t.to_string(b);
    }
    testsupport::TempDir dir;
    EDL edl;
};

// Indexes 0 to 3 carry the numbers 1, 2, 2 and 3. The first line numbered 002 is a cut without
// length that holds the outgoing picture, and the second one is the dissolve out of it, with the
// same record in.
const char* const TwoLineDissolve =
    "TITLE: DISSOLVE TEST\n"
    "001  A        V     C        01:00:00:00 01:00:05:00 00:00:00:00 00:00:05:00\n"
    "002  A        V     C        01:00:05:00 01:00:05:00 00:00:05:00 00:00:05:00\n"
    "002  B        V     D    030 02:00:00:00 02:00:02:00 00:00:05:00 00:00:07:00\n"
    "003  A        V     C        01:00:10:00 01:00:11:00 00:00:07:00 00:00:08:00\n";

TEST_F(EdlTest, TwoLineDissolveLayersTheTransitionOnTheCut) {
    Parse(TwoLineDissolve);
    ASSERT_EQ(edl.count, 4);
    // The blank after "TITLE:" is kept and a line end is added.
    EXPECT_EQ(edl.title, " DISSOLVE TEST\n");
    Event* cut = At(1);
    Event* dissolve = At(2);
    ASSERT_TRUE(cut && dissolve);
    EXPECT_EQ(cut->layer_above, dissolve);
    EXPECT_EQ(cut->effect_type, "C");
    EXPECT_EQ(dissolve->layer, 2);
    EXPECT_EQ(dissolve->effect_type, "D");
    EXPECT_EQ(dissolve->effect_param, "030");
    // From the cut, the length comes from the layer above ("030" read as 30), while the cut's own
    // length is 0 because it has no parameter.
    edl.current = cut;
    EXPECT_EQ(edl.get_effect_layer_length(), 30);
    EXPECT_EQ(edl.get_effect_length(), 0);
    EXPECT_TRUE(edl.multi_layered());
    EXPECT_EQ(Walk(EDL_ORDER_FILE), (std::vector<int>{0, 1, 2, 3}));
    // The dissolve, index 2, hangs on the cut and is missing from the main chain.
    EXPECT_EQ(Walk(EDL_ORDER_MAIN), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Walk(EDL_ORDER_RECORD), (std::vector<int>{0, 1, 2, 3}));
    // Source order: reel A by source in, then reel B.
    EXPECT_EQ(Walk(EDL_ORDER_SOURCE), (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(Tc(dissolve->sin), "02:00:00:00");
    // Two seconds at 25 frames.
    EXPECT_EQ(dissolve->rout.get_frames() - dissolve->rin.get_frames(), 50);
}

TEST_F(EdlTest, CutAfterStackedTransitionsReturnsToTheMainChain) {
    // Two transitions in a row stack up: the dissolve goes on layer 2 and the wipe on layer 3. The
    // last cut must then leave the stack and follow event 0 directly, which the before and after
    // checks below confirm from both sides.
    Parse("001 A V C     01:00:00:00 01:00:05:00 00:00:00:00 00:00:05:00\n"
          "002 B V D 010 02:00:00:00 02:00:02:00 00:00:05:00 00:00:07:00\n"
          "002 C V W001 020 03:00:00:00 03:00:02:00 00:00:05:00 00:00:07:00\n"
          "003 A V C     01:00:10:00 01:00:11:00 00:00:07:00 00:00:08:00\n");
    Event* base = At(0);
    Event* cut = At(3);
    ASSERT_TRUE(base && cut);
    EXPECT_EQ(At(1)->layer, 2);
    EXPECT_EQ(At(2)->layer, 3);
    EXPECT_EQ(At(2)->effect_type, "W001");
    EXPECT_EQ(At(2)->effect_param, "020");
    EXPECT_EQ(cut->layer, 1);
    EXPECT_EQ(cut->before, base);
    EXPECT_EQ(base->after, cut);
    EXPECT_EQ(Walk(EDL_ORDER_FILE), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Walk(EDL_ORDER_MAIN), (std::vector<int>{0, 3}));
    // The layered transitions take the record orders right after their base event.
    EXPECT_EQ(Walk(EDL_ORDER_RECORD), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(EdlTest, ChannelFieldsAreNormalised) {
    // Each case is what stands between reel and type. "A 2" arrives as two fields that are joined
    // before normalising, so it must give the same as "A2"; a plain "A" is channel 1, and a "B"
    // brings the picture with it.
    struct Case {
        const char* fields;
        const char* channels;
    } cases[] = {
        {"A 2", "2"}, {"AA/V", "V12"}, {"B", "V1"},  {"A", "1"},
        {"V", "V"},   {"A2", "2"},     {"B2", "V2"}, {"AA", "12"},
    };
    for (const auto& c : cases) {
        auto fresh = ParseFresh(std::string("001 R ") + c.fields +
                                " C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n");
        ASSERT_EQ(fresh->count, 1) << c.fields;
        EXPECT_EQ(fresh->first->channels, c.channels) << c.fields;
    }
}

TEST_F(EdlTest, AudioLinesAddChannelsOnlyAfterAnEvent) {
    // The first AUD line has no event to add to and is dropped without becoming a comment. In the
    // second, 9 lies outside the accepted digits 3 to 8, so 4 and 6 are what reaches the event.
    Parse("AUD 3 4\n"
          "001 R V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
          "AUD 4 6  9\n");
    EXPECT_EQ(edl.first->channels, "V46");
    EXPECT_TRUE(edl.comments.empty());
}

TEST_F(EdlTest, FrameCodeModes) {
    // Drop-frame belongs to the 30-frame standard, so this test leaves the fixture's setting until
    // its last part. In the table -1 is the value of FCM_30_DROP and 30 that of FCM_30.
    VideoStandard = VIDEO_STANDARD_NTSC;
    struct Case {
        const char* text;
        int record, source; // record_fcm and the last event's source mode
    } cases[] = {
        {"FCM: DROP FRAME\n001 R V C 01:00:00;00 01:00:01;00 00:00:00;00 00:00:01;00\n", -1, -1},
        {"FCM: NON-DROP FRAME\n001 R V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", 30,
         30},
        // A second mode line after events changes only the source mode of later events.
        {"FCM: NON-DROP FRAME\n001 R V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
         "FCM: DROP FRAME\n002 R V C 01:00:00;00 01:00:01;00 00:00:01:00 00:00:02:00\n",
         30, -1},
        // Mode fields after the record out.
        {"001 R V C 01:00:00;00 01:00:01;00 00:00:00;00 00:00:01;00 DF\n", -1, -1},
        {"001 R V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00 NDF\n", 30, 30},
        {"001 R V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00 ND\n", 30, 30},
        // No mode met: the video standard's.
        {"001 R V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", 30, 30},
    };
    for (const auto& c : cases) {
        EDL fresh;
        testsupport::WriteFile(dir / "m.edl", c.text);
        ASSERT_EQ(fresh.parse((dir / "m.edl").c_str()), 0);
        ASSERT_GE(fresh.count, 1) << c.text;
        EXPECT_EQ(fresh.record_fcm, c.record) << c.text;
        // These lists hold cuts alone, so following after reaches the last event, whose source
        // mode shows what a later mode line changed.
        Event* last = fresh.first;
        while (last->after)
            last = last->after;
        EXPECT_EQ(last->sin.get_fcm(), c.source) << c.text;
    }
    // Under 625 lines a non-drop list is counted at 25 frames a second, as every timecode is.
    VideoStandard = VIDEO_STANDARD_PAL;
    Parse("FCM: NON-DROP FRAME\n001 R V C 00:00:01:00 00:00:02:00 00:00:00:00 00:00:01:00\n");
    EXPECT_EQ(edl.record_fcm, 30);
    EXPECT_EQ(edl.first->sin.get_frames(), 25);
    EXPECT_EQ(edl.first->rout.get_frames(), 25);
}

TEST_F(EdlTest, SpeedLines) {
    struct Case {
        const char* speed;
        float ratio;
        int sourceFrames, percent;
    } cases[] = {{"050.0", 2.0f, 200, 200}, {"0", 0.0f, 1, 0}, {"12.5", 0.5f, 50, 50}};
    // The record side lasts 4 seconds, or 100 frames. 050.0 over 25 is a ratio of 2, giving 200
    // source frames; 12.5 gives 0.5 and 50 frames; 0 keeps a single frame. The source out written
    // in the event line is replaced in each case.
    for (const auto& c : cases) {
        testsupport::WriteFile(
            dir / "s.edl",
            std::string("001 AX V C 01:00:00:00 01:00:04:00 00:00:00:00 00:00:04:00\n"
                        "M2 AX ") +
                c.speed + " 01:00:00:00\n");
        ASSERT_EQ(parse_edl((dir / "s.edl").c_str()), 0);
        edl_top();
        // Starts at a value that no case expects, so a call that did not store the ratio would
        // show.
        float ratio = -1;
        EXPECT_EQ(edl_get_speed(&ratio), c.percent) << c.speed;
        EXPECT_FLOAT_EQ(ratio, c.ratio) << c.speed;
        const Event* e = edl_current()->first;
        EXPECT_EQ(e->sout.get_frames() - e->sin.get_frames(), c.sourceFrames) << c.speed;
    }
    // On a transition the speed line names the outgoing side by its reel.
    Parse("001 A V C     01:00:00:00 01:00:04:00 00:00:00:00 00:00:04:00\n"
          "002 B V D 025 02:00:00:00 02:00:04:00 00:00:04:00 00:00:08:00\n"
          "M2 X 050.0 01:00:00:00\n");
    EXPECT_FLOAT_EQ(At(0)->speed, 2.0f);
    EXPECT_FLOAT_EQ(At(1)->speed, 1.0f);
}

TEST_F(EdlTest, CommentsAndUntypedEvents) {
    // The first comment comes before any event and goes to the list itself. The line " 002" starts
    // with a blank, so it is a comment of event 0 and not an event, and the empty line leaves
    // nothing behind. None of these counts as a warning.
    Parse("* FROM CLIP NAME: SHOT ONE\n"
          "001 A V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
          "* COMMENT *000 after the mark\n"
          " 002 A V C 01:00:00:00 01:00:01:00 00:00:01:00 00:00:02:00\n"
          "\n"
          "002 B V 02:00:00:00 02:00:01:00 00:00:01:00 00:00:02:00\n");
    ASSERT_EQ(edl.comments.size(), 1u);
    EXPECT_EQ(edl.comments[0], "* FROM CLIP NAME: SHOT ONE\n");
    ASSERT_EQ(edl.count, 2);
    ASSERT_EQ(edl.first->comments.size(), 2u);
    // Everything up to and including the mark *000 is cut off.
    EXPECT_EQ(edl.first->comments[0], " after the mark\n");
    EXPECT_EQ(edl.first->comments[1][0], ' ');
    // The fourth field is already the source in: no type, layered like a transition.
    Event* untyped = At(1);
    EXPECT_EQ(untyped->effect_type, "");
    EXPECT_EQ(untyped->layer, 2);
    EXPECT_EQ(edl.first->layer_above, untyped);
    EXPECT_EQ(edl.warnings, 0);
    edl.current = edl.first;
    edl.goto_top_comment();
    ASSERT_FALSE(edl.end_of_list_comment());
    // Event 0 has two comments, so two steps lead from the first one to the end.
    edl.goto_next_comment();
    edl.goto_next_comment();
    EXPECT_TRUE(edl.end_of_list_comment());
}

TEST_F(EdlTest, EqualRecordTimesKeepFileOrder) {
    std::string text;
    // Reel and times are equal throughout, which leaves the creation index to decide. Twelve
    // events take the index to two digits, where a comparison as text would put 10 before 2.
    for (int i = 1; i <= 12; ++i)
        text +=
            "0" + std::to_string(i) + " R V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n";
    Parse(text);
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(i);
    EXPECT_EQ(Walk(EDL_ORDER_RECORD), expected);
    EXPECT_EQ(Walk(EDL_ORDER_SOURCE), expected);
}

TEST_F(EdlTest, RecordOrderSortsAndStepsBackByOne) {
    Parse("001 A V C 01:00:00:00 01:00:01:00 00:00:02:00 00:00:03:00\n"
          "002 B V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n"
          "003 A V C 00:59:00:00 00:59:01:00 00:00:01:00 00:00:02:00\n");
    // The record ins are 2, 0 and 1 seconds, which gives 1, 2, 0. By source, reel A comes first
    // with 00:59 ahead of 01:00, and reel B follows.
    EXPECT_EQ(Walk(EDL_ORDER_RECORD), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Walk(EDL_ORDER_SOURCE), (std::vector<int>{2, 0, 1}));
    for (int mode : {EDL_ORDER_RECORD, EDL_ORDER_SOURCE}) {
        // Two steps from the top reach the third and last event; one step back must land on the
        // place just before it in the same table.
        edl.goto_top_event(mode);
        edl.goto_next_event(mode);
        edl.goto_next_event(mode);
        const Event* last = edl.current;
        edl.goto_previous_event(mode);
        ASSERT_TRUE(edl.current);
        EXPECT_EQ(
            (mode == EDL_ORDER_RECORD ? edl.current->record_order : edl.current->source_order),
            (mode == EDL_ORDER_RECORD ? last->record_order : last->source_order) - 1);
    }
    edl.sort_mode = EDL_ORDER_RECORD;
    // Pages count from 0, so page 1 of 2 starts at place 2, the last of three events, and page 2
    // would start at place 4, past the end.
    edl.goto_page(1, 2);
    ASSERT_TRUE(edl.current);
    EXPECT_EQ(edl.current->index, 0);
    edl.goto_page(2, 2);
    EXPECT_TRUE(edl.end_of_list_event());
}

TEST_F(EdlTest, ShowEventsListsEveryField) {
    Parse(TwoLineDissolve);
    const std::string out = edl.show_events();
    // The leading numbers are index, record order, source order and event number. The dissolve
    // stands third by record but last by source, because reel B sorts after reel A.
    EXPECT_NE(out.find("2 2 3 0002 B V     D 030 02:00:00:00 02:00:02:00 00:00:05:00 00:00:07:00 "
                       " 00:00:02:00\n"),
              std::string::npos)
        << out;
    // A cut has no parameter; blanks of the same width take its place, so the timecodes stay in
    // column.
    EXPECT_NE(out.find("0 0 0 0001 A V     C     01:00:00:00"), std::string::npos) << out;
}

TEST_F(EdlTest, InterfaceWithoutAListAnswersNeutralValues) {
    char b[32] = "x";
    EXPECT_EQ(edl_current(), nullptr);
    EXPECT_EQ(edl_empty(), 1);
    EXPECT_EQ(edl_end(), 1);
    EXPECT_EQ(edl_next_event(), 0);
    EXPECT_EQ(edl_get_nb_events(), 0);
    EXPECT_EQ(edl_get_sort_mode(), 0);
    EXPECT_EQ(edl_get_event_num(), 0);
    EXPECT_EQ(edl_get_effect_length(), 0);
    EXPECT_EQ(edl_get_effect_layer_length(), 0);
    EXPECT_EQ(edl_get_source_fcm(), 0);
    EXPECT_EQ(edl_get_rec_fcm(), 0);
    EXPECT_EQ(edl_multi_layered(), 0);
    EXPECT_EQ(edl_next_multi_layered(), 0);
    EXPECT_EQ(edl_get_clipid(), 0);
    // Without a list the ratio must be left untouched, which the odd start value makes visible.
    float ratio = 7;
    EXPECT_EQ(edl_get_speed(&ratio), 0);
    EXPECT_EQ(ratio, 7);
    for (auto get : {edl_get_reel, edl_get_channels, edl_get_effect_type, edl_get_effect_param,
                     edl_get_sin, edl_get_sout, edl_get_rin, edl_get_rout, edl_get_duration}) {
        // The buffer is dirtied before each call, so an empty answer has to be written by the
        // getter and cannot be left over from the one before.
        b[0] = 'x';
        EXPECT_STREQ(get(b, sizeof b), "");
    }
    edl_top();
    // Setting a sort mode without a list must not be remembered, as the last check of this test
    // shows.
    edl_set_sort_mode(2);
    edl_goto_page(1, 30);
    EXPECT_EQ(edl_get_sort_mode(), 0);
}

TEST_F(EdlTest, InterfaceReadsTheCurrentEvent) {
    testsupport::WriteFile(dir / "l.edl", TwoLineDissolve);
    ASSERT_EQ(parse_edl((dir / "l.edl").c_str()), 0);
    EXPECT_EQ(edl_get_nb_events(), 4);
    EXPECT_EQ(edl_empty(), 0);
    // Mode 3 walks the main chain, so two steps go from event number 1 over the cut numbered 2 to
    // number 3, passing the dissolve by.
    edl_set_sort_mode(3);
    edl_top();
    char b[32];
    EXPECT_EQ(edl_get_event_num(), 1);
    EXPECT_EQ(edl_next_event(), 1);
    EXPECT_EQ(edl_get_effect_layer_length(), 30);
    EXPECT_EQ(edl_multi_layered(), 1);
    EXPECT_EQ(edl_next_event(), 1);
    EXPECT_EQ(edl_get_event_num(), 3);
    EXPECT_STREQ(edl_get_duration(b, sizeof b), "00:00:01:00");
    // The step that leaves the last event answers 0, and edl_end() then agrees.
    EXPECT_EQ(edl_next_event(), 0);
    EXPECT_EQ(edl_end(), 1);
    edl_set_sort_mode(0);
    // In file order, page 1 of 2 starts at index 2, the dissolve.
    edl_goto_page(1, 2);
    EXPECT_STREQ(edl_get_reel(b, sizeof b), "B");
    EXPECT_STREQ(edl_get_effect_type(b, sizeof b), "D");
    EXPECT_STREQ(edl_get_effect_param(b, sizeof b), "030");
    EXPECT_EQ(edl_get_effect_length(), 30);
    EXPECT_STREQ(edl_get_sout(b, sizeof b), "02:00:02:00");
    // Six bytes hold five characters and the closing zero.
    EXPECT_STREQ(edl_get_rin(b, 6), "00:00"); // cut to the buffer
    // The list has no mode line, so the record mode is the default under the fixture's standard.
    EXPECT_EQ(edl_get_rec_fcm(), 25);
    edl_set_clipid(7);
    EXPECT_EQ(edl_get_clipid(), 7);
    float half = 0.5f;
    edl_set_speed(&half);
    EXPECT_EQ(edl_get_speed(&half), 50);
}

TEST_F(EdlTest, FilesThatCannotBeReadLeaveAnEmptyList) {
    // A good list is loaded first, so the failing reads have to replace it: the interface must
    // show an empty list afterwards, not the old events.
    testsupport::WriteFile(dir / "old.edl", TwoLineDissolve);
    ASSERT_EQ(parse_edl((dir / "old.edl").c_str()), 0);
    // Nobody writes to this FIFO, so an open that waited for a writer would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {"missing.edl", "folder", "fifo"}) {
        EXPECT_EQ(parse_edl((dir / name).c_str()), 1) << name;
        EXPECT_NE(edl_current(), nullptr);
        EXPECT_EQ(edl_empty(), 1);
        EXPECT_EQ(edl_get_nb_events(), 0);
    }
    // An empty file is a successful read with no events, unlike the three names above.
    testsupport::WriteFile(dir / "empty.edl", "");
    EXPECT_EQ(parse_edl((dir / "empty.edl").c_str()), 0);
    EXPECT_EQ(edl_empty(), 1);
}

TEST_F(EdlTest, BadLinesBecomeCommentsWithOneWarningEach) {
    // Together with the 400 blanks further down, this checks that long fields and long gaps still
    // make an event.
    const std::string longField(300, 'R');
    struct Case {
        std::string line;
        bool event;
    } cases[] = {
        {"001 A V C 01:00:00:00 01:00:01:00 00:00:00:00\n", false},             // three timecodes
        {"001 A V C 01:00:00:00 01:61:01:00 00:00:00:00 00:00:01:00\n", false}, // minutes
        {"001 A V C 01:00:00:00 01:00:01:25 00:00:00:00 00:00:01:00\n", false}, // frames at 25
        {"001 A V C 01:00:00:00 01:00:01:xx 00:00:00:00 00:00:01:00\n", false},
        {std::string("001 A V C 01:00:00:00\0 01:00:01:00 00:00:00:00 00:00:01:00\n", 59), false},
        {"M2 A\n", false},
        {"001 A V C -01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", false},    // negative
        {"001 A V C 01:00:01:00 01:00:00:00 00:00:00:00 00:00:01:00\n", false},     // out before in
        {"001 A V C 01:00:00:00 01:00:01:00 00:00:02:00 00:00:01:00\n", false},     // record back
        {"001 A V D -30 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", false}, // length
        {"001 A V D 030 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", true},
        {"001 A V C 01:00:00:00 01:00:00:00 00:00:01:00 00:00:01:00\n", true}, // zero length
        {"001 %s%n%x V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", true},
        {"001 " + longField + " V C 01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n", true},
        {"001 A V C " + std::string(400, ' ') + "01:00:00:00 01:00:01:00 00:00:00:00 00:00:01:00\n",
         true},
    };
    for (const auto& c : cases) {
        // A new list for each case, so the counts below belong to that one line. The case with a
        // zero byte gives its length of 59, since the string would otherwise end at that byte.
        EDL fresh;
        testsupport::WriteFile(dir / "bad.edl", c.line);
        testing::internal::CaptureStderr();
        ASSERT_EQ(fresh.parse((dir / "bad.edl").c_str()), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fresh.count, c.event ? 1 : 0) << c.line;
        EXPECT_EQ(fresh.warnings, c.event ? 0 : 1) << c.line;
        EXPECT_EQ(fresh.comments.size(), c.event ? 0u : 1u) << c.line;
        if (c.event) {
            // Seeing "V" here shows that an odd reel or a wide gap did not shift the fields that
            // follow it.
            EXPECT_EQ(fresh.first->channels, "V") << c.line;
        } else {
            EXPECT_NE(err.find("kept as a comment"), std::string::npos) << c.line;
        }
    }
}

TEST_F(EdlTest, ManyEventsAreAllSorted) {
    std::string text;
    const int n = 6000;
    for (int i = 0; i < n; ++i) {
        char line[128];
        // Record times run backwards through the file in steps of two frames, so the last line,
        // index 5999, has time 0 and must sort first. The divisors below are frames at 25 a
        // second: 1500 a minute and 90000 an hour.
        const int at = (n - 1 - i) * 2;
        std::snprintf(
            line, sizeof line,
            "%03d R%d V C 01:00:00:00 01:00:00:02 %02d:%02d:%02d:%02d %02d:%02d:%02d:%02d\n",
            i % 1000, i % 7, at / 90000, at / 1500 % 60, at / 25 % 60, at % 25, (at + 2) / 90000,
            (at + 2) / 1500 % 60, (at + 2) / 25 % 60, (at + 2) % 25);
        text += line;
    }
    Parse(text);
    ASSERT_EQ(edl.count, n);
    const auto order = Walk(EDL_ORDER_RECORD);
    ASSERT_EQ(int(order.size()), n);
    EXPECT_EQ(order.front(), n - 1);
    EXPECT_EQ(order.back(), 0);
}

} // namespace

namespace {

// The rows of a list as our walk in file order through the function interface gives them.
std::string InterfaceRows(const std::filesystem::path& file) {
    EXPECT_EQ(parse_edl(file.c_str()), 0);
    std::string out;
    // Each getter in a statement has its own buffer, because the calls within one expression may
    // run in any order and a shared buffer could be overwritten before it is read. The second
    // statement can use them again, as the first has already copied its text.
    char b[5][256];
    edl_set_sort_mode(0);
    for (edl_top(); !edl_end(); edl_next_event()) {
        out += std::to_string(edl_get_event_num()) + "|" + edl_get_reel(b[0], 256) + "|" +
               edl_get_channels(b[1], 256) + "|" + edl_get_effect_type(b[2], 256) + "|" +
               edl_get_effect_param(b[3], 256) + "|" + edl_get_sin(b[4], 256) + "|";
        out += std::string(edl_get_sout(b[0], 256)) + "|" + edl_get_rin(b[1], 256) + "|" +
               edl_get_rout(b[2], 256) + "\n";
    }
    return out;
}

std::string ReferenceRows(const std::filesystem::path& file, const char* standard) {
    std::string out;
    const auto script = testsupport::SourceDir() / "edl/testdata/list_events.py";
    // The script gets the same file and the name of the standard, and whatever it printed is shown
    // if it fails. It needs python3 on the machine.
    EXPECT_EQ(testsupport::RunProgram({"python3", script.string(), file.string(), standard}, &out),
              0)
        << out;
    return out;
}

// A long list of every kind of line, the same on every run.
std::string GeneratedList(int events) {
    std::string text = "TITLE: GENERATED\nFCM: NON-DROP FRAME\n";
    // Record time starts at 01:00:00:00, which is 90000 frames. Each event adds its length of 10
    // to 209 frames, so 5000 events stay below 13 hours and the record times do not wrap at 24.
    int record = 25 * 3600;
    unsigned seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps by definition, repeat the same numbers.
    // Bits 16 to 30 are used, giving 0 to 32767.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    // Half the entries are cuts, so stacks of transitions keep forming and being closed again.
    const char* kinds[] = {"C", "C", "C", "D", "W012", "K"};
    const char* chans[] = {"V", "A", "A2", "AA/V", "B", "V"};
    for (int i = 0; i < events; ++i) {
        const int len = 10 + int(next() % 200);
        const int src = 25 * 60 + int(next() % 50000);
        char sin[16], sout[16], rin[16], rout[16];
        auto tc = [](char* b, int n) {
            std::snprintf(b, 16, "%02d:%02d:%02d:%02d", n / 90000 % 24, n / 1500 % 60, n / 25 % 60,
                          n % 25);
        };
        tc(sin, src);
        tc(sout, src + len);
        tc(rin, record);
        tc(rout, record + len);
        const char* kind = kinds[next() % 6];
        char line[200];
        // For a cut the empty parameter leaves a longer run of blanks, which the parser treats as
        // one separator.
        std::snprintf(line, sizeof line, "%03d  R%02u  %s  %s %s %s %s %s %s\n", i % 1000,
                      next() % 40, chans[next() % 6], kind, kind[0] == 'C' ? "" : "020", sin, sout,
                      rin, rout);
        text += line;
        if (next() % 13 == 0) text += "* A COMMENT LINE\n";
        if (next() % 29 == 0) text += "AUD  3\n";
        record += len;
    }
    return text;
}

TEST_F(EdlTest, WalkAgreesWithAnIndependentReading) {
    struct Case {
        const char* file;
        const char* standard;
    } cases[] = {{"worked.edl", "pal"}, {"wipes.edl", "pal"}, {"wipes.edl", "ntsc"},
                 {"drop.edl", "ntsc"},  {"drop.edl", "pal"},  {"generated", "pal"}};
    testsupport::WriteFile(dir / "generated", GeneratedList(5000));
    for (const auto& c : cases) {
        // Set before the file is read, because a list without a mode line takes its mode from the
        // standard at that time. TearDown() sets it back.
        VideoStandard = std::string(c.standard) == "pal" ? VIDEO_STANDARD_PAL : VIDEO_STANDARD_NTSC;
        const auto file = std::string(c.file) == "generated"
                              ? dir / "generated"
                              : testsupport::SourceDir() / "edl/testdata" / c.file;
        // Warnings from the parser are swallowed here; the rows are what counts.
        testing::internal::CaptureStderr();
        const std::string ours = InterfaceRows(file);
        testing::internal::GetCapturedStderr();
        const std::string theirs = ReferenceRows(file, c.standard);
        // Two empty results would compare as equal, so this makes sure that something was read.
        EXPECT_FALSE(ours.empty()) << c.file;
        EXPECT_EQ(ours, theirs) << c.file << " " << c.standard;
    }
}

} // namespace
