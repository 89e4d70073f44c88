// Reading and writing filter files (see filterfile.h). Files are read whole into memory and
// parsed there; numbers are read and written in the C form whatever the locale.
#include "filter/filterfile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "base/error.h"
#include "base/library.h"
#include "base/outsidefile.h"
#include "base/savefile.h"
#include "channel/token.h"

namespace {

// Turns filter files into filter records and back. Loading tries the text parser on the bytes
// first, and the binary parser only when the text parser refuses them. Both parsers work on a copy
// of the caller's record, bring the stages they read into range and store the copy back only on
// success, so a refusal leaves the caller's values alone. Saving formats the whole text in memory
// before the file is written. A name's index in this table is its process number, which both
// reader and writer rely on.
const char* const kProcessNames[] = {"None", "Invert", "Rect", "Median", "Sobel", "Prewitt"};
constexpr size_t kMaxFileBytes = 1 << 20; // far beyond any filter file

// Whitespace-separated words of a memory buffer.
struct Words {
    // Words are handed out as views into this buffer, so it must outlive them.
    std::string_view text;
    size_t pos = 0;
    bool next(std::string_view* word) {
        // The cast matters: isspace is undefined for negative char values, which bytes above 127
        // can be.
        while (pos < text.size() && std::isspace((unsigned char)text[pos]))
            pos++;
        if (pos >= text.size()) return false;
        const size_t start = pos;
        while (pos < text.size() && !std::isspace((unsigned char)text[pos]))
            pos++;
        *word = text.substr(start, pos - start);
        return true;
    }
    // The whole word must be a number, so "5x" is refused. A value beyond int is clamped, one
    // beyond long is refused. On failure *v keeps its value, but the word is already consumed.
    bool integer(int* v) {
        std::string_view w;
        if (!next(&w)) return false;
        long n = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), n);
        if (r.ec != std::errc() || r.ptr != w.data() + w.size()) return false;
        *v = (int)std::clamp(n, (long)INT32_MIN, (long)INT32_MAX);
        return true;
    }
    bool real(float* v) {
        std::string_view w;
        if (!next(&w)) return false;
        float f = 0;
        const auto r = std::from_chars(w.data(), w.data() + w.size(), f);
        // from_chars also accepts "inf" and "nan", hence the finite check.
        if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(f)) return false;
        *v = f;
        return true;
    }
    bool expect(const char* keyword) {
        std::string_view w;
        return next(&w) && w == keyword;
    }
};

// Widening before the shift keeps a top byte of 0x80 or more out of the sign bit of an int.
uint32_t Big32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Reinterprets the bits instead of converting the number: bytes 40 60 00 00 give 3.5.
float BigFloat(const uint8_t* p) {
    const uint32_t u = Big32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// One stage block's values after "Data"; false when a value cannot be read.
bool ReadData(Words& in, FilterStage* s) {
    // The layout depends on the type already in the stage, so "FilterType" has to come before
    // "Data" in a block; otherwise the type carried over from the target decides.
    if (s->ProcessInfo.Type == 0) {
        if (!in.expect("Size") || !in.integer(&s->MatrixInfo.Size)) return false;
        if (!in.expect("Gain") || !in.real(&s->MatrixInfo.Gain)) return false;
        // All 121 cells are present whatever Size says, as the writer puts them out.
        for (int a = 0; a < 11; a++)
            for (int b = 0; b < 11; b++)
                if (!in.real(&s->MatrixInfo.Matrix[a][b])) return false;
        return true;
    }
    std::string_view w;
    if (!in.next(&w)) return false;
    // An unknown name stays -1, which FilterSanitizeStage later turns into None.
    int process = -1;
    for (int i = 0; i < 6; i++)
        if (w == kProcessNames[i]) process = i;
    s->ProcessInfo.Process = process;
    if (process == FILTER_PROC_RECT)
        return in.integer(&s->ProcessInfo.RectWidth) && in.integer(&s->ProcessInfo.RectHeight);
    if (process == FILTER_PROC_SOBEL) return in.integer(&s->ProcessInfo.SobelEdgeType);
    if (process == FILTER_PROC_PREWITT) return in.integer(&s->ProcessInfo.PrewittEdgeType);
    return true;
}

} // namespace

