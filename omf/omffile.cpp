// The container under the OMF calls (FORMAT.md): a header that points at a directory of media
// descriptors and sample indexes, the samples before it. A reader trusts nothing it reads: every
// offset, size and count is checked against the file and the directory before it is used, and
// the header and directory carry checksums, so a damaged file is refused, never read past. An
// add appends samples and a new directory after the old one, syncs, and only then rewrites the
// header: until that last write the file is the one it was.
#include "omf/omf.h"
#include "omf/omfjpeg.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Keeps media and their samples in one file behind a handle. Open makes the handle, and for an
// existing file Load fills its media list; omfSetMediaDesc or omfGetNthMediaDesc then picks the
// current medium, which the sample calls reach through Current. Written samples go straight to
// disk at the append offset while their places collect in memory, and omfCloseFile has Finish
// write those places out, so samples added without a close stay unreachable. Failures go through
// Fail into one code and one text shared by all handles.
int OMErrorCode = 0;
int OMBentoErrorNumber = 0;
int OMBentoErrorRaised = 0;
// Finish calls this, if set, once the new directory is synced and before the header changes. At
// that moment the disk holds all the new data but still the previous header.
void (*omfBeforeHeaderHook)() = nullptr;

namespace {

constexpr char Magic[4] = {'Z', 'O', 'M', 'F'};
constexpr char DirMagic[4] = {'Z', 'D', 'I', 'R'};
// Load accepts exactly this number, so raising it makes files written before unreadable unless
// Load learns both.
constexpr uint16_t Version = 1;
constexpr size_t HeaderSize = 64;
// Bounds what Load will allocate on the word of a header. Finish holds to the same limit, so it
// never writes a directory that Load would turn away for its size.
constexpr uint32_t MaxDirectory = 256u << 20;
constexpr size_t TableBytes = 64 + 28 + 178;

// Text of the latest failure. A later success resets OMErrorCode but leaves this as it was, which
// is why omfGetErrorString compares codes before handing it out.
char ErrorText[1200];

// Place of one stored field, in bytes from the start of the file. In the directory it takes 12
// bytes: 8 for the offset, 4 for the size.
struct Stream {
    uint64_t offset;
    uint32_t size;
};

// One medium as the directory describes it. Load and Finish go through these members in the same
// order, so a new member needs a place in both and a new container version.
struct Media {
    int kind = 0, layout = 0, width = 0, height = 0, bits = 0, compression = 0, avr = 0;
    double rate = 0;
    std::string name, path;
    bool tables = false;
    OmfJpegTables jpeg{};
    int fields = 1;
    std::vector<Stream> streams; // fields per sample, sample after sample
    // Divides by fields, which must therefore never be 0: it starts at 1, omfSetMediaDesc sets 1
    // or 2, and Load refuses anything else. Six streams at two fields make three samples.
    int Samples() const { return int(streams.size() / size_t(fields)); }
};

// Table-driven checksum that takes a byte at a time. No bytes at all give 0, since the starting
// value and the final inversion cancel out.
uint32_t Crc32(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    // Initialising a static runs the lambda once, on the first call, and the language makes other
    // threads wait for it, so no caller sees a half-filled table.
    static const bool made = [] {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)made;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Hands its code back so that a caller can record a failure and leave in one statement, as in
// return Fail(...). Text beyond the buffer is cut off, still with its closing zero.
int Fail(int code, const char* format, ...) {
    OMErrorCode = code;
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(ErrorText, sizeof ErrorText, format, ap);
    va_end(ap);
    return code;
}

// Big-endian writing and bounded reading of the directory.
struct Writer {
    std::vector<uint8_t> b;
    void u8(unsigned v) { b.push_back(uint8_t(v)); }
    // Relies on u8 keeping only the low eight bits: 0x1234 goes out as 0x12, then 0x34. The comma
    // fixes that order.
    void u16(unsigned v) { u8(v >> 8), u8(v); }
    void u32(uint32_t v) { u16(v >> 16), u16(v & 0xFFFF); }
    void u64(uint64_t v) { u32(uint32_t(v >> 32)), u32(uint32_t(v)); }
    void bytes(const void* p, size_t n) {
        auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void str(const std::string& s) {
        // Cuts a long string to one byte less than OMF_NAME_SIZE, the longest that Reader::str
        // accepts. Without the cut a long path would make the finished file unreadable.
        const size_t n = s.size() < OMF_NAME_SIZE - 1 ? s.size() : OMF_NAME_SIZE - 1;
        u16(unsigned(n));
        bytes(s.data(), n);
    }
};

// A failed read sets bad for good, and from then on the numbers come back as 0 and strings empty.
// Load can therefore read a run of members and test bad once, before it uses them.
struct Reader {
    const uint8_t* p;
    size_t n, at = 0;
    bool bad = false;
    bool need(size_t k) {
        // at never exceeds n, so n - at cannot wrap; a test of at + k against n could overflow for
        // a huge k.
        if (bad || n - at < k) bad = true;
        return !bad;
    }
    uint32_t u8() { return need(1) ? p[at++] : 0; }
    uint32_t u16() { return need(2) ? (at += 2, uint32_t(p[at - 2]) << 8 | p[at - 1]) : 0; }
    uint32_t u32() { return u16() << 16 | u16(); }
    uint64_t u64() { return uint64_t(u32()) << 32 | u32(); }
    // On a short buffer the target stays untouched, so the caller has to test bad before it looks
    // at the bytes.
    void bytes(void* out, size_t k) {
        if (need(k)) std::memcpy(out, p + at, k), at += k;
    }
    std::string str() {
        const size_t k = u16();
        // The length is checked against the name limit as well as the bytes left, and either
        // failure marks the whole reader bad.
        if (k >= OMF_NAME_SIZE || !need(k)) return bad = true, std::string();
        std::string s(reinterpret_cast<const char*>(p + at), k);
        at += k;
        return s;
    }
};

void PutHeader(uint8_t* h, uint64_t dirOffset, uint32_t dirSize, uint32_t dirCrc) {
    Writer w;
    w.bytes(Magic, 4);
    w.u16(Version);
    w.u16(0);
    w.u64(dirOffset);
    w.u32(dirSize);
    w.u32(dirCrc);
    // The fields above take 24 bytes; zeros fill up to 60 and the checksum takes the last 4,
    // giving 64. The checksum covers the zeros too, so anything placed there later is protected as
    // well.
    w.b.resize(HeaderSize - 4, 0);
    w.u32(Crc32(w.b.data(), HeaderSize - 4));
    std::memcpy(h, w.b.data(), HeaderSize);
}

bool SizesAllowed(const Media& m) {
    // Zero is allowed, as a sound has no picture. The upper bound also keeps the products in
    // RawFieldBytes small.
    return m.width >= 0 && m.width <= OMF_MAX_SIZE && m.height >= 0 && m.height <= OMF_MAX_SIZE;
}

// A rate and a depth a medium can have: a frame rate of 1 to 1,000 a second (a sound's rate
// up to a million samples), a depth of whole bytes up to 64 bits.
bool RateAndDepthAllowed(const Media& m) {
    const double most = m.kind == OMF_KIND_AUDIO ? 1e6 : 1000;
    // The rate comes from a bit pattern in the file, so it can be infinite or not a number;
    // isfinite turns both away.
    return std::isfinite(m.rate) && m.rate >= 1 && m.rate <= most && m.bits >= 8 && m.bits <= 64 &&
           m.bits % 8 == 0;
}

// A media name is a name: what a writer put before a slash (a path, "../..") is dropped, and a
// name of dots alone is none.
std::string NameOnly(const std::string& given) {
    // Both kinds of slash count, whatever system wrote the file. "../../clip" becomes "clip";
    // "shots/.." leaves "..", which the dot test empties, and a name ending in a slash is empty
    // too.
    const size_t slash = given.find_last_of("/\\");
    std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
    if (name.find_first_not_of('.') == std::string::npos) name.clear();
    return name;
}

// Three bytes a pixel, with height counting the lines of one field. The factors are widened first
// so that the product is formed in 64 bits.
uint64_t RawFieldBytes(const Media& m) {
    return uint64_t(m.width) * uint64_t(m.height) * 3;
}

// Bytes of one whole sample as the calls hand it over.
uint64_t SampleBytes(const Media& m) {
    // With two fields, 720 by 243 gives 524,880 bytes a field and 1,049,760 a sample, the second
    // field following the first whole.
    return RawFieldBytes(m) * (m.layout == OMF_LAYOUT_TWO_FIELDS ? 2 : 1);
}

} // namespace

// The state behind a handle: Open creates it, and omfCloseFile deletes it even when the closing
// fails.
struct OmfFile {
    int fd = -1;
    bool writing = false;
    std::string path;
    std::vector<Media> media;
    // Counts from 0, while the references given to callers count from 1. It is -1 until a medium
    // is added or looked up, and Current refuses sample calls until then.
    int current = -1; // media being written, or read (index)
    int next = 1;     // sample the next read returns
    // Where the next bytes go. It starts behind the header for a new file, and Load moves it
    // behind the existing directory.
    uint64_t append = HeaderSize;
    int softwareCodec = 0;
    // Buffers for compressed fields, kept in the handle so that successive samples can reuse their
    // memory.
    std::vector<uint8_t> coded, scratch;
};

namespace {

// pwrite may store only part of what it is given, so the loop goes on with the rest: 100 bytes of
// which 60 were taken leave 40 at offset at + 60. Explicit offsets also mean that no file position
// has to be restored after the header is written.
bool WriteAll(int fd, const void* p, size_t n, uint64_t at) {
    auto* c = static_cast<const uint8_t*>(p);
    while (n) {
        const ssize_t k = pwrite(fd, c, n, off_t(at));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        c += k, n -= size_t(k), at += uint64_t(k);
    }
    return true;
}

bool ReadAll(int fd, void* p, size_t n, uint64_t at) {
    auto* c = static_cast<uint8_t*>(p);
    while (n) {
        const ssize_t k = pread(fd, c, n, off_t(at));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            // End of file is not a system error and leaves errno alone. Clearing it lets callers
            // tell a file that stops early from a failing disk when they word the message.
            if (k == 0) errno = 0;
            return false;
        }
        c += k, n -= size_t(k), at += uint64_t(k);
    }
    return true;
}

// Reads and checks header and directory. Returns 0 or an error code (set).
int Load(OmfFile* f) {
    struct stat st;
    if (fstat(f->fd, &st) != 0)
        return Fail(OMF_ERR_IO, "%s: %s", f->path.c_str(), std::strerror(errno));
    const uint64_t fileSize = uint64_t(st.st_size);
    uint8_t h[HeaderSize];
    if (fileSize < HeaderSize || !ReadAll(f->fd, h, HeaderSize, 0))
        return Fail(OMF_ERR_NOT_OMF, "%s: too short to be an OMF file", f->path.c_str());
    Reader r{h, HeaderSize};
    char magic[4];
    r.bytes(magic, 4);
    if (std::memcmp(magic, Magic, 4) != 0)
        return Fail(OMF_ERR_NOT_OMF, "%s: not an OMF file", f->path.c_str());
    const uint32_t version = r.u16();
    r.u16();
    const uint64_t dirOffset = r.u64();
    const uint32_t dirSize = r.u32();
    const uint32_t dirCrc = r.u32();
    // Jumps over the zero filling to the stored checksum, which covers the 60 bytes before it.
    r.at = HeaderSize - 4;
    if (r.u32() != Crc32(h, HeaderSize - 4))
        return Fail(OMF_ERR_DAMAGED, "%s: damaged header", f->path.c_str());
    // Tested only after the checksum, so a damaged version number is reported as damage and not as
    // a foreign version.
    if (version != Version)
        return Fail(OMF_ERR_NOT_OMF, "%s: OMF container version %u", f->path.c_str(), version);
    // The size is compared with what remains after dirOffset, once dirOffset is known to lie
    // within the file. Adding the two instead could wrap for an offset near the 64-bit limit. A
    // file that was created but never closed has offset 0 and ends here as "never finished".
    if (dirOffset < HeaderSize || dirSize > MaxDirectory || dirOffset > fileSize ||
        fileSize - dirOffset < dirSize)
        return Fail(OMF_ERR_DAMAGED, "%s: the directory lies outside the file (%s)",
                    f->path.c_str(), dirOffset ? "truncated" : "never finished");
    std::vector<uint8_t> dir(dirSize);
    if (!ReadAll(f->fd, dir.data(), dirSize, dirOffset))
        return Fail(OMF_ERR_IO, "%s: reading the directory: %s", f->path.c_str(),
                    errno ? std::strerror(errno) : "short read");
    if (Crc32(dir.data(), dirSize) != dirCrc)
        return Fail(OMF_ERR_DAMAGED, "%s: damaged directory", f->path.c_str());
    Reader d{dir.data(), dir.size()};
    d.bytes(magic, 4);
    // bad comes first because a directory under four bytes leaves magic holding the header's
    // letters.
    if (d.bad || std::memcmp(magic, DirMagic, 4) != 0)
        return Fail(OMF_ERR_DAMAGED, "%s: damaged directory", f->path.c_str());
    const uint32_t count = d.u32();
    // Every media takes at least 40 bytes of the directory: a count beyond that is damage, not
    // something to allocate for.
    if (count > dirSize / 40)
        return Fail(OMF_ERR_DAMAGED, "%s: damaged directory", f->path.c_str());
    f->media.clear();
    // Stops at the first short read, and the test after the loop then reports the damage.
    for (uint32_t i = 0; i < count && !d.bad; ++i) {
        Media m;
        // Values of 2^31 and up turn negative in these conversions, and the lower bounds in the
        // check below catch them for every number used in sizes or indexes.
        m.kind = int(d.u32());
        m.layout = int(d.u32());
        m.width = int(d.u32());
        m.height = int(d.u32());
        const uint64_t bits = d.u64();
        std::memcpy(&m.rate, &bits, 8);
        m.bits = int(d.u32());
        m.compression = int(d.u32());
        m.avr = int(d.u32());
        // The name is cut down on reading, so a name that tries to lead to another directory is
        // harmless to a caller building a file name from it. The path below is kept as written.
        m.name = NameOnly(d.str());
        m.path = d.str();
        m.tables = d.u8() != 0;
        if (m.tables)
            for (int c = 0; c < 2; ++c) {
                d.bytes(m.jpeg.quant[c], 64);
                d.bytes(m.jpeg.dc[c], 28);
                d.bytes(m.jpeg.ac[c], 178);
            }
        m.fields = int(d.u32());
        const uint32_t samples = d.u32();
        // Compressed video must have the number of fields its layout calls for, since
        // omfReadSamples decodes each field into its own part of the buffer. The last test keeps a
        // false sample count from causing a huge allocation: with 120 bytes left, at most 10
        // streams of 12 bytes can follow.
        if (d.bad || (m.kind != OMF_KIND_AUDIO && m.kind != OMF_KIND_VIDEO) || m.layout < 1 ||
            m.layout > 3 || !SizesAllowed(m) || !RateAndDepthAllowed(m) || m.compression < 0 ||
            m.compression > 1 || m.fields < 1 || m.fields > 2 ||
            (m.kind == OMF_KIND_VIDEO && m.compression &&
             m.fields != (m.layout == OMF_LAYOUT_TWO_FIELDS ? 2 : 1)) ||
            uint64_t(samples) * uint64_t(m.fields) > (dirSize - d.at) / 12)
            return Fail(OMF_ERR_DAMAGED, "%s: damaged media description %u", f->path.c_str(),
                        i + 1);
        m.streams.resize(size_t(samples) * size_t(m.fields));
        for (Stream& s : m.streams) {
            s.offset = d.u64();
            s.size = d.u32();
            const bool raw = m.kind == OMF_KIND_VIDEO && !m.compression;
            // Samples lie between the header and the directory. The subtraction is reached only
            // when the offset is not past dirOffset, so it cannot wrap. An uncompressed picture
            // must also have exactly the size its dimensions give, as omfReadSamples reads it
            // straight into the caller's buffer.
            if (s.offset < HeaderSize || s.offset > dirOffset || dirOffset - s.offset < s.size ||
                (raw && s.size != SampleBytes(m)))
                return Fail(OMF_ERR_DAMAGED, "%s: damaged sample index of media %u",
                            f->path.c_str(), i + 1);
        }
        f->media.push_back(std::move(m));
    }
    // Bytes left over mean that the counts and the contents disagree, so they count as damage just
    // like a directory that ends early.
    if (d.bad || d.at != dir.size())
        return Fail(OMF_ERR_DAMAGED, "%s: damaged directory", f->path.c_str());
    // New samples start behind the directory now in force, so it stays whole until the header
    // changes. Anything an interrupted add left beyond this point is written over.
    f->append = dirOffset + dirSize;
    return 0;
}

// Common to the three ways of opening. With load set, the handle is given out only if the
// directory passed every check; otherwise descriptor and handle are released here and the reason
// stays in OMErrorCode.
omfHdl_t Open(const char* path, int flags, bool writing, bool load, const char* what) {
    OMErrorCode = 0;
    if (!path || !*path) {
        Fail(OMF_ERR_ARGUMENT, "no file name given");
        return nullptr;
    }
    const int fd = open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        Fail(OMF_ERR_OPEN, "cannot %s %s: %s", what, path, std::strerror(errno));
        return nullptr;
    }
    auto* f = new OmfFile;
    f->fd = fd;
    f->writing = writing;
    f->path = path;
    if (load && Load(f) != 0) {
        close(fd);
        delete f;
        return nullptr;
    }
    return f;
}

// The pointer goes into the media vector, so it holds only until omfSetMediaDesc adds a medium and
// the vector may move.
Media* Current(OmfFile* f) {
    if (!f || f->current < 0 || f->current >= int(f->media.size())) {
        Fail(OMF_ERR_NO_MEDIA, "no media chosen");
        return nullptr;
    }
    return &f->media[size_t(f->current)];
}

// Clears the previous failure, so that OMErrorCode speaks of the present call alone. Callers
// return OMErrorCode when this is false.
bool Begin(OmfFile* f) {
    OMErrorCode = 0;
    if (!f) Fail(OMF_ERR_ARGUMENT, "no file");
    return f != nullptr;
}

// Puts the directory together in memory first, as its size and checksum must be known for the
// header. The order of the members has to match Load exactly.
int Finish(OmfFile* f) {
    Writer w;
    w.bytes(DirMagic, 4);
    w.u32(uint32_t(f->media.size()));
    for (const Media& m : f->media) {
        w.u32(uint32_t(m.kind));
        w.u32(uint32_t(m.layout));
        w.u32(uint32_t(m.width));
        w.u32(uint32_t(m.height));
        uint64_t bits;
        std::memcpy(&bits, &m.rate, 8);
        w.u64(bits);
        w.u32(uint32_t(m.bits));
        w.u32(uint32_t(m.compression));
        w.u32(uint32_t(m.avr));
        w.str(m.name);
        w.str(m.path);
        w.u8(m.tables);
        if (m.tables)
            for (int c = 0; c < 2; ++c) {
                w.bytes(m.jpeg.quant[c], 64);
                w.bytes(m.jpeg.dc[c], 28);
                w.bytes(m.jpeg.ac[c], 178);
            }
        w.u32(uint32_t(m.fields));
        w.u32(uint32_t(m.Samples()));
        for (const Stream& s : m.streams)
            w.u64(s.offset), w.u32(s.size);
    }
    // Leaves before anything is written, so the header on disk stays as it was.
    if (w.b.size() > MaxDirectory)
        return Fail(OMF_ERR_ARGUMENT, "%s: too many samples", f->path.c_str());
    const uint64_t dirOffset = f->append;
    // Without the sync here the system could store the new header first, and a power failure would
    // leave it pointing at a directory that never reached the disk.
    if (!WriteAll(f->fd, w.b.data(), w.b.size(), dirOffset) || fdatasync(f->fd) != 0)
        return Fail(OMF_ERR_IO, "writing %s: %s", f->path.c_str(), std::strerror(errno));
    if (omfBeforeHeaderHook) omfBeforeHeaderHook();
    uint8_t h[HeaderSize];
    PutHeader(h, dirOffset, uint32_t(w.b.size()), Crc32(w.b.data(), w.b.size()));
    if (!WriteAll(f->fd, h, HeaderSize, 0) || fdatasync(f->fd) != 0)
        return Fail(OMF_ERR_IO, "writing %s: %s", f->path.c_str(), std::strerror(errno));
    return 0;
}

} // namespace

