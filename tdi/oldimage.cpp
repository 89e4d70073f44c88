// The old interface's whole images: every line of an open image into planes and back (with the
// caller's size for tiled images), one-call reads and writes of a file, the split of an
// interlaced image into frames (each field line doubled) or fields (half height), with Z
// twins throughout, and the planes' memory.
#include "tdi/oldapi.h"

#include <cstdlib>
#include <cstring>

namespace {

// Moves whole images between files and the caller's planes by looping over the scan-line calls,
// with a set of plane pointers as the cursor. The loops take that cursor by value, so advancing it
// never changes the caller's pointers. The image's size comes from the open number, and a loop
// that completes also closes the number, while one that fails leaves it open. The one-call readers
// open the file, allocate planes, run a loop and, if it fails, close the image and release the
// planes. The plain and Z variants share these loops and differ by a flag.
struct Planes {
    uint8_t* p[4];
    float* z;
    // Steps over finished rows. Five planes means four byte planes plus Z, so the byte loop stops
    // at 4. With width 3 and two rows, the byte pointers move 6 bytes and z moves 6 floats. Null
    // planes stay null, which lets callers leave out planes they do not want.
    void Next(int planes, int width, int rows = 1) {
        if (planes < 1 || planes > 5) return;
        for (int i = 0; i < 4 && i < planes; ++i)
            if (p[i]) p[i] += size_t(width) * rows;
        if (planes == 5 && z) z += size_t(width) * rows;
    }
    // Copies row 0 of every plane in use into row 1.
    void Double(int planes, int width) {
        for (int i = 0; i < 4 && i < planes; ++i)
            if (p[i]) std::memcpy(p[i] + width, p[i], size_t(width));
        if (planes == 5 && z) std::memcpy(z + width, z, size_t(width) * 4);
    }
};

// Delivers the next line of the file at the cursor without moving it. Two calls in a row therefore
// put the second line over the first, which ReadSplit uses to skip lines. A result other than 0
// means failure.
int Line(int number, Planes& pl, bool withZ) {
    return withZ ? ZReadScanLine_OLD_EMUL(number, pl.p[0], pl.p[1], pl.p[2], pl.p[3], pl.z)
                 : ReadScanLine_OLD_EMUL(number, pl.p[0], pl.p[1], pl.p[2], pl.p[3]);
}

// The planes must hold the image's full width and height as the open number reports them. On
// success the number is closed and can't be used again; on -1 it is still open, which GetFailed
// relies on.
int ReadAllPlanes(int number, Planes pl, bool withZ) {
    int w, h, n;
    if (!TDIOldImageSize(number, &w, &h, &n)) return -1;
    // Without Z, only the four byte planes of a five-plane image are delivered.
    if (!withZ && n == 5) n = 4;
    for (int y = 0; y < h; ++y) {
        if (Line(number, pl, withZ) != 0) return -1;
        pl.Next(n, w);
    }
    withZ ? ZCloseImage_OLD_EMUL(number) : CloseImage_OLD_EMUL(number);
    return 0;
}

int WriteAllPlanes(int number, Planes pl, bool withZ) {
    int w, h, n;
    if (!TDIOldImageSize(number, &w, &h, &n)) return -1;
    // A five-plane image can't be completed without Z values, so this is refused before the first
    // line is written.
    if (n == 5 && !withZ) {
        TDIOldMessage9(number);
        return -1;
    }
    for (int y = 0; y < h; ++y) {
        int r = withZ ? ZWriteScanLine_OLD_EMUL(number, pl.p[0], pl.p[1], pl.p[2], pl.p[3], pl.z)
                      : WriteScanLine_OLD_EMUL(number, pl.p[0], pl.p[1], pl.p[2], pl.p[3]);
        if (r != 0) return -1;
        pl.Next(n, w);
    }
    withZ ? ZCloseImage_OLD_EMUL(number) : CloseImage_OLD_EMUL(number);
    return 0;
}

// Frames and fields: even lines 0, 2, 4... and odd lines 1, 3, 5... as the calls deliver them.
enum Split { ODD_FRAME, EVEN_FRAME, ODD_FIELD, EVEN_FIELD };

// Works on pairs of lines, an even one and the odd one after it. Frames need planes of the full
// height, fields of half the height; for six lines that is 6 rows or 3.
int ReadSplit(int number, Planes pl, Split split, bool withZ) {
    int w, h, n;
    if (!TDIOldImageSize(number, &w, &h, &n)) return -1;
    // A caller without a Z plane gets the byte planes only, and clearing z for fewer than five
    // planes keeps the line calls from being handed a Z buffer that Next would not advance.
    if (n == 5 && (!withZ || !pl.z)) n = 4;
    if (n != 5) pl.z = nullptr;
    for (int y = 0; y + 1 < h; y += 2) {
        // True for the pair that ends the image: with six lines, at y = 4.
        const bool last = y + 2 >= h;
        switch (split) {
        case ODD_FRAME:
            // The even line is read first and the odd line then overwrites it in the same row,
            // since lines can only be taken in order.
            if (Line(number, pl, withZ) || Line(number, pl, withZ)) return -1;
            pl.Double(n, w);
            pl.Next(n, w, 2);
            break;
        case EVEN_FRAME:
            if (Line(number, pl, withZ)) return -1;
            pl.Double(n, w);
            pl.Next(n, w, 2);
            if (last)
                TDIOldImageAddDone(number, w);
            else if (Line(number, pl, withZ))
                return -1; // overwritten by the next even line
            break;
        case ODD_FIELD:
            if (Line(number, pl, withZ) || Line(number, pl, withZ)) return -1;
            pl.Next(n, w);
            break;
        case EVEN_FIELD:
            if (Line(number, pl, withZ)) return -1;
            pl.Next(n, w);
            // The same rule as for even frames: the skipped odd line borrows the next row, and the
            // last one has no row to borrow.
            if (last)
                TDIOldImageAddDone(number, w);
            else if (Line(number, pl, withZ))
                return -1;
            break;
        }
    }
    withZ ? ZCloseImage_OLD_EMUL(number) : CloseImage_OLD_EMUL(number);
    return 0;
}

// Height lines of the caller's width into or from planes; the image's own width only, so that
// no line runs past a row of the caller's planes.
int NewLines(int width, int height, int planes, int number, Planes pl, bool withZ, bool write,
             const char* routine) {
    if (planes < 1 || planes > 5) {
        TDIOldMessage18(routine, planes);
        return -1;
    }
    int w, h, n;
    if (!TDIOldImageSize(number, &w, &h, &n)) return -1;
    // Fewer lines than the image has are accepted, down to none; more lines or another width are
    // not.
    if (width != w || height < 0 || height > h) {
        TDIOldMessage11(routine, number, width, height);
        return -1;
    }
    if (write && planes == 5 && !withZ) {
        TDIOldMessage9(number);
        return -1;
    }
    // Planes beyond the given count are passed on as null, even if the caller supplied pointers
    // for them.
    uint8_t* use[4] = {};
    for (int i = 0; i < 4 && i < planes; ++i)
        use[i] = pl.p[i];
    Planes q{{use[0], use[1], use[2], use[3]}, planes == 5 && withZ ? pl.z : nullptr};
    for (int y = 0; y < height; ++y) {
        int r;
        if (write)
            r = withZ ? ZWriteScanLine_OLD_EMUL(number, q.p[0], q.p[1], q.p[2], q.p[3], q.z)
                      : WriteScanLine_OLD_EMUL(number, q.p[0], q.p[1], q.p[2], q.p[3]);
        else
            r = Line(number, q, withZ);
        if (r != 0) return -1;
        // Advances by the caller's plane count, which is also the count that decided which
        // pointers are in use.
        q.Next(planes, width);
    }
    // Closes even when height is less than the image's, so the rest can't be fetched by a second
    // call.
    withZ ? ZCloseImage_OLD_EMUL(number) : CloseImage_OLD_EMUL(number);
    return 0;
}

// In both functions a null entry in p stands for a plane that is not wanted, and the routine name
// serves only the message about a bad plane count.
int FreePlanes(int planes, uint8_t** p[4], float** z, const char* routine);
int AllocPlanes(int width, int height, int planes, uint8_t** p[4], float** z, const char* routine);

// A Get call whose read failed: the image is closed and the planes it allocated are released,
// so a failure leaves the caller nothing to free.
int GetFailed(int number, int planes, uint8_t** p[4], float** z) {
    // Must come before the close, which would otherwise report an unfinished image over the read
    // error.
    TDIOldImageMarkDone(number); // the read error stays the last message
    CloseImage_OLD_EMUL(number);
    FreePlanes(planes, p, z, "ImageMem");
    return -1;
}

// The common body of the eight Get calls for frames and fields. Output pointers beyond the file's
// plane count are not written, so a caller must go by the returned count.
int GetSplit(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2, uint8_t** p3,
             uint8_t** p4, float** z, Split split) {
    const bool withZ = z != nullptr;
    // A Z plane is allocated only for five planes; with fewer, the caller finds null here.
    if (withZ) *z = nullptr;
    int number =
        withZ ? ZOpenImageRead_OLD_EMUL(path, w, h, n) : OpenImageRead_OLD_EMUL(path, w, h, n);
    if (number < 0) return -1;
    auto close = [&] { withZ ? ZCloseImage_OLD_EMUL(number) : CloseImage_OLD_EMUL(number); };
    if (*h % 2) {
        TDIOldMessage20(path);
        // Counts every sample as done: 15 for an image 3 wide and 5 high.
        TDIOldImageAddDone(number, *w * *h); // refused, not abandoned: no second warning
        close();
        return -1;
    }
    const bool field = split == ODD_FIELD || split == EVEN_FIELD;
    // Changes only the size given to the caller and to the allocation. ReadSplit takes the full
    // height from the open number again.
    if (field) *h /= 2;
    uint8_t** want[4] = {p1, *n >= 2 ? p2 : nullptr, *n >= 3 ? p3 : nullptr,
                         *n >= 4 ? p4 : nullptr};
    if (AllocPlanes(*w, *h, *n, want, withZ ? z : nullptr, withZ ? "ZImageMem" : "ImageMem") != 0) {
        close();
        return -1;
    }
    // The pointers are read only for planes that were just allocated, as the others may hold
    // anything the caller left in them.
    Planes pl{{*p1, *n >= 2 ? *p2 : nullptr, *n >= 3 ? *p3 : nullptr, *n >= 4 ? *p4 : nullptr},
              withZ && *n == 5 ? *z : nullptr};
    // On success ReadSplit has already closed the image, so there is nothing left to do but
    // return.
    if (ReadSplit(number, pl, split, withZ) == 0) return 0;
    return GetFailed(number, *n, want, withZ ? z : nullptr);
}

// Either all wanted planes are allocated or none is kept. Each is a separate malloc block of width
// times height bytes, and Z takes four times that: 37 by 5 gives 185 bytes per plane and 740 for
// Z.
int AllocPlanes(int width, int height, int planes, uint8_t** p[4], float** z, const char* routine) {
    if (planes < 1 || planes > 5) {
        TDIOldMessage18(routine, planes);
        return -1;
    }
    // Negative sizes count as 0, and an empty plane still gets one byte below, so that null can
    // only mean a failed allocation. The product is formed in size_t because it could exceed an
    // int.
    const size_t bytes = size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0);
    if (planes == 5 && z) {
        *z = static_cast<float*>(std::malloc(bytes ? bytes * 4 : 1));
        if (!*z) {
            NoMemory(int(bytes * 4));
            return -1;
        }
    }
    // Runs from the last plane to the first, so on a failure the planes already allocated are
    // those above i.
    for (int i = (planes >= 4 ? 4 : planes) - 1; i >= 0; --i) {
        if (!p[i]) continue;
        *p[i] = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
        if (!*p[i]) {
            NoMemory(int(bytes));
            // If plane 1 of 4 fails, planes 2 and 3 are released and set to null.
            for (int k = i + 1; k < 4 && k < planes; ++k)
                if (p[k]) std::free(*p[k]), *p[k] = nullptr;
            if (planes == 5 && z) std::free(*z), *z = nullptr;
            return -1;
        }
    }
    return 0;
}

