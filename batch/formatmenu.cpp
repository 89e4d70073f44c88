// The Format and Composite pages' rows: each effect button picks its clips and a destination on
// the reels, makes the new clip, shows it, and picks again until a pick is cancelled.
#include <algorithm>
#include <cstdint>

#include "base/message.h"
#include "batch/formateffects.h"
#include "batch/formatpage.h"
#include "edit/keypad.h"
#include "menu/menu.h"
#include "reels/clipselect.h"
#include "reels/reels.h"

namespace {

constexpr int MSG_COMPRESS_PROMPT = 228;

// Picks roles and a destination, then runs the effect, until a pick is cancelled.
template <class F>
void PickLoop(int roles, int options, F run, int prompt = 0) {
    // The loop ends when ClipSelect answers zero. An error thrown by run ends it too, since
    // nothing here catches it, and then the redraw below does not happen.
    for (;;) {
        // A prompt of 0 means none. It is put up inside the loop so that every new pick gets it
        // again, not just the first.
        if (prompt) {
            MessageDisplay(prompt);
            MessageBackground(MenuCurrent, prompt);
        }
        if (!ClipSelect(roles | ROLE_DESTINATION, options)) return;
        // The clip run answers is dropped. The lambdas capture nothing: they read FrontClipPtr,
        // DestinationReel and the rest when called, so each pass works on the clips just picked,
        // never on those of the pass before.
        run(); // the run says what it made
        // Raised before MenuDisplay, as the reels have changed and the next pick is made on them.
        ReelReDraw = 1;
        MenuDisplay();
    }
}

// The pick options shared by the Format page's effects; Composite passes 0 instead.
constexpr int kFormatPick = CLIP_SELECT_SAVE;

void ReverseDominance() {
    PickLoop(ROLE_FRONT, kFormatPick,
             [] { return FormatReverseDominanceClip(FrontClipPtr, DestinationReel, DestinationClip); });
}
void DeInterlace() {
    PickLoop(ROLE_FRONT, kFormatPick,
             [] { return FormatDeInterlaceClip(FrontClipPtr, DestinationReel, DestinationClip); });
}
void Interlace() {
    PickLoop(ROLE_FRONT, kFormatPick,
             [] { return FormatInterlaceClip(FrontClipPtr, DestinationReel, DestinationClip); });
}
void FieldMerge() {
    PickLoop(ROLE_FRONT, kFormatPick,
             [] { return FormatFieldMergeClip(FrontClipPtr, DestinationReel, DestinationClip); });
}
void Interleave() {
    PickLoop(ROLE_FRONT | ROLE_BACK, kFormatPick, [] {
        return FormatInterleaveClip(FrontClipPtr, BackClipPtr, DestinationReel, DestinationClip);
    });
}
// The one effect that makes several clips per pick, so it needs an array to receive them; the last
// one made stands for the run.
void Deal() {
    PickLoop(ROLE_FRONT, kFormatPick, [] {
        ClipRecord* made[100];
        const int n = FormatDealClips(FrontClipPtr, DestinationReel, DestinationClip, made, 100);
        // A short clip can give fewer clips than DealClips: 4 frames dealt to 50 make 4, so the
        // answer is made[3]. The min keeps the index inside the array, and the test on n avoids
        // made[-1].
        return n > 0 ? made[std::min(n, 100) - 1] : nullptr;
    });
}
void Separation() {
    PickLoop(ROLE_FRONT, kFormatPick,
             [] { return FormatSeparationClip(FrontClipPtr, DestinationReel, DestinationClip); });
}
void Combination() {
    PickLoop(ROLE_FRONT | ROLE_BACK | ROLE_MATTE, kFormatPick, [] {
        return FormatCombinationClip(FrontClipPtr, BackClipPtr, MatteClipPtr, DestinationReel,
                              DestinationClip);
    });
}
// FrontFrame matters here, not just the clip: it sets the cadence. In a, I(a, b), I(b, c), c, d
// the pick belongs on c, index 3, to get a, b, c, d back.
void FilmCompress() {
    PickLoop(
        ROLE_FRONT, kFormatPick,
        [] { return FormatFilmCompressClip(FrontClipPtr, FrontFrame, DestinationReel, DestinationClip); },
        MSG_COMPRESS_PROMPT);
}
void FilmExpand() {
    PickLoop(ROLE_FRONT, kFormatPick,
             [] { return FormatFilmExpandClip(FrontClipPtr, DestinationReel, DestinationClip); });
}
void Composite() {
    PickLoop(ROLE_FRONT | ROLE_BACK | ROLE_MATTE, 0, [] {
        return EffectsCompositeClip(FrontClipPtr, BackClipPtr, MatteClipPtr, DestinationReel,
                             DestinationClip);
    });
}

// Editing ranges (the first word unused).
NumericRecord LevelRange = {0, 0, 100, 1};
// Spacing counts the back frames after each front frame: 2 gives F0, B0, B1, F1, B2, B3.
NumericRecord SpacingRange = {0, 1, 1000, 1};
// The top of 100 matches the array in Deal; raise them together.
NumericRecord DealRange = {0, 2, 100, 1};
// Percentages may go below 0 and above 100.
NumericFloatRecord PercentRange = {0, -1000, 1000, 1};

// Passes a range record's address through a row's post slot, which is typed as a function pointer.
// The cast hides the record's type, so the compiler won't notice an int row given a
// NumericFloatRecord. Such a post must never be called.
#define RANGE(r) reinterpret_cast<void (*)()>(static_cast<void*>(&r))
constexpr uint32_t kNumber = MENU_FN_WAIT_RELEASE | MENU_FN_FORMAT | MENU_FN_EDIT | MENU_FN_TITLE;
constexpr uint32_t kButton = MENU_FN_REDRAW_ITEM | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE;
constexpr uint32_t kChoice = MENU_FN_WAIT_RELEASE | MENU_FN_REDRAW_PAGE | MENU_FN_TITLE | MENU_FN_SET;
constexpr uint32_t kToggle = kChoice | MENU_FN_REDRAW_ITEM;

// The value goes in as void*, so type must agree with the variable behind it: MENU_TYPE_FLOAT for
// a float, MENU_TYPE_INT for an int.
MenuFunctionRecord Row(const char* name, uint32_t type, uint32_t flags, void* value,
                       void (*action)(), void (*post)() = nullptr, int match = 0) {
    return MenuFunctionRecord{name, type, flags, value, action, post, match, nullptr, MenuPickRect,
                              nullptr};
}
// Ends both tables, which carry no length of their own, so it has to stay the last row.
const MenuFunctionRecord kEnd = {"", MENU_TYPE_END, 0, nullptr, nullptr, nullptr, 0, nullptr,
                                 nullptr, nullptr};

} // namespace

