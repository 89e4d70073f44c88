// Replays a fuzz target without libFuzzer: every file of the corpus directories or files given,
// then a number of seeded mutations of them (bit flips, truncations, byte runs), so the test run
// exercises the same entry point that scripts/fuzz drives with coverage guidance.
//   <target> [-runs=N] [-seed=S] [-close_fd_mask=M] [corpus...]
// -close_fd_mask is libFuzzer's: 1 silences the target's standard output, 2 its standard error
// (the readers' messages), while the sanitizer still reports on the standard error it started
// with. When a run fails (a fatal signal, or the sanitizer's report) the driver names the input:
// the corpus file, or the mutation and how to replay it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// A target's one-time set-up, where it has one (libFuzzer's hook, called before any input).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
// The sanitizers' own, where one is linked in.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

// What runs now, said on the kept standard error when it fails.
char running[1024];
int reportFd = 2;

void SayRunning() {
    ssize_t n = write(reportFd, running, std::strlen(running));
    (void)n;
}

void OnFatalSignal(int sig) {
    SayRunning();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// The sanitizer reports and ends the process itself, then calls back; without one, the fatal
// signals say the input and end it as they would have.
void NameFailures() {
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(SayRunning);
        return;
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(sig, OnFatalSignal);
}

// Points the descriptors of the mask at /dev/null; the sanitizer's reports go to a copy of the
// standard error made first.
void CloseFds(int mask) {
    if (mask & 2) {
        int kept = dup(2);
        if (kept >= 0) reportFd = kept;
        if (kept >= 0 && __sanitizer_set_report_fd)
            __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(kept)));
    }
    int null = open("/dev/null", O_WRONLY);
    if (null < 0) return;
    if (mask & 1) dup2(null, 1);
    if (mask & 2) dup2(null, 2);
    close(null);
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    long runs = 1000;
    unsigned seed = 1;
    int mask = 0;
    std::vector<std::vector<uint8_t>> corpus;
    std::vector<std::string> names;
    auto load = [&](const std::filesystem::path& p) {
        names.push_back(p.string());
        std::ifstream in(p, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::atol(argv[i] + 6);
        } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
            seed = unsigned(std::atol(argv[i] + 6));
        } else if (std::strncmp(argv[i], "-close_fd_mask=", 15) == 0) {
            mask = std::atoi(argv[i] + 15);
        } else if (std::filesystem::is_directory(argv[i])) {
            for (const auto& e : std::filesystem::directory_iterator(argv[i]))
                if (e.is_regular_file()) load(e.path());
        } else {
            load(argv[i]);
        }
    }
    if (corpus.empty()) {
        corpus.emplace_back();
        names.emplace_back("(empty)");
    }
    // The summary below goes to the standard output kept here.
    FILE* summary = stdout;
    if (mask & 1) summary = fdopen(dup(1), "w");
    CloseFds(mask);
    NameFailures();
    for (size_t i = 0; i < corpus.size(); ++i) {
        std::snprintf(running, sizeof running, "replay: failed on corpus input %s\n",
                      names[i].c_str());
        LLVMFuzzerTestOneInput(corpus[i].data(), corpus[i].size());
    }

    std::mt19937 rng(seed);
    for (long r = 0; r < runs; ++r) {
        const size_t from = rng() % corpus.size();
        std::vector<uint8_t> d = corpus[from];
        int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
            case 0:
                if (!d.empty()) d[rng() % d.size()] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1:
                if (!d.empty()) d.resize(rng() % d.size());
                break;
            case 2:
                if (!d.empty()) d[rng() % d.size()] = uint8_t(rng());
                break;
            case 3: {
                static const uint8_t magic[] = {0x00, 0xff, 0x7f, 0x80};
                if (!d.empty()) {
                    size_t at = rng() % d.size();
                    size_t n = std::min<size_t>(d.size() - at, 1 + rng() % 4);
                    std::memset(d.data() + at, magic[rng() % 4], n);
                }
                break;
            }
            case 4:
                d.push_back(uint8_t(rng()));
                break;
            }
        }
        std::snprintf(running, sizeof running,
                      "replay: failed on mutation %ld of %s (again: -seed=%u -runs=%ld and the "
                      "same corpus)\n",
                      r, names[from].c_str(), seed, r + 1);
        LLVMFuzzerTestOneInput(d.data(), d.size());
    }
    std::fprintf(summary ? summary : stderr, "replayed %zu corpus inputs and %ld mutations\n",
                 corpus.size(), runs);
    return 0;
}
