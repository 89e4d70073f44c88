// Slate data: frame numbers, shown picture, slate frame and location text.
#include "archive/slate.h"

#include "framestore/framerefmap.h"
#include "framestore/partitionmanager.h"
#include "framestore/storage.h"

Slate::~Slate() {
    if (slateFrame_ < 0) return;
    libio::PartitionManager* pm = getCurrentPartitionManager();
    if (pm && slateFrame_ < long(pm->getPartitionTable()->frames) &&
        pm->getFrameRefMapSA()->getRef(int(slateFrame_)) > 0)
        pm->getFrameRefMapSA()->decRef(int(slateFrame_));
}

void Slate::setFrameNbs(const long* frames, long n) {
    frames_.assign(frames, frames + (n > 0 ? n : 0));
    nbFrames_ = long(frames_.size());
}