MenuFunctionRecord FormatMenuFunctions[] = {
    Row("ReverseDominance", MENU_TYPE_BUTTON, kButton, nullptr, ReverseDominance),
    Row("DeInterlace", MENU_TYPE_BUTTON, kButton, nullptr, DeInterlace),
    Row("DeInterlaceInterp", MENU_TYPE_INT, kChoice, &DeInterlaceInterp, nullptr),
    Row("Interlace", MENU_TYPE_BUTTON, kButton, nullptr, Interlace),
    Row("FieldMerge", MENU_TYPE_BUTTON, kButton, nullptr, FieldMerge),
    Row("FieldMergeLevel", MENU_TYPE_INT, kNumber, &FieldMergeLevel, nullptr, RANGE(LevelRange)),
    Row("Interleave", MENU_TYPE_BUTTON, kButton, nullptr, Interleave),
    Row("InterleaveSpacing", MENU_TYPE_INT, kNumber, &InterleaveSpacing, nullptr,
        RANGE(SpacingRange)),
    Row("Deal", MENU_TYPE_BUTTON, kButton, nullptr, Deal),
    Row("DealClips", MENU_TYPE_INT, kNumber, &DealClips, nullptr, RANGE(DealRange)),
    Row("Separation", MENU_TYPE_BUTTON, kButton, nullptr, Separation),
    Row("SeparationType", MENU_TYPE_INT, kChoice, &SeparationType, nullptr),
    Row("Combination", MENU_TYPE_BUTTON, kButton, nullptr, Combination),
    Row("FilmCompress", MENU_TYPE_BUTTON, kButton, nullptr, FilmCompress),
    Row("FilmExpand", MENU_TYPE_BUTTON, kButton, nullptr, FilmExpand),
    kEnd,
};

MenuFunctionRecord EffectsMenuFunctions[] = {
    Row("Composite", MENU_TYPE_BUTTON, kButton, nullptr, Composite),
    Row("CompositeBgRemoval", MENU_TYPE_FLOAT, kNumber, &CompositeBgRemoval, nullptr,
        RANGE(PercentRange)),
    Row("CompositeFrontOpacity", MENU_TYPE_FLOAT, kNumber, &CompositeFrontOpacity, nullptr,
        RANGE(PercentRange)),
    Row("CompositeInvertMatte", MENU_TYPE_BOOLEAN, kToggle, &CompositeInvertMatte, nullptr,
        nullptr, 1),
    Row("CompositeChannel", MENU_TYPE_INT, kChoice, &CompositeChannel, nullptr, nullptr, 2),
    Row("CompositeMode", MENU_TYPE_INT, kChoice, &CompositeMode, nullptr),
    kEnd,
};

#undef RANGE
