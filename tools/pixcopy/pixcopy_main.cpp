// pixcopy: copies one image file into another, converting on the way: file format, channel
// layout, compression, bits per sample, a source rectangle, a destination size (cropped, or
// resampled to fit with background margins) and input and output LUT files.
//
// Exit status: 0 success; 1 for usage errors and anything that leaves no output written;
// 2 when the read stopped early and the partial picture was written all the same.
#include "imageio/imageio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sched.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The zoom context that the row callbacks work in: one per channel pass, and bands of the
// passes run at the same time on threads of their own, so each thread reaches its own through
// `zoom`.
struct Zoom {
    const void* src = nullptr;
    void* dst = nullptr;
    int srcWidth = 0, srcHeight = 0, dstWidth = 0, dstHeight = 0;
    int spp = 3;
    int offset = 0;     // channel within the pixel: 0 red (or alpha), 1 green, 2 blue
    int background = 0; // the current channel's background sample
    int xmargin = 0, ymargin = 0;
    const uint8_t* const* rows = nullptr; // 8-bit source rows seen in the mapped file, if so
};
thread_local Zoom zoom;

// One channel of a row of three-sample pixels, widened: built for AVX2 and for the baseline,
// the one the processor runs chosen when the program loads, and vectorised (the build's -O2
// leaves the loop scalar, a fifth of a resize's time on one processor; vectorised it takes
// half as long). Clang (the fuzzing builds) builds the baseline only.
#if defined(__clang__)
#define PIXCOPY_ROWS
#else
#define PIXCOPY_ROWS __attribute__((target_clones("avx2", "default"), optimize("tree-vectorize")))
#endif
template <class T>
PIXCOPY_ROWS void Channel(uint16_t* __restrict row, const T* __restrict s, int width) {
    for (int x = 0; x < width; ++x)
        row[x] = s[size_t(x) * 3];
}

void filtergetrow8(uint16_t* row, int y) {
    const uint8_t* s = (zoom.rows ? zoom.rows[y]
                                  : static_cast<const uint8_t*>(zoom.src) +
                                        (size_t(y) * zoom.srcWidth) * zoom.spp) +
                       zoom.offset;
    Channel<uint8_t>(row, s, zoom.srcWidth);
}

void filtergetrow12(uint16_t* row, int y) {
    const uint16_t* s = static_cast<const uint16_t*>(zoom.src) +
                        (size_t(y) * zoom.srcWidth) * zoom.spp + zoom.offset;
    Channel<uint16_t>(row, s, zoom.srcWidth);
}

template <class T>
void PutRow(const uint16_t* row, int y) {
    T* d = static_cast<T*>(zoom.dst) + (size_t(zoom.ymargin + y) * zoom.dstWidth) * zoom.spp +
           zoom.offset;
    int inner = zoom.dstWidth - 2 * zoom.xmargin, x = 0;
    for (; x < zoom.xmargin; ++x)
        d[size_t(x) * zoom.spp] = T(zoom.background);
    for (int i = 0; i < inner; ++i, ++x)
        d[size_t(x) * zoom.spp] = T(row[i]);
    for (; x < zoom.dstWidth; ++x)
        d[size_t(x) * zoom.spp] = T(zoom.background);
}

void filterputrow8(uint16_t* row, int y) {
    PutRow<uint8_t>(row, y);
}
void filterputrow12(uint16_t* row, int y) {
    PutRow<uint16_t>(row, y);
}

template <class T>
void FillYMargins(int r, int g, int b, int a, void* colour, void* alpha) {
    for (int band = 0; band < 2; ++band) {
        int from = band == 0 ? 0 : zoom.dstHeight - zoom.ymargin;
        for (int y = from; y < from + zoom.ymargin; ++y) {
            T* c = static_cast<T*>(colour) + size_t(y) * zoom.dstWidth * 3;
            T* al = alpha ? static_cast<T*>(alpha) + size_t(y) * zoom.dstWidth * 3 : nullptr;
            for (int x = 0; x < zoom.dstWidth; ++x) {
                c[3 * size_t(x)] = T(r);
                c[3 * size_t(x) + 1] = T(g);
                c[3 * size_t(x) + 2] = T(b);
                if (al) al[3 * size_t(x)] = T(a);
            }
        }
    }
}
void fill_ymargins8(int r, int g, int b, int a, void* colour, void* alpha) {
    FillYMargins<uint8_t>(r, g, b, a, colour, alpha);
}
void fill_ymarginsRGB12(int r, int g, int b, int a, void* colour, void* alpha) {
    FillYMargins<uint16_t>(r, g, b, a, colour, alpha);
}

