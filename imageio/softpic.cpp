// Softimage picture files (see softpic.h). All numbers are big-endian.
#include "imageio/softpic.h"

#include "platform/byteorder.h"
#include "platform/freshfile.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

namespace {

bool Put16(FILE* f, uint16_t v) {
    uint8_t b[2];
    platform::PutBE16(b, v);
    return std::fwrite(b, 1, 2, f) == 2;
}
bool Put32(FILE* f, uint32_t v) {
    uint8_t b[4];
    platform::PutBE32(b, v);
    return std::fwrite(b, 1, 4, f) == 4;
}

// Packets name at most four channels, always in the order red, green, blue, alpha.
int Collect(const PictureRecord* p, uint8_t mask, uint8_t** out, int* index) {
    static const uint8_t bits[4] = {SOFT_RED, SOFT_GREEN, SOFT_BLUE, SOFT_ALPHA};
    int n = 0;
    for (int c = 0; c < 4; ++c)
        if (mask & bits[c]) {
            index[n] = c;
            out[n++] = p->cursors[c];
        }
    return n;
}

// Upper limit on the packet list read from a file. Packets that name no channel pass the duplicate
// test, so without this limit a file could chain them for as long as its data lasts.
constexpr int kMaxPackets = 16;

} // namespace

PictureRecord* pictureAllocate() {
    return new (std::nothrow) PictureRecord;
}

// Planes must be null or come from malloc or calloc, because they go to std::free. The caller's
// pointer is set to null, so a second call does nothing.
int pictureDispose(PictureRecord** picture) {
    if (picture && *picture) {
        for (auto* plane : (*picture)->planes)
            std::free(plane);
        delete *picture;
        *picture = nullptr;
    }
    return 1;
}

void channelPacketDispose(ChannelPacketRecord** list) {
    if (!list) return;
    while (*list) {
        ChannelPacketRecord* next = (*list)->next;
        delete *list;
        *list = next;
    }
}

// Appends ".pic" unless the name already ends in it after at least one other character: "a"
// becomes "a.pic", "a.pic" stays, and ".pic" becomes ".pic.pic". snprintf cuts the result to size.
void pictureFileName(const char* name, char* out, size_t size) {
    size_t n = std::strlen(name);
    if (n >= 5 && std::strcmp(name + n - 4, ".pic") == 0)
        std::snprintf(out, size, "%s", name);
    else
        std::snprintf(out, size, "%s.pic", name);
}

// Reads 92 bytes: magic, version, an 80-byte comment and a four-byte identifier, which is the
// result. A short read or wrong magic gives 0. The comment buffer must hold 80 bytes, and no
// terminator is added to them.
uint32_t headerReadBinary(FILE* f, float* version, char* comment) {
    uint8_t b[92];
    if (std::fread(b, 1, sizeof b, f) != sizeof b) return 0;
    if (platform::GetBE32(b) != SOFT_MAGIC) return 0;
    if (version) *version = platform::GetBEFloat(b + 4);
    if (comment) std::memcpy(comment, b + 8, 80);
    return platform::GetBE32(b + 88);
}

// Writes the first 88 of the 92 bytes that headerReadBinary expects; the caller must write the
// four-byte identifier next. strncpy fills the rest of the comment field with zeros.
int headerWriteBinary(FILE* f, const char* comment) {
    uint8_t b[88] = {};
    platform::PutBE32(b, SOFT_MAGIC);
    platform::PutBEFloat(b + 4, 0.0f);
    std::strncpy(reinterpret_cast<char*>(b + 8), comment ? comment : "No comment...", 80);
    std::fwrite(b, 1, sizeof b, f);
    return 1;
}

