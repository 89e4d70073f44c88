// The stream engine's store release.
#include "foundation/KqStream.h"

KqStreamEng::~KqStreamEng() {
    if (store_) store_->dec();
}