// Takes the plane count that was used for the allocation: a smaller one leaves the higher planes
// allocated, and Z is released only for 5. Released pointers become null, so a second call finds
// nothing to free.
int FreePlanes(int planes, uint8_t** p[4], float** z, const char* routine) {
    if (planes < 1 || planes > 5) {
        TDIOldMessage18(routine, planes);
        return -1;
    }
    for (int i = (planes >= 4 ? 4 : planes) - 1; i >= 0; --i)
        if (p[i] && *p[i]) std::free(*p[i]), *p[i] = nullptr;
    if (planes == 5 && z && *z) std::free(*z), *z = nullptr;
    return 0;
}

} // namespace

int ReadImage(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4) {
    return ReadAllPlanes(number, Planes{{p1, p2, p3, p4}, nullptr}, false);
}
int ZReadImage(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z) {
    return ReadAllPlanes(number, Planes{{p1, p2, p3, p4}, z}, true);
}
// The casts only let readers and writers share one cursor type; WriteAllPlanes passes the pointers
// to calls that take them as const.
int WriteImage(int number, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3,
               const uint8_t* p4) {
    return WriteAllPlanes(number,
                          Planes{{const_cast<uint8_t*>(p1), const_cast<uint8_t*>(p2),
                                  const_cast<uint8_t*>(p3), const_cast<uint8_t*>(p4)},
                                 nullptr},
                          false);
}
int ZWriteImage(int number, const uint8_t* p1, const uint8_t* p2, const uint8_t* p3,
                const uint8_t* p4, const float* z) {
    return WriteAllPlanes(number,
                          Planes{{const_cast<uint8_t*>(p1), const_cast<uint8_t*>(p2),
                                  const_cast<uint8_t*>(p3), const_cast<uint8_t*>(p4)},
                                 const_cast<float*>(z)},
                          true);
}

