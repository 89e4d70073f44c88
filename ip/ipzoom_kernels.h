// The resize on plain frame records, behind IP_Zoom_Buffer (ipzoom.h). parity1 and parity2
// are the line parities of video fields 1 and 2 (field modes 0 and 1).
#pragma once

#include "ip/ipframe.h"

void IpZoom(const IpFrame& src, const IpFrame& dst, int average, int fieldMode, bool fork,
            int parity1, int parity2);

// Whether point sampling keeps to the scalar loop, the reference the vector blocks of 8-bit RGB
// and RGBA are tested against (false: vector blocks where the processor has them).
extern bool IpZoomScalarOnly;
