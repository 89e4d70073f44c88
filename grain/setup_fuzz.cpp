// Fuzz target of the grain pages' setup readers as the pages load a setup: the input is a file
// opened through its path the pages' way (the bounded open) and read into a grain-removal node
// (first byte even) or a grain-synthesis node (odd). Whatever it holds, the read ends, and the
// node saves again.
#include "base/outsidefile.h"
#include "grain/degrain.h"
#include "grain/graintest.h"
#include "grain/regrain.h"
#include "testsupport/fuzzscratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

template <class Node>
void LoadAndSave(const char* file) {
    Node node;
    FILE* f = OutsideFileStream(file, OUTSIDE_SETUP_BOUND, nullptr);
    if (!f) return;
    (void)node.loadASCII(f);
    std::fclose(f);
    const std::string again = std::string(file) + ".again";
    FILE* out = std::fopen(again.c_str(), "w");
    if (!out) return;
    node.saveASCII(out);
    std::fclose(out);
    std::remove(again.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GrainProgram program(8, 64, 48);
    (void)program;
    if (size == 0) return 0;
    const char* file = testsupport::FuzzScratchWrite(data + 1, size - 1);
    if (!file) return 0;
    if (data[0] % 2 == 0)
        LoadAndSave<DeGrainNode>(file);
    else
        LoadAndSave<ReGrainNode>(file);
    return 0;
}
