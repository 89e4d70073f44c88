// framepush: writes a numbered series of image files, one per frame, into a clip of the
// framestore beside the running program, retrying while the framestore is busy.
//
// Stopping a push: an interrupt, a hang-up or a termination signal ends it as any failure does
// (status 1) once the frame in hand is written, and the frames written so far stay in the clip,
// published by the clip library's exit handler; the operator finds them on the clip's library and
// can delete them there. A push killed outright (SIGKILL, a crash) cannot publish anything: it
// leaves no clip file, and its frames come free when the partition's map is next rebuilt (when
// every program has let go of the volume).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clipio/clipio.h"
#include "imageio/imageio.h"

namespace {

constexpr size_t kNameBytes = 1040;

volatile std::sig_atomic_t gStopSignal = 0;

void OnStop(int sig) {
    gStopSignal = sig;
}

// Without SA_RESTART, so that a wait (the busy retry's sleep, a blocked open) ends at once.
void CatchStopSignals() {
    struct sigaction sa = {};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

// 1 after saying so when a stop signal came: the caller ends the push.
int Stopped(const char* program, const char* clip) {
    if (!gStopSignal) return 0;
    std::fprintf(stderr, "%s: stopped by signal %d; the frames written so far stay in clip %s\n",
                 program, int(gStopSignal), clip);
    return 1;
}

// The pattern holds exactly one integer conversion (flags, width, then d or i), and "%%"
// otherwise: it is never handed to printf as it stands.
bool PatternValid(const char* pattern) {
    int conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ 0#", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p != 'd' && *p != 'i') return false;
        ++conversions;
    }
    return conversions == 1;
}

// The file name of a frame; false when it does not fit the name buffer.
bool BuildName(char* out, const char* pattern, int frame) {
    const int n = std::snprintf(out, kNameBytes, pattern, frame); // pattern checked above
    return n >= 0 && size_t(n) < kNameBytes;
}

bool ParseFrame(const char* s, int* out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno || *end || v < SHRT_MIN || v > SHRT_MAX) return false;
    *out = int(v);
    return true;
}

void Put16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}

