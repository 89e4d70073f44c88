// The colour page's rows of the record's plain settings, kept in step with the page's record
// (its own, or a caller's during an indirect visit).
#include "colour/colourplain.h"

#include "colour/colourpage.h"
#include "colour/colourwidgets.h"
#include "edit/effect.h"
#include "ip/ipinit.h"
#include "menu/menu.h"

#include <algorithm>
#include <cmath>

// Copies the plain settings between ColourRecord and the row variables below, which the menu
// edits. ColourPlainLoad fills the rows from the record and refreshes them. An edit goes the other
// way: a module backup is taken first, then StorePlain writes back every row, not just the edited
// one, so the rows must already have been loaded from the current record.
int32_t ColourNegative = 0, ColourMonochrome = 0, ColourInvertMatte = 0, ColourCropOn = 0;
int32_t ColourSuppress = 0;
NumericFloatRecord ColourCropX1{0, 0, 0, 1}, ColourCropY1{0, 0, 0, 1}, ColourCropX2{0, 0, 0, 1},
    ColourCropY2{0, 0, 0, 1};
NumericFloatRecord ColourRewire[3] = {{0, 0, 2, 1}, {1, 0, 2, 1}, {2, 0, 2, 1}};

namespace {

// Same order as the box arrays in StorePlain and ColourPlainLoad, which pair with it by index.
NumericFloatRecord* const kCrop[4] = {&ColourCropX1, &ColourCropY1, &ColourCropX2, &ColourCropY2};

// Does not test ColourRecord: both callers have ruled out null before they get here.
void StorePlain() {
    CorrPlain& p = ColourRecord->plain;
    p.negative = ColourNegative != 0;
    p.monochrome = ColourMonochrome != 0;
    p.invertMatte = ColourInvertMatte != 0;
    p.cropOn = ColourCropOn != 0;
    // Keeps the low six bits, so 65 is stored as 1.
    p.suppress = ColourSuppress & 63;
    int* box[4] = {&p.cropX1, &p.cropY1, &p.cropX2, &p.cropY2};
    for (int i = 0; i < 4; i++)
        *box[i] = int(std::lround(kCrop[i]->value));
    for (int c = 0; c < 3; c++)
        p.rewire[c] = std::clamp(int(std::lround(ColourRewire[c].value)), 0, 2);
    ColourShowResult();
}

} // namespace

void ColourPlainLoad() {
    if (!ColourRecord) return;
    const CorrPlain& p = ColourRecord->plain;
    ColourNegative = p.negative != 0;
    ColourMonochrome = p.monochrome != 0;
    ColourInvertMatte = p.invertMatte != 0;
    ColourCropOn = p.cropOn != 0;
    ColourSuppress = p.suppress & 63;
    const int box[4] = {p.cropX1, p.cropY1, p.cropX2, p.cropY2};
    // The largest value is the last pixel's index: a width of 1920 gives 1919, and a width of 0
    // gives 0 rather than -1.
    const float most[4] = {
        float(std::max(0, IP_FrameWidth - 1)), float(std::max(0, IP_FrameHeight - 1)),
        float(std::max(0, IP_FrameWidth - 1)), float(std::max(0, IP_FrameHeight - 1))};
    for (int i = 0; i < 4; i++) {
        kCrop[i]->maximum = most[i];
        kCrop[i]->value = float(box[i]);
        MenuUpdate(kCrop[i], 1);
    }
    for (int c = 0; c < 3; c++) {
        ColourRewire[c].value = float(p.rewire[c]);
        MenuUpdate(&ColourRewire[c], 1);
    }
    for (const void* v :
         {&ColourNegative, &ColourMonochrome, &ColourInvertMatte, &ColourCropOn, &ColourSuppress})
        MenuUpdate(v, 1);
}

void ColourPlainToggled() {
    if (!ColourRecord) return;
    ModuleBackup(&ColourInfo, 1);
    // Crop turned on with no box yet: the box starts as the whole frame, to be narrowed.
    const CorrPlain& p = ColourRecord->plain;
    // The record still holds the state from before the press, so this must run ahead of
    // StorePlain. In a 1920 by 1080 frame an all-zero box becomes 0, 0, 1919, 1079.
    if (ColourCropOn && !p.cropOn && !p.cropX1 && !p.cropY1 && !p.cropX2 && !p.cropY2) {
        ColourCropX2.value = ColourCropX2.maximum;
        ColourCropY2.value = ColourCropY2.maximum;
        MenuUpdate(&ColourCropX2, 1);
        MenuUpdate(&ColourCropY2, 1);
    }
    StorePlain();
}

void ColourPlainChanged(int phase) {
    // ColourRowEdit takes the backup and returns false when there is nothing to store.
    if (ColourRowEdit(phase)) StorePlain();
}

void ColourResetGroup() {
    if (!ColourRecord) return;
    ModuleBackup(&ColourInfo, 1);
    ColourResetGroupValues();
    ColourShowResult();
}
