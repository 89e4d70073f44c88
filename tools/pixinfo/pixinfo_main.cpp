// pixinfo: prints the header of one image file (format, size, channels, compression,
// orientation), trying every format unless one is named.
#include "imageio/imageio.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns the command line into one header query and prints the answer. main parses the options,
// maps a format name to an index, checks that the path exists and can be read, and passes the
// index by address to IM_InfoGet; -1 goes in when no format was named. Listings of the header go
// to stdout and refusals to stderr. The exit code is 0 only for help, or for a header that also
// passes the size check.
void format_printlist(std::FILE* out) {
    std::fprintf(out, "\t%s\n", "Supported formats (-f option):");
    for (int i = 0; i < IM_FILE_MAX; ++i)
        std::fprintf(out, "\t%s\n", IM_TypeName(i));
}

void usage_print(const char* name, std::FILE* out = stderr) {
    static const char* const lines[] = {"usage:\n",
                                        "\t%s [-f format] file\n",
                                        "\n",
                                        "\tIf file is an image, print info about it.\n",
                                        "\tIf no format is specified, all will be tried.\n",
                                        "\n",
                                        "Options:\n",
                                        "\t-f\tinput file format (default: all)\n",
                                        "\n"};
    // Each line is itself the format string and gets the name as its argument. Lines without %s
    // ignore it, and a literal percent sign added here would have to be doubled.
    for (const char* l : lines)
        std::fprintf(out, l, name);
    format_printlist(out);
}

// Returns the index whose type name equals the argument in any letter case, or -1. Scanning
// downward means the highest index wins if two names match.
int format_check(const char* name) {
    for (int i = IM_FILE_MAX - 1; i >= 0; --i)
        if (strcasecmp(name, IM_TypeName(i)) == 0) return i;
    return -1;
}

void info_print(int format, int width, int height, int channels, int compress, int orientation) {
    std::printf("Image format:\t%s\n", IM_TypeName(format));
    std::printf("Width:\t\t%d\n", width);
    std::printf("Height:\t\t%d\n", height);
    const char* c = IM_ChannelName(channels);
    const char* m = IM_CompressDescrip(compress);
    std::printf("Channels:\t%s\n", c ? c : "");
    std::printf("Compression:\t%s\n", m ? m : "");
    std::printf("Orientation:\t%s, %s\n",
                orientation & IM_ORIENT_TOPDOWN ? "top-to-bottom" : "bottom-to-top",
                orientation & IM_ORIENT_RIGHTLEFT ? "right-to-left" : "left-to-right");
}

} // namespace

int main(int argc, char** argv) {
    const char* slash = std::strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    int errors = 0, format = -1, opt;
    char word[128];
    bool help = false;
    while ((opt = getopt(argc, argv, "f:h")) != -1) {
        if (opt == 'h') {
            help = true;
        } else if (opt == 'f') {
            // The length test refuses 128 characters or more, which %127s would otherwise cut
            // short. An argument of blanks alone converts nothing and counts as an error too.
            if (std::strlen(optarg) >= sizeof word || std::sscanf(optarg, "%127s", word) != 1 ||
                (format = format_check(word)) < 0)
                ++errors;
        } else {
            ++errors;
        }
    }
    // Help is tested before the error count, so -h next to a bad option still prints to stdout and
    // returns 0.
    if (help) {
        usage_print(name, stdout);
        std::fputs("\n"
                   "Environment:\n"
                   "\tNLSPATH, TDILANG, LANG, NLSDEBUG\twhere the TDI library finds its messages\n"
                   "\n"
                   "\t-h\tthis help. The operator's guide is docs/guide.md in the source tree.\n",
                   stdout);
        return 0;
    }
    if (errors || argc - optind != 1) {
        usage_print(name);
        return 1;
    }
    const char* file = argv[optind];
    // Filled in before IM_InfoGet, which takes format by address and may change it, so the text
    // names the format that was asked for.
    char notThis[160] = "";
    if (format >= 0)
        std::snprintf(notThis, sizeof notThis, "File is not %s image format.\n",
                      IM_TypeName(format));
    struct stat st;
    if (::stat(file, &st) != 0) {
        std::fprintf(stderr, "\"%s\" does not seem to exist.\n", file);
        return 1;
    }
    if (::access(file, R_OK) != 0) {
        std::fprintf(stderr, "Cannot read \"%s\".\n", file);
        return 1;
    }
    std::printf("\n");
    std::printf("Filename:\t%s\n", file);
    // Flushed so that the file name comes out ahead of any message on unbuffered stderr when both
    // streams share a terminal.
    std::fflush(stdout);
    int width = 0, height = 0, channels = 0, compress = 0, orientation = 0;
    int r = IM_InfoGet(file, &format, &width, &height, &channels, &compress, &orientation, 1);
    auto refuse = [&](int code, const char* also) {
        const char* text = IM_ErrorStr(code);
        std::fprintf(stderr, "%s:  %s\n", argv[0], text ? text : "");
        std::fputs(also, stderr);
        if (const char* more = IM_ErrorSupplemental()) std::fprintf(stderr, "%s\n", more);
        return 1;
    };
    if (r != 0) return refuse(r, r != IM_ERR_UNKNOWN ? notThis : "");
    info_print(format, width, height, channels, compress, orientation);
    // The header is listed whatever it says; one that no reader can load is still a failure.
    std::fflush(stdout);
    if (int bad = IM_SizeCheck(width, height)) return refuse(bad, "");
    return 0;
}
