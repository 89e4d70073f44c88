// The VTR page's timecodes: the cue point, the record and play ranges (in, out, duration) with
// their frame counts and start and stop modes, how entering one value re-derives the others,
// and the timecode arithmetic in the VTR frame-code mode (VtrFCM) that capture, output and the
// archive devices count in.
#pragma once

#include "edit/keypad.h"

// A group's four fields: hours, minutes, seconds, frames, linked to VtrFCM.
struct VtrTimecodeGroup {
    NumericTcStruct f[4];
    NumericTcStruct& hours() { return f[0]; }
    NumericTcStruct& minutes() { return f[1]; }
    NumericTcStruct& seconds() { return f[2]; }
    NumericTcStruct& frames() { return f[3]; }
};
extern VtrTimecodeGroup VtrCue, VtrRecIn, VtrRecOut, VtrRecDur, VtrPlayIn, VtrPlayOut, VtrPlayDur;
extern NumericRecord VtrRecStopAfterNumeric, VtrPlayStopAfterNumeric; // lengths in frames
// How capture and output start and stop; stop mode 3 fixes the length by the frame count.
extern int VtrRecStartOn, VtrRecStopOn, VtrPlayStartOn, VtrPlayStopOn;

// Links the groups and sets the frames maxima by standard (24 PAL, 29 NTSC).
void VtrTimeCodeSetStandard(bool pal);

// The sum of two timecodes (the second's fields may be negative) in VtrFCM, stored as a
// timecode in the four outputs; returns the summed frame count.
int VtrTimeCodeAdd(int* h, int* m, int* s, int* f, int h1, int m1, int s1, int f1, int h2, int m2,
                   int s2, int f2);
// Frames from the first timecode to the second, negative when the second is earlier.
int VtrTimeCodeDuration(int h1, int m1, int s1, int f1, int h2, int m2, int s2, int f2);

// The frame count of a group in VtrFCM, and a group set from a count.
int VtrGroupFrames(VtrTimecodeGroup& g);
void VtrGroupSetFrames(VtrTimecodeGroup& g, int frames);

// The page's group buttons.
void VtrCueEntry();
void VtrRecInEntry();
void VtrRecOutEntry();
void VtrPlayInEntry();
void VtrPlayOutEntry();
void VtrCueInc();
void VtrCueDec();
void VtrRecInInc();
void VtrRecInDec();
void VtrRecOutInc();
void VtrRecOutDec();
void VtrPlayInInc();
void VtrPlayInDec();
void VtrPlayOutInc();
void VtrPlayOutDec();
void VtrCueGo(); // the page's Cue button
void VtrRecInGo();
void VtrRecOutGo();
void VtrPlayInGo();
void VtrPlayOutGo();

// Change handlers of the numeric editor (phase codes of edit/keypad.h; -1 re-derives).
void VtrRecAmendDurNC(int code);
void VtrPlayAmendDurNC(int code);
void VtrRecDurNC(int code);
void VtrPlayDurNC(int code);
void VtrRecStopAfterNC(int code);
void VtrPlayStopAfterNC(int code);
void VtrTransportDelayNC(int code);
void VtrPreRollNC(int code);
void VtrPostRollNC(int code);
// Selectors: the current record takes the page's timecode type or protocol.
void VtrTimeCodeTypeSC();
void VtrProtocolSC();