void format_printlist(std::FILE* out) {
    std::fprintf(out, "\t%s\n", "Supported formats (-f option):");
    for (int i = 0; i < IM_FILE_MAX; ++i)
        std::fprintf(out, "\t%s\n", IM_TypeName(i));
}

void compress_printlist(std::FILE* out) {
    std::fprintf(out, "\t%-24s%s\n", "Compression:", "-m option:");
    for (int i = -1; i <= 2; ++i)
        std::fprintf(out, "\t%-24s%s\n", IM_CompressDescrip(i), IM_CompressName(i));
}

void usage_print(const char* name, std::FILE* out = stderr) {
    static const char* const lines[] = {
        "usage:\n",
        "\t%s\t[-f format] [-c chan] [-m compress] [-o x,y] [-s width,height]\n",
        "\t\t[-d width,height] [-l inlut] [-w outlut] [-v] [-b r,g,b,a]\n",
        "\t\t[-i nbit] [-e nbit] [-k croptype] [-q zoomqual] [-t] infile outfile\n",
        "\n",
        "\tCopy image file and convert its format.\n",
        "\n",
        "Options:\n",
        "\t-f\toutput file format (default: same as input)\n",
        "\t-c\toutput channel format: BW, RGB, or RGBA (default: same as input)\n",
        "\t-m\toutput compression (default: same as input)\n",
        "\t-o\t(x,y) source origin in infile (default: (0,0))\n",
        "\t-s\tsource width and height in infile (default: whole file)\n",
        "\t-d\tdestination width and height (default: source width and height)\n",
        "\t-l\tMap input pixels through look-up tables in file \"inlut\"\n",
        "\t\t(default: no mapping)\n",
        "\t-w\tMap output pixels through look-up tables in file \"outlut\"\n",
        "\t\t(default: no mapping)\n",
        "\t-v\tverbose (default: non-verbose)\n",
        "\t-i\tnumber of bits per pixel in internal buffer, 8 or 12 (default: 8)\n",
        "\t-e\tnumber of bits per pixel in output image (default: 8)\n",
        "\t-b\tset r,g,b,a background colour, relative to output bits per pixel\n",
        "\t\t(default: 0,0,0,0)\n",
        "\t-k\tcropping type, \"crop\", \"fit\" or \"fitall\" (default: \"crop\")\n",
        "\t-q\tzoom quality, \"coarse\", \"medium\" or \"quality\"\n",
        "\t\t(default: \"quality\")\n",
        "\t-t\tuse 12 LSBs of 16 bit SGI files (default: use 12 MSBs)\n",
        "\n",
    };
    for (const char* l : lines)
        std::fprintf(out, l, name);
    format_printlist(out);
    std::fprintf(out, "\n");
    compress_printlist(out);
}

int format_check(const char* s) {
    for (int i = IM_FILE_MAX - 1; i >= 0; --i)
        if (strcasecmp(s, IM_TypeName(i)) == 0) return i;
    return -1;
}
int channel_check(const char* s) {
    for (int i = 0; i <= 2; ++i)
        if (strcasecmp(s, IM_ChannelName(i)) == 0) return i;
    return -1;
}
int compress_check(const char* s) {
    for (int i = -1; i <= 2; ++i)
        if (strcasecmp(s, IM_CompressName(i)) == 0) return i;
    return -2;
}
int croptype_check(const char* s) {
    static const char* const names[] = {"crop", "fit", "fitall"};
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(s, names[i]) == 0) return i;
    return -1;
}
int zoomqual_check(const char* s) {
    if (strcasecmp(s, "coarse") == 0) return 0;
    if (strcasecmp(s, "medium") == 0) return 2;
    if (strcasecmp(s, "quality") == 0) return 4;
    return -1;
}

// Whether the read stopped before the whole picture was in.
bool g_readShort = false;