// On success the stream stands at the first scanline, and the caller owns both it and the packet
// list. On failure the stream is closed and *packets is null if all three arguments were given,
// while the picture remains the caller's to dispose.
FILE* pictureReadFileHeader(const char* name, PictureRecord* picture,
                            ChannelPacketRecord** packets) {
    if (!name || !picture || !packets) return nullptr;
    *packets = nullptr;
    FILE* f = platform::OpenRegularStream(name);
    if (!f) {
        char derived[256];
        // 250 characters plus ".pic" and the terminator make 255, which fits the buffer, so the
        // derived name is never cut.
        if (std::strlen(name) > 250) return nullptr;
        pictureFileName(name, derived, sizeof derived);
        f = platform::OpenRegularStream(derived);
    }
    if (!f) return nullptr;
    uint8_t b[12];
    if (headerReadBinary(f, nullptr, nullptr) != SOFT_PICT || std::fread(b, 1, 12, f) != 12) {
        std::fclose(f);
        return nullptr;
    }
    picture->width = int16_t(platform::GetBE16(b));
    picture->height = int16_t(platform::GetBE16(b + 2));
    picture->ratio = platform::GetBEFloat(b + 4);
    picture->fields = int16_t(platform::GetBE16(b + 8));
    ChannelPacketRecord** tail = packets;
    uint8_t named = 0;
    for (int k = 0;; ++k) {
        uint8_t p[4];
        // A channel named by two packets would be read twice into one row.
        bool bad = k == kMaxPackets || std::fread(p, 1, 4, f) != 4 || (named & p[3] & 0xf0);
        if (!bad) named |= p[3] & 0xf0;
        // The test above relies on its order: p[3] is looked at only after all four bytes have
        // arrived. With 0xE0 already named, a packet of 0x10 is accepted and one of 0x20 refused.
        // Packets linked so far are freed here.
        if (bad) {
            channelPacketDispose(packets);
            std::fclose(f);
            return nullptr;
        }
        auto* packet = new ChannelPacketRecord;
        packet->size = p[1];
        packet->type = p[2];
        packet->channels = p[3];
        *tail = packet;
        tail = &packet->next;
        // The first byte of a packet tells whether another follows; zero ends the list.
        if (p[0] == 0) break;
    }
    return f;
}

// Leaves the stream at the point where the first scanline belongs. If *packets is null, a default
// list is built, and the caller must dispose of it even when null is returned, since it is made
// before the file is opened. Alpha gets its own packet, so its runs do not depend on changes in
// colour.
FILE* pictureWriteFileHeader(const char* name, PictureRecord* picture,
                             ChannelPacketRecord** packets) {
    if (!name || !picture || !packets) return nullptr;
    if (!*packets) {
        *packets =
            new ChannelPacketRecord{8, SOFT_MIXED, SOFT_RED | SOFT_GREEN | SOFT_BLUE, nullptr};
        if (picture->planes[3])
            (*packets)->next = new ChannelPacketRecord{8, SOFT_MIXED, SOFT_ALPHA, nullptr};
    }
    char file[256];
    if (std::strlen(name) > 250) return nullptr;
    pictureFileName(name, file, sizeof file);
    const int fd = platform::OpenFresh(file, O_WRONLY);
    FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!f) {
        // Until fdopen succeeds the descriptor has no other owner, so it is closed here;
        // afterwards fclose on the stream closes it.
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    headerWriteBinary(f, nullptr);
    Put32(f, SOFT_PICT);
    Put16(f, uint16_t(picture->width));
    Put16(f, uint16_t(picture->height));
    uint8_t r[4];
    platform::PutBEFloat(r, picture->ratio);
    std::fwrite(r, 1, 4, f);
    Put16(f, uint16_t(picture->fields));
    Put16(f, 0);
    for (const ChannelPacketRecord* p = *packets; p; p = p->next) {
        // The first byte is 1 while another packet follows and 0 on the last, which is what ends
        // the loop in pictureReadFileHeader.
        uint8_t b[4] = {uint8_t(p->next ? 1 : 0), p->size, p->type, p->channels};
        std::fwrite(b, 1, 4, f);
    }
    return f;
}

bool channelsReadRaw(FILE* f, int width, int n, uint8_t** ch) {
    uint8_t px[4];
    for (int i = 0; i < width; ++i) {
        if (std::fread(px, 1, size_t(n), f) != size_t(n)) return false;
        for (int c = 0; c < n; ++c)
            ch[c][i] = px[c];
    }
    return true;
}

// Each group is a count byte followed by one pixel of n samples. A run that would pass the end of
// the row is cut to fit: a count of 10 with 4 pixels left fills 4. A count of 0 fills nothing but
// uses up its bytes, so the loop still ends, at the latest when the file does.
bool channelsReadPure(FILE* f, int width, int n, uint8_t** ch) {
    uint8_t px[5];
    for (int i = 0; i < width;) {
        if (std::fread(px, 1, size_t(n) + 1, f) != size_t(n) + 1) return false;
        int count = std::min<int>(px[0], width - i);
        for (int c = 0; c < n; ++c)
            std::memset(ch[c] + i, px[1 + c], size_t(count));
        i += count;
    }
    return true;
}

