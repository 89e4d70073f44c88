// Replays a fuzz target without libFuzzer: every file of the corpus directories or files given,
// then a number of seeded mutations of them (bit flips, truncations, byte runs), so the test run
// exercises the same entry point that scripts/fuzz drives with coverage guidance.
//   <target> [-runs=N] [-seed=S] [corpus...]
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    long runs = 1000;
    unsigned seed = 1;
    std::vector<std::vector<uint8_t>> corpus;
    auto load = [&](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0) {
            runs = std::atol(argv[i] + 6);
        } else if (std::strncmp(argv[i], "-seed=", 6) == 0) {
            seed = unsigned(std::atol(argv[i] + 6));
        } else if (std::filesystem::is_directory(argv[i])) {
            for (const auto& e : std::filesystem::directory_iterator(argv[i]))
                if (e.is_regular_file()) load(e.path());
        } else {
            load(argv[i]);
        }
    }
    if (corpus.empty()) corpus.emplace_back();
    for (const auto& c : corpus)
        LLVMFuzzerTestOneInput(c.data(), c.size());

    std::mt19937 rng(seed);
    for (long r = 0; r < runs; ++r) {
        std::vector<uint8_t> d = corpus[rng() % corpus.size()];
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
        LLVMFuzzerTestOneInput(d.data(), d.size());
    }
    std::printf("replayed %zu corpus inputs and %ld mutations\n", corpus.size(), runs);
    return 0;
}
