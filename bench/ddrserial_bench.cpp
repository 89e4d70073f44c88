// Commands a second of the serial recorders' controllers, each against sim-recorder's deck side
// on a pseudo-terminal that takes and sends its bytes at the line's speed: the text-line
// recorder at 9600 baud with even parity and two stop bits (12 bits a byte), the key panel at
// 19200 with neither (10 bits a byte). Beside each rate, "wire_per_s": what the wire allows for
// the command's bytes with the controller's own pauses added (the text line's three ticks
// before it reads its answer; the key panel's five after each digit and twenty after the go-to
// key). The goal: the measured rate at least 0.9 of it ("of_wire").
#include "platform/devclock.h"
#include "sim/recordertest.h"
#include "video/ddrcontrollers.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void Report(benchmark::State& state, double wireSeconds) {
    state.counters["per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["wire_per_s"] = 1 / wireSeconds;
    state.counters["of_wire"] =
        benchmark::Counter(double(state.iterations()) * wireSeconds, benchmark::Counter::kIsRate);
}

struct Opened {
    std::unique_ptr<simtest::Recorder> recorder;
    DdrController* c = nullptr;
    ~Opened() {
        if (c && c->UnInit) c->UnInit(c);
        DdrFreeController(c);
    }
};

// A location request: "where" and its carriage return out, its echo back while it goes, then
// the answer ("100" and a carriage return); three ticks' pause before the answer is read.
void BM_TextLineLocation(benchmark::State& state) {
    DevClockSetSpeed(1);
    Opened o;
    o.recorder = std::make_unique<simtest::Recorder>("a65", 300, 0, simtest::Faces{},
                                                     simtest::DeckOptions{true, 9600, 1.6, {}});
    A65Init(o.recorder->line().c_str(), 1.6f, 0, &o.c, 9600);
    o.c->GoTo(o.c, 100);
    int where = 0;
    o.c->LocationRequest(o.c, &where); // the set-up's echoes read past
    for (auto _ : state) {
        if (o.c->LocationRequest(o.c, &where) != 0 || where != 100)
            state.SkipWithError("no answer");
    }
    const double byte = 12.0 / 9600;
    Report(state, (6 + 4) * byte + 0.03);
}

// A go to on the key panel: three keypad presses, the go-to key pressed and released (five
// messages of five bytes), a pause of five ticks after each digit and twenty after the key.
void BM_KeyPanelGoTo(benchmark::State& state) {
    DevClockSetSpeed(1);
    Opened o;
    o.recorder = std::make_unique<simtest::Recorder>("accom", 300, 0, simtest::Faces{},
                                                     simtest::DeckOptions{true, 0, 0, {}});
    AccomInit(o.recorder->line().c_str(), 0, 0, &o.c);
    for (auto _ : state)
        o.c->GoTo(o.c, 125);
    Report(state, 25 * 10.0 / 19200 + (3 * 5 + 20) * 0.01);
}

} // namespace

BENCHMARK(BM_TextLineLocation)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_KeyPanelGoTo)->UseRealTime()->Iterations(8);
BENCHMARK_MAIN();
