// The keyer record: defaults, what KeyClear keeps, partial resets, closing, allocation
// failures and the page values with their undo.
#include "keyer/keyrecord.h"

#include <gtest/gtest.h>

#include "chanedit/editor.h"
#include "channel/channel.h"
#include "keyer/keycurves.h"
#include "keyer/keykernels.h"
#include "keyer/keyprocess.h"
#include "keyer/keystate.h"
#include "keyer/keytest.h"
#include "keyer/keyvalues.h"

namespace {

// Runs keyer records against module-wide state and reads the results back from channels, flags,
// tables and globals. Each test first builds a KeyEnv, whose leading arguments are bit depth,
// frame width and frame height, then opens a record, which becomes KeyCurrent. Calls that take no
// record, such as the resets, the page pushes and the undo, therefore act on the record opened or
// cleared last. KeyValues, KeyMark and CL are shared too, so the order of steps inside a test
// matters.
TEST(KeyRecord, OpenGivesTheDefaults) {
    KeyEnv env(8, 64, 48, 1);
    KeyRec r;
    ASSERT_TRUE(r.r);
    EXPECT_EQ(KeyCurrent, r.r);
    EXPECT_EQ(r->keyRange, KEY_CHANNEL);
    EXPECT_EQ(r->displayMode, KEY_SHOW_RESULT);
    for (KeySpaceFlags* f : {&r->rgbFlags, &r->yuvFlags, &r->hlsFlags}) {
        EXPECT_EQ(f->flag[0] + f->flag[1] + f->flag[2], 3);
        EXPECT_EQ(f->keySet, 0);
    }
    EXPECT_EQ(r->cropOn, 0);
    EXPECT_EQ(r->compColor[0], 255);
    EXPECT_EQ(r->compColor[3], 0);
    EXPECT_EQ(r->histZoom, 5.0f);
    EXPECT_STREQ(r->libraryName, "");
    EXPECT_EQ(r->maskMode, 2);
    EXPECT_EQ(r->punch, 1);
    EXPECT_EQ(r->chanChannel, 2);
    EXPECT_TRUE(r->frontCurveIdentity && r->backCurveIdentity);
    EXPECT_EQ(ChGetCurrentValue(KeyChannel(r, "Key_Matte/Histo_Max_In")), 255);
    EXPECT_EQ(ChGetCurrentValue(KeyChannel(r, "Key_Range/CHAN/Softness")), 100);
    Channel* tol = KeyChannel(r, "Key_Range/HLS/S/High_Soft");
    ASSERT_TRUE(tol);
    // The channel carries the address of its page value, indexed by space, letter and side; S is
    // the third of H, L, S, hence 2.
    EXPECT_EQ(tol->clientData, &KeyValues.range[KEY_HLS][2][KEY_HIGH_SOFT]);
    // Crop box: the whole frame, as the crop lasso validated it.
    EXPECT_EQ(r->cropX1, 0);
    EXPECT_EQ(r->cropX2, 64);
}

TEST(KeyRecord, ClearKeepsTheViewAndMakesCurrent) {
    KeyEnv env(12, 64, 48, 1);
    // b is opened last and so is current, which lets KeyClear(a) show that clearing also switches
    // the current record.
    KeyRec a, b;
    EXPECT_EQ(a->compColor[0], 4095);
    a->keyRange = KEY_YUV;
    a->displayMode = KEY_SHOW_COMP;
    a->compColor[1] = 7;
    a->erodeOn = 1;
    ChSetValue(a->gain, 250);
    EXPECT_EQ(KeyCurrent, b.r);
    KeyClear(a);
    EXPECT_EQ(KeyCurrent, a.r);
    EXPECT_EQ(a->keyRange, KEY_YUV);
    EXPECT_EQ(a->displayMode, KEY_SHOW_COMP);
    EXPECT_EQ(a->compColor[1], 7);
    EXPECT_EQ(a->erodeOn, 0);
    EXPECT_EQ(ChGetCurrentValue(a->gain), 100);
}

TEST(KeyRecord, PartialResets) {
    KeyEnv env(8, 32, 32, 1);
    KeyRec r;
    ChSetValue(r->rgb.key[0], 40);
    ChSetValue(r->yuv.key[0], 50);
    r->rgbFlags.keySet = r->yuvFlags.keySet = 1;
    ChSetValue(r->gain, 300);
    r->erodeOn = r->matteFilter = 1;
    KeyResetRGB();
    EXPECT_EQ(ChGetCurrentValue(r->rgb.key[0]), 0);
    EXPECT_EQ(r->rgbFlags.keySet, 0);
    EXPECT_EQ(ChGetCurrentValue(r->yuv.key[0]), 50);
    EXPECT_EQ(r->yuvFlags.keySet, 1);
    KeyResetMatte();
    EXPECT_EQ(ChGetCurrentValue(r->gain), 100);
    EXPECT_EQ(r->erodeOn + r->matteFilter, 0);
}

TEST(KeyRecord, CloseForgetsTheRecordEverywhere) {
    KeyEnv env(8, 32, 32, 1);
    KeyRecord* r = KeyOpen();
    ASSERT_EQ(KeyCurrent, r);
    // The key and the curve fetch make the module work on this record's matte curves, so the close
    // has something to forget in KeyMatteCurvesOf.
    ChKey(r->matteCurves[0], 10, 1);
    uint16_t* curve = nullptr;
    int n = 0;
    KeyGetMatteCurve(r, 1, &curve, &n);
    KeyClose(&r);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(KeyCurrent, nullptr);
    EXPECT_EQ(KeyMatteCurvesOf, nullptr);
    KeyClose(&r); // already null: harmless
    KeyClose(nullptr);
    KeyFreeMatteCurve(nullptr, 1, &curve);
    KeyStructSetSlip(nullptr, 1, 2, 3);
}

TEST(KeyRecord, AFailedAllocationLeavesNothing) {
    KeyEnv env(8, 32, 32, 1);
    KeyRec keep;
    // Opening a record may select other lassos, so a failed open has to leave the selected one as
    // it was.
    LassoRecord* lasso = CL;
    for (int step = 1; step <= 9; step++) {
        KeyOpenFailAtStep(step);
        EXPECT_EQ(KeyOpen(), nullptr) << "step " << step;
        EXPECT_EQ(KeyCurrent, keep.r);
        EXPECT_EQ(CL, lasso);
    }
    // The hook stays armed across KeyOpen calls; without this reset the open below would fail as
    // well.
    KeyOpenFailAtStep(0);
    KeyRec fine;
    EXPECT_TRUE(fine.r);
}

TEST(KeyPageValues, PushKeysOnlyWithAutoKey) {
    KeyEnv env(8, 32, 32, 1);
    KeyRec r;
    KeyValues.frame.value = 7;
    r->autoKey = 0;
    KeyValues.gain.value = 150;
    KeyPushValue(&KeyValues.gain);
    EXPECT_EQ(ChGetCurrentValue(r->gain), 150);
    EXPECT_TRUE(r->gain->keys.empty());
    r->autoKey = 1;
    // The float is cut, not rounded: 12.7 arrives in the channel as 12, keyed at the page's frame
    // 7.
    KeyPushFloat(&KeyValues.lift, 12.7f);
    EXPECT_EQ(ChGetCurrentValue(r->lift), 12);
    ASSERT_EQ(r->lift->keys.size(), 1u);
    EXPECT_EQ(r->lift->keys[0].frame, 7);
    // KeyValues outlives the record, so the frame is put back for whatever runs next.
    KeyValues.frame.value = 1;
}

TEST(KeyPageValues, SyncRebuildsOnlyWhatChanged) {
    KeyEnv env(8, 32, 32, 1);
    KeyRec r;
    r->keyRange = KEY_YUV;
    KeyLoadPageValues();
    KeyUpdateRangeTables();
    KeyRangeTable[0][0] = 77; // a rebuild would overwrite it
    ChSetValue(r->rgb.key[0], 90);
    KeySyncPageValues();
    EXPECT_EQ(KeyRangeTable[0][0], 77) << "an RGB change does not touch the YUV tables";
    ChSetValue(r->yuv.key[0], 90);
    ChSetValue(r->yuv.highTol[0], 5);
    KeySyncPageValues();
    EXPECT_NE(KeyRangeTable[0][0], 77);
    EXPECT_EQ(KeyValues.keyColor[KEY_YUV][1], 90) << "Y sits in the middle of V, Y, U";
    // A histogram level changed through its keys rebuilds the level table.
    ChSetValue(r->histoMaxOut, 100);
    // Keys of 100 at frame 1 and 200 at frame 9 make the motion update at frame 9 yield 200, the
    // top entry of the level table.
    ChKey(r->histoMaxOut, 1, 1);
    ChSetValue(r->histoMaxOut, 200);
    ChKey(r->histoMaxOut, 9, 1);
    ChUpdateMotion(r->keyerRoot, 9);
    KeySyncPageValues();
    EXPECT_EQ(KeyLevelTable[255], 200);
}

TEST(KeyPageValues, TwoUndosRestoreTheState) {
    KeyEnv env(8, 32, 32, 1);
    KeyRec r;
    // Three equal snapshots precede the edits, yet the second undo below brings the edits back: an
    // undo swaps two states instead of stepping further into the past.
    KeyUndoSnapshot();
    KeyUndoSnapshot();
    KeyUndoSnapshot();
    r->erodeOn = 1;
    r->rgbFlags.flag[1] = 0;
    ChSetValue(r->gain, 180);
    KeyUndo();
    EXPECT_EQ(r->erodeOn, 0);
    EXPECT_EQ(r->rgbFlags.flag[1], 1);
    EXPECT_EQ(ChGetCurrentValue(r->gain), 100);
    KeyUndo();
    EXPECT_EQ(r->erodeOn, 1);
    EXPECT_EQ(r->rgbFlags.flag[1], 0);
    EXPECT_EQ(ChGetCurrentValue(r->gain), 180);
}

TEST(KeyPageValues, MaskClearAndMenuActions) {
    KeyEnv env(12, 32, 32, 1);
    KeyRec r;
    r->maskOn = 1;
    r->featherWidth = 9;
    LassoSet(r->maskLasso);
    // The lasso gets three points before it is keyed at frame 4, so the clear has a key to remove.
    CL->Poly.Nbp = 3;
    LassoKeyAdd(4);
    KeyMaskClear(r);
    EXPECT_EQ(r->maskOn, 0);
    EXPECT_EQ(r->featherWidth, 2);
    EXPECT_EQ(r->maskLasso->Keys, 0);
    EXPECT_EQ(KeyMark.apply, 1);
    EXPECT_EQ(KeyMark.mask, 0);
    testing::internal::CaptureStdout();
    r->keyRange = KEY_RGB;
    // At 12 bits the HLS choice is refused with a message and the range stays RGB.
    KeyRangeMenuAction(KEY_HLS);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "HLS not supported yet at 12-bit\n");
    EXPECT_EQ(r->keyRange, KEY_RGB);
    KeyRangeMenuAction(KEY_YUV);
    EXPECT_EQ(r->keyRange, KEY_YUV);
    // The page flag is edited first and the action copies it to the record, for RGB even though
    // YUV is the current space by now.
    KeyValues.spaceFlag[KEY_RGB][2] = 0;
    KeyChannelFlagsAction();
    EXPECT_EQ(r->rgbFlags.flag[2], 0);
}

} // namespace