// The first byte selects the group: 0 to 127 means 1 to 128 separate pixels, 129 to 255 a run of 2
// to 128, and 128 a run whose length is in the next two bytes. Unlike channelsReadPure, a group
// that would pass the end of the row is an error, tested before any of it is stored.
bool channelsReadMixed(FILE* f, int width, int n, uint8_t** ch) {
    uint8_t px[4];
    for (int i = 0; i < width;) {
        int c = std::fgetc(f);
        if (c == EOF) return false;
        if (c >= 128) {
            int count = c - 127;
            if (c == 128) {
                uint8_t b[2];
                if (std::fread(b, 1, 2, f) != 2) return false;
                count = platform::GetBE16(b);
            }
            if (count > width - i) return false;
            if (std::fread(px, 1, size_t(n), f) != size_t(n)) return false;
            for (int k = 0; k < n; ++k)
                std::memset(ch[k] + i, px[k], size_t(count));
            i += count;
        } else {
            int count = c + 1;
            if (count > width - i) return false;
            for (int p = 0; p < count; ++p, ++i) {
                if (std::fread(px, 1, size_t(n), f) != size_t(n)) return false;
                for (int k = 0; k < n; ++k)
                    ch[k][i] = px[k];
            }
        }
    }
    return true;
}

bool channelsWriteRaw(FILE* f, int width, int n, uint8_t* const* ch) {
    uint8_t px[4];
    for (int i = 0; i < width; ++i) {
        for (int c = 0; c < n; ++c)
            px[c] = ch[c][i];
        if (std::fwrite(px, 1, size_t(n), f) != size_t(n)) return false;
    }
    return true;
}

bool channelsWritePure(FILE* f, int width, int n, uint8_t* const* ch) {
    // Pixels match only if all n channels of the packet do, since a run stores one value for the
    // whole group.
    auto same = [&](int a, int b) {
        for (int c = 0; c < n; ++c)
            if (ch[c][a] != ch[c][b]) return false;
        return true;
    };
    bool ok = true;
    auto emit = [&](int at, int count) {
        uint8_t b[5];
        b[0] = uint8_t(count);
        for (int c = 0; c < n; ++c)
            b[1 + c] = ch[c][at];
        ok = ok && std::fwrite(b, 1, size_t(n) + 1, f) == size_t(n) + 1;
    };
    if (width <= 0) return true;
    int start = 0, count = 1;
    for (int i = 1; i < width; ++i) {
        if (same(i, start)) {
            // The count must fit one byte, so a run is closed at 255. start then names the next
            // pixel with count 0, and that pixel matches itself and brings the count to 1: 256
            // equal pixels give runs of 255 and 1, while exactly 255 leave nothing for the final
            // emit.
            if (++count == 255) {
                emit(start, count);
                start = i + 1;
                count = 0;
            }
        } else {
            if (count) emit(start, count);
            start = i;
            count = 1;
        }
    }
    if (count && start < width) emit(start, count);
    return ok;
}

// Holds back pixels until it is clear whether they form a run or a literal block. pos is the
// number pending; in a run only pend[0] is used, otherwise pend[0] to pend[pos - 1] are. For one
// channel, A B C C C D becomes 1 A B, 130 C, 0 D.
bool channelsWriteMixed(FILE* f, int width, int n, uint8_t* const* ch) {
    uint8_t pend[128][4];
    int pos = 0;
    bool run = false, ok = true;
    auto load = [&](int slot, int i) {
        for (int c = 0; c < n; ++c)
            pend[slot][c] = ch[c][i];
    };
    auto equal = [&](int slot, int i) {
        for (int c = 0; c < n; ++c)
            if (pend[slot][c] != ch[c][i]) return false;
        return true;
    };
    auto writeRun = [&](int count) {
        // Lengths 2 to 127 become the single bytes 129 to 254. From 128 on, the marker 128 and a
        // 16-bit length are written, which is why a run is closed at 65535.
        if (count < 128) {
            ok = ok && std::fputc(count + 127, f) != EOF;
        } else {
            ok = ok && std::fputc(128, f) != EOF && Put16(f, uint16_t(count));
        }
        ok = ok && std::fwrite(pend[0], 1, size_t(n), f) == size_t(n);
    };
    auto writeLiteral = [&](int count) {
        // At most 128 pixels are passed, so this byte stays within 0 to 127 and cannot be taken
        // for a run.
        ok = ok && std::fputc(count - 1, f) != EOF;
        for (int p = 0; p < count; ++p)
            ok = ok && std::fwrite(pend[p], 1, size_t(n), f) == size_t(n);
    };
    for (int i = 0; i < width; ++i) {
        if (pos == 0) {
            load(0, i);
            pos = 1;
        } else if (pos == 1) {
            // The second pending pixel decides the mode. When they are equal it need not be
            // stored, because pend[0] stands for both.
            run = equal(0, i);
            if (!run) load(1, i);
            pos = 2;
        } else if (run) {
            if (equal(0, i)) {
                if (++pos == 65535) {
                    writeRun(pos);
                    pos = 0;
                }
            } else {
                writeRun(pos);
                load(0, i);
                pos = 1;
            }
        } else if (!equal(pos - 1, i)) {
            load(pos, i);
            // 128 is both the size of pend and the longest literal block that the count byte can
            // express.
            if (++pos == 128) {
                writeLiteral(128);
                pos = 0;
            }
        } else {
            // The new pixel equals the last pending one, so that one is taken out of the literal
            // block and the two start a run. pos is at least 2 here, so the block written is never
            // empty.
            writeLiteral(pos - 1);
            load(0, i);
            pos = 2;
            run = true;
        }
    }
    // A single pending pixel is always a literal. It is tested apart from run because that flag
    // can still be true from the run just written.
    if (pos == 1 || (pos >= 2 && !run))
        writeLiteral(pos);
    else if (pos >= 2)
        writeRun(pos);
    return ok;
}