omfHdl_t omfCreateFile(const char* path) {
    omfHdl_t f = Open(path, O_RDWR | O_CREAT | O_TRUNC, true, false, "create");
    if (!f) return nullptr;
    // An unfinished file's header points nowhere: a reader refuses it until the close.
    uint8_t h[HeaderSize];
    PutHeader(h, 0, 0, 0);
    if (!WriteAll(f->fd, h, HeaderSize, 0)) {
        // The message is made before close, which may change errno.
        Fail(OMF_ERR_IO, "writing %s: %s", path, std::strerror(errno));
        close(f->fd);
        delete f;
        return nullptr;
    }
    return f;
}

omfHdl_t omfModifyFile(const char* path) {
    return Open(path, O_RDWR, true, true, "open");
}

omfHdl_t omfOpenFile(const char* path) {
    return Open(path, O_RDONLY, false, true, "open");
}

int omfCloseFile(omfHdl_t f) {
    if (!Begin(f)) return OMErrorCode;
    int result = 0;
    // Runs for every writable handle, so a file opened for modification gets a fresh directory
    // even if nothing was added.
    if (f->writing) result = Finish(f);
    // The descriptor is closed whatever Finish returned, but its earlier error is the one
    // reported.
    if (close(f->fd) != 0 && !result)
        result = Fail(OMF_ERR_IO, "closing %s: %s", f->path.c_str(), std::strerror(errno));
    delete f;
    return result;
}

