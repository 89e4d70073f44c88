// The command line of zinth. Options are read with the system's option parser, its own messages
// off; an unknown option only marks the usage text, so every option is read before it is shown.
#include "app/options.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// The result is always terminated and a longer name is cut without an error: for a 256-byte field
// snprintf is given 255, so at most 254 characters and the terminator are written. The size passed
// has to be that of the whole array, as sizeof gives for the record's own fields. An empty
// argument leaves the field empty, which the record takes as "keep".
void CopyName(char* dst, size_t size, const char* src) {
    // At most size - 2 characters: the settings keep room for the extension's dot.
    std::snprintf(dst, size - 1, "%s", src);
}

// Reads leading digits and ignores what follows, so "12x" gives 12. Text with no number at the
// front gives 0 and no error, which for -p is the same as asking for all processors.
int Decimal(const char* text) {
    return int(std::strtol(text, nullptr, 10));
}

} // namespace

// Starts from the record's defaults and changes only what an option names, so a value option given
// twice keeps the last value. The log settings passed in are copied first, because -l and -L are
// worked out against them. Problems are reported only through usage and unknown in the returned
// record.
ProgramOptions InitReadOptions(int argc, char* const argv[], int logActive, int logInitalise) {
    ProgramOptions o;
    o.logWasOn = logActive;
    o.logActive = logActive;
    o.logInitalise = logInitalise;

    opterr = 0;
    // 0, not 1: the parser starts afresh, with nothing kept from a reading before (the options
    // are read twice, once for -h before anything else is done).
    optind = 0;
    // An int rather than a char: the loop ends on -1, which a char cannot hold where it is
    // unsigned.
    int c;
    int element = 1; // the argument the parser is reading
    // "+": reading stops at the first argument that is not an option, as the system's parser
    // always did; nothing is reordered.
    while ((c = getopt(argc, argv, "+ac:df:hiklmp:rsu:vBCFLP:T:")) != -1) {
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
        case 'h':
            o.help = 1;
            break;
        case 'i':
            o.partitionInit = 1;
            break;
        case 'k':
            o.frameCache = 0;
            break;
        // The test is on logWasOn, which stays fixed, and not on logActive, so an earlier -l or -L
        // does not change which meaning applies. With the log on and logInitalise 1, one -l gives
        // 0 and a second gives 1 again.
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
            // Flips between 0 and 1, so -C given twice cancels itself.
            o.cursorToggles ^= 1;
            break;
        case 'F':
            o.installFonts = 1;
            break;
        // With the log off before, -L turns it on and sets logInitalise, where -l leaves
        // logInitalise as it was passed in. As both flip logActive in that case, giving the two
        // together leaves the log off.
        case 'L':
            o.logActive = !o.logActive;
            if (!o.logWasOn) o.logInitalise = 1;
            break;
        case 'P':
            o.partition = Decimal(optarg);
            break;
        // Values from 101 to 65534 are taken; anything else keeps the chunk size already in the
        // record. Text without a number reads as 0 and a negative number wraps to a huge one, so
        // both fall outside the range. The braces give n a scope of its own, which a declaration
        // between case labels needs.
        case 'T': {
            unsigned long n = std::strtoul(optarg, nullptr, 10);
            if (n > 100 && n < 65535) o.maxChunk = unsigned(n);
            break;
        }
        // Reading goes on after a bad option, and usage doubles as the mark that a name is already
        // stored, so it must be set after the test. The name is cut to 63 characters.
        default:
            // Name the argument the unknown option (or missing argument) was met in, once.
            if (!o.usage && element < argc)
                std::snprintf(o.unknown, sizeof o.unknown, "%s", argv[element]);
            o.usage = 1;
            break;
        }
        // Taken after each option, since optind may already have moved past the argument when a
        // bad option is reported. In "-dx", reading d leaves optind at 1, so the unknown x is
        // named as "-dx"; after "-c file", element is 3, the argument following the file name.
        element = optind;
    }
    // Arguments left after the options are not reported: in "zinth name -d" reading stops at name
    // and debug stays 0.
    return o;
}