// The read's message: the library's, or `said` where the read ran on another thread.
void read_report(int code, const char* said = nullptr) {
    if (code == 0) return;
    if (code == IM_ERR_EMPTY) {
        std::fprintf(stderr, "No image created.  (Parameters result in NULL input image.)\n");
        std::exit(1);
    }
    if (code == IM_WARN_LUTSHORT || code == IM_WARN_LUTCOUNT) {
        std::fprintf(stderr, "Warning:  %s\n", IM_ErrorStr(code));
        return;
    }
    const char* text = IM_ErrorStr(code);
    if (const char* more = said ? (said[0] ? said : nullptr) : IM_ErrorSupplemental())
        std::fprintf(stderr, "Warning:  Error trying to read image: %s.  %s\n", text ? text : "",
                     more);
    else
        std::fprintf(stderr, "Warning:  Error trying to read image: %s.\n", text ? text : "");
    g_readShort = true;
}

void write_report(int code, int compress, int format) {
    if (code == 0) return;
    if (code == IM_ERR_EMPTY) {
        std::fprintf(stderr, "No image created.  (Parameters result in NULL output image.)\n");
        std::exit(1);
    }
    if (code == IM_ERR_COMPRESS) {
        // Nothing was written: a failure, whatever the exit status of old said.
        const char* d = IM_CompressDescrip(compress);
        std::fprintf(stderr, "Sorry, %s compression is not supported for %s output file.\n",
                     d ? d : "this", IM_TypeName(format));
        std::exit(1);
    }
    if (code == IM_WARN_LUTSHORT || code == IM_WARN_LUTCOUNT) {
        std::fprintf(stderr, "Warning:  %s\n", IM_ErrorStr(code));
        return;
    }
    const char* text = IM_ErrorStr(code);
    std::fprintf(stderr, "Error trying to create image: %s\n", text ? text : "");
    if (const char* more = IM_ErrorSupplemental()) std::fprintf(stderr, "%s\n", more);
    std::exit(1);
}

// Reads a LUT file and installs it; exits 1 with the reader's message on failure.
void LoadLut(const char* file, bool input) {
    IMLutSet* set = nullptr;
    int line = 0;
    OutsideFileStatus refusal;
    int r = IMLutGet(file, &set, &line, &refusal);
    if (r != 0) {
        if (r == IMLUT_REFUSED)
            std::fprintf(stderr, "Error:  %s: \"%s\": %s.\n", IMLutErrorStr(r), file,
                         refusal.words.c_str());
        else if (line == 0)
            std::fprintf(stderr, "Error:  %s: \"%s\".\n", IMLutErrorStr(r), file);
        else
            std::fprintf(stderr, "Error:  %s: line %d in \"%s\".\n", IMLutErrorStr(r), line, file);
        std::exit(1);
    }
    int ok = input ? IM_Read_LUT(set) : IM_Write_LUT(set);
    IMLutFree(&set);
    if (!ok) {
        std::fprintf(stderr, input ? "Error:  Unable to set-up input LUT.\n"
                                   : "Error:  Unable to set-up output LUT.\n");
        std::exit(1);
    }
}

// The processors this process may run on.
int Processors() {
    cpu_set_t cpus;
    if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return std::max(CPU_COUNT(&cpus), 1);
}

// A zeroed pixel buffer of width x height pixels of three samples (bytes at 8 bits, words at
// 12). Mapped fresh, it comes as untouched zero pages, so nothing is written twice; asked for
// in huge pages, a 4K frame costs a few dozen page faults instead of ten thousand. The first
// touch of fresh memory is still the dearest step of a plain copy (the kernel clears every
// page, and under a hypervisor each page is first backed then): with more processors at hand,
// the pages are faulted in by several of them at once, in slices of their own. A buffer that the
// resize's threads fill (`filled`) is left to them: each faults in the small pages of its own
// rows as it writes them, at once with the others and with the work, where faulting in a
// frame's few huge pages first held the resize up by up to 10 ms.
struct Buffer {
    void* p = nullptr;
    size_t bytes = 0;
    Buffer() = default;
    Buffer(int width, int height, int bits, int procs, bool filled = false) {
        bytes = size_t(width) * size_t(height) * 3 * (bits == 8 ? 1 : 2);
        void* m =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) {
            std::fprintf(stderr, "Error: Cannot allocate memory for a %dx%d picture.\n", width,
                         height);
            std::exit(1);
        }
        p = m;
        if (filled) return;
        ::madvise(m, bytes, MADV_HUGEPAGE); // a hint: refused, the pages are only smaller
        constexpr size_t kStep = size_t(2) << 20, kAhead = size_t(8) << 20;
        // Four at most: a 4K frame is a score of huge pages, which four processors fault in
        // in 2 ms, while a dozen contend for the kernel's page allocator and take from 4 to
        // 50 ms.
        constexpr int kFaulters = 4;
        if (bytes >= kAhead && procs > 1) {
            const int steps = int((bytes + kStep - 1) / kStep);
            IM_RunJobs(steps, std::min(procs, kFaulters), [&](int i) {
                const size_t at = size_t(i) * kStep;
                // An older kernel refuses: the pages then fault in as they are used.
                ::madvise(static_cast<char*>(m) + at, std::min(kStep, bytes - at),
                          MADV_POPULATE_WRITE);
            });
        }
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() {
        if (p) ::munmap(p, bytes);
    }
    void swap(Buffer& o) {
        std::swap(p, o.p);
        std::swap(bytes, o.bytes);
    }
    void clear() {
        if (p) std::memset(p, 0, bytes);
    }
};