int omfSetMediaDesc(omfMediaRef_t* media, omfHdl_t f, int kind, OMFMediaDescriptor* desc, void*) {
    if (!Begin(f)) return OMErrorCode;
    if (!f->writing) return Fail(OMF_ERR_ARGUMENT, "%s is open for reading", f->path.c_str());
    if (!desc || (kind != OMF_KIND_VIDEO && kind != OMF_KIND_AUDIO))
        return Fail(OMF_ERR_ARGUMENT, "no media description");
    Media m;
    m.kind = kind;
    m.layout = desc->layout;
    m.width = desc->width;
    m.height = desc->height;
    m.rate = desc->rate;
    m.bits = desc->bitsPerPixel;
    m.compression = desc->compression ? 1 : 0;
    m.avr = desc->avrCode;
    if (desc->name) m.name = desc->name;
    if (desc->filePath) m.path = desc->filePath;
    // Video has to be 24 bits because every size here is worked out at three bytes a pixel.
    if (m.layout < 1 || m.layout > 3 || !SizesAllowed(m) ||
        (kind == OMF_KIND_VIDEO && m.bits != 24))
        return Fail(OMF_ERR_ARGUMENT, "a media of %dx%d, layout %d, %d bits is not written",
                    m.width, m.height, m.layout, m.bits);
    m.fields = m.compression && m.layout == OMF_LAYOUT_TWO_FIELDS ? 2 : 1;
    // Gives the encoder usable tables from the start; omfSetJPEGComprTables can replace them one
    // component at a time.
    if (m.compression) m.tables = true, m.jpeg = OmfJpegStandardTables();
    f->media.push_back(std::move(m));
    f->current = int(f->media.size()) - 1;
    if (media) *media = f->current + 1;
    return 0;
}

