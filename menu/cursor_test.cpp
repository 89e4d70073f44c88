// Cursor switching, the busy animation and the process timer.
#include "base/clock.h"
#include "menu/cursor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Cursor, PreviousShapeAndBusyAnimation) {
    CursorInit(); // no graphics: the shapes are built, nothing is registered
    EXPECT_EQ(CursorCurrent, 0);
    EXPECT_NE(CursorData[0].planes[0][32], 0); // the picture's middle rows are not empty
    CursorChange(1);
    CursorChange(5);
    EXPECT_EQ(CursorChange(-3), 1); // back to the shape before 5
    EXPECT_EQ(CursorCurrent, 1);
    CursorChange(-3);
    EXPECT_EQ(CursorCurrent, 5);
    EXPECT_EQ(CursorChange(5), CursorPrevious); // the current shape changes nothing

    CursorChange(1);
    int seen[5];
    for (int& s : seen) {
        CursorBusy();
        s = CursorCurrent;
    }
    EXPECT_EQ(seen[0], 21);
    EXPECT_EQ(seen[3], 24);
    EXPECT_EQ(seen[4], 21);
    CursorChange(-3);
    EXPECT_EQ(CursorCurrent, 1);
}

TEST(Clock, ProcessTimerEstimatesTheTimeLeft) {
    ProcessTimerRecord r;
    ProcessTimerStart(&r, 10);
    ProcessTime(&r); // only starts the clock
    EXPECT_EQ(r.remaining, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    float average = ProcessTime(&r);
    EXPECT_EQ(r.remaining, 9);
    EXPECT_GE(average, 0.029f);
    EXPECT_LT(average, 0.5f);
    EXPECT_EQ(r.calls, 2);

    UsecRead(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int32_t us = UsecRead(0);
    EXPECT_GE(us, 20000);
    EXPECT_LT(us, 500000);
}

} // namespace
