// The counter engines behind the hardware interval timer: one engine is chosen per process at
// static initialisation (KqHwCounter::init) and read without locks afterwards. When no counter
// can be reached the all-zero engine stands in and every measurement reads 0.
#pragma once

#include <cstdint>

class KqHwCounterEng {
public:
    virtual ~KqHwCounterEng() = default;
    virtual uint64_t getStamp() = 0;
    virtual double getSeconds() = 0;
    virtual double getSeconds(uint64_t start, uint64_t stop) = 0;
};

class KqHwCounterUninit : public KqHwCounterEng {
public:
    static KqHwCounterEng* create() { return new KqHwCounterUninit(); }
    uint64_t getStamp() override { return 0; }
    double getSeconds() override { return 0.0; }
    double getSeconds(uint64_t, uint64_t) override { return 0.0; }
};

// A counter read through a function (the platform's counter, or a test's).
using KqCounterReader = uint64_t (*)();

// A 32-bit counter: intervals are unsigned 32-bit differences, so one wrap between the two
// stamps is absorbed.
class KqHwCounter32 : public KqHwCounterEng {
public:
    KqHwCounter32(double period, KqCounterReader read) : period_(period), read_(read) {}
    // The platform's counter as a 32-bit engine, or null after the message on the error stream.
    static KqHwCounterEng* create();
    uint64_t getStamp() override { return uint32_t(read_()); }
    double getSeconds() override { return double(getStamp()) * period_; }
    double getSeconds(uint64_t start, uint64_t stop) override {
        return double(uint32_t(uint32_t(stop) - uint32_t(start))) * period_;
    }

private:
    double period_;
    KqCounterReader read_;
};

class KqHwCounter64 : public KqHwCounterEng {
public:
    KqHwCounter64(double period, KqCounterReader read) : period_(period), read_(read) {}
    static KqHwCounterEng* create();
    uint64_t getStamp() override { return read_(); }
    double getSeconds() override { return double(getStamp()) * period_; }
    double getSeconds(uint64_t start, uint64_t stop) override {
        return double(stop - start) * period_;
    }

private:
    double period_;
    KqCounterReader read_;
};

class KqHwCounter {
public:
    // Chooses the engine once: the platform counter's width picks the 32- or 64-bit engine;
    // without a counter, a message and the all-zero engine.
    static void init();
    static uint64_t timeStamp();
    static double seconds();
    static double seconds(uint64_t start, uint64_t stop);
    static KqHwCounterEng* engine() { return _theHwCounter; }

    class Allocator {
    public:
        Allocator();
        ~Allocator();
    };

private:
    static KqHwCounterEng* _theHwCounter;
    static Allocator _allocator;
};
