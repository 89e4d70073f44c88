// The disk recorder from the Main page on the screen, against the packet recorder's deck side
// on a pseudo-terminal: the recorder defined at start-up, and on board 0 the Disk recorder
// button saying which boards the page needs instead of doing nothing.
#include "app/screentest.h"
#include "sim/ddrtest.h"

namespace {

using namespace screentest;

constexpr int MainDdrX = 605, MainDdrY = 792; // the Main page's Disk recorder button

class DdrOnScreen : public ProgramOnScreen {};

TEST_F(DdrOnScreen, OnBoardZeroTheButtonSaysWhichBoardThePageNeeds) {
    simtest::DeckSide deck("a60");
    ASSERT_TRUE(deck.ready());
    testsupport::WriteFile(home / "cfg/default.cfg",
                           testsupport::ReadFile(home / "cfg/default.cfg") +
                               "\nVideo SIRIUS\nDdr A60, " + deck.link() +
                               ", 0, 1, 1, , ON, 100, 10, 601\n");
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    EXPECT_NE(z.out().find("DDR        : A60 on " + deck.link()), std::string::npos) << z.out();
    ASSERT_TRUE(Drawn(530, 770, 150, 44));
    PressLogged(MainDdrX, MainDdrY, "needs video board 1 or 2");
    // Still on the Main page: its VTR button is where it was.
    EXPECT_TRUE(Drawn(270, 770, 120, 44));
    EXPECT_TRUE(z.running());
}

} // namespace
