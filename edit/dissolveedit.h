// Dissolve edits on the reels: between the end of one clip and the start of another, between two
// clips at picked frames, or a fade from or to black. The ranges come from the dissolve page's
// type and length and the editing page's syntax; the result is a new clip of the outgoing
// clip's frames, the rendered dissolve frames and the incoming clip's frames, whose unchanged
// frames are shared with the sources.
#pragma once

#include "reels/reels.h"

struct Channel;

extern int DissolveSyntax; // 0 starts at the picked frames, 1 centred on them, 2 ends at them
extern int DissolveMode;   // 1 takes the source clips off the reels, 0 keeps them

struct DissolveEditRanges {
    int outgoingEnd;   // e: last outgoing frame (the dissolve's last frame over it)
    int incomingStart; // g
    int incomingEnd;   // h
    int length;        // frames of the dissolve
    int outgoingCount; // l: frames of the outgoing clip (or the black clip)
    bool blackOutgoing, blackIncoming;
};

// The ranges of a dissolve of CrossFadeType type: F, B the front and back frames, nf, nb the
// clips' frame counts, c the dissolve length of types 1 to 3, trail the extra black frames of a
// fade. Error 27 "OUTGOING CLIP TOO SHORT." or "INCOMING CLIP TOO SHORT." when a clip cannot
// hold the dissolve.
DissolveEditRanges EditingDissolveRanges(int type, int syntax, int F, int B, int nf, int nb, int c,
                                         int trail);

// Makes the dissolve clip after position pos of reel (outgoing or incoming null: a black clip
// of the ranges' length), blending with `operation` along the channel (null: the S curve).
// With DissolveMode 1 the source clips leave the reels. The reel is centred on the dissolve.
ClipRecord* EditingDissolveCreate(ClipRecord* outgoing, ClipRecord* incoming,
                                  const DissolveEditRanges& r, int operation, Channel* channel,
                                  int reel, int pos);

// Ranges from the dissolve page's settings and the picks, then the clip.
ClipRecord* EditingDissolveEdit(ClipRecord* front, int frontFrame, ClipRecord* back, int backFrame,
                                int reel, int pos);
