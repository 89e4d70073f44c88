// Turning matches into tracks: per-frame analysis of every tracker (or one), the prediction of
// where a pattern should be, shift keys rounded to hundredths of a pixel, drift keys where a new
// reference takes over, snapping a reference onto the tracked point, re-judging the last
// rejected match at another tolerance, and the curve filters (average, jitter, negate, reverse)
// of channels selected in the editor.
#pragma once

#include "frame/rect.h"
#include "tracker/stabengine.h"

void stabAnalyzeTracks(StabRecord* engine, int frame);
void stabTrackFrame(StabRecord* engine, int tracker, int frame);
void stabKeyShift(StabRecord* engine, int tracker, int frame, float x, float y);
void stabPredictPosition(StabRecord* engine, int tracker, int frame, float* x, float* y);
void stabSnapReference(StabRecord* engine, int tracker, int frame);
int stabCheckMatch(StabRecord* engine, int tracker, int frame, float tolerance);
// The search-box centre the page shows at a frame: the search x and y when search x is keyed
// there and shift x is not, else the tracked point.
void stabSearchCentre(StabRecord* engine, int tracker, int frame, float* x, float* y);

void stabAverageChannel(Channel* channel, int n);
void stabJitterChannel(Channel* channel, int n);
void stabReverseChannel(Channel* channel);
void stabAverageSelected(ChannelEditorRecord* editor, int n);
void stabJitterSelected(ChannelEditorRecord* editor, int n);
void stabNegateSelected(ChannelEditorRecord* editor);
void stabReverseSelected(ChannelEditorRecord* editor);

// The part of a width x height frame still covered after a whole-pixel shift, with one pixel of
// margin on the moved side; null when the shift leaves nothing.
Rect* stabShiftRect(Rect* rect, int width, int height, int dx, int dy);
