// The bridge from frame descriptors to the operators' frame record, and work allocations.
#include "ip/ipframe.h"

#include <cstdlib>

#include "libsource/display/framehead.h"
#include "libsource/framework/error.h"

IpFrame IpFrameOf(const FrameHeader* fh) {
  return IpFrame{static_cast<uint8_t*>(fh->buffer), fh->fmt, fh->depth, fh->width, fh->height,
                 fh->rowInc, fh->inc, fh->active.x1, fh->active.y1, fh->active.x2,
                 fh->active.y2, fh->outside != 0};
}

void* IpAllocate(long bytes) {
  void* p = std::malloc(bytes > 0 ? (size_t)bytes : 1);
  // Error 80: an operator's work table cannot be allocated; the operation is abandoned.
  if (!p) throw ErrorJump{80};
  return p;
}