int GetImage_OLD_EMUL(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2,
                      uint8_t** p3, uint8_t** p4, TDIPathNames names) {
    *p1 = *p2 = *p3 = *p4 = nullptr;
    // The four outputs were cleared first, so they are null if the open fails and stay null for
    // planes the image lacks.
    int number = OpenImageRead_OLD_EMUL(path, w, h, n, names);
    if (number < 0) return -1;
    uint8_t** want[4] = {p1, *n >= 2 ? p2 : nullptr, *n >= 3 ? p3 : nullptr,
                         *n >= 4 ? p4 : nullptr};
    if (AllocPlanes(*w, *h, *n, want, nullptr, "ImageMem") != 0) {
        CloseImage_OLD_EMUL(number);
        return -1;
    }
    // ReadImage closes the number on success, and GetFailed does so otherwise.
    if (ReadImage(number, *p1, *p2, *p3, *p4) == 0) return 0;
    return GetFailed(number, *n, want, nullptr);
}

int ZGetImage_OLD_EMUL(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2,
                       uint8_t** p3, uint8_t** p4, float** z, TDIPathNames names) {
    *p1 = *p2 = *p3 = *p4 = nullptr;
    int number = ZOpenImageRead_OLD_EMUL(path, w, h, n, names);
    if (number < 0) return -1;
    uint8_t** want[4] = {p1, *n >= 2 ? p2 : nullptr, *n >= 3 ? p3 : nullptr,
                         *n >= 4 ? p4 : nullptr};
    if (AllocPlanes(*w, *h, *n, want, z, "ZImageMem") != 0) {
        ZCloseImage_OLD_EMUL(number);
        return -1;
    }
    // With fewer than five planes z is not set here, so its content is not looked at, and the
    // caller must check the count before using it.
    if (ZReadImage(number, *p1, *p2, *p3, *p4, *n == 5 ? *z : nullptr) == 0) return 0;
    return GetFailed(number, *n, want, z);
}

