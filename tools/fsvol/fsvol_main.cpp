// fsvol: a small command-line tool over the framestore storage library, for people and tests.
// It initialises a volume, makes partitions, writes and reads frames and prints the volume's
// state. Frames are raw files of the partition's unpacked frame size (packed partitions take
// and give their frames unpacked: 16-bit words in the machine's order).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/clipfiles.h"
#include "archive/setaside.h"
#include "frame/framesdepth.h"
#include "framestore/framerefmap.h"
#include "framestore/framerefs.h"
#include "framestore/fsdevice.h"
#include "framestore/ioerror.h"
#include "framestore/sharedarena.h"
#include "framestore/storage.h"
#include "framestore/volumeheader.h"
#include "framestore/volumemanager.h"

using namespace libio;

namespace {

// Runs one storage command per call: main parses the words into Args, sets the process-wide
// switches and hands over to one Cmd function. Commands that touch frames go through
// OpenFramePartition, while segments, check, restore and set-aside use ClipDirectoryArgs, which
// reads the partition's table entry without opening the partition. The library keeps the current
// volume and partition as shared state, so a volume must be open before any partition or frame
// call. Exit status is 0 for success, 1 for a failure and 2 for wrong usage, and main closes the
// volume after the command returns.
const char* kUsage =
    "usage: fsvol [--block-device] COMMAND VOLUME ...\n"
    "  init VOLUME SIZE_MB [--preallocate] [--name NAME]   create a fresh volume header\n"
    "  mkpart VOLUME INDEX NAME DIRECTORY WIDTH HEIGHT [--depth D] [--blocks N] [--first B]\n"
    "         [--aspect A] [--proxy-ratio R] [--proxy-depth D]      make a frame partition\n"
    "  info VOLUME                        print the volume header, partitions and users\n"
    "  write VOLUME PARTITION FILE --frame N [--proxy-mode M]\n"
    "                                     write FILE into the free frame N (10 or more; a frame\n"
    "                                     a clip holds is refused) and its proxy\n"
    "                                     (modes 0-3 as the program's, 4 none; 2 default). No\n"
    "                                     clip holds what fsvol writes, so it never picks a free\n"
    "                                     frame itself: the next writer could take that frame\n"
    "  read VOLUME PARTITION FRAME FILE   read a frame into FILE\n"
    "  id VOLUME PARTITION FRAME          print a frame's identity\n"
    "  segments VOLUME PARTITION          list the clips of the partition's libraries and its\n"
    "                                     waiting clip files\n"
    "  check VOLUME PARTITION             read every library, desktop and clip file of the\n"
    "                                     partition and name each that cannot be read or\n"
    "                                     trusted (exit status 1 when any)\n"
    "  restore VOLUME PARTITION FILE [--backup N]\n"
    "                                     put back FILE (a library, the desktop or a clip file\n"
    "                                     of the partition's clip directory) from the directory's\n"
    "                                     backup N (1, the default, or the older 2); the damaged\n"
    "                                     file is kept aside as for set-aside\n"
    "  set-aside VOLUME PARTITION FILE    start without FILE: it is renamed FILE.aside-DATE\n"
    "                                     and every frame it may hold (as its backups list, and\n"
    "                                     those written since that nothing else holds) stays\n"
    "                                     taken through FILE.aside-DATE.heldset\n"
    "PARTITION is an index or a name. info, write, read and id attach as slaves unless --master\n"
    "is given; a would-be master attaches as slave while another master is running.\n"
    "VOLUME is an absolute path.\n";

// The answer to -h (or --help): the usage, on the standard output, with the environment.
const char* kHelpMore =
    "\n"
    "Environment:\n"
    "  ZINTH_RUN_DIR    the run directory of the volume's shared arena: the same as the program's\n"
    "                   (default $XDG_RUNTIME_DIR/zinth, else /tmp/zinth-<uid>)\n"
    "\n"
    "  -h, --help       this help. The operator's guide is docs/guide.md in the source tree.\n";

// The storage error is fetched before anything is printed, and without one only the text appears.
// The result is 1, so a command can end with return Fail(...).
int Fail(const char* what) {
    int code = IoGetError();
    if (code)
        std::fprintf(stderr, "fsvol: %s: %s (storage error %d)\n", what, IoStrError(code), code);
    else
        std::fprintf(stderr, "fsvol: %s\n", what);
    return 1;
}

// The whole string must be a number and fit a long; otherwise *out is left untouched. Base 0 also
// takes hexadecimal and octal, so 0x10 is 16 and 010 is 8.
bool ParseLong(const char* s, long* out) {
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 0);
    if (errno || *end) return false;
    *out = v;
    return true;
}

