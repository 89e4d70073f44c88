// The paint page's channels: the root "Paint", its update callback, and the channel editor
// embedded in the page.
#include "paint/paintchannelpage.h"

#include "chanedit/editor.h"
#include "channel/channel.h"

ChannelEditorRecord* PaintChe = nullptr;
Channel* PaintChn = nullptr;
int PaintChannelEditMode = 0, PaintChannelInterp = 2, PaintChannelExtrap = 0,
    PaintChannelTrack = 0;
void (*PaintChannelRedrawGeometry)(int swap) = nullptr;

int Paint_UpdateCallback(Channel* channel, float frame) {
    if (!channel || ChIsGroup(channel)) return 0;
    ChSetValue(channel, ChGetInterpolatedValue(channel, frame));
    return 1;
}