int PutImage_OLD_EMUL(const char* path, int w, int h, int n, const uint8_t* p1, const uint8_t* p2,
                      const uint8_t* p3, const uint8_t* p4) {
    int number = OpenImageWrite_OLD_EMUL(path, w, h, n);
    if (number < 0) return -1;
    // Only the first n planes are passed on, so arguments beyond the count are ignored. WriteImage
    // closes the file once the last line is written.
    return WriteImage(number, p1, n >= 2 ? p2 : nullptr, n >= 3 ? p3 : nullptr,
                      n >= 4 ? p4 : nullptr);
}
int ZPutImage_OLD_EMUL(const char* path, int w, int h, int n, const uint8_t* p1, const uint8_t* p2,
                       const uint8_t* p3, const uint8_t* p4, const float* z) {
    int number = ZOpenImageWrite_OLD_EMUL(path, w, h, n);
    if (number < 0) return -1;
    return ZWriteImage(number, p1, n >= 2 ? p2 : nullptr, n >= 3 ? p3 : nullptr,
                       n >= 4 ? p4 : nullptr, n == 5 ? z : nullptr);
}

int ReadOddFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, nullptr}, ODD_FRAME, false);
}
int ReadEvenFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, nullptr}, EVEN_FRAME, false);
}
// The image keeps its full height under this number, so the caller has to provide half as many
// rows itself.
int ReadOddField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, nullptr}, ODD_FIELD, false);
}
int ReadEvenField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, nullptr}, EVEN_FIELD, false);
}
// A null z is allowed: a five-plane image is then read as its four byte planes.
int ZReadOddFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, z}, ODD_FRAME, true);
}
int ZReadEvenFrame(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, z}, EVEN_FRAME, true);
}
int ZReadOddField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, z}, ODD_FIELD, true);
}
int ZReadEvenField(int number, uint8_t* p1, uint8_t* p2, uint8_t* p3, uint8_t* p4, float* z) {
    return ReadSplit(number, Planes{{p1, p2, p3, p4}, z}, EVEN_FIELD, true);
}
// The null z makes GetSplit use the plain open, read and close.
int GetOddFrame(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                uint8_t** p4) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, nullptr, ODD_FRAME);
}
int GetEvenFrame(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                 uint8_t** p4) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, nullptr, EVEN_FRAME);
}
int GetOddField(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                uint8_t** p4) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, nullptr, ODD_FIELD);
}
int GetEvenField(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                 uint8_t** p4) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, nullptr, EVEN_FIELD);
}
// Here z must not be null, because GetSplit chooses the Z path by that pointer alone.
int ZGetOddFrame(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                 uint8_t** p4, float** z) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, z, ODD_FRAME);
}
int ZGetEvenFrame(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2,
                  uint8_t** p3, uint8_t** p4, float** z) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, z, EVEN_FRAME);
}
int ZGetOddField(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2, uint8_t** p3,
                 uint8_t** p4, float** z) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, z, ODD_FIELD);
}
int ZGetEvenField(const char* path, int* w, int* h, int* n, uint8_t** p1, uint8_t** p2,
                  uint8_t** p3, uint8_t** p4, float** z) {
    return GetSplit(path, w, h, n, p1, p2, p3, p4, z, EVEN_FIELD);
}

