// The texts of the library's negative result codes, and the typed big-endian readers and
// writers on stdio streams.
#include "tdi/image3.h"
#include "tdi/tdi.h"

#include "platform/byteorder.h"

#include <bit>
#include <cstdio>

// Turns a result code into a fixed string that is never null and must not be freed. A code without
// a case, 0 included, gives the default text, so callers test for success first. The write path in
// front.cpp passes the result straight to its failure message.
const char* TDIErrorText(int code) {
    switch (code) {
    case -1:
        return "End of file reached";
    case IFF_ERR_SYSTEM:
        return "System error while reading or writing the file";
    case IFF_ERR_BADID:
        return "Invalid chunk id or size mark";
    case IFF_ERR_NOCHUNK:
        return "No chunk is open";
    case IFF_ERR_SHORT:
        return "Fewer bytes left than asked";
    case IFF_ERR_STRUCTURE:
        return "Bad file structure";
    case IFF_ERR_ENDSTREAM:
        return "End of stream";
    case IFF_ERR_EOF:
        return "End of file";
    case IFF_ERR_EOFPART:
        return "End of file inside a chunk";
    case IFF_ERR_PATH:
        return "PATH or INCL group met";
    case IFF_ERR_FDTYPE:
        return "Unsupported type of file descriptor";
    case IFF_ERR_NOTIFF:
        return "Not an IFF file";
    case IFF_ERR_BOUND:
        return "Size beyond the enclosing group";
    case IFF_ERR_PROP:
        return "PROP group outside a LIST";
    case IFF_ERR_NOEOVC:
        return "End-of-chunk marker missing";
    case IFF_ERR_SIZE:
        return "Invalid size field";
    case IFF_ERR_NOGROUPID:
        return "Group opened without an id";
    case IFF_ERR_OPENCHUNK:
        return "Group closed while a chunk is open";
    case IFF_ERR_EOVCSIZE:
        return "End-of-chunk marker with a wrong size";
    case IFF_ERR_GEND:
        return "End-of-group marker or group size wrong";
    case IFF_ERR_STREAMSKIP:
        return "Chunk of unknown size cannot be skipped on a stream";
    case IFF_ERR_NOTSTART:
        return "Top-level chunk not at the start of the file";
    case IFF_ERR_NOPARENT:
        return "No enclosing group";
    case IFF_ERR_FILESKIP:
        return "Chunk of unknown size cannot be skipped";
    case TDI_ERR_CORRUPT:
        return "Corrupt tile body";
    case TDI_ERR_MEMORY:
        return "Out of memory";
    case TDI_ERR_NOHEADER:
        return "No image header yet";
    case TDI_ERR_ZEROSIZE:
        return "Image header with zero width or height";
    case TDI_ERR_TILEWHILELINES:
        return "Tile written while scan lines are being written";
    case TDI_ERR_LINEAFTERTILES:
        return "Scan line written after single tiles";
    case TDI_ERR_NOCOLOURBAND:
        return "Colour line for an image without colour";
    case TDI_ERR_NOZBAND:
        return "Z line for an image without depth";
    case TDI_ERR_LINECOUNT:
        return "Image finished with a wrong number of lines";
    case TDI_ERR_FINISHED:
        return "Scan line written after the image was finished";
    case TDI_ERR_NOLOWBAND:
        return "Low-byte line for an image without 16-bit samples";
    default:
        return "Unknown error";
    }
}

namespace {
// Reads count values one at a time and stops at the first short read with -1; values before that
// point are already stored in v. A count of 0 or less touches nothing and succeeds. N must equal
// the size of T, because std::bit_cast accepts only types of equal size.
template <class T, int N>
int ReadBE(FILE* f, T* v, int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t b[N];
        if (std::fread(b, 1, N, f) != size_t(N)) return -1;
        // Only the branch for this N is compiled for a given T; the others would not build. The
        // bytes 3F 80 00 00 read as a float give the word 0x3F800000, which is 1.0.
        if constexpr (N == 2)
            v[i] = std::bit_cast<T>(platform::GetBE16(b));
        else if constexpr (N == 4)
            v[i] = std::bit_cast<T>(platform::GetBE32(b));
        else
            v[i] = std::bit_cast<T>(platform::GetBE64(b));
    }
    return 0;
}
// Mirror of ReadBE: an int16_t of -2 becomes 0xFFFE and goes out as FF FE on any host. On -1 the
// earlier values have already been handed to the stream. Success means stdio accepted the bytes;
// with buffering, a disk error may show only at a flush or at fclose.
template <class T, int N>
int WriteBE(FILE* f, const T* v, int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t b[N];
        if constexpr (N == 2)
            platform::PutBE16(b, std::bit_cast<uint16_t>(v[i]));
        else if constexpr (N == 4)
            platform::PutBE32(b, std::bit_cast<uint32_t>(v[i]));
        else
            platform::PutBE64(b, std::bit_cast<uint64_t>(v[i]));
        if (std::fwrite(b, 1, N, f) != size_t(N)) return -1;
    }
    return 0;
}
} // namespace

int TDIReadS(FILE* f, int16_t* v, int n) {
    return ReadBE<int16_t, 2>(f, v, n);
}
int TDIWriteS(FILE* f, const int16_t* v, int n) {
    return WriteBE<int16_t, 2>(f, v, n);
}
int TDIReadI(FILE* f, int32_t* v, int n) {
    return ReadBE<int32_t, 4>(f, v, n);
}
int TDIWriteI(FILE* f, const int32_t* v, int n) {
    return WriteBE<int32_t, 4>(f, v, n);
}
// The bits of the float are carried over unchanged, with no conversion through text or integers,
// so a value written by TDIWriteR comes back the same.
int TDIReadR(FILE* f, float* v, int n) {
    return ReadBE<float, 4>(f, v, n);
}
int TDIWriteR(FILE* f, const float* v, int n) {
    return WriteBE<float, 4>(f, v, n);
}
// Each double takes eight bytes, most significant first.
int TDIReadD(FILE* f, double* v, int n) {
    return ReadBE<double, 8>(f, v, n);
}
int TDIWriteD(FILE* f, const double* v, int n) {
    return WriteBE<double, 8>(f, v, n);
}
