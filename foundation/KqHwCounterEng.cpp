// Choice of the interval-timing counter engine.
#include "foundation/KqHwCounterEng.h"

#include <cstring>
#include <iostream>

#include "platform/cyclecounter.h"

// Chooses one counter engine for the process and passes time questions on to it. The static
// allocator calls init during static initialisation, and the public calls repeat it, so code that
// runs earlier still finds an engine. Later calls to init return at once because the pointer is
// set. The pointer starts as a constant null, which is in place before dynamic initialisation
// begins.
KqHwCounterEng* KqHwCounter::_theHwCounter = nullptr;
KqHwCounter::Allocator KqHwCounter::_allocator;

KqHwCounter::Allocator::Allocator() {
    KqHwCounter::init();
}
KqHwCounter::Allocator::~Allocator() {
    delete _theHwCounter;
    // Back to null, so that a later init makes a new engine instead of using the deleted one.
    _theHwCounter = nullptr;
}

namespace {
// The caller owns the result; it is null when the probe reports no counter.
KqHwCounterEng* createEngine(const char* prefix, int bits) {
    const platform::CycleCounterInfo& info = platform::CycleCounterProbe();
    if (!info.available) {
        std::cerr << prefix << std::strerror(info.error) << std::endl;
        return nullptr;
    }
    if (bits == 32) return new KqHwCounter32(info.period, &platform::CycleCounterRead);
    return new KqHwCounter64(info.period, &platform::CycleCounterRead);
}
} // namespace

KqHwCounterEng* KqHwCounter32::create() {
    return createEngine("KqHwCounter32 cannot initialize: ", 32);
}
KqHwCounterEng* KqHwCounter64::create() {
    return createEngine("KqHwCounter64 cannot initialize: ", 64);
}

void KqHwCounter::init() {
    if (_theHwCounter) return;
    const platform::CycleCounterInfo& info = platform::CycleCounterProbe();
    if (info.available)
        _theHwCounter = info.bits == 64 ? KqHwCounter64::create() : KqHwCounter32::create();
    // Reached without a call to create when the probe failed, so only one message appears.
    if (!_theHwCounter) {
        std::cerr << "KqHwCounter cannot initialize: " << std::strerror(info.error) << std::endl;
        _theHwCounter = KqHwCounterUninit::create();
    }
}

uint64_t KqHwCounter::timeStamp() {
    init();
    return _theHwCounter->getStamp();
}

double KqHwCounter::seconds() {
    init();
    return _theHwCounter->getSeconds();
}

double KqHwCounter::seconds(uint64_t start, uint64_t stop) {
    init();
    return _theHwCounter->getSeconds(start, stop);
}