int omfSoftwareCodec(omfHdl_t f, int on) {
    if (!Begin(f)) return OMErrorCode;
    f->softwareCodec = on;
    return 0;
}

// Component 0 is luminance and 1 is chrominance. The tables apply to samples written afterwards;
// those already stored carry their own in their JPEG streams.
int omfSetJPEGComprTables(omfHdl_t f, int component, const uint8_t* quant, const uint8_t* ac,
                          const uint8_t* dc, int quantSize, int acSize, int dcSize) {
    if (!Begin(f)) return OMErrorCode;
    Media* m = Current(f);
    if (!m) return OMErrorCode;
    if (component < 0 || component > 1 || !quant || !ac || !dc || quantSize != 64 ||
        acSize != 178 || dcSize != 28)
        return Fail(OMF_ERR_ARGUMENT, "JPEG tables of component %d", component);
    std::memcpy(m->jpeg.quant[component], quant, 64);
    std::memcpy(m->jpeg.ac[component], ac, 178);
    std::memcpy(m->jpeg.dc[component], dc, 28);
    m->tables = true;
    return 0;
}

// Takes one sample a call, both fields together if there are two. Compressed video is cut into its
// fields here, and each becomes a JPEG stream with its own entry in the index.
int omfWriteSamples(omfHdl_t f, int count, const void* data, long size) {
    if (!Begin(f)) return OMErrorCode;
    Media* m = Current(f);
    if (!m) return OMErrorCode;
    if (!f->writing || count != 1 || !data || size < 0)
        return Fail(OMF_ERR_ARGUMENT, "a sample write that does not fit");
    const bool video = m->kind == OMF_KIND_VIDEO;
    if (video && uint64_t(size) != SampleBytes(*m))
        return Fail(OMF_ERR_SIZE, "a sample of %ld bytes, not %llu", size,
                    static_cast<unsigned long long>(SampleBytes(*m)));
    auto* bytes = static_cast<const uint8_t*>(data);
    for (int field = 0; field < m->fields; ++field) {
        const uint8_t* out = bytes;
        size_t n = size_t(size);
        if (video && m->compression) {
            char error[256] = "";
            if (OmfJpegEncode(m->jpeg, bytes + size_t(field) * RawFieldBytes(*m), m->width,
                              m->height, f->coded, error) != 0)
                return Fail(OMF_ERR_JPEG, "%s: %s", f->path.c_str(), error);
            out = f->coded.data();
            n = f->coded.size();
        }
        // The index keeps sizes in 32 bits, so a larger piece could not be described.
        if (n > 0xFFFFFFFFu) return Fail(OMF_ERR_SIZE, "a sample of %zu bytes", n);
        if (!WriteAll(f->fd, out, n, f->append))
            return Fail(OMF_ERR_IO, "writing %s: %s", f->path.c_str(),
                        errno ? std::strerror(errno) : "no space");
        // Recorded only after the bytes are written. When the write fails, append has not moved
        // and the next write covers the remains.
        m->streams.push_back({f->append, uint32_t(n)});
        f->append += n;
    }
    return 0;
}

