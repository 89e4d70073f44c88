// The layer list: order and moves, the current layer with the Alt arrows, deletion, snapping to
// the grid, new layers at a position and scaling to a new frame size.
#include "text/txedit.h"
#include "text/txgen.h"
#include "text/txtest.h"

#include "channel/channel.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::set<int> genKeysDown;

class TxGen : public ::testing::Test {
protected:
    void SetUp() override {
        txtest::Install();
        genKeysDown.clear();
        txKeys.keyDown = [](int code) { return int(genKeysDown.count(code) > 0); };
        ASSERT_NE(TxgMake(0, 800, 0, 600), nullptr);
        for (int i = 0; i < 3; ++i)
            layers.push_back(TxgNewLayerAt(float(i) * 100, 0));
    }
    void TearDown() override {
        TxgKill();
        txKeys = TxKeyState{};
        EXPECT_EQ(txtest::LiveInstances(), 0);
    }
    std::vector<TxDocRec*> Order() {
        std::vector<TxDocRec*> out;
        for (TxDocRec* d = theGen->bottom; d; d = d->next)
            out.push_back(d);
        return out;
    }
    std::vector<TxDocRec*> layers; // bottom to top as made
};

TEST_F(TxGen, NewLayersGoOnTopAndBecomeCurrent) {
    EXPECT_EQ(Order(), layers);
    EXPECT_EQ(theGen->current, layers[2]);
    EXPECT_EQ(theGen->count, 3);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(layers[1]->xfm.transX), 100);
    // The next layer above the top one is the bottom one, and the one below the bottom the top.
    EXPECT_EQ(TxgGetNextLayer(), layers[0]);
    TxgDocSetCur(layers[0]);
    EXPECT_EQ(TxgGetPrevLayer(), layers[2]);
    EXPECT_EQ(TxgGetNextLayer(), layers[1]);
}

TEST_F(TxGen, MovesInTheList) {
    TxDocRec* a = layers[0];
    TxDocRec* b = layers[1];
    TxDocRec* c = layers[2];
    struct Case {
        void (*move)(TxDocRec*);
        TxDocRec* doc;
        std::vector<TxDocRec*> order;
    } cases[] = {
        {TxgDocPush, c, {a, c, b}},       {TxgDocPush, a, {a, c, b}},
        {TxgDocPop, a, {c, a, b}},        {TxgDocPop, b, {c, a, b}},
        {TxgDocPopToFront, c, {a, b, c}}, {TxgDocPushToBack, b, {b, a, c}},
    };
    for (const Case& k : cases) {
        k.move(k.doc);
        EXPECT_EQ(Order(), k.order);
        EXPECT_EQ(theGen->bottom, k.order.front());
        EXPECT_EQ(theGen->top, k.order.back());
    }
}

TEST_F(TxGen, AltArrowsWorkOnLayers) {
    genKeysDown = {143, TX_KEY_LEFT};
    TxgDocSetCur(layers[0]);
    TxgHandleArrowKeys(TX_KEY_LEFT);
    EXPECT_EQ(theGen->current, layers[0]) << "nothing below the bottom layer";
    genKeysDown = {143, TX_KEY_RIGHT};
    TxgDocSetCur(layers[2]);
    TxgHandleArrowKeys(TX_KEY_RIGHT);
    EXPECT_EQ(theGen->current, layers[2]) << "the top layer stays current";
    genKeysDown = {143, 5, TX_KEY_LEFT};
    TxgHandleArrowKeys(TX_KEY_LEFT);
    EXPECT_EQ(theGen->current, layers[0]) << "with Shift: the bottom layer";
    genKeysDown = {143, TX_KEY_UP};
    TxgHandleArrowKeys(TX_KEY_UP);
    EXPECT_EQ(Order(), (std::vector<TxDocRec*>{layers[1], layers[0], layers[2]}));
    // A key that no longer reports down does nothing.
    genKeysDown = {143};
    TxgHandleArrowKeys(TX_KEY_UP);
    EXPECT_EQ(Order(), (std::vector<TxDocRec*>{layers[1], layers[0], layers[2]}));
}

// Keys the display has no code for come to the arrow handlers as -1, and other keys with their
// own codes: with or without Alt they leave the layers alone, and the key state is never asked
// about a code that is not a key the handlers know (the display refuses such questions).
TEST_F(TxGen, OtherKeysLeaveLayersAndCaretAlone) {
    txtest::Type(layers[1], "ab");
    TxgDocSetCur(layers[1]);
    TxTokRec* const caret = layers[1]->cursor;
    static std::set<int> asked;
    asked.clear();
    txKeys.keyDown = [](int code) {
        asked.insert(code);
        return int(genKeysDown.count(code) > 0);
    };
    for (const std::set<int>& held : {std::set<int>{}, {143}, {143, 5}}) {
        genKeysDown = held;
        for (int code : {-1, 0, 51, 83, 255}) {
            genKeysDown.insert(code);
            TxgHandleArrowKeys(code);
            genKeysDown.erase(code);
            EXPECT_EQ(theGen->current, layers[1]) << code;
            EXPECT_EQ(Order(), layers) << code;
            EXPECT_EQ(layers[1]->cursor, caret) << code;
        }
    }
    for (int code : asked)
        EXPECT_TRUE(code == 5 || code == 6 || code == 143 || code == 144) << code;
}

TEST_F(TxGen, DeleteAndWipe) {
    TxgDocDelete(layers[2]);
    EXPECT_EQ(theGen->current, nullptr);
    EXPECT_EQ(theGen->count, 2);
    EXPECT_EQ(theGen->top, layers[1]);
    TxgDocWipeAll();
    EXPECT_EQ(theGen->count, 0);
    EXPECT_EQ(theGen->bottom, nullptr);
    EXPECT_EQ(theGen->top, nullptr);
}

TEST_F(TxGen, SnappingToTheGrid) {
    struct Case {
        float in, out;
    } cases[] = {{75, 100}, {-70, -50}, {-75, -100}, {-25, 0}, {24, 0}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TxgSnap(c.in, 50), c.out) << c.in;
    TxgSetGridSnapMode(1);
    TxDocRec* d = TxgNewLayerAt(75, -70);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(d->xfm.transX), 100);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(d->xfm.transY), -50);
    // The grid size stays within 2 to 1000.
    for (float size : {0.0f, -5.0f, 5000.0f}) {
        TxgSetGridSize(size);
        EXPECT_GE(theGen->gridSize, 2);
        EXPECT_LE(theGen->gridSize, 1000);
    }
}

TEST_F(TxGen, KeysGoToTheCurrentLayerInAddingMode) {
    TxgHandleKeyboard('a');
    EXPECT_EQ(txtest::Text(layers[2]), "\n") << "adding mode off";
    TxgSetTextAddingMode(1);
    TxgHandleKeyboard('a');
    EXPECT_EQ(txtest::Text(layers[2]), "a\n");
}

TEST_F(TxGen, ScalingAllLayers) {
    TxDocRec* d = layers[1];
    TxdCharInsert(d, 'a');
    const float width = d->extent[3];
    const float f[2] = {2, 0.5f};
    TxgScaleAll(f);
    EXPECT_FLOAT_EQ(ChGetCurrentValue(d->xfm.transX), 200);
    EXPECT_FLOAT_EQ(d->extent[3], width * 0.5f);
    EXPECT_FLOAT_EQ(d->firstTok->fontSize, 25);
    TxDocPaginateAll(d);
    EXPECT_FLOAT_EQ(d->firstTok->advance, 12.5f);
}

} // namespace