// The bands of a resize being made on the pool while the file is written: before the write
// reads a row it waits for that row's band, every channel of it.
struct BandsMade {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> passesLeft; // per band
    int rows = 0, bands = 1, margin = 0;
    int First(int b) const { return int(int64_t(rows) * b / bands); }
};
BandsMade* g_made = nullptr;

void WaitForRow(int row) {
    BandsMade& m = *g_made;
    const int r = row - m.margin;
    if (r < 0 || r >= m.rows) return; // background rows, filled before
    int b = int(int64_t(r) * m.bands / m.rows);
    while (b + 1 < m.bands && m.First(b + 1) <= r)
        ++b;
    while (b > 0 && m.First(b) > r)
        --b;
    std::unique_lock<std::mutex> hold(m.lock);
    m.changed.wait(hold, [&] { return m.passesLeft[size_t(b)] == 0; });
}

// The read on every processor. A band that failed may have let later bands fill rows that a
// read on one processor leaves empty: the picture is then read again as one processor reads
// it, so that what is written is the same whatever the processors.
int ReadAll(const char* file, int type, IMImageRecord* rec, int x, int y, const IMRect* src,
            int procs, Buffer& colour, Buffer& alpha) {
    int r = IM_ReadRectThreads(file, type, rec, x, y, src, procs);
    if (procs > 1 && r != 0 && r != IM_WARN_LUTSHORT && r != IM_WARN_LUTCOUNT) {
        colour.clear();
        alpha.clear();
        r = IM_ReadRect(file, type, rec, x, y, src);
    }
    return r;
}

// The rows of a picture being read on other threads while it is written: before the write
// takes a row it waits for the read to have done it. The first band done says what the read
// found (channels, compression, depths), which the write needs before it starts.
struct RowsRead {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> done; // per frame row
    bool any = false;
    IMImageRecord found{};
    void Done(int first, int rows, const IMImageRecord& band) {
        std::lock_guard<std::mutex> hold(lock);
        for (int r = std::max(first, 0); r < first + rows && r < int(done.size()); ++r)
            done[size_t(r)] = 1;
        if (!any) found = band;
        any = true;
        changed.notify_all();
    }
};
RowsRead* g_read = nullptr;

void WaitForReadRow(int row) {
    RowsRead& m = *g_read;
    std::unique_lock<std::mutex> hold(m.lock);
    m.changed.wait(hold,
                   [&] { return row < 0 || row >= int(m.done.size()) || m.done[size_t(row)]; });
}

// A mapped input file cut short by another program while it is resized: its missing pages
// raise SIGBUS. Said as a failed read; the output half written is removed, the target is left
// as it was.
void InputShrank(int) {
    static const char text[] = "Error trying to read image: the file was cut short while it "
                               "was read.\n";
    if (const char* temp = IM_WritingFile(); temp[0]) ::unlink(temp);
    ssize_t said = ::write(2, text, sizeof text - 1);
    (void)said;
    ::_exit(1);
}

} // namespace