// A missing handle also gives 0, so only the error code tells it from a file without media.
int omfGetNumMediaObjects(omfHdl_t f) {
    if (!Begin(f)) return 0;
    return int(f->media.size());
}

int omfGetNthMediaDesc(omfHdl_t f, int n, int* kind, OMFMediaDescriptor* desc,
                       omfMediaRef_t* media) {
    if (!Begin(f)) return OMErrorCode;
    if (n < 1 || n > int(f->media.size()))
        return Fail(OMF_ERR_NO_MEDIA, "%s has no media %d", f->path.c_str(), n);
    const Media& m = f->media[size_t(n - 1)];
    // Looking up a description also selects that medium and goes back to its first sample, so a
    // caller going through all media has to come back to the one it wants.
    f->current = n - 1;
    f->next = 1;
    if (kind) *kind = m.kind;
    if (media) *media = n;
    if (desc) {
        desc->kind = m.kind;
        desc->layout = m.layout;
        desc->width = short(m.width);
        desc->height = short(m.height);
        desc->rate = m.rate;
        desc->bitsPerPixel = short(m.bits);
        desc->compression = m.compression;
        desc->avrCode = m.avr;
        // name must point to at least OMF_NAME_SIZE bytes, or be null if the name is not wanted.
        if (desc->name) std::snprintf(desc->name, OMF_NAME_SIZE, "%s", m.name.c_str());
    }
    return 0;
}