void FilterSanitizeStage(FilterStage* stage) {
    MatrixInfo& m = stage->MatrixInfo;
    ProcessInfo& p = stage->ProcessInfo;
    // Clamping comes first, then the low bit makes the size odd: 4 becomes 5, 10 becomes 11, and
    // 12 is clamped to 11 and stays there.
    m.Size = std::clamp(m.Size, 3, 11) | 1;
    // Must precede the clamp, which would let a NaN through. An infinite gain also becomes 100,
    // not the upper limit.
    if (!std::isfinite(m.Gain)) m.Gain = 100.0f;
    m.Gain = std::clamp(m.Gain, 0.0f, 1000.0f);
    m.Low = std::clamp(m.Low, 0, 4095);
    m.High = std::clamp(m.High, 0, 4095);
    for (auto& row : m.Matrix)
        for (float& v : row)
            v = std::isfinite(v) ? std::clamp(v, -4095.0f, 4095.0f) : 0.0f;
    // A stage kind the engine does not know does nothing.
    if (p.Type != 0 && p.Type != 1) {
        p.Type = 1;
        p.Process = FILTER_PROC_NONE;
    }
    if (p.Process < FILTER_PROC_NONE || p.Process > FILTER_PROC_PREWITT) p.Process = FILTER_PROC_NONE;
    p.RectWidth = std::clamp(p.RectWidth, 1, 255);
    p.RectHeight = std::clamp(p.RectHeight, 1, 255);
    p.SobelEdgeType = std::clamp(p.SobelEdgeType, 0, 2);
    p.PrewittEdgeType = std::clamp(p.PrewittEdgeType, 0, 2);
}

std::string FilterFormatText(const FilterRecord* filter, float effect, const char* date) {
    // Held until the function returns: snprintf's decimal mark follows the locale, and a value
    // written as "1,5" would be refused on reading.
    ChCNumbers c;
    std::string out;
    // Wide enough for a matrix row even at the float extremes: 11 cells of up to 44 characters, 10
    // spaces and the line end make 495.
    char line[512];
    auto put = [&](int indent, const char* fmt, auto... args) {
        out.append((size_t)indent, '\t');
        std::snprintf(line, sizeof line, fmt, args...);
        out += line;
    };
    char name[FILTER_NAME_LEN];
    std::snprintf(name, sizeof name, "%s", filter->name);
    put(0, "Filter %s\n", name);
    put(0, "Version 3.6\n");
    // No line end in the format, because the ctime text brings its own.
    put(0, "%s %s", "CreationDate", date);
    put(0, "Effect %g\n", (double)effect);
    // This "End" closes the header; without it FilterParseText refuses the file.
    out += "\nEnd\n\n";
    for (const FilterStage& s : filter->stages) {
        const MatrixInfo& m = s.MatrixInfo;
        const ProcessInfo& p = s.ProcessInfo;
        put(1, "FilterType %d\n", p.Type);
        put(1, "Enable %d\n", m.Enable);
        put(1, "ChrBypass %d\n", m.ChrBypass);
        put(1, "LumBypass %d\n", m.LumBypass);
        put(1, "Data\n");
        if (p.Type == 0) {
            put(1, "Size %d\n", m.Size);
            put(1, "Gain %g\n", (double)m.Gain);
            for (int a = 0; a < 11; a++) {
                std::string row;
                for (int b = 0; b < 11; b++) {
                    // Cells keep three decimals, so 0.12345 is saved as 0.123.
                    std::snprintf(line, sizeof line, b ? " %2.3f" : "%2.3f", (double)m.Matrix[a][b]);
                    row += line;
                }
                put(1, "%s\n", row.c_str());
            }
        } else {
            // A process outside the table is written as "None", which also keeps the index within
            // kProcessNames.
            const int proc = p.Process >= 0 && p.Process <= 5 ? p.Process : 0;
            if (proc == FILTER_PROC_RECT)
                put(1, "%s %2d %2d\n", kProcessNames[proc], p.RectWidth, p.RectHeight);
            else if (proc == FILTER_PROC_SOBEL)
                put(1, "%s %d\n", kProcessNames[proc], p.SobelEdgeType);
            else if (proc == FILTER_PROC_PREWITT)
                put(1, "%s %d\n", kProcessNames[proc], p.PrewittEdgeType);
            else
                put(1, "%s\n", kProcessNames[proc]);
        }
        put(1, "EndFilter\n");
        out += "\n";
    }
    out += "\nEnd\n";
    return out;
}

// Strict about the header, lenient about the blocks: once "End" is found the result is 1, even if
// no stage follows. Unknown words are skipped, which is how the version and date lines pass.
int FilterParseText(const char* data, size_t size, FilterRecord* target, float* effect) {
    Words in{std::string_view(data, size)};
    std::string_view w;
    if (!in.next(&w) || w != "Filter") return 0;
    std::string_view name;
    if (!in.next(&name)) return 0;
    float fileEffect = 0;
    bool haveEffect = false;
    for (;;) {
        if (!in.next(&w)) return 0; // a header without "End"
        if (w == "End") break;
        if (w == "Effect") {
            float e;
            // A failed real() has consumed its word. In "Effect End" the "End" would be lost
            // without going back, and the header would never close.
            const size_t at = in.pos;
            if (in.real(&e)) {
                fileEffect = std::clamp(e, -100.0f, 200.0f);
                haveEffect = true;
            } else {
                in.pos = at; // not a number: the word is read as the next header word
            }
        }
    }
    FilterRecord r = *target;
    // Clearing first removes the rest of a longer old name and leaves a zero after the copied
    // bytes.
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name - 1));
    int slot = 0;
    // Stage blocks to the end; a value that cannot be read ends the reading, keeping what
    // was read. Blocks beyond the fifth have no slot and are not read.
    while (slot < FILTER_STAGES && in.next(&w)) {
        FilterStage& s = r.stages[slot];
        bool ok = true;
        if (w == "FilterType")
            ok = in.integer(&s.ProcessInfo.Type);
        else if (w == "Enable")
            ok = in.integer(&s.MatrixInfo.Enable);
        else if (w == "ChrBypass")
            ok = in.integer(&s.MatrixInfo.ChrBypass);
        else if (w == "LumBypass")
            ok = in.integer(&s.MatrixInfo.LumBypass);
        else if (w == "Data")
            ok = ReadData(in, &s);
        else if (w == "EndFilter")
            slot++;
        if (!ok) break;
    }
    // Runs after a broken-off reading too, and covers stages carried over from the target.
    for (FilterStage& s : r.stages)
        FilterSanitizeStage(&s);
    *target = r;
    if (haveEffect) *effect = fileEffect;
    return 1;
}