// positional[0] is the command and [1] the volume, so the counts the commands check include both.
// Option names keep their leading dashes, and the first of a repeated option wins. The pointer
// from Get lasts only while the options are unchanged.
struct Args {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    bool Has(const std::string& name) const {
        for (auto& o : options)
            if (o.first == name) return true;
        return false;
    }
    const char* Get(const std::string& name, const char* def) const {
        for (auto& o : options)
            if (o.first == name) return o.second.c_str();
        return def;
    }
};

// Options may stand anywhere among the words. One that is not in kFlags takes the next word as its
// value, so a new option without a value must be listed there: otherwise it would swallow the
// volume in "info --master VOLUME".
bool ParseArgs(int argc, char** argv, Args* a) {
    static const char* kFlags[] = {"--preallocate", "--block-device", "--master"};
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        if (s.rfind("--", 0) == 0) {
            bool flag = false;
            for (const char* f : kFlags)
                flag |= s == f;
            if (flag) {
                a->options.emplace_back(s, "");
            } else {
                // An option that needs a value cannot be the last word.
                if (i + 1 >= argc) return false;
                a->options.emplace_back(s, argv[++i]);
            }
        } else {
            a->positional.push_back(s);
        }
    }
    return true;
}

// Opens the volume, as master when asked and possible, else as slave.
bool Open(const std::string& volume, int sizeMb, bool master, bool init) {
    if (OpenVolume(volume.c_str(), sizeMb, master ? 1 : 0, init ? 1 : 0) == 0) return true;
    // Only an ordinary open falls back to slave; making a fresh volume fails instead, since that
    // is work for a master. The error must be read straight after the failed open.
    if (master && !init && IoGetError() == IO_ERR_MASTER_RUNNING) {
        std::fprintf(stderr, "fsvol: %s: attached as slave\n", IoStrError(IO_ERR_MASTER_RUNNING));
        return OpenVolume(volume.c_str(), sizeMb, 0, 0) == 0;
    }
    return false;
}

// Numbers are tried first, so a partition whose name reads as a number can be reached only by its
// index. Callers treat a negative result as not found.
int PartitionArg(const char* s) {
    long v;
    if (ParseLong(s, &v)) return int(v);
    return GetPartitionIndex(s);
}

// The buffers come from aligned_alloc, so they must go back through free and not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// aligned_alloc wants a size that is a multiple of the alignment, and direct I/O wants aligned
// memory: 5000 bytes become 8192, while 4096 stay 4096. The zero fill keeps stray memory out of
// the part behind the picture. The result is null when memory runs out, which callers check.
std::unique_ptr<uint8_t, FreeDeleter> SlotBuffer(size_t bytes) {
    size_t rounded = (bytes + 4095) / 4096 * 4096;
    auto* p = static_cast<uint8_t*>(std::aligned_alloc(4096, rounded));
    if (p) std::memset(p, 0, rounded);
    return std::unique_ptr<uint8_t, FreeDeleter>(p);
}

// Ends the line that the caller has begun with the frame number.
void PrintId(const FrameId& id) {
    std::printf("identity %08x %u.%06u%s\n", id.HostId(), id.Seconds(), id.Microseconds(),
                id.IsNull() ? " (none)" : "");
}

// The size must be positive and fit an int, as Open takes one.
int CmdInit(const Args& a) {
    long size;
    if (a.positional.size() != 3 || !ParseLong(a.positional[2].c_str(), &size) || size <= 0 ||
        size > 0x7FFFFFFF) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Set before Open, because the backing file is made during the open.
    FSDeviceFile::Preallocate = a.Has("--preallocate");
    if (!Open(a.positional[1], int(size), true, true)) return Fail("cannot initialise the volume");
    if (const char* name = a.Get("--name", nullptr)) {
        // SetVolumeName alone does not finish the job: the header must be written out too.
        if (SetVolumeName(name) != 0 || WriteVolumeHeaderL() != 0)
            return Fail("cannot name the volume");
    }
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    std::printf("volume %s initialised: %u data blocks of %lu bytes\n", a.positional[1].c_str(),
                h.datablks, GetDiskBlockSize());
    CloseVolume();
    return 0;
}