namespace {
Planes Const(const uint8_t* p1, const uint8_t* p2, const uint8_t* p3, const uint8_t* p4,
             const float* z) {
    return Planes{{const_cast<uint8_t*>(p1), const_cast<uint8_t*>(p2), const_cast<uint8_t*>(p3),
                   const_cast<uint8_t*>(p4)},
                  const_cast<float*>(z)};
}
} // namespace

int NewReadImage(int width, int height, int planes, int number, uint8_t* p1, uint8_t* p2,
                 uint8_t* p3, uint8_t* p4) {
    // For stream images the width, height and plane count given are not looked at; the open
    // image's own values apply, so the planes must be large enough for those.
    if (TDIOldImageIsStream(number)) return ReadImage(number, p1, p2, p3, p4);
    return NewLines(width, height, planes, number, Planes{{p1, p2, p3, p4}, nullptr}, false, false,
                    "NewReadImage");
}
int ZNewReadImage(int width, int height, int planes, int number, uint8_t* p1, uint8_t* p2,
                  uint8_t* p3, uint8_t* p4, float* z) {
    if (TDIOldImageIsStream(number)) return ZReadImage(number, p1, p2, p3, p4, z);
    return NewLines(width, height, planes, number, Planes{{p1, p2, p3, p4}, z}, true, false,
                    "ZNewReadImage");
}
int NewWriteImage(int width, int height, int planes, int number, const uint8_t* p1,
                  const uint8_t* p2, const uint8_t* p3, const uint8_t* p4) {
    if (TDIOldImageIsStream(number)) return WriteImage(number, p1, p2, p3, p4);
    return NewLines(width, height, planes, number, Const(p1, p2, p3, p4, nullptr), false, true,
                    "NewWriteImage");
}
int ZNewWriteImage(int width, int height, int planes, int number, const uint8_t* p1,
                   const uint8_t* p2, const uint8_t* p3, const uint8_t* p4, const float* z) {
    // Since every number goes through NewLines, the given width, height and plane count are
    // checked in all cases.
    return NewLines(width, height, planes, number, Const(p1, p2, p3, p4, z), true, true,
                    "ZNewWriteImage");
}

// The outputs are not touched when the plane count is refused. A null argument skips that plane,
// and the planes obtained are released with ClearImageMem and the same count.
int GetImageMem(int w, int h, int n, uint8_t** p1, uint8_t** p2, uint8_t** p3, uint8_t** p4) {
    uint8_t** p[4] = {p1, p2, p3, p4};
    return AllocPlanes(w, h, n, p, nullptr, "ImageMem");
}
int ZGetImageMem(int w, int h, int n, uint8_t** p1, uint8_t** p2, uint8_t** p3, uint8_t** p4,
                 float** z) {
    uint8_t** p[4] = {p1, p2, p3, p4};
    return AllocPlanes(w, h, n, p, z, "ZImageMem");
}
int ClearImageMem(int n, uint8_t** p1, uint8_t** p2, uint8_t** p3, uint8_t** p4) {
    uint8_t** p[4] = {p1, p2, p3, p4};
    return FreePlanes(n, p, nullptr, "ImageMem");
}
int ZClearImageMem(int n, uint8_t** p1, uint8_t** p2, uint8_t** p3, uint8_t** p4, float** z) {
    uint8_t** p[4] = {p1, p2, p3, p4};
    return FreePlanes(n, p, z, "ZImageMem");
}