// The text is written by hand, apart from the option string and the record, so a changed option,
// default or limit (such as the 4096 and the bounds of -T) has to be changed here too.
void InitPrintHelp(std::FILE* out, const char* program) {
    std::fprintf(out, "usage: %s [options]\n", program);
    // Written with fputs, not as a format, so a percent sign in the text would need no doubling.
    std::fputs(
        "The film and video post-production workstation: pages in one X window, clips on the "
        "reels\n"
        "of a framestore. The operator's guide is docs/guide.md in the source tree.\n"
        "\n"
        "Options:\n"
        "  -a         audio-store clean-up\n"
        "  -c file    configuration file (in $ZINTH_HOME/cfg, without its extension)\n"
        "  -d         debug: names each module not built and more on the console\n"
        "  -f file    menu file (in $ZINTH_HOME/menu, without its extension)\n"
        "  -i         initialise the framestore partition\n"
        "  -k         frame cache off\n"
        "  -l         log append (the log is kept from the run before)\n"
        "  -L         log off\n"
        "  -m         mouse instead of tablet\n"
        "  -p n       use n processors\n"
        "  -r         reset the reels\n"
        "  -s         speed flag\n"
        "  -u uid     real user id (honoured only when the real user is root)\n"
        "  -v         initialise the framestore volume\n"
        "  -B         video output blanking off\n"
        "  -C         cursor shapes off\n"
        "  -F         install fonts\n"
        "  -T n       largest transfer chunk (100 < n < 65535, default 4096)\n"
        "  -P n       framestore partition n\n"
        "  -h         this help\n"
        "\n"
        "Environment:\n"
        "  ZINTH_HOME      the installation directory (required): configuration, menus, texts,\n"
        "                  framestore, setups, logs\n"
        "  ZINTH_CONFIG    the directory of configuration files (default $ZINTH_HOME/cfg)\n"
        "  ZINTH_MENU      another directory of menu definition files, read before\n"
        "                  $ZINTH_HOME/menu\n"
        "  ZINTH_RUN_DIR   the run directory of the framestore's shared arenas (default\n"
        "                  $XDG_RUNTIME_DIR/zinth, else /tmp/zinth-<uid>)\n"
        "  DISPLAY         the X display\n"
        "  KQ_DONT_CATCH_ERROR_SIGNALS   fatal signals left to the system (no report)\n"
        "  KQ_STATUS_TRACE               every failure prints its chain on the error stream\n"
        "  KQ_STATUS_ABORT               with KQ_STATUS_TRACE, a failure aborts\n"
        "  KQ_NO_SURFACE_OPTIMIZATION    1: surfaces of 3D scenes drawn without optimisation\n"
        "  WF_GAMMA, WF_JOB_NUM, USER, LOGNAME   written into the header of Wavefront files\n"
        "  NLSPATH, TDILANG, LANG, NLSDEBUG      where the TDI library finds its messages\n"
        "  Not read yet, their modules not being built: LIBIMPACT_SERIOUS_ERROR_DEBUG (video\n"
        "  boards), REMOTE_SAM and HOST (the audio server), SCSIVIDEO_CMD, SCSIVIDEO_DEBUG,\n"
        "  SCSIVIDEO_MASTER and ZUZ_HOME (the recording-hardware libraries).\n",
        out);
}

// Expects a record whose usage is set: the closing error line is printed in any case, and without
// a bad option it would name nothing.
void InitPrintUsage(std::FILE* out, const char* program, const ProgramOptions& o) {
    std::fprintf(out, "\n");
    std::fprintf(out, "usage : %s -[cdfiklmprvBCLP]\n\n", program);
    std::fprintf(out, "    -a\t\tsonic audiostore clean up\n");
    std::fprintf(out, "    -c file\tconfiguration file\n");
    std::fprintf(out, "    -d\t\tdebug ON\n");
    std::fprintf(out, "    -f file\tmenu file\n");
    std::fprintf(out, "    -i\t\tinitalise framestore partition\n");
    std::fprintf(out, "    -k\t\tframe caching OFF\n");
    // Chosen by logWasOn because logActive may already have been flipped by the options just read,
    // and the text has to describe what -l does from the starting state.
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
