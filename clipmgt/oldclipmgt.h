// The page of the older video-tape archives: an archive recorded on tape as ordinary video, its
// header three times at the archive position (decoded by oldtapeheader.h), then a contents clip
// of one picture per archived clip, then the clips. The page captures them through the current
// VTR: every clip into the current clip library, or the contents clip, a clip picked on it and
// that clip onto the reels. Failures raise error 710 with their text, progress shows as message
// 762; both are also printed on standard output.
#pragma once

#include "clip/timecode.h"
#include "clipmgt/oldtapeheader.h"
#include "menu/menu.h"

struct ClipRecord;

// The archive position, hours to frames; 01:00:00:00 to begin with.
extern NumericRecord OcmArchivingTimecodeH, OcmArchivingTimecodeM, OcmArchivingTimecodeS,
    OcmArchivingTimecodeF;

// The page's eleven menu functions.
extern MenuFunctionRecord OldClipMgtMenuFunctions[];

// The actions behind the buttons, once the operator has confirmed and picked (the destination
// is DestinationReel and DestinationClip; a clip's record is given by its index):
// every clip of the archive into the current clip library;
void ocmLoadArchives();
// the header read and checked, the contents clip captured at the destination and remembered;
void ocmLoadContents();
// the clip of record `index` captured at the destination, named and timed, left on the reels.
void ocmLoadClip(int index);

// The header as last read (version 0 before any read), and the contents clip last captured
// while it is still on a reel (else null).
const OcmArchiveHeader& ocmHeader();
ClipRecord* ocmContentsClip();
