// The field and film format effects and the quick composite: whole clips into a new clip at a
// destination position. Pictures that change get new frames; frames that stay as they were go
// into the new clip by reference. Each runs on the clips it is given; the page actions pick
// them on the reels and run again until a pick is cancelled.
#pragma once

struct ClipRecord;

// The page's values.
extern int DeInterlaceInterp;   // 0 line doubling, 1 interpolation
extern int FieldMergeLevel;     // 0 ... 100
extern int InterleaveSpacing;   // 1 ... 1000
extern int DealClips;           // 2 ... 100
extern int SeparationType;      // 0 red, 1 green, 2 blue
extern float CompositeBgRemoval, CompositeFrontOpacity; // percent
extern int CompositeInvertMatte, CompositeMode;
// Polled after each picture the effects compute: non-zero stops with error 5 (the pen).
extern int (*FormatUserInterrupt)();

// Each makes its new clip at position pos of reel and answers it. A clip without frames is
// refused with error 512; interlace needs two frames (512); a press of the pen mid-run is error
// 5 and a full framestore 109, the frames made so far kept in the new clip.
ClipRecord* FormatReverseDominanceClip(const ClipRecord* front, int reel, int pos);
ClipRecord* FormatDeInterlaceClip(const ClipRecord* front, int reel, int pos);
ClipRecord* FormatInterlaceClip(const ClipRecord* front, int reel, int pos);
ClipRecord* FormatFieldMergeClip(const ClipRecord* front, int reel, int pos);
ClipRecord* FormatInterleaveClip(const ClipRecord* front, const ClipRecord* back, int reel,
                                 int pos);
// The clips dealt, made one after another at the same position; the count made.
int FormatDealClips(const ClipRecord* front, int reel, int pos, ClipRecord** made, int max);
ClipRecord* FormatSeparationClip(const ClipRecord* front, int reel, int pos);
ClipRecord* FormatCombinationClip(const ClipRecord* front, const ClipRecord* back,
                                  const ClipRecord* matte, int reel, int pos);
ClipRecord* FormatFilmExpandClip(const ClipRecord* front, int reel, int pos);
// picked: the index of the frame the front clip was picked at, which sets the cadence.
ClipRecord* FormatFilmCompressClip(const ClipRecord* front, int picked, int reel, int pos);
ClipRecord* EffectsCompositeClip(const ClipRecord* front, const ClipRecord* back,
                                 const ClipRecord* matte, int reel, int pos);
