// Fuzz target for the text the channel library reads: channel files, motion path blocks and
// raw key tables, and the token readers under them. Any input must end in a tree or path that
// evaluates and writes back, or in a refusal; never in an overrun or a loop. The first byte
// picks the reader.
#include "channel/channel.h"
#include "channel/channelfile.h"
#include "channel/path.h"
#include "channel/pathfile.h"
#include "channel/token.h"
#include "channel/vectorchannel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Evaluates and writes back what was read.
void Exercise(Channel* root) {
    for (float f : {-1e6f, -3.f, 0.f, 0.5f, 7.f, 123.4f, 1e7f})
        ChUpdateMotion(root, f);
    float lo, hi;
    ChValueRange(root, &lo, &hi, 0, 0);
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    ChSaveGroupAscii(out, root);
    fclose(out);
    free(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    FILE* in = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
    if (!in) return 0;
    ChTokenBegin(in);
    ChTokenClearError();
    switch (data[0] % 4) {
    case 0: {
        Channel* root = ChAllocate("root");
        Channel* pos = ChVectorAllocate("position");
        ChSetFather(pos, root);
        ChSetFather(ChAllocate("fov"), root);
        float version;
        if (ChReadHeader(in, &version) && ChReadGroupAscii(in, root)) Exercise(root);
        ChDispose(&root);
        break;
    }
    case 1: {
        Channel* timing = ChAllocate("speed");
        ChPathRecord* path = ChPathAllocate("p", 3, nullptr, nullptr);
        ChPathSetTimingChannel(path, timing);
        if (ChReadOneAscii(in, timing) && ChPathReadOneAscii(in, path)) {
            ChPathLength(path);
            float p[3];
            for (float f : {-5.f, 0.f, 2.5f, 1e5f})
                ChPathEvaluate(path, f, p);
            ChPathSetClosed(path, 1);
            ChPathEvaluate(path, 1, p);
        }
        ChPathDispose(&path);
        ChDispose(&timing);
        break;
    }
    case 2: {
        char name[] = "/tmp/zinth-channel-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) break;
        bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        Channel* root = ChVectorAllocate("v");
        if (written && ChReadRawKeys(name, root)) Exercise(root);
        unlink(name);
        ChDispose(&root);
        break;
    }
    default: {
        static const ChMixRecord table[] = {{1, "A"}, {2, "B"}, {-1, "END_OF_TABLE"}};
        char word[CH_WORD_SIZE];
        char quoted[64];
        int flags = 0;
        long uid[3];
        while (ChGetFlagsToken(in, nullptr, &flags, table) || ChGetComplexString(in, quoted) ||
               ChGetUID(in, &uid[0], &uid[1]) || ChGetString(in, word)) {
            if (ChGetLine(in) == nullptr) break;
        }
        break;
    }
    }
    fclose(in);
    return 0;
}
