// Presses in the generator's viewport on a screen of their own: outside the viewport nothing
// happens; on empty space a new layer is made there (snapped to the grid when asked) and an
// empty current layer goes; a press on another layer's character makes that layer current and
// the next one moves the caret.
#include "text/txedit.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include "channel/channel.h"
#include "display/displaytest.h"

#include <gtest/gtest.h>

namespace {

constexpr int ViewW = 400, ViewH = 300;

struct PickScreen : ::testing::Test {
    void SetUp() override {
        displaytest::StartGraphics();
        txtest::Install();
        ASSERT_NE(TxgMake(0, ViewW, 0, ViewH), nullptr);
        // The button is up at once: a press is a click.
        TxgSetPointerFunction([](int* x, int* y, int* b) {
            *x = *y = 0;
            *b = 0;
        });
        const float c[4] = {1, 1, 1, 1};
        TxgSetDefaultFont("Helvetica", 40, 0, TX_FILL, c, c, c);
        TxgSetDefaultCentering(0);
        TxgSetDefaultDocWidth(200);
        TxgSetTextAddingMode(1);
    }
    void TearDown() override { TxgKill(); }
    // The window point of a layer's character: its cell's middle on its line.
    static void WindowOf(TxDocRec* d, TxTokRec* t, int* x, int* y) {
        const TxLineRec* l = TxLineFind(t->para, t);
        *x = int(ChGetCurrentValue(d->xfm.transX) + t->x + t->advance / 2) + ViewW / 2;
        *y = int(ChGetCurrentValue(d->xfm.transY) + t->para->pos[1] + l->pos[1] + 10) + ViewH / 2;
    }
};

TEST_F(PickScreen, PressesMakeAndChooseLayers) {
    EXPECT_EQ(TxgHandlerPointer(ViewW + 50, 100, 1), 0) << "outside the viewport";
    EXPECT_EQ(TxgHandlerPointer(100, 100, 0), 0) << "no button";
    EXPECT_EQ(theGen->count, 0);

    EXPECT_EQ(TxgHandlerPointer(ViewW / 2 + 30, ViewH / 2 - 20, 1), 2);
    ASSERT_EQ(theGen->count, 1);
    TxDocRec* first = theGen->current;
    EXPECT_NEAR(ChGetCurrentValue(first->xfm.transX), 30, 1);
    EXPECT_NEAR(ChGetCurrentValue(first->xfm.transY), -20, 1);

    // Empty space with an empty current layer: that one goes, a new one is made, snapped.
    TxgSetGridSnapMode(1);
    EXPECT_EQ(TxgHandlerPointer(ViewW / 2 - 70, ViewH / 2 + 80, 1), 2);
    ASSERT_EQ(theGen->count, 1);
    first = theGen->current;
    EXPECT_FLOAT_EQ(ChGetCurrentValue(first->xfm.transX), -50);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(first->xfm.transY), 100);
    TxgSetGridSnapMode(0);
    txtest::Type(first, "Hello");

    // A layer with text stays when another is made.
    EXPECT_EQ(TxgHandlerPointer(ViewW / 2 - 150, ViewH / 2 - 100, 1), 2);
    ASSERT_EQ(theGen->count, 2);
    TxDocRec* second = theGen->current;
    txtest::Type(second, "World");

    // A press on a character of the first layer makes it current; the next moves its caret.
    int x, y;
    TxTokRec* e = first->firstTok->next;
    WindowOf(first, e, &x, &y);
    EXPECT_EQ(TxgHandlerPointer(x, y, 1), 2);
    EXPECT_EQ(theGen->current, first);
    EXPECT_EQ(theGen->count, 2);
    EXPECT_EQ(TxgHandlerPointer(x, y, 1), 2);
    EXPECT_EQ(first->cursor, e);
}

} // namespace
