// Timecodes on the frames of clips: a source clip keeps the label of its frame 0, and every
// entry of its frame table carries its own label (start + index) in its timecode word, which the
// reels show under the pictures.
#pragma once

#include "reels/reels.h"

class MoClip;

// Gives frame 0 of the clip the label h:m:s:f in the frame-code mode (validated first), and
// relabels every entry.
void SetTimeCode(ClipRecord* clip, int hours, int minutes, int seconds, int frames, int fcm);
// Gives frame `frame` the label in text (error 339 for text that is no timecode); frame 0's label
// follows from it.
void softSetTimecode(MoClip* clip, int frame, const char* text, int fcm);
// The label of a frame into text (TC_STRING_SIZE bytes): mode 1 the clip's own (record) label,
// mode 0 its source's. A clip that keeps no start label reads the entry's timecode word in the
// default mode. fcm, when not null, receives the mode. False when the clip has no such frame.
bool softGetTimecode(MoClip* clip, int mode, int frame, char* text, int* fcm);
// Rewrites the timecode word of every entry from `from` on as start + index.
void ClipWriteTimecodes(ClipRecord* clip, int start, int fcm, int from = 0);
// Labels the entries from `from` on after the start label of a source clip; others keep 0.
void ClipLabelEntries(ClipRecord* clip, int from);