int omfGetNumSamples(omfHdl_t f) {
    if (!Begin(f)) return 0;
    const Media* m = Current(f);
    return m ? m->Samples() : 0;
}

int omfSetFrameNumber(omfHdl_t f, int sample) {
    if (!Begin(f)) return OMErrorCode;
    const Media* m = Current(f);
    if (!m) return OMErrorCode;
    if (sample < 1 || sample > m->Samples())
        return Fail(OMF_ERR_SAMPLE, "%s has no sample %d (%d samples)", f->path.c_str(), sample,
                    m->Samples());
    f->next = sample;
    return 0;
}

int omfReadSamples(omfHdl_t f, int count, void* buffer, long bufferSize, long* bytesRead) {
    // Set before any check, so that a failed read reports 0 bytes.
    if (bytesRead) *bytesRead = 0;
    if (!Begin(f)) return OMErrorCode;
    const Media* m = Current(f);
    if (!m) return OMErrorCode;
    if (count != 1 || !buffer || bufferSize < 0)
        return Fail(OMF_ERR_ARGUMENT, "a sample read that does not fit");
    // Reading in sequence ends here: after the last sample next is one past the count, and the
    // call gives OMF_ERR_SAMPLE.
    if (f->next < 1 || f->next > m->Samples())
        return Fail(OMF_ERR_SAMPLE, "%s has no sample %d (%d samples)", f->path.c_str(), f->next,
                    m->Samples());
    const bool video = m->kind == OMF_KIND_VIDEO;
    const uint64_t want = video ? SampleBytes(*m) : m->streams[size_t(f->next - 1)].size;
    if (uint64_t(bufferSize) < want)
        return Fail(OMF_ERR_SIZE, "a buffer of %ld bytes for a sample of %llu", bufferSize,
                    static_cast<unsigned long long>(want));
    auto* out = static_cast<uint8_t*>(buffer);
    for (int field = 0; field < m->fields; ++field) {
        // Sample 3 of a two-field medium has its fields at streams 4 and 5: (3 - 1) * 2, plus 0 or
        // 1.
        const Stream& s = m->streams[size_t(f->next - 1) * size_t(m->fields) + size_t(field)];
        const bool coded = video && m->compression;
        uint8_t* into = out + (coded ? size_t(field) * RawFieldBytes(*m) : 0);
        if (coded) {
            f->scratch.resize(s.size);
            into = f->scratch.data();
        }
        if (!ReadAll(f->fd, into, s.size, s.offset))
            return Fail(OMF_ERR_IO, "reading %s: %s", f->path.c_str(),
                        errno ? std::strerror(errno) : "the file ends early");
        if (coded) {
            char error[256] = "";
            if (OmfJpegDecode(f->scratch.data(), s.size, out + size_t(field) * RawFieldBytes(*m),
                              m->width, m->height, error) != 0)
                return Fail(OMF_ERR_JPEG, "%s sample %d: %s", f->path.c_str(), f->next, error);
        }
    }
    if (bytesRead) *bytesRead = long(want);
    // Reached only on success, so after a failure the same sample can be read again or passed over
    // with omfSetFrameNumber.
    ++f->next;
    return 0;
}