int main(int argc, char** argv) {
    const char* slash = std::strrchr(argv[0], '/');
    const char* name = slash ? slash + 1 : argv[0];
    int outFormat = -1, chan = -1, compress = -2, ibits = 8, ebits = 8;
    int bg[4] = {0, 0, 0, 0};
    int crop = 0, quality = 4, ox = 0, oy = 0, sw = 0, sh = 0, dw = 0, dh = 0;
    bool haveSize = false, haveDest = false, verbose = false;
    char inLut[128] = "", outLut[128] = "";
    int errors = 0, opt;
    bool help = false;
    char word[128];
    // A word that fits the 128-byte buffers, or nothing.
    auto takeWord = [](const char* arg, char* into) {
        return std::strlen(arg) < 128 && std::sscanf(arg, "%127s", into) == 1;
    };
    while ((opt = getopt(argc, argv, "e:b:i:f:s:d:o:c:m:l:w:k:q:tvh")) != -1) {
        int a = 0, b = 0, c = 0, d = 0;
        switch (opt) {
        case 'h':
            help = true;
            break;
        case 'f':
            if (!takeWord(optarg, word) || (outFormat = format_check(word)) < 0) {
                std::fprintf(stderr, "Error:  Missing or invalid -f file format.\n");
                ++errors;
            }
            break;
        case 'c':
            if (!takeWord(optarg, word) || (chan = channel_check(word)) < 0) {
                std::fprintf(stderr, "Error:  Missing or invalid -c channel type.\n");
                ++errors;
            }
            break;
        case 'm':
            if (!takeWord(optarg, word) || (compress = compress_check(word)) < -1) {
                std::fprintf(stderr, "Error:  Missing or invalid -m compression format.\n");
                ++errors;
            }
            break;
        case 'o':
            if (std::sscanf(optarg, "%d,%d", &a, &b) != 2 || a < 0 || b < 0) {
                std::fprintf(stderr, "Error:  invalid -o x,y offset.\n");
                ++errors;
            } else {
                ox = a;
                oy = b;
            }
            break;
        case 's':
            if (std::sscanf(optarg, "%d,%d", &a, &b) != 2 || a <= 0 || b <= 0) {
                std::fprintf(stderr, "Error:  invalid -s width,height.\n");
                ++errors;
            } else {
                sw = a;
                sh = b;
                haveSize = true;
            }
            break;
        case 'd':
            if (std::sscanf(optarg, "%d,%d", &a, &b) != 2 || a <= 0 || b <= 0 || a > 32767 ||
                b > 32767) {
                std::fprintf(stderr, "Error:  invalid -d width,height.\n");
                ++errors;
            } else {
                dw = a;
                dh = b;
                haveDest = true;
            }
            break;
        case 'l':
            if (!takeWord(optarg, inLut)) {
                std::fprintf(stderr, "Error:  Missing or invalid -l input LUT file.\n");
                ++errors;
            }
            break;
        case 'w':
            if (!takeWord(optarg, outLut)) {
                std::fprintf(stderr, "Error:  Missing or invalid -w output LUT file.\n");
                ++errors;
            }
            break;
        case 'v':
            verbose = true;
            break;
        case 'b':
            if (std::sscanf(optarg, "%d,%d,%d,%d", &a, &b, &c, &d) != 4 || a < 0 || b < 0 ||
                c < 0 || d < 0) {
                std::fprintf(stderr, "Error: Missing or invalid -b r,g,b,a background colour.\n");
                ++errors;
            } else {
                bg[0] = a;
                bg[1] = b;
                bg[2] = c;
                bg[3] = d;
            }
            break;
        case 'i':
            if (std::sscanf(optarg, "%d", &a) != 1 || (a != 8 && a != 12)) {
                std::fprintf(
                    stderr,
                    "Error: Missing or invalid -i internal bit count,\n       Must be 8 or 12\n");
                ++errors;
            } else {
                ibits = a;
            }
            break;
        case 'e':
            if (std::sscanf(optarg, "%d", &a) != 1) {
                std::fprintf(stderr, "Error: Missing or invalid -e external bit count.\n");
                ++errors;
            } else {
                ebits = a;
            }
            break;
        case 'k':
            if (!takeWord(optarg, word) || (crop = croptype_check(word)) < 0) {
                std::fprintf(stderr, "Error: Missing or invalid -k crop type.\n");
                ++errors;
            }
            break;
        case 'q':
            if (!takeWord(optarg, word) || (quality = zoomqual_check(word)) < 0) {
                std::fprintf(stderr, "Error: Missing or invalid -q zoom quality.\n");
                ++errors;
            }
            break;
        case 't':
            IM_SGISet12LSB(1);
            break;
        default:
            ++errors;
            break;
        }
    }
    if (help) {
        usage_print(name, stdout);
        std::fputs("\n"
                   "Environment:\n"
                   "\tWF_GAMMA, WF_JOB_NUM, USER, LOGNAME\twritten into Wavefront file headers\n"
                   "\tNLSPATH, TDILANG, LANG, NLSDEBUG\twhere the TDI library finds its messages\n"
                   "\n"
                   "\t-h\tthis help. The operator's guide is docs/guide.md in the source tree.\n",
                   stdout);
        return 0;
    }
    for (int v : bg)
        if (v >= (1 << ibits)) {
            std::fprintf(stderr, "Error: invalid -b r,g,b,a background colour.\n");
            ++errors;
            break;
        }
    if (errors || argc - optind != 2) {
        usage_print(name);
        return 1;
    }
    const char* infile = argv[optind];
    const char* outfile = argv[optind + 1];

    if (inLut[0]) LoadLut(inLut, true);
    if (outLut[0]) LoadLut(outLut, false);

    struct stat st;
    if (::stat(infile, &st) != 0) {
        std::fprintf(stderr, "\"%s\" does not seem to exist.\n", infile);
        return 1;
    }
    if (::access(infile, R_OK) != 0) {
        std::fprintf(stderr, "Cannot read \"%s\".\n", infile);
        return 1;
    }
    IM_Verbose(verbose ? 1 : 0);
    int inFormat = -1, iw = 0, ih = 0, ichan = 0, icomp = 0, iorient = 0;
    int r = IM_InfoGet(infile, &inFormat, &iw, &ih, &ichan, &icomp, &iorient, 0);
    if (r == 0) r = IM_SizeCheck(iw, ih);
    if (r) {
        std::fprintf(stderr, "Cannot access input image file: %s\n", IM_ErrorStr(r));
        if (const char* more = IM_ErrorSupplemental()) std::fprintf(stderr, "%s\n", more);
        return 1;
    }
    if (outFormat < 0) outFormat = inFormat;

    IMImageRecord rec;
    rec.channels = int16_t(chan);
    rec.frameBits = ibits;
    rec.fileBits = 0;
    rec.bufFmt = 0;

    if (!haveSize) {
        sw = iw;
        sh = ih;
    } else if (int64_t(ox) + sw > iw || int64_t(oy) + sh > ih) {
        std::fprintf(stderr, "Error: source region exceeds source image limits.\n");
        return 1;
    }
    if (!haveDest) {
        dw = sw;
        dh = sh;
    }
    if (sw < 1 || sh < 1 || sw > 32767 || sh > 32767) {
        std::fprintf(stderr, "No image created.  (Parameters result in NULL input image.)\n");
        return 1;
    }

    // An alpha buffer only when alpha is read: asked for, or what the file holds.
    const bool needAlpha = chan == IM_CHAN_RGBA || (chan < 0 && ichan == IM_CHAN_RGBA);
    const int procs = Processors();
    Buffer colour, alpha, source, sourceAlpha;
    IMRowView mapped; // the input, seen in place by the resize until its last band is made
    // The resize's bands and the threads making them, alive until the file is written.
    BandsMade made;
    std::vector<Zoom> passes;
    std::function<void(int)> zoomJob;
    std::atomic<int> nextJob{0};
    std::unique_ptr<IMThreadTree> zoomers;
    // A plain copy into an uncompressed SGI file on more than one processor is written band by
    // band as it is read: the write overlaps the read, and the whole picture never needs fresh
    // memory of its own. Where that cannot be done it is read whole, then written.
    if (crop == 0 && dw == sw && dh == sh) {
        IMImageRecord copy = rec;
        copy.width = int16_t(sw);
        copy.height = int16_t(sh);
        IMRect src{ox, oy, sw, sh};
        if (IM_CopyRectThreads(infile, inFormat, &copy, &src, outfile, outFormat, compress, ebits,
                               procs) == 0)
            return 0;
    }
    if (crop == 0) {
        Buffer(dw, dh, ibits, procs).swap(colour);
        if (needAlpha) Buffer(dw, dh, ibits, procs).swap(alpha);
        rec.colour = colour.p;
        rec.alpha = alpha.p;
        rec.width = int16_t(dw);
        rec.height = int16_t(dh);
        IM_Read_BackgroundON(bg[0], bg[1], bg[2], bg[3]);
        IMRect src{ox, oy, sw, sh};
        const int x = (dw - sw) / 2, y = (dh - sh) / 2;
        if (procs > 1) {
            // The file is written as its rows come in, from the bottom up, while the other
            // processors read the bands above. Should the read fail, the picture is read again
            // as one processor reads it and written again, so that the file is the same
            // whatever the processors.
            RowsRead read;
            read.done.assign(size_t(dh), 0);
            g_read = &read;
            IMImageRecord reading = rec;
            int got = 0;
            char message[256] = "";
            std::thread reader([&] {
                got = IM_ReadRectThreadsDone(infile, inFormat, &reading, x, y, &src, procs - 1,
                                             [&](int first, int rows, const IMImageRecord& band) {
                                                 read.Done(first, rows, band);
                                             });
                if (const char* more = IM_ErrorSupplemental())
                    std::snprintf(message, sizeof message, "%s", more);
            });
            {
                std::unique_lock<std::mutex> hold(read.lock);
                read.changed.wait(hold, [&] { return read.any; });
                rec.channels = read.found.channels;
                rec.compress = read.found.compress;
                rec.fileBits = read.found.fileBits;
                rec.bufFmt = read.found.bufFmt;
            }
            IMImageRecord out = rec;
            if (compress >= -1) out.compress = compress;
            out.fileBits = ebits;
            IMRect all{0, 0, dw, dh};
            IM_Write_RowWait(WaitForReadRow);
            int written = IM_WriteRectThreads(outfile, outFormat, &out, &all, procs);
            IM_Write_RowWait(nullptr);
            reader.join();
            rec.channels = reading.channels;
            rec.compress = reading.compress;
            rec.fileBits = reading.fileBits;
            rec.bufFmt = reading.bufFmt;
            if (got != 0 && got != IM_WARN_LUTSHORT && got != IM_WARN_LUTCOUNT) {
                colour.clear();
                alpha.clear();
                read_report(IM_ReadRect(infile, inFormat, &rec, x, y, &src));
                out = rec;
                if (compress >= -1) out.compress = compress;
                out.fileBits = ebits;
                written = IM_WriteRectThreads(outfile, outFormat, &out, &all, procs);
            } else {
                read_report(got, message);
            }
            write_report(written, out.compress, outFormat);
            return g_readShort ? 2 : 0;
        }
        read_report(ReadAll(infile, inFormat, &rec, x, y, &src, procs, colour, alpha));
    } else {
        float xs = float(dw) / float(sw), ys = float(dh) / float(sh);
        int hm = 0, vm = 0;
        if (crop == 2) {
            if (xs < ys) {
                int v = int(std::floor(float(sw) - float(dw) / ys));
                ox += v / 2;
                sw -= v;
            } else {
                int v = int(std::floor(float(sh) - float(dh) / xs));
                oy += v / 2;
                sh -= v;
            }
        } else if (ys < xs) {
            hm = (dw - int(std::floor(float(sw) * ys))) / 2;
        } else {
            vm = (dh - int(std::floor(float(sh) * xs))) / 2;
        }
        sw = std::max(sw, 1);
        sh = std::max(sh, 1);
        rec.width = int16_t(sw);
        rec.height = int16_t(sh);
        IMRect src{ox, oy, sw, sh};
        // Rows the file holds as the resize reads them are seen in place: the dearest part
        // of reading a big picture is the kernel preparing the fresh memory it goes into.
        if (!needAlpha && IM_MapRect(infile, inFormat, &rec, &src, &mapped) == 0) {
            struct sigaction bus {};
            bus.sa_handler = InputShrank;
            ::sigaction(SIGBUS, &bus, nullptr);
        } else {
            Buffer(sw, sh, ibits, procs).swap(colour);
            if (needAlpha) Buffer(sw, sh, ibits, procs).swap(alpha);
            rec.colour = colour.p;
            rec.alpha = alpha.p;
            read_report(ReadAll(infile, inFormat, &rec, 0, 0, &src, procs, colour, alpha));
        }

        Buffer dcolour(dw, dh, ibits, procs, true), dalpha;
        if (needAlpha) Buffer(dw, dh, ibits, procs, true).swap(dalpha);
        const bool wide = ibits == 12;
        const int scale = wide ? 16 : 1;
        Zoom base;
        base.srcWidth = sw;
        base.srcHeight = sh;
        base.dstWidth = dw;
        base.dstHeight = dh;
        base.xmargin = hm;
        base.ymargin = vm;
        if (mapped.map) base.rows = mapped.rows.data();
        IMZoomGetRow get = wide ? filtergetrow12 : filtergetrow8;
        IMZoomPutRow put = wide ? filterputrow12 : filterputrow8;
        int zw = dw - 2 * hm, zh = dh - 2 * vm;
        int top = wide ? 65535 : 255;
        // Blue, green and red of the colour buffer, then alpha; alpha only when it is written.
        // The passes share no sample and every band of rows comes out as it does in the whole,
        // so the passes are cut into bands of rows, handed out to one thread per processor.
        auto pass = [&](void* from, void* to, int offset, int background) {
            Zoom z = base;
            z.src = from;
            z.dst = to;
            z.offset = offset;
            z.background = background * scale;
            passes.push_back(z);
        };
        for (int o : {2, 1, 0})
            pass(colour.p, dcolour.p, o, bg[o]);
        if (rec.channels == IM_CHAN_RGBA && alpha.p) pass(alpha.p, dalpha.p, 0, bg[3]);
        const int npass = int(passes.size());
        zoom = base;
        if (vm != 0) {
            if (wide)
                fill_ymarginsRGB12(bg[0] * 16, bg[1] * 16, bg[2] * 16, bg[3] * 16, dcolour.p,
                                   dalpha.p);
            else
                fill_ymargins8(bg[0], bg[1], bg[2], bg[3], dcolour.p, dalpha.p);
        }
        // Four channel bands a processor, of 16 rows at least: a preempted thread holds up
        // little, and the first bands are made soon, so that the write starts early (with
        // two, a 4K to 2K shrink on 13 processors made its first band only with its first
        // third). The bands are made from the bottom up, every channel of one before the next,
        // so that the write, which takes the rows from the bottom, rarely waits.
        made.rows = zh;
        made.margin = vm;
        made.bands = std::clamp((4 * procs + npass - 1) / npass, 1, std::max(zh / 16, 1));
        made.passesLeft.assign(size_t(made.bands), npass);
        const int jobs = npass * made.bands;
        zoomJob = [&, npass, get, put, sw, sh, zw, zh, top](int job) {
            const int b = job / npass;
            zoom = passes[size_t(job % npass)];
            const int first = made.First(b), last = made.First(b + 1);
            IM_FilterZoomRows(get, put, sw, sh, zw, zh, quality, 1.0f, top, first, last - first);
            std::lock_guard<std::mutex> hold(made.lock);
            if (--made.passesLeft[size_t(b)] == 0) made.changed.notify_all();
        };
        // On more than one processor the resize goes on while the file is written, on the
        // other processors; on one it is finished first.
        if (procs > 1)
            zoomers = std::make_unique<IMThreadTree>(std::min(procs, jobs + 1) - 1, [&, jobs](int) {
                for (int job; (job = nextJob.fetch_add(1)) < jobs;)
                    zoomJob(job);
            });
        if (!zoomers || !zoomers->Started()) {
            for (int job; (job = nextJob.fetch_add(1)) < jobs;)
                zoomJob(job);
        } else {
            g_made = &made;
            IM_Write_RowWait(WaitForRow);
        }
        colour.swap(dcolour);
        alpha.swap(dalpha);
        source.swap(dcolour); // read by the resize until its last band is made
        sourceAlpha.swap(dalpha);
        rec.colour = colour.p;
        rec.alpha = alpha.p;
        rec.width = int16_t(dw);
        rec.height = int16_t(dh);
    }

    if (compress >= -1) rec.compress = compress;
    rec.fileBits = ebits;
    IMRect all{0, 0, dw, dh};
    const int written = IM_WriteRectThreads(outfile, outFormat, &rec, &all, procs);
    if (zoomers) zoomers->Join();
    write_report(written, rec.compress, outFormat);
    return g_readShort ? 2 : 0;
}
