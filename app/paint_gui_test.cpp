// The Paint page on the screen: it opens from the Main page through the Effects page and
// returns.
#include "app/screentest.h"

#include <gtest/gtest.h>

namespace {

class PaintOnScreen : public screentest::ProgramOnScreen {};

TEST_F(PaintOnScreen, ThePaintPageOpensFromTheEffectsPageAndReturns) {
    ZinthProcess z({"-m"}, env);
    ASSERT_TRUE(StartedUp()) << z.out() << z.err();
    PressLogged(330, 892, "[Effects]");
    ASSERT_TRUE(Drawn(330, 390, 300, 44));
    PressLogged(480, 412, "[Paint]");
    Settle();
    EXPECT_TRUE(Drawn(10, 900, 140, 44)); // Select
    PressLogged(1210, 32, "[Return]");
    EXPECT_TRUE(z.running()) << z.err();
}

} // namespace