int omfGetErrorCode() {
    return OMErrorCode;
}

const char* omfGetErrorString(int code) {
    // The detailed text is given only for the latest failure; an older code gets the general
    // wording below. The pointer leads to the shared buffer, which the next failure overwrites.
    if (code == OMErrorCode && code && ErrorText[0]) return ErrorText;
    switch (code) {
    case OMF_OK:
        return "no error";
    case OMF_ERR_OPEN:
        return "the file cannot be opened";
    case OMF_ERR_NOT_OMF:
        return "not an OMF file";
    case OMF_ERR_DAMAGED:
        return "a damaged OMF file";
    case OMF_ERR_IO:
        return "a read or write failed";
    case OMF_ERR_NO_MEDIA:
        return "no such media";
    case OMF_ERR_SAMPLE:
        return "no such sample";
    case OMF_ERR_SIZE:
        return "a sample of the wrong size";
    case OMF_ERR_JPEG:
        return "a damaged JPEG sample";
    default:
        return "a call that does not fit";
    }
}

// Gives 1 or 0 and not an error code, and does not clear OMErrorCode first. The sample counts from
// 1 but the field from 0, and both targets are left alone when it refuses.
int omfGetSampleStream(omfHdl_t f, int sample, int field, uint64_t* offset, uint32_t* size) {
    const Media* m = f ? Current(f) : nullptr;
    if (!m || sample < 1 || sample > m->Samples() || field < 0 || field >= m->fields) return 0;
    const Stream& s = m->streams[size_t(sample - 1) * size_t(m->fields) + size_t(field)];
    *offset = s.offset;
    *size = s.size;
    return 1;
}
