// The graphics forms of the processing page's averages and compounds: sums of whole frames in
// the display's accumulation buffer, one screen tile of the frame at a time (processing.h says
// when they run).
#pragma once

#include "batch/newclip.h"

// Whether the graphics forms run now.
bool ProcessUseGraphics();
// The mean of n source frames of clip (indices clamped) with the given weights into out, a
// whole RGB frame, rounded.
void ProcessGraphicsMean(const ClipRecord* clip, const int* indices, const int* weights, int n,
                         void* out);
// The running box average of N frames (trailing or centred) of front into run's clip: each
// tile slides its window over the whole clip; later tiles read the frames the first one made,
// return their part into them and write them back. A pen press is error 5 with one tile, else
// the clip is deleted and error 6 raised.
void ProcessGraphicsRunningBox(const ClipRecord* front, NewClipRun* run, int n, int centred);