// Reads one image file into the frame buffer in the layout of the depth code; -1 on failure.
int ReadSgi(const char* name, uint8_t* frame, int width, int height, int depth) {
    // The SGI driver of the image library reads the files.
    int type = IM_FILE_SGI, w = 0, h = 0, channels = 0, compress = 0, orient = 0;
    if (IM_InfoGet(name, &type, &w, &h, &channels, &compress, &orient, 0) != IM_OK) return -1;
    if (IM_NumChans(channels) < 3) {
        std::fprintf(stderr, "%s is not an RGB File\n", name);
        return -1;
    }
    if (w != width || h != height) {
        std::fprintf(stderr, "%s dimensions do not match Framestore\n", name);
        std::fprintf(stderr, "%d X %d vs %d X %d\n", w, h, width, height);
        return -1;
    }
    std::vector<uint16_t> pixels(size_t(w) * size_t(h) * 3);
    IMImageRecord image;
    image.colour = pixels.data();
    image.width = int16_t(w);
    image.height = int16_t(h);
    image.channels = IM_CHAN_RGB;
    image.frameBits = 12;
    if (IM_Read(name, type, &image, 0, 0) != IM_OK) return -1;
    const bool wide = image.fileBits > 8;
    if (!wide && (depth == 128 || depth == 134)) {
        std::fprintf(stderr, "cannot import 8 bit image into 12 bit framestore\n");
        return -1;
    }
    if (wide && (depth == 3 || depth == 130)) {
        std::fprintf(stderr, "cannot import 12 bit image into 8 bit framestore\n");
        return -1;
    }
    // Byte samples come back widened by replication: the high byte is the file's byte.
    const size_t n = size_t(w) * size_t(h);
    const uint16_t* s = pixels.data();
    for (size_t i = 0; i < n; ++i, s += 3) {
        switch (depth) {
        case 3:
            frame[3 * i] = uint8_t(s[2] >> 8);
            frame[3 * i + 1] = uint8_t(s[1] >> 8);
            frame[3 * i + 2] = uint8_t(s[0] >> 8);
            break;
        case 130:
            frame[3 * i] = uint8_t(s[0] >> 8);
            frame[3 * i + 1] = uint8_t(s[1] >> 8);
            frame[3 * i + 2] = uint8_t(s[2] >> 8);
            break;
        case 128: // the first word is not written
            Put16(frame + 8 * i + 2, s[2]);
            Put16(frame + 8 * i + 4, s[1]);
            Put16(frame + 8 * i + 6, s[0]);
            break;
        case 134:
            Put16(frame + 6 * i, s[0]);
            Put16(frame + 6 * i + 2, s[1]);
            Put16(frame + 6 * i + 4, s[2]);
            break;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf(
            "usage : %s clipname filename [ start stop ]\n"
            "\n"
            "Writes the numbered image files filename (a pattern such as shot_%%04d.sgi) from "
            "frame\n"
            "start to frame stop (default 1 to 1) into the clip clipname of the framestore, "
            "whether\n"
            "zinth runs or not; the Clip library page takes it in when it next picks the library.\n"
            "\n"
            "Environment:\n"
            "  ZINTH_HOME      the installation directory (default "
            "${XDG_DATA_HOME:-~/.local/share}/zinth)\n"
            "  ZINTH_CONFIG    the directory of configuration files (default $ZINTH_HOME/cfg)\n"
            "  ZINTH_RUN_DIR   the run directory of the framestore's shared arenas, as zinth's\n"
            "\n"
            "  -h, --help      this help. The operator's guide is docs/guide.md in the source "
            "tree.\n",
            argv[0]);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage : %s clipname filename [ start stop ]\n", argv[0]);
        return 1;
    }
    const char* pattern = argv[2];
    char name[kNameBytes];
    if (!PatternValid(pattern)) {
        std::fprintf(stderr,
                     "%s: the file name pattern needs exactly one integer conversion "
                     "(such as %%04d) and no other\n",
                     argv[0]);
        return 1;
    }
    int start = 1, stop = 1;
    if ((argc > 3 && !ParseFrame(argv[3], &start)) || (argc > 4 && !ParseFrame(argv[4], &stop))) {
        std::fprintf(stderr, "%s: start and stop are frame numbers from %d to %d\n", argv[0],
                     SHRT_MIN, SHRT_MAX);
        return 1;
    }
    for (int f : {start, stop})
        if (!BuildName(name, pattern, f)) {
            std::fprintf(stderr, "%s: the file names of this pattern are longer than %zu bytes\n",
                         argv[0], kNameBytes - 1);
            return 1;
        }
    CatchStopSignals();
    ClipIoRecord rec = {};
    if (ClipOpen(&rec, argv[1], "w") != 0) return 1;
    if (rec.depth != 3 && rec.depth != 128 && rec.depth != 130 && rec.depth != 134) {
        std::fprintf(stderr, "%s: depth code %d has no frame layout\n", argv[0], rec.depth);
        return 1;
    }
    std::vector<uint8_t> frame(size_t(rec.frameSize));
    for (int f = start; f <= stop; ++f) {
        if (Stopped(argv[0], argv[1])) return 1;
        if (!BuildName(name, pattern, f)) return 1;
        std::printf("Reading %s\n", name);
        std::fflush(stdout);
        if (ReadSgi(name, frame.data(), rec.width, rec.height, rec.depth) == -1) {
            if (Stopped(argv[0], argv[1])) return 1; // the read was cut short, not failed
            std::fprintf(stderr, "Failed to read  %s\n", name);
            return 1;
        }
        int rc;
        while ((rc = ClipWriteFrame(&rec, f, frame.data())) == 1) {
            if (Stopped(argv[0], argv[1])) return 1;
            std::fprintf(stderr, "Pyrel/Zinth busy, retrying Frame(%d)\n", f);
            sleep(1);
        }
        if (rc != 0) return 1;
    }
    return ClipClose(&rec) == 0 ? 0 : 1;
}
