// The EDL page in the running program, driven with XTest: Main, Effects, Editing, EDL; a list of
// 31 events loaded through the file list shows its first page of thirty (golden), Down shows the
// last event alone, the source order reorders the rows (golden); Assemble with a destination
// picked on a reel puts the assembled clip at the reel's end (golden).
#include "app/screentest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace screentest;

// 31 cuts, one a second of record time, from reels that alternate so that the source order
// differs from the record order.
std::string ThirtyOneEvents() {
    std::string text = "TITLE: THIRTY ONE\nFCM: NON-DROP FRAME\n";
    for (int i = 0; i < 31; ++i) {
        char line[160];
        const int src = (30 - i) * 2;
        std::snprintf(line, sizeof line,
                      "%03d  TAPE%c    V     C        01:00:%02d:00 01:00:%02d:00 00:00:%02d:00 "
                      "00:00:%02d:00\n",
                      i + 1, i % 2 ? 'B' : 'A', src / 60 ? 59 : src, src / 60 ? 59 : src + 1,
                      i % 60, (i + 1) % 60);
        text += line;
    }
    return text;
}

class EdlOnScreen : public screentest::ProgramOnScreen {
protected:
    void OpenEdlPage() {
        PressLogged(330, 892, "[Effects]");
        PressLogged(160, 562, "[Editing]");
        ASSERT_TRUE(Drawn(610, 650, 140, 44)) << "EDL";
        PressLogged(680, 672, "[EDL]");
    }
};

TEST_F(EdlOnScreen, AListIsLoadedPagedSortedAndAssembled) {
    fs::create_directories(home / "edl");
    testsupport::WriteFile(home / "edl/thirtyone.edl", ThirtyOneEvents());
    env.push_back(DrawnItemsEnv());
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    OpenEdlPage();
    // The list through the file list: the page shows its first thirty events.
    ASSERT_TRUE(Drawn(10, 910, 140, 44)) << "Load";
    PressLogged(80, 932, "[Load]");
    ASSERT_TRUE(Drawn(10, 860, 400, 36)) << "the list's name";
    PressLogged(210, 878, "[thirtyone]");
    Settle();
    const Shot page1 = Capture();
    ASSERT_TRUE(Drawn(page1, 10, 282, 60, 18)) << "the thirtieth row";
    ExpectPage("app", "edl_page1.png");

    // Down: the last event alone on the second page.
    ASSERT_TRUE(Drawn(950, 910, 90, 44)) << "Down";
    PressLogged(995, 932, "[Down]");
    Settle();
    const Shot page2 = Capture();
    EXPECT_TRUE(Drawn(page2, 10, 804, 60, 18)) << "the first row";
    EXPECT_FALSE(Drawn(page2, 10, 786, 60, 18)) << "the second row";

    // First, then the source order: reel TAPEA's events first, by source in.
    PressLogged(805, 932, "[First]");
    ASSERT_TRUE(Drawn(220, 860, 100, 44)) << "Source";
    PressLogged(270, 882, "[Source]");
    Settle();
    ExpectPage("app", "edl_source.png");

    // Assemble: the destination picked on the first reel; the clip lands at its end.
    ASSERT_TRUE(Drawn(890, 860, 130, 44)) << "Assemble";
    PressLogged(955, 882, "[Assemble]");
    ASSERT_TRUE(MessageShown("REELS : Pick the destination on a reel"));
    Press(640, 205);
    Settle();
    testsupport::WritePicture(*Capture(), "/tmp/edl3.png");
    ASSERT_TRUE(MessageShown("Assembly process complete"));
    ExpectPage("app", "edl_assembled.png");
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