namespace {
// One scanline, packet by packet, through the coder of each packet's type; the cursors of the
// channels handled advance by the width.
template <class Coder>
int TransferScanline(FILE* f, PictureRecord* p, const ChannelPacketRecord* packets, Coder raw,
                     Coder pure, Coder mixed) {
    for (const ChannelPacketRecord* k = packets; k; k = k->next) {
        uint8_t* ch[4];
        int index[4];
        int n = Collect(p, k->channels, ch, index);
        bool ok = true;
        // Only the low four bits of the type choose the coder.
        switch (k->type & 0x0f) {
        case SOFT_RAW:
            ok = raw(f, p->width, n, ch);
            break;
        case SOFT_PURE:
            ok = pure(f, p->width, n, ch);
            break;
        case SOFT_MIXED:
            ok = mixed(f, p->width, n, ch);
            break;
        default:
            continue;
        }
        if (!ok) return 0;
        // Advancing through index leaves the cursors of channels outside this packet alone. After
        // a failure no cursor of the failing packet has moved.
        for (int c = 0; c < n; ++c)
            p->cursors[index[c]] += p->width;
    }
    return 1;
}
using ReadCoder = bool (*)(FILE*, int, int, uint8_t**);
using WriteCoder = bool (*)(FILE*, int, int, uint8_t* const*);
} // namespace

// The cursors must point at room for a full row in each channel the packets name. They end one row
// further on, so a caller with whole planes can call this repeatedly, while one with single-row
// buffers must reset them each time.
int pictureReadScanline(FILE* f, PictureRecord* p, const ChannelPacketRecord* packets) {
    return TransferScanline<ReadCoder>(f, p, packets, channelsReadRaw, channelsReadPure,
                                       channelsReadMixed);
}

int pictureWriteScanline(FILE* f, PictureRecord* p, const ChannelPacketRecord* packets) {
    return TransferScanline<WriteCoder>(f, p, packets, channelsWriteRaw, channelsWritePure,
                                        channelsWriteMixed);
}

// Returns a picture that the caller frees with pictureDispose, or null on any failure, including a
// file that ends early; partly read planes are freed.
PictureRecord* pictureReadFile(const char* name) {
    PictureRecord* p = pictureAllocate();
    if (!p) return nullptr;
    ChannelPacketRecord* packets = nullptr;
    FILE* f = pictureReadFileHeader(name, p, &packets);
    bool ok = f != nullptr && p->width > 0 && p->height > 0;
    for (const ChannelPacketRecord* k = packets; ok && k; k = k->next)
        for (int c = 0; c < 4; ++c)
            if ((k->channels & (0x80 >> c)) && !p->planes[c]) {
                p->planes[c] =
                    static_cast<uint8_t*>(std::calloc(size_t(p->width) * size_t(p->height), 1));
                // Set once, as each scanline moves the cursor to the next row: at width 640, row 2
                // starts at byte 1280 of the plane.
                p->cursors[c] = p->planes[c];
                ok = p->planes[c] != nullptr;
            }
    for (int y = 0; ok && y < p->height; ++y)
        ok = pictureReadScanline(f, p, packets) != 0;
    channelPacketDispose(&packets);
    if (f) std::fclose(f);
    // pictureDispose also sets p to null, which makes the return below report the failure.
    if (!ok) pictureDispose(&p);
    return p;
}

int pictureWriteFile(const char* name, PictureRecord* p, ChannelPacketRecord* packets) {
    // A local copy of the pointer keeps a list built by pictureWriteFileHeader apart from one the
    // caller passed in. Only the former is freed at the end, and also when opening failed, because
    // it may exist by then.
    ChannelPacketRecord* list = packets;
    FILE* f = pictureWriteFileHeader(name, p, &list);
    if (f) {
        // Each plane named by the packets must hold width times height bytes, since the cursors
        // run through it from the first row to the last.
        for (int c = 0; c < 4; ++c)
            p->cursors[c] = p->planes[c];
        for (int y = 0; y < p->height; ++y)
            pictureWriteScanline(f, p, list);
        std::fclose(f);
    }
    if (!packets) channelPacketDispose(&list);
    return 1;
}