int FilterParseBinary(const uint8_t* data, size_t size, FilterRecord* target) {
    if (size < FILTER_BINARY_HEADER) return 420;
    if ((data[0] << 8 | data[1]) != FILTER_BINARY_MAGIC) return 420;
    // Written as a negated comparison so that a NaN version is refused as well.
    if (!(BigFloat(data + 4) <= 3.5f)) return 421;
    FilterRecord r = *target;
    std::memcpy(r.name, data + 104, FILTER_NAME_LEN);
    r.name[FILTER_NAME_LEN - 1] = 0;
    size_t at = FILTER_BINARY_HEADER;
    for (int k = 0; k < FILTER_STAGES;) {
        if (at == size) break; // fewer records than slots: the others keep their values
        // Cannot wrap around, since at never exceeds size. A partial record refuses the whole
        // file.
        if (size - at < FILTER_BINARY_RECORD) return 420;
        FilterStage& s = r.stages[k];
        uint32_t words[149];
        // Integers and floats alike are four bytes, so one swap serves all 149 words (596 bytes)
        // before they are copied over the struct.
        for (int i = 0; i < 149; i++)
            words[i] = Big32(data + at + 4 * i);
        std::memcpy(&s.MatrixInfo, words, sizeof s.MatrixInfo);
        // Type 0 makes this a matrix stage; the sanitizing below lifts the zeroed box sizes to 1.
        std::memset(&s.ProcessInfo, 0, sizeof s.ProcessInfo);
        FilterSanitizeStage(&s);
        at += FILTER_BINARY_RECORD;
        // An inverting record takes two slots, the second becoming an Invert process. If record 0
        // inverts, record 1 lands in slot 2. In the last slot there is no room, so no stage is
        // added.
        if (s.MatrixInfo.Invert && k + 1 < FILTER_STAGES) {
            FilterStage& inv = r.stages[k + 1];
            inv.ProcessInfo.Type = 1;
            inv.MatrixInfo.Enable = 1;
            inv.ProcessInfo.Process = FILTER_PROC_INVERT;
            FilterSanitizeStage(&inv);
            k += 2;
        } else {
            k += 1;
        }
    }
    *target = r;
    return 0;
}

int FilterReadFile(const char* path, FilterRecord* target, float* effect, int quiet) {
    // A name that is no plain file (a FIFO, a device, a folder) is refused at once, never read.
    OutsideFileStatus status;
    const int fd = OutsideFileOpen(path, OUTSIDE_SETUP_BOUND, &status);
    if (fd < 0) {
        if (quiet) return 0;
        OutsideFileRaise(path, status);
        ErrorUnixCode(0, status.code, "%s", path);
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // The size is tested before appending, so exactly 1048576 bytes still pass.
        if (n <= 0 || bytes.size() + (size_t)n > kMaxFileBytes) {
            // Saved before close, which may overwrite errno.
            const int code = n < 0 ? errno : 0;
            if (n > 0) bytes.clear(); // too large to be a filter: read as not one
            ::close(fd);
            if (n < 0) {
                if (quiet) return 0;
                ErrorUnixCode(0, code, "%s", path);
            }
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (FilterParseText((const char*)bytes.data(), bytes.size(), target, effect)) return 1;
    // A malformed text file ends up here too, so the error reported for it is the binary reader's,
    // usually 420.
    const int err = FilterParseBinary(bytes.data(), bytes.size(), target);
    if (err == 0) {
        *effect = 100.0f;
        return 1;
    }
    if (quiet) return 0;
    // Control must not come back from here, as no value is returned after it.
    Error(err, path);
}

void FilterWriteFile(const char* path, const FilterRecord* filter, float effect) {
    const time_t now = std::time(nullptr);
    // ctime_r needs room for at least 26 bytes.
    char date[64];
    ctime_r(&now, date);
    const std::string text = FilterFormatText(filter, effect, date);
    const int code = SaveFileWhole(path, text.data(), text.size(), LibraryPermissions);
    if (code) ErrorUnixCode(0, code, "%s", path);
}