// The seven positional words are the command, volume, index, name, directory, width and height.
// Width and height may be at most 32767, the largest signed 16-bit value.
int CmdMkpart(const Args& a) {
    long index, width, height;
    if (a.positional.size() != 7 || !ParseLong(a.positional[2].c_str(), &index) ||
        !ParseLong(a.positional[5].c_str(), &width) ||
        !ParseLong(a.positional[6].c_str(), &height) || width <= 0 || height <= 0 ||
        width > 32767 || height > 32767) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Zero for blocks or first, and a negative proxy depth, mean that the value is worked out
    // below.
    long depth = 130, blocks = 0, first = 0, proxyDepth = -1;
    if (!ParseLong(a.Get("--depth", "130"), &depth) ||
        !ParseLong(a.Get("--blocks", "0"), &blocks) || !ParseLong(a.Get("--first", "0"), &first) ||
        !ParseLong(a.Get("--proxy-depth", "-1"), &proxyDepth) || blocks < 0 || first < 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    float aspect = float(std::atof(a.Get("--aspect", "1.333")));
    float ratio = float(std::atof(a.Get("--proxy-ratio", "1.0")));
    // Proxies of packed frames are kept unpacked, at 12 bits.
    if (proxyDepth < 0) proxyDepth = (depth == 128 || depth == 129 || depth == 133) ? 134 : depth;
    if (!Open(a.positional[1], 0, true, false)) return Fail("cannot open the volume");
    const unsigned long headerBlocks = GetVolumeHeaderDiskBlockSize();
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    // Block 0 lies in the volume header, so 0 is free to mean the first block after it.
    if (first == 0) first = long(headerBlocks);
    // Takes the rest of the volume. With a header of 100 blocks and 1000 data blocks the end is
    // 1100, so a start at 300 gives 800 blocks.
    if (blocks == 0) blocks = long(headerBlocks + h.datablks) - first;
    if (CreatePartitionL(int(index), KQ_PTYPE_FRAMES, a.positional[3].c_str(),
                         a.positional[4].c_str(), uint32_t(blocks), uint32_t(first), int(width),
                         int(height), int(depth), aspect, ratio, int(proxyDepth), 0) != 0)
        return Fail("cannot make the partition");
    // The new entry must also be written to the volume's header, or the partition would not
    // outlast this run.
    if (WriteVolumeHeaderL() != 0) return Fail("cannot write the volume header");
    // The entry is read back so that the line shows what the library stored, with the frame count
    // it worked out.
    KQPartitionTable e;
    GetPartitionParameters(int(index), &e);
    std::printf("partition %ld \"%.*s\": %u frames of %ux%u depth %d\n", index, int(sizeof e.name),
                e.name, e.frames, unsigned(e.width), unsigned(e.height), int(e.depth));
    CloseVolume();
    return 0;
}

// Names and paths are fixed-width fields that may lack a closing zero, so each is printed with its
// field size as the limit.
void PrintPartition(int i, const KQPartitionTable& e, VolumeManager* vm) {
    std::printf("partition %d \"%.*s\" %dx%d depth %d frames %u\n", i, int(sizeof e.name), e.name,
                e.width, e.height, e.depth, e.frames);
    std::printf("  blocks %u from %u, slot %u blocks, aspect %.3f, directory %.*s\n", e.nblks,
                e.firstlbn, e.frameblocksize, double(e.aspect), int(sizeof e.path), e.path);
    if (e.proxies)
        std::printf("  proxies %dx%d depth %d from block %u, slot %u blocks%s\n", e.proxywidth,
                    e.proxyheight, e.proxydepth, e.proxystart, e.proxyblocksize,
                    e.proxyregen ? ", to be regenerated" : "");
    else
        std::printf("  proxies: the frames themselves\n");
    // The reference map can be null, in which case there are no counts to show. The reserved
    // frames at the start are left out of the total and the list.
    if (FrameRefMapSA* map = vm->GetVolumeHeader()->GetFrameRefMap(i)) {
        std::printf("  references: %d free, %d available of %d\n", map->getNbFreeFrames(),
                    map->getNbAvailableFrames(), map->getRefMapSize() - NB_RESERVED_FRAMES);
        std::string used;
        for (int f = NB_RESERVED_FRAMES; f < map->getRefMapSize(); ++f) {
            // Bit 0 of the word marks a shielded frame and the bits above it count the references:
            // word 5 at frame 12 prints as 12:2s, two references and shielded.
            int w = map->getWord(f);
            if (w == 0) continue;
            used += " " + std::to_string(f) + ":" + std::to_string(w >> 1) + (w & 1 ? "s" : "");
        }
        std::printf("  held:%s\n", used.empty() ? " none" : used.c_str());
    } else {
        std::printf("  references: not opened since the volume was attached\n");
    }
}

// Attaches as slave unless --master is given, and reads the state without opening a partition.
int CmdInfo(const Args& a) {
    if (a.positional.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!Open(a.positional[1], 0, a.Has("--master"), false)) return Fail("cannot open the volume");
    VolumeManager* vm = getCurrentVolumeManager();
    KQVolumeHeader h;
    GetVolumeParameters(&h);
    std::printf("volume %s \"%.*s\" version %.1f made on %.*s\n", a.positional[1].c_str(),
                int(sizeof h.name), h.name, double(h.version), int(sizeof h.device), h.device);
    std::printf("  block size %lu, header %lu blocks, data %u blocks, direct I/O %s\n",
                GetDiskBlockSize(), GetVolumeHeaderDiskBlockSize(), h.datablks,
                vm->GetDevice()->UsesDirectIO() ? "on" : "off");
    SharedArena* arena = vm->GetSharedArenaPtr();
    int lockPid = IsVolumeLock();
    std::printf("  attached as %s\n",
                vm->GetRole() == VolumeManager::ROLE_MASTER ? "master" : "slave");
    // A lock result that is not a process number is printed as 0.
    std::printf("  master %d, users %d, volume lock %d\n", vm->GetVolumeHeader()->GetMasterPid(),
                vm->GetVolumeHeader()->GetNbUsers(), lockPid > 0 ? lockPid : 0);
    std::printf("  arena %s, processes %d of %u\n", arena->GetPath().c_str(),
                arena->GetHead()->registry.CountLive(), arena->GetHead()->registry.Capacity());
    int used = 0;
    for (int i = 0; i < KQ_NPARTAB; ++i) {
        // Unused entries may lie between used ones, so the whole table is walked.
        if (h.partitions[i].type == KQ_PTYPE_UNUSED) continue;
        PrintPartition(i, h.partitions[i], vm);
        ++used;
    }
    if (!used) std::printf("no partitions\n");
    CloseVolume();
    return 0;
}

// Callers check the number of words first, as positional[2] is read here. The result is 0 or the
// exit status; after a failure the volume may still be open, and main closes it.
int OpenFramePartition(const Args& a) {
    if (!Open(a.positional[1], 0, a.Has("--master"), false)) return Fail("cannot open the volume");
    int index = PartitionArg(a.positional[2].c_str());
    if (index < 0 || OpenPartition(index) != 0) return Fail("cannot open the partition");
    return 0;
}

// What can be checked without the volume (the words, the input file, the proxy mode) is checked
// before it is opened. Once the frame's reference is taken, each way out must give it back.
int CmdWrite(const Args& a) {
    if (a.positional.size() != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!a.Has("--frame")) {
        // A free frame picked here would be held by no clip: free again for the next writer
        // as soon as this run ends, and its picture lost without a word.
        std::fprintf(stderr, "fsvol: write needs --frame N: no clip holds what fsvol writes, so a "
                             "free frame it picked could be taken by the next writer\n");
        return 2;
    }
    std::ifstream in(a.positional[3], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fsvol: cannot read %s\n", a.positional[3].c_str());
        return 1;
    }
    long proxyMode;
    if (!ParseLong(a.Get("--proxy-mode", "2"), &proxyMode) || proxyMode < 0 ||
        proxyMode > FS_PROXY_NONE) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (int rc = OpenFramePartition(a)) return rc;
    PartitionManager* pm = getCurrentPartitionManager();
    // The file must hold exactly one unpacked frame, even when the partition stores its frames
    // packed.
    const size_t frameBytes = pm->getUnpackFrameByteSize();
    if (data.size() != frameBytes) {
        std::fprintf(stderr, "fsvol: %s holds %zu bytes, a frame of this partition %zu\n",
                     a.positional[3].c_str(), data.size(), frameBytes);
        return 1;
    }
    long wanted = -1;
    // Reserved frames are refused here, though read and id accept them.
    if (!ParseLong(a.Get("--frame", ""), &wanted) || wanted < NB_RESERVED_FRAMES ||
        wanted >= long(pm->getPartitionTable()->frames)) {
        std::fprintf(stderr, "fsvol: frame %s is not a frame of this partition\n",
                     a.Get("--frame", ""));
        return 1;
    }
    int frame = int(wanted);
    // A held or shielded frame belongs to a clip (a library's, the desktop's, a clip file's, or
    // one a running program made): writing it would change that clip's pictures. The reference
    // is taken first, so that nobody can take the frame between the look and the write.
    updateFrameRefMap(&frame, 1);
    // The 2 taken off is the reference just added. A free frame goes from 0 to 2 and gives 0, so
    // the write goes ahead. One reference held by a clip gives 4 - 2 = 2, reported as 1 reference,
    // and a shield alone gives 3 - 2 = 1.
    if (const int word = getCurrentFrameRefMap()->getWord(frame) - 2) {
        decFrameRef(frame);
        std::fprintf(stderr,
                     "fsvol: frame %d is held by a clip (%d reference%s%s); it is not written\n",
                     frame, word >> 1, (word >> 1) == 1 ? "" : "s", word & 1 ? ", shielded" : "");
        return 1;
    }
    const size_t bufBytes = pm->getFrameBufferByteSize();
    const size_t proxyBytes = pm->getProxyBufferByteSize();
    auto buf = SlotBuffer(bufBytes);
    auto proxy = SlotBuffer(proxyBytes);
    if (!buf || !proxy) {
        decFrameRef(frame);
        std::fprintf(stderr, "fsvol: no memory for the frame\n");
        return 1;
    }
    // The buffer can be larger than the picture; the bytes behind it stay zero from SlotBuffer.
    std::memcpy(buf.get(), data.data(), frameBytes);
    int rc =
        pm->WriteVideoFrame(buf.get(), bufBytes, frame, int(proxyMode), proxy.get(), proxyBytes);
    // The reference is dropped on failure as well, or the frame would go on looking held.
    if (rc != 0) {
        decFrameRef(frame);
        return Fail("cannot write the frame");
    }
    std::printf("frame %d written, ", frame);
    // The identity is read back through the partition and not taken from the buffer.
    PrintId(pm->readFrameId(frame));
    // The frame stays on the volume; no clip holds it, so its reference goes with this run.
    decFrameRef(frame);
    CloseVolume();
    return 0;
}

// Needs an open partition, since the limit is its frame count: with 100 frames, 0 to 99 are
// accepted. Prints its own message and returns 1 on a bad number.
int FrameArg(const Args& a, int* frame) {
    long v;
    PartitionManager* pm = getCurrentPartitionManager();
    if (!ParseLong(a.positional[3].c_str(), &v) || v < 0 ||
        v >= long(pm->getPartitionTable()->frames)) {
        std::fprintf(stderr, "fsvol: %s is not a frame of this partition\n",
                     a.positional[3].c_str());
        return 1;
    }
    *frame = int(v);
    return 0;
}

int CmdRead(const Args& a) {
    if (a.positional.size() != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (int rc = OpenFramePartition(a)) return rc;
    int frame;
    if (FrameArg(a, &frame)) return 1;
    PartitionManager* pm = getCurrentPartitionManager();
    // The slot arrives in the pack buffer (and is unpacked from it on packed partitions).
    const size_t bufBytes = pm->getFrameBufferByteSize(), slot = pm->getPackFrameByteSize();
    // buf receives the unpacked picture and pack the slot as stored. Both are allocated before the
    // frame is held, so a lack of memory leaves no reference behind.
    auto buf = SlotBuffer(bufBytes);
    auto pack = SlotBuffer(slot);
    if (!buf || !pack) {
        std::fprintf(stderr, "fsvol: no memory for the frame\n");
        return 1;
    }
    // Hold the frame while reading it.
    updateFrameRefMap(&frame, 1);
    const bool packed = FramesDepthIsPacked(pm->getFrameDepth());
    int rc = pm->ReadVideoFrame(buf.get(), bufBytes, frame, pack.get(), slot);
    // Given back before the result is looked at, so that a failed read does not leave the frame
    // held.
    decFrameRef(frame);
    if (rc != 0) return Fail("cannot read the frame");
    // Opened only after a good read, because opening empties a FILE that is already there.
    std::ofstream out(a.positional[4], std::ios::binary | std::ios::trunc);
    // Only the picture is written; the padding and the identity at the end of the slot stay out of
    // FILE.
    out.write(reinterpret_cast<const char*>(buf.get()),
              std::streamsize(pm->getUnpackFrameByteSize()));
    // A FILE that could not be opened shows here too, since the stream then stays in a failed
    // state.
    if (!out) {
        std::fprintf(stderr, "fsvol: cannot write %s\n", a.positional[4].c_str());
        return 1;
    }
    std::printf("frame %d read, ", frame);
    // The identity fills the last KQ_FRAME_ID_BYTES of the slot. On a packed partition the slot as
    // stored is in pack, otherwise in buf.
    PrintId(FrameId((packed ? pack.get() : buf.get()) + slot - KQ_FRAME_ID_BYTES));
    CloseVolume();
    return 0;
}

// Prints the identity alone: the picture is not read, and no reference is taken.
int CmdId(const Args& a) {
    if (a.positional.size() != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (int rc = OpenFramePartition(a)) return rc;
    int frame;
    if (FrameArg(a, &frame)) return 1;
    std::printf("frame %d ", frame);
    PrintId(getCurrentPartitionManager()->readFrameId(frame));
    CloseVolume();
    return 0;
}

// VOLUME PARTITION of a command that reads the partition's clip directory without opening the
// partition (a file there may keep it closed): its table entry, or the exit status in *status.
bool ClipDirectoryArgs(const Args& a, KQPartitionTable* entry, int* status, size_t count = 3) {
    // The count includes the command word: 3 for segments and check, 4 for restore and set-aside,
    // which also name a file.
    if (a.positional.size() != count) {
        std::fputs(kUsage, stderr);
        *status = 2;
        return false;
    }
    *status = 1;
    const char* failed = nullptr;
    // Attaches as slave even when --master is given, as these commands work on the clip directory.
    if (!Open(a.positional[1], 0, false, false)) {
        failed = "cannot open the volume";
    } else {
        const int index = PartitionArg(a.positional[2].c_str());
        if (index < 0 || GetPartitionParameters(index, entry) != 0)
            failed = "cannot find the partition";
    }
    // Both failures meet here, with *status already 1. On success the caller goes by the true
    // result and does not look at *status.
    if (failed) Fail(failed);
    return !failed;
}

int CmdSegments(const Args& a) {
    KQPartitionTable entry = {};
    int status = 0;
    if (!ClipDirectoryArgs(a, &entry, &status)) return status;
    // One byte longer than the field and zeroed, so the path is terminated even when it fills the
    // field. CmdCheck and CmdRepair do the same.
    char dir[sizeof entry.path + 1] = {};
    std::memcpy(dir, entry.path, sizeof entry.path);
    std::fflush(stdout);
    const int rc = listPartitionVideoSeg(dir);
    // Flushed so that the listing comes out ahead of an error message on the other stream.
    std::fflush(stdout);
    if (rc) {
        std::fprintf(stderr, "fsvol: %s: %s\n", dir, getClipLibMgtError(rc));
        return 1;
    }
    return 0;
}

// Status 1 has two causes: the check itself could not be done, or it was done and refused at least
// one file. Only the second prints a list, followed by advice.
int CmdCheck(const Args& a) {
    KQPartitionTable entry = {};
    int status = 0;
    if (!ClipDirectoryArgs(a, &entry, &status)) return status;
    char dir[sizeof entry.path + 1] = {};
    std::memcpy(dir, entry.path, sizeof entry.path);
    std::vector<std::pair<std::string, std::string>> refused;
    if (const int rc = partitionFilesRefused(dir, int(entry.frames), &refused)) {
        std::fprintf(stderr, "fsvol: %s: %s\n", dir, getClipLibMgtError(rc));
        return 1;
    }
    if (refused.empty()) {
        std::printf("%s: every library, desktop and clip file can be read\n", dir);
        return 0;
    }
    for (const auto& [path, why] : refused)
        std::printf("refused %s: %s\n", path.c_str(), why.c_str());
    std::printf("%s\n", partitionFilesAdvice(dir).c_str());
    return 1;
}

// Restores or sets aside a file of the partition's clip directory, reading the frames' slots
// (never opening the partition, which the file may keep closed).
int CmdRepair(const Args& a, bool restore) {
    KQPartitionTable entry = {};
    int status = 0;
    if (!ClipDirectoryArgs(a, &entry, &status, 4)) return status;
    long backup = 1;
    // A backup number means something only when restoring, so set-aside refuses it as wrong usage
    // instead of ignoring it.
    if (!restore && a.Has("--backup")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!ParseLong(a.Get("--backup", "1"), &backup) || backup < 1 || backup > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char dir[sizeof entry.path + 1] = {};
    std::memcpy(dir, entry.path, sizeof entry.path);
    FSDevice* device = getCurrentVolumeManager()->GetDevice();
    // Gives the second at which a frame's slot was written, or -1 when the slot has no identity.
    // It reads through the device and the table entry, so the partition stays closed; it holds
    // entry by reference and must not outlive this function.
    const SlotWriteTime slotTime = [&](int frame) -> int64_t {
        const FrameId id = PartitionManager::readFrameId(device, &entry, frame);
        return id.IsNull() ? -1 : int64_t(id.Seconds());
    };
    std::string said;
    const char* file = a.positional[3].c_str();
    const int rc =
        restore ? restorePartitionFile(dir, file, int(backup), int(entry.frames), slotTime, &said)
                : setAsidePartitionFile(dir, file, int(entry.frames), slotTime, &said);
    // The library fills said for both outcomes; only the stream and the prefix depend on the
    // result.
    std::fprintf(rc ? stderr : stdout, "%s%s\n", rc ? "fsvol: " : "", said.c_str());
    return rc ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Help is looked for among all the words before anything else, so it is given even when the
    // rest of the line is wrong.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelpMore, stdout);
            return 0;
        }
    Args a;
    // Each command needs at least its own name and a volume, so positional[1] exists wherever a
    // command reads it.
    if (!ParseArgs(argc, argv, &a) || a.positional.size() < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // This switch and the map filler below are set before any command runs, since opening a volume
    // or a partition depends on them.
    if (a.Has("--block-device")) FSDeviceBlock::BlockDevicesEnabled = true;
    // fsvol opens partitions and writes frames: as the first opener it must count the frames
    // of stored clips exactly as the program does.
    SetPartitionMapFiller(initPartitionFrameRefMap);
    // A file-size limit or a full file system must give the write's error, not end the tool.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string& cmd = a.positional[0];
    int rc;
    if (cmd == "init")
        rc = CmdInit(a);
    else if (cmd == "mkpart")
        rc = CmdMkpart(a);
    else if (cmd == "info")
        rc = CmdInfo(a);
    else if (cmd == "write")
        rc = CmdWrite(a);
    else if (cmd == "read")
        rc = CmdRead(a);
    else if (cmd == "id")
        rc = CmdId(a);
    else if (cmd == "segments")
        rc = CmdSegments(a);
    else if (cmd == "check")
        rc = CmdCheck(a);
    else if (cmd == "restore" || cmd == "set-aside")
        rc = CmdRepair(a, cmd == "restore");
    else {
        std::fputs(kUsage, stderr);
        rc = 2;
    }
    // Covers the commands that return early on an error, or never close the volume themselves. It
    // also runs after those that have closed it already, and relies on CloseVolume accepting that.
    CloseVolume();
    return rc;
}
