// The command line of zinth. Options are read with the system's option parser, its own messages
// off; an unknown option only marks the usage text, so every option is read before it is shown.
#include "app/options.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

void CopyName(char* dst, size_t size, const char* src) {
    // At most size - 2 characters: the settings keep room for the extension's dot.
    std::snprintf(dst, size - 1, "%s", src);
}

int Decimal(const char* text) {
    return int(std::strtol(text, nullptr, 10));
}

} // namespace

ProgramOptions InitReadOptions(int argc, char* const argv[], int logActive, int logInitalise) {
    ProgramOptions o;
    o.logWasOn = logActive;
    o.logActive = logActive;
    o.logInitalise = logInitalise;

    opterr = 0;
    optind = 1;
    int c;
    int element = optind; // the argument the parser is reading
    // "+": reading stops at the first argument that is not an option, as the system's parser
    // always did; nothing is reordered.
    while ((c = getopt(argc, argv, "+ac:df:iklmp:rsu:vBCFLP:T:")) != -1) {
        switch (c) {
        case 'a':
            o.audioCleanUp = 1;
            break;
        case 'c':
            CopyName(o.config, sizeof o.config, optarg);
            break;
        case 'd':
            o.debug = 1;
            break;
        case 'f':
            CopyName(o.menu, sizeof o.menu, optarg);
            break;
        case 'i':
            o.partitionInit = 1;
            break;
        case 'k':
            o.frameCache = 0;
            break;
        case 'l':
            // With the log on, -l keeps it and appends; with it off, -l turns it on.
            if (o.logWasOn)
                o.logInitalise = !o.logInitalise;
            else
                o.logActive = !o.logActive;
            break;
        case 'm':
            o.mouse = 1;
            break;
        case 'p':
            o.processors = Decimal(optarg);
            break;
        case 'r':
            o.reelsInit = 1;
            break;
        case 's':
            o.speed = 1;
            break;
        case 'u':
            o.realUser = Decimal(optarg);
            break;
        case 'v':
            o.volumeInit = 1;
            break;
        case 'B':
            o.videoBlank = 0;
            break;
        case 'C':
            o.cursorToggles ^= 1;
            break;
        case 'F':
            o.installFonts = 1;
            break;
        case 'L':
            o.logActive = !o.logActive;
            if (!o.logWasOn) o.logInitalise = 1;
            break;
        case 'P':
            o.partition = Decimal(optarg);
            break;
        case 'T': {
            unsigned long n = std::strtoul(optarg, nullptr, 10);
            if (n > 100 && n < 65535) o.maxChunk = unsigned(n);
            break;
        }
        default:
            // Name the argument the unknown option (or missing argument) was met in, once.
            if (!o.usage && element < argc)
                std::snprintf(o.unknown, sizeof o.unknown, "%s", argv[element]);
            o.usage = 1;
            break;
        }
        element = optind;
    }
    return o;
}

void InitPrintUsage(std::FILE* out, const char* program, const ProgramOptions& o) {
    std::fprintf(out, "\n");
    std::fprintf(out, "usage : %s -[cdfiklmprvBCLP]\n\n", program);
    std::fprintf(out, "    -a\t\tsonic audiostore clean up\n");
    std::fprintf(out, "    -c file\tconfiguration file\n");
    std::fprintf(out, "    -d\t\tdebug ON\n");
    std::fprintf(out, "    -f file\tmenu file\n");
    std::fprintf(out, "    -i\t\tinitalise framestore partition\n");
    std::fprintf(out, "    -k\t\tframe caching OFF\n");
    if (o.logWasOn)
        std::fprintf(out, "    -l              log append\n");
    else
        std::fprintf(out, "    -l\t\tlog ON (append)\n");
    std::fprintf(out, "    -m\t\tmouse pointer\n");
    std::fprintf(out, "    -p\tn\texecute on n processors\n");
    std::fprintf(out, "    -r\t\tinitalise reels\n");
    std::fprintf(out, "    -v\t\tinitalise framestore volume\n");
    std::fprintf(out, "    -B\t\tvideo output blanking OFF\n");
    std::fprintf(out, "    -C\t\tcursor glyphs OFF\n");
    std::fprintf(out, "    -F\t\tinstall fonts\n    -T n        Set MaxChunkSize to n\n");
    if (o.logWasOn)
        std::fprintf(out, "    -L              log OFF\n");
    else
        std::fprintf(out, "    -L\t\tlog ON (truncate)\n");
    std::fprintf(out, "    -P n\tuse framestore partition n\n");
    std::fprintf(out, "\n");
    std::fprintf(out, "Error : Unknown option %s\n\n", o.unknown);
}
